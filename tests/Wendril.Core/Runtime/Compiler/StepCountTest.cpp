// Step counts: every compiled tier counts the steps the interpreter counts, at the same places.
// Each program runs under every step limit from 1 to one past its interpreted count, in every
// mode, and must stop with the interpreter's output so far, the same error at the same place,
// and, when it runs to its end, the same count. The suite runs a second time with fast loops
// off (CMakeLists.txt), so the tree and region loops are held to it too.
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "CompilerTestSupport.h"
#include "Wendril.Core/Runtime/Compiler/FastBlocks.h"
#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

// Runs a script in an interpreter of its own under one compilation mode and one optional step
// limit, and boils the run down to text, error and step count, so that two runs can be compared by
// plain equality. The test takes each sample program through this first with no limit and no
// compilation, and that result is the reference. Every tier then has to match it in all three
// values. After that the limit climbs from the program's start value to just past the reference
// count, and at each limit the tiers are held to an interpreted run under the same limit.
struct Outcome {
  // Holds what the script had written up to the point where it ended, so a run cut short by its
  // limit still has partial output to compare.
  std::string Output;
  // Stays empty when no WendrilException was caught, which is how a finished run and a stopped one
  // with the same output are told apart.
  std::string Error;
  // Filled in after a failed run as well as a finished one, so the counts of programs that end in
  // an error can be compared too.
  std::int64_t Steps = 0;
};

// An empty `limit` leaves the run unlimited. `loops` defaults to true so that the interpreted runs
// need not mention it. Host, interpreter and loaded module are made anew on each call, so one
// run's output and step count do not carry over into the next, and a function has to get hot again
// within the same run for its compiled form to be tested.
Outcome RunIn(const std::string& text, Compilation mode, std::optional<std::int64_t> limit,
              bool loops = true) {
  // The three installs come before the interpreter is built and are repeated on every call. The
  // test calls this function for each limit and tier, so they have to put up with being run many
  // times in one process.
  Syntax::ScriptConverter::Install();
  PackageRegistry::InstallFactories(&CorePackage::Factories());
  // Done for Compilation::Off as well, so the reference and the tiers share the same setup and
  // differ only in the options set below.
  FastBlocks::Install();
  InterpreterOptions options;
  options.Mode = mode;
  // Passed through as an optional: nullopt asks for no limit, which is different from a limit of
  // 0. The unlimited runs depend on this to reach the program's own end and give its full count.
  options.MaxSteps = limit;
  // The option is the negative of the parameter: `loops` false sets NoLoops to true. Of the tiers
  // tried here, only the last row of kModes does so.
  options.NoLoops = !loops;
  // Declared outside the try block because the text it gathered is read after the run, also when
  // the run ended by an exception.
  auto host = WendrilHost::Text();
  // Lives outside the try block too, so that StepsTaken can still be asked once an exception has
  // left Run. The options are moved in and must not be read after this line.
  Interpreter interpreter(host, nullptr, std::move(options));
  Outcome out;
  // Covers loading as well as running, so a WendrilException raised while the text is being loaded
  // ends up in Error like one raised by a running statement. Any other exception type passes
  // through and fails the test by itself.
  try {
    // The programs are narrow UTF-8 literals while the loader takes UTF-16, hence the decoding.
    // The path is the same for every run, so an error text that mentions it can't differ between
    // two modes on that account.
    Module& module =
        interpreter.LoadText(Syntax::Utf8::Decode(text), std::u16string(u"/t/a.wendril"));
    interpreter.Run(module);
  } catch (const WendrilException& error) {
    // The whole ToString text is kept, not just the message, so whatever it adds to the message
    // has to agree between the tiers as well.
    out.Error = Syntax::Utf8::Encode(error.ToString());
  }
  // Reached on both ways out of the try block. Normal text comes first and error text after it,
  // whatever order the script wrote them in, so the string shows what each stream received but not
  // how the two were interleaved.
  out.Output = Syntax::Utf8::Encode(host->OutText() + host->ErrorText());
  // Must be read before the function returns, as the interpreter is a local and its count goes
  // with it.
  out.Steps = interpreter.StepsTaken();
  return out;
}

// A row is filled by position, so a program that wants a wider stride has to give its start as
// well: `1, 7` keeps the start at 1 and tries limits 1, 8, 15 and so on. Rows with just a name and
// a text try every limit from 1 up.
struct Program {
  // Leads every failure message, and is the only thing there that says which program failed, so it
  // should be unique in the table.
  const char* Name;
  // UTF-8 source, decoded when it is loaded. A program may end in an error on purpose: the one
  // with guards, tries and matches on numbers alone closes with checked(4, 0), whose guard throws
  // outside any try. The unlimited runs then have an error to agree on as well, not only output.
  const char* Text;
  // Limits from `From` in steps of `Stride`: a program whose functions must get hot before it
  // shows what it is for (numbers-only calls) counts hundreds of steps on its way there.
  std::int64_t From = 1;
  // Has to be positive, as the sweep adds it to the limit and would never end on 0. Anything above
  // 1 samples the limits and leaves out those in between, in exchange for fewer runs. For a
  // program of 400 steps, stride 1 means 401 limits with up to five runs each, 2005 in all, while
  // stride 7 tries 58 limits.
  std::int64_t Stride = 1;
};

// Small programs over the node kinds and statements the compiled tiers build themselves. A
// function with a loop becomes a tree on its first run; the others are called often enough to
// get hot.
const Program kPrograms[] = {
    {"calls", "fn f(x) {\n  return $x + 1\n}\necho f(1)\necho f(1)\n"},
    {"nested calls",
     "fn g(x) {\n  while false { }\n  return $x * 2\n}\nfn f(x) {\n  while false { }\n"
     "  return g($x + 1) - g(g($x))\n}\necho f(3)\necho f(f(1))\n"},
    {"and, or and not",
     "fn f(a, b) {\n  while false { }\n  if $a > 1 and $b < 3 or not ($a == $b) { return 1 }\n"
     "  return $a > 0 and $b\n}\necho f(2, 2)\necho f(0, 0)\necho f(1, 1)\necho f(3, 5)\n"},
    {"conditional and coalesce",
     "fn f(a) {\n  while false { }\n  $m = {k: 1}\n  $x = $a > 1 ? $a * 2 : $a - 1\n"
     "  $y = $m.z ?? $x + 1\n  return $y ?? 0\n}\necho f(1)\necho f(5)\n"},
    {"match",
     "fn f(a) {\n  while false { }\n  return match $a { 1 => 'one', 2, 3 => 'few', _ => $a * 10 "
     "}\n}"
     "\necho f(1)\necho f(3)\necho f(7)\n"},
    {"guards, matches and tries",
     "fn checked(a, b) {\n  while false { }\n  guard $b != 0 else {\n"
     "    throw Validation \"zero for {$a}\"\n  }\n  return ($a * 7 + $b) % 10\n}\n"
     "fn safe(a, b) {\n  while false { }\n  try {\n    $x = checked($a, $b)\n"
     "    return $x + 1\n  } catch Validation as err {\n    return -1\n  }\n}\n"
     "fn kind(n) {\n  while false { }\n  match $n % 4 {\n    0 => { return 5 }\n"
     "    1, 2 => { return 3 }\n    _ when $it > 2 => { return $it - 4 }\n  }\n"
     "  return 0\n}\n$t = 0\nfor i in 0..6 { $t = $t + safe($i, $i % 3) + kind($i) }\n"
     "echo $t\necho safe(1, 'x')\n"},
    {"functions of one expression",
     "fn twist(x, k) => ($x * ($k + 3) + 7) % 97\nfn down(n) => $n < 2 ? $n : down($n - 1) + 1\n"
     "$step = fn(x) => ($x * 31) % 1000\n$t = 0\n"
     "for i in 0..70 { $t = $t + twist($t, $i % 5) + $step($i) + down($i % 4) }\n"
     "echo $t\necho twist(9007199254740990, 1)\necho twist('a', 1)\n",
     1, 7},
    {"typed, defaulted and rest parameters, declared results and values given by name",
     "fn add(a: number, b: number = 2): number {\n  return $a + $b\n}\n"
     "fn pad(a: int, ...r) {\n  while false { }\n  return \"{$a}{$r}\"\n}\n"
     "fn twice(a: number, b = $a * 2 + 1) {\n  while false { }\n  return $a + $b\n}\n"
     "fn f(n: number) {\n  while false { }\n"
     "  return add($n) + add($n, 1) + pad(2.5, $n)->count() + twice($n) + add(b: 1, a: $n)\n}\n"
     "$t = 0\nfor i in 0..70 { $t = $t + add($i, 1) + f($i) }\n"
     "echo $t\necho add('3')\necho f(1)\necho twice(1, b: 'x' * 2)\necho pad('x')\n",
     1, 7},
    {"values given by name, alone and after values by position, with defaults to fill",
     "fn area(w, h) {\n  return $w * $h\n}\n"
     "fn later(a, b = $a + 1, c: number = 2) {\n  while false { }\n  return $a + $b + $c\n}\n"
     "fn f(n) {\n  while false { }\n"
     "  return later(c: 1, a: $n) + later($n, c: $n) + area(h: $n, w: 2)\n}\n"
     "$t = 0\nfor i in 0..70 { $t = $t + area(h: $i, w: 3) + f($i) }\n"
     "$u = 0\nfor i in 0..70 { $u = $u + area(h: $i, w: 0.5) }\n"
     "echo $t\necho $u\necho later(c: 'x', a: 1)\n",
     1, 7},
    {"loops with break and continue",
     "fn f(n) {\n  $s = 0\n  $i = 0\n  while $i < $n {\n    $i += 1\n"
     "    if $i % 3 == 0 { continue }\n    if $i > 7 { break }\n    $s += $i * 2\n  }\n"
     "  for j in 0..$n {\n    if $j == 2 { continue }\n    $s -= $j\n  }\n  return $s\n}\n"
     "echo f(10)\n"},
    {"lists, maps and members",
     "fn f(n) {\n  $xs = [1, 2, $n]\n  $m = {a: $n, b: [$n, 2]}\n  $t = 0\n"
     "  for x in $xs { $t += $x }\n  $xs[1] = $t\n"
     "  return $xs[0] + $xs[1] + $m.a + $m.b[0] + $xs->count()\n}\necho f(4)\necho f(5)\n"},
    {"methods and templates",
     "fn f(n) {\n  $xs = []\n  for i in 0..$n { $xs = $xs->push($i * $i) }\n"
     "  $s = \"n={$n} last={$xs[-1]}\"\n  return $s->upper()\n}\necho f(3)\necho \"{f(2)}!\"\n"},
    {"maps, members and texts in a loop",
     "fn f(n) {\n  $m = {a: 1, b: 2}\n  $out = []\n  for i in 0..$n {\n"
     "    $m['k{$i}'] = $i * 2\n    $t = \"{$i}:{$m.a + $m->get('b', 0)}\"\n"
     "    $out = $out->push($t)\n    $m['a'] = $m.a + 1\n    $m.b = $m.b * 2\n  }\n"
     "  return $out->join(',') + \" {$m->get('k2', -1)}\"\n}\necho f(4)\n"},
    {"members, items and methods of the maps and records variables hold",
     "type P {\n  x: number\n  private k: number = 1\n}\n$m = {a: 1, b: [1, 2]}\n"
     "$p = P(x: 2)\n$key = 'a'\n$t = 0\nfor i in 0..3 {\n"
     "  $t += $m.a + $m[$key] + $m['a'] + $p.x + $p['x'] + $m.b[0]\n"
     "  $m.b = $m.b->push($i)\n  $t += $m.b->count() + $m->get('zz', default: 1)\n"
     "  $t += $m->get($key) + ($m->has('b') ? 1 : 0)\n}\necho $t\necho $m.b->take('x')\n"},
    {"other built-ins of lists, maps and texts in a loop, one refusing its argument",
     "$xs = ['a', 'b', 'c']\n$m = {a: 1, b: 2}\n$t = 0\n$s = ''\nfor i in 0..4 {\n"
     "  $w = $xs[$i % 3]\n  $t += $xs->index_of($w) + ($xs->contains($w) ? 1 : 0)\n"
     "  $s = $s + $w->upper()->repeat(2)\n  $t += $m->keys()->count() + $m->remove('a')->count()\n"
     "  $t += $xs->slice($i > 2 ? 'x' : 1)->count()\n}\necho $t\n"},
    {"a built-in counting steps in a loop whose one store runs its turns, failing",
     "$ps = [{row: 0, column: 0}, {row: 0, column: 1}, {row: 1, column: 0}, {row: 1, column: 1}]\n"
     "$t = 0\nfor i in 0..4 {\n  $t += $ps->shapes(null, true, false, $i == 2)->count()\n}\n"
     "echo $t\n"},
    {"built-ins counting steps in loops, some turns many, then one failing",
     "$ps = [{row: 0, column: 0}, {row: 0, column: 1}, {row: 1, column: 0}, {row: 1, column: 1}]\n"
     "$big = []\nfor r in 0..3 {\n  for c in 0..3 { $big = $big->push({row: $r, column: $c}) }\n}\n"
     "$t = 0\nfor i in 0..7 {\n  $t += ($i % 3 == 2 ? $big : $ps)->shapes(null, true)->count()\n}\n"
     "for i in 0..4 {\n  $s = $ps->shapes(null, true, false, $i == 2)\n  $t += $s->count()\n}\n"
     "echo $t\n"},
    {"a built-in counting more steps than lie between checks, in a loop whose one store runs "
     "its turns",
     "$ps = [{row: 0, column: 0}, {row: 0, column: 1}]\n$big = []\nfor r in 0..6 {\n"
     "  for c in 0..8 { $big = $big->push({row: $r, column: $c}) }\n}\n"
     "$t = 0\nfor i in 0..5 {\n  $t += ($i % 2 == 1 ? $big : $ps)->shapes(null, true)->count()\n}\n"
     "echo $t\n",
     1, 13},
    {"map tests, durations and dates in a loop",
     "fn f(n) {\n  $m = {}\n  $d = 0s\n  $h = 0\n  $when: date = '2026-01-01 00:00'\n"
     "  for i in 0..$n {\n    $k = \"k{$i % 3}\"\n"
     "    if $m->has($k) { $m[$k] = $m[$k] + 1 } else { $m[$k] = 1 }\n"
     "    $d = $d + 1m * $i\n    $when = $when + 1h\n    if $d > 2m { $h += $when.hour }\n  }\n"
     "  return \"{$m->count()} {$m.k1} {$d} {$h}\"\n}\necho f(6)\necho f(7)\n",
     1, 3},
    {"duration locals in a loop: months beside seconds, orders, dates, a refusal",
     "fn f(n) {\n  $t = 0s\n  $b = 1mo\n  $xs = []\n  $when: date = '2026-01-31 00:00'\n"
     "  for i in 0..$n {\n    $s = 1m * ($i + 1) + 30s\n    $t += $s\n    $b = $b - $s * 2\n"
     "    if $s >= 2m { $xs = $xs->push(-$s) }\n    if $i == 2 { $when = $when + 1mo }\n"
     "    $when = $when + $s\n  }\n"
     "  return \"{$t} {$b} {$xs} {$when->format('MM-dd HH:mm')}\"\n}\necho f(4)\necho f(5)\n"
     "$o = 25d\nfor i in 0..4 {\n  $o = $o + 1d\n  if $o > 1mo { echo 'never' }\n}\n",
     1, 3},
    {"defaults by ?? in a loop: counted items, a member absent, a right side taken or not",
     "fn f(n) {\n  $m = {k1: null}\n  $t = 0\n  $j = []\n  for i in 0..$n {\n"
     "    $k = \"k{$i % 3}\"\n    $m[$k] = ($m->get($k) ?? 10 + $i) + 1\n"
     "    $t += $m.z ?? $i * 2\n    $j = [$i] + $j + [$t]\n  }\n"
     "  return \"{$m} {$t} {$j}\"\n}\necho f(5)\necho f(6)\n",
     1, 3},
    {"compound stores into maps and lists",
     "fn f(n) {\n  $m = {a: {n: 0, s: 'x'}, b: 1}\n  $xs = [1, 2, 3]\n  $t = {k: 0}\n"
     "  for i in 0..$n {\n    $m['a'].n += $i\n    $m.b *= 2\n    $m['a'].s += $i\n"
     "    $xs[$i % 3] -= 1\n    $t['k'] += $xs[0]\n  }\n"
     "  return \"{$m.a.n} {$m.a.s} {$m.b} {$xs} {$t.k}\"\n}\necho f(5)\necho f(6)\n",
     1, 3},
    {"compound stores into map items through variable keys, at the top level",
     "$g = {a: {n: 0}, b: {n: 5}}\n$t = {d0: 0, d1: 0}\n$ks = ['a', 'b']\nfor i in 0..6 {\n"
     "  $k = $ks[$i % 2]\n  $g[$k].n += $i\n  $d = \"d{$i % 2}\"\n  $t[$d] += 2\n"
     "  $t.d0 -= 1\n}\n$t.miss += 1\n"},
    {"elif chains",
     "fn f(n) {\n  $s = 0\n  for i in 0..$n {\n    if $i < 2 { $s += 1 }\n"
     "    elif $i < 4 { $s += 10 }\n    else { $s += 100 }\n  }\n  return $s\n}\necho f(6)\n"},
    {"recursion",
     "fn fib(n) {\n  while false { }\n  if $n < 2 { return $n }\n"
     "  return fib($n - 1) + fib($n - 2)\n}\necho fib(6)\n"},
    {"an error inside an expression",
     "fn f(n) {\n  $s = 0\n  for i in 0..$n { $s += 10 / ($n - $i - 2) }\n"
     "  return $s + $undefined\n}\necho f(3)\n"},
    {"a type error after a call",
     "fn g(x) {\n  return $x\n}\nfn f(n) {\n  while false { }\n  $t = g($n) + 1\n"
     "  return $t + g('a') * 2\n}\necho f(1)\n"},
    {"a missing variable",
     "fn f(n) {\n  while false { }\n  $t = $n + 1\n  return $t + $nowhere\n}\necho f(1)\n"},
    {"a fast loop that demotes",
     "fn f() {\n  $x = 0\n  $t = [\"a\"]\n  for k in 0..8 {\n"
     "    if $k == 5 { $x = $x + $t[0] } else { $x += $k * 2 }\n  }\n  return $x\n}\n"
     "echo f()\n"},
    {"nested fast loops",
     "fn f() {\n  $t = 0\n  for a in 0..4 {\n    for b in 0..$a {\n"
     "      $t += $a > 1 ? $b : -$b\n      if $b == 2 and $a == 3 { break }\n    }\n"
     "    $j = $a\n    while $j > 0 { $j -= 2 }\n    $t += $j + min($a, 2) + max($a, 1)\n"
     "  }\n  return $t\n}\necho f()\n"},
    {"a fast loop over a list with a return",
     "fn f(xs) {\n  $s = 0\n  for x in $xs {\n    if $x > 5 { return $s }\n    $s += $x % 4\n"
     "  }\n  return -1\n}\necho f([1, 2, 3, 9, 4])\necho f([1, 2])\n"},
    {"top-level loops",
     "$s = 0\nfor i in 0..6 {\n  $s += ($i * $i) % 7\n}\n$n = 0\nwhile $n < 4 { $n += 1 }\n"
     "echo $s + $n\n"},
    {"guards that return early",
     "fn g(n) {\n  for i in 0..1 {\n    if $n < 1 { return $n }\n    if $n == 3 { return -$n }\n"
     "    return $n * 2\n  }\n}\necho g(0) + g(3) + g(5)\n"},
    {"lambdas given to list methods",
     "$k = 3\n$xs = [1, 2, 3, 4, 5]\n$ys = $xs->map(fn(v) => $v * $k + 1)\n"
     "echo $ys->filter(fn(v, i) => $v % 2 == 0 or $i > 3)\n"
     "echo $xs->reduce(fn(t, v) => $t + $v, 0) + $xs->sort(fn(a, b) => $b - $a)[0]\n"
     "echo $xs->any(fn(v) => $v > 4) and $xs->all(fn(v) => $v > 0)\n"
     "echo $xs->map(fn(v) => fn() => $v)->map(fn(f) => $f() + 1)\n"},
    {"an error inside a lambda", "$xs = [1, 2, 'a', 4]\necho $xs->map(fn(v) => $v * 2 - 1)\n"},
    {"callbacks on numbers reading outer variables",
     "$d = 4\n$z = 0\n$t = 'x'\n$xs = [7, 12, 9007199254740990, -5, 2.5]\n"
     "echo $xs->map(fn(v) => $v ~/ $d + $v / 8)\necho $xs->filter(fn(v) => $v % $d != 1)\n"
     "echo $xs->sort(by: fn(v) => ($v % 10) * 100 + $v ~/ 10)\n"
     "echo $xs->reduce(fn(a, v) => $a + $v * 3, 1)\necho $xs->map(fn(v) => $v < $d)\n"
     "echo [1, 2]->map(fn(v) => \"{$v}{$t}\")\necho $xs->map(fn(v) => $v ~/ $z)\n"},
    {"remainders compared, the item changing kind",
     "$xs = [1, 2, -4, 2.5, -0, 9007199254740993, 6, 0.5, 5]\n"
     "echo $xs->filter(fn(v) => $v % 2 == 0)\necho $xs->map(fn(v) => $v % 4 != 1)\n"
     "echo $xs->map(fn(v) => $v % -3 < 1)\necho $xs->count_of(fn(v) => $v % 2.5 >= 0.5)\n"
     "fn f(n) {\n  $c = 0\n  for i in 0..$n {\n    if $i % 3 == 1 { $c = $c + 1 }\n  }\n"
     "  return $c\n}\necho f(10)\necho [2, 'a', 4]->filter(fn(v) => $v % 2 == 0)\n"},
    {"block lambdas",
     "$n = 0\n[1, 2, 3]->each(fn(v) {\n  $n = $n + $v\n})\n"
     "echo [4, 5]->map(fn(v) {\n  if $v > 4 { return $v * 2 }\n  return $v\n})\necho $n\n"},
    {"bodies that get hot half way",
     "fn f(a) {\n  return $a % 2 == 0 and $a > 3 ? $a - 1 : $a\n}\n$t = 0\n"
     "for k in 0..66 { $t = $t + f($k) }\necho $t\n"},
    {"recursion on numbers alone",
     "fn fib(n) {\n  if $n < 2 { return $n }\n  return fib($n - 1) + fib($n - 2)\n}\n"
     "echo fib(8)\necho fib(7)\n",
     500, 3},
    {"numbers alone, with locals",
     "$seen = 1\nfn fib(n) {\n  if $n < 2 { return $n }\n  $a = fib($n - 1)\n"
     "  $b = fib($n - 2)\n  return $a + $b\n}\n"
     "fn f(n) {\n  $seen = $n * 2\n  $k = $seen + 1\n  return $k\n}\n"
     "$t = 0\nfor k in 0..70 { $t = $t + f($k) }\necho fib(8)\necho fib(7) + $t + $seen\n",
     500, 3},
    {"numbers alone, calling each other",
     "fn odd(n) {\n  if $n == 0 { return 0 }\n  return even($n - 1)\n}\n"
     "fn even(n) {\n  if $n == 0 or $n < 0 and not ($n > -5) { return 1 }\n"
     "  return odd($n - 1)\n}\n"
     "fn down(n, acc) {\n  if $n <= 0 { return $acc % 7 - -$n }\n"
     "  return down($n - 1, $acc + $n * 3)\n}\n"
     "$t = 0\nfor k in 0..30 { $t = $t + odd(6) * 10 + down($k % 3 + 2, 1) }\necho $t\n"
     "echo odd(9) + down(8, 2)\n$even = fn(n) => 7\necho odd(3)\n",
     2500, 3},
    {"numbers alone, in if chains and conditionals",
     "fn f(n) {\n  if $n < 1 { return 0 }\n  elif $n == 2 { return f($n - 1) * 3 }\n"
     "  else { return ($n % 2 == 0 ? f($n - 2) : -1) + f($n - 1) }\n}\n"
     "$t = 0\nfor k in 0..30 { $t = $t + f($k % 4) }\necho $t\necho f(7)\n",
     500, 3},
    {"numbers alone until they are not",
     "fn big(n) {\n  if $n < 1 { return 3 }\n  return big($n - 1) * 1000\n}\n"
     "fn twice(n) {\n  return big($n) + big($n)\n}\n"
     "$t = 0\nfor k in 0..66 { $t = $t + twice($k % 2) }\necho \"{$t} {twice(6)}\"\n"
     "echo twice(\"a\")\n",
     1200, 5},
    {"numbers alone, through guards, tries and matches",
     "fn checked(a, b) {\n  guard $b != 0 else {\n    throw Validation \"zero for {$a}\"\n  }\n"
     "  return ($a * 7 + $b) % 1000\n}\n"
     "fn safe(a, b) {\n  try {\n    return checked($a, $b)\n  } catch Validation as err {\n"
     "    return -1\n  }\n}\n"
     "fn pick(n) {\n  guard $n >= 0 else { return -100 }\n  match $n % 6 {\n"
     "    0 => { return 5 }\n    1, 2 => { return checked($n, 3) }\n"
     "    _ when $it > 3 => { return $it * 10 }\n    _ => { return 1 }\n  }\n}\n"
     "fn one(n) {\n  match $n {\n    1 => { return 2 }\n  }\n}\n"
     "$t = 0\nfor k in 0..70 { $t = $t + safe($k, $k % 5) + pick($k - 2) }\n"
     "echo \"{$t} {one(1)} {one(2)} {pick(2.5)}\"\necho checked(4, 0)\n",
     1500, 7},
    {"loops calling numbers alone",
     "fn mix(a, b) {\n  return ($a * 31 + $b) % 1003\n}\nfn twist(x, k) => ($x * ($k + 3) + 7) % "
     "997\n"
     "fn deep(n) {\n  if $n < 1 { return 1 }\n  return deep($n - 1) + 1\n}\n"
     "fn checked(a, b) {\n  guard $b != 0 else {\n    throw Validation \"zero for {$a}\"\n  }\n"
     "  return ($a * 7 + $b) % 1000\n}\n"
     "fn safe(a, b) {\n  try {\n    return checked($a, $b)\n  } catch Validation as err {\n"
     "    return 1\n  }\n}\n"
     "$h = 0\n$t = 0\nfor i in 0..20 {\n  $h = mix($h, $i)\n"
     "  if $i % 3 == 0 { $t = twist($t + $h, $i % 7) }\n"
     "  $t = ($t + safe($t, $i % 9) + deep($i % 4)) % 1003\n}\n"
     "$mix = fn(a, b) => $a + $b\n"
     "for i in 0..10 {\n  $h = mix($h, $i)\n  if $i == 7 { $h = \"{$h}\" }\n}\n"
     "echo \"{$h} {$t}\"\nfor i in 0..3 { $t -= twist($t, 1) + deep(10 * $i) }\necho $t\n"
     "for i in 0..5 { $t -= twist($i, $i == 3 ? 'a' : 1) }\n"},
    {"loops calling lambdas held in variables",
     "$step = fn(x) => ($x * 17) % 1009\n$mix = fn(a, b) => ($a * 31 + $b) % 1003\n"
     "fn swap() {\n  $step = fn(x) => ($x * 7 + 1) % 101\n}\n"
     "$x = 3\n$h = 0\nfor _ in 0..20 {\n  $x = $step($x)\n  $h = $mix($h, $x)\n}\n"
     "$k = swap()\nfor i in 0..10 {\n  $x = $step($x)\n  $h = $mix($h, $i == 7 ? 'a' : $x)\n}\n"
     "echo \"{$x} {$h}\"\n"},
    {"map fields updated in place",
     "fn bump(m, k) {\n  $m.n = $m.n + $k\n  $m.n = $m.n * 2\n  $m.f -= $k\n  $m.n %= 1000\n"
     "  $m.q = $m.q / 4\n  return $m.n\n}\n"
     "fn counter() {\n  $s = {n: 0, t: 'a'}\n  return fn(k) {\n    $s.n = $s.n + $k\n"
     "    $s.n += 1\n    $s.t = $s.t + $k\n    return $s.n\n  }\n}\n"
     "$m = {n: 1, f: 0.5, q: 1}\n$c = counter()\n$t = 0\nfor i in 0..20 {\n"
     "  $t += bump($m, $i) + $c($i)\n  $m.f = $m.f - 1\n  $m.q *= 3\n}\n"
     "echo \"{$t} {$m.n} {$m.f} {$m.q}\"\n$m.n = $m.n + 'x'\necho $m.n\n$m.g = $m.g + 1\n",
     1, 3},
    {"record methods entered from a loop",
     "type P {\n  x: number = 0\n  n: int = 0\n  fn step(d) {\n    $x = $x + $d\n"
     "    $n = $n + 1\n  }\n  fn sum(k) => $x + $k\n  fn twice(d) {\n    $this->step($d)\n"
     "    $this->step($d)\n  }\n}\n$p = P()\n$t = 0\nfor i in 0..70 {\n  $p->step($i % 3)\n"
     "  $t += $p->sum(1)\n}\n$p->twice(2)\necho \"{$p.x} {$p.n} {$t}\"\n$p->step('a')\n",
     1300, 2},
    {"record methods calling themselves on other records and on this",
     "type N {\n  v: int = 0\n  kid: any = null\n  fn total() {\n    if $kid == null {\n"
     "      return $v\n    }\n    return $v + $kid->total()\n  }\n  fn down(n) {\n"
     "    $v = $v + 1\n    if $n > 0 {\n      $this->down($n - 1)\n    }\n  }\n  fn put(x) {\n"
     "    if $kid != null {\n      $kid->put($x)\n    }\n    $v = $x\n  }\n}\n"
     "$c = N(v: 1, kid: N(v: 2, kid: N(v: 3)))\n$t = 0\nfor i in 0..40 {\n  $t += $c->total()\n"
     "  $c->down(2)\n}\necho \"{$t} {$c.v}\"\n$c->put('a')\n",
     2300, 2},
    {"records built at sites, defaults left out",
     "type V {\n  x: number = 0\n  y: number = 0\n  fn plus(o) => V(x: $x + $o.x, y: $y + $o.y)\n}"
     "\nfn f(i) {\n  while false { }\n  $a = V(x: $i)\n  $b = $a->plus(V(y: $i * 2))\n"
     "  return $b.x + $b.y\n}\n$t = 0\nfor i in 0..70 {\n  $t += f($i)\n}\necho $t\n"
     "echo V(y: 'no')\n",
     1960, 2},
    {"record methods with typed parameters, and a for range a record method gives",
     "type P {\n  x: number = 0\n  n: int = 0\n  fn add(d: number, k: int) {\n"
     "    $x = $x + $d\n    $n = $n + $k\n  }\n  fn dot(o: P) => $x * $o.x\n"
     "  fn upto(k) => $k + $n\n}\nfn f(p) {\n  $t = 0\n  for i in 0..$p->upto(3) {\n"
     "    $t = $t + $i\n  }\n  return $t\n}\n$p = P()\n$t = 0\nfor i in 0..70 {\n"
     "  $p->add($i % 2 == 0 ? 1 : '2', 1)\n  $t += $p->dot($p) + f($p)\n}\n"
     "echo \"{$p.x} {$p.n} {$t}\"\n$p->add('x', 1)\n",
     9000, 3},
    {"sums and templates stored back into their variable",
     "fn f(k) => \"{$k}\"\nfn g() {\n  $s = 'a'\n  $n = 1\n  $xs = []\n  for i in 0..6 {\n"
     "    $s = $s + 'b' + f($i)\n    $s = \"{$s}{$i}\"\n    $n = $n + $i + 0.5\n"
     "    $xs = $xs + [$i] + [1]\n  }\n  return \"{$s->count()} {$n} {$xs->count()}\"\n}\n"
     "echo g()\n$t = 't'\nfor i in 0..6 {\n  $t = $t + $i + 'c'\n  $t = \"{$t}-\"\n}\n"
     "echo $t\n$ys = [1]\n$ys = $ys + [2] + 3\n"},
};

// The compiled tiers, with fast loops (`Loops`) or without.
struct Tier {
  // Goes into InterpreterOptions::Mode by way of RunIn.
  Compilation Mode;
  // False turns fast loops off for this tier alone, through the option RunIn sets, whatever the
  // other tiers in the table do.
  bool Loops;
};
// Compilation::Off has no row because it is what the others are measured against. Full stands here
// twice, so that the loops it would give to the fast loops are also counted when they have to run
// another way. The test takes its sizes from this array, so a new row needs no change elsewhere.
const Tier kModes[] = {{Compilation::Scopes, true},
                       {Compilation::Regions, true},
                       {Compilation::Full, true},
                       {Compilation::Full, false}};

// The mode's name alone would not do as a label, since two rows share Compilation::Full and their
// failures would read the same.
std::string TierName(const Tier& tier) {
  // The leading blank is part of the suffix, so a tier with fast loops gets the bare mode name
  // with nothing trailing. Making the first part a std::string is what lets the rest be joined on
  // with `+`.
  return std::string(ModeName(tier.Mode)) + (tier.Loops ? "" : " without fast loops");
}

// Works in two passes per program. The unlimited pass compares results and counts at the program's
// end; the limited pass then looks for a step counted too early or too late on the way, which a
// correct total could hide: one step charged before an echo instead of after it leaves the sum
// alone but changes what a limit lets through.
TEST(StepCounts, EveryTierStopsWhereTheInterpreterStops) {
  // A compile-time constant because it sizes the array of flags further down, which runs parallel
  // to kModes.
  constexpr std::size_t kCount = std::size(kModes);
  for (const Program& program : kPrograms) {
    // The reference for the unlimited pass, and also the source of the sweep's upper bound, so it
    // has to come first.
    const Outcome full = RunIn(program.Text, Compilation::Off, std::nullopt);
    // Strictly greater, so the sweep starts at a limit below the program's own count: a start of
    // 9000 needs at least 9001 steps. Without this, a program edited down to fewer steps could
    // leave the sweep with nothing to do and still pass. Being an ASSERT, it ends the whole test,
    // and the programs after this one are not tried.
    ASSERT_GT(full.Steps, program.From) << program.Name;
    for (const Tier& tier : kModes) {
      // Without a limit, so that the tier goes as far as the program itself does. These are EXPECT
      // checks, so a tier that fails here is still put through the sweep, where the limit it first
      // differs under helps to find the place.
      const Outcome compiled = RunIn(program.Text, tier.Mode, std::nullopt, tier.Loops);
      EXPECT_EQ(compiled.Output, full.Output) << program.Name << " " << TierName(tier);
      EXPECT_EQ(compiled.Error, full.Error) << program.Name << " " << TierName(tier);
      // The one place where counts are compared. It also holds for programs that end in an error,
      // as the count is recorded for them too.
      EXPECT_EQ(compiled.Steps, full.Steps) << program.Name << " " << TierName(tier);
    }
    // One report per program and mode: the first limit it stops differently under.
    bool reported[kCount] = {};
    // The bound is inclusive and one past the count, so with stride 1 both a limit equal to the
    // count and one above it are tried, which catches a tier that is off by one at the very end. A
    // wider stride may step over either: from 500 by 3 with a count of 1000 the last limits are
    // 998 and 1001, so 1000 itself is left out.
    for (std::int64_t limit = program.From; limit <= full.Steps + 1; limit += program.Stride) {
      // Run once per limit and shared by all tiers, since the interpreter's result does not depend
      // on the tier.
      const Outcome interpreted = RunIn(program.Text, Compilation::Off, limit);
      // Goes by index because the same number picks both the tier and its flag in `reported`.
      for (std::size_t m = 0; m < kCount; ++m) {
        // Comes before the run, so a tier that has already failed costs nothing for the remaining
        // limits of this program. The flags start out false again for the next program, where the
        // tier gets a new chance.
        if (reported[m]) continue;
        const Outcome limited = RunIn(program.Text, kModes[m].Mode, limit, kModes[m].Loops);
        // Both texts have to match: equal output with a different error is still a different stop.
        // Steps is left out here, and the tier's count is checked by the unlimited pass instead.
        if (limited.Output == interpreted.Output && limited.Error == interpreted.Error) continue;
        reported[m] = true;
        // Does not end the test, so the other tiers carry on with the sweep. Limits only climb, so
        // the one named is the lowest tried that differs. With a stride above 1 the real first
        // difference may lie a little lower: a report at 506 with stride 3 leaves 504 and 505
        // untried. The bar in each line parts the output from the error.
        ADD_FAILURE() << program.Name << " " << TierName(kModes[m]) << " under a limit of " << limit
                      << " steps:\n  interpreted: " << interpreted.Output << "|"
                      << interpreted.Error << "\n  compiled:    " << limited.Output << "|"
                      << limited.Error;
      }
    }
  }
}

}  // namespace
}  // namespace Wendril::Core
