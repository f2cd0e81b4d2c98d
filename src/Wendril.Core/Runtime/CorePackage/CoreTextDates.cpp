// Text to a date: the general date reader, or a custom pattern of date letters (yyyy, MM, MMMM,
// dd, d, dddd, HH, mm, ss, fff and quoted literal text) that the text must match exactly, read
// with English month and day names; a text without an offset is local time.
#include <array>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/CorePackage/MethodSupport.h"
#include "Wendril.Core/Runtime/Values/DateTicks.h"
#include "Wendril.Core/Runtime/Values/Dates.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Core {
namespace {

using namespace Methods;

// A date pattern is walked one run of equal characters at a time, and a run either reads a field
// from the text or must equal it literally. PatternReader fills a DateParts while moving a single
// position through the text; it checks the shape, not the calendar. ToDate then checks the ranges
// and turns the parts into ticks. Without a pattern, the text goes straight to Dates::TryRead.
constexpr std::array<const char16_t*, 12> kMonths = {
    u"january", u"february", u"march",     u"april",   u"may",      u"june",
    u"july",    u"august",   u"september", u"october", u"november", u"december"};
// Names are in lower case because Name lowers the text before comparing, and their order gives the
// number it returns.
constexpr std::array<const char16_t*, 7> kDays = {u"sunday",   u"monday", u"tuesday", u"wednesday",
                                                  u"thursday", u"friday", u"saturday"};

// Holds views only, so the text and pattern must outlive the reader. It serves a single Read, as
// at_ is not reset.
class PatternReader {
 public:
  PatternReader(std::u16string_view text, std::u16string_view pattern)
      : text_(text), pattern_(pattern) {}

  // "dd MMM yyyy" on "05 Mar 2024" gives 5, 3 and 2024; any text left over makes it fail. After a
  // false result, parts may be half filled.
  bool Read(DateParts& parts) {
    std::size_t p = 0;
    while (p < pattern_.size()) {
      const char16_t c = pattern_[p];
      std::size_t run = 1;
      while (p + run < pattern_.size() && pattern_[p + run] == c) ++run;
      if (c == u'\'' || c == u'"') {
        // Quoting keeps field letters literal. Without a closing quote the rest of the pattern is
        // literal, and p lands past the end, which stops the loop.
        const std::size_t close = pattern_.find(c, p + 1);
        const std::size_t end = close == std::u16string_view::npos ? pattern_.size() : close;
        if (!Literal(pattern_.substr(p + 1, end - p - 1))) return false;
        p = end + 1;
        continue;
      }
      bool ok = true;
      switch (c) {
        case u'y':
          ok = Digits(run >= 4 ? 4 : run, run >= 4 ? 4 : 2, parts.Year);
          // Short years count from 2000, so "yy" on "24" gives 2024.
          if (ok && run < 4) parts.Year += 2000;
          break;
        case u'M':
          ok = run >= 3 ? Name(kMonths.data(), kMonths.size(), run == 3, parts.Month)
                        : Digits(run, 2, parts.Month);
          break;
        case u'd':
          if (run >= 3) {
            int weekday = 0;
            ok = Name(kDays.data(), kDays.size(), run == 3, weekday);
          } else {
            ok = Digits(run, 2, parts.Day);
          }
          break;
        case u'H':
          ok = Digits(run, 2, parts.Hour);
          break;
        case u'm':
          ok = Digits(run, 2, parts.Minute);
          break;
        case u's':
          ok = Digits(run, 2, parts.Second);
          break;
        case u'f': {
          int fraction = 0;
          // "fff" on "250" gives 250, then four steps of ten make 2,500,000 ticks, a quarter of
          // the 10,000,000 in a second. Over seven letters fail before a digit is read.
          ok = run <= 7 && Digits(run, run, fraction);
          std::int64_t ticks = fraction;
          for (std::size_t i = run; i < 7; ++i) ticks *= 10;
          parts.Fraction = ticks;
          break;
        }
        default:
          // Letters that are no field, such as T, stand for themselves without quotes.
          ok = Literal(pattern_.substr(p, run));
      }
      if (!ok) return false;
      p += run;
    }
    return at_ == text_.size();
  }

 private:
  bool Literal(std::u16string_view literal) {
    if (text_.substr(at_, literal.size()) != literal) return false;
    at_ += literal.size();
    return true;
  }

  // At least `least` and at most `most` digits.
  bool Digits(std::size_t least, std::size_t most, int& out) {
    std::size_t n = 0;
    int value = 0;
    // Takes as many digits as allowed and gives none back: "dM" on "123" reads day 12, then month
    // 3. On failure neither at_ nor out changes.
    while (n < most && at_ + n < text_.size() && text_[at_ + n] >= u'0' && text_[at_ + n] <= u'9') {
      value = value * 10 + (text_[at_ + n] - u'0');
      ++n;
    }
    if (n < least) return false;
    at_ += n;
    out = value;
    return true;
  }

  // A name from the list in any letter case, or its first three letters; 1-based.
  bool Name(const char16_t* const* names, std::size_t count, bool short_form, int& out) {
    for (std::size_t i = 0; i < count; ++i) {
      std::u16string_view name = names[i];
      if (short_form) name = name.substr(0, 3);
      // Near the end of the text substr yields a shorter piece, which then doesn't match.
      const std::u16string found =
          Syntax::TextCase::ToLowerInvariant(text_.substr(at_, name.size()));
      if (found == name) {
        at_ += name.size();
        out = static_cast<int>(i) + 1;
        return true;
      }
    }
    return false;
  }

  std::u16string_view text_;
  std::u16string_view pattern_;
  std::size_t at_ = 0;
};

std::u16string_view Trimmed(std::u16string_view text) {
  auto blank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

Value ToDate(const Value& receiver, CallContext& context) {
  const std::u16string_view text = Values::Unwrap(receiver).TextView();
  if (const Value* format = ArgSet(context, 0, u"format")) {
    const std::u16string pattern = Values::ToStr(*format);
    DateParts parts;
    PatternReader reader(Trimmed(text), pattern);
    // The order matters: parts are used only after Read succeeds, and the month is checked before
    // DaysInMonth gets it. Digits can't produce negative numbers, so the time fields need upper
    // limits only; "99" passes as minutes in Read and is refused here.
    if (reader.Read(parts) && parts.Month >= 1 && parts.Month <= 12 && parts.Day >= 1 &&
        parts.Day <= DateTicks::DaysInMonth(parts.Year, parts.Month) && parts.Hour < 24 &&
        parts.Minute < 60 && parts.Second < 60) {
      // When FromParts yields no ticks, control falls through to the same error as a mismatch.
      if (auto ticks = DateTicks::FromParts(parts)) return Value::Date(*ticks, DateKind::Local);
    }
    throw WendrilException(
        u"'" + std::u16string(text) + u"' isn't a date written " + pattern + u".", u"Format");
  }
  Value date;
  if (Dates::TryRead(text, date)) return date;
  throw WendrilException(u"'" + std::u16string(text) + u"' is not a date.", u"Format");
}

}  // namespace

void CorePackage::RegisterTextDates(PackageBuilder& builder) {
  builder.Method(u"string", u"to_date", ToDate, u"format?: date_format");
}

}  // namespace Wendril::Core
