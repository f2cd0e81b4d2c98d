/*
 * Collects what the checker learns about one document and answers questions about it by offset,
 * symbol or shape. Reports and regions go into plain lists, and the diagnostic index and the
 * chains of value regions are brought up to date in the same call as the append. The reference
 * index, the enum table and the list of generic functions are made when first asked for. These
 * indexes store list positions, so entries have to stay where they are; after reports are
 * filtered, ReindexDiagnostics must run before the index is used again. Several queries return
 * pointers into the lists, which growing a list can invalidate.
 */
#include "Wendril.Language/Analysis/DocumentAnalysis.h"

#include <algorithm>
#include <cstddef>
#include <unordered_set>

#include "Wendril.Language/Analysis/Scope.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

namespace {

// The first of the items whose span holds the offset with the shortest span;
// the earliest wins ties.
template <typename Items, typename SpanOf>
auto Shortest(const Items& items, int32_t offset, SpanOf span_of) -> decltype(&*items.begin()) {
  // Null until a span holds the offset, so a result of length 0 is not mistaken for "none yet".
  // With spans of lengths 12, 5 and 5 around the offset, the second item is returned: the third is
  // not strictly shorter.
  decltype(&*items.begin()) best = nullptr;
  int32_t best_length = 0;
  for (const auto& item : items) {
    const Syntax::TextSpan span = span_of(item);
    if (!span.Contains(offset)) continue;
    if (!best || span.Length < best_length) {
      best = &item;
      best_length = span.Length;
    }
  }
  return best;
}

}  // namespace

DocumentAnalysis::DocumentAnalysis(std::shared_ptr<const Syntax::SourceText> source,
                                   std::optional<std::u16string> path, int32_t kind,
                                   std::shared_ptr<Syntax::MarkupDocument> markup)
    : Source(std::move(source)), Path(std::move(path)), Markup(std::move(markup)), Kind(kind) {
  // Calling an empty std::function throws, so a default that answers with no candidates lets
  // callers ask without testing it first.
  FactoryCandidates = [](const TypeShape*) { return std::vector<Symbol*>{}; };
}

// The key is checked before the diagnostic is moved into the list, and the index is told only
// after the push, because it reads the key back from the list at the position it is given.
bool DocumentAnalysis::AddDiagnostic(Syntax::Diagnostic diagnostic) {
  if (HasDiagnostic(diagnostic.Span, diagnostic.Code)) return false;
  Diagnostics.push_back(std::move(diagnostic));
  diagnostic_index_.Add(Diagnostics, Diagnostics.size() - 1);
  return true;
}

// Not const, since it counts a step even when the answer is no.
bool DocumentAnalysis::HasDiagnostic(Syntax::TextSpan span, std::u16string_view code) {
  ++Steps;
  return diagnostic_index_.Contains(Diagnostics, span, code);
}

void DocumentAnalysis::AppendDiagnostic(Syntax::TextSpan span, Syntax::DiagnosticSeverity severity,
                                        std::u16string_view code, std::u16string message,
                                        Syntax::SmallList<Syntax::QuickFix> fixes) {
  // A report's diagnostic is large (its first fix and that fix's first change are kept in
  // place), so the list grows four times over: a run that reports hundreds moves each fewer
  // times.
  if (Diagnostics.size() == Diagnostics.capacity()) {
    // Capacity goes 0, 16, 64, 256 and so on; the max covers the empty list, where four times
    // nothing would reserve nothing.
    Diagnostics.reserve(std::max<std::size_t>(16, Diagnostics.capacity() * 4));
  }
  // Made in place, the fixes moved in once (not through the constructor's copies).
  Diagnostics.emplace_back(span, severity, std::u16string(code), std::move(message)).Fixes =
      std::move(fixes);
  diagnostic_index_.Add(Diagnostics, Diagnostics.size() - 1);
}

// Filtering shifts the reports behind a removed one, so the positions held by the index no longer
// match and the table is filled afresh.
void DocumentAnalysis::ReindexDiagnostics() { diagnostic_index_.Rebuild(Diagnostics); }

// Only capacity is taken from the other run, no contents. Without a root scope there, the name
// room stays at zero.
void DocumentAnalysis::ReserveLike(const DocumentAnalysis& other) {
  Symbols.reserve(other.Symbols.size());
  References.reserve(other.References.size());
  Regions.reserve(other.Regions.size());
  Diagnostics.reserve(other.Diagnostics.size());
  value_links_.reserve(other.value_links_.size());
  value_regions_.reserve(other.value_regions_.size());
  if (other.RootScope) root_names_like_ = other.RootScope->NameRoom();
}

// The region is listed in every case; the early returns below only skip filing it under a
// function.
void DocumentAnalysis::AddRegion(ExpressionRegion* region) {
  Regions.push_back(region);
  if (!region->Attribute || region->Attribute->Name != u"value"sv || !region->Element) return;
  const Syntax::MarkupElement* element = region->Element;
  if (element->Name == u"fn"sv || element->IsFunctionBlock) {
    AddValueRegion(element, region);
    return;
  }
  if (element->Name != u"return"sv) return;
  // Climbs to the nearest function, so a `return` in a nested function counts for the inner one
  // alone. A `return` with no function above it is filed nowhere.
  for (const Syntax::MarkupElement* up = element->Parent; up; up = up->Parent) {
    if (up->Name == u"fn"sv || up->IsFunctionBlock) {
      AddValueRegion(up, region);
      return;
    }
  }
}

// Links are numbered from one so that 0 can mean "none". If a function's regions land in links 1
// and 4, its entry is (1, 4), link 1 has Next 4 and link 4 has Next 0.
void DocumentAnalysis::AddValueRegion(const Syntax::MarkupElement* function,
                                      ExpressionRegion* region) {
  value_links_.push_back({region, 0});
  const auto at = static_cast<uint32_t>(value_links_.size());
  // For a function seen first, the new link is both first and last. Otherwise the old last link is
  // pointed at the new one before the entry's last moves on; the other order would lose the
  // chain's tail.
  auto [found, added] = value_regions_.try_emplace(function, at, at);
  if (added) return;
  value_links_[found->second.second - 1].Next = at;
  found->second.second = at;
}

DocumentAnalysis::ValueRegions DocumentAnalysis::ValueRegionsOf(
    const Syntax::MarkupElement* function) const {
  auto found = value_regions_.find(function);
  // A first link of 0 equals the end iterator, so a function without value regions reads as an
  // empty range. The range refers to this analysis's own list and must not outlive it.
  return {&value_links_, found == value_regions_.end() ? 0 : found->second.first};
}

const std::vector<const Syntax::MarkupElement*>& DocumentAnalysis::GenericFunctions() {
  if (!generic_functions_) {
    // Set before the markup is looked at, so a document without markup, or without such functions,
    // also counts as searched and is not walked again.
    generic_functions_.emplace();
    if (Markup) {
      for (const Syntax::MarkupElement* element : Markup->DescendantElements()) {
        if (element->Name == u"fn"sv && element->GetAttribute(u"generics"sv)) {
          generic_functions_->push_back(element);
        }
      }
    }
  }
  return *generic_functions_;
}

// Only the declared names are trimmed of spaces and tabs; the name asked for must come already
// trimmed to match.
const Syntax::MarkupElement* DocumentAnalysis::EnumNamed(std::u16string_view name) {
  if (!enums_) {
    enums_.emplace();
    if (Markup) {
      for (const Syntax::MarkupElement* element : Markup->DescendantElements()) {
        if (element->Name != u"enum"sv) continue;
        const std::u16string_view* written = element->GetAttributeValue(u"name"sv);
        if (!written) continue;
        std::u16string_view trimmed = *written;
        while (!trimmed.empty() && (trimmed.front() == u' ' || trimmed.front() == u'\t')) {
          trimmed.remove_prefix(1);
        }
        while (!trimmed.empty() && (trimmed.back() == u' ' || trimmed.back() == u'\t')) {
          trimmed.remove_suffix(1);
        }
        // emplace leaves an existing entry alone, which is what makes the first enum of a name
        // win.
        enums_->emplace(std::u16string(trimmed), element);
      }
    }
  }
  auto found = enums_->find(std::u16string(name));
  return found == enums_->end() ? nullptr : found->second;
}

// Component fragments are tried before the document's own markup, which is the fallback and may be
// null.
const Syntax::MarkupDocument* DocumentAnalysis::MarkupAt(int32_t offset) const {
  for (const auto& [document, span] : ComponentMarkup) {
    if (span.Contains(offset)) return document.get();
  }
  return Markup.get();
}

const ExpectedType* DocumentAnalysis::ExpectedTypeAt(int32_t offset) const {
  return Shortest(ExpectedTypes, offset, [](const ExpectedType& e) { return e.Span; });
}

const NamedColumn* DocumentAnalysis::NamedColumnAt(int32_t offset) const {
  for (const NamedColumn& column : NamedColumns) {
    if (column.Span.Contains(offset)) return &column;
  }
  return nullptr;
}

const std::pair<std::u16string, Syntax::TextSpan>* DocumentAnalysis::BuiltInErrorAt(
    int32_t offset) const {
  for (const auto& mention : BuiltInErrors) {
    if (mention.second.Contains(offset)) return &mention;
  }
  return nullptr;
}

const DocumentLink* DocumentAnalysis::LinkAt(int32_t offset) const {
  for (const DocumentLink& link : Links) {
    if (link.Span.Contains(offset)) return &link;
  }
  return nullptr;
}

bool DocumentAnalysis::InFunctionBlock(const ExpressionRegion& region, int32_t offset) const {
  if (!region.Element) return false;
  for (const auto& block : region.Element->FunctionBlocks) {
    if (block && block->ContentSpan.Contains(offset)) return true;
  }
  return false;
}

// Regions whose element has a function block around the offset are passed over, even if the test
// accepts them, so a region enclosing such a block does not answer for code inside it. Among equal
// lengths the earliest added wins.
const ExpressionRegion* DocumentAnalysis::InnermostRegion(
    const std::function<bool(const ExpressionRegion&)>& test, int32_t offset) const {
  const ExpressionRegion* best = nullptr;
  int32_t best_length = 0;
  for (const ExpressionRegion* region : Regions) {
    if (!test(*region) || InFunctionBlock(*region, offset)) continue;
    const int32_t length = region->Source.SourceSpan().Length;
    if (!best || length < best_length) {
      best = region;
      best_length = length;
    }
  }
  return best;
}

const ExpressionRegion* DocumentAnalysis::RegionAt(int32_t offset) const {
  return InnermostRegion(
      [offset](const ExpressionRegion& r) { return r.Source.SourceSpan().Contains(offset); },
      offset);
}

// Steps over a leading sigil so that a cursor on it finds the name behind it. For `$name` at 10,
// offset 10 looks for a reference starting at 11; for `$.name`, offsets 10 and 11 both look for
// one starting at 12.
const SymbolReference* DocumentAnalysis::ReferenceAt(int32_t offset) const {
  int32_t position = offset;
  const std::u16string& text = Source->Text();
  const auto length = static_cast<int32_t>(text.size());
  if (offset >= 0 && offset < length) {
    const char16_t c = text[offset];
    if (c == u'$' || c == u'@') ++position;
    if (position < length && text[position] == u'.' && position > 0 && text[position - 1] == u'$') {
      ++position;
    }
  }
  // After a step only an exact start counts; if none matches, the search falls back to the
  // shortest reference around the original offset.
  if (position != offset) {
    for (const SymbolReference& r : References) {
      if (r.Span.Start == position) return &r;
    }
  }
  return Shortest(References, offset, [](const SymbolReference& r) { return r.Span; });
}

std::vector<const SymbolReference*> DocumentAnalysis::ReferencesTo(const Symbol* symbol) const {
  std::vector<const SymbolReference*> out;
  // Resumes where the last query stopped, so each reference is indexed once. Positions are kept
  // rather than pointers, as the list may be reallocated between queries.
  for (; references_indexed_ < References.size(); ++references_indexed_) {
    references_by_symbol_[References[references_indexed_].Target].push_back(references_indexed_);
  }
  auto found = references_by_symbol_.find(symbol);
  if (found == references_by_symbol_.end()) return out;
  for (std::size_t i : found->second) out.push_back(&References[i]);
  return out;
}

std::vector<Symbol*> DocumentAnalysis::VisibleFunctions(int32_t offset) const {
  std::vector<Symbol*> out;
  if (!RootScope) return out;
  for (Symbol* symbol : RootScope->Innermost(offset)->VisibleAt(offset, true)) {
    if (symbol->Kind == SymbolKind::Function) out.push_back(symbol);
  }
  return out;
}

// A symbol declared here carries its own `type` element; one from another file is looked up by its
// source path and name together, since two files may declare the same name.
const Syntax::MarkupElement* DocumentAnalysis::TypeElement(const Symbol* symbol) const {
  if (!symbol) return nullptr;
  if (symbol->Element && symbol->Element->Name == u"type"sv) return symbol->Element;
  if (!symbol->SourcePath()) return nullptr;
  auto found = ImportedTypeElements.find({*symbol->SourcePath(), symbol->Name.Copy()});
  return found == ImportedTypeElements.end() ? nullptr : found->second;
}

DocumentAnalysis::Receivers DocumentAnalysis::ExtensionReceivers(const TypeShape* shape) {
  if (!shape) return {};
  // A named map shape answers to two receivers: one named Post gives "Post", then "map". The views
  // point into the shape, which must outlive them.
  if (shape->Type() == u"map"sv && shape->Name) return {{*shape->Name, shape->Type()}, 2};
  return {{shape->Type()}, 1};
}

Symbol* DocumentAnalysis::ExtensionMethod(const TypeShape* shape, std::u16string_view name) const {
  if (ExtensionMethods.empty()) return nullptr;
  // The receivers' order decides: a method on the record's own name hides one of the same name on
  // its type word.
  for (std::u16string_view receiver : ExtensionReceivers(shape)) {
    auto table = ExtensionMethods.find(receiver);
    if (table == ExtensionMethods.end()) continue;
    if (Symbol* const* method = table->second.Find(name)) return *method;
  }
  return nullptr;
}

std::vector<Symbol*> DocumentAnalysis::ExtensionMethodsFor(const TypeShape* shape) const {
  std::vector<Symbol*> out;
  std::unordered_set<std::u16string> seen;
  for (std::u16string_view receiver : ExtensionReceivers(shape)) {
    auto table = ExtensionMethods.find(receiver);
    if (table == ExtensionMethods.end()) continue;
    for (const auto& entry : table->second) {
      // Keeps the first method of a name, so the list agrees with what ExtensionMethod would pick
      // for that name.
      if (seen.insert(entry.Name).second) out.push_back(entry.Value);
    }
  }
  return out;
}

Symbol* DocumentAnalysis::DeclaredMethod(const TypeShape* shape, std::u16string_view name) const {
  if (!shape) return nullptr;
  Symbol* const* own = shape->Methods.Find(name);
  // The shape's own method comes first only when the shape has a base. Without one, an extension
  // method of the same name takes precedence and the own method is the next choice.
  if (own && shape->Base) return *own;
  if (Symbol* extension = ExtensionMethod(shape, name)) return extension;
  if (own) return *own;
  // A model's or query's query methods, through its record shape.
  const bool has_scopes =
      (shape->Keyword() && *shape->Keyword() == u"model"sv) || shape->Type() == u"query"sv;
  // Reached only when neither an own nor an extension method has the name, so scopes never hide
  // those.
  if (has_scopes && shape->Instance) {
    if (Symbol* const* scoped = shape->Instance->Scopes.Find(name)) return *scoped;
  }
  return nullptr;
}

}  // namespace Wendril::Language
