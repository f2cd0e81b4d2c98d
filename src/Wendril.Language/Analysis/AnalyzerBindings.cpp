// A page tag's bind directive: how it is written, and the live state it writes, which must
// be declared, not locked, and hold the fields its path names.
#include <algorithm>

#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/Scope.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Markup/TemplateContract.h"
#include "Wendril.Syntax/Markup/TextBits.h"
#include "Wendril.Syntax/Metadata/BindDirective.h"
#include "Wendril.Syntax/Text/Spelling.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

namespace {

// Checks a bind directive and records the variable it writes. CheckBinding reads the directive,
// reports its problems, splits the field path at its dots, looks the first part up in the scope
// and follows the rest through the variable's shapes. StateOf supplies the names the enclosing
// live block declares, which decide what is locked and what can be suggested.
// ReferenceAssignedVariable records an assigned target through the shared lookup by name instead.
// Both put the symbol they find in BoundFields, which IsRead consults, so its answer is complete
// once the bindings have been walked.
struct LiveState {
  std::vector<std::u16string> Writable;
  std::vector<std::u16string> Locked;
};

// The state the nearest enclosing <live> block declares, as the renderer reads it: its
// <state> children, some locked.
LiveState StateOf(const MarkupElement& element) {
  LiveState state;
  // The walk starts at the parent, so a bind on the <live> element itself is judged by an outer
  // block, if there is one.
  const MarkupElement* live = element.Parent;
  while (live && live->Name != u"live") live = live->Parent;
  // Without a block both lists stay empty: nothing counts as locked, there are no names to
  // suggest, and the scope lookup alone decides.
  if (!live) return state;
  for (const auto& node : live->Children) {
    const auto* child =
        node && node->IsElement() ? static_cast<const MarkupElement*>(node.get()) : nullptr;
    if (!child || child->Name != u"state") continue;
    const std::u16string_view* written = child->GetAttributeValue(u"name");
    if (!written) continue;
    // " $count " and "count" both become count, the form the first path part is compared in. A
    // lone $ leaves nothing and is skipped.
    std::u16string_view name = TextBits::Trim(*written);
    while (!name.empty() && name.front() == u'$') name.remove_prefix(1);
    if (name.empty()) continue;
    const MarkupAttribute* locked = child->GetAttribute(u"locked");
    std::optional<std::u16string> flag;
    // The flag stays unset for a bare locked attribute, so IsRequired can tell that from a written
    // value.
    if (locked && locked->Value) flag = std::u16string(TextBits::Trim(locked->Value->Value()));
    (TemplateContract::IsRequired(locked != nullptr, flag) ? state.Locked : state.Writable)
        .emplace_back(name);
  }
  return state;
}

}  // namespace

void Analyzer::CheckBinding(const MarkupElement& element, const MarkupAttribute& attribute,
                            Analysis::Scope& scope) {
  if (!attribute.Value) return;
  const DecodedText& text = *attribute.Value;
  const BindDirective::Reading reading = BindDirective::Read(text.Value());
  for (const DirectiveProblem& problem : reading.Problems) {
    // Problem spans are offsets into the decoded text, so they are mapped to the source for
    // reporting. The comparison below keeps the unmapped span, because WrongFieldSpan comes from
    // the same reading.
    const TextSpan span = text.ToSource(problem.Span);
    if (reading.WrongFieldSpan && problem.Span == *reading.WrongFieldSpan) {
      Report(
          span, DiagnosticSeverity::Error, u"WD6012", Wording(problem.Message),
          {QuickFix::Replace(u"Change to $" + reading.FieldPath, span, u"$" + reading.FieldPath)});
    } else {
      Report(span, DiagnosticSeverity::Error, u"WD3006", Wording(problem.Message));
    }
  }
  for (const ArgumentNode* option : reading.Options) {
    if (!option->Name || !option->Value) continue;
    if (*option->Name == u"trim") ReportDirectiveFlag(*option, text);
    if (*option->Name == u"debounce") {
      AnalyzeExpressionRegion(element, &attribute, Slice(text, option->Value->Span),
                              RegionKind::Expression, scope);
    }
  }
  if (reading.FieldPath.empty()) return;

  std::vector<std::pair<std::u16string, TextSpan>> parts;
  int32_t at = reading.FieldSpan.Start;
  // The <= lets a path ending in a dot yield a last, empty part. For user.name the first round
  // takes 0 to 4 and moves on to 5, the second takes 5 to 9, and from becomes 10, which ends the
  // loop.
  for (std::size_t from = 0; from <= reading.FieldPath.size();) {
    std::size_t dot = reading.FieldPath.find(u'.', from);
    if (dot == std::u16string::npos) dot = reading.FieldPath.size();
    const auto length = static_cast<int32_t>(dot - from);
    parts.emplace_back(reading.FieldPath.substr(from, dot - from),
                       text.ToSource(TextSpan(at, length)));
    at += length + 1;
    from = dot + 1;
  }
  const auto& [first, first_span] = parts.front();
  const LiveState state = StateOf(element);
  Analysis::Scope& inner = *scope.Innermost(first_span.Start);
  Symbol* field = inner.LookupVariable(first, first_span.Start);
  const bool locked =
      std::find(state.Locked.begin(), state.Locked.end(), first) != state.Locked.end();
  // The renderer binds any value visible there, and refuses a name it can't find or one
  // the block locks.
  if (!field || locked) {
    std::u16string message = u"'" + first + u"' is not a writable field of this live component.";
    std::vector<QuickFix> fixes;
    if (std::optional<std::u16string> closest = Spelling::Closest(first, state.Writable)) {
      message += u" Did you mean '" + *closest + u"'?";
    }
    // Message and fix both draw on the writable names, so the locked list is not a source of
    // corrections.
    if (auto suggested = SuggestFix(first_span, first, state.Writable)) fixes = *suggested;
    if (reports_) {
      Report(first_span, DiagnosticSeverity::Error, u"WD4002", Wording::Prose(message),
             std::move(fixes));
    }
    return;
  }
  // The variable exists and isn't locked, so the write is recorded even if a later part of the
  // path proves unknown.
  analysis_->AddReference({field, false, true, false, first_span, false});
  analysis_->BoundFields.insert(field);
  const TypeShape* shape = field->Shape;
  // Part 0 was the variable itself, so the fields start at 1. A null shape ends the walk without a
  // report, since there is nothing to check the next part against.
  for (std::size_t i = 1; i < parts.size() && shape; ++i) {
    const auto& [part, span] = parts[i];
    if (const FieldInfo* next = shape->Fields.Find(part)) {
      shape = next->Shape;
      continue;
    }
    // Only a record whose fields are all known can be said to lack one.
    if (!shape->Name || !shape->Closed || shape->IsVague() || !reports_) return;
    std::vector<std::u16string> names;
    for (const auto& entry : shape->Fields) names.push_back(entry.Name);
    std::vector<QuickFix> fixes;
    if (auto suggested = SuggestFix(span, part, names)) fixes = *suggested;
    Report(span, DiagnosticSeverity::Error, u"WD5010",
           Wording::Format(u"'", part, u"' is not a field of ", shape->Display(0), u"."),
           std::move(fixes));
    return;
  }
}

// For a bind the value is a whole directive, so it is read first and the field path alone is
// looked up; other attributes hold the variable's name as their entire value. A directive without
// a path references nothing.
void Analyzer::ReferenceAssignedVariable(const MarkupAttribute& attribute, Analysis::Scope& scope) {
  if (!attribute.Value) return;
  if (attribute.Name != u"bind") {
    ReferenceVariableByName(&*attribute.Value, scope, true, true);
    return;
  }
  const BindDirective::Reading reading = BindDirective::Read(attribute.Value->Value());
  if (reading.FieldPath.empty()) return;
  const DecodedText& target = Slice(*attribute.Value, reading.FieldSpan);
  if (Symbol* bound = ReferenceVariableByName(&target, scope, true, true)) {
    analysis_->BoundFields.insert(bound);
  }
}

// A binding counts as a read although it is recorded as a write, so BoundFields is asked before
// the references. Otherwise one reference that is neither a declaration, a write nor a mention in
// a doc comment is enough.
bool Analyzer::IsRead(const Symbol& symbol) const {
  if (analysis_->BoundFields.count(&symbol)) return true;
  return std::any_of(
      analysis_->References.begin(), analysis_->References.end(), [&](const SymbolReference& use) {
        return use.Target == &symbol && !use.IsDeclaration && !use.IsWrite && !use.InDocComment;
      });
}

}  // namespace Wendril::Language
