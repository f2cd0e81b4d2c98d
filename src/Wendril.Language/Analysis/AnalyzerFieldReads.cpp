// Field reads the catalogue can judge: a member an enum doesn't have, a
// field a native type (email, semver, ...) doesn't have, or has as a method,
// and a caught error's or the request's field misspelt.
#include <algorithm>
#include <string>

#include "Wendril.Core/Runtime/Types/EnumType.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"
#include "Wendril.Syntax/Metadata/CallableInfo.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

namespace {

// "{owner} has no field '{name}'. Did you mean {closest}? It has: {fields}."
std::u16string FieldSlip(std::u16string_view owner, std::u16string_view name,
                         std::u16string_view closest, const std::vector<std::u16string>& fields) {
  std::u16string message = std::u16string(owner) + u" has no field '" + std::u16string(name) +
                           u"'. Did you mean " + std::u16string(closest) + u"? It has: ";
  for (std::size_t i = 0; i < fields.size(); ++i) message += (i ? u", " : u"") + fields[i];
  return message + u".";
}

}  // namespace

bool Analyzer::CheckEnumMember(const MemberNode& member, const ExpressionRegion& region,
                               Analysis::Scope& scope) {
  const auto* target = member.Target ? member.Target->As<IdentifierNode>() : nullptr;
  if (!target || member.Name.empty() || !reports_ || FaultsHandled()) return false;
  const Symbol* symbol = EnumSymbol(target->Name, scope, region.ToSource(target->Span.Start));
  if (!symbol) return false;
  const std::vector<std::u16string>& values = *symbol->EnumValues();
  for (const std::u16string& value : values) {
    if (value == member.Name) return true;
  }
  // The run reads a member an enum doesn't have as null and goes on, so this
  // is a warning, not an error.
  const TextSpan span = region.ToSource(member.NameSpan);
  Report(span, DiagnosticSeverity::Warning, u"WD5012",
         Wording::Prose(Core::EnumType::NoMember(target->Name, member.Name, values)),
         SuggestFix(span, member.Name, values).value_or(std::vector<QuickFix>{}));
  return true;
}

bool Analyzer::CheckNativeField(const TypeShape& shape, const MemberNode& member,
                                const ExpressionRegion& region) {
  if (member.Name.empty() || !reports_ || FaultsHandled()) return false;
  const std::u16string& type = shape.Type();
  const NativeTypePtr native = NativeTypes::Get(type);
  if (!native || shape.Fields.Contains(member.Name)) return false;
  const std::u16string name(member.Name);
  // The type's own members, and the fields and methods packages add to it.
  std::vector<std::u16string> fields;
  bool method = false;
  for (const NativeMemberInfo& own : native->Members) {
    if (own.Property && own.Name == name) return false;
    if (own.Property) fields.push_back(own.Name);
    method = method || (!own.Property && own.Name == name);
  }
  for (const Catalog::ValueFieldInfo* field : catalog_.FieldsOf(type)) {
    if (field->Name == name) return false;
    if (std::find(fields.begin(), fields.end(), field->Name) == fields.end()) {
      fields.push_back(field->Name);
    }
  }
  const ReceiverFacts facts = shape.Facts();
  for (const CallableInfo* candidate : catalog_.GetMethods(name, type, &facts)) {
    method = method || (candidate->Name == name && candidate->ReceiverType == type);
  }
  const TextSpan name_span = region.ToSource(member.NameSpan);
  if (method) {
    // Read from the dot, so the fix writes the call in its place.
    const TextSpan span(name_span.Start - 1, name_span.Length + 1);
    std::vector<QuickFix> fixes;
    if (!member.NullSafe) {
      fixes.push_back(
          QuickFix::Replace(u"Change to ->" + name + u"()", span, u"->" + name + u"()"));
    }
    Report(span, DiagnosticSeverity::Warning, u"WD5010",
           Wording::Prose(name + u" is a method of " + Article(type) +
                          u", not a field. Call it with ->" + name + u"()."),
           std::move(fixes));
    return true;
  }
  std::u16string owner = native->WithArticle();
  if (!owner.empty()) owner = TextCase::ToUpperInvariant(owner.substr(0, 1)) + owner.substr(1);
  std::u16string message = owner + u" has no field '" + name + u"'.";
  if (fields.empty()) {
    message += u" " + type + u" has no fields.";
  } else {
    message += u" Its fields are: ";
    for (std::size_t i = 0; i < fields.size(); ++i) message += (i ? u", " : u"") + fields[i];
    message += u".";
  }
  Report(name_span, DiagnosticSeverity::Error, u"WD5010", Wording::Prose(message),
         SuggestFix(name_span, name, fields).value_or(std::vector<QuickFix>{}));
  return true;
}

bool Analyzer::CheckErrorField(const TypeShape& shape, const MemberNode& member,
                               const ExpressionRegion& region) {
  // A field read as nothing is no fault, so a try around it changes nothing.
  if (shape.Type() != u"map" || shape.Name != u"error" || member.Name.empty() || !reports_ ||
      fallback_reads_ > 0 || &member == assigned_member_ || shape.Fields.Contains(member.Name)) {
    return false;
  }
  std::vector<std::u16string> fields;
  for (const auto& field : shape.Fields) fields.push_back(field.Name);
  // Errors a package raises may carry fields of their own (a validation's
  // problems), which the run reads as nothing elsewhere: only a name near
  // one the error has is taken for a slip.
  const std::optional<std::u16string> closest = Spelling::Closest(member.Name, fields);
  if (!closest) return false;
  const std::u16string message = FieldSlip(u"An error", member.Name, *closest, fields);
  const TextSpan span = region.ToSource(member.NameSpan);
  Report(span, DiagnosticSeverity::Warning, u"WD5010", Wording::Prose(message),
         SuggestFix(span, member.Name, fields).value_or(std::vector<QuickFix>{}));
  return true;
}

bool Analyzer::CheckRequestField(const MemberNode& member, const ExpressionRegion& region) {
  const auto* variable = member.Target ? member.Target->As<VariableNode>() : nullptr;
  if (!variable || variable->Name != u"request" || member.Name.empty() || !reports_ ||
      fallback_reads_ > 0 || &member == assigned_member_ || !region.Scope) {
    return false;
  }
  const int32_t at = region.ToSource(variable->NameSpan().Start);
  const Symbol* symbol = region.Scope->Innermost(at)->LookupVariable(variable->Name, at);
  if (!symbol || symbol->Kind != SymbolKind::BuiltIn) return false;
  std::vector<std::u16string> fields;
  for (const Catalog::ValueFieldInfo* field : catalog_.FieldsOf(u"request")) {
    if (field->Name == member.Name) return false;
    fields.push_back(field->Name);
  }
  // Middleware may add fields of its own, which the run reads as nothing
  // elsewhere: only a name near a known one is taken for a slip, and none
  // that the file sets.
  const std::optional<std::u16string> closest = Spelling::Closest(member.Name, fields);
  if (!closest) return false;
  std::u16string message = FieldSlip(u"$request", member.Name, *closest, fields);
  const TextSpan span = region.ToSource(member.NameSpan);
  std::vector<QuickFix> fixes =
      SuggestFix(span, member.Name, fields).value_or(std::vector<QuickFix>{});
  deferred_.push_back(
      {[this, name = std::u16string(member.Name)] { return !analysis_->AssignsField(name); },
       [this, span, message = std::move(message), fixes = std::move(fixes)] {
         Report(span, DiagnosticSeverity::Warning, u"WD5010", Wording::Prose(message), fixes);
       }});
  return true;
}

}  // namespace Wendril::Language
