// Small text helpers of the project file reader: trimming, joining and
// splitting. Letter case goes through Syntax::TextCase, so every section
// reader compares keys and names the same way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Core::ProjectText {

std::u16string Trim(std::u16string_view text);
bool IsBlank(std::u16string_view text);
std::u16string Join(const std::vector<std::u16string>& parts, std::u16string_view separator);
std::u16string Replace(std::u16string_view text, char16_t from, char16_t to);
// Splits on one separator, keeping empty parts.
std::vector<std::u16string> Split(std::u16string_view text, char16_t separator);

// UTF-8 at the edges (paths, environment, ICU-free callers).
std::u16string FromUtf8(std::string_view bytes);
std::string ToUtf8(std::u16string_view text);

}  // namespace Wendril::Core::ProjectText
