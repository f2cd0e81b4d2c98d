// What a function's parameter list writes, checked when the walk meets the
// function: each written type (money rates, type arguments, a derived name)
// and a default judged against its type.
#include <unordered_set>

#include "Wendril.Core/Runtime/Types/DerivedTypes.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Expressions/ParameterList.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

void Analyzer::CheckWrittenParameters(const MarkupElement& function, Analysis::Scope& scope) {
  const MarkupAttribute* params = function.GetAttribute(u"params");
  if (!params || !params->Value || !reports_) return;
  const DecodedText& value = *params->Value;
  // A type shared by a one-of group is written, and examined, once.
  std::unordered_set<int32_t> examined;
  for (const ParameterEntry& entry : ParameterEntries(value)) {
    if (!entry.Type || entry.TypeStart < 0) continue;
    const std::u16string_view type = Trimming::Trim(*entry.Type);
    const TextSpan span =
        value.ToSource(TextSpan(entry.TypeStart, static_cast<int32_t>(type.size())));
    if (examined.insert(entry.TypeStart).second) {
      CheckMoneyRates(type, span);
      CheckTypeArguments(type, span);
      if (Core::DerivedTypes::IsDerivedName(TypeBase(type))) {
        ReferenceDerivedType(type, span);
        CheckDerivedType(type, span);
      }
    }
    if (!entry.Default || entry.DefaultStart < 0) continue;
    auto* region = analysis_->New<ExpressionRegion>();
    region->Source =
        Slice(value, TextSpan(entry.DefaultStart, static_cast<int32_t>(entry.Default->size())));
    region->Parse = ExpressionParser::ParseExpression(region->Source.Value());
    region->Element = &function;
    region->Scope = &scope;
    CheckTypedValue(*region, type, scope, function.Span.Start);
  }
}

}  // namespace Wendril::Language
