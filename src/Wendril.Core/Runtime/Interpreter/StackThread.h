// A thread with a stack of a chosen size, which std::thread cannot ask for:
// the run thread (256 MB) and spawned functions (16 MB). It also reports how
// much of its stack is left, so deep recursion stops with a script error
// instead of a crash.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <string>

namespace Wendril::Core {

class StackThread {
 public:
  static constexpr std::size_t kRunStack = 268435456;
  static constexpr std::size_t kSpawnStack = 16777216;

  StackThread(std::size_t stack_size, std::function<void()> work);
  ~StackThread();
  StackThread(const StackThread&) = delete;
  StackThread& operator=(const StackThread&) = delete;

  void Join();
  bool Finished() const;

  // Runs `work` on a new thread of that stack size and waits; an exception
  // of the work is rethrown here.
  static void RunAndWait(std::size_t stack_size, const std::function<void()>& work);
  // Bytes left on the current thread's stack (a large number when unknown).
  static std::size_t StackLeft();

 private:
  struct State;
  State* state_;
};

}  // namespace Wendril::Core
