// A time limit on a cancellation: a source linked to the run's token that
// cancels itself once the seconds have passed. A test's limit and the file's
// top level each get one; the interpreter stops at its next checkpoint. One
// watchdog thread serves every limit, so a test costs no thread of its own.
#pragma once

#include <chrono>
#include <memory>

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

  // What the watchdog keeps of a limit until it fires or is released.
  struct Entry {
    std::chrono::steady_clock::time_point Deadline;
    Core::CancellationSource Source;
    bool Fired = false;
  };

 private:
  Core::CancellationSource source_;
  std::shared_ptr<Entry> entry_;
};

}  // namespace Wendril::Testing
