// The core package's secret commands: `@encrypt` turns a value into URL-safe
// text only this app's secret opens, `@decrypt` opens it again. The secret
// itself never reaches a script, a message or a log.
#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Services/AppSecret.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {
namespace {

Value Encrypt(CallContext& context) {
  const Value* value = context.Argument(0, u"value");
  return Value::Text(AppSecret::Encrypt(value ? *value : Value()));
}

Value Decrypt(CallContext& context) {
  const Value* text = context.Argument(0, u"text");
  if (!text || text->IsNull()) return AppSecret::Decrypt(std::nullopt);
  return AppSecret::Decrypt(Values::ToStr(*text));
}

}  // namespace

void CorePackage::RegisterSecrets(PackageBuilder& builder) {
  // A missing value is encrypted as null.
  builder.CommandWith(
      u"encrypt", Encrypt, u"value",
      {.Overload = {}, .Help = {}, .Result = {}, .KeepsWords = false, .TakesMissing = true});
  builder.CommandWith(u"decrypt", Decrypt, u"text");
}

}  // namespace Wendril::Core
