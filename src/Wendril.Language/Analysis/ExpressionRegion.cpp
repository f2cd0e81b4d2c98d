/*
 * Answers what code a region holds and where it lies in the document. A template is read segment
 * by segment, skipping literal text, while the other kinds rely on their single parse and count as
 * code from end to end. A template region whose Template is null yields no nodes and no spans.
 * Spans come out in decoded positions, so they must pass through ToSource before they are used on
 * the document.
 */
#include "Wendril.Language/Analysis/ExpressionRegion.h"

#include <algorithm>

namespace Wendril::Language {

const Syntax::DecodedText& ExpressionRegion::SourceText::Empty() {
  // Shared and never destroyed before the program ends, so a region that was given no text can
  // keep a plain pointer to it.
  static const Syntax::DecodedText empty;
  return empty;
}

const Syntax::ParseResult& ExpressionRegion::ParseRef::Empty() {
  static const Syntax::ParseResult empty;
  return empty;
}

std::vector<Syntax::ExprPtr> ExpressionRegion::Nodes() const {
  std::vector<Syntax::ExprPtr> out;
  AppendNodes(out);
  return out;
}

void ExpressionRegion::AppendNodes(std::vector<Syntax::ExprPtr>& out) const {
  if (Kind != RegionKind::Template) {
    out.insert(out.end(), Parse->Nodes.begin(), Parse->Nodes.end());
    return;
  }
  if (!Template) return;
  for (const Syntax::TemplateSegment& segment : Template->Segments) {
    if (segment.Kind == Syntax::TemplateSegmentKind::Literal) continue;
    // A segment without a root adds nothing, so the roots can be fewer than the code segments.
    if (Syntax::ExprPtr root = segment.Expression.Root()) out.push_back(root);
  }
}

std::optional<Syntax::ExprPtr> ExpressionRegion::FirstNode() const {
  if (Kind != RegionKind::Template) {
    if (Parse->Nodes.empty()) return std::nullopt;
    return Parse->Nodes.front();
  }
  if (!Template) return std::nullopt;
  for (const Syntax::TemplateSegment& segment : Template->Segments) {
    if (segment.Kind == Syntax::TemplateSegmentKind::Literal) continue;
    if (Syntax::ExprPtr root = segment.Expression.Root()) return root;
  }
  return std::nullopt;
}

std::vector<Syntax::TextSpan> ExpressionRegion::CodeSpans() const {
  std::vector<Syntax::TextSpan> out;
  const auto length = static_cast<int32_t>(Source.Value().size());
  if (Kind != RegionKind::Template) {
    out.emplace_back(0, std::max(length, 0));
    return out;
  }
  if (!Template) return out;
  for (const Syntax::TemplateSegment& segment : Template->Segments) {
    switch (segment.Kind) {
      case Syntax::TemplateSegmentKind::Literal:
        break;
      case Syntax::TemplateSegmentKind::BareReference:
        out.push_back(segment.Span);
        break;
      case Syntax::TemplateSegmentKind::Interpolation:
      case Syntax::TemplateSegmentKind::RawInterpolation: {
        // The opening mark is two characters for a raw interpolation and one otherwise. For `{a}`
        // at 0 to 3 the code starts at 1, the brace at 2 is dropped, and the span covers just `a`.
        const int32_t open = segment.Kind == Syntax::TemplateSegmentKind::RawInterpolation ? 2 : 1;
        const int32_t start = segment.Span.Start + open;
        int32_t end = segment.Span.End();
        // The closing brace is dropped only if it is there: an interpolation left open keeps its
        // last character.
        if (end > segment.Span.Start && end - 1 < length && end - 1 >= 0 &&
            Source.Value()[end - 1] == u'}') {
          --end;
        }
        // Keeps the length from going negative when the segment is shorter than its opening mark.
        end = std::max(end, start);
        out.emplace_back(start, std::max(end - start, 0));
        break;
      }
    }
  }
  return out;
}

int32_t ExpressionRegion::ToSource(int32_t index) const {
  const auto length = static_cast<int32_t>(Source.Value().size());
  index = std::clamp(index, 0, length);
  return Source.ToSource(index);
}

Syntax::TextSpan ExpressionRegion::ToSource(Syntax::TextSpan span) const {
  const auto length = static_cast<int32_t>(Source.Value().size());
  const int32_t start = std::clamp(span.Start, 0, length);
  // Clamped from `start`, not 0, so a reversed span becomes empty.
  const int32_t end = std::clamp(span.End(), start, length);
  return Source.ToSource(Syntax::TextSpan::FromBounds(start, end));
}

}  // namespace Wendril::Language
