// The hot paths of the value layer: arithmetic on floats through the
// operator entry point, number text, map lookup by key and list append.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WholeNumbers.h"

namespace Wendril::Core {
namespace {

void BM_AddFloats(benchmark::State& state) {
  Value sum = Value::Number(0);
  const Value step = Value::Number(1.5);
  for (auto _ : state) {
    sum = WholeNumbers::Apply(ArithOp::Add, sum, step, u"+");
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_AddFloats);

void BM_MultiplyFloatsByText(benchmark::State& state) {
  const Value a = Value::Number(3.25);
  const Value b = Value::Number(7);
  for (auto _ : state) {
    Value r = WholeNumbers::Apply(u"*", a, b, u"*");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_MultiplyFloatsByText);

void BM_FormatWholeNumber(benchmark::State& state) {
  std::u16string out;
  double n = 123456;
  for (auto _ : state) {
    out.clear();
    Values::AppendNumber(n, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_FormatWholeNumber);

void BM_FormatFraction(benchmark::State& state) {
  std::u16string out;
  const double n = 0.1 + 0.2;
  for (auto _ : state) {
    out.clear();
    Values::AppendNumber(n, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_FormatFraction);

void BM_FormatTinyFraction(benchmark::State& state) {
  std::u16string out;
  const double n = 1.5e-7;
  for (auto _ : state) {
    out.clear();
    Values::AppendNumber(n, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_FormatTinyFraction);

void BM_MapLookup(benchmark::State& state) {
  auto map = MapObject::Make();
  const int size = static_cast<int>(state.range(0));
  std::vector<std::u16string> keys;
  for (int i = 0; i < size; ++i) {
    keys.push_back(u"field_" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                   std::u16string(1, static_cast<char16_t>(u'a' + i / 26)));
    map->Set(keys.back(), Value::Number(i));
  }
  std::size_t i = 0;
  Value found;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map->TryGet(keys[i], found));
    if (++i == keys.size()) i = 0;
  }
}
BENCHMARK(BM_MapLookup)->Arg(4)->Arg(64)->Arg(4096);

// Keys held as text values, as the interpreter holds names: hashed once.
void BM_MapLookupByKeyValue(benchmark::State& state) {
  auto map = MapObject::Make();
  const int size = static_cast<int>(state.range(0));
  std::vector<Value> keys;
  for (int i = 0; i < size; ++i) {
    keys.push_back(Value::Text(u"field_" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                               std::u16string(1, static_cast<char16_t>(u'a' + i / 26))));
    map->Set(keys.back(), Value::Number(i));
  }
  std::size_t i = 0;
  Value found;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map->TryGet(keys[i], found));
    if (++i == keys.size()) i = 0;
  }
}
BENCHMARK(BM_MapLookupByKeyValue)->Arg(4)->Arg(64)->Arg(4096);

void BM_ListAppend(benchmark::State& state) {
  for (auto _ : state) {
    auto list = ListObject::Make();
    for (int i = 0; i < 1000; ++i) list->Append(Value::Number(i));
    benchmark::DoNotOptimize(list.Get());
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ListAppend);

void BM_LooseEqualsTextNumber(benchmark::State& state) {
  const Value a = Value::Text(u"3");
  const Value b = Value::Number(3);
  for (auto _ : state) benchmark::DoNotOptimize(Values::LooseEquals(a, b));
}
BENCHMARK(BM_LooseEqualsTextNumber);

void BM_CompareNumbers(benchmark::State& state) {
  const Value a = Value::Number(3);
  const Value b = Value::Number(4);
  for (auto _ : state) benchmark::DoNotOptimize(Values::Compare(a, b, u"<", true));
}
BENCHMARK(BM_CompareNumbers);

}  // namespace
}  // namespace Wendril::Core
