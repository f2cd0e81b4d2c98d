// What a function's parameter list writes, checked when the walk meets the
// function: each written type (money rates, type arguments, a derived name)
// and a default judged against its type, or reported when it is no
// expression.
#include <unordered_set>

#include "Wendril.Core/Runtime/Types/DerivedTypes.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Expressions/ParameterList.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Text/Trimming.h"
#include "Wendril.Syntax/Text/Wording.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

void Analyzer::CheckWrittenParameters(const MarkupElement& function, Analysis::Scope& scope) {
  const MarkupAttribute* params = function.GetAttribute(u"params");
  if (!params || !params->Value || !reports_) return;
  const DecodedText& value = *params->Value;
  // A type shared by a one-of group is written, and examined, once.
  std::unordered_set<int32_t> examined;
  for (const ParameterEntry& entry : ParameterEntries(value)) {
    const std::u16string_view type =
        entry.Type && entry.TypeStart >= 0 ? Trimming::Trim(*entry.Type) : std::u16string_view();
    if (!type.empty() && examined.insert(entry.TypeStart).second) {
      const TextSpan span =
          value.ToSource(TextSpan(entry.TypeStart, static_cast<int32_t>(type.size())));
      CheckMoneyRates(type, span);
      CheckTypeArguments(type, span);
      if (Core::DerivedTypes::IsDerivedName(TypeBase(type))) {
        ReferenceDerivedType(type, span);
        CheckDerivedType(type, span);
      } else {
        ReferenceTypeName(TypeBase(type), span);
        CheckParameterTypeIsKnown(type, span, function.Span.Start);
      }
    }
    if (!entry.Default || entry.DefaultStart < 0) continue;
    auto* region = analysis_->New<ExpressionRegion>();
    region->Source =
        Slice(value, TextSpan(entry.DefaultStart, static_cast<int32_t>(entry.Default->size())));
    region->Parse = ExpressionParser::ParseExpression(region->Source.Value());
    region->Element = &function;
    region->Scope = &scope;
    const bool raw = !type.empty() && RawTextKindOf(type, scope, function.Span.Start);
    if (region->Parse.Errors.empty() || raw) {
      if (!type.empty()) CheckTypedValue(*region, type, scope, function.Span.Start);
      continue;
    }
    std::u16string_view name = entry.Name;
    int32_t name_start = entry.NameStart;
    if (name.starts_with(u'$')) {
      name.remove_prefix(1);
      ++name_start;
    }
    Report(value.ToSource(TextSpan(name_start, static_cast<int32_t>(name.size()))),
           DiagnosticSeverity::Error, u"WD2001",
           Wording::Format(u"The default for '", name, u"' isn't a valid expression: ",
                           region->Parse.Errors.front().Message()));
  }
}

}  // namespace Wendril::Language
