/*
 * Reads hexadecimal digits into one normal form, lower case with no 0x, and answers questions
 * about their number and value. Parse is where that form is made; the byte count, the conversion
 * to a number and the check of the bytes option all fetch the digits through DigitsOf and don't
 * test them again. A change to what Parse accepts therefore has to be matched in ToNumber.
 */
#include "Wendril.Core/Runtime/Natives/HexType.h"

#include <cstdint>

#include "Wendril.Core/Runtime/Natives/NativeMembers.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {

namespace {

// 13 hex digits are 52 bits, which a double holds exactly.
constexpr std::size_t kMaxNumberDigits = 13;

// Doesn't unwrap the value itself, which is why OptionProblems does so first. Anything but native
// text gives no digits.
std::u16string DigitsOf(const Value& self) {
  auto* native = dynamic_cast<NativeText*>(self.Object());
  return native ? native->Text() : std::u16string();
}

Value ByteCount(const Value& self) {
  // Rounds up, so an odd digit counts as a whole byte: 3 digits are (3 + 1) / 2 = 2 bytes.
  const std::size_t bytes = (DigitsOf(self).size() + 1) / 2;
  return Value::Number(static_cast<double>(bytes));
}

Value ToNumber(const Value& self, CallContext&) {
  const std::u16string digits = DigitsOf(self);
  // Counts digits, not size, so leading zeros use up the limit too.
  if (digits.size() > kMaxNumberDigits) {
    throw WendrilException(u"A hex value with more than 13 digits is too big to be a number.",
                           u"Value");
  }
  std::uint64_t n = 0;
  for (char16_t c : digits) {
    // Two cases are enough because Parse has lowered the letters: ff is 15, then 15 * 16 + 15 =
    // 255.
    n = n * 16 + static_cast<std::uint64_t>(c <= u'9' ? c - u'0' : c - u'a' + 10);
  }
  return Value::Number(static_cast<double>(n));
}

}  // namespace

bool HexType::Parse(std::u16string_view text, Value& result,
                    std::optional<std::u16string>& problem) const {
  text = StripSpace(text);
  // One prefix is dropped, before the empty test, so a bare 0x is reported as empty.
  if (text.size() > 1 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
    text.remove_prefix(2);
  }
  if (text.empty()) {
    problem = u"it is empty";
    return false;
  }
  std::u16string digits;
  digits.reserve(text.size());
  for (char16_t c : text) {
    if (c >= u'A' && c <= u'F') c = static_cast<char16_t>(c - u'A' + u'a');
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) {
      problem = u"'" + std::u16string(1, c) + u"' isn't a hex digit (0-9, a-f)";
      return false;
    }
    digits.push_back(c);
  }
  result = NativeText::Make(u"hex", std::move(digits));
  return true;
}

std::vector<std::u16string> HexType::OptionProblems(const Value& value,
                                                    const MapObject& options) const {
  Value bytes;
  if (!options.TryGet(u"bytes", bytes)) return {};
  const std::int32_t n = Values::ToInt(bytes, u"The bytes option");
  const std::size_t digits = DigitsOf(Values::Unwrap(value)).size();
  // The product is taken in 64 bits, so doubling a large option can't overflow. The match is
  // exact: bytes 2 needs 4 digits, and 3 digits fail although ByteCount calls them 2 bytes.
  if (static_cast<std::int64_t>(digits) == 2 * static_cast<std::int64_t>(n)) return {};
  return {u"must be " + Values::FormatNumber(n) + u" bytes (" + Values::FormatNumber(2.0 * n) +
          u" hex digits), but it has " + Values::FormatNumber(static_cast<double>(digits)) +
          u" digits"};
}

void HexType::DeclareMembers(NativeMembers& members) const {
  members
      .Field(u"bytes", u"number", u"How many bytes it holds: half its number of digits.",
             &ByteCount)
      .Examples(u"hex.bytes",
                u"<let name=\"x\" type=\"hex\" value=\"'0xFF80'\" />\n<echo>{ $x.bytes }</echo>")
      .Method(u"to_number", u"", u"Its value as a number: 'ff' gives 255.", u"number", &ToNumber)
      .Examples(u"hex->to_number",
                u"<let name=\"x\" type=\"hex\" value=\"'0xFF80'\" />\n"
                u"<echo>{ $x->to_number() }</echo>");
}

}  // namespace Wendril::Core
