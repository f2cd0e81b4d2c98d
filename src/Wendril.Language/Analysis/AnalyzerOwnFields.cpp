// A record's own fields inside its methods are written .name (or
// $this.name); this.name, without its $, is refused by the run, and the
// code form reports it with the spelling that is meant.
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

std::u16string Analyzer::OwnFieldSpelling(std::u16string_view name, int32_t position) const {
  // Inside a loop whose item may hold the name, a leading dot would read the item.
  for (const LoopItem* item : LoopItemsAt(position)) {
    const Holding holding = Holds(item->Shape, name);
    if (holding.Has || !holding.Knows) return u"$this." + std::u16string(name);
  }
  return u"." + std::u16string(name);
}

void Analyzer::CheckThisMember(const MemberNode& member, const ExpressionRegion& region,
                               Analysis::Scope& scope) {
  if (!reports_ || !IsCodeFile() || region.Parse->Nodes.empty()) return;
  const auto* target = member.Target ? member.Target->As<IdentifierNode>() : nullptr;
  if (!target || target->Name != u"this") return;
  const std::u16string_view text = region.Source.Value();
  const auto at = static_cast<std::size_t>(target->Span.Start);
  if (target->Span.Start < 0 || at >= text.size() || text[at] == u'.') return;
  const int32_t start = region.ToSource(target->Span.Start);
  if (!scope.Lookup(u"this", start, false)) return;
  const TextSpan span = TextSpan::FromBounds(start, region.ToSource(member.NameSpan.End()));
  const std::u16string spelling = OwnFieldSpelling(member.Name, start);
  Report(span, DiagnosticSeverity::Error, u"WD6012",
         Wording(u"Write " + spelling + u" for the record's own field."),
         {QuickFix::Replace(u"Change to " + spelling, span, spelling)});
}

}  // namespace Wendril::Language
