/*
 * Checks an account number and stores it in capitals without spaces or hyphens. Parse works in
 * steps that lean on each other: clean up, length, opening four characters, alphabet, country,
 * check digits. Only a text that passes them all becomes a value, with the country code, the
 * remaining number and the printed form kept as parts. The members then just look up those parts.
 */
#include "Wendril.Core/Runtime/Natives/IbanType.h"

#include "Wendril.Core/Runtime/Natives/CountryCodes.h"
#include "Wendril.Core/Runtime/Natives/CountryType.h"
#include "Wendril.Core/Runtime/Natives/NativeMembers.h"
#include "Wendril.Core/Runtime/Natives/TextSupport.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {

namespace {

bool Letter(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool Digit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Gives null when the value isn't native text or lacks the part.
Value PartOf(const Value& self, std::u16string_view name) {
  auto* text = dynamic_cast<const NativeText*>(Values::Unwrap(self).Object());
  const Value* part = text ? text->Part(name) : nullptr;
  return part ? *part : Value();
}

namespace M {
Value Country(const Value& self) { return CountryType::Of(PartOf(self, u"country")); }
Value Formatted(const Value& self, CallContext&) { return PartOf(self, u"formatted"); }
Value Bban(const Value& self) { return PartOf(self, u"bban"); }
}  // namespace M

constexpr char16_t kLet[] =
    u"<let name=\"x\" type=\"iban\" value=\"'GB82 WEST 1234 5698 7654 32'\" />\n";

}  // namespace

bool IbanType::Parse(std::u16string_view text, Value& result,
                     std::optional<std::u16string>& problem) const {
  std::u16string compact;
  for (char16_t c : text) {
    if (!NativeTextSupport::IsWhite(c) && c != u'-') compact.push_back(c);
  }
  // The loop that follows raises a to z and nothing else, so other letters stay outside A to Z and
  // are refused below.
  compact = NativeTextSupport::Lower(compact);
  for (char16_t& c : compact) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  // This must come before the next test, which reads the first four characters by index.
  if (compact.size() < 15 || compact.size() > 34) {
    problem = u"it must be 15 to 34 letters and digits";
    return false;
  }
  if (!Letter(compact[0]) || !Letter(compact[1]) || !Digit(compact[2]) || !Digit(compact[3])) {
    problem = u"it must start with a country code and two check digits, as in GB82";
    return false;
  }
  // The remainder loop below takes whatever isn't a digit for a letter from A to Z, so nothing
  // else may get past here.
  for (char16_t c : compact) {
    if (!Letter(c) && !Digit(c)) {
      problem = u"it can only use letters and digits";
      return false;
    }
  }
  std::u16string country = compact.substr(0, 2);
  if (!CountryCodes::Find(country)) {
    problem = country + u" isn't a country code";
    return false;
  }
  // The first four characters go to the end and the whole is read as one decimal number, with A to
  // Z standing for 10 to 35. Taking the remainder after each digit keeps the running value under
  // 970, however long the number is.
  std::u16string moved = compact.substr(4) + compact.substr(0, 4);
  int remainder = 0;
  for (char16_t c : moved) {
    if (Digit(c)) {
      remainder = (remainder * 10 + (c - u'0')) % 97;
    } else {
      // A letter feeds in two digits: G is 16, so 1 and then 6.
      int n = c - u'A' + 10;
      remainder = (remainder * 10 + n / 10) % 97;
      remainder = (remainder * 10 + n % 10) % 97;
    }
  }
  if (remainder != 1) {
    problem = u"its check digits don't match: check it for a typing mistake";
    return false;
  }
  std::u16string formatted;
  // The last group may be shorter, as substr stops at the end: 22 characters give five groups of
  // four and one of two.
  for (std::size_t i = 0; i < compact.size(); i += 4) {
    if (i) formatted.push_back(u' ');
    formatted += compact.substr(i, 4);
  }
  std::map<std::u16string, Value> parts;
  parts.emplace(u"country", Value::Text(country));
  parts.emplace(u"bban", Value::Text(compact.substr(4)));
  parts.emplace(u"formatted", Value::Text(formatted));
  // compact is moved from here, so the parts that copy from it have to be made first.
  result = NativeText::Make(u"iban", std::move(compact), std::move(parts));
  return true;
}

void IbanType::DeclareMembers(NativeMembers& members) const {
  std::u16string let = kLet;
  members.Field(u"country", u"country", u"The country the account is in: GB.", &M::Country)
      .Examples(u"iban.country", let + u"<echo>{ $x.country }</echo>")
      .Method(u"formatted", u"",
              u"The IBAN in groups of four, the way it is printed: GB82 WEST 1234 5698 7654 32.",
              u"string", &M::Formatted)
      .Examples(u"iban->formatted", let + u"<echo>{ $x->formatted() }</echo>")
      .Field(u"bban", u"string",
             u"The account number inside it, after the country code and check digits.", &M::Bban)
      .Examples(u"iban.bban", let + u"<echo>{ $x.bban }</echo>");
}

}  // namespace Wendril::Core
