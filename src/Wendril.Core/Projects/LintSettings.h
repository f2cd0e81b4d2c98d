// The `lint` settings of a project: which files the checker sees and the
// severity the project gives diagnostic codes. Filled by standards and the
// project file's `lint` section; read by the checker and the language server.
#pragma once

#include <string>
#include <vector>

#include "Wendril.Core/Projects/CaseMap.h"

namespace Wendril::Core {

struct LintSettings {
  std::vector<std::u16string> Include{u"**/*.wendril", u"**/*.wd.xml", u"**/*.html", u"**/*.md"};
  std::vector<std::u16string> Exclude{u"_templates", u"node_modules", u".git"};
  // Code or code prefix ("WD6*") to severity name.
  CaseMap<std::u16string> Rules;
  bool WarningsAsErrors = false;

  // "off", "hint", "info", "warning", "error", in this order.
  static const std::vector<std::u16string>& Severities();
};

}  // namespace Wendril::Core
