// The methods every value has, and those of functions, bools and errors.
#include <array>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/CorePackage/MethodSupport.h"
#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Values/ErrorType.h"
#include "Wendril.Core/Runtime/Values/ErrorTypes.h"
#include "Wendril.Core/Runtime/Values/ErrorValue.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {
namespace {

using namespace Methods;

Value IsNull(const Value& receiver, CallContext&) { return Value::Boolean(receiver.IsNull()); }

// Goes by truth and not by null, so a false receiver gives way to the fallback as well. Only a
// positional fallback is looked at; without one the result is an empty Value.
Value Or(const Value& receiver, CallContext& context) {
  if (Values::Truthy(receiver)) return receiver;
  return context.Positional.empty() ? Value() : context.Positional[0];
}

// The type of a kind whose values all have the one type, as a text made once, so asking a value
// its type in a loop makes none; null for a kind whose values say theirs (lists and sets by
// their items, records by their type, objects and refined values by their own).
const Value* FixedTypeName(ValueKind kind) {
  // The order is tied to the indexes in the switch below, so a new name goes at the end or the
  // indexes change with it.
  static constexpr std::u16string_view kNames[] = {u"null",   u"bool", u"number", u"date",
                                                   u"string", u"map",  u"error",  u"fn"};
  // The array is static and never changed afterwards, so the pointers handed out stay good for
  // later calls.
  static const std::array<Value, std::size(kNames)> kTexts = [] {
    std::array<Value, std::size(kNames)> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      texts[i] = Value::Text(kNames[i]);
      texts[i].Object()->MakeImmortal();
    }
    return texts;
  }();
  // There is no default case, so a compiler that warns about unhandled enum values can point out a
  // new kind. Unset shares the name of Null, and BigInt that of Number.
  switch (kind) {
    case ValueKind::Unset:
    case ValueKind::Null:
      return &kTexts[0];
    case ValueKind::Bool:
      return &kTexts[1];
    case ValueKind::Number:
    case ValueKind::BigInt:
      return &kTexts[2];
    case ValueKind::Date:
      return &kTexts[3];
    case ValueKind::Text:
      return &kTexts[4];
    case ValueKind::Map:
      return &kTexts[5];
    case ValueKind::Error:
      return &kTexts[6];
    case ValueKind::Function:
      return &kTexts[7];
    case ValueKind::List:
    case ValueKind::TypedList:
    case ValueKind::Range:
    case ValueKind::Record:
    case ValueKind::Set:
    case ValueKind::Uuid:
    case ValueKind::Regex:
    case ValueKind::Refined:
    case ValueKind::Object:
    case ValueKind::Host:
      return nullptr;
  }
  return nullptr;
}

// Asks for the kind of the receiver as it stands, without unwrapping it, so a refined value is
// named by Shapes and not by the value inside it.
Value Type(const Value& receiver, CallContext&) {
  if (const Value* name = FixedTypeName(receiver.Kind())) return *name;
  return Value::Text(Shapes::RuntimeTypeName(receiver));
}

Value CallFunction(const Value& receiver, CallContext& context) {
  auto* function = static_cast<FunctionValue*>(receiver.Object());
  const UserFunction* user = function ? function->AsUser() : nullptr;
  // Only a lambda called with positional arguments alone is checked here: one that takes one
  // parameter throws when given two. A rest parameter takes any number and lifts the check. Other
  // functions, and calls with named arguments, go straight to the interpreter, and so does a call
  // with too few arguments.
  if (user && user->IsLambda && user->Shape && (!context.Named || context.Named->empty())) {
    const std::size_t takes = user->Shape->Parameters.size();
    bool rest = false;
    for (const auto& parameter : user->Shape->Parameters) rest = rest || parameter.Rest;
    if (!rest && context.Positional.size() > takes) {
      throw WendrilException(
          Interpreter::TooManyArguments(u"This fn", takes, context.Positional.size()), u"Argument");
    }
  }
  return context.Owner.Call(receiver, context.Positional, context.Named, context.CallScope,
                            context.CallModule);
}

Value Not(const Value& receiver, CallContext&) { return Value::Boolean(!receiver.AsBool()); }

// The name an error type argument stands for: an error type gives its name, a text itself.
std::u16string ErrorName(const Value& value_in) {
  // Unwrapped first, so a wrapped text or error type is accepted like a bare one.
  const Value& value = Values::Unwrap(value_in);
  if (value.IsText()) return std::u16string(value.TextView());
  // The cast below is unchecked and relies on this class name, so no other heap class may use
  // "error_type".
  if (value.IsHeap() && value.Object()->ClassName() == u"error_type") {
    return static_cast<const ErrorType*>(value.Object())->Name();
  }
  throw WendrilException(u"->is() takes an error type, such as NotFound or 'NotFound', not " +
                             Values::Describe(value) + u".",
                         u"Type");
}

// Makes no test of the kind itself; the methods that use it are registered for errors only.
const WendrilException& ErrorOf(const Value& receiver) {
  return Values::Unwrap(receiver).As<ErrorValue>()->Error();
}

// A missing type is passed on as an empty Value, which is neither a text nor an error type, so
// ErrorName throws its usual message.
Value ErrorIs(const Value& receiver, CallContext& context) {
  const Value* type = context.Argument(0, u"type");
  return Value::Boolean(ErrorTypes::Matches(ErrorOf(receiver), ErrorName(type ? *type : Value())));
}

// The names keep the order in which ErrorTypes::Chain gives them.
Value ErrorChain(const Value& receiver, CallContext&) {
  std::vector<Value> names;
  for (const std::u16string& name : ErrorTypes::Chain(ErrorOf(receiver))) {
    names.push_back(Value::Text(name));
  }
  return MakeList(std::move(names));
}

}  // namespace

void CorePackage::RegisterValueMethods(PackageBuilder& builder) {
  builder.Method(u"any", u"type", Type, u"");
  builder.Method(u"any", u"is_null", IsNull, u"");
  // Or handles the absent fallback itself, so a call without one is let through.
  builder.Method(u"any", u"or", Or, u"fallback").TakesMissing = true;
  builder.Method(u"fn", u"call", CallFunction, u"args...");
  builder.Method(u"bool", u"not", Not, u"");
  builder.Method(u"error", u"is", ErrorIs, u"type");
  builder.Method(u"error", u"chain", ErrorChain, u"");
}

}  // namespace Wendril::Core
