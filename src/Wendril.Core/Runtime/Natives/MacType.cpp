/*
 * Reads a hardware address by dropping separators, lowering the hex digits and regrouping them in
 * pairs, so the accepted spellings of one address all give the same text.
 */
#include "Wendril.Core/Runtime/Natives/MacType.h"

namespace Wendril::Core {

namespace {

bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0xA0; }

}  // namespace

bool MacType::Parse(std::u16string_view text, Value& result,
                    std::optional<std::u16string>& problem) const {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  std::u16string digits;
  bool ok = true;
  // Separators are skipped wherever they stand: 001A.2B3C.4D5E and 00-1a-2b-3c-4d-5e both leave
  // 001a2b3c4d5e, while a space inside fails as a non-digit.
  for (char16_t c : text) {
    if (c == u'-' || c == u'.' || c == u':') continue;
    if (c >= u'A' && c <= u'F') c = c - u'A' + u'a';
    ok = ok && ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'));
    digits.push_back(c);
  }
  if (!ok || digits.size() != 12) {
    problem = u"it needs 12 hex digits, as in 00:1a:2b:3c:4d:5e";
    return false;
  }
  std::u16string canonical;
  for (std::size_t i = 0; i < 12; i += 2) {
    if (i) canonical += u':';
    canonical.append(digits, i, 2);
  }
  result = NativeText::Make(u"mac", std::move(canonical));
  return true;
}

}  // namespace Wendril::Core
