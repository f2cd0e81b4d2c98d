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

using namespace std::string_view_literals;

using namespace Wendril::Syntax;

void Analyzer::CheckWrittenParameters(const MarkupElement& function, Analysis::Scope& scope) {
  const MarkupAttribute* params = function.GetAttribute(u"params"sv);
  if (!params || !params->Value || !reports_) return;
  const DecodedText& value = *params->Value;
  const std::vector<ParameterEntry>& entries = ParameterEntries(value);
  auto written_type = [](const ParameterEntry& entry) {
    return entry.Type && entry.TypeStart >= 0 ? Trimming::Trim(*entry.Type) : std::u16string_view();
  };
  // A type shared by a one-of group is written, and examined, once. Types
  // come in written order, so one past the last examined is new; a set of
  // the examined ones is made only for a list where that does not hold.
  int32_t last_examined = -1;
  std::unordered_set<int32_t> examined;
  auto first_look = [&](std::size_t at) {
    const int32_t start = entries[at].TypeStart;
    if (examined.empty()) {
      if (start > last_examined) {
        last_examined = start;
        return true;
      }
      if (start == last_examined) return false;
      for (std::size_t i = 0; i < at; ++i) {
        if (!written_type(entries[i]).empty()) examined.insert(entries[i].TypeStart);
      }
    }
    return examined.insert(start).second;
  };
  for (std::size_t at = 0; at < entries.size(); ++at) {
    const ParameterEntry& entry = entries[at];
    const std::u16string_view type = written_type(entry);
    if (!type.empty() && first_look(at)) {
      const TextSpan span =
          value.ToSource(TextSpan(entry.TypeStart, static_cast<int32_t>(type.size())));
      CheckMoneyRates(type, span);
      CheckTypeArguments(type, span);
      const std::u16string base = TypeBase(type);
      if (Core::DerivedTypes::IsDerivedName(base)) {
        ReferenceDerivedType(type, span);
        CheckDerivedType(type, span);
      } else {
        ReferenceTypeName(base, span);
        CheckParameterTypeIsKnown(type, base, span, function.Span.Start);
      }
    }
    if (!entry.Default || entry.DefaultStart < 0) continue;
    const TextSpan default_span(entry.DefaultStart, static_cast<int32_t>(entry.Default->size()));
    // Most defaults are a plain literal, judged without a region and a parse.
    if (CheckPlainLiteral(*entry.Default, type, value.ToSource(default_span), function, scope,
                          function.Span.Start)) {
      continue;
    }
    auto* region = analysis_->New<ExpressionRegion>();
    region->Source = Slice(value, default_span);
    region->Parse = *analysis_->New<Syntax::ParseResult>(
        ExpressionParser::ParseExpression(region->Source.Value()));
    region->Element = &function;
    region->Scope = &scope;
    // A default that reads as an expression is judged as one; one that doesn't may
    // still be a word its type reads as written.
    if (region->Parse->Errors.empty() ||
        (!type.empty() && RawTextKindOf(type, scope, function.Span.Start))) {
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
                           region->Parse->Errors.front().Message()));
  }
}

}  // namespace Wendril::Language
