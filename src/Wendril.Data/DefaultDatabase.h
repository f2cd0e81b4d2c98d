// The script value of `$db`: the default connection of the project found from a folder,
// resolved to its `Database` again at every use, so it follows any change of configuration.
#pragma once

#include <string>

#include "Wendril.Core/Runtime/Values/HeapObject.h"
#include "Wendril.Core/Runtime/Values/IWObject.h"
#include "Wendril.Data/Database.h"

namespace Wendril::Core {
class WendrilHost;
}

namespace Wendril::Data {

class DefaultDatabase final : public Core::HeapObject, public Core::IWObject {
 public:
  DefaultDatabase(Core::WendrilHost& host, std::u16string folder)
      : HeapObject(Core::ValueKind::Object), host_(host), folder_(std::move(folder)) {}

  Database& Resolve() const;

  std::u16string TypeName() const override { return u"database"; }
  bool TryGetMember(std::u16string_view name, Core::Value& result) override;
  bool TryCallMethod(Core::CallContext&, std::u16string_view, Core::Value&) override {
    return false;
  }
  std::u16string ToText() const override;
  Core::IWObject* AsWObject() noexcept override { return this; }
  std::u16string OwnText() const override { return ToText(); }
  bool OwnEquals(const Core::HeapObject& other) const override;
  std::size_t OwnHash() const override;
  std::u16string_view ClassName() const override { return u"database"; }

 private:
  Core::WendrilHost& host_;
  const std::u16string folder_;
  // What this value last resolved to: scripts run statements through `$db` in loops.
  mutable Database::Kept kept_;
};

}  // namespace Wendril::Data
