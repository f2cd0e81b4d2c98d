// What a script does with a plain value that the run refuses: a number or a
// date called as a function or read with [ ], a function value given more
// values than it takes, and a field read on text, a number, a bool or a
// list's count. Only shapes plainly known are judged.
#include <string>

#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"
#include "Wendril.Syntax/Metadata/CallableInfo.h"
#include "Wendril.Syntax/Metadata/WType.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

namespace {

// A shape of one of the language's own kinds, not a type the script or a
// package made from it (which may bring fields and call rules of its own).
bool Plain(const TypeShape& shape) { return !shape.Name && !shape.Instance && !shape.Declaration; }

// The span counts from the start of the region's value, not of the source file, so it must not go
// through ToSource first. A span reaching outside the value gives empty text instead of a failing
// substr.
std::u16string WrittenText(const ExpressionRegion& region, TextSpan span) {
  const std::u16string_view value = region.Source.Value();
  if (span.Start < 0 || span.End() > static_cast<int32_t>(value.size())) return u"";
  return std::u16string(Trimming::Trim(
      value.substr(static_cast<std::size_t>(span.Start), static_cast<std::size_t>(span.Length))));
}

}  // namespace

// Text, lists and maps are left out because they can be read with [ ]. CheckCallable uses the same
// test, so calling one of those gets no report from it either.
bool Analyzer::IsPlainScalar(std::u16string_view type) {
  return type == u"number" || type == u"bool" || type == u"date";
}

// The words are made to fit into a sentence: a bool reads "true or false", and the other kinds
// except null get an article.
std::u16string Analyzer::ScalarKind(std::u16string_view type) {
  if (type == u"bool") return u"true or false";
  if (type == u"null") return u"null";
  return Article(type);
}

// Judges a call by the shape of its callee. A function value is checked for surplus arguments, a
// plain scalar is reported as not callable, and other shapes pass in silence.
void Analyzer::CheckCallable(const CallNode& call, const ExpressionRegion& region) {
  if (!reports_ || FaultsHandled() || !call.Callee) return;
  const TypeShape* shape = Infer(call.Callee, region);
  if (!shape || !Plain(*shape)) return;
  const std::u16string name = WrittenText(region, call.Callee->Span);
  std::size_t positional = 0;
  for (const ArgumentNode* argument : call.ArgumentList->Items) {
    // One named argument ends the whole check, since the count by position would no longer tell
    // which parameters are filled. It also means that below this loop an argument's index equals
    // its position.
    if (argument->Name) return;
    ++positional;
  }
  if (shape->Type() == u"fn") {
    // A negative arity leaves the count unjudged. With arity 2 and three arguments, Items[2] is
    // the first one too many and gets marked; the test guarantees that this index exists.
    if (shape->Arity < 0 || static_cast<std::size_t>(shape->Arity) >= positional) return;
    const ArgumentNode* surplus = call.ArgumentList->Items[static_cast<std::size_t>(shape->Arity)];
    // An argument without a value still has a span of its own to mark.
    ExprPtr at = surplus->Value ? surplus->Value : surplus;
    Report(region.ToSource(at->Span), DiagnosticSeverity::Error, u"WD5004",
           Wording::Prose(Core::Interpreter::TooManyArguments(
               name, static_cast<std::size_t>(shape->Arity), positional)));
    return;
  }
  if (!IsPlainScalar(shape->Type())) return;
  Report(region.ToSource(call.Callee->Span), DiagnosticSeverity::Warning, u"WD5005",
         Wording::Prose(name + u" is " + ScalarKind(shape->Type()) +
                        u", not a function, so it can't be called."));
}

// Reports [ ] on a number, a bool or a date. The target is what gets marked, not the index,
// because the fault lies in the kind of value being read.
void Analyzer::CheckIndexable(const IndexNode& index, const ExpressionRegion& region) {
  if (!reports_ || FaultsHandled() || !index.Target) return;
  const TypeShape* shape = Infer(index.Target, region);
  if (!shape || !Plain(*shape) || !IsPlainScalar(shape->Type())) return;
  Report(region.ToSource(index.Target->Span), DiagnosticSeverity::Warning, u"WD5005",
         Wording::Prose(u"Can't index into " + ScalarKind(shape->Type()) +
                        u": only a list, a map and text have items to read with [ ]."));
}

// Returns true only when it has reported a field read here. A map gives false even if
// CheckTrackedMapField queued a warning, as that one is decided later.
bool Analyzer::CheckMapField(const TypeShape& shape, const MemberNode& member,
                             const ExpressionRegion& region) {
  if (!reports_ || member.Name.empty() || !Plain(shape)) return false;
  const std::u16string& type = shape.Type();
  const std::u16string name(member.Name);
  if (type == u"map") {
    // Read as nothing, which is no fault: a try around it changes nothing.
    if (fallback_reads_ == 0) CheckTrackedMapField(shape, member, region);
    return false;
  }
  if (FaultsHandled()) return false;
  // Of a list's fields only count and length are judged; any other name on a list is passed over.
  const bool list_count = type == u"list" && (name == u"count" || name == u"length");
  if (type != u"string" && type != u"number" && type != u"bool" && !list_count) return false;
  if (shape.Fields.Contains(name) || catalog_.GetField(type, name)) return false;
  // `length` on text or a list is looked up as the method `count`, so .length can lead to the
  // advice to write ->count().
  const std::u16string method =
      name == u"length" && (type == u"string" || type == u"list") ? u"count" : name;
  bool callable = false;
  for (const CallableInfo* candidate : catalog_.GetMethods(method, type, nullptr)) {
    callable = callable || WType::AcceptsMethod(candidate->ReceiverType, method, type, nullptr);
  }
  const TextSpan name_span = region.ToSource(member.NameSpan);
  // The span is widened by one to take in the dot: a name at 10 with length 5 becomes 9 with
  // length 6. The fix needs this, as it writes its own arrow in place of the dot.
  const TextSpan span(name_span.Start - 1, name_span.Length + 1);
  const std::u16string subject = type == u"string"   ? u"Text has"
                                 : type == u"list"   ? u"A list has"
                                 : type == u"number" ? u"A number has"
                                                     : u"A true/false value has";
  std::u16string message = subject + u" no fields, so ." + name + u" stops the script.";
  std::vector<QuickFix> fixes;
  if (callable) {
    message += u" To call the method, write ->" + method + u"().";
    // A null-safe read gets the advice in the message but no fix, because the replacement is a
    // plain arrow call.
    if (!member.NullSafe) {
      fixes.push_back(
          QuickFix::Replace(u"Change to ->" + method + u"()", span, u"->" + method + u"()"));
    }
  }
  Report(span, DiagnosticSeverity::Warning, u"WD5010", Wording::Prose(message), std::move(fixes));
  return true;
}

// Looks for a misspelt field on a map whose fields are known. It only gathers the evidence; the
// warning is queued and depends on what the script assigns elsewhere.
void Analyzer::CheckTrackedMapField(const TypeShape& shape, const MemberNode& member,
                                    const ExpressionRegion& region) {
  // A member that is being assigned creates the field instead of reading it, and a map with no
  // known fields has no name to suggest.
  if (shape.Closed || shape.Keyword() == u"record" || shape.Fields.IsReadOnly() ||
      shape.Fields.empty() || &member == assigned_member_) {
    return;
  }
  const std::u16string_view name = member.Name;
  // Names under three characters are neither judged nor, below, offered as suggestions.
  if (name.size() < 3 || shape.Fields.Contains(name)) return;
  std::vector<std::u16string_view> names;
  for (const auto& field : shape.Fields) {
    // A single uncertain field ends the check, since the map's contents are then not fully known.
    if (!field.Value.Certain) return;
    if (field.Name.size() >= 3) names.push_back(field.Name);
  }
  // The map read is a variable's (through fields of its fields), or a
  // literal: a variable assigned again, or a field on the way there set,
  // may hold other fields.
  std::vector<std::u16string_view> through;
  ExprPtr root = member.Target;
  // Walks from the map being read down to its root. For $a.b.c the target is $a.b, so `through`
  // receives b and the root becomes $a.
  while (const auto* inner = root ? root->As<MemberNode>() : nullptr) {
    through.push_back(inner->Name);
    root = inner->Target;
  }
  Symbol* symbol = nullptr;
  if (const auto* variable = root ? root->As<VariableNode>() : nullptr) {
    const int32_t at = region.ToSource(variable->NameSpan().Start);
    symbol =
        region.Scope ? region.Scope->Innermost(at)->LookupVariable(variable->Name, at) : nullptr;
    // Anything but a known variable is left alone. A map literal passes with `symbol` still null,
    // which later skips the test for reassignment.
    if (!symbol || symbol->Kind != SymbolKind::Variable) return;
  } else if (!root || !root->Is<MapNode>()) {
    return;
  }
  // Without a near name there is no warning, so an entirely different field name stays silent.
  std::optional<std::u16string> suggestion = Spelling::Closest(name, names);
  if (!suggestion) return;
  const TextSpan span = region.ToSource(member.NameSpan);
  // The first function decides whether the second may report. It is queued because an assignment
  // further down can still make the field valid. The names are copied into the closures, but
  // `symbol` is held as a bare pointer and must live until the queue is run.
  deferred_.push_back({[this, symbol, name = std::u16string(name),
                        through = std::vector<std::u16string>(through.begin(), through.end())] {
                         if (symbol && !NeverChanges(symbol)) return false;
                         for (const std::u16string& step : through) {
                           // Fields are compared by name alone, so setting a field of the same
                           // name on another value also drops the warning.
                           if (analysis_->AssignsField(step)) return false;
                         }
                         return !analysis_->AssignsField(name);
                       },
                       [this, span, name = std::u16string(name), suggestion = *suggestion] {
                         Report(span, DiagnosticSeverity::Warning, u"WD5010",
                                Wording::Prose(u"This map has no field '" + name +
                                               u"', so this reads as nothing. Did you mean " +
                                               suggestion + u"?"),
                                {QuickFix::Replace(u"Change to " + suggestion, span, suggestion)});
                       }});
}

}  // namespace Wendril::Language
