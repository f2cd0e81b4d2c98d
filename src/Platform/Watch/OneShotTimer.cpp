/*
 * One thread sleeps until the due time set by `Arm`, or until `Stop` ends it, and runs the
 * callback with the lock released.
 */
#include "Platform/Watch/OneShotTimer.h"

namespace Wendril::Platform::Watch {

OneShotTimer::OneShotTimer(std::function<void()> fire) : fire_(std::move(fire)) {
  thread_ = std::thread([this] { Run(); });
}

OneShotTimer::~OneShotTimer() { Stop(); }

void OneShotTimer::Arm(std::chrono::milliseconds delay) {
  {
    std::lock_guard guard(lock_);
    if (stopping_) return;
    due_ = std::chrono::steady_clock::now() + delay;
  }
  wake_.notify_one();
}

void OneShotTimer::Stop() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
    due_.reset();
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void OneShotTimer::Run() {
  std::unique_lock guard(lock_);
  for (;;) {
    if (stopping_) return;
    if (!due_) {
      wake_.wait(guard);
      continue;
    }
    if (std::chrono::steady_clock::now() < *due_) {
      wake_.wait_until(guard, *due_);
      continue;
    }
    // Cleared before the lock is released, so an `Arm` made during the callback, even by the
    // callback itself, is not lost.
    due_.reset();
    guard.unlock();
    fire_();
    guard.lock();
  }
}

}  // namespace Wendril::Platform::Watch
