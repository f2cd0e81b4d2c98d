// The checker and a run bind call arguments with the same binder: for each
// call of the table, the checker reports a binding error exactly when the
// run stops with one, and a call the checker accepts binds when it runs.
#include <string>
#include <vector>

#include "AnalysisFixture.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Syntax/Convert/ScriptConverter.h"

namespace Wendril::Language::Testing {
namespace {

using Syntax::DiagnosticSeverity;

const std::u16string kFunctions =
    u"fn paint(c, loud: bool = false, times = 1) => \"{$c}\"\n"
    u"fn fetch(url, id|slug: string) => $url\n"
    u"fn get(url, (id|slug: string)?) => $url\n"
    u"fn two(a, b) => $a\n"
    u"fn label(s: string) => $s\n";

class BindingAgreementTest : public AnalysisTest {
 protected:
  // The binding errors the checker finds in the call.
  std::vector<std::string> Checked(const std::u16string& call) {
    const std::u16string text = kFunctions + u"echo " + call + u"\n";
    auto analysis = Analyzer::Analyze(text, u"/project/main.wendril", &files_, nullptr);
    std::vector<std::string> out;
    for (const Syntax::Diagnostic& d : analysis->Diagnostics) {
      if (d.Severity != DiagnosticSeverity::Error) continue;
      out.push_back(N(d.Code) + " " + N(d.Message));
    }
    return out;
  }
  // The category of the error the run stops with, or "" when it binds and runs.
  std::string Ran(const std::u16string& call) {
    Syntax::ScriptConverter::Install();
    auto host = Core::WendrilHost::Text();
    Core::Interpreter interpreter(host);
    try {
      interpreter.Run(
          interpreter.LoadText(kFunctions + u"echo " + call + u"\n", u"/project/main.wendril"));
    } catch (const Core::WendrilException& error) {
      return N(error.ToString());
    }
    return "";
  }
};

TEST_F(BindingAgreementTest, CheckerAndRunAgree) {
  const std::vector<std::u16string> calls = {
      // Accepted by both.
      u"@paint(1)",
      u"@paint(1, loud)",
      u"@paint(1, not loud, times: 2)",
      u"@paint(c: 1, loud: true)",
      u"@fetch('u', id: 'a')",
      u"@fetch('u', slug: 'b')",
      u"@get('u')",
      u"@range(1, 5)",
      u"@range(start: 1, end: 3)",
      u"@format_bytes(2048, binary)",
      u"@format_bytes(1, locale: 'en', not binary)",
      u"@format_list(['a', 'b'], 'or')",
      u"65 |> @char_of()",
      u"@two(1, 2)",
      u"@label('ok')",
      u"@char_of(65)",
      // Refused by both.
      u"@paint(1, 2, 3, 4)",
      u"@paint(1, lod)",
      u"@paint(1, loud, loud: true)",
      u"@paint(1, size: 2)",
      u"@fetch('u')",
      u"@fetch('u', id: 'a', slug: 'b')",
      u"@fetch('u', 'x')",
      u"@range(1, ende: 5)",
      u"@range(1, start: 2)",
      u"@range(end: 3)",
      u"@now(soon: 1)",
      u"@char_of(65, 66)",
      u"@char_of()",
      u"3 |> @char_of(4)",
      u"@format_bytes(1, binry)",
      u"@format_bytes(1, binary, binary: true)",
      u"@format_list(['a'], style: nor)",
      u"@two(1)",
      u"@two(1, 2, 3)",
      u"@label(42)",
      u"@label([1])",
      u"@char_of('x')",
  };
  for (const std::u16string& call : calls) {
    const std::vector<std::string> checked = Checked(call);
    const std::string ran = Ran(call);
    std::string found;
    for (const std::string& line : checked) found += line + "; ";
    EXPECT_EQ(checked.empty(), ran.empty())
        << N(call) << "\n  checker: " << found << "\n  run: " << ran;
  }
}

}  // namespace
}  // namespace Wendril::Language::Testing
