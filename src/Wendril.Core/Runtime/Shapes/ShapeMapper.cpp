/*
 * Converts a value to a declared type and gathers mismatches as problems with their paths instead
 * of stopping at the first. Convert picks the way by the type and comes back to itself for list
 * items, union members, refined bases and record fields, one depth further each time. Parts
 * declared in another scope get a mapper of their own there, whose problems are moved to the
 * caller's or, for a union member, dropped. A null result may stand for a problem, so callers look
 * at Problems; ThrowIfAny turns what was gathered into one error.
 */
#include "Wendril.Core/Runtime/Shapes/ShapeMapper.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "Wendril.Core/Runtime/Shapes/Neighbours.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/RecordPlan.h"
#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Shapes/ShapeEvaluator.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Types/DerivedTypes.h"
#include "Wendril.Core/Runtime/Types/EnumType.h"
#include "Wendril.Core/Runtime/Types/NativeRules.h"
#include "Wendril.Core/Runtime/Types/RefinedType.h"
#include "Wendril.Core/Runtime/Types/RefinedTypeValue.h"
#include "Wendril.Core/Runtime/Types/TypeDefaults.h"
#include "Wendril.Core/Runtime/Types/UnionType.h"
#include "Wendril.Core/Runtime/Values/CompiledRegex.h"
#include "Wendril.Core/Runtime/Values/ErrorTypes.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/NativeHooks.h"
#include "Wendril.Core/Runtime/Values/SemanticTypes.h"
#include "Wendril.Core/Runtime/Values/SetValue.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Metadata/TypeOptions.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Core {

namespace {

bool IsNativeName(std::u16string_view name) {
  const NativeHooks& hooks = NativeHooks::Get();
  return hooks.FindType && hooks.FindType(name);
}

}  // namespace

Value ShapeProblem::ToValue() const {
  auto map = MapObject::Make();
  map->Set(u"path", Value::Text(Path));
  map->Set(u"field", Field ? Value::Text(*Field) : Value());
  map->Set(u"message", Value::Text(Message));
  return Value::Object(map);
}

ShapeMapper::ShapeMapper(IShapeEvaluator* evaluator, const ITypeScope* scope,
                         const ITypeModule* module, bool normalizes, bool list_from_text)
    : Normalizes(normalizes),
      ListFromText(list_from_text),
      evaluator_(evaluator),
      scope_(scope),
      module_(module) {}

void ShapeMapper::Problem(std::u16string path, std::optional<std::u16string> field,
                          std::u16string message) {
  Problems.push_back(ShapeProblem{std::move(path), std::move(field), std::move(message)});
}

// Writes one step of a path. A plain name gives .name; any other key, including the empty one and
// one that starts with a digit, is quoted with its single quotes escaped, so first-name gives
// ['first-name'].
std::u16string ShapeMapper::Key(std::u16string_view key) {
  bool plain = !key.empty() && (Syntax::CharClass::IsLetter(key[0]) || key[0] == u'_');
  for (std::size_t i = 1; plain && i < key.size(); ++i) {
    char16_t c = key[i];
    plain = Syntax::CharClass::IsLetter(c) || (c >= u'0' && c <= u'9') || c == u'_';
  }
  if (plain) return u"." + std::u16string(key);
  std::u16string quoted = u"['";
  for (char16_t c : key) {
    if (c == u'\'') quoted += u'\\';
    quoted += c;
  }
  return quoted + u"']";
}

// Words a type for messages such as "needs an int". The optional mark is taken off, since these
// messages are about a value that has to be there or has to fit.
std::u16string ShapeMapper::Article(const TypeRef& type) {
  if (type.ListDepth > 0) return u"a list of " + type.Item()->WithOptional(false)->ToString();
  std::u16string text = type.WithOptional(false)->ToString();
  if (text == u"any") return u"a value";
  // A native type words its own name ("a uuid", "valid csv").
  if (const NativeHooks& hooks = NativeHooks::Get(); hooks.FindType && hooks.FindType(text)) {
    return SemanticTypes::Article(text) + u" " + text;
  }
  const char32_t first = text.empty() ? U' ' : Syntax::TextCase::LowerOf(text[0]);
  bool vowel = first == U'a' || first == U'e' || first == U'i' || first == U'o' || first == U'u';
  return (vowel ? u"an " : u"a ") + text;
}

// Gives a maker rather than a value, so each record gets a list or map of its own. An optional
// type starts as null and a list type as an empty list, whatever the name says; a declared type
// gives nothing. MapRecord uses this for a record's own state without a default.
std::optional<ShapeMapper::EmptyValue> ShapeMapper::Initializer(const TypeRef& type) {
  if (type.Optional) return EmptyValue([] { return Value(); });
  if (type.ListDepth > 0) return EmptyValue([] { return Value::Object(ListObject::Make()); });
  if (type.Declared.IsHeap()) return std::nullopt;
  const std::u16string& name = type.Name;
  if (name == u"int" || name == u"float" || name == u"number")
    return EmptyValue([] { return Value::Number(0); });
  if (name == u"string" || name == u"text") return EmptyValue([] { return Value::Text(u""); });
  if (name == u"bool") return EmptyValue([] { return Value::Boolean(false); });
  if (name == u"list") return EmptyValue([] { return Value::Object(ListObject::Make()); });
  if (name == u"map") return EmptyValue([] { return Value::Object(MapObject::Make()); });
  return std::nullopt;
}

// A union with null among its members, such as int|null, takes null as int? does.
bool ShapeMapper::UnionTakesNull(const TypeRef& type) const {
  // In a list of int|null the items may be null, but the list itself may not.
  if (type.ListDepth > 0) return false;
  const Value declared =
      type.Declared.IsHeap() ? type.Declared : Shapes::TryResolve(type, scope_, module_);
  const auto* union_type = dynamic_cast<const UnionType*>(declared.Object());
  if (!union_type) return false;
  // The type text reads null as a word of the union.
  const auto& words = union_type->Words;
  if (std::find(words.begin(), words.end(), u"null") != words.end()) return true;
  return std::any_of(union_type->Types.begin(), union_type->Types.end(),
                     [](const TypeRefPtr& member) {
                       return member->Optional || (member->Name == u"null" && !member->ListDepth);
                     });
}

// The tests run in a set order: null, depth, list, set, inline options, built-in name, Mask and
// last a declared type. Each branch relies on the earlier ones not having applied, so below the
// first test the value isn't null, and below the list branch ListDepth is 0. A problem yields null
// and the caller goes on with the rest.
Value ShapeMapper::Convert(const Value& value, bool present, const TypeRefPtr& type,
                           const std::u16string& path, const std::optional<std::u16string>& field,
                           std::int32_t depth) {
  if (value.IsNull() || value.IsUnset()) {
    if (type->Optional || UnionTakesNull(*type)) return Value();
    // A key that holds null is reported as null, one that isn't there as missing; present makes no
    // other difference.
    Problem(path, field,
            u"needs " + Article(*type) + u", but it is " + (present ? u"null" : u"missing") + u".");
    return Value();
  }
  if (depth > kMaxDepth) {
    Problem(path, field, u"is nested too deeply.");
    return Value();
  }
  if (type->ListDepth > 0) {
    Value list = value;
    // A lone text counts as a list of one. Nothing is split, so the text a,b becomes a single
    // item.
    if (ListFromText && Values::Unwrap(value).IsText()) {
      list = Value::Object(ListObject::Make({Values::Unwrap(value)}));
    }
    if (!Values::Unwrap(list).IsList()) {
      Problem(path, field,
              u"needs a list of " + type->Item()->ToString() + u", but got " +
                  Values::Describe(value) + u".");
      return Value();
    }
    const Value& items = Values::Unwrap(list);
    TypeRefPtr item_type = type->Item();
    std::size_t count = Values::ListCount(items);
    std::vector<Value> converted;
    converted.reserve(count);
    // A bad item doesn't end the loop, so each is reported under its own index, as in $.tags[2],
    // and the null put in its place keeps the later positions unchanged.
    for (std::size_t i = 0; i < count; ++i) {
      converted.push_back(Convert(Values::ListAt(items, i), true, item_type,
                                  path + u"[" + Values::FormatNumber(double(i)) + u"]", field,
                                  depth + 1));
    }
    // An empty list has no item to show its type, so the name of the item type is kept on the list
    // itself.
    if (converted.empty()) {
      return Value::Object(MakeRef<TypedList>(item_type->RuntimeName(scope_)));
    }
    auto result = ListObject::Make(std::move(converted));
    Neighbours::Link(*result);
    return Value::Object(result);
  }
  if (type->Name == u"set" && !type->Declared.IsHeap()) {
    Value given = Values::Unwrap(value);
    if (ListFromText && given.IsText()) given = Value::Object(ListObject::Make({given}));
    if (!given.IsSet() && !given.IsList()) {
      Problem(path, field, u"needs a set or a list, but got " + Values::Describe(value) + u".");
      return Value();
    }
    if (!type->SetItem) {
      // Without an item type a set is returned as it is and a list is gathered into a set; no item
      // is converted.
      if (given.IsSet()) return given;
      std::vector<Value> items;
      for (std::size_t i = 0; i < Values::ListCount(given); ++i)
        items.push_back(Values::ListAt(given, i));
      return Value::Object(SetValue::Of(items));
    }
    // A list may be a range, read by its items.
    std::vector<Value> items;
    if (given.IsSet()) {
      items = given.As<SetValue>()->Items();
    } else {
      for (std::size_t i = 0; i < Values::ListCount(given); ++i)
        items.push_back(Values::ListAt(given, i));
    }
    std::vector<Value> converted;
    // Items are converted before the set is built, so it is made from the converted values. The
    // index in a problem's path is the position in reading order.
    for (std::size_t i = 0; i < items.size(); ++i) {
      converted.push_back(Convert(items[i], true, type->SetItem,
                                  path + u"[" + Values::FormatNumber(double(i)) + u"]", field,
                                  depth + 1));
    }
    return Value::Object(SetValue::Of(converted)->WithType(type->SetItem->ToString()));
  }
  if (type->Options && !type->IsDerived() && !type->Declared.IsHeap()) {
    Ref<RefinedType> refined = type->Refined(scope_, module_);
    return MapRefined(value, *refined, path, field, depth, type->Options->Contains(u"rates"));
  }
  if (type->IsBuiltIn() && !type->Declared.IsHeap()) {
    // The project's options for the built-in type ("types" in the project
    // file) hold at every use; the reference marked as having them applied
    // is the base, so they are checked once.
    // NoneNow answers the common project without defaults without a look at
    // the file system.
    if (!type->SkipsDefaults && !TypeDefaults::NoneNow(module_)) {
      if (TypeRulesPtr defaults = TypeDefaults::For(module_, type->Name)) {
        // The base has to be the reference without defaults. With the plain reference, converting
        // the base would find the same defaults and wrap it again, down to the depth limit.
        auto refined = MakeRef<RefinedType>(type->Name, type->WithoutDefaults(), defaults,
                                            std::nullopt, scope_, module_, nullptr);
        return MapRefined(value, *refined, path, field, depth, false);
      }
    }
    return ConvertBuiltIn(value, type, path, field);
  }
  if (type->Name == u"Mask" && !type->Declared.IsHeap()) {
    Value held;
    // The built-in meaning of Mask holds only while the scope has no Mask of its own; such a name
    // is resolved below like other declared types. Both a mask type and a record made from one are
    // accepted, unchanged.
    if (!scope_ || !scope_->TryGet(u"Mask", held)) {
      RecordType* as_type = AsRecordType(value);
      Record* record = AsRecord(value);
      if ((as_type && as_type->IsMask) || (record && record->Type().IsMask)) return value;
      Problem(path, field,
              u"needs a Mask, a type that extends Mask, but got " + Values::Describe(value) + u".");
      return Value();
    }
  }
  Value declared =
      type->Declared.IsHeap() ? type->Declared : Shapes::Resolve(*type, scope_, module_);
  HeapObject* object = declared.Object();
  if (auto* refined = dynamic_cast<RefinedType*>(object))
    return MapRefined(value, *refined, path, field, depth, true);
  if (auto* union_type = dynamic_cast<UnionType*>(object))
    return MapUnion(value, *union_type, path, field, depth);
  if (auto* enum_type = dynamic_cast<EnumType*>(object))
    return MapEnum(value, *enum_type, path, field);
  if (auto* record = dynamic_cast<RecordType*>(object))
    return MapRecord(Values::Unwrap(value), *record, path, depth);
  // An object of none of these kinds sets no demand here, and the value goes through as it is.
  return value;
}

Value ShapeMapper::ConvertBuiltIn(const Value& value, const TypeRefPtr& type,
                                  const std::u16string& path,
                                  const std::optional<std::u16string>& field) {
  const std::u16string& name = type->Name;
  // For any the value keeps its wrapper, so a refined value stays refined; the other names work on
  // what is inside.
  Value given = name == u"any" ? value : Values::Unwrap(value);
  // Maps and lists are refused ahead of the general conversion, so they are never turned into text
  // for a string.
  if (name == u"string" && (given.IsMap() || given.IsList())) {
    Problem(path, field, u"needs a string, but got " + Values::Describe(given) + u".");
    return Value();
  }
  if (IsNativeName(name)) {
    Value converted;
    std::optional<std::u16string> reason;
    // A native name is settled here either way: when the conversion fails, its reason goes into
    // the problem and the general conversion isn't tried.
    if (SemanticTypes::TryConvert(name, given, converted, reason)) return converted;
    Problem(path, field, SemanticTypes::Mismatch(name, given, reason) + u".");
    return Value();
  }
  if (ListFromText) {
    if (auto problem = Shapes::RequestNumberProblem(name, given)) {
      Problem(path, field, *problem);
      return Value();
    }
  }
  double number = 0;
  // A reading with a fraction is no whole number; infinities are left to the
  // conversion, which names them.
  // The name decides as the conversion reads it: lower-cased.
  if (Syntax::TextCase::ToLowerInvariant(name) == u"int" && (given.IsNumber() || given.IsText()) &&
      Values::TryNumber(given, number) && !std::isinf(number) && std::floor(number) != number) {
    Problem(path, field, u"needs a whole number, but got " + Values::Describe(given) + u".");
    return Value();
  }
  Value converted;
  if (Values::TryConvertTo(given, name, converted)) return converted;
  Problem(path, field, u"needs " + Article(*type) + u", but got " + Values::Describe(given) + u".");
  return Value();
}

// Compares trimmed text with the members without regard to case and returns the member as
// declared, so later code sees one spelling: with a member red, the text " RED " gives red. A
// value that isn't text can't match.
Value ShapeMapper::MapEnum(const Value& value, const EnumType& type, const std::u16string& path,
                           const std::optional<std::u16string>& field) {
  const Value& given = Values::Unwrap(value);
  if (given.IsText()) {
    std::u16string_view text = Syntax::Trimming::Trim(given.TextView());
    for (const std::u16string& key : type.Members())
      if (Syntax::TextCase::EqualsIgnoringCase(key, text)) return Value::Text(key);
  }
  std::u16string keys;
  for (const std::u16string& key : type.Members()) keys += (keys.empty() ? u"" : u", ") + key;
  std::u16string message =
      u"must be " + type.Noun() + u" (" + keys + u"), but got " + Values::Describe(given) + u".";
  if (given.IsText()) {
    if (auto near = Syntax::Spelling::Closest(given.TextView(), type.Members()))
      message += u" Did you mean " + *near + u"?";
  }
  Problem(path, field, std::move(message));
  return Value();
}

// Words are tried before types, and types in the order declared; the first that takes the value
// without a problem wins. In int|string a text that converts to int therefore never reaches
// string.
Value ShapeMapper::MapUnion(const Value& value, const UnionType& type, const std::u16string& path,
                            const std::optional<std::u16string>& field, std::int32_t depth) {
  const Value& given = Values::Unwrap(value);
  if (given.IsText()) {
    std::u16string_view text = Syntax::Trimming::Trim(given.TextView());
    for (const std::u16string& word : type.Words)
      if (Syntax::TextCase::EqualsIgnoringCase(word, text)) return Value::Text(word);
  }
  for (const TypeRefPtr& member : type.Types) {
    // Each member gets its own mapper in the union's scope, so the problems of a member that
    // doesn't fit vanish with it, and only the message below, naming the alternatives, is kept.
    ShapeMapper trial(evaluator_, type.Scope, type.Module, Normalizes, ListFromText);
    Value result = trial.Convert(value, true, member, path, field, depth + 1);
    if (trial.Problems.empty()) return result;
  }
  std::vector<std::u16string> alternatives(type.Words.begin(), type.Words.end());
  for (const TypeRefPtr& member : type.Types) alternatives.push_back(member->ToString());
  std::u16string message =
      u"needs " + DerivedTypes::Or(alternatives) + u", but got " + Values::Describe(given) + u".";
  if (given.IsText() && !type.Words.empty()) {
    if (auto near = Syntax::Spelling::Closest(given.TextView(), type.Words))
      message += u" Did you mean " + *near + u"?";
  }
  Problem(path, field, std::move(message));
  return Value();
}

namespace {

// A refined value's checked value, any other value itself.
const Value& CheckedOf(const Value& value) {
  auto* refined = dynamic_cast<RefinedTypeValue*>(value.Object());
  return refined ? refined->Checked : value;
}

Ref<RefinedType> Held(const RefinedType* type) {
  return Ref<RefinedType>(const_cast<RefinedType*>(type));
}

// Thrown as a Runtime error rather than listed as a problem: the data isn't at fault, the mapper
// was made without an evaluator.
WendrilException NeedsInterpreter(std::u16string_view what) {
  return WendrilException(std::u16string(what) + u" needs the interpreter, which isn't running.",
                          u"Runtime");
}

}  // namespace

// Converts to the base type, normalizes, checks the rules and then picks the form of the result:
// what a factory makes, a refined value with a computed part, a plain refined value or the bare
// checked one. Each step works on the outcome of the one before, so the rules see normalized data
// and a factory gets only a value that passed them. The type worked with is going, which may be
// narrower than the one asked for.
Value ShapeMapper::MapRefined(const Value& value, const RefinedType& type,
                              const std::u16string& path,
                              const std::optional<std::u16string>& field, std::int32_t depth,
                              bool rates) {
  std::optional<std::u16string> raw_text;
  Value current = value;
  const RefinedType* going = &type;
  bool normalizes = Normalizes;
  Value original;
  Value placed;
  // A value already of this type or a narrower one keeps its own type and isn't normalized again,
  // though its rules are checked again. One of a wider type goes on with its wrapper, so the base
  // conversion can recognize it. One of an unrelated type is first read down through Read.
  if (auto* held = dynamic_cast<RefinedTypeValue*>(value.Object())) {
    if (held->Neighbours && held->Type->IsA(type)) placed = value;
    raw_text = held->RawText;
    if (held->Type->IsA(type)) {
      going = held->Type.Get();
      current = held->Checked;
      original = value;
      normalizes = false;
    } else if (!type.IsA(*held->Type)) {
      current = held->Read();
    }
  }
  ShapeMapper child(evaluator_, going->Scope, going->Module, normalizes, ListFromText);
  // The parent's factory must not run while this type converts its base; the child compares this
  // pointer with the type it is mapping.
  child.NoFactoryFor = going->Parent.Get();
  Value converted = current;
  // When the parent's factory is the one running and was given this very value, the base
  // conversion isn't repeated.
  bool skip = going->Parent && evaluator_ && evaluator_->FactoryChecked(*going->Parent, current);
  if (!skip) converted = child.Convert(current, true, going->Base, path, field, depth + 1);
  Value checked = CheckedOf(converted);
  // The raw text is settled before normalize runs, so it still shows the value as it was before
  // that rule changed it.
  if (!raw_text) {
    auto* held = dynamic_cast<RefinedTypeValue*>(converted.Object());
    raw_text = held ? held->RawText : TypeRules::TextOf(checked);
  }
  if (normalizes && child.Problems.empty() && going->Rules && going->Rules->Normalize) {
    if (!evaluator_) throw NeedsInterpreter(u"normalize");
    TypeScope scope(going->Scope);
    scope.Declare(u"value", checked);
    if (going->HasMethods()) {
      scope.Declare(u"this", Value::Object(MakeRef<RefinedTypeValue>(Held(going), checked,
                                                                     std::nullopt, raw_text)));
    }
    Value result = evaluator_->Evaluate(going->Rules->Normalize->Value(), &scope, going->Module);
    // The rule may be an expression or a function, and a function is called with the value. A
    // result that is the value itself isn't called, so a value that is a function can be returned
    // unchanged.
    if (!result.SameAs(checked) && Values::Unwrap(result).IsFunction())
      result = evaluator_->Call(Values::Unwrap(result), {checked}, &scope, going->Module);
    // The result of normalize may be of another kind, so it goes through the base conversion again
    // before the rules see it.
    converted = child.Convert(result, true, going->Base, path, field, depth + 1);
    checked = CheckedOf(converted);
  }
  if (!child.Problems.empty()) {
    for (ShapeProblem& problem : child.Problems) Problems.push_back(std::move(problem));
    return Value();
  }
  ITypeInterpreter* rules = evaluator_ ? evaluator_->Rules() : nullptr;
  // Brings an item of the rule checks to the base type. It uses a mapper of its own, so a failed
  // conversion adds no problem and the item comes back as it was.
  TypeRules::ItemConverter items = [this, going, depth](const Value& item) {
    ShapeMapper base(evaluator_, going->Scope, going->Module, true, false);
    base.NoFactoryFor = going->Parent.Get();
    Value result = base.Convert(item, true, going->Base, u"$", std::nullopt, depth + 1);
    return base.Problems.empty() ? result : item;
  };
  Value receiver =
      Value::Object(MakeRef<RefinedTypeValue>(Held(going), checked, std::nullopt, raw_text));
  bool broke = false;
  if (going->Rules) {
    for (const std::u16string& message :
         going->Rules->Check(rules, checked, going->Scope, going->Module, items, &receiver)) {
      Problem(path, field, message + u".");
      broke = true;
    }
  }
  if (broke) return Value();
  // A password keeps the hashing algorithm its declared type names; money takes the declared
  // exchange rates (project defaults only when it has none of its own).
  if (going->Rules) {
    const NativeRules& native = NativeRules::Get();
    Value option;
    std::optional<Value> made;
    if (native.WithAlgorithm && going->Rules->TryGetOption(u"algorithm", option) &&
        !option.IsNull()) {
      made = native.WithAlgorithm(checked, Values::ToStr(option));
    }
    // Rates are looked at only when no algorithm was applied, so at most one of the two changes
    // the value.
    if (!made && native.WithRates && going->Rules->TryGetOption(u"rates", option) &&
        !option.IsNull()) {
      made = native.WithRates(checked, option, rates);
    }
    if (made) {
      checked = std::move(*made);
      // The earlier receiver wraps the old checked value, so it has to be made again.
      receiver =
          Value::Object(MakeRef<RefinedTypeValue>(Held(going), checked, std::nullopt, raw_text));
    }
  }
  // Carries the neighbours and place of the incoming value over to the result, but only when both
  // have the same refined type; otherwise the result stays as made.
  auto placed_as = [&placed](Value made) {
    auto* from = dynamic_cast<RefinedTypeValue*>(placed.Object());
    auto* to = dynamic_cast<RefinedTypeValue*>(made.Object());
    if (from && to && from->Type.Get() == to->Type.Get())
      return Value::Object(MakeRef<RefinedTypeValue>(*to, from->Neighbours, from->Place));
    return made;
  };
  // NoFactoryFor is set while a derived type converts its base, so only the derived type's own
  // factory, if it has one, runs in the end.
  if (going->Factory && going != NoFactoryFor) {
    if (!evaluator_) throw NeedsInterpreter(u"A factory");
    return MapFactory(checked, *going, path, field);
  }
  if (const RefinedType* owner = going->ValueOwner(); owner && going != NoFactoryFor) {
    auto* kept = dynamic_cast<RefinedTypeValue*>(original.Object());
    // A value that already has this type keeps the computed part it was made with, and the value
    // rule isn't run again.
    if (kept && kept->Type.Get() == going) return placed_as(original);
    return placed_as(Value::Object(MakeRef<RefinedTypeValue>(
        Held(going), checked, Compute(*going, checked, raw_text), raw_text)));
  }
  if (going->KeepsType()) return placed_as(receiver);
  // This type leaves no mark of its own, but the base conversion made a refined value. That type
  // is kept, around the value as it stands after normalizing and the options above.
  if (auto* made = dynamic_cast<RefinedTypeValue*>(converted.Object())) {
    return placed_as(
        Value::Object(MakeRef<RefinedTypeValue>(made->Type, checked, std::nullopt, raw_text)));
  }
  return checked;
}

// Needs an evaluator, which the caller has tested for. Shape and Validation errors from the
// factory count against the data and become one problem at this path; other errors go on to the
// script.
Value ShapeMapper::MapFactory(const Value& value, const RefinedType& type,
                              const std::u16string& path,
                              const std::optional<std::u16string>& field) {
  Value made;
  try {
    made = evaluator_->RunFactory(type, value);
  } catch (const WendrilException& error) {
    if (!ErrorTypes::Matches(error, u"Shape") && !ErrorTypes::Matches(error, u"Validation")) throw;
    std::u16string message = error.Message();
    while (!message.empty() && message.back() == u'.') message.pop_back();
    Problem(path, field, message + u".");
    return Value();
  }
  auto* refined = dynamic_cast<RefinedTypeValue*>(made.Object());
  // A result of this type or a narrower one is accepted. Anything else is a mistake in the
  // factory, not in the data, and so is thrown as a Type error.
  if (refined && refined->Type->IsA(type)) return made;
  throw WendrilException(Syntax::TypeFactory::NotItsType(type.TypeNameText, Values::Describe(made)),
                         u"Type");
}

// Needs a type whose ValueOwner isn't null. The rule may be inherited: it runs in the scope and
// module of the type that owns it, while "this" has the type of the value itself.
Value ShapeMapper::Compute(const RefinedType& type, const Value& checked,
                           const std::optional<std::u16string>& raw_text) {
  const RefinedType* owner = type.ValueOwner();
  if (!evaluator_) throw NeedsInterpreter(u"A value rule");
  TypeScope scope(owner->Scope);
  Value self =
      Value::Object(MakeRef<RefinedTypeValue>(Held(&type), checked, std::nullopt, raw_text));
  scope.Declare(u"value", Values::Unwrap(self));
  scope.Declare(u"this", self);
  Value result = evaluator_->Evaluate(owner->Rules->ValueRule->Value(), &scope, owner->Module);
  if (!result.SameAs(checked) && Values::Unwrap(result).IsFunction())
    result = evaluator_->Call(Values::Unwrap(result), {checked}, &scope, owner->Module);
  // A rule that returns "this" would leave a wrapper of the value as its own computed part, so the
  // checked value is returned in that case.
  if (result.SameAs(self)) return checked;
  return result;
}

// Follows keys and indexes into the data. PathText goes on growing after a step has failed, so a
// missing name under user is still reported in full as .user.name. Found with a null Item means
// that the key is there and holds null, which Convert words differently from a missing one.
ShapeMapper::ReadResult ShapeMapper::TryRead(const Value& data,
                                             const std::vector<PathSegment>& path) {
  ReadResult result;
  Value current = data;
  bool failed = false;
  for (const PathSegment& segment : path) {
    if (segment.IsIndex) {
      result.PathText += u'[';
      result.PathText += Values::FormatNumber(segment.Index);
      result.PathText += u']';
      if (failed) continue;
      const Value& list = Values::Unwrap(current);
      if (list.IsList() && static_cast<std::size_t>(segment.Index) < Values::ListCount(list)) {
        current = Values::ListAt(list, static_cast<std::size_t>(segment.Index));
      } else {
        failed = true;
      }
      continue;
    }
    std::u16string key = segment.Key;
    const Value& map_value = Values::Unwrap(current);
    MapObject* map = !failed && map_value.IsMap() ? map_value.As<MapObject>() : nullptr;
    // An exact key wins; without one, the first key that differs only in case is taken. The path
    // then shows the data's spelling: a field name read from Name gives .Name.
    if (map && !map->Contains(key)) {
      for (const Value& candidate : map->Keys()) {
        if (Syntax::TextCase::EqualsIgnoringCase(candidate.TextView(), key)) {
          key = std::u16string(candidate.TextView());
          break;
        }
      }
    }
    result.PathText += Key(key);
    if (failed) continue;
    Value item;
    if (map && map->TryGet(key, item)) {
      // Only the first key belongs to the record's own map; MapRecord uses it to tell which
      // entries have been read.
      if (!result.FirstKey) result.FirstKey = key;
      current = item;
    } else {
      failed = true;
    }
  }
  result.Found = !failed;
  result.Item = failed ? Value() : current;
  return result;
}

// Makes a map of fields from text, by a pattern, a parse expression or both. A type without a
// pattern must have a parse expression, as it is dereferenced below.
Value ShapeMapper::ReadText(std::u16string_view text, const RecordType& type,
                            const std::u16string& path) {
  Value match_map;
  if (type.Pattern) {
    RegexMatch match;
    bool matched = false;
    try {
      matched = type.Pattern->Matcher().Match(text, 0, match);
    } catch (const std::exception&) {
      // A match that runs out of time counts as no match.
      matched = false;
    }
    if (!matched) {
      Problem(path, std::nullopt,
              u"needs text matching " + type.Pattern->ToText() + u" to make a " +
                  type.TypeNameText + u", but got " + Values::Describe(Value::Text(text)) + u".");
      return Value();
    }
    match_map = RegexValue::MatchMap(type.Pattern->Matcher(), match, text);
    if (!type.Parse) {
      auto fields = MapObject::Make();
      Value groups = match_map.As<MapObject>()->Get(u"groups");
      if (groups.IsMap()) {
        // Groups that took no part in the match are left out, so their fields count as missing
        // rather than null.
        for (const MapObject::Entry& entry : groups.As<MapObject>()->Snapshot())
          if (!entry.Item.IsNull()) fields->Set(entry.Key, entry.Item);
      }
      return Value::Object(fields);
    }
  }
  TypeScope scope(type.Scope());
  scope.Declare(u"value", Value::Text(text));
  if (!match_map.IsNull()) scope.Declare(u"match", match_map);
  if (!evaluator_) return Value();
  Value made = evaluator_->Evaluate(*type.Parse, &scope, type.Module());
  if (!Values::Unwrap(made).IsMap()) {
    Problem(path, std::nullopt,
            u"parse on " + type.TypeNameText + u" must make a map of its fields, but made " +
                Values::Describe(made) + u".");
    return Value();
  }
  return Values::Unwrap(made);
}

namespace {

void DeclareEntries(TypeScope& scope, const void* data) {
  for (const MapObject::Entry& entry : static_cast<const MapObject*>(data)->Snapshot())
    scope.Declare(entry.Key.TextView(), entry.Item);
}

}  // namespace

// Fills a new record in a fixed order: plain fields, construct blocks, leftover entries, computed
// fields, validators. Construct blocks and validators run only while the record has no problems,
// so they can rely on converted fields. The record is returned even when problems came up, so the
// caller has to look at Problems.
Value ShapeMapper::MapRecord(const Value& value, const RecordType& type, const std::u16string& path,
                             std::int32_t depth, const FieldFiller* filler) {
  if (Record* record = AsRecord(value)) {
    // A record of this type or a narrower one is returned as the same object and isn't mapped or
    // validated again.
    if (record->Type().IsA(type)) return value;
  }
  if (type.RecordKind) type.RecordKind->Ready(type);
  Value data = value;
  if (type.ReadsText()) {
    std::optional<std::u16string> text;
    if (value.IsText()) {
      text = std::u16string(value.TextView());
    } else if (value.IsHeap() && value.Object()->AsSemanticText()) {
      text = value.Object()->AsSemanticText()->Text();
    }
    if (text) {
      data = ReadText(*text, type, path);
      if (data.IsNull()) return Value();
    }
  }
  if (!data.IsMap()) {
    Problem(
        path, std::nullopt,
        u"needs a " + type.TypeNameText + u" (a map), but got " + Values::Describe(value) + u".");
    return Value();
  }
  auto* source = data.As<MapObject>();
  // Taken out of the mapper at once, so these ready defaults serve this record and not a later
  // call.
  const MadeDefaults* made = std::exchange(Made, nullptr);
  auto record = Record::Make(Ref<RecordType>(const_cast<RecordType*>(&type)));
  // Every problem recorded from here on lies under the record's path, and no
  // earlier one does (paths name one place each), so "a problem under the
  // record" is a count, not a scan of every earlier problem.
  const std::size_t problems_before = Problems.size();
  auto problem_under_record = [&] { return Problems.size() > problems_before; };
  ShapeMapper child(evaluator_, type.Scope(), type.Module(), Normalizes, ListFromText);
  std::set<std::u16string> consumed;
  std::vector<std::u16string> inputs;
  for (const FieldPtr& field : type.Fields())
    if (field->ConstructInput) inputs.push_back(field->Name);

  auto convert_field = [&](const FieldDefinition& field, const Value& item, bool found,
                           const std::u16string& field_path) {
    TypeRefPtr target = field.Type ? field.Type : TypeRef::Any(false);
    if (field.Optional) target = target->WithOptional(true);
    // An inherited field is converted in the scope of the type that declared it, where the names
    // in its type have their meaning. Its problems join the child's, so they count for this record
    // too.
    if (!field.Owner || field.Owner == &type) {
      return child.Convert(item, found, target, field_path, field.Name, depth + 1);
    }
    ShapeMapper other(evaluator_, field.Owner->Scope(), field.Owner->Module(), Normalizes,
                      ListFromText);
    Value result = other.Convert(item, found, target, field_path, field.Name, depth + 1);
    for (ShapeProblem& problem : other.Problems) child.Problems.push_back(std::move(problem));
    return result;
  };

  // A field's key is its plan's text, as the plan's own builds make it: a method call or a member
  // read then finds the entry by identity whichever way the record was made.
  const RecordPlan& plan = type.CurrentPlan();
  std::size_t place = 0;
  auto key_of = [&](std::size_t at, const FieldDefinition& field) {
    return at < plan.Count() && &plan.DefinitionAt(at) == &field ? plan.KeyAt(at)
                                                                 : Value::Text(field.Name);
  };
  for (const FieldPtr& field : type.Fields()) {
    // Raised before computed fields are skipped, so the position keeps in step with the full list
    // of fields.
    const std::size_t at = place++;
    if (field->IsComputed()) continue;
    FromPath from = field->Path ? *field->Path : FromPath{PathSegment{field->Name, 0, false}};
    ReadResult read = TryRead(data, from);
    // Marked as read before the refusals below, so a private field passed in gives one problem and
    // isn't reported again as an extra entry.
    if (read.FirstKey) consumed.insert(*read.FirstKey);
    std::u16string field_path = path + read.PathText;
    if (read.Found && field->Private) {
      child.Problem(field_path, field->Name,
                    u"is private to " + type.TypeNameText + u" and can't be passed in.");
      continue;
    }
    // In a type with construct blocks only the construct inputs may come from the data; every
    // other field is own state. Without such blocks only private fields are.
    bool own_state = field->Private || (!type.ConstructBlocks.empty() && !field->ConstructInput);
    if (read.Found && own_state) {
      std::u16string names;
      for (const std::u16string& name : inputs) names += (names.empty() ? u"" : u", ") + name;
      child.Problem(field_path, field->Name,
                    u"is " + type.TypeNameText +
                        u"'s own state and can't be passed in. construct takes: " + names + u".");
      continue;
    }
    if (!own_state || read.Found || field->HasDefault()) {
      Value item = read.Item;
      // An explicit null takes the default as well, not just a missing key. A default made ahead
      // is used first, and the expression is evaluated only when there is none for this field.
      // Either is then converted like given data.
      if (item.IsNull() && field->HasDefault()) {
        if (!made || !made->Take(*field, item)) item = field->EvaluateDefault(evaluator_, type);
      } else if (!read.Found && !field->Optional && !field->HasDefault() && filler) {
        item = (*filler)(*field, own_state, field->Private);
      }
      record->Set(key_of(at, *field), convert_field(*field, item, read.Found, field_path));
    } else if (field->Optional) {
      record->Set(key_of(at, *field), Value());
    } else {
      // Own state without a default starts as the empty value of its type, such as 0 for an int,
      // or as null where there is none. No problem is raised for it.
      auto empty = field->Type ? Initializer(*field->Type) : std::nullopt;
      record->Set(key_of(at, *field), empty ? (*empty)() : Value());
    }
  }
  for (ShapeProblem& problem : child.Problems) Problems.push_back(std::move(problem));
  // The child is used again for computed fields and its problems are moved once more at the end,
  // so those already moved must go first.
  child.Problems.clear();
  if (!type.ConstructBlocks.empty() && !problem_under_record()) Construct(*record);

  for (const Value& key : source->Keys()) {
    std::u16string_view name = key.TextView();
    if (consumed.count(std::u16string(name))) continue;
    switch (type.Extra) {
      case ExtraPolicy::Keep:
        // A field's value wins over a leftover entry of the same name. With a field id read from
        // user_id, an entry id in the data isn't consumed, yet the record already has an id.
        if (!record->Contains(name)) record->Set(key, source->Get(name));
        break;
      case ExtraPolicy::Error:
        Problem(path + Key(name), std::nullopt,
                type.TypeNameText + u" has no field '" + std::u16string(name) + u"'.");
        break;
      case ExtraPolicy::Drop:
        break;
    }
  }

  for (const FieldPtr& field : type.Fields()) {
    if (!field->IsComputed()) continue;
    const RecordType& owner = field->Owner ? *field->Owner : type;
    TypeScope scope(owner.Scope());
    // Declared afresh for each computed field, so an expression can read the computed fields that
    // come before its own.
    DeclareEntries(scope, record.Get());
    Value computed =
        evaluator_ ? evaluator_->Evaluate(*field->Computed, &scope, owner.Module()) : Value();
    // The target is made optional, so a computed null is accepted whatever the declared type.
    TypeRefPtr target = (field->Type ? field->Type : TypeRef::Any(false))->WithOptional(true);
    record->Set(field->Name, child.Convert(computed, true, target, path + Key(field->Name),
                                           field->Name, depth + 1));
  }
  // The child is tested too, because the problems of computed fields haven't been moved yet.
  if (child.Problems.empty() && !problem_under_record() && !type.Validators.empty()) {
    for (const std::u16string& failure : Shapes::Failures(evaluator_, *record))
      Problem(path, std::nullopt, failure + u".");
  }
  for (ShapeProblem& problem : child.Problems) Problems.push_back(std::move(problem));
  return Value::Object(record);
}

// Runs the blocks in order, each in a scope under its owner's. The fields are declared from a new
// snapshot every time, so a block sees what earlier ones set on the record.
void ShapeMapper::Construct(Record& record) {
  for (const ConstructBlock& block : record.Type().ConstructBlocks) {
    if (!evaluator_) throw NeedsInterpreter(u"construct");
    TypeScope scope(block.Owner->Scope());
    for (const MapObject::Entry& entry : record.Snapshot())
      scope.Declare(entry.Key.TextView(), entry.Item);
    // Refers to the record that the caller holds throughout the run.
    scope.Declare(u"this", Value::Borrowed(&record));
    evaluator_->RunConstruct(*block.Element, &scope, block.Owner->Module());
  }
}

// Drops repeats of the same path and message and keeps the rest in the order found; the field
// plays no part in the test. The counter, when given, is raised by one for each comparison of
// keys.
std::vector<ShapeProblem> ShapeMapper::Merged(const std::vector<ShapeProblem>& problems,
                                              std::size_t* comparisons) {
  using Seen = std::pair<std::u16string_view, std::u16string_view>;
  auto less = [comparisons](const Seen& a, const Seen& b) {
    if (comparisons) ++*comparisons;
    return a < b;
  };
  // The set holds views into problems, which stays unchanged while they are in use. Views into
  // merged would break when that vector grows.
  std::set<Seen, decltype(less)> seen(less);
  std::vector<ShapeProblem> merged;
  for (const ShapeProblem& problem : problems) {
    if (seen.emplace(problem.Path, problem.Message).second) merged.push_back(problem);
  }
  return merged;
}

void ShapeMapper::ThrowIfAny(std::u16string_view what, const TypeRef& type) {
  if (Problems.empty()) return;
  const std::vector<ShapeProblem> merged = Merged(Problems);
  std::u16string message = std::u16string(what) + u" doesn't fit " + type.ToString();
  // A single problem with the value as a whole goes on the same line. Otherwise the message has a
  // count and then one line for each problem with its path.
  if (merged.size() == 1 && merged.front().Path == u"$") {
    message += u": " + merged.front().Message;
  } else {
    message += u" (" + Values::FormatNumber(double(merged.size())) + u" problem" +
               (merged.size() == 1 ? u"" : u"s") + u"):";
    for (std::size_t i = 0; i < merged.size() && i < kListedProblems; ++i)
      message += u"\n  " + merged[i].Path + u": " + merged[i].Message;
    // The text stops at kListedProblems: with three problems beyond it, the last line says "...and
    // 3 more." The problems field set below still holds them all.
    if (merged.size() > kListedProblems) {
      message += u"\n  ...and " + Values::FormatNumber(double(merged.size() - kListedProblems)) +
                 u" more.";
    }
  }
  WendrilException error(std::move(message), u"Shape");
  auto problems = ListObject::Make();
  for (const ShapeProblem& problem : merged) problems->Append(problem.ToValue());
  error.Fields().Set(u"problems", Value::Object(problems));
  const ShapeProblem& first = merged.front();
  if (merged.size() > 1 || first.Path != u"$") {
    // Only a problem directly at a top-level field points at an argument: $.age with the field age
    // does, while $.tags[2] doesn't, nor does a field read from a key of another name.
    if (first.Field && first.Path == u"$." + *first.Field) error.AtArgument(*first.Field, 0, false);
  }
  throw error;
}

}  // namespace Wendril::Core
