// The methods every value has, and those of bools.
#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/CorePackage/MethodSupport.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {
namespace {

Value IsNull(const Value& receiver, CallContext&) { return Value::Boolean(receiver.IsNull()); }

Value Or(const Value& receiver, CallContext& context) {
  if (Values::Truthy(receiver)) return receiver;
  return context.Positional.empty() ? Value() : context.Positional[0];
}

Value Not(const Value& receiver, CallContext&) { return Value::Boolean(!receiver.AsBool()); }

}  // namespace

void CorePackage::RegisterValueMethods(PackageBuilder& builder) {
  builder.Method(u"any", u"is_null", IsNull);
  builder.Method(u"any", u"or", Or);
  builder.Method(u"bool", u"not", Not);
}

}  // namespace Wendril::Core
