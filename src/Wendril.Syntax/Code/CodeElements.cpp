// Elements written with arguments, name(attribute: value, ...) "text" { },
// and the argument-list reader that echo, catch and declaration options share.
#include <set>

#include "Wendril.Syntax/Code/CodeReader.h"
#include "Wendril.Syntax/Grammar/Lexicon.h"
#include "Wendril.Syntax/Metadata/CodeArguments.h"
#include "Wendril.Syntax/Text/DiagnosticCodes.h"

namespace Wendril::Syntax {

namespace {

// The names of an element's attributes, for the duplicate check of a long
// argument list: a few are compared one by one, more are kept in an ordered
// set (no hash that chosen names could make collide) that catches up with the
// attributes added since the last question.
class AttributeNames {
 public:
  // Answers for one element whose attributes only grow at the end. Up to 8 are compared in turn;
  // at the first question with 9, all 9 names enter the set, and with 10 just the tenth is added.
  // Using one object for two elements would mix their names.
  bool Has(const MarkupElement& element, const std::u16string& name) {
    const auto& attributes = element.Attributes;
    if (attributes.size() <= kScanned) {
      for (const auto& a : attributes) {
        if (a.Name == name) return true;
      }
      return false;
    }
    for (; indexed_ < attributes.size(); ++indexed_) names_.insert(attributes[indexed_].Name);
    return names_.contains(name);
  }

 private:
  // Short lists, the usual case, need no set.
  static constexpr size_t kScanned = 8;
  std::set<std::u16string, std::less<>> names_;
  size_t indexed_ = 0;
};

}  // namespace

// Reads the name, argument list, text and block in that order; all but the name are optional. The
// ( must touch the name, while blanks may stand before the text and the block.
void CodeReader::ParseGenericElement(MarkupElement* parent, int32_t start) {
  pos_ = start;
  const TextSpan written = ReadNameSpan(true);
  std::u16string_view name = Text(written.Start, written.End());
  TextSpan keyword = written;
  // The prefix has 8 characters. For Wendril.card at 40 the mistake is reported, yet reading goes
  // on with card as the name and 48 to 52 as its keyword, so the element is still built.
  if (name.size() > 8 && name.starts_with(u"Wendril.")) {
    const std::u16string_view rest = name.substr(8);
    std::u16string m = u"Write ";
    m.append(rest).append(u", not ").append(name);
    m += u": a package is named only in an import at the top of the file (import Wendril...), "
         u"never on a statement.";
    std::vector<QuickFix> fixes;
    fixes.push_back(
        QuickFix::Replace(u"Write " + std::u16string(rest), TextSpan(written.Start, 8), u""));
    Error(written, DiagnosticCodes::MarkupSyntax, std::move(m), std::move(fixes));
    name = rest;
    keyword = TextSpan::FromBounds(written.Start + 8, written.End());
  }
  MarkupElement* element = Begin(parent, name, start, keyword, false);
  if (At(pos_) == u'(') ParseAttributeList(element);
  element->StartTagSpan = TextSpan::FromBounds(start, pos_);
  const int32_t saved = pos_;
  SkipBlanks();
  bool has_text = false;
  TextSpan text_span;
  if (AtText()) {
    DecodedText text;
    ReadText(text, text_span);
    AddText(element, std::move(text), text_span);
    element->ContentSpan = text_span;
    has_text = true;
    SkipBlanks();
  }
  if (At(pos_) == u'{') {
    // With text before the block, the content runs from the text to the end of the block,
    // replacing the span set for the text alone.
    const int32_t content_start = has_text ? text_span.Start : pos_;
    ParseBlock(element, false);
    element->ContentSpan = TextSpan::FromBounds(content_start, pos_);
  } else if (!has_text) {
    pos_ = saved;
  } else {
    pos_ = text_span.End();
  }
  Finish(element, start);
}

// Tells a named argument from an expression that begins with a name, consuming nothing. a = 1
// counts as named, but a == 1 and a => a do not, and neither does a name alone.
bool CodeReader::StartsNamedArgument(int32_t at) const {
  const int32_t e = NameEnd(at, true);
  if (e == at) return false;
  const int32_t k = AfterBlanks(e);
  if (At(k) == u':') return true;
  return At(k) == u'=' && At(k + 1) != u'=' && At(k + 1) != u'>';
}

// Expects pos_ on the ( and leaves it after the ), or at the end of the text when there is none.
// trivia_ is cleared meanwhile, so every way out of the loop must reach the line that restores it.
void CodeReader::ParseAttributeList(MarkupElement* element) {
  const int32_t open = pos_++;
  MarkupElement* saved_target = trivia_;
  trivia_ = nullptr;
  bool first = true;
  bool nothing = true;
  const std::optional<std::u16string> positional = CodeArguments::Positional(element->Name);
  AttributeNames names;
  for (;;) {
    SkipTrivia(true);
    if (pos_ >= n_) {
      Error(TextSpan(open, 1), DiagnosticCodes::MarkupSyntax, u"This ( is missing its closing ).");
      break;
    }
    const char16_t c = t_[pos_];
    if (c == u')') {
      ++pos_;
      break;
    }
    if (c == u',') {
      if (nothing) {
        std::vector<QuickFix> fixes;
        fixes.push_back(QuickFix::Replace(u"Remove the comma", TextSpan(pos_, 1), u""));
        Error(TextSpan(pos_, 1), DiagnosticCodes::MarkupSyntax,
              u"Nothing comes before this comma. Remove it: each comma follows an item.",
              std::move(fixes));
      }
      // Blanks do not cross a line break, so a comma with the ) on the next line passes, while one
      // with the ) on its own line is reported.
      const int32_t k = AfterBlanks(pos_ + 1);
      if (At(k) == u')') {
        std::vector<QuickFix> fixes;
        fixes.push_back(QuickFix::Replace(u"Remove the comma", TextSpan::FromBounds(pos_, k), u""));
        Error(TextSpan(pos_, 1), DiagnosticCodes::MarkupSyntax,
              u"Nothing follows this comma. Remove it: a trailing comma only goes after the last "
              u"item of a list written one per line.",
              std::move(fixes));
      }
      ++pos_;
      nothing = true;
      continue;
    }
    bool read = false;
    // Only the first item can be a bare value, and a lone name there is read as that value, not as
    // a flag. A leading comma does not use up this chance, as first changes only after an item.
    if (first && positional && !StartsNamedArgument(pos_)) {
      const Extent e = ReadExpression(ExtentMode::Argument);
      if (!e.Empty()) {
        MarkupAttribute& a = AddRawAttribute(element, *positional, e.Span());
        a.IsArgument = true;
        read = true;
      }
    }
    if (!read && NameStartAt(pos_)) {
      const TextSpan ns = ReadNameSpan(true);
      const std::u16string name(Text(ns.Start, ns.End()));
      if (first && positional && name == *positional) {
        int32_t j = ns.End();
        while (At(j) == u' ' || At(j) == u'\t' || At(j) == u':') ++j;
        std::u16string m = element->Name + u" takes the " + name + u" first, without its name: " +
                           element->Name + u"($total, equals: 3).";
        Spelling(TextSpan::FromBounds(ns.Start, j), std::move(m), u"Remove " + name + u":", u"");
      }
      // Attributes set before the list count too, such as the name added by ParseType. A repeated
      // one is reported but still added.
      if (names.Has(*element, name)) {
        Error(ns, DiagnosticCodes::DuplicateAttribute, name + u" is given twice.");
      }
      const int32_t k = AfterBlanks(pos_);
      if (At(k) == u':' || At(k) == u'=') {
        // An = is reported but read like a colon. In a = 1 the span to change is 1 to 4, which
        // gives a: 1.
        if (At(k) == u'=') {
          const int32_t j = AfterBlanks(k + 1);
          Spelling(
              TextSpan::FromBounds(ns.End(), j),
              u"Write " + name + u": value. An argument's name and value are joined by a colon.",
              u"Change to :", u": ");
        }
        pos_ = k + 1;
        SkipTrivia(true);
        if (At(pos_) == u'"') {
          DecodedText text;
          TextSpan span;
          ReadString(text, span);
          MarkupAttribute& a = AddAttribute(element, name, std::move(text),
                                            TextSpan::FromBounds(ns.Start, span.End()), ns, u'"');
          a.IsArgument = true;
        } else {
          // List mode lets an unclosed [ end early: in x: [a, b, y: [c] the first value stops at
          // the comma before y, because a name and a colon follow it.
          const bool list = element->Name == u"model" && At(pos_) == u'[' &&
                            Lexicon::ModelSettingWords().Contains(name);
          const Extent e = ReadExpression(ExtentMode::Argument, false, list);
          if (e.Empty()) {
            Error(ns, DiagnosticCodes::InvalidAttribute,
                  u"Write a value for " + name + u", or remove the colon if " + name +
                      u" is a flag.");
            MarkupAttribute& a = AddAttribute(element, name, DecodedText::View(u"", pos_),
                                              TextSpan::FromBounds(ns.Start, pos_), ns);
            a.IsArgument = true;
          } else {
            MarkupAttribute& a =
                AddAttribute(element, name, DecodedText::View(Text(e.Start, e.End), e.Start),
                             TextSpan::FromBounds(ns.Start, e.End), ns);
            a.IsArgument = true;
          }
        }
      } else {
        // A flag has no written value, so all four offsets of yes, its end included, point at the
        // flag's name.
        std::vector<int32_t> offsets(4, ns.Start);
        AddAttribute(element, name, DecodedText(u"yes", std::move(offsets)), ns, ns);
      }
      read = true;
    }
    if (!read) {
      std::u16string m = u"Expected an argument's name, such as into: name, not '";
      m += t_[pos_];
      m += u"'.";
      Error(TextSpan(pos_, 1), DiagnosticCodes::InvalidAttribute, std::move(m));
      // At least one character must be passed, or the loop would stand still. The rest of the bad
      // item is skipped with it, so it is not reported character by character.
      ++pos_;
      while (pos_ < n_ && !LineBreakAt(pos_) && t_[pos_] != u')' && t_[pos_] != u',') ++pos_;
    }
    first = false;
    nothing = false;
  }
  trivia_ = saved_target;
}

// Here blanks may stand before the (, unlike in ParseGenericElement. Without a list they are given
// back to the caller.
void CodeReader::ParseDeclarationOptions(MarkupElement* element) {
  const int32_t saved = pos_;
  SkipBlanks();
  if (At(pos_) == u'(') {
    ParseAttributeList(element);
  } else {
    pos_ = saved;
  }
}

}  // namespace Wendril::Syntax
