/*
 * Checks a binding name character by character before placing it in a form address: "note_1" gives
 * "/_forms/note_1", while "1note", "a/b" and an empty name throw.
 */
#include "Wendril.Web/Pages/ModelFormPath.h"

#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Web/Pages/PageException.h"

namespace Wendril::Web {

using Syntax::CharClass::IsDigit;
using Syntax::CharClass::IsLetter;

std::u16string ModelFormPath::For(std::u16string_view binding) {
  bool ok = !binding.empty() && (IsLetter(binding[0]) || binding[0] == u'_');
  for (char16_t c : binding) ok = ok && (IsLetter(c) || IsDigit(c) || c == u'_');
  if (!ok) throw PageException(u"A model form binding name uses letters, numbers and underscores.");
  return u"/_forms/" + std::u16string(binding);
}

}  // namespace Wendril::Web
