// The `format` settings of a project, filled by standards and the project
// file (later sources win); the formatter and `wendril fmt` only read them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Wendril.Core/Projects/CaseMap.h"

namespace Wendril::Core {

struct FormatSettings {
  bool Enabled = true;
  // Rule name (as listed in RuleNames) to on or off; a rule not listed is on.
  CaseMap<bool> Rules;
  std::optional<int32_t> IndentWidth;
  std::optional<bool> UseTabs;
  std::optional<int32_t> PrintWidth;
  std::optional<int32_t> MaxBlankLines;
  std::u16string EndOfLine = u"auto";
  std::vector<std::u16string> Preserve;
  std::vector<std::u16string> Include = DefaultInclude();
  std::vector<std::u16string> Exclude = DefaultExclude();

  // The thirteen formatting rules, in table order.
  static const std::vector<std::u16string>& RuleNames();
  static const std::vector<std::u16string>& DefaultInclude();
  static const std::vector<std::u16string>& DefaultExclude();
};

}  // namespace Wendril::Core
