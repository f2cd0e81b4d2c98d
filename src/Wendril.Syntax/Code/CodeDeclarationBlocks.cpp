// The bodies of type, model, event, error and job declarations: one member
// per line (fields, rules, methods, construct, factory functions, nested
// declarations, private members), and statements written there reported.
#include "Wendril.Syntax/Code/CodeReader.h"
#include "Wendril.Syntax/Code/ComponentScript.h"
#include "Wendril.Syntax/Grammar/Lexer.h"
#include "Wendril.Syntax/Grammar/Lexicon.h"
#include "Wendril.Syntax/Metadata/TypeBody.h"
#include "Wendril.Syntax/Metadata/TypeOptions.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/DiagnosticCodes.h"
#include "Wendril.Syntax/Text/LineJoins.h"
#include "Wendril.Syntax/Text/Quotes.h"
#include "Wendril.Syntax/Text/TypeText.h"

namespace Wendril::Syntax {

// Picks the description of the body that fits element. Only the first with attribute that has a
// value is looked at; it counts as refined when it starts in lower case and has no comma, so
// string does and A, B doesn't. An element name without a block of its own falls back to type,
// which therefore must have one.
const DeclarationBlocks::Block& CodeReader::BlockOf(const MarkupElement* element) const {
  bool refined = false;
  for (const auto& a : element->Attributes) {
    if (a.Name != u"with" || !a.Value) continue;
    std::u16string_view with = a.Value->Value();
    while (!with.empty() && IsWs(with.front())) with.remove_prefix(1);
    while (!with.empty() && IsWs(with.back())) with.remove_suffix(1);
    refined = !with.empty() && CharClass::IsLower(with.front()) &&
              with.find(u',') == std::u16string_view::npos;
    break;
  }
  const DeclarationBlocks::Block* block = DeclarationBlocks::Of(element->Name, refined);
  return block ? *block : *DeclarationBlocks::Of(u"type", false);
}

// Tries each member form in turn and reads what fits none of them as a field, so a new form has to
// be tested before the end. The result is true only after a rule with a comma behind it, when that
// comma has been consumed.
bool CodeReader::ParseMemberLine(MarkupElement* element) {
  const int32_t start = pos_;
  const bool is_type = element->Name == u"type";
  const bool type_or_model = is_type || element->Name == u"model";
  // Taken once for whichever member follows. Most parsers get it as an argument; for ParseField it
  // goes back into pending_doc_, because that method calls TakeDoc itself.
  Doc doc = TakeDoc();
  auto fn_at = [&](int32_t i) { return WordAt(i, u"fn") && Blank(i + 2); };
  // The parenthesis is what makes this a constructor, so a field such as construct: bool is not
  // caught here.
  if (is_type && WordAt(pos_, u"construct") && At(AfterBlanks(pos_ + 9)) == u'(') {
    ParseConstruct(element, doc);
    return false;
  }
  if (type_or_model) {
    for (std::u16string_view word : ComponentScript::NestedDeclarationWords) {
      // The word alone is not enough: StartsDeclaration has to accept what follows, or the line
      // stays open to the forms below.
      if (!WordAt(pos_, word) || !StartsDeclaration(pos_ + static_cast<int32_t>(word.size()))) {
        continue;
      }
      if (word == u"enum") {
        ParseEnum(element, start, doc);
      } else if (word == u"error") {
        ParseError(element, start, doc);
      } else {
        ParseType(element, start, word, doc);
      }
      return false;
    }
    // Needs a blank and then a name, so in private: bool the word is not taken as a modifier.
    if (WordAt(pos_, u"private") && Blank(pos_ + 7) && NameStartAt(AfterBlanks(pos_ + 7))) {
      const int32_t k = AfterBlanks(pos_ + 7);
      const size_t before = element->Children.size();
      pos_ = k;
      if (fn_at(k)) {
        ParseFn(element, k, doc, false, 2);
      } else {
        pending_doc_ = std::move(doc);
        ParseField(element, ExtentMode::StatementValue);
      }
      // The member was parsed from the word after private, so its spans are widened here to take
      // private in. If the parser added no child, there is nothing to mark.
      if (element->Children.size() > before) {
        MarkupElement* member = AsElement(element->Children[before].get());
        if (member) {
          member->Span = TextSpan::FromBounds(start, member->Span.End());
          member->StartTagSpan = TextSpan::FromBounds(start, member->StartTagSpan.End());
          AddAttribute(member, u"private", DecodedText::View(u"yes", start), TextSpan(start, 7),
                       TextSpan(start, 0));
        }
      }
      return false;
    }
  }
  if (fn_at(pos_)) {
    ParseFn(element, start, doc, false, 2);
    return false;
  }
  if (ComponentScript::IsComponentType(element) && WordAt(pos_, u"override") &&
      WordAt(AfterBlanks(pos_ + 8), u"fn")) {
    ParseFn(element, start, doc, true, 2);
    return false;
  }
  // Only the form with a parameter list is taken here; factory with a colon goes on to the rule
  // and field tests.
  if (WordAt(pos_, u"factory") && At(AfterBlanks(pos_ + 7)) == u'(') {
    ParseFactoryFunction(element);
    return false;
  }
  if (WordAt(pos_, u"variants")) {
    const int32_t colon = AfterBlanks(pos_ + 8);
    // Both the colon and the [ are needed, so a field called variants with an ordinary type is
    // left alone.
    if (At(colon) == u':' && At(AfterBlanks(colon + 1)) == u'[') {
      ParseRetiredVariants();
      return false;
    }
  }
  std::u16string_view rule;
  if (RuleLineAhead(rule)) {
    ParseRule(element, rule);
    SkipTrivia(false);
    // The comma is consumed in both cases, and the fix depends on what follows it. At the end of
    // the statement it is deleted; otherwise min: 1, max: 5 becomes min: 1; max: 5.
    if (At(pos_) == u',') {
      const int32_t comma = pos_++;
      std::vector<QuickFix> fixes;
      if (AtStatementEnd()) {
        fixes.push_back(QuickFix::Replace(u"Remove trailing comma", TextSpan(comma, 1), u""));
      } else {
        fixes.push_back(
            QuickFix::Replace(u"Replace comma with semicolon", TextSpan(comma, 1), u";"));
      }
      Error(TextSpan(comma, 1), DiagnosticCodes::MarkupSyntax,
            u"Separate type rules with a newline or a semicolon.", std::move(fixes));
      return true;
    }
    return false;
  }
  if (NameStartAt(pos_)) {
    const int32_t e = NameEnd(pos_, false);
    const std::u16string_view word = Text(pos_, e);
    const int32_t k = AfterBlanks(e);
    const char16_t next = At(k);
    // A field may share its name with a statement word. A line end, the end of the text or one of
    // : ; = ? } after the word means a field, and only other text makes it a statement.
    if (Lexicon::Statement(word) && k < n_ && next != u'\n' && next != u'\r' && next != u':' &&
        next != u';' && next != u'=' && next != u'?' && next != u'}') {
      Error(TextSpan::FromBounds(pos_, e), DiagnosticCodes::MisplacedElement,
            DeclarationBlocks::StatementInside(BlockOf(element), word));
      // Read so that parsing stays in step, then dropped with what it made.
      const size_t blocks = blocks_.size();
      std::unique_ptr<MarkupElement> scratch = NewElement(u"wendril", start, TextSpan(start, 0));
      ParseStatement(scratch.get());
      // Drops the blocks that were recorded for the scratch tree, which is freed on return.
      // Diagnostics found while reading it are kept.
      blocks_.resize(blocks);
      return false;
    }
  }
  pending_doc_ = std::move(doc);
  ParseField(element, ExtentMode::StatementValue);
  return false;
}

// Tells a rule from a field of the same name by what follows the colon, without moving pos_. min:
// 0 is a rule because 0 starts no name, while min: int at the end of a line is a field. word may
// be set even when the result is false, so callers must go by the result.
bool CodeReader::RuleLineAhead(std::u16string_view& word) const {
  auto colon_after = [&](std::u16string_view w) {
    return WordAt(pos_, w) && At(AfterBlanks(pos_ + static_cast<int32_t>(w.size()))) == u':';
  };
  // In a model body a setting word with a colon is a rule whatever its value looks like, so it
  // must be tested before the type check below.
  if (in_model_body_) {
    for (auto w : Lexicon::ModelSettingWords()) {
      if (colon_after(w)) {
        word = w;
        return true;
      }
    }
  }
  for (auto w : Lexicon::TypeBodyWords()) {
    if (!colon_after(w)) continue;
    word = w;
    const int32_t colon = AfterBlanks(pos_ + static_cast<int32_t>(w.size()));
    const int32_t v = AfterBlanks(colon + 1);
    if (v >= n_ || !IsNameStart(t_[v])) return true;
    const int32_t type_end = TypeText::End(t_, v, n_);
    if (type_end <= v) return true;
    // The head of a function can also be read as a type, so the arrow after its parentheses is
    // looked for to tell that this is the rule's value.
    if ((w == u"normalize" || w == u"value") && WordAt(v, u"fn")) {
      const int32_t paren = AfterBlanks(v + 2);
      if (At(paren) == u'(') {
        const int32_t group_end = TypeText::End(t_, paren, n_);
        // If no closed group was read, -1 makes the arrow test fail.
        const int32_t arrow = group_end > paren ? AfterBlanks(group_end) : -1;
        if (arrow >= 0 && At(arrow) == u'=' && At(arrow + 1) == u'>') return true;
      }
    }
    const int32_t after = AfterBlanks(type_end);
    const char16_t c = At(after);
    // Nothing after the type, or a default or from behind it, is how a field's line goes on, so
    // the word is a field name here.
    if (after >= n_ || c == u'\n' || c == u'\r' || c == u';' || c == u'}' ||
        (c == u'/' && At(after + 1) == u'/') || c == u'=' || WordAt(after, u"from")) {
      return false;
    }
    return true;
  }
  return false;
}

namespace {

// The inside of a quoted rule message with its line joins removed; every
// character keeps its own offset.
DecodedText JoinedText(std::u16string_view text, int32_t start, int32_t end) {
  std::u16string value;
  std::vector<int32_t> offsets;
  int32_t i = start;
  while (i < end) {
    int32_t after = 0;
    // A join adds neither a character nor an offset, so for ab, a join and c the value is abc and
    // the offsets jump over the join.
    if (text[i] == u'\\' && LineJoins::At(text, i, end, after)) {
      i = after;
      continue;
    }
    value += text[i];
    offsets.push_back(i);
    ++i;
  }
  // One offset more than there are characters, so the end of the value maps to the end of the
  // source range too.
  offsets.push_back(end);
  return DecodedText(std::move(value), std::move(offsets));
}

// Sample values for the message about a rule without one; words not listed get the list form.
std::u16string_view RuleExample(std::u16string_view word) {
  if (word == u"min") return u"0";
  if (word == u"max") return u"100";
  if (word == u"pattern") return u"/^[a-z]+$/";
  if (word == u"parse") return u"$value->split('x')";
  return u"[a, b]";
}

}  // namespace

// Needs pos_ at the word with a colon after it, as RuleLineAhead has checked, and steps over that
// colon untested. validate, normalize and value become child elements. The other words become
// attributes of element, so a second one of the same name is reported and not stored.
void CodeReader::ParseRule(MarkupElement* element, std::u16string_view word) {
  const TextSpan written(pos_, static_cast<int32_t>(word.size()));
  pos_ = AfterBlanks(written.End());
  ++pos_;
  SkipBlanks();
  if (word == u"validate") {
    MarkupElement* rule = Begin(element, u"validate", written.Start, written, false);
    AddExpressionAttribute(rule, u"test", ExtentMode::RuleValue);
    // The comma belongs to validate only if a message follows. Before another member it is left
    // for ParseMemberLine to report.
    if (At(pos_) == u',' && RuleValueFollowsComma(pos_)) {
      ++pos_;
      SkipTriviaLookingAhead();
      const char16_t q = At(pos_);
      const int32_t close = (q == u'\'' || q == u'"') ? Quotes::Close(t_, pos_) : -1;
      // A closed quoted message is stored as text without its quotes and line joins. Anything
      // else, an unclosed quote included, is read as an expression.
      if (close > pos_) {
        AddAttribute(rule, u"message", JoinedText(t_, pos_ + 1, close),
                     TextSpan::FromBounds(pos_ + 1, close), std::nullopt);
        pos_ = close + 1;
      } else {
        AddExpressionAttribute(rule, u"message", ExtentMode::RuleValue);
      }
    }
    Finish(rule, written.Start);
    return;
  }
  if (word == u"normalize" || word == u"value") {
    MarkupElement* rule = Begin(element, word, written.Start, written, false);
    AddExpressionAttribute(rule, u"value", ExtentMode::RuleValue);
    Finish(rule, written.Start);
    return;
  }
  auto missing = [&] {
    std::u16string m = u"Write the value of ";
    m.append(word).append(u", such as ").append(word).append(u": ").append(RuleExample(word));
    m += u'.';
    Error(TextSpan(pos_, 0), DiagnosticCodes::MissingAttribute, std::move(m));
  };
  const char16_t c = At(pos_);
  if (pos_ >= n_ || c == u'\n' || c == u'\r' || c == u';' || c == u'}') {
    missing();
    return;
  }
  // A repeated rule is reported first, but its value is still read below so that pos_ ends up
  // behind it. The value set earlier stays.
  bool duplicate = false;
  for (const auto& a : element->Attributes) {
    if (a.Name == word) duplicate = true;
  }
  if (duplicate) {
    std::u16string m;
    if (in_model_body_ && Lexicon::ModelSettingWords().Contains(word)) {
      m = u"This model already sets ";
      m.append(word).append(u".");
    } else {
      m = u"This type already has a ";
      m.append(word).append(u" rule.");
    }
    Error(written, DiagnosticCodes::MarkupSyntax, std::move(m));
  }
  TextSpan value;
  int32_t literal_end = 0;
  if (word == u"pattern" && c == u'/') {
    value = ReadRegexSpan();
  } else if (word == u"pattern" && c == u'^' && At(pos_ + 1) == u'/' &&
             TryMisplacedPatternAnchor(literal_end)) {
    std::vector<QuickFix> fixes;
    // Swapping the two characters is enough: ^/[a-z]+$/ becomes /^[a-z]+$/.
    fixes.push_back(
        QuickFix::Replace(u"Move ^ inside the opening slash", TextSpan(pos_, 2), u"/^"));
    Error(TextSpan(pos_, 2), DiagnosticCodes::MarkupSyntax,
          u"Place the ^ anchor inside the regex literal. Start the pattern with /^.",
          std::move(fixes));
    value = TextSpan::FromBounds(pos_, literal_end);
    pos_ = literal_end;
  } else if ((word == u"pattern" || word == u"min" || word == u"max") &&
             (c == u'"' || c == u'\'')) {
    const int32_t open = pos_;
    const int32_t end = SkipQuoted(open);
    // Tells whether the quote was closed, so the last character is cut only if it is the closing
    // quote. For "5" at 20, end is 23 and the value runs from 21 to 22.
    const bool closed = end > open + 1 && At(end - 1) == c && end - 1 > open;
    value = TextSpan::FromBounds(open + 1, closed ? end - 1 : end);
    pos_ = end;
  } else {
    const bool statement =
        word == u"factory" || (in_model_body_ && Lexicon::ModelSettingWords().Contains(word));
    // one_of and not may list their values without brackets, so commas have to be read as part of
    // the value. With a [ the brackets hold the list together.
    const bool commas = (word == u"one_of" || word == u"not") && c != u'[';
    const Extent e =
        ReadExpression(statement ? ExtentMode::StatementValue : ExtentMode::RuleValue, commas);
    if (e.Empty()) {
      missing();
      return;
    }
    value = e.Span();
  }
  if (!duplicate) AddRawAttribute(element, word, value, written);
}

// Tells whether the text is a regex with its ^ written before the opening slash. The regex must be
// the whole value and end in an unescaped $, so ^/ab$/ passes, while ^/ab/ and ^/ab\$/ do not.
// pos_ stays put, and literal_end is set only when the result is true.
bool CodeReader::TryMisplacedPatternAnchor(int32_t& literal_end) const {
  const int32_t slash = pos_ + 1;
  const int32_t end = Lexer::RegexEnd(t_, slash, n_, regex_misses_, scan_steps_);
  if (end <= slash + 2) return false;
  const int32_t after = AfterBlanks(end);
  const char16_t a = At(after);
  const bool ends = after >= n_ || a == u'\n' || a == u'\r' || a == u';' || a == u'}' ||
                    a == u',' || (a == u'/' && At(after + 1) == u'/');
  if (!ends) return false;
  // Flags may follow the closing slash, so it is searched for backwards from the end.
  int32_t close = end - 1;
  while (close > slash && t_[close] != u'/') --close;
  if (close <= slash + 1 || t_[close - 1] != u'$') return false;
  if (close - 2 > slash && t_[close - 2] == u'\\') return false;
  literal_end = end;
  return true;
}

// Reads a name and then, each optional, a type, a source after from, and a value, in that order,
// as in login?: string from owner.login = 'x'. With = the value is stored as default, with => as
// value. A part that is absent puts pos_ back before its blanks. mode sets how far the value
// reaches: ParseConstruct passes RuleValue, ParseMemberLine StatementValue.
void CodeReader::ParseField(MarkupElement* element, ExtentMode mode) {
  const int32_t start = pos_;
  Doc doc = TakeDoc();
  if (!NameStartAt(pos_)) {
    Error(TextSpan(pos_, 1), DiagnosticCodes::MarkupSyntax,
          DeclarationBlocks::NotAMember(BlockOf(element)));
    // Takes at least one character, so the caller's loop moves on, then skips to the end of the
    // line, a semicolon or a brace, so that one bad line gives one error.
    ++pos_;
    while (pos_ < n_ && !LineBreakAt(pos_) && t_[pos_] != u';' && t_[pos_] != u'}') ++pos_;
    return;
  }
  MarkupElement* field = Begin(element, u"field", start, TextSpan(start, 0), false);
  int32_t name_end = NameEnd(pos_, false);
  // The ? stays in the stored name, so whoever reads the attribute sees note? and not note.
  if (At(name_end) == u'?') ++name_end;
  AddRawAttribute(field, u"name", TextSpan::FromBounds(start, name_end));
  pos_ = name_end;
  int32_t saved = pos_;
  SkipBlanks();
  if (At(pos_) == u':' && At(pos_ + 1) != u':') {
    ++pos_;
    SkipBlanks();
    // A value straight after the colon becomes the default of a field without a type, and no from
    // or = is looked for after it.
    if (mode == ExtentMode::StatementValue && TypeBody::ValueAt(t_, pos_)) {
      AddExpressionAttribute(field, u"default", ExtentMode::StatementValue);
      AddDescription(field, doc, start);
      Finish(field, start);
      return;
    }
    const TextSpan type = ReadTypeSpan();
    if (type.Length == 0) {
      Error(TextSpan(pos_, 0), DiagnosticCodes::MissingAttribute,
            u"Write the field's type after ':', such as string or int[].");
    } else {
      AddRawAttribute(field, u"type", type);
    }
  } else {
    pos_ = saved;
  }
  saved = pos_;
  SkipBlanks();
  if (TryWord(u"from")) {
    SkipBlanks();
    if (At(pos_) == u'"') {
      DecodedText text;
      TextSpan span;
      ReadString(text, span);
      AddAttribute(field, u"from", std::move(text), span, std::nullopt, u'"');
    } else {
      int32_t e = pos_;
      while (e < n_ && !IsWs(t_[e]) && t_[e] != u';' && t_[e] != u'=' && t_[e] != u'}') ++e;
      if (e == pos_) {
        Error(TextSpan(pos_, 0), DiagnosticCodes::MissingAttribute,
              u"Write where to read the field after 'from', such as owner.login.");
      } else {
        AddRawAttribute(field, u"from", TextSpan::FromBounds(pos_, e));
      }
      pos_ = e;
    }
  } else {
    pos_ = saved;
  }
  saved = pos_;
  SkipBlanks();
  // The arrow is tested before the plain =, or => $a would be read as a default that starts with
  // >.
  if (At(pos_) == u'=' && At(pos_ + 1) == u'>') {
    pos_ += 2;
    AddExpressionAttribute(field, u"value", mode);
  } else if (At(pos_) == u'=') {
    ++pos_;
    AddExpressionAttribute(field, u"default", mode);
  } else {
    pos_ = saved;
  }
  AddDescription(field, doc, start);
  Finish(field, start);
}

// ParseMemberLine has already seen the parenthesis, so it is stepped over untested. The fields in
// the braces become children of construct, and a block after the ) is its body. A missing brace or
// parenthesis is reported and reading goes on.
void CodeReader::ParseConstruct(MarkupElement* element, Doc& doc) {
  const int32_t start = pos_;
  MarkupElement* construct = Begin(element, u"construct", start, std::nullopt, true);
  SkipBlanks();
  const int32_t open = pos_++;
  SkipTriviaLookingAhead();
  if (At(pos_) == u'{') {
    const int32_t brace = pos_++;
    for (;;) {
      trivia_ = construct;
      SkipTrivia(true);
      if (pos_ >= n_) {
        Error(TextSpan(brace, 1), DiagnosticCodes::UnclosedElement,
              u"This { is missing its closing }.");
        break;
      }
      const char16_t c = t_[pos_];
      if (c == u',' || c == u';') {
        ++pos_;
        continue;
      }
      if (c == u'}') {
        ++pos_;
        break;
      }
      const int32_t before = pos_;
      ParseField(construct, ExtentMode::RuleValue);
      if (pos_ == before) ++pos_;
    }
    // Comments after the braces belong to the enclosing element again, not to construct.
    trivia_ = element;
    SkipTriviaLookingAhead();
  } else {
    Error(TextSpan(pos_, 0), DiagnosticCodes::MarkupSyntax,
          u"List what a caller may pass in braces: construct({ name: string, done: bool = false "
          u"}).");
  }
  if (At(pos_) == u')') {
    ++pos_;
  } else {
    Error(TextSpan(open, 1), DiagnosticCodes::MarkupSyntax, u"This ( is missing its closing ).");
  }
  AddDescription(construct, doc, start);
  const int32_t saved = pos_;
  SkipBlanks();
  if (At(pos_) == u'{') {
    ParseBlock(construct, false);
  } else {
    // Without a body the blanks are given back, and the start tag ends where the parameter list
    // does.
    pos_ = saved;
    construct->StartTagSpan = TextSpan::FromBounds(start, pos_);
  }
  Finish(construct, start);
}

// Stores factory(label) => ... as a factory attribute with the text fn(label) => ..., so both ways
// of writing it end up in one attribute. The caller has checked that a ( follows. Without an
// arrow, or when the type already has a factory, an error is reported and nothing is stored.
void CodeReader::ParseFactoryFunction(MarkupElement* element) {
  const TextSpan written(pos_, 7);
  pos_ = AfterBlanks(pos_ + 7);
  const int32_t open = pos_;
  int32_t depth = 0;
  int32_t i = open;
  // Counts parentheses to find the one that closes the list, and stops at the line break if there
  // is none.
  for (; i < n_ && t_[i] != u'\n'; ++i) {
    if (t_[i] == u'(') ++depth;
    if (t_[i] == u')' && --depth == 0) {
      ++i;
      break;
    }
  }
  const int32_t params_end = i;
  pos_ = AfterBlanks(params_end);
  if (At(pos_) == u'=' && At(pos_ + 1) == u'>') {
    pos_ += 2;
    const Extent e = ReadExpression(ExtentMode::StatementValue);
    // Keeps the end from falling before the parameters when the expression is empty.
    const int32_t end = std::max(e.End, params_end);
    if (element->GetAttribute(u"factory")) {
      Error(written, DiagnosticCodes::MarkupSyntax, u"This type already has a factory.");
      return;
    }
    std::u16string value = u"fn";
    value.append(Text(open, end));
    // The letters fn are not in the source, so both map to open. With open at 30 and end at 50 the
    // value has 22 characters and 23 offsets: 30, 30, then 30 to 50.
    std::vector<int32_t> offsets = {open, open};
    for (int32_t k = open; k <= end; ++k) offsets.push_back(k);
    AddAttribute(element, u"factory", DecodedText(std::move(value), std::move(offsets)),
                 TextSpan::FromBounds(open, end), written);
    return;
  }
  Error(TextSpan::FromBounds(open, std::max(params_end, open + 1)), DiagnosticCodes::MarkupSyntax,
        u"Write => after factory's parameter: factory(label) => try each $label |> NumberEntry, "
        u"MultiplierEntry.");
}

// The list is read to get past it and to pass its text to the message; no attribute is added. The
// + 1 steps over the colon, which ParseMemberLine has checked.
void CodeReader::ParseRetiredVariants() {
  const TextSpan written(pos_, 8);
  pos_ = AfterBlanks(pos_ + 8) + 1;
  const Extent e = ReadExpression(ExtentMode::StatementValue);
  Error(written, DiagnosticCodes::InvalidAttributeValue,
        TypeFactory::VariantsRetired(Text(e.Start, e.End)));
}

// Looks past white space, line breaks and comments to tell a message for validate from the next
// member. A quoted string is a message; fn, or a name with a colon as in min: 1, starts a member.
// Only looks ahead, so pos_ stays at the comma.
bool CodeReader::RuleValueFollowsComma(int32_t comma) const {
  int32_t i = comma + 1;
  for (;;) {
    i = AfterWhiteSpace(i);
    if (At(i) == u'/' && At(i + 1) == u'/') {
      i = ToLineBreak(i);
      continue;
    }
    if (At(i) == u'/' && At(i + 1) == u'*') {
      const size_t close = t_.find(u"*/", i + 2);
      // An unclosed comment runs to the end of the text, which then counts as no value.
      i = close == std::u16string_view::npos ? n_ : static_cast<int32_t>(close) + 2;
      continue;
    }
    break;
  }
  if (i >= n_ || t_[i] == u';' || t_[i] == u'}') return false;
  if (WordAt(i, u"fn") && Blank(i + 2)) return false;
  if (NameStartAt(i)) {
    int32_t e = NameEnd(i, true);
    if (At(e) == u'?') ++e;
    const int32_t k = AfterBlanks(e);
    if (At(k) == u':') {
      // A name followed by :// may be the scheme of an unquoted address, which is a value and not
      // a member.
      return At(k + 1) == u'/' && At(k + 2) == u'/' && Lexer::AfterUrlScheme(t_, k + 1);
    }
  }
  return true;
}

}  // namespace Wendril::Syntax
