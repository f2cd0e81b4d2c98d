// Enum declarations: each written value checked, then the enum declared as
// a constant whose symbol carries its words (what makes a name an enum for
// leading-dot words and enum literals), with a hover that lists them.
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/EnumValues.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

// Keeps the values that pass EnumValues::Check, reports the others, and builds a map shape with
// one string field per kept value. The shape has to be ready before the symbol is declared, while
// the word list and the description are added to the symbol afterwards. Returns the hover text, or
// nothing when no symbol could be declared; problems with values have been reported by then.
std::optional<std::u16string> Analyzer::AnalyzeEnum(const MarkupElement& element,
                                                    Analysis::Scope& scope) {
  std::vector<std::u16string> values;
  if (const MarkupAttribute* written = element.GetAttribute(u"values"); written && written->Value) {
    for (const EnumValues::Written& value : EnumValues::Check(written->Value->Value())) {
      if (value.Problem) {
        // The check counts positions in the decoded attribute text, so the start is mapped back to
        // the source before reporting.
        const int32_t start = written->Value->ToSource(value.Start);
        Report(TextSpan(start, static_cast<int32_t>(value.Name.size())), DiagnosticSeverity::Error,
               u"WD3006", value.Problem);
        continue;
      }
      values.push_back(value.Name);
    }
  }
  const std::u16string_view* written_name = element.GetAttributeValue(u"name");
  const std::u16string name(written_name ? Trimming::Trim(*written_name) : std::u16string_view());
  auto* shape = analysis_->New<TypeShape>(u"map");
  for (const std::u16string& value : values) {
    FieldInfo field(value, analysis_->New<TypeShape>(u"string"));
    field.Description = u"A value of " + name + u".";
    shape->Fields.Add(value, std::move(field));
  }
  Symbol* symbol = DeclareFromAttribute(element, u"name", scope, element.Span.End(),
                                        SymbolKind::Constant, shape);
  if (!symbol) return std::nullopt;
  symbol->Edit().EnumValues = values;
  std::u16string description;
  if (const std::u16string_view* text = element.GetAttributeValue(u"description")) {
    description = *text;
    description += u"\n\n";
  }
  // With the description `Colours` and the values red and green, the hover reads `Colours`, a
  // blank line, then `enum: red, green`.
  description += u"enum: ";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) description += u", ";
    description += values[i];
  }
  symbol->Edit().Description = description;
  return description;
}

}  // namespace Wendril::Language
