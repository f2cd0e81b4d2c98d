// Amounts written straight into expressions (GBP950, GBP9.50): which names
// are amounts, and the money value a literal's text reads as. The expression
// layer decides which node shapes are literals and calls these.
#pragma once

#include <string_view>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core::MoneyLiterals {

// Three capitals that name a currency, then one or more ASCII digits: GBP950.
bool IsAmountName(std::u16string_view name);
// The money value of a literal text ("GBP9.50"), or the Syntax error
// "'<text>' isn't money: <problem>.".
Value Read(std::u16string_view text);

}  // namespace Wendril::Core::MoneyLiterals
