// Comparisons that can never be true: a text compared with a value of a few
// allowed words it isn't one of, a text compared with a declared number, and
// a match arm that names a word its subject never holds.
#include <cmath>
#include <cstdlib>

#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/Trimming.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Language {

using Syntax::BinaryNode;
using Syntax::DiagnosticSeverity;
using Syntax::ExprPtr;
using Syntax::LiteralNode;
using Syntax::QuickFix;
using Syntax::TextSpan;
using Syntax::Wording;

namespace {

std::u16string Joined(const std::vector<std::u16string>& words) {
  std::u16string out;
  for (size_t i = 0; i < words.size(); ++i) out += (i ? u", " : u"") + words[i];
  return out;
}

// Gives the node's text as written, trimmed, for quoting in a message. Spans count from the start
// of the region's own text, not of the file. A span running outside that text gives an empty
// string, where substr could throw for a start past the end.
std::u16string WrittenAt(ExprPtr node, const ExpressionRegion& region) {
  const std::u16string_view text = region.Source.Value();
  if (node->Span.Start < 0 || node->Span.End() > static_cast<int32_t>(text.size())) return u"";
  return std::u16string(Syntax::Trimming::Trim(
      text.substr(static_cast<size_t>(node->Span.Start), static_cast<size_t>(node->Span.Length))));
}

// The literal side and the compared side, or nulls.
std::pair<const LiteralNode*, ExprPtr> Sides(const BinaryNode& node) {
  // The right side is tried first. Literals on both sides, as in 'a' == 'b', give nulls, since
  // neither side then has a choice to check against.
  if (const LiteralNode* right = Analyzer::PlainTextLiteral(node.Right)) {
    if (node.Left && !node.Left->Is<LiteralNode>()) return {right, node.Left};
    return {nullptr, nullptr};
  }
  if (const LiteralNode* left = Analyzer::PlainTextLiteral(node.Left)) {
    if (node.Right && !node.Right->Is<LiteralNode>()) return {left, node.Right};
  }
  return {nullptr, nullptr};
}

// A null shape, one without listed words and an empty list all give false, so after true a caller
// may dereference EnumValues() at once.
bool HasWords(const TypeShape* shape) {
  return shape && shape->EnumValues() && !shape->EnumValues()->empty();
}

}  // namespace

// Looks for a leading-dot word, then for a plain text literal, and checks it against the words
// inferred for the other side. The operator isn't tested here: whatever is not == or === is worded
// as an inequality, so callers must pass only such comparisons.
bool Analyzer::CheckComparedChoice(const BinaryNode& node, const ExpressionRegion& region) {
  // A leading-dot word on one side is a word of the other side's choice.
  for (auto [dot, other] : {std::pair{node.Right, node.Left}, std::pair{node.Left, node.Right}}) {
    const auto* lambda = dot ? dot->As<Syntax::LambdaNode>() : nullptr;
    if (!lambda || !lambda->ItemMember || !other || other->Is<Syntax::LambdaNode>()) continue;
    TypeShape* shape = Infer(other, region);
    if (HasWords(shape)) ClaimDot(*lambda, shape, region);
    // A dot word facing another kind of expression ends the check here, claimed or not.
    return false;
  }
  auto [literal, compared] = Sides(node);
  if (!literal) return false;
  TypeShape* shape = Infer(compared, region);
  if (!HasWords(shape)) return false;
  const std::vector<std::u16string>& words = *shape->EnumValues();
  const TextSpan span = region.ToSource(literal->Span);
  // Recorded before the text is judged, so a right, wrong or still empty text leaves its allowed
  // words in the analysis.
  analysis_->ExpectedTypes.push_back({span, shape->Display(0), words, shape});
  const std::u16string text(literal->Text);
  if (text.empty() || std::find(words.begin(), words.end(), text) != words.end()) return false;
  // With the words open and closed, status == 'opne' is called always false and status != 'opne'
  // always true.
  const bool equal = node.Operator == u"==" || node.Operator == u"===";
  std::u16string message = u"'" + text + u"' isn't one of " + WrittenAt(compared, region) +
                           u"'s values, so this is always " + (equal ? u"false" : u"true") +
                           u". Use one of: " + Joined(words) + u".";
  std::vector<QuickFix> fixes;
  if (std::optional<std::u16string> closest = Syntax::Spelling::Closest(text, words)) {
    message += u" Did you mean " + *closest + u"?";
    // The span takes in the literal's quotes, so the replacement brings its own.
    fixes.push_back(QuickFix::Replace(u"Change to " + *closest, span, u"'" + *closest + u"'"));
  }
  Report(span, DiagnosticSeverity::Error, u"WD5012", Wording(message), std::move(fixes));
  return false;
}

void Analyzer::CheckEqualityKinds(const BinaryNode& node, const ExpressionRegion& region) {
  if (!reports_) return;
  // Must come before the operator test below: === and !== get their words checked too, while the
  // number check is for == and != alone.
  CheckComparedChoice(node, region);
  if (node.Operator != u"==" && node.Operator != u"!=") return;
  auto [literal, compared] = Sides(node);
  if (!literal) return;
  const TypeShape* shape = Infer(compared, region);
  // A number shape not marked Declared is left alone, and one with words was already handled by
  // CheckComparedChoice.
  if (!shape || shape->Type() != u"number" || !shape->Declared || HasWords(shape)) return;
  const std::u16string text(literal->Text);
  const std::u16string trimmed(Syntax::Trimming::Trim(text));
  const std::string narrow = Syntax::Utf8::Encode(trimmed);
  char* end = nullptr;
  // strtod must consume the whole text, so '5px' fails with end left at the p; the value it
  // returns is dropped. The letter test shuts out other forms strtod accepts: 0x10 by its x, inf
  // and nan by their n.
  const bool number = !narrow.empty() && (std::strtod(narrow.c_str(), &end), end && *end == '\0') &&
                      narrow.find_first_of("xXnN") == std::string::npos;
  const std::u16string written = WrittenAt(compared, region);
  // The message suggests the trimmed text but quotes the untrimmed one, so ' 5 ' leads to "compare
  // it with 5".
  const std::u16string message = number ? written + u" is a number, so compare it with " + trimmed +
                                              u", not the text '" + text + u"'."
                                        : written + u" is a number and '" + text +
                                              u"' is text, so this is always " +
                                              (node.Operator == u"==" ? u"false" : u"true") + u".";
  Report(region.ToSource(literal->Span), DiagnosticSeverity::Warning, u"WD5005", Wording(message));
}

// Infers the subject once, then holds the patterns of each arm against its words. A pattern that
// is neither a dot word nor plain text is left alone.
void Analyzer::CheckMatchArmChoices(const Syntax::MatchNode& node, const ExpressionRegion& region) {
  if (!reports_) return;
  if (!node.Subject) return;
  TypeShape* shape = Infer(node.Subject, region);
  if (!HasWords(shape)) return;
  const std::vector<std::u16string>& words = *shape->EnumValues();
  const std::u16string subject = WrittenAt(node.Subject, region);
  for (const Syntax::MatchArmNode* arm : node.Arms) {
    if (!arm) continue;
    for (ExprPtr pattern : arm->Patterns) {
      if (const auto* lambda = pattern ? pattern->As<Syntax::LambdaNode>() : nullptr;
          lambda && lambda->ItemMember) {
        ClaimDot(*lambda, shape, region);
        continue;
      }
      const LiteralNode* literal = Analyzer::PlainTextLiteral(pattern);
      if (!literal) continue;
      const TextSpan span = region.ToSource(literal->Span);
      analysis_->ExpectedTypes.push_back({span, shape->Display(0), words, shape});
      const std::u16string text(literal->Text);
      // Unlike in CheckComparedChoice, an empty text has no exemption: it is reported unless the
      // words include it.
      if (std::find(words.begin(), words.end(), text) != words.end()) continue;
      std::u16string message = u"'" + text + u"' isn't one of " + subject +
                               u"'s values, so this arm never matches. Use one of: " +
                               Joined(words) + u".";
      std::vector<QuickFix> fixes;
      if (std::optional<std::u16string> closest = Syntax::Spelling::Closest(text, words)) {
        message += u" Did you mean " + *closest + u"?";
        fixes.push_back(QuickFix::Replace(u"Change to " + *closest, span, u"'" + *closest + u"'"));
      }
      Report(span, DiagnosticSeverity::Error, u"WD5012", Wording(message), std::move(fixes));
    }
  }
}

}  // namespace Wendril::Language
