// The statement dispatch of the code form and the simple statements:
// expression statements and assignments, typed declarations and constants,
// echo, return, exit, wait, break, continue, strict, import and throw.
#include <stdexcept>

#include "Wendril.Syntax/Code/CodeReader.h"
#include "Wendril.Syntax/Grammar/ForeignHabits.h"
#include "Wendril.Syntax/Grammar/Lexicon.h"
#include "Wendril.Syntax/Metadata/OldSpellings.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/DiagnosticCodes.h"
#include "Wendril.Syntax/Text/TopLevel.h"

namespace Wendril::Syntax {

using namespace std::string_view_literals;

// The words ParseStatement reads. Built once; a statement of the grammar
// table that the parser does not read is a fault of the build, not of input.
const WordSet& CodeStatementWords() {
  static const WordSet words = [] {
    WordSet set = {
        u"import", u"const", u"let",    u"set",     u"var",      u"echo",  u"if",      u"guard",
        u"while",  u"for",   u"match",  u"fn",      u"function", u"def",   u"func",    u"override",
        u"extend", u"type",  u"model",  u"enum",    u"error",    u"job",   u"event",   u"listener",
        u"policy", u"try",   u"return", u"exit",    u"wait",     u"throw", u"break",   u"continue",
        u"elif",   u"else",  u"catch",  u"finally", u"case",     u"when",  u"default", u"strict"};
    std::u16string missing;
    // Checks the list against the grammar table on first use. The throw leaves the static
    // uninitialised, so a later call builds and checks it again.
    for (const auto& s : Lexicon::Statements()) {
      if (set.Contains(s.Word)) continue;
      if (!missing.empty()) missing += u", ";
      missing.append(s.Word);
    }
    if (!missing.empty()) {
      std::string m = "CodeParser.ParseStatement doesn't read these statements of the Lexicon: ";
      // The exception takes a narrow string, so characters outside ASCII become "?".
      for (char16_t c : missing) m += static_cast<char>(c < 0x80 ? c : '?');
      throw std::logic_error(m);
    }
    return set;
  }();
  return words;
}

// Nothing here ties this list to CodeStatementWords, so a new statement word that carries a block
// has to be added to both.
const WordSet& CodeCompoundWords() {
  static const WordSet words = {u"if",       u"elif",   u"else",    u"guard",  u"while",  u"for",
                                u"match",    u"fn",     u"try",     u"import", u"const",  u"type",
                                u"model",    u"enum",   u"error",   u"job",    u"policy", u"event",
                                u"listener", u"extend", u"override"};
  return words;
}

void CodeReader::ParseStatement(MarkupElement* parent) {
  // One-line branches and arms nest statements without blocks; the same
  // depth limit as for blocks keeps them off the end of the stack.
  if (depth_ >= kMaxNesting) {
    // The rest of the line is dropped without making an element. Away from the end of the text the
    // error span is at least one character long, even if the line is already at its break.
    const int32_t start = pos_;
    pos_ = ToLineBreak(pos_);
    Error(TextSpan::FromBounds(start, std::max(pos_, start + (start < n_ ? 1 : 0))),
          DiagnosticCodes::MarkupSyntax, u"This statement is nested too deeply to be read.");
    return;
  }
  // The count is kept out here because ParseStatementAt returns from many places; inside it, each
  // return would have to restore depth_.
  ++depth_;
  ParseStatementAt(parent);
  --depth_;
}

// Picks the reader for the statement at pos_ by looking ahead, then hands over the start offset.
// The order of the tests is part of the grammar: assignments and expressions come before the
// statement words, and a word that doesn't have the shape its rule needs ends up as a generic
// element.
void CodeReader::ParseStatementAt(MarkupElement* parent) {
  const int32_t start = pos_;
  // Taken before the dispatch so that it belongs to this statement. Assignments and declarations
  // receive it; the other branches let it go.
  Doc doc = TakeDoc();
  const char16_t c = At(pos_);
  // A "$" that starts no assignment isn't a name start either, so it falls to the next test and is
  // read as an expression.
  if (c == u'$' && LooksLikeAssignment()) {
    ParseAssignment(parent, start, doc);
    return;
  }
  if (!IsNameStart(c)) {
    ParseDo(parent, start);
    return;
  }
  // The dotted reading keeps longer names away from the statement words: "if-empty" is one word
  // and doesn't match "if".
  const int32_t word_end = NameEnd(pos_, true);
  const std::u16string_view word = Text(start, word_end);
  // Tested before the statement words, so that a variable named like one of them can still be
  // assigned.
  if (LooksLikeAssignment()) {
    ParseAssignment(parent, start, doc);
    return;
  }
  // These words begin an expression. For fn the "(" has to follow at once, which tells a function
  // value from the declaration "fn name(".
  if (word == u"true"sv || word == u"false"sv || word == u"null"sv || word == u"not"sv ||
      (word == u"fn"sv && At(word_end) == u'(')) {
    ParseDo(parent, start);
    return;
  }
  // A capitalised call is normally an element, but Box(1) -> ... is an expression. word[0] exists
  // because c was a name start.
  if (CharClass::IsUpper(word[0]) &&
      (CallThenArrow(word_end) || (At(word_end) == u'-' && At(word_end + 1) == u'>'))) {
    ParseDo(parent, start);
    return;
  }
  if (ArrowAfterName(word_end)) {
    ParseDo(parent, start);
    return;
  }
  // Every rule below is for a statement word; any other name is an element.
  if (!CodeStatementWords().Contains(word)) {
    ParseGenericElement(parent, start);
    return;
  }
  if (word == u"fn"sv) {
    ParseFn(parent, start, doc, false, 2);
    return;
  }
  if (word == u"if"sv) return ParseIf(parent, start);
  if (word == u"for"sv) return ParseFor(parent, start);
  // The three words are recognised in order to be reported. With "let $x = 3" the fix removes "let
  // " with its blank, and reading goes on at $x as if the word weren't there, so the assignment
  // starts after it. Without an assignment behind it the word is an element name.
  if (word == u"let"sv || word == u"set"sv || word == u"var"sv) {
    const int32_t after = AfterBlanks(word_end);
    if (after > word_end && LooksLikeAssignmentAt(after)) {
      std::u16string m = u"Drop '";
      m.append(word).append(
          u"': in a .wendril file, $x = 3 declares $x the first time and changes it after that.");
      std::vector<QuickFix> fixes;
      fixes.push_back(QuickFix::Replace(u"Remove '" + std::u16string(word) + u"'",
                                        TextSpan::FromBounds(start, after), u""));
      Error(TextSpan::FromBounds(start, word_end), DiagnosticCodes::RetiredElement, std::move(m),
            std::move(fixes));
      pos_ = after;
      ParseAssignment(parent, after, doc);
      return;
    }
    ParseGenericElement(parent, start);
    return;
  }
  if (word == u"echo"sv) return ParseEcho(parent, start);
  if (word == u"const"sv) return ParseLet(parent, start, u"const", 5, doc);
  if (word == u"guard"sv) return ParseGuard(parent, start);
  if (word == u"match"sv) return ParseMatch(parent, start);
  if (word == u"while"sv) return ParseWhile(parent, start);
  if (word == u"import"sv) return ParseImport(parent, start);
  // Reads "def greet(who)" as a function after reporting the word. ParseFn gets the length of the
  // word that was really written, since it needn't be 2 as for fn.
  if (ForeignHabits::IsFunctionWord(word) && StartsForeignFunction(word_end)) {
    std::u16string m = u"Functions start with fn, not ";
    m.append(word).append(u": fn greet(who) { }.");
    std::vector<QuickFix> fixes;
    fixes.push_back(
        QuickFix::Replace(u"Change to fn", TextSpan::FromBounds(start, word_end), u"fn"));
    Error(TextSpan::FromBounds(start, word_end), DiagnosticCodes::UnknownElement, std::move(m),
          std::move(fixes));
    ParseFn(parent, start, doc, false, word_end - start);
    return;
  }
  // A declaration word counts when a blank and a name follow: "type Age" is a declaration, while
  // "error(...)" passes all these rules and becomes an element at the end.
  if (StartsDeclaration(word_end)) {
    if (word == u"type"sv || word == u"model"sv || word == u"event"sv) {
      ParseType(parent, start, word, doc);
      return;
    }
    if (word == u"enum"sv) {
      ParseEnum(parent, start, doc);
      return;
    }
    if (word == u"error"sv) {
      ParseError(parent, start, doc);
      return;
    }
    if (word == u"job"sv) {
      ParseJob(parent, start, doc);
      return;
    }
    if (word == u"extend"sv) return ParseExtend(parent, start, doc);
  }
  if ((word == u"policy"sv || word == u"listener"sv) && StartsPolicy(word_end)) {
    return ParsePolicy(parent, start, word, doc);
  }
  if (word == u"override"sv && StartsOverride(word_end)) {
    ParseFn(parent, start, doc, true, 2);
    return;
  }
  if (word == u"try"sv) return ParseTry(parent, start);
  if (word == u"throw"sv) return ParseThrow(parent, start);
  if (word == u"return"sv) return ParseOptionalValue(parent, start, word, u"value");
  if (word == u"exit"sv) return ParseOptionalValue(parent, start, word, u"code");
  if (word == u"break"sv || word == u"continue"sv || word == u"strict"sv) {
    return ParseBare(parent, start, word);
  }
  if (word == u"wait"sv) {
    pos_ = word_end;
    // StartsPositionalValue looks from pos_, so pos_ is moved behind the word for the test and put
    // back before either reader starts.
    const bool positional = StartsPositionalValue();
    pos_ = start;
    if (positional) return ParsePositionalValue(parent, start);
  }
  // These words belong to an if, match or try. Met here they stand alone, so they are read as a
  // block and reported as misplaced.
  if (word == u"case"sv || word == u"when"sv || word == u"elif"sv || word == u"else"sv ||
      word == u"catch"sv || word == u"default"sv || word == u"finally"sv) {
    return ParseKeywordBlock(parent, start, word);
  }
  ParseGenericElement(parent, start);
}

// Expects the offset right after a name; a blank before the "(" already means no.
bool CodeReader::CallThenArrow(int32_t after_word) const {
  if (At(after_word) != u'(') return false;
  const int32_t close = TopLevel::MatchingClose(t_, after_word, false);
  if (close < 0) return false;
  // Blanks may stand between the ")" and the arrow, but a line break may not.
  const int32_t k = AfterBlanks(close + 1);
  return At(k) == u'-' && At(k + 1) == u'>';
}

// Accepts both arrows, "->" and "|>", after a name and any dotted parts that follow it.
bool CodeReader::ArrowAfterName(int32_t after_word) const {
  int32_t i = after_word;
  while (At(i) == u'.' && NameStartAt(i + 1)) i = NameEnd(i + 1, false);
  i = AfterBlanks(i);
  return (At(i) == u'-' || At(i) == u'|') && At(i + 1) == u'>';
}

// Needs a blank, a name and then "(": "func greet(" passes, while "func (x)" has no name and
// doesn't.
bool CodeReader::StartsForeignFunction(int32_t after_word) const {
  if (!Blank(after_word)) return false;
  const int32_t name = AfterBlanks(after_word);
  const int32_t name_end = NameEnd(name, false);
  return name_end > name && At(AfterBlanks(name_end)) == u'(';
}

bool CodeReader::StartsDeclaration(int32_t after_word) const {
  return Blank(after_word) && NameStartAt(AfterBlanks(after_word));
}

bool CodeReader::StartsPolicy(int32_t after_word) const {
  if (!Blank(after_word)) return false;
  const int32_t f = AfterBlanks(after_word);
  // The 3 is the length of "for": "policy for Order" passes, "policy format" and "policy for" at
  // the end of the text don't.
  if (!WordAt(f, u"for") || !Blank(f + 3)) return false;
  return NameStartAt(AfterBlanks(f + 3));
}

bool CodeReader::StartsOverride(int32_t after_word) const {
  return Blank(after_word) && WordAt(AfterBlanks(after_word), u"fn");
}

// The name is read undotted and the "(" must touch it, so neither a.b( nor "a (" counts.
bool CodeReader::LooksLikeCall(int32_t at) const {
  const int32_t e = NameEnd(at, false);
  return e > at && At(e) == u'(';
}

// Reads the name as a trial, only to choose between two readers that both begin again at start.
// "$x: Int = 3" has a single colon after the name and goes to ParseLet; "$x = 3" and "$x::y" go to
// ParseDo.
void CodeReader::ParseAssignment(MarkupElement* parent, int32_t start, Doc& doc) {
  pos_ = start;
  if (At(pos_) == u'$') ++pos_;
  const std::u16string_view name = ReadName(false);
  SkipBlanks();
  const bool typed = !name.empty() && At(pos_) == u':' && At(pos_ + 1) != u':';
  pos_ = start;
  if (typed) {
    // The length 0 says that no keyword was written: the element is named let, its name span is
    // empty, and the name is read from start.
    ParseLet(parent, start, u"let", 0, doc);
  } else {
    ParseDo(parent, start);
  }
}

// Reads an expression statement, plain assignments included, as a do element whose text is the
// untouched source of the expression. No keyword stands for "do" in the source, so its name span
// is empty.
void CodeReader::ParseDo(MarkupElement* parent, int32_t start) {
  MarkupElement* element = Begin(parent, u"do", start, TextSpan(start, 0), false);
  pos_ = start;
  const Extent e = ReadExpression(ExtentMode::StatementValue);
  if (e.Empty()) {
    std::u16string m = u"Unexpected '";
    if (start < n_) m += t_[start];
    m += u"'.";
    Error(TextSpan(start, start < n_ ? 1 : 0), DiagnosticCodes::MarkupSyntax, std::move(m));
    // An empty extent may leave pos_ where it was. Stepping over at least one character keeps the
    // same character from being read as a statement again and again.
    if (start < n_) pos_ = std::max(pos_, start + 1);
  } else {
    AddText(element, DecodedText::View(Text(e.Start, e.End), e.Start), e.Span());
    element->ContentSpan = e.Span();
  }
  Finish(element, start);
}

// Reads const declarations, with a keyword length of 5, and typed declarations, with a length of
// 0. The type and the value are each optional here.
void CodeReader::ParseLet(MarkupElement* parent, int32_t start, std::u16string_view name,
                          int32_t keyword_length, Doc& doc) {
  MarkupElement* element = Begin(parent, name, start, TextSpan(start, keyword_length), false);
  pos_ = start + keyword_length;
  SkipBlanks();
  const bool dollar = At(pos_) == u'$';
  if (dollar) ++pos_;
  const TextSpan name_span = ReadNameSpan(false);
  // Only const reports a missing name, because ParseAssignment calls this after it has already
  // seen one.
  if (name_span.Length == 0) {
    if (name == u"const") {
      Error(TextSpan(pos_, 0), DiagnosticCodes::MissingAttribute,
            u"Write the constant's name after 'const'.");
    }
  } else {
    // A bare name is reported but still declared. The fix has a zero-length span at the name, so
    // it inserts the "$" instead of replacing text; name_span never includes the "$".
    if (!dollar) {
      const std::u16string bare(Text(name_span.Start, name_span.End()));
      std::vector<QuickFix> fixes;
      fixes.push_back(QuickFix::Replace(u"Change to $" + bare, TextSpan(name_span.Start, 0), u"$"));
      Error(name_span, DiagnosticCodes::BareDeclaration, OldSpellings::AssignBare(bare, u"="),
            std::move(fixes));
    }
    AddRawAttribute(element, u"name", name_span);
    SkipBlanks();
    // A doubled colon isn't a type marker, just as "==" below isn't the start of a value.
    if (At(pos_) == u':' && At(pos_ + 1) != u':') {
      ++pos_;
      SkipBlanks();
      const TextSpan type = ReadTypeSpan();
      if (type.Length > 0) AddRawAttribute(element, u"type", type);
    }
    const int32_t saved = pos_;
    SkipBlanks();
    if (At(pos_) == u'=' && At(pos_ + 1) != u'=') {
      ++pos_;
      AddExpressionAttribute(element, u"value", ExtentMode::StatementValue);
    } else {
      // Without a value the blanks are given back, so that pos_ stays right after the name or
      // type.
      pos_ = saved;
    }
  }
  AddDescription(element, doc, start);
  Finish(element, start);
}

void CodeReader::ParseEcho(MarkupElement* parent, int32_t start) {
  MarkupElement* element = Begin(parent, u"echo", start, std::nullopt, true);
  // Options need the "(" directly after the word. In "echo (1 + 2)" the blank makes the
  // parentheses part of the value.
  if (At(pos_) == u'(') ParseAttributeList(element);
  SkipBlanks();
  // A lone echo is accepted and gets neither text nor value.
  if (!AtStatementEnd()) {
    bool done = false;
    if (AtText()) {
      const int32_t saved = pos_;
      // Remembered so that a second reading can drop what the first one reported; otherwise a
      // problem inside the text would show up twice.
      const size_t reported = document_.Diagnostics.size();
      DecodedText text;
      TextSpan span;
      ReadText(text, span);
      // The quoted text becomes the element's content when nothing follows it. In echo "a" + $b
      // more follows, so pos_ and the diagnostics go back and the whole is read as one expression.
      if (AtStatementEnd()) {
        element->StartTagSpan = TextSpan::FromBounds(start, span.Start);
        AddText(element, std::move(text), span);
        element->ContentSpan = span;
        done = true;
      } else {
        // The text is the start of a longer value: read it again as one.
        pos_ = saved;
        document_.Diagnostics.resize(reported);
      }
    }
    if (!done) AddExpressionAttribute(element, u"value", ExtentMode::StatementValue);
  }
  Finish(element, start);
}

// Shared by return and exit, which differ in the attribute that holds the value. At the end of the
// statement the attribute is left out.
void CodeReader::ParseOptionalValue(MarkupElement* parent, int32_t start, std::u16string_view word,
                                    std::u16string_view attribute) {
  MarkupElement* element = Begin(parent, word, start, std::nullopt, true);
  SkipBlanks();
  if (!AtStatementEnd()) AddExpressionAttribute(element, attribute, ExtentMode::StatementValue);
  Finish(element, start);
}

// Expects pos_ right after the word. wait(2), wait($t) and wait(x == 1) hold a value; wait(),
// wait(duration: 2) and wait(x = 1) don't, and are read as an element with an argument list.
bool CodeReader::StartsPositionalValue() const {
  if (At(pos_) != u'(') return false;
  const int32_t i = AfterWhiteSpace(pos_ + 1);
  if (i >= n_ || t_[i] == u')') return false;
  const int32_t e = NameEnd(i, false);
  if (e == i) return true;
  const int32_t k = AfterBlanks(e);
  if (At(k) == u':') return false;
  if (At(k) == u'=' && At(k + 1) != u'=') return false;
  return true;
}

void CodeReader::ParsePositionalValue(MarkupElement* parent, int32_t start) {
  MarkupElement* element = Begin(parent, u"wait", start, std::nullopt, true);
  const int32_t open = pos_;
  pos_ = AfterWhiteSpace(open + 1);
  // trivia_ is null while the argument is read and gets its old pointer back right after; a return
  // added between these lines would leave it null for the statements that follow.
  MarkupElement* saved_target = trivia_;
  trivia_ = nullptr;
  const Extent e = ReadExpression(ExtentMode::Argument);
  trivia_ = saved_target;
  if (!e.Empty()) AddRawAttribute(element, u"duration", e.Span());
  pos_ = AfterWhiteSpace(pos_);
  if (At(pos_) == u')') {
    ++pos_;
  } else {
    // The error marks the "(", and the skip ends after the next ")" or at the line feed, whichever
    // comes first, so that the following lines are still read.
    Error(TextSpan(open, 1), DiagnosticCodes::MarkupSyntax,
          u"wait takes one value: wait(duration), then ).");
    while (pos_ < n_ && t_[pos_] != u')' && t_[pos_] != u'\n') ++pos_;
    if (At(pos_) == u')') ++pos_;
  }
  Finish(element, start);
  element->IsSelfClosing = true;
}

void CodeReader::ParseBare(MarkupElement* parent, int32_t start, std::u16string_view word) {
  MarkupElement* element = Begin(parent, word, start, std::nullopt, true);
  // The block is optional. The peek leaves pos_ before the blanks, so ParseBlock starts from
  // there.
  if (PeekAfterSpaces(u'{')) ParseBlock(element, false);
  Finish(element, start);
}

// Tells three forms apart: a quoted file, names followed by "from" and a quoted file, and a single
// package name. Each may end with "as" and a name, except when nothing to import was found, which
// ends the statement early.
void CodeReader::ParseImport(MarkupElement* parent, int32_t start) {
  MarkupElement* element = Begin(parent, u"import", start, std::nullopt, true);
  SkipBlanks();
  if (At(pos_) == u'"') {
    DecodedText text;
    TextSpan span;
    ReadString(text, span);
    AddAttribute(element, u"path", std::move(text), span, std::nullopt);
  } else {
    const std::vector<TextSpan> names = ReadNameList(true);
    if (names.empty()) {
      Error(TextSpan(pos_, 0), DiagnosticCodes::MissingAttribute,
            u"Write a package (import Wendril.IO) or a file in quotes (import "
            u"\"lib/x.wendril\").");
      Finish(element, start);
      return;
    }
    const int32_t saved = pos_;
    SkipBlanks();
    if (TryWord(u"from")) {
      // The names are kept as one raw span from the first to the last, with the commas between
      // them.
      AddRawAttribute(element, u"names",
                      TextSpan::FromBounds(names.front().Start, names.back().End()));
      SkipBlanks();
      if (At(pos_) == u'"') {
        DecodedText text;
        TextSpan span;
        ReadString(text, span);
        AddAttribute(element, u"path", std::move(text), span, std::nullopt);
      } else {
        // The import keeps its names without a path, and a following "as" is still looked for.
        Error(TextSpan(pos_, 0), DiagnosticCodes::MissingAttribute,
              u"Write the file to import from in quotes: import a, b from \"lib/x.wendril\".");
      }
    } else {
      pos_ = saved;
      // Names without "from" are packages, one per import. The error marks the second name and the
      // first is still used.
      if (names.size() > 1) {
        Error(names[1], DiagnosticCodes::MarkupSyntax,
              u"Import one package per line, or write `import a, b from \"file\"` for functions "
              u"from a script.");
      }
      AddRawAttribute(element, u"package", names.front());
    }
  }
  const int32_t saved = pos_;
  SkipBlanks();
  if (TryWord(u"as")) {
    SkipBlanks();
    const TextSpan as = ReadNameSpan(true);
    if (as.Length == 0) {
      Error(TextSpan(pos_, 0), DiagnosticCodes::MissingAttribute, u"Write a name after 'as'.");
    } else {
      AddRawAttribute(element, u"as", as);
    }
  } else {
    // Gives back the blanks that were passed while looking for "as".
    pos_ = saved;
  }
  Finish(element, start);
}

// Reads a branch that stands outside its if, match or try. Its head and block are read in full
// before the error, so the statements inside reach the tree and only the keyword is marked.
void CodeReader::ParseKeywordBlock(MarkupElement* parent, int32_t start, std::u16string_view word) {
  MarkupElement* element = Begin(parent, word, start, std::nullopt, true);
  const TextSpan keyword = element->NameSpan;
  // For else, catch, default and finally the name is empty: whatever stands before the brace is
  // then read to get past it and added nowhere.
  const std::u16string_view head_name = word == u"elif"sv   ? u"test"
                                        : word == u"case"sv ? u"is"
                                        : word == u"when"sv ? u"when"
                                                            : u"";
  SkipBlanks();
  const Extent head = ReadExpression(ExtentMode::BlockHead);
  if (!head.Empty() && !head_name.empty()) AddRawAttribute(element, head_name, head.Span());
  if (PeekAfterSpaces(u'{')) ParseBlock(element, false);
  Finish(element, start);
  std::u16string m = u"'";
  m.append(word);
  if (word == u"elif"sv || word == u"else"sv) {
    m += u"' goes straight after the } of an if (or for).";
  } else if (word == u"catch"sv || word == u"finally"sv) {
    m += u"' goes straight after the } of a try.";
  } else {
    m += u"' isn't a statement. The branches of a match are arms inside its { }: 1, 2 => ... "
         u"and _ => ... for anything else.";
  }
  Error(keyword, DiagnosticCodes::MisplacedElement, std::move(m));
}

// Has two shapes. "throw if test" turns into an if element with a throw inside; any other throw
// takes either an expression or an optional type followed by an optional text.
void CodeReader::ParseThrow(MarkupElement* parent, int32_t start) {
  pos_ = start + 5;
  SkipBlanks();
  if (WordAt(pos_, u"if")) {
    const int32_t if_at = pos_;
    // The element starts at "throw" but its name span covers the "if", so the two offsets differ
    // on purpose.
    MarkupElement* element = Begin(parent, u"if", start, TextSpan(if_at, 2), false);
    pos_ = if_at + 2;
    AddExpressionAttribute(element, u"test", ExtentMode::BlockHead);
    element->StartTagSpan = TextSpan::FromBounds(start, pos_);
    MarkupElement* child;
    if (PeekAfterSpaces(u'{')) {
      SkipBlanks();
      const int32_t brace = pos_;
      child = Begin(element, u"throw", brace, TextSpan(brace, 0), false);
      // The expression is read from the brace itself, so the braces are part of what is scanned,
      // and the child starts at the brace as well.
      const Extent e = ReadExpression(ExtentMode::Group);
      if (!e.Empty()) AddRawAttribute(child, u"value", e.Span());
      Finish(child, brace);
    } else {
      // Without braces the inner throw is just the five letters of the keyword, which lie before
      // the test in the source. Its end is passed explicitly because pos_ is already behind the
      // test.
      child = Begin(element, u"throw", start, TextSpan(start, 5), false);
      Finish(child, start, start + 5);
    }
    element->ContentSpan = child->Span;
    Finish(element, start);
    return;
  }
  // Nothing is left to advance over: pos_ already stands after the keyword and its blanks.
  MarkupElement* element = Begin(parent, u"throw", start, std::nullopt, false);
  const char16_t c = At(pos_);
  // These starts mean a value: throw $e or throw Problem(1). In throw Validation "Too long" the
  // name isn't followed by "(", so it is read as the type and the text as the message.
  if (c == u'$' || c == u'@' || c == u'{' || LooksLikeCall(pos_)) {
    AddExpressionAttribute(element, u"value", ExtentMode::StatementValue);
  } else {
    if (NameStartAt(pos_)) {
      AddRawAttribute(element, u"type", ReadNameSpan(true));
      SkipBlanks();
    }
    if (AtText()) {
      DecodedText text;
      TextSpan span;
      ReadText(text, span);
      element->StartTagSpan = TextSpan::FromBounds(start, span.Start);
      AddText(element, std::move(text), span);
      element->ContentSpan = span;
    }
    if (!AtStatementEnd()) {
      Error(TextSpan(pos_, 0), DiagnosticCodes::MarkupSyntax,
            u"Write the message in double quotes: throw Validation \"Age must be positive\".");
      // The result is dropped. The call moves pos_ past the leftover, so that it isn't taken for a
      // statement of its own.
      ReadExpression(ExtentMode::StatementValue);
    }
  }
  Finish(element, start);
}

}  // namespace Wendril::Syntax
