/*
 * Decides from the first characters at an offset whether a literal value starts there, looking
 * further ahead for a minus sign and for the three literal words.
 */
#include "Wendril.Syntax/Code/TypeBody.h"

#include <array>

#include "Wendril.Syntax/Text/CharClass.h"

namespace Wendril::Syntax {

bool TypeBody::ValueAt(std::u16string_view text, int32_t offset) {
  const auto n = static_cast<int32_t>(text.size());
  if (offset < 0 || offset >= n) return false;
  const char16_t c = text[offset];
  if (CharClass::IsDigit(c)) return true;
  if (c == u'-') return offset + 1 < n && CharClass::IsDigit(text[offset + 1]);
  switch (c) {
    case u'"':
    case u'$':
    case u'\'':
    case u'/':
    case u'[':
    case u'`':
    case u'{':
      return true;
  }
  static constexpr std::array<std::u16string_view, 3> kWords = {u"true", u"false", u"null"};
  for (auto word : kWords) {
    // The word must be whole, with a line end, slash, semicolon or closing brace after any blanks:
    // "true // on" counts, while "trueish" and "null, 1" do not.
    if (text.substr(offset).starts_with(word)) {
      int32_t i = offset + static_cast<int32_t>(word.size());
      if (i < n && (CharClass::IsLetter(text[i]) || CharClass::IsDigit(text[i]) || text[i] == u'_'))
        return false;
      while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
      return i >= n || text[i] == u'\n' || text[i] == u'\r' || text[i] == u'/' || text[i] == u';' ||
             text[i] == u'}';
    }
  }
  return false;
}

}  // namespace Wendril::Syntax
