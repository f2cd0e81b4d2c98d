// Reading speed of the native types that outside text reaches most: duration,
// semantic version and cron texts (values per second), the cron next-run
// search, and one argon2id hash with the stored work factors (19 MiB, two
// passes), which bounds how many sign-ins a core serves.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Wendril.Core/Runtime/Natives/CronType.h"
#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Natives/PasswordValue.h"
#include "Wendril.Core/Runtime/Values/DateTicks.h"

namespace {

using namespace Wendril::Core;

// Shared loop of the three parse benchmarks. type_name must be registered, since the pointer is
// used unchecked, and texts must not be empty, since its size is the divisor that wraps the index.
void ParseEach(benchmark::State& state, std::u16string_view type_name,
               const std::vector<std::u16string>& texts) {
  const NativeType* type = NativeTypeRegistry::Get(type_name);
  std::size_t i = 0;
  for (auto _ : state) {
    // Both results are made anew for each parse, so creating and destroying them is part of the
    // time.
    Value value;
    std::optional<std::u16string> problem;
    benchmark::DoNotOptimize(type->Parse(texts[i], value, problem));
    // Takes the texts in turn, so the figure is an average over the mixed forms: with six texts, i
    // runs 0 to 5 and then returns to 0.
    i = (i + 1) % texts.size();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_ParseDuration(benchmark::State& state) {
  ParseEach(state, u"duration", {u"1h30m", u"PT1H30M", u"-15m", u"2d 4h", u"90s", u"1.5h"});
}
BENCHMARK(BM_ParseDuration);

void BM_ParseSemver(benchmark::State& state) {
  ParseEach(state, u"semver",
            {u"1.2.3", u"v10.20.30", u"1.0.0-alpha.1", u"2.0.0-rc.1+build.5", u"0.0.1"});
}
BENCHMARK(BM_ParseSemver);

void BM_ParseCron(benchmark::State& state) {
  ParseEach(
      state, u"cron",
      {u"*/15 9-17 * * mon-fri", u"@daily", u"0 0 1 * *", u"5,35 * * jan-jun 1-5", u"0 */2 * * *"});
}
BENCHMARK(BM_ParseCron);

void BM_CronNext(benchmark::State& state) {
  Value cron;
  std::optional<std::u16string> problem;
  NativeTypeRegistry::Get(u"cron")->Parse(u"30 9 * * mon-fri", cron, problem);
  DateParts parts;
  // 21 November 2026 is a Saturday, so the first search from 10:00 has to pass the weekend to
  // reach Monday the 23rd at 09:30.
  parts.Year = 2026, parts.Month = 11, parts.Day = 21, parts.Hour = 10;
  Value at = Value::Date(*DateTicks::FromParts(parts), DateKind::Local);
  // Each result is the start of the next search, so the date moves on: mostly one day at a time,
  // and over the weekend from Friday to Monday.
  for (auto _ : state) benchmark::DoNotOptimize(at = CronType::Next(cron, at));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CronNext);

void BM_Argon2idHash(benchmark::State& state) {
  Value password;
  std::u16string problem;
  PasswordValue::TryCreate(u"amber lantern pebbles cactus", password, problem);
  // The cast is unchecked and relies on TryCreate having accepted the text and filled password.
  const auto& pw = *static_cast<PasswordValue*>(password.Object());
  for (auto _ : state) benchmark::DoNotOptimize(pw.Hash(std::nullopt));
}
BENCHMARK(BM_Argon2idHash)->Unit(benchmark::kMillisecond);

}  // namespace
