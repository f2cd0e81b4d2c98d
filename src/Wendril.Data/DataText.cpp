/*
 * Turns values and UTF-16 text into the plain forms the data layer works with, passing through
 * UTF-8 only to format numbers and to hash. Field builds on Entry and Trim, and no function keeps
 * state between calls.
 */
#include "Wendril.Data/DataText.h"

#include <openssl/evp.h>

#include "Wendril.Core/Runtime/Services/ConfigLoader.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Data::DataText {

namespace {
bool Blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
}  // namespace

// Each loop tests for empty first, because front() and back() are undefined on an empty view;
// all-blank text ends as "".
std::u16string Trim(std::u16string_view text) {
  while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
  return std::u16string(text);
}

std::u16string Number(std::int64_t n) { return Syntax::Utf8::Decode(std::to_string(n)); }

Core::Value Entry(const Core::Value& map, std::u16string_view name) {
  if (!map.IsMap()) return Core::Value();
  const Core::Value key = Core::ConfigLoader::FindKey(map, name);
  // A key that isn't text counts as no match.
  if (!key.IsText()) return Core::Value();
  return map.As<Core::MapObject>()->Get(key.TextView());
}

std::optional<std::u16string> Field(const Core::Value& map, std::u16string_view name) {
  const Core::Value value = Entry(map, name);
  // Null is tested before ToStr, so it never becomes text.
  if (value.IsNull()) return std::nullopt;
  std::u16string text = Trim(Core::Values::ToStr(value));
  if (text.empty()) return std::nullopt;
  return text;
}

bool IsName(std::u16string_view name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
    // Digits pass only after the first position: "a1" is a name, "1a" fails at i = 0.
    if (!letter && (i == 0 || c < u'0' || c > u'9')) return false;
  }
  return true;
}

std::u16string Sha256(std::u16string_view text) {
  const std::string bytes = Syntax::Utf8::Encode(text);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  std::u16string out;
  for (unsigned int i = 0; i < length; ++i) {
    // High four bits first, so byte 0x0A gives "0a" and 32 bytes give 64 characters.
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

}  // namespace Wendril::Data::DataText
