/*
 * Small text helpers for the project file reader; each returns a new string or list, so a result
 * never points into its argument.
 */
#include "Wendril.Core/Projects/ProjectText.h"

#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core::ProjectText {

using Syntax::CharClass::IsWhiteSpace;

std::u16string Trim(std::u16string_view text) {
  size_t start = 0;
  size_t end = text.size();
  while (start < end && IsWhiteSpace(text[start])) ++start;
  while (end > start && IsWhiteSpace(text[end - 1])) --end;
  return std::u16string(text.substr(start, end - start));
}

// Empty text counts as blank.
bool IsBlank(std::u16string_view text) {
  for (char16_t c : text) {
    if (!IsWhiteSpace(c)) return false;
  }
  return true;
}

std::u16string Join(const std::vector<std::u16string>& parts, std::u16string_view separator) {
  std::u16string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    // The separator goes only between parts, so one part comes back unchanged and an empty list
    // gives empty text.
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

std::u16string Replace(std::u16string_view text, char16_t from, char16_t to) {
  std::u16string out(text);
  for (char16_t& c : out) {
    if (c == from) c = to;
  }
  return out;
}

// Keeps empty parts: "a//b" gives "a", "" and "b", and empty text gives one empty part, so the
// result is never empty.
std::vector<std::u16string> Split(std::u16string_view text, char16_t separator) {
  std::vector<std::u16string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(separator, start);
    if (at == std::u16string_view::npos) {
      parts.emplace_back(text.substr(start));
      return parts;
    }
    parts.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
}

std::u16string FromUtf8(std::string_view bytes) { return Syntax::Utf8::Decode(bytes); }
std::string ToUtf8(std::u16string_view text) { return Syntax::Utf8::Encode(text); }

}  // namespace Wendril::Core::ProjectText
