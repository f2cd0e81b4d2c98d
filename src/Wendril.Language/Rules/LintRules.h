// A project's lint settings applied to one analysis's diagnostics: excluded
// files lose them all, each code gets the severity the project names, style
// codes (WD6xxx) are off unless named, and "off" drops a diagnostic.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "Wendril.Syntax/Text/Diagnostic.h"

namespace Wendril::Core {
class ProjectConfig;
}

namespace Wendril::Language {

struct LintRules {
  // Changes the list in place and returns it. No config: the recommended
  // defaults, and nothing is excluded.
  static std::vector<Syntax::Diagnostic>& Apply(std::vector<Syntax::Diagnostic>& diagnostics,
                                                const Core::ProjectConfig* config,
                                                std::optional<std::u16string_view> path);
  // "error" 1, "warning" 2, "info" 3, anything else 4 (hint).
  static Syntax::DiagnosticSeverity ToSeverity(std::optional<std::u16string_view> word);
};

}  // namespace Wendril::Language
