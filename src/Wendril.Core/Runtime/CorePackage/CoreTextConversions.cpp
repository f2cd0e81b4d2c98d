// Text methods that convert: title case, URL percent-encoding, yes/no words, Base64,
// digests and Unicode normalisation. Bytes are the text's UTF-8.
#include <openssl/evp.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/CorePackage/MethodSupport.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/FlagText.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using namespace Methods;

// Handlers take the receiver's UTF-16 text through View and return a new Value, a Boolean from
// ToBool and text from the others. Those that work on bytes encode to UTF-8 first, and the two
// decoders check their input before turning bytes back into text. Refused input ends in a
// WendrilException, except that UrlDecode keeps what it can't decode as written.
// RegisterTextConversions ties the handlers to their method names.
std::u16string_view View(const Value& receiver) { return Values::Unwrap(receiver).TextView(); }

// Writes one code point as UTF-16, splitting those from 0x10000 up into a surrogate pair: 0x1F600
// leaves 0xF600, whose upper bits give 0xD83D and low ten bits 0xDE00.
void AppendPoint(char32_t c, std::u16string& out) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  }
}

Value Title(const Value& receiver, CallContext&) {
  // Lowering the whole text first leaves only the word starts to change, so "hELLO" becomes
  // "Hello".
  const std::u16string lower = Syntax::TextCase::ToLowerInvariant(View(receiver));
  std::u16string out;
  out.reserve(lower.size());
  bool in_word = false;
  for (std::size_t i = 0; i < lower.size();) {
    char32_t c = lower[i];
    std::size_t width = 1;
    // A surrogate pair is joined so that the letter tests see the real character. A surrogate
    // without its partner goes through as one unit.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < lower.size() && lower[i + 1] >= 0xDC00 &&
        lower[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (lower[i + 1] - 0xDC00);
      width = 2;
    }
    if (u_isalpha(static_cast<UChar32>(c))) {
      AppendPoint(in_word ? c : static_cast<char32_t>(u_totitle(static_cast<UChar32>(c))), out);
      in_word = true;
    } else {
      const std::int8_t type = u_charType(static_cast<UChar32>(c));
      const bool inside = type == U_DECIMAL_DIGIT_NUMBER || type == U_NON_SPACING_MARK ||
                          type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK ||
                          c == u'\'' || c == 0x2019;
      // Digits, marks and apostrophes continue a word but can't start one, so "it's" gives "It's"
      // and not "It'S".
      in_word = in_word && inside;
      AppendPoint(c, out);
    }
    i += width;
  }
  return Value::Text(out);
}

Value UrlEncode(const Value& receiver, CallContext&) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::string bytes = Syntax::Utf8::Encode(View(receiver));
  std::u16string out;
  out.reserve(bytes.size());
  // Bytes are read unsigned so that b >> 4 stays within 0 to 15 from 0x80 up. "é" is C3 A9 and
  // gives %C3%A9; a space gives %20, not a plus sign.
  for (unsigned char b : bytes) {
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
        b == '_' || b == '.' || b == '~') {
      out += static_cast<char16_t>(b);
    } else {
      out += u'%';
      out += static_cast<char16_t>(kHex[b >> 4]);
      out += static_cast<char16_t>(kHex[b & 15]);
    }
  }
  return Value::Text(out);
}

// Setting bit 0x20 folds 'A' to 'F' onto 'a' to 'f', so both cases of F give 15. Other characters
// give -1, which tells UrlDecode that a % starts no escape.
int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if ((c | 0x20) >= u'a' && (c | 0x20) <= u'f') return (c | 0x20) - u'a' + 10;
  return -1;
}

// The length of the valid UTF-8 sequence at the start of `bytes`, or 0.
std::size_t ValidSequence(const std::vector<unsigned char>& bytes, std::size_t at) {
  const unsigned char b = bytes[at];
  std::size_t length;
  char32_t point;
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    point = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    point = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    point = b & 0x07;
  } else {
    return 0;
  }
  if (at + length > bytes.size()) return 0;
  // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
  for (std::size_t i = 1; i < length; ++i) {
    if ((bytes[at + i] & 0xC0) != 0x80) return 0;
    point = (point << 6) | (bytes[at + i] & 0x3F);
  }
  // Refuses overlong forms, surrogates and points past 0x10FFFF, which the bit pattern alone lets
  // through.
  if ((length == 3 && (point < 0x800 || (point >= 0xD800 && point <= 0xDFFF))) ||
      (length == 4 && (point < 0x10000 || point > 0x10FFFF))) {
    return 0;
  }
  return length;
}

Value UrlDecode(const Value& receiver, CallContext&) {
  const std::u16string_view text = View(receiver);
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    // A run of %XX escapes, decoded sequence by sequence.
    std::vector<unsigned char> bytes;
    std::size_t j = i;
    // One character may span several escapes, so the whole run is collected before decoding. The
    // length test makes sure both digits exist; a text ending in "%4" is copied as it stands.
    while (j + 2 < text.size() && text[j] == u'%' && HexValue(text[j + 1]) >= 0 &&
           HexValue(text[j + 2]) >= 0) {
      bytes.push_back(
          static_cast<unsigned char>(HexValue(text[j + 1]) * 16 + HexValue(text[j + 2])));
      j += 3;
    }
    if (bytes.empty()) {
      out += text[i++];
      continue;
    }
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t length = ValidSequence(bytes, at);
      if (length == 0) {
        // Each byte came from three characters, so at * 3 finds its escape, which keeps its own
        // letter case. Moving on by one byte lets later ones decode: "%FF%41" gives "%FFA".
        out.append(text.substr(i + at * 3, 3));
        ++at;
        continue;
      }
      out += Syntax::Utf8::Decode(
          std::string_view(reinterpret_cast<const char*>(bytes.data() + at), length));
      at += length;
    }
    i = j;
  }
  return Value::Text(out);
}

Value ToBool(const Value& receiver, CallContext&) {
  const std::u16string_view text = View(receiver);
  // Empty text is refused even if FlagText reads a flag from it.
  if (auto flag = Syntax::FlagText::Read(text); flag && !text.empty()) return Value::Boolean(*flag);
  throw WendrilException(u"'" + std::u16string(text) + u"' is not a true/false value.", u"Type");
}

Value ToBase64(const Value& receiver, CallContext& context) {
  const std::string bytes = Syntax::Utf8::Encode(View(receiver));
  // Each started group of three bytes takes four characters, and EVP_EncodeBlock adds a closing
  // zero byte: five bytes need 8 + 1. The resize drops that zero.
  std::string encoded(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<int>(bytes.size()));
  encoded.resize(static_cast<std::size_t>(length));
  // The URL form has no padding and replaces the two characters that have a meaning in URLs: "a"
  // gives "YQ" instead of "YQ==".
  if (Flag(context, 0, u"url")) {
    while (!encoded.empty() && encoded.back() == '=') encoded.pop_back();
    for (char& c : encoded) c = c == '+' ? '-' : c == '/' ? '_' : c;
  }
  return Value::Text(Syntax::Utf8::Decode(encoded));
}

Value FromBase64(const Value& receiver, CallContext&) {
  std::string text;
  bool allowed = true;
  for (char16_t c : View(receiver)) {
    // Blanks and line breaks are skipped so that wrapped Base64 can be read. A forbidden character
    // only clears the flag; the error comes after the loop.
    if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') continue;
    allowed = allowed && ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                          (c >= u'0' && c <= u'9') || c == u'+' || c == u'/' || c == u'=');
    text += static_cast<char>(c);
  }
  std::size_t padding = 0;
  while (padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  // Padding only at the end, at most two, and whole groups of four.
  const bool valid =
      allowed && text.size() % 4 == 0 && padding <= 2 && text.find('=') >= text.size() - padding;
  if (!valid) {
    throw WendrilException(u"The text is not valid Base64.", u"Format");
  }
  std::string bytes(text.size() / 4 * 3 + 1, '\0');
  const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                     reinterpret_cast<const unsigned char*>(text.data()),
                                     static_cast<int>(text.size()));
  if (length < 0) throw WendrilException(u"The text is not valid Base64.", u"Format");
  // EVP_DecodeBlock counts padding as zero bytes, so they are cut off here: "TWE=" decodes to 3
  // bytes, less 1, which leaves "Ma".
  bytes.resize(static_cast<std::size_t>(length) - padding);
  return Value::Text(Syntax::Utf8::Decode(bytes));
}

// Hashes the UTF-8 bytes and writes two lower-case hex digits for each digest byte, so MD5 gives
// 32 characters and SHA-256 gives 64.
Value Digest(const Value& receiver, const EVP_MD* kind) {
  const std::string bytes = Syntax::Utf8::Encode(View(receiver));
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, kind, nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::u16string out;
  for (unsigned int i = 0; i < length; ++i) {
    out += static_cast<char16_t>(kHex[digest[i] >> 4]);
    out += static_cast<char16_t>(kHex[digest[i] & 15]);
  }
  return Value::Text(out);
}
Value Md5(const Value& r, CallContext&) { return Digest(r, EVP_md5()); }
Value Sha256(const Value& r, CallContext&) { return Digest(r, EVP_sha256()); }

// NFC is the form when none is given. The normalizers are ICU's shared instances and must not be
// deleted. A name that matches no form leaves the pointer null, which raises the error below.
Value NormalizeUnicode(const Value& receiver, CallContext& context) {
  const Value* form_arg = Arg(context, 0, u"form");
  const std::u16string form = form_arg ? Values::ToStr(*form_arg) : u"NFC";
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = nullptr;
  if (form == u"NFC") normalizer = icu::Normalizer2::getNFCInstance(status);
  if (form == u"NFD") normalizer = icu::Normalizer2::getNFDInstance(status);
  if (form == u"NFKC") normalizer = icu::Normalizer2::getNFKCInstance(status);
  if (form == u"NFKD") normalizer = icu::Normalizer2::getNFKDInstance(status);
  if (!normalizer || U_FAILURE(status)) {
    throw WendrilException(u"Unicode normalization needs NFC, NFD, NFKC, or NFKD.", u"Argument");
  }
  const std::u16string_view text = View(receiver);
  // This constructor aliases the text's buffer without copying it, and false says that no closing
  // zero follows, so the buffer must outlive source.
  const icu::UnicodeString source(false, reinterpret_cast<const UChar*>(text.data()),
                                  static_cast<std::int32_t>(text.size()));
  const icu::UnicodeString result = normalizer->normalize(source, status);
  if (U_FAILURE(status)) return Value::Text(text);
  return Value::Text(std::u16string_view(reinterpret_cast<const char16_t*>(result.getBuffer()),
                                         static_cast<std::size_t>(result.length())));
}

}  // namespace

// The argument names form and url are also the ones the handlers ask for, so a rename must change
// both places.
void CorePackage::RegisterTextConversions(PackageBuilder& builder) {
  // Only the exact upper-case spelling is a form: the handler refuses the rest.
  builder.Method(u"string", u"normalize_unicode", NormalizeUnicode, u"form?: NFC|NFD|NFKC|NFKD")
      .KeepsArgumentsAsGiven = true;
  builder.Method(u"string", u"title", Title, u"");
  builder.Method(u"string", u"url_encode", UrlEncode, u"");
  builder.Method(u"string", u"url_decode", UrlDecode, u"");
  builder.Method(u"string", u"to_bool", ToBool, u"");
  builder.Method(u"string", u"to_base64", ToBase64, u"url?: bool");
  builder.Method(u"string", u"from_base64", FromBase64, u"");
  builder.Method(u"string", u"md5", Md5, u"");
  builder.Method(u"string", u"sha256", Sha256, u"");
}

}  // namespace Wendril::Core
