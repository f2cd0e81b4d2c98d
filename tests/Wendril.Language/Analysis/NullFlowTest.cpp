// Reads and calls on what may be null, as a person sees the warnings: where
// the null comes from, in both forms, and the guards that silence them.
#include <string>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

// Checks the warnings for reading a field or calling a method on a value that may be null. The
// helpers keep a single report code, so the scripts may draw other reports without failing a case.
// The first test compares code and XML twins against exact messages, which name the place the null
// comes from, and lists the guards that silence them. The other two use generated scripts: one
// probes how far the source is followed from variable to variable, the other how the analysis'
// step count grows with the number of uses.
class NullFlowTest : public AnalysisTest {
 protected:
  // Only the null-flow warnings.
  std::vector<std::string> Only(const std::u16string& text, const std::u16string& path) {
    return ReportsOf("WD5018", text, path);
  }
  std::vector<std::string> Xml(const std::u16string& body) {
    return Only(u"<wendril>" + body + u"</wendril>", u"/project/main.wd.xml");
  }
  std::vector<std::string> Code(const std::u16string& text) {
    return Only(text, u"/project/main.wendril");
  }
};

using Case = FormsCase;

// Shared by the cases where the null comes from the parameter u: string? and the use is .size. The
// part in the first brackets names the source, so a null that comes from a function's result needs
// a text of its own.
const char kDeclared[] =
    "WD5018 w '$u' $u may be null ($u is declared string?), and .size on null stops the script. "
    "Check it first (if $u != null), or give a default with ??.";

TEST_F(NullFlowTest, WarnsWithTheSourceInBothForms) {
  // A case with several uses relies on the count as well as the text. In the first, $u.size is
  // reported and $u?.size is not, so the text appears once. In the one with an early exit and an
  // else, the read inside the else is silent and the read after the whole if is reported. Order
  // counts too: $u != null guards only what stands to its right. After $u += 'x' the source named
  // is still @find(), while a plain $u = 'x' ends the warning. Calling to_string on a possible
  // null is not reported at all.
  const std::vector<Case> cases = {
      {"a parameter declared optional",
       u"fn greet(u: string?) {\n  echo $u.size\n  echo $u?.size\n}\n",
       u"<fn name=\"greet\" params=\"u: string?\"><echo value=\"$u.size\"/>"
       u"<echo value=\"$u?.size\"/></fn>",
       {kDeclared}},
      {"a function declared to return an optional type, through a variable",
       u"fn find(id: number): string? {\n  return null\n}\n$u = @find(1)\necho $u->upper()\n",
       u"<fn name=\"find\" params=\"id: number\" returns=\"string?\"><return value=\"null\"/></fn>"
       u"<let name=\"u\" value=\"@find(1)\"/><echo value=\"$u->upper()\"/>",
       {"WD5018 w '$u' $u may be null (@find() returns string?), and ->upper() on null stops the "
        "script. Check it first (if $u != null), or give a default with ??."}},
      {"a call used directly",
       u"fn find(): string? {\n  return null\n}\necho @find()->upper()\n",
       u"<fn name=\"find\" returns=\"string?\"><return value=\"null\"/></fn>"
       u"<echo value=\"@find()->upper()\"/>",
       {"WD5018 w '@find()' @find() may be null (@find() returns string?), and ->upper() on null "
        "stops the script. Keep it in a variable and check that first, or give a default with "
        "??."}},
      {"a compound assignment is followed past to the plain one",
       u"fn find(): string? {\n  return null\n}\n$u = @find()\n$u += 'x'\necho $u->upper()\n",
       u"<fn name=\"find\" returns=\"string?\"><return value=\"null\"/></fn>"
       u"<let name=\"u\" value=\"@find()\"/><set name=\"u\" op=\"+=\" value=\"'x'\"/>"
       u"<echo value=\"$u->upper()\"/>",
       {"WD5018 w '$u' $u may be null (@find() returns string?), and ->upper() on null stops the "
        "script. Check it first (if $u != null), or give a default with ??."}},
      {"a guard after the use is no guard",
       u"fn greet(u: string?) {\n  echo $u.size and $u != null\n}\n",
       u"<fn name=\"greet\" params=\"u: string?\"><echo value=\"$u.size and $u != null\"/></fn>",
       {kDeclared}},
      {"an early exit followed by an else guards only the else",
       u"fn greet(u: string?) {\n  if $u == null {\n    return\n  } else {\n    echo $u.size\n  "
       u"}\n  echo $u.size\n}\n",
       u"<fn name=\"greet\" params=\"u: string?\"><if test=\"$u == null\"><return/></if>"
       u"<else><echo value=\"$u.size\"/></else><echo value=\"$u.size\"/></fn>",
       {kDeclared}},
      {"an if that doesn't always leave is no early exit",
       u"fn greet(u: string?) {\n  if $u == null {\n    echo 'none'\n  }\n  echo $u.size\n}\n",
       u"<fn name=\"greet\" params=\"u: string?\"><if test=\"$u == null\"><echo value=\"'none'\"/>"
       u"</if><echo value=\"$u.size\"/></fn>",
       {kDeclared}},
      {"guarded uses",
       u"fn greet(u: string?) {\n  if $u != null {\n    echo $u.size\n  }\n  if not ($u == null) "
       u"{\n    echo $u.size\n  }\n  if $u {\n    echo $u.size\n  }\n  echo $u != null and "
       u"$u.size\n  echo $u == null or $u.size\n  echo $u != null ? $u.size : 0\n  echo $u == "
       u"null ? 0 : $u.size\n  echo $u->to_string()\n}\n",
       u"<fn name=\"greet\" params=\"u: string?\"><if test=\"$u != null\"><echo "
       u"value=\"$u.size\"/></if><if test=\"not ($u == null)\"><echo value=\"$u.size\"/></if>"
       u"<if test=\"$u\"><echo value=\"$u.size\"/></if><echo value=\"$u != null and $u.size\"/>"
       u"<echo value=\"$u == null or $u.size\"/><echo value=\"$u != null ? $u.size : 0\"/>"
       u"<echo value=\"$u == null ? 0 : $u.size\"/><echo value=\"$u->to_string()\"/></fn>",
       {}},
      {"guards by early exit and in an else",
       u"fn greet(u: string?) {\n"
       u"  if $u == null {\n    throw 'none'\n  }\n  echo $u.size\n}\nfn other(u: string?) {\n"
       u"  if $u == null {\n    echo 0\n  } elif $u.size > 1 {\n    echo 1\n  } else {\n    echo "
       u"$u.size\n  }\n}\n",
       u"<fn name=\"greet\" params=\"u: string?\"><if test=\"$u == null\"><throw "
       u"value=\"'none'\"/></if>"
       u"<echo value=\"$u.size\"/></fn><fn name=\"other\" params=\"u: string?\">"
       u"<if test=\"$u == null\"><echo value=\"0\"/></if><elif test=\"$u.size > 1\">"
       u"<echo value=\"1\"/></elif><else><echo value=\"$u.size\"/></else></fn>",
       {}},
      {"a variable last set to null, or given a plain value",
       u"fn find(): string? {\n  return null\n}\n$u = @find()\n$u = 'x'\necho $u.size\n",
       u"<fn name=\"find\" returns=\"string?\"><return value=\"null\"/></fn>"
       u"<let name=\"u\" value=\"@find()\"/><set name=\"u\" value=\"'x'\"/>"
       u"<echo value=\"$u.size\"/>",
       {}},
  };
  // The collector filters by code, so the empty lists mean no null warning, not a script without
  // reports.
  ExpectBothForms(
      cases,
      [this](const std::u16string& text, const std::u16string& path) { return Only(text, path); },
      true);
}

TEST_F(NullFlowTest, FollowsAtMostFiveVariables) {
  // Builds a script in which the null passes through the given number of copies. With links = 2 it
  // is $v0 = @find(), $v1 = $v0, $v2 = $v1, and then $v2->upper(), so the variables number one
  // more than the links.
  auto chain = [](int links) {
    std::u16string text = u"fn find(): string? {\n  return null\n}\n$v0 = @find()\n";
    for (int i = 1; i <= links; ++i) {
      text += u"$v" + Syntax::Utf8::Decode(std::to_string(i)) + u" = $v" +
              Syntax::Utf8::Decode(std::to_string(i - 1)) + u"\n";
    }
    return text + u"echo $v" + Syntax::Utf8::Decode(std::to_string(links)) + u"->upper()\n";
  };
  // Pins both sides of the limit. Three links, $v0 to $v3, still lead back to @find() and give one
  // warning; with a fourth link the source is no longer reached and nothing is reported.
  EXPECT_EQ(Code(chain(3)).size(), 1u);
  EXPECT_TRUE(Code(chain(4)).empty());
}

// Every use asks for the variable's last assignment and its guards: the
// regions are indexed once, so N guarded uses cost N, not N squared.
TEST_F(NullFlowTest, StepsGrowLinearlyWithUses) {
  // Each round assigns $m anew and then reads both $m and $u, so the analysis has a further
  // assignment to look through for $m and the same early exit to find again for $u. Both lookups
  // would slow down with the length of the script if they walked it from the start.
  auto steps = [this](int uses) {
    std::u16string text = u"fn greet(u: string?) {\n  if $u == null {\n    return\n  }\n";
    for (int i = 0; i < uses; ++i) text += u"  $m = 'x'\n  echo $m.size + $u.size\n";
    text += u"}\n";
    auto analysis = Analyzer::Analyze(text, u"/project/main.wendril", &files_, nullptr);
    return analysis->Steps;
  };
  // Four times the uses should cost about four times the steps, where quadratic work would cost
  // about sixteen times. The factor 6 lies between the two and leaves room for fixed costs. Steps
  // are counted rather than time, so the speed of the machine plays no part.
  const int64_t small = steps(200);
  const int64_t large = steps(800);
  EXPECT_LT(large, small * 6);
}

}  // namespace
}  // namespace Wendril::Language::Testing
