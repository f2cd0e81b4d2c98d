// `$config` as scripts see it: a script object over one `ConfigValue` (the
// host's own, or a separate one made by `<config into>`), answering member
// reads and the get, has, require, all, reload, sources and environment methods.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Services/ConfigValue.h"
#include "Wendril.Core/Runtime/Values/HeapObject.h"
#include "Wendril.Core/Runtime/Values/IWObject.h"

namespace Wendril::Core {

class WendrilHost;

class ConfigObject final : public HeapObject, public IWObject {
 public:
  ConfigObject(WendrilHost& host, std::shared_ptr<ConfigValue> value)
      : HeapObject(ValueKind::Object), host_(host), value_(std::move(value)) {}

  ConfigValue& Config() const { return *value_; }

  std::u16string TypeName() const override { return u"config"; }
  bool TryGetMember(std::u16string_view name, Value& result) override;
  bool TryCallMethod(CallContext& context, std::u16string_view name, Value& result) override;
  // The settings as indented JSON.
  std::u16string ToText() const override;

  IWObject* AsWObject() noexcept override { return this; }
  std::u16string OwnText() const override { return ToText(); }
  std::u16string_view ClassName() const override { return u"config"; }

 private:
  // The host outlives every value its scripts hold.
  WendrilHost& host_;
  std::shared_ptr<ConfigValue> value_;
};

}  // namespace Wendril::Core
