// The markup a component's render returns as a fenced block: an html block is parsed as the
// run parses it (a page fragment, whose errors the run raises when the render returns it) and
// walked as page markup; a Markdown or LaTeX source block has its filled-in values checked, and
// a LaTeX one what a document would refuse of it; a style block is the stylesheet's, not code.
#include <algorithm>

#include "Wendril.Document/Text/LatexBlocks.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/Scope.h"
#include "Wendril.Syntax/Code/ComponentScript.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Text/UnitScan.h"
#include "Wendril.Syntax/Text/Wording.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using namespace Wendril::Syntax;

bool Analyzer::AnalyzeComponentBlock(const MarkupElement& element, const MarkupAttribute& attribute,
                                     Analysis::Scope& scope) {
  // Asked of every attribute the walk reads: the names are compared in line.
  using Syntax::UnitScan::Same;
  if (!Same(attribute.Name, u"value"sv) || !attribute.Value) return false;
  if (!Same(element.Name, u"return"sv) && !Same(element.Name, u"fn"sv)) return false;
  return AnalyzeComponentValue(element, attribute, scope);
}

[[gnu::noinline]] bool Analyzer::AnalyzeComponentValue(const MarkupElement& element,
                                                       const MarkupAttribute& attribute,
                                                       Analysis::Scope& scope) {
  using Syntax::UnitScan::Same;
  // A return's value is its function's.
  const MarkupElement* fn = &element;
  if (Same(element.Name, u"return"sv)) {
    for (fn = element.Parent; fn && !Same(fn->Name, u"fn"sv); fn = fn->Parent) {
    }
  }
  if (!fn) return false;
  std::u16string_view value = attribute.Value->Value();
  // Only a block that opens the value can be one (the readers below look for nothing else).
  if (Syntax::UnitScan::Find(value, u"```"sv) == Syntax::UnitScan::npos) return false;
  if (std::optional<StringBlock> html = ComponentScript::HtmlBlock(*fn, value)) {
    // An unclosed fence is the code reader's report.
    if (!html->Problem) {
      struct Host {
        const MarkupElement*& host;
        const MarkupElement* before;
        ~Host() { host = before; }
      } host{html_host_, html_host_};
      html_host_ = fn->Parent;
      AnalyzeComponentHtml(*html, *attribute.Value, scope);
    }
    return true;
  }
  if (ComponentScript::StyleBlock(*fn, value)) return true;
  if (std::optional<StringBlock> source = ComponentScript::SourceBlock(*fn, value)) {
    AnalyzeComponentSource(*source, attribute, scope);
    return true;
  }
  return false;
}

void Analyzer::AnalyzeComponentHtml(const StringBlock& block, const DecodedText& value,
                                    Analysis::Scope& scope) {
  const TextSpan body(block.BodyStart, std::max(0, block.BodyEnd - block.BodyStart));
  // Parsed once for every run: the regions of its text are kept by the text's address.
  std::shared_ptr<MarkupDocument>& fragment = parses_->Fragments[&value];
  if (!fragment) {
    fragment = std::make_shared<MarkupDocument>(
        MarkupParser::ParsePageFragment(analysis_->Source, value, body));
  }
  const int32_t start = value.ToSource(body.Start);
  const int32_t end = value.ToSource(body.End());
  const TextSpan span(start, std::max(0, end - start));
  analysis_->ComponentMarkup.emplace_back(fragment, span);
  // As the run raises them when the render returns the block, each as the parser wrote it.
  if (reports_) {
    for (const Diagnostic& d : fragment->Diagnostics) analysis_->Diagnostics.push_back(d);
  }
  Analysis::Scope* inner = analysis_->New<Analysis::Scope>(&scope, span.Start, span.Length);
  if (!scope.LookupVariable(u"request", span.Start))
    inner->Declare(BuiltIn(u"request"), span.Start);
  struct Markup {
    bool& on;
    bool before;
    ~Markup() { on = before; }
  } markup{html_mode_, html_mode_};
  html_mode_ = true;
  WalkChildren(fragment->Nodes, *inner, true);
}

void Analyzer::AnalyzeComponentSource(const StringBlock& block, const MarkupAttribute& attribute,
                                      Analysis::Scope& scope) {
  const MarkupElement& element = *attribute.Owner;
  const DecodedText& body = Slice(
      *attribute.Value, TextSpan(block.BodyStart, std::max(0, block.BodyEnd - block.BodyStart)));
  const std::optional<std::u16string> language = block.Language();
  if (!language || StringBlock::ValueType(*language) != u"latex"sv) {
    AnalyzeExpressionRegion(element, &attribute, body, RegionKind::Template, scope);
    return;
  }
  // LaTeX's own braces are not values: only the { $name } parts are filled in.
  std::u16string latex(body.Value());
  for (const ComponentScript::LatexValue& filled : ComponentScript::LatexValues(body)) {
    AnalyzeExpressionRegion(element, &attribute,
                            Slice(body, TextSpan(filled.Open + 1, filled.Close - filled.Open - 1)),
                            RegionKind::Expression, scope);
    // What a value fills in is text, never LaTeX the document reads.
    std::fill(latex.begin() + filled.Open + 1, latex.begin() + filled.Close, u'x');
  }
  if (!reports_) return;
  for (const Documents::Text::LatexProblem& problem :
       Documents::Text::LatexBlocks::Problems(latex)) {
    Report(body.ToSource(TextSpan(problem.Start, problem.Length)), DiagnosticSeverity::Error,
           u"WD3006", Wording(problem.Message));
  }
}

}  // namespace Wendril::Language
