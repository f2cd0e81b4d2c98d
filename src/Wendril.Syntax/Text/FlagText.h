// Yes/no words as people write them in attributes, settings and prompts:
// true, yes, y, on, 1 and false, no, n, off, 0 (case ignored).
#pragma once

#include <optional>
#include <string_view>

namespace Wendril::Syntax::FlagText {

// True or false for a yes/no word; nothing for any other text. Empty text
// and no text read as false.
std::optional<bool> Read(std::optional<std::u16string_view> text);
// A text that is given, not blank, and reads as false.
bool IsNo(std::optional<std::u16string_view> text);

}  // namespace Wendril::Syntax::FlagText
