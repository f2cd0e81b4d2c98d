// Which files are scripts, which are tests, and what an old-style script name
// is called now. The command line, the project reader, the test runner and the
// editor features all ask here so that they agree.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace Wendril::Syntax {

struct ScriptFiles {
  // The code form first, then the XML form.
  static constexpr std::array<std::u16string_view, 2> Extensions = {u".wendril", u".wd.xml"};
  static constexpr std::array<std::u16string_view, 2> TestExtensions = {u".test.wendril",
                                                                        u".test.wd.xml"};

  // Both ignore case (ordinal): "MAIN.WENDRIL" is a script.
  static bool IsScript(std::u16string_view path);
  static bool IsTest(std::u16string_view path);
  // The current name for a path in an old style (".wd", plain ".xml"), or
  // nothing when the path needs no new name. The kept part keeps its case.
  static std::optional<std::u16string> RenamedFrom(std::u16string_view path);
};

}  // namespace Wendril::Syntax
