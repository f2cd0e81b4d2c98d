/*
 * Reads yes/no words after trimming and lower-casing, keeping "not such a word" apart from false.
 */
#include "Wendril.Syntax/Text/FlagText.h"

#include <string>

#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Syntax::FlagText {

std::optional<bool> Read(std::optional<std::u16string_view> text) {
  const std::u16string word =
      TextCase::ToLowerInvariant(Trimming::Trim(text.value_or(std::u16string_view())));
  if (word == u"true" || word == u"yes" || word == u"y" || word == u"on" || word == u"1") {
    return true;
  }
  // Blank text is empty once trimmed, so it lands here too.
  if (word.empty() || word == u"false" || word == u"no" || word == u"n" || word == u"off" ||
      word == u"0") {
    return false;
  }
  return std::nullopt;
}

bool IsNo(std::optional<std::u16string_view> text) {
  if (!text || Trimming::IsWhiteSpaceOnly(*text)) return false;
  // An empty optional doesn't equal false, so a text such as "maybe" gives false here.
  return Read(text) == false;
}

}  // namespace Wendril::Syntax::FlagText
