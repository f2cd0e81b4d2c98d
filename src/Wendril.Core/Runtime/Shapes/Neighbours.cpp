/*
 * Lets a refined value find the one before or after it in the list it was read into. Link gives
 * the list's refined values an index and a shared vector of unplaced values; Read steps from that
 * index and returns the neighbour placed in its turn, so reads can be chained. A value that Link
 * has not placed makes Read throw. Guard decides, by the root of the receiver's type, whether the
 * reading code may ask at all. A text scan finds leading-dot reads in markup, and the rest words
 * the messages.
 */
#include "Wendril.Core/Runtime/Shapes/Neighbours.h"

#include <memory>
#include <vector>

#include "Wendril.Core/Runtime/Types/RefinedType.h"
#include "Wendril.Core/Runtime/Types/RefinedTypeValue.h"
#include "Wendril.Core/Runtime/Types/TypeContext.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Markup/MarkupNode.h"
#include "Wendril.Syntax/Text/CharClass.h"

namespace Wendril::Core {

namespace {

bool IsWordChar(char16_t c) {
  return Syntax::CharClass::IsLetter(c) || (c >= u'0' && c <= u'9') || c == u'_';
}

// The first leading-dot neighbour in the text: its name, or none.
std::optional<std::u16string> FirstMention(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'.') continue;
    if (i > 0) {
      char16_t before = text[i - 1];
      // A dot right after a word, a closing bracket or a quote reads a member of that value:
      // $a.ahead is passed over, while the dot in "x + .ahead" follows a space and counts.
      if (IsWordChar(before) || before == u'$' || before == u')' || before == u']' ||
          before == u'}' || before == u'\'' || before == u'"' || before == u'`')
        continue;
    }
    for (std::u16string_view word : {u"ahead", u"behind"}) {
      // i + 1 is at most the text's size, where substr gives an empty view instead of throwing, so
      // a dot at the very end just fails to match.
      if (text.substr(i + 1, word.size()) != word) continue;
      std::size_t end = i + 1 + word.size();
      // Keeps a longer name such as .aheadOf from counting as .ahead.
      if (end < text.size() && IsWordChar(text[end])) continue;
      return std::u16string(word);
    }
  }
  return std::nullopt;
}

// Gathers attribute values, then children depth first, then function blocks; that order decides
// which mention FirstRead calls first. The newline after each piece keeps a dot ending one text
// from joining a word that starts the next, and a word ending one from hiding a leading dot in the
// next.
void Texts(const Syntax::MarkupElement& element, std::u16string& out) {
  for (const Syntax::MarkupAttribute& attribute : element.Attributes) {
    if (const std::u16string_view* value = attribute.ValueText()) {
      out += *value;
      out += u'\n';
    }
  }
  for (const auto& child : element.Children) {
    if (const Syntax::MarkupText* text = Syntax::AsText(child.get())) {
      out += text->Text.Value();
      out += u'\n';
    } else if (const Syntax::MarkupElement* inner = Syntax::AsElement(child.get())) {
      Texts(*inner, out);
    }
  }
  for (const auto& block : element.FunctionBlocks) Texts(*block, out);
}

std::u16string AloneTail(std::u16string_view root) {
  return u"A value knows its neighbours when its list is typed, such as $labels as " +
         std::u16string(root) + u"[], or a " + std::u16string(root) +
         u"[] parameter, field or variable.";
}

}  // namespace

std::u16string Neighbours::Description(std::u16string_view name) {
  if (name == u"ahead") {
    return u"The value after this one in the typed list it was read into, such as the next "
           u"button in a MicrowaveButton[]. Null for the last one.";
  }
  return u"The value before this one in the typed list it was read into, such as the button "
         u"pressed before it in a MicrowaveButton[]. Null for the first one.";
}

bool Neighbours::Mentions(std::u16string_view text) {
  return text.find(u'.') != std::u16string_view::npos && FirstMention(text).has_value();
}

bool Neighbours::Mentions(const Syntax::MarkupElement& element) {
  std::u16string texts;
  Texts(element, texts);
  return Mentions(texts);
}

std::u16string Neighbours::FirstRead(const Syntax::MarkupElement& element) {
  std::u16string texts;
  Texts(element, texts);
  // "behind" is also the answer when nothing is mentioned, so it proves no mention by itself;
  // Mentions tells that.
  return FirstMention(texts).value_or(u"behind");
}

bool Neighbours::MethodMentions(const Value& function) {
  if (function.Kind() != ValueKind::Host) return false;
  auto* method = dynamic_cast<MethodElement*>(function.Object());
  // The cast picks methods out from other host objects; one without an element mentions nothing.
  return method && method->Element && Mentions(*method->Element);
}

void Neighbours::Link(ListObject& list) {
  std::vector<Value> items = list.Snapshot();
  bool reads = false;
  for (const Value& item : items) {
    auto* refined = dynamic_cast<RefinedTypeValue*>(item.Object());
    // One item whose type reads neighbours is enough for all the list's refined items to be
    // placed; with none, the list is left untouched and nothing is copied.
    reads = reads || (refined && refined->Type->ReadsNeighbours());
  }
  if (!reads) return;
  // The shared list holds the values without their places, so that no value holds, through
  // its neighbours, the list that holds it: reference counts alone free them all.
  auto originals = std::make_shared<std::vector<Value>>(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    // An item already placed, in this list or another, goes in as a copy with no list and place 0;
    // the others go in as they are.
    auto* refined = dynamic_cast<RefinedTypeValue*>(items[i].Object());
    (*originals)[i] = refined && refined->Neighbours
                          ? Value::Object(MakeRef<RefinedTypeValue>(*refined, nullptr, 0))
                          : items[i];
  }
  std::shared_ptr<const std::vector<Value>> shared = originals;
  // Three refined items end up as three new values with places 0, 1 and 2 over one vector.
  // Neighbours are read from that vector, so later changes to the list don't alter them.
  for (std::size_t i = 0; i < items.size(); ++i) list.Set(i, Placed(shared, i));
}

Value Neighbours::Placed(const std::shared_ptr<const std::vector<Value>>& list, std::size_t place) {
  // The index is not checked here: Link counts within the list, and Read tests the range first.
  const Value& original = (*list)[place];
  auto* refined = dynamic_cast<RefinedTypeValue*>(original.Object());
  if (!refined) return original;
  return Value::Object(MakeRef<RefinedTypeValue>(*refined, list, static_cast<std::int32_t>(place)));
}

const RefinedType& Neighbours::RootOf(const RefinedType& type) {
  // A type without a parent is its own root. Guard compares roots by address, so the type object
  // itself is returned, not a copy.
  const RefinedType* at = &type;
  while (at->Parent) at = at->Parent.Get();
  return *at;
}

Value Neighbours::Read(const Value& value, std::u16string_view name) {
  auto* refined = dynamic_cast<RefinedTypeValue*>(value.Object());
  if (!refined || !refined->Neighbours) {
    std::u16string type_name = refined ? refined->Type->TypeNameText : Values::TypeOf(value);
    std::u16string root = refined ? RootOf(*refined->Type).TypeNameText : type_name;
    throw WendrilException(u"This " + type_name + u" has no ." + std::u16string(name) +
                               u": it wasn't read into a typed list. " + AloneTail(root),
                           u"Value");
  }
  // Signed, so that stepping back from place 0 gives -1 and not a huge index. In a list of three,
  // behind at 0 gives -1 and ahead at 2 gives 3; both are out of range and read as null.
  std::int64_t place = refined->Place + (name == u"ahead" ? 1 : -1);
  if (place < 0 || place >= static_cast<std::int64_t>(refined->Neighbours->size())) return Value();
  return Placed(refined->Neighbours, static_cast<std::size_t>(place));
}

const RefinedType& Neighbours::Guard(const Value& value, std::u16string_view name,
                                     const ITypeScope* scope) {
  // Without a scope this stays null, which is no refined receiver, so the other Guard refuses the
  // read.
  Value self;
  if (scope) scope->TryGet(u"this", self);
  return Guard(value, name, self);
}

const RefinedType& Neighbours::Guard(const Value& value, std::u16string_view name,
                                     const Value& self) {
  auto* refined = dynamic_cast<RefinedTypeValue*>(value.Object());
  if (!refined) {
    throw WendrilException(u"." + std::u16string(name) + u" is read on values of a refined type.",
                           u"Name");
  }
  const RefinedType& root = RootOf(*refined->Type);
  if (auto* receiver = dynamic_cast<RefinedTypeValue*>(self.Object())) {
    // Only the roots must match, so a method of one type may read neighbours on values of another
    // made from the same root. Whether the value has a place is left to Read.
    if (&RootOf(*receiver->Type) == &root) return root;
  }
  const std::u16string& r = root.TypeNameText;
  throw WendrilException(u"." + std::u16string(name) + u" is read inside " + r +
                             u"'s own methods, such as fn next(): " + r + u"? => ." +
                             std::u16string(name) +
                             u", where a value knows the list it was read into.",
                         u"Name");
}

std::u16string Neighbours::MadeAlone(std::u16string_view method, std::u16string_view type_name,
                                     std::u16string_view root, std::u16string_view name) {
  return u"->" + std::u16string(method) + u"() reads ." + std::u16string(name) + u", but this " +
         std::u16string(type_name) +
         u" was made on its own, not read into a typed list, so it has no neighbours. " +
         AloneTail(root);
}

}  // namespace Wendril::Core
