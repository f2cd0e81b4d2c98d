// Expression parsing throughput over a generated corpus of typical
// expressions: comparisons and chains, calls with named arguments, method
// chains with lambdas and dot shorthands, pipes, ranges, match, catch,
// interpolated strings, maps and lists. Bytes are the UTF-8 size of the
// (ASCII) expressions; each is parsed on its own, as callers do.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Wendril.Syntax/Expressions/ExpressionParser.h"

namespace {

using Wendril::Syntax::ExpressionParser;

const char16_t* const kShapes[] = {
    u"$price * $quantity + $shipping_cost",
    u"$order.status == 'shipped' and $order.total >= 100",
    u"0 <= $index < $items->count()",
    u"@send_mail(to: $customer.email, subject: 'Your order', retry: 3)",
    u"$orders->filter(fn(o) => $o.paid)->map(.total)->sum()",
    u"$people |> sort(by: .name) |> first()",
    u"\"Hello {$user.name}, you have {$count} new messages\"",
    u"$user?.profile?.name ?? 'guest'",
    u"match $code { 200 => 'ok', 404 => 'missing', _ => 'error' }",
    u"@load($path) catch NotFound as e => $defaults",
    u"{ name: $name, tags: ['a', 'b'], total: $a + $b }",
    u"0..100 step 5",
    u"$ok ? $user.first_name->upper() : 'anonymous'",
    u"not $cart.items->is_empty() and $cart.total > 0",
    u"($done / $all) * 100 ~/ 1",
    u"$text as int ?? 0",
    u"$items[$i].price * (1 - $discount) ** 2",
    u"try each $value |> NumberEntry, MultiplierEntry, _ => null",
    u"$since >= @now() - 30d",
    u"$names->map(.trim())->join(', ')",
};

// About 256 KB of expressions; each shape gets a numbered variable so no two
// texts are alike.
const std::vector<std::shared_ptr<const std::u16string>>& Corpus(size_t& bytes) {
  static const auto corpus = [] {
    std::vector<std::shared_ptr<const std::u16string>> texts;
    size_t total = 0;
    uint32_t seed = 12345;
    while (total < 256 * 1024) {
      seed = seed * 1103515245u + 12345u;
      const size_t shape = (seed >> 16) % (sizeof(kShapes) / sizeof(kShapes[0]));
      std::u16string text = kShapes[shape];
      std::string suffix = std::to_string(seed % 1000);
      text += u" + $n";
      text.append(suffix.begin(), suffix.end());
      total += text.size();
      texts.push_back(std::make_shared<const std::u16string>(std::move(text)));
    }
    return texts;
  }();
  bytes = 0;
  for (const auto& text : corpus) bytes += text->size();
  return corpus;
}

void ParseExpressions(benchmark::State& state) {
  size_t bytes = 0;
  const auto& corpus = Corpus(bytes);
  for (auto _ : state) {
    for (const auto& text : corpus) {
      auto result = ExpressionParser::ParseExpression(text);
      benchmark::DoNotOptimize(result);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(ParseExpressions)->Unit(benchmark::kMillisecond);

}  // namespace
