/*
 * Turns the text of a type into a tree of TypeShape nodes made through the analysis. Parse first
 * asks the TypeText reader and builds straight from its answer when that is a plain word with only
 * `[]` after it; other text goes to ReadType, which calls itself for field and element types. The
 * helpers share one position, passed by reference, that moves forward as units are consumed. A
 * null from a nested type is passed up by each level, so the caller gets a whole shape or none.
 */
#include "Wendril.Language/Analysis/ShapeText.h"

#include <unicode/uchar.h>

#include "Wendril.Language/Analysis/DocumentAnalysis.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/TypeText.h"

namespace Wendril::Language {

namespace {

// Judges one UTF-16 unit at a time, so half of a surrogate pair is not a word character and a
// letter outside the basic plane ends the word.
bool IsWordChar(char16_t c) {
  if (c == u'_' || (c >= u'0' && c <= u'9')) return true;
  switch (u_charType(c)) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_DECIMAL_DIGIT_NUMBER:
      return true;
    default:
      return false;
  }
}

void SkipSpace(std::u16string_view text, std::size_t& position) {
  while (position < text.size() && u_isUWhiteSpace(text[position])) ++position;
}

TypeShape* WrapList(DocumentAnalysis& analysis, TypeShape* shape) {
  TypeShape* list = analysis.New<TypeShape>(u"list");
  list->SetElement(shape);
  return list;
}

TypeShape* ReadType(DocumentAnalysis& analysis, std::u16string_view text, std::size_t& position,
                    int depth) {
  // Parse starts at depth 0, so a type inside 64 enclosing ones is still read and one inside 65
  // gives null.
  if (depth > ShapeText::kMaxDepth) return nullptr;
  SkipSpace(text, position);
  if (position >= text.size()) return nullptr;
  TypeShape* shape = nullptr;
  if (text[position] == u'{') {
    ++position;
    shape = analysis.New<TypeShape>(u"map");
    while (true) {
      SkipSpace(text, position);
      if (position >= text.size()) return nullptr;
      if (text[position] == u'}') {
        ++position;
        break;
      }
      std::u16string name = ShapeText::ReadWord(text, position);
      SkipSpace(text, position);
      if (name.empty() || position >= text.size() || text[position] != u':') return nullptr;
      ++position;
      TypeShape* field = ReadType(analysis, text, position, depth + 1);
      if (!field) return nullptr;
      shape->Fields.Add(name, FieldInfo(name, field));
      SkipSpace(text, position);
      // A comma may also follow the last field: in `{ a: int, }` the next turn of the loop meets
      // the closing brace.
      if (position < text.size() && text[position] == u',') {
        ++position;
        SkipSpace(text, position);
      }
    }
  } else {
    std::u16string word = ShapeText::ReadWord(text, position);
    if (word.empty()) return nullptr;
    // Looks past spaces on a copy of the position: `list <int>` is read as a list with an element,
    // while a bare `list` goes to Named as a word like another.
    std::size_t after = position;
    SkipSpace(text, after);
    if (word == u"list" && after < text.size() && text[after] == u'<') {
      position = after + 1;
      TypeShape* element = ReadType(analysis, text, position, depth + 1);
      if (!element) return nullptr;
      SkipSpace(text, position);
      if (position >= text.size() || text[position] != u'>') return nullptr;
      ++position;
      shape = WrapList(analysis, element);
    } else {
      shape = ShapeText::Named(analysis, word);
    }
  }
  SkipSpace(text, position);
  // The mark is consumed and leaves no trace in the shape: `int?` gives the same shape as `int`.
  if (position < text.size() && text[position] == u'?') ++position;
  // Each pair wraps the shape so far, so `int[][]` becomes a list of lists of number. This is a
  // loop, so suffixes do not count towards the depth limit.
  while (position + 1 < text.size() && text[position] == u'[' && text[position + 1] == u']') {
    position += 2;
    shape = WrapList(analysis, shape);
  }
  return shape;
}

}  // namespace

// Gives an empty string and leaves the position alone when no word starts there; ReadType takes
// that as a failure.
std::u16string ShapeText::ReadWord(std::u16string_view text, std::size_t& position) {
  const std::size_t start = position;
  while (position < text.size() && IsWordChar(text[position])) ++position;
  return std::u16string(text.substr(start, position - start));
}

TypeShape* ShapeText::Named(DocumentAnalysis& analysis, std::u16string_view word) {
  if (word == u"int" || word == u"float") return analysis.New<TypeShape>(u"number");
  return analysis.New<TypeShape>(std::u16string(word));
}

TypeShape* ShapeText::Parse(DocumentAnalysis& analysis, std::optional<std::u16string_view> text) {
  if (!text) return nullptr;
  std::size_t start = 0;
  SkipSpace(*text, start);
  if (start >= text->size()) return nullptr;
  if (std::optional<Syntax::TypeText> read = Syntax::TypeText::Read(*text)) {
    // A head with a dot is not plain: the reader below then stops at the dot, short of the end,
    // and the answer is null.
    bool plain = !read->IsGroup() && !read->Head.empty() &&
                 (Syntax::CharClass::IsLetter(read->Head[0]) || read->Head[0] == u'_') &&
                 read->Head.find(u'.') == std::u16string::npos;
    for (const std::u16string& suffix : read->Suffixes) plain = plain && suffix == u"[]";
    if (plain) {
      TypeShape* shape = Named(analysis, read->Head);
      for (std::size_t i = 0; i < read->Suffixes.size(); ++i) shape = WrapList(analysis, shape);
      return shape;
    }
  }
  std::size_t position = 0;
  TypeShape* shape = ReadType(analysis, *text, position, 0);
  SkipSpace(*text, position);
  // A shape counts only when nothing but space follows it; text left over makes the whole answer
  // null.
  return shape && position == text->size() ? shape : nullptr;
}

}  // namespace Wendril::Language
