// A declared type called like a function: a refined type takes one value, a
// record type the data to check or its fields by name. The call's form,
// private and own-state fields passed in, missing required fields and names
// the record doesn't have are checked here.
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Text/Spelling.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

// Returns false when the callee isn't a type this method judges, and true once it is, whether or
// not anything was reported. The checks run from the outside in: first the form of the call, then
// the fields passed in, then the required ones left out, then the names the record lacks.
bool Analyzer::AnalyzeTypeCall(const NodeList<ArgumentNode>& arguments, TextSpan call_span,
                               const IdentifierNode& callee, const ExpressionRegion& region,
                               Analysis::Scope& scope, bool piped) {
  const TextSpan callee_span = region.ToSource(callee.Span);
  Symbol* symbol = scope.Lookup(callee.Name, callee_span.Start, false);
  if (!symbol || !(TypeInference::IsTypeSymbol(symbol) || symbol->IsTypeDeclaration)) return false;
  // These two kinds return before the reference is added, so nothing about the call is recorded
  // here.
  const std::u16string& kind = symbol->Shape->Type();
  if (kind == u"error_type" || kind == u"job_type") return false;
  // Recorded ahead of the early return below, so a call inside a try still counts as a use of the
  // type.
  analysis_->AddReference({symbol, false, false, false, callee_span, false});
  // The run stops at these calls only where the script doesn't catch it.
  if (FaultsHandled() || !reports_) return true;
  const std::u16string name(callee.Name);
  const TypeShape* instance = symbol->Shape->Instance;
  // A map without a Base is a record. A shape with a Base is a refinement and takes a single
  // value.
  const bool record = instance && instance->Type() == u"map" && !instance->Base;
  // A piped value fills the first position, so a piped call that also has one unnamed argument
  // counts 2 and is refused.
  int32_t positional = piped ? 1 : 0;
  bool named = false;
  for (const ArgumentNode* argument : arguments) {
    if (argument->Name) {
      named = true;
    } else {
      ++positional;
    }
  }
  const bool imported = symbol->SourcePath().has_value() || symbol->Container != nullptr;
  // An empty call is only refused for a refined type declared in this script. A record may be
  // called with nothing, and for an imported type the empty call isn't judged.
  if (positional > 1 || (positional == 1 && named) ||
      (positional == 0 && !named && !record && !imported && instance)) {
    Report(call_span, DiagnosticSeverity::Error, u"WD5004",
           record ? Wording::Format(name, u"() takes the data to check (", name,
                                    u"($data)) or its fields by name (", name, u"(field: value)).")
                  : Wording::Format(name, u"() takes one value to check: ", name, u"($value)."));
    return true;
  }
  // Without an instance shape the fields aren't known, so only the form of the call could be
  // checked.
  if (!instance) return true;
  // Gathered for the own-state message below, which tells the caller what can be passed instead.
  std::vector<std::u16string> construct;
  for (const auto& entry : instance->Fields) {
    if (!entry.Value.Internal) construct.push_back(entry.Name);
  }
  for (const ArgumentNode* argument : arguments) {
    if (!argument->Name) continue;
    const FieldInfo* field = instance->Fields.Find(*argument->Name);
    // An unknown name is passed over here and left to the closed-record check at the end.
    if (!field) continue;
    const TextSpan name_span = region.ToSource(argument->NameSpan);
    // Tested first, so a field that is both private and internal gets the message naming its
    // owner.
    if (field->PrivateTo) {
      Report(name_span, DiagnosticSeverity::Error, u"WD5007",
             Wording::Format(u"'", *argument->Name, u"' is private to ", *field->PrivateTo,
                             u" and can't be passed in."));
    } else if (field->Internal) {
      std::u16string takes;
      for (std::size_t i = 0; i < construct.size(); ++i) takes += (i ? u", " : u"") + construct[i];
      Report(
          name_span, DiagnosticSeverity::Error, u"WD5007",
          Wording::Format(u"'", *argument->Name, u"' is ", name,
                          u"'s own state and can't be passed in. construct takes: ", takes, u"."));
    }
  }
  // Only a call by field names shows which fields were given. A single positional value may hold
  // them all, so it isn't judged.
  if (record && named && positional == 0 && !instance->Table()) {
    std::vector<std::u16string> missing;
    for (const auto& entry : instance->Fields) {
      const FieldInfo& field = entry.Value;
      // A caller can't pass private or own-state fields, as the loop above reports them, so asking
      // for one here would leave no way to write the call.
      if (!field.Required || field.PrivateTo || field.Internal || field.Automatic) continue;
      bool given = false;
      for (const ArgumentNode* argument : arguments) {
        given = given || (argument->Name && *argument->Name == field.Name);
      }
      if (!given) missing.push_back(field.Name);
    }
    if (!missing.empty()) {
      const bool one = missing.size() == 1;
      // One missing field gives "a". For a, b and c the head becomes "a, b" and the list "a, b and
      // c".
      std::u16string list = missing.back();
      if (!one) {
        std::u16string head;
        for (std::size_t i = 0; i + 1 < missing.size(); ++i) head += (i ? u", " : u"") + missing[i];
        list = head + u" and " + missing.back();
      }
      const std::u16string& first = missing.front();
      Report(callee_span, DiagnosticSeverity::Error, u"WD5004",
             Wording::Format(name, u"() needs ", list, u": ", one ? u"it has" : u"they have",
                             u" no default and ", one ? u"isn't" : u"aren't", u" optional. Give ",
                             one ? u"it" : u"them", u" here (", first,
                             u": ...), or give the field a default or a ? (", first, u"?: ...)."));
    }
  }
  const MarkupElement* declaring = symbol->Element;
  // A closed type never keeps extra fields, so there is always a severity.
  const DiagnosticSeverity severity =
      declaring ? UnknownFieldSeverity(*declaring).value_or(DiagnosticSeverity::Warning)
                : DiagnosticSeverity::Warning;
  // A record with no known fields is left alone, since every name passed would otherwise be
  // reported.
  if (record && instance->Closed && !instance->Fields.empty()) {
    for (const ArgumentNode* argument : arguments) {
      if (!argument->Name || instance->Fields.Contains(*argument->Name)) continue;
      ReportNoField(*instance, *argument->Name, region.ToSource(argument->NameSpan), severity,
                    u"WD5007");
    }
  }
  return true;
}

}  // namespace Wendril::Language
