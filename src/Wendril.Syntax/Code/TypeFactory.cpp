/*
 * Builds the message for a retired variants list, showing the listed names inside a factory line,
 * without their outer brackets.
 */
#include "Wendril.Syntax/Code/TypeFactory.h"

#include "Wendril.Syntax/Text/CharClass.h"

namespace Wendril::Syntax {

namespace {

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && CharClass::IsWhiteSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && CharClass::IsWhiteSpace(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::u16string TypeFactory::VariantsRetired(std::u16string_view written) {
  std::u16string_view list = Trim(written);
  if (list.starts_with(u"[")) list.remove_prefix(1);
  if (list.ends_with(u"]")) list.remove_suffix(1);
  list = Trim(list);
  // A list with nothing in it, such as "[ ]", would leave the sample line without names, so two
  // fixed ones fill in.
  if (list.empty()) list = u"NumberEntry, MultiplierEntry";
  std::u16string m =
      u"variants was replaced by factory: write factory(value) => try each $value |> ";
  m.append(list).append(u".");
  return m;
}

}  // namespace Wendril::Syntax
