/*
 * Builds and protects the shapes that inference works with and turns them into text. Shapes shared
 * between analyses are created once and frozen through their read-only tables, while others are
 * filled in and can be made to read as another shape. Display gives the one-line text that the
 * other printers start from: Pretty breaks long maps over several lines, and Brief shortens them
 * to field names. Nested lists, sets and maps are followed only to fixed limits, because a shape
 * can contain itself.
 */
#include "Wendril.Language/Analysis/TypeShape.h"

#include <stdexcept>

#include "Wendril.Language/Analysis/AnalysisArena.h"
#include "Wendril.Syntax/Text/CharClass.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

namespace {

constexpr char16_t kEllipsis[] = u"\u2026";

bool IsMapWithFields(const TypeShape& shape) {
  return shape.Type() == u"map"sv && !shape.Fields.empty();
}

}  // namespace

// The "?" is added once, so a written "number?" on an optional field stays as it is. A field with
// no known type gives no value rather than a lone "?".
std::optional<std::u16string> FieldInfo::ValueType() const {
  std::optional<std::u16string> text = WrittenType ? WrittenType : InferredType(Shape);
  if (Optional && text && !text->ends_with(u'?')) *text += u'?';
  return text;
}

std::optional<std::u16string> FieldInfo::InferredType(const TypeShape* shape) {
  // Lists of lists are counted, not recursed into, so a list of itself stops
  // at the depth limit with its type word.
  int lists = 0;
  while (shape && !shape->IsVague() && shape->Type() == u"list"sv && shape->Element() &&
         !shape->Element()->IsVague() && lists < TypeShape::kMaxDepth) {
    shape = shape->Element();
    ++lists;
  }
  // The loop stops before a vague item, so a list of lists of any ends at the inner list and reads
  // "list[]". Only a shape that is vague from the start gives no value.
  if (!shape || shape->IsVague()) return std::nullopt;
  std::u16string text = shape->Name ? *shape->Name : shape->Type();
  for (int i = 0; i < lists; ++i) text += u"[]";
  return text;
}

// Out of line, as Symbol's: g++ 12 warns of an uninitialised string when it inlines into an arena.
TypeShape::TypeShape(std::u16string_view type) : type_(type) {}

TypeShape::TypeShape(std::u16string type, bool frozen) : type_(std::move(type)) {
  // The read-only Fields table also serves as the frozen mark: IsFrozen asks that table and
  // nothing else.
  if (frozen) {
    Fields.MakeReadOnly();
    Methods.MakeReadOnly();
    Scopes.MakeReadOnly();
  }
}

constinit const ShapeDetails TypeShape::kNoDetails{};

ShapeDetails& TypeShape::Edit() { return details_.Edit(); }

TypeShape::FrozenShapes TypeShape::MakeFrozen() {
  auto* text = new TypeShape(u"string", true);
  text->PlainText = true;
  // The five plain shapes must stay in the order of the Plain enum, because Shared uses the enum
  // value as the index.
  return {new TypeShape(u"any", true),
          new TypeShape(u"any", true),
          {new TypeShape(u"number", true), new TypeShape(u"bool", true),
           new TypeShape(u"null", true), new TypeShape(u"string", true), text}};
}

TypeShape* TypeShape::CopyInto(AnalysisArena& arena) const {
  // The copy constructor is deleted, so the copy is first made in the arena and then assigned,
  // which brings over the tables, flags and details.
  TypeShape* copy = arena.New<TypeShape>(type_);
  *copy = *this;
  return copy;
}

void TypeShape::SetElement(TypeShape* element) {
  if (IsFrozen()) throw std::logic_error(kFrozenShape);
  element_ = element;
}

Syntax::ReceiverFacts TypeShape::Facts() const {
  Syntax::ReceiverFacts facts;
  if (Keyword() && *Keyword() == u"record"sv) facts.DeclaredType = u"record";
  // True for any shape that is neither declared nor plain text, whatever its type word.
  facts.ReadsAsNumber = !Declared && !PlainText;
  return facts;
}

// Takes over the type word, display text and item of the other shape, but leaves the name, fields
// and methods as they were. A known type counts as declared afterwards, even if the other shape
// wasn't.
void TypeShape::ReadAs(const TypeShape* other, TypeShape* source) {
  if (IsFrozen()) throw std::logic_error(kFrozenShape);
  type_ = other ? other->type_ : u"any";
  // Nothing to keep is written without making the details.
  const std::optional<std::u16string>& display = other ? other->DisplayText() : std::nullopt;
  // Details made earlier must be written even when there is nothing new, or the old source and
  // display text would remain.
  if (source || display || details_.Made()) {
    ShapeDetails& details = Edit();
    details.ReadFrom = source;
    details.DisplayText = display;
  }
  element_ = other ? other->element_ : nullptr;
  Declared = other && other->type_ != u"any"sv;
}

// A name wins over a display text, and both win over the structure. Depth grows with every list,
// set or map entered, so the depth limit also ends a shape that contains itself.
std::u16string TypeShape::Display(int depth) const {
  if (Name) {
    if (type_ == u"type"sv)
      return (Keyword() && *Keyword() == u"model"sv ? u"model " : u"type ") + *Name;
    if (type_ == u"query"sv) return u"query of " + *Name;
    return *Name;
  }
  if (DisplayText()) return *DisplayText();
  if (depth >= kMaxDepth) return type_;
  if (type_ == u"list"sv) {
    if (!element_ || element_->type_ == u"any"sv) return u"list";
    return ListOf(element_->Display(depth + 1));
  }
  if (type_ == u"set"sv) {
    if (!element_ || element_->type_ == u"any"sv) return u"set";
    return u"set(of: " + element_->Display(depth + 1) + u")";
  }
  if (IsMapWithFields(*this)) {
    // Fields are spelled out for the outer map and one level inside it; a map deeper than that is
    // shortened. A list around a map uses up one of these levels.
    if (depth > 1) return std::u16string(u"{ ") + kEllipsis + u" }";
    std::u16string out = u"{ ";
    std::size_t shown = 0;
    for (const auto& entry : Fields) {
      if (shown == 6) break;
      if (shown) out += u", ";
      out += KeyText(entry.Name) + u": ";
      out += entry.Value.Shape ? entry.Value.Shape->Display(depth + 1) : u"any";
      ++shown;
    }
    if (Fields.size() > 6) out += std::u16string(u", ") + kEllipsis;
    return out + u" }";
  }
  return type_;
}

bool TypeShape::SameDisplay(const TypeShape& a, const TypeShape& b) {
  // What Display gives at depth 0 without a name, a display text, an item or fields.
  auto bare = [](const TypeShape& shape) {
    return !shape.Name && !shape.DisplayText() && shape.type_ != u"list"sv &&
           shape.type_ != u"set"sv && !IsMapWithFields(shape);
  };
  // If only one shape is bare, the texts must still be compared: a shape with the display text
  // "number" matches a bare number.
  if (bare(a) && bare(b)) return a.type_ == b.type_;
  return a.Display(0) == b.Display(0);
}

// Quotes a key that can't be written as an identifier: total stays as it is, 2nd becomes '2nd',
// and an empty name becomes ''. Backslashes and quotes inside are escaped, so it's turns into
// 'it\'s'.
std::u16string TypeShape::KeyText(std::u16string_view name) {
  bool plain = !name.empty() && (Syntax::CharClass::IsLetter(name[0]) || name[0] == u'_');
  for (std::size_t i = 0; plain && i < name.size(); ++i) {
    plain = Syntax::CharClass::IsIdentifierChar(name[i]);
  }
  if (plain) return std::u16string(name);
  std::u16string out = u"'";
  for (char16_t c : name) {
    if (c == u'\\') {
      out += u"\\\\";
    } else if (c == u'\'') {
      out += u"\\'";
    } else {
      out += c;
    }
  }
  return out + u"'";
}

std::u16string TypeShape::ListOf(std::u16string_view item) {
  // Parentheses keep the brackets from seeming to belong to the last word: "query of Order"
  // becomes "(query of Order)[]". A map's braces already mark where it ends, so it needs none.
  if (item.find(u' ') == std::u16string_view::npos || item.starts_with(u'{')) {
    return std::u16string(item) + u"[]";
  }
  return u"(" + std::u16string(item) + u")[]";
}

std::u16string TypeShape::Pretty(std::u16string_view indent, int depth) const {
  std::u16string line = Display(0);
  if (type_ == u"list"sv && element_ && !Name && depth < 3) {
    std::u16string inner = element_->Pretty(indent, depth + 1);
    // The list is broken over lines only if its item was; otherwise the one-line text is used. A
    // broken item starts with a brace, so ListOf adds no parentheses.
    return inner.find(u'\n') != std::u16string::npos ? ListOf(inner) : line;
  }
  // Maps of up to 48 characters, named shapes and anything three levels down stay on one line.
  if (line.size() <= 48 || depth >= 3 || Name || !IsMapWithFields(*this)) return line;
  std::u16string inner_indent = std::u16string(indent) + u"  ";
  std::u16string out = u"{\n";
  std::size_t shown = 0;
  for (const auto& entry : Fields) {
    if (shown == 24) break;
    if (shown) out += u",\n";
    out += inner_indent + KeyText(entry.Name) + u": ";
    out += entry.Value.Shape ? entry.Value.Shape->Pretty(inner_indent, depth + 1) : u"any";
    ++shown;
  }
  if (Fields.size() > 24) out += u",\n" + inner_indent + kEllipsis;
  return out + u"\n" + std::u16string(indent) + u"}";
}

std::u16string TypeShape::Brief(int width) const {
  // The list case steps into the element; a list of itself stops at the
  // depth limit with its one-line text.
  const TypeShape* shape = this;
  int lists = 0;
  while (true) {
    std::u16string line = shape->Display(0);
    // The cast keeps the comparison signed, because the width loses 2 for each "[]" to be put back
    // and can drop below zero.
    if (width >= static_cast<int>(line.size())) return WrapLists(line, lists);
    if (shape->type_ == u"list"sv && shape->element_ && lists < kMaxDepth) {
      shape = shape->element_;
      width -= 2;
      ++lists;
      continue;
    }
    if (!IsMapWithFields(*shape)) return WrapLists(line, lists);
    // The 4 stands for the braces and their spaces, and each name costs 2 more for its separator.
    // For fields id, name and total at width 14, id brings it to 8 and name to 14, total no longer
    // fits, and the result is "{ id, name, … }".
    int used = 4;
    std::u16string names;
    std::size_t taken = 0;
    for (const auto& entry : shape->Fields) {
      // The first name is taken even when it is too wide, so the braces aren't left empty. The
      // width is therefore a guide and not a hard limit.
      if (taken > 0 && width < used + static_cast<int>(entry.Name.size()) + 2) break;
      if (taken) names += u", ";
      std::u16string key = KeyText(entry.Name);
      names += key;
      used += static_cast<int>(key.size()) + 2;
      ++taken;
    }
    std::u16string out = u"{ " + names;
    if (taken < shape->Fields.size()) out += std::u16string(u", ") + kEllipsis;
    return WrapLists(out + u" }", lists);
  }
}

std::u16string TypeShape::WrapLists(std::u16string text, int lists) {
  for (int i = 0; i < lists; ++i) text = ListOf(text);
  return text;
}

}  // namespace Wendril::Language
