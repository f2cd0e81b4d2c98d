/*
 * Turns the locales ICU offers into in-memory tables of countries and currencies, then answers
 * lookups by reading them. Each public function goes through Get, whose first call runs Build;
 * after that the tables don't change, so the pointers and references handed out stay good until
 * the program ends. Where several locales name the same country or currency, the first one entered
 * wins. The fixed rows go in after ICU's and fill gaps only, and the sorted code lists come last
 * because they are read off the finished maps.
 */
#include "Wendril.Core/Runtime/Natives/CountryCodes.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_set>

#include <unicode/locid.h>
#include <unicode/ucurr.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

#include "Wendril.Core/Runtime/Natives/TextSupport.h"
#include "Wendril.Syntax/Text/Spelling.h"

namespace Wendril::Core {

namespace {

// ITU-T E.164 country calling codes.
constexpr char16_t kCallingCodes[] =
    u"1 7 20 27 30 31 32 33 34 36 39 40 41 43 44 45 46 47 48 49 51 52 53 54 55 56 57 58 60 61 62 "
    u"63 64 65 66 81 82 84 86 90 91 92 93 94 95 98 211 212 213 216 218 220 221 222 223 224 225 "
    u"226 227 228 229 230 231 232 233 234 235 236 237 238 239 240 241 242 243 244 245 246 247 248 "
    u"249 250 251 252 253 254 255 256 257 258 260 261 262 263 264 265 266 267 268 269 290 291 297 "
    u"298 299 350 351 352 353 354 355 356 357 358 359 370 371 372 373 374 375 376 377 378 379 380 "
    u"381 382 383 385 386 387 389 420 421 423 500 501 502 503 504 505 506 507 508 509 590 591 592 "
    u"593 594 595 596 597 598 599 670 672 673 674 675 676 677 678 679 680 681 682 683 685 686 687 "
    u"688 689 690 691 692 800 808 850 852 853 855 856 870 878 880 881 882 883 886 888 960 961 962 "
    u"963 964 965 966 967 968 970 971 972 973 974 975 976 977 979 992 993 994 995 996 998";

// Name and Symbol become the row's English name and symbol; Digits is the number of decimals an
// amount is written with.
struct FixedCurrency {
  const char16_t* Code;
  const char16_t* Name;
  const char16_t* Symbol;
  int Digits;
};

// Rows the culture data may lack.
constexpr FixedCurrency kFixedCurrencies[] = {
    {u"EUR", u"Euro", u"€", 2},
    {u"USD", u"US Dollar", u"$", 2},
    {u"XAU", u"Gold", u"XAU", 0},
    {u"XAG", u"Silver", u"XAG", 0},
    {u"XDR", u"Special Drawing Rights", u"XDR", 0},
    {u"XOF", u"West African CFA Franc", u"CFA", 0},
    {u"XAF", u"Central African CFA Franc", u"FCFA", 0},
    {u"XCD", u"East Caribbean Dollar", u"$", 2},
    {u"XPF", u"CFP Franc", u"F", 0},
    {u"BTN", u"Bhutanese Ngultrum", u"Nu.", 2},
};

// The length is passed because the buffer of an ICU string need not end in a null.
std::u16string FromIcu(const icu::UnicodeString& s) {
  return std::u16string(s.getBuffer(), static_cast<std::size_t>(s.length()));
}

// A null pointer gives an empty string. The step through unsigned char keeps a byte above 127 from
// being sign-extended into a wrong UTF-16 unit.
std::u16string Ascii(const char* s) {
  std::u16string out;
  for (; s && *s; ++s) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s)));
  return out;
}

bool TwoAsciiLetters(std::u16string_view code) {
  return code.size() == 2 && std::all_of(code.begin(), code.end(), [](char16_t c) {
           return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
         });
}

struct Tables {
  // Owns the regions. Each sits in its own heap block, so the pointers in countries survive both
  // the growth of this vector and a move of the whole struct.
  std::vector<std::unique_ptr<CountryRegion>> regions;
  // Keys upper-cased (ASCII) and then lower-cased fully, so any letter case matches.
  std::map<std::u16string, const CountryRegion*, std::less<>> countries;
  // Keyed by the code exactly as ICU or the fixed rows spell it; std::less<> lets a string view be
  // looked up without building a string.
  std::map<std::u16string, CurrencyRow, std::less<>> currencies;
  std::unordered_set<std::u16string> calling;
  // Unique and in ordinal order, because Build fills it from a std::set.
  std::vector<std::u16string> two_letter;
  std::vector<std::u16string> names;
  std::vector<std::u16string> currency_codes;
};

std::u16string Key(std::u16string_view text) { return NativeTextSupport::Lower(text); }

void Build(Tables& t) {
  const icu::Locale english = icu::Locale::getEnglish();
  int32_t count = 0;
  const icu::Locale* locales = icu::Locale::getAvailableLocales(count);
  for (int32_t i = 0; i < count; ++i) {
    const icu::Locale& culture = locales[i];
    std::u16string two = Ascii(culture.getCountry());
    // Drops locales with no country, such as plain "en", and those for a numbered area, such as
    // "es_419".
    if (!TwoAsciiLetters(two)) continue;
    auto region = std::make_unique<CountryRegion>();
    region->TwoLetter = two;
    region->ThreeLetter = Ascii(culture.getISO3Country());
    icu::UnicodeString name;
    region->EnglishName = FromIcu(culture.getDisplayCountry(english, name));
    UErrorCode status = U_ZERO_ERROR;
    // Three letters and the closing null, which ucurr_getName relies on further down.
    UChar currency[4] = {0};
    int32_t length = ucurr_forLocale(culture.getName(), currency, 4, &status);
    if (U_SUCCESS(status) && length == 3) region->Currency = std::u16string(currency, 3);
    const CountryRegion* entered = region.get();
    // try_emplace leaves an existing key alone, so when en_GB and cy_GB both give GB, the region
    // entered first keeps answering for it.
    t.countries.try_emplace(Key(region->TwoLetter), entered);
    if (region->ThreeLetter.size() == 3) t.countries.try_emplace(Key(region->ThreeLetter), entered);
    if (!region->EnglishName.empty()) t.countries.try_emplace(Key(region->EnglishName), entered);
    // Only the first locale that uses a currency builds its row, so that locale also decides the
    // symbol.
    if (region->Currency.size() == 3 && !t.currencies.count(region->Currency)) {
      CurrencyRow row;
      UBool is_choice = false;
      int32_t name_length = 0;
      // ICU functions return at once when the status already holds a failure, so it is cleared
      // before each call; otherwise one missing name would also cost the symbol and the digits.
      status = U_ZERO_ERROR;
      const UChar* long_name =
          ucurr_getName(currency, "en", UCURR_LONG_NAME, &is_choice, &name_length, &status);
      if (U_SUCCESS(status) && long_name) row.EnglishName = std::u16string(long_name, name_length);
      status = U_ZERO_ERROR;
      const UChar* symbol = ucurr_getName(currency, culture.getName(), UCURR_SYMBOL_NAME,
                                          &is_choice, &name_length, &status);
      if (U_SUCCESS(status) && symbol) row.Symbol = std::u16string(symbol, name_length);
      status = U_ZERO_ERROR;
      row.Digits = ucurr_getDefaultFractionDigits(currency, &status);
      if (U_FAILURE(status)) row.Digits = 2;
      t.currencies.emplace(region->Currency, std::move(row));
    }
    t.regions.push_back(std::move(region));
  }
  for (const FixedCurrency& fixed : kFixedCurrencies) {
    // try_emplace keeps a row that ICU has already supplied.
    t.currencies.try_emplace(fixed.Code, CurrencyRow{fixed.Name, fixed.Symbol, fixed.Digits});
  }
  // Sets JPY to no decimals whatever ICU answered, which also covers the fallback of 2 above.
  if (auto jpy = t.currencies.find(u"JPY"); jpy != t.currencies.end()) jpy->second.Digits = 0;

  std::set<std::u16string> two, names;
  for (const auto& [key, region] : t.countries) {
    two.insert(region->TwoLetter);
    names.insert(region->EnglishName);
  }
  t.two_letter.assign(two.begin(), two.end());
  // Names in the order the regions were entered, so ties go to the first.
  std::set<std::u16string> seen;
  for (const auto& region : t.regions) {
    if (seen.insert(region->EnglishName).second) t.names.push_back(region->EnglishName);
  }
  for (const auto& [code, row] : t.currencies) t.currency_codes.push_back(code);
  std::u16string_view codes = kCallingCodes;
  // Cuts one code off the front per turn. The last has no space after it, so substr takes the rest
  // and the loop ends.
  while (!codes.empty()) {
    std::size_t space = codes.find(u' ');
    t.calling.emplace(codes.substr(0, space));
    if (space == std::u16string_view::npos) break;
    codes.remove_prefix(space + 1);
  }
}

// The function-local static is built once even when several threads arrive together; the others
// wait until Build is done.
const Tables& Get() {
  static const Tables tables = [] {
    Tables t;
    Build(t);
    return t;
  }();
  return tables;
}

}  // namespace

// Gives null when nothing matches. One map holds two-letter codes, three-letter codes and English
// names, so "gb", "GBR" and "United Kingdom" all reach a region for GB.
const CountryRegion* CountryCodes::Find(std::u16string_view text) {
  if (text == u"UK" || text == u"uk") text = u"GB";
  text = NativeTextSupport::Trim(text);
  const Tables& t = Get();
  auto it = t.countries.find(Key(text));
  return it == t.countries.end() ? nullptr : it->second;
}

// Two-letter codes are tried first, and names only when no code is close enough. Three-letter
// codes are never offered.
std::optional<std::u16string> CountryCodes::Closest(std::u16string_view text) {
  const Tables& t = Get();
  if (auto code = Syntax::Spelling::Closest(text, t.two_letter)) return code;
  return Syntax::Spelling::Closest(text, t.names);
}

const std::vector<std::u16string>& CountryCodes::TwoLetterCodes() { return Get().two_letter; }

const std::vector<std::u16string>& CountryCodes::CurrencyCodes() { return Get().currency_codes; }

const CurrencyRow* CountryCodes::Currency(std::u16string_view code) {
  const Tables& t = Get();
  auto it = t.currencies.find(code);
  return it == t.currencies.end() ? nullptr : &it->second;
}

// Tries one, two, then three digits: "4420" fails on "4" and gives "44", while "3531" gets as far
// as "353". No code in the table begins another, so at most one length can match; a code added to
// the list must keep that so. A leading "+" matches nothing and gives none.
std::optional<std::u16string> CountryCodes::CallingCode(std::u16string_view digits) {
  const Tables& t = Get();
  for (std::size_t length = 1; length <= 3 && length <= digits.size(); ++length) {
    std::u16string prefix(digits.substr(0, length));
    if (t.calling.count(prefix)) return prefix;
  }
  return std::nullopt;
}

}  // namespace Wendril::Core
