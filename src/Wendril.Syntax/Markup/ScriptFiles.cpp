/*
 * Classifies paths by their endings alone, without looking at the files.
 */
#include "Wendril.Syntax/Markup/ScriptFiles.h"

#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Syntax {

using TextCase::EndsWithIgnoringCase;

bool ScriptFiles::IsScript(std::u16string_view path) {
  for (std::u16string_view ext : Extensions) {
    if (EndsWithIgnoringCase(path, ext)) return true;
  }
  return false;
}

// Both test endings finish in a script ending, so a test path is also a script.
bool ScriptFiles::IsTest(std::u16string_view path) {
  for (std::u16string_view ext : TestExtensions) {
    if (EndsWithIgnoringCase(path, ext)) return true;
  }
  return false;
}

std::optional<std::u16string> ScriptFiles::RenamedFrom(std::u16string_view path) {
  // Has to come first: "a.wd.xml" would otherwise match ".xml" and become "a.wd.wd.xml".
  if (IsScript(path)) return std::nullopt;
  if (EndsWithIgnoringCase(path, u".wd")) return std::u16string(path) + u".xml";
  if (EndsWithIgnoringCase(path, u".xml")) {
    return std::u16string(path.substr(0, path.size() - 4)) + u".wd.xml";
  }
  return std::nullopt;
}

}  // namespace Wendril::Syntax
