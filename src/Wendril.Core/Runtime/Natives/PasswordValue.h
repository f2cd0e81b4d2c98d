// A password: confidential text that prints as ********, refuses every
// comparison and is stored only as a hash. Owns hashing (argon2id by default,
// bcrypt on request), fixed-time verification, the rehash decision, the rule
// checks and the strength score that scripts, sign-in and stored records use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Values/HeapObject.h"
#include "Wendril.Core/Runtime/Values/IWObject.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class ITypeModule;
class WendrilException;

// The parameters and bytes of a stored argon2id hash.
struct ArgonHash {
  std::uint32_t Memory = 0;
  std::uint32_t Iterations = 0;
  std::uint32_t Parallelism = 0;
  std::vector<std::uint8_t> Salt;
  std::vector<std::uint8_t> Hash;
};

class PasswordValue final : public HeapObject, public IWObject {
 public:
  // Most code units a password may have.
  static constexpr std::size_t kMaxLength = 1024;

  PasswordValue(std::u16string text, std::optional<std::u16string> algorithm)
      : HeapObject(ValueKind::Object), text_(std::move(text)), algorithm_(std::move(algorithm)) {}
  ~PasswordValue() override;

  // A value, or the problem phrase ("is empty", "is longer than 1024 characters").
  static bool TryCreate(std::u16string_view text, Value& result, std::u16string& problem);
  // The same password under a declared type's algorithm option.
  static Value WithAlgorithm(const PasswordValue& password, std::u16string algorithm);

  const std::u16string& Text() const noexcept { return text_; }
  const std::optional<std::u16string>& Algorithm() const noexcept { return algorithm_; }

  // A new stored hash with a fresh salt; Value errors for an unknown
  // algorithm and for bcrypt over a password longer than 72 bytes.
  std::u16string Hash(const std::optional<std::u16string>& algorithm) const;
  // Whether the stored hash was made from this password; a Value error when
  // it is neither form.
  bool Verify(const std::optional<std::u16string>& hash) const;
  static bool NeedsRehash(const std::optional<std::u16string>& hash,
                          const std::optional<std::u16string>& algorithm);
  static bool TryParseArgon(std::u16string_view text, ArgonHash& hash);

  static std::vector<std::u16string> RuleProblems(const PasswordValue& password, std::int32_t min,
                                                  std::optional<std::int32_t> max, bool upper,
                                                  bool lower, bool digit, bool symbol, bool common,
                                                  const std::vector<std::u16string>& words,
                                                  std::int32_t minimum_score);
  // The "algorithm" default the project file sets for passwords, as the module's project has
  // it, or none. Sign-in uses it for values that carry no algorithm of their own.
  static std::optional<std::u16string> ProjectAlgorithm(const ITypeModule* module);
  static bool IsCommon(std::u16string_view text);
  // 0 to 4 from the character pool and the length weight.
  static int Score(std::u16string_view text);
  static const char16_t* Label(int score);
  static WendrilException CompareError();

  std::u16string TypeName() const override { return u"password"; }
  bool TryGetMember(std::u16string_view, Value&) override { return false; }
  bool TryCallMethod(CallContext&, std::u16string_view, Value&) override { return false; }
  std::u16string ToText() const override { return u"********"; }

  IWObject* AsWObject() noexcept override { return this; }
  std::u16string OwnText() const override { return u"********"; }
  bool OwnEquals(const HeapObject& other) const override { return this == &other; }
  std::size_t OwnHash() const override { return reinterpret_cast<std::uintptr_t>(this); }
  std::u16string_view ClassName() const override { return u"password"; }

 private:
  std::u16string text_;
  const std::optional<std::u16string> algorithm_;
};

}  // namespace Wendril::Core
