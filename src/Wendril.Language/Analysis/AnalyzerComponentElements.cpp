// An element of a script that draws a component type: a use of the type, and every input
// the type requires given, as the component's constructor requires it.
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/Scope.h"
#include "Wendril.Syntax/Code/ComponentScript.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Markup/TemplateContract.h"
#include "Wendril.Syntax/Markup/TextBits.h"
#include "Wendril.Syntax/Metadata/TypeBody.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

void Analyzer::WalkComponentElement(const MarkupElement& element, Analysis::Scope& scope) {
  const MarkupElement* type = TypeElementNamed(element.Name);
  if (!type || !ComponentScript::IsComponentType(type) ||
      ComponentScript::IsNestedDeclaration(type)) {
    return;
  }
  Analysis::Scope& inner = *scope.Innermost(element.Span.Start);
  if (Symbol* symbol = inner.Lookup(element.Name, element.Span.Start, false);
      symbol && (TypeInference::IsTypeSymbol(symbol) || symbol->IsTypeDeclaration)) {
    analysis_->AddReference({symbol, false, false, false, element.NameSpan, false});
  }
  if (!reports_ || FaultsHandled()) return;
  for (const MarkupElement* input : TypeBody::Inputs(type)) {
    std::u16string_view name =
        TextBits::Trim(input->GetAttributeValue(u"name") ? *input->GetAttributeValue(u"name")
                                                         : std::u16string_view());
    const std::u16string* written_type = input->GetAttributeValue(u"type");
    const std::u16string_view type_text =
        written_type ? TextBits::Trim(*written_type) : std::u16string_view();
    // An optional input or one with a default may be left out.
    if (name.empty() || name.back() == u'?' || (!type_text.empty() && type_text.back() == u'?') ||
        input->GetAttribute(u"default") || input->GetAttribute(u"optional")) {
      continue;
    }
    const std::u16string key = TemplateContract::PropKey(name);
    bool given = false;
    for (const MarkupAttribute& attribute : element.Attributes) {
      given = given || TemplateContract::PropKey(attribute.Name) == key;
    }
    if (given) continue;
    Report(element.NameSpan, DiagnosticSeverity::Error, u"WD3005",
           Wording::Format(u"Pass the required '", std::u16string(name), u"' to ", element.Name,
                           u"."));
  }
}

}  // namespace Wendril::Language
