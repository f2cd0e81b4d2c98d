// The members of duration values: the length in units, ISO 8601, moving
// dates, and adding and subtracting durations.
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Natives/DurationType.h"
#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Values/DateTicks.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {

namespace {

// Like the four fields below, this goes through DurationType::Fixed, which throws a Type error
// when the duration has any months. 1mo therefore has no seconds, while 1h30m gives 5400.
Value SecondsField(const Value& self) {
  return Value::Number(DurationType::Fixed(self, std::nullopt));
}
Value MinutesField(const Value& self) {
  return Value::Number(DurationType::Fixed(self, std::nullopt) / 60);
}
Value HoursField(const Value& self) {
  return Value::Number(DurationType::Fixed(self, std::nullopt) / 3600);
}
// A day is a flat 86400 seconds here, whatever a local clock does: 1d12h is 129600 / 86400 = 1.5.
Value DaysField(const Value& self) {
  return Value::Number(DurationType::Fixed(self, std::nullopt) / 86400);
}
Value MsField(const Value& self) {
  return Value::Number(DurationType::Fixed(self, std::nullopt) * 1000);
}
Value IsoMethod(const Value& self, CallContext&) { return Value::Text(DurationType::Iso(self)); }

// The date that after() and before() start from. A missing argument, or one that isn't a date,
// means the current time.
Value TimeArgument(CallContext& context) {
  const Value* time = context.Argument(0, u"time");
  if (time && Values::Unwrap(*time).IsDate()) return Values::Unwrap(*time);
  const std::int64_t utc = DateTicks::NowUtc();
  // The offset is added to the ticks because a Local date holds wall-clock time; UTC ticks marked
  // Local would be off by that offset.
  return Value::Date(utc + DateTicks::LocalOffsetAtUtc(utc), DateKind::Local);
}

Value After(const Value& self, CallContext& context) {
  return DurationType::Move(TimeArgument(context), self, 1);
}
// Shares Move with After and differs only in the sign, so both clamp month ends and treat the
// calendar's limits alike.
Value Before(const Value& self, CallContext& context) {
  return DurationType::Move(TimeArgument(context), self, -1);
}

// The other duration of ->add() and ->subtract(): a duration, a number of
// seconds or a text that reads as one.
Value Other(CallContext& context) {
  // A missing argument and one that can't be coerced both end as Unset, so the single check below
  // covers the two cases.
  const Value* other = context.Argument(0, u"other");
  Value duration = other ? NativeTypeRegistry::Get(u"duration")->Coerce(*other) : Value::Unset();
  if (duration.IsUnset()) {
    throw WendrilException(u"->" + std::u16string(context.Name) +
                               u"() needs a duration, such as 30m, not " +
                               Values::Describe(other ? *other : Value()) + u".",
                           u"Type");
  }
  return duration;
}

// Months and seconds are summed apart, since a month can't be turned into seconds: 1mo added to
// 30m holds 1 month and 1800 seconds.
Value Add(const Value& self, CallContext& context) {
  const Value other = Other(context);
  return DurationType::Of(DurationType::Months(self) + DurationType::Months(other),
                          DurationType::Seconds(self) + DurationType::Seconds(other));
}

// The result may be negative, or have months and seconds of opposite signs: 1mo less 1d holds 1
// month and -86400 seconds.
Value Subtract(const Value& self, CallContext& context) {
  const Value other = Other(context);
  return DurationType::Of(DurationType::Months(self) - DurationType::Months(other),
                          DurationType::Seconds(self) - DurationType::Seconds(other));
}

}  // namespace

void DurationType::DeclareMembers(NativeMembers& members) const {
  // Every example starts with this line, so $x is 1h30m throughout; the days example, for
  // instance, works out 5400 / 86400 = 0.0625.
  const std::u16string let = u"<let name=\"x\" type=\"duration\" value=\"'1h30m'\" />\n";
  members.Field(u"seconds", u"number", u"The length in seconds: 5400 for 1h30m.", &SecondsField)
      .Examples(u"duration.seconds", let + u"<echo>{ $x.seconds }</echo>")
      .Field(u"minutes", u"number", u"The length in minutes: 90 for 1h30m.", &MinutesField)
      .Examples(u"duration.minutes", let + u"<echo>{ $x.minutes }</echo>")
      .Field(u"hours", u"number", u"The length in hours: 1.5 for 1h30m.", &HoursField)
      .Examples(u"duration.hours", let + u"<echo>{ $x.hours }</echo>")
      .Field(u"days", u"number", u"The length in days: 1.5 for 1d12h.", &DaysField)
      .Examples(u"duration.days", let + u"<echo>{ $x.days }</echo>")
      .Field(u"ms", u"number", u"The length in milliseconds.", &MsField)
      .Examples(u"duration.ms", let + u"<echo>{ $x.ms }</echo>")
      .Method(u"iso", u"", u"The length in ISO 8601: PT1H30M.", u"string", &IsoMethod)
      .Examples(u"duration->iso", let + u"<echo>{ $x->iso() }</echo>")
      .Method(u"after", u"time?: date", u"The time this long after a date, or after now.", u"date",
              &After)
      .Examples(u"duration->after",
                let + u"<echo>{ $x->after('2026-11-21T09:00:00'->to_date()) }</echo>")
      .Method(u"before", u"time?: date", u"The time this long before a date, or before now.",
              u"date", &Before)
      .Examples(u"duration->before",
                let + u"<echo>{ $x->before('2026-11-21T09:00:00'->to_date()) }</echo>")
      .Method(u"add", u"other: duration", u"The two lengths added: 1h30m->add(45m) is 2h15m.",
              u"duration", &Add)
      .Examples(u"duration->add", let + u"<echo>{ $x->add(45m) }</echo>")
      .Method(u"subtract", u"other: duration",
              u"The second length taken from this one: 1h30m->subtract(45m) is 45m.", u"duration",
              &Subtract)
      .Examples(u"duration->subtract", let + u"<echo>{ $x->subtract(45m) }</echo>");
}

}  // namespace Wendril::Core
