// What a page or a component takes from whoever draws it: each prop it declares is a variable
// of its own, and a component with a companion script sees that script's props, data and the
// functions and constants it exports.
#include <set>

#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/Scope.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Markup/TemplateContract.h"
#include "Wendril.Syntax/Markup/TextBits.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

// Puts into the root scope the names a page or component can use without defining them. It works
// only in a page context and in two stages: first the prop elements at the top level of this
// document, then the names that come from a companion script, when the file has a path and such a
// script exists. Props must come first because the second stage leaves by early returns. Each
// symbol made for the companion is both recorded in the analysis and declared in the root scope.
void Analyzer::DeclareTemplateContract(Analysis::Scope& root) {
  if (!PageContext()) return;
  std::set<std::u16string> declared;
  for (const auto& node : analysis_->Markup->Nodes) {
    const MarkupElement* prop = AsElement(node.get());
    if (!prop || !TextCase::EqualsIgnoringCase(prop->Name, u"prop")) continue;
    const MarkupAttribute* name = prop->GetAttribute(u"name");
    if (!name || !name->Value) continue;
    const std::u16string written(TextBits::Trim(name->Value->Value()));
    // An empty name has no text to point at, so the report falls back to the attribute's own name.
    const TextSpan at = written.empty() ? name->NameSpan : TrimmedSpan(*name->Value);
    if (!TemplateContract::IsPropName(written)) {
      Report(at, DiagnosticSeverity::Error, u"WD3006",
             Wording::Prose(u"Write a prop name such as title or page-title."));
      continue;
    }
    const std::u16string variable = TemplateContract::PropKey(written);
    // Duplicates are judged by the prop's key, not its written text, so two spellings that give
    // one key clash. The first keeps the variable and each later one is only reported.
    if (!declared.insert(variable).second) {
      Report(at, DiagnosticSeverity::Error, u"WD4004",
             Wording::Format(u"The prop '", written, u"' is declared more than once."));
      continue;
    }
    Symbol* symbol = DeclareImplicit(root, variable, TypeShape::Unknown(),
                                     u"The '" + written + u"' prop supplied by the caller.", *prop,
                                     std::nullopt);
    symbol->Kind = SymbolKind::Variable;
    symbol->Span = at;
  }
  // A component of the components folder may have a script of the same name beside it.
  if (!path_) return;
  // The search for the companion uses a copy with forward slashes: `site\card.html` becomes
  // `site/card.html`, while the stored path keeps its form.
  std::u16string path = *path_;
  for (char16_t& c : path) {
    if (c == u'\\') c = u'/';
  }
  const std::optional<std::u16string> companion = TemplateContract::CompanionPath(path);
  if (!companion) return;
  if (!files_.Exists(*companion)) return;
  auto declare = [&](std::u16string_view name, std::u16string_view type,
                     std::u16string description) {
    auto* symbol = analysis_->New<Symbol>(std::u16string(name), SymbolKind::BuiltIn);
    // Only `map` gets a shape of its own; another type word, such as `any`, gives the unknown
    // shape.
    symbol->Shape = type == u"map" ? analysis_->New<TypeShape>(u"map") : TypeShape::Unknown();
    symbol->Edit().Description = std::move(description);
    analysis_->Symbols.push_back(symbol);
    root.Declare(symbol, 0);
  };
  declare(u"props", u"map", u"The props supplied to this component.");
  declare(u"data", u"any", u"The result of this component's load function.");
  // The page runs with the companion imported, so what it exports is in reach.
  const MarkupDocument* document = ProjectDocument(*companion);
  // `props` and `data` are already declared here, so they stay known even when no document can be
  // had for the companion.
  if (!document) return;
  const std::u16string from = u"A function from this component's companion script.";
  for (const MarkupElement* fn : ReadExports(*document)) {
    const std::u16string_view* name = fn->GetAttributeValue(u"name");
    if (!name || TextBits::Trim(*name).empty()) continue;
    Symbol* symbol = ExportedFunction(std::u16string(TextBits::Trim(*name)), TextSpan(0, 0), *fn,
                                      companion, from, fn, document);
    analysis_->Symbols.push_back(symbol);
    root.Declare(symbol, 0);
  }
  // Without a slash the search gives npos, and npos + 1 wraps to 0, so the whole path is taken as
  // the name.
  const std::u16string file = companion->substr(companion->find_last_of(u'/') + 1);
  for (const MarkupElement* constant : ReadConstantExports(*document)) {
    const std::u16string_view* name = constant->GetAttributeValue(u"name");
    // A missing name becomes an empty key. Leading dollar signs are then dropped, so `$limit` is
    // declared as `limit`, and a lone `$` is skipped.
    std::u16string_view key = name ? TextBits::Trim(*name) : std::u16string_view();
    while (key.starts_with(u'$')) key.remove_prefix(1);
    if (key.empty()) continue;
    Symbol* symbol = MemberConstant(std::u16string(key), TextSpan(0, 0), *constant, companion,
                                    u"Imported from " + file, constant, document);
    analysis_->Symbols.push_back(symbol);
    root.Declare(symbol, 0);
  }
}

}  // namespace Wendril::Language
