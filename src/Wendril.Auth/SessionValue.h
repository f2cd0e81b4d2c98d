// `$session`: the script object over the request's sign-in view through which routes, pages and
// middleware keep values between the requests of one browser. Refuses to work outside a
// served request.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Values/HeapObject.h"
#include "Wendril.Core/Runtime/Values/IWObject.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {
class CallContext;
}

namespace Wendril::Auth {

class AuthRequest;

class SessionValue final : public Core::HeapObject, public Core::IWObject {
 public:
  explicit SessionValue(std::shared_ptr<AuthRequest> view)
      : HeapObject(Core::ValueKind::Object), View(std::move(view)) {}

  // The request's view, or null outside a served request.
  const std::shared_ptr<AuthRequest> View;

  static SessionValue* Of(const Core::Value& value);
  // Runs the `$session` method of that name.
  static Core::Value Invoke(const Core::Value& receiver, Core::CallContext& call,
                            std::u16string_view name);
  // The checked key: the first argument's text, not empty and not starting with "_".
  static std::u16string Key(Core::CallContext& call);

  std::u16string TypeName() const override { return u"session"; }
  bool TryGetMember(std::u16string_view name, Core::Value& result) override;
  bool TryCallMethod(Core::CallContext&, std::u16string_view, Core::Value&) override {
    return false;
  }
  std::u16string ToText() const override;
  IWObject* AsWObject() noexcept override { return this; }
  std::u16string OwnText() const override { return ToText(); }
  bool OwnEquals(const HeapObject& other) const override { return this == &other; }
  std::size_t OwnHash() const override { return reinterpret_cast<std::uintptr_t>(this); }
  std::u16string_view ClassName() const override { return u"session"; }
};

}  // namespace Wendril::Auth
