// What the command line decides about a typed path: whether it is a folder, a
// script, a test, a file in an old script form, and which entry script a
// folder holds when there is no project file to name one.
#pragma once

#include <optional>
#include <string>

namespace Wendril {

struct ScriptPaths {
  static bool IsFolder(const std::u16string& full_path);
  static bool IsFile(const std::u16string& full_path);
  // The script-file rules of the syntax layer: .wendril or .wd.xml, tests
  // with .test before it, and the current name of an old .wd or .xml file.
  static bool IsScript(const std::u16string& path);
  static bool IsTest(const std::u16string& path);
  static std::optional<std::u16string> RenamedFrom(const std::u16string& path);
  static std::u16string FileName(const std::u16string& path);

  // The default entry names in order of preference.
  static const char16_t* const kEntryNames[4];
  // The entry script directly in `folder` by the default names (an exact
  // spelling first, then one that differs only in case), or nullopt.
  static std::optional<std::u16string> DefaultEntry(const std::u16string& folder);
  // The message for a folder without an entry script.
  static std::u16string MissingEntry(const std::u16string& folder, const std::u16string& verb);
};

}  // namespace Wendril
