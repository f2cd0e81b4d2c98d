// The users model of a project (named by http.auth.users) as a record, and the fields the
// calls that make or change users name for it: a field it doesn't have, or a value its field
// can't hold. The reporter of a missing column or field is shared with the data checks.
#include <algorithm>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/DataTables.h"
#include "Wendril.Language/Analysis/Scope.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/CallableInfo.h"
#include "Wendril.Syntax/Text/NumberText.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

// The flag is kept apart from the pointer because null is a valid answer, which would otherwise be
// worked out again on each call. It is set before the read, so a nested call can't start a second
// one.
const TypeShape* Analyzer::UsersRecord() {
  if (!users_read_) {
    users_read_ = true;
    users_record_ = ReadUsersRecord();
  }
  return users_record_;
}

// Prefers the type this analysis already knows and falls back to the project's model file. Null
// means there is no users model to check against, and CheckUserFields then stays silent.
const TypeShape* Analyzer::ReadUsersRecord() {
  const Core::ProjectConfig* project = ProjectFor();
  if (!project || !project->Http.Auth.Users) return nullptr;
  const std::u16string name(Trimming::Trim(*project->Http.Auth.Users));
  if (name.empty()) return nullptr;
  if (analysis_->RootScope) {
    // The largest offset makes a declaration visible wherever it stands in the file.
    const Symbol* symbol = analysis_->RootScope->Lookup(name, INT32_MAX, false);
    // A type whose fields are still empty isn't taken, as every argument would then be reported as
    // unknown; the model file is tried instead.
    if (symbol && symbol->Shape && symbol->Shape->Type() == u"type" && symbol->Shape->Instance &&
        !symbol->Shape->Instance->Fields.empty()) {
      return symbol->Shape->Instance;
    }
  }
  std::vector<std::u16string> files;
  try {
    files = files_.ModelFiles(*project);
  } catch (const std::exception&) {
    // Failing to list the files counts as having no users model, so the analysis goes on.
    return nullptr;
  }
  const std::optional<std::u16string> file = Core::ProjectConfig::ModelFileFor(files, name);
  const MarkupDocument* document = file ? ProjectDocument(*file) : nullptr;
  const MarkupElement* model = document ? ModelNamed(*document, name) : nullptr;
  if (!model) return nullptr;
  // Allocated by the analysis, so the cached pointer is good as long as the analysis is.
  auto* record = analysis_->New<TypeShape>(u"record");
  record->Name = name;
  for (const ModelFieldType& written : ModelFieldTypes(*model)) {
    if (written.Name.empty()) continue;
    TypeShape* shape = written.Type.empty()
                           ? TypeShape::Unknown()
                           : TypeInference::ShapeOfTypeName(*analysis_, written.Type);
    // Both an empty type and a type name that gives no shape end as Unknown, so a field's shape is
    // never null.
    FieldInfo field(written.Name, shape ? shape : TypeShape::Unknown());
    // The written text is kept beside the shape because SettableUserFields and CheckFieldValue
    // judge by it.
    field.WrittenType = written.Type;
    field.Optional = written.Optional;
    record->Fields.Set(written.Name, std::move(field));
  }
  return record;
}

// Looks at the first signature alone, for a rest parameter typed User. The result points into the
// callable and must not outlive it.
const ParameterInfo* Analyzer::UserFieldsParameter(const CallableInfo* callable) {
  if (!callable || callable->Signatures.empty()) return nullptr;
  for (const ParameterInfo& parameter : callable->Signatures.front().Parameters) {
    if (parameter.Rest && parameter.Type && Trimming::Trim(*parameter.Type) == u"User")
      return &parameter;
  }
  return nullptr;
}

// Leaves out relations and fields whose written type is password. The pointers lead into the
// record, so its fields must not change while they are in use.
std::vector<const FieldInfo*> Analyzer::SettableUserFields(const TypeShape& record) {
  std::vector<const FieldInfo*> settable;
  for (const auto& entry : record.Fields) {
    if (DataTables::IsRelation(entry.Value)) continue;
    if (entry.Value.WrittenType && Trimming::Trim(*entry.Value.WrittenType) == u"password")
      continue;
    settable.push_back(&entry.Value);
  }
  return settable;
}

// Checks the named arguments that aren't parameters of the call itself. If the callable declares
// email and a rest parameter, a call with email and nickname has just nickname looked up among the
// user's fields.
void Analyzer::CheckUserFields(const CallableInfo& callable,
                               const std::vector<const ArgumentNode*>& arguments,
                               const ExpressionRegion& region) {
  if (arguments.empty() || !region.Scope || FaultsHandled()) return;
  const TypeShape* record = UsersRecord();
  if (!record) return;
  std::vector<std::u16string_view> declared;
  if (!callable.Signatures.empty()) {
    for (const ParameterInfo& parameter : callable.Signatures.front().Parameters) {
      // The rest parameter's own name isn't exempt: an argument spelled like it is checked as a
      // field.
      if (!parameter.Rest) declared.push_back(parameter.Name);
    }
  }
  std::vector<std::u16string> candidates;
  for (const FieldInfo* field : SettableUserFields(*record)) candidates.push_back(field->Name);
  for (const ArgumentNode* argument : arguments) {
    if (!argument->Name) continue;
    const std::u16string name(*argument->Name);
    // A declared parameter goes before a field of the same name, so its value isn't judged by the
    // field's type.
    if (std::find(declared.begin(), declared.end(), name) != declared.end()) continue;
    // The candidates are the settable fields, so a relation or password field is reported as
    // missing though the record holds it.
    const bool known =
        CheckColumnName(record->Name.value_or(u""), name, region.ToSource(argument->NameSpan),
                        u"field", candidates, DiagnosticSeverity::Error);
    if (const FieldInfo* field = known ? record->Fields.Find(name) : nullptr)
      CheckFieldValue(*record, *field, argument->Value, region);
  }
}

// Returns true without a report when the name is listed, and false after reporting. The message
// ends in one of three ways: the closest name, the whole list, or a note that there are none.
bool Analyzer::CheckColumnName(std::u16string_view owner, std::u16string_view name, TextSpan span,
                               std::u16string_view what,
                               const std::vector<std::u16string>& candidates,
                               DiagnosticSeverity severity) {
  if (std::find(candidates.begin(), candidates.end(), name) != candidates.end()) return true;
  const std::optional<std::u16string> closest = Spelling::Closest(name, candidates);
  std::u16string message = std::u16string(owner) + u" has no " + std::u16string(what) + u" '" +
                           std::u16string(name) + u"'.";
  std::vector<QuickFix> fixes;
  if (closest) {
    message += u" Did you mean " + *closest + u"?";
    // The fix replaces the whole span, so the caller must pass the span of the name alone.
    fixes.push_back(QuickFix::Replace(u"Change to " + *closest, span, *closest));
  } else if (!candidates.empty()) {
    std::u16string listed;
    for (const std::u16string& candidate : candidates)
      listed += (listed.empty() ? u"" : u", ") + candidate;
    // With "field" and the candidates email and name this adds " Its fields are: email, name."
    message += u" Its " + std::u16string(what) + u"s are: " + listed + u".";
  } else {
    message += u" " + std::u16string(owner) + u" has no " + std::u16string(what) + u"s.";
  }
  Report(span, severity, u"WD5013", Wording(message), std::move(fixes));
  return false;
}

// Judges just the values that can be read off the source: numbers, plain strings, booleans and
// bare words. Any other expression returns without a report, as its value isn't known here.
void Analyzer::CheckFieldValue(const TypeShape& record, const FieldInfo& field, ExprPtr value,
                               const ExpressionRegion& region) {
  if (!value || !field.WrittenType || DataTables::IsRelation(field) || !region.Scope) return;
  Core::Value given;
  const auto* literal = value->As<LiteralNode>();
  const auto* identifier = value->As<IdentifierNode>();
  if (literal && literal->Kind == LiteralKind::Number) {
    const std::optional<double> number = NumberText::TryRead(literal->Text);
    // A number that can't be read gives no value to compare, so the field's type isn't held
    // against it.
    if (!number) return;
    given = Core::Value::Number(*number);
  } else if (literal && literal->Kind == LiteralKind::String && !literal->Template &&
             !literal->BlockTag) {
    given = Core::Value::Text(literal->Text);
  } else if (literal && literal->Kind == LiteralKind::Bool) {
    given = Core::Value::Boolean(literal->Text == u"true");
  } else if (identifier) {
    // A bare word stands for its own text: active is judged as the string "active".
    given = Core::Value::Text(identifier->Name);
  } else {
    return;
  }
  // Scopes are looked up by source offset, not by offset in the region, so the start is converted
  // before the innermost scope is asked for.
  const int32_t at = region.ToSource(value->Span.Start);
  const std::optional<std::u16string> problem =
      LiteralProblemOf(given, *field.WrittenType, *region.Scope->Innermost(at), at);
  if (!problem) return;
  // The problem text comes first and the field's type follows, as in "... User.age is number."
  Report(region.ToSource(value->Span), DiagnosticSeverity::Error, u"WD5012",
         Wording(*problem + u" " + record.Name.value_or(u"") + u"." + field.Name + u" is " +
                 *field.WrittenType + u"."));
}

}  // namespace Wendril::Language
