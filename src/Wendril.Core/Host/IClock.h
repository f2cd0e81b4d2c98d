// The clocks the process reads, as one small interface: the system's in the
// program (SystemClock), a fixed or stepped one in tests. Reached through
// HostServices::Clock().
#pragma once

#include <cstdint>

namespace Wendril::Core {

class IClock {
 public:
  virtual ~IClock() = default;

  // Wall-clock time: nanoseconds since 1970-01-01 UTC.
  virtual int64_t UnixNanoseconds() const = 0;
  // A clock that never goes back, for ages and time-outs: nanoseconds since
  // an unspecified start.
  virtual int64_t SteadyNanoseconds() const = 0;
};

}  // namespace Wendril::Core
