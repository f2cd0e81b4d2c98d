// The one lookup for countries, currencies and country calling codes, built
// once from ICU's culture data on first use and completed with a few fixed
// currency rows. Money, exchange rates, IBANs and phones read it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Core {

struct CountryRegion {
  std::u16string TwoLetter;
  std::u16string ThreeLetter;
  std::u16string EnglishName;
  std::u16string Currency;
};

struct CurrencyRow {
  std::u16string EnglishName;
  std::u16string Symbol;
  int Digits = 2;
};

namespace CountryCodes {

// "UK" and "uk" stand for GB; the text is trimmed and matched in any case.
const CountryRegion* Find(std::u16string_view text);
std::optional<std::u16string> Closest(std::u16string_view text);
const std::vector<std::u16string>& TwoLetterCodes();
const std::vector<std::u16string>& CurrencyCodes();
// Exact, case-sensitive.
const CurrencyRow* Currency(std::u16string_view code);
// The E.164 calling code a number starts with (one to three digits), or none.
std::optional<std::u16string> CallingCode(std::u16string_view digits);

}  // namespace CountryCodes

}  // namespace Wendril::Core
