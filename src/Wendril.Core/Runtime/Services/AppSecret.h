// The application's master secret and the keys derived from it, one per
// purpose: signatures for URLs, live state and sessions, and the encrypted
// texts of `@encrypt` / `@decrypt`. The key comes from WENDRIL_SECRET or the
// secure random source, once per process; it is never printed anywhere.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class AppSecret {
 public:
  using Key = std::array<std::uint8_t, 32>;

  // The process's own secret, made by the first caller of any of these.
  static Key For(std::u16string_view purpose);
  static std::u16string Sign(std::u16string_view purpose, std::u16string_view text);
  static bool Verify(std::u16string_view purpose, std::u16string_view text,
                     std::optional<std::u16string_view> signature);
  static std::u16string Encrypt(const Value& value);
  // Raises a `Format` error for any text this secret did not make intact.
  static Value Decrypt(std::optional<std::u16string_view> text);
  // Unpadded base64url: the text form of signatures, sealed values and tokens.
  static std::u16string Base64Url(std::span<const std::uint8_t> bytes);

  // The same operations over a given master key (another process's secret in tests).
  class Keys {
   public:
    explicit Keys(const Key& master) : master_(master) {}
    // The master key of a WENDRIL_SECRET value: the SHA-256 of its UTF-8 bytes.
    static Keys FromSecret(std::u16string_view secret);
    ~Keys();
    Keys(const Keys&) = default;
    Keys& operator=(const Keys&) = default;

    Key For(std::u16string_view purpose) const;
    std::u16string Sign(std::u16string_view purpose, std::u16string_view text) const;
    bool Verify(std::u16string_view purpose, std::u16string_view text,
                std::optional<std::u16string_view> signature) const;
    std::u16string Encrypt(const Value& value) const;
    Value Decrypt(std::optional<std::u16string_view> text) const;

   private:
    Key master_;
  };

 private:
  static const Keys& Process();
};

}  // namespace Wendril::Core
