// A clock for tests that stands still until a test moves it.
#pragma once

#include <cstdint>

#include "Wendril.Core/Host/IClock.h"

namespace Wendril::Testing {

class FakeClock final : public Core::IClock {
 public:
  int64_t UnixNanoseconds() const override { return unix_; }
  int64_t SteadyNanoseconds() const override { return steady_; }

  void SetUnixNanoseconds(int64_t value) { unix_ = value; }
  void Advance(int64_t nanoseconds) {
    unix_ += nanoseconds;
    steady_ += nanoseconds;
  }

 private:
  int64_t unix_ = 0;
  int64_t steady_ = 0;
};

}  // namespace Wendril::Testing
