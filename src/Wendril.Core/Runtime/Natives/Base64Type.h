// The base64 type: bytes written as Base64 text of either alphabet (standard
// or URL-safe), padding optional. Values keep the text as written; two values
// are equal when they hold the same bytes. Other packages make and read
// base64 values through EncodeBytes and TryDecodeBytes.
#pragma once

#include <cstdint>
#include <vector>

#include "Wendril.Core/Runtime/Natives/NativeType.h"

namespace Wendril::Core {

class Base64Type final : public NativeType {
 public:
  std::u16string Name() const override { return u"base64"; }
  std::u16string Description() const override {
    return u"Base64 text (standard or URL-safe). ->decode() gives the text it holds.";
  }
  std::u16string Example() const override { return u"aGVsbG8="; }
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override;
  const Equality& GetEquality() const override;
  const Ordering& GetOrdering() const override { return Ordering::None(); }
  void DeclareOperators(NativeOperators&) const override {}
  void DeclareMembers(NativeMembers& members) const override;
  std::optional<std::u16string> JsonFormat() const override { return u"byte"; }

  // Standard Base64 with = padding.
  static Value EncodeBytes(const std::vector<std::uint8_t>& bytes);
  // The bytes of a base64 value; false for anything else (a plain text too).
  static bool TryDecodeBytes(const Value& value, std::vector<std::uint8_t>& bytes);
  // Decodes either alphabet, padding added; false for a malformed text.
  static bool Bytes(std::u16string_view text, std::vector<std::uint8_t>& bytes);
};

}  // namespace Wendril::Core
