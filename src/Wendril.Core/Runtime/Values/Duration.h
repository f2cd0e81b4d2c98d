// A duration argument as a fixed number of seconds, for every option that takes a length of
// time (time-outs, cache lifetimes, waits, cookie ages). Durations counted in calendar months
// are refused: their length varies.
#pragma once

#include <string_view>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core::Duration {

// A plain number is seconds; a duration value or text gives its seconds.
bool TrySeconds(const Value& value, double& seconds);
// As TrySeconds, or an `Argument` error naming `subject`.
double Seconds(const Value& value, std::u16string_view subject);

}  // namespace Wendril::Core::Duration
