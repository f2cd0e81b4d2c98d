#include "Wendril.Syntax/Text/FlagText.h"

#include <string>

#include <unicode/uchar.h>

#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Syntax::FlagText {

std::optional<bool> Read(std::optional<std::u16string_view> text) {
  std::u16string word(Trimming::Trim(text.value_or(std::u16string_view())));
  for (char16_t& c : word) c = static_cast<char16_t>(u_tolower(c));
  if (word == u"true" || word == u"yes" || word == u"y" || word == u"on" || word == u"1") {
    return true;
  }
  if (word.empty() || word == u"false" || word == u"no" || word == u"n" || word == u"off" ||
      word == u"0") {
    return false;
  }
  return std::nullopt;
}

bool IsNo(std::optional<std::u16string_view> text) {
  if (!text || Trimming::IsWhiteSpaceOnly(*text)) return false;
  return Read(text) == false;
}

}  // namespace Wendril::Syntax::FlagText
