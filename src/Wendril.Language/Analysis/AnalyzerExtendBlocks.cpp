// An `extend` block as the run checks it when the script starts: at the top
// of the file, with a type that exists, holding `fn` methods only. The
// methods themselves were read by the hoisting, their bodies by the walk,
// where `this` is a value of the type extended.
#include <string>

#include "Wendril.Core/Runtime/Interpreter/Extensions.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

TypeShape* Analyzer::AnalyzeExtend(const MarkupElement& element) {
  const MarkupElement* root = nullptr;
  for (const auto& node : analysis_->Markup->Nodes) {
    if ((root = AsElement(node.get()))) break;
  }
  if (reports_ && element.Parent && element.Parent != root) {
    Report(element.NameSpan, DiagnosticSeverity::Error, u"WD3007",
           Wording(u"<extend> must be a direct child of <wendril>.",
                   u"extend goes at the top level of a file, not inside a block."));
  }
  // A block without a type is the attribute check's to report.
  const MarkupAttribute* attribute = element.GetAttribute(u"type");
  if (!attribute || !attribute->Value) return TypeShape::Unknown();
  const std::u16string type(Trimming::Trim(attribute->Value->Value()));
  if (type.empty()) return TypeShape::Unknown();
  const TextSpan type_span = TrimmedSpan(*attribute->Value);
  // A type the script declares or imports, of any kind, is the run's to extend.
  Symbol* declared =
      analysis_->RootScope
          ? analysis_->RootScope->Lookup(type, static_cast<int32_t>(source_->Text().size()), false)
          : nullptr;
  const std::vector<std::u16string>& known = KnownExtendableTypes();
  const std::u16string receiver = ExtensionReceiver(type);
  // What the methods' `this` is: a declared type's values, else a value of
  // the type extended, as if declared so.
  TypeShape* self = TypeShape::Unknown();
  if (declared && declared->Shape && declared->Shape->Type() == u"type") {
    analysis_->AddReference({declared, false, false, false, type_span, false});
    if (declared->Shape->Instance) self = declared->Shape->Instance;
  } else if (!declared && std::find(known.begin(), known.end(), receiver) != known.end()) {
    self = analysis_->New<TypeShape>(receiver);
    self->Declared = true;
  }
  if (!reports_) return self;
  if (!declared && std::find(known.begin(), known.end(), receiver) == known.end()) {
    std::vector<std::u16string> names = known;
    for (std::u16string& name : TypeNames()) names.push_back(std::move(name));
    std::u16string message = u"There is no type called " + type + u" to extend.";
    std::vector<QuickFix> fixes;
    if (std::optional<std::u16string> closest = Spelling::Closest(type, names)) {
      message += u" Did you mean " + *closest + u"?";
      fixes.push_back(QuickFix::Replace(u"Change to " + *closest, type_span, *closest));
    }
    Report(type_span, DiagnosticSeverity::Error, u"WD3006", Wording::Prose(message),
           std::move(fixes));
  }
  for (const auto& node : element.Children) {
    if (const MarkupText* text = AsText(node.get())) {
      if (text->IsWhitespace()) continue;
      Report(TrimmedSpan(text->Text), DiagnosticSeverity::Error, u"WD3008",
             Wording(u"<extend> holds <fn> elements only.",
                     u"extend " + type + u" { } holds fn methods only."));
    } else if (const MarkupElement* child = AsElement(node.get());
               child && !ElementNamed(*child, u"fn")) {
      // A statement written without a name (`$x = 1`) is shown whole.
      const TextSpan at = child->NameSpan.Length > 0 ? child->NameSpan : child->Span;
      Report(at, DiagnosticSeverity::Error, u"WD3008",
             Wording(u"<extend> holds <fn> elements only, not <" + child->Name + u">.",
                     u"extend " + type + u" { } holds fn methods only, not " +
                         Core::Extensions::Holding(child->Name) + u"."));
    }
  }
  return self;
}

}  // namespace Wendril::Language
