// Fast loops: loops that run over typed locals give what the interpreter
// gives (values, errors and their places, step limits), also when a value
// stops fitting its local half way; and they do run typed, bail and demote
// where they should. The property test runs random arithmetic loops both ways.
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Compiler/FastBlocks.h"
#include "Wendril.Core/Runtime/Compiler/FastLoop.h"
#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

// What a script prints (output, then errors) when run in one mode.
// `taken`, when given, receives the steps the run counted.
std::string RunIn(const std::string& text, Compilation mode,
                  std::optional<std::int64_t> steps = std::nullopt,
                  std::optional<std::chrono::milliseconds> timeout = std::nullopt,
                  std::int64_t* taken = nullptr, bool no_loops = false) {
  Syntax::ScriptConverter::Install();
  PackageRegistry::InstallFactories(&CorePackage::Factories());
  FastBlocks::Install();
  InterpreterOptions options;
  options.Mode = mode;
  options.NoLoops = no_loops;
  options.MaxSteps = steps;
  options.Timeout = timeout;
  auto host = WendrilHost::Text();
  Interpreter interpreter(host, nullptr, std::move(options));
  struct Taken {
    Interpreter& interpreter;
    std::int64_t* out;
    ~Taken() {
      if (out) *out = interpreter.StepsTaken();
    }
  } record{interpreter, taken};
  try {
    Module& module =
        interpreter.LoadText(Syntax::Utf8::Decode(text), std::u16string(u"/t/a.wendril"));
    interpreter.Run(module);
  } catch (const WendrilException& error) {
    return Syntax::Utf8::Encode(host->OutText() + host->ErrorText() + u"!" + error.Message());
  }
  return Syntax::Utf8::Encode(host->OutText() + host->ErrorText());
}

struct Counted {
  FastLoops::Counts Before = FastLoops::Counted();
  std::int64_t Entries() const { return FastLoops::Counted().Entries - Before.Entries; }
  std::int64_t Bails() const { return FastLoops::Counted().Bails - Before.Bails; }
  std::int64_t Demotions() const { return FastLoops::Counted().Demotions - Before.Demotions; }
};

struct LoopCase {
  const char* Name;
  const char* Text;
  const char* Output;
  bool Bails;
  bool Demotes;
};

const LoopCase kCases[] = {
    {"counted sum", "fn f() {\n  $s = 0\n  for i in 1..11 { $s += $i }\n  return $s\n}\necho f()\n",
     "55\n", false, false},
    {"while with break and continue",
     "fn f() {\n  $i = 0\n  $s = 0\n  while $i < 100 {\n    $i += 1\n"
     "    if $i % 2 == 0 { continue }\n    if $i > 15 { break }\n    $s += $i\n  }\n"
     "  return \"{$i} {$s}\"\n}\necho f()\n",
     "17 64\n", false, false},
    {"chains and nested loops",
     "fn f() {\n  $t = 0\n  for a in 0..6 {\n    for b in 0..$a {\n"
     "      if $b % 3 == 0 { $t += $b } elif $b % 3 == 1 { $t -= 1 } else { $t += 0.5 }\n"
     "    }\n    $j = $a\n    while $j > 0 { $j -= 2 }\n    $t += $j\n  }\n  return $t\n}\n"
     "echo f()\n",
     "-0.5\n", false, false},
    {"a number that turns into a text half way",
     "fn f() {\n  $x = 0\n  $t = [\"a\"]\n  for k in 0..10 {\n"
     "    if $k == 5 { $x = $x + $t[0] } else { $x += 1 }\n  }\n  return $x\n}\necho f()\n",
     "", true, true},
    {"a list whose items change type",
     "fn f() {\n  $xs = [1, 2, 3, \"a\", 5]\n  $s = 0\n  for k in 0..5 { $s = $s + $xs[$k] }\n"
     "  return $s\n}\necho f()\n",
     "6a5\n", true, true},
    {"a product past 2^53",
     "fn f() {\n  $p = 1\n  for k in 0..70 { $p = $p * 2 }\n  return $p\n}\necho f()\n",
     "1180591620717411303424\n", true, true},
    {"products past 2^53 that a remainder brings back",
     "fn f() {\n  $x = 1\n  $s = 0\n  for k in 0..200 {\n"
     "    $x = ($x * 1103515245 + 12345) % 2147483648\n"
     "    $y = ($x * 1000000000000 + 7) %% 1000000007\n"
     "    $s += $x * 998244353 % 1000 + (0 - $x) * 998244353 %% 1000 + $y % 10\n"
     "    $s += (0 - $k - 1) * 4503599627370496 * 4 % 4\n  }\n  return \"{$x} {$s}\"\n}\n"
     "echo f()\n",
     "229119865 200833\n", false, false},
    {"a sum of fractions past 2^53",
     "fn f() {\n  $p = 0.5\n  for k in 0..60 { $p = $p * 2 + 0.5 }\n  return $p\n}\necho f()\n",
     "1152921504606847000\n", true, false},
    {"reads outside the list and from its end",
     "fn f() {\n  $xs = [1, 2, 3]\n  $n = 0\n  $s = 0\n  for k in -4..6 {\n"
     "    if $xs[$k] == null { $n += 1 } else { $s += $xs[$k] }\n  }\n"
     "  return \"{$n} {$s} {$xs[-1]}\"\n}\necho f()\n",
     "4 12 3\n", false, false},
    {"a fractional index",
     "fn f() {\n  $xs = [1, 2, 3]\n  $v = 0\n  for k in 0..3 { $v = $xs[$k / 2] }\n"
     "  return $v\n}\necho f()\n",
     // The quotient, taken for a whole, meets a fraction: worked out on doubles from then on.
     "", true, true},
    {"a whole variable that holds a fraction at entry",
     "fn f(start) {\n  $x = $start\n  for k in 0..4 { $x += 1 }\n  return $x\n}\n"
     "echo f(1)\necho f(2.5)\necho f(3)\n",
     "5\n6.5\n7\n", false, true},
    {"a counted loop beyond 32 bits",
     "fn f() {\n  $s = 0\n  for k in 2147483646..2147483650 { $s += $k }\n  return $s\n}\n"
     "echo f()\n",
     "8589934590\n", false, true},
    {"negative zero stays the interpreter's",
     "fn f() {\n  $z = 0\n  $r = \"\"\n  for k in 0..3 { $z = -$k * 1 }\n"
     "  $m = 0\n  for k in -4..-3 { $m = $k % 2 }\n  return \"{$z} {$m}\"\n}\necho f()\n",
     "", true, true},
    {"a return inside the loop",
     "fn f() {\n  for k in 0..100 {\n    if $k * $k > 50 { return $k }\n  }\n  return -1\n}\n"
     "echo f()\n",
     "8\n", true, false},
    {"remainders by small constants",
     "fn f() {\n  $s = 0\n  $t = 0\n  for k in -2100..2100 {\n"
     "    $s += $k % 7 + $k % 1 + $k % 2047 + ($k * $k) % 1000 + ($k * 4294967296) % 3\n"
     "    $t += $k %% 7 + $k %% 2 + $k %% 2047\n  }\n  $big = 9007199254740991\n"
     "  $r = 0\n  for k in 0..3 { $r += ($big - $k) % 2047 }\n  return \"{$s} {$t} {$r}\"\n}\n"
     "echo f()\n",
     "", true, true},
    {"a sieve that appends and replaces items",
     "fn sieve(n) {\n  $flags = []\n  for i in 0..$n { $flags[$i] = true }\n  $count = 0\n"
     "  for i in 2..$n {\n    if $flags[$i] {\n      $count += 1\n      $j = $i * $i\n"
     "      while $j < $n {\n        $flags[$j] = false\n        $j += $i\n      }\n    }\n"
     "  }\n  return $count\n}\necho sieve(1000)\n",
     "168\n", false, false},
    {"a store past the end of the list",
     "fn f() {\n  $zs = [1]\n  for k in 0..4 { $zs[$k * 2] = 1 }\n  return $zs\n}\necho f()\n", "",
     true, false},
    {"count() of a list in a while test",
     "fn walk(xs) {\n  $i = 0\n  $s = 0\n  while $i < $xs->count() {\n    $s += $xs[$i]\n"
     "    $i += 1\n  }\n  return $s\n}\necho walk([1, 2, 3, 4])\n",
     "10\n", false, false},
    {"min, max and the conditional operator",
     "fn f() {\n  $lo = 100\n  $hi = -100\n  $m = 0\n  $c = 0\n  for k in -5..6 {\n"
     "    $lo = min($lo, $k * 3, 7)\n    $hi = max($hi, $k / 2)\n    $m = min(1.5, $k, 0 / 1)\n"
     "    $c += $k > 0 ? $k : -1\n  }\n  return \"{$lo} {$hi} {$m} {$c}\"\n}\necho f()\n",
     // $k / 2 meets a fraction once, as above.
     "-15 2.5 0 9\n", true, true},
    {"a variable of the loop's block that a bail gives a text",
     "fn f() {\n  $xs = [1, 2, \"a\", 4]\n  $t = 0\n  for k in 0..4 {\n    $y = $xs[$k] + 1\n"
     "    $t = $t + $y\n  }\n  return $t\n}\necho f()\n",
     "5a15\n", true, true},
    {"pushes that append in place, and copy a list held elsewhere",
     "fn f(n) {\n  $xs = []\n  $ys = $xs\n  $keep = []\n  for i in 0..$n {\n"
     "    $xs = $xs->push($i * 2)\n    if $i == 1 { $keep = $xs }\n  }\n"
     "  return \"{$xs} | {$ys} | {$keep}\"\n}\necho f(4)\n",
     "0, 2, 4, 6 |  | 0, 2\n", false, false},
    {"a push onto a list held twice",
     "fn f(xs) {\n  for i in 0..3 { $xs = $xs->push($i) }\n  return $xs\n}\n"
     "$a = [9]\n$b = f($a)\necho \"{$a} / {$b}\"\n",
     "9 / 9, 0, 1, 2\n", false, false},
    {"map items under text keys, get and count",
     "fn f(n) {\n  $m = {}\n  $t = \"\"\n  for i in 0..$n {\n    $k = \"k{$i % 3}\"\n"
     "    $m[$k] = $m->get($k, 0) + 1\n    $t = $t + $k + \",\"\n"
     "    if $k == \"k1\" { $t = $t + \"!\" }\n  }\n"
     "  return \"{$m.k0} {$m->get('k2')} {$m->get('no')} {$m->count()} {$t->count()} {$t}\"\n}\n"
     "echo f(7)\n",
     "3 2  3 23 k0,k1,!k2,k0,k1,!k2,k0,\n", false, false},
    {"counting stores under a local key, a constant key and a key held twice",
     "fn f(n) {\n  $m = {}\n  $alias = $m\n  $d = 0.5\n  for i in 0..$n {\n"
     "    $k = \"k{$i % 3}\"\n    $m[$k] = $m->get($k, 0) + 1\n"
     "    $m[\"all\"] = $m->get(\"all\", 10) + $i\n    $m[\"f\"] = $m->get(\"f\", $d) + $d\n  }\n"
     "  return \"{$m} {$alias->count()}\"\n}\necho f(7)\n",
     "{\"k0\":3,\"all\":31,\"f\":4,\"k1\":2,\"k2\":2} 5\n", false, true},
    {"counting stores meeting a text item and a list",
     "fn f(n, m) {\n  for i in 0..$n {\n    $k = $i % 2 == 0 ? \"a\" : \"b\"\n"
     "    $m[$k] = $m->get($k, 0) + 1\n  }\n  return \"{$m}\"\n}\necho f(4, {a: \"x\"})\n"
     "echo f(2, [1])\n",
     "", true, false},
    {"a map that becomes a list",
     "fn f(n) {\n  $c = {a: 1}\n  $s = 0\n  for i in 0..$n {\n    $s = $s + $c->count()\n"
     "    if $i == 2 { $c = [1, 2, 3] }\n    $c[\"a\"] = 2\n  }\n  return $s\n}\necho f(4)\n",
     "", true, false},
    {"statements the loop runs the general way",
     "fn f(m) {\n  $s = 0\n  for r in 0..2 {\n    for k, v in $m { $s += $v }\n"
     "    for x at i in [5, 6] { $s += $i }\n    $s += 1\n    echo \"at {$r}: {$s}\"\n  }\n"
     "  return $s\n}\necho f({a: 1, b: 2})\n",
     "at 0: 5\nat 1: 10\n10\n", false, false},
    {"a record's field",
     "type Point {\n  x: number = 0\n}\nfn f(p) {\n  $s = 0\n"
     "  for i in 0..3 { $s = $s + $p.x * 2 }\n  return $s\n}\necho f(Point(x: 2))\n",
     "12\n", false, false},
    {"member stores into a map",
     "fn f(p) {\n  for i in 0..4 { $p.x = $p.x + $i }\n  $p.y = $p.x\n  return $p\n}\n"
     "echo f({x: 1})\n",
     "", false, false},
    {"member stores into a record: a number its field keeps, a text it refuses (which boxes "
     "the store)",
     "type Point {\n  x: number = 0\n  y: number = 0\n}\nfn f(p) {\n"
     "  for i in 0..4 { $p.x = $p.x + $i }\n  return $p.x\n}\necho f(Point(x: 1))\n"
     "fn g(p) {\n  for i in 0..4 { $p.y = \"{$i}\" }\n  return $p.y\n}\necho g(Point(x: 1))\n",
     "", true, true},
    {"a map's field that turns into a text",
     "fn f(p) {\n  $s = 0\n  for i in 0..4 {\n    $s = $s + $p.x\n"
     "    if $i == 1 { $p.x = \"a\" }\n  }\n  return $s\n}\necho f({x: 1})\n",
     "2aa\n", true, true},
    {"maps and lists made in the loop",
     "fn f(n) {\n  $pts = []\n  for i in 0..$n { $pts = $pts->push({x: $i, y: [$i, $i % 2]}) }\n"
     "  $t = 0\n  for p in $pts { $t += $p.x + $p.y[1] }\n"
     "  return \"{$pts->count()} {$t} {$pts[1].y}\"\n}\necho f(5)\n",
     "5 12 1, 1\n", false, false},
    {"walks over lists the loop changes",
     "fn f() {\n  $xs = [1, 2, 3]\n  $s = 0\n  for x in $xs {\n    $xs[2] = 10\n"
     "    $xs[$xs->count()] = $x\n    $s += $x\n  }\n  $zs = [1, 2, 3]\n"
     "  for r in 0..1 {\n    for z in $zs {\n      $zs[2] = 10\n      $s += $z\n    }\n  }\n"
     "  $ys = [1, 2]\n"
     "  for y in $ys { $ys = $ys->push($y * 10) }\n  $t = 0\n  for y in $ys { $t += $y }\n"
     "  return \"{$s} {$xs} {$ys} {$t}\"\n}\necho f()\n",
     "12 1, 2, 10, 1, 2, 3 1, 2, 10, 20 33\n", false, false},
    {"for with two names and with a position",
     "fn f(m, xs) {\n  $s = 0\n  $t = \"\"\n  for k, v in $m {\n    $s += $v\n    $t = $t + $k\n  "
     "}\n"
     "  for i, x in $xs { $s += $i * $x }\n  for x at i in $xs { $s += $i }\n"
     "  for i, x in 10..13 { $s += $i + $x }\n  for r in 0..2 {\n"
     "    for k, v at p in $m { $t = \"{$t}{$k}{$v}{$p};\" }\n"
     "    for e in $m { $t = $t + $e.key }\n  }\n"
     "  for i, x in $xs {\n    $i = $i * 10\n    $s += $i\n  }\n  return \"{$s} {$t}\"\n}\n"
     "echo f({a: 1, b: 2}, [5, 6, 7])\n",
     // $t holds a text from before the loop: taken for a number at first.
     "92 aba10;b21;aba10;b21;ab\n", false, true},
    {"a key that is a map's, then a list's",
     "fn f(m) {\n  $t = \"\"\n  for k, v in $m { $t = \"{$t}{$k}={$v} \" }\n  return $t\n}\n"
     "echo f({a: 1, b: 2})\necho f([7, 8])\necho f(2..4)\n",
     "a=1 b=2 \n0=7 1=8 \n0=2 1=3 \n", false, false},
    {"a loop's own name hides a variable of the outer loop",
     "fn f(m) {\n  $c = 0\n  for i in 0..3 {\n    $v = 100\n    for v in [1, 2] { $c = $c + $v }\n"
     "    for k, v in $m { $c = $c + $v }\n  }\n  return $c\n}\necho f({a: 1, b: 2})\n",
     "18\n", false, false},
    {"members of maps of three shapes read at one site",
     "type P {\n  y: number = 0\n  x: number = 0\n}\n"
     "fn f(n) {\n  $ms = [{x: 1, y: 2}, {y: 3, x: 4}, P(x: 5, y: 6), {x: 7, z: 0, y: 8}]\n"
     "  $t = 0\n  for i in 0..$n {\n    $m = $ms[$i % 4]\n    $t = $t * 3 + $m.x - $m.y\n"
     "  }\n  return $t\n}\necho f(9)\n",
     "-5413\n", false, false},
    {"a top-level loop over scope variables",
     "$s = 0\n$n = 5\nfor i in 0..$n {\n  $s += $i * $i\n}\necho \"{$s} {$n}\"\n", "30 5\n", false,
     false},
};

TEST(FastLoop, GivesWhatTheInterpreterGives) {
  for (const LoopCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    const std::string interpreted = RunIn(c.Text, Compilation::Off);
    if (*c.Output) {
      EXPECT_EQ(interpreted, c.Output);
    }
    // In regions and in compiled methods.
    for (Compilation mode : {Compilation::Regions, Compilation::Full}) {
      Counted counted;
      EXPECT_EQ(RunIn(c.Text, mode), interpreted);
      EXPECT_GT(counted.Entries(), 0) << "the loop never ran typed";
      EXPECT_EQ(counted.Bails() > 0, c.Bails);
      EXPECT_EQ(counted.Demotions() > 0, c.Demotes);
    }
  }
}

TEST(FastLoop, ANegativeZeroTakesItsOperatorToDoublesForTheRestOfTheRun) {
  // A whole local can't hold -0: the operator that made one is worked out on doubles from the
  // next plan on, so a remainder of negatives meeting it every few turns bails once, not until
  // the loop gives up its typed statements.
  const char* const bodies[] = {"$z = (0 - $i) % 7", "$z = (0 - $i) %% 7",
                                "$z = (3 - $i) * ($i % 4)",
                                "$z = (0 - $i) * 4294967296 % 4294967296"};
  for (const char* body : bodies) {
    const std::string text =
        std::string("fn f() {\n  $s = 0\n  $z = 0\n  for i in 0..400 {\n    ") + body +
        "\n    $s += $z\n  }\n  return \"{$s} {$z}\"\n}\necho f()\n";
    SCOPED_TRACE(text);
    const std::string interpreted = RunIn(text, Compilation::Off);
    for (Compilation mode : {Compilation::Regions, Compilation::Full}) {
      Counted counted;
      EXPECT_EQ(RunIn(text, mode), interpreted);
      EXPECT_GT(counted.Entries(), 0);
      EXPECT_EQ(counted.Bails(), 1);
    }
  }
}

TEST(FastLoop, TheNoLoopsOptionKeepsEveryTierGeneral) {
  const std::string text = "$s = 0\nfor i in 0..1000 {\n  $s += $i % 7\n}\necho $s\n";
  for (Compilation mode : {Compilation::Regions, Compilation::Full}) {
    const Counted off;
    EXPECT_EQ(RunIn(text, mode, std::nullopt, std::nullopt, nullptr, true), "2997\n");
    EXPECT_EQ(off.Entries(), 0) << static_cast<int>(mode);
    if (BodyCompilers::NoLoops()) continue;
    const Counted on;
    EXPECT_EQ(RunIn(text, mode), "2997\n");
    EXPECT_GT(on.Entries(), 0) << static_cast<int>(mode);
  }
}

TEST(FastLoop, ScriptsThatReplaceCountOrMaxGetTheirOwn) {
  // The script's max runs on doubles: in the full mode the loop calls it from its typed plan.
  const struct {
    const char* Text;
    const char* Output;
    bool TypedCall;
  } cases[] = {
      {"extend list {\n  override fn count() => 2\n}\nfn walk(xs) {\n  $i = 0\n  $s = 0\n"
       "  while $i < $xs->count() {\n    $s += $xs[$i]\n    $i += 1\n  }\n  return $s\n}\n"
       "echo walk([1, 2, 3, 4])\n",
       "3\n", false},
      {"fn max(a, b) => 42\nfn f() {\n  $hi = 0\n  for k in 0..3 { $hi = max($hi, $k) }\n"
       "  return $hi\n}\necho f()\n",
       "42\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(RunIn(c.Text, Compilation::Off), c.Output);
    for (Compilation mode : {Compilation::Regions, Compilation::Full}) {
      Counted counted;
      EXPECT_EQ(RunIn(c.Text, mode), c.Output);
      EXPECT_EQ(counted.Entries() > 0, c.TypedCall && mode == Compilation::Full);
    }
  }
}

TEST(FastLoop, ErrorsArePlacedAsInterpreted) {
  const char* const texts[] = {
      "fn f() {\n  $a = 0\n  for k in 0..5 { $a = 10 / (3 - $k) }\n  return $a\n}\necho f()\n",
      "fn f() {\n  $a = 0\n  for k in 0..5 { $a += $k % ($k - 2) }\n  return $a\n}\necho f()\n",
      "fn f() {\n  $i = 0\n  while $i < 3 { $i += $u }\n  return $i\n}\necho f()\n",
  };
  const char* const messages[] = {"Division by zero in '10 / (3 - $k)'",
                                  "Division by zero in '$k % ($k - 2)'", "$u"};
  for (size_t i = 0; i < std::size(texts); ++i) {
    SCOPED_TRACE(texts[i]);
    const std::string interpreted = RunIn(texts[i], Compilation::Off);
    EXPECT_NE(interpreted.find(messages[i]), std::string::npos) << interpreted;
    EXPECT_EQ(RunIn(texts[i], Compilation::Regions), interpreted);
    EXPECT_EQ(RunIn(texts[i], Compilation::Full), interpreted);
  }
}

TEST(FastLoop, StepLimitsStopWhereTheInterpreterStops) {
  const char* text =
      "fn f() {\n  $s = 0\n  for k in 0..1000 {\n    if $k % 2 == 0 { $s += 1 } else { $s -= 1 }\n"
      "    $s += 2\n  }\n  return $s\n}\necho f()\n";
  for (std::int64_t limit : {5, 17, 100, 2001, 3000, 4004, 13000}) {
    SCOPED_TRACE(limit);
    std::int64_t interpreted_steps = 0, region_steps = 0, tree_steps = 0;
    const std::string interpreted =
        RunIn(text, Compilation::Off, limit, std::nullopt, &interpreted_steps);
    EXPECT_EQ(RunIn(text, Compilation::Regions, limit, std::nullopt, &region_steps), interpreted);
    EXPECT_EQ(RunIn(text, Compilation::Full, limit, std::nullopt, &tree_steps), interpreted);
    // Stopped at the same step, or, under the largest limit, run to the end on the same count.
    EXPECT_EQ(region_steps, interpreted_steps);
    EXPECT_EQ(tree_steps, interpreted_steps);
  }
}

TEST(FastLoop, StepLimitsStopWhereTheOtherTiersStop) {
  // Pushes, map items, texts and a statement run the general way: the
  // compiled tiers count one step per statement, with fast loops or without.
  const char* text =
      "fn f() {\n  $xs = []\n  $m = {}\n  $t = \"\"\n  for k in 0..300 {\n"
      "    $xs = $xs->push($k)\n    $w = \"w{$k % 7}\"\n    $m[$w] = $m->get($w, 0) + 1\n"
      "    $t = $t + $w\n    if $k % 100 == 0 { echo \"{$k} {$m->count()}\" }\n  }\n"
      "  return \"{$xs->count()} {$t->count()}\"\n}\necho f()\n";
  {
    // Scope blocks give a loop whose body declares no fast form: the reference.
    Counted counted;
    EXPECT_EQ(RunIn(text, Compilation::Scopes), "0 1\n100 7\n200 7\n300 600\n");
    EXPECT_EQ(counted.Entries(), 0);
  }
  for (std::int64_t limit : {5, 40, 41, 42, 300, 1001, 1503, 1504, 1505, 1900}) {
    SCOPED_TRACE(limit);
    const std::string scopes = RunIn(text, Compilation::Scopes, limit);
    EXPECT_EQ(RunIn(text, Compilation::Regions, limit), scopes);
    EXPECT_EQ(RunIn(text, Compilation::Full, limit), scopes);
  }
}

TEST(FastLoop, ShortLoopsInTreesRunAsTreeStatements) {
  // A walk of at most two turns runs as the tree's statements, and so does a while loop's
  // first test: a loop that ends by then never takes its locals up, one that goes on runs typed.
  const struct {
    const char* Loop;
    const char* Output;
    bool Typed;
  } cases[] = {
      {"for k in 0..2 { $s += $k * $n }", "3", false},
      {"for k in 0..3 { $s += $k * $n }", "9", true},
      {"for k in 0..0 { $s += $n }", "0", false},
      {"for k in 2 { $s += $k + $n }", "7", false},
      {"for k in 3 { $s += $k + $n }", "12", true},
      {"for x in [5, 6] { $s += $x * $n }", "33", false},
      {"for x in [5, 6, 7] { $s += $x * $n }", "54", true},
      {"for x at i in [5, 6] { $s += $x * $i }", "6", false},
      {"$m = {a: 1, b: 2}\n  for k, v in $m { $s += $v * $n }", "9", true},
      {"for k in 0..2 {\n    if $k == 1 { return \"r{$s}\" }\n    $s += 4\n  }", "r4", false},
      {"for k in 0..2 {\n    if $k == 0 { break }\n    $s += 4\n  }", "0", false},
      {"for k in 0..2 {\n    if $k == 0 { continue }\n    $s += 4\n  }", "4", false},
      {"while $s < 0 { $s += 1 }", "0", false},
      {"while $s < 1 { $s += 1 }", "1", true},
      {"while $s < 9 {\n    if $s == 0 { return \"w\" }\n    $s += 1\n  }", "w", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Loop);
    const std::string text = std::string("fn f(n) {\n  $s = 0\n  ") + c.Loop +
                             "\n  return $s\n}\necho f(3)\necho f(3)\n";
    const std::string interpreted = RunIn(text, Compilation::Off);
    EXPECT_EQ(interpreted, std::string(c.Output) + "\n" + c.Output + "\n");
    EXPECT_EQ(RunIn(text, Compilation::Regions), interpreted);
    const Counted counted;
    EXPECT_EQ(RunIn(text, Compilation::Full), interpreted);
    if (!BodyCompilers::NoLoops()) {
      EXPECT_EQ(counted.Entries() > 0, c.Typed);
    }
  }
}

TEST(FastLoop, ShortLoopsFailAndStopWhereTheInterpreterDoes) {
  // Errors in a short walk's turns and in a while loop's first test keep their places; step
  // limits stop at the same step whichever way each call's loops ran.
  const char* const failing[] = {
      "fn f(xs) {\n  $s = 0\n  for x in $xs { $s += 10 / $x }\n  return $s\n}\n"
      "echo f([1, 2, 5])\necho f([2, 0])\n",
      "fn f(n) {\n  $s = 0\n  for k in 0..$n { $s += 10 / ($k - 1) }\n  return $s\n}\n"
      "echo f(1)\necho f(2)\n",
      "fn f(n) {\n  $i = 0\n  while $i < $n + $u { $i += 1 }\n  return $i\n}\necho f(2)\n",
      "fn f(n) {\n  $i = 0\n  while $i < $n { throw \"at {$i}\" }\n  return $i\n}\n"
      "echo f(0)\necho f(2)\n",
  };
  for (const char* text : failing) {
    SCOPED_TRACE(text);
    const std::string interpreted = RunIn(text, Compilation::Off);
    EXPECT_NE(interpreted.find('!'), std::string::npos) << interpreted;
    EXPECT_EQ(RunIn(text, Compilation::Regions), interpreted);
    EXPECT_EQ(RunIn(text, Compilation::Full), interpreted);
  }
  const char* text =
      "fn f(n) {\n  $s = 0\n  for k in 0..$n { $s += $k }\n  for x in [$n, 1] { $s += $x }\n"
      "  $i = 0\n  while $i < $n - 1 { $i += 1 }\n  return $s + $i\n}\n"
      "$t = 0\nfor j in 0..60 { $t += f($j % 5) }\necho $t\n";
  for (std::int64_t limit : {5, 23, 60, 147, 400, 777, 1501, 2600, 5000}) {
    SCOPED_TRACE(limit);
    std::int64_t interpreted_steps = 0, region_steps = 0, tree_steps = 0;
    const std::string interpreted =
        RunIn(text, Compilation::Off, limit, std::nullopt, &interpreted_steps);
    EXPECT_EQ(RunIn(text, Compilation::Regions, limit, std::nullopt, &region_steps), interpreted);
    EXPECT_EQ(RunIn(text, Compilation::Full, limit, std::nullopt, &tree_steps), interpreted);
    EXPECT_EQ(region_steps, interpreted_steps);
    EXPECT_EQ(tree_steps, interpreted_steps);
  }
}

TEST(FastLoop, BoxedStatementsSeeTheLocalsTheyName) {
  // A boxed statement that reaches the loop's variables only by name moves only those (and
  // whatever a call may reach) between the locals and the variables: it reads what typed
  // statements changed just before it, typed statements read what it stored, a value of another
  // kind it stores widens the variable, and an error leaving it finds every variable as it
  // stood, a "Did you mean" offering the loop's names as the interpreter does.
  const std::string types = "type P {\n  x: any = 0\n}\n$g = 1\nfn peek() {\n  return $g\n}\n";
  const struct {
    const char* Name;
    const char* Text;
    const char* Output;
    bool TypedInTrees;
  } cases[] = {
      {"reads and stores beside typed statements",
       "fn f(n) {\n  $a = 0\n  $b = 0\n  $c = 0\n  $s = \"\"\n  for i in 0..$n {\n    $a += $i\n"
       "    $p = P(x: $a + $b)\n    $b = $p.x % 7\n    if $i % 3 == 0 {\n"
       "      $c = P(x: $i > 3 ? \"big\" : $i).x\n    }\n    $s = \"{$s}{$c},\"\n  }\n"
       "  return \"{$a} {$b} {$c} {$s}\"\n}\necho f(8)\necho f(8)\n",
       "28 0 big 0,0,0,3,3,3,big,big,\n28 0 big 0,0,0,3,3,3,big,big,\n", true},
      {"an error caught outside the loop",
       "fn h(n) {\n  $a = 0\n  $t = 0\n  try {\n    for i in 0..$n {\n      $a += $i\n"
       "      $t = P(x: 10 / (4 - $i)).x + $t\n    }\n  } catch {\n"
       "    return \"caught {$a} {$t}\"\n  }\n  return \"{$a} {$t}\"\n}\necho h(6)\necho h(3)\n",
       "caught 10 20.8333333333333\n3 10.8333333333333\n", true},
      {"a call reading a variable of the top level the loop changes",
       "for i in 0..6 {\n  $g += $i\n  $q = P(x: peek() + $i)\n  $g += $q.x % 5\n}\necho $g\n",
       // In a tree the call is the tree's: the loop has too few typed statements beside it.
       "25\n", false},
      {"a misspelt name near one the statement doesn't name",
       "fn f(n) {\n  $a = 0\n  $total = 0\n  for i in 0..$n {\n    $a += $i\n    $total += $a\n"
       "    if $i == 3 {\n      $p = P(x: $totl)\n    }\n  }\n  return $total\n}\necho f(6)\n",
       "!$totl is not defined. Did you mean $total?", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string text = types + c.Text;
    std::int64_t interpreted_steps = 0;
    const std::string interpreted =
        RunIn(text, Compilation::Off, std::nullopt, std::nullopt, &interpreted_steps);
    EXPECT_EQ(interpreted, c.Output);
    for (Compilation mode : {Compilation::Regions, Compilation::Full}) {
      Counted counted;
      std::int64_t steps = 0;
      EXPECT_EQ(RunIn(text, mode, std::nullopt, std::nullopt, &steps), interpreted);
      EXPECT_EQ(steps, interpreted_steps);
      if (!BodyCompilers::NoLoops() && (mode == Compilation::Regions || c.TypedInTrees)) {
        EXPECT_GT(counted.Entries(), 0);
      }
      for (std::int64_t limit : {40, 111, 250}) {
        SCOPED_TRACE(limit);
        EXPECT_EQ(RunIn(text, mode, limit), RunIn(text, Compilation::Off, limit));
      }
    }
  }
}

TEST(FastLoop, RecordMethodsNamedLikeBuiltInsAreBoxedOnceMet) {
  // A record's own get, count or has, typed as the built-in of a map or a list, bails the first
  // time it meets the record; the next plan boxes its statement (a do or an if chain's test),
  // and a loop left with too few typed statements runs the general way, in a tree as the tree's
  // statements, instead of bailing turn after turn in every call.
  const std::string types =
      "type Q {\n  v: number = 1\n  fn get(k = 0, d = 0) => $v + $d\n"
      "  fn count() => $v * 10\n  fn has(k) => $k == \"v\"\n}\n";
  const struct {
    const char* Name;
    const char* Body;
    const char* Call;
    const char* Output;
  } cases[] = {
      {"a get of no values",
       "$t = 0\n  for i in 0..$n {\n    $t = $t + $q->get()\n  }\n  return $t", "f(Q(v: 2), 4)",
       "8"},
      {"get, count and has beside typed statements",
       "$t = 0\n  $u = 0\n  for i in 0..$n {\n    $t = $t + $q->get($i) + $q->count()\n"
       "    if $q->has(\"v\") {\n      $u += 1\n    }\n    $u += 2\n    $u = $u % 1000\n"
       "    $u -= 1\n    $t += $u\n    $t = $t % 100000\n  }\n  return \"{$t} {$u}\"",
       "f(Q(v: 2), 5)", "140 10"},
      {"maps and a record at one site",
       "$t = 0\n  for x in $q {\n    $t = $t + $x->get(\"w\", 5) + $x->count()\n  }\n  return $t",
       "f([{v: 1}, {w: 2}, Q(v: 1), {v: 3}], 0)", "31"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string text = types + "fn f(q, n) {\n  " + c.Body + "\n}\n$s = 0\n" +
                             "for k in 0..40 { $s = " + c.Call + " }\necho $s\n";
    std::int64_t interpreted_steps = 0;
    const std::string interpreted =
        RunIn(text, Compilation::Off, std::nullopt, std::nullopt, &interpreted_steps);
    EXPECT_EQ(interpreted, std::string(c.Output) + "\n");
    for (Compilation mode : {Compilation::Regions, Compilation::Full}) {
      Counted counted;
      std::int64_t steps = 0;
      EXPECT_EQ(RunIn(text, mode, std::nullopt, std::nullopt, &steps), interpreted);
      EXPECT_EQ(steps, interpreted_steps);
      if (!BodyCompilers::NoLoops()) {
        // One bail for each call site that met the record, in the first run that met it.
        EXPECT_GT(counted.Demotions(), 0);
        EXPECT_LT(counted.Bails(), 6);
      }
      for (std::int64_t limit : {60, 333, 1200}) {
        SCOPED_TRACE(limit);
        EXPECT_EQ(RunIn(text, mode, limit), RunIn(text, Compilation::Off, limit));
      }
    }
  }
}

TEST(FastLoop, LoopsTheirPlanLeavesInARunGoOnAsTheTreesStatements) {
  // A top-level loop runs once: when the record's own get meets its built-in's typed site half
  // way, the plan boxes the statement and leaves the loop to the general way, and the turns
  // left run as the tree's statements (values, steps, errors and their places the
  // interpreter's, also under step limits that fall before, at and after the turn it left).
  const std::string types =
      "type Q {\n  v: number = 1\n  fn get(k = 0, d = 0) => $v + $d\n}\n"
      "$q = {v: 3}\n$t = 0\n";
  const struct {
    const char* Name;
    const char* Loop;
    const char* Output;
  } cases[] = {
      {"a for over a range",
       "for i in 0..60 {\n  $t = $t + $q->get(\"v\", 5)\n  if $i == 20 { $q = Q(v: 2) }\n}\n"
       "echo $t\n",
       "336\n"},
      {"a for over a list, failing after it left",
       "for i in [1, 2, 3, 4, 5, 6, 7, 8, 9, 10] {\n  $t = $t + $q->get(\"v\", $i)\n"
       "  if $i == 4 { $q = Q(v: 2) }\n  if $i == 9 { $t = $t / 0 }\n}\necho $t\n",
       "!Division by zero in '$t / 0'."},
      {"a while",
       "$i = 0\nwhile $i < 50 {\n  $t = $t + $q->get(\"v\", 5)\n  $i += 1\n"
       "  if $i == 7 { $q = Q(v: 2) }\n}\necho \"{$t} {$i}\"\n",
       "322 50\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string text = types + c.Loop;
    std::int64_t interpreted_steps = 0;
    const std::string interpreted =
        RunIn(text, Compilation::Off, std::nullopt, std::nullopt, &interpreted_steps);
    EXPECT_EQ(interpreted, c.Output);
    for (Compilation mode : {Compilation::Regions, Compilation::Full}) {
      SCOPED_TRACE(static_cast<int>(mode));
      std::int64_t steps = 0;
      EXPECT_EQ(RunIn(text, mode, std::nullopt, std::nullopt, &steps), interpreted);
      EXPECT_EQ(steps, interpreted_steps);
      for (std::int64_t limit : {std::int64_t{90}, std::int64_t{200}, interpreted_steps - 5}) {
        SCOPED_TRACE(limit);
        EXPECT_EQ(RunIn(text, mode, limit), RunIn(text, Compilation::Off, limit));
      }
    }
  }
}

TEST(FastLoop, CallsInTreesTakeTheTreesCallUnlessTypedWorkOutweighsThem) {
  // The loop body is a tree (the function is called often enough); a call
  // outside the typed plan costs a write-back, the general call and a reload.
  // A list in the callee keeps it off doubles: the loop calls it the general way.
  const char* const few =
      "fn sq(x) {\n  if $x == 250 { return $x / 0 }\n  $y = [$x * $x + 1]\n  return $y[0]\n}\n"
      "fn f(n) {\n  $s = 0\n  for i in 0..$n {\n    $j = $i % 300\n    $s += sq($j)\n  }\n"
      "  return $s\n}\n$t = 0\nfor k in 0..40 { $t += f(20) }\necho $t\necho f(260)\n";
  // On doubles, whose division by zero leaves that one call to the general way.
  const char* const doubles =
      "fn sq(x) {\n  if $x == 250 { return $x / 0 }\n  return $x * $x + 1\n}\n"
      "fn f(n) {\n  $s = 0\n  for i in 0..$n {\n    $j = $i % 300\n    $s += sq($j)\n  }\n"
      "  return $s\n}\n$t = 0\nfor k in 0..40 { $t += f(20) }\necho $t\necho f(260)\n";
  // Five typed statements save about what the boxed call costs.
  const char* const many =
      "fn sq(x) {\n  return $x * $x\n}\n"
      "fn f(n) {\n  $s = 0\n  $a = 1\n  for i in 0..$n {\n    $j = $i % 7\n    $a += $j\n"
      "    $a = $a % 1000\n    $a -= 1\n    $a += $j * 2\n"
      "    $s += sq($j)\n  }\n  return $s + $a\n}\n$t = 0\n"
      "for k in 0..40 { $t += f(20) }\necho $t\n";
  // A function of one expression has no tree: the tree would call it the general way too.
  const char* const expression =
      "fn sq(x) => $x * $x\n"
      "fn f(n) {\n  $s = 0\n  for i in 0..$n {\n    $j = $i % 7\n    $s += sq($j)\n  }\n"
      "  return $s\n}\n$t = 0\nfor k in 0..40 { $t += f(20) }\necho $t\n";
  const struct {
    const char* Text;
    const char* Message;
    bool FastInTrees;
  } cases[] = {{few, "Division by zero in '$x / 0'", false},
               {doubles, "Division by zero in '$x / 0'", true},
               {many, "", true},
               {expression, "", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    std::int64_t interpreted_steps = 0;
    const std::string interpreted =
        RunIn(c.Text, Compilation::Off, std::nullopt, std::nullopt, &interpreted_steps);
    EXPECT_NE(interpreted.find(c.Message), std::string::npos) << interpreted;
    {
      Counted counted;
      std::int64_t steps = 0;
      EXPECT_EQ(RunIn(c.Text, Compilation::Regions, std::nullopt, std::nullopt, &steps),
                interpreted);
      EXPECT_EQ(steps, interpreted_steps);
      EXPECT_GT(counted.Entries(), 0);
    }
    const std::int64_t region_entries = [&] {
      Counted regions;
      RunIn(c.Text, Compilation::Regions);
      return regions.Entries();
    }();
    Counted counted;
    std::int64_t steps = 0;
    EXPECT_EQ(RunIn(c.Text, Compilation::Full, std::nullopt, std::nullopt, &steps), interpreted);
    EXPECT_EQ(steps, interpreted_steps);
    // A call on doubles keeps the loop typed without a reload after it: one entry a run.
    if (c.FastInTrees) {
      EXPECT_GT(counted.Entries(), 0);
      EXPECT_LT(counted.Entries() * 10, region_entries);
    } else {
      EXPECT_LT(counted.Entries() * 10, region_entries);
    }
    for (std::int64_t limit : {30, 997, 1500, 2203}) {
      SCOPED_TRACE(limit);
      const std::string limited = RunIn(c.Text, Compilation::Off, limit);
      EXPECT_EQ(RunIn(c.Text, Compilation::Regions, limit), limited);
      EXPECT_EQ(RunIn(c.Text, Compilation::Full, limit), limited);
    }
  }
}

TEST(FastLoop, CallsUndoneOnARarePathKeepTheLoopTyped) {
  // A call on doubles whose guard throws (caught in the callee) is undone: that statement runs
  // the general way. Undone calls far apart cost no bail however many the loop meets (as many
  // bails as a loop whose calls never throw); undone calls turn after turn still drop the loop
  // to its general statements.
  const char* const frame =
      "fn checked(a, b) {\n  guard $b != 0 else { throw Validation \"zero for {$a}\" }\n"
      "  return ($a * 7 + $b) % 1000\n}\n"
      "fn safe(a, b) {\n  try {\n    return checked($a, $b)\n  } catch Validation {\n"
      "    return 1\n  }\n}\n"
      "$h = 0\nfor i in 0..12000 { $h = ($h * 3 + safe($h, $i % EVERY)) % 1000003 }\necho $h\n";
  auto bails = [&](const char* every) {
    std::string text = frame;
    text.replace(text.find("EVERY"), 5, every);
    SCOPED_TRACE(text);
    const std::string interpreted = RunIn(text, Compilation::Off);
    Counted counted;
    EXPECT_EQ(RunIn(text, Compilation::Full), interpreted);
    EXPECT_GT(counted.Entries(), 0);
    return counted.Bails();
  };
  const std::int64_t never = bails("400 + 1");
  EXPECT_EQ(bails("400"), never);
  EXPECT_GT(bails("2"), never);
}

TEST(FastLoop, CallsOnDoublesSeeTheFunctionsTheLoopStores) {
  // The loop stores another function under a name the called function calls: from then on the
  // calls reach the new one, as the interpreter's do, in a function body and at the top.
  const char* const texts[] = {
      "fn g(x) => $x * 2\nfn f(x) {\n  if $x < 0 { return 0 }\n  return g($x) + 1\n}\n"
      "fn h(x) => $x + 100\n$s = 0\nfor i in 0..2000 {\n  $s += f($i % 10)\n"
      "  if $i == 1000 { $g = $h }\n}\necho $s\n",
      "fn g(x) => $x * 2\nfn f(x) => g($x) + 1\nfn h(x) => $x + 100\n"
      "fn run() {\n  $s = 0\n  for i in 0..300 {\n    $s += f($i % 10)\n"
      "    if $i == 100 { $g = $h }\n  }\n  return $s\n}\necho run()\necho f(1)\n",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const std::string interpreted = RunIn(text, Compilation::Off);
    EXPECT_EQ(RunIn(text, Compilation::Regions), interpreted);
    EXPECT_EQ(RunIn(text, Compilation::Full), interpreted);
  }
}

TEST(FastLoop, CallsOnDoublesReadTheOuterVariablesAsTheyAreThen) {
  // A function (or a closure) reading a variable from outside it runs on doubles with the
  // value it has then: a loop storing that variable sees its calls read the new value, a
  // variable holding no number or none at all gives what the interpreter gives (a text, the
  // error at its place), and the steps are the interpreter's, limits included.
  const char* const texts[] = {
      "$k = 3\nfn add(v) => $v + $k\n$s = 0\nfor i in 0..2000 {\n  $s += add($i % 10)\n}\n"
      "echo $s\n",
      "$k = 3\nfn add(v) => $v + $k\n$s = 0\nfor i in 0..2000 {\n  $s += add($i % 10)\n"
      "  if $i == 1000 { $k = 10 }\n}\necho $s\n",
      "fn scale(k) => fn(v) => $v * $k\nfn run(k) {\n  $f = scale($k)\n  $s = 0\n"
      "  for i in 0..500 {\n    $s += $f($i)\n  }\n  return $s\n}\n"
      "$t = 0\nfor j in 0..40 { $t += run($j) }\necho $t\n",
      "$k = 3\nfn add(v) {\n  if $v > 5 { return $v - $k }\n  $w = $v * 2\n  return $w + $k\n}\n"
      "$s = 0\nfor i in 0..300 {\n  $s += add($i % 10)\n  if $i == 200 { $k = 0.5 }\n}\n"
      "echo $s\n$k = 'x'\necho add(1)\n",
      "fn add(v) => $v + $missing\n$s = 0\nfor i in 0..300 {\n  if $i < 299 { continue }\n"
      "  $s += add($i)\n}\necho $s\n",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    std::int64_t interpreted_steps = 0;
    const std::string interpreted =
        RunIn(text, Compilation::Off, std::nullopt, std::nullopt, &interpreted_steps);
    for (Compilation mode : {Compilation::Regions, Compilation::Full}) {
      std::int64_t steps = 0;
      EXPECT_EQ(RunIn(text, mode, std::nullopt, std::nullopt, &steps), interpreted);
      EXPECT_EQ(steps, interpreted_steps);
    }
    for (std::int64_t limit : {40, 1001, 2203}) {
      SCOPED_TRACE(limit);
      const std::string limited = RunIn(text, Compilation::Off, limit);
      EXPECT_EQ(RunIn(text, Compilation::Full, limit), limited);
    }
  }
}

TEST(FastLoop, LoopsOfOneStoreRunTheirTurnsAlone) {
  // A counted loop whose body is one store or sum into a whole or number local runs its turns in
  // one stretch, with its steps counted once; a bail or a due check runs that turn the usual way.
  const struct {
    const char* Name;
    const char* Body;
    const char* Output;
    bool Bails;
  } cases[] = {
      {"a sum", "$s += ($k * $k) % 7", "s=601", false},
      {"a difference", "$s -= $k * 3 - 1", "s=-134250", false},
      {"a store", "$s = $k * $k - $k", "s=89102", false},
      {"a sum into the loop's own variable", "$k += 5", "s=0", false},
      {"a conditional's branch steps", "$s += $k % 3 == 0 ? $k * 2 : 1", "s=29900", false},
      {"a sum past 2^53 half way", "$s += 30024000000000 * $k", "s=1346576400000000000", true},
      {"a product past 2^53 half way", "$s = $k * 30024000000000 * $k", "s=2684175624000000000",
       true},
      {"negative zeros, then zeros", "$s = ($k - 150) * 0", "s=0", true},
      {"negative zero remainders", "$s = ($k - 200) % 5", "s=4", true},
      {"a remainder by zero half way", "$s += $k % ($k - 150)", "", true},
      {"min and max", "$s = max($s, min($k * 2, 450))", "s=450", false},
      {"a sum of fractions", "$s += $k * 0.5", "s=22425", false},
      // The quotient, taken for a whole, meets a fraction at once: doubles from there on.
      {"a store of fractions", "$s = $k / 4", "s=74.75", true},
      {"a conditional's fraction", "$s += $k % 3 == 0 ? 0.25 : $k", "s=30025", false},
      // Doubles from there on, rounded as the general operator rounds them.
      {"a sum of fractions past 2^53 half way", "$s += $k * 1000000000000.5", "s=44850000000022376",
       true},
      {"a division by zero half way", "$s = 1 / ($k - 150)", "", true},
  };
  const char* const frames[] = {
      // In a function body.
      "fn f() {\n  $s = 0\n  for k in 0..300 { BODY }\n  return \"s={$s}\"\n}\necho f()\n",
      // Inside an outer loop, whose turns each restart the inner one.
      "fn f() {\n  $r = \"\"\n  for t in 0..3 {\n    $s = 0\n    for k in 0..300 { BODY }\n"
      "    $r = \"s={$s}\"\n  }\n  return $r\n}\necho f()\n",
      // At the top, over scope variables.
      "$s = 0\nfor k in 0..300 { BODY }\necho \"s={$s}\"\n",
  };
  for (const auto& c : cases) {
    for (const char* frame : frames) {
      std::string text = frame;
      text.replace(text.find("BODY"), 4, c.Body);
      SCOPED_TRACE(std::string(c.Name) + "\n" + text);
      std::int64_t interpreted_steps = 0;
      const std::string interpreted =
          RunIn(text, Compilation::Off, std::nullopt, std::nullopt, &interpreted_steps);
      if (*c.Output) {
        EXPECT_EQ(interpreted, std::string(c.Output) + "\n");
      } else {
        EXPECT_NE(interpreted.find("Division by zero"), std::string::npos) << interpreted;
      }
      for (Compilation mode : {Compilation::Regions, Compilation::Full}) {
        Counted counted;
        std::int64_t steps = 0;
        EXPECT_EQ(RunIn(text, mode, std::nullopt, std::nullopt, &steps), interpreted);
        EXPECT_EQ(steps, interpreted_steps);
        EXPECT_GT(counted.Entries(), 0);
        EXPECT_EQ(counted.Bails() > 0, c.Bails);
      }
    }
  }
}

TEST(FastLoop, LoopsOfOneStoreStopWhereTheInterpreterStops) {
  // Every limit over the first turns, then limits on both sides of the checks every 1,024
  // steps, with the conditional's branches giving turns of two step counts.
  const char* const texts[] = {
      "fn f() {\n  $s = 0\n  for k in 0..400 { $s += $k % 3 == 0 ? $k * 2 : 1 }\n"
      "  return $s\n}\necho f()\n",
      "fn f() {\n  $s = 0\n  for k in 0..400 { $s += $k % 3 == 0 ? $k * 0.5 : 1 }\n"
      "  return $s\n}\necho f()\n",
  };
  std::vector<std::int64_t> limits;
  for (std::int64_t limit = 1; limit <= 80; ++limit) limits.push_back(limit);
  for (std::int64_t check : {1024, 2048, 3072}) {
    for (std::int64_t limit = check - 12; limit <= check + 12; ++limit) limits.push_back(limit);
  }
  limits.push_back(100000);
  for (const char* text : texts) {
    for (std::int64_t limit : limits) {
      SCOPED_TRACE(std::to_string(limit) + "\n" + text);
      std::int64_t interpreted_steps = 0, region_steps = 0, tree_steps = 0;
      const std::string interpreted =
          RunIn(text, Compilation::Off, limit, std::nullopt, &interpreted_steps);
      EXPECT_EQ(RunIn(text, Compilation::Regions, limit, std::nullopt, &region_steps), interpreted);
      EXPECT_EQ(RunIn(text, Compilation::Full, limit, std::nullopt, &tree_steps), interpreted);
      EXPECT_EQ(region_steps, interpreted_steps);
      EXPECT_EQ(tree_steps, interpreted_steps);
    }
  }
}

TEST(FastLoop, EndlessLoopsReachTheClock) {
  const char* text =
      "fn f() {\n  $i = 0\n  while true {\n    $i = ($i + 1) % 1000\n  }\n}\necho f()\n";
  for (Compilation mode : {Compilation::Regions, Compilation::Full}) {
    Counted counted;
    // Long enough that a loaded machine under a sanitizer still reaches the loop's fast form
    // before the clock runs out.
    const std::string out = RunIn(text, mode, std::nullopt, std::chrono::milliseconds(200));
    EXPECT_EQ(out, "!The script ran for more than 0.2 seconds.");
    EXPECT_GT(counted.Entries(), 0);
  }
}

// Random programs of whole and fractional arithmetic, chains and nested
// loops; each must print the same in both modes.
class Programs {
 public:
  // With `objects`, the programs also build texts, fill maps and records, push onto lists and
  // run statements the loop boxes.
  explicit Programs(std::uint32_t seed, bool objects = false) : random_(seed), objects_(objects) {}

  std::string Make() {
    std::string out = "fn f() {\n";
    out += "  $a = " + Constant() + "\n  $b = " + Constant() + "\n  $c = " + Constant() + "\n";
    if (objects_) out += "  $m = {k0: 1}\n  $p = {x: 2}\n  $s = \"\"\n  $ys = [1]\n";
    // A text among the items makes some sums texts half way.
    out += "  $xs = [" + Constant() + ", " + Constant() + ", " + Constant() +
           (Pick(0, 2) == 0 ? ", 't'" : "") + "]\n";
    out +=
        "  for i in " + std::to_string(Pick(-3, 2)) + ".." + std::to_string(Pick(3, 40)) + " {\n";
    // A variable of the loop's own block, given a value first in each turn.
    body_ = "    $v = " + Expression(1) + "\n";
    inner_ = true;
    Body(2, 2);
    inner_ = false;
    out += body_;
    out += "  }\n";
    if (objects_) {
      out += "  return \"{$a} {$b} {$c} {$xs} {$m} {$p.x} {$s} {$ys->count()} {$ys}\"\n}\n";
    } else {
      out += "  return \"{$a} {$b} {$c} {$xs}\"\n}\n";
    }
    out += "echo f()\n";
    body_.clear();
    return out;
  }

 private:
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  std::string Constant() {
    static const char* const constants[] = {"0",
                                            "1",
                                            "2",
                                            "3",
                                            "-1",
                                            "-7",
                                            "7",
                                            "0.5",
                                            "-2.25",
                                            "1000",
                                            "4503599627370496",
                                            "9007199254740990"};
    return constants[Pick(0, static_cast<int>(std::size(constants)) - 1)];
  }

  std::string Operand(int depth) {
    switch (Pick(0, depth > 0 ? 7 : 4)) {
      case 0:
        return "$a";
      case 1:
        return "$b";
      case 2:
        return "$i";
      case 3:
        return Constant();
      case 4:
        return inner_ && Pick(0, 1) ? "$v" : "$c";
      case 5:
        return "$xs[" + Operand(depth - 1) + "]";
      case 6:
        if (objects_ && Pick(0, 2) == 0) {
          static const char* const reads[] = {"$m.k0",        "$p.x",        "$m->get(\"k1\", 3)",
                                              "$ys->count()", "$s->count()", "$m[\"k2\"]"};
          return reads[Pick(0, 5)];
        }
        return Pick(0, 1) ? "-" + Operand(depth - 1)
                          : std::string(Pick(0, 1) ? "min(" : "max(") + Operand(depth - 1) + ", " +
                                Operand(depth - 1) + ")";
      default:
        if (Pick(0, 3) == 0) {
          return "(" + Operand(0) + " < " + Operand(0) + " ? " + Operand(depth - 1) + " : " +
                 Operand(depth - 1) + ")";
        }
        return "(" + Expression(depth - 1) + ")";
    }
  }

  std::string Expression(int depth) {
    static const char* const ops[] = {" + ", " - ", " * ", " / ", " % ", " %% ", " ~/ "};
    return Operand(depth) + ops[Pick(0, 6)] + Operand(depth);
  }

  std::string Test() {
    static const char* const comparisons[] = {" < ", " > ", " <= ", " >= ", " == ", " != "};
    return Operand(1) + comparisons[Pick(0, 5)] + Operand(1);
  }

  void Line(const std::string& indent, const std::string& text) { body_ += indent + text + "\n"; }

  void Body(int depth, int loops) {
    const std::string indent(static_cast<size_t>(2 * depth), ' ');
    const int count = Pick(1, 4);
    for (int n = 0; n < count; ++n) {
      static const char* const targets[] = {"$a", "$b", "$c"};
      const std::string target = targets[Pick(0, 2)];
      // Deep blocks hold plain statements only, so programs stay small.
      int kind = Pick(0, loops > 0 ? 7 : 5);
      if (depth >= 4 && (kind == 3 || kind > 5)) kind = 0;
      if (objects_ && Pick(0, 1) == 0) {
        Objects(indent);
        continue;
      }
      switch (kind) {
        case 0:
        case 1:
          Line(indent, target + " = " + Expression(2));
          break;
        case 2:
          Line(indent, target + (Pick(0, 1) ? " += " : " -= ") + Operand(1));
          break;
        case 3:
          Line(indent, "if " + Test() + " {");
          Body(depth + 1, 0);
          Line(indent, "} elif " + Test() + " {");
          Body(depth + 1, 0);
          Line(indent, "} else {");
          Body(depth + 1, 0);
          Line(indent, "}");
          break;
        case 4:
          Line(indent, "if " + Test() + " { " + (Pick(0, 1) ? "break" : "continue") + " }");
          break;
        case 5:
          Line(indent, "$xs[" + std::to_string(Pick(0, 2)) + "] = " + Operand(1));
          break;
        case 6:
          Line(indent, "for j in 0.." + std::to_string(Pick(0, 5)) + " {");
          Body(depth + 1, loops - 1);
          // Its else runs when the loop had no turn.
          if (Pick(0, 1)) {
            Line(indent, "} else {");
            Body(depth + 1, 0);
          }
          Line(indent, "}");
          break;
        default: {
          const std::string counter = "$w" + std::to_string(depth);
          Line(indent, counter + " = 0");
          Line(indent, "while " + counter + " < " + std::to_string(Pick(0, 4)) + " {");
          Line(indent + "  ", counter + " += 1");
          Body(depth + 1, loops - 1);
          Line(indent, "}");
          break;
        }
      }
    }
  }

  // A statement over the texts, maps, record-like map and list.
  void Objects(const std::string& indent) {
    switch (Pick(0, 8)) {
      case 0:
        Line(indent, "$m[\"k{" + std::to_string(Pick(0, 3)) + "}\"] = " + Operand(1));
        break;
      case 1:
        // Kept short: a text grows by a part each turn.
        Line(indent, "$s = $s->count() > 30 ? \"\" : $s + \"{" + Operand(1) + "},\"");
        break;
      case 2:
        Line(indent, "$ys = $ys->push(" + Operand(1) + ")");
        break;
      case 3:
        Line(indent, "$p.x = " + Operand(1));
        break;
      case 4:
        Line(indent, "$m[\"k{$i % 3}\"] = $m->get(\"k{$i % 3}\", 0) + 1");
        break;
      case 5:
        // Boxed: the loop runs it the general way.
        Line(indent, "if $i == 1 { echo \"{$a} {$m->keys()}\" }");
        break;
      case 6:
        Line(indent, "if $s == \"\" { $p.x = \"t\" } else { $p.x = 1 }");
        break;
      case 7:
        Line(indent, "for k, v in $m { $c = $c + $v }");
        break;
      default:
        // A second name for the list: a push through one leaves the other as it was.
        Line(indent, "$zs = $ys");
        Line(indent, "$ys = $ys->push(" + Operand(1) + ")");
        Line(indent, "$c = $c + $zs->count()");
        break;
    }
  }

  std::mt19937 random_;
  bool objects_;
  std::string body_;
  bool inner_ = false;
};

// Runs 300 generated programs in the interpreter, scopes, regions, trees and trees without fast
// loops: the output and the steps must agree. A step limit ends the programs that loop long, at the
// same step both ways; the others count the same steps to their end.
void ExpectGeneratedProgramsAgree(Programs programs) {
  Counted counted;
  int different = 0;
  for (int n = 0; n < 300; ++n) {
    const std::string text = programs.Make();
    std::int64_t interpreted_steps = 0;
    const std::string interpreted =
        RunIn(text, Compilation::Off, 20000, std::nullopt, &interpreted_steps);
    const struct {
      Compilation Mode;
      bool NoLoops;
    } modes[] = {{Compilation::Scopes, false},
                 {Compilation::Regions, false},
                 {Compilation::Full, false},
                 {Compilation::Full, true}};
    for (const auto& mode : modes) {
      std::int64_t steps = 0;
      const std::string compiled =
          RunIn(text, mode.Mode, 20000, std::nullopt, &steps, mode.NoLoops);
      if ((compiled != interpreted || steps != interpreted_steps) && ++different <= 3) {
        ADD_FAILURE() << text << "\ninterpreted: " << interpreted << " in " << interpreted_steps
                      << " steps\ncompiled (" << static_cast<int>(mode.Mode)
                      << (mode.NoLoops ? ", no fast loops" : "") << "): " << compiled << " in "
                      << steps << " steps";
      }
    }
  }
  EXPECT_EQ(different, 0);
  EXPECT_GT(counted.Entries(), 100);
}

TEST(FastLoop, RandomProgramsPrintWhatTheInterpreterPrints) {
  ExpectGeneratedProgramsAgree(Programs(20261219));
}

TEST(FastLoop, RandomProgramsOverTextsMapsAndListsPrintWhatTheInterpreterPrints) {
  ExpectGeneratedProgramsAgree(Programs(20261220, true));
}

}  // namespace
}  // namespace Wendril::Core
