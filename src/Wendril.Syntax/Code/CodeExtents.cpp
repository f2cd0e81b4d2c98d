// Where an expression of the code form ends: the extent scanner with its
// modes, line continuation, the assignment lookahead and statement-bodied
// lambdas met inside expressions.
#include <array>

#include "Wendril.Syntax/Code/CodeReader.h"
#include "Wendril.Syntax/Expressions/BlockFunctions.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Expressions/StatementLines.h"
#include "Wendril.Syntax/Grammar/Lexer.h"
#include "Wendril.Syntax/Grammar/Lexicon.h"
#include "Wendril.Syntax/Grammar/OperatorTable.h"
#include "Wendril.Syntax/Grammar/StringBlock.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/DiagnosticCodes.h"
#include "Wendril.Syntax/Text/Quotes.h"
#include "Wendril.Syntax/Text/TopLevel.h"
#include "Wendril.Syntax/Text/TypeText.h"

namespace Wendril::Syntax {

namespace {

// Bracket stack entries: the opener and whether a "{" opens match arms.
constexpr uint8_t kParen = 1, kSquare = 2, kBrace = 3, kArms = 4;

// The characters ReadExpression's tests never look at: every one but quotes, brackets,
// "f" (a function block), "m" (match arms), "`", "/", ".", "~", ",", ";", "=" and the line
// breaks. Past ASCII nothing is looked at (names and all else only move the scan on).
constexpr std::array<bool, 128> kPassesExtent = [] {
  std::array<bool, 128> passes{};
  passes.fill(true);
  for (char16_t looked : std::u16string_view(u"\"'fm`/.~([{)]},;=\n\r")) passes[looked] = false;
  return passes;
}();
bool PassesExtent(char16_t c) { return c >= 128 || kPassesExtent[c]; }

}  // namespace

Extent CodeReader::ReadExpression(ExtentMode mode, bool rule_commas, bool list_mode,
                                  std::u16string_view stop_word, bool arrow_stops) {
  SkipBlanks();
  const int32_t start = pos_;
  const size_t base = brackets_.size();
  auto depth = [&] { return brackets_.size() - base; };
  auto top = [&]() -> uint8_t { return depth() ? brackets_.back() : 0; };
  int32_t i = start;
  bool unclosed_list = false;
  // Only a brace after the word match can open arms; asking for every brace
  // would scan the expression again each time.
  bool saw_match = false;
  MatchArmsScan arms(t_, start);
  // A character none of the tests below looks at only moves the scan on: a run of them is
  // passed at once. The stop word's first letter is looked at.
  const char16_t stop = stop_word.empty() ? u'\0' : stop_word[0];
  while (i < n_) {
    if (PassesExtent(t_[i]) && t_[i] != stop) {
      const char16_t* p = t_.data() + i + 1;
      const char16_t* const end = t_.data() + n_;
      while (p < end && PassesExtent(*p) && *p != stop) ++p;
      i = static_cast<int32_t>(p - t_.data());
      if (i >= n_) break;
    }
    const char16_t c = t_[i];
    // Quotes, brackets, "=", "." and "f" are the most common of the rest: each is asked
    // first, and only its own tests are tried (the stop word, which starts with a letter,
    // can start at an "f").
    if (c == u'"' || c == u'\'') {
      i = SkipQuoted(i);
      continue;
    }
    if (c == u'(' || c == u'[') {
      brackets_.push_back(c == u'(' ? kParen : kSquare);
      ++i;
      continue;
    }
    if (c == u')' || c == u']' || c == u'}') {
      if (depth() == 0) break;
      if (list_mode && c == u')' && top() == kSquare) break;
      brackets_.pop_back();
      ++i;
      if (mode == ExtentMode::Group && depth() == 0) break;
      continue;
    }
    if (c == u'=') {
      if (depth() == 0 && At(i + 1) == u'>') {
        if (mode == ExtentMode::ArmPattern) break;
        if (arrow_stops && !ArrowBelongsToExpression(start, i)) break;
        i += 2;
        continue;
      }
      ++i;
      continue;
    }
    // A path literal needs "./", "../" or "~/"; member dots skip the test.
    if (c == u'.' || c == u'~') {
      if ((At(i + 1) == u'/' || (c == u'.' && At(i + 1) == u'.')) &&
          Lexer::RegexCanStart(t_, i, start)) {
        const int32_t e = Lexer::FilePathEnd(t_, i, n_);
        if (e > i) {
          i = e;
          continue;
        }
      }
      ++i;
      continue;
    }
    if (c == u'f') {
      int32_t ps, pe, brace;
      if (FunctionBlockAhead(i, ps, pe, brace)) {
        pos_ = i;
        ParseFunctionBlock(i, ps, pe, brace, false);
        i = std::max(pos_, i + 1);
        continue;
      }
      if (c != stop) {
        ++i;
        continue;
      }
    }
    if (c == u'm' && !saw_match && WordAt(i, u"match") && !NameCharAt(i - 1)) saw_match = true;
    if (IsNameChar(c) && c != u'f' && c != stop) {
      ++i;
      continue;
    }
    if (c == u'`' && StringBlock::StartsAt(t_, i)) {
      auto block = StringBlock::Read(t_, i);
      if (block && block->End > i) {
        i = block->End;
        continue;
      }
    }
    if (c == u'/' && At(i + 1) == u'/' && !Lexer::AfterUrlScheme(t_, i)) {
      const int32_t lf = ToLineBreak(i + 2);
      if (depth() == 0) {
        if (Trimmed(start, i).Empty() || lf >= n_ || !ContinuesBefore(lf + 1)) break;
      }
      i = lf;
      if (depth() == 0 && i < n_) {
        // The next line continues the expression: go on past the line feed.
        ++i;
      }
      continue;
    }
    if (c == u'/' && At(i + 1) == u'*') {
      if (depth() == 0 && TrailingCommentAt(i) && !ContinuesAfter(start, i)) break;
      const size_t close = t_.find(u"*/", i + 2);
      i = close == std::u16string_view::npos ? n_ : static_cast<int32_t>(close) + 2;
      continue;
    }
    if (c == u'/' && Lexer::RegexCanStart(t_, i, start)) {
      int32_t e = Lexer::SlashPathLiteralEnd(t_, i, n_, regex_misses_, scan_steps_);
      if (e > i) {
        i = e;
        continue;
      }
      if (At(i + 1) != u'/') {
        e = Lexer::RegexEnd(t_, i, n_, regex_misses_, scan_steps_);
        if (e > i) {
          i = e;
          continue;
        }
      }
    }
    if (c == u'{') {
      if (depth() == 0 && mode == ExtentMode::BlockHead) break;
      if (top() == kArms && BlockFunctions::OpensArmBody(t_, i)) {
        pos_ = i;
        ParseFunctionBlock(i, -1, -1, i, true);
        i = std::max(pos_, i + 1);
        continue;
      }
      brackets_.push_back(saw_match && arms.OpensAt(i) ? kArms : kBrace);
      ++i;
      continue;
    }
    if (c == u',' && list_mode && top() == kSquare) {
      const int32_t saved = pos_;
      pos_ = i + 1;
      SkipTriviaLookingAhead();
      const int32_t name_end = NameEnd(pos_, false);
      const int32_t after = AfterBlanks(name_end);
      const bool named = name_end > pos_ && (At(after) == u':' || At(after) == u'=');
      pos_ = saved;
      if (named) break;
    }
    if (depth() == 0) {
      if (!stop_word.empty() && c == stop_word[0] && i > start && IsWs(At(i - 1)) &&
          NameEnd(i, true) > i && Text(i, NameEnd(i, true)) == stop_word &&
          !(stop_word == u"catch" && ExpressionParser::StartsArrowCatch(t_, i))) {
        break;
      }
      if (c == u';' && mode != ExtentMode::Argument && mode != ExtentMode::ParameterList &&
          mode != ExtentMode::Group) {
        break;
      }
      if (c == u',') {
        if (mode == ExtentMode::Argument) break;
        if (mode == ExtentMode::StatementValue && commas_end_statements_) break;
        if (mode == ExtentMode::RuleValue &&
            (commas_end_statements_ || !(rule_commas && RuleValueFollowsComma(i)))) {
          break;
        }
      }
      if ((c == u'\n' || c == u'\r') && mode != ExtentMode::Argument &&
          mode != ExtentMode::ParameterList) {
        const bool after = ContinuesAfter(start, i);
        const bool before = ContinuesBefore(i);
        if ((mode == ExtentMode::StatementValue || mode == ExtentMode::RuleValue) &&
            !Trimmed(start, i).Empty() && after && !before && StatementStartsAfter(i)) {
          break;
        }
        if (!after && !before) break;
      }
    }
    ++i;
  }
  if (list_mode) {
    for (size_t k = base; k < brackets_.size(); ++k) {
      if (brackets_[k] == kSquare) unclosed_list = true;
    }
  }
  brackets_.resize(base);
  scan_steps_ += arms.Steps();
  pos_ = i;
  if (unclosed_list) {
    Error(TextSpan(start, 1), DiagnosticCodes::UnclosedElement,
          u"This [ is missing its closing ].");
    return Extent{start, i};
  }
  // A head may start on the next line (if, then the condition below it).
  return Trimmed(start, i);
}

bool CodeReader::ContinuesAfter(int32_t start, int32_t end) const {
  std::u16string_view text = Text(start, end);
  for (;;) {
    while (!text.empty() && IsWs(text.back())) text.remove_suffix(1);
    if (text.empty()) return true;
    if (!text.ends_with(u"*/")) break;
    const size_t open = text.rfind(u"/*", text.size() - 2);
    if (open == std::u16string_view::npos) break;
    text = text.substr(0, open);
    if (text.empty()) return true;
  }
  // Most lines end with a bracket, a quote or a digit: only a letter (a
  // joining word or a cast) or the last character of a line-end operator
  // needs the full test.
  static const std::array<bool, 128> kLast = [] {
    std::array<bool, 128> last{};
    for (auto op : Lexicon::LineEndOperators()) {
      if (!op.empty() && op.back() < 128) last[op.back()] = true;
    }
    return last;
  }();
  const char16_t c = text.back();
  if (c < 128 && !CharClass::IsAsciiLetter(c) && c != u'_' && !kLast[c]) return false;
  return StatementLines::EndsWithContinuation(text);
}

bool CodeReader::ContinuesBefore(int32_t offset) const {
  const int32_t i = AfterWhiteSpace(offset);
  if (i >= n_) return false;
  // Likewise a line continues only with a word, a comment or an operator.
  static const std::array<bool, 128> kFirst = [] {
    std::array<bool, 128> first{};
    first[u'/'] = true;
    for (auto op : Lexicon::LineStartOperators()) {
      if (!op.empty() && op[0] < 128) first[op[0]] = true;
    }
    return first;
  }();
  const char16_t c = t_[i];
  if (c < 128 && !CharClass::IsAsciiLetter(c) && c != u'_' && !kFirst[c]) return false;
  return StatementLines::StartsWithContinuation(t_, i);
}

bool CodeReader::StatementStartsAfter(int32_t offset) const {
  const int32_t i = AfterWhiteSpace(offset);
  if (i >= n_) return false;
  if (!IsNameStart(t_[i]) && t_[i] != u'$') return false;
  if (LooksLikeAssignmentAt(i)) return true;
  if (t_[i] == u'$') return false;
  if (StartsDeclarationLine(i)) return true;
  const int32_t e = NameEnd(i, true);
  if (e < n_ && !IsWs(t_[e])) return false;
  static const WordSet kWords = {u"if",    u"for",   u"try",    u"echo",   u"break",   u"const",
                                 u"throw", u"while", u"import", u"return", u"continue"};
  return kWords.Contains(Text(i, e));
}

bool CodeReader::ArrowBelongsToExpression(int32_t start, int32_t arrow) const {
  int32_t e = arrow;
  while (e > start && Blank(e - 1)) --e;
  if (e > start && t_[e - 1] == u')') {
    int32_t depth = 0;
    int32_t k = e - 1;
    for (; k >= start; --k) {
      if (t_[k] == u')') ++depth;
      if (t_[k] == u'(' && --depth == 0) break;
    }
    if (k >= start) {
      int32_t b = k;
      while (b > start && Blank(b - 1)) --b;
      if (b - 2 >= start && t_[b - 2] == u'f' && t_[b - 1] == u'n' &&
          (b - 2 == start || !IsNameChar(t_[b - 3]))) {
        return true;
      }
    }
  }
  // A catch fallback: the last word "catch" with no arrow after it.
  const std::u16string_view text = Text(start, arrow);
  size_t at = text.rfind(u"catch");
  while (at != std::u16string_view::npos) {
    const int32_t a = start + static_cast<int32_t>(at);
    if (!NameCharAt(a - 1) && !NameCharAt(a + 5)) {
      return text.find(u"=>", at) == std::u16string_view::npos;
    }
    if (at == 0) break;
    at = text.rfind(u"catch", at - 1);
  }
  return false;
}

bool CodeReader::LooksLikeAssignment() const { return LooksLikeAssignmentAt(pos_); }

bool CodeReader::LooksLikeAssignmentAt(int32_t at) const {
  int32_t i = at;
  if (At(i) == u'$') ++i;
  if (!NameStartAt(i)) return false;
  while (i < n_) {
    if (IsNameChar(t_[i]) || (t_[i] == u'.' && NameStartAt(i + 1))) {
      ++i;
    } else {
      break;
    }
  }
  while (At(i) == u'[') {
    int32_t depth = 0;
    while (i < n_ && t_[i] != u'\n') {
      if (t_[i] == u'[') ++depth;
      if (t_[i] == u']' && --depth == 0) {
        ++i;
        break;
      }
      ++i;
    }
    if (depth != 0) break;
  }
  i = AfterBlanks(i);
  if (i >= n_) return false;
  // Only "=", ":" and the first characters of compound operators can follow. Whole or split
  // by blanks, an operator is written from its first character on: most assignments are "=",
  // which starts none.
  static const std::array<bool, 128> kCompoundFirst = [] {
    std::array<bool, 128> first{};
    for (auto op : OperatorTable::CompoundAssignments()) {
      if (!op.empty() && op[0] < 128) first[op[0]] = true;
    }
    return first;
  }();
  // A plain "=" at `eq`: neither "==" nor "=>".
  const auto plain_assignment = [&](int32_t eq) {
    return At(eq) == u'=' && (eq + 1 >= n_ || (t_[eq + 1] != u'=' && t_[eq + 1] != u'>'));
  };
  if (t_[i] >= 128 || (!kCompoundFirst[t_[i]] && t_[i] != u'=' && t_[i] != u':')) return false;
  if (t_[i] == u':' && At(i + 1) != u':') {
    const int32_t type_start = AfterBlanks(i + 1);
    const int32_t type_end = TypeText::End(t_, type_start, n_);
    if (type_end < 0) return true;
    const int32_t k = AfterBlanks(type_end);
    return type_end > type_start && plain_assignment(k);
  }
  if (!kCompoundFirst[t_[i]]) return plain_assignment(i);
  for (auto op : OperatorTable::CompoundAssignments()) {
    if (op.empty() || op[0] != t_[i]) continue;
    const std::u16string_view rest = t_.substr(i);
    if (rest.starts_with(op)) return true;
    for (size_t split = 1; split < op.size(); ++split) {
      if (!rest.starts_with(op.substr(0, split))) break;
      const int32_t after = AfterBlanks(i + static_cast<int32_t>(split));
      if (after == i + static_cast<int32_t>(split)) continue;
      if (t_.substr(after).starts_with(op.substr(split))) {
        const int32_t end = after + static_cast<int32_t>(op.size() - split);
        if (At(end) != u'=' && At(end) != u'>') return true;
      }
    }
  }
  return plain_assignment(i);
}

bool CodeReader::FunctionBlockAhead(int32_t at, int32_t& params_start, int32_t& params_end,
                                    int32_t& brace) const {
  if (At(at) != u'f' || At(at + 1) != u'n' || NameCharAt(at + 2)) return false;
  if (at > 0) {
    const char16_t p = t_[at - 1];
    if (IsNameChar(p) || p == u'$' || p == u'.' || p == u'@') return false;
    if (at >= 2 && t_[at - 2] == u'-' && p == u'>') return false;
  }
  const int32_t open = AfterBlanks(at + 2);
  if (At(open) != u'(') return false;
  // The block's brace follows the parameters on their line: a line without one (an arrow
  // lambda's) needs no parameter scan.
  if (!BraceOnLine(open)) return false;
  const int32_t close = ParametersClose(open);
  if (close < 0) return false;
  const int32_t b = AfterBlanks(close + 1);
  if (At(b) != u'{') return false;
  const Extent p = Trimmed(open + 1, close);
  params_start = p.Start;
  params_end = p.End;
  brace = b;
  return true;
}

bool CodeReader::BraceOnLine(int32_t i) const {
  // Every place inside the stretch last passed finds the same "{" or line feed at its end.
  if (i < brace_from_ || i > brace_at_) {
    int32_t k = i;
    while (k < n_ && t_[k] != u'{' && t_[k] != u'\n') ++k;
    scan_steps_ += k - i + 1;
    brace_from_ = i;
    brace_at_ = k;
  }
  return brace_at_ < n_ && t_[brace_at_] == u'{';
}

int32_t CodeReader::ParametersClose(int32_t open) const {
  if (auto known = parens_.find(open); known != parens_.end()) return known->second;
  // One scan answers for every "(" it passes: nested fn(fn(... on one line is
  // read once, not once per fn.
  std::vector<int32_t> opened;
  int32_t i = open;
  int32_t close = -1;
  for (; i < n_; ++i) {
    const char16_t c = t_[i];
    if (c == u'\n' || c == u'"' || c == u'\'') break;
    if (c == u'(') opened.push_back(i);
    if (c == u')' && !opened.empty()) {
      parens_[opened.back()] = i;
      opened.pop_back();
      if (opened.empty()) {
        close = i;
        break;
      }
    }
  }
  scan_steps_ += i - open + 1;
  // The line, a quote or the text ended first: none of these closes.
  for (int32_t p : opened) parens_[p] = -1;
  return close;
}

void CodeReader::ParseFunctionBlock(int32_t fn_at, int32_t params_start, int32_t params_end,
                                    int32_t brace, bool arm_body) {
  auto block = NewElement(u"fn", fn_at, TextSpan(fn_at, arm_body ? 1 : 2));
  MarkupElement* element = block.get();
  element->IsFunctionBlock = true;
  element->IsArmBody = arm_body;
  if (!arm_body && params_end > params_start) {
    AddRawAttribute(element, u"params", TextSpan::FromBounds(params_start, params_end));
  }
  pos_ = brace;
  MarkupElement* saved_target = trivia_;
  Doc saved_doc = std::move(pending_doc_);
  pending_doc_ = Doc();
  const bool saved_commas = commas_end_statements_;
  ParseBlock(element, false);
  if (arm_body) element->StartTagSpan = TextSpan(brace, 1);
  commas_end_statements_ = saved_commas;
  trivia_ = saved_target;
  pending_doc_ = std::move(saved_doc);
  Finish(element, fn_at);
  blocks_.emplace_back(brace, std::move(block));
}

bool CodeReader::ClosesAnotherString(int32_t open, int32_t close) const {
  bool spans_line = false;
  for (int32_t k = open; k < close; ++k) {
    if (t_[k] == u'\n') {
      spans_line = true;
      break;
    }
  }
  if (!spans_line) return false;
  const char16_t next = At(close + 1);
  return IsNameChar(next) || next == u'"' || next == u'$' || next == u'\'' || next == u'{';
}

int32_t CodeReader::SkipQuoted(int32_t open) {
  const char16_t quote = t_[open];
  int32_t i = open + 1;
  int32_t close = -1;
  while (i < n_) {
    if (Quotes::IsEscape(t_, i, n_, quote)) {
      i += 2;
      continue;
    }
    if (t_[i] == quote) {
      close = i;
      break;
    }
    ++i;
  }
  if (close >= 0 && !ClosesAnotherString(open, close)) return close + 1;
  std::u16string m = u"This string is missing its closing ";
  m += quote;
  m += u'.';
  Error(TextSpan(open, 1), DiagnosticCodes::MarkupSyntax, std::move(m));
  int32_t e = ToLineBreak(open + 1);
  if (e > open + 1 && At(e - 1) == u'\r' && e < n_) --e;
  return e;
}

bool CodeReader::TrailingCommentAt(int32_t offset) const {
  int32_t i = offset;
  for (;;) {
    if (At(i) == u'/' && At(i + 1) == u'*') {
      const size_t close = t_.find(u"*/", i + 2);
      if (close == std::u16string_view::npos) return true;
      i = AfterBlanks(static_cast<int32_t>(close) + 2);
      continue;
    }
    break;
  }
  if (i >= n_) return true;
  const char16_t c = t_[i];
  if (c == u'\n' || c == u'\r' || c == u';' || c == u'}') return true;
  return c == u'/' && At(i + 1) == u'/' && !Lexer::AfterUrlScheme(t_, i);
}

bool CodeReader::AtStatementEnd() const {
  const int32_t i = AfterBlanks(pos_);
  if (i >= n_) return true;
  const char16_t c = t_[i];
  if (c == u'\n' || c == u'\r' || c == u';' || c == u'}') return true;
  if (c == u',' && commas_end_statements_) return true;
  if (c == u'/' && At(i + 1) == u'/' && !Lexer::AfterUrlScheme(t_, i)) return true;
  return TrailingCommentAt(i);
}

}  // namespace Wendril::Syntax
