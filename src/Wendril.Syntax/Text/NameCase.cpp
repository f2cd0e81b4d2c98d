/*
 * Splits a name in Words, then recases the words and joins them, so that the styles differ only in
 * those last two steps. Words keeps the original capitals, because Title needs them to recognise
 * an acronym. A name without letters or digits gives no words, and so an empty result, apart from
 * the underscores Snake keeps.
 */
#include "Wendril.Syntax/Text/NameCase.h"

#include <unicode/utf16.h>

#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Syntax::NameCase {

namespace {

using CharClass::IsLower;
using CharClass::IsUpper;

// Lower-cases the whole word, then puts its upper-cased first character over the start: HTTP gives
// Http. The length replaced is counted in the original word, so this relies on lower-casing to
// keep the first character's length.
std::u16string Capitalised(std::u16string_view word) {
  std::u16string out = TextCase::ToLowerInvariant(word);
  if (out.empty()) return out;
  // The first character is one code point, so a surrogate pair maps whole.
  const size_t first = U16_IS_LEAD(word[0]) && word.size() > 1 && U16_IS_TRAIL(word[1]) ? 2 : 1;
  out.replace(0, first, TextCase::ToUpperInvariant(word.substr(0, first)));
  return out;
}

std::u16string Joined(const std::vector<std::u16string>& words, std::u16string_view separator) {
  std::u16string out;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += separator;
    out += words[i];
  }
  return out;
}

}  // namespace

std::vector<std::u16string> Words(std::u16string_view name) {
  std::vector<std::u16string> words;
  std::u16string word;
  for (size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (!CharClass::IsLetter(c) && !CharClass::IsDigit(c)) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
      continue;
    }
    // Only a capital can split a running word, so foo2bar stays one. In HTTPServer the S follows a
    // capital and stands before a lower-case e, so HTTP is pushed and S opens the next word; the P
    // before it has no lower-case letter next and stays.
    if (!word.empty() && IsUpper(c)) {
      const bool after_upper = IsUpper(word.back());
      // fooBar and v2X split before the capital; HTTPServer splits before
      // the capital that starts a lower-case run.
      const bool acronym_ends = after_upper && i + 1 < name.size() && IsLower(name[i + 1]);
      if (!after_upper || acronym_ends) {
        words.push_back(std::move(word));
        word.clear();
      }
    }
    word += c;
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

std::u16string Snake(std::u16string_view name) {
  // Counted here because Words drops them: __fooBar gives __foo_bar. A trailing underscore is not
  // kept.
  size_t underscores = 0;
  while (underscores < name.size() && name[underscores] == u'_') ++underscores;
  std::vector<std::u16string> words = Words(name);
  for (auto& word : words) word = TextCase::ToLowerInvariant(word);
  return std::u16string(underscores, u'_') + Joined(words, u"_");
}

std::u16string Kebab(std::u16string_view name) {
  std::vector<std::u16string> words = Words(name);
  for (auto& word : words) word = TextCase::ToLowerInvariant(word);
  return Joined(words, u"-");
}

std::u16string Pascal(std::u16string_view name) {
  std::vector<std::u16string> words = Words(name);
  for (auto& word : words) word = Capitalised(word);
  return Joined(words, u"");
}

std::u16string Camel(std::u16string_view name) {
  std::vector<std::u16string> words = Words(name);
  for (size_t i = 0; i < words.size(); ++i) {
    // Only the first word is lower-cased throughout, even an acronym: HTTPServer gives httpServer.
    words[i] = i == 0 ? TextCase::ToLowerInvariant(words[i]) : Capitalised(words[i]);
  }
  return Joined(words, u"");
}

std::u16string Title(std::u16string_view name) {
  std::vector<std::u16string> words = Words(name);
  for (auto& word : words) {
    // Holds until a letter that is no capital turns up. Digits do not count against it, so HTTP2
    // stays as it is.
    bool acronym = word.size() >= 2;
    for (char16_t c : word) {
      if (CharClass::IsLetter(c) && !IsUpper(c)) acronym = false;
    }
    if (!acronym) word = Capitalised(word);
  }
  return Joined(words, u" ");
}

}  // namespace Wendril::Syntax::NameCase
