// A uuid value: its canonical lower-case 8-4-4-4-12 text is its identity. Reads every accepted
// spelling (urn prefix, braces, upper case, bare digits), explains why a text is not a uuid, and
// makes version 4 (random), 7 (time-ordered) and 8 (name-based or random) uuids.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Values/HeapObject.h"
#include "Wendril.Core/Runtime/Values/IWObject.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class UuidValue final : public HeapObject, public ISemanticText {
 public:
  // `text` must be canonical (see `Problem`).
  explicit UuidValue(std::u16string text) noexcept
      : HeapObject(ValueKind::Uuid), text_(std::move(text)) {}

  // Reads any accepted spelling; on failure gives false and the problem text.
  static bool TryParse(std::u16string_view text, Ref<UuidValue>& uuid, std::u16string& problem);
  // Why a text in the canonical shape is no uuid; none when it is one.
  static std::optional<std::u16string> Problem(std::u16string_view text);
  // A new uuid of version 4, 7 or 8; `time` (a date-time, else now) serves versions 7 and 8
  // without a name. Other versions raise a `Value` error.
  static Ref<UuidValue> New(int version, const std::optional<std::u16string>& name,
                            const std::optional<std::u16string>& name_space, const Value& time);

  const std::u16string& Canonical() const noexcept { return text_; }
  // The version digit (index 14).
  int Version() const noexcept;
  // The UTC time of a version 7 uuid; null for other versions.
  Value Timestamp() const;

  std::u16string TypeName() const override { return u"uuid"; }
  bool TryGetMember(std::u16string_view, Value&) override { return false; }
  bool TryCallMethod(CallContext&, std::u16string_view, Value&) override { return false; }
  std::u16string ToText() const override { return text_; }
  std::u16string Text() const override { return text_; }

  IWObject* AsWObject() noexcept override { return this; }
  ISemanticText* AsSemanticText() noexcept override { return this; }
  std::u16string OwnText() const override { return text_; }
  bool OwnEquals(const HeapObject& other) const override;
  std::size_t OwnHash() const override;
  std::u16string_view ClassName() const override { return u"uuid"; }

 private:
  const std::u16string text_;
};

}  // namespace Wendril::Core
