/*
 * Looks up which attribute an unnamed first argument fills; a missing element counts as an empty
 * name and gives none.
 */
#include "Wendril.Syntax/Code/CodeArguments.h"

namespace Wendril::Syntax {

std::optional<std::u16string_view> CodeArguments::Positional(
    std::optional<std::u16string_view> element) {
  std::u16string_view name = element.value_or(u"");
  if (name.starts_with(u"Wendril.")) name.remove_prefix(8);
  if (name == u"expect") return u"value";
  return std::nullopt;
}

}  // namespace Wendril::Syntax
