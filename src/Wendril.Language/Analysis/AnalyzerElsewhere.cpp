// Where a name this script doesn't declare lives in the project: the words that tell the
// reader which file declares an unknown type or constant, and the fixes that import that file
// or write the name through the alias the file is already imported under. Only code-form
// scripts of a project get them (an XML script or a page has no import line to add).
#include <algorithm>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/DeclarationMove.h"
#include "Wendril.Language/Analysis/ImportAlias.h"
#include "Wendril.Language/Analysis/ProjectDeclarations.h"

namespace Wendril::Language {

using Syntax::QuickFix;
using Syntax::TextSpan;

namespace {

bool StartsName(std::u16string_view name) {
  return !name.empty() && ((name[0] >= u'a' && name[0] <= u'z') ||
                           (name[0] >= u'A' && name[0] <= u'Z') || name[0] == u'_');
}

}  // namespace

const ProjectDeclarations* Analyzer::Declarations() {
  if (!project_declarations_) {
    project_declarations_.emplace();
    const Core::ProjectConfig* project = path_ && IsCode() ? ProjectFor() : nullptr;
    if (project && !project->Root.empty()) {
      *project_declarations_ = std::make_shared<const ProjectDeclarations>(project->Root, files_);
    }
  }
  return project_declarations_->get();
}

std::vector<std::u16string> Analyzer::FilesDeclaring(std::u16string_view name, bool constant) {
  // Only the reporting run words hints.
  if (!reports_ || !path_ || !IsCode() || (constant ? name.empty() : !StartsName(name))) return {};
  const ProjectDeclarations* declarations = Declarations();
  if (!declarations) return {};
  std::vector<std::u16string> files =
      constant ? declarations->FindConstant(name) : declarations->Find(name);
  files.erase(std::remove(files.begin(), files.end(), *path_), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  return files;
}

std::optional<std::u16string> Analyzer::ElsewhereWords(std::u16string_view name, bool constant) {
  const std::vector<std::u16string> files = FilesDeclaring(name, constant);
  if (files.empty()) return std::nullopt;
  const std::u16string written(name);
  const std::u16string file = ProjectRelative(files.front());
  if (const Symbol* alias = ImportAlias::For(analysis_->Symbols, files.front())) {
    return u" " + written + u" is in " + file + u", which is imported as " + alias->Name +
           u": write " + (constant ? u"$" : u"") + alias->Name + u"." + written + u".";
  }
  return u" " + written + u" is declared in " + file + u". Import it to use it here.";
}

std::vector<QuickFix> Analyzer::ImportFixes(std::u16string_view name, TextSpan span,
                                            bool constant) {
  std::vector<QuickFix> fixes;
  const std::u16string written(name);
  for (const std::u16string& file : FilesDeclaring(name, constant)) {
    if (const Symbol* alias = ImportAlias::For(analysis_->Symbols, file)) {
      if (!constant && span.Length == 0) continue;
      const std::u16string through = alias->Name + u"." + written;
      fixes.push_back(
          QuickFix::Replace(u"Change to " + (constant ? u"$" + through : through), span, through));
      continue;
    }
    std::optional<Syntax::TextChange> import = DeclarationMove::ImportChange(
        *analysis_->Markup, DeclarationMove::Relative(file, folder_.value_or(u"")));
    if (!import) continue;
    QuickFix fix;
    fix.Title = u"Import " + ProjectRelative(file);
    fix.Changes.push_back(std::move(*import));
    fixes.push_back(std::move(fix));
  }
  return fixes;
}

}  // namespace Wendril::Language
