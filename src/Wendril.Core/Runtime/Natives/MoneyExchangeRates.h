// The exchange rates money addition uses when an amount in another currency
// carries no rate of its own: rates a script sets for the run with
// @set_exchange_rate, kept per host. A rate is directional: (from, to) says
// how many units of `to` one unit of `from` buys.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Decimal/Decimal.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class WendrilHost;

namespace MoneyExchangeRates {

// Stores a run rate; the Value error for a code that is no currency, the
// Argument error for a bad rate or a currency converted to itself at a rate
// other than 1.
void Set(WendrilHost& host, const Value& from, const Value& to, const Value& rate);
// The run's rate, else the project's setting "money.exchange_rates.<from>.<to>"
// of the configuration for `folder` (the host's working folder when empty).
std::optional<Platform::Decimal> TryGet(WendrilHost* host, std::u16string_view folder,
                                        std::u16string_view from, std::u16string_view to);
// Checks the setting "money.exchange_rates" of a settings map: the Config
// error of its first problem.
void ValidateSettings(const Value& settings);
// The currency of a three-letter code, else the Config error naming `path`.
Value ValidateCode(std::u16string_view code, std::u16string_view path);
// A configured rate, or the Config error "<path>: <message>".
Platform::Decimal ReadSetting(std::u16string_view path, const Value& value);

}  // namespace MoneyExchangeRates

}  // namespace Wendril::Core
