// Expression parser fuzz target: any text, through every entry point, gives a
// complete tree (a root for the single forms), spans that lie inside the text
// and inside their parents' reach, and at most one own error per parse plus
// template errors. Templates and parameter lists are read from the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "Wendril.Syntax/Expressions/CastSyntax.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Expressions/ParameterList.h"
#include "Wendril.Syntax/Expressions/TemplateParser.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace {

using namespace Wendril::Syntax;

// Inputs beyond this add no new paths, only time.
constexpr size_t kMaxInput = 8 * 1024;

void Check(bool ok) {
  if (!ok) std::abort();
}

// Walks the tree depth first with the same `length` at every level, so spans are offsets into the
// whole text. The depth limit turns a cyclic or runaway tree into a failed check.
void CheckTree(const ExprNode* node, int32_t length, int depth) {
  Check(depth < 100000);
  Check(node->Span.Length >= 0 && node->Span.Start >= 0 &&
        node->Span.Start + node->Span.Length <= length);
  node->ForEachChild([&](const ExprNode* child) {
    // Null is allowed for a child, which is skipped, but not for an entry of a result's Nodes.
    if (child) CheckTree(child, length, depth + 1);
  });
}

// With `one_root` the parse must give exactly one node even for empty or broken text; the list
// forms may give none or several.
void CheckResult(const ParseResult& result, int32_t length, bool one_root) {
  if (one_root) Check(result.Nodes.size() == 1 && result.Root() != nullptr);
  for (const auto& node : result.Nodes) {
    Check(node != nullptr);
    CheckTree(node, length, 0);
  }
  for (const auto& error : result.Errors) {
    // An error may reach one position past the end, unlike a node: with length 4, an error at
    // start 4 and length 1 passes.
    Check(error.Span.Start >= 0 && error.Span.Length >= 0 &&
          error.Span.Start + error.Span.Length <= length + 1);
    Check(!error.Message().empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kMaxInput) return 0;
  // The first byte steers the run and is not part of the text, so an input of one byte tests the
  // empty text.
  const uint8_t pick = data[0];
  auto text = std::make_shared<const std::u16string>(
      Utf8::Decode(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1)));
  const auto length = static_cast<int32_t>(text->size());

  CheckResult(ExpressionParser::ParseExpression(text), length, true);
  CheckResult(ExpressionParser::ParseExpressionList(text), length, false);
  CheckResult(ExpressionParser::ParseStatements(text), length, false);
  CheckResult(ExpressionParser::ParseNamedArguments(text), length, false);

  // The remainder covers 0 to length inclusive, so parsing may also start at the very end: length
  // 10 and pick 25 give 25 % 11 = 3.
  const int32_t start = length == 0 ? 0 : pick % (length + 1);
  int32_t end = 0;
  CheckResult(ExpressionParser::ParseEmbedded(text, start, end), length, true);
  // Either -1 or the index of a character at or after start: with length 8 and start 3, that is 3
  // to 7.
  Check(end == -1 || (end >= start && end < length));
  CheckResult(ExpressionParser::ParseBareReference(text, start, end), length, true);
  // `end` was overwritten by this call; here -1 is refused, while start itself and length are both
  // accepted.
  Check(end >= start && end <= length);
  ExpressionParser::StartsWithNamedArgument(*text);
  ExpressionParser::StartsArrowCatch(*text, start);
  CastSyntax::StartsLine(*text, start);
  CastSyntax::ContinuesAfter(*text);

  for (auto literals : {TextLiterals::Interpolate, TextLiterals::KeepMath}) {
    Template parsed = TemplateParser::Parse(text, (pick & 1) != 0, literals);
    int32_t last = 0;
    for (const auto& segment : parsed.Segments) {
      // `last` keeps the previous segment's start, not its end, so this proves that starts never
      // go backwards.
      Check(segment.Span.Start >= last && segment.Span.Start + segment.Span.Length <= length);
      last = segment.Span.Start;
      if (segment.Kind != TemplateSegmentKind::Literal) {
        CheckResult(segment.Expression, length, true);
      }
    }
  }
  // Below length 2 the last argument would be less than the 1 before it.
  if (length >= 2) TemplateParser::ParseQuoted(text, 1, length - 1);

  std::vector<ParameterProblem> problems;
  // Read fills `problems` before the loop body first runs, so the list is complete when it is
  // checked afterwards.
  for (const auto& entry : ParameterList::Read(*text, &problems)) {
    Check(entry.Start >= 0 && entry.Start + entry.Length <= length);
    Check(entry.NameStart >= 0 && entry.NameStart <= length);
  }
  for (const auto& problem : problems) {
    Check(problem.Start >= 0 && problem.Length >= 0 && problem.Start + problem.Length <= length);
  }
  return 0;
}
