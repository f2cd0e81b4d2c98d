// The indexes that the checks ask many times per document: plain assignments
// by the name they write, regions by element, imported symbols by name. Each
// is brought up to date from the regions or symbols added since the last
// question, so they are read once however many uses ask.
#include <algorithm>

#include "Wendril.Language/Analysis/DocumentAnalysis.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using namespace Wendril::Syntax;

namespace {

// Trims blanks at both ends, then leading dollar signs, so " $total " and "total" share one key.
// The result is a view into the caller's text and lives no longer than it. A blank after the
// dollar sign stays, since the trimming is not repeated.
std::u16string_view VariableName(std::u16string_view text) {
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  while (!text.empty() && text.front() == u'$') text.remove_prefix(1);
  return text;
}

}  // namespace

// Indexes the regions added since the last call, then looks the name up exactly as given, so
// callers pass it without a dollar sign. The reference points into the index: a later call may
// append to the same list or sort it again.
const std::vector<DocumentAnalysis::Assignment>& DocumentAnalysis::AssignmentsTo(
    std::u16string_view name) {
  auto add = [this](std::u16string_view written, Assignment entry) {
    ++Steps;
    AssignmentList& list = assignments_[std::u16string(written)];
    // An entry that starts before the last one only marks the list. Starts 10, 40, 25 clear the
    // mark at 25, and the sort waits until this name is asked for.
    if (!list.Items.empty() && entry.Start < list.Items.back().Start) list.Sorted = false;
    list.Items.push_back(entry);
  };
  for (; assignments_indexed_ < Regions.size(); ++assignments_indexed_) {
    const ExpressionRegion* region = Regions[assignments_indexed_];
    // The skipped region still counts as indexed, so its scope and parse must be in place before
    // the first question that reaches it.
    if (!region->Scope || region->Parse->Nodes.empty()) continue;
    const MarkupElement* element = region->Element;
    if (element && region->Attribute && region->Attribute->Name == u"value"sv &&
        (element->Name == u"let"sv || element->Name == u"set"sv)) {
      // A compound `op` (+=) adds to the value before it: it is no plain assignment.
      const std::u16string_view* op = element->GetAttributeValue(u"op"sv);
      const std::u16string_view* written = element->GetAttributeValue(u"name"sv);
      // The operator goes through the same trimming, so " = " counts as plain.
      if (written && (!op || VariableName(*op) == u"="sv)) {
        add(VariableName(*written),
            {element->Span.Start, element->Span.End(), region->Parse->Nodes.front(), region});
      }
      // Reached whether or not an entry was added: assignments nested in the value expression are
      // not searched for.
      continue;
    }
    for (ExprPtr root : region->Parse->Nodes) {
      for (ExprPtr node : root->DescendantsAndSelf()) {
        ++Steps;
        const auto* assignment = node->As<AssignmentNode>();
        if (!assignment || !assignment->Name || assignment->Operator != u"="sv ||
            !assignment->Target ||
            !(assignment->Target->Is<VariableNode>() || assignment->Target->Is<IdentifierNode>())) {
          continue;
        }
        add(*assignment->Name, {region->ToSource(node->Span.Start),
                                region->ToSource(node->Span.End()), assignment->Value, region});
      }
    }
  }
  // A reference is returned, so the empty answer needs an object that outlives the call.
  static const std::vector<Assignment> none;
  auto found = assignments_.find(std::u16string(name));
  if (found == assignments_.end()) return none;
  AssignmentList& list = found->second;
  if (!list.Sorted) {
    // Stable, so entries with equal starts keep the order in which their regions were read.
    std::stable_sort(list.Items.begin(), list.Items.end(),
                     [](const Assignment& a, const Assignment& b) { return a.Start < b.Start; });
    list.Sorted = true;
  }
  return list.Items;
}

// Answers by field name alone, whoever owns the field. It keeps its own position in Regions
// because, unlike AssignmentsTo, it also reads regions without a scope.
bool DocumentAnalysis::AssignsField(std::u16string_view name) {
  for (; fields_indexed_ < Regions.size(); ++fields_indexed_) {
    const ExpressionRegion* region = Regions[fields_indexed_];
    for (ExprPtr root : region->Parse->Nodes) {
      for (ExprPtr node : root->DescendantsAndSelf()) {
        ++Steps;
        const auto* assignment = node->As<AssignmentNode>();
        if (!assignment || !assignment->Target) continue;
        if (const auto* member = assignment->Target->As<MemberNode>()) {
          assigned_fields_.emplace(member->Name);
        } else if (const auto* index = assignment->Target->As<IndexNode>()) {
          // Only a key written as text can be known here: item["price"] = 1 counts as price,
          // item[key] = 1 is passed over.
          const auto* key = index->Index ? index->Index->As<LiteralNode>() : nullptr;
          if (key && key->Kind == LiteralKind::String) assigned_fields_.emplace(key->Text);
        }
      }
    }
  }
  return assigned_fields_.count(std::u16string(name)) > 0;
}

// Gives the first matching region in the order of Regions, or null when the element has none for
// that attribute.
const ExpressionRegion* DocumentAnalysis::AttributeRegion(const MarkupElement* element,
                                                          std::u16string_view attribute) {
  for (; elements_indexed_ < Regions.size(); ++elements_indexed_) {
    const ExpressionRegion* region = Regions[elements_indexed_];
    if (region->Element) regions_by_element_[region->Element].push_back(region);
  }
  auto found = regions_by_element_.find(element);
  if (found == regions_by_element_.end()) return nullptr;
  for (const ExpressionRegion* region : found->second) {
    ++Steps;
    if (region->Attribute && region->Attribute->Name == attribute) return region;
  }
  return nullptr;
}

bool DocumentAnalysis::HasImportedSymbols() {
  for (; imported_indexed_ < Symbols.size(); ++imported_indexed_) {
    ++Steps;
    Symbol* symbol = Symbols[imported_indexed_];
    if (symbol->SourcePath()) imported_by_name_[symbol->Name.Copy()].push_back(symbol);
  }
  return !imported_by_name_.empty();
}

const std::vector<Symbol*>& DocumentAnalysis::ImportedSymbolsNamed(std::u16string_view name) {
  static const std::vector<Symbol*> none;
  // This call also brings the index up to date, so it must come before the lookup.
  if (!HasImportedSymbols()) return none;
  auto found = imported_by_name_.find(std::u16string(name));
  return found == imported_by_name_.end() ? none : found->second;
}

}  // namespace Wendril::Language
