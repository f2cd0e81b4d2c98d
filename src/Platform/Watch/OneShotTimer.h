// A timer that calls its callback once, a delay after it was last armed; arming it again before
// it fires restarts the wait (a debounce). The callback runs on the timer's own thread. Made by
// development reload to turn a burst of file events into one revision.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace Wendril::Platform::Watch {

class OneShotTimer {
 public:
  explicit OneShotTimer(std::function<void()> fire);
  ~OneShotTimer();
  OneShotTimer(const OneShotTimer&) = delete;
  OneShotTimer& operator=(const OneShotTimer&) = delete;

  // Fires once `delay` from now, replacing any earlier arming.
  void Arm(std::chrono::milliseconds delay);
  // Disarms and stops the thread; the callback never runs once it returns.
  void Stop();

 private:
  void Run();
  std::function<void()> fire_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::optional<std::chrono::steady_clock::time_point> due_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace Wendril::Platform::Watch
