// A thread with a stack of a chosen size, which std::thread cannot ask for:
// the run thread (256 MB) and spawned functions (16 MB). It also reports how
// much of its stack is left, so deep recursion stops with a script error
// instead of a crash.
#pragma once

#include <cstddef>
#include <cstdint>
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
  // Inline: every call of a script function asks.
  [[gnu::always_inline]] static std::size_t StackLeft() {
    const std::uintptr_t low = stack_low_;
    if (low == 0) return FirstStackLeft();
    char here;
    const auto at = reinterpret_cast<std::uintptr_t>(&here);
    return at > low ? at - low : 0;
  }

 private:
  // The lowest usable address of this thread's stack, found once per thread.
  static constinit inline thread_local std::uintptr_t stack_low_ = 0;
  static std::size_t FirstStackLeft();
  // `handed_over`: the starter only waits for the thread (RunAndWait).
  StackThread(std::size_t stack_size, std::function<void()> work, bool handed_over);
  struct State;
  State* state_;
};

}  // namespace Wendril::Core
