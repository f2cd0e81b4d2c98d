// Plain values used as what they aren't, in both forms: called, read with
// [ ], read at a field; and function values given more values than they take.
#include <string>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

class PlainValuesTest : public AnalysisTest {
 protected:
  void SetUp() override { left_out_ = {u"WD6007"}; }
};

TEST_F(PlainValuesTest, BothForms) {
  const std::vector<FormsCase> cases = {
      {"fields read on values that have none",
       u"$s = 'abc'\necho $s.length\necho $s?.length\necho [1].count\necho true.not\n"
       u"$n = 5\necho $n.x\n",
       u"<let name=\"s\" value=\"'abc'\"/><echo value=\"$s.length\"/>"
       u"<echo value=\"$s?.length\"/><echo value=\"[1].count\"/><echo value=\"true.not\"/>"
       u"<let name=\"n\" value=\"5\"/><echo value=\"$n.x\"/>",
       {"WD5010 w '.length' Text has no fields, so .length stops the script. To call the method, "
        "write ->count(). [Change to ->count(): ->count()]",
        "WD5010 w '.length' Text has no fields, so .length stops the script. To call the method, "
        "write ->count().",
        "WD5010 w '.count' A list has no fields, so .count stops the script. To call the method, "
        "write ->count(). [Change to ->count(): ->count()]",
        "WD5010 w '.not' A true/false value has no fields, so .not stops the script. To call the "
        "method, write ->not(). [Change to ->not(): ->not()]",
        "WD5010 w '.x' A number has no fields, so .x stops the script."}},
      {"plain values called and indexed",
       u"$n = 5\necho $n()\n$b = false\necho $b(1)\necho $n[0]\n$d = '2024-01-01' as date\n"
       u"echo $d[1]\n",
       u"<let name=\"n\" value=\"5\"/><echo value=\"$n()\"/><let name=\"b\" value=\"false\"/>"
       u"<echo value=\"$b(1)\"/><echo value=\"$n[0]\"/>"
       u"<let name=\"d\" value=\"'2024-01-01' as date\"/><echo value=\"$d[1]\"/>",
       {"WD5005 w '$n' $n is a number, not a function, so it can't be called.",
        "WD5005 w '$b' $b is true or false, not a function, so it can't be called.",
        "WD5005 w '$n' Can't index into a number: only a list, a map and text have items to read "
        "with [ ].",
        "WD5005 w '$d' Can't index into a date: only a list, a map and text have items to read "
        "with [ ]."}},
      {"a function value given a value too many, and given some by name",
       u"$f = fn(a, b) => $a\necho $f(1, 2, 3)\necho $f(1, 2, c: 3)\necho $f(1, 2)\n",
       u"<let name=\"f\" value=\"fn(a, b) => $a\"/><echo value=\"$f(1, 2, 3)\"/>"
       u"<echo value=\"$f(1, 2, c: 3)\"/><echo value=\"$f(1, 2)\"/>",
       {"WD5004 e '3' $f takes 2 arguments but was given 3."}},
      {"what has items or fields is not judged",
       u"$s = 'abc'\necho $s[0]\n$m = {a: 1}\necho $m.a\necho [1, 2][0]\n",
       u"<let name=\"s\" value=\"'abc'\"/><echo value=\"$s[0]\"/><let name=\"m\" value=\"{a: "
       u"1}\"/><echo value=\"$m.a\"/><echo value=\"[1, 2][0]\"/>",
       {}},
  };
  ExpectReportsInBothForms(cases, true);
}

}  // namespace
}  // namespace Wendril::Language::Testing
