// The interpreter: loading a 5,000-line script (parse, checks, plans) in
// both forms, a tight loop of number arithmetic, calls of a small user
// function, and component renders that return an html block. Counters give lines per second, turns
// and calls per second; runs happen on the run thread, so times are wall-clock.
#include <string>

#include <benchmark/benchmark.h>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"

namespace {

using namespace Wendril::Core;

constexpr int kLines = 5000;

// Five lines per block: a function, a loop and a branch, repeated.
std::u16string CodeScript() {
  std::u16string text;
  for (int i = 0; text.size() < 1 || i < kLines / 5; ++i) {
    const std::u16string n = std::u16string(u"f") + std::u16string(1, u'a' + i % 26) +
                             std::u16string(1, u'a' + (i / 26) % 26) +
                             std::u16string(1, u'a' + (i / 676) % 26);
    text += u"fn " + n + u"(x) {\n  if $x > 1 { return $x * 2 }\n  return $x + 1\n}\n";
    text += u"$v" + n + u" = [1, 2, 3]->count() + 4\n";
  }
  return text;
}

std::u16string XmlScript() {
  std::u16string text = u"<wendril>\n";
  for (int i = 0; i < kLines / 5; ++i) {
    const std::u16string n = std::u16string(u"f") + std::u16string(1, u'a' + i % 26) +
                             std::u16string(1, u'a' + (i / 26) % 26) +
                             std::u16string(1, u'a' + (i / 676) % 26);
    text += u"<fn name=\"" + n +
            u"\" params=\"x\">\n  <if test=\"$x &gt; 1\"><return value=\"$x * "
            u"2\" /></if>\n  <return value=\"$x + 1\" />\n</fn>\n";
    text += u"<let name=\"v" + n + u"\" value=\"[1, 2, 3]->count() + 4\" />\n";
  }
  return text + u"</wendril>\n";
}

void Load(benchmark::State& state, const std::u16string& text, const char16_t* path) {
  PackageRegistry::InstallFactories(&CorePackage::Factories());
  for (auto _ : state) {
    Interpreter interpreter(WendrilHost::Text());
    benchmark::DoNotOptimize(&interpreter.LoadText(text, std::u16string(path)));
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(kLines),
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LoadCodeForm(benchmark::State& state) { Load(state, CodeScript(), u"/b/load.wendril"); }
BENCHMARK(BM_LoadCodeForm)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadXmlForm(benchmark::State& state) { Load(state, XmlScript(), u"/b/load.wd.xml"); }
BENCHMARK(BM_LoadXmlForm)->Unit(benchmark::kMillisecond)->UseRealTime();

void Run(benchmark::State& state, const std::u16string& text, double units) {
  PackageRegistry::InstallFactories(&CorePackage::Factories());
  for (auto _ : state) {
    Interpreter interpreter(WendrilHost::Text());
    interpreter.Run(interpreter.LoadText(text, u"/b/run.wendril"));
  }
  state.counters["per s"] =
      benchmark::Counter(units, benchmark::Counter::kIsIterationInvariantRate);
}

// One million turns adding and comparing numbers.
void BM_NumberLoop(benchmark::State& state) {
  Run(state, u"$s = 0\nfor i in 0..1000000 {\n  if $i < 500000 { $s += $i * 2 }\n}\n", 1e6);
}
BENCHMARK(BM_NumberLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

// fib(20): 21,891 calls of a small user function.
void BM_FibCalls(benchmark::State& state) {
  Run(state,
      u"fn fib(n) {\n  if $n < 2 { return $n }\n  return fib($n - 1) + fib($n - 2)\n}\n$r = "
      u"fib(20)\n",
      21891);
}
BENCHMARK(BM_FibCalls)->Unit(benchmark::kMillisecond)->UseRealTime();

// 10,000 renders returning a template: the block is found at load and its
// html checked once, so a render costs a call and the template object.
void BM_TemplateRenders(benchmark::State& state) {
  Run(state,
      u"type Card extends Component {\n  title: string\n  fn render() => ```html\n<div "
      u"class=\"card\"><h2>{ $title }</h2><p>{ $title }</p></div>\n```\n}\n$card = "
      u"Card(title: 'a')\nfor i in 0..10000 {\n  $t = $card->render()\n}\n",
      10000);
}
BENCHMARK(BM_TemplateRenders)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
