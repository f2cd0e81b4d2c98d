/*
 * Answers the questions type rules ask about native values, through a table of plain functions.
 * Most of them look for one concrete class behind the value with Held and return an empty answer
 * when the value is something else, so a caller may ask without knowing the type first. The money
 * functions go by the registered type's name and leave the work to MoneyType.
 */
#include "Wendril.Core/Runtime/Natives/NativeRuleTable.h"

#include "Wendril.Core/Runtime/Natives/EmailType.h"
#include "Wendril.Core/Runtime/Natives/MoneyType.h"
#include "Wendril.Core/Runtime/Natives/NativeType.h"
#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Natives/PasswordValue.h"
#include "Wendril.Core/Runtime/Types/NativeRules.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {
namespace {

// Looks through any wrapper and gives null unless the object is a T. The pointer is borrowed from
// the value and must not be kept longer than the object lives.
template <class T>
const T* Held(const Value& value) {
  const Value& v = Values::Unwrap(value);
  return v.Kind() == ValueKind::Object ? dynamic_cast<const T*>(v.Object()) : nullptr;
}

// Emails, handles and passwords have their own checks in the type rules; every other native
// value answers through its type's own options.
std::optional<std::u16string> TypeOf(const Value& value) {
  if (Held<EmailAddress>(value) || Held<HandleName>(value) || Held<PasswordValue>(value)) {
    return std::nullopt;
  }
  const NativeType* type = NativeTypeRegistry::Of(value);
  if (!type) return std::nullopt;
  return type->Name();
}

std::optional<std::u16string> DomainOf(const Value& value) {
  const auto* email = Held<EmailAddress>(value);
  // The domain is copied, so the answer doesn't depend on the value living on.
  return email ? std::optional<std::u16string>(email->Domain) : std::nullopt;
}

std::optional<std::u16string> HandleOf(const Value& value) {
  const auto* handle = Held<HandleName>(value);
  return handle ? std::optional<std::u16string>(handle->Name) : std::nullopt;
}

std::optional<std::u16string> PasswordOf(const Value& value) {
  const auto* password = Held<PasswordValue>(value);
  return password ? std::optional<std::u16string>(password->Text()) : std::nullopt;
}

std::vector<std::u16string> PasswordProblems(const Value& value, const PasswordRules& rules) {
  const auto* password = Held<PasswordValue>(value);
  // A value that isn't a password gives the same empty list as a password without problems. Only
  // PasswordOf tells the two apart.
  if (!password) return {};
  // Lengths are the type rules' own min and max.
  return PasswordValue::RuleProblems(*password, 0, std::nullopt, rules.Upper, rules.Lower,
                                     rules.Digit, rules.Symbol, rules.Common, {}, rules.Score);
}

std::optional<Value> WithAlgorithm(const Value& value, const std::u16string& algorithm) {
  const auto* password = Held<PasswordValue>(value);
  // No password means no answer; otherwise the result is a Value of its own, handed back to the
  // caller.
  if (!password) return std::nullopt;
  return PasswordValue::WithAlgorithm(*password, algorithm);
}

std::optional<Value> WithRates(const Value& value, const Value& rates, bool replace) {
  const NativeType* type = NativeTypeRegistry::Of(value);
  if (!type || type->Name() != u"money") return std::nullopt;
  // Unless replace is set, rates the money already carries win. The caller then gets nullopt, the
  // same answer as for a value that isn't money.
  if (!replace && MoneyType::Rates(value)) return std::nullopt;
  return MoneyType::WithRates(Values::Unwrap(value), rates);
}

// Designated initializers must keep the order in which NativeRules declares its fields, so a new
// entry goes in its declared place.
const NativeRules kTable{.NativeTypeOf = &TypeOf,
                         .EmailDomain = &DomainOf,
                         .HandleName = &HandleOf,
                         .PasswordText = &PasswordOf,
                         .PasswordProblems = &PasswordProblems,
                         .RatesProblem = &MoneyType::RatesProblem,
                         .WithAlgorithm = &WithAlgorithm,
                         .WithRates = &WithRates};

}  // namespace

// The table is a constant with static storage, so the reference may be kept and shared.
const NativeRules& NativeRuleTable() { return kTable; }

}  // namespace Wendril::Core
