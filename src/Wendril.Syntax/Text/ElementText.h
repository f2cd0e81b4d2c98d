// Tidying the text inside an element: blank lines around it dropped, the
// first line trimmed and the shared indentation of the others removed, so a
// text indented with the markup around it reads as written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Wendril::Syntax::ElementText {

std::u16string Tidy(std::optional<std::u16string_view> text);

}  // namespace Wendril::Syntax::ElementText
