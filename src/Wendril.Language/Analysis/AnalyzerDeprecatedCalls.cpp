// Warnings where a script calls a built-in command or method its package marks as deprecated,
// or passes one of its deprecated parameters or flags; and where an attribute names a script
// function whose doc comment says it is deprecated.
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Markup/DocComment.h"
#include "Wendril.Syntax/Metadata/CallableInfo.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

namespace {

// The first parameter of any signature with this name that carries a note.
const ParameterInfo* Named(const CallableInfo& callable, std::u16string_view name) {
  for (const Signature& signature : callable.Signatures) {
    for (const ParameterInfo& parameter : signature.Parameters) {
      // A parameter of this name without a note doesn't end the search, so a note in a later
      // signature still counts.
      if (parameter.Name == name && parameter.Deprecated) return &parameter;
    }
  }
  return nullptr;
}

bool AnyParameterNoted(const CallableInfo& callable) {
  for (const Signature& signature : callable.Signatures) {
    for (const ParameterInfo& parameter : signature.Parameters) {
      if (parameter.Deprecated) return true;
    }
  }
  return false;
}

}  // namespace

// Reports the callable's own note first, then those of the parameters the arguments fill. With
// null `arguments` only the first part runs. `first_positional` is the index of the parameter that
// the first positional argument fills, and a negative value counts as 0.
void Analyzer::ReportDeprecatedCall(const CallableInfo& callable, std::u16string_view subject,
                                    TextSpan span,
                                    const std::vector<const ArgumentNode*>* arguments,
                                    int32_t first_positional, const ExpressionRegion& region) {
  if (!reports_) return;
  ReportDeprecated(callable.Deprecated, subject, span, span);
  if (!arguments || !AnyParameterNoted(callable)) return;
  const std::u16string of(subject);
  std::size_t index = first_positional < 0 ? 0 : static_cast<std::size_t>(first_positional);
  // Stays true once a named argument is seen, so positional arguments after it are no longer
  // matched by index.
  bool named = false;
  for (const ArgumentNode* argument : *arguments) {
    if (argument->Name) {
      named = true;
      if (const ParameterInfo* parameter = Named(callable, *argument->Name)) {
        ReportDeprecated(parameter->Deprecated,
                         u"The '" + std::u16string(*argument->Name) + u"' parameter of " + of,
                         region.ToSource(argument->NameSpan), std::nullopt);
      }
      continue;
    }
    // A bare word counts as a flag only if it names a noted flag parameter. It is then reported
    // and uses up no position; otherwise it falls through to the positional check.
    const BareWordAnswer bare = BareWord(*argument);
    if (bare.Found && bare.Word) {
      const ParameterInfo* flag = Named(callable, *bare.Word);
      if (flag && flag->IsFlag()) {
        const ExprPtr at = bare.Identifier ? static_cast<ExprPtr>(bare.Identifier)
                                           : (argument->Value ? argument->Value : argument);
        ReportDeprecated(flag->Deprecated, u"The '" + *bare.Word + u"' flag of " + of,
                         region.ToSource(at->Span), std::nullopt);
        continue;
      }
    }
    // An index picks out one parameter only when there is a single signature. With
    // `first_positional` 1 and two positional arguments, the first is held against Parameters[1]
    // and the second against Parameters[2].
    if (!named && callable.Signatures.size() == 1) {
      const std::vector<ParameterInfo>& parameters = callable.Signatures.front().Parameters;
      if (index < parameters.size() && !parameters[index].Rest && parameters[index].Deprecated) {
        const ExprPtr at = argument->Value ? argument->Value : argument;
        ReportDeprecated(parameters[index].Deprecated,
                         u"The '" + parameters[index].Name + u"' parameter of " + of,
                         region.ToSource(at->Span), std::nullopt);
      }
    }
    ++index;
  }
}

// Reads the note out of the symbol's description, so a symbol with no description, or one whose
// comment has no deprecation, passes in silence.
void Analyzer::ReportIfDeprecated(const Symbol& symbol, TextSpan span) {
  if (!reports_ || !symbol.Description()) return;
  const std::optional<DocComment> doc = DocComment::Parse(*symbol.Description());
  if (!doc || !doc->Deprecated) return;
  std::u16string message = u"@" + symbol.Name + u" is deprecated.";
  // The note may be empty. For a function `save` noted with "Use store." the message reads "@save
  // is deprecated. Use store."
  if (!doc->Deprecated->empty()) message += u" " + *doc->Deprecated;
  Report(span, DiagnosticSeverity::Warning, u"WD4008", Wording::Prose(message));
}

}  // namespace Wendril::Language
