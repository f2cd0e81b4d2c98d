// Lexer throughput over a few megabytes of generated, typical script text:
// assignments, calls, strings with interpolation, numbers and durations,
// paths, regexes, comments. Bytes are the UTF-8 size of the (ASCII) source.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "Wendril.Syntax/Grammar/Lexer.h"

namespace {

using Wendril::Syntax::Lexer;
using Wendril::Syntax::Token;
using Wendril::Syntax::TokenKind;

// Each entry is one whole line with its own newline, so MakeScript can join entries freely. They
// must stay ASCII: the byte rates below take one char16_t for one byte.
const char16_t* const kLines[] = {
    u"$total = $price * $quantity + $shipping_cost\n",
    u"echo \"Hello {$user.name}, you have {$count} new messages\"\n",
    u"if $order.status == 'shipped' and $order.total >= 100 {\n",
    u"  @send_mail(to: $customer.email, subject: 'Your order', template: ./mail/order.md)\n",
    u"}\n",
    u"$items = $orders->filter(fn(o) => $o.paid)->map(.total)->sum()\n",
    u"// keep the last thirty days only\n",
    u"$since = @now() - 30d\n",
    u"wait 1h30m\n",
    u"$route = /users/{id}/posts\n",
    u"$valid = $input->matches(/^[a-z0-9_]+$/i)\n",
    u"for item at i in $cart.items {\n",
    u"  $line = \"{$i + 1}. {$item.name} x {$item.qty} = {$item.price * $item.qty}\"\n",
    u"}\n",
    u"$ratio = ($done / $all) * 100 ~/ 1\n",
    u"$home = https://example.com/docs/getting-started?ref=nav\n",
    u"$admin = ops@example.com\n",
    u"$key = 123e4567-e89b-12d3-a456-426614174000\n",
    u"/* the fallback keeps old clients working */ $name = $user?.name ?? 'guest'\n",
    u"match $code { 200 => 'ok', 404 => 'missing', _ => 'error' }\n",
    u"const limit = 250\n",
    u"$hour %%= 24\n",
};

// Repeats kLines in order until the text holds at least min_chars, adding whole lines, so the
// result can run over by less than one line. The 256 spare characters leave room for that last
// line without a regrowth.
std::u16string MakeScript(size_t min_chars) {
  std::u16string text;
  text.reserve(min_chars + 256);
  for (size_t i = 0; text.size() < min_chars; ++i) {
    text += kLines[i % (sizeof(kLines) / sizeof(kLines[0]))];
  }
  return text;
}

void BM_LexScript(benchmark::State& state) {
  const std::u16string text = MakeScript(static_cast<size_t>(state.range(0)));
  int64_t tokens = 0;
  for (auto _ : state) {
    // A fresh lexer per iteration starts again at the beginning of the text; building the text
    // itself stays outside the timed loop.
    Lexer lexer(text);
    for (;;) {
      Token token = lexer.NextToken();
      // Leaves before the count, so the end token is not part of tokens/s.
      if (token.Kind == TokenKind::EndOfInput) break;
      benchmark::DoNotOptimize(token.Kind);
      // The loop stores the token in Previous itself, so the next NextToken call finds the token
      // before it there. The move comes after the last read of token.
      lexer.Previous = std::move(token);
      ++tokens;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  // tokens adds up over all iterations, so kIsRate only has to divide it by the elapsed time.
  state.counters["tokens/s"] =
      benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LexScript)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

// Tokenize one line at a time, as the line-continuation rules and the
// formatter do.
void BM_TokenizeLines(benchmark::State& state) {
  const std::u16string text = MakeScript(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    size_t start = 0;
    while (start < text.size()) {
      // The range stops at the newline and the next one starts after it: for "}\n" at offset 10,
      // end is 11 and the next start is 12.
      size_t end = text.find(u'\n', start);
      if (end == std::u16string::npos) end = text.size();
      auto tokens = Lexer::Tokenize(text, static_cast<int32_t>(start), static_cast<int32_t>(end));
      benchmark::DoNotOptimize(tokens.data());
      start = end + 1;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TokenizeLines)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
