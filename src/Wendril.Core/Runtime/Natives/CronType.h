// The cron type: a repeating schedule in five fields (minute hour day month
// weekday) or an @ shortcut. A value holds the set each field allows and
// answers its next run after a date; the job scheduler uses the same reading
// and search.
#pragma once

#include <array>
#include <bitset>

#include "Wendril.Core/Runtime/Natives/NativeType.h"

namespace Wendril::Core {

class CronType final : public NativeType {
 public:
  // What each field allows, by value: minute 0-59, hour 0-23, day 1-31,
  // month 1-12, weekday 0-6 (7 is stored as 0).
  using FieldSets = std::array<std::bitset<64>, 5>;

  std::u16string Name() const override { return u"cron"; }
  std::u16string Description() const override {
    return u"A cron schedule of five fields (minute hour day month weekday), or @daily, @hourly "
           u"and the like.";
  }
  std::u16string Example() const override { return u"'*/15 9-17 * * mon-fri'"; }
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override;
  const Equality& GetEquality() const override;
  const Ordering& GetOrdering() const override { return Ordering::None(); }
  void DeclareOperators(NativeOperators&) const override {}
  void DeclareMembers(NativeMembers& members) const override;
  std::vector<std::u16string> Completions() const override {
    return {u"@hourly", u"@daily", u"@weekly", u"@monthly", u"*/15 * * * *", u"0 9 * * mon-fri"};
  }

  // The first minute strictly after `after` (its seconds ignored) at which
  // the schedule runs, as a date of the same kind; a Value error when there
  // is none within five years.
  static Value Next(const Value& cron, const Value& after);
  static FieldSets Sets(const Value& cron);
  static bool SameSchedule(const Value& a, const Value& b);
  // One value of field `field` (0 to 4): digits, or a month or weekday name.
  static bool ReadValue(std::u16string_view text, int field, std::int64_t& value);
};

}  // namespace Wendril::Core
