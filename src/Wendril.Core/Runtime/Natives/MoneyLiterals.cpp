/*
 * Recognises money literals such as GBP950 by their shape and currency code, and has the
 * registered `money` type read their text.
 */
#include "Wendril.Core/Runtime/Natives/MoneyLiterals.h"

#include "Wendril.Core/Runtime/Natives/CountryCodes.h"
#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {

bool MoneyLiterals::IsAmountName(std::u16string_view name) {
  // Three letters and one digit make the shortest name, so GBP alone is refused.
  if (name.size() < 4) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    if (name[i] < u'A' || name[i] > u'Z') return false;
  }
  for (std::size_t i = 3; i < name.size(); ++i) {
    if (name[i] < u'0' || name[i] > u'9') return false;
  }
  // The shape isn't enough: ABC950 passes the loops but ABC names no currency.
  return CountryCodes::Currency(name.substr(0, 3)) != nullptr;
}

Value MoneyLiterals::Read(std::u16string_view text) {
  Value value;
  std::optional<std::u16string> problem;
  if (NativeTypeRegistry::Get(u"money")->Parse(text, value, problem)) return value;
  throw WendrilException(
      u"'" + std::u16string(text) + u"' isn't money: " + problem.value_or(u"") + u".", u"Syntax");
}

}  // namespace Wendril::Core
