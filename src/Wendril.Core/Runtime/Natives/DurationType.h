// The duration type: a whole number of calendar months (no fixed length) and
// a number of seconds (a fixed length), kept as one canonical short text
// ('1h30m', '1y6mo', '1y -1d'), read from the short form or ISO 8601.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Natives/NativeType.h"

namespace Wendril::Core {

class DurationType final : public NativeType {
 public:
  static constexpr std::int32_t kMaxMonths = NativeHooks::kDurationMaxMonths;

  // The registry makes the one instance, which the type's values name.
  DurationType();

  std::u16string Name() const override { return u"duration"; }
  std::u16string Description() const override {
    return u"A length of time: 1h30m, 90s, 2d, 5y10mo or ISO 8601 such as PT1H30M. Kept in its "
           u"short form.";
  }
  std::u16string Example() const override { return u"1h30m"; }
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override;
  bool TakesNumbers() const override { return true; }
  const Equality& GetEquality() const override { return Equality::Text(); }
  const Ordering& GetOrdering() const override;
  void DeclareOperators(NativeOperators& operators) const override;
  // In DurationMembers.cpp.
  void DeclareMembers(NativeMembers& members) const override;
  std::vector<std::u16string> Completions() const override {
    return {u"30s", u"5m", u"1h", u"1h30m", u"1d", u"1w", u"1mo", u"1y"};
  }
  bool HasLiteralForm() const override { return true; }

  // `text` upper-cased, without its leading minus, which `sign` stands for.
  static bool ParseIso(std::u16string_view text, int sign, Value& result,
                       std::optional<std::u16string>& problem);
  // An XML Schema duration (days, hours, minutes, seconds) to seconds.
  static bool TryIsoSeconds(std::u16string_view text, double& seconds);
  static Value Of(std::int32_t months, double seconds);
  static std::int32_t Months(const Value& value);
  static double Seconds(const Value& value);
  // Both parts of a duration value; false for any other value.
  static bool TryParts(const Value& value, std::int32_t& months, double& seconds);
  // The seconds of a duration without months; a Type error naming `name` otherwise.
  static double Fixed(const Value& value, std::optional<std::u16string_view> name);
  static Value Move(const Value& date, const Value& duration, int sign);
  static Value Times(const Value& value, double factor);
  static int Compare(const Value& a, const Value& b);
  static std::u16string Iso(const Value& value);
  static std::u16string Text(std::int32_t months, double seconds);
  static std::u16string FixedText(double seconds);
  static void Divisor(double seconds);
  // The dates from `from` towards `to`, `step` apart (a day without one),
  // handed to `yield` one by one; computed afresh on every call.
  static void DateRange(const Value& from, const Value& to, const Value* step, bool inclusive,
                        const std::function<bool(const Value&)>& yield);
};

}  // namespace Wendril::Core
