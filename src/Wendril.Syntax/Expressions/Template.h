// Text that fills in values: literal parts and { }, {! } and bare-reference
// parts, each expression part parsed. Made by TemplateParser; read by the
// interpreter, the analyzer and the renderer.
#pragma once

#include <string>
#include <vector>

#include "Wendril.Syntax/Expressions/ParseResult.h"

namespace Wendril::Syntax {

enum class TemplateSegmentKind : int {
  Literal = 0,
  Interpolation = 1,
  RawInterpolation = 2,
  BareReference = 3,
};

struct TemplateSegment {
  TemplateSegmentKind Kind = TemplateSegmentKind::Literal;
  // The literal text after escapes are resolved (Literal only).
  std::u16string Text;
  // The parse of the expression or reference (all kinds but Literal).
  ParseResult Expression;
  // The source range read; for an expression part it includes the braces.
  TextSpan Span{};
};

class Template {
 public:
  std::vector<TemplateSegment> Segments;

  // The segments that are not Literal, in order.
  std::vector<const TemplateSegment*> Expressions() const;
  // The same segments handed to `visit` in order, without a list made for them.
  template <typename Visit>
  void ForEachExpression(Visit&& visit) const {
    for (const TemplateSegment& segment : Segments) {
      if (segment.Kind != TemplateSegmentKind::Literal) visit(segment);
    }
  }
  // The errors of every expression segment, in segment order.
  std::vector<SyntaxError> Errors() const;
  // The whole template is one { expression }, maybe with white space around.
  bool IsSingleInterpolation() const;
};

}  // namespace Wendril::Syntax
