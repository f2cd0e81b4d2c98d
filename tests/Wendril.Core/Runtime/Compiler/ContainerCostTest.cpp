// What loops that push to a list cost in memory, in every mode: a lambda made in the loop must
// not make each push copy the list (the compiled tiers once gave lambdas a copy of every
// variable, so the list had a second holder), a text, list or map built a piece at a time must
// grow in place, and closures that hold the scope they were made in must be freed while the
// script runs. Each program runs at two sizes and the heap it asked
// for and the most it held at once are compared: twice the turns may cost about twice as much,
// never four times. The suite runs a second time with fast loops off (CMakeLists.txt).
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "CompilerTestSupport.h"
#include "Wendril.Core/Runtime/Compiler/FastBlocks.h"
#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace {

// Heap use while counting is on, from any thread (the interpreter runs scripts on a thread of
// its own).
std::atomic<bool> counting{false};
std::atomic<std::size_t> asked{0};
std::atomic<std::ptrdiff_t> held{0};
std::atomic<std::ptrdiff_t> most_held{0};

void* Counted(void* block) {
  if (block && counting.load(std::memory_order_relaxed)) {
    const auto size = static_cast<std::ptrdiff_t>(malloc_usable_size(block));
    asked.fetch_add(static_cast<std::size_t>(size), std::memory_order_relaxed);
    const std::ptrdiff_t now = held.fetch_add(size, std::memory_order_relaxed) + size;
    std::ptrdiff_t most = most_held.load(std::memory_order_relaxed);
    while (now > most && !most_held.compare_exchange_weak(most, now)) {
    }
  }
  return block;
}

void Free(void* block) noexcept {
  if (block && counting.load(std::memory_order_relaxed)) {
    held.fetch_sub(static_cast<std::ptrdiff_t>(malloc_usable_size(block)),
                   std::memory_order_relaxed);
  }
  std::free(block);
}

}  // namespace

// The replacements pair malloc with free themselves; g++ cannot see that through the replaced
// operators and warns in sanitizer builds.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (void* block = Counted(std::malloc(size == 0 ? 1 : size))) return block;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Counted(std::malloc(size == 0 ? 1 : size));
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* block) noexcept { Free(block); }
void operator delete(void* block, std::size_t) noexcept { Free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Free(block); }
void operator delete[](void* block) noexcept { Free(block); }
void operator delete[](void* block, std::size_t) noexcept { Free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Free(block); }
#pragma GCC diagnostic pop

namespace Wendril::Core {
namespace {

struct Cost {
  std::string Output;
  double Asked = 0;
  double MostHeld = 0;
};

// Runs `text` with N replaced by `turns`; what it printed and what it cost.
Cost Measure(std::string text, int turns, Compilation mode) {
  Syntax::ScriptConverter::Install();
  PackageRegistry::InstallFactories(&CorePackage::Factories());
  FastBlocks::Install();
  for (size_t at = text.find('N'); at != std::string::npos; at = text.find('N', at)) {
    text.replace(at, 1, std::to_string(turns));
  }
  InterpreterOptions options;
  options.Mode = mode;
  auto host = WendrilHost::Text();
  Cost cost;
  {
    Interpreter interpreter(host, nullptr, std::move(options));
    Module& module =
        interpreter.LoadText(Syntax::Utf8::Decode(text), std::u16string(u"/t/a.wendril"));
    asked = 0;
    held = 0;
    most_held = 0;
    counting = true;
    interpreter.Run(module);
    counting = false;
  }
  cost.Asked = static_cast<double>(asked.load());
  cost.MostHeld = static_cast<double>(most_held.load());
  cost.Output = Syntax::Utf8::Encode(host->OutText() + host->ErrorText());
  return cost;
}

struct Program {
  const char* Name;
  const char* Text;
};

// Loops that push to a list while lambdas are made beside it, in a function and at the top
// level, with the lambda given to a method, by name, stored in a variable, or in an echo.
const Program kPushes[] = {
    {"a lambda given to map",
     "fn main() {\n  $lines = []\n  for i in 0..N {\n    $t = [1, 2, 3]->map(fn(w) => $w + 1)\n"
     "    $lines = $lines->push(\"x{$i}\")\n  }\n  echo $lines->count()\n}\n"},
    {"a lambda reading a local and the loop's name",
     "fn main() {\n  $lines = []\n  $k = 2\n  for i in 0..N {\n"
     "    $t = [1, 2]->filter(fn(w) => $w + $k > $i)\n    $lines = $lines->push($i)\n  }\n"
     "  echo $lines->count()\n}\n"},
    {"a lambda given by name",
     "$lines = []\nfor i in 0..N {\n  $t = [3, 1, 2]->sort(by: fn(w) => $w)\n"
     "  $lines = $lines->push(\"x{$i}\")\n}\necho $lines->count()\n"},
    {"a lambda kept in a variable",
     "fn main() {\n  $lines = []\n  for i in 0..N {\n    $f = fn(w) => $w + 1\n"
     "    $lines = $lines->push($f($i))\n  }\n  echo $lines->count()\n}\n"},
    {"a lambda in an echo",
     "fn main() {\n  $lines = []\n  for i in 0..N {\n    echo [1]->map(fn(w) => $w)->count()\n"
     "    $lines = $lines->push(\"x{$i}\")\n  }\n  echo $lines->count()\n}\n"},
};

const Compilation kModes[] = {Compilation::Off, Compilation::Scopes, Compilation::Regions,
                              Compilation::Full};

// Runs `check(program, mode)` for each program in each mode, the names in the trace.
template <std::size_t N, class Check>
void EachInEveryMode(const Program (&programs)[N], Check check) {
  for (const Program& program : programs) {
    for (Compilation mode : kModes) {
      SCOPED_TRACE(std::string(program.Name) + ", " + ModeName(mode));
      check(program, mode);
    }
  }
}

TEST(ContainerCosts, PushesNextToLambdasNeverCopyTheList) {
  EachInEveryMode(kPushes, [](const Program& program, Compilation mode) {
    // Big enough that the small run sweeps its captured scopes too.
    const Cost small = Measure(program.Text, 3000, mode);
    const Cost large = Measure(program.Text, 6000, mode);
    EXPECT_NE(small.Output.find("3000\n"), std::string::npos) << small.Output.substr(0, 200);
    // Copying the list on each push asks for (and, kept by the lambdas, holds) four times
    // as much at twice the turns.
    EXPECT_LT(large.Asked, 2.5 * small.Asked);
    EXPECT_LT(large.MostHeld, 2.5 * small.MostHeld);
  });
}

// Texts, lists and maps built a piece at a time by an update of their variable, map member or
// list item, or a sum (of one piece or more) or a template stored back into it, in a function
// and at the top level. Each ends with 2N units, items or keys. Texts past a few hundred units
// and lists and maps past a few items come from the heap, so copying the whole value on each
// turn asks for four times as much at twice the turns.
const Program kBuilds[] = {
    {"a text by +=",
     "fn main() {\n  $s = \"\"\n  for i in 0..N {\n    $s += \"ab\"\n  }\n"
     "  echo $s->count()\n}\n"},
    {"a text by a sum stored back",
     "fn main() {\n  $s = \"\"\n  for i in 0..N {\n    $s = $s + \"ab\"\n  }\n"
     "  echo $s->count()\n}\n"},
    {"a text by += of a template at the top level",
     "$s = \"\"\nfor i in 0..N {\n  $s += \"{$i % 10}b\"\n}\necho $s->count()\n"},
    {"a text by sums of numbers at the top level",
     "$s = \"\"\nfor i in 0..N {\n  $s = $s + $i % 10\n  $s = $s + 7\n}\necho $s->count()\n"},
    {"a text by a template that starts with it",
     "fn main() {\n  $s = \"\"\n  for i in 0..N {\n    $s = \"{$s}ab\"\n  }\n"
     "  echo $s->count()\n}\n"},
    {"a text by a template of a number at the top level",
     "$s = \"\"\nfor i in 0..N {\n  $s = \"{$s}{$i % 10}b\"\n}\necho $s->count()\n"},
    {"a text by sums of two pieces",
     "fn main() {\n  $s = \"\"\n  for i in 0..N {\n    $s = $s + \"a\" + \"b\"\n  }\n"
     "  echo $s->count()\n}\n"},
    {"a text by sums of a number and a text at the top level",
     "$s = \"\"\nfor i in 0..N {\n  $s = $s + $i % 10 + \"b\"\n}\necho $s->count()\n"},
    {"a list by sums of two lists",
     "fn main() {\n  $xs = []\n  for i in 0..N {\n    $xs = $xs + [$i] + [1]\n  }\n"
     "  echo $xs->count()\n}\n"},
    {"a list by sums of two lists at the top level",
     "$xs = []\nfor i in 0..N {\n  $xs = $xs + [$i] + [1]\n}\necho $xs->count()\n"},
    {"a list by += of a list",
     "fn main() {\n  $xs = []\n  for i in 0..N {\n    $xs += [$i, 1]\n  }\n"
     "  echo $xs->count()\n}\n"},
    {"a list by sums and items at the top level",
     "$xs = []\nfor i in 0..N {\n  $xs = $xs + [$i]\n  $xs += $i\n}\necho $xs->count()\n"},
    {"a map merged two keys at a time",
     "fn main() {\n  $m = {}\n  for i in 0..N {\n    $one = {}\n    $one[\"k{$i}\"] = 1\n"
     "    $one[\"j{$i}\"] = 2\n    $m = $m + $one\n  }\n  echo $m->count()\n}\n"},
    {"a map member's text by +=",
     "fn main() {\n  $m = {s: \"\"}\n  for i in 0..N {\n    $m.s += \"ab\"\n  }\n"
     "  echo $m.s->count()\n}\n"},
    {"a list item's text by += at the top level",
     "$xs = [0, \"\"]\nfor i in 0..N {\n  $xs[1] += \"ab\"\n}\necho $xs[1]->count()\n"},
    {"a map member's text and a map key's text by sums stored back",
     "fn main() {\n  $m = {s: \"\"}\n  $k = \"s\"\n  for i in 0..N {\n    $m.s = $m.s + \"a\"\n"
     "    $m[$k] = $m[$k] + \"b\"\n  }\n  echo $m.s->count()\n}\n"},
    {"a list item's list by a sum stored back, in a function and at the top level",
     "fn main() {\n  $xs = [0, []]\n  for i in 0..N {\n    $xs[1] = $xs[1] + [$i]\n  }\n"
     "  return $xs[1]->count()\n}\n$ys = [[]]\nfor i in 0..N {\n  $ys[0] = $ys[0] + [$i]\n}\n"
     "echo main() + $ys[0]->count()\n"},
    {"a map member's list and a map key's list by +=",
     "fn main() {\n  $m = {xs: [], ys: []}\n  $k = \"ys\"\n  for i in 0..N {\n"
     "    $m.xs += $i\n    $m[$k] += [$i]\n  }\n  echo $m.xs->count() + $m.ys->count()\n}\n"},
    {"lists in map entries pushed onto",
     "fn main() {\n  $m = {a: [], b: []}\n  $keys = [\"a\", \"b\"]\n  for i in 0..N {\n"
     "    $k = $keys[$i % 2]\n    $m[$k] = $m[$k]->push($i)\n    $m.a = $m.a->push($i)\n  }\n"
     "  echo $m.a->count() + $m.b->count()\n}\n"},
};

TEST(ContainerCosts, ValuesBuiltAPieceAtATimeAreNotCopiedEachTurn) {
  EachInEveryMode(kBuilds, [](const Program& program, Compilation mode) {
    const Cost small = Measure(program.Text, 3000, mode);
    const Cost large = Measure(program.Text, 6000, mode);
    EXPECT_EQ(small.Output, "6000\n");
    EXPECT_EQ(large.Output, "12000\n");
    EXPECT_LT(large.Asked, 2.5 * small.Asked);
  });
}

// Closures kept by the scope they were made in: in a variable of it, in a map or a list it holds,
// or in a loop's turn. Nothing else holds them once the call or the turn is over.
const Program kCycles[] = {
    {"a lambda returned from the scope that holds it",
     "fn counter() {\n  $n = 0\n  $bump = fn(k) {\n    return $n + $k\n  }\n  return $bump\n}\n"
     "$total = 0\nfor i in 0..N {\n  $f = counter()\n  $total += $f(1)\n}\necho $total\n"},
    {"a lambda kept in a map of its scope",
     "fn counter(start) {\n  $state = {n: $start}\n  $bump = fn(k) {\n"
     "    $state.n = $state.n + $k\n    return $state.n\n  }\n  $state.bump = $bump\n"
     "  return $bump\n}\nfn main() {\n  $total = 0\n  for i in 0..N {\n"
     "    $count = counter(0)\n    $total += $count(1)\n  }\n  echo $total\n}\n"},
    {"lambdas kept in a list of their scope",
     "fn make(x) {\n  $fs = [fn() => $x, fn() => $x + 1]\n  $fs = $fs->push(fn() => $fs->count())\n"
     "  return $fs\n}\n$total = 0\nfor i in 0..N {\n  $fs = make(1)\n  $g = $fs[1]\n"
     "  $total += $g() - 1\n}\n"
     "echo $total\n"},
    {"a lambda kept by the loop's turn",
     "fn main() {\n  $total = 0\n  for i in 0..N {\n    $f = fn(w) => $w + $i\n"
     "    $total = $f(1) - $i\n  }\n  echo $total * N\n}\n"},
    // The inner lambda's own scope holds only a number: the cycle runs through the scope
    // above it, which holds the map that holds the list that holds the inner lambda.
    {"a lambda over a number kept in a list of the closure that made it",
     "fn outer() {\n  $box = {fs: []}\n  $add = fn(k) {\n    $f = fn(v) => $v + $k\n"
     "    $box.fs = $box.fs->push($f)\n    return $box.fs->count()\n  }\n  return $add\n}\n"
     "$total = 0\nfor i in 0..N {\n  $a = outer()\n  $total += $a(1) + $a(2) - 2\n}\n"
     "echo $total\n"},
};

TEST(ContainerCosts, ClosuresHeldOnlyByTheirScopesAreFreedAsTheScriptRuns) {
  EachInEveryMode(kCycles, [](const Program& program, Compilation mode) {
    const Cost small = Measure(program.Text, 3000, mode);
    const Cost large = Measure(program.Text, 30000, mode);
    EXPECT_EQ(small.Output, "3000\n");
    EXPECT_EQ(large.Output, "30000\n");
    // Kept until the run ends, ten times the calls would hold ten times as much.
    EXPECT_LT(large.MostHeld, 1.3 * small.MostHeld);
  });
}

// A closure kept in the map it captured and let go on the next turn is freed a few closures
// later in the default mode, not once a thousand have piled up for the sweep.
TEST(ContainerCosts, ClosureCyclesLetGoAreFreedBeforeTheySweepTogether) {
  const Program& program = kCycles[1];
  const Cost small = Measure(program.Text, 100, Compilation::Full);
  const Cost large = Measure(program.Text, 900, Compilation::Full);
  EXPECT_EQ(large.Output, "900\n");
  // Each such cluster (the closure, its map) takes a few hundred bytes.
  EXPECT_LT(large.MostHeld - small.MostHeld, 32.0 * 1024);
}

// A million calls in the default mode, each leaving a closure that its scope holds.
TEST(ContainerCosts, AMillionClosureCyclesHoldNoMoreThanAThousand) {
  const Program& program = kCycles[0];
  const Cost small = Measure(program.Text, 10000, Compilation::Full);
  const Cost large = Measure(program.Text, 1000000, Compilation::Full);
  EXPECT_EQ(large.Output, "1000000\n");
  EXPECT_LT(large.MostHeld, 1.3 * small.MostHeld);
}

}  // namespace
}  // namespace Wendril::Core
