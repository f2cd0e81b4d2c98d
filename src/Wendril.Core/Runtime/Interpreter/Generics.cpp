/*
 * Reads the type parameter list of a generic function and answers questions about types that
 * mention those names. Names turns the text between the angle brackets into a list or a refusal,
 * and Erase and Bare then take such a list to rewrite or recognise a type's text. They work on
 * plain text, without parsing the type, and keep no state between calls.
 */
#include "Wendril.Core/Runtime/Interpreter/Generics.h"

#include <algorithm>

namespace Wendril::Core {
namespace {

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
  return text;
}

bool IsWordChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'_';
}

}  // namespace

// Missing or blank text gives an empty list and no problem. A bad name returns at once with no
// names, while a repeated name sets Problem but leaves the names filled, so callers must look at
// Problem first.
Generics::Read Generics::Names(std::optional<std::u16string_view> text) {
  Read read;
  if (!text || Trim(*text).empty()) return read;
  std::u16string_view rest = *text;
  while (true) {
    const std::size_t comma = rest.find(u',');
    const std::u16string_view name = Trim(rest.substr(0, comma));
    // An empty piece fails here, so "T," and "T,,U" are refused.
    bool good = !name.empty() && name.front() >= u'A' && name.front() <= u'Z';
    for (char16_t c : name) good = good && IsWordChar(c);
    if (!good) {
      return {{},
              u"'" + std::u16string(name) +
                  u"' isn't a type parameter. Write names such as T or Item between < and >: fn "
                  u"first<T>(items: T[]): T."};
    }
    read.Names.emplace_back(name);
    if (comma == std::u16string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  // Sorted as a copy, since the caller gets the names in declared order.
  std::vector<std::u16string> sorted = read.Names;
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
    read.Problem = u"Each type parameter is named once.";
  }
  return read;
}

std::u16string Generics::Erase(std::u16string_view type, const std::vector<std::u16string>& names) {
  if (names.empty() || type.empty()) return std::u16string(type);
  std::u16string out;
  std::size_t at = 0;
  while (at < type.size()) {
    if (!IsWordChar(type[at])) {
      out += type[at++];
      continue;
    }
    // Takes the longest run of word characters, so with the name T, "T[]" becomes "any[]" but
    // "Text" stays whole.
    const std::size_t start = at;
    while (at < type.size() && IsWordChar(type[at])) ++at;
    const std::u16string_view word = type.substr(start, at - start);
    const bool named = std::find(names.begin(), names.end(), word) != names.end();
    out += named ? std::u16string_view(u"any") : word;
  }
  return out;
}

std::optional<std::u16string> Generics::Bare(std::u16string_view type,
                                             const std::vector<std::u16string>& names) {
  std::u16string_view text = Trim(type);
  while (!text.empty() && text.back() == u'?') text.remove_suffix(1);
  // Trimmed again for a space before the question mark: "T ?" gives T, while "T[]" matches no
  // name.
  text = Trim(text);
  if (std::find(names.begin(), names.end(), text) == names.end()) return std::nullopt;
  return std::u16string(text);
}

}  // namespace Wendril::Core
