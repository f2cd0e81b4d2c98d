// Declarations of the code form: functions (also after override and when
// written with another language's keyword), type, model, event, enum, error,
// job, policy, listener and extend.
#include <algorithm>

#include "Wendril.Syntax/Code/CodeReader.h"
#include "Wendril.Syntax/Code/ComponentScript.h"
#include "Wendril.Syntax/Text/DiagnosticCodes.h"
#include "Wendril.Syntax/Text/TopLevel.h"

namespace Wendril::Syntax {

// Looks ahead without moving pos_. The word alone does not decide: the text after it must also
// pass StartsDeclaration, or StartsPolicy for policy and listener. StatementStartsAfter relies on
// this to end an expression above a declaration.
bool CodeReader::StartsDeclarationLine(int32_t at) const {
  const int32_t e = NameEnd(at, false);
  if (e == at) return false;
  const std::u16string_view word = Text(at, e);
  static const WordSet kWords = {u"fn",    u"job",   u"enum",   u"type",    u"model",
                                 u"error", u"event", u"extend", u"private", u"override"};
  if (kWords.Contains(word)) return StartsDeclaration(e);
  if (word == u"policy" || word == u"listener") return StartsPolicy(e);
  return false;
}

// Reads the head in a fixed order: name, type parameters, parameters, description, return type,
// then a body. A missing part is reported where it should stand and reading goes on, so the caller
// gets an element even for a broken head.
MarkupElement* CodeReader::ParseFn(MarkupElement* parent, int32_t start, Doc& doc, bool is_override,
                                   int32_t keyword_length) {
  // The word override has 8 characters: for override fn save() at 100, blanks are skipped from 108
  // and the keyword is found at 109. The element itself still starts at 100.
  const int32_t keyword = is_override ? AfterBlanks(start + 8) : start;
  MarkupElement* element = Begin(parent, u"fn", start, TextSpan(keyword, keyword_length), false);
  pos_ = keyword + keyword_length;
  SkipBlanks();
  const TextSpan name = ReadNameSpan(false);
  if (name.Length == 0) {
    Error(TextSpan(pos_, 0), DiagnosticCodes::MissingAttribute,
          u"Write the function's name: fn greet(who) { }.");
  } else {
    AddRawAttribute(element, u"name", name);
  }
  const bool in_type = parent->Name == u"type";
  if (in_type && At(pos_) == u'?') {
    AddRawAttribute(element, u"optional", TextSpan(pos_, 1));
    ++pos_;
  }
  if (is_override) {
    // The value yes is not in the source, so its three characters and its end, four offsets in
    // all, map to the start of the declaration.
    AddAttribute(element, u"override", DecodedText(u"yes", std::vector<int32_t>(4, start)),
                 TextSpan(start, 0), TextSpan(start, 0));
  }
  if (At(pos_) == u'<') {
    const int32_t lt = pos_;
    // The search for > stays on the line and stops at ( or {, so an unclosed < does not swallow
    // the parameters or the body. An empty <> adds no attribute.
    int32_t k = lt + 1;
    while (k < n_ && t_[k] != u'>' && t_[k] != u'\n' && t_[k] != u'(' && t_[k] != u'{') ++k;
    if (At(k) == u'>') {
      if (k > lt + 1) AddRawAttribute(element, u"generics", TextSpan::FromBounds(lt + 1, k));
      pos_ = k + 1;
    } else {
      Error(TextSpan(lt, 1), DiagnosticCodes::MarkupSyntax,
            u"This < starts the type parameters, and needs a > after the last of them.");
      pos_ = k;
    }
  }
  SkipBlanks();
  if (At(pos_) == u'(') {
    const int32_t open = pos_;
    pos_ = AfterWhiteSpace(open + 1);
    Extent params = ReadExpression(ExtentMode::ParameterList);
    if (At(pos_) == u')') {
      ++pos_;
    } else {
      Error(TextSpan(open, 1), DiagnosticCodes::MarkupSyntax, u"This ( is missing its closing ).");
      // Never closed: the parameters end with their line, or at a "{" that
      // opens the body on it, so that the rest of the file stays outside.
      const int32_t stop = std::min(pos_, UnclosedParametersEnd(open + 1));
      // The parameters may start after the stop. In fn f( with a on the next line, ( is at 4, the
      // line break at 5 and a at 6: stop is 5, and the max gives the empty range 6 to 6, not one
      // that runs backwards.
      params = Trimmed(params.Start, std::max(params.Start, stop));
      pos_ = stop;
    }
    if (!params.Empty()) {
      const std::u16string_view text = Text(params.Start, params.End);
      const bool surface = ComponentScript::IsRender(element) && ComponentScript::IsSurface(text);
      AddRawAttribute(element, surface ? u"surface" : u"params", params.Span());
    }
  }
  AddDescription(element, doc, keyword);
  int32_t saved = pos_;
  SkipBlanks();
  if (At(pos_) == u':' && At(pos_ + 1) != u':') {
    ++pos_;
    SkipBlanks();
    const TextSpan returns = ReadTypeSpan();
    if (returns.Length == 0) {
      Error(TextSpan(pos_, 0), DiagnosticCodes::MissingAttribute,
            u"Write the return type after ':'.");
    } else {
      AddRawAttribute(element, u"returns", returns);
    }
  } else {
    pos_ = saved;
  }
  // A function in a type may end with ; in place of a body. This path returns before a block or
  // handlers are read.
  if (in_type && PeekAfterSpaces(u';')) {
    SkipBlanks();
    AddRawAttribute(element, u"signature", TextSpan(pos_, 1));
    Finish(element, start, pos_ + 1);
    return element;
  }
  SkipBlanks();
  if (At(pos_) == u'=' && At(pos_ + 1) == u'>') {
    pos_ += 2;
    AddExpressionAttribute(element, u"value", ExtentMode::StatementValue, u"catch");
  } else {
    ParseBlock(element, false);
  }
  ParseHandlers(element, false);
  Finish(element, start);
  return element;
}

// Finds where parameters without a closing ) end: at the line break, the end of the text, or a {
// outside nested brackets. For fn f(a, b { the scan starts at 5 and returns 10, the place of the
// brace, so ParseFn keeps a, b and can still read the block.
int32_t CodeReader::UnclosedParametersEnd(int32_t from) const {
  int32_t depth = 0;
  int32_t i = from;
  while (i < n_ && !LineBreakAt(i)) {
    const char16_t c = t_[i];
    if (c == u'"' || c == u'\'') {
      i = QuotedOnLineEnd(i);
      continue;
    }
    if (c == u'(' || c == u'[') ++depth;
    // A stray closer must not take the depth below zero, or the body's { would no longer be met at
    // depth 0.
    if ((c == u')' || c == u']') && depth > 0) --depth;
    if (c == u'{' && depth == 0) break;
    ++i;
  }
  return i;
}

// The word becomes the element's name and picks the clauses: a model takes extends or with before
// the description, while a type takes with before it and extends after it. The block is optional.
MarkupElement* CodeReader::ParseType(MarkupElement* parent, int32_t start, std::u16string_view word,
                                     Doc& doc) {
  MarkupElement* element = Begin(parent, word, start, std::nullopt, true);
  SkipBlanks();
  AddRawAttribute(element, u"name", ReadNameSpan(false));
  ParseDeclarationOptions(element);
  int32_t saved = pos_;
  SkipBlanks();
  if (word == u"model") {
    const bool extends = WordAt(pos_, u"extends");
    if (extends || WordAt(pos_, u"with")) {
      // Both words fill the attribute named with, and the span of the word really written, 7 or 4
      // characters long, goes along with it.
      const TextSpan written(pos_, extends ? 7 : 4);
      pos_ = written.End();
      const Extent e = ReadExpression(ExtentMode::BlockHead);
      if (e.Empty()) {
        Error(TextSpan(pos_, 0), DiagnosticCodes::MissingAttribute,
              u"Name the models or mixins to extend.");
      } else {
        AddRawAttribute(element, u"with", e.Span(), written);
      }
    } else {
      pos_ = saved;
    }
  } else if (WordAt(pos_, u"with")) {
    const TextSpan written(pos_, 4);
    pos_ += 4;
    SkipBlanks();
    if (At(pos_) == u'[') {
      const int32_t open = pos_;
      const int32_t close = TopLevel::MatchingClose(t_, open, false);
      Extent inside;
      if (close < 0) {
        Error(TextSpan(open, 1), DiagnosticCodes::UnclosedElement,
              u"This [ is missing its closing ].");
        // An unclosed list is cut at the end of its line, so the declarations below it stay
        // outside.
        int32_t e = open + 1;
        while (e < n_ && t_[e] != u'\n') ++e;
        inside = Trimmed(open + 1, e);
        pos_ = e;
      } else {
        inside = Trimmed(open + 1, close);
        pos_ = close + 1;
      }
      AddRawAttribute(element, u"with", inside.Span(), written);
    } else {
      const TextSpan type = ReadTypeSpan();
      if (type.Length == 0) {
        Error(TextSpan(pos_, 0), DiagnosticCodes::MissingAttribute,
              u"Write the types to build on after 'with', such as with [User, Auditable] or with "
              u"[int].");
      } else {
        AddRawAttribute(element, u"with", type, written);
      }
    }
  } else {
    pos_ = saved;
  }
  AddDescription(element, doc, start);
  if (word == u"type") {
    ParseExtends(element, u"Write a type whose signature this type implements.");
  }
  saved = pos_;
  SkipBlanks();
  if (At(pos_) == u'{') {
    // Saved and restored because declarations can nest: a type inside a model turns the flag off
    // for its own body, and the rest of the model needs it on again.
    const bool saved_model = in_model_body_;
    in_model_body_ = word == u"model";
    ParseBlock(element, true);
    in_model_body_ = saved_model;
  } else {
    // The blanks after the head are given back first, so the start tag leaves them out.
    pos_ = saved;
    element->StartTagSpan = TextSpan::FromBounds(start, pos_);
  }
  ParseHandlers(element, false);
  Finish(element, start);
  return element;
}

// An absent clause is no error: the position returns to before the blanks, which matters because
// ParseError takes pos_ as the end of the head right after this call. Once extends is written, a
// name must follow.
void CodeReader::ParseExtends(MarkupElement* element, std::u16string_view missing) {
  const int32_t saved = pos_;
  SkipBlanks();
  if (!WordAt(pos_, u"extends")) {
    pos_ = saved;
    return;
  }
  const TextSpan written(pos_, 7);
  pos_ += 7;
  SkipBlanks();
  const TextSpan name = ReadNameSpan(true);
  if (name.Length == 0) {
    Error(TextSpan(pos_, 0), DiagnosticCodes::MissingAttribute, std::u16string(missing));
  } else {
    AddRawAttribute(element, u"extends", name, written);
  }
}

// Keeps the values as one raw piece of text and reads no block. For enum S { a, b } the braces are
// at 7 and 14: the content is 8 to 14, the values are 9 to 13, and reading resumes at 15.
MarkupElement* CodeReader::ParseEnum(MarkupElement* parent, int32_t start, Doc& doc) {
  MarkupElement* element = Begin(parent, u"enum", start, std::nullopt, true);
  SkipBlanks();
  AddRawAttribute(element, u"name", ReadNameSpan(false));
  AddDescription(element, doc, start);
  SkipBlanks();
  element->StartTagSpan = TextSpan::FromBounds(start, pos_);
  if (At(pos_) == u'{') {
    const int32_t open = pos_;
    const size_t close = t_.find(u'}', open + 1);
    int32_t end;
    if (close == std::u16string_view::npos) {
      Error(TextSpan(open, 1), DiagnosticCodes::UnclosedElement,
            u"This { is missing its closing }.");
      end = n_;
      pos_ = n_;
    } else {
      end = static_cast<int32_t>(close);
      pos_ = end + 1;
    }
    AddRawAttribute(element, u"values", Trimmed(open + 1, end).Span());
    element->ContentSpan = TextSpan::FromBounds(open + 1, end);
  } else {
    Error(TextSpan(pos_, 0), DiagnosticCodes::MarkupSyntax,
          u"Write the values in braces: enum Size { small, medium, large }.");
  }
  Finish(element, start);
  return element;
}

// Unlike ParseType, this reads no handlers after the block, and extends comes after the
// description.
MarkupElement* CodeReader::ParseError(MarkupElement* parent, int32_t start, Doc& doc) {
  MarkupElement* element = Begin(parent, u"error", start, std::nullopt, true);
  SkipBlanks();
  AddRawAttribute(element, u"name", ReadNameSpan(false));
  ParseDeclarationOptions(element);
  AddDescription(element, doc, start);
  ParseExtends(element, u"Write the error type it extends after 'extends', such as Validation.");
  const int32_t head_end = pos_;
  SkipBlanks();
  if (At(pos_) == u'{') {
    ParseBlock(element, true);
  } else {
    pos_ = head_end;
    element->StartTagSpan = TextSpan::FromBounds(start, pos_);
  }
  Finish(element, start);
  return element;
}

MarkupElement* CodeReader::ParseJob(MarkupElement* parent, int32_t start, Doc& doc) {
  MarkupElement* element = Begin(parent, u"job", start, std::nullopt, true);
  SkipBlanks();
  AddRawAttribute(element, u"name", ReadNameSpan(false));
  ParseDeclarationOptions(element);
  AddDescription(element, doc, start);
  const int32_t head_end = pos_;
  SkipBlanks();
  if (At(pos_) == u'{') {
    ParseBlock(element, true);
  } else {
    pos_ = head_end;
    element->StartTagSpan = TextSpan::FromBounds(start, pos_);
  }
  Finish(element, start);
  return element;
}

// The result of TryWord is ignored, so policy for Post and policy Post give the same for
// attribute. The block is read without first testing for a {, unlike in ParseJob.
void CodeReader::ParsePolicy(MarkupElement* parent, int32_t start, std::u16string_view word,
                             Doc& doc) {
  MarkupElement* element = Begin(parent, word, start, std::nullopt, true);
  SkipBlanks();
  TryWord(u"for");
  SkipBlanks();
  AddRawAttribute(element, u"for", ReadNameSpan(false));
  AddDescription(element, doc, start);
  ParseBlock(element, false);
  Finish(element, start);
}

// The name that follows is stored in the attribute type, where the other declarations use name.
void CodeReader::ParseExtend(MarkupElement* parent, int32_t start, Doc& doc) {
  MarkupElement* element = Begin(parent, u"extend", start, std::nullopt, true);
  SkipBlanks();
  AddRawAttribute(element, u"type", ReadNameSpan(false));
  AddDescription(element, doc, start);
  ParseBlock(element, false);
  Finish(element, start);
}

}  // namespace Wendril::Syntax
