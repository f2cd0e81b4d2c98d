// The conversion entry points of Shapes: every conversion of a value to a
// type, and the type names of values that messages print.
#include <atomic>
#include <cmath>
#include <unordered_map>

#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/ShapeEvaluator.h"
#include "Wendril.Core/Runtime/Shapes/ShapeMapper.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Types/EnumType.h"
#include "Wendril.Core/Runtime/Types/RefinedType.h"
#include "Wendril.Core/Runtime/Types/TypeDefaults.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/SetValue.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Core {

namespace {

// Never hands back null: a failed parse always ends in a throw, so callers use the result
// unchecked. The nesting question is asked only after the parse has failed, to give over-deep text
// its own message instead of the general one.
TypeRefPtr ParseType(std::u16string_view text) {
  TypeRefPtr type = TypeRef::Parse(text);
  if (!type && TypeRef::NestsTooDeeply(text)) {
    throw WendrilException(
        u"This type nests too deeply to read: brackets and list levels go at "
        u"most 128 deep.",
        u"Type");
  }
  if (!type) {
    throw WendrilException(u"'" + std::u16string(text) +
                               u"' isn't a type. Write a name such as string, int or Repo, with "
                               u"[] for a list and ? to allow null.",
                           u"Type");
  }
  return type;
}

}  // namespace

// Text types are parsed here and always converted with normalize on; a caller that needs it off,
// or has a MadeDefaults to pass, must use the overload that takes a parsed type.
Value Shapes::Convert(IShapeEvaluator* evaluator, const Value& value, std::u16string_view type,
                      std::u16string_view what, const ITypeScope* scope,
                      const ITypeModule* module) {
  return Convert(evaluator, value, ParseType(type), what, scope, module, true);
}

Value Shapes::Convert(IShapeEvaluator* evaluator, const Value& value, const TypeRefPtr& type,
                      std::u16string_view what, const ITypeScope* scope, const ITypeModule* module,
                      bool normalize, const MadeDefaults* made) {
  // The short way is for a bare built-in alone. A list or null mark, set item, options, a declared
  // type behind the name, or a default that the module sets for it makes the mapper necessary. On
  // the short way normalize and made play no part.
  if (type->IsSimple() && type->IsBuiltIn() && !type->SetItem && !type->Options &&
      !type->Declared.IsHeap() && !TypeDefaults::For(module, type->Name)) {
    return Values::ConvertTo(value, type->Name, what);
  }
  // The mapper gathers problems in itself while it converts, with paths that start at "$".
  // ThrowIfAny must therefore follow Convert, or a result with recorded problems would be returned
  // as if it had fitted.
  ShapeMapper mapper(evaluator, scope, module, normalize, false);
  mapper.Made = made;
  Value result = mapper.Convert(value, true, type, u"$", std::nullopt, 0);
  mapper.ThrowIfAny(what, *type);
  return result;
}

// Returns the tail of a message, to which the caller adds the subject in front. A value that can't
// be read as a number gives no problem here, which leaves the conversion to report it.
std::optional<std::u16string> Shapes::RequestNumberProblem(std::u16string_view type,
                                                           const Value& value) {
  if (type != u"int" && type != u"float" && type != u"number") return std::nullopt;
  double number = 0;
  if (!Values::TryNumber(value, number)) return std::nullopt;
  // This test has to come before the whole-number one: an infinity equals its own floor, so as an
  // int it would pass there. For a finite case, 2.5 has the floor 2 and is refused, while 3.0
  // passes.
  if (!std::isfinite(number)) {
    std::u16string article = type == u"int"     ? u"an int"
                             : type == u"float" ? u"a float"
                                                : u"a number";
    return u"needs " + article + u", but got a number too large to hold.";
  }
  if (type == u"int" && number != std::floor(number)) {
    return u"needs a whole number, but got " + Values::Describe(value) + u".";
  }
  return std::nullopt;
}

Value Shapes::ConvertRequest(IShapeEvaluator* evaluator, const Value& value,
                             std::u16string_view type_text, std::u16string_view what,
                             const ITypeScope* scope, const ITypeModule* module) {
  TypeRefPtr type = ParseType(type_text);
  // The same test as the short way in Convert, turned round, so a new condition belongs in both.
  // The mapper gets true as its last argument here, where Convert gives false.
  if (!type->IsSimple() || !type->IsBuiltIn() || type->SetItem || type->Options ||
      type->Declared.IsHeap() || TypeDefaults::For(module, type->Name)) {
    ShapeMapper mapper(evaluator, scope, module, true, true);
    Value result = mapper.Convert(value, true, type, u"$", std::nullopt, 0);
    mapper.ThrowIfAny(what, *type);
    return result;
  }
  // Runs before ConvertTo so that an int, float or number gets the request's own wording when the
  // number is infinite or, for int, not whole.
  if (auto problem = RequestNumberProblem(type->Name, value)) {
    throw WendrilException(std::u16string(what) + u" " + *problem, u"Type");
  }
  return Values::ConvertTo(value, type->Name, what);
}

// Scope and module go in as the caller's and may come out changed. A record or refined type puts
// its own in their place, so the names its declaration uses are looked up where it was declared.
// An enum or a text type leaves them as they were.
TypeRefPtr Shapes::TypeArgument(const Value& type, const ITypeScope*& scope,
                                const ITypeModule*& module) {
  HeapObject* object = type.Object();
  if (auto* record = dynamic_cast<RecordType*>(object)) {
    scope = record->Scope();
    module = record->Module();
    return TypeRef::To(type, record->TypeNameText);
  }
  if (auto* refined = dynamic_cast<RefinedType*>(object)) {
    scope = refined->Scope;
    module = refined->Module;
    return TypeRef::To(type, refined->TypeNameText);
  }
  if (auto* enum_type = dynamic_cast<EnumType*>(object)) return ParseType(enum_type->Name());
  if (type.IsList()) {
    throw WendrilException(
        u"A list type is written as a declaration writes it: as: int[] or as: Repo[].", u"Type");
  }
  if (type.IsText()) return ParseType(type.TextView());
  throw WendrilException(
      u"as: needs a type, such as int, Repo or Repo[], but got " + Values::Describe(type) + u".",
      u"Type");
}

Value Shapes::MapAs(IShapeEvaluator* evaluator, const Value& value, const Value& type_value,
                    std::u16string_view what, const ITypeScope* scope, const ITypeModule* module) {
  TypeRefPtr type = TypeArgument(type_value, scope, module);
  // A list given with a single record type is read as a list of that record, so as: Repo on a list
  // means Repo[]. A refined type or an enum isn't widened this way, and a type already written as
  // a list isn't simple, so it stays as it is.
  if (type->IsSimple() && !type->IsBuiltIn() && Values::Unwrap(value).IsList()) {
    // A type passed as a value already carries its declaration. One passed as text has just a
    // name, which must be resolved before it can be known as a record.
    Value resolved = type->Declared.IsHeap() ? type->Declared : Resolve(*type, scope, module);
    if (AsRecordType(resolved)) type = type->ListOf();
  }
  return Convert(evaluator, value, type, what, scope, module, true);
}

namespace {
// Null until SetCallReader stores a reader. The release store there pairs with the acquire load in
// MapAsArgument, so a thread that sees the pointer also sees what was written before it was set.
std::atomic<Shapes::CallReader> call_reader{nullptr};
}  // namespace

void Shapes::SetCallReader(CallReader reader) noexcept {
  call_reader.store(reader, std::memory_order_release);
}

Value Shapes::MapAsArgument(CallContext& context, const Value& value, std::size_t position,
                            std::u16string_view what) {
  CallReader reader = call_reader.load(std::memory_order_acquire);
  if (!reader) {
    throw WendrilException(u"as: needs the interpreter, which isn't running.", u"Runtime");
  }
  CallParts call = reader(context);
  Value type;
  // A positional argument wins over the named one. If neither is there, type stays a default-made
  // Value and goes to MapAs like that.
  if (position < call.Positional.size()) {
    type = call.Positional[position];
  } else if (call.Named) {
    type = call.Named->Get(u"as");
  }
  try {
    return MapAs(call.Evaluator, value, type, what, call.Scope, call.Module);
  } catch (WendrilException& error) {
    // An error that already has a location keeps it, since that place is nearer the cause. The
    // error is caught by reference, so the bare throw passes on the same object with the argument
    // noted.
    if (!error.HasLocation()) error.AtArgument(u"as", static_cast<std::int32_t>(position), false);
    throw;
  }
}

std::vector<Value> Shapes::Problems(IShapeEvaluator* evaluator, const Value& value,
                                    const RecordType& type) {
  TypeRefPtr reference =
      TypeRef::To(Value::Borrowed(const_cast<RecordType*>(&type)), type.TypeNameText);
  // For a list the record type is raised to a list of itself, so its items are checked one by one
  // instead of the list failing as a record.
  if (Values::Unwrap(value).IsList()) reference = reference->ListOf();
  return Problems(evaluator, value, reference, type.Scope(), type.Module());
}

std::vector<Value> Shapes::Problems(IShapeEvaluator* evaluator, const Value& value,
                                    const TypeRefPtr& type, const ITypeScope* scope,
                                    const ITypeModule* module) {
  // Runs a full conversion for its problems alone: the converted value is dropped and ThrowIfAny
  // isn't called, so a misfit comes back in the list. An empty list means nothing was recorded.
  ShapeMapper mapper(evaluator, scope, module, true, false);
  mapper.Convert(value, true, type, u"$", std::nullopt, 0);
  std::vector<Value> problems;
  for (const ShapeProblem& problem : mapper.Problems) problems.push_back(problem.ToValue());
  return problems;
}

void Shapes::CheckText(const Value& value, const TypeRef& type, std::u16string_view what) {
  // Applies to the plain built-in string alone. A list of strings, a nullable string or a declared
  // type of that name returns here unchecked.
  if (type.Name != u"string" || !type.IsSimple() || type.Declared.IsHeap()) return;
  if (NotText(value)) {
    throw WendrilException(std::u16string(what) + u" needs text, but got " +
                               Values::Describe(Values::Unwrap(value)) +
                               u". Write it in quotes, or use ->to_string().",
                           u"Type");
  }
}

// Numbers and booleans are the kinds refused as text. Null, lists and records give false, so
// CheckText lets them through.
bool Shapes::NotText(const Value& value) {
  const Value& given = Values::Unwrap(value);
  return given.IsNumeric() || given.IsBool();
}

// Trimming serves the test alone; the parser gets the untrimmed text. So " [1, 2]" is parsed,
// while "12" and "hello" come back as the text they were.
Value Shapes::ParseIfText(const Value& value) {
  if (!value.IsText()) return value;
  std::u16string_view text = Syntax::Trimming::Trim(value.TextView());
  // Only text that looks like a JSON object or list is read; other text is data as it is.
  if (text.empty() || (text.front() != u'{' && text.front() != u'[')) return value;
  return Values::ParseJson(value.TextView());
}

std::vector<std::u16string> Shapes::Failures(IShapeEvaluator* evaluator, const Record& record) {
  std::vector<std::u16string> failures;
  const RecordType& type = record.Type();
  for (const ValidatorPtr& validator : type.Validators) {
    // A joined type shares the validators of its bases, so the rule runs in the scope and module
    // of the type that owns it, where the names it uses are known. The record's entries are
    // declared in a fresh scope on top, one for each rule.
    const RecordType* owner = type.ValidatorOwner(validator.get());
    TypeScope scope(owner->Scope());
    for (const MapObject::Entry& entry : record.Snapshot())
      scope.Declare(entry.Key.TextView(), entry.Item);
    // Without an evaluator no rule can run, and the answer is an empty list.
    if (!evaluator) continue;
    Value result = evaluator->Evaluate(validator->Test.Value(), &scope, owner->Module());
    if (!Values::Truthy(result)) {
      failures.push_back(validator->Message
                             ? *validator->Message
                             : u"doesn't pass the rule " +
                                   std::u16string(Syntax::Trimming::Trim(validator->Test.Value())));
    }
  }
  return failures;
}

void Shapes::CheckTypeArgument(Syntax::TypeArgumentConstraint constraint,
                               std::u16string_view parameter, const Value& type_value,
                               const ITypeScope* scope, const ITypeModule* module) {
  using Syntax::TypeArgumentConstraint;
  // The constraint's name as the message gives it.
  static constexpr std::u16string_view kNames[] = {u"None", u"DeclaredRecord", u"Array",
                                                   u"Iterable", u"Mappable"};
  bool accepted = true;
  switch (constraint) {
    case TypeArgumentConstraint::None:
      return;
    case TypeArgumentConstraint::DeclaredRecord: {
      RecordType* record = AsRecordType(type_value);
      // A record type with a KindName is refused even though it is a record.
      accepted = record && !record->KindName;
      break;
    }
    case TypeArgumentConstraint::Array:
    case TypeArgumentConstraint::Iterable:
    case TypeArgumentConstraint::Mappable: {
      // This may replace scope and module, so it must come before Resolve, which has to look the
      // name up where the type belongs.
      TypeRefPtr type = TypeArgument(type_value, scope, module);
      Value declared = type_value;
      if (!type->IsBuiltIn() && type->ListDepth == 0) declared = Resolve(*type, scope, module);
      // Any list type goes by "list" in the tests below, whatever its items: Repo[] has depth 1
      // and is judged as list, not as Repo.
      std::u16string name = type->ListDepth > 0 ? u"list" : type->Name;
      bool record = AsRecordType(declared) != nullptr;
      if (constraint == TypeArgumentConstraint::Array) {
        accepted = name == u"list";
      } else if (constraint == TypeArgumentConstraint::Mappable) {
        accepted = name == u"list" || name == u"map" || record;
      } else {
        // The widest of the three constraints. An int passes here but fails Mappable, and a native
        // type passes if its metadata has an iteration entry.
        auto native = Syntax::NativeTypes::Get(name);
        accepted = name == u"list" || name == u"map" || name == u"number" || name == u"string" ||
                   name == u"int" || name == u"float" || record ||
                   (native && !native->Iteration.empty());
      }
      break;
    }
  }
  if (!accepted) {
    // The cast picks the name by the constraint's number, so kNames must keep the order of the
    // enum's values.
    throw WendrilException(u"'" + std::u16string(parameter) + u"' requires a type with the " +
                               std::u16string(kNames[static_cast<int>(constraint)]) +
                               u" constraint.",
                           u"Type");
  }
}

std::u16string Shapes::TypeName(const Value& value) {
  if (Record* record = AsRecord(value)) return record->Type().TypeNameText;
  if (value.Kind() == ValueKind::Error) return u"error";
  return Values::TypeOf(value);
}

namespace {

constexpr int kMaxListDepth = 64;

// The map serves as a memo and as a guard against lists that hold themselves. An entry without a
// value marks a list still being worked out, and meeting it again gives empty text, which the
// caller's loop turns into "any". Items that all share the name T give T, and inner lists of T
// give T[].
std::u16string ElementType(
    const Value& list, int depth,
    std::unordered_map<const HeapObject*, std::optional<std::u16string>>& seen) {
  // Stops the recursion on deep lists that don't loop, so the stack can't grow without bound.
  if (depth > kMaxListDepth) return u"any";
  auto found = seen.find(list.Object());
  if (found != seen.end()) return found->second ? *found->second : u"";
  seen.emplace(list.Object(), std::nullopt);
  std::size_t count = Values::ListCount(list);
  std::u16string answer;
  if (count == 0) {
    // An empty list has no items to judge by, so only a typed list can name its item type.
    answer = list.Kind() == ValueKind::TypedList ? list.As<TypedList>()->ItemType() : u"any";
  } else {
    std::optional<std::u16string> common;
    for (std::size_t i = 0; i < count; ++i) {
      Value item = Values::Unwrap(Values::ListAt(list, i));
      std::u16string name;
      if (item.IsList()) {
        std::u16string inner = ElementType(item, depth + 1, seen);
        name = inner.empty() ? u"" : inner + u"[]";
      } else {
        name = Shapes::TypeName(item);
      }
      // One item that differs settles the answer, so the loop ends there. An empty name comes from
      // a list that contains itself and counts as a difference too.
      if (name.empty() || (common && *common != name)) {
        common = u"any";
        break;
      }
      common = name;
    }
    // Set for sure, as count is above zero here and the first pass of the loop fills it.
    answer = *common;
  }
  // Replaces the in-progress mark, so a list that appears several times is walked once.
  seen[list.Object()] = answer;
  return answer;
}

}  // namespace

std::u16string Shapes::ListElementType(const Value& list) {
  std::unordered_map<const HeapObject*, std::optional<std::u16string>> seen;
  std::u16string answer = ElementType(Values::Unwrap(list), 0, seen);
  return answer.empty() ? u"any" : answer;
}

std::u16string Shapes::RuntimeTypeName(const Value& value) {
  const Value& given = Values::Unwrap(value);
  if (given.IsList()) return ListElementType(given) + u"[]";
  if (given.IsSet()) {
    auto* set = given.As<SetValue>();
    // A declared item type is taken before the items are looked at, so a typed set keeps its name
    // even when empty. Otherwise the items are put in a list to use the same rule as lists, and
    // mixed items give a bare "set".
    if (set->ItemType()) return u"set(of: " + *set->ItemType() + u")";
    if (set->Count() == 0) return u"set";
    std::u16string item = ListElementType(Value::Object(ListObject::Make(set->Items())));
    return item == u"any" ? u"set" : u"set(of: " + item + u")";
  }
  return TypeName(value);
}

}  // namespace Wendril::Core
