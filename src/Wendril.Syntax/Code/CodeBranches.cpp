// Statements that carry blocks and branches: if with elif and else, the
// one-line "=>" branch, guard, while, for, match with its arms, and try with
// catch and finally.
#include "Wendril.Syntax/Code/CodeReader.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/DiagnosticCodes.h"

namespace Wendril::Syntax {

namespace {

constexpr std::u16string_view kOneLineHint =
    u"if $done => return for one statement, if $done { } for a block";

}  // namespace

// True when no condition can follow: at the end of the text, or at a line break after which the
// next name is a statement word. A // comment before the break is passed over. A line break
// followed by something else gives false, so a condition may start on the next line.
bool CodeReader::LineEndsHere(int32_t at) const {
  int32_t i = AfterBlanks(at);
  if (At(i) == u'/' && At(i + 1) == u'/') i = ToLineBreak(i);
  if (i >= n_) return true;
  if (t_[i] != u'\n' && t_[i] != u'\r') return false;
  const int32_t k = AfterWhiteSpace(i);
  if (k >= n_) return true;
  const int32_t e = NameEnd(k, false);
  return e > k && CodeStatementWords().Contains(Text(k, e));
}

void CodeReader::ParseIf(MarkupElement* parent, int32_t start) {
  MarkupElement* element = Begin(parent, u"if", start, std::nullopt, true);
  // Tested before an expression is read, so a bare if does not take the statement on the next line
  // as its condition. This path reads no body and no else chain.
  if (LineEndsHere(pos_)) {
    Error(element->NameSpan, DiagnosticCodes::MarkupSyntax,
          u"Write a condition after if, then its block: if $ready { } or if $ready => @start().");
    Finish(element, start);
    return;
  }
  AddExpressionAttribute(element, u"test", ExtentMode::BlockHead, {}, true);
  ParseIfBody(element);
  Finish(element, start);
  // Branches are siblings of the if under parent, not its children, so the if is finished before
  // they are read.
  ParseElseChain(parent, true);
}

// Looks along the rest of the line for else or elif outside quotes and brackets. It returns the
// offset and sets word, or returns -1 and leaves word alone. In return 1 else { } it finds the
// else; in f(a else b) depth is 1 at that point, so the word is passed over.
int32_t CodeReader::BranchWordOnLine(int32_t from, std::u16string_view& word) const {
  int32_t depth = 0;
  int32_t i = from;
  while (i < n_ && t_[i] != u'\n') {
    const char16_t c = t_[i];
    if (c == u'"' || c == u'\'') {
      int32_t k = i + 1;
      while (k < n_ && t_[k] != u'\n' && t_[k] != c) {
        // A backslash hides the next character only in double quotes, so 'a\' is complete at its
        // second quote.
        if (c == u'"' && t_[k] == u'\\') ++k;
        ++k;
      }
      // With a quote left open, the rest of the line can't be told from string text, so no branch
      // word is reported.
      if (k >= n_ || t_[k] != c) return -1;
      i = k + 1;
      continue;
    }
    if (c == u'/' && At(i + 1) == u'/') return -1;
    if (c == u'(' || c == u'[' || c == u'{') ++depth;
    // The closing brace of an enclosing block takes depth to -1, so in $b } else { the else is not
    // taken for part of this one-line branch.
    if (c == u')' || c == u']' || c == u'}') --depth;
    // Asking for a blank before the e passes over $else and x.else.
    if (depth == 0 && (c == u'e') && (At(i - 1) == u' ' || At(i - 1) == u'\t')) {
      if (WordAt(i, u"else")) {
        word = u"else";
        return i;
      }
      if (WordAt(i, u"elif")) {
        word = u"elif";
        return i;
      }
    }
    ++i;
  }
  return -1;
}

// Shared by if, elif and else: reads a block, or one statement after =>. The messages are built
// from the element's name, so they suit all three. A misplaced word is reported but still parsed,
// which keeps the reader in step with the text.
void CodeReader::ParseIfBody(MarkupElement* element) {
  SkipBlanks();
  if (!(At(pos_) == u'=' && At(pos_ + 1) == u'>')) {
    ParseBlock(element, false);
    return;
  }
  const int32_t arrow = pos_;
  pos_ += 2;
  SkipBlanks();
  element->StartTagSpan = TextSpan::FromBounds(element->Span.Start, pos_);
  const std::u16string& name = element->Name;
  // Read as the block it looks like. The fix deletes from the arrow up to the brace, so if $a => {
  // } becomes if $a { }.
  if (At(pos_) == u'{') {
    std::u16string m = u"Drop the =>: a block follows the ";
    m.append(name).append(u" straight away (").append(kOneLineHint).append(u").");
    std::vector<QuickFix> fixes;
    fixes.push_back(QuickFix::Replace(u"Remove =>", TextSpan::FromBounds(arrow, pos_), u""));
    Error(TextSpan::FromBounds(arrow, pos_), DiagnosticCodes::MarkupSyntax, std::move(m),
          std::move(fixes));
    ParseBlock(element, false);
    return;
  }
  element->IsOneLine = true;
  if (AtStatementEnd()) {
    Error(TextSpan(arrow, 2), DiagnosticCodes::MarkupSyntax,
          u"Write what to do after =>, on the same line (if $done => return for one statement, "
          u"if $done { } for a block).");
    return;
  }
  const int32_t word_end = NameEnd(pos_, false);
  if (word_end > pos_) {
    const std::u16string_view word = Text(pos_, word_end);
    // A compound word may also be the target of an assignment, so LooksLikeAssignment is asked
    // before it is reported.
    if (CodeCompoundWords().Contains(word) && !LooksLikeAssignment()) {
      std::u16string m;
      if (word == u"elif" || word == u"else") {
        m = u"'";
        m.append(word).append(u"' goes on a line of its own, after the one-line ").append(name);
        m.append(u" (").append(kOneLineHint).append(u").");
      } else {
        m = u"A one-line ";
        m.append(name).append(u" does one simple statement. Use a block for ").append(word);
        m.append(u": ").append(name).append(u" ... { ").append(word).append(u" ... }.");
      }
      Error(TextSpan::FromBounds(pos_, word_end), DiagnosticCodes::MarkupSyntax, std::move(m));
    }
  }
  std::u16string_view branch;
  // Searched before ParseStatement moves pos_, and only for the message; the statement is parsed
  // either way.
  const int32_t at = BranchWordOnLine(pos_, branch);
  if (at >= 0) {
    std::u16string m = u"Put ";
    m.append(branch)
        .append(u" on a new line: a one-line ")
        .append(name)
        .append(u" ends with its line (");
    m.append(kOneLineHint).append(u").");
    Error(TextSpan(at, static_cast<int32_t>(branch.size())), DiagnosticCodes::MarkupSyntax,
          std::move(m));
  }
  // ParseStatement may add no child. Comparing the counts keeps back() from being called on an
  // empty list, and the content span is then left as it was.
  const size_t before = element->Children.size();
  ParseStatement(element);
  if (element->Children.size() > before) {
    element->ContentSpan = element->Children.back()->Span;
  }
}

// Reads elif branches until an else ends the chain. When neither word is next, pos_ goes back to
// before the trivia, which is left for the caller to read. ParseFor passes false for elif_allowed,
// so there an elif is left unread and only a plain else is taken.
void CodeReader::ParseElseChain(MarkupElement* parent, bool elif_allowed) {
  for (;;) {
    const int32_t saved = pos_;
    SkipTriviaLookingAhead();
    const int32_t at = pos_;
    if (elif_allowed && WordAt(at, u"elif")) {
      MarkupElement* element = Begin(parent, u"elif", at, std::nullopt, true);
      AddExpressionAttribute(element, u"test", ExtentMode::BlockHead, {}, true);
      ParseIfBody(element);
      Finish(element, at);
      continue;
    }
    if (WordAt(at, u"else")) {
      const int32_t k = AfterBlanks(at + 4);
      // At least one blank must stand between else and if. With else at 10 and if at 15, the
      // written span runs from 10 to 17, and the fix puts elif in place of all of it.
      if (elif_allowed && k > at + 4 && WordAt(k, u"if")) {
        const TextSpan written = TextSpan::FromBounds(at, k + 2);
        MarkupElement* element = Begin(parent, u"elif", at, written, false);
        // Set by hand because the element is named elif while the text holds else if, which has
        // another length.
        pos_ = k + 2;
        Spelling(written, u"Write elif: 'else if' is spelled elif in a .wendril file.",
                 u"Change to elif", u"elif");
        AddExpressionAttribute(element, u"test", ExtentMode::BlockHead, {}, true);
        ParseIfBody(element);
        Finish(element, at);
        continue;
      }
      MarkupElement* element = Begin(parent, u"else", at, std::nullopt, true);
      ParseIfBody(element);
      Finish(element, at);
      return;
    }
    pos_ = saved;
    return;
  }
}

void CodeReader::ParseGuard(MarkupElement* parent, int32_t start) {
  MarkupElement* element = Begin(parent, u"guard", start, std::nullopt, true);
  AddExpressionAttribute(element, u"test", ExtentMode::BlockHead, u"else");
  SkipBlanks();
  // A missing else is reported at an empty span, and the block is still parsed, so the guard keeps
  // its body in the tree.
  if (!TryWord(u"else")) {
    Error(TextSpan(pos_, 0), DiagnosticCodes::MarkupSyntax,
          u"Write else before the guard's failure block.");
  }
  ParseBlock(element, false);
  Finish(element, start);
}

void CodeReader::ParseWhile(MarkupElement* parent, int32_t start) {
  MarkupElement* element = Begin(parent, u"while", start, std::nullopt, true);
  AddExpressionAttribute(element, u"test", ExtentMode::BlockHead);
  ParseBlock(element, false);
  Finish(element, start);
}

// Reads the loop names, an optional at name, in with its expression, and the block. A missing part
// is reported and reading goes on, so the block is reached in each case. An else after the block
// becomes a sibling of the for.
void CodeReader::ParseFor(MarkupElement* parent, int32_t start) {
  MarkupElement* element = Begin(parent, u"for", start, std::nullopt, true);
  SkipBlanks();
  const std::vector<TextSpan> names = ReadNameList(false);
  if (names.empty()) {
    Error(TextSpan(pos_, 0), DiagnosticCodes::MissingAttribute,
          u"Write the loop variable: for item in $list { }.");
  } else {
    // The names are stored as one stretch of source from the first to the last, with whatever
    // stands between them.
    AddRawAttribute(element, u"each",
                    TextSpan::FromBounds(names.front().Start, names.back().End()));
  }
  int32_t saved = pos_;
  SkipBlanks();
  if (TryWord(u"at")) {
    SkipBlanks();
    const TextSpan at = ReadNameSpan(false);
    if (at.Length > 0) AddRawAttribute(element, u"at", at);
  } else {
    pos_ = saved;
  }
  SkipBlanks();
  if (TryWord(u"in")) {
    AddExpressionAttribute(element, u"in", ExtentMode::BlockHead);
  } else {
    Error(TextSpan(pos_, 0), DiagnosticCodes::MissingAttribute,
          u"Write 'in' and what to loop over: for item in $list { }.");
    // Read and thrown away, so that pos_ gets to the block even though in is missing.
    ReadExpression(ExtentMode::BlockHead);
  }
  ParseBlock(element, false);
  Finish(element, start);
  ParseElseChain(parent, false);
}

// Reads arms until the closing brace or the end of the text, skipping commas and semicolons
// between them. Without an opening brace the element is finished with only its value, and no arm
// is read.
void CodeReader::ParseMatch(MarkupElement* parent, int32_t start) {
  MarkupElement* element = Begin(parent, u"match", start, std::nullopt, true);
  AddExpressionAttribute(element, u"value", ExtentMode::BlockHead);
  SkipBlanks();
  if (At(pos_) != u'{') {
    Error(TextSpan(pos_, 0), DiagnosticCodes::MarkupSyntax,
          u"Write { after the value, then the arms: match $x { 1 => ... _ => ... }.");
    Finish(element, start);
    return;
  }
  element->StartTagSpan = TextSpan::FromBounds(start, pos_);
  const int32_t open = pos_++;
  // The flag may be set by a one-line arm around this match. It is cleared for the arms inside and
  // put back after the loop, so the outer statement still ends at its comma.
  const bool saved_commas = commas_end_statements_;
  commas_end_statements_ = false;
  // Stays at n_ when the closing brace is missing, so the content then runs to the end of the
  // text.
  int32_t content_end = n_;
  bool closed = false;
  for (;;) {
    trivia_ = element;
    SkipTrivia(true);
    if (pos_ >= n_) {
      Error(TextSpan(n_, 0), DiagnosticCodes::UnclosedElement,
            u"This match block is missing its closing }.");
      break;
    }
    const char16_t c = t_[pos_];
    if (c == u',' || c == u';') {
      ++pos_;
      continue;
    }
    if (c == u'}') {
      content_end = pos_++;
      closed = true;
      break;
    }
    const int32_t before = pos_;
    ParseArm(element);
    // An arm that consumed nothing would be read again without end, so one character is stepped
    // over.
    if (pos_ == before) ++pos_;
  }
  commas_end_statements_ = saved_commas;
  element->ContentSpan = TextSpan::FromBounds(open + 1, content_end);
  // An unclosed match has its own error already, so only a closed one without arms is reported
  // here.
  if (closed && element->ChildElements().empty()) {
    Error(TextSpan::FromBounds(start, pos_), DiagnosticCodes::ExpressionSyntax,
          u"This match has no arms, so it never matches anything. Write one arm for each case: "
          u"match $x { 1 => 'one', _ => 'other' }.");
  }
  Finish(element, start);
}

// Reads a pattern up to =>, splits it at when into values and a test, then reads a block or one
// statement. 1, 2 => ... becomes a case with is, _ when $n > 9 => ... a case with only when, and _
// => ... a default.
void CodeReader::ParseArm(MarkupElement* match) {
  const int32_t start = pos_;
  // Both sizes are noted before the pattern is read, since that read may add diagnostics and
  // blocks that have to be undone for a retired arm.
  const size_t reported = document_.Diagnostics.size();
  const size_t blocks = blocks_.size();
  const Extent pattern = ReadExpression(ExtentMode::ArmPattern);
  if (!(At(pos_) == u'=' && At(pos_ + 1) == u'>')) {
    // Only arms without an arrow are handled here. One such as case 1 => ... has its leading word
    // reported further down.
    for (std::u16string_view word : {u"case", u"when", u"default"}) {
      if (WordAt(start, word)) {
        // Read again as a retired arm: what the scan found is found again.
        document_.Diagnostics.resize(reported);
        blocks_.resize(blocks);
        pos_ = start;
        ParseRetiredArm(match, start, word);
        return;
      }
    }
    // Takes at least one character, so the reported span is not empty and the loop in ParseMatch
    // moves on.
    pos_ = std::max(pos_, start + 1);
    Error(TextSpan::FromBounds(start, pos_), DiagnosticCodes::MisplacedElement,
          u"Inside match, write arms: 1, 2 => ... for values, _ when $n > 9 => ... for a test, "
          u"and _ => ... for anything else.");
    return;
  }
  const int32_t arrow = pos_;
  pos_ += 2;
  const int32_t when_at = FindWord(pattern.Start, pattern.End, u"when");
  // In 1, 2 when $n > 9 the values are 1, 2 and the test is $n > 9, which starts after the four
  // letters of when.
  Extent values =
      when_at < 0 ? Trimmed(pattern.Start, pattern.End) : Trimmed(pattern.Start, when_at);
  Extent test{};
  if (when_at >= 0) test = Trimmed(when_at + 4, pattern.End);
  const bool has_when = when_at >= 0;
  bool any = false;
  const std::u16string_view written = Text(values.Start, values.End);
  if (written == u"default" && !has_when) {
    std::vector<QuickFix> fixes;
    fixes.push_back(QuickFix::Replace(u"Write it as an arm", values.Span(), u"_"));
    Error(values.Span(), DiagnosticCodes::RetiredElement,
          u"Write _ for the arm that matches anything: _ => ...", std::move(fixes));
    any = true;
  } else if (written.size() > 4 && written.starts_with(u"case") &&
             (written[4] == u' ' || written[4] == u'\t')) {
    const int32_t k = AfterBlanks(values.Start + 4);
    std::vector<QuickFix> fixes;
    fixes.push_back(
        QuickFix::Replace(u"Write it as an arm", TextSpan::FromBounds(values.Start, k), u""));
    Error(TextSpan(values.Start, 4), DiagnosticCodes::RetiredElement,
          u"Drop 'case': an arm starts with its values, as in 1, 2 => ...", std::move(fixes));
    // From here the arm is read as if case were not there, so case _ => ... still counts as
    // matching anything.
    values.Start = k;
  } else if (values.Empty() && !has_when) {
    Error(TextSpan(arrow, 2), DiagnosticCodes::MissingAttribute,
          u"Write what this arm matches before =>: 1, 2 => ... for values, _ when $n > 9 => ... "
          u"for a test, and _ => ... for anything else.");
    any = true;
  } else if (values.Empty() && has_when) {
    std::vector<QuickFix> fixes;
    fixes.push_back(QuickFix::Replace(u"Write it as an arm", TextSpan(when_at, 0), u"_ "));
    Error(TextSpan(when_at, 4), DiagnosticCodes::MarkupSyntax,
          u"Write the test after a pattern: _ when $n > 9 => ...", std::move(fixes));
    // The test is kept, so the arm becomes a case with only a when, as if _ had been written.
    any = true;
  }
  if (Text(values.Start, values.End) == u"_") any = true;
  if (has_when && test.Empty()) {
    Error(TextSpan(when_at, 4), DiagnosticCodes::MissingAttribute,
          u"Write the test after 'when', such as _ when $n > 9 => ...");
  }
  // A when without a test has been reported and counts as none, so _ when => ... becomes a
  // default.
  const bool tested = has_when && !test.Empty();
  const std::u16string_view name = any && !tested ? u"default" : u"case";
  // For an arm that matches anything, the written pattern serves as its name. Otherwise no name
  // stands in the text, and the span is empty at the first value.
  const TextSpan name_span = any ? values.Span() : TextSpan(values.Start, 0);
  MarkupElement* arm = Begin(match, name, start, name_span, false);
  if (!any) AddRawAttribute(arm, u"is", values.Span());
  if (tested) AddRawAttribute(arm, u"when", test.Span());
  SkipBlanks();
  if (At(pos_) == u'{') {
    ParseBlock(arm, false);
  } else if (AtStatementEnd()) {
    Error(TextSpan(arrow, 2), DiagnosticCodes::MarkupSyntax,
          u"Write what this arm does after =>, on the same line: 1 => echo 'one', or 1 => { } for "
          u"several statements.");
  } else {
    arm->StartTagSpan = TextSpan::FromBounds(start, pos_);
    // Lets a comma end the single statement, so 1 => echo 'a', 2 => echo 'b' gives two arms. A
    // block arm doesn't need this, as its brace ends it.
    const bool saved = commas_end_statements_;
    commas_end_statements_ = true;
    const size_t before = arm->Children.size();
    ParseStatement(arm);
    commas_end_statements_ = saved;
    if (arm->Children.size() > before) arm->ContentSpan = arm->Children.back()->Span;
  }
  Finish(arm, start);
  SkipBlanks();
  // A comma is enough to end the arm. Without one, EndStatement has to settle how the arm ends.
  if (At(pos_) == u',') {
    ++pos_;
    return;
  }
  trivia_ = match;
  EndStatement();
}

// Builds the element the new form would give and collects the edits for a single fix. case 1, 2 {
// } becomes 1, 2 => { }, when $n > 9 { } becomes _ when $n > 9 => { }, and default { } becomes _
// => { }. ParseArm must have put pos_ back to start first.
void CodeReader::ParseRetiredArm(MarkupElement* match, int32_t start, std::u16string_view word) {
  const bool is_default = word == u"default";
  MarkupElement* arm = Begin(match, is_default ? u"default" : u"case", start,
                             TextSpan(start, static_cast<int32_t>(word.size())), true);
  std::vector<TextChange> changes;
  std::u16string m = u"'";
  m.append(word).append(u"' is the XML form. In a .wendril file ");
  if (!is_default) {
    SkipBlanks();
    const Extent head = ReadExpression(ExtentMode::BlockHead);
    if (!head.Empty()) AddRawAttribute(arm, word == u"case" ? u"is" : u"when", head.Span());
    if (word == u"case") {
      // When no value was read, the deletion ends after the blanks that follow the four letters of
      // case.
      const int32_t values = head.Empty() ? AfterBlanks(start + 4) : head.Start;
      changes.push_back(TextChange{TextSpan::FromBounds(start, values), u""});
      m += u"an arm starts with its values: 1, 2 => { }";
    } else {
      changes.push_back(TextChange{TextSpan(start, 0), u"_ "});
      m += u"a test follows a pattern: _ when $n > 9 => { }";
    }
    // The arrow is added to the fix only if a brace follows, since it has to go right before it.
    const int32_t brace = AfterBlanks(pos_);
    if (At(brace) == u'{') changes.push_back(TextChange{TextSpan(brace, 0), u"=> "});
  } else {
    changes.push_back(TextChange{TextSpan(start, 7), u"_ =>"});
    m += u"the arm that matches anything is _ => { }";
  }
  m += u'.';
  std::vector<QuickFix> fixes;
  fixes.emplace_back(u"Write it as an arm", std::move(changes));
  Error(arm->NameSpan, DiagnosticCodes::RetiredElement, std::move(m), std::move(fixes));
  ParseBlock(arm, false);
  Finish(arm, start);
  trivia_ = match;
  EndStatement();
}

void CodeReader::ParseTry(MarkupElement* parent, int32_t start) {
  MarkupElement* element = Begin(parent, u"try", start, std::nullopt, true);
  ParseBlock(element, false);
  ParseHandlers(element, true);
  Finish(element, start);
  // ParseHandlers adds its clauses as children of the try, so they are looked for by name among
  // them.
  for (const auto& child : element->Children) {
    const MarkupElement* e = AsElement(child.get());
    if (e && (e->Name == u"catch" || e->Name == u"finally")) return;
  }
  Error(TextSpan(start, 3), DiagnosticCodes::MissingAttribute,
        u"This try has no catch or finally, so an error in it still stops the script. Add one "
        u"after its }: try { ... } catch NotFound as e { ... }.");
}

// Reads catch and finally clauses in the order written, as children of owner. At the first other
// word pos_ goes back to before the trivia. When finally_allowed is false, a finally is left
// unread in the same way.
void CodeReader::ParseHandlers(MarkupElement* owner, bool finally_allowed) {
  for (;;) {
    const int32_t saved = pos_;
    SkipTriviaLookingAhead();
    const int32_t at = pos_;
    if (WordAt(at, u"catch")) {
      MarkupElement* element = Begin(owner, u"catch", at, std::nullopt, true);
      if (At(pos_) == u'(') ParseAttributeList(element);
      SkipBlanks();
      ParseCatchHead(element);
      SkipBlanks();
      if (TryWord(u"when")) AddExpressionAttribute(element, u"when", ExtentMode::BlockHead);
      ParseBlock(element, false);
      Finish(element, at);
      continue;
    }
    if (finally_allowed && WordAt(at, u"finally")) {
      MarkupElement* element = Begin(owner, u"finally", at, std::nullopt, true);
      ParseBlock(element, false);
      Finish(element, at);
      continue;
    }
    pos_ = saved;
    return;
  }
}

// The first letter decides: a capital starts a list of error types, and another name is the
// variable alone. catch e sets only as, while catch NotFound | Conflict as e sets type to NotFound
// | Conflict and as to e. A catch without a name, or with when next, sets nothing here.
void CodeReader::ParseCatchHead(MarkupElement* element) {
  if (!NameStartAt(pos_) || WordAt(pos_, u"when")) return;
  if (!CharClass::IsUpper(t_[pos_])) {
    AddRawAttribute(element, u"as", ReadNameSpan(false));
    return;
  }
  const TextSpan first = ReadNameSpan(true);
  TextSpan last = first;
  for (;;) {
    const int32_t k = AfterBlanks(pos_);
    const char16_t c = At(k);
    if (c != u'|' && c != u',') break;
    const int32_t next = AfterBlanks(k + 1);
    if (!NameStartAt(next)) {
      // Steps past the stray separator so that the rest of the clause can be read; type then ends
      // at the last complete name.
      pos_ = k + 1;
      Error(TextSpan(next, 0), DiagnosticCodes::MissingAttribute,
            u"Write another error type after |, such as catch NotFound | Conflict as e.");
      break;
    }
    if (c == u',') {
      // The comma is reported but works like |. The fix replaces all between the two names, so A,
      // B becomes A | B with one blank on each side.
      Spelling(TextSpan::FromBounds(last.End(), next),
               u"Join error types with |: catch NotFound | Conflict as e.", u"Change to |", u" | ");
    }
    pos_ = next;
    last = ReadNameSpan(true);
  }
  AddRawAttribute(element, u"type", TextSpan::FromBounds(first.Start, last.End()));
  const int32_t saved = pos_;
  SkipBlanks();
  if (TryWord(u"as")) {
    SkipBlanks();
    const TextSpan as = ReadNameSpan(false);
    if (as.Length == 0) {
      Error(TextSpan(pos_, 0), DiagnosticCodes::MissingAttribute,
            u"Write a name for the error after 'as', such as catch NotFound as e.");
    } else {
      AddRawAttribute(element, u"as", as);
    }
  } else {
    pos_ = saved;
  }
}

}  // namespace Wendril::Syntax
