/*
 * Parses cron text into five sets of allowed values and searches the calendar for the next minute
 * that fits them. Parse normalises the text, swaps a shortcut for its five fields, and has
 * ReadField fill one bitset per field. The sets are kept on the value as lists of numbers, with
 * two flags telling whether the day and weekday were a bare star. Sets and Flag read these back
 * for Next and SameSchedule, so the part names must agree. Both script members end up in Next.
 */
#include "Wendril.Core/Runtime/Natives/CronType.h"

#include <algorithm>

#include <unicode/uchar.h>

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Values/DateTicks.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {

namespace {

// Lowest and Highest are both allowed values. Extra is added to the error text to mention the
// names a field takes.
struct Field {
  const char16_t* Name;
  int Lowest;
  int Highest;
  const char16_t* Extra;
};

// The position in this table is the field number used elsewhere: ReadValue tests for 3 and 4, and
// Next indexes the sets by it. Weekday goes up to 7 so that Sunday can be written either way.
constexpr Field kFields[5] = {
    {u"minute", 0, 59, u""},
    {u"hour", 0, 23, u""},
    {u"day", 1, 31, u""},
    {u"month", 1, 12, u" or jan-dec"},
    {u"weekday", 0, 7, u" or sun-sat"},
};

// Compared exactly, so the text must already be in lower case, as Parse makes it.
constexpr std::u16string_view kMonths[] = {u"jan", u"feb", u"mar", u"apr", u"may", u"jun",
                                           u"jul", u"aug", u"sep", u"oct", u"nov", u"dec"};
constexpr std::u16string_view kWeekdays[] = {u"sun", u"mon", u"tue", u"wed",
                                             u"thu", u"fri", u"sat"};

struct Shortcut {
  std::u16string_view Name;
  std::u16string_view Schedule;
};
constexpr Shortcut kShortcuts[] = {
    {u"@yearly", u"0 0 1 1 *"}, {u"@annually", u"0 0 1 1 *"}, {u"@monthly", u"0 0 1 * *"},
    {u"@weekly", u"0 0 * * 0"}, {u"@daily", u"0 0 * * *"},    {u"@midnight", u"0 0 * * *"},
    {u"@hourly", u"0 * * * *"},
};

// A schedule that never runs is found out within this many years.
constexpr int kSearchYears = 5;

std::u16string Number(std::int64_t n) { return Values::FormatNumber(static_cast<double>(n)); }

// Empty pieces are kept: "1,,2" gives three, and empty text gives one, so the result always has a
// front and a back. The pieces are views into text, which must outlive them.
std::vector<std::u16string_view> Split(std::u16string_view text, char16_t at) {
  std::vector<std::u16string_view> pieces;
  std::size_t start = 0;
  for (std::size_t i; (i = text.find(at, start)) != std::u16string_view::npos; start = i + 1) {
    pieces.push_back(text.substr(start, i - start));
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

std::u16string OutOfField(std::u16string_view item, const Field& f) {
  return u"'" + std::u16string(item) + u"' isn't a " + f.Name + u" (use * , - / and " +
         Number(f.Lowest) + u"-" + Number(f.Highest) + f.Extra + u")";
}

bool ReadField(std::u16string_view text, int index, std::bitset<64>& set, std::u16string& problem) {
  const Field& f = kFields[index];
  for (std::u16string_view item : Split(text, u',')) {
    const std::size_t slash = item.find(u'/');
    const std::u16string_view range = item.substr(0, slash);
    const bool stepped = slash != std::u16string_view::npos;
    std::int64_t first = f.Lowest, last = f.Highest;
    if (range != u"*") {
      const auto ends = Split(range, u'-');
      std::int64_t a = 0, b = 0;
      // With no dash, front and back are the same piece, so a single value passes through the same
      // check.
      if (ends.size() > 2 || !CronType::ReadValue(ends.front(), index, a) ||
          !CronType::ReadValue(ends.back(), index, b)) {
        problem = OutOfField(item, f);
        return false;
      }
      first = a;
      // A lone value with a step runs to the end of the field: "5/20" for the minute means 5, 25
      // and 45. Without a step it stands for itself alone.
      last = ends.size() == 2 ? b : stepped ? f.Highest : a;
    }
    // Ranges don't wrap round, so "fri-mon", which is 5 to 1, is refused.
    if (first < f.Lowest || last > f.Highest || last < first) {
      problem = u"'" + std::u16string(item) + u"' is outside " + Number(f.Lowest) + u"-" +
                Number(f.Highest) + u" for the " + f.Name;
      return false;
    }
    std::int64_t step = 1;
    if (stepped) {
      const std::u16string_view digits = item.substr(slash + 1);
      step = 0;
      // Ten digits fit easily in 64 bits, so the sum can't overflow before the limit below is
      // tested.
      bool ok = !digits.empty() && digits.size() <= 10;
      for (char16_t c : digits) {
        ok = ok && c >= u'0' && c <= u'9';
        if (ok) step = step * 10 + (c - u'0');
      }
      // A step of 0 must be refused here, since the loop below would never end.
      if (!ok || step <= 0 || step > 2147483647) {
        problem = u"'" + std::u16string(digits) + u"' isn't a step for the " + f.Name;
        return false;
      }
    }
    // Weekday 7 is stored as 0, so "5-7" sets 5, 6 and 0.
    for (std::int64_t v = first; v <= last; v += step) set.set(index == 4 && v == 7 ? 0 : v);
  }
  return true;
}

const NativeText* Native(const Value& value) {
  return dynamic_cast<const NativeText*>(Values::Unwrap(value).Object());
}

// False when the value isn't a NativeText or the part is missing or not a boolean.
bool Flag(const Value& cron, std::u16string_view name) {
  const NativeText* native = Native(cron);
  const Value* part = native ? native->Part(name) : nullptr;
  return part && part->IsBool() && part->AsBool();
}

// Sunday 0 to Saturday 6.
int Weekday(int y, int m, int d) {
  // January and February count as part of the year before, which puts the leap day at the end of
  // the counted year. For year 2024, month 2, day 29, y becomes 2023 and the sum 2023 + 505 - 20 +
  // 5 + 3 + 29 = 2545 leaves 4, a Thursday.
  static const int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + kOffsets[m - 1] + d) % 7;
}

Value NowLocal() {
  const std::int64_t utc = DateTicks::NowUtc();
  return Value::Date(utc + DateTicks::LocalOffsetAtUtc(utc), DateKind::Local);
}

// An argument that is absent or isn't a date means now, in local time.
Value AfterArgument(CallContext& context, std::size_t index) {
  const Value* after = context.Argument(index, u"after");
  if (after && Values::Unwrap(*after).IsDate()) return Values::Unwrap(*after);
  return NowLocal();
}

Value NextMember(const Value& self, CallContext& context) {
  return CronType::Next(self, AfterArgument(context, 0));
}

Value NextTimes(const Value& self, CallContext& context) {
  const Value* count_argument = context.Argument(0, u"count");
  std::int32_t count = count_argument ? Values::ToInt(*count_argument, u"count") : 0;
  // A missing or negative count gives an empty list, and the upper bound limits how many searches
  // one call can start.
  count = std::clamp(count, 0, 1000);
  Value at = AfterArgument(context, 1);
  std::vector<Value> times;
  for (std::int32_t i = 0; i < count; ++i) {
    // Each result becomes the next starting point; as Next gives a strictly later minute, no time
    // is repeated.
    at = CronType::Next(self, at);
    times.push_back(at);
  }
  return Value::Object(ListObject::Make(std::move(times)));
}

}  // namespace

// Sets value only when it returns true. Only size is limited here; whether the number suits the
// field is for ReadField to check.
bool CronType::ReadValue(std::u16string_view text, int field, std::int64_t& value) {
  if (!text.empty() && text.size() <= 10 &&
      text.find_first_not_of(u"0123456789") == std::u16string_view::npos) {
    std::int64_t n = 0;
    for (char16_t c : text) n = n * 10 + (c - u'0');
    if (n > 2147483647) return false;
    value = n;
    return true;
  }
  if (field == 3) {
    for (int i = 0; i < 12; ++i) {
      if (kMonths[i] == text) {
        value = i + 1;
        return true;
      }
    }
  } else if (field == 4) {
    for (int i = 0; i < 7; ++i) {
      if (kWeekdays[i] == text) {
        value = i;
        return true;
      }
    }
  }
  return false;
}

bool CronType::Parse(std::u16string_view text, Value& result,
                     std::optional<std::u16string>& problem) const {
  std::u16string normal;
  // Runs of spaces leave empty pieces, which are skipped, so " 0  9 * * MON-FRI" becomes "0 9 * *
  // mon-fri".
  for (std::u16string_view piece : Split(StripSpace(text), u' ')) {
    if (piece.empty()) continue;
    if (!normal.empty()) normal += u' ';
    for (char16_t c : piece) normal += static_cast<char16_t>(u_tolower(c));
  }
  std::u16string_view schedule = normal;
  // Only schedule is swapped. The value keeps the shortcut as its text, so "@daily" still shows as
  // "@daily".
  for (const Shortcut& s : kShortcuts) {
    if (s.Name == normal) schedule = s.Schedule;
  }
  const auto fields = Split(schedule, u' ');
  if (fields.size() != 5 || schedule.empty()) {
    problem = u"it needs five fields: minute hour day month weekday (or @daily, @hourly, ...)";
    return false;
  }
  FieldSets sets;
  std::u16string why;
  for (int i = 0; i < 5; ++i) {
    if (!ReadField(fields[i], i, sets[i], why)) {
      problem = std::move(why);
      return false;
    }
  }
  std::vector<Value> lists;
  for (int i = 0; i < 5; ++i) {
    std::vector<Value> numbers;
    for (int v = 0; v < 64; ++v) {
      if (sets[i].test(v)) numbers.push_back(Value::Number(v));
    }
    lists.push_back(Value::Object(ListObject::Make(std::move(numbers))));
  }
  // The flags are true only for a bare "*". "1-31" sets the same days but counts as a restriction,
  // which changes how Next combines day and weekday.
  result = NativeText::Make(u"cron", std::move(normal),
                            {{u"sets", Value::Object(ListObject::Make(std::move(lists)))},
                             {u"any_day", Value::Boolean(fields[2] == u"*")},
                             {u"any_weekday", Value::Boolean(fields[4] == u"*")}});
  return true;
}

// Rebuilds the bitsets from the stored lists. A value without them gives empty sets, which match
// no time.
CronType::FieldSets CronType::Sets(const Value& cron) {
  FieldSets sets;
  const NativeText* native = Native(cron);
  const Value* lists = native ? native->Part(u"sets") : nullptr;
  if (!lists) return sets;
  for (std::size_t i = 0; i < 5 && i < Values::ListCount(*lists); ++i) {
    const Value list = Values::ListAt(*lists, i);
    for (std::size_t j = 0, n = Values::ListCount(list); j < n; ++j) {
      const Value item = Values::ListAt(list, j);
      // Guards the bitset, whose set throws for a position of 64 or more.
      if (item.IsNumber() && item.AsNumber() >= 0 && item.AsNumber() < 64) {
        sets[i].set(static_cast<std::size_t>(item.AsNumber()));
      }
    }
  }
  return sets;
}

// Different texts can be equal, such as "@daily" and "0 0 * * *". The flags count as well as the
// sets: "0 0 1-31 * 1" and "0 0 * * 1" allow the same values, but the first runs every day and the
// second only on Mondays.
bool CronType::SameSchedule(const Value& a, const Value& b) {
  const NativeText* x = Native(a);
  const NativeText* y = Native(b);
  if (!x || !y) return false;
  if (x->Text() == y->Text()) return true;
  return Flag(a, u"any_day") == Flag(b, u"any_day") &&
         Flag(a, u"any_weekday") == Flag(b, u"any_weekday") && Sets(a) == Sets(b);
}

const Equality& CronType::GetEquality() const {
  static const Equality kSame{u"value", &CronType::SameSchedule};
  return kSame;
}

// The value after must hold a date, since its ticks are read without a check. The search tests
// month, day, hour and minute in that order, so a mismatch in a large unit skips all the smaller
// ones at once.
Value CronType::Next(const Value& cron, const Value& after_in) {
  const Value& after = Values::Unwrap(after_in);
  const FieldSets sets = Sets(cron);
  const bool any_day = Flag(cron, u"any_day");
  const bool any_weekday = Flag(cron, u"any_weekday");
  const DateParts start = DateTicks::ToParts(after.Ticks());
  // The calendar fields, stepped by hand: no time zone or daylight saving
  // enters the search.
  int y = start.Year, mo = start.Month, d = start.Day, h = start.Hour, mi = start.Minute + 1;
  // Carries an overflow upwards, smallest unit first. One pass is enough because no field is ever
  // more than one past its end: 23:59 on 31 December plus a minute rolls through every field into
  // the new year. The month is still 1 to 12 when its length is asked for.
  auto normalise = [&] {
    if (mi > 59) mi = 0, ++h;
    if (h > 23) h = 0, ++d;
    if (d > DateTicks::DaysInMonth(y, mo)) d = 1, ++mo;
    if (mo > 12) mo = 1, ++y;
  };
  normalise();
  // Arrays compare from the first element on, so with the year first this is a comparison in time.
  // The limit is what ends the search for a schedule such as 30 February.
  const std::array<int, 5> limit = {y + kSearchYears, mo, d, h, mi};
  auto before_limit = [&] {
    const std::array<int, 5> t = {y, mo, d, h, mi};
    return t < limit && y <= 9999;
  };
  while (before_limit()) {
    if (!sets[3].test(mo)) {
      // Everything below the month restarts at its lowest value, or early times in the next month
      // would be missed.
      d = 1, h = 0, mi = 0;
      if (++mo > 12) mo = 1, ++y;
      continue;
    }
    const bool day_ok = sets[2].test(d);
    const bool weekday_ok = sets[4].test(Weekday(y, mo, d));
    // A starred field leaves the decision to the other. When both are restricted either is enough,
    // so "0 0 13 * 5" runs on each 13th and also on each Friday.
    const bool passes = any_day && any_weekday ? true
                        : any_day              ? weekday_ok
                        : any_weekday          ? day_ok
                                               : day_ok || weekday_ok;
    if (!passes) {
      h = 0, mi = 0, ++d;
      normalise();
      continue;
    }
    if (!sets[1].test(h)) {
      mi = 0, ++h;
      normalise();
      continue;
    }
    if (sets[0].test(mi)) {
      DateParts parts;
      parts.Year = y, parts.Month = mo, parts.Day = d, parts.Hour = h, parts.Minute = mi;
      // If the parts can't be turned into ticks, the search stops and ends in the same error as a
      // schedule that never runs.
      if (auto ticks = DateTicks::FromParts(parts)) {
        return Value::Date(*ticks, after.GetDateKind());
      }
      break;
    }
    ++mi;
    normalise();
  }
  // A value that isn't a cron also ends here, because its sets are empty; the message then shows
  // an empty schedule.
  const NativeText* native = Native(cron);
  throw WendrilException(
      u"The cron schedule '" + (native ? native->Text() : std::u16string()) + u"' never runs.",
      u"Value");
}

void CronType::DeclareMembers(NativeMembers& members) const {
  // Both examples start from a Saturday at 10:00, so the weekend is skipped and the first run is
  // Monday at 09:00.
  const std::u16string let = u"<let name=\"x\" type=\"cron\" value=\"'0 9 * * mon-fri'\" />\n";
  members
      .Method(u"next", u"after?: date",
              u"The next time the schedule runs, after a date or after now.", u"date", &NextMember)
      .Examples(u"cron->next", let + u"<echo>{ $x->next('2026-11-21T10:00:00'->to_date()) }</echo>")
      .Method(u"next_times", u"count: int, after?: date", u"The next few times it runs.", u"list",
              &NextTimes)
      .RefusesMissing()
      .Examples(u"cron->next_times",
                let + u"<echo>{ $x->next_times(3, '2026-11-21T10:00:00'->to_date()) }</echo>");
}

}  // namespace Wendril::Core
