/*
 * Decides from the text alone whether a statement runs across a line break, asked from either side
 * of the break. Each side first puts its special cases to CastSyntax and its fellow parsers, then
 * compares the line with the Lexicon's operators and words. Those lists sit in one shared table,
 * built on first use and only read after that.
 */
#include "Wendril.Syntax/Expressions/StatementLines.h"

#include <array>
#include <vector>

#include "Wendril.Syntax/Expressions/CastSyntax.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Grammar/Lexer.h"
#include "Wendril.Syntax/Grammar/Lexicon.h"
#include "Wendril.Syntax/Text/CharClass.h"

namespace Wendril::Syntax {

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// The line-end operators and joining words by their last character, the line-start ones by
// their first: a line is tried only against those that can match it. Past ASCII, all in
// slot 0.
struct ByCharacter {
  using Slots = std::array<std::vector<std::u16string_view>, 128>;
  Slots EndOperators, EndWords, StartOperators, StartWords;
  // The slot just narrows the candidates; the full comparison at the lookup decides, so sharing
  // slot 0 does no harm.
  static size_t SlotOf(char16_t c) { return c < 128 ? c : 0; }
  static void Fill(Slots& slots, const WordSet& words, bool last) {
    for (std::u16string_view word : words) {
      // An empty word has no first or last character to file it under. The slots keep views, so
      // the words' characters must outlive the table.
      if (!word.empty()) slots[SlotOf(last ? word.back() : word.front())].push_back(word);
    }
  }
  ByCharacter() {
    Fill(EndOperators, Lexicon::LineEndOperators(), true);
    Fill(EndWords, Lexicon::LineJoinWords(), true);
    Fill(StartOperators, Lexicon::LineStartOperators(), false);
    Fill(StartWords, Lexicon::LineJoinWords(), false);
  }
  static const ByCharacter& Get() {
    static const ByCharacter table;
    return table;
  }
};

}  // namespace

bool StatementLines::EndsWithContinuation(std::u16string_view line) {
  while (!line.empty() && CharClass::IsWhiteSpace(line.back())) line.remove_suffix(1);
  if (line.empty()) return false;
  // A decided answer is final, also when it is no.
  if (CastSyntax::Answer cast = CastSyntax::ContinuesAfter(line); cast.Decided) {
    return cast.Continues;
  }
  // Must come before the operators, where the closing slash of a regex could pass for a division
  // sign.
  if (EndsWithRegex(line)) return false;
  const ByCharacter& table = ByCharacter::Get();
  const size_t slot = ByCharacter::SlotOf(line.back());
  for (auto op : table.EndOperators[slot]) {
    if (line.ends_with(op)) return true;
  }
  for (auto word : table.EndWords[slot]) {
    // The word needs a blank before it: for a word "w", "x w" matches, while "xw" and a bare "w"
    // do not. The size test keeps the index in range.
    if (line.size() > word.size() && line.ends_with(word) &&
        IsBlank(line[line.size() - word.size() - 1])) {
      return true;
    }
  }
  return false;
}

bool StatementLines::StartsWithContinuation(std::u16string_view text, int32_t offset) {
  const auto end = static_cast<int32_t>(text.size());
  if (offset < 0) offset = 0;
  int32_t i = offset;
  auto skip_blanks = [&] {
    while (i < end && IsBlank(text[i])) ++i;
  };
  skip_blanks();
  // Comment lines are passed over, so the code after them decides. In "// a\r\n  + b" read from 0,
  // i goes to 6, then past the blanks to the "+" at 8.
  while (i + 1 < end && text[i] == u'/' && text[i + 1] == u'/') {
    // CR, LF and CR LF all end the comment.
    size_t line_feed = text.find_first_of(u"\r\n", i + 2);
    if (line_feed == std::u16string_view::npos) return false;
    if (text[line_feed] == u'\r' && line_feed + 1 < text.size() && text[line_feed + 1] == u'\n') {
      ++line_feed;
    }
    i = static_cast<int32_t>(line_feed) + 1;
    skip_blanks();
  }
  if (i >= end) return false;
  if (CastSyntax::StartsLine(text, i)) return true;
  if (ExpressionParser::StartsArrowCatch(text, i)) return true;

  const std::u16string_view rest = text.substr(i);
  // ".name" begins a new statement (a shorthand), not a member access.
  if (rest.size() > 1 && rest[0] == u'.' && CharClass::IsIdentifierStart(rest[1])) return false;
  const ByCharacter& table = ByCharacter::Get();
  const size_t slot = ByCharacter::SlotOf(rest.front());
  for (auto op : table.StartOperators[slot]) {
    if (rest.starts_with(op)) return true;
  }
  for (auto word : table.StartWords[slot]) {
    // A space must follow; a tab or the end of the text does not count.
    if (rest.size() > word.size() && rest.starts_with(word) && rest[word.size()] == u' ') {
      return true;
    }
  }
  return false;
}

bool StatementLines::EndsWithRegex(std::u16string_view line) {
  if (!line.ends_with(u'/') || line.ends_with(u"//")) return false;
  // The whole line is read, since the tokens before a slash settle what it is.
  auto tokens = Lexer::Tokenize(line, 0, -1);
  return !tokens.empty() && tokens.back().Kind == TokenKind::Regex;
}

}  // namespace Wendril::Syntax
