// What a stored password reads back as: the hash, never the password. Its text form is eight
// asterisks, so printing a record or writing it as JSON shows no hash; ->verify() checks a
// password against it.
#pragma once

#include <string>

#include "Wendril.Core/Runtime/Values/HeapObject.h"
#include "Wendril.Core/Runtime/Values/IWObject.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Data {

class PasswordHash final : public Core::HeapObject, public Core::IWObject {
 public:
  explicit PasswordHash(std::u16string hash)
      : HeapObject(Core::ValueKind::Object), hash_(std::move(hash)) {}
  static Core::Value Make(std::u16string hash) {
    return Core::Value::Object(Core::MakeRef<PasswordHash>(std::move(hash)));
  }

  const std::u16string& Hash() const noexcept { return hash_; }
  // True when the value, as a password, matches; never raises for a bad candidate.
  bool Verify(const Core::Value& candidate) const;

  std::u16string TypeName() const override { return u"password_hash"; }
  bool TryGetMember(std::u16string_view, Core::Value&) override { return false; }
  bool TryCallMethod(Core::CallContext&, std::u16string_view, Core::Value&) override {
    return false;
  }
  std::u16string ToText() const override { return u"********"; }
  Core::IWObject* AsWObject() noexcept override { return this; }
  std::u16string OwnText() const override { return ToText(); }
  std::u16string_view ClassName() const override { return u"password_hash"; }

 private:
  std::u16string hash_;
};

// The stored hash a value holds, or null.
const PasswordHash* AsPasswordHash(const Core::Value& value);

}  // namespace Wendril::Data
