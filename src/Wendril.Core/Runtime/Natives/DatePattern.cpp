/*
 * Writes a date by a pattern and reads text back by the same kind of pattern. Format and ReadExact
 * both expand a one-letter pattern through Standard and then let Walk cut it into letter runs and
 * literal characters, which it passes to their two callbacks. Format's callbacks append to a
 * string. ReadExact's move a cursor through the text and gather fields, which are checked and
 * combined after the walk, since the letters may come in any order. Month and day names are fixed
 * English, while offsets come from the local time zone through DateTicks.
 */
#include "Wendril.Core/Runtime/Natives/DatePattern.h"

#include <array>

#include "Wendril.Core/Runtime/Values/DateTicks.h"

namespace Wendril::Core::DatePattern {

namespace {

// Indexed by month minus one. The short names are the first three letters, for writing and reading
// alike.
constexpr std::array<std::u16string_view, 12> kMonths = {
    u"January", u"February", u"March",     u"April",   u"May",      u"June",
    u"July",    u"August",   u"September", u"October", u"November", u"December"};
// Starts at Sunday because the index is the number DateTicks::DayOfWeek gives.
constexpr std::array<std::u16string_view, 7> kDays = {
    u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};

// A letter added here needs a case in both callbacks: Format would write nothing for it, and
// ReadExact would refuse the text.
bool IsPatternLetter(char16_t c) {
  return std::u16string_view(u"dMyhHmsfFtzKg").find(c) != std::u16string_view::npos;
}

// The custom pattern a standard letter stands for; none for any other text.
std::optional<std::u16string_view> Standard(std::u16string_view pattern) {
  if (pattern.size() != 1) return std::nullopt;
  switch (pattern[0]) {
    case u'd':
      return u"MM/dd/yyyy";
    case u'D':
      return u"dddd, dd MMMM yyyy";
    case u'f':
      return u"dddd, dd MMMM yyyy HH:mm";
    case u'F':
      return u"dddd, dd MMMM yyyy HH:mm:ss";
    case u'g':
      return u"MM/dd/yyyy HH:mm";
    case u'G':
      return u"MM/dd/yyyy HH:mm:ss";
    case u'm':
    case u'M':
      return u"MMMM dd";
    case u'o':
    case u'O':
      // The quotes make the separators literal text, and K at the end adds Z or an offset
      // depending on the date's kind. A UTC date gives 2026-03-07T14:05:09.1230000Z.
      return u"yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffffK";
    case u'r':
    case u'R':
      return u"ddd, dd MMM yyyy HH':'mm':'ss 'GMT'";
    case u's':
      return u"yyyy'-'MM'-'dd'T'HH':'mm':'ss";
    case u't':
      return u"HH:mm";
    case u'T':
      return u"HH:mm:ss";
    case u'u':
      // The Z is literal text, unlike the one K writes, so it appears whatever kind the date has.
      return u"yyyy'-'MM'-'dd HH':'mm':'ss'Z'";
    case u'U':
      // The same layout as F; the difference is that Format moves the date to UTC first.
      return u"dddd, dd MMMM yyyy HH:mm:ss";
    case u'y':
    case u'Y':
      return u"yyyy MMMM";
    default:
      return std::nullopt;
  }
}

// Pads with zeros but doesn't cut: 5 at width 2 gives 05, and 2026 at width 2 stays 2026. The sign
// is dropped, so Offset writes its own. The loop runs at least once so that 0 gives a digit.
void Digits(std::u16string& out, std::int64_t n, int width) {
  std::u16string digits;
  if (n < 0) n = -n;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + n % 10));
    n /= 10;
  } while (n > 0);
  while (static_cast<int>(digits.size()) < width) digits.insert(digits.begin(), u'0');
  out += digits;
}

std::size_t Run(std::u16string_view pattern, std::size_t at) {
  std::size_t end = at;
  while (end < pattern.size() && pattern[end] == pattern[at]) ++end;
  return end - at;
}

// The offset is in ticks. One letter gives the bare hour, two pad it, and three or more add
// minutes: five and a half hours behind UTC is -5, -05 or -05:30. Zero gets a plus sign.
void Offset(std::u16string& out, std::int64_t offset, std::size_t run) {
  out += offset < 0 ? u'-' : u'+';
  const std::int64_t minutes = (offset < 0 ? -offset : offset) / DateTicks::kPerMinute;
  Digits(out, minutes / 60, run == 1 ? 1 : 2);
  if (run >= 3) {
    out += u':';
    Digits(out, minutes % 60, 2);
  }
}

// Walks a custom pattern: `letter` gets each run of a pattern letter, `literal`
// each character written as it stands.
template <typename Letter, typename Literal>
bool Walk(std::u16string_view pattern, Letter letter, Literal literal) {
  // Stops with false at an unclosed quote, a trailing backslash or the first callback that
  // refuses; what the callbacks did before that stays done. Each branch moves i forward, so the
  // loop ends.
  for (std::size_t i = 0; i < pattern.size();) {
    const char16_t c = pattern[i];
    if (c == u'\'' || c == u'"') {
      const std::size_t close = pattern.find(c, i + 1);
      if (close == std::u16string_view::npos) return false;
      for (std::size_t j = i + 1; j < close; ++j) {
        if (!literal(pattern[j])) return false;
      }
      i = close + 1;
    } else if (c == u'\\') {
      if (i + 1 >= pattern.size()) return false;
      if (!literal(pattern[i + 1])) return false;
      i += 2;
    } else if (c == u'%' && i + 1 < pattern.size() && IsPatternLetter(pattern[i + 1])) {
      // Skips the % alone, and the next round reads the letter as part of an ordinary run.
      ++i;
    } else if (IsPatternLetter(c)) {
      const std::size_t run = Run(pattern, i);
      if (!letter(c, run)) return false;
      i += run;
    } else {
      if (!literal(c)) return false;
      ++i;
    }
  }
  return true;
}

}  // namespace

// Expects a value that holds a date. Walk's result isn't looked at, so a pattern with an unclosed
// quote gives the text written up to that point.
std::u16string Format(const Value& date_in, std::u16string_view pattern) {
  std::int64_t ticks = date_in.Ticks();
  DateKind kind = date_in.GetDateKind();
  // "%d" is the letter alone, never the standard format it would be by itself.
  const bool single = pattern.size() == 2 && pattern[0] == u'%';
  // Local clock time minus its offset is UTC, so 14:05 at +02:00 is written as 12:05. A date of
  // unspecified kind is treated as local. This must come before the parts are taken from the
  // ticks.
  if (pattern == u"U" && kind != DateKind::Utc) {
    ticks -= DateTicks::LocalOffsetAtLocal(ticks);
    kind = DateKind::Utc;
  }
  const std::u16string_view custom = single ? pattern : Standard(pattern).value_or(pattern);
  const DateParts p = DateTicks::ToParts(ticks);
  const int weekday = DateTicks::DayOfWeek(ticks);
  // An unspecified date also takes the local offset, which z writes; K leaves it out for such a
  // date.
  const std::int64_t offset = kind == DateKind::Utc ? 0 : DateTicks::LocalOffsetAtLocal(ticks);
  std::u16string out;
  Walk(
      custom,
      [&](char16_t c, std::size_t run) {
        switch (c) {
          case u'd':
            if (run <= 2) {
              Digits(out, p.Day, static_cast<int>(run));
            } else {
              out += run == 3 ? kDays[weekday].substr(0, 3) : kDays[weekday];
            }
            break;
          case u'M':
            if (run <= 2) {
              Digits(out, p.Month, static_cast<int>(run));
            } else {
              out += run == 3 ? kMonths[p.Month - 1].substr(0, 3) : kMonths[p.Month - 1];
            }
            break;
          case u'y':
            // Digits wouldn't shorten the year, so the century is taken off first: 2005 gives 5
            // for y and 05 for yy. Longer runs pad the whole year, making 2026 into 02026 for
            // yyyyy.
            if (run <= 2) {
              Digits(out, p.Year % 100, static_cast<int>(run));
            } else {
              Digits(out, p.Year, static_cast<int>(run));
            }
            break;
          case u'h':
            // The twelve-hour clock has no 0, so hours 0 and 12 both show as 12, and 14 shows as
            // 2.
            Digits(out, p.Hour % 12 == 0 ? 12 : p.Hour % 12, static_cast<int>(run));
            break;
          case u'H':
            Digits(out, p.Hour, static_cast<int>(run));
            break;
          case u'm':
            Digits(out, p.Minute, static_cast<int>(run));
            break;
          case u's':
            Digits(out, p.Second, static_cast<int>(run));
            break;
          case u'f':
          case u'F': {
            std::u16string fraction;
            // The fraction is padded to all seven digits before it is cut, so its leading zeros
            // count. It is cut, not rounded: 1230000 gives 1 for f, 123 for fff and 12300 for
            // fffff, while FFFFF drops the zeros and gives 123.
            Digits(fraction, p.Fraction, 7);
            fraction.resize(std::min<std::size_t>(run, 7));
            if (c == u'F') {
              while (!fraction.empty() && fraction.back() == u'0') fraction.pop_back();
              // With nothing left, a dot just before goes too.
              if (fraction.empty() && !out.empty() && out.back() == u'.') out.pop_back();
            }
            out += fraction;
            break;
          }
          case u't':
            out += run == 1 ? (p.Hour < 12 ? u"A" : u"P") : (p.Hour < 12 ? u"AM" : u"PM");
            break;
          case u'z':
            Offset(out, offset, run);
            break;
          case u'K':
            if (kind == DateKind::Utc) {
              out += u'Z';
            } else if (kind == DateKind::Local) {
              Offset(out, offset, 3);
            }
            break;
          case u'g':
            out += u"A.D.";
            break;
          default:
            break;
        }
        return true;
      },
      [&](char16_t c) {
        out += c;
        return true;
      });
  return out;
}

// Reads text that follows the pattern from start to end, or returns nothing. Fields the pattern
// lacks keep their defaults, the first of January at midnight. The result is a local date,
// converted if the text carried a zone.
std::optional<Value> ReadExact(std::u16string_view text, std::u16string_view pattern) {
  const bool single = pattern.size() == 2 && pattern[0] == u'%';
  const std::u16string_view custom = single ? pattern : Standard(pattern).value_or(pattern);
  std::size_t at = 0;
  int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  std::int64_t fraction = 0;
  // Stays unset when the pattern has no t. It is applied after the walk, because AM or PM may come
  // before the hour.
  std::optional<int> pm;
  std::optional<std::int64_t> offset;
  bool utc = false, hour12 = false, has_year = false, two_digit_year = false;
  std::optional<int> weekday;

  // Takes as many digits as it can up to max, and moves the cursor only if there are at least min.
  // With 1 and 2 as limits, 123 reads as 12 and leaves the 3. It checks how many digits there are,
  // not whether the value makes sense.
  auto number = [&](std::size_t min, std::size_t max, int& out) {
    std::size_t n = 0;
    int value = 0;
    while (n < max && at + n < text.size() && text[at + n] >= u'0' && text[at + n] <= u'9') {
      value = value * 10 + (text[at + n] - u'0');
      ++n;
    }
    if (n < min) return false;
    at += n;
    out = value;
    return true;
  };
  auto name = [&](auto& names, bool shortened, int& out) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::u16string_view full = names[i];
      const std::u16string_view want = shortened ? full.substr(0, 3) : full;
      // The cursor doesn't pass the end of the text, so this unsigned subtraction can't wrap.
      if (text.size() - at >= want.size()) {
        bool same = true;
        for (std::size_t j = 0; j < want.size() && same; ++j) {
          // Setting bit 0x20 makes ASCII letters lower case, so MARCH and march both match.
          same = (text[at + j] | 0x20) == (want[j] | 0x20);
        }
        if (same) {
          at += want.size();
          out = static_cast<int>(i);
          return true;
        }
      }
    }
    return false;
  };
  auto sign_offset = [&](std::size_t run) {
    if (at >= text.size() || (text[at] != u'+' && text[at] != u'-')) return false;
    const bool negative = text[at++] == u'-';
    int hours = 0, minutes = 0;
    // One z accepts one or two digits for the hour, while longer runs need exactly two. Three or
    // more also need a colon and two digits for the minutes, as in +05:30.
    if (!number(run == 1 ? 1 : 2, 2, hours)) return false;
    if (run >= 3) {
      if (at >= text.size() || text[at] != u':') return false;
      ++at;
      if (!number(2, 2, minutes)) return false;
    }
    if (hours > 14 || minutes > 59) return false;
    offset = (negative ? -1 : 1) * (hours * DateTicks::kPerHour + minutes * DateTicks::kPerMinute);
    return true;
  };

  const bool matched = Walk(
      custom,
      [&](char16_t c, std::size_t run) {
        int v = 0;
        switch (c) {
          case u'd':
            if (run <= 2) return number(run, 2, day);
            if (!name(kDays, run == 3, v)) return false;
            weekday = v;
            return true;
          case u'M':
            if (run <= 2) return number(run, 2, month);
            if (!name(kMonths, run == 3, v)) return false;
            month = v + 1;
            return true;
          case u'y':
            has_year = true;
            two_digit_year = run <= 2;
            // The digits allowed depend on the run: one or two for y, two for yy, three or four
            // for yyy, four for yyyy and five for yyyyy.
            return number(run, run <= 2 ? 2 : std::max<std::size_t>(run, 4), year);
          case u'h':
            hour12 = true;
            return number(run, 2, hour);
          case u'H':
            return number(run, 2, hour);
          case u'm':
            return number(run, 2, minute);
          case u's':
            return number(run, 2, second);
          case u'f':
          case u'F': {
            std::size_t n = 0;
            std::int64_t value = 0;
            while (n < run && at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
              value = value * 10 + (text[at++] - u'0');
              ++n;
            }
            // Lower case f needs a digit for each letter, while F takes what is there, even none.
            // The loop below scales up to seven digits, so 12 read by ff becomes 1200000.
            if (c == u'f' && n < run) return false;
            for (std::size_t k = n; k < 7; ++k) value *= 10;
            fraction = value;
            return true;
          }
          case u't': {
            const std::u16string_view rest = text.substr(at);
            const bool a = !rest.empty() && (rest[0] | 0x20) == u'a';
            const bool p = !rest.empty() && (rest[0] | 0x20) == u'p';
            if (!a && !p) return false;
            ++at;
            if (run >= 2) {
              if (at >= text.size() || (text[at] | 0x20) != u'm') return false;
              ++at;
            }
            pm = p ? 1 : 0;
            return true;
          }
          case u'z':
            return sign_offset(run);
          // K accepts a capital Z, an offset with minutes, or nothing, matching the three ways
          // Format writes it. Leaving it out succeeds without moving the cursor.
          case u'K':
            if (at < text.size() && text[at] == u'Z') {
              ++at;
              utc = true;
              return true;
            }
            if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) return sign_offset(3);
            return true;
          case u'g':
            if (text.substr(at).starts_with(u"A.D.")) {
              at += 4;
              return true;
            }
            return false;
          default:
            return false;
        }
      },
      [&](char16_t c) {
        // Literals must match exactly, including case, unlike month names and AM or PM.
        if (at < text.size() && text[at] == c) {
          ++at;
          return true;
        }
        return false;
      });
  // The cursor must have reached the end, so 07-03-2026x fails under dd-MM-yyyy.
  if (!matched || at != text.size()) return std::nullopt;
  // Two-digit years split at 30: 29 becomes 2029 and 30 becomes 1930.
  if (two_digit_year) year += year < 30 ? 2000 : 1900;
  // Without a year letter the current UTC year is used, so a time read by HH:mm falls on the first
  // of January this year.
  if (!has_year) year = DateTicks::ToParts(DateTicks::NowUtc()).Year;
  if (hour12) {
    if (hour < 1 || hour > 12) return std::nullopt;
    // Taking the hour modulo 12 first handles both ends of the clock: 12 AM becomes 0, 12 PM stays
    // 12 and 2 PM becomes 14. Without a t the hour is kept as read. With H, the marker must
    // instead agree with the hour, so 14 AM is refused.
    if (pm) hour = hour % 12 + (*pm ? 12 : 0);
  } else if (pm && ((*pm && hour < 12) || (!*pm && hour >= 12))) {
    return std::nullopt;
  }
  DateParts parts;
  parts.Year = year, parts.Month = month, parts.Day = day, parts.Hour = hour, parts.Minute = minute,
  parts.Second = second, parts.Fraction = fraction;
  auto ticks = DateTicks::FromParts(parts);
  // Until now the numbers were limited by digit count alone, so a month of 99 can get this far.
  // The test is needed before ticks is used.
  if (!ticks) return std::nullopt;
  // A weekday name doesn't help find the date, but it must agree with it: Sunday 7 March 2026 is
  // refused, as that day is a Saturday.
  if (weekday && DateTicks::DayOfWeek(*ticks) != *weekday) return std::nullopt;
  if (utc || offset) {
    // Subtracting the offset gives the UTC instant, so 14:05+02:00 is 12:05, and the local offset
    // at that instant then gives local clock time. Either shift can push a date near the limits
    // out of range, hence the check below.
    const std::int64_t instant = *ticks - offset.value_or(0);
    const std::int64_t local = instant + DateTicks::LocalOffsetAtUtc(instant);
    if (local < 0 || local > DateTicks::kMax) return std::nullopt;
    return Value::Date(local, DateKind::Local);
  }
  // With no zone in the text, the clock time is taken as local just as it was read.
  return Value::Date(*ticks, DateKind::Local);
}

}  // namespace Wendril::Core::DatePattern
