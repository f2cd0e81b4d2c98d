#include "Wendril.Syntax/Markup/ScriptFiles.h"

#include <unicode/uchar.h>

namespace Wendril::Syntax {

namespace {

char16_t Upper(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  // Simple per-unit mapping: a case change never alters the length here.
  UChar32 mapped = u_toupper(c);
  return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : c;
}

}  // namespace

bool ScriptFiles::EndsWithIgnoringCase(std::u16string_view text, std::u16string_view suffix) {
  if (suffix.size() > text.size()) return false;
  std::u16string_view tail = text.substr(text.size() - suffix.size());
  for (size_t i = 0; i < suffix.size(); ++i) {
    if (Upper(tail[i]) != Upper(suffix[i])) return false;
  }
  return true;
}

bool ScriptFiles::IsScript(std::u16string_view path) {
  for (std::u16string_view ext : Extensions) {
    if (EndsWithIgnoringCase(path, ext)) return true;
  }
  return false;
}

bool ScriptFiles::IsTest(std::u16string_view path) {
  for (std::u16string_view ext : TestExtensions) {
    if (EndsWithIgnoringCase(path, ext)) return true;
  }
  return false;
}

std::optional<std::u16string> ScriptFiles::RenamedFrom(std::u16string_view path) {
  if (IsScript(path)) return std::nullopt;
  if (EndsWithIgnoringCase(path, u".wd")) return std::u16string(path) + u".xml";
  if (EndsWithIgnoringCase(path, u".xml")) {
    return std::u16string(path.substr(0, path.size() - 4)) + u".wd.xml";
  }
  return std::nullopt;
}

}  // namespace Wendril::Syntax
