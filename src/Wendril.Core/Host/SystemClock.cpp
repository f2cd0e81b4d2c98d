/*
 * Reads the standard library's wall clock and steady clock afresh on each call, converting their
 * own tick lengths to whole nanoseconds so callers needn't know them.
 */
#include "Wendril.Core/Host/SystemClock.h"

#include <chrono>

namespace Wendril::Core {

int64_t SystemClock::UnixNanoseconds() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int64_t SystemClock::SteadyNanoseconds() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace Wendril::Core
