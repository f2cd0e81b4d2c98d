// Plain values used as what they aren't, in both forms: called, read with
// [ ], read at a field; and function values given more values than they take.
#include <string>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

// Checks the warnings for plain values used in ways they don't support: fields read on text,
// numbers, lists or bools, numbers and dates indexed, numbers and bools called, and function
// values given too many arguments. A second test covers maps, where a misspelt field is reported
// only if the script leaves no doubt about which fields the map has. Both compare full report
// lists for code and XML twins, so the silent uses in a script are checked as strictly as the
// reported ones.
class PlainValuesTest : public AnalysisTest {
 protected:
  // WD6007 is the hint on parameters without a type, which ParameterTypesTest covers. Scripts here
  // contain such parameters, as in fn(a, b) and fn later(m), and the hint has no place in their
  // expected lists.
  void SetUp() override { left_out_ = {u"WD6007"}; }
};

TEST_F(PlainValuesTest, BothForms) {
  // Similar uses differ in what is offered. $s.length comes with a fix to ->count(), $s?.length
  // gets the same message without the fix, and $n.x gets no method at all because none is
  // suggested for x. For $f, which takes two values, $f(1, 2, 3) is reported at the 3, while $f(1,
  // 2, c: 3), with its extra value given by name, is not.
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

TEST_F(PlainValuesTest, MisspeltFieldsOfKnownMaps) {
  const std::vector<FormsCase> cases = {
      {"a field the literal doesn't have, near one it has, and through a field",
       u"$post = {title: 'a', body: 'b'}\necho $post.titel\necho $post.xy\necho $post.zzzzz\n"
       u"$n = {inner: {label: 1}}\necho $n.inner.labl\necho {width: 1}.widht\n",
       u"<let name=\"post\" value=\"{title: 'a', body: 'b'}\"/><echo value=\"$post.titel\"/>"
       u"<echo value=\"$post.xy\"/><echo value=\"$post.zzzzz\"/>"
       u"<let name=\"n\" value=\"{inner: {label: 1}}\"/><echo value=\"$n.inner.labl\"/>"
       u"<echo value=\"{width: 1}.widht\"/>",
       {"WD5010 w 'titel' This map has no field 'titel', so this reads as nothing. Did you mean "
        "title? [Change to title: title]",
        "WD5010 w 'labl' This map has no field 'labl', so this reads as nothing. Did you mean "
        "label? [Change to label: label]",
        "WD5010 w 'widht' This map has no field 'widht', so this reads as nothing. Did you mean "
        "width? [Change to width: width]"}},
      {"a field set anywhere in the file, or on the way there, is the script's",
       u"$a = {title: 1}\necho $a.titel\n$b = {label: 1}\necho $b.labl\n$b['labl'] = 2\n"
       u"$c = {inner: {width: 1}}\n$c.inner = {widht: 2}\necho $c.inner.widht\n"
       u"fn later(m) {\n  $m.titel = 3\n}\n",
       u"<let name=\"a\" value=\"{title: 1}\"/><echo value=\"$a.titel\"/>"
       u"<let name=\"b\" value=\"{label: 1}\"/><echo value=\"$b.labl\"/>"
       u"<do>$b['labl'] = 2</do><let name=\"c\" value=\"{inner: {width: 1}}\"/>"
       u"<do>$c.inner = {widht: 2}</do><echo value=\"$c.inner.widht\"/>"
       u"<fn name=\"later\" params=\"m\"><do>$m.titel = 3</do></fn>",
       {}},
      {"maps whose fields may be others: assigned again, items differing, read with ??",
       u"$k = {width: 1}\n$k = {widht: 2}\necho $k.widht\n"
       u"$list = [{name: 'a', size: 1}, {name: 'b'}]\nfor i in $list {\n  echo $i.nmae\n}\n"
       u"$same = [{name: 'a'}, {name: 'b'}]\nfor j in $same {\n  echo $j.nmae\n}\n"
       u"$o = {colour: 1}\necho $o.colours ?? 2\n",
       u"<let name=\"k\" value=\"{width: 1}\"/><set name=\"k\" value=\"{widht: 2}\"/>"
       u"<echo value=\"$k.widht\"/><let name=\"list\" value=\"[{name: 'a', size: 1}, {name: "
       u"'b'}]\"/><for each=\"i\" in=\"$list\"><echo value=\"$i.nmae\"/></for>"
       u"<let name=\"same\" value=\"[{name: 'a'}, {name: 'b'}]\"/>"
       u"<for each=\"j\" in=\"$same\"><echo value=\"$j.nmae\"/></for>"
       u"<let name=\"o\" value=\"{colour: 1}\"/><echo value=\"$o.colours ?? 2\"/>",
       {}},
  };
  // The second and third cases expect nothing at all, so a check that became more eager would fail
  // here first.
  ExpectReportsInBothForms(cases, true);
}

}  // namespace
}  // namespace Wendril::Language::Testing
