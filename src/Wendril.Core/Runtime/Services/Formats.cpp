/*
 * Writes numbers, percentages, amounts of money and dates as localized text through ICU. The
 * public functions turn their locale text into an ICU locale with LocaleOf, which falls back to
 * English, then build a fresh formatter for the call, set its digits or pattern and copy the
 * result out as UTF-16. The set of known locale names is the only state kept between calls, and it
 * is built once. When ICU can't supply a formatter the text functions return empty text and
 * FirstDayOfWeek returns 0; a malformed currency code throws instead.
 */
#include "Wendril.Core/Runtime/Services/Formats.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>

#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core::Formats {

namespace {

// The invariant culture writes numbers as English does: "," groups, "." before decimals.
constexpr char kInvariant[] = "en";

// Code is compared in upper case. Decimals counts only when the caller of Currency gives no number
// of its own.
struct CurrencyEntry {
  const char16_t* Code;
  const char16_t* Symbol;
  int Decimals;
};

// Symbols are not unique (JPY and CNY share one, SEK and NOK another), so written text can't be
// mapped back to a code.
constexpr CurrencyEntry kCurrencies[] = {
    {u"USD", u"$", 2},   {u"EUR", u"€", 2},  {u"GBP", u"£", 2},   {u"JPY", u"¥", 0},
    {u"CNY", u"¥", 2},   {u"INR", u"₹", 2},  {u"CHF", u"CHF", 2}, {u"CAD", u"CA$", 2},
    {u"AUD", u"A$", 2},  {u"KRW", u"₩", 0},  {u"SEK", u"kr", 2},  {u"NOK", u"kr", 2},
    {u"DKK", u"kr.", 2}, {u"PLN", u"zł", 2}, {u"BRL", u"R$", 2},  {u"MXN", u"MX$", 2},
    {u"RUB", u"₽", 2}, {u"TRY", u"₺", 2},
};

// Holds full names ("de_DE") as well as bare languages ("de"), because Culture checks both.
// Building the set walks every ICU locale, so it happens once, in a static whose initialization
// C++ makes thread-safe.
const std::set<std::string>& Known() {
  static const std::set<std::string> known = [] {
    std::set<std::string> names;
    int32_t count = 0;
    const icu::Locale* locales = icu::Locale::getAvailableLocales(count);
    for (int32_t i = 0; i < count; ++i) {
      names.insert(locales[i].getName());
      names.insert(locales[i].getLanguage());
    }
    return names;
  }();
  return known;
}

// Gives a usable locale for any input: a missing, empty or unknown name becomes English.
icu::Locale LocaleOf(std::optional<std::u16string_view> locale) {
  return icu::Locale(Culture(locale).value_or(kInvariant).c_str());
}

// Copies by length, since ICU doesn't promise a terminating zero after the buffer.
std::u16string FromIcu(const icu::UnicodeString& s) {
  return std::u16string(s.getBuffer(), static_cast<std::size_t>(s.length()));
}

// Keeps digit counts in the range the header promises: -2 becomes 0 and 20 becomes 15.
int Clamp(int decimals) { return std::clamp(decimals, 0, 15); }

// Last step for all the number functions, so they round alike. ICU would otherwise round ties to
// the even digit; half up takes them away from zero, so 2.5 without decimals is 3, not 2.
std::u16string Write(icu::NumberFormat& format, double value) {
  format.setRoundingMode(icu::NumberFormat::kRoundHalfUp);
  icu::UnicodeString out;
  format.format(value, out);
  return FromIcu(out);
}

// Strips Unicode white space, not just ASCII blanks. Text made only of white space ends up empty.
std::u16string Trim(std::u16string_view text) {
  while (!text.empty() && u_isUWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && u_isUWhiteSpace(text.back())) text.remove_suffix(1);
  return std::u16string(text);
}

}  // namespace

// Script locales use hyphens and ICU names use underscores, so "de-DE" is looked up as "de_DE". A
// known language is enough: for "fr-ZZ" the region isn't listed but "fr" is, so "fr_ZZ" is
// returned and ICU falls back to its French data.
std::optional<std::string> Culture(std::optional<std::u16string_view> locale) {
  if (!locale || locale->empty()) return std::nullopt;
  std::string name = Syntax::Utf8::Encode(*locale);
  std::replace(name.begin(), name.end(), '-', '_');
  icu::Locale made(name.c_str());
  if (made.isBogus()) return std::nullopt;
  const auto& known = Known();
  if (known.count(made.getName())) return std::string(made.getName());
  if (known.count(made.getLanguage())) return std::string(made.getName());
  return std::nullopt;
}

// In English 1234.5 gives "1,234.5" without `decimals` and "1,234.50" with 2.
std::u16string Number(double value, std::optional<int> decimals,
                      std::optional<std::u16string_view> locale) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> format(
      icu::NumberFormat::createInstance(LocaleOf(locale), status));
  if (U_FAILURE(status)) return u"";
  format->setGroupingUsed(true);
  // Equal minimum and maximum force an exact count, while a minimum of 0 drops trailing zeros.
  format->setMinimumFractionDigits(decimals ? Clamp(*decimals) : 0);
  // Ten digits hide the tail of binary fractions: 0.1 + 0.2 is written 0.3, not
  // 0.30000000000000004.
  format->setMaximumFractionDigits(decimals ? Clamp(*decimals) : 10);
  return Write(*format, value);
}

// With one decimal allowed, 2.0 gives "2" and 1.25 gives "1.3", as Write rounds ties up.
std::u16string NumberUpTo(double value, int max_decimals,
                          std::optional<std::u16string_view> locale) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> format(
      icu::NumberFormat::createInstance(LocaleOf(locale), status));
  if (U_FAILURE(status)) return u"";
  format->setGroupingUsed(true);
  format->setMinimumFractionDigits(0);
  format->setMaximumFractionDigits(Clamp(max_decimals));
  return Write(*format, value);
}

// ICU's percent format multiplies by 100 itself, so callers pass 0.256, not 25.6; with one decimal
// English shows "25.6%". The decimals are counted after that scaling.
std::u16string Percent(double fraction, int decimals, std::optional<std::u16string_view> locale) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> format(
      icu::NumberFormat::createPercentInstance(LocaleOf(locale), status));
  if (U_FAILURE(status)) return u"";
  format->setMinimumFractionDigits(Clamp(decimals));
  format->setMaximumFractionDigits(Clamp(decimals));
  return Write(*format, fraction);
}

// " eur " with 1234.5 in English is trimmed to "eur", raised to "EUR", found in the table as €
// with two decimals, and written "€1,234.50". The code is checked first, so a bad one throws
// whatever the locale is.
std::u16string Currency(double amount, std::u16string_view code_in,
                        std::optional<std::u16string_view> locale, std::optional<int> decimals) {
  std::u16string code = Trim(code_in);
  // Only the shape is checked, not whether such a currency exists: "ABC" passes.
  bool letters = code.size() == 3 &&
                 std::all_of(code.begin(), code.end(), [](char16_t c) { return u_isalpha(c); });
  if (!letters) {
    throw WendrilException(u"'" + std::u16string(code_in) +
                               u"' isn't a currency code. Use three letters, such as EUR, USD or "
                               u"GBP.",
                           u"Argument");
  }
  std::u16string upper = code;
  for (char16_t& c : upper) c = static_cast<char16_t>(u_toupper(c));
  // Defaults for a code the table lacks: the code stands in for the symbol, with two decimals.
  std::u16string symbol = upper;
  int table_decimals = 2;
  for (const CurrencyEntry& entry : kCurrencies) {
    if (upper == entry.Code) {
      symbol = entry.Symbol;
      table_decimals = entry.Decimals;
    }
  }
  int digits = decimals ? *decimals : table_decimals;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> created(
      icu::NumberFormat::createCurrencyInstance(LocaleOf(locale), status));
  // Symbols can be replaced only on a DecimalFormat. The cast leaves ownership with `created` and
  // gives null for a null or different formatter, which the next check catches.
  auto* format = dynamic_cast<icu::DecimalFormat*>(created.get());
  if (U_FAILURE(status) || !format) return u"";
  // No currency of its own, so the culture's pattern shows the symbol set here.
  icu::DecimalFormatSymbols symbols(*format->getDecimalFormatSymbols());
  symbols.setSymbol(icu::DecimalFormatSymbols::kCurrencySymbol,
                    icu::UnicodeString(symbol.data(), static_cast<int32_t>(symbol.size())));
  format->setDecimalFormatSymbols(symbols);
  format->setMinimumFractionDigits(Clamp(digits));
  format->setMaximumFractionDigits(Clamp(digits));
  return Write(*format, amount);
}

// Takes ICU's own short pattern, widens the year and formats with the result: English "M/d/yy"
// becomes "M/d/y", which writes 3/5/2024.
std::u16string ShortDate(std::int64_t ticks, std::optional<std::u16string_view> locale) {
  // Ticks at 1970-01-01, so the wall time reads as a moment in UTC.
  constexpr std::int64_t kUnixEpoch = 621'355'968'000'000'000;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateFormat> created(
      icu::DateFormat::createDateInstance(icu::DateFormat::kShort, LocaleOf(locale)));
  auto* format = dynamic_cast<icu::SimpleDateFormat*>(created.get());
  if (!format) return u"";
  icu::UnicodeString pattern;
  format->toPattern(pattern);
  // ICU's short forms write two-digit years; the short date here keeps all four.
  std::u16string text = FromIcu(pattern), widened;
  // Each run of y shrinks to a single y, which ICU writes with as many digits as the year has; two
  // would cut it to the last two.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'y') {
      while (i + 1 < text.size() && text[i + 1] == u'y') ++i;
      widened += u"y";
    } else {
      widened.push_back(text[i]);
    }
  }
  format->applyPattern(icu::UnicodeString(widened.data(), static_cast<int32_t>(widened.size())));
  // Without this the formatter would use the machine's time zone and shift the wall time, possibly
  // to another day. The formatter takes ownership of the zone.
  format->adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
  icu::UnicodeString out;
  // A tick is 100 ns and ICU counts milliseconds, hence 10,000 ticks to one: 864,000,000,000 ticks
  // past the epoch are 86,400,000 ms, which is 1970-01-02.
  format->format(static_cast<UDate>(ticks - kUnixEpoch) / 10000.0, out);
  (void)status;
  return FromIcu(out);
}

namespace {

// Only a SimpleDateFormat can show its pattern; a null or different formatter gives empty text.
std::u16string PatternOf(icu::DateFormat* format) {
  auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format);
  if (!simple) return u"";
  icu::UnicodeString pattern;
  simple->toPattern(pattern);
  return FromIcu(pattern);
}

// Passing kNone for the date or the time leaves that half out. Date wants the pattern rather than
// finished text, so it can still change the year or join two patterns.
std::u16string IcuPattern(icu::DateFormat::EStyle date, icu::DateFormat::EStyle time,
                          const icu::Locale& locale) {
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createDateTimeInstance(date, time, locale));
  return PatternOf(format.get());
}

// Continues after the inserted text, so a replacement is never searched again. `from` must not be
// empty, since an empty text matches at every position.
void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::u16string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
}

// The pattern letters scripts write, in ICU's spelling: weekday names are
// "EEE"/"EEEE" there and the AM/PM designator "a"; text in quotes stays.
std::u16string FromScriptPattern(std::u16string_view pattern) {
  std::u16string out;
  // Goes by runs of one repeated character, because the length of a run carries meaning: "dddd d
  // MMMM" becomes "EEEE d MMMM".
  for (std::size_t i = 0; i < pattern.size();) {
    char16_t c = pattern[i];
    std::size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == c) ++run;
    if (c == u'\'') {
      std::size_t end = pattern.find(u'\'', i + 1);
      // An unclosed quote takes everything to the end of the pattern as quoted text.
      end = end == std::u16string_view::npos ? pattern.size() : end + 1;
      out.append(pattern.substr(i, end - i));
      i = end;
      continue;
    }
    // One or two d's are the day of the month in both spellings and fall through to the known
    // letters below.
    if (c == u'd' && run >= 3) {
      out.append(run >= 4 ? u"EEEE" : u"EEE");
    } else if (c == u't') {
      // A run of any length becomes one letter: "h:mm tt" turns into "h:mm a".
      out.append(u"a");
    } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
      bool known = std::u16string_view(u"dMyHhms").find(c) != std::u16string_view::npos;
      if (known) {
        out.append(pattern.substr(i, run));
      } else {
        // ICU reserves all ASCII letters for fields, so a letter with no meaning here is quoted to
        // come out as itself: "ddTHH" becomes "dd'T'HH".
        out.push_back(u'\'');
        out.append(pattern.substr(i, run));
        out.push_back(u'\'');
      }
    } else {
      out.append(pattern.substr(i, run));
    }
    i += run;
  }
  return out;
}

}  // namespace

// Turns a named style into the locale's pattern and treats other text as a custom pattern; either
// way a single SimpleDateFormat then does the writing. Style names match in any case, so "Short"
// works like "short".
std::u16string Date(std::int64_t ticks, std::optional<std::u16string_view> style_text,
                    std::optional<std::u16string_view> locale_text) {
  constexpr std::int64_t kUnixEpoch = 621'355'968'000'000'000;
  icu::Locale locale = LocaleOf(locale_text);
  std::u16string style(style_text.value_or(u"medium"));
  std::u16string lower = style;
  for (char16_t& c : lower) c = static_cast<char16_t>(u_tolower(c));
  using DF = icu::DateFormat;
  std::u16string pattern;
  if (lower == u"short") {
    pattern = IcuPattern(DF::kShort, DF::kNone, locale);
  } else if (lower == u"medium") {
    pattern = IcuPattern(DF::kMedium, DF::kNone, locale);
  } else if (lower == u"long") {
    pattern = IcuPattern(DF::kLong, DF::kNone, locale);
  } else if (lower == u"full") {
    pattern = IcuPattern(DF::kFull, DF::kNone, locale);
  } else if (lower == u"time") {
    pattern = IcuPattern(DF::kNone, DF::kShort, locale);
  } else if (lower == u"datetime") {
    // Fetched as two patterns and joined by a space, so ICU's own separator between date and time
    // isn't used.
    pattern = IcuPattern(DF::kShort, DF::kNone, locale) + u" " +
              IcuPattern(DF::kNone, DF::kShort, locale);
  } else {
    // Uses the text as written, not `lower`: in a pattern MM is the month and mm the minutes.
    pattern = FromScriptPattern(style);
  }
  if (lower == u"short" || lower == u"datetime") {
    // Short dates keep the whole year.
    ReplaceAll(pattern, u"yyyy", u"y");
    // Must follow the four-letter pass: alone, this one would turn "yyyy" into "yy", which writes
    // only two digits.
    ReplaceAll(pattern, u"yy", u"y");
  }
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat format(
      icu::UnicodeString(pattern.data(), static_cast<int32_t>(pattern.size())), locale, status);
  if (U_FAILURE(status)) return u"";
  // The ticks are wall time, so UTC keeps the clock reading unchanged. The formatter owns the
  // zone.
  format.adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
  icu::UnicodeString out;
  format.format(static_cast<UDate>(ticks - kUnixEpoch) / 10000.0, out);
  return FromIcu(out);
}

// ICU counts Sunday as 1 to Saturday as 7; subtracting UCAL_SUNDAY moves that to 0 to 6, so
// Monday's 2 becomes 1. Without a calendar the answer is Sunday.
int FirstDayOfWeek(std::optional<std::u16string_view> locale) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(LocaleOf(locale), status));
  if (U_FAILURE(status) || !calendar) return 0;
  return static_cast<int>(calendar->getFirstDayOfWeek(status)) - UCAL_SUNDAY;
}

}  // namespace Wendril::Core::Formats
