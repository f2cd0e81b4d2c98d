// An element of a script that draws a component type: a use of the type, a render for the
// surface it stands on, and every input the type requires given, as the component's
// constructor requires it.
#include <algorithm>

#include "Wendril.Core/Runtime/Interpreter/ComponentElements.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/Scope.h"
#include "Wendril.Syntax/Code/ComponentScript.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Markup/TemplateContract.h"
#include "Wendril.Syntax/Markup/TextBits.h"
#include "Wendril.Syntax/Metadata/TypeBody.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;
using Core::ComponentElements;

void Analyzer::WalkComponentElement(const MarkupElement& element, Analysis::Scope& scope) {
  const MarkupElement* type = TypeElementNamed(element.Name);
  if (!type || !ComponentScript::IsComponentType(type) ||
      ComponentScript::IsNestedDeclaration(type)) {
    return;
  }
  Analysis::Scope& inner = *scope.Innermost(element.Span.Start);
  const TypeShape* instance = nullptr;
  if (Symbol* symbol = inner.Lookup(element.Name, element.Span.Start, false);
      symbol && (TypeInference::IsTypeSymbol(symbol) || symbol->IsTypeDeclaration)) {
    analysis_->AddReference({symbol, false, false, false, element.NameSpan, false});
    if (symbol->Shape) instance = symbol->Shape->Instance;
  }
  if (!reports_ || FaultsHandled()) return;
  CheckRenderSurface(element, *type);
  const std::vector<std::u16string> inputs = InputNames(*type);
  // A name the type doesn't list is dropped by a run unless the type refuses extra keys;
  // mixins may bring inputs of their own.
  const std::optional<DiagnosticSeverity> unknown =
      type->GetAttribute(u"with") ? std::nullopt : UnknownFieldSeverity(*type);
  for (const MarkupAttribute& attribute : element.Attributes) {
    std::u16string field = attribute.Name;
    std::replace(field.begin(), field.end(), u'-', u'_');
    const FieldInfo* found = instance ? instance->Fields.Find(field) : nullptr;
    if (found && found->Internal) {
      // What the construct block doesn't list is the component's own; a run refuses it.
      Report(attribute.NameSpan, DiagnosticSeverity::Error, u"WD5007",
             Wording::Format(u"'", attribute.Name,
                             u"' is the component's own state and can't be passed in. Its "
                             u"construct block lists what it takes."));
      continue;
    }
    if (!unknown || field == u"id" || found ||
        std::find(inputs.begin(), inputs.end(), field) != inputs.end()) {
      continue;
    }
    std::u16string takes = element.Name + u" takes nothing.";
    if (!inputs.empty()) takes = element.Name + u" takes: " + TextBits::Join(inputs, u", ") + u".";
    Report(attribute.NameSpan, *unknown, u"WD5007",
           Wording::Format(element.Name, u" has no input '", attribute.Name, u"'. ", takes),
           SuggestFix(attribute.NameSpan, field, inputs).value_or(std::vector<QuickFix>{}));
  }
  for (const MarkupElement* input : TypeBody::Inputs(type)) {
    std::u16string_view name =
        TextBits::Trim(input->GetAttributeValue(u"name") ? *input->GetAttributeValue(u"name")
                                                         : std::u16string_view());
    const std::u16string_view* written_type = input->GetAttributeValue(u"type");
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

std::vector<std::u16string> Analyzer::InputNames(const MarkupElement& type) {
  std::vector<std::u16string> names;
  for (const MarkupElement* input : TypeBody::Inputs(&type)) {
    const std::u16string_view* written = input->GetAttributeValue(u"name");
    std::u16string_view name = written ? TextBits::Trim(*written) : std::u16string_view();
    if (!name.empty() && name.back() == u'?') name.remove_suffix(1);
    if (!name.empty()) names.emplace_back(name);
  }
  return names;
}

std::optional<DiagnosticSeverity> Analyzer::UnknownFieldSeverity(const MarkupElement& type) {
  const std::u16string_view* extra = type.GetAttributeValue(u"extra");
  const std::u16string_view policy = extra ? TextBits::Trim(*extra) : std::u16string_view();
  if (policy == u"keep") return std::nullopt;
  // A dropped value is most likely a misspelling; a refused one fails the run.
  return policy == u"error" ? DiagnosticSeverity::Error : DiagnosticSeverity::Warning;
}

void Analyzer::CheckRenderSurface(const MarkupElement& element, const MarkupElement& type) {
  // The surface a run draws on there; inside another function it is the caller's to say.
  const std::optional<std::u16string> surface =
      element.Parent
          ? ComponentScript::SurfaceAt(*element.Parent, &ComponentElements::PackageSurface)
          : std::optional<std::u16string>(u"terminal");
  if (!surface) return;
  // Mixins may bring a render of their own.
  if (type.GetAttribute(u"with")) return;
  const std::vector<std::u16string> surfaces =
      ComponentScript::RenderSurfaces(type, &ComponentElements::PackageSurface);
  for (const std::u16string& one : surfaces) {
    if (one == *surface) return;
  }
  Report(element.NameSpan, DiagnosticSeverity::Error, u"WD3006",
         Wording(ComponentScript::NoRenderFor(ElementInfo::BareName(element.Name), *surface)));
}

}  // namespace Wendril::Language
