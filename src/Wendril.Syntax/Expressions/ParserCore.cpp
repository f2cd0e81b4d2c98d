/*
 * Holds up an expression parse: who owns the text and the arena, the token cursor, the binary
 * operator table, and the reporting of errors. The constructors settle ownership first; tokens
 * then flow from the lexer into a buffer that keeps them, and peeking caches the current one,
 * whose binding level is looked up when first asked for. The first error reported is the one kept,
 * and before it is stored a chain of diagnoses looks at the buffered tokens and the raw text
 * around its offset for a more helpful one. Finish comes last, as it copies the roots into the
 * arena and moves the errors out.
 */
#include "Wendril.Syntax/Expressions/ParserCore.h"

#include "Wendril.Syntax/Grammar/Lexicon.h"
#include "Wendril.Syntax/Grammar/OperatorTable.h"
#include "Wendril.Syntax/Text/CharClass.h"

namespace Wendril::Syntax {

namespace {

// Stands in for a null text, so that text_ and the lexer have a real string to view. It is one
// shared static object, so a parse of null allocates no string.
const std::shared_ptr<const std::u16string>& EmptyText() {
  static const auto empty = std::make_shared<const std::u16string>();
  return empty;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

// The members depend on their declaration order: the text first, then the arena made for it, then
// the reference arena_. That reference binds to the caller's own shared_ptr object or to
// made_arena_ and takes no count, so the caller's pointer object must outlive this parser, not
// just the arena.
ParserCore::ParserCore(const std::shared_ptr<const std::u16string>& text, int32_t start, bool bare,
                       int nesting, const std::shared_ptr<NodeArena>& arena)
    : shared_text_(text ? text : EmptyText()),
      made_arena_(arena ? nullptr : std::make_shared<NodeArena>(shared_text_)),
      arena_(arena ? arena : made_arena_),
      own_arena_(!arena),
      text_(*shared_text_),
      lexer_(text_, start, -1),
      last_end_(start),
      bare_(bare),
      nesting_(nesting) {
  // Nodes view the text they were read from, which a shared arena must keep.
  if (!own_arena_ && arena_->Text() != shared_text_) arena_->Keep<std::u16string>(shared_text_);
}

// The copy of a viewed text and the arena of its parse. Inside the parse
// the text is held without a count (the arena, the nested parses of its
// strings' parts, whose results the arena keeps): a count there would keep
// the pair alive for ever. The result's Text and Arena hold the counts.
struct ParserCore::OwnedText {
  // Takes the address of Text while building Arena, which works because Text is declared first and
  // so already exists.
  explicit OwnedText(std::u16string_view value) : Text(value), Arena(Uncounted(&Text)) {}
  // Aliases an empty shared_ptr: the result points at the text and tests as non-null, yet has no
  // owner and keeps nothing alive.
  static std::shared_ptr<const std::u16string> Uncounted(const std::u16string* text) {
    return std::shared_ptr<const std::u16string>(std::shared_ptr<const void>(), text);
  }
  // Keep this above Arena: it is built before the arena that refers to it and destroyed after it.
  std::u16string Text;
  NodeArena Arena;
};

// The temporary pair lives on past this call because the constructor it delegates to stores a
// counted pointer to it in made_arena_.
ParserCore::ParserCore(std::u16string_view text, int32_t start, bool bare)
    : ParserCore(std::make_shared<OwnedText>(text), start, bare) {}

// made_arena_ points at the arena inside the pair but shares the count of the whole pair, so
// whoever holds the arena also holds the text copy.
ParserCore::ParserCore(const std::shared_ptr<OwnedText>& owned, int32_t start, bool bare)
    : shared_text_(OwnedText::Uncounted(&owned->Text)),
      made_arena_(owned, &owned->Arena),
      arena_(made_arena_),
      own_arena_(true),
      text_(*shared_text_),
      lexer_(text_, start, -1),
      last_end_(start),
      bare_(bare) {}

// shared_text_ stays null here until SharedText is asked for it. As in the other arena
// constructor, arena_ refers to the caller's shared_ptr object itself.
ParserCore::ParserCore(std::u16string_view text, const std::shared_ptr<NodeArena>& arena,
                       int32_t start, bool bare, int nesting)
    : arena_(arena),
      own_arena_(false),
      text_(text),
      lexer_(text_, start, -1),
      last_end_(start),
      bare_(bare),
      nesting_(nesting) {}

// text_ and the lexer go on viewing the original characters. The copy has the same contents, so an
// offset means the same place in both.
void ParserCore::ShareText() {
  // The parses given the copy keep it in the arena, as their nodes view it.
  shared_text_ = std::make_shared<const std::u16string>(text_);
}

// Pairs the text's address with the arena's count, which turns an uncounted text pointer into one
// that is fit to outlive the parser.
std::shared_ptr<const std::u16string> ParserCore::ResultText() const {
  return std::shared_ptr<const std::u16string>(arena_, shared_text_.get());
}

// Enter returns this answer without having raised nesting_, so a caller that gets false must not
// call Leave. The count starts from the nesting given to the constructor, so a nested parse that
// is handed its parent's depth shares the one limit of 128.
bool ParserCore::TooDeep() {
  Error(Peek().Span, Wording(u"This expression nests too deeply to read: brackets, signs and "
                             u"conditionals go at most 128 levels deep."));
  return false;
}

// True means stop the run: ChainTooLong passes it on once the caller's count of links reaches
// 10000.
bool ParserCore::TooLong() {
  Error(Peek().Span, Wording(u"This expression is too long to read: at most 10000 operators or "
                             u"links follow each other. Split it into steps."));
  return true;
}

// Call it once, at the end: the errors are moved out, not copied. Text is left unset in the
// result, for the caller to fill in.
ParseResult ParserCore::Finish(const ExprPtr* nodes, size_t count) {
  ParseResult result;
  result.Nodes = arena_->List<ExprNode>(nodes, count);
  result.Errors = std::move(errors_);
  // A token counts once however often it is peeked, since the buffer keeps it. Tokens read only as
  // lookahead or for a diagnosis count too, as does the end-of-input token.
  result.Steps = static_cast<int64_t>(buffer_.size()) + nested_steps_;
  // A part of a string parsed into its tree's arena leaves it to that tree:
  // the part's result is held by the tree, so holding the arena too would
  // keep both alive for ever.
  if (own_arena_) result.Arena = arena_;
  return result;
}

// Finish copies the roots into the arena before the stack is cut back to the mark. Items below the
// mark belong to lists still being gathered and stay.
ParseResult ParserCore::FinishGathered(size_t mark) {
  ParseResult result = Finish(gathered_.data() + mark, gathered_.size() - mark);
  gathered_.resize(mark);
  return result;
}

// Tries the cheapest lasting view first: the token's own view if it lies in the parsed text, then
// an equal stretch of that text, and only then a copy in the arena.
NodeText ParserCore::Keep(const Token& token) {
  // Names, numbers and operators already view the parsed text.
  const char16_t* data = token.Text.data();
  if (data >= text_.data() && data + token.Text.size() <= text_.data() + text_.size()) {
    return token.Text.View();
  }
  const auto length = static_cast<int32_t>(token.Text.size());
  const int32_t end = token.Span.Start + token.Span.Length;
  // Looks for the token's text at the end of its span. With a span of 3 to 8 and a text of four
  // characters, positions 4 to 8 are compared. If they differ, the text isn't there as written and
  // has to be copied.
  if (length <= token.Span.Length && end <= static_cast<int32_t>(text_.size()) && end >= length) {
    std::u16string_view tail = text_.substr(end - length, length);
    if (tail == token.Text) return tail;
  }
  return Keep(token.Text.View());
}

// Clamps both ends, so a span partly outside the text gives the part inside: in a text of 10,
// start 8 with length 5 gives 8 to 10, and start -2 with length 5 gives 0 to 3. The start is
// clamped first, as it is the lower bound for the end.
NodeText ParserCore::Source(TextSpan span) const {
  const auto size = static_cast<int32_t>(text_.size());
  int32_t start = std::clamp(span.Start, 0, size);
  int32_t end = std::clamp(span.Start + span.Length, start, size);
  return text_.substr(start, end - start);
}

namespace {

// A binary operator spelling: its binding level (see ParserCore::kLevels) and
// the operator the tree records for it ("==" for eq, "or" for ||).
struct BinaryOperator {
  std::u16string_view text;
  // True for a spelling that arrives as an Identifier token, false for Punctuation. Find requires
  // the match, so the two kinds cannot be mistaken for each other.
  bool word;
  int level;
  std::u16string_view canonical;
};

// The one precedence table of the parser: every spelling of a binary
// operator, looked up by its first character for every token read.
class BinaryOperators {
 public:
  // Fills rows_ completely before indexing it: single_ points into the vector, and a later
  // push_back could move the rows away from under it.
  BinaryOperators() {
    static constexpr BinaryOperator kRows[] = {
        {u"catch", true, 1, u"catch"}, {u"?", false, 2, u"?"},     {u"??", false, 3, u"??"},
        {u"or", true, 4, u"or"},       {u"||", false, 4, u"or"},   {u"and", true, 5, u"and"},
        {u"&&", false, 5, u"and"},     {u"==", false, 7, u"=="},   {u"!=", false, 7, u"!="},
        {u"===", false, 7, u"==="},    {u"!==", false, 7, u"!=="}, {u"eq", true, 7, u"=="},
        {u"ne", true, 7, u"!="},       {u"<", false, 8, u"<"},     {u"<=", false, 8, u"<="},
        {u">", false, 8, u">"},        {u">=", false, 8, u">="},   {u"lt", true, 8, u"<"},
        {u"le", true, 8, u"<="},       {u"gt", true, 8, u">"},     {u"ge", true, 8, u">="},
        {u"in", true, 8, u"in"},       {u"|>", false, 9, u"|>"},   {u"..", false, 10, u".."},
        {u"..=", false, 10, u"..="},
    };
    for (const auto& row : kRows) rows_.push_back(row);
    // The arithmetic symbols come from the operator table, whose binding
    // groups are 5 additive, 4 multiplicative and 2 power.
    for (const auto& info : OperatorTable::Operators()) {
      // Word operators and those of other kinds are left out; the ones this parser joins as binary
      // operators are in the fixed rows above.
      if (info.Kind != OperatorKind::Arithmetic || info.Word) continue;
      // Turns the table's groups into this parser's levels, where a higher number binds tighter: 5
      // becomes 11, 4 becomes 12 and 2 becomes 14. Level 13 is skipped because it belongs to
      // signs, and any other group gives 0 and adds no row.
      const int level = info.Level == 5 ? 11 : info.Level == 4 ? 12 : info.Level == 2 ? 14 : 0;
      if (level) rows_.push_back({info.Text, false, level, info.Text});
    }
    for (size_t k = 0; k < rows_.size(); ++k) {
      const BinaryOperator& row = rows_[k];
      const char16_t first = row.text[0];
      if (first >= 128) continue;
      // Row numbers are stored in a byte, which holds for up to 256 rows.
      by_first_[first].push_back(static_cast<unsigned char>(k));
      // If two rows share a one-character symbol, the first one wins, as it would in the search
      // through by_first_.
      if (!row.word && row.text.size() == 1 && !single_[first]) single_[first] = &row;
    }
  }

  // Answers null for a token that is no binary operator. Words and longer symbols are searched
  // among the rows with the same first character.
  const BinaryOperator* Find(const Token& token) const {
    const std::u16string_view t = token.Text;
    // Five is the length of "catch", the longest fixed row. A longer spelling added to the table
    // would not be found until this limit is raised. The check against 128 also keeps the array
    // lookups below in range.
    if (t.empty() || t.size() > 5 || t[0] >= 128) return nullptr;
    const bool word = token.Kind == TokenKind::Identifier;
    if (!word && token.Kind != TokenKind::Punctuation) return nullptr;
    // Most punctuation read after an operand is one character: one table answers it.
    if (!word && t.size() == 1) return single_[t[0]];
    for (unsigned char k : by_first_[t[0]]) {
      const BinaryOperator& row = rows_[k];
      if (row.word == word && row.text == t) return &row;
    }
    return nullptr;
  }

 private:
  std::vector<BinaryOperator> rows_;
  std::vector<unsigned char> by_first_[128];
  // The row of each one-character symbol, by that character; null for the rest.
  const BinaryOperator* single_[128] = {};
};

// The table is built on the first call, out of line: built in ResolveOperator,
// which runs for nearly every operand, it would weigh on each call.
[[gnu::noinline]] const BinaryOperators& BuildOperators() {
  static const BinaryOperators table;
  return table;
}

const BinaryOperators& Operators() {
  static const BinaryOperators& table = BuildOperators();
  return table;
}

}  // namespace

// Needs current_ to be set, which CurrentLevel sees to by peeking first. For the word eq it stores
// level 7 and the operator "=="; a token that is no operator gets 0, which differs from the -1
// that means not yet looked up.
void ParserCore::ResolveOperator() {
  const BinaryOperator* row = Operators().Find(*current_);
  current_level_ = row ? row->level : 0;
  current_operator_ = row ? row->canonical : std::u16string_view();
}

// The token is built in its place in the buffer, and the lexer is then given that stored address
// as the token before its next one.
void ParserCore::ReadToken() {
  const Token& stored = buffer_.emplace_back([this] { return lexer_.NextToken(); });
  // Stored tokens stay put: the lexer reads the token before where it is.
  lexer_.Follow(&stored);
  if (stored.Kind == TokenKind::EndOfInput) read_end_ = true;
}

// Reading stops at the end-of-input token, so a look past it answers that same token, however
// large n is. At least one token is buffered by then, as read_end_ starts out false.
const Token& ParserCore::PeekAhead(size_t n) {
  const size_t want = pos_ + n;
  while (buffer_.size() <= want && !read_end_) ReadToken();
  const Token& token = want < buffer_.size() ? buffer_[want] : buffer_.back();
  // Only the current token is cached. Looking further ahead must leave current_ and its level
  // alone, while a new current token makes the old level stale.
  if (n == 0) {
    current_ = &token;
    current_level_ = -1;
  }
  return token;
}

// The caller must have checked that the token has advice, as it is dereferenced here. Advice goes
// through Error, so it is dropped if a problem is already recorded.
void ParserCore::ReportAdvice(const Token& token) {
  bool tilde = token.Kind == TokenKind::Error && !token.Text.empty() && token.Text[0] == u'~';
  Error(token.AdviceSpan(), Wording(std::u16string(*token.Advice())),
        tilde ? u"WD4006" : u"WD2001");
}

// Unlike Advance, this also leaves last_end_ where it was, so a later StartsLine or missing-token
// error still measures from the last token advanced over.
void ParserCore::PassOver() {
  const Token& token = Peek();
  if (token.Kind == TokenKind::EndOfInput) return;
  ++pos_;
  current_ = nullptr;
}

// The token found instead is not consumed, so the caller goes on from it as if the expected one
// had been there. The error covers that token, or at the end of input is an empty span just after
// the last token taken. For a missing ")" the message reads "Expected ')' ..., found ']'."
const Token& ParserCore::Missing(std::u16string_view expected, std::u16string_view context) {
  const Token& token = Peek();
  std::u16string message = u"Expected '";
  message += expected;
  message += u"' ";
  message += context;
  if (token.Kind != TokenKind::EndOfInput) {
    message += u", found '";
    message += Raw(token);
    message += u"'.";
    Error(token.Span, Wording(message));
  } else {
    message += u".";
    Error(TextSpan{last_end_, 0}, Wording(message));
  }
  // Callers pass literals, which outlive the parse.
  return missing_.emplace(TokenKind::Punctuation, TokenText(expected), TextSpan{last_end_, 0});
}

// Gives the token as it is written in the source, which may differ from its Text. Text is the
// fallback when the span doesn't lie within the parsed text.
std::u16string_view ParserCore::Raw(const Token& token) const {
  const int32_t end = token.Span.Start + token.Span.Length;
  if (token.Span.Start >= 0 && token.Span.Length >= 0 &&
      end <= static_cast<int32_t>(text_.size())) {
    return text_.substr(token.Span.Start, token.Span.Length);
  }
  return token.Text;
}

// Searches the gap between the two tokens for a line break. Tokens given in the wrong order, or a
// span past the text, answer false.
bool ParserCore::StartsLineAfter(const Token& previous, const Token& token) const {
  const int32_t from = previous.Span.Start + previous.Span.Length;
  const int32_t to = token.Span.Start;
  if (to < from || to > static_cast<int32_t>(text_.size())) return false;
  // CR, LF and CR LF all end a line.
  return text_.substr(from, to - from).find_first_of(u"\r\n") != std::u16string_view::npos;
}

// Measures from last_end_, so it asks about the last token taken by Advance; tokens skipped with
// PassOver lie inside the gap.
bool ParserCore::StartsLine(const Token& token) const {
  const int32_t to = token.Span.Start;
  if (to < last_end_ || to > static_cast<int32_t>(text_.size())) return false;
  return text_.substr(last_end_, to - last_end_).find_first_of(u"\r\n") !=
         std::u16string_view::npos;
}

// When a diagnosis answers, it replaces the given wording, code and span altogether. Diagnosing
// may read one more token into the buffer, but it doesn't move the cursor.
void ParserCore::Error(TextSpan span, const Wording& wording, std::u16string_view code) {
  if (!errors_.empty()) return;
  if (auto better = Diagnose(span)) {
    errors_.push_back(std::move(*better));
    return;
  }
  SyntaxError error;
  error.Wording = wording;
  error.Code = code;
  error.Span = span;
  errors_.push_back(std::move(error));
}

// Skips Diagnose, so the comma message stands as given, and marks the error with IsComma.
void ParserCore::CommaError(TextSpan span, std::u16string_view message) {
  if (!errors_.empty()) return;
  SyntaxError error;
  error.Wording = Wording(std::u16string(message));
  error.IsComma = true;
  error.Span = span;
  errors_.push_back(std::move(error));
}

// Call it once the comma is consumed, so that the next token is the possible closer. In "[1, 2, ]"
// the span starts at the comma, 5, and runs up to the bracket at 7. With a line break before the
// bracket nothing is reported.
void ParserCore::TrailingComma(const Token& comma, std::u16string_view closer) {
  const Token& next = Peek();
  if (!IsPunct(next, closer) || StartsLineAfter(comma, next)) return;
  CommaError(Between(comma.Span.Start, next.Span.Start),
             u"Nothing follows this comma. Remove it: a trailing comma only goes after the last "
             u"item of a list written one per line.");
}

// The first answer wins, so the order matters: a symbol that joins with its neighbour into a real
// operator is reported as split before it could be called foreign.
std::optional<SyntaxError> ParserCore::Diagnose(TextSpan span) {
  if (auto answer = SplitOperator(span.Start)) return answer;
  if (auto answer = ForeignOperator(span.Start)) return answer;
  if (auto answer = Increment(span.Start)) return answer;
  return UnitDiagnosis(span.Start);
}

// Starts from the buffered punctuation token that begins exactly at the offset, and tries it with
// the token before it, then with the one after.
std::optional<SyntaxError> ParserCore::SplitOperator(int32_t offset) {
  size_t index = buffer_.size();
  for (size_t i = 0; i < buffer_.size(); ++i) {
    if (buffer_[i].Kind == TokenKind::Punctuation && buffer_[i].Span.Start == offset) {
      index = i;
      break;
    }
  }
  if (index == buffer_.size()) return std::nullopt;
  auto pair = [&](const Token& first, const Token& second) -> std::optional<SyntaxError> {
    if (first.Kind != TokenKind::Punctuation || second.Kind != TokenKind::Punctuation) {
      return std::nullopt;
    }
    const int32_t from = first.Span.Start + first.Span.Length;
    const int32_t to = second.Span.Start;
    // Tokens that touch are not split, and the loop below accepts only spaces and tabs between
    // them, so a pair across a line break is left alone.
    if (to <= from || to > static_cast<int32_t>(text_.size())) return std::nullopt;
    for (int32_t i = from; i < to; ++i) {
      if (!IsBlank(text_[i])) return std::nullopt;
    }
    auto joined = OperatorTable::Joined(first.Text, second.Text);
    if (!joined) return std::nullopt;
    std::u16string op(*joined);
    SyntaxError error;
    error.Wording =
        Wording(u"Write '") + Wording::Snippet(op) + Wording(u"' without the space inside it.");
    // Covers both halves and the gap: symbols of one character at 2 and 4 give Between(2, 5),
    // three characters that the joined spelling replaces.
    error.Span = Between(first.Span.Start, to + second.Span.Length);
    error.Fix = SyntaxFix{u"Remove the space", op};
    return error;
  };
  if (index > 0) {
    if (auto answer = pair(buffer_[index - 1], buffer_[index])) return answer;
  }
  if (index + 1 >= buffer_.size() && buffer_.back().Kind == TokenKind::EndOfInput) {
    return std::nullopt;
  }
  // Read on so the token after it is buffered; Peek never discards tokens.
  while (buffer_.size() <= index + 1 && buffer_.back().Kind != TokenKind::EndOfInput) {
    // This distance from pos_ lands just past the last buffered token, so each round reads exactly
    // one more.
    Peek(buffer_.size() - pos_);
  }
  if (index + 1 >= buffer_.size()) return std::nullopt;
  return pair(buffer_[index], buffer_[index + 1]);
}

// Works on characters, not tokens, so the offset may fall on either half of a doubled symbol. The
// neighbours read as 0 at the edges of the text.
std::optional<SyntaxError> ParserCore::ForeignOperator(int32_t offset) const {
  const auto size = static_cast<int32_t>(text_.size());
  if (offset < 0 || offset >= size) return std::nullopt;
  const char16_t c = text_[offset];
  const char16_t before = offset > 0 ? text_[offset - 1] : 0;
  const char16_t after = offset + 1 < size ? text_[offset + 1] : 0;
  // Adds a space on each side that has no blank yet: "$a&$b" gets " and ", while "$a & $b" gets
  // plain "and". Without it the word would run into its neighbours.
  auto padded = [&](std::u16string_view word, int32_t start, int32_t length) {
    std::u16string out;
    if (!(start > 0 && IsBlank(text_[start - 1]))) out += u' ';
    out += word;
    if (!(start + length < size && IsBlank(text_[start + length]))) out += u' ';
    return out;
  };
  auto answer = [&](std::u16string_view op, std::u16string_view rest, TextSpan span,
                    std::optional<SyntaxFix> fix) {
    SyntaxError error;
    error.Wording =
        Wording(u"'") + Wording::Snippet(std::u16string(op)) + Wording(std::u16string(rest));
    error.Span = span;
    error.Fix = std::move(fix);
    return error;
  };
  if (c == u'&') {
    // A doubled && is an operator of the table, so neither of its halves is reported. The | case
    // below spares || and |> in the same way.
    if (before == u'&' || after == u'&') return std::nullopt;
    return answer(u"&",
                  u"' isn't an operator in Wendril. Join two conditions with and, or keep the bits "
                  u"both numbers have with $a->bits(and: $b).",
                  TextSpan{offset, 1}, SyntaxFix{u"Change to and", padded(u"and", offset, 1)});
  }
  if (c == u'|') {
    if (after == u'>' || after == u'|' || before == u'|') return std::nullopt;
    return answer(u"|",
                  u"' isn't an operator between two values. Join two conditions with or, or keep "
                  u"the bits either number has with $a->bits(or: $b).",
                  TextSpan{offset, 1}, SyntaxFix{u"Change to or", padded(u"or", offset, 1)});
  }
  if (c == u'^') {
    return answer(u"^",
                  u"' isn't power in Wendril. Use **, as in 2 ** 10 (1024). For the bits only one "
                  u"side has, use $a->bits(xor: $b).",
                  TextSpan{offset, 1}, SyntaxFix{u"Change to **", u"**"});
  }
  if (c == u'+' || c == u'-' || c == u'<' || c == u'>') {
    int32_t start;
    // Finds the first of the two characters: in "$i++" offset 3 sees a plus before it and offset 2
    // one after it, and both give start 2. A single symbol gets no answer.
    if (before == c) {
      start = offset - 1;
    } else if (after == c) {
      start = offset;
    } else {
      return std::nullopt;
    }
    std::u16string pair(2, c);
    if (c == u'<' || c == u'>') {
      bool left = c == u'<';
      SyntaxError error;
      error.Wording = Wording(u"'") + Wording::Snippet(pair) +
                      Wording(std::u16string(u"' isn't an operator in Wendril. Move the bits ") +
                              (left ? u"left" : u"right") + u" with $a->bits(shift: " +
                              (left ? u"2" : u"-2") + u").");
      error.Span = TextSpan{start, 2};
      return error;
    }
    // Walks back over the name that touches the symbol and requires a $ in front of it. In "$i++"
    // it stops at 1, with the $ at 0.
    int32_t name_start = start;
    while (name_start > 0 &&
           (CharClass::IsLetter(text_[name_start - 1]) ||
            CharClass::IsDigit(text_[name_start - 1]) || text_[name_start - 1] == u'_')) {
      --name_start;
    }
    if (name_start == start || name_start == 0 || text_[name_start - 1] != u'$') {
      return std::nullopt;
    }
    // Answers only if nothing but blanks follows up to the line's end, a semicolon, a closing
    // brace or the end of the text. In "$i++ + 1" the second plus sign's operand rules it out.
    for (int32_t i = start + 2; i < size; ++i) {
      char16_t d = text_[i];
      if (IsBlank(d)) continue;
      if (d == u'\n' || d == u'\r' || d == u';' || d == u'}') break;
      return std::nullopt;
    }
    // Takes the $ along: for "$i++" that is substr(0, 2), "$i". The fix puts " += 1" in place of
    // the two signs, which gives "$i += 1".
    std::u16string target(text_.substr(name_start - 1, start - name_start + 1));
    std::u16string compound = c == u'+' ? u"+=" : u"-=";
    SyntaxError error;
    error.Wording = Wording(u"Wendril has no ") + Wording::Snippet(pair) +
                    Wording(u". Write " + target + u" " + compound + u" 1.");
    error.Span = TextSpan{start, 2};
    error.Fix =
        SyntaxFix{u"Change to " + target + u" " + compound + u" 1", u" " + compound + u" 1"};
    return error;
  }
  return std::nullopt;
}

// Catches errors reported after the signs, where an operand was expected. For "$i++" with the
// error at 4, the end, it steps back to the plus at 3 and hands that to ForeignOperator.
std::optional<SyntaxError> ParserCore::Increment(int32_t offset) const {
  int32_t i = std::min<int32_t>(offset, static_cast<int32_t>(text_.size()));
  while (i > 0 && IsBlank(text_[i - 1])) --i;
  if (i <= 0) return std::nullopt;
  const int32_t last = i - 1;
  const char16_t c = text_[last];
  if ((c != u'+' && c != u'-') || last == 0 || text_[last - 1] != c) return std::nullopt;
  return ForeignOperator(last);
}

// Answers when the offset is on a letter directly after a digit, as at the k of "5kg", where the
// message quotes the whole "5kg".
std::optional<SyntaxError> ParserCore::UnitDiagnosis(int32_t offset) const {
  const auto size = static_cast<int32_t>(text_.size());
  if (offset <= 0 || offset >= size) return std::nullopt;
  if (!CharClass::IsLetter(text_[offset]) || !CharClass::IsDigit(text_[offset - 1])) {
    return std::nullopt;
  }
  int32_t start = offset;
  // Goes back over letters and dots as well, so a value with several parts is quoted from its
  // beginning: in "1h30q" offset 4 leads back to 0.
  while (start > 0 && (CharClass::IsDigit(text_[start - 1]) || text_[start - 1] == u'.' ||
                       CharClass::IsLetter(text_[start - 1]))) {
    --start;
  }
  // A run that begins with a letter or a dot is no number: "a1b" with offset 2 leads back to the a
  // and gets no answer.
  if (!CharClass::IsDigit(text_[start])) return std::nullopt;
  int32_t end = offset;
  while (end < size && CharClass::IsIdentifierChar(text_[end])) ++end;
  std::u16string message(text_.substr(start, end - start));
  message += u" isn't a number or a length of time: a length of time ends in its unit, one of ";
  bool first = true;
  for (const auto& unit : Lexicon::UnitNames()) {
    if (!first) message += u", ";
    first = false;
    message += unit;
  }
  message += u" (30s, 1h30m, 5y10mo).";
  SyntaxError error;
  error.Wording = Wording(message);
  error.Span = Between(start, end);
  return error;
}

}  // namespace Wendril::Syntax
