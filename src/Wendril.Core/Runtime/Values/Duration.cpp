/*
 * Reduces a number, a duration value or a text to a finite count of seconds. TrySeconds tries
 * those forms in that order and sends text through the "duration" conversion, while Seconds wraps
 * it and turns a refusal into an error for the script's author. Native durations are opened
 * through a hook in NativeHooks, which must be set before duration values or texts can be read;
 * plain numbers work without it.
 */
#include "Wendril.Core/Runtime/Values/Duration.h"

#include <cmath>
#include <optional>
#include <string>

#include "Wendril.Core/Runtime/Values/IWObject.h"
#include "Wendril.Core/Runtime/Values/NativeHooks.h"
#include "Wendril.Core/Runtime/Values/SemanticTypes.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core::Duration {

namespace {

// A native duration value: its seconds and calendar months.
bool DurationParts(const Value& v, double& seconds, double& months) {
  const NativeHooks& hooks = NativeHooks::Get();
  std::int32_t whole_months = 0;
  // Without the hook no value counts as a duration. The months are set only when the hook
  // succeeds.
  if (!hooks.DurationParts || !hooks.DurationParts(v, whole_months, seconds)) return false;
  months = whole_months;
  return true;
}

// A count of months other than zero rules a duration out whatever its seconds are; infinities and
// NaN are refused as well.
bool Fixed(double seconds, double months) { return months == 0 && std::isfinite(seconds); }

}  // namespace

bool TrySeconds(const Value& value, double& seconds) {
  const Value& v = Values::Unwrap(value);
  if (v.IsNumber()) {
    if (!std::isfinite(v.AsNumber())) return false;
    seconds = v.AsNumber();
    return true;
  }
  double s = 0;
  double months = 0;
  if (DurationParts(v, s, months)) {
    // A duration with months stops here and is not tried again as text.
    if (!Fixed(s, months)) return false;
    seconds = s;
    return true;
  }
  HeapObject* object = v.Object();
  // An object with an IWObject side is read through its text form, in the same way as plain text.
  bool textual = v.IsText() || (object && object->AsWObject() != nullptr);
  if (!textual) return false;
  Value converted;
  std::optional<std::u16string> problem;
  // The conversion's own explanation in problem is dropped, because Seconds words the error
  // itself.
  if (!SemanticTypes::TryConvert(u"duration", Value::Text(Values::ToStr(v)), converted, problem))
    return false;
  // The converted value gets the same test, so writing a length in months as text does not get
  // round the rule.
  if (!DurationParts(converted, s, months) || !Fixed(s, months)) return false;
  seconds = s;
  return true;
}

double Seconds(const Value& value, std::u16string_view subject) {
  double seconds = 0;
  if (TrySeconds(value, seconds)) return seconds;
  const Value& v = Values::Unwrap(value);
  double s = 0;
  double months = 0;
  // TrySeconds does not say why it refused, so the parts are read again to give month counts their
  // own message.
  if (DurationParts(v, s, months) && months != 0)
    throw WendrilException(std::u16string(subject) + u" needs a fixed length of time, but " +
                               Values::ToStr(v) +
                               u" counts calendar months, which vary in length. Use days or weeks.",
                           u"Argument");
  // Appended piece by piece: g++ 12 warns falsely on "'" + text.
  std::u16string shown;
  if (v.IsText()) {
    shown += u'\'';
    shown += v.TextView();
    shown += u'\'';
  } else {
    shown = Values::Describe(v);
  }
  throw WendrilException(std::u16string(subject) +
                             u" should be a length of time such as 30s, 5m or 1h30m (a plain "
                             u"number is seconds), not " +
                             shown + u".",
                         u"Argument");
}

}  // namespace Wendril::Core::Duration
