/*
 * Turns typed phone numbers into one form, a plus sign followed by digits, and splits off the
 * country code. Parse stores the code and the remaining digits as named parts of a NativeText, and
 * the declared fields and the countries check read them back through PartOf. Part names therefore
 * have to match between Parse and its readers.
 */
#include "Wendril.Core/Runtime/Natives/PhoneType.h"

#include <algorithm>

#include "Wendril.Core/Runtime/Natives/CountryCodes.h"
#include "Wendril.Core/Runtime/Natives/NativeMembers.h"
#include "Wendril.Core/Runtime/Natives/TextSupport.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {

namespace {

// Gives an empty Value when self isn't a NativeText or lacks the part, so callers needn't test
// first.
Value PartOf(const Value& self, std::u16string_view name) {
  auto* text = dynamic_cast<const NativeText*>(Values::Unwrap(self).Object());
  const Value* part = text ? text->Part(name) : nullptr;
  return part ? *part : Value();
}

namespace M {
Value CountryCode(const Value& self) { return PartOf(self, u"country_code"); }
Value National(const Value& self) { return PartOf(self, u"national"); }
Value Tel(const Value& self, CallContext&) { return Value::Text(u"tel:" + Values::ToStr(self)); }
}  // namespace M

constexpr char16_t kLet[] = u"<let name=\"x\" type=\"phone\" value=\"'+44 7700 900123'\" />\n";

}  // namespace

bool PhoneType::Parse(std::u16string_view text_in, Value& result,
                      std::optional<std::u16string>& problem) const {
  std::u16string text(NativeTextSupport::Trim(text_in));
  // 00 is the common international dialling prefix, so 0044 becomes +44 before the plus sign is
  // required.
  if (text.size() >= 2 && text.starts_with(u"00")) text.replace(0, 2, u"+");
  if (!text.starts_with(u"+")) {
    problem = u"it needs + and the country code, as in +447700900123";
    return false;
  }
  std::u16string rest = text.substr(1);
  // Removes the bracketed trunk zero while its brackets still mark it. If the separators went
  // first, +44 (0)7700 900123 would keep a stray 0 after 44.
  for (std::size_t at; (at = rest.find(u"(0)")) != std::u16string::npos;) rest.erase(at, 3);
  std::u16string digits;
  for (char16_t c : rest) {
    if (c != u' ' && c != u'(' && c != u')' && c != u'-' && c != u'.') digits.push_back(c);
  }
  for (std::size_t i = 0; i < digits.size(); ++i) {
    char16_t c = digits[i];
    if (c < u'0' || c > u'9') {
      // An emoji takes two code units; quoting both keeps the message from showing half a
      // character.
      bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < digits.size();
      problem = u"'" + digits.substr(i, pair ? 2 : 1) + u"' can't be used in a phone number";
      return false;
    }
  }
  // Only digits are left by now, so the size is the digit count. The lower limit also ensures that
  // front() below has something to read.
  if (digits.size() < 8 || digits.size() > 15) {
    problem = u"it must have 8 to 15 digits after the +";
    return false;
  }
  if (digits.front() == u'0') {
    problem = u"a country code can't start with 0";
    return false;
  }
  std::optional<std::u16string> code = CountryCodes::CallingCode(digits);
  if (!code) {
    problem = u"+" + digits.substr(0, 3) + u" isn't a country calling code";
    return false;
  }
  std::map<std::u16string, Value> parts;
  parts.emplace(u"country_code", Value::Text(*code));
  // The rest after the code: with code 44, 447700900123 leaves 7700900123.
  parts.emplace(u"national", Value::Text(digits.substr(code->size())));
  result = NativeText::Make(u"phone", u"+" + digits, std::move(parts));
  return true;
}

// Lets an option be a single value or a list; either way the caller gets trimmed texts.
std::vector<std::u16string> PhoneType::Texts(const Value& option) {
  const Value& v = Values::Unwrap(option);
  std::vector<std::u16string> texts;
  if (v.IsList()) {
    for (std::size_t i = 0; i < Values::ListCount(v); ++i) {
      texts.emplace_back(NativeTextSupport::Trim(Values::ToStr(Values::ListAt(v, i))));
    }
  } else {
    texts.emplace_back(NativeTextSupport::Trim(Values::ToStr(v)));
  }
  return texts;
}

std::vector<std::u16string> PhoneType::OptionProblems(const Value& value,
                                                      const MapObject& options) const {
  auto* text = dynamic_cast<const NativeText*>(Values::Unwrap(value).Object());
  Value countries;
  // Values that aren't phones, and options without countries, raise no problem here.
  if (!text || text->TypeName() != u"phone" || !options.TryGet(u"countries", countries)) return {};
  std::vector<std::u16string> codes = Texts(countries);
  for (auto& code : codes) {
    // Drops leading plus signs, since the country_code part is stored without one and +44 would
    // otherwise never match.
    std::size_t start = code.find_first_not_of(u'+');
    code = start == std::u16string::npos ? u"" : code.substr(start);
  }
  std::u16string own = Values::ToStr(PartOf(value, u"country_code"));
  if (std::find(codes.begin(), codes.end(), own) != codes.end()) return {};
  std::u16string joined;
  // The message supplies the first plus sign and the separator the others: 44 and 353 read 'must
  // be a +44 or +353 number'.
  for (const auto& code : codes) joined += (joined.empty() ? u"" : u" or +") + code;
  return {u"must be a +" + joined + u" number"};
}

void PhoneType::DeclareMembers(NativeMembers& members) const {
  // Each example starts with the same declaration of x, so it is complete by itself.
  std::u16string let = kLet;
  members
      .Field(u"country_code", u"string", u"The country calling code without +: 44 for a UK number.",
             &M::CountryCode)
      .Examples(u"phone.country_code", let + u"<echo>{ $x.country_code }</echo>")
      .Field(u"national", u"string", u"The number after the country code.", &M::National)
      .Examples(u"phone.national", let + u"<echo>{ $x.national }</echo>")
      .Method(u"tel", u"", u"A tel: link for it: tel:+447700900123.", u"string", &M::Tel)
      .Examples(u"phone->tel", let + u"<echo>{ $x->tel() }</echo>");
}

}  // namespace Wendril::Core
