// Comparisons that can never be true and match arms that never match, in
// both forms.
#include <string>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

class ComparisonsTest : public AnalysisTest {
 protected:
  std::vector<std::string> Reports(const std::u16string& text, const std::u16string& path) {
    auto analysis = Analyzer::Analyze(text, path, &files_, nullptr);
    std::vector<std::string> out;
    for (const Syntax::Diagnostic& d : analysis->Diagnostics) {
      if (d.Code != u"WD5012" && d.Code != u"WD5005") continue;
      out.push_back(Described(text, d));
    }
    return out;
  }
};

using Case = FormsCase;

TEST_F(ComparisonsTest, BothForms) {
  const std::u16string kFn = u"<fn name=\"f\" params=\"s: small|large\">";
  const std::vector<Case> cases = {
      {"a misspelt word compared with ==",
       u"fn f(s: small|large) {\n  echo $s == 'smal'\n}\n",
       u"<wendril>" + kFn + u"<echo>{ $s == 'smal' }</echo></fn></wendril>",
       {"WD5012 ''smal'' 'smal' isn't one of $s's values, so this is always false. Use one of: "
        "small, large. Did you mean small? [Change to small: 'small']"}},
      {"the same with != is always true",
       u"fn f(s: small|large) {\n  echo $s != 'smal'\n}\n",
       u"<wendril>" + kFn + u"<echo>{ $s != 'smal' }</echo></fn></wendril>",
       {"WD5012 ''smal'' 'smal' isn't one of $s's values, so this is always true. Use one of: "
        "small, large. Did you mean small? [Change to small: 'small']"}},
      {"an allowed word and an empty text",
       u"fn f(s: small|large) {\n  echo [$s == 'small', $s == '']\n}\n",
       u"<wendril>" + kFn + u"<echo>{ [$s == 'small', $s == ''] }</echo></fn></wendril>",
       {}},
      {"a match arm that never matches",
       u"fn f(s: small|large) {\n  echo match $s {\n    'huge' => 1\n    'small' => 2\n    _ => "
       u"3\n  }\n}\n",
       u"<wendril>" + kFn +
           u"<echo>{ match $s { 'huge' => 1, 'small' => 2, _ => 3 } }</echo></fn></wendril>",
       {"WD5012 ''huge'' 'huge' isn't one of $s's values, so this arm never matches. Use one of: "
        "small, large."}},
      {"a declared number compared with text",
       u"$n: number = 3\necho [$n == '3', $n != 'x', $n === '3']\n",
       u"<wendril><let name=\"n\" type=\"number\" value=\"3\" /><echo>{ [$n == '3', $n != 'x', $n "
       u"=== '3'] }</echo></wendril>",
       {"WD5005 ''3'' $n is a number, so compare it with 3, not the text '3'.",
        "WD5005 ''x'' $n is a number and 'x' is text, so this is always true."}},
      {"a number worked out, not declared",
       u"$n = 3\necho $n == '3'\n",
       u"<wendril><let name=\"n\" value=\"3\" /><echo>{ $n == '3' }</echo></wendril>",
       {}},
  };
  ExpectBothForms(cases, [this](const std::u16string& text, const std::u16string& path) {
    return Reports(text, path);
  });
}

}  // namespace
}  // namespace Wendril::Language::Testing
