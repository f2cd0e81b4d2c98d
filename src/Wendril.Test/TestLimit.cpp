#include "Wendril.Test/TestLimit.h"

#include <chrono>

namespace Wendril::Testing {

TestLimit::TestLimit(const Core::CancellationToken& run, double seconds) : source_(run) {
  if (!(seconds > 0)) return;
  // A limit past a day is no limit a test run meets; capping it keeps the duration finite.
  const double capped = seconds < 86400.0 ? seconds : 86400.0;
  const auto wait = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(capped));
  timer_ = std::thread([this, wait] {
    std::unique_lock<std::mutex> guard(lock_);
    if (wake_.wait_for(guard, wait, [this] { return released_; })) return;
    fired_ = true;
    source_.Cancel();
  });
}

TestLimit::~TestLimit() { Release(); }

bool TestLimit::Fired() const {
  std::lock_guard<std::mutex> guard(lock_);
  return fired_;
}

void TestLimit::Release() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    released_ = true;
  }
  wake_.notify_all();
  if (timer_.joinable()) timer_.join();
}

}  // namespace Wendril::Testing
