// Markup parser throughput over a few megabytes of generated XML-form script
// text (nested statements, quoted attributes with entities, text, comments,
// bare conditions) and the same volume of HTML page text with directives.
// Bytes are the UTF-8 size of the (ASCII) source.
#include <cstdint>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "Wendril.Syntax/Markup/MarkupParser.h"

namespace {

using namespace Wendril::Syntax;

const char16_t* const kScriptLines[] = {
    u"  <let name=\"total\" value=\"$price * $quantity + $shipping\" />\n",
    u"  <!-- keep the last thirty days only -->\n",
    u"  <if $order.status == 'shipped' and $order.total ge 100>\n",
    u"    <echo>Hello {$user.name}, you have {$count} new messages</echo>\n",
    u"    <set name=\"count\" value=\"$count + 1\" />\n",
    u"  </if>\n",
    u"  <for each=\"item\" at=\"i\" in=\"$cart.items\">\n",
    u"    <echo>{$i + 1}. {$item.name} &amp; {$item.qty} &lt; {$limit}</echo>\n",
    u"  </for>\n",
    u"  <fn name=\"greet\" params=\"who: string, loud?: bool\">\n",
    u"    <return value=\"'Hello ' + $who\" />\n",
    u"  </fn>\n",
    u"  <match value=\"$code\"><case when=\"200\">ok</case><default>error</default></match>\n",
};

const char16_t* const kPageLines[] = {
    u"<div class=\"card\" @if($user)>\n",
    u"  <h2 id=title>{$user.name}</h2>\n",
    u"  <ul><li @each($tasks, as: task) @on-click($task.done = true)>{$task.title}</ul>\n",
    u"  <input type=\"text\" @bind($draft, on: blur) disabled><br>\n",
    u"  <p>Plain &copy; text with a <a href=\"/x\">link</a> &mdash; and more.\n",
    u"</div>\n",
};

template <size_t N>
std::shared_ptr<const SourceText> Generate(const char16_t* const (&lines)[N], bool wrap) {
  std::u16string text = wrap ? u"<wendril>\n" : u"";
  while (text.size() < 4 * 1024 * 1024) {
    for (const char16_t* line : lines) text += line;
  }
  if (wrap) text += u"</wendril>\n";
  return std::make_shared<const SourceText>(std::move(text));
}

void Run(benchmark::State& state, const std::shared_ptr<const SourceText>& source,
         DocumentKind kind) {
  size_t nodes = 0;
  for (auto _ : state) {
    auto doc = std::make_unique<MarkupDocument>(MarkupParser::Parse(source, kind));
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

void BM_MarkupScript(benchmark::State& state) {
  static const auto source = Generate(kScriptLines, true);
  Run(state, source, DocumentKind::Script);
}
BENCHMARK(BM_MarkupScript)->Unit(benchmark::kMillisecond);

void BM_MarkupHtmlPage(benchmark::State& state) {
  static const auto source = Generate(kPageLines, false);
  Run(state, source, DocumentKind::HtmlPage);
}
BENCHMARK(BM_MarkupHtmlPage)->Unit(benchmark::kMillisecond);

}  // namespace
