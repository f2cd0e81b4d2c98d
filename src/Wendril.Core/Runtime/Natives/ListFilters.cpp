/*
 * Picks list items by type or by a filter that the items' native type declares, and tests single
 * values for a type. The script methods read their word and hand it to Filter or MatchesType;
 * Filter treats the word as a type name first and looks for a native filter only when it isn't
 * one. Both routes end in Where, which copies the kept items into a new list and leaves the source
 * as it was. An empty result carries an item type, which ElementTypeOf reads back, so that chained
 * filters still resolve on an empty list.
 */
#include "Wendril.Core/Runtime/Natives/ListFilters.h"

#include <cmath>

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Types/RefinedType.h"
#include "Wendril.Core/Runtime/Types/RefinedTypeValue.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/SemanticTypes.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Metadata/WType.h"

namespace Wendril::Core {

namespace {

// Folds only A to Z, so other letters must match exactly. The length check comes first and keeps
// b[i] in range.
bool SameIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// The methods declare their word under different names, "what" for only and without and "type" for
// is_a, so both are tried. A missing argument gives an empty text.
std::u16string Word(CallContext& context) {
  const Value* word = context.Argument(0, u"what");
  if (!word) word = context.Argument(0, u"type");
  return word ? Values::ToStr(*word) : std::u16string();
}

Value Only(const Value& receiver, CallContext& context) {
  return ListFilters::Filter(receiver, Word(context), true);
}
Value Without(const Value& receiver, CallContext& context) {
  return ListFilters::Filter(receiver, Word(context), false);
}
// Goes through MatchesType, which also accepts a text that converts to a native type. Filter uses
// the narrower IsOfType and converts nothing.
Value IsA(const Value& receiver, CallContext& context) {
  return Value::Boolean(ListFilters::MatchesType(receiver, Word(context)));
}

std::u16string FilterNames(const NativeType& type) {
  std::u16string names;
  for (const auto& f : type.ListMemberTable().Filters()) {
    names += (names.empty() ? u"" : u", ") + f.Name;
  }
  return names;
}

}  // namespace

void ListFilters::Register(PackageBuilder& builder) {
  builder.Method(u"list", u"only", &Only, u"what: word",
                 u"The items of a type (->only(semver), ->only(number)) or that a filter of the "
                 u"items' type keeps (->only(releases) on a semver[]).",
                 u"list");
  builder.Method(u"list", u"without", &Without, u"what: word",
                 u"The items that aren't of a type (->without(string)), or without the ones a "
                 u"filter of the items' type keeps (->without(prereleases)).",
                 u"list");
  builder.Method(u"any", u"is_a", &IsA, u"type: word",
                 u"True when the value has this type, or when text passes validation for a "
                 u"native type such as uuid.",
                 u"bool");
}

std::optional<std::u16string> ListFilters::DeclaredElementType(const Value& list_in) {
  const Value& list = Values::Unwrap(list_in);
  // Answers from the kind of list, not from its length: a plain list gives none even when all its
  // items share a type.
  if (list.Kind() == ValueKind::TypedList) return list.As<TypedList>()->ItemType();
  return std::nullopt;
}

const NativeType* ListFilters::ElementTypeOf(const Value& list_in) {
  const Value& list = Values::Unwrap(list_in);
  if (!list.IsList()) return nullptr;
  const std::size_t count = Values::ListCount(list);
  // With no items to look at, the remembered type name decides. A list that has items is judged by
  // them alone, whatever type it was declared with.
  if (count == 0) {
    auto declared = DeclaredElementType(list);
    return declared ? NativeTypeRegistry::Get(*declared) : nullptr;
  }
  const NativeType* type = NativeTypeRegistry::Of(Values::ListAt(list, 0));
  if (!type) return nullptr;
  // The first item sets the type, and the others are compared by name without another registry
  // lookup. One plain text or one item of another type makes the result null, since a native
  // filter may only be run on its own type.
  const std::u16string name = type->Name();
  for (std::size_t i = 1; i < count; ++i) {
    const Value item = Values::Unwrap(Values::ListAt(list, i));
    HeapObject* object = item.Object();
    IWObject* w = object && !item.IsText() ? object->AsWObject() : nullptr;
    if (!w || w->TypeName() != name) return nullptr;
  }
  return type;
}

Value ListFilters::Where(const Value& list_in, const std::function<bool(const Value&)>& keep,
                         std::optional<std::u16string_view> type_name) {
  const Value& list = Values::Unwrap(list_in);
  std::vector<Value> kept;
  for (std::size_t i = 0, n = Values::ListCount(list); i < n; ++i) {
    Value item = Values::ListAt(list, i);
    if (keep(item)) kept.push_back(std::move(item));
  }
  // A result with items needs no remembered type, because ElementTypeOf can work it out from them.
  if (!kept.empty()) return Value::Object(ListObject::Make(std::move(kept)));
  std::u16string remembered;
  if (type_name) {
    // The looser words are stored under a general type name: an empty result for "int" remembers
    // "number", and one for "list" remembers "any[]".
    remembered = *type_name == u"int" || *type_name == u"float" ? u"number"
                 : *type_name == u"text"                        ? u"string"
                 : *type_name == u"list"                        ? u"any[]"
                                                                : std::u16string(*type_name);
  } else {
    remembered = Shapes::ListElementType(list);
  }
  if (remembered.empty()) return Value::Object(ListObject::Make());
  return Value::Object(MakeRef<TypedList>(std::move(remembered)));
}

bool ListFilters::IsOfType(const Value& value, std::u16string_view type_name) {
  // The refined chain must be walked before the value is unwrapped. Each parent counts, so a value
  // of a type refined from another matches both names.
  if (value.Kind() == ValueKind::Refined) {
    if (auto* refined = dynamic_cast<const RefinedTypeValue*>(value.Object())) {
      for (const RefinedType* t = refined->Type.Get(); t; t = t->Parent.Get()) {
        if (t->TypeNameText == type_name) return true;
      }
    }
  }
  const Value& v = Values::Unwrap(value);
  if (SameIgnoringCase(Shapes::TypeName(v), type_name)) return true;
  // A number is an int by its value: 3.0 passes, 3.5 and NaN don't, and a big integer passes. As
  // "float" takes every number, 3 matches both words.
  if (type_name == u"int") {
    return (v.IsNumber() && !std::isnan(v.AsNumber()) &&
            std::floor(v.AsNumber()) == v.AsNumber()) ||
           v.IsBigInt();
  }
  if (type_name == u"float") return v.IsNumber();
  if (type_name == u"text") return v.IsText();
  return false;
}

bool ListFilters::MatchesType(const Value& value, std::u16string_view type_name) {
  if (IsOfType(value, type_name)) return true;
  const Value& v = Values::Unwrap(value);
  // Only texts are tried, and only against registered native types. The converted value and the
  // problem are thrown away, since just the yes or no matters.
  if (!v.IsText() || !NativeTypeRegistry::Get(type_name)) return false;
  Value converted;
  std::optional<std::u16string> problem;
  return SemanticTypes::TryConvert(type_name, v, converted, problem);
}

bool ListFilters::IsTypeName(std::u16string_view word) {
  return word == u"null" || word == u"error" || Syntax::WType::IsBuiltInName(word);
}

Value ListFilters::Filter(const Value& list, std::u16string_view word, bool keep) {
  // Type names win over filters, so a native filter that shares its name with a type can't be
  // reached. Comparing with keep lets one test serve both ->only and ->without.
  if (IsTypeName(word)) {
    return Where(
        list, [&](const Value& item) { return IsOfType(item, word) == keep; },
        keep ? std::optional<std::u16string_view>(word) : std::nullopt);
  }
  const NativeType* type = ElementTypeOf(list);
  if (type) {
    if (const NativeListFilter* filter = type->ListMemberTable().Find(word)) {
      // The string owns the characters that the type_name view points to while Where runs.
      const std::u16string name = type->Name();
      return Where(
          list, [&](const Value& item) { return filter->Test(Values::Unwrap(item)) == keep; },
          std::u16string_view(name));
    }
  }
  // The hint depends on why the lookup failed. When all items share a type that has filters, those
  // are listed; in a mixed list the first item's filters are shown with the condition that every
  // item be of that type. Otherwise the message stands without a hint.
  std::u16string hint;
  if (type && !type->ListMemberTable().Filters().empty()) {
    hint =
        u" The filters for a list of " + type->Name() + u" values are " + FilterNames(*type) + u".";
  } else if (Values::ListCount(Values::Unwrap(list)) > 0) {
    const NativeType* first = NativeTypeRegistry::Of(Values::ListAt(Values::Unwrap(list), 0));
    if (first && !first->ListMemberTable().Filters().empty()) {
      hint = u" Filters such as " + FilterNames(*first) + u" work when every item is " +
             first->WithArticle() + u".";
    }
  }
  throw WendrilException(
      u"'" + std::u16string(word) + u"' isn't a type or a filter of these items." + hint,
      u"Argument");
}

}  // namespace Wendril::Core
