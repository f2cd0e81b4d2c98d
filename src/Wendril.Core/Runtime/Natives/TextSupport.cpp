#include "Wendril.Core/Runtime/Natives/TextSupport.h"

#include <memory>

#include <unicode/uchar.h>
#include <unicode/uidna.h>
#include <unicode/utf16.h>

#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core::NativeTextSupport {

namespace {

struct IdnaCloser {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// One converter for the process: ICU's UTS 46 object is immutable and safe to
// share between threads.
const UIDNA* Idna() {
  static const std::unique_ptr<UIDNA, IdnaCloser> idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* made =
        uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE, &status);
    return std::unique_ptr<UIDNA, IdnaCloser>(U_SUCCESS(status) ? made : nullptr);
  }();
  return idna.get();
}

std::optional<std::u16string> Convert(std::u16string_view name, bool to_ascii) {
  const UIDNA* idna = Idna();
  if (!idna || name.size() > 4096) return std::nullopt;
  std::u16string out(name.size() * 4 + 64, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  auto convert = to_ascii ? &uidna_nameToASCII : &uidna_nameToUnicode;
  int32_t length = convert(idna, name.data(), static_cast<int32_t>(name.size()), out.data(),
                           static_cast<int32_t>(out.size()), &info, &status);
  if (U_FAILURE(status) || info.errors != 0) return std::nullopt;
  out.resize(static_cast<std::size_t>(length));
  return out;
}

int Hex(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

bool IsWhite(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsWhite(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhite(text.back())) text.remove_suffix(1);
  return text;
}

bool HasWhite(std::u16string_view text) {
  for (char16_t c : text) {
    if (IsWhite(c)) return true;
  }
  return false;
}

std::u16string AsciiLower(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return out;
}

std::u16string Lower(std::u16string_view text) { return Syntax::TextCase::ToLowerInvariant(text); }

std::optional<std::u16string> ToAscii(std::u16string_view name) { return Convert(name, true); }

std::optional<std::u16string> ToUnicode(std::u16string_view name) { return Convert(name, false); }

std::u16string PercentEncode(std::u16string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::u16string out;
  for (unsigned char b : Syntax::Utf8::Encode(text)) {
    bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                 b == '-' || b == '.' || b == '_' || b == '~';
    if (plain) {
      out.push_back(static_cast<char16_t>(b));
    } else {
      out.push_back(u'%');
      out.push_back(static_cast<char16_t>(kDigits[b >> 4]));
      out.push_back(static_cast<char16_t>(kDigits[b & 15]));
    }
  }
  return out;
}

std::u16string PercentDecode(std::u16string_view text, bool plus_is_space) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'%' && i + 2 < text.size() && Hex(text[i + 1]) >= 0 && Hex(text[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(Hex(text[i + 1]) * 16 + Hex(text[i + 2])));
      i += 2;
    } else if (c == u'+' && plus_is_space) {
      bytes.push_back(' ');
    } else {
      bool pair = U16_IS_LEAD(c) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1]);
      bytes += Syntax::Utf8::Encode(text.substr(i, pair ? 2 : 1));
      if (pair) ++i;
    }
  }
  return Syntax::Utf8::Decode(bytes);
}

}  // namespace Wendril::Core::NativeTextSupport
