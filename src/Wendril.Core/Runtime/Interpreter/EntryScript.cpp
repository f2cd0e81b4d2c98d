/*
 * Finds the name of the function a script starts with, from the project file that belongs to a
 * folder, and words the message for an entry function that asks for too many parameters.
 */
#include "Wendril.Core/Runtime/Interpreter/EntryScript.h"

#include "Wendril.Core/Projects/ProjectConfig.h"

namespace Wendril::Core {

std::u16string EntryScript::FunctionName(const std::u16string& folder) {
  if (folder.empty()) return u"main";
  try {
    std::optional<std::u16string> path = ProjectConfig::Find(folder);
    if (!path) return u"main";
    ProjectConfig config = ProjectConfig::Parse(ProjectConfig::DiskReadText(*path), *path);
    // A file that parses but leaves the setting out gives main as well.
    return config.App.MainFunction.value_or(u"main");
  } catch (const std::exception&) {
    // A broken project file never stops a script from running its main.
    return u"main";
  }
}

std::u16string EntryScript::TooManyParameters(std::u16string_view name) {
  const std::u16string n(name);
  return n +
         u" runs by itself when the script runs, so it can take one parameter at most: the "
         u"script's arguments, as in fn " +
         n + u"(args: list).";
}

}  // namespace Wendril::Core
