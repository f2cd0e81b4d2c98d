// The expression walk's reports as a person sees them: the same mistakes in
// both forms, each with every diagnostic it gives (code, severity, exact
// message, the text it points at) and the quick fixes; and scripts that run
// cleanly, which must give none.
#include <string>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

using Syntax::DiagnosticSeverity;

// Compares the reports on expressions, as whole strings, with what each script should give.
// Mistakes that read alike in both forms are rows of one table run through ExpectBothForms. Where
// the wording or the syntax depends on the form, the tests call Code or Xml, which give the
// fixture's Reports a path for that form. The remaining tests cover scripts that must stay silent
// and names that must not outlive their lambda or match.
class ExpressionTest : public AnalysisTest {
 protected:
  // Wraps the body in the root element, so the rows hold only what differs between them. The path
  // ends in .wd.xml, in contrast to the .wendril path that Code uses for the other form.
  std::vector<std::string> Xml(const std::u16string& body) {
    return Reports(u"<wendril>" + body + u"</wendril>", u"/project/main.wd.xml");
  }
  // Takes a whole script as it stands, since the code form has no root element to add.
  std::vector<std::string> Code(const std::u16string& text) {
    return Reports(text, u"/project/main.wendril");
  }
};

// One mistake in both forms, with the reports both give.
using Case = FormsCase;

// Each row sets faulty lines beside correct neighbours, so it guards against false reports as well
// as missed ones. In the division row, 0 and 0.0 are reported but 0.5 is not. In the date row only
// $d + 1 is, while adding 1d or subtracting a date passes. A row's single list of reports has to
// hold for both forms, so a mistake that is worded differently by form can't go in this table.
TEST_F(ExpressionTest, MistakesInBothForms) {
  // Text in maths is judged by its content: '12' - 1 passes because the text is numeric, and 'ab'
  // * 3 repeats the text, but 3 * 'ab' is reported. A variable is judged by its value only if
  // nothing assigns it again, so $w, set to 'x' later, gives no report. The 30 characters of $long
  // are cut to the first 23 and an ellipsis, written below as its three UTF-8 bytes. GBP9 without
  // a dollar sign stays a money amount even when a variable $GBP9 holds 5.
  const std::vector<Case> cases = {
      {"division by a literal zero",
       u"$n = 10\necho $n / 0\necho $n % 0\necho $n ~/ 0.0\necho $n / 0.5\n",
       u"<let name=\"n\" value=\"10\"/><echo value=\"$n / 0\"/><echo value=\"$n % 0\"/>"
       u"<echo value=\"$n ~/ 0.0\"/><echo value=\"$n / 0.5\"/>",
       {"WD5005 e '0' Division by zero in '$n / 0'.", "WD5005 e '0' Division by zero in '$n % 0'.",
        "WD5005 e '0.0' Division by zero in '$n ~/ 0.0'."}},
      {"a dotted number",
       u"echo 1.2.3 + 1.2\n",
       u"<echo value=\"1.2.3 + 1.2\"/>",
       {"WD2001 e '1.2.3' 1.2.3 isn't a number. Without quotes it works only where the type reads "
        "text, such as an ip or a semver; anywhere else, put it in quotes: '1.2.3'. [Quote as "
        "'1.2.3': '1.2.3']"}},
      {"an unknown variable, with the nearest name",
       u"$count = 1\necho $cuont + 1\n",
       u"<let name=\"count\" value=\"1\"/><echo value=\"$cuont + 1\"/>",
       {"WD4001 e 'cuont' $cuont is not defined. Did you mean $count? [Change to $count: count]"}},
      {"a fn called with more values than it takes",
       u"$f = fn(a, b) => $a + $b\necho $f->call(1, 2, 3)\necho $f->call(1, b: 2, c: 3)\n",
       u"<let name=\"f\" value=\"fn(a, b) => $a + $b\"/><echo value=\"$f->call(1, 2, 3)\"/>"
       u"<echo value=\"$f->call(1, b: 2, c: 3)\"/>",
       {"WD5004 e '3' This fn takes 2 arguments but was given 3."}},
      {"a pipe into a bare name",
       u"$s = 'a'\necho $s |> upper\n",
       u"<let name=\"s\" value=\"'a'\"/><echo value=\"$s |> upper\"/>",
       {"WD2001 e 'upper' Add parentheses to call it: |> upper(). [Change to upper(): ()]"}},
      {"a piped lambda with two parameters",
       u"echo 1 |> fn(a, b) => $a\n",
       u"<echo value=\"1 |> fn(a, b) => $a\"/>",
       {"WD5004 e 'fn(a, b) => $a' A lambda that is piped into takes exactly one parameter."}},
      {"a cast type whose options are not literals",
       u"$y = 1\necho '3' as int(min: $y)\n",
       u"<let name=\"y\" value=\"1\"/><echo value=\"'3' as int(min: $y)\"/>",
       {"WD3006 e 'int(min: $y)' 'int(min: $y)' isn't a valid cast type. Type options take "
        "literal values."}},
      {"a misspelt method, and methods given the wrong number of values",
       u"$s = 'abc'\necho $s->uper()\necho $s->upper(1)\necho [1, 2]->first(1)\n",
       u"<let name=\"s\" value=\"'abc'\"/><echo value=\"$s->uper()\"/>"
       u"<echo value=\"$s->upper(1)\"/><echo value=\"[1, 2]->first(1)\"/>",
       {"WD5003 e 'uper' Unknown method ->uper(). Did you mean ->upper()? [Change to upper: upper]",
        "WD5004 e 'upper' ->upper() doesn't take 1 argument. Use ->upper().",
        "WD5004 e 'first' ->first() doesn't take 1 argument. Use ->first()."}},
      {"a retired method",
       u"$s = 'abc'\necho $s->length()\necho [1]->length()\n",
       u"<let name=\"s\" value=\"'abc'\"/><echo value=\"$s->length()\"/>"
       u"<echo value=\"[1]->length()\"/>",
       {"WD5003 e 'length' ->length() is no longer part of Wendril. Use ->count(). [Change to "
        "count: count]",
        "WD5003 e 'length' ->length() is no longer part of Wendril. Use ->count(). [Change to "
        "count: count]"}},
      {"an extension method, known before its block and counted",
       u"echo 21->twice()\necho 21->twice(3)\nextend number {\n  fn twice() => $this * 2\n}\n",
       u"<echo value=\"21->twice()\"/><echo value=\"21->twice(3)\"/><extend type=\"number\">"
       u"<fn name=\"twice\" value=\"$this * 2\"/></extend>",
       {"WD5004 e 'twice' ->twice() takes 0 arguments, but 1 was given."}},
      {"an extension method added twice",
       u"extend string {\n  fn shout() => $this\n  fn shout() => $this\n}\n",
       u"<extend type=\"string\"><fn name=\"shout\" value=\"$this\"/>"
       u"<fn name=\"shout\" value=\"$this\"/></extend>",
       {"WD4004 e 'shout' ->shout() is already added to string in this file."}},
      {"a date moved by a plain number",
       u"$d = '2024-01-01' as date\necho $d + 1\necho $d + 1d\necho $d - $d\necho $d + 'x'\n",
       u"<let name=\"d\" value=\"'2024-01-01' as date\"/><echo value=\"$d + 1\"/>"
       u"<echo value=\"$d + 1d\"/><echo value=\"$d - $d\"/><echo value=\"$d + 'x'\"/>",
       {"WD5005 e '$d + 1' A date moves by a duration ($date + 1d, $date - 2h) or by calendar "
        "units ($date->add(days: 1)), not by a plain number."}},
      {"maths on text, lists and sets",
       u"echo 3 * 'ab'\necho 'ab' * 3\necho 'ab' * 'cd'\necho [1, 2] + 3\necho 3 + [1]\n"
       u"$tags = ['a'] as set\necho $tags + 'b'\necho $tags + ['c']\n",
       u"<echo value=\"3 * 'ab'\"/><echo value=\"'ab' * 3\"/><echo value=\"'ab' * 'cd'\"/>"
       u"<echo value=\"[1, 2] + 3\"/><echo value=\"3 + [1]\"/>"
       u"<let name=\"tags\" value=\"['a'] as set\"/><echo value=\"$tags + 'b'\"/>"
       u"<echo value=\"$tags + ['c']\"/>",
       {"WD5005 w ''ab'' '*' needs a number here, but 'ab' is text. To repeat text, put the text "
        "first: 'ab' * 3.",
        "WD5005 w ''cd'' '*' needs a number here, but 'cd' is text.",
        "WD5005 w '3' '+' joins two lists, but this is a number. To add an item to a list, use "
        "->push(item).",
        "WD5005 w '3' '+' joins two lists, but this is a number. To add an item to the start of a "
        "list, use ->prepend(item).",
        "WD5005 w ''b'' A set adds a set or a list with '+': $tags + ['new']. To add one item, use "
        "->add(item) or +=."}},
      {"a variable's text, shown shortened, warned only while nothing assigns it again",
       u"$t = '12'\necho $t - 1\n$long = 'this is a text of thirty chars'\necho $long / 2\n"
       u"$w = 'abc'\necho $w - 1\n$w = 'x'\n",
       u"<let name=\"t\" value=\"'12'\"/><echo value=\"$t - 1\"/>"
       u"<let name=\"long\" value=\"'this is a text of thirty chars'\"/>"
       u"<echo value=\"$long / 2\"/><let name=\"w\" value=\"'abc'\"/>"
       u"<echo value=\"$w - 1\"/><set name=\"w\" value=\"'x'\"/>",
       {"WD5005 w '$long' '/' needs a number here, but $long holds the text 'this is a text of "
        "thirt\xe2\x80\xa6'."}},
      {"a variable's list or map in maths, before and after a variable holds text",
       u"$xs = [1, 2]\necho $xs * 2\n$m = {a: 1}\necho $m - 1\n$t = '3'\necho $xs / $t\n",
       u"<let name=\"xs\" value=\"[1, 2]\"/><echo value=\"$xs * 2\"/>"
       u"<let name=\"m\" value=\"{a: 1}\"/><echo value=\"$m - 1\"/>"
       u"<let name=\"t\" value=\"'3'\"/><echo value=\"$xs / $t\"/>",
       {"WD5005 w '$xs' '*' needs a number here, but $xs is a list.",
        "WD5005 w '$m' '-' needs a number here, but $m is a map.",
        "WD5005 w '$xs' '/' needs a number here, but $xs is a list."}},
      {"money amounts written as literals, and a variable that takes the amount's name",
       u"$m = GBP9.50\necho $m + 1\necho GBP9 - 2\n$GBP9 = 5\necho $GBP9 + 1\n",
       u"<let name=\"m\" value=\"GBP9.50\"/><echo value=\"$m + 1\"/><echo value=\"GBP9 - 2\"/>"
       u"<let name=\"GBP9\" value=\"5\"/><echo value=\"$GBP9 + 1\"/>",
       {"WD5005 w '$m + 1' '+' doesn't work on a money ($m) and a number (1). With money it takes "
        "money + money.",
        "WD5005 w 'GBP9 - 2' '-' doesn't work on a money (GBP9) and a number (2). With money it "
        "takes money - money."}},
      {"a syntax error in an expression",
       u"$x = 1 +\n",
       u"<let name=\"x\" value=\"1 +\"/>",
       {"WD2001 e '+' Expected an expression after '+'."}},
  };
  // The table goes through one call, which takes each row's two texts and its one list, so a new
  // mistake needs only a new row.
  ExpectBothForms(
      cases,
      [this](const std::u16string& text, const std::u16string& path) {
        // The fixture's Reports is used without a filter on one code, so an unexpected extra
        // report in a row counts as a difference too.
        return Reports(text, path);
      },
      true);
}

// Extension methods that replace a built-in one, worded by form.
TEST_F(ExpressionTest, ExtensionOverrides) {
  // Three methods cover the cases. A string already has upper, so adding it without override is
  // refused. It has no shout, so there is nothing for override to replace. It does have lower,
  // which is marked override, and that gives no report.
  EXPECT_EQ(Code(u"extend string {\n  fn upper() => 'x'\n  override fn shout() => 'y'\n  "
                 u"override fn lower() => 'z'\n}\n"),
            (std::vector<std::string>{
                "WD4004 e 'upper' A string already has ->upper(). To replace it, write override "
                "fn upper(...); to add a new method, give it another name.",
                "WD3006 e 'shout' A string has no built-in ->shout() to override. Drop override "
                "to add it as a new method."}));
  // The same two mistakes in XML, where override is an attribute and not a word before fn. The
  // advice names what the user would write, so the messages differ from those above and can't
  // share one list with them.
  EXPECT_EQ(Xml(u"<extend type=\"string\"><fn name=\"upper\" value=\"'x'\"/><fn "
                u"name=\"shout\" override=\"true\" value=\"'y'\"/></extend>"),
            (std::vector<std::string>{
                "WD4004 e 'upper' A string already has ->upper(). To replace it, write "
                "override=\"true\"; to add a new method, give it another name.",
                "WD3006 e 'shout' A string has no built-in ->shout() to override. Drop "
                "override=\"true\" to add it as a new method."}));
}

// Names the walk declares in expressions, and faults the script handles: none
// of these is reported.
TEST_F(ExpressionTest, CleanScriptsGiveNoReport) {
  const std::vector<std::pair<const char*, std::u16string>> code = {
      {"lambda parameters", u"$f = fn(a, b) => $a + $b\necho $f(1, 2)\n"},
      {"a match's it", u"$v = 2\necho match $v { 1 => 'one', _ => \"{$it}\" }\n"},
      {"a catch fallback's binding", u"echo ('x'->to_int() catch as e => $e.message)\n"},
      {"the left of ??", u"echo $nothing ?? 'fallback'\n"},
      {"faults inside try", u"try {\n  echo $missing / 0\n} catch e {\n  echo 'caught'\n}\n"},
      {"a statement declares what the next reads", u"do {\n  $a = 1\n  $b = $a + 1\n}\n"},
      {"a numeric text takes number extensions",
       u"extend number {\n  fn half() => $this / 2\n}\necho '42'->half()\n"},
      {"a declared type's methods",
       u"type User {\n  name: string\n  fn greet() => $name\n}\n"
       u"$u = User(name: 'ann')\necho $u->greet()\n"},
      {"a store into a member keeps the variable's shape",
       u"$n = { views: 1 }\n$n.views = 3\necho $n->keys()\n"},
      {"a dotted argument is the binder's", u"fn v(x: semver) => $x\necho @v(1.2.3)\n"},
  };
  // The row's name is streamed into the failure message, as the loop would otherwise not show
  // which script gave a report.
  for (const auto& [name, text] : code) EXPECT_EQ(Code(text), std::vector<std::string>{}) << name;
  // These depend on how the XML form reads its values. The braces of a map literal inside an
  // attribute belong to the expression, while those in the body of a JSON echo are plain text and
  // must not be read as one. The version words pass because the type semver[] reads text, whereas
  // 1.2.3 in untyped maths is reported in the table above. The last row names no variable in its
  // catch and relies on $err being there.
  const std::vector<std::pair<const char*, std::u16string>> xml = {
      {"a map literal in an expression attribute",
       u"<let name=\"p\" value=\"{name: 'Ada', tags: ['x']}\"/><echo value=\"$p.name\"/>"},
      {"a lambda in an expression attribute", u"<let name=\"f\" value=\"fn(n: int) => $n\"/>"},
      {"literal JSON in an echo", u"<echo format=\"json\">{\"a\": 1}</echo>"},
      {"a typed value of version words",
       u"<let name=\"v\" type=\"semver[]\" value=\"[1.0.0, 1.1.0]\"/>"},
      {"a catch fallback's err", u"<echo value=\"('x'->to_int() catch => $err.message)\"/>"},
  };
  // Xml adds the root around each body, and an empty list is expected whatever the code or
  // severity would be.
  for (const auto& [name, text] : xml) EXPECT_EQ(Xml(text), std::vector<std::string>{}) << name;
}

// The clean scripts show that these names are known inside their construct, and this test shows
// that they end with it. Without both, a walk that declared the names for the whole file would
// pass.
TEST_F(ExpressionTest, ScopesOfLambdasAndMatches) {
  // A lambda's parameter is not seen after the lambda; a match's it is not
  // seen outside the match.
  EXPECT_EQ(Code(u"$f = fn(a) => $a\necho $a\n"),
            (std::vector<std::string>{"WD4001 e 'a' $a is not defined. Did you mean $f?"
                                      " [Change to $f: f]"}));
  // The match binds $it only while its arms are read, so the echo after it finds no such name. No
  // replacement is offered here, although $v is defined, while the lambda case above does offer $f
  // for $a.
  EXPECT_EQ(Code(u"$v = 1\necho match $v { _ => 1 }\necho $it\n"),
            (std::vector<std::string>{"WD4001 e 'it' $it is not defined."}));
}

}  // namespace
}  // namespace Wendril::Language::Testing
