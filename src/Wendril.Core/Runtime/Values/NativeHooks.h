// What the value rules use of the native semantic type registry (a later
// subsystem), reached through one table of functions that the registry
// installs at start-up. Until then the table is empty: no value has a native
// type, no value is a password and no native type name is known.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class MapObject;
class CallContext;

// A registered native type as conversions see it.
class INativeType {
 public:
  virtual ~INativeType() = default;
  virtual std::u16string Name() const = 0;
  // Parses a text: true with the native value, or false with a problem text
  // (which may be none).
  virtual bool Parse(std::u16string_view text, Value& result,
                     std::optional<std::u16string>& problem) const = 0;
  // A number given for the type is read from its text form.
  virtual bool TakesNumbers() const = 0;
  // The options the type declares (uuid: v), as its entry in the native type
  // table lists them.
  virtual std::vector<std::u16string> Options() const { return {}; }
  // Its values are secrets (cards, passwords): messages never show the text.
  virtual bool Secret() const { return false; }
  // The article messages write before its name when it sets its own ("valid csv").
  virtual std::optional<std::u16string> Article() const { return std::nullopt; }
  // The problems of one of its values under a type reference's options
  // (uuid(v: 7), email(domains: [...])); none for a type without options.
  virtual std::vector<std::u16string> OptionProblems(const Value& value,
                                                     const MapObject& options) const {
    (void)value;
    (void)options;
    return {};
  }
};

// The operators a native type may declare as binary, in the order of their index.
inline constexpr std::u16string_view kNativeOperators[] = {u"+",  u"-",  u"*",  u"/", u"%",
                                                           u"%%", u"~/", u"**", u"in"};

struct NativeHooks {
  // The native type registered under exactly `name`, or null.
  const INativeType* (*FindType)(std::u16string_view name) = nullptr;
  // The names of all registered native types.
  std::vector<std::u16string> (*TypeNames)() = nullptr;
  // Equality by the native type of either value: true when handled, with the
  // answer; raises the type's own error when its values can't be compared.
  bool (*TryEquals)(const Value& left, const Value& right, bool& equal) = nullptr;
  // Order by the native type of either value: true when handled.
  bool (*TryCompare)(const Value& left, const Value& right, std::u16string_view op,
                     int& result) = nullptr;
  // The native type's own falsiness test: true when it has one.
  bool (*TryFalsy)(const Value& value, bool& falsy) = nullptr;
  // A password value, which refuses every comparison.
  bool (*IsPassword)(const Value& value) = nullptr;
  // The property `name` of a native value: true with its value when the
  // value's type declares it.
  bool (*TryMember)(const Value& value, std::u16string_view name, Value& result) = nullptr;
  // The parameter text the value's native type declares for the method
  // `name` ("query?: bool|string[], fragment?: bool"), empty when none.
  std::u16string_view (*MethodParameters)(const Value& value, std::u16string_view name) = nullptr;
  // Whether the value's native type declares the method `name`.
  bool (*HasMethod)(const Value& value, std::u16string_view name) = nullptr;
  // The method `name` of a native value, called: true with its result when the
  // value's type declares it.
  bool (*TryMethod)(const Value& value, CallContext& context, std::u16string_view name,
                    Value& result) = nullptr;
  // An operator a native type declares for these operands: true with the
  // result. Asked only when one operand is a native value. `op` is the
  // operator's place in kNativeOperators.
  bool (*TryBinary)(int op, const Value& left, const Value& right, Value& result) = nullptr;
  // After TryBinary found nothing: the Type error's message, or none.
  std::optional<std::u16string> (*BinaryProblem)(std::u16string_view op, const Value& left,
                                                 const Value& right) = nullptr;
  // A native value negated (durations, money): true with the result.
  bool (*TryNegate)(const Value& value, Value& result) = nullptr;
  // A duration of `months` calendar months and `seconds` seconds (date minus date).
  Value (*DurationOf)(std::int32_t months, double seconds) = nullptr;
  // The calendar months and seconds of a duration value: false for any other value.
  bool (*DurationParts)(const Value& value, std::int32_t& months, double& seconds) = nullptr;
  // A range of native values (dates stepped by durations): true with the list.
  bool (*TryRange)(const Value& from, const Value& to, const Value* step, bool inclusive,
                   Value& result) = nullptr;

  // Whether a list's native item type declares the list method `name`.
  bool (*HasListMethod)(const Value& list, std::u16string_view name) = nullptr;
  // That list method, called: true with its result when it is declared.
  bool (*TryListMethod)(const Value& list, CallContext& context, std::u16string_view name,
                        Value& result) = nullptr;
  // Whether any native type declares a list method `name`; the answer never changes once the
  // hooks are installed, so a call site may keep it.
  bool (*IsListMethodName)(std::u16string_view name) = nullptr;
  // Checks a project's merged settings where native types read them (money.exchange_rates),
  // raising a Config error, when the project's configuration loads.
  void (*CheckSettings)(const Value& settings) = nullptr;

  // The installed table; an empty one before installation.
  static const NativeHooks& Get() noexcept;
  // Installed once at start-up (tests install their own); `hooks` must outlive
  // every use. Null puts the empty table back.
  static void Install(const NativeHooks* hooks) noexcept;
};

}  // namespace Wendril::Core
