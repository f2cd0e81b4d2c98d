// Code parser throughput over a few megabytes of generated code-form script
// text: assignments, typed declarations, branches, loops, match arms, try,
// elements with arguments, functions with statement-bodied lambdas, types
// with fields and rules, comments and blank lines. Bytes are the UTF-8 size
// of the (ASCII) source.
#include <cstdint>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "Wendril.Syntax/Code/CodeParser.h"

namespace {

using namespace Wendril::Syntax;

const char16_t* const kLines[] = {
    u"/// Adds the shipping cost.\n",
    u"fn total(price: number, quantity: int = 1): number {\n",
    u"  $sum = $price * $quantity + $shipping\n",
    u"  if $sum > 100 => return $sum * 0.9\n",
    u"  return $sum\n",
    u"}\n",
    u"\n",
    u"const $tax = 0.2\n",
    u"$count: int = $raw->to_int()\n",
    u"for item at i in $cart.items {\n",
    u"  echo \"{ $i + 1 }. { $item.name } costs { $item.price }\"\n",
    u"  $names = $item.tags->map(fn(tag) { return $tag->upper() }) // upper case\n",
    u"}\n",
    u"if $order.status == 'shipped' and $order.total >= 100 {\n",
    u"  @notify($user, 'Your order is on its way')\n",
    u"} elif $order.status == 'open' {\n",
    u"  $count += 1\n",
    u"} else {\n",
    u"  break\n",
    u"}\n",
    u"match $code {\n",
    u"  200, 201 => echo 'ok', 404 => echo 'missing'\n",
    u"  _ when $code >= 500 => { throw Server \"Failed with { $code }\" }\n",
    u"  _ => echo 'other'\n",
    u"}\n",
    u"try {\n",
    u"  $data = @fetch('https://example.com/api/items?page=1')\n",
    u"} catch NotFound | Timeout as err {\n",
    u"  echo $err.message\n",
    u"}\n",
    u"Row(gap: 8, wrap) {\n",
    u"  Button(variant: primary, on_click: $playing) \"{ $playing ? 'Pause' : 'Play' }\"\n",
    u"}\n",
    u"type Order {\n",
    u"  id: int\n",
    u"  topics?: string[] = []\n",
    u"  stars: int from stargazers_count\n",
    u"  validate: $value.total > 0, 'an order costs something'\n",
    u"  fn label() => $this.id->to_string() + '!'\n",
    u"}\n",
};

std::shared_ptr<const SourceText> Generate(size_t size) {
  std::u16string text;
  while (text.size() < size) {
    for (const char16_t* line : kLines) text += line;
  }
  return std::make_shared<const SourceText>(std::move(text));
}

void Run(benchmark::State& state, const std::shared_ptr<const SourceText>& source) {
  size_t nodes = 0;
  for (auto _ : state) {
    auto doc = std::make_unique<MarkupDocument>(CodeParser::Parse(source));
    nodes += doc->Nodes.size();
    benchmark::DoNotOptimize(nodes);
    // Freeing the tree is not parsing: it is left out of the time.
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(source->Text().size()));
}

// One large file of a few megabytes.
void BM_CodeParserLargeFile(benchmark::State& state) {
  static const auto source = Generate(4 * 1024 * 1024);
  Run(state, source);
}
BENCHMARK(BM_CodeParserLargeFile)->Unit(benchmark::kMillisecond);

// A script of a typical size, 32 KiB, parsed again and again.
void BM_CodeParserScript(benchmark::State& state) {
  static const auto source = Generate(32 * 1024);
  Run(state, source);
}
BENCHMARK(BM_CodeParserScript)->Unit(benchmark::kMicrosecond);

}  // namespace
