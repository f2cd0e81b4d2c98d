/*
 * Checks a typed card number and turns it into a masked value. Parse strips spaces and hyphens,
 * checks the characters, the length and the Luhn sum in that order, then stores the bare digits as
 * a NativeText with the parts last4 and brand and a masked display form. The members declared at
 * the end read that stored value back: two fields look up a part, and reveal returns the full
 * digits.
 */
#include "Wendril.Core/Runtime/Natives/CardType.h"

#include "Wendril.Core/Runtime/Natives/NativeMembers.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {

namespace {

// Reads the first digits as a number, so "4242" with count 2 gives 42. Too short an input gives
// -1, which matches no brand range. The characters must already be '0' to '9'.
int Leading(std::u16string_view digits, std::size_t count) {
  if (digits.size() < count) return -1;
  int n = 0;
  for (std::size_t i = 0; i < count; ++i) n = n * 10 + (digits[i] - u'0');
  return n;
}

// A value that isn't a NativeText, or has no such part, gives a default Value instead of an error.
Value PartOf(const Value& self, std::u16string_view name) {
  auto* text = dynamic_cast<const NativeText*>(Values::Unwrap(self).Object());
  const Value* part = text ? text->Part(name) : nullptr;
  return part ? *part : Value();
}

namespace M {
Value Last4(const Value& self) { return PartOf(self, u"last4"); }
Value BrandOf(const Value& self) { return PartOf(self, u"brand"); }
Value Reveal(const Value& self, CallContext&) {
  auto* text = dynamic_cast<const NativeText*>(Values::Unwrap(self).Object());
  return text ? Value::Text(text->Text()) : Value();
}
}  // namespace M

// Every example is appended to this line, so the number in it has to pass Parse.
constexpr char16_t kLet[] = u"<let name=\"x\" type=\"card\" value=\"'4242 4242 4242 4242'\" />\n";

}  // namespace

std::u16string CardType::Brand(std::u16string_view digits) {
  int one = Leading(digits, 1), two = Leading(digits, 2), three = Leading(digits, 3),
      four = Leading(digits, 4);
  if (one == 4) return u"visa";
  if (two >= 51 && two <= 55) return u"mastercard";
  if (four >= 2221 && four <= 2720) return u"mastercard";
  if (two == 34 || two == 37) return u"amex";
  if (four == 6011 || two == 65) return u"discover";
  if (three >= 644 && three <= 649) return u"discover";
  if (two == 35) return u"jcb";
  if (two == 36 || two == 38 || two == 39) return u"diners";
  if (three >= 300 && three <= 305) return u"diners";
  if (two == 62) return u"unionpay";
  // The range 56 to 69 overlaps earlier brands, so this test must stay after them: 65 has already
  // returned discover and 62 unionpay, while 67 gets here and is maestro.
  if (two == 50 || (two >= 56 && two <= 69)) return u"maestro";
  return u"unknown";
}

bool CardType::Parse(std::u16string_view text, Value& result,
                     std::optional<std::u16string>& problem) const {
  std::u16string digits;
  for (char16_t c : text) {
    if (c != u' ' && c != u'-') digits.push_back(c);
  }
  if (digits.empty()) {
    problem = u"it is empty";
    return false;
  }
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') {
      problem = u"it can only use digits, spaces and -";
      return false;
    }
  }
  if (digits.size() < 12 || digits.size() > 19) {
    problem = u"it must have 12 to 19 digits";
    return false;
  }
  int sum = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    int d = digits[digits.size() - 1 - i] - u'0';
    // Counting from the right, every second digit is doubled, and a two-digit result is replaced
    // by its digit sum: 8 gives 16, then 7. For 4242 4242 4242 4242 each pair adds 2 + 8, so the
    // sum is 80 and passes.
    if (i % 2 == 1) d = d >= 5 ? d * 2 - 9 : d * 2;
    sum += d;
  }
  if (sum % 10 != 0) {
    problem = u"its check digit doesn't match: check it for a typing mistake";
    return false;
  }
  // Taken before digits is moved into the value below. The length check guarantees at least 12
  // digits, so the subtraction can't wrap.
  std::u16string last4 = digits.substr(digits.size() - 4);
  std::map<std::u16string, Value> parts;
  parts.emplace(u"last4", Value::Text(last4));
  parts.emplace(u"brand", Value::Text(Brand(digits)));
  result = NativeText::Make(u"card", std::move(digits), std::move(parts),
                            u"\u2022\u2022\u2022\u2022 " + last4);
  return true;
}

void CardType::DeclareMembers(NativeMembers& members) const {
  std::u16string let = kLet;
  members.Field(u"last4", u"string", u"The last four digits, which are safe to show.", &M::Last4)
      .Examples(u"card.last4", let + u"<echo>{ $x.last4 }</echo>")
      .Field(u"brand", u"string",
             u"visa, mastercard, amex, discover, jcb, diners, unionpay, maestro or unknown, from "
             u"its first digits.",
             &M::BrandOf)
      .Examples(u"card.brand", let + u"<echo>{ $x.brand }</echo>")
      .Method(u"reveal", u"",
              u"The whole number. Only use it to pass the card on to a payment provider; never "
              u"store or log it.",
              u"string", &M::Reveal)
      .Examples(u"card->reveal", let + u"<echo>{ $x->reveal()->count() }</echo>");
}

}  // namespace Wendril::Core
