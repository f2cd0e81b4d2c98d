/*
 * Reads word unions into their words and writes words back as a union. Words splits the text at
 * top-level bars and takes each piece as a quoted or a bare word; one unfit piece rejects the
 * whole text. ListWords strips the list form and passes the inside to Words, while Write adds the
 * quotes that Words needs to read a word back.
 */
#include "Wendril.Syntax/Metadata/WordUnion.h"

#include "Wendril.Syntax/Metadata/WType.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/TopLevel.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Syntax {

std::optional<std::vector<std::u16string>> WordUnion::Words(std::u16string_view text) {
  std::u16string_view trimmed = Trimming::Trim(text);
  if (trimmed.empty() || trimmed.find(u'|') == std::u16string_view::npos) return std::nullopt;
  std::vector<TopLevel::Part> parts = TopLevel::Parts(trimmed, u'|');
  if (parts.size() < 2) return std::nullopt;
  std::vector<std::u16string> words;
  words.reserve(parts.size());
  for (const TopLevel::Part& part : parts) {
    std::u16string_view piece = Trimming::Trim(part.Text);
    // Quotes are tried first, so a built-in name can serve as a word: 'int'|b gives int and b, but
    // int|b is rejected below.
    if (std::optional<std::u16string> quoted = QuotedWord(piece)) {
      words.push_back(std::move(*quoted));
      continue;
    }
    if (!IsWord(piece) || WType::IsBuiltInName(piece)) return std::nullopt;
    words.emplace_back(piece);
  }
  return words;
}

std::optional<std::vector<std::u16string>> WordUnion::ListWords(std::u16string_view text) {
  std::u16string_view trimmed = Trimming::Trim(text);
  if (trimmed.size() < 4 || trimmed.front() != u'(' || !trimmed.ends_with(u")[]"))
    return std::nullopt;
  // Four characters go, the "(" and the ")[]": "(a|b)[]" has seven, which leaves the three of
  // "a|b".
  return Words(trimmed.substr(1, trimmed.size() - 4));
}

std::u16string WordUnion::Write(const std::vector<std::u16string>& words) {
  std::u16string out;
  for (const std::u16string& word : words) {
    if (!out.empty()) out += u'|';
    // A bare built-in name would make Words reject the union, so it is quoted like a text that
    // isn't a word.
    if (!IsWord(word) || WType::IsBuiltInName(word))
      out += u"'" + word + u"'";
    else
      out += word;
  }
  return out;
}

bool WordUnion::IsWord(std::u16string_view text) {
  if (text.empty()) return false;
  char16_t first = text[0];
  // A hyphen may follow but not lead: "2-col" is a word, "-col" is not.
  if (!CharClass::IsLetter(first) && first != u'_' && !CharClass::IsAsciiDigit(first)) return false;
  for (char16_t c : text)
    if (!CharClass::IsLetter(c) && !CharClass::IsAsciiDigit(c) && c != u'_' && c != u'-')
      return false;
  return true;
}

std::optional<std::u16string> WordUnion::QuotedWord(std::u16string_view text) {
  std::u16string_view t = Trimming::Trim(text);
  // Two characters could only be a pair of quotes around nothing, and an empty word isn't allowed.
  if (t.size() <= 2) return std::nullopt;
  char16_t quote = t.front();
  if ((quote != u'\'' && quote != u'"') || t.back() != quote) return std::nullopt;
  std::u16string_view inner = t.substr(1, t.size() - 2);
  for (char16_t c : inner)
    if (c == u'\'' || c == u'"' || c == u'|' || CharClass::IsWhiteSpace(c)) return std::nullopt;
  return std::u16string(inner);
}

}  // namespace Wendril::Syntax
