// A project's rules file (wendril.rules.wendril): Style(...) overrides of the
// formatting settings, Lint(...) rules with codes of the project's own (WD9xxx)
// that the checker reports like any other diagnostic, and Format(...) layouts
// of tags, statements and model options. Read-only once parsed.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Wendril.Core/Projects/FormatSettings.h"
#include "Wendril.Syntax/Text/Diagnostic.h"

namespace Wendril::Core {
class IFileSystem;
}

namespace Wendril::Syntax {
class MarkupDocument;
class MarkupElement;
}  // namespace Wendril::Syntax

namespace Wendril::Language {

class DocumentAnalysis;

class DocumentRules {
 public:
  struct LintRule {
    std::u16string Code;
    std::u16string Element;
    std::optional<std::u16string> Attribute;
    bool Forbid = false;
    std::optional<std::u16string> Message;
    Syntax::DiagnosticSeverity Severity = Syntax::DiagnosticSeverity::Warning;
    bool operator==(const LintRule&) const = default;
  };

  std::vector<LintRule> Lints;
  // Element name (any case) to one attribute per line (true) or inline.
  std::map<std::u16string, bool> TagLayouts;
  // Statement name (exact) to its fixed layout.
  std::map<std::u16string, bool> StatementLayouts;
  std::set<std::u16string> OnePerLineModels;
  Core::FormatSettings Style;
  std::vector<Syntax::Diagnostic> Diagnostics;

  // The rules of a project folder, read through the file system (none: the
  // disk); no folder or no rules file: the built-in rules.
  static std::shared_ptr<const DocumentRules> ForProject(
      const std::optional<std::u16string>& folder, const Core::IFileSystem* files);
  static const DocumentRules& Base();
  static bool IsRuleFile(std::optional<std::u16string_view> path);
  // The rules file's own analysis: its parse and its problems.
  static std::unique_ptr<DocumentAnalysis> Analyze(std::u16string text,
                                                   std::optional<std::u16string> path);
  static DocumentRules Parse(const Syntax::MarkupDocument& document);
  // Adds the project's lint diagnostics to an analysed document, or one
  // diagnostic for a rules file with an error.
  void Check(DocumentAnalysis& analysis) const;
  const Syntax::Diagnostic* Error() const;
  std::optional<std::u16string> LintMessage(const LintRule& rule,
                                            const Syntax::MarkupElement& element,
                                            bool ignore_case) const;
};

}  // namespace Wendril::Language
