#include "Wendril.Core/Runtime/Natives/MoneyExchangeRates.h"

#include <map>
#include <memory>
#include <mutex>

#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Natives/CurrencyType.h"
#include "Wendril.Core/Runtime/Natives/MoneyType.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {

namespace {

constexpr char16_t kKey[] = u"Wendril.Money.ExchangeRates";

// Read and written under its own lock, so a rate set on one thread and an
// addition on another see the old rate or the new one.
struct RunTable final : HostItem {
  std::mutex Lock;
  std::map<std::pair<std::u16string, std::u16string>, Platform::Decimal> Rates;
};

}  // namespace

void MoneyExchangeRates::Set(WendrilHost& host, const Value& from_value, const Value& to_value,
                             const Value& rate_value) {
  std::u16string from = Values::ToStr(CurrencyType::Of(from_value));
  std::u16string to = Values::ToStr(CurrencyType::Of(to_value));
  Platform::Decimal rate = MoneyType::RequireRate(rate_value);
  if (from == to && !(rate == Platform::Decimal::FromInt(1))) {
    throw WendrilException(u"The exchange rate from " + from + u" to itself must be 1.",
                           u"Argument");
  }
  auto table = host.ItemOr<RunTable>(kKey, [] { return std::make_shared<RunTable>(); });
  std::lock_guard guard(table->Lock);
  table->Rates[{from, to}] = rate;
}

std::optional<Platform::Decimal> MoneyExchangeRates::TryGet(WendrilHost* host,
                                                            std::u16string_view from,
                                                            std::u16string_view to) {
  if (!host) return std::nullopt;
  auto table = std::dynamic_pointer_cast<RunTable>(host->Item(kKey));
  if (!table) return std::nullopt;
  std::lock_guard guard(table->Lock);
  auto it = table->Rates.find({std::u16string(from), std::u16string(to)});
  if (it == table->Rates.end()) return std::nullopt;
  return it->second;
}

}  // namespace Wendril::Core
