// The element metadata's hot paths, read on every built-in call and every
// check: a signature's binding slots (a cache hit after the first call),
// binding written arguments to one signature and choosing among overloads,
// parsing signature text (once per registration), and the table lookups the
// binder and the checker make per argument.
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Wendril.Syntax/Metadata/ArgumentKinds.h"
#include "Wendril.Syntax/Metadata/BindingPlan.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Metadata/Signature.h"
#include "Wendril.Syntax/Text/BasicTypes.h"

namespace {

using namespace Wendril::Syntax;

ArgumentShape Value() { return ArgumentShape{}; }
ArgumentShape Bare(std::u16string word) {
  ArgumentShape s;
  s.Form = ArgumentForm::Bare;
  s.Word = std::move(word);
  return s;
}
ArgumentShape Named(std::u16string name) {
  ArgumentShape s;
  s.Form = ArgumentForm::Named;
  s.Name = std::move(name);
  return s;
}

void BM_BindingSlotsLookup(benchmark::State& state) {
  const Signature signature =
      Signature::Parse(u"by: fn(value, key?), order?: asc|desc, limit?: int");
  signature.BindingSlots();
  for (auto _ : state) benchmark::DoNotOptimize(signature.BindingSlots().data());
}
BENCHMARK(BM_BindingSlotsLookup);

// ->sort(fn(x) => $x.age, desc, limit: 10)
void BM_BindingPlanMake(benchmark::State& state) {
  const Signature signature =
      Signature::Parse(u"by: fn(value, key?), order?: asc|desc, limit?: int");
  const std::vector<ArgumentShape> shapes = {Value(), Bare(u"desc"), Named(u"limit")};
  for (auto _ : state) {
    BindingPlan plan = BindingPlan::Make(signature.BindingSlots(), shapes);
    benchmark::DoNotOptimize(plan.Bindings().data());
  }
}
BENCHMARK(BM_BindingPlanMake);

// A call with a flag and a problem (an unknown name) to report.
void BM_BindingPlanMakeWithProblems(benchmark::State& state) {
  const Signature signature = Signature::Parse(u"path: string, method?: string, strict?: bool");
  const std::vector<ArgumentShape> shapes = {Value(), Bare(u"strict"), Named(u"methd")};
  for (auto _ : state) {
    BindingPlan plan = BindingPlan::Make(signature.BindingSlots(), shapes);
    benchmark::DoNotOptimize(plan.Problems().data());
  }
}
BENCHMARK(BM_BindingPlanMakeWithProblems);

// Three overloads, the call fits the last one.
void BM_BindingPlanChoose(benchmark::State& state) {
  const Signature a = Signature::Parse(u"text: string");
  const Signature b = Signature::Parse(u"text: string, count: int");
  const Signature c = Signature::Parse(u"text: string, add|remove: string, at?: int");
  const std::vector<ArgumentShape> shapes = {Value(), Named(u"add"), Named(u"at")};
  for (auto _ : state) {
    const std::vector<BindingPlan::SlotSpan> signatures = {a.BindingSlots(), b.BindingSlots(),
                                                           c.BindingSlots()};
    auto chosen = BindingPlan::Choose(signatures, shapes);
    benchmark::DoNotOptimize(chosen.second);
  }
}
BENCHMARK(BM_BindingPlanChoose);

void BM_SignatureParse(benchmark::State& state) {
  for (auto _ : state) {
    Signature s =
        Signature::Parse(u"and|or|xor|shift?: number, by: fn(value, key?), invert?: bool");
    benchmark::DoNotOptimize(s.Parameters.data());
  }
}
BENCHMARK(BM_SignatureParse);

void BM_ArgumentKindsCached(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(ArgumentKinds::Problem(u"int|list", u"string").has_value());
}
BENCHMARK(BM_ArgumentKindsCached);

void BM_BasicTypesGet(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(BasicTypes::Get(u"String"));
}
BENCHMARK(BM_BasicTypesGet);

void BM_NativeTypesFind(benchmark::State& state) {
  if (!NativeTypes::Get(u"semver")) {
    NativeTypeInfo info;
    info.Name = u"semver";
    info.IgnoresCase = true;
    NativeTypes::Register(info);
  }
  for (auto _ : state) benchmark::DoNotOptimize(NativeTypes::Find(u"SemVer").get());
}
BENCHMARK(BM_NativeTypesFind);

}  // namespace
