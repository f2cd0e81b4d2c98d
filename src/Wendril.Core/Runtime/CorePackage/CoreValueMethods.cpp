// The methods every value has, and those of bools.
#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/CorePackage/MethodSupport.h"
#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {
namespace {

Value IsNull(const Value& receiver, CallContext&) { return Value::Boolean(receiver.IsNull()); }

Value Or(const Value& receiver, CallContext& context) {
  if (Values::Truthy(receiver)) return receiver;
  return context.Positional.empty() ? Value() : context.Positional[0];
}

Value Type(const Value& receiver, CallContext&) {
  return Value::Text(Shapes::RuntimeTypeName(receiver));
}

Value CallFunction(const Value& receiver, CallContext& context) {
  auto* function = static_cast<FunctionValue*>(receiver.Object());
  const UserFunction* user = function ? function->AsUser() : nullptr;
  if (user && user->IsLambda && user->Shape && (!context.Named || context.Named->empty())) {
    const std::size_t takes = user->Shape->Parameters.size();
    bool rest = false;
    for (const auto& parameter : user->Shape->Parameters) rest = rest || parameter.Rest;
    if (!rest && context.Positional.size() > takes) {
      throw WendrilException(u"This fn takes " + Values::FormatNumber(double(takes)) +
                                 (takes == 1 ? u" argument" : u" arguments") + u" but was given " +
                                 Values::FormatNumber(double(context.Positional.size())) + u".",
                             u"Argument");
    }
  }
  return context.Owner.Call(receiver, context.Positional, context.Named, context.CallScope,
                            context.CallModule);
}

Value Not(const Value& receiver, CallContext&) { return Value::Boolean(!receiver.AsBool()); }

}  // namespace

void CorePackage::RegisterValueMethods(PackageBuilder& builder) {
  builder.Method(u"any", u"type", Type);
  builder.Method(u"any", u"is_null", IsNull);
  builder.Method(u"any", u"or", Or);
  builder.Method(u"fn", u"call", CallFunction);
  builder.Method(u"bool", u"not", Not);
}

}  // namespace Wendril::Core
