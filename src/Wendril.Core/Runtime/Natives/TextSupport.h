// Small text helpers the readers of the network, people and money types
// share: white-space trimming by Unicode's White_Space property, ASCII case
// and the IDNA (UTS 46) conversions of domain names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Wendril::Core::NativeTextSupport {

bool IsWhite(char32_t c);
// Without white space at both ends.
std::u16string_view Trim(std::u16string_view text);
bool HasWhite(std::u16string_view text);
std::u16string AsciiLower(std::u16string_view text);
// Invariant per-code-point lower case.
std::u16string Lower(std::u16string_view text);
// IDNA ToASCII / ToUnicode with non-transitional processing and without the
// STD3 ASCII rules; none when the conversion refuses the name.
std::optional<std::u16string> ToAscii(std::u16string_view name);
std::optional<std::u16string> ToUnicode(std::u16string_view name);
// "%" and two upper-case hex digits for every UTF-8 byte outside the
// unreserved characters of RFC 3986.
std::u16string PercentEncode(std::u16string_view text);
// %XX escapes decoded as UTF-8; with `plus_is_space`, "+" reads as a space.
std::u16string PercentDecode(std::u16string_view text, bool plus_is_space);

}  // namespace Wendril::Core::NativeTextSupport
