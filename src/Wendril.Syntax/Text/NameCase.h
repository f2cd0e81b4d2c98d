// Name case conversion: a name split into words (fooBar, foo_bar, HTTPServer)
// and joined again in snake, kebab, Pascal, camel or title case. Used by the
// formatter, the checker's naming rules and generated code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Syntax::NameCase {

// HTTPServerError gives HTTP, Server, Error; characters other than letters
// and digits end a word and are dropped.
std::vector<std::u16string> Words(std::u16string_view name);
// The name's leading "_"s, then the words lower-cased, joined by "_".
std::u16string Snake(std::u16string_view name);
std::u16string Kebab(std::u16string_view name);
std::u16string Pascal(std::u16string_view name);
std::u16string Camel(std::u16string_view name);
// Words capitalised and joined by blanks; an all-capitals word of two or
// more characters (an acronym) stays as it is.
std::u16string Title(std::u16string_view name);

}  // namespace Wendril::Syntax::NameCase
