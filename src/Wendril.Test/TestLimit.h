// A time limit on a cancellation: a source linked to the run's token that
// cancels itself once the seconds have passed. A test's limit and the file's
// top level each get one; the interpreter stops at its next checkpoint.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "Wendril.Core/Cancellation.h"

namespace Wendril::Testing {

class TestLimit {
 public:
  // 0 or less: no limit, only the run's cancellation.
  TestLimit(const Core::CancellationToken& run, double seconds);
  ~TestLimit();
  TestLimit(const TestLimit&) = delete;
  TestLimit& operator=(const TestLimit&) = delete;

  Core::CancellationToken Token() const { return source_.Token(); }
  bool Fired() const;
  // Stops the timer; the token keeps its state.
  void Release();

 private:
  Core::CancellationSource source_;
  mutable std::mutex lock_;
  std::condition_variable wake_;
  bool released_ = false;
  bool fired_ = false;
  std::thread timer_;
};

}  // namespace Wendril::Testing
