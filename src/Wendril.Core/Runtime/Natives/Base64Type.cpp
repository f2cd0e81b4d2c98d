/*
 * Reads, compares and writes bytes as Base64 text. Parse checks a text by decoding it but stores
 * the text, so decode, bytes and equality each decode it again through TryDecodeBytes. Bytes does
 * the decoding for both paths, four characters to three bytes, and EncodeBytes goes the other way.
 */
#include "Wendril.Core/Runtime/Natives/Base64Type.h"

#include "Wendril.Core/Runtime/Natives/NativeMembers.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {

namespace {

constexpr char16_t kAlphabet[] =
    u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives the six-bit value of a character in either alphabet, or -1. The = sign gives -1 too, so
// padding has to be taken off before decoding.
int Sextet(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c - u'A';
  if (c >= u'a' && c <= u'z') return c - u'a' + 26;
  if (c >= u'0' && c <= u'9') return c - u'0' + 52;
  if (c == u'+' || c == u'-') return 62;
  if (c == u'/' || c == u'_') return 63;
  return -1;
}

std::vector<std::uint8_t> BytesOf(const Value& self) {
  std::vector<std::uint8_t> bytes;
  Base64Type::TryDecodeBytes(self, bytes);
  return bytes;
}

Value Decode(const Value& self, CallContext&) {
  const std::vector<std::uint8_t> bytes = BytesOf(self);
  return Value::Text(Syntax::Utf8::Decode(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
}

Value ByteCount(const Value& self) {
  return Value::Number(static_cast<double>(BytesOf(self).size()));
}

}  // namespace

// Returns true with no bytes for an empty text; Parse refuses that case itself. On false, bytes
// decoded before the bad character may remain in the output. Example: "aGVsbG8" has 7 characters,
// so one = is counted as added; "aGVs" gives three bytes and "bG8" two, together "hello".
bool Base64Type::Bytes(std::u16string_view text, std::vector<std::uint8_t>& bytes) {
  text = StripSpace(text);
  bytes.clear();
  // Padding is added up to a multiple of four, so only the real characters
  // and the padding written count.
  std::size_t end = text.size();
  std::size_t padding = 0;
  while (end > 0 && text[end - 1] == u'=') {
    --end;
    ++padding;
  }
  const std::size_t total = end + padding;
  // Rounds up to a multiple of four: "QQ=" has a total of 3, so padded is 4 and padding becomes 2.
  // "QUJD=" goes from 5 to 8, which makes padding 4, and is refused below.
  const std::size_t padded = (total + 3) / 4 * 4;
  padding += padded - total;
  // One character over, or more than two = in the last group, is no Base64.
  if (end % 4 == 1 || padding > 2 || (end + padding) % 4 != 0) return false;
  bytes.reserve(end / 4 * 3 + 2);
  std::uint32_t group = 0;
  int held = 0;
  for (std::size_t i = 0; i < end; ++i) {
    const int s = Sextet(text[i]);
    if (s < 0) return false;
    group = (group << 6) | static_cast<std::uint32_t>(s);
    // Four sextets fill 24 bits; the casts keep the low eight of each shift. Clearing the group
    // keeps old bits out of the next one and out of the leftover checks.
    if (++held == 4) {
      bytes.push_back(static_cast<std::uint8_t>(group >> 16));
      bytes.push_back(static_cast<std::uint8_t>(group >> 8));
      bytes.push_back(static_cast<std::uint8_t>(group));
      group = 0;
      held = 0;
    }
  }
  if (held == 2) {
    // The last four bits must be zero in a canonical encoding of one byte.
    if (group & 0xF) return false;
    // Two sextets hold 12 bits, of which the top eight are the byte: "QQ" is 0x410 and gives 0x41,
    // while "QR" is 0x411 and was refused above.
    bytes.push_back(static_cast<std::uint8_t>(group >> 4));
  } else if (held == 3) {
    // Three sextets hold 18 bits, two bytes and two spare bits that must be zero. A single
    // leftover can't occur, as the length check refused it.
    if (group & 0x3) return false;
    bytes.push_back(static_cast<std::uint8_t>(group >> 10));
    bytes.push_back(static_cast<std::uint8_t>(group >> 2));
  }
  return true;
}

bool Base64Type::Parse(std::u16string_view text, Value& result,
                       std::optional<std::u16string>& problem) const {
  text = StripSpace(text);
  if (text.empty()) {
    problem = u"it is empty";
    return false;
  }
  // Looking at the characters first lets a wrong one get its own message. An = in the middle
  // passes here and fails in Bytes.
  for (char16_t c : text) {
    if (Sextet(c) < 0 && c != u'=') {
      problem = u"it can only use letters, digits, + / - _ and =";
      return false;
    }
  }
  std::vector<std::uint8_t> bytes;
  if (!Bytes(text, bytes)) {
    problem = u"it isn't complete base64 (check its length and = padding)";
    return false;
  }
  result = NativeText::Make(u"base64", std::u16string(text));
  return true;
}

// Compares decoded bytes, so "QQ" and "QQ==" are equal. A value that doesn't decode equals
// nothing, not even itself.
const Equality& Base64Type::GetEquality() const {
  static const Equality kBytes{u"value", [](const Value& left, const Value& right) {
                                 std::vector<std::uint8_t> a, b;
                                 return TryDecodeBytes(left, a) && TryDecodeBytes(right, b) &&
                                        a == b;
                               }};
  return kBytes;
}

void Base64Type::DeclareMembers(NativeMembers& members) const {
  members.Method(u"decode", u"", u"The text it holds (read as UTF-8).", u"string", &Decode)
      .Examples(u"base64->decode",
                u"<let name=\"x\" type=\"base64\" value=\"'aGVsbG8gd29ybGQ='\" />\n"
                u"<echo>{ $x->decode() }</echo>")
      .Field(u"bytes", u"number", u"How many bytes it holds.", &ByteCount)
      .Examples(u"base64.bytes",
                u"<let name=\"x\" type=\"base64\" value=\"'aGVsbG8gd29ybGQ='\" />\n"
                u"<echo>{ $x.bytes }</echo>");
}

Value Base64Type::EncodeBytes(const std::vector<std::uint8_t>& bytes) {
  std::u16string text;
  // Exact length with padding: 5 bytes give (5 + 2) / 3 * 4 = 8 characters.
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t g = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    text += kAlphabet[g >> 18];
    text += kAlphabet[(g >> 12) & 63];
    text += kAlphabet[(g >> 6) & 63];
    text += kAlphabet[g & 63];
  }
  // One or two bytes left over are shifted to the top of the 24 bits, leaving zeros below as Bytes
  // demands: 0x41 becomes sextets 16 and 16, written "QQ==".
  if (bytes.size() - i == 1) {
    const std::uint32_t g = bytes[i] << 16;
    text += kAlphabet[g >> 18];
    text += kAlphabet[(g >> 12) & 63];
    text += u"==";
  } else if (bytes.size() - i == 2) {
    const std::uint32_t g = (bytes[i] << 16) | (bytes[i + 1] << 8);
    text += kAlphabet[g >> 18];
    text += kAlphabet[(g >> 12) & 63];
    text += kAlphabet[(g >> 6) & 63];
    text += u'=';
  }
  return NativeText::Make(u"base64", std::move(text));
}

bool Base64Type::TryDecodeBytes(const Value& value, std::vector<std::uint8_t>& bytes) {
  const Value& v = Values::Unwrap(value);
  HeapObject* object = v.Object();
  auto* native = object && !v.IsText() ? dynamic_cast<NativeText*>(object) : nullptr;
  // The type name is compared as well because NativeText carries its type as a name, so the class
  // alone doesn't prove a base64 value.
  if (!native || native->TypeName() != u"base64") {
    bytes.clear();
    return false;
  }
  return Bytes(native->Text(), bytes);
}

}  // namespace Wendril::Core
