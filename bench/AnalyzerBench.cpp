// The checker beside the parse alone, on generated code-form and XML-form
// scripts of 1k, 5k and 20k lines: functions calling each other, assignments,
// loops, branches and text with filled-in values. Doubling the lines should
// double the time, and an analysis should cost a small multiple of its parse.
// The scaling cases (kind 0 a chain of N methods, 1 an N-term sum, 2 N field
// reads) should grow linearly in N.
// CPU time of the whole process: an analysis may move to a thread of its own,
// which the benchmark thread's CPU time would not count.
#include <cstdint>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"
#include "Wendril.Syntax/Code/CodeParser.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace {

using namespace Wendril;

std::u16string Number(int i) { return Syntax::Utf8::Decode(std::to_string(i)); }

// About ten lines per block; each block's function calls the previous one.
std::u16string CodeScript(int lines) {
  std::u16string out;
  for (int i = 0; out.size() < static_cast<size_t>(lines) * 28; ++i) {
    const std::u16string n = Number(i);
    out += u"fn step" + n + u"(value, factor: number = 2) {\n";
    out += u"  $scaled = $value * $factor\n";
    out += i ? u"  return @step" + Number(i - 1) + u"($scaled)\n" : u"  return $scaled\n";
    out += u"}\n";
    out += u"$items" + n + u" = [1, 2, 3]->map(fn(x) => $x + " + n + u")\n";
    out += u"for item in $items" + n + u" {\n";
    out += u"  if $item > 2 {\n    echo \"big { $item }\"\n  }\n";
    out += u"}\n";
  }
  return out;
}

std::u16string XmlScript(int lines) {
  std::u16string out = u"<wendril>\n";
  for (int i = 0; out.size() < static_cast<size_t>(lines) * 40; ++i) {
    const std::u16string n = Number(i);
    out += u"<fn name=\"step" + n + u"\" params=\"value, factor: number = 2\">\n";
    out += u"  <let name=\"scaled\" value=\"$value * $factor\"/>\n";
    out += i ? u"  <return value=\"@step" + Number(i - 1) + u"($scaled)\"/>\n"
             : u"  <return value=\"$scaled\"/>\n";
    out += u"</fn>\n";
    out += u"<let name=\"items" + n + u"\" value=\"[1, 2, 3]\"/>\n";
    out += u"<for each=\"item\" in=\"$items" + n + u"\">\n";
    out += u"  <if test=\"$item &gt; 2\"><echo>big { $item }</echo></if>\n";
    out += u"</for>\n";
  }
  return out + u"</wendril>\n";
}

void Setup() {
  static const bool done = [] {
    Core::PackageRegistry::InstallFactories(&Core::CorePackage::Factories());
    Language::Catalog::LanguageCatalog::Default();
    // The native-type registry fills itself on its first question, once per process: asked
    // here, so that an analysis is measured without it, as the catalogue is.
    Syntax::NativeTypes::Version();
    return true;
  }();
  (void)done;
}

void BM_ParseCode(benchmark::State& state) {
  const std::u16string text = CodeScript(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto source = std::make_shared<const Syntax::SourceText>(text);
    benchmark::DoNotOptimize(Syntax::CodeParser::Parse(source));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_AnalyzeCode(benchmark::State& state) {
  Setup();
  const std::u16string text = CodeScript(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        Language::Analyzer::Analyze(text, u"/bench/main.wendril", nullptr, nullptr));
  }
  state.counters["runs"] = Language::Analyzer::LastRunCount();
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_ParseXml(benchmark::State& state) {
  const std::u16string text = XmlScript(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto source = std::make_shared<const Syntax::SourceText>(text);
    benchmark::DoNotOptimize(Syntax::MarkupParser::Parse(source, Syntax::DocumentKind::Script));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_AnalyzeXml(benchmark::State& state) {
  Setup();
  const std::u16string text = XmlScript(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        Language::Analyzer::Analyze(text, u"/bench/main.wd.xml", nullptr, nullptr));
  }
  state.counters["runs"] = Language::Analyzer::LastRunCount();
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// One expression or statement repeated N times: a chain of N method calls,
// an N-term sum, N reads of a field. Each should cost N times one.
std::u16string ScalingScript(int kind, int n) {
  std::u16string out;
  if (kind == 0) {
    out = u"$s = 'a'";
    for (int i = 0; i < n; ++i) out += u"->upper()";
    return out + u"\n";
  }
  if (kind == 1) {
    out = u"$x = 1";
    for (int i = 0; i < n; ++i) out += u" + " + Number(i);
    return out + u"\n";
  }
  out = u"$u = { name: 'a' }\n";
  for (int i = 0; i < n; ++i) out += u"echo $u.name\n";
  return out;
}

void BM_AnalyzeScaling(benchmark::State& state) {
  Setup();
  const std::u16string text =
      ScalingScript(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        Language::Analyzer::Analyze(text, u"/bench/main.wendril", nullptr, nullptr));
  }
  state.SetComplexityN(state.range(1));
}

}  // namespace

BENCHMARK(BM_AnalyzeScaling)
    ->ArgsProduct({{0, 1, 2}, {1000, 2000, 4000}})
    ->ArgNames({"kind", "n"})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_ParseCode)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_AnalyzeCode)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_ParseXml)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_AnalyzeXml)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
