/*
 * Reads text into country and currency values and supplies the members scripts call on them. Both
 * kinds are a NativeText: its text is the normalised code, and the facts looked up in CountryCodes
 * travel along as named parts. Read does the checking and reports a problem, and Of wraps it to
 * throw instead. The member functions mostly fetch a part back by name, so the names given in Read
 * and those passed to PartOf must stay the same. A country stores its currency as a plain code,
 * which becomes a full currency value only when asked for.
 */
#include "Wendril.Core/Runtime/Natives/CountryType.h"

#include <cmath>

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Natives/CountryCodes.h"
#include "Wendril.Core/Runtime/Natives/CurrencyType.h"
#include "Wendril.Core/Runtime/Natives/MemberArguments.h"
#include "Wendril.Core/Runtime/Natives/NativeMembers.h"
#include "Wendril.Core/Runtime/Natives/TextSupport.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {

namespace {

namespace T = NativeTextSupport;

// Gives a default Value when self isn't a NativeText or has no part of that name, so callers need
// no check of their own.
Value PartOf(const Value& self, std::u16string_view name) {
  auto* text = dynamic_cast<const NativeText*>(Values::Unwrap(self).Object());
  const Value* part = text ? text->Part(name) : nullptr;
  return part ? *part : Value();
}

// Accepts capitals only; CurrencyType::Read raises the letters before it asks.
bool ThreeAsciiLetters(std::u16string_view code) {
  if (code.size() != 3) return false;
  for (char16_t c : code) {
    if (c < u'A' || c > u'Z') return false;
  }
  return true;
}

namespace M {

Value CountryName(const Value& self) { return PartOf(self, u"name"); }
Value Alpha3(const Value& self) { return PartOf(self, u"alpha3"); }
// Of looks the code up again to get the name, symbol and digits. A country with an empty currency
// code raises the Value error here rather than when it is read.
Value CountryCurrency(const Value& self) { return CurrencyType::Of(PartOf(self, u"currency")); }
// Works on the code's capitals, each becoming one symbol written as a surrogate pair. G is 71, and
// 71 + 127397 is U+1F1EC; less 0x10000 that leaves 0xF1EC, whose upper bits give 0xD83C and lower
// ten bits 0xDDEC.
Value Flag(const Value& self) {
  std::u16string code = Values::ToStr(self), flag;
  for (char16_t c : code) {
    // The regional indicator symbols start at U+1F1E6 for A.
    char32_t indicator = static_cast<char32_t>(c) + 127397;
    flag.push_back(static_cast<char16_t>(0xD800 + ((indicator - 0x10000) >> 10)));
    flag.push_back(static_cast<char16_t>(0xDC00 + ((indicator - 0x10000) & 0x3FF)));
  }
  return Value::Text(flag);
}

Value CurrencyName(const Value& self) { return PartOf(self, u"name"); }
Value Symbol(const Value& self) { return PartOf(self, u"symbol"); }
Value Digits(const Value& self) { return PartOf(self, u"digits"); }
Value Format(const Value& self, CallContext& context) {
  return Value::Text(CurrencyType::Format(self, MemberArguments::Number(context, 0, u"amount")));
}

}  // namespace M

constexpr char16_t kCountryLet[] =
    u"<let name=\"x\" type=\"country\" value=\"'United Kingdom'\" />\n";
constexpr char16_t kCurrencyLet[] = u"<let name=\"x\" type=\"currency\" value=\"'jpy'\" />\n";

// The let text already ends in a newline, so the two elements stand on separate lines.
std::u16string Echo(std::u16string_view let, std::u16string_view expression) {
  return std::u16string(let) + u"<echo>{ " + std::u16string(expression) + u" }</echo>";
}

}  // namespace

// On failure problem is set and result is left as it was; on success problem isn't touched. Of
// depends on the first half of this when it dereferences problem.
bool CountryType::Read(std::u16string_view text, Value& result,
                       std::optional<std::u16string>& problem) {
  std::u16string_view trimmed = T::Trim(text);
  if (trimmed.empty()) {
    problem = u"it is empty";
    return false;
  }
  const CountryRegion* region = CountryCodes::Find(trimmed);
  if (!region) {
    problem = u"it isn't an ISO 3166 country code or an English country name";
    if (auto closest = CountryCodes::Closest(trimmed))
      *problem += u". Did you mean " + *closest + u"?";
    return false;
  }
  std::map<std::u16string, Value> parts;
  parts.emplace(u"name", Value::Text(region->EnglishName));
  parts.emplace(u"alpha3", Value::Text(region->ThreeLetter));
  parts.emplace(u"currency", Value::Text(region->Currency));
  // The text is the region's two-letter code, not what was typed, so "gbr" and "united kingdom"
  // both become GB and compare equal as text.
  result = NativeText::Make(u"country", region->TwoLetter, std::move(parts));
  return true;
}

// Null is turned into empty text before Read, so it fails with "it is empty".
Value CountryType::Of(const Value& value) {
  std::u16string text = Values::Unwrap(value).IsNull() ? u"" : Values::ToStr(value);
  Value result;
  std::optional<std::u16string> problem;
  if (!Read(text, result, problem)) {
    throw WendrilException(u"'" + text + u"' isn't a country: " + *problem + u".", u"Value");
  }
  return result;
}

std::vector<NativeValueSuggestion> CountryType::Suggest(const NativeValueContext&) const {
  std::vector<NativeValueSuggestion> out;
  out.reserve(CountryCodes::TwoLetterCodes().size());
  for (const std::u16string& code : CountryCodes::TwoLetterCodes()) {
    // Find returns the same region Read would use for this code, so the label shown agrees with
    // the name the value will have.
    const CountryRegion* region = CountryCodes::Find(code);
    out.push_back(
        {code, region ? std::optional(region->EnglishName) : std::nullopt, std::nullopt, false});
  }
  return out;
}

// The name, alpha3 and currency members start from parts stored by Read; flag is worked out from
// the code at each call.
void CountryType::DeclareMembers(NativeMembers& members) const {
  members
      .Field(u"name", u"string", u"The country's name in English: United Kingdom.", &M::CountryName)
      .Examples(u"country.name", Echo(kCountryLet, u"$x.name"))
      .Field(u"alpha3", u"string", u"The three-letter code: GBR.", &M::Alpha3)
      .Examples(u"country.alpha3", Echo(kCountryLet, u"$x.alpha3"))
      .Field(u"currency", u"currency", u"The currency the country uses: GBP.", &M::CountryCurrency)
      .Examples(u"country.currency", Echo(kCountryLet, u"$x.currency"))
      .Field(u"flag", u"string", u"The country's flag emoji: 🇬🇧.", &M::Flag)
      .Examples(u"country.flag", Echo(kCountryLet, u"$x.flag"));
}

// Keeps the same contract as CountryType::Read: problem is set on each failure, and result only on
// success.
bool CurrencyType::Read(std::u16string_view text, Value& result,
                        std::optional<std::u16string>& problem) {
  std::u16string code = T::Lower(T::Trim(text));
  // The table is matched by exact case, so the letters go back to capitals after trimming and
  // lowering: " Gbp " becomes "gbp", then "GBP".
  for (char16_t& c : code) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  // Checking the shape before the lookup gives "pounds" a different message from a well-formed
  // code that isn't in the table.
  if (!ThreeAsciiLetters(code)) {
    problem = u"it must be a three-letter ISO 4217 code, such as GBP";
    return false;
  }
  const CurrencyRow* row = CountryCodes::Currency(code);
  if (!row) {
    problem = u"it isn't an ISO 4217 currency code";
    return false;
  }
  std::map<std::u16string, Value> parts;
  parts.emplace(u"name", Value::Text(row->EnglishName));
  parts.emplace(u"symbol", Value::Text(row->Symbol));
  // Stored as a number because Digits reads it back with IsNumber and would otherwise fall back to
  // 2.
  parts.emplace(u"digits", Value::Number(row->Digits));
  result = NativeText::Make(u"currency", std::move(code), std::move(parts));
  return true;
}

// The variant that doesn't throw: a missing code and one that can't be read both give Unset.
Value CurrencyType::Find(std::optional<std::u16string_view> code) {
  if (!code) return Value::Unset();
  Value result;
  std::optional<std::u16string> problem;
  return Read(*code, result, problem) ? result : Value::Unset();
}

Value CurrencyType::Of(const Value& value) {
  std::u16string text = Values::Unwrap(value).IsNull() ? u"" : Values::ToStr(value);
  Value result;
  std::optional<std::u16string> problem;
  if (!Read(text, result, problem)) {
    throw WendrilException(u"'" + text + u"' isn't a currency: " + *problem + u".", u"Value");
  }
  return result;
}

// Two decimals are assumed when the value carries no digits part.
int CurrencyType::Digits(const Value& currency) {
  Value digits = PartOf(currency, u"digits");
  return digits.IsNumber() ? static_cast<int>(digits.AsNumber()) : 2;
}

std::u16string CurrencyType::Format(const Value& currency, double amount) {
  int digits = Digits(currency);
  // Rounding works on the magnitude and the sign is put back at the end, so halves move away from
  // zero on both sides.
  double magnitude = std::fabs(amount);
  // Halves away from zero at the last decimal, as the invariant "N" format rounds.
  char buffer[400];
  // Prints three decimals more than needed and rounds the text by hand. 1.005 is held as slightly
  // less than that, but with two digits it prints as "1.00500" and so goes up to 1.01. The largest
  // finite double has 309 digits before the point, which leaves ample room in the buffer.
  std::snprintf(buffer, sizeof buffer, "%.*f", digits + 3, magnitude);
  std::string text = buffer;
  std::size_t point = text.find('.');
  std::string whole = text.substr(0, point), fraction = text.substr(point + 1);
  // The first digit to be dropped decides; with two decimals that is the third.
  bool up = fraction[static_cast<std::size_t>(digits)] >= '5';
  fraction.resize(static_cast<std::size_t>(digits));
  // Joined without the point so that a carry can run from the decimals into the whole part.
  std::string all = whole + fraction;
  if (up) {
    // Trailing nines turn to zeros and the digit before them goes up by one. If all were nines a
    // leading 1 is added: 999.995 gives "99999", then "00000", then "100000", which splits into
    // 1000 and 00.
    int i = static_cast<int>(all.size()) - 1;
    while (i >= 0 && all[static_cast<std::size_t>(i)] == '9')
      all[static_cast<std::size_t>(i--)] = '0';
    if (i < 0) {
      all.insert(all.begin(), '1');
    } else {
      ++all[static_cast<std::size_t>(i)];
    }
  }
  // Splitting from the right keeps the decimals correct even when the carry made the text one
  // digit longer.
  whole = all.substr(0, all.size() - static_cast<std::size_t>(digits));
  fraction = all.substr(all.size() - static_cast<std::size_t>(digits));
  std::u16string out;
  if (amount < 0) out += u"-";
  out += Values::ToStr(PartOf(currency, u"symbol"));
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // A comma goes in wherever the digits left are a multiple of three: in "1234" that is before
    // the 2, giving "1,234".
    if (i > 0 && (whole.size() - i) % 3 == 0) out.push_back(u',');
    out.push_back(static_cast<char16_t>(whole[i]));
  }
  // A currency without decimals gets no point either, so 1234.5 in JPY is written as 1,235 after
  // the symbol.
  if (digits > 0) {
    out.push_back(u'.');
    for (char c : fraction) out.push_back(static_cast<char16_t>(c));
  }
  return out;
}

std::vector<NativeValueSuggestion> CurrencyType::Suggest(const NativeValueContext&) const {
  std::vector<NativeValueSuggestion> out;
  out.reserve(CountryCodes::CurrencyCodes().size());
  for (const std::u16string& code : CountryCodes::CurrencyCodes()) {
    const CurrencyRow* row = CountryCodes::Currency(code);
    out.push_back(
        {code, row ? std::optional(row->EnglishName) : std::nullopt, std::nullopt, false});
  }
  return out;
}

void CurrencyType::DeclareMembers(NativeMembers& members) const {
  members
      .Field(u"name", u"string", u"The currency's name in English: British Pound.",
             &M::CurrencyName)
      .Examples(u"currency.name", Echo(kCurrencyLet, u"$x.name"))
      .Field(u"symbol", u"string", u"Its symbol: £.", &M::Symbol)
      .Examples(u"currency.symbol", Echo(kCurrencyLet, u"$x.symbol"))
      .Field(u"digits", u"number", u"How many decimal places amounts have: 2 for GBP, 0 for JPY.",
             &M::Digits)
      .Examples(u"currency.digits", Echo(kCurrencyLet, u"$x.digits"))
      .Method(u"format", u"amount: number", u"An amount written in this currency: £1,234.50.",
              u"string", &M::Format)
      .Examples(u"currency->format", Echo(kCurrencyLet, u"$x->format(1234.5)"));
}

}  // namespace Wendril::Core
