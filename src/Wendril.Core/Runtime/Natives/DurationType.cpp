/*
 * Reads, writes, compares and calculates with durations, each held as two separate figures: whole
 * calendar months and seconds. Parse accepts plain seconds, units or ISO 8601, and the results of
 * parsing and arithmetic alike are built by Of, which ties them to the one registered type object.
 * That object must therefore exist before any duration is made or inspected. Seconds have a fixed
 * length and months don't, so operations that need a length go through Fixed, which refuses
 * months, while Move and DateRange apply months to real dates.
 */
#include "Wendril.Core/Runtime/Natives/DurationType.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "Wendril.Core/Runtime/Natives/NativeOperators.h"
#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Values/DateTicks.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {

namespace {

constexpr char16_t kWriteWithUnits[] =
    u"write it as numbers with units, such as 1h30m, 90s, 2d or 1y6mo (units y, mo, w, d, h, m, "
    u"s, ms)";
constexpr char16_t kNotIso[] = u"it isn't an ISO 8601 duration such as PT1H30M or P1Y2M";

// Covers the blank, tab through carriage return, and the no-break space.
bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0xA0; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Characters outside ASCII become '?' so that number parsing stops at them. A bare cast would keep
// only the low byte and turn U+0131 into the digit 1.
std::string Ascii(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 128 ? static_cast<char>(c) : '?');
  return out;
}

// The whole text as a decimal number (sign, point, exponent).
bool ReadDecimal(std::u16string_view s, double& out) {
  if (s.empty()) return false;
  std::string a = Ascii(s);
  const char* begin = a.data();
  // std::from_chars doesn't accept a leading plus, so it is skipped here.
  if (*begin == '+') ++begin;
  if (*begin == '+' || *begin == '-' ? begin[1] == '\0' : *begin == '\0') return false;
  auto [end, ec] = std::from_chars(begin, a.data() + a.size(), out);
  // The number must use up the whole text: in "90s" it stops at the s, which leaves the text for
  // the unit reader in Parse.
  if (ec != std::errc() || end != a.data() + a.size()) return false;
  // std::from_chars also accepts "inf" and "nan", which are refused here.
  return std::isfinite(out);
}

// Shortest text that reads back exactly, never with an exponent.
std::u16string Plain(double n) {
  // Fixed notation can be long: the largest double has 309 digits before the point, and the
  // smallest ones need over 320 after it.
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n, std::chars_format::fixed);
  if (ec != std::errc()) return u"0";
  return std::u16string(buffer, end);
}

std::u16string Whole(std::int64_t n) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n);
  return std::u16string(buffer, end);
}

// The registered duration type, which every duration value names: the first one made, the
// registry's.
const DurationType* registered = nullptr;
// Dereferences the pointer unchecked, so a DurationType must have been constructed first.
const NativeType& TheType() { return *registered; }

// The duration a value holds, or null: only `Of` makes values of the type, so each one holds
// its months and seconds as figures.
const NativeText* AsDuration(const Value& value) { return NativeText::OfType(value, TheType()); }

// The figures of an operand the operator table already matched to the duration type.
const NativeFigures& Parts(const Value& duration) {
  return static_cast<const NativeText*>(duration.Object())->Figures();
}

// Months are whole numbers of at most 32 bits in the figures, so they convert exactly.
std::int32_t MonthsOf(const NativeFigures& figures) {
  return static_cast<std::int32_t>(figures.First);
}

// Serves both + and -, with sign as 1 or -1. 1h - 15m gives 3600 - 900 = 2700 seconds, which is
// 45m.
Value Add(const Value& a, const Value& b, int sign) {
  const NativeFigures& x = Parts(a);
  const NativeFigures& y = Parts(b);
  return DurationType::Of(MonthsOf(x) + sign * MonthsOf(y), x.Second + sign * y.Second);
}

std::u16string TextOf(const Value& value) { return Values::ToStr(value); }

// Of hands this function to MakeFigured, so a duration's text is derived from its figures and not
// from what the user typed.
std::u16string WriteText(const NativeFigures& figures) {
  return DurationType::Text(MonthsOf(figures), figures.Second);
}

// Being noreturn lets Fixed and Compare end in a call to it without a return value.
[[noreturn]] void Fail(std::u16string message, std::u16string_view type) {
  throw WendrilException(std::move(message), type);
}

}  // namespace

// Only the first instance registers itself. Durations refer to it by address, so it has to live as
// long as they do.
DurationType::DurationType() {
  if (!registered) registered = this;
}

// Tries three forms in turn: a plain number, taken as seconds; a text starting with P, handed to
// ParseIso; and numbers with units. On failure problem is set and result is left alone.
bool DurationType::Parse(std::u16string_view text, Value& result,
                         std::optional<std::u16string>& problem) const {
  std::u16string_view s = Trim(text);
  if (s.empty()) {
    problem = u"it is empty";
    return false;
  }
  double plain = 0;
  // This comes before the sign is split off because ReadDecimal handles signs itself: "-90" is -90
  // seconds and "1e3" is 1000.
  if (ReadDecimal(s, plain)) {
    result = Of(0, plain);
    return true;
  }
  // One leading minus covers the whole text, so -1h30m is -5400 seconds, not -3600 + 1800.
  int sign = 1;
  if (s.front() == u'-') {
    sign = -1;
    s.remove_prefix(1);
  }
  // The emptiness test matters for a lone "-", which has nothing left once its sign is removed.
  if (!s.empty() && (s.front() == u'P' || s.front() == u'p')) {
    std::u16string upper(s);
    for (auto& c : upper) {
      if (c >= u'a' && c <= u'z') c = c - u'a' + u'A';
    }
    return ParseIso(upper, sign, result, problem);
  }
  std::u16string t;
  // Blanks are dropped wherever they stand, so "1h 30m" reads like "1h30m". Upper-case letters are
  // folded, which makes units case-insensitive.
  for (char16_t c : s) {
    if (c == u' ') continue;
    t.push_back(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c);
  }
  if (t.empty()) {
    problem = u"it is empty";
    return false;
  }
  std::int64_t months = 0;
  double seconds = 0;
  std::size_t i = 0;
  // Each pass takes one number and its unit, or returns with a problem, so the loop always moves
  // forward. Units may come in any order and may repeat, since their amounts are summed: 1h30m is
  // 3600 + 30 * 60 = 5400.
  while (i < t.size()) {
    std::size_t start = i;
    while (i < t.size() && (IsDigit(t[i]) || t[i] == u'.')) ++i;
    double number = 0;
    std::u16string_view digits(t.data() + start, i - start);
    // Refuses a missing number and a run of points alone. ".5h" passes and gives 1800 seconds,
    // while "1.2.3h" fails below because the number ends at the second point.
    bool ok = !digits.empty() && digits.find_first_not_of(u'.') != std::u16string_view::npos;
    if (ok) {
      std::string a = Ascii(digits);
      auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), number);
      ok = ec == std::errc() && end == a.data() + a.size();
    }
    if (!ok) {
      problem = kWriteWithUnits;
      return false;
    }
    std::size_t unit_start = i;
    while (i < t.size() && IsLetter(t[i])) ++i;
    std::u16string_view unit(t.data() + unit_start, i - unit_start);
    if (unit == u"y" || unit == u"mo") {
      // The fraction is tested before years become months, so 1.5y is refused although it would
      // come to 18 months.
      if (number != std::floor(number)) {
        problem = std::u16string(digits) + std::u16string(unit) + u" isn't a whole number of " +
                  (unit == u"y" ? u"years" : u"months") + u"; a month has no fixed length to split";
        return false;
      }
      double term = number * (unit == u"y" ? 12 : 1);
      // Capped before the cast, since converting a double too large for the integer is undefined.
      // 119989 is one month more than 9999 years (9999 * 12 = 119988), so a capped term still
      // fails the length check after the loop.
      months += static_cast<std::int64_t>(std::min(term, 119989.0));
      // Capping the running total as well keeps a long list of terms from overflowing it.
      if (months > kMaxMonths + 1) months = kMaxMonths + 1;
    } else if (unit.empty()) {
      problem = Plain(number) + u" needs a unit (y, mo, w, d, h, m, s or ms)";
      return false;
    } else {
      double factor = 0;
      if (unit == u"w")
        factor = 604800;
      else if (unit == u"d")
        factor = 86400;
      else if (unit == u"h")
        factor = 3600;
      else if (unit == u"min" || unit == u"m")
        factor = 60;
      else if (unit == u"s")
        factor = 1;
      else if (unit == u"ms")
        factor = 0.001;
      else {
        problem = u"'" + std::u16string(unit) + u"' isn't a unit (use y, mo, w, d, h, m, s or ms)";
        return false;
      }
      seconds += number * factor;
    }
  }
  // Checked before the sign is applied, so the limit is the same both ways and the cast to 32 bits
  // below can't lose anything.
  if (months > kMaxMonths) {
    problem = u"it is longer than 9999 years";
    return false;
  }
  result = Of(static_cast<std::int32_t>(sign * months), sign * seconds);
  return true;
}

// Expects upper-case text with its sign already removed. Leading years and months become calendar
// months, and whatever follows goes to TryIsoSeconds: P1Y2M3DT4H gives 14 months and passes on
// P3DT4H.
bool DurationType::ParseIso(std::u16string_view text, int sign, Value& result,
                            std::optional<std::u16string>& problem) {
  auto refuse = [&] {
    problem = kNotIso;
    return false;
  };
  if (text.empty() || text[0] != u'P') return refuse();
  std::size_t i = 1;
  std::int64_t months = 0;
  bool any = false;
  // Reads one optional field. When the digits or the letter don't fit, i stays where it was, so
  // the next reader sees the same text; in P2M the year field declines and the month field then
  // takes the 2.
  auto field = [&](std::size_t max_digits, char16_t designator, std::int64_t factor) {
    std::size_t j = i;
    while (j < text.size() && IsDigit(text[j]) && j - i < max_digits + 1) ++j;
    std::size_t n = j - i;
    if (n == 0 || n > max_digits || j >= text.size() || text[j] != designator) return;
    months += std::stoll(Ascii(text.substr(i, n))) * factor;
    i = j + 1;
    any = true;
  };
  field(5, u'Y', 12);
  // Only an M before the T can match here. In PT5M the text at i is T, not a digit, so the M is
  // left to be read as minutes.
  field(6, u'M', 1);
  if (months > kMaxMonths) return refuse();
  std::u16string_view rest = text.substr(i);
  double seconds = 0;
  if (!rest.empty()) {
    if (!TryIsoSeconds(u"P" + std::u16string(rest), seconds)) return refuse();
    any = true;
  }
  // A bare P names no field and is refused.
  if (!any) return refuse();
  result = Of(static_cast<std::int32_t>(sign * months), sign * seconds);
  return true;
}

// Reads an unsigned, upper-case ISO duration as a fixed number of seconds, adding up in whole
// ticks and dividing once at the end. It has no weeks field, so P2W is refused.
bool DurationType::TryIsoSeconds(std::u16string_view text, double& seconds) {
  if (text.empty() || text[0] != u'P') return false;
  std::size_t i = 1;
  // Designators in their order; years and months written late count as 365 and 30 days.
  static constexpr struct {
    char16_t letter;
    bool time;
    std::int64_t ticks;
  } kFields[] = {{u'Y', false, 365 * DateTicks::kPerDay}, {u'M', false, 30 * DateTicks::kPerDay},
                 {u'D', false, DateTicks::kPerDay},       {u'H', true, DateTicks::kPerHour},
                 {u'M', true, DateTicks::kPerMinute},     {u'S', true, DateTicks::kPerSecond}};
  // Index of the first field still allowed. It only moves forward, which refuses fields that are
  // repeated or out of order, such as PT5S1M.
  std::size_t next = 0;
  bool in_time = false, any = false, any_time = false;
  // Wider than 64 bits so that a product or sum that is too large can be seen and refused before
  // it wraps.
  __int128 ticks = 0;
  while (i < text.size()) {
    // The T moves next past the date fields, so a later M can only mean minutes. A second T, or a
    // T with nothing after it, is refused.
    if (text[i] == u'T') {
      if (in_time) return false;
      in_time = true;
      ++i;
      while (next < 6 && !kFields[next].time) ++next;
      if (i >= text.size()) return false;
      continue;
    }
    std::size_t start = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    std::size_t whole_end = i;
    std::size_t frac_start = i, frac_end = i;
    if (i < text.size() && text[i] == u'.') {
      frac_start = ++i;
      while (i < text.size() && IsDigit(text[i])) ++i;
      frac_end = i;
      if (frac_end == frac_start) return false;
    }
    // A number needs digits before any point and a letter after it, so PT.5S and PT5 both fail.
    if (whole_end == start || i >= text.size() || whole_end - start > 30) return false;
    char16_t letter = text[i++];
    std::size_t k = next;
    while (k < 6 && !(kFields[k].letter == letter && kFields[k].time == in_time)) ++k;
    if (k == 6) return false;
    // Only seconds may have a fraction: PT1.5S is read, PT1.5H is refused.
    if (frac_end != frac_start && kFields[k].letter != u'S') return false;
    next = k + 1;
    __int128 whole = 0;
    for (std::size_t j = start; j < whole_end; ++j) {
      whole = whole * 10 + (text[j] - u'0');
      if (whole > std::numeric_limits<std::int64_t>::max()) return false;
    }
    ticks += whole * kFields[k].ticks;
    if (frac_end != frac_start) {
      // Each digit is worth a tenth of the one before, so .25 adds two tenths and five hundredths
      // of a second in ticks. Digits finer than one tick are dropped, not rounded.
      std::int64_t frac = 0, scale = DateTicks::kPerSecond;
      for (std::size_t j = frac_start; j < frac_end && scale > 1; ++j) {
        scale /= 10;
        frac += (text[j] - u'0') * scale;
      }
      ticks += frac;
    }
    if (ticks > std::numeric_limits<std::int64_t>::max()) return false;
    any = true;
    any_time = any_time || in_time;
  }
  if (!any || (in_time && !any_time)) return false;
  seconds = static_cast<double>(static_cast<std::int64_t>(ticks)) / DateTicks::kPerSecond;
  return true;
}

// Takes both figures as they come. Parse, ParseIso and Times test the month limit before they call
// it.
Value DurationType::Of(std::int32_t months, double seconds) {
  if (seconds == 0) seconds = 0;  // no negative zero in the parts
  return NativeText::MakeFigured(TheType(), {static_cast<double>(months), seconds}, &WriteText);
}

// A value that isn't a duration also gives 0, as it does in Seconds; TryParts tells the two cases
// apart.
std::int32_t DurationType::Months(const Value& value) {
  const NativeText* duration = AsDuration(value);
  return duration ? static_cast<std::int32_t>(duration->Figures().First) : 0;
}

double DurationType::Seconds(const Value& value) {
  const NativeText* duration = AsDuration(value);
  return duration ? duration->Figures().Second : 0;
}

// Leaves months and seconds untouched when the value isn't a duration, so callers that ignore the
// result, as Compare does, must set them first.
bool DurationType::TryParts(const Value& value, std::int32_t& months, double& seconds) {
  const NativeText* duration = AsDuration(value);
  if (!duration) return false;
  months = static_cast<std::int32_t>(duration->Figures().First);
  seconds = duration->Figures().Second;
  return true;
}

// Gives the seconds of a duration without months and throws a Type error for one with months. When
// a name is given, such as an operator or "step", the message says what needed the fixed length.
double DurationType::Fixed(const Value& value, std::optional<std::u16string_view> name) {
  if (Months(value) == 0) return Seconds(value);
  std::u16string text = TextOf(value);
  if (name) {
    Fail(u"'" + std::u16string(*name) + u"' needs a fixed length, but " + text +
             u" counts calendar months, which vary. Use days or weeks.",
         u"Type");
  }
  Fail(text +
           u" counts calendar months, which have no fixed length. Years and months move dates "
           u"($date + " +
           text + u"); use days or weeks for a fixed length.",
       u"Type");
}

// Months move first and seconds after, and the order shows at month ends: January 30, 2027 plus
// 1mo1d goes to February 28 and then March 1, while adding the day first would end on February 28.
Value DurationType::Move(const Value& date, const Value& duration, int sign) {
  const Value& d = Values::Unwrap(date);
  std::int64_t start = d.Ticks();
  // Widened before the multiplication so that changing the sign can't overflow 32 bits.
  std::int64_t months = static_cast<std::int64_t>(sign) * Months(duration);
  double seconds = sign * Seconds(duration);
  const std::optional<std::int64_t> moved = [&]() -> std::optional<std::int64_t> {
    std::int64_t ticks = start;
    if (months != 0) {
      DateParts parts = DateTicks::ToParts(ticks);
      // Counts months from year 0, with January as 0 within its year. November 2026 plus 3 months
      // is 24312 + 10 + 3 = 24325, which divides back into year 2027, remainder 1, so February.
      std::int64_t index = static_cast<std::int64_t>(parts.Year) * 12 + (parts.Month - 1) + months;
      // 12 is January of year 1 and 9999 * 12 + 11 is December of 9999, the first and last months
      // allowed.
      if (index < 12 || index > 9999 * 12 + 11) return std::nullopt;
      parts.Year = static_cast<int>(index / 12);
      parts.Month = static_cast<int>(index % 12) + 1;
      // A day the new month lacks becomes its last day, so January 31 plus 1mo is the end of
      // February. Moving back a month then gives January 28 or 29, not the 31st.
      parts.Day = std::min(parts.Day, DateTicks::DaysInMonth(parts.Year, parts.Month));
      auto moved = DateTicks::FromParts(parts);
      if (!moved) return std::nullopt;
      ticks = *moved;
    }
    std::int64_t out;
    if (!DateTicks::MovedBySeconds(ticks, seconds, out)) return std::nullopt;
    return out;
  }();
  // A date in range needs no check; the one rule for a date past the calendar is ShiftDate's.
  if (moved && *moved >= 0 && *moved <= DateTicks::kMax)
    return Value::Date(*moved, d.GetDateKind());
  return Values::ShiftDate([&] { return moved; }, d.GetDateKind());
}

Value DurationType::Times(const Value& value, double factor) {
  double months = Months(value) * factor;
  // An infinite factor fails here even without months, because 0 times infinity is NaN and NaN is
  // unequal to itself.
  if (months != std::floor(months) || !std::isfinite(months)) {
    Fail(
        TextOf(value) + u" * " + Values::FormatNumber(factor) + u" isn't a whole number of months.",
        u"Type");
  }
  if (std::fabs(months) > kMaxMonths) {
    Fail(u"A duration can't be longer than 9999 years.", u"Argument");
  }
  return Of(static_cast<std::int32_t>(months), Seconds(value) * factor);
}

// With equal months the seconds decide. With different months an order exists only when neither
// side has seconds, so 1y comes before 13mo, but 1mo against 30d throws.
int DurationType::Compare(const Value& a, const Value& b) {
  std::int32_t am = 0, bm = 0;
  double as = 0, bs = 0;
  TryParts(a, am, as);
  TryParts(b, bm, bs);
  if (am == bm) {
    // NaN sorts before every number and equals itself, which keeps the order consistent for
    // sorting.
    if (std::isnan(as) || std::isnan(bs)) {
      return std::isnan(as) && std::isnan(bs) ? 0 : std::isnan(as) ? -1 : 1;
    }
    return as < bs ? -1 : as > bs ? 1 : 0;
  }
  if (as == 0 && bs == 0) return am < bm ? -1 : 1;
  Fail(TextOf(a) + u" and " + TextOf(b) + u" can't be put in order: a month has no fixed length.",
       u"Type");
}

const Ordering& DurationType::GetOrdering() const {
  static const Ordering ordering{u"value", &DurationType::Compare};
  return ordering;
}

// Works from seconds cut to whole ticks, and writes weeks as days: 1w is P7D, 1d12h is P1DT12H,
// and 14 months is P1Y2M.
std::u16string DurationType::Iso(const Value& value) {
  std::int32_t months = Months(value);
  double seconds = Seconds(value);
  auto ticks = static_cast<std::int64_t>(std::trunc(seconds * DateTicks::kPerSecond));
  bool negative = ticks < 0;
  // Negated as unsigned, because the most negative 64-bit number has no positive counterpart.
  std::uint64_t t = negative ? 0 - static_cast<std::uint64_t>(ticks) : ticks;
  std::uint64_t days = t / DateTicks::kPerDay;
  t %= DateTicks::kPerDay;
  std::uint64_t hours = t / DateTicks::kPerHour;
  t %= DateTicks::kPerHour;
  std::uint64_t minutes = t / DateTicks::kPerMinute;
  t %= DateTicks::kPerMinute;
  std::uint64_t secs = t / DateTicks::kPerSecond, frac = t % DateTicks::kPerSecond;
  std::u16string fixed = negative ? u"-P" : u"P";
  if (days) fixed += Whole(days) + u"D";
  if (hours || minutes || secs || frac) {
    fixed += u"T";
    if (hours) fixed += Whole(hours) + u"H";
    if (minutes) fixed += Whole(minutes) + u"M";
    if (secs || frac) {
      fixed += Whole(secs);
      if (frac) {
        // Adding a full second puts a 1 in front, which keeps the fraction's leading zeros; substr
        // then drops that 1. Trailing zeros go next, so .050 is written as .05.
        std::u16string f = Whole(frac + DateTicks::kPerSecond).substr(1);
        while (!f.empty() && f.back() == u'0') f.pop_back();
        fixed += u"." + f;
      }
      fixed += u"S";
    }
  }
  if (fixed == u"P" || fixed == u"-P") fixed = u"PT0S";
  if (months == 0) return fixed;
  std::u16string rest = fixed.substr(fixed[0] == u'-' ? 2 : 1);
  // A zero time part is dropped once months are written, giving P1Y instead of P1YT0S.
  if (rest == u"T0S" || rest == u"0D") rest.clear();
  std::int64_t m = std::llabs(static_cast<std::int64_t>(months));
  std::u16string out = months < 0 ? u"-P" : u"P";
  if (m / 12 > 0) out += Whole(m / 12) + u"Y";
  if (m % 12 > 0) out += Whole(m % 12) + u"M";
  return out + rest;
}

// Takes out the largest units first and leaves the rest as seconds: 90061.5 becomes 1d1h1m1.5s.
std::u16string DurationType::FixedText(double seconds) {
  if (seconds == 0) return u"0s";
  std::u16string out = seconds < 0 ? u"-" : u"";
  double x = std::fabs(seconds);
  static constexpr struct {
    char16_t letter;
    double factor;
  } kUnits[] = {{u'w', 604800}, {u'd', 86400}, {u'h', 3600}, {u'm', 60}};
  for (const auto& unit : kUnits) {
    double n = std::floor(x / unit.factor);
    if (n > 0) {
      out += Plain(n);
      out.push_back(unit.letter);
      x -= n * unit.factor;
    }
  }
  // The text is rounded to milliseconds while the figures keep their full precision, so reading
  // the text back can give a slightly different length.
  if (x > 0) out += Plain(std::nearbyint(x * 1000) / 1000) + u"s";
  return out;
}

std::u16string DurationType::Text(std::int32_t months, double seconds) {
  if (months == 0) return FixedText(seconds);
  std::int64_t m = std::llabs(static_cast<std::int64_t>(months));
  std::u16string out = months < 0 ? u"-" : u"";
  if (m / 12 > 0) out += Whole(m / 12) + u"y";
  if (m % 12 > 0) out += Whole(m % 12) + u"mo";
  if (seconds == 0) return out;
  // With matching signs the leading minus covers both figures, as in -1mo1d. Otherwise the seconds
  // follow a blank with their own sign, as in 1mo -1d.
  if ((seconds < 0) == (months < 0)) return out + FixedText(std::fabs(seconds));
  return out + u" " + FixedText(seconds);
}

// Called before each division or remainder below, since floating-point division by zero would give
// infinity or NaN instead of an error.
void DurationType::Divisor(double seconds) {
  if (seconds == 0) Fail(u"Division by zero.", u"Math");
}

// Hands dates to yield until the end is passed, the calendar runs out or yield returns false. Only
// ticks are compared, so the kinds of the two dates play no part. A step that points away from the
// end yields nothing.
void DurationType::DateRange(const Value& from, const Value& to, const Value* step, bool inclusive,
                             const std::function<bool(const Value&)>& yield) {
  const Value& start = Values::Unwrap(from);
  std::int64_t end = Values::Unwrap(to).Ticks();
  // Past the end in the walk's direction (at the end too unless inclusive).
  auto done = [&](std::int64_t ticks, bool forward) {
    if (forward) return inclusive ? ticks > end : ticks >= end;
    return inclusive ? ticks < end : ticks <= end;
  };
  if (step && Months(*step) != 0) {
    // Fixed always throws here because the step has months, so a mixed step such as 1mo1d is
    // refused.
    if (Seconds(*step) != 0) Fixed(*step, u"step");
    std::int32_t months = Months(*step);
    for (std::int64_t i = 0;; ++i) {
      std::int64_t total = i * months;
      // Stops once the total offset is beyond the whole calendar, which also keeps the cast to 32
      // bits below in range.
      if (total > std::int64_t{9999} * 12 || total < std::int64_t{-9999} * 12) return;
      Value item;
      try {
        // Each date is counted from the start, not from the date before it. From January 31 a step
        // of 1mo gives the end of February and then March 31; stepping from February would stay on
        // the 28th.
        item = Move(start, Of(static_cast<std::int32_t>(total), 0), 1);
      } catch (const WendrilException&) {
        return;  // past the calendar's end: the walk is over
      }
      if (done(item.Ticks(), months > 0)) return;
      if (!yield(item)) return;
    }
  }
  // Without a step the walk goes one day at a time towards the end, backwards if the end is
  // earlier.
  double seconds = step ? Seconds(*step) : (end >= start.Ticks() ? 86400 : -86400);
  if (seconds == 0) Fail(u"A range can't have a step of 0s.", u"Argument");
  double whole = std::trunc(seconds);
  std::int64_t delta = static_cast<std::int64_t>(whole) * DateTicks::kPerSecond +
                       static_cast<std::int64_t>((seconds - whole) * DateTicks::kPerSecond);
  // A step shorter than one tick is cut to 0 and would repeat the same date forever.
  if (delta == 0) Fail(u"A range can't have a step of 0s.", u"Argument");
  for (std::int64_t ticks = start.Ticks();;) {
    if (done(ticks, delta > 0)) return;
    if (!yield(Value::Date(ticks, start.GetDateKind()))) return;
    // Added in 128 bits so that a huge step can't wrap round to a date within the calendar.
    __int128 next = static_cast<__int128>(ticks) + delta;
    if (next < 0 || next > DateTicks::kMax) return;
    ticks = static_cast<std::int64_t>(next);
  }
}

void DurationType::DeclareOperators(NativeOperators& ops) const {
  ops.Binary(u"+", u"duration", u"duration", u"duration",
             u"The two lengths added: 1h + 30m is 1h30m.",
             [](const Value& a, const Value& b) { return Add(a, b, 1); })
      .Binary(u"-", u"duration", u"duration", u"duration",
              u"The second length taken from the first: 1h - 15m is 45m.",
              [](const Value& a, const Value& b) { return Add(a, b, -1); })
      .Binary(u"*", u"duration", u"number", u"duration",
              u"The length times a number: 30m * 3 is 1h30m.",
              [](const Value& a, const Value& b) { return Times(a, b.AsNumber()); })
      .Binary(u"*", u"number", u"duration", u"duration",
              u"The length times a number: 3 * 30m is 1h30m.",
              [](const Value& a, const Value& b) { return Times(b, a.AsNumber()); })
      .Binary(u"/", u"duration", u"number", u"duration",
              u"The length split into equal parts: 1h / 4 is 15m.",
              [](const Value& a, const Value& b) {
                // Unlike *, division refuses months altogether: 1y / 2 throws although 1y * 0.5
                // works. Fixed runs before Divisor, so for a duration with months that error is
                // raised even when the divisor is 0.
                double left = Fixed(a, u"/");
                Divisor(b.AsNumber());
                return Of(0, left / b.AsNumber());
              })
      .Binary(u"/", u"duration", u"duration", u"number",
              u"How many times the second length fits in the first: 1h / 15m is 4.",
              [](const Value& a, const Value& b) {
                double left = Fixed(a, u"/"), right = Fixed(b, u"/");
                Divisor(right);
                return Value::Number(left / right);
              })
      .Binary(u"%", u"duration", u"duration", u"duration",
              u"What is left over after the second length fits in the first as many times as it "
              u"can: 1h10m % 30m is 10m.",
              [](const Value& a, const Value& b) {
                double left = Fixed(a, u"%"), right = Fixed(b, u"%");
                Divisor(right);
                // The remainder takes the sign of the left side: 70m % 30m is 10m and -70m % 30m
                // is -10m.
                return Of(0, std::fmod(left, right));
              })
      .Binary(u"~/", u"duration", u"duration", u"number",
              u"How many whole times the second length fits in the first: 2h10m ~/ 25m is 5.",
              [](const Value& a, const Value& b) {
                double left = Fixed(a, u"~/"), right = Fixed(b, u"~/");
                Divisor(right);
                // Rounds down, not towards zero: 7800 / 1500 = 5.2 gives 5, while -10m ~/ 25m is
                // -0.4 and gives -1.
                return Value::Number(std::floor(left / right));
              })
      .Binary(u"%%", u"duration", u"duration", u"duration",
              u"Where the first length lands on a clock of the second, wrapping round: -15m %% 1h "
              u"is 45m.",
              [](const Value& a, const Value& b) {
                double left = Fixed(a, u"%%"), right = Fixed(b, u"%%");
                Divisor(right);
                double r = std::fmod(left, right);
                // Moves the remainder to the divisor's sign. For -15m %% 1h, fmod gives -900 and
                // adding 3600 makes 2700, or 45m; a remainder of 0 stays 0.
                if (r != 0 && ((r < 0) != (right < 0))) r += right;
                return Of(0, r);
              })
      .Binary(u"+", u"date", u"duration", u"date",
              u"The date this long after: @now() + 1h, @today() + 1mo.",
              [](const Value& a, const Value& b) { return Move(a, b, 1); })
      .Binary(u"+", u"duration", u"date", u"date", u"The date this long after: 1h + @now().",
              [](const Value& a, const Value& b) { return Move(b, a, 1); })
      .Binary(u"-", u"date", u"duration", u"date",
              u"The date this long before: @now() - 1d, @today() - 1y.",
              [](const Value& a, const Value& b) { return Move(a, b, -1); })
      .Range(u"date", u"duration",
             u"Dates from the start up to (not including) the end, a step apart: "
             u"$monday..$saturday step 1d, or step 1mo for each month. Without a step, a day "
             u"apart. $monday..=$sunday takes in the end.",
             [](const Value& from, const Value& to, const Value* step, bool inclusive,
                const RangeYield& yield) { DateRange(from, to, step, inclusive, yield); })
      .Negate(u"duration", u"The same length the other way: -1h.",
              [](const Value& v) { return Of(-Months(v), -Seconds(v)); })
      .Falsy(u"0s is false; every other length is true.",
             [](const Value& v) { return Months(v) == 0 && Seconds(v) == 0; });
}

}  // namespace Wendril::Core
