/*
 * Turns date text into date-time values in two stages: Tokenize cuts the text into numbers, words
 * and marks, then Reader walks them once, taking a date, a time and a zone in that order. ReadText
 * joins the stages, fills in today's date for a time alone and lets DateTicks::FromParts refuse
 * impossible parts. TryRead gives a local date-time and ReadStored a UTC one, and they differ in
 * how they treat a text without a zone. TryReadUtc also takes values that are dates already.
 */
#include "Wendril.Core/Runtime/Values/Dates.h"

#include <string>
#include <vector>

#include "Wendril.Core/Runtime/Values/DateTicks.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Core::Dates {

namespace {

using Syntax::CharClass::IsAsciiDigit;
using Syntax::CharClass::IsAsciiLetter;

struct Token {
  enum Kind { Number, Word, Mark } kind;
  std::u16string text;
  // Value of a number token.
  int64_t number = 0;
};

// White space only separates tokens, so "22 Nov" and "22Nov" give the same list, and "10pm"
// becomes the number 10 and the word pm. An unexpected character clears ok and ends the scan, and
// the caller must then drop the partial list.
std::vector<Token> Tokenize(std::u16string_view t, bool& ok) {
  std::vector<Token> tokens;
  ok = true;
  size_t i = 0;
  while (i < t.size()) {
    char16_t c = t[i];
    if (Syntax::CharClass::IsWhiteSpace(c)) {
      ++i;
    } else if (IsAsciiDigit(c)) {
      size_t j = i;
      // Only the first 18 digits are added up, which keeps n within int64_t; the token's text
      // still holds every digit.
      int64_t n = 0;
      while (j < t.size() && IsAsciiDigit(t[j])) {
        // More than 9 digits is only ever a fraction of a second; keep the first seven.
        if (j - i < 18) n = n * 10 + (t[j] - u'0');
        ++j;
      }
      tokens.push_back({Token::Number, std::u16string(t.substr(i, j - i)), n});
      i = j;
    } else if (IsAsciiLetter(c)) {
      size_t j = i;
      while (j < t.size() && IsAsciiLetter(t[j])) ++j;
      tokens.push_back({Token::Word, Syntax::TextCase::ToLowerAscii(t.substr(i, j - i)), 0});
      i = j;
    } else if (c == u'-' || c == u'/' || c == u':' || c == u'.' || c == u',' || c == u'+') {
      tokens.push_back({Token::Mark, std::u16string(1, c), 0});
      ++i;
    } else {
      ok = false;
      return tokens;
    }
  }
  return tokens;
}

constexpr std::u16string_view kMonths[] = {u"january",   u"february", u"march",    u"april",
                                           u"may",       u"june",     u"july",     u"august",
                                           u"september", u"october",  u"november", u"december"};
constexpr std::u16string_view kDays[] = {u"sunday",   u"monday", u"tuesday", u"wednesday",
                                         u"thursday", u"friday", u"saturday"};

// 1 to 12 for a month name or its three-letter form (and "sept"), else 0.
int MonthOf(std::u16string_view w) {
  // Expects lower case, as Tokenize delivers it. The first three letters differ for every month,
  // so "sep" can only give 9; "sept" has four letters and needs its own test.
  for (int m = 0; m < 12; ++m) {
    if (w == kMonths[m] || (w.size() == 3 && kMonths[m].starts_with(w)) || (m == 8 && w == u"sept"))
      return m + 1;
  }
  return 0;
}

bool IsDayName(std::u16string_view w) {
  for (auto d : kDays)
    if (w == d || (w.size() == 3 && d.starts_with(w))) return true;
  return false;
}

// The parts as read, not yet checked against the calendar. The offset is in ticks, positive east
// of UTC, and has to be subtracted from the wall time to get UTC.
struct Reading {
  DateParts parts;
  bool has_date = false;
  bool has_zone = false;
  int64_t offset = 0;
};

// A cursor over the tokens, good for one Read. A step that finds its part missing leaves the
// cursor alone and returns true; false means that the text cannot be a date at all.
class Reader {
 public:
  explicit Reader(std::vector<Token> tokens) : t_(std::move(tokens)) {}

  bool Read(Reading& r) {
    // The weekday is skipped without being compared with the date that follows.
    if (IsWord() && IsDayName(t_[i_].text)) {
      ++i_;
      Mark(u",");
    }
    if (!ReadDate(r)) return false;
    // ISO's T between date and time.
    if (r.has_date && IsWord() && t_[i_].text == u"t") ++i_;
    if (!ReadTime(r)) return false;
    // Refuses a text such as "monday" or "utc", which names neither a day nor a time.
    if (!r.has_date && !has_time_) return false;
    if (!ReadZone(r)) return false;
    // Leftover tokens make the whole text fail, so "2026-11-22 10" is not read as the date alone.
    return i_ == t_.size();
  }

 private:
  bool AtEnd() const { return i_ >= t_.size(); }
  bool IsNumber(size_t at) const { return at < t_.size() && t_[at].kind == Token::Number; }
  bool IsWord() const { return !AtEnd() && t_[i_].kind == Token::Word; }
  // The bounds test lets callers look several tokens ahead without checking the length first.
  bool IsMark(size_t at, std::u16string_view m) const {
    return at < t_.size() && t_[at].kind == Token::Mark && t_[at].text == m;
  }
  bool Mark(std::u16string_view m) {
    if (!IsMark(i_, m)) return false;
    ++i_;
    return true;
  }
  // The narrowing loses nothing for the parts that are accepted, since those have at most four
  // digits.
  int Num(size_t at) const { return static_cast<int>(t_[at].number); }
  size_t Digits(size_t at) const { return t_[at].text.size(); }

  bool ReadDate(Reading& r) {
    // The shapes are tried in turn and told apart by digit counts and separators. Ranges are left
    // to FromParts, so 2026-13-01 gets through here and is refused later.
    DateParts& p = r.parts;
    // 2026-11-22 and 2026/11/22
    if (IsNumber(i_) && Digits(i_) == 4 && (IsMark(i_ + 1, u"-") || IsMark(i_ + 1, u"/")) &&
        IsNumber(i_ + 2) && IsMark(i_ + 3, t_[i_ + 1].text) && IsNumber(i_ + 4)) {
      // The second separator had to equal the first, so 2026-11/22 does not get this far.
      p.Year = Num(i_), p.Month = Num(i_ + 2), p.Day = Num(i_ + 4);
      if (Digits(i_ + 2) > 2 || Digits(i_ + 4) > 2) return false;
      i_ += 5;
      r.has_date = true;
      return true;
    }
    // 11/22/2026: month before day.
    if (IsNumber(i_) && IsMark(i_ + 1, u"/") && IsNumber(i_ + 2) && IsMark(i_ + 3, u"/") &&
        IsNumber(i_ + 4) && Digits(i_ + 4) == 4) {
      if (Digits(i_) > 2 || Digits(i_ + 2) > 2) return false;
      // The order is fixed: 22/11/2026 gives month 22 and is refused later, not retried as day
      // first.
      p.Month = Num(i_), p.Day = Num(i_ + 2), p.Year = Num(i_ + 4);
      i_ += 5;
      r.has_date = true;
      return true;
    }
    // 22 Nov 2026, 22-Nov-2026
    if (IsNumber(i_) && Digits(i_) <= 2) {
      size_t j = i_ + 1;
      bool dash = IsMark(j, u"-");
      if (dash) ++j;
      // Without a month name next, the number may be the hour of a time alone such as 10:30, so
      // the cursor stays put for ReadTime.
      if (j < t_.size() && t_[j].kind == Token::Word && MonthOf(t_[j].text)) {
        int month = MonthOf(t_[j].text);
        size_t k = j + 1;
        // A dash before the month calls for one after it: 22-Nov-2026 is read, 22-Nov 2026 is not.
        if (dash && !IsMark(k, u"-")) return false;
        if (dash) ++k;
        if (IsMark(k, u",")) ++k;
        if (IsNumber(k) && Digits(k) == 4) {
          p.Day = Num(i_), p.Month = month, p.Year = Num(k);
          i_ = k + 1;
          r.has_date = true;
          return true;
        }
        return false;
      }
    }
    // November 22, 2026 and Nov 22 2026
    if (IsWord() && MonthOf(t_[i_].text)) {
      int month = MonthOf(t_[i_].text);
      size_t j = i_ + 1;
      if (IsMark(j, u"-")) ++j;
      if (IsNumber(j) && Digits(j) <= 2) {
        size_t k = j + 1;
        if (IsMark(k, u",") || IsMark(k, u"-")) ++k;
        if (IsNumber(k) && Digits(k) == 4) {
          p.Month = month, p.Day = Num(j), p.Year = Num(k);
          i_ = k + 1;
          r.has_date = true;
          return true;
        }
      }
      // No other shape starts with a month name, so a missing day or four-digit year ends the
      // reading.
      return false;
    }
    // No date is not an error yet: has_date stays false and a time may follow.
    return true;
  }

  bool ReadTime(Reading& r) {
    DateParts& p = r.parts;
    if (!IsNumber(i_) || Digits(i_) > 2) return true;
    bool colon = IsMark(i_ + 1, u":") && IsNumber(i_ + 2);
    bool meridiem_only = !colon && i_ + 1 < t_.size() && t_[i_ + 1].kind == Token::Word &&
                         (t_[i_ + 1].text == u"am" || t_[i_ + 1].text == u"pm");
    // A bare number is not a time. It stays unread, and Read then fails because tokens are left
    // over.
    if (!colon && !meridiem_only) return true;
    p.Hour = Num(i_);
    ++i_;
    if (colon) {
      // The cursor now stands on the colon, so the minutes are one token further on.
      if (Digits(i_ + 1) != 2) return false;
      p.Minute = Num(i_ + 1);
      i_ += 2;
      if (IsMark(i_, u":") && IsNumber(i_ + 1)) {
        if (Digits(i_ + 1) != 2) return false;
        p.Second = Num(i_ + 1);
        i_ += 2;
        if (IsMark(i_, u".") && IsNumber(i_ + 1)) {
          const std::u16string& f = t_[i_ + 1].text;
          int64_t fraction = 0;
          // Reads the text and not the number, padding or cutting to seven digits: .5 gives
          // 5,000,000 ticks and .123456789 gives 1,234,567.
          for (size_t d = 0; d < 7; ++d)
            fraction = fraction * 10 + (d < f.size() ? f[d] - u'0' : 0);
          p.Fraction = fraction;
          i_ += 2;
        }
      }
    }
    if (IsWord() && (t_[i_].text == u"am" || t_[i_].text == u"pm")) {
      // With am or pm the hour must be on the 12-hour clock, so "13 pm" and "0 am" are refused.
      if (p.Hour < 1 || p.Hour > 12) return false;
      bool pm = t_[i_].text == u"pm";
      // The remainder turns 12 into 0 before the half day is added: 12 am gives 0, 12 pm gives 12
      // and 5 pm gives 17.
      p.Hour = p.Hour % 12 + (pm ? 12 : 0);
      ++i_;
    }
    has_time_ = true;
    return true;
  }

  bool ReadZone(Reading& r) {
    if (AtEnd()) return true;
    if (IsWord()) {
      const std::u16string& w = t_[i_].text;
      if (w != u"z" && w != u"gmt" && w != u"utc") return false;
      ++i_;
      r.has_zone = true;
      r.offset = 0;
      // A sign may still follow the word, as in GMT+2, and its offset then replaces the zero.
      if (!IsMark(i_, u"+") && !IsMark(i_, u"-")) return true;
    }
    if (IsMark(i_, u"+") || IsMark(i_, u"-")) {
      bool negative = t_[i_].text == u"-";
      ++i_;
      if (!IsNumber(i_)) return false;
      int hours = 0;
      int minutes = 0;
      if (Digits(i_) == 4) {
        // Four digits hold hours and minutes together: +0530 is the number 530, which splits into
        // 5 and 30.
        hours = Num(i_) / 100, minutes = Num(i_) % 100;
        ++i_;
      } else if (Digits(i_) <= 2) {
        hours = Num(i_);
        ++i_;
        if (IsMark(i_, u":")) {
          if (!IsNumber(i_ + 1) || Digits(i_ + 1) != 2) return false;
          minutes = Num(i_ + 1);
          i_ += 2;
        }
      } else {
        return false;
      }
      if (hours > 14 || minutes > 59) return false;
      int64_t offset = hours * DateTicks::kPerHour + minutes * DateTicks::kPerMinute;
      r.has_zone = true;
      // The sign covers the minutes too: -03:30 is three and a half hours behind UTC.
      r.offset = negative ? -offset : offset;
    }
    return true;
  }

  std::vector<Token> t_;
  size_t i_ = 0;
  bool has_time_ = false;
};

// The wall time and, when the text names one, the UTC offset.
bool ReadText(std::u16string_view text, int64_t& wall, Reading& r, bool local_today) {
  bool ok = true;
  std::vector<Token> tokens = Tokenize(text, ok);
  if (!ok || tokens.empty()) return false;
  Reader reader(std::move(tokens));
  if (!reader.Read(r)) return false;
  if (!r.has_date) {
    // A time alone falls on the current day (local, or UTC for stored times).
    int64_t now = DateTicks::NowUtc();
    // The day has to be the local one: at 23:30 UTC in a zone two hours ahead, tomorrow has
    // already begun.
    if (local_today) now += DateTicks::LocalOffsetAtUtc(now);
    DateParts today = DateTicks::ToParts(now);
    r.parts.Year = today.Year, r.parts.Month = today.Month, r.parts.Day = today.Day;
  }
  // This is where days such as 2026-02-30 and hours such as 25 are refused.
  auto ticks = DateTicks::FromParts(r.parts);
  if (!ticks) return false;
  wall = *ticks;
  return true;
}

// Applying an offset can push a valid wall time off the calendar: 0001-01-01 00:00+02:00 lies two
// hours before tick 0.
bool InRange(int64_t ticks) { return ticks >= 0 && ticks <= DateTicks::kMax; }

}  // namespace

bool TryRead(std::u16string_view text, Value& date) {
  size_t b = 0;
  size_t e = text.size();
  while (b < e && Syntax::CharClass::IsWhiteSpace(text[b])) ++b;
  while (e > b && Syntax::CharClass::IsWhiteSpace(text[e - 1])) --e;
  if (b == e) return false;
  std::u16string_view trimmed = text.substr(b, e - b);
  double number = 0;
  // Text that reads as a number is left to be a number, even where the date rules might accept it.
  if (Values::TryNumber(Value::Text(trimmed), number)) return false;
  int64_t wall = 0;
  Reading r;
  if (!ReadText(trimmed, wall, r, true)) return false;
  int64_t local = wall;
  if (r.has_zone) {
    // The text's own offset leads to UTC, and the machine's offset at that instant leads to local
    // time. On a machine one hour ahead of UTC, 10:00+02:00 becomes 08:00 UTC and then 09:00
    // local.
    int64_t utc = wall - r.offset;
    local = utc + DateTicks::LocalOffsetAtUtc(utc);
  }
  if (!InRange(local)) return false;
  date = Value::Date(local, DateKind::Local);
  return true;
}

bool TryReadUtc(const Value& value, Value& date) {
  const Value& v = Values::Unwrap(value);
  if (v.IsDate()) {
    int64_t ticks = v.Ticks();
    // A date of any kind other than Utc is taken as local wall time.
    if (v.GetDateKind() != DateKind::Utc) ticks -= DateTicks::LocalOffsetAtLocal(ticks);
    if (!InRange(ticks)) return false;
    date = Value::Date(ticks, DateKind::Utc);
    return true;
  }
  if (!v.IsText()) return false;
  Value local;
  if (!TryRead(v.TextView(), local)) return false;
  // TryRead delivered a local date, so this second call ends in the branch above.
  return TryReadUtc(local, date);
}

std::optional<Value> ReadStored(std::optional<std::u16string_view> text) {
  if (!text) return std::nullopt;
  size_t b = 0;
  size_t e = text->size();
  while (b < e && Syntax::CharClass::IsWhiteSpace((*text)[b])) ++b;
  while (e > b && Syntax::CharClass::IsWhiteSpace((*text)[e - 1])) --e;
  int64_t wall = 0;
  Reading r;
  if (b == e || !ReadText(text->substr(b, e - b), wall, r, false)) return std::nullopt;
  // Here a wall time without a zone already is UTC, so the machine's zone plays no part in the
  // result.
  int64_t utc = r.has_zone ? wall - r.offset : wall;
  if (!InRange(utc)) return std::nullopt;
  return Value::Date(utc, DateKind::Utc);
}

}  // namespace Wendril::Core::Dates
