// A lambda given to a list method is checked with the shapes the method
// calls it with and against the callback's parameter count; null given to a
// script parameter that doesn't take it. In both forms. A block lambda that
// gives nothing, which only the code form can write. A type's normalize and
// value callbacks are given the value they read from.
#include <string>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

// Checks lambdas and arguments by analysing a script, turning the diagnostics a test cares about
// into text and comparing them in order, mostly for a code and an XML version of the same script.
// The Reports here hides the base one: it calls the analyser itself and keeps three codes, for
// unknown methods, unfit arguments and wrong values. Its lines carry no severity letter, unlike
// those of the base, which the test of normalize and value callbacks uses.
class LambdaShapesTest : public AnalysisTest {
 protected:
  std::vector<std::string> Reports(const std::u16string& text, const std::u16string& path) {
    auto analysis = Analyzer::Analyze(text, path, &files_, nullptr);
    std::vector<std::string> out;
    // The diagnostics are taken in the order the analysis holds them and aren't sorted by
    // position, so the expected lists must follow that order.
    for (const Syntax::Diagnostic& d : analysis->Diagnostics) {
      if (d.Code == u"WD5003" || d.Code == u"WD5005" || d.Code == u"WD5012") {
        out.push_back(Described(text, d));
      }
    }
    return out;
  }
};

using Case = FormsCase;

// A misspelt method inside the lambda shows which shape its parameter was given: the report
// appears only if the shape is known, and its suggestion depends on that shape.
TEST_F(LambdaShapesTest, BothForms) {
  // Shared by the direct call and the piped one, which must give the very same report.
  const std::string kUper =
      "WD5003 'uper' Unknown method ->uper(). Did you mean ->upper()? [Change to upper: upper]";
  // For ['ann'] the parameter n is text, so uper is near upper. The index i is no text, so the
  // same misspelling gets no suggestion, while $i + 1 in the next lambda passes. The last case
  // expects silence: rows has no known item type, and map2 is declared by the script, so nothing
  // tells what its callback is given.
  const std::vector<Case> cases = {
      {"the items of a list of texts",
       u"$names = ['ann']\necho $names->map(fn(n) => $n->uper())\n",
       u"<wendril><let name=\"names\" value=\"['ann']\" /><echo>{ $names->map(fn(n) => "
       u"$n->uper()) }</echo></wendril>",
       {kUper}},
      {"piped into the method",
       u"$names = ['ann']\necho $names |> map(fn(n) => $n->uper())\n",
       u"<wendril><let name=\"names\" value=\"['ann']\" /><echo>{ $names |> map(fn(n) => "
       u"$n->uper()) }</echo></wendril>",
       {kUper}},
      {"an index, shared by the lambdas of a list's methods",
       u"echo ['a']->map(fn(n, i) => $i->uper())\necho ['b']->map(fn(n, i) => $i + 1)\n",
       u"<wendril><echo>{ ['a']->map(fn(n, i) => $i->uper()) }</echo><echo>{ ['b']->map(fn(n, "
       u"i) => $i + 1) }</echo></wendril>",
       {"WD5003 'uper' Unknown method ->uper()."}},
      {"items of no known kind, and a method the script adds",
       u"fn f(rows) => $rows->map(fn(r) => $r->uper())\nextend list {\n  fn map2(g) => 1\n}\n$n "
       u"= ['a']\necho $n->map2(fn(x) => $x->uper())\n",
       u"<wendril><fn name=\"f\" params=\"rows\" value=\"$rows->map(fn(r) => $r->uper())\" "
       u"/><extend type=\"list\"><fn name=\"map2\" params=\"g\" value=\"1\" /></extend><let "
       u"name=\"n\" value=\"['a']\" /><echo>{ $n->map2(fn(x) => $x->uper()) }</echo></wendril>",
       {}},
  };
  // These XML texts carry their own root element, unlike the fragments other tests use.
  ExpectBothForms(cases, [this](const std::u16string& text, const std::u16string& path) {
    return Reports(text, path);
  });
}

TEST_F(LambdaShapesTest, CallbacksAndNull) {
  // With fn(item, index?) a callback may take one or two parameters: three is over, none is under,
  // and two passes. Of the nulls only the one for x: int is reported; string, int? and any let it
  // through. Among the values, '5' passes as a number and 'yes' as a bool. The report on $s stands
  // last, although f($s) comes before g('maybe') in the script. Doubled quotes such as ''abc'' are
  // the report's own quotes round a quoted literal.
  const std::vector<Case> cases = {
      {"a lambda of more or fewer parameters than the callback is called with",
       u"echo [1, 2]->map(fn(a, b, c) => 1)\necho [1, 2]->map(fn(a, b) => 1)\necho [1, "
       u"2]->find(fn() => true)\n",
       u"<wendril><echo>{ [1, 2]->map(fn(a, b, c) => 1) }</echo><echo>{ [1, 2]->map(fn(a, b) => "
       u"1) }</echo><echo>{ [1, 2]->find(fn() => true) }</echo></wendril>",
       {"WD5005 'fn(a, b, c) => 1' ->map()'s function is called as fn(item, index?), so it gets "
        "at most 2, but this one takes 3 parameters.",
        "WD5005 'fn() => true' ->find()'s function is called as fn(item, index?), so it needs at "
        "least 1, but this one takes 0 parameters."}},
      {"null for a script parameter",
       u"fn f(x: int) => $x\nfn g(x: string, y: int?, z: any) => 1\necho f(null)\necho g(null, "
       u"null, null)\n",
       u"<wendril><fn name=\"f\" params=\"x: int\" value=\"$x\" /><fn name=\"g\" params=\"x: "
       u"string, y: int?, z: any\" value=\"1\" /><echo>{ f(null) }</echo><echo>{ g(null, null, "
       u"null) }</echo></wendril>",
       {"WD5005 'null' The 'x' argument needs int, but this value is null."}},
      {"values that aren't numbers given to number parameters (a variable's text warned after "
       "the walk, unless assigned again), and text that isn't a bool",
       u"fn f(x: int) => $x\nfn g(b: bool) => $b\necho f('abc')\necho f('5')\necho f([1])\n"
       u"$s = 'q'\necho f($s)\necho g('maybe')\necho g('yes')\n",
       u"<wendril><fn name=\"f\" params=\"x: int\" value=\"$x\" /><fn name=\"g\" params=\"b: "
       u"bool\" value=\"$b\" /><echo>{ f('abc') }</echo><echo>{ f('5') }</echo><echo>{ f([1]) "
       u"}</echo><let name=\"s\" value=\"'q'\" /><echo>{ f($s) }</echo><echo>{ g('maybe') "
       u"}</echo><echo>{ g('yes') }</echo></wendril>",
       {"WD5005 ''abc'' The 'x' argument needs a number, but 'abc' is text.",
        "WD5005 '[1]' The 'x' argument needs a number, but this is a list.",
        "WD5012 ''maybe'' This value must be a bool, but got the string 'maybe'.",
        "WD5005 '$s' The 'x' argument needs a number, but $s holds the text 'q'."}},
  };
  ExpectBothForms(cases, [this](const std::u16string& text, const std::u16string& path) {
    return Reports(text, path);
  });
}

// A callback counts as giving nothing when no return belongs to its own body; a return in a nested
// function doesn't count for the outer one, and a return on just one path is enough to pass.
TEST_F(LambdaShapesTest, BlockCallbacksThatGiveNothing) {
  // The blocks for $a, $b and $d are reported. The one given to each passes, as its result isn't
  // used, and the one for $c passes because it returns $x when $x > 1. In $d the return belongs to
  // the inner fn(y), so the outer block still gives nothing.
  const std::u16string code =
      u"$xs = [1, 2]\n$a = $xs->map(fn(x) {\n  echo $x\n})\n$b = $xs->map(fn(x) {\n})\n"
      u"$xs->each(fn(x) {\n  echo $x\n})\n$c = $xs->map(fn(x) {\n  if $x > 1 {\n    return $x\n"
      u"  }\n})\n$d = $xs->map(fn(x) {\n  $inner = fn(y) {\n    return $y\n  }\n})\n"
      // Inside a function value the call runs where that value is called.
      u"$later = fn() => $xs->map(fn(x) {\n})\n$e = $xs->map(fn(x) {\n  return $xs->map(fn(y) {\n"
      u"  })\n})\n";
  // The end of the message is the same for an empty block and for one that merely lacks a return;
  // only the start tells them apart.
  const std::string tail =
      ", so it gives null each time it is called, and 'fn' uses what it gives. Return a value: "
      "fn(item) { return ... }, or write fn(item) => value.";
  // In order these are $a, which only echoes, $b, which is empty, and $d, whose only return is in
  // the inner function.
  EXPECT_EQ(Reports(code, u"/project/main.wendril"),
            (std::vector<std::string>{"WD5005 '{' This fn block never returns a value" + tail,
                                      "WD5005 '{' This fn block is empty" + tail,
                                      "WD5005 '{' This fn block never returns a value" + tail}));
  // The XML form passes a declared function, whose body is its own to judge.
  EXPECT_EQ(Reports(u"<wendril><let name=\"xs\" value=\"[1, 2]\"/><fn name=\"show\" "
                    u"params=\"x\"><echo value=\"$x\"/></fn>"
                    u"<let name=\"a\" value=\"$xs->map(@show)\"/></wendril>",
                    u"/project/main.wd.xml"),
            std::vector<std::string>{});
}

TEST_F(LambdaShapesTest, NormalizeAndValueCallbacks) {
  left_out_ = {u"WD6007"};
  // With [string] makes s a text, so lowr is near lower. The other two callbacks take two
  // parameters where exactly one is allowed, and each kind has its own wording.
  const std::vector<Case> cases = {
      {"the value a callback reads from, and callbacks of more than one parameter",
       u"type Slug with [string] {\n  normalize: fn(s) => $s->lowr()\n}\n"
       u"type Two with [string] {\n  normalize: fn(a, b) => $a\n}\n"
       u"type Count with [string] {\n  value: fn(a, b) => 1\n}\n",
       u"<wendril><type name=\"Slug\" with=\"string\"><normalize value=\"fn(s) => "
       u"$s->lowr()\"/></type><type name=\"Two\" with=\"string\"><normalize value=\"fn(a, b) "
       u"=> $a\"/></type><type name=\"Count\" with=\"string\"><value value=\"fn(a, b) => "
       u"1\"/></type></wendril>",
       {"WD5003 e 'lowr' Unknown method ->lowr(). Did you mean ->lower()? [Change to lower: "
        "lower]",
        "WD5004 e 'fn(a, b) => $a' A normalize callback takes exactly one parameter.",
        "WD5004 e 'fn(a, b) => 1' A value: callback takes exactly one parameter, the checked "
        "value."}},
  };
  // The base Reports is named here because the fixture's filter would drop WD5004 and the expected
  // lines hold the severity letter.
  ExpectBothForms(cases, [this](const std::u16string& text, const std::u16string& path) {
    return AnalysisTest::Reports(text, path);
  });
}

}  // namespace
}  // namespace Wendril::Language::Testing
