/*
 * Passes a script's member reads, method calls and text conversion on to one shared ConfigValue.
 * Each of the three entry points calls the host's RefuseWhileLoading before it touches that value,
 * and method arguments are read only after that check.
 */
#include "Wendril.Core/Runtime/CorePackage/ConfigObject.h"

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/HostConfig.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {
namespace {

std::u16string PathArgument(const CallContext& context) {
  const Value* path = context.Argument(0, u"path");
  return path ? Values::ToStr(*path) : std::u16string();
}

}  // namespace

bool ConfigObject::TryGetMember(std::u16string_view name, Value& result) {
  HostConfig::RefuseWhileLoading(host_);
  result = value_->Member(name);
  return true;
}

bool ConfigObject::TryCallMethod(CallContext& context, std::u16string_view name, Value& result) {
  // Names are sorted out before the loading check, so an unknown method gives false without it. A
  // new method needs its name here and a branch below, because the last else takes whatever is
  // left as environment.
  if (name != u"get" && name != u"has" && name != u"require" && name != u"all" &&
      name != u"reload" && name != u"sources" && name != u"environment") {
    return false;
  }
  HostConfig::RefuseWhileLoading(host_);
  if (name == u"get") {
    Value fallback;
    // A second positional argument wins over a named default. With neither, the fallback is a null
    // value.
    if (context.Positional.size() >= 2) {
      fallback = context.Positional[1];
    } else if (const Value* named = context.Argument(context.Positional.size(), u"default")) {
      fallback = *named;
    }
    result = value_->Get(PathArgument(context), fallback);
  } else if (name == u"has") {
    result = Value::Boolean(value_->Has(PathArgument(context)));
  } else if (name == u"require") {
    result = value_->Require(PathArgument(context));
  } else if (name == u"all") {
    result = value_->All();
  } else if (name == u"reload") {
    value_->Reload();
    // The same object is returned, so a call can follow on the reloaded settings.
    result = Value::Object(Ref<ConfigObject>(this));
  } else if (name == u"sources") {
    result = value_->Sources();
  } else {
    std::optional<std::u16string> environment = value_->Environment();
    result = environment ? Value::Text(*environment) : Value();
  }
  return true;
}

std::u16string ConfigObject::ToText() const {
  HostConfig::RefuseWhileLoading(host_);
  return value_->ToText();
}

}  // namespace Wendril::Core
