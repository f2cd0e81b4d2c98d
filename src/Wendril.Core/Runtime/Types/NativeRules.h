// What type rules read of the native semantic values (a later subsystem):
// the option checks of native types and the parts of a few value kinds. The
// registry installs one table at start-up; until then the table is empty: no
// value is an email, handle or password and no native option is checked.
// (A native type's own options and their problems are SemanticTypes'.)
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class MapObject;

// The password rules asked of one password value.
struct PasswordRules {
  bool Upper = false;
  bool Lower = false;
  bool Digit = false;
  bool Symbol = false;
  bool Common = false;
  int Score = 0;
};

struct NativeRules {
  // The native type of a native value ("money"), or none.
  std::optional<std::u16string> (*NativeTypeOf)(const Value& value) = nullptr;
  // An email address's domain part, or none for other values.
  std::optional<std::u16string> (*EmailDomain)(const Value& value) = nullptr;
  // A handle's name, or none for other values.
  std::optional<std::u16string> (*HandleName)(const Value& value) = nullptr;
  // A password's plain text, or none for other values.
  std::optional<std::u16string> (*PasswordText)(const Value& value) = nullptr;
  // The messages of the password rules a password breaks (no length bounds).
  std::vector<std::u16string> (*PasswordProblems)(const Value& value,
                                                  const PasswordRules& rules) = nullptr;
  // What is wrong with a `rates` option, or none.
  std::optional<std::u16string> (*RatesProblem)(const Value& rates) = nullptr;
  // A password made again under a declared type's `algorithm` option, or none for other values.
  std::optional<Value> (*WithAlgorithm)(const Value& value,
                                        const std::u16string& algorithm) = nullptr;
  // A money value with a declared type's `rates` (only when `replace` or the value has none of
  // its own), or none for other values.
  std::optional<Value> (*WithRates)(const Value& value, const Value& rates, bool replace) = nullptr;

  // The installed table; an empty one before installation.
  static const NativeRules& Get() noexcept;
  // Installed once at start-up (tests install their own); null puts the empty
  // table back. `rules` must outlive every use.
  static void Install(const NativeRules* rules) noexcept;
};

}  // namespace Wendril::Core
