// Which elements count as imports, exports and enum declarations, the package
// names offered for a misspelt one, and the documents of the files this
// document's names come from.
#include <unordered_set>

#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"
#include "Wendril.Syntax/Code/CodeParser.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Metadata/EnumValues.h"
#include "Wendril.Syntax/Text/FlagText.h"
#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using namespace Wendril::Syntax;

// The mere presence of a package attribute, whatever its value, marks an import of a package
// instead of a file.
std::vector<const MarkupElement*> Analyzer::ImportsOf(
    const std::vector<const MarkupElement*>& elements) {
  std::vector<const MarkupElement*> out;
  for (const MarkupElement* element : elements) {
    if (element->Name == u"import"sv && !element->GetAttribute(u"package"sv))
      out.push_back(element);
  }
  return out;
}

// Takes functions at any depth, unless their direct parent is one of the owners, whose functions
// are its members. A fn with no parent counts as an export.
std::vector<const MarkupElement*> Analyzer::ReadExports(const MarkupDocument& document) {
  static const std::unordered_set<std::u16string> kOwners = {
      u"job", u"type", u"event", u"model", u"extend", u"policy", u"listener"};
  std::vector<const MarkupElement*> out;
  for (const MarkupElement* element : document.DescendantElements()) {
    if (element->Name != u"fn"sv) continue;
    if (!element->Parent || !kOwners.count(element->Parent->Name)) out.push_back(element);
  }
  return out;
}

// Looks at the direct children of the first element in the document and no deeper. A document
// without an element exports no constants.
std::vector<const MarkupElement*> Analyzer::ReadConstantExports(const MarkupDocument& document) {
  static const std::unordered_set<std::u16string> kDeclarations = {
      u"const", u"enum", u"type", u"model", u"error", u"job", u"event"};
  std::vector<const MarkupElement*> out;
  // Only what the file's root holds: a type inside a component is that component's own.
  const MarkupElement* root = nullptr;
  for (const auto& node : document.Nodes) {
    if (node->Kind() == MarkupNodeKind::Element) {
      root = static_cast<const MarkupElement*>(node.get());
      break;
    }
  }
  if (!root) return out;
  for (const MarkupElement* element : root->ChildElements()) {
    if (kDeclarations.count(element->Name)) {
      out.push_back(element);
    } else if (element->Name == u"let"sv) {
      // A let counts only with a const flag that reads as true; a missing or unreadable flag
      // leaves it out.
      const std::u16string_view* flag = element->GetAttributeValue(u"const"sv);
      if (flag && FlagText::Read(*flag).value_or(false)) out.push_back(element);
    }
  }
  return out;
}

// Without the exported element the symbol still stands, with its name, the shape fn and the
// description passed in. With it, the parameters and location are added, and its own documentation
// replaces that description.
Symbol* Analyzer::ExportedFunction(const std::u16string& name, TextSpan span,
                                   const MarkupElement& declaring,
                                   const std::optional<std::u16string>& full,
                                   std::u16string_view description, const MarkupElement* exported,
                                   const MarkupDocument* document) {
  Symbol* symbol = ImportedSymbol(name, SymbolKind::Function, span, declaring, full, description);
  symbol->Shape = analysis_->New<TypeShape>(u"fn");
  if (exported) {
    const MarkupAttribute* params = exported->GetAttribute(u"params"sv);
    // Parsed with report off: spans in the other file's list do not belong to this document, so no
    // diagnostics are raised from them here.
    if (params && params->Value) symbol->Parameters = ParseParameters(*params->Value, false);
    if (std::optional<std::u16string> doc = exported->Documentation())
      symbol->Edit().Description = *doc;
    NoteExternalLocation(*symbol, *exported, document);
  }
  return symbol;
}

// Follows the same plan as ExportedFunction for constants. Any exported element other than let or
// const makes the symbol a type declaration, and an enum gets its values as well; one without a
// values attribute gets an empty map.
Symbol* Analyzer::MemberConstant(const std::u16string& name, TextSpan span,
                                 const MarkupElement& declaring,
                                 const std::optional<std::u16string>& full,
                                 std::u16string_view description, const MarkupElement* exported,
                                 const MarkupDocument* document) {
  Symbol* symbol = ImportedSymbol(name, SymbolKind::Constant, span, declaring, full, description);
  if (exported) {
    const std::u16string& kind = exported->Name;
    symbol->IsTypeDeclaration = kind != u"let"sv && kind != u"const"sv;
    if (std::optional<std::u16string> doc = exported->Documentation())
      symbol->Edit().Description = *doc;
    if (kind == u"enum"sv) {
      const std::u16string_view* values = exported->GetAttributeValue(u"values"sv);
      GiveEnumValues(*symbol, values ? EnumValues::Read(*values) : std::vector<std::u16string>{});
    }
    NoteExternalLocation(*symbol, *exported, document);
  }
  return symbol;
}

// The span and element are those of the declaring element in this document, not of the place where
// the name is written; NoteExternalLocation records that one. The source path is what
// ApplyKnownTypes and ImportedDocuments go by. The symbol is neither listed in the analysis nor
// put in a scope here, which is left to the caller.
Symbol* Analyzer::ImportedSymbol(const std::u16string& name, SymbolKind kind, TextSpan span,
                                 const MarkupElement& declaring,
                                 const std::optional<std::u16string>& full,
                                 std::u16string_view description) {
  auto* symbol = analysis_->New<Symbol>(name, kind);
  symbol->Span = span;
  symbol->Element = &declaring;
  symbol->Edit().SourcePath = full;
  symbol->Edit().Description = std::u16string(description);
  return symbol;
}

// An enum is shaped as a map with one string field for each value, so values red and green can be
// read as fields of the enum. The words are moved into the symbol last, since the loop still reads
// them.
void Analyzer::GiveEnumValues(Symbol& symbol, std::vector<std::u16string> words) {
  auto* shape = analysis_->New<TypeShape>(u"map");
  for (const std::u16string& word : words) {
    FieldInfo field(word, analysis_->New<TypeShape>(u"string"));
    field.Description = u"A value of " + symbol.Name + u".";
    shape->Fields.Add(word, std::move(field));
  }
  symbol.Shape = shape;
  symbol.Edit().EnumValues = std::move(words);
}

// Positions are worked out with the other file's source text, because its offsets mean nothing in
// this document. The symbol must already have its source path; without that, a source or a name
// value, nothing is recorded.
void Analyzer::NoteExternalLocation(const Symbol& symbol, const MarkupElement& exported,
                                    const MarkupDocument* document) {
  const MarkupAttribute* name = exported.GetAttribute(u"name"sv);
  if (!document || !document->Source || !symbol.SourcePath() || !name || !name->Value) return;
  const TextSpan at = TrimmedSpan(*name->Value);
  analysis_->ExternalLocations[&symbol] =
      ExternalLocation{*symbol.SourcePath(), document->Source->GetPosition(at.Start),
                       document->Source->GetPosition(at.End())};
}

// Collected on first use and kept, so the elements are walked once for this analyzer. Leading $
// signs are dropped, so "$Color" is listed as Color, and an enum without a usable name is left
// out.
const std::vector<std::u16string>& Analyzer::DeclaredEnums() {
  if (!declared_enums_) {
    declared_enums_.emplace();
    for (const MarkupElement* element : AllElements()) {
      if (element->Name != u"enum"sv) continue;
      const std::u16string_view* name = element->GetAttributeValue(u"name"sv);
      if (!name) continue;
      std::u16string_view trimmed = Trimming::Trim(*name);
      while (trimmed.starts_with(u'$')) trimmed.remove_prefix(1);
      if (!trimmed.empty()) declared_enums_->emplace_back(trimmed);
    }
  }
  return *declared_enums_;
}

// Checks the types written in this document first, from a set built on first use, and then what an
// import put in the root scope. The lookup is made from the element's start, so an imported name
// counts only if it is visible there.
bool Analyzer::ComponentDrawnBy(const MarkupElement& element) {
  if (!declared_types_) {
    declared_types_.emplace();
    for (const MarkupElement* type : AllElements()) {
      if (type->Name != u"type"sv) continue;
      if (const std::u16string_view* name = type->GetAttributeValue(u"name"sv)) {
        declared_types_->emplace(Trimming::Trim(*name));
      }
    }
  }
  if (declared_types_->count(element.Name)) return true;
  // A type an import brings.
  const Symbol* found = analysis_->RootScope
                            ? analysis_->RootScope->Lookup(element.Name, element.Span.Start, false)
                            : nullptr;
  return found && (found->IsTypeDeclaration || found->SourcePath());
}

// A new name must go under the case for its length, or it will not be found: one of six letters
// belongs beside extend.
bool Analyzer::IsDeclarationName(std::u16string_view name) {
  // By length first: the walk asks this of every ancestor of every expression.
  switch (name.size()) {
    case 3:
      return name == u"job"sv;
    case 4:
      return name == u"type"sv;
    case 5:
      return name == u"model"sv || name == u"error"sv || name == u"event"sv;
    case 6:
      return name == u"extend"sv;
    default:
      return false;
  }
}

// Starts at the parent, so a declaration that stands in no other one is not inside itself.
bool Analyzer::IsInsideDeclaration(const MarkupElement& element) {
  for (const MarkupElement* up = element.Parent; up; up = up->Parent) {
    if (IsDeclarationName(up->Name)) return true;
  }
  return false;
}

// Starts at the element itself, and the nearest declaration decides; those further out are not
// consulted. An extend passes at once, any other needs both a recorded shape and a catalogue
// element. With no declaration around it the answer is true.
bool Analyzer::MembersDeclared(const MarkupElement& element) const {
  for (const MarkupElement* up = &element; up; up = up->Parent) {
    if (!IsDeclarationName(up->Name)) continue;
    if (up->Name == u"extend"sv) return true;
    // The walk hands a declaration to the type checks when the catalogue knows its element.
    return analysis_->DeclaredShapes.count(up) != 0 && CatalogElement(up->Name);
  }
  return true;
}

bool Analyzer::IsRouteHandler(const MarkupElement& element) const {
  const ElementInfo* info = catalog_.GetElement(ElementInfo::BareName(element.Name));
  return info && info->IsRouting();
}

// Offers the full names first and then the short ones, so a slip in either form can be matched.
// Cutting eight units turns Wendril.Http into Http, and the size test keeps a name with nothing
// left after the cut from giving an empty suggestion.
std::vector<std::u16string> Analyzer::PackageSuggestions() const {
  std::vector<std::u16string> full;
  std::vector<std::u16string> bare;
  for (const auto& [name, description] : catalog_.Packages()) {
    if (name == u"Wendril.Core"sv) continue;
    full.push_back(name);
    if (name.size() > 8) bare.push_back(name.substr(8));
  }
  full.insert(full.end(), bare.begin(), bare.end());
  return full;
}

// Parses each file that a symbol comes from once per analysis, in the order the symbols first name
// them. The pointers returned are owned by ImportedMarkup and live as long as its entries.
std::vector<const MarkupDocument*> Analyzer::ImportedDocuments() {
  std::vector<std::u16string> paths;
  std::unordered_set<std::u16string> seen;
  for (const Symbol* symbol : analysis_->Symbols) {
    if (symbol->SourcePath() && seen.insert(*symbol->SourcePath()).second) {
      paths.push_back(*symbol->SourcePath());
    }
  }
  std::vector<const MarkupDocument*> out;
  for (const std::u16string& path : paths) {
    auto [entry, fresh] = analysis_->ImportedMarkup.try_emplace(path);
    // A file that cannot be read leaves a null entry behind. Later calls find that entry, do not
    // try the file again and leave it out of the result.
    if (fresh) {
      if (std::optional<std::u16string> text = files_.Read(path)) {
        auto source = std::make_shared<const SourceText>(std::move(*text));
        // The ending picks the parser, in any case: a file ending in .wendril is read as code, any
        // other as script markup.
        const bool code = TextCase::EndsWithIgnoringCase(path, u".wendril");
        entry->second = std::make_unique<MarkupDocument>(
            code ? CodeParser::Parse(source) : MarkupParser::Parse(source, DocumentKind::Script));
      }
    }
    if (entry->second) out.push_back(entry->second.get());
  }
  return out;
}

}  // namespace Wendril::Language
