// Type texts, rule checks and pattern literals on their hot paths: a typed
// parameter's text parsed again (the cache), a value checked against plain
// rules, a repeated bare word resolved, and a number pattern searched.
#include <benchmark/benchmark.h>

#include "Wendril.Core/Runtime/Types/PatternLiterals.h"
#include "Wendril.Core/Runtime/Types/RefinedType.h"
#include "Wendril.Core/Runtime/Types/TypeRef.h"
#include "Wendril.Core/Runtime/Types/TypeRules.h"
#include "Wendril.Core/Runtime/Values/RegexValue.h"

namespace {

using namespace Wendril::Core;

void BM_ParseCached(benchmark::State& state) {
  TypeRef::Parse(u"string(min: 1, max: 80)[]?");
  for (auto _ : state) benchmark::DoNotOptimize(TypeRef::Parse(u"string(min: 1, max: 80)[]?"));
}
BENCHMARK(BM_ParseCached);

void BM_ParseUncached(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(TypeRef::ParseText(u"string(min: 1, max: 80)[]?"));
}
BENCHMARK(BM_ParseUncached);

void BM_CheckPlain(benchmark::State& state) {
  std::u16string problem;
  TypeRulesPtr rules = TypeRules::FromOptions({{u"min", Value::Number(3)},
                                               {u"max", Value::Number(40)},
                                               {u"pattern", Value::Text(u"/^[a-z-]+$/")}},
                                              problem);
  const Value value = Value::Text(u"my-first-post");
  for (auto _ : state) benchmark::DoNotOptimize(rules->AcceptsKnownChoice(value));
}
BENCHMARK(BM_CheckPlain);

void BM_LiteralResolveRepeated(benchmark::State& state) {
  std::u16string problem;
  TypeRulesPtr rules =
      TypeRules::FromOptions({{u"pattern", Value::Text(u"/^[0-9]+x[0-9]+$/")}}, problem);
  auto size = MakeRef<RefinedType>(u"Size", TypeRef::Parse(u"string"), rules, std::nullopt, nullptr,
                                   nullptr, nullptr);
  auto scope = PatternLiteralScope::Empty()->With({{u"Size", Value::Object(size)}});
  for (auto _ : state) benchmark::DoNotOptimize(scope->Resolve(u"1920x1080"));
}
BENCHMARK(BM_LiteralResolveRepeated);

// The worst case of the number pattern search: every sample is tried.
void BM_PatternNeverMatchesNumber(benchmark::State& state) {
  Ref<RegexValue> regex;
  std::u16string problem;
  RegexValue::TryParse(u"/^[a-z]+$/", regex, problem);
  for (auto _ : state)
    benchmark::DoNotOptimize(TypeRules::PatternCanMatchNumber(*regex, u"number"));
}
BENCHMARK(BM_PatternNeverMatchesNumber);

}  // namespace
