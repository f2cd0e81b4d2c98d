// The frame of the code parser: the body loop, statement ends, comments and
// doc comments, blank lines, the element primitives, function blocks and the
// root.
#include <algorithm>
#include <bit>
#include <unordered_map>

#include "Wendril.Syntax/Code/CodeParser.h"
#include "Wendril.Syntax/Code/CodeReader.h"
#include "Wendril.Syntax/Grammar/Lexer.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/DiagnosticCodes.h"

namespace Wendril::Syntax {

namespace {

// Lists start with room for a few nodes, so that the common short list is
// one allocation rather than a chain of small ones freed on the way.
void Append(MarkupElement* parent, std::unique_ptr<MarkupNode> node) {
  if (parent->Children.capacity() == 0) parent->Children.reserve(4);
  // The parent takes ownership, but the node's own Parent pointer is not set here, so callers fill
  // it in before they hand the node over.
  parent->Children.push_back(std::move(node));
}

}  // namespace

// A null source is replaced by an empty text, so the reader can use source_ without checking it.
// Each call builds its own reader, and no state passes from one parse to the next.
MarkupDocument CodeParser::Parse(std::shared_ptr<const SourceText> source) {
  if (!source) source = std::make_shared<const SourceText>(std::u16string());
  CodeReader reader(std::move(source));
  return reader.Run();
}

// The fix is recognised by its title alone, and only when it comes first in the list. The title
// must therefore match, character for character, the one given where the diagnostic is made.
bool CodeParser::IsArmFix(const Diagnostic& diagnostic) {
  return !diagnostic.Fixes.empty() && diagnostic.Fixes.front().Title == u"Write it as an arm";
}

CodeReader::CodeReader(std::shared_ptr<const SourceText> source) : source_(std::move(source)) {
  // t_ is a view into text that source_ owns, so source_ must be set first and must outlive t_.
  // Offsets throughout the reader are int32_t indexes into this view.
  t_ = source_->Text();
  n_ = static_cast<int32_t>(t_.size());
  document_.Source = source_;
  // Plain values are views into the source.
  document_.Arena->Hold(source_);
  document_.Kind = DocumentKind::Script;
  document_.Syntax = SourceSyntax::Code;
}

// Looks ahead without moving pos_. Returns n_ when nothing but white space is left.
int32_t CodeReader::AfterWhiteSpace(int32_t i) const {
  while (i < n_ && IsWs(t_[i])) ++i;
  return i;
}

// Runs once per reader, since the document is moved out at the end. The order matters:
// AttachFunctionBlocks walks down from root_ by the spans that parsing has set, and PlaceRoot then
// gives root_ away.
MarkupDocument CodeReader::Run() {
  root_ = NewElement(u"wendril", 0, TextSpan(0, 0));
  root_->StartTagSpan = TextSpan(0, 0);
  root_->ContentSpan = TextSpan(0, n_);
  // A statement is a line of a few dozen characters: room for most files'
  // top level without growing the list again and again.
  root_->Children.reserve(static_cast<size_t>(n_ / 48));
  ParseBody(root_.get(), false, false);
  root_->Span = TextSpan(0, n_);
  AttachFunctionBlocks();
  PlaceRoot();
  return std::move(document_);
}

// Text made of white space alone counts as empty, so a run of bare /// lines, whose text is only
// line breaks, gives no description.
bool CodeReader::Doc::Empty() const {
  for (char16_t c : Text) {
    if (!IsWs(c)) return false;
  }
  return true;
}

// brace_blocks_ counts the brace bodies now open, which tells SkipRestOfLine whether a "}" can
// close something. Counting out here covers both ways the loop ends, at its "}" and at the end of
// the text.
void CodeReader::ParseBody(MarkupElement* element, bool closes_with_brace, bool declaration_block) {
  if (closes_with_brace) ++brace_blocks_;
  ParseBodyLoop(element, closes_with_brace, declaration_block);
  if (closes_with_brace) --brace_blocks_;
}

void CodeReader::ParseBodyLoop(MarkupElement* element, bool closes_with_brace,
                               bool declaration_block) {
  for (;;) {
    // Set anew on each turn, because reading a nested body leaves trivia_ pointing at the inner
    // element. Comments and blank lines would otherwise land there.
    trivia_ = element;
    SkipTrivia(true);
    if (pos_ >= n_) break;
    const char16_t c = t_[pos_];
    if (c == u'}') {
      if (closes_with_brace) {
        // The closing brace is consumed here, so the caller finds pos_ just behind it. ParseBlock
        // relies on this to work out where the content ends.
        ++pos_;
        return;
      }
      // At the top level a stray "}" is reported and stepped over, so the statements after it are
      // still read.
      Error(TextSpan(pos_, 1), DiagnosticCodes::MarkupSyntax, u"This } doesn't close anything.");
      ++pos_;
      continue;
    }
    if (c == u';') {
      ++pos_;
      continue;
    }
    const int32_t before = pos_;
    // ParseMemberLine returns true when the check for a proper statement end must be left out for
    // that line.
    bool skip_end = false;
    if (declaration_block) {
      skip_end = ParseMemberLine(element);
    } else {
      ParseStatement(element);
    }
    // The statement may have read a body of its own. Pointing trivia_ back here puts a comment
    // that trails on the same line into this element.
    trivia_ = element;
    if (!skip_end) EndStatement();
    // Every statement reader moves on; this keeps the loop finite even so.
    if (pos_ == before) ++pos_;
  }
  // Only running out of text leads here, since the matching "}" returns from inside the loop. The
  // error is a zero-length span at the end of the text.
  if (closes_with_brace) {
    std::u16string m = u"This ";
    m.append(element->Name).append(u" block is missing its closing }.");
    Error(TextSpan(n_, 0), DiagnosticCodes::UnclosedElement, std::move(m));
  }
}

// Checks that a statement is followed by a line break, ";" or "}" but consumes none of them; the
// body loop does that on its next turn. A "}" must stay unread, or the enclosing block would miss
// its end.
void CodeReader::EndStatement() {
  SkipTrivia(false);
  if (pos_ >= n_) return;
  const char16_t c = t_[pos_];
  if (c == u'\n' || c == u'\r' || c == u';' || c == u'}') return;
  const int32_t start = pos_;
  // The surplus text is skipped whole, so a crowded line gives one error instead of one for each
  // leftover piece.
  pos_ = SkipRestOfLine(pos_);
  int32_t end = pos_;
  while (end > start && Blank(end - 1)) --end;
  Error(TextSpan::FromBounds(start, end), DiagnosticCodes::MarkupSyntax,
        u"Put the next statement on a new line (or after ';').");
}

// Returns the offset after the closing quote, or the line's end if there is none. A backslash
// escapes only inside double quotes: in "a\"b" opened at 0, the scan goes 1, 2, 4, 5 and returns
// 6. In 'a\' the backslash is ordinary and the quote at 3 closes, giving 4. A backslash just
// before a line break does not carry the scan over it.
int32_t CodeReader::QuotedOnLineEnd(int32_t open) const {
  const char16_t quote = t_[open];
  int32_t k = open + 1;
  while (k < n_ && !LineBreakAt(k) && t_[k] != quote) {
    k += quote == u'"' && t_[k] == u'\\' && k + 1 < n_ && !LineBreakAt(k + 1) ? 2 : 1;
  }
  return k < n_ && t_[k] == quote ? k + 1 : k;
}

int32_t CodeReader::SkipRestOfLine(int32_t i) const {
  // A "}" that closes the block being read ends the skip: one crowded line in
  // a one-line block must not pull the rest of the file into that block.
  int32_t depth = 0;
  while (i < n_ && !LineBreakAt(i)) {
    const char16_t c = t_[i];
    // Braces inside quotes must not change the depth, so the quoted part is jumped as a unit.
    if (c == u'"' || c == u'\'') {
      i = QuotedOnLineEnd(i);
      continue;
    }
    if (c == u'{') {
      ++depth;
    } else if (c == u'}') {
      // In the rest "b { c } }" the first "}" only brings depth from 1 to 0, and the second one
      // stops the skip. With no brace block open, a lone "}" is passed like other characters.
      if (depth == 0 && brace_blocks_ > 0) break;
      if (depth > 0) --depth;
    }
    ++i;
  }
  return i;
}

// At statement position this crosses line breaks, keeps blank lines as text nodes and gathers ///
// lines into pending_doc_. Elsewhere it stops at a line break, and /// is an ordinary comment.
// Nodes go to trivia_; when that is null, comments are passed without being recorded.
void CodeReader::SkipTrivia(bool statement_position) {
  while (pos_ < n_) {
    const char16_t c = t_[pos_];
    // An indentation's run of blanks is passed at once.
    if (c == u' ' || c == u'\t') {
      int32_t i = pos_ + 1;
      while (i < n_ && (t_[i] == u' ' || t_[i] == u'\t')) ++i;
      pos_ = i;
      continue;
    }
    if (statement_position && trivia_ && LineBreakAt(pos_)) {
      // A blank line: a line break, blanks, then another line break.
      int32_t i = pos_ + 1;
      while (i < n_ && (t_[i] == u' ' || t_[i] == u'\t')) ++i;
      if (i < n_ && (t_[i] == u'\n' || t_[i] == u'\r')) {
        // The node takes the whole run, including further blank lines and the next line's
        // indentation. For "\n\n\n  x" that is one node of five characters, with pos_ left on the
        // x.
        const int32_t run_end = AfterWhiteSpace(pos_);
        auto node = document_.Arena->Make<MarkupText>();
        node->Text = DecodedText::View(Text(pos_, run_end), pos_);
        node->Span = TextSpan::FromBounds(pos_, run_end);
        node->Parent = trivia_;
        Append(trivia_, std::move(node));
        // A blank line cuts a doc comment off from what follows, so the text gathered so far is
        // dropped.
        pending_doc_ = Doc();
        pos_ = run_end;
        continue;
      }
    }
    if (statement_position && (c == u'\n' || c == u'\r')) {
      ++pos_;
      continue;
    }
    if (c == u'/' && At(pos_ + 1) == u'/') {
      const int32_t start = pos_;
      const int32_t end = ToLineBreak(start + 2);
      if (statement_position && At(start + 2) == u'/') {
        int32_t text_start = start + 3;
        int32_t text_end = end;
        while (text_end > text_start && IsWs(t_[text_end - 1])) --text_end;
        // Just one space goes, so deeper indentation within the doc text survives.
        if (text_start < text_end && t_[text_start] == u' ') ++text_start;
        // Start, not Text, tells whether a line was already read. An empty first /// line
        // therefore still gets its line break when a second line joins it.
        if (pending_doc_.Start < 0) {
          pending_doc_.Start = start + 3;
        } else {
          pending_doc_.Text += u'\n';
        }
        pending_doc_.Text.append(Text(text_start, text_end));
        pos_ = end;
        continue;
      }
      // An ordinary line comment between a doc comment and its statement discards the doc comment.
      if (statement_position) pending_doc_ = Doc();
      int32_t text_start = start + 2;
      int32_t text_end = end;
      while (text_end > text_start && t_[text_end - 1] == u'\r') --text_end;
      if (text_start < text_end && t_[text_start] == u' ') ++text_start;
      pos_ = end;
      if (trivia_) {
        auto node = document_.Arena->Make<MarkupComment>();
        node->Text = std::u16string(Text(text_start, text_end));
        node->IsCodeComment = true;
        node->Span = TextSpan::FromBounds(start, end);
        node->Parent = trivia_;
        Append(trivia_, std::move(node));
      }
      continue;
    }
    if (c == u'/' && At(pos_ + 1) == u'*') {
      const int32_t start = pos_;
      const size_t close = t_.find(u"*/", start + 2);
      int32_t inside_end;
      if (close == std::u16string_view::npos) {
        Error(TextSpan(start, 2), DiagnosticCodes::MarkupSyntax,
              u"This comment is missing its closing */.");
        inside_end = n_;
        pos_ = n_;
      } else {
        inside_end = static_cast<int32_t>(close);
        pos_ = inside_end + 2;
      }
      if (trivia_) {
        auto node = document_.Arena->Make<MarkupComment>();
        node->Text = BlockCommentText(Text(start + 2, inside_end));
        node->IsCodeComment = true;
        node->IsBlock = true;
        node->Span = TextSpan::FromBounds(start, pos_);
        node->Parent = trivia_;
        Append(trivia_, std::move(node));
      }
      continue;
    }
    break;
  }
}

// Strips the comment's layout and keeps its text. Take "*\n * One\n *   Two\n ": the first star
// goes, the blank first and last lines go, and the star column is cut, leaving " One" and "
// Two". The smallest indent is 1, so the result is "One\n  Two", with Two still two deeper.
std::u16string CodeReader::BlockCommentText(std::u16string_view inside) {
  if (!inside.empty() && inside.front() == u'*') inside.remove_prefix(1);
  std::vector<std::u16string> lines(1);
  for (char16_t c : inside) {
    if (c == u'\r') continue;
    if (c == u'\n') {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  auto trim_end = [](std::u16string& s) {
    while (!s.empty() && IsWs(s.back())) s.pop_back();
  };
  auto blank = [](const std::u16string& s) {
    return std::all_of(s.begin(), s.end(), [](char16_t c) { return IsWs(c); });
  };
  for (auto& l : lines) trim_end(l);
  std::u16string first = lines.front();
  size_t a = 0;
  while (a < first.size() && IsWs(first[a])) ++a;
  first = first.substr(a);
  std::vector<std::u16string> rest(lines.begin() + 1, lines.end());
  while (!rest.empty() && blank(rest.back())) rest.pop_back();
  // Blank lines at the front go only when the first line has no text. After a first line with text
  // they are a paragraph gap and stay.
  if (first.empty()) {
    while (!rest.empty() && blank(rest.front())) rest.erase(rest.begin());
  }
  auto lead = [](const std::u16string& s) {
    size_t i = 0;
    while (i < s.size() && IsWs(s[i])) ++i;
    return i;
  };
  // Stars are treated as decoration only if every remaining line starts with one. A single line
  // without it, even an empty one, keeps them all, since they may then be list marks.
  bool all_stars = !rest.empty();
  for (const auto& l : rest) {
    const size_t i = lead(l);
    if (i >= l.size() || l[i] != u'*') all_stars = false;
  }
  if (all_stars) {
    for (auto& l : rest) l = l.substr(lead(l) + 1);
  }
  // Blank lines take no part in the minimum, as they would pull it to 0. If no line has text the
  // value stays SIZE_MAX and is turned into 0.
  size_t indent = SIZE_MAX;
  for (const auto& l : rest) {
    if (!blank(l)) indent = std::min(indent, lead(l));
  }
  if (indent == SIZE_MAX) indent = 0;
  std::u16string out = first;
  bool any = !first.empty();
  for (auto& l : rest) {
    // A blank line can be shorter than the indent, and substr throws when its start lies past the
    // end of the string.
    if (blank(l)) {
      l.clear();
    } else {
      l = l.substr(indent);
    }
    if (any) out += u'\n';
    out += l;
    any = true;
  }
  return out;
}

// Moves pos_ over trivia without adding nodes, so that comments read again later are not recorded
// twice. trivia_ and pending_doc_ are put back, but pos_ is not; a caller that only wants to peek
// must restore it.
void CodeReader::SkipTriviaLookingAhead() {
  MarkupElement* saved_target = trivia_;
  // The look ahead's own doc comments are dropped: it starts from none.
  Doc saved_doc = std::move(pending_doc_);
  pending_doc_ = Doc();
  trivia_ = nullptr;
  SkipTrivia(true);
  trivia_ = saved_target;
  pending_doc_ = std::move(saved_doc);
}

// Hands over the pending doc comment and clears it, so that one comment cannot describe two
// statements.
CodeReader::Doc CodeReader::TakeDoc() {
  // Most statements have no doc comment before them.
  if (pending_doc_.Text.empty()) {
    // An empty /// line leaves Start set with no text. Without this reset the next doc comment
    // would begin with a stray line break.
    pending_doc_.Start = -1;
    return Doc();
  }
  Doc doc = std::move(pending_doc_);
  pending_doc_ = Doc();
  if (doc.Empty()) return Doc();
  return doc;
}

void CodeReader::AddDescription(MarkupElement* element, const Doc& doc, int32_t at) {
  if (doc.Start < 0 || doc.Empty()) return;
  // Offsets count from where the first doc line's text starts.
  std::vector<int32_t> offsets(doc.Text.size() + 1);
  for (size_t i = 0; i <= doc.Text.size(); ++i) offsets[i] = doc.Start + static_cast<int32_t>(i);
  AddAttribute(element, u"description", DecodedText(doc.Text, std::move(offsets)), TextSpan(at, 0),
               TextSpan(at, 0));
}

// The element starts with no parent and a zero-length span, which Finish fills in. Without a
// name_span the name is taken to stand at start, as long as the name itself.
std::unique_ptr<MarkupElement> CodeReader::NewElement(std::u16string_view name, int32_t start,
                                                      std::optional<TextSpan> name_span) {
  auto element = document_.Arena->Make<MarkupElement>();
  element->Name.assign(name);
  element->NameSpan = name_span ? *name_span : TextSpan(start, static_cast<int32_t>(name.size()));
  element->Span = TextSpan(start, 0);
  element->IsStartTagClosed = true;
  return element;
}

// The element joins its parent before it is complete, which keeps siblings in source order. The
// returned pointer stays good as the list grows, because only the owning pointers move. With
// advance, pos_ goes to the name's end but not backwards.
MarkupElement* CodeReader::Begin(MarkupElement* parent, std::u16string_view name, int32_t start,
                                 std::optional<TextSpan> name_span, bool advance) {
  auto element = NewElement(name, start, name_span);
  MarkupElement* raw = element.get();
  raw->Parent = parent;
  Append(parent, std::move(element));
  if (advance) pos_ = std::max(pos_, raw->NameSpan.End());
  return raw;
}

// A negative end means the current position. Call this after the children and content are in
// place, since both decide whether the element counts as self-closing.
void CodeReader::Finish(MarkupElement* element, int32_t start, int32_t end) {
  if (end < 0) end = pos_;
  element->Span = TextSpan(start, std::max(0, end - start));
  if (element->StartTagSpan.Length == 0) element->StartTagSpan = element->Span;
  // A block's head ends at its "{" (the start tag stops there); else with the element.
  if (element->HeadEnd < 0) element->HeadEnd = element->StartTagSpan.End();
  // An empty "{}" lands here too, as its content has length 0, while "{ }" has one character of
  // content and does not.
  if (element->Children.empty() && element->ContentSpan.Length == 0) {
    element->IsSelfClosing = true;
    element->ContentSpan = TextSpan(element->Span.End(), 0);
  } else if (element->ContentSpan.Length == 0 &&
             (element->ContentSpan.Start < start || element->ContentSpan.Start > end)) {
    // Handlers after a value (fn f() => $a catch e { }) give children but no content.
    element->ContentSpan = TextSpan(element->Span.End(), 0);
  }
}

// Expects Span.Start to be set already. When "{" is missing it reports that and returns with no
// content, leaving the character it stopped at for the caller.
void CodeReader::ParseBlock(MarkupElement* element, bool declaration_block) {
  SkipBlanks();
  element->StartTagSpan = TextSpan::FromBounds(element->Span.Start, pos_);
  if (At(pos_) != u'{') {
    std::u16string m = u"Write { to start the body of this ";
    m.append(element->Name).append(u".");
    Error(TextSpan(pos_, 0), DiagnosticCodes::MarkupSyntax, std::move(m));
    return;
  }
  const int32_t open = pos_;
  ++pos_;
  // Nested blocks recurse through ParseBody, so the limit bounds the call stack. Past it the body
  // is skipped by counting braces: nothing inside becomes a node, but reading goes on after the
  // block.
  if (depth_ >= kMaxNesting) {
    Error(TextSpan(open, 1), DiagnosticCodes::MarkupSyntax,
          u"This block is nested too deeply to be read.");
    int32_t depth = 1;
    while (pos_ < n_ && depth > 0) {
      if (t_[pos_] == u'{') ++depth;
      if (t_[pos_] == u'}') --depth;
      ++pos_;
    }
    element->ContentSpan = TextSpan::FromBounds(open + 1, depth == 0 ? pos_ - 1 : pos_);
    return;
  }
  // A block starts its own statement rules even inside a construct where commas end statements.
  // The outer setting returns once the block is read.
  const bool saved_commas = commas_end_statements_;
  commas_end_statements_ = false;
  ++depth_;
  ParseBody(element, true, declaration_block);
  --depth_;
  commas_end_statements_ = saved_commas;
  const bool closed = pos_ > open + 1 && At(pos_ - 1) == u'}' && pos_ <= n_;
  const int32_t content_end = closed ? pos_ - 1 : n_;
  // The content leaves out both braces. For "{ x }" with its "{" at 4, pos_ ends at 9 and the
  // content runs from 5 to 8.
  element->ContentSpan = TextSpan::FromBounds(open + 1, std::max(open + 1, content_end));
}

void CodeReader::AddText(MarkupElement* element, DecodedText text, TextSpan span) {
  auto node = document_.Arena->Make<MarkupText>();
  node->Text = std::move(text);
  node->Span = span;
  node->Parent = element;
  Append(element, std::move(node));
}

// The returned reference points into the element's attribute list, so use it before adding another
// attribute to the same element. Without a name_span the name gets a zero-length span at the
// value's start.
MarkupAttribute& CodeReader::AddAttribute(MarkupElement* element, std::u16string_view name,
                                          DecodedText value, TextSpan span,
                                          std::optional<TextSpan> name_span, char16_t quote) {
  // Most elements get a few attributes: one allocation instead of three.
  if (element->Attributes.capacity() == 0) element->Attributes.reserve(4);
  MarkupAttribute& a = element->Attributes.emplace_back();
  a.Name.assign(name);
  a.Value.emplace(std::move(value));
  a.Owner = element;
  a.Quote = quote;
  a.Span = span;
  a.NameSpan = name_span ? *name_span : TextSpan(span.Start, 0);
  return a;
}

// The value is the source text of the span, unchanged, so its positions follow directly from
// span.Start.
MarkupAttribute& CodeReader::AddRawAttribute(MarkupElement* element, std::u16string_view name,
                                             TextSpan span, std::optional<TextSpan> name_span) {
  return AddAttribute(element, name, DecodedText::View(Text(span.Start, span.End()), span.Start),
                      span, name_span);
}

// On an empty expression this reports what is missing, adds no attribute and returns false. For
// the test of an if, the message reads "Write the condition after if: if $count > 0 { }."
bool CodeReader::AddExpressionAttribute(MarkupElement* element, std::u16string_view name,
                                        ExtentMode mode, std::u16string_view stop_word,
                                        bool arrow_stops) {
  const Extent e = ReadExpression(mode, false, false, stop_word, arrow_stops);
  if (e.Empty()) {
    std::u16string m;
    const std::u16string& el = element->Name;
    if ((el == u"if" || el == u"elif" || el == u"while") && name == u"test") {
      m = u"Write the condition after " + el + u": " + el + u" $count > 0 { }.";
    } else if (el == u"for" && name == u"in") {
      m = u"Write what to loop over after in: for item in $list { }.";
    } else {
      m = u"Write the ";
      m.append(name).append(u" for this ").append(el).append(u".");
    }
    Error(TextSpan(pos_, 0), DiagnosticCodes::MissingAttribute, std::move(m));
    return false;
  }
  AddRawAttribute(element, name, e.Span());
  return true;
}

// Hangs each function block on the innermost element around its brace. Going in ascending order
// means an outer block is already in the tree when one nested in it is placed.
void CodeReader::AttachFunctionBlocks() {
  // The sort must be stable: among blocks with the same offset the one read last stays last, and
  // that is the one kept.
  std::stable_sort(blocks_.begin(), blocks_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // Blocks come in ascending order of their brace, and each brace lies inside
  // its block: an attached block holds a later offset exactly when it ends
  // after it. Once a block ends at or before one offset it can hold no later
  // one, so each element keeps how many of its leading blocks are behind;
  // the first block that holds an offset is then the first one not behind.
  std::unordered_map<const MarkupElement*, size_t> behind;
  for (size_t i = 0; i < blocks_.size(); ++i) {
    // A later block at the same offset replaces the earlier.
    if (i + 1 < blocks_.size() && blocks_[i + 1].first == blocks_[i].first) continue;
    const int32_t offset = blocks_[i].first;
    std::unique_ptr<MarkupElement> block = std::move(blocks_[i].second);
    MarkupElement* current = root_.get();
    for (;;) {
      MarkupElement* next = nullptr;
      auto holds = [&](const MarkupElement* e) {
        // Both ends are strict. A span from 10 to 30 holds offsets 11 to 29, so an element that
        // starts at the brace itself does not count as around it.
        return e->Span.Start < offset && offset < e->Span.End();
      };
      const auto& blocks = current->FunctionBlocks;
      if (!blocks.empty()) {
        // The count stays valid between offsets because blocks are only appended to an element's
        // list.
        size_t& first = behind[current];
        for (; first < blocks.size() && blocks[first]->Span.End() <= offset; ++first) {
          ++scan_steps_;
        }
        ++scan_steps_;
        if (first < blocks.size() && holds(blocks[first].get())) next = blocks[first].get();
      }
      if (!next) {
        // Children are in source order and do not overlap: the last one that
        // starts before the offset is the only one that can hold it.
        const auto& children = current->Children;
        auto after = std::partition_point(children.begin(), children.end(),
                                          [&](const auto& c) { return c->Span.Start < offset; });
        // Counts the work of the binary search, not its result: 8 children add 1 + 4 = 5 steps.
        scan_steps_ += 1 + static_cast<int64_t>(std::bit_width(children.size()));
        // Steps back over text and comments to the nearest element. If that one does not hold the
        // offset, no earlier one can, so the walk ends there.
        for (auto it = after; it != children.begin();) {
          --it;
          const MarkupElement* e = AsElement(it->get());
          if (!e) continue;
          if (holds(e)) next = const_cast<MarkupElement*>(e);
          break;
        }
      }
      if (!next) break;
      current = next;
    }
    block->Parent = current;
    // The document's index keeps a plain pointer, taken before the move empties block. The element
    // itself stays at the same address.
    document_.FunctionBlocks[offset] = block.get();
    current->FunctionBlocks.push_back(std::move(block));
  }
  blocks_.clear();
}

// If the file's only top-level element is itself a wendril element, that one becomes the root in
// place of the one made in Run. Comments beside it do not prevent this and move to the top level
// with it, while text other than white space does prevent it.
void CodeReader::PlaceRoot() {
  MarkupElement* only = nullptr;
  int32_t elements = 0;
  bool plain = true;
  for (const auto& child : root_->Children) {
    if (child->IsElement()) {
      ++elements;
      only = static_cast<MarkupElement*>(child.get());
    } else if (child->IsText()) {
      if (!static_cast<MarkupText*>(child.get())->IsWhitespace()) plain = false;
    }
  }
  if (elements == 1 && plain && only->Name == u"wendril") {
    for (auto& child : root_->Children) {
      if (child->IsText()) continue;
      // root_ is destroyed below, so a kept node must not go on pointing to it. White space
      // between the nodes is dropped along with it.
      child->Parent = nullptr;
      document_.Nodes.push_back(std::move(child));
    }
    root_.reset();
    return;
  }
  document_.Nodes.push_back(std::move(root_));
}

void CodeReader::Error(TextSpan span, std::u16string_view code, std::u16string message,
                       std::vector<QuickFix> fixes) {
  Diagnostic::AddCapped(document_.Diagnostics,
                        Diagnostic(span, DiagnosticSeverity::Error, std::u16string(code),
                                   std::move(message), std::move(fixes)));
}

// Reports a known construct written another way. The error and its single fix share the same span,
// so the replacement must stand for all the text that the error marks.
void CodeReader::Spelling(TextSpan span, std::u16string message, std::u16string title,
                          std::u16string replacement) {
  std::vector<QuickFix> fixes;
  fixes.push_back(QuickFix::Replace(std::move(title), span, std::move(replacement)));
  Error(span, DiagnosticCodes::OneSpelling, std::move(message), std::move(fixes));
}

}  // namespace Wendril::Syntax
