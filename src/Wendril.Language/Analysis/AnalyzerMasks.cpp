// Masks named where a mask is taken: a parameter typed Mask. A type that is
// no mask is refused as the run refuses it, with the fix that makes it one
// when it is this file's own.
#include <memory>
#include <vector>

#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/DocumentAnalysis.h"
#include "Wendril.Language/Analysis/MaskDeclaration.h"
#include "Wendril.Language/Analysis/Scope.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Language {

using Syntax::DiagnosticSeverity;
using Syntax::QuickFix;
using Syntax::TextSpan;
using Syntax::Wording;

// Reports the names in a Mask argument that cannot serve as a mask there. The value is a list of
// names or one expression. The dimensions argument limits the shape: 1 takes a single row, 2 a
// grid without layers, 3 or more sets no limit, and anything below 1 turns the shape test off.
void Analyzer::CheckMasksNamed(Syntax::ExprPtr value, const ExpressionRegion& region,
                               std::u16string_view label, int32_t dimensions) {
  if (!value || !region.Scope || FaultsHandled()) return;
  std::vector<Syntax::ExprPtr> names;
  if (const auto* list = value->As<Syntax::ListNode>()) {
    // With no item to carry the report, the empty list itself is marked.
    if (list->Items.empty()) {
      Report(region.ToSource(value->Span), DiagnosticSeverity::Error, u"WD5009",
             Wording(u"Name at least one mask: ->shapes([Block, Ell])."));
      return;
    }
    names.assign(list->Items.begin(), list->Items.end());
  } else {
    names.push_back(value);
  }
  for (Syntax::ExprPtr item : names) {
    const auto* identifier = item ? item->As<Syntax::IdentifierNode>() : nullptr;
    // Null items and computed expressions are passed over, since no type can be looked up by name
    // for them.
    if (!identifier) continue;
    const TextSpan span = region.ToSource(identifier->Span);
    const Symbol* found =
        region.Scope->Innermost(span.Start)->Lookup(identifier->Name, span.Start, false);
    const Syntax::MarkupElement* element = found ? analysis_->TypeElement(found) : nullptr;
    // Unknown names and plain variables get no report here. A symbol marked as a type passes even
    // without an element, so element can be null from here on.
    if (!found || (!element && !found->IsTypeDeclaration)) continue;
    const std::unique_ptr<MaskDeclaration> mask = MaskDeclaration::Read(element);
    const std::u16string name(identifier->Name);
    if (!mask) {
      std::vector<QuickFix> fixes;
      const Syntax::MarkupAttribute* declared = element ? element->GetAttribute(u"name") : nullptr;
      // The fix needs a declaration in this file that is written as a type and has no base yet; a
      // second extends must not be added.
      if (declared && declared->Value && !found->SourcePath() && element->Name == u"type" &&
          !element->GetAttribute(u"extends")) {
        // The code form writes the base after the name, the XML form as an attribute.
        const int32_t end =
            IsCodeFile() ? declared->Value->SourceSpan().End() : declared->Span.End();
        // The zero-length span makes this an insertion: `type Tree` becomes `type Tree extends
        // Mask`, and `name="Tree"` gains `extends="Mask"` after it.
        fixes.push_back(QuickFix::Replace(u"Make " + name + u" extend Mask", {end, 0},
                                          IsCodeFile() ? u" extends Mask" : u" extends=\"Mask\""));
      }
      Report(span, DiagnosticSeverity::Error, u"WD5005",
             Wording(std::u16string(label) +
                     u" takes a mask, a type that extends Mask (type Tree extends Mask { layout: "
                     u"... }), not the type " +
                     name + u"."),
             std::move(fixes));
      continue;
    }
    if (dimensions < 1 || mask->Cells.empty()) continue;
    int32_t rows = 0;
    for (const MaskDeclaration::Layer& layer : mask->LayerList) rows = std::max(rows, layer.Rows);
    // Layers are tested before rows, so a mask of 2 layers and 3 rows given where one row fits
    // gets the layer message alone.
    if (mask->Layers > 1 && dimensions < 3) {
      Report(span, DiagnosticSeverity::Error, u"WD5009",
             Wording(name + u" has " + Syntax::Utf8::Decode(std::to_string(mask->Layers)) +
                     u" layers, and this is one " + (dimensions == 1 ? u"row." : u"grid.")));
    } else if (rows > 1 && dimensions == 1) {
      Report(span, DiagnosticSeverity::Error, u"WD5009",
             Wording(name + u" has " + Syntax::Utf8::Decode(std::to_string(rows)) +
                     u" rows, and this is one row."));
    }
  }
}

}  // namespace Wendril::Language
