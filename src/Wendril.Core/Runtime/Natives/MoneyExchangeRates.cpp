/*
 * Finds the exchange rate for a pair of currencies, first in a table kept on the host, then in the
 * project's configuration. Set fills the table and TryGet reads it, both under the table's lock.
 * When the pair isn't there, TryGet loads the settings, checks the whole rates map and reads one
 * entry. The reverse pair is never tried, so each direction needs its own rate.
 */
#include "Wendril.Core/Runtime/Natives/MoneyExchangeRates.h"

#include <map>
#include <memory>
#include <mutex>

#include "Wendril.Core/Runtime/Interpreter/HostConfig.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Natives/CurrencyType.h"
#include "Wendril.Core/Runtime/Natives/MoneyType.h"
#include "Wendril.Core/Runtime/Natives/TextSupport.h"
#include "Wendril.Core/Runtime/Services/ConfigLoader.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {

namespace {

constexpr char16_t kKey[] = u"Wendril.Money.ExchangeRates";

// Read and written under its own lock, so a rate set on one thread and an
// addition on another see the old rate or the new one.
struct RunTable final : HostItem {
  std::mutex Lock;
  // Keyed by the source and target codes as Set gets them from CurrencyType. TryGet looks for the
  // exact text, so its callers must pass codes in that same spelling.
  std::map<std::pair<std::u16string, std::u16string>, Platform::Decimal> Rates;
};

}  // namespace

void MoneyExchangeRates::Set(WendrilHost& host, const Value& from_value, const Value& to_value,
                             const Value& rate_value) {
  // Both currencies and the rate are checked before the table is touched, so a failed call leaves
  // the earlier rates as they were.
  std::u16string from = Values::ToStr(CurrencyType::Of(from_value));
  std::u16string to = Values::ToStr(CurrencyType::Of(to_value));
  Platform::Decimal rate = MoneyType::RequireRate(rate_value);
  if (from == to && !(rate == Platform::Decimal::FromInt(1))) {
    throw WendrilException(u"The exchange rate from " + from + u" to itself must be 1.",
                           u"Argument");
  }
  auto table = host.ItemOr<RunTable>(kKey, [] { return std::make_shared<RunTable>(); });
  std::lock_guard guard(table->Lock);
  // Replaces any earlier rate for the same pair.
  table->Rates[{from, to}] = rate;
}

std::optional<Platform::Decimal> MoneyExchangeRates::TryGet(WendrilHost* host,
                                                            std::u16string_view folder,
                                                            std::u16string_view from,
                                                            std::u16string_view to) {
  if (!host) return std::nullopt;
  // The cast gives null when no rate was set in this run. The lock is held only inside this block,
  // so it is free again before any configuration is loaded.
  if (auto table = std::dynamic_pointer_cast<RunTable>(host->Item(kKey))) {
    std::lock_guard guard(table->Lock);
    auto it = table->Rates.find({std::u16string(from), std::u16string(to)});
    if (it != table->Rates.end()) return it->second;
  }
  std::shared_ptr<ConfigValue> config =
      HostConfig::For(*host, folder.empty() ? std::u16string_view(host->WorkingFolder()) : folder);
  if (!config) return std::nullopt;
  config->EnsureLoaded();
  Value settings = config->All();
  // Checks every configured rate, not just the wanted pair, so a bad entry elsewhere in the map
  // raises its Config error here. A rate found in the run's table returns earlier and skips this.
  ValidateSettings(settings);
  std::u16string path = u"money.exchange_rates." + std::u16string(from) + u"." + std::u16string(to);
  Value value;
  if (!ConfigLoader::TryGet(settings, path, value)) return std::nullopt;
  return ReadSetting(path, value);
}

Value MoneyExchangeRates::ValidateCode(std::u16string_view code, std::u16string_view path) {
  // The length is tested first, so Find sees only texts of three characters.
  Value currency = code.size() == 3 ? CurrencyType::Find(code) : Value::Unset();
  if (currency.IsUnset()) {
    throw WendrilException(std::u16string(path) + u" needs an ISO 4217 currency code.", u"Config");
  }
  return currency;
}

Platform::Decimal MoneyExchangeRates::ReadSetting(std::u16string_view path, const Value& value) {
  try {
    return MoneyType::RequireRate(value);
  } catch (const WendrilException& error) {
    // Puts the setting's path before the message, so the reader learns which entry is wrong.
    throw WendrilException(std::u16string(path) + u": " + error.Message(), u"Config");
  }
}

void MoneyExchangeRates::ValidateSettings(const Value& settings) {
  Value rates;
  // Having no rates configured is not an error.
  if (!ConfigLoader::TryGet(settings, u"money.exchange_rates", rates)) return;
  const Value& map = Values::Unwrap(rates);
  if (!map.IsMap()) {
    throw WendrilException(
        u"money.exchange_rates must be a map from source currencies to destination rate maps.",
        u"Config");
  }
  for (const auto& source : map.As<MapObject>()->Snapshot()) {
    std::u16string from = Values::ToStr(source.Key);
    std::u16string p = u"money.exchange_rates." + from;
    ValidateCode(from, p);
    const Value& targets = Values::Unwrap(source.Item);
    if (!targets.IsMap()) {
      throw WendrilException(p + u" must be a map of destination currencies to rates.", u"Config");
    }
    for (const auto& target : targets.As<MapObject>()->Snapshot()) {
      std::u16string to = Values::ToStr(target.Key);
      std::u16string q = p + u"." + to;
      ValidateCode(to, q);
      Platform::Decimal rate = ReadSetting(q, target.Item);
      // Compared in lower case, so gbp to GBP also counts as a currency converted to itself.
      bool same = NativeTextSupport::Lower(from) == NativeTextSupport::Lower(to);
      if (same && !(rate == Platform::Decimal::FromInt(1))) {
        throw WendrilException(q + u" must be 1 for a currency converted to itself.", u"Config");
      }
    }
  }
}

}  // namespace Wendril::Core
