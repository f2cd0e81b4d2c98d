// `@users()`: the script object through which scripts find, check, change and delete the
// accounts of an application; each method runs on the application's user store.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Values/HeapObject.h"
#include "Wendril.Core/Runtime/Values/IWObject.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {
class CallContext;
class PackageBuilder;
}  // namespace Wendril::Core

namespace Wendril::Auth {

class AuthApp;

class UsersValue final : public Core::HeapObject, public Core::IWObject {
 public:
  explicit UsersValue(std::shared_ptr<AuthApp> app)
      : HeapObject(Core::ValueKind::Object), App(std::move(app)) {}

  const std::shared_ptr<AuthApp> App;

  static UsersValue* Of(const Core::Value& value);
  // Runs the users method of that name.
  static Core::Value Invoke(const Core::Value& receiver, Core::CallContext& call,
                            std::u16string_view name);
  // The methods of the type "users" (how many is ->count(), as on every type).
  static void Register(Core::PackageBuilder& builder);

  std::u16string TypeName() const override { return u"users"; }
  bool TryGetMember(std::u16string_view name, Core::Value& result) override;
  bool TryCallMethod(Core::CallContext&, std::u16string_view, Core::Value&) override {
    return false;
  }
  std::u16string ToText() const override;
  IWObject* AsWObject() noexcept override { return this; }
  std::u16string OwnText() const override { return ToText(); }
  bool OwnEquals(const HeapObject& other) const override { return this == &other; }
  std::size_t OwnHash() const override { return reinterpret_cast<std::uintptr_t>(this); }
  std::u16string_view ClassName() const override { return u"users"; }
};

}  // namespace Wendril::Auth
