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

// An operator a native type declares, as a plain function of its two operands.
using NativeBinaryRun = Value (*)(const Value& left, const Value& right);
// A native type's own order of two of its values: negative, zero or positive.
using NativeOrderRun = int (*)(const Value& left, const Value& right);

// How many basic kinds come before the native types' own in `NativeSideKind`.
inline constexpr int kNativeBasicKinds = 8;

// The basic kinds of the native operator table: null 0, number 1, string 2, bool 3, date 4,
// list 5, map 6 (any is 7); -1 for a value of any other kind.
inline int NativeBasicKind(ValueKind kind) noexcept {
  switch (kind) {
    case ValueKind::Null:
      return 0;
    case ValueKind::Number:
      return 1;
    case ValueKind::Text:
      return 2;
    case ValueKind::Bool:
      return 3;
    case ValueKind::Date:
      return 4;
    case ValueKind::List:
    case ValueKind::TypedList:
    case ValueKind::Range:
      return 5;
    case ValueKind::Map:
    case ValueKind::Record:
      return 6;
    default:
      return -1;
  }
}

// The kinds a native type's value may have.
inline bool IsNativeKind(ValueKind kind) noexcept {
  return kind == ValueKind::Object || kind == ValueKind::Uuid || kind == ValueKind::Regex;
}

// The kind an operand is matched by in the native operator table: a basic kind, then each
// registered native type by its number; -1 when only the registry can tell (an object it
// hasn't numbered yet, a refined value). Read from the value and its object's tag alone, so an
// operator site asks it on every turn.
inline int NativeSideKind(const Value& value) noexcept {
  if (const int basic = NativeBasicKind(value.Kind()); basic >= 0) return basic;
  switch (value.Kind()) {
    case ValueKind::Object:
    case ValueKind::Uuid:
    case ValueKind::Regex:
      // The tag's high bit marks a value that isn't a native text; the number is the type's.
      if (const std::uint8_t tag = value.Object()->NativeTag()) {
        return kNativeBasicKinds + (tag & 0x7F) - 1;
      }
      return -1;
    default:
      return -1;
  }
}

// The native types' operators as plain functions indexed by the operands' kinds
// (`NativeSideKind`, both below `Kinds`): `Binary[(op * Kinds + left) * Kinds + right]` is what
// TryBinary runs first for operands of exactly those kinds (op the operator's place in
// kNativeOperators), passed as they are; `Order[kind]` is the order of two values of that
// native type when the type orders its values itself (never the password type's, which refuses
// every comparison): what TryCompare runs for two plain values of one type. Null where nothing
// is declared. Built once by the registry and read-only then.
struct NativeRunTable {
  const NativeBinaryRun* Binary = nullptr;
  const NativeOrderRun* Order = nullptr;
  std::size_t Kinds = 0;
};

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
  // A password value, which refuses every comparison. Asked only about native values (an
  // Object's kind, or refined over one): a password is a value of its own kind, never a plain
  // text, number, date or container.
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
  // The native operator table as plain functions, for the sites that look operators up by
  // their operands' kinds on every turn (see `NativeRunTable`); null without a registry.
  const NativeRunTable* (*RunTable)() = nullptr;
  // After TryBinary found nothing: the Type error's message, or none.
  std::optional<std::u16string> (*BinaryProblem)(std::u16string_view op, const Value& left,
                                                 const Value& right) = nullptr;
  // A native value negated (durations, money): true with the result.
  bool (*TryNegate)(const Value& value, Value& result) = nullptr;
  // The most calendar months a duration holds (9999 years), a number the duration type and the
  // compiled tiers that compute with durations in place share.
  static constexpr std::int32_t kDurationMaxMonths = 119988;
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
  // Whether either value is a password. Inline: every comparison of two values asks it, and
  // only a native value (or a refined one over it) needs the registry.
  bool EitherPassword(const Value& left, const Value& right) const {
    return IsPassword &&
           ((MayBeNative(left) && IsPassword(left)) || (MayBeNative(right) && IsPassword(right)));
  }
  static bool MayBeNative(const Value& value) {
    return value.Kind() == ValueKind::Object || value.Kind() == ValueKind::Refined;
  }
  // Installed once at start-up (tests install their own); `hooks` must outlive
  // every use. Null puts the empty table back.
  static void Install(const NativeHooks* hooks) noexcept;
};

}  // namespace Wendril::Core
