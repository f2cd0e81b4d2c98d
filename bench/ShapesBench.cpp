// ->shapes() with a 3x3 mask turned every way over a 1000x1000 grid of characters: four
// variants tried at about a million places each. The grid is built by the same script in a
// second benchmark, so the search alone is the difference of the two.
#include <string>

#include <benchmark/benchmark.h>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"

namespace {

using namespace Wendril::Core;

// Two cells in five are '#', in a pattern that repeats every five rows and columns.
constexpr const char16_t* kGrid =
    u"$lf = @char_of(10)\n"
    u"$rows = @range(0, 1000)->map(fn(r) => @range(0, 1000)->map(fn(c) => ($r * 7 + $c * 13) % 5 "
    u"< 2 ? '#' : '.')->join(''))\n"
    u"$grid = $rows->join($lf)->grid()\n";

constexpr const char16_t* kSearch =
    u"type Ell extends Mask {\n"
    u"  layout: \"###{$lf}#..{$lf}#..\"\n"
    u"  symbols: { '.': any }\n"
    u"}\n"
    u"$found = $grid->shapes(Ell, rotated)\n";

void Run(benchmark::State& state, const std::u16string& text) {
  PackageRegistry::InstallFactories(&CorePackage::Factories());
  for (auto _ : state) {
    Interpreter interpreter(WendrilHost::Text());
    interpreter.Run(interpreter.LoadText(text, u"/b/shapes.wendril"));
  }
}

void BM_GridOnly(benchmark::State& state) { Run(state, kGrid); }
BENCHMARK(BM_GridOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ShapesTurnedMaskOnGrid(benchmark::State& state) {
  Run(state, std::u16string(kGrid) + kSearch);
  state.counters["cells/s"] =
      benchmark::Counter(1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ShapesTurnedMaskOnGrid)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
