// A one-word lock for containers that scripts can change: its critical
// sections are a few loads and stores, so spinning beats parking, and a
// container stays 8 bytes bigger instead of 40. Containers lock only once
// shared between threads (`GuardIf`).
#pragma once

#include <atomic>
#include <thread>

namespace Wendril::Core {

class SpinLock {
 public:
  void lock() noexcept {
    for (int spins = 0; locked_.exchange(true, std::memory_order_acquire); ++spins) {
      while (locked_.load(std::memory_order_relaxed)) {
        // After a short spin the holder is likely descheduled; let it run.
        if (++spins > 64) std::this_thread::yield();
      }
    }
  }
  void unlock() noexcept { locked_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> locked_{false};
};

// Holds the lock for its scope when `needed` (a container that other threads may reach), else
// nothing.
class GuardIf {
 public:
  GuardIf(SpinLock& lock, bool needed) noexcept : lock_(needed ? &lock : nullptr) {
    if (lock_) lock_->lock();
  }
  ~GuardIf() {
    if (lock_) lock_->unlock();
  }
  GuardIf(const GuardIf&) = delete;
  GuardIf& operator=(const GuardIf&) = delete;

 private:
  SpinLock* lock_;
};

}  // namespace Wendril::Core
