// Operators, comparison, members, indexing and ranges as a script sees
// them: each case prints one expression of the code form, or the error it
// raises.
#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

// Script is code-form source and Printed the exact UTF-8 text that Run must give for it, error
// text included. Both members point at string literals, so a Case owns nothing.
struct Case {
  const char16_t* Script;
  const char* Printed;
};

// Gives what the script printed, or, when it raises a WendrilException, the output so far with the
// error's text straight after it. The host and interpreter are made anew on each call, so
// variables and functions of one case can't reach the next; several cases declare their own f, and
// declaring it twice in one script is an error.
std::string Run(const std::u16string& script) {
  // Both installs are repeated on each call, so a case doesn't depend on another test having run
  // first.
  Syntax::ScriptConverter::Install();
  PackageRegistry::InstallFactories(&CorePackage::Factories());
  auto host = WendrilHost::Text();
  Interpreter interpreter(host);
  try {
    interpreter.Run(interpreter.LoadText(script, u"/t/case.wendril"));
  } catch (const WendrilException& error) {
    // Nothing is trimmed or put between output and error, so a script that echoes 'finally' and
    // then fails compares as "finally", a newline and the error line.
    return Syntax::Utf8::Encode(host->OutText() + error.ToString());
  }
  std::string out = Syntax::Utf8::Encode(host->OutText());
  // Takes off one newline at most, so echoing 1 and then 2 compares as "1\n2". The empty check
  // must come first, since back() on an empty string is undefined; a script may print nothing.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Uses EXPECT rather than ASSERT, so a failing case is reported with its script and the cases
// after it still run.
void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.Script), c.Printed) << Syntax::Utf8::Encode(c.Script);
  }
}

// '%' keeps the sign of the left side (-7 % 3 is -1), while '%%' wraps into the divisor's range
// (-3 + 12 = 9). '~/' rounds down, so -3.5 becomes -4. 9007199254740992 is 2 ** 53: adding 1 stays
// exact, but adding 0.5 gives a double, which can't hold the half and prints the same number
// again. Adding maps makes a new one in which the right side wins a shared key, so $a.x is still 1
// while $b.x is 2.
TEST(Operators, Arithmetic) {
  Check({
      {u"echo 7 % 3", "1"},
      {u"echo -7 % 3", "-1"},
      {u"echo -3 %% 12", "9"},
      {u"echo -7 ~/ 2", "-4"},
      {u"echo 2 ** 10", "1024"},
      {u"echo 0.1 + 0.2", "0.3"},
      {u"echo 9007199254740992 + 1", "9007199254740993"},
      {u"echo 9007199254740992 + 0.5", "9007199254740992"},
      {u"echo 2 ** 64", "18446744073709551616"},
      {u"echo 'ab' * 3", "ababab"},
      {u"echo 'ab' * 0.5", ""},
      {u"echo [1] + [2, 3]", "1, 2, 3"},
      {u"echo 'n=' + 1", "n=1"},
      {u"$a = {x: 1}\n$b = $a + {x: 2, y: 3}\necho \"{$a.x} {$b.x} {$b.y}\"", "1 2 3"},
      {u"$zero = 0\necho 10 / $zero", "case.wendril:2:12: Math: Division by zero in '10 / $zero'."},
      {u"$zero = 0\necho 10 % $zero", "case.wendril:2:12: Math: Division by zero in '10 % $zero'."},
      {u"echo 3 * 'x'",
       "case.wendril:1:6: Type: '*' in '3 * 'x'' needs a number, but got the string 'x'."},
      {u"echo [1] + 2",
       "case.wendril:1:6: Type: '+' in '[1] + 2' needs a number, but got a list (1)."},
  });
}

TEST(Operators, Comparison) {
  Check({
      {u"echo '3' == 3", "true"},
      {u"echo '3' === 3", "false"},
      {u"echo 1 < 'x'", "false"},
      {u"echo 1 > 'x'", "false"},
      {u"echo 0 <= 5 < 10", "true"},
      {u"echo 0 <= 50 < 10", "false"},
      {u"echo 2 in [1, 2]", "true"},
      {u"echo 'k' in {k: 1}", "true"},
      {u"echo 'b' in 'abc'", "true"},
      {u"echo 1 in null", "false"},
      {u"echo 1 and 0", "false"},
      {u"echo 0 or 'x'", "true"},
      {u"echo $nope ?? 'none'", "none"},
      {u"echo 0 ?? 5", "0"},
      {u"echo true < 1",
       "case.wendril:1:6: Type: Can't compare a bool (true) with a number (1) using '<'."},
      {u"echo 1 in 5",
       "case.wendril:1:6: Type: 'in' needs a list, set, map or text on the right, but got a "
       "number (5) in '1 in 5'."},
  });
}

// Negative indexes count from the end. Writing at the index equal to the length appends, as $k[1]
// does on a list of one, but index 3 there is an error. $k = $l shares the list, so the append
// shows through $l. Text is indexed by character, not by UTF-8 byte: 'é' takes two bytes and comes
// back whole.
TEST(Operators, MembersAndIndexing) {
  Check({
      {u"$l = [1, 2, 3]\necho $l[-1]", "3"},
      {u"$l = [1, 2, 3]\necho $l[5] ?? 'none'", "none"},
      {u"$m = {a: 1}\necho $m.b ?? 'none'", "none"},
      {u"$m = {a: 1}\necho $m['a']", "1"},
      {u"echo 'héllo'[1]", "é"},
      {u"$l = [1]\n$k = $l\n$k[1] = 2\necho $l", "1, 2"},
      {u"$l = [1]\n$l[3] = 2",
       "case.wendril:2:1: Index: Index 3 is outside the list (it has 1 items)."},
      {u"$p = null\necho $p.name",
       "case.wendril:2:9: Null: Can't read .name of null in '$p'. Use ?. if it may be missing: "
       "$p?.name"},
      {u"$p = null\necho $p?.name ?? 'safe'", "safe"},
      {u"$p = null\necho $p[0]", "case.wendril:2:9: Null: Can't index into null in '$p[0]'."},
      {u"echo [1].count",
       "case.wendril:1:10: Name: .count isn't a field of a list (1). The number of items is "
       "->count()."},
  });
}

// '..' leaves out its end in both directions, so 3..0 stops at 1, and '..=' includes it: 1, 4, 7.
// A plain number counts from 0 up to its whole part, so 2.7 gives 0 and 1, and -1 gives no rounds
// instead of counting down.
TEST(Operators, Ranges) {
  Check({
      {u"for i in 0..3 { echo $i }", "0\n1\n2"},
      {u"for i in 3..0 { echo $i }", "3\n2\n1"},
      {u"for i in 1..=7 step 3 { echo $i }", "1\n4\n7"},
      {u"for i in 2.7 { echo $i }", "0\n1"},
      {u"for i in -1 { echo $i }\necho 'none'", "none"},
      {u"for i in 0..3 step 0 { echo $i }",
       "case.wendril:1:10: Argument: A range can't have a step of 0."},
      // A loop walks its range without making a list; a range kept as a value is a list.
      {u"for i in 0..100000000 { echo $i\n break }", "0"},
      {u"$all = 0..100000000",
       "case.wendril:1:8: Limit: The range is too large (more than 10 million numbers)."},
  });
}

}  // namespace
}  // namespace Wendril::Core

namespace Wendril::Core {
namespace {

// A default is worked out at the call, not at the declaration: $n is 5 by then, so next() gives 6
// and not 1. A function can be called above its declaration, as sum_doubled is: (1 + 2) * 2 = 6.
// The function that counter() returns still reads $count after counter has ended. fib(25) makes
// many calls but nests few of them, while down(2000) passes the limit of 1000 nested calls.
TEST(Calls, BindingAndFunctions) {
  Check({
      {u"fn f(a, b) { return $a + $b }\necho f(1, 2, 3)",
       "case.wendril:2:6: Argument: @f() takes 2 arguments but was given 3."},
      {u"fn f(a, b) { return $a + $b }\necho f(1)",
       "case.wendril:2:6: Argument: @f() needs a value for 'b'."},
      {u"fn f(count) { return $count }\necho f(cuont: 1)",
       "case.wendril:2:6: Argument: @f() has no parameter named 'cuont'. Did you mean count? "
       "Its parameters are: count."},
      {u"fn f(a, b = 10) { return $a + $b }\necho f(1)\necho f(1, b: 2)", "11\n3"},
      {u"$n = 0\nfn next(step = $n + 1) { return $step }\n$n = 5\necho next()", "6"},
      {u"fn counter() {\n  $count = 0\n  return fn() => $count + 1\n}\n$c = counter()\necho $c()",
       "1"},
      {u"$double = fn(x) => $x * 2\necho [1, 2] |> @sum_doubled()\nfn sum_doubled(l) { return "
       u"$l->map($double)->sum() }",
       "6"},
      {u"fn fib(n) {\n  if $n < 2 { return $n }\n  return fib($n - 1) + fib($n - 2)\n}\necho "
       u"fib(25)",
       "75025"},
      {u"fn down(n) {\n  if $n == 0 { return 0 }\n  return down($n - 1)\n}\necho down(2000)",
       "case.wendril:3:10: Limit: Too much recursion: more than 1000 function calls inside each "
       "other."},
      {u"echo nope(1)", "case.wendril:1:6: Name: Unknown function nope()."},
      {u"echo @nope(1)", "case.wendril:1:6: Name: Unknown command @nope()."},
      {u"fn f() { return 1 }\nfn f() { return 2 }",
       "case.wendril:2:4: Syntax: A function named 'f' is already declared."},
  });
}

// A for's else runs when there were no items. Reassigning $l inside its own loop doesn't lengthen
// the loop: two rounds push one item each, so the count is 2 + 2 = 4. A match without a fitting
// arm does nothing. The return inside try waits for finally, so 'finally' is printed before the
// caller echoes 'from try'.
TEST(Statements, ChainsLoopsAndErrors) {
  Check({
      {u"if false { echo 'a' } elif true { echo 'b' } elif true { echo 'c' }", "b"},
      {u"for x in [] { echo 'never' } else { echo 'empty' }", "empty"},
      {u"for x in [1] { echo 'one' } else { echo 'never' }", "one"},
      {u"$l = [1, 2]\nfor x in $l { $l = $l->push(3) }\necho $l->count()", "4"},
      {u"for key, value in ['a', 'b'] { echo \"{$key}{$value}\" }", "0a\n1b"},
      {u"$m = {a: 1}\nfor e in $m { echo \"{$e.key}={$e.value}\" }", "a=1"},
      {u"for x in 5 { if $x == 1 { continue }\n if $x == 3 { break }\n echo $x }", "0\n2"},
      {u"match 3 { 1, 2 => { echo 'small' } }\necho 'after'", "after"},
      // Updates reach the variable of an outer scope, a list assigned back included.
      {u"$n = 0\n$xs = []\nfn grow(k) {\n  for i in $k {\n    $n += 1\n    $xs = $xs->push($i)\n  "
       u"}\n  return $n\n}\necho grow(3)\necho grow(2)\necho \"{$n} {$xs}\"",
       "3\n5\n5 0, 1, 2, 0, 1"},
      {u"try {\n  throw \"x\"\n} catch e {\n  echo 'catch'\n} finally {\n  echo 'finally'\n}",
       "catch\nfinally"},
      {u"try {\n  echo 'body'\n} finally {\n  echo 'finally'\n}", "body\nfinally"},
      // A clause whose when fails keeps its error name to itself.
      {u"try {\n  throw \"x\"\n} catch e when false {\n  echo 'first'\n} catch {\n  echo $e\n}",
       "case.wendril:6:9: Name: $e is not defined. Declare it with <let name=\"e\" "
       "value=\"...\" />."},
      {u"try {\n  throw \"x\"\n} catch e when false {\n  echo 'first'\n} catch f {\n  echo "
       u"$f.message\n}",
       "x"},
      // An error raised by a when still runs finally.
      {u"try {\n  throw \"x\"\n} catch e when $nope {\n  echo 'first'\n} finally {\n  echo "
       u"'finally'\n}",
       "finally\ncase.wendril:3:17: Name: $nope is not defined. Declare it with <let name=\"nope\" "
       "value=\"...\" />."},
      // A bare throw inside a clause rethrows the caught error unchanged.
      {u"try {\n  throw NotFound \"x\"\n} catch e {\n  throw\n}", "case.wendril:2:3: NotFound: x"},
      {u"fn f() {\n  try {\n    return 'from try'\n  } finally {\n    echo 'finally'\n  }\n}\necho "
       u"f()",
       "finally\nfrom try"},
      {u"throw NotFound \"no {1 + 1}\"", "case.wendril:1:1: NotFound: no 2"},
      {u"$x = (1 / 0) catch => 'fallback'\necho $x", "fallback"},
      {u"break", "case.wendril:1:1: Syntax: 'break' only works inside a loop (for or while)."},
  });
}

}  // namespace
}  // namespace Wendril::Core
