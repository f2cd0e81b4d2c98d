// The core package's commands, package variables and the methods of plain
// values that scripts use first.
#include <algorithm>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Core {
namespace {

Value Arguments(Interpreter& interpreter, Module&) {
  auto list = ListObject::Make();
  for (const std::u16string& argument : interpreter.Host().ScriptArguments()) {
    list->Append(Value::Text(argument));
  }
  return Value::Object(list);
}

void NoArguments(CallContext& context) {
  if (!context.Positional.empty() || (context.Named && !context.Named->empty())) {
    throw WendrilException(u"->" + std::u16string(context.Name) + u"() takes no arguments.",
                           u"Argument");
  }
}

Value ToString(const Value& receiver, CallContext&) { return Values::ToStrValue(receiver); }

Value ListCount(const Value& receiver, CallContext& context) {
  if (!context.Positional.empty()) {
    throw WendrilException(
        u"->count() takes no arguments. To count the items that match, use ->count_of(fn).",
        u"Argument");
  }
  return Value::Number(static_cast<double>(Values::ListCount(receiver)));
}

Value ListPush(const Value& receiver, CallContext& context) {
  if (receiver.Kind() != ValueKind::List) {
    throw WendrilException(u"->push() needs a list that can change.", u"Type");
  }
  for (const Value& item : context.Positional) receiver.As<ListObject>()->Append(item);
  return receiver;
}

Value ListJoin(const Value& receiver, CallContext& context) {
  std::u16string separator = u",";
  if (const Value* s = context.Argument(0, u"separator")) separator = Values::ToStr(*s);
  std::u16string out;
  const std::size_t n = Values::ListCount(receiver);
  for (std::size_t i = 0; i < n; ++i) {
    if (i) out += separator;
    Values::AppendStr(Values::ListAt(receiver, i), out);
  }
  return Value::Text(out);
}

Value ListSum(const Value& receiver, CallContext&) {
  double total = 0;
  const std::size_t n = Values::ListCount(receiver);
  for (std::size_t i = 0; i < n; ++i)
    total += Values::ToNumber(Values::ListAt(receiver, i), u"->sum()");
  return Value::Number(total);
}

Value ListMap(const Value& receiver, CallContext& context) {
  const Value* fn = context.Argument(0, u"fn");
  if (!fn || !fn->IsFunction()) throw WendrilException(u"->map() needs a function.", u"Argument");
  auto list = ListObject::Make();
  const std::size_t n = Values::ListCount(receiver);
  for (std::size_t i = 0; i < n; ++i) {
    Value item = Values::ListAt(receiver, i);
    list->Append(context.Owner.Call(*fn, std::span<const Value>(&item, 1), nullptr,
                                    context.CallScope, context.CallModule));
  }
  return Value::Object(list);
}

Value ListFilter(const Value& receiver, CallContext& context) {
  const Value* fn = context.Argument(0, u"fn");
  if (!fn || !fn->IsFunction())
    throw WendrilException(u"->filter() needs a function.", u"Argument");
  auto list = ListObject::Make();
  const std::size_t n = Values::ListCount(receiver);
  for (std::size_t i = 0; i < n; ++i) {
    Value item = Values::ListAt(receiver, i);
    if (Values::Truthy(context.Owner.Call(*fn, std::span<const Value>(&item, 1), nullptr,
                                          context.CallScope, context.CallModule))) {
      list->Append(item);
    }
  }
  return Value::Object(list);
}

Value MapCount(const Value& receiver, CallContext& context) {
  NoArguments(context);
  return Value::Number(static_cast<double>(receiver.As<MapObject>()->Count()));
}

Value MapHas(const Value& receiver, CallContext& context) {
  const Value* key = context.Argument(0, u"key");
  return Value::Boolean(receiver.As<MapObject>()->Contains(key ? Values::ToStr(*key) : u""));
}

Value MapKeys(const Value& receiver, CallContext&) {
  return Value::Object(ListObject::Make(receiver.As<MapObject>()->Keys()));
}

Value MapValues(const Value& receiver, CallContext&) {
  std::vector<Value> values;
  for (auto& entry : receiver.As<MapObject>()->Snapshot()) values.push_back(entry.Item);
  return Value::Object(ListObject::Make(std::move(values)));
}

Value TextCount(const Value& receiver, CallContext&) {
  return Value::Number(static_cast<double>(receiver.TextView().size()));
}

// Invariant case mapping, one code point to one.
Value TextUpper(const Value& receiver, CallContext&) {
  return Value::Text(Syntax::TextCase::ToUpperInvariant(receiver.TextView()));
}

Value TextLower(const Value& receiver, CallContext&) {
  return Value::Text(Syntax::TextCase::ToLowerInvariant(receiver.TextView()));
}

}  // namespace

void CorePackage::RegisterCommands(PackageBuilder&) {}

void CorePackage::RegisterVariables(PackageBuilder& builder) {
  builder.Variable(u"args", Arguments);
}

void CorePackage::RegisterMethods(PackageBuilder& builder) {
  builder.Method(u"any", u"to_string", ToString);
  builder.Method(u"list", u"count", ListCount);
  builder.Method(u"list", u"push", ListPush);
  builder.Method(u"list", u"join", ListJoin);
  builder.Method(u"list", u"sum", ListSum);
  builder.Method(u"list", u"map", ListMap);
  builder.Method(u"list", u"filter", ListFilter);
  builder.Method(u"map", u"count", MapCount);
  builder.Method(u"map", u"has", MapHas);
  builder.Method(u"map", u"keys", MapKeys);
  builder.Method(u"map", u"values", MapValues);
  builder.Method(u"string", u"count", TextCount);
  builder.Method(u"string", u"upper", TextUpper);
  builder.Method(u"string", u"lower", TextLower);
}

}  // namespace Wendril::Core
