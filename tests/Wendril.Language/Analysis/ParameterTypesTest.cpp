// Parameters written without a type: the hint names the type every call
// passes, with a fix that writes it, or asks for one.
#include <string>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

// Checks the hint for parameters written without a type. The helper runs the analysis itself and
// writes each hint as one line: the source it marks, the message, and the edits of its fixes. The
// test compares these lines for code and XML twins, covering calls that agree on a type, calls
// that don't, and parameters that need no hint.
class ParameterTypesTest : public AnalysisTest {
 protected:
  std::vector<std::string> Hints(const std::u16string& text, const std::u16string& path) {
    auto analysis = Analyzer::Analyze(text, path, &files_, nullptr);
    std::vector<std::string> out;
    for (const Syntax::Diagnostic& d : analysis->Diagnostics) {
      if (d.Code != u"WD6007") continue;
      // Cuts the marked source out of the text by the report's span, so the text has to be the
      // very one that was analysed.
      std::string line = "'" + N(text.substr(d.Span.Start, d.Span.Length)) + "' " + N(d.Message);
      for (const Syntax::QuickFix& fix : d.Fixes) {
        line += " [" + N(fix.Title) + ":";
        for (const Syntax::TextChange& change : fix.Changes) {
          // The position is written relative to the marked source, since the absolute one differs
          // between code and XML. For the parameter a, one character long, an insertion right
          // behind it reads as 1 in both.
          line += " at " + std::to_string(change.Span.Start - d.Span.Start) + " '" +
                  N(change.NewText) + "'";
        }
        line += "]";
      }
      out.push_back(line);
    }
    return out;
  }
};

using Case = FormsCase;

TEST_F(ParameterTypesTest, BothForms) {
  // Expected where the calls settle no single type, and without a fix, as there is nothing certain
  // to write: 'x' and null, or 'x' and a piped 1, which counts as the first argument.
  const std::string kAsk =
      "Give a a type, such as a: string or a: map, so callers and the editor know what it "
      "takes.";
  const std::u16string kFn = u"<fn name=\"f\" params=\"a\"><echo>{$a}</echo></fn>";
  const std::vector<Case> cases = {
      {"every call passes text",
       u"fn f(a) {\n  echo $a\n}\n@f('x')\n@f('y')\n",
       u"<wendril>" + kFn + u"<echo>{ @f('x') }</echo><echo>{ @f('y') }</echo></wendril>",
       {"'a' Give a a type: every call passes a string, so write a: string. [Write a: string: at "
        "1 ': string']"}},
      {"every call passes a list of numbers",
       u"fn f(a) {\n  echo $a\n}\n@f([1, 2])\n",
       u"<wendril>" + kFn + u"<echo>{ @f([1, 2]) }</echo></wendril>",
       {"'a' Give a a type: every call passes a list, so write a: number[]. [Write a: number[]: "
        "at 1 ': number[]']"}},
      {"a call passes null",
       u"fn f(a) {\n  echo $a\n}\n@f('x')\n@f(null)\n",
       u"<wendril>" + kFn + u"<echo>{ @f('x') }</echo><echo>{ @f(null) }</echo></wendril>",
       {"'a' " + kAsk}},
      {"a value piped in is the first argument",
       u"fn f(a) {\n  echo $a\n}\n@f('x')\necho 1 |> @f()\n",
       u"<wendril>" + kFn + u"<echo>{ @f('x') }</echo><echo>{ 1 |> @f() }</echo></wendril>",
       {"'a' " + kAsk}},
      {"typed or defaulted parameters need nothing",
       u"fn f(a: int, b = 1) {\n  echo $a\n}\n",
       u"<wendril><fn name=\"f\" params=\"a: int, b = 1\"><echo>{$a}</echo></fn></wendril>",
       {}},
  };
  // These XML texts bring their own root element, unlike those in NeighboursTest and NullFlowTest,
  // whose calls pass a further argument here.
  ExpectBothForms(cases, [this](const std::u16string& text, const std::u16string& path) {
    return Hints(text, path);
  });
}

}  // namespace
}  // namespace Wendril::Language::Testing
