/*
 * Answers questions about a parsed template by walking its segments in order, changing nothing.
 */
#include "Wendril.Syntax/Expressions/Template.h"

#include "Wendril.Syntax/Text/CharClass.h"

namespace Wendril::Syntax {

// The pointers lead into Segments, so they hold only until that vector changes or goes away.
std::vector<const TemplateSegment*> Template::Expressions() const {
  std::vector<const TemplateSegment*> out;
  for (const auto& segment : Segments) {
    if (segment.Kind != TemplateSegmentKind::Literal) out.push_back(&segment);
  }
  return out;
}

std::vector<SyntaxError> Template::Errors() const {
  std::vector<SyntaxError> out;
  ForEachExpression([&out](const TemplateSegment& segment) {
    out.insert(out.end(), segment.Expression.Errors.begin(), segment.Expression.Errors.end());
  });
  return out;
}

// Blank literals are not counted. " {a} " counts 1 and passes; "{a}{b}" counts 2 and fails, and
// "{!a}" fails because a raw part is another kind.
bool Template::IsSingleInterpolation() const {
  int counted = 0;
  bool interpolation = false;
  for (const auto& segment : Segments) {
    if (segment.Kind == TemplateSegmentKind::Literal) {
      bool blank = true;
      for (char16_t c : segment.Text) {
        if (!CharClass::IsWhiteSpace(c)) blank = false;
      }
      if (blank) continue;
    }
    if (segment.Kind == TemplateSegmentKind::Interpolation) interpolation = true;
    ++counted;
  }
  return counted == 1 && interpolation;
}

}  // namespace Wendril::Syntax
