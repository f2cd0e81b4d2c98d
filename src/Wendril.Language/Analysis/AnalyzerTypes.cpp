// Type declarations made before the walk: every type, model and event of the
// document gets its symbol (visible from the start of the file, so types may
// name each other in any order) and its two shapes, the declaration shape and
// the shape of its values; then the shapes are filled, the written fields get
// symbols and each type symbol its hover text. Also the lookups that lead from
// a written type name to its declaring element here or in an imported file.
#include <map>
#include <memory>
#include <unordered_set>

#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Types/PatternLiterals.h"
#include "Wendril.Core/Runtime/Types/TypeRules.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/RuleStep.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Metadata/WType.h"
#include "Wendril.Syntax/Models/ModelComposition.h"
#include "Wendril.Syntax/Text/BasicTypes.h"
#include "Wendril.Syntax/Text/FlagText.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Trimming.h"
#include "Wendril.Syntax/Text/TypeText.h"
#include "Wendril.Syntax/Text/Wording.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using namespace Wendril::Syntax;

namespace {

// Bounds the walk in RefinedRoot. Two types that name each other (A with B, B with A) would
// otherwise be followed forever, since the walk itself stops just for a type that names itself.
constexpr int kMaxChain = 32;

// Keeps a missing value (nullopt) apart from an empty one. The view points into the element's own
// text, so it must not outlive the markup.
std::optional<std::u16string_view> Raw(const MarkupElement& element, std::u16string_view name) {
  const std::u16string_view* value = element.GetAttributeValue(name);
  if (!value) return std::nullopt;
  return std::u16string_view(*value);
}

}  // namespace

// Trims first, then drops every leading $, so " $$Order " gives "Order" and a missing name gives
// an empty string. The index in TypeElementIn is keyed by this form, so names looked up there must
// be bare as well.
std::u16string Analyzer::DeclarationName(const MarkupElement& element) {
  std::u16string_view name = Trimming::Trim(Raw(element, u"name"sv).value_or(u""));
  while (!name.empty() && name.front() == u'$') name.remove_prefix(1);
  return std::u16string(name);
}

bool Analyzer::IsModelElement(const MarkupElement& element) const {
  return ElementNamed(element, u"model"sv) || element.Name == u"Wendril.Model"sv;
}

bool Analyzer::IsEventElement(const MarkupElement& element) const {
  return ElementNamed(element, u"event"sv);
}

// Asks just for the presence of a name attribute, not for a usable value; HoistTypes does the
// stricter tests before it declares anything.
bool Analyzer::IsTypeElement(const MarkupElement& element) const {
  // The name first: most elements asked are of another kind.
  if (!ElementNamed(element, u"type"sv) && !IsModelElement(element) && !IsEventElement(element)) {
    return false;
  }
  return element.GetAttribute(u"name"sv) != nullptr;
}

// A missing or unreadable mixin flag counts as false, so such a model is a full model.
bool Analyzer::IsModelMixin(const MarkupElement& element) const {
  return IsModelElement(element) && FlagText::Read(Raw(element, u"mixin"sv)).value_or(false);
}

// A model's "with" has its own grammar, read by ModelComposition; types and events go through the
// general reader of type names.
std::vector<std::u16string> Analyzer::WithNames(const MarkupElement& element) const {
  std::optional<std::u16string_view> with = Raw(element, u"with"sv);
  if (IsModelElement(element)) {
    std::vector<ModelComposition::Base> bases;
    std::u16string message;
    std::vector<std::u16string> out;
    // The message is dropped here: a base list that can't be read looks to callers like a model
    // without bases.
    if (!ModelComposition::TryReadBases(with, bases, message)) return out;
    for (ModelComposition::Base& base : bases) out.push_back(std::move(base.Name));
    return out;
  }
  return Core::Shapes::TypeNames(with);
}

// With duplicate names the first element in document order wins on both paths: try_emplace keeps
// the earlier entry, and the plain search returns at its first match.
const MarkupElement* Analyzer::TypeElementIn(const MarkupDocument& document,
                                             std::u16string_view name) const {
  if (&document == analysis_->Markup.get()) {
    // This document's declarations, indexed once per run: the lookups run per field and base.
    if (!type_elements_) {
      type_elements_.emplace();
      for (const MarkupElement* element : document.DescendantElements()) {
        if (IsTypeElement(*element))
          type_elements_->try_emplace(DeclarationName(*element), element);
      }
    }
    auto found = type_elements_->find(std::u16string(name));
    return found == type_elements_->end() ? nullptr : found->second;
  }
  // Other documents have no index, so each lookup walks their elements again.
  for (const MarkupElement* element : document.DescendantElements()) {
    if (IsTypeElement(*element) && DeclarationName(*element) == name) return element;
  }
  return nullptr;
}

const MarkupElement* Analyzer::ImportedTypeElement(std::u16string_view name) {
  for (const MarkupDocument* document : ImportedDocuments()) {
    if (const MarkupElement* element = TypeElementIn(*document, name)) return element;
  }
  return nullptr;
}

// Records at most one reference, to the first imported symbol of that name whose kind is Constant,
// the kind HoistTypes gives to types. Symbols of other kinds with the same name are passed over.
void Analyzer::ReferenceImportedType(std::optional<std::u16string_view> type_text, TextSpan span) {
  if (!analysis_->HasImportedSymbols()) return;
  const std::u16string bare(TypeText::Bare(type_text.value_or(u"")));
  for (Symbol* symbol : analysis_->ImportedSymbolsNamed(bare)) {
    if (symbol->Kind == SymbolKind::Constant) {
      analysis_->AddReference({symbol, false, false, false, span, false});
      return;
    }
  }
}

// A declaration in this document hides an imported one of the same name.
const MarkupElement* Analyzer::TypeElementNamed(std::u16string_view name) {
  if (const MarkupElement* here = TypeElementIn(*analysis_->Markup, name)) return here;
  return ImportedTypeElement(name);
}

bool Analyzer::IsEnumName(std::u16string_view name) {
  if (analysis_->RootScope) {
    // Looks from the end of the source, so that an enum declared late in the file is found too. A
    // symbol without enum values doesn't settle the question: the declared enum names are still
    // tried.
    const Symbol* symbol = analysis_->RootScope->Lookup(name, analysis_->Source->Length(), false);
    if (symbol && symbol->EnumValues()) return true;
  }
  for (const std::u16string& declared : DeclaredEnums()) {
    if (declared == name) return true;
  }
  return false;
}

// Follows single "with" names down to a built-in root. For WorkEmail with Email and Email with
// string, the first round moves on to Email and the second returns "string". Returns nullopt when
// the chain doesn't end in a list, a built-in or an enum; HoistTypes then gives the type a map
// shape of its own.
std::optional<std::u16string> Analyzer::RefinedRoot(const MarkupElement& element, int depth) {
  const MarkupElement* current = &element;
  while (depth <= kMaxChain) {
    std::vector<std::u16string> names = WithNames(*current);
    // No name means nothing is refined, and several names mean a composition, so neither has a
    // single root.
    if (names.size() != 1) return std::nullopt;
    const std::u16string candidate = TypeInference::WithoutTypeArguments(names.front());
    if (TypeText::IsList(candidate)) return u"list";
    // Native type names keep their spelling, while the other built-ins are lowered so that one
    // root has one name.
    if (WType::IsBuiltInName(candidate)) {
      if (NativeTypes::Get(candidate)) return candidate;
      return TextCase::ToLowerAscii(candidate);
    }
    // A refinement of an enum holds one of its words, so its root is text.
    if (IsEnumName(candidate)) return u"string";
    const MarkupElement* next = TypeElementNamed(candidate);
    if (!next || next == current) return std::nullopt;
    current = next;
    ++depth;
  }
  return std::nullopt;
}

// Built on the first call and kept for the whole process, so the returned reference stays valid.
const std::vector<std::u16string>& Analyzer::BuiltInTypes() {
  static const std::vector<std::u16string> names = BasicTypes::Names(BasicTypes::Filter::TypeName);
  return names;
}

// Works in passes over declared_order_, which the first loop fills. A declaration without a name
// value, with a bad identifier, a built-in name or a name already taken gets neither symbol nor
// shapes, so later passes don't see it.
void Analyzer::HoistTypes(Analysis::Scope& root) {
  std::unordered_set<std::u16string> names;
  for (const MarkupElement* element : DeclarationSites()) {
    if (!IsTypeElement(*element)) continue;
    const MarkupAttribute* name_attribute = element->GetAttribute(u"name"sv);
    if (!name_attribute || !name_attribute->Value) continue;
    if (!CheckIdentifier(&*name_attribute->Value)) continue;
    const std::u16string name = DeclarationName(*element);
    const TextSpan span = TrimmedSpan(*name_attribute->Value);
    if (WType::IsBuiltInName(name)) {
      // Inside a try the report is left out, but the declaration is skipped all the same.
      if (!InsideTry(element))
        Report(span, DiagnosticSeverity::Error, u"WD3006",
               Wording::Format(u"'", name,
                               u"' is a built-in type, so a <type> can't use it as its name."));
      continue;
    }
    if (!names.insert(name).second) {
      if (!InsideTry(element))
        Report(span, DiagnosticSeverity::Error, u"WD4004",
               Wording::Format(u"A type named '", name, u"' is already declared."));
      continue;
    }
    const std::optional<std::u16string> root_name = RefinedRoot(*element);
    TypeShape* root_shape = root_name ? Inference().TypeNamed(*root_name, 0) : nullptr;
    const bool model = IsModelElement(*element) && !IsModelMixin(*element);
    TypeShape* value = nullptr;
    // A model that isn't a mixin gets its own map even when its chain has a root. A type Age with
    // number takes the other branch: its value shape has the type of number and points to it as
    // Base.
    if (!root_shape || model) {
      value = analysis_->New<TypeShape>(u"map");
      value->Name = name;
      if (model) value->Edit().Keyword = u"record";
      // Extra fields are refused unless the attribute reads exactly "keep" after trimming.
      value->Closed = Trimming::Trim(Raw(*element, u"extra"sv).value_or(u"")) != u"keep"sv;
    } else {
      value = analysis_->New<TypeShape>(root_shape->Type());
      value->Declared = root_shape->Declared;
      value->SetElement(root_shape->Element());
      value->Name = name;
      // A non-null Base marks a refined type from here on: declared_values_, the factory
      // candidates below and the walk's $this in methods and catches all depend on it.
      value->Base = root_shape;
    }
    auto* declaration = analysis_->New<TypeShape>(u"type");
    declaration->Name = name;
    // The link from the type to the shape of its values. DescribeTypes uses it to recognise the
    // type's symbol, and ReadUsersRecord to reach the fields.
    declaration->Instance = value;
    if (model) declaration->Edit().Keyword = u"model";
    if (root_name) declaration->Edit().EnumValues = RefinementChoices(*element, *root_name);
    // A type whose words its pattern reads keeps the pattern and the static
    // rules the literal checks and its group method judge words by.
    if (root_name && !model && Core::PatternLiterals::ReadsWords(*root_name) &&
        element->GetAttribute(u"pattern"sv)) {
      if (Core::TypeRulesPtr rules = RulesOf(*element); rules && rules->Pattern) {
        declaration->Edit().PatternGroups = std::move(rules);
        auto statics = std::make_shared<std::vector<Core::TypeRulesPtr>>();
        for (RuleStep& step : StaticRefinementRules(*element, Core::Value::Text(u"")))
          statics->push_back(std::move(step.Rules));
        declaration->Edit().StaticRules = std::move(statics);
      }
    }
    Symbol* symbol = NewVariable(name, span, element, SymbolKind::Constant, declaration);
    root.Declare(symbol, 0);
    analysis_->DeclaredShapes.emplace(element, value);
    if (!value->Base) declared_values_.insert(value);
    declared_order_.emplace_back(element, value);
  }
  std::unordered_set<const MarkupElement*> visited;
  // Must wait until the loop above has registered every declaration, or a field naming a type
  // further down would find no shape.
  for (const auto& [element, value] : declared_order_) FillType(*element, value, visited);
  std::unordered_set<const MarkupElement*> computed;
  // Iterates over a copy, so that an entry added to declared_order_ during this pass couldn't
  // invalidate the loop.
  const auto entries = declared_order_;
  for (const auto& [element, value] : entries) ApplyComputedValue(*element, value, computed);
  // This pass and the next read the fields' shapes, so they follow the filling and the computed
  // values.
  DeclareFieldSymbols();
  DescribeTypes();
  // The child types a factory may give back, for the editor: worked out now, as the
  // analysis outlives this analyzer.
  auto candidates = std::make_shared<std::map<std::u16string, std::vector<Symbol*>>>();
  for (const auto& [element, value] : declared_order_) {
    if (!value->Base || !value->Name) continue;
    std::vector<Symbol*>& found = (*candidates)[*value->Name];
    for (const std::u16string& name : FactoryCandidates(*value->Name)) {
      // Offset 0 is enough because types are declared there; a candidate name without a symbol in
      // the root scope is dropped.
      if (Symbol* symbol = root.Lookup(name, 0, false)) found.push_back(symbol);
    }
  }
  // Captures the shared map and not this analyzer, which is gone by the time the editor asks. An
  // unnamed or unknown shape gets an empty list.
  analysis_->FactoryCandidates = [candidates](const TypeShape* shape) {
    if (!shape || !shape->Name) return std::vector<Symbol*>{};
    auto found = candidates->find(*shape->Name);
    return found == candidates->end() ? std::vector<Symbol*>{} : found->second;
  };
}

// Gives a symbol to each field written inside its type's element. A field that has one already is
// skipped, so no field is declared twice.
void Analyzer::DeclareFieldSymbols() {
  for (const auto& [element, value] : declared_order_) {
    for (std::size_t i = 0; i < value->Fields.size(); ++i) {
      FieldInfo& field = *value->Fields.Find(value->Fields.At(i).Name);
      if (field.Symbol || !field.Span) continue;
      // A field whose span starts outside this element was written elsewhere: with an element at
      // 100 to 180, a field starting at 40 is passed over.
      if (field.Span->Start < element->Span.Start || field.Span->Start > element->Span.End()) {
        continue;
      }
      auto* symbol = analysis_->New<Symbol>(field.Name, SymbolKind::Field);
      symbol->Span = *field.Span;
      symbol->Element = element;
      symbol->Edit().Description = field.Description;
      // Never left null, as DescribeTypes reads the shape of symbols without a test.
      symbol->Shape = field.Shape ? field.Shape : TypeShape::Unknown();
      symbol->Edit().Owner = value->Name;
      symbol->Edit().Location = SiteOf(*field.Span);
      analysis_->Symbols.push_back(symbol);
      field.Symbol = symbol;
      analysis_->AddReference({symbol, true, true, false, *field.Span, false});
    }
  }
}

// The span must be one of this document, as its offsets are turned into positions by this source.
// A document without a path gives no site.
std::optional<DeclarationSite> Analyzer::SiteOf(TextSpan span) const {
  if (!path_) return std::nullopt;
  return DeclarationSite{*path_, source_->GetPosition(span.Start),
                         source_->GetPosition(span.End())};
}

void Analyzer::DescribeTypes() {
  for (const auto& [element, value] : declared_order_) {
    Symbol* symbol = nullptr;
    for (Symbol* candidate : analysis_->Symbols) {
      // The element alone isn't enough: DeclareFieldSymbols gives field symbols the same element.
      // Just the type's own symbol has this value as its Instance.
      if (candidate->Element == element && candidate->Shape->Instance == value) {
        symbol = candidate;
        break;
      }
    }
    if (!symbol) continue;
    // Builds a block with one indented line per field under a head such as "model Order {"; an
    // event is headed "type" too.
    std::u16string text = IsModelElement(*element) ? u"model " : u"type ";
    text += value->Name.value_or(u"");
    text += u" {\n";
    for (const auto& entry : value->Fields) {
      const FieldInfo& field = entry.Value;
      text += u"  " + field.Name + u": ";
      text += (field.Shape ? field.Shape : TypeShape::Unknown())->Display(0);
      text += u"\n";
    }
    text += u"}";
    std::optional<std::u16string> description;
    if (const std::u16string_view* written = element->GetAttributeValue(u"description"sv)) {
      description = *written;
    }
    symbol->Edit().Description = Symbol::DeclarationDescription(description, text);
  }
}

}  // namespace Wendril::Language
