// The text layer's hot paths: building the line-start table and turning
// offsets into positions (every diagnostic, hover and editor request), reading
// fenced text blocks, the did-you-mean search, and a wording's first
// code-form rewrite (cold: each iteration makes a new message).
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Wendril.Syntax/Grammar/StringBlock.h"
#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/Wording.h"

namespace {

using namespace Wendril::Syntax;

// About a megabyte of typical lines, CR LF and LF mixed.
std::u16string Script() {
  std::u16string text;
  const char16_t* lines[] = {u"$total = $price * $quantity + $shipping\n",
                             u"if $order.status == 'shipped' {\r\n", u"  echo \"{$x}\"\n", u"}\n"};
  while (text.size() < 1'000'000) {
    for (auto line : lines) text += line;
  }
  return text;
}

void BM_SourceTextLineStarts(benchmark::State& state) {
  const std::u16string text = Script();
  for (auto _ : state) {
    SourceText source(text);
    benchmark::DoNotOptimize(source.LineStarts().data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()) * 2);
}
BENCHMARK(BM_SourceTextLineStarts);

void BM_SourceTextGetPosition(benchmark::State& state) {
  const SourceText source(Script());
  int32_t offset = 0;
  const int32_t length = source.Length();
  for (auto _ : state) {
    benchmark::DoNotOptimize(source.GetPosition(offset));
    // A stride prime to the text length visits offsets all over the text.
    offset = (offset + 7919) % length;
  }
}
BENCHMARK(BM_SourceTextGetPosition);

void BM_StringBlockRead(benchmark::State& state) {
  std::u16string text = u"```sql\n";
  for (int i = 0; i < 200; ++i) text += u"    select name, total from orders where id = 1\n";
  text += u"    ```\n";
  for (auto _ : state) {
    auto block = StringBlock::Read(text, 0);
    benchmark::DoNotOptimize(block->Text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()) * 2);
}
BENCHMARK(BM_StringBlockRead);

void BM_SpellingClosest(benchmark::State& state) {
  std::vector<std::u16string> names;
  for (int i = 0; i < 300; ++i)
    names.push_back(u"function_name_" + std::u16string(1, u'a' + i % 26));
  for (auto _ : state) {
    benchmark::DoNotOptimize(Spelling::Closest(u"functoin_name_q", names));
  }
}
BENCHMARK(BM_SpellingClosest);

void BM_WordingFirstCodeForm(benchmark::State& state) {
  for (auto _ : state) {
    const Wording w = Wording::Format(u"The <", std::u16string(u"set"),
                                      u"> element needs a name=\"total\" attribute (in an XML "
                                      u"attribute: lt, le).");
    benchmark::DoNotOptimize(w.Code());
  }
}
BENCHMARK(BM_WordingFirstCodeForm);

}  // namespace
