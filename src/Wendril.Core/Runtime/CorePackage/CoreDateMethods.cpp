// The fields and methods of dates: calendar parts, adding calendar amounts
// (months first, the day clamped to the month's last), starts and ends of
// days, weeks, months, quarters and years, whole units between dates, and
// the ISO week.
#include <algorithm>
#include <cmath>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/CorePackage/MethodSupport.h"
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Natives/DateFormatType.h"
#include "Wendril.Core/Runtime/Natives/DatePattern.h"
#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Services/Formats.h"
#include "Wendril.Core/Runtime/Values/DateTicks.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {

namespace {

namespace Ticks = DateTicks;

// Indexed by day number with Sunday as 0, the numbering Ticks::DayOfWeek uses here. WeekStart
// returns the index as its result, so the order can't change, and the names stay lower case
// because it compares lowered text.
constexpr const char16_t* kDayNames[] = {u"sunday",   u"monday", u"tuesday", u"wednesday",
                                         u"thursday", u"friday", u"saturday"};
// Same indexes as kDayNames, but in the spelling the weekday field shows.
constexpr const char16_t* kWeekdays[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                         u"Thursday", u"Friday", u"Saturday"};
// Goes into the registered signatures. StartOf compares against its own literals, so a new unit
// needs a branch there, and one in Next for end_of.
constexpr char16_t kUnitWords[] = u"day|week|month|quarter|year";
constexpr char16_t kWeekStartWords[] = u"monday|tuesday|wednesday|thursday|friday|saturday|sunday";

DateParts Parts(const Value& date) { return Ticks::ToParts(date.Ticks()); }

// Any kind other than Utc is read as local clock time, and its offset is taken away: 14:00 at
// +02:00 becomes 12:00.
std::int64_t ToUtc(const Value& date) {
  std::int64_t ticks = date.Ticks();
  return date.GetDateKind() == DateKind::Utc ? ticks : ticks - Ticks::LocalOffsetAtLocal(ticks);
}

// Puts date on the clock of other so that their ticks can be compared. Only a Utc and non-Utc pair
// is converted; two dates that are both non-Utc pass through unchanged, even if their kinds
// differ.
Value SameClock(const Value& date, const Value& other) {
  bool utc = date.GetDateKind() == DateKind::Utc, other_utc = other.GetDateKind() == DateKind::Utc;
  if (utc && !other_utc) {
    // The offset is looked up by UTC ticks here and by local ticks in ToUtc. Near a
    // daylight-saving change the two lookups can differ, so they can't be swapped.
    return Value::Date(date.Ticks() + Ticks::LocalOffsetAtUtc(date.Ticks()), DateKind::Local);
  }
  if (!utc && other_utc) return Value::Date(ToUtc(date), DateKind::Utc);
  return date;
}

Value Now() {
  std::int64_t utc = Ticks::NowUtc();
  return Value::Date(utc + Ticks::LocalOffsetAtUtc(utc), DateKind::Local);
}

// Cuts off the time of day on whatever clock the ticks are in; callers that compare days must
// bring both dates to one clock first.
std::int64_t DayStart(std::int64_t ticks) { return ticks - ticks % Ticks::kPerDay; }

// Months added with the day kept, or the month's last day when it has fewer.
std::optional<std::int64_t> AddMonths(std::int64_t ticks, std::int64_t months) {
  DateParts parts = Ticks::ToParts(ticks);
  // Counts months from year 0, so carrying over years is plain division. January 31, 2024 plus one
  // month gives 2024 * 12 + 0 + 1 = 24289, which splits into year 2024 and remainder 1, February;
  // the day then drops from 31 to 29.
  std::int64_t index = static_cast<std::int64_t>(parts.Year) * 12 + (parts.Month - 1) + months;
  // 12 is January of year 1 and 9999 * 12 + 11 is December of year 9999. The check comes before
  // the narrowing to int and keeps the remainder from being negative.
  if (index < 12 || index > 9999 * 12 + 11) return std::nullopt;
  parts.Year = static_cast<int>(index / 12);
  parts.Month = static_cast<int>(index % 12) + 1;
  parts.Day = std::min(parts.Day, Ticks::DaysInMonth(parts.Year, parts.Month));
  return Ticks::FromParts(parts);
}

// Going through months gives years the same clamping: February 29, 2024 plus one year is February
// 28, 2025.
std::optional<std::int64_t> AddYears(std::int64_t ticks, std::int64_t years) {
  return AddMonths(ticks, years * 12);
}

// Unwraps the argument and checks that it is a date, with an error that names the called method.
// It returns a reference, not a copy, so use the result within the call.
const Value& OtherDate(const CallContext& call, std::size_t position, std::u16string_view name) {
  const Value& value = Values::Unwrap(Methods::Need(call, position, name));
  if (!value.IsDate()) {
    throw WendrilException(Methods::Display(call) +
                               u" needs another date, such as @today(), but "
                               u"got " +
                               Values::Describe(value) + u".",
                           u"Type");
  }
  return value;
}

// Gives the first day of the week as 0 to 6, Sunday 0: the argument if one is set, otherwise the
// locale's day.
int WeekStart(const CallContext& call, std::size_t position) {
  if (const Value* given = Methods::ArgSet(call, position, u"week_start")) {
    // Matching uses the lowered copy, while text keeps the script's spelling for the error
    // message. Only A to Z are lowered, which is enough for these English names.
    std::u16string text = Values::ToStr(*given), lower = text;
    for (char16_t& c : lower) {
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    for (int day = 0; day < 7; ++day) {
      if (lower == kDayNames[day]) return day;
    }
    throw WendrilException(
        u"week_start must be a day of the week, such as monday, not '" + text + u"'.", u"Argument");
  }
  return Formats::FirstDayOfWeek(CorePackage::CurrentLocale(call));
}

// Finds the first tick of the day, week, month, quarter or year that holds ticks, on the clock the
// ticks are in. week_start matters only for weeks. Units match exactly, so `Month` is refused.
std::int64_t StartOf(const CallContext& call, std::int64_t ticks, std::u16string_view unit,
                     int week_start) {
  std::int64_t day = DayStart(ticks);
  DateParts parts = Ticks::ToParts(day);
  if (unit == u"day") return day;
  if (unit == u"week") {
    // Adding 7 keeps the remainder from being negative. With weeks from Monday (1), a Sunday (0)
    // gives (0 - 1 + 7) % 7 = 6 days back, and a Monday gives 0.
    int back = (Ticks::DayOfWeek(day) - week_start + 7) % 7;
    return day - back * Ticks::kPerDay;
  }
  if (unit == u"month" || unit == u"quarter" || unit == u"year") {
    // Integer division drops to the quarter's first month: August gives (8 - 1) / 3 * 3 + 1 = 7,
    // July.
    if (unit == u"quarter") parts.Month = (parts.Month - 1) / 3 * 3 + 1;
    if (unit == u"year") parts.Month = 1;
    parts.Day = 1;
    // The parts come from the day's start, so the time is already midnight, and the first of a
    // month in a valid year exists, so the result can be dereferenced.
    return *Ticks::FromParts(parts);
  }
  throw WendrilException(Methods::Display(call) +
                             u" takes day, week, month, quarter or year, not '" +
                             std::u16string(unit) + u"'.",
                         u"Argument");
}

// Steps from the start of a period to the start of the next. It expects a unit StartOf has
// accepted, since whatever isn't matched above counts as a year. Days and weeks aren't
// range-checked here; EndOf does that.
std::optional<std::int64_t> Next(std::int64_t ticks, std::u16string_view unit) {
  if (unit == u"day") return ticks + Ticks::kPerDay;
  if (unit == u"week") return ticks + 7 * Ticks::kPerDay;
  if (unit == u"month") return AddMonths(ticks, 1);
  if (unit == u"quarter") return AddMonths(ticks, 3);
  return AddYears(ticks, 1);
}

// Counts whole months from the first date to the second, negative when the second is earlier, with
// both on the first date's clock.
std::int64_t MonthsBetween(const Value& from, const Value& to_in) {
  Value to = SameClock(to_in, from);
  DateParts a = Parts(from), b = Parts(to);
  std::int64_t m = (static_cast<std::int64_t>(b.Year) - a.Year) * 12 + b.Month - a.Month;
  // The day of the month tells whether the last month is complete; on equal days the time of day
  // decides.
  std::int64_t c = b.Day - a.Day;
  if (c == 0) {
    std::int64_t ta = from.Ticks() % Ticks::kPerDay, tb = to.Ticks() % Ticks::kPerDay;
    c = tb - ta;
  }
  // An unfinished month is dropped towards zero in both directions. January 15 to March 14 has m =
  // 2 and c = -1, giving 1; the reverse has m = -2 and c = 1, giving -1.
  if (m > 0 && c < 0) return m - 1;
  if (m < 0 && c > 0) return m + 1;
  return m;
}

// ISO 8601: weeks start on Monday and week 1 holds the year's first Thursday.
int IsoWeek(std::int64_t ticks) {
  DateParts parts = Ticks::ToParts(ticks);
  std::int64_t day = DayStart(ticks);
  int weekday = (Ticks::DayOfWeek(day) + 6) % 7;  // Monday 0
  // A week belongs to the year its Thursday falls in, so the year is taken from that day and not
  // from the date. Friday, January 1, 2021 has its Thursday on December 31, 2020, 365 days after
  // January 1, 2020, so the week is 365 / 7 + 1 = 53.
  std::int64_t thursday = day + (3 - weekday) * Ticks::kPerDay;
  DateParts t = Ticks::ToParts(thursday);
  DateParts first{t.Year, 1, 1};
  std::int64_t jan1 = *Ticks::FromParts(first);
  (void)parts;
  return static_cast<int>((thursday - jan1) / Ticks::kPerDay / 7 + 1);
}

Value Number(double n) { return Value::Number(n); }

namespace F {
// These part fields read the date on its own clock, so a Utc date gives its UTC hour, not the
// local one.
Value Year(const Value& d, CallContext&) { return Number(Parts(d).Year); }
Value Month(const Value& d, CallContext&) { return Number(Parts(d).Month); }
Value Day(const Value& d, CallContext&) { return Number(Parts(d).Day); }
Value Hour(const Value& d, CallContext&) { return Number(Parts(d).Hour); }
Value Minute(const Value& d, CallContext&) { return Number(Parts(d).Minute); }
Value Second(const Value& d, CallContext&) { return Number(Parts(d).Second); }
Value Weekday(const Value& d, CallContext&) {
  return Value::Text(kWeekdays[Ticks::DayOfWeek(d.Ticks())]);
}
Value Quarter(const Value& d, CallContext&) {
  // May gives (5 - 1) / 3 + 1 = 2.
  const int quarter = (Parts(d).Month - 1) / 3 + 1;
  return Number(quarter);
}
Value DayOfYear(const Value& d, CallContext&) {
  DateParts p = Parts(d);
  DateParts jan1{p.Year, 1, 1};
  const auto days = (DayStart(d.Ticks()) - *Ticks::FromParts(jan1)) / Ticks::kPerDay;
  // January 1 is day 1, hence the added one: February 1 is 31 days later and gives 32.
  return Number(static_cast<double>(days) + 1);
}
Value Week(const Value& d, CallContext&) { return Number(IsoWeek(d.Ticks())); }
Value DaysInMonth(const Value& d, CallContext&) {
  DateParts p = Parts(d);
  return Number(Ticks::DaysInMonth(p.Year, p.Month));
}
Value IsPast(const Value& d, CallContext&) {
  Value now = Now();
  // The date is brought to the local clock of now before comparing. Both comparisons are strict,
  // so a date equal to now is neither past nor future.
  return Value::Boolean(SameClock(d, now).Ticks() < now.Ticks());
}
Value IsFuture(const Value& d, CallContext&) {
  Value now = Now();
  return Value::Boolean(SameClock(d, now).Ticks() > now.Ticks());
}
Value IsToday(const Value& d, CallContext&) {
  Value now = Now();
  // Today means the local calendar day, so a Utc date is judged by the local day it falls on.
  return Value::Boolean(DayStart(SameClock(d, now).Ticks()) == DayStart(now.Ticks()));
}
Value IsWeekend(const Value& d, CallContext&) {
  int day = Ticks::DayOfWeek(d.Ticks());
  // Saturday and Sunday count whatever the locale; the week_start setting plays no part.
  return Value::Boolean(day == 0 || day == 6);
}
}  // namespace F

namespace M {

// Without a pattern the result is year, month and day. A given pattern is first taken as a
// date_format, then coerced to one, and then converted with an error text that names the argument.
Value Format(const Value& d, CallContext& call) {
  const Value* given = Methods::ArgSet(call, 0, u"pattern");
  if (!given) return Value::Text(DatePattern::Format(d, u"yyyy-MM-dd"));
  Value pattern = NativeTypeRegistry::As(*given, u"date_format");
  if (pattern.IsUnset()) {
    pattern = NativeTypeRegistry::Get(u"date_format")->Coerce(*given);
  }
  // A pattern that is no date format is refused, not printed as written.
  if (pattern.IsUnset())
    pattern = Values::ConvertTo(*given, u"date_format", u"The 'pattern' argument");
  std::u16string host =
      pattern.IsUnset() ? Values::ToStr(*given) : DateFormatType::HostPattern(pattern);
  return Value::Text(DatePattern::Format(d, host));
}

// Does the work of add and subtract, which differ only in sign. The order of kUnits fixes both the
// argument positions and the meaning of amounts[0] to amounts[3], so it has to match the
// registered signature.
Value AddCalendar(const Value& d, CallContext& call, int sign) {
  static constexpr const char16_t* kUnits[] = {u"years", u"months", u"weeks", u"days"};
  std::int64_t amounts[4] = {0, 0, 0, 0};
  bool any = false;
  for (std::size_t i = 0; i < 4; ++i) {
    // An amount that is set counts even when it is zero, so `add(days: 0)` is accepted and passes
    // the check for a missing amount.
    if (!Methods::ArgSet(call, i, kUnits[i])) continue;
    double value = Methods::Num(call, i, kUnits[i]);
    if (!std::isfinite(value) || value != std::trunc(value)) {
      throw WendrilException(Methods::Display(call) + u" counts whole " + kUnits[i] + u", not " +
                                 Values::FormatNumber(value) +
                                 u". For part of a day, add a duration: $date + 12h.",
                             u"Argument");
    }
    // Converting a double too large for the integer type is undefined, so the value is clamped
    // first; that also keeps the later multiplications by 12 and 7 small.
    amounts[i] = static_cast<std::int64_t>(std::clamp(value, -1e7, 1e7)) * sign;
    any = true;
  }
  if (!any) {
    throw WendrilException(
        sign > 0 ? u"->add() needs how much to add: years:, months:, weeks: or days:, such as "
                   u"->add(days: 7)."
                 : u"->subtract() needs how much to take away: years:, months:, weeks: or days:, "
                   u"such as ->subtract(days: 7).",
        u"Argument");
  }
  std::int64_t start = d.Ticks();
  return Values::ShiftDate(
      [&]() -> std::optional<std::int64_t> {
        // Years, then months, then days, with the day clamped after both of the first two steps.
        // January 30, 2024 plus a month and a day goes to February 29 and then March 1; adding the
        // day first would end on February 29.
        std::optional<std::int64_t> t = AddYears(start, amounts[0]);
        if (t) t = AddMonths(*t, amounts[1]);
        if (!t) return std::nullopt;
        std::int64_t days = amounts[2] * 7 + amounts[3];
        // Years 1 to 9999 hold about 3.65 million days, so a larger shift can't stay in range.
        // Stopping here also bounds the multiplication by kPerDay.
        if (days > 4'000'000 || days < -4'000'000) return std::nullopt;
        return *t + days * Ticks::kPerDay;
      },
      d.GetDateKind());
}

Value Add(const Value& d, CallContext& call) { return AddCalendar(d, call, 1); }
Value Subtract(const Value& d, CallContext& call) { return AddCalendar(d, call, -1); }

Value DateOnly(const Value& d, CallContext&) {
  return Value::Date(DayStart(d.Ticks()), d.GetDateKind());
}

// The ending tells the clock: Z for Utc, the offset in force at that local time for Local, and
// nothing for other kinds.
Value Iso(const Value& d, CallContext&) {
  std::u16string text = Ticks::IsoText(d.Ticks());
  if (d.GetDateKind() == DateKind::Utc) return Value::Text(text + u"Z");
  if (d.GetDateKind() == DateKind::Local) {
    return Value::Text(text + Ticks::OffsetText(Ticks::LocalOffsetAtLocal(d.Ticks())));
  }
  return Value::Text(text);
}

Value Timestamp(const Value& d, CallContext&) {
  std::int64_t ticks = ToUtc(d) - Ticks::kUnixEpoch;
  std::int64_t seconds = ticks / Ticks::kPerSecond;
  // Division rounds towards zero, so times before the epoch are moved down to the earlier second:
  // half a second before it gives 0, then -1.
  if (ticks % Ticks::kPerSecond < 0) --seconds;
  return Number(static_cast<double>(seconds));
}

std::u16string UnitArg(const CallContext& call, std::size_t position, std::u16string_view name,
                       std::u16string_view fallback) {
  const Value* given = Methods::ArgSet(call, position, name);
  return given ? Values::ToStr(*given) : std::u16string(fallback);
}

Value StartOfMethod(const Value& d, CallContext& call) {
  std::u16string unit = Values::ToStr(Methods::Need(call, 0, u"unit"));
  // The week start is read for any unit, so an unknown day name is refused even when the unit is a
  // month.
  return Value::Date(StartOf(call, d.Ticks(), unit, WeekStart(call, 1)), d.GetDateKind());
}

// The end is the last tick before the next period starts: for a date in February 2024, one tick
// before March 1.
Value EndOf(const Value& d, CallContext& call) {
  std::u16string unit = Values::ToStr(Methods::Need(call, 0, u"unit"));
  std::int64_t start = StartOf(call, d.Ticks(), unit, WeekStart(call, 1));
  return Values::ShiftDate(
      [&]() -> std::optional<std::int64_t> {
        std::optional<std::int64_t> next = Next(start, unit);
        // A day or week at the calendar's very end has its next start at kMax + 1; that is let
        // through because the result is one tick less.
        if (!next || *next > Ticks::kMax + 1) return std::nullopt;
        return *next - 1;
      },
      d.GetDateKind());
}

Value Since(const Value& d, CallContext& call) {
  const Value& other = OtherDate(call, 0, u"other");
  std::u16string unit = UnitArg(call, 1, u"in", u"");
  if (unit == u"days" || unit == u"weeks") {
    // Days are full 24-hour spans of elapsed time with both sides in UTC, so 47 hours is 1 day and
    // 13 days are 1 week. The count is negative when the date is earlier than the other.
    std::int64_t elapsed = ToUtc(d) - ToUtc(other);
    std::int64_t days = elapsed / Ticks::kPerDay;
    return Number(static_cast<double>(unit == u"days" ? days : days / 7));
  }
  // The other date comes first because the count runs from it to this one; swapping them would
  // flip the sign.
  if (unit == u"months") return Number(static_cast<double>(MonthsBetween(other, d)));
  if (unit == u"years") {
    // Twelve whole months make a year, so 23 months give 1.
    const auto years = MonthsBetween(other, d) / 12;
    return Number(static_cast<double>(years));
  }
  throw WendrilException(
      Methods::Display(call) + u" counts days, weeks, months or years, not '" + unit + u"'.",
      u"Argument");
}

Value IsSame(const Value& d, CallContext& call) {
  const Value& other = OtherDate(call, 0, u"other");
  std::u16string unit = UnitArg(call, 1, u"unit", u"day");
  int week_start = WeekStart(call, 2);
  // Two dates are the same when their periods start on the same tick. The other date goes to this
  // date's clock first, as equal ticks on different clocks are different moments.
  return Value::Boolean(StartOf(call, d.Ticks(), unit, week_start) ==
                        StartOf(call, SameClock(other, d).Ticks(), unit, week_start));
}

}  // namespace M

}  // namespace

void CorePackage::RegisterDateMethods(PackageBuilder& builder) {
  builder.Method(u"date", u"format", M::Format, u"pattern?: date_format");
  builder.Field(u"date", u"year", F::Year);
  builder.Field(u"date", u"month", F::Month);
  builder.Field(u"date", u"day", F::Day);
  builder.Field(u"date", u"hour", F::Hour);
  builder.Field(u"date", u"minute", F::Minute);
  builder.Field(u"date", u"second", F::Second);
  builder.Field(u"date", u"weekday", F::Weekday);
  // The order must follow kUnits in AddCalendar, which reads the amounts by position as well as by
  // name.
  const std::u16string amounts = u"years?: number, months?: number, weeks?: number, days?: number";
  builder.Method(u"date", u"add", M::Add, amounts);
  builder.Method(u"date", u"subtract", M::Subtract, amounts);
  builder.Method(u"date", u"date", M::DateOnly, u"");
  builder.Method(u"date", u"iso", M::Iso, u"");
  builder.Method(u"date", u"timestamp", M::Timestamp, u"");
}

void CorePackage::RegisterMoreDateMethods(PackageBuilder& builder) {
  builder.Field(u"date", u"quarter", F::Quarter);
  builder.Field(u"date", u"day_of_year", F::DayOfYear);
  builder.Field(u"date", u"week", F::Week);
  builder.Field(u"date", u"days_in_month", F::DaysInMonth);
  builder.Field(u"date", u"is_past", F::IsPast);
  builder.Field(u"date", u"is_future", F::IsFuture);
  builder.Field(u"date", u"is_today", F::IsToday);
  builder.Field(u"date", u"is_weekend", F::IsWeekend);
  const std::u16string units =
      std::u16string(u"unit: ") + kUnitWords + u", week_start?: " + kWeekStartWords;
  builder.Method(u"date", u"start_of", M::StartOfMethod, units);
  builder.Method(u"date", u"end_of", M::EndOf, units);
  builder.Method(u"date", u"since", M::Since, u"other, in: days|weeks|months|years");
  builder.Method(u"date", u"is_same", M::IsSame,
                 std::u16string(u"other: date, unit?: ") + kUnitWords);
}

}  // namespace Wendril::Core
