// The unused-declaration post-pass, run once after the last run, and the fix that removes an
// element with the lines it stands on (its doc comment too).
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

void Analyzer::CheckUnused(bool check_functions) {
  // The uses of each symbol are the analysis' references grouped by symbol
  // (DocumentAnalysis::ReferencesTo); the checks of functions, variables, parameters and
  // imports nothing uses, which the flag turns on for functions, are not built yet.
  (void)check_functions;
  CheckEntryFunction();
}

QuickFix Analyzer::RemoveElementFix(const MarkupElement& element, std::u16string title) {
  const std::u16string& text = source_->Text();
  int32_t start = element.Span.Start;
  const MarkupNodeList& siblings =
      element.Parent ? element.Parent->Children : analysis_->Markup->Nodes;
  std::size_t at = 0;
  while (at < siblings.size() && siblings[at].get() != &element) ++at;
  while (at > 0) {
    const MarkupNode& before = *siblings[at - 1];
    if (const MarkupText* blank = AsText(&before); blank && blank->IsWhitespace()) {
      --at;
      continue;
    }
    if (const MarkupComment* comment = AsComment(&before); comment && comment->IsDoc()) {
      start = comment->Span.Start;
    }
    break;
  }
  if (IsCodeFile()) {
    // The "///" lines of a doc comment just above.
    std::size_t line = text.rfind(u'\n', start > 0 ? static_cast<std::size_t>(start - 1) : 0);
    while (line != std::u16string::npos && line > 0) {
      const std::size_t previous = text.rfind(u'\n', line - 1);
      const std::size_t from = previous == std::u16string::npos ? 0 : previous + 1;
      const std::u16string_view content =
          Trimming::TrimStart(std::u16string_view(text).substr(from, line - from));
      if (content.size() < 3 || !content.starts_with(u"///")) break;
      start = static_cast<int32_t>(from);
      line = previous;
    }
  }
  const TextSpan removed = WholeLines(TextSpan(start, element.Span.End() - start));
  return QuickFix(std::move(title), {TextChange{removed, u""}});
}

TextSpan Analyzer::WholeLines(TextSpan span) const {
  const std::u16string& text = source_->Text();
  const auto length = static_cast<int32_t>(text.size());
  int32_t start = span.Start;
  int32_t end = span.End();
  while (start > 0 && Trimming::IsBlank(text[start - 1])) --start;
  while (end < length && (Trimming::IsBlank(text[end]) || text[end] == u'\r')) ++end;
  const bool line_start = start == 0 || text[start - 1] == u'\n';
  const bool line_end = end == length || text[end] == u'\n';
  if (!line_start || !line_end) return span;
  return TextSpan(start, (end < length ? end + 1 : end) - start);
}

}  // namespace Wendril::Language
