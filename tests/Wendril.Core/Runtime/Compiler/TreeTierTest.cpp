// The tree tier: when a body becomes a tree, and that a tree prints what the
// interpreter prints, for hand-picked bodies and for generated ones.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Compiler/FastBlocks.h"
#include "Wendril.Core/Runtime/Compiler/TreeTier.h"
#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

class Loaded {
 public:
  // `loops` false keeps fast loops out, so a loop calling a function on doubles doesn't build its
  // tree before the body proves hot.
  Loaded(const std::u16string& text, Compilation mode,
         std::optional<std::int64_t> steps = std::nullopt, bool loops = true) {
    Syntax::ScriptConverter::Install();
    PackageRegistry::InstallFactories(&CorePackage::Factories());
    FastBlocks::Install();
    InterpreterOptions options;
    options.Mode = mode;
    options.MaxSteps = steps;
    options.NoLoops = !loops;
    host_ = WendrilHost::Text();
    interpreter_ = std::make_unique<Interpreter>(host_, nullptr, std::move(options));
    module_ = &interpreter_->LoadText(text, std::u16string(u"/t/a.wendril"));
  }

  std::string Run() {
    try {
      interpreter_->Run(*module_);
    } catch (const WendrilException& error) {
      return Syntax::Utf8::Encode(host_->OutText() + u"error: " + error.Message());
    }
    return Syntax::Utf8::Encode(host_->OutText() + host_->ErrorText());
  }
  std::int64_t Steps() const { return interpreter_->StepsTaken(); }

  // What the compiler made of the body of the function a top-level variable holds: "none"
  // when nothing, "expression" for an expression body its callers may run in a frame they keep.
  std::string BodyOf(std::u16string_view name) const {
    Value held;
    if (!module_->TopScope->TryGet(Names::Intern(name), held) || !held.IsFunction()) return "?";
    const UserFunction* user = static_cast<FunctionValue*>(held.Object())->User();
    const CompiledBlock* block = BodyCompilers::FunctionBlock(user->Shape->Compiled);
    if (!block) return "none";
    return dynamic_cast<const CompiledExpression*>(block) ? "expression"
                                                          : FastBlocks::KindOf(block);
  }

  // The tiered block a function's body became while the module ran.
  const TieredBlock* Tiered(std::u16string_view name) const {
    for (const ElementPlan* element : module_->RootPlan->Children) {
      if (element->IsFunction && Names::Text(element->VariableName) == name) {
        const auto& shape = *static_cast<const FunctionShape*>(element->Prepared.get());
        return dynamic_cast<const TieredBlock*>(BodyCompilers::FunctionBlock(shape.Compiled));
      }
    }
    return nullptr;
  }

 private:
  std::shared_ptr<WendrilHost> host_;
  std::unique_ptr<Interpreter> interpreter_;
  Module* module_ = nullptr;
};

std::u16string Calls(const char16_t* function, int times) {
  return std::u16string(function) + u"\n$t = 0\nfor i in 0.." +
         Syntax::Utf8::Decode(std::to_string(times)) + u" {\n  $t += f($i)\n}\necho $t\n";
}

TEST(TreeTier, BuildsATreeOnceTheBodyIsHot) {
  struct Case {
    const char* Name;
    const char16_t* Function;
    int Calls;
    bool Built;
  };
  const char16_t* plain = u"fn f(n) {\n  return $n * 2\n}";
  const char16_t* looping = u"fn f(n) {\n  $s = 0\n  while $s < $n { $s += 1 }\n  return $s\n}";
  const Case cases[] = {
      {"63 runs stay on the region chain", plain, 63, false},
      {"the 64th run builds the tree", plain, 64, true},
      {"a body with a loop is built on its first run", looping, 1, true},
  };
  for (const Case& c : cases) {
    Loaded loaded(Calls(c.Function, c.Calls), Compilation::Full, std::nullopt, false);
    loaded.Run();
    const TieredBlock* tiered = loaded.Tiered(u"f");
    ASSERT_TRUE(tiered) << c.Name;
    EXPECT_EQ(tiered->Method() != nullptr, c.Built) << c.Name;
  }
}

TEST(TreeTier, MethodsWithDeclaredParametersBindAsTheInterpreterBinds) {
  // A hot site calling methods whose parameters are declared: positional,
  // named, a word and a wrong kind after the site is warm. Output, message
  // and steps are the interpreter's.
  const char16_t* text =
      u"fn f(s, w) {\n  return $s->pad($w, '.') + $s->after('b', last: true) + "
      u"$s->case(snake)\n}\n"
      u"$out = \"\"\nfor k in 0..100 {\n  $t = f('aBb', $k % 7)\n"
      u"  if $k % 40 == 0 { $out = \"{$out}{$t};\" }\n}\necho $out\necho f('ab', 'x')\n";
  const char* expected =
      "aBba_bb;aBb..a_bb;aBba_bb;\n"
      "error: The 'width' argument needs a number, but 'x' is text.";
  Loaded off(text, Compilation::Off);
  EXPECT_EQ(off.Run(), expected);
  for (Compilation mode : {Compilation::Regions, Compilation::Full}) {
    Loaded loaded(text, mode);
    EXPECT_EQ(loaded.Run(), expected) << static_cast<int>(mode);
    EXPECT_EQ(loaded.Steps(), off.Steps()) << static_cast<int>(mode);
    if (mode == Compilation::Full) {
      const TieredBlock* tiered = loaded.Tiered(u"f");
      ASSERT_NE(tiered, nullptr);
      EXPECT_NE(tiered->Method(), nullptr);
    }
  }
}

TEST(TreeTier, RecordMethodsLeftToTheirDefaultsBindAsTheInterpreterBinds) {
  // Hot calls of record methods that leave parameters to their defaults: constants (untyped and
  // typed, in expression and block bodies) take the direct call, a default reading a field and
  // one its type converts bind the general way; a value given that its type refuses, and
  // recursion past the depth limit, fail as the interpreter fails them. Output, errors and steps
  // are the interpreter's, also under step limits falling anywhere in the calls.
  const char16_t* types =
      u"type P {\n  x: number = 1\n  fn moved(dx = 1, dy: number = 2) => P(x: $x + $dx + $dy)\n"
      u"  fn add(a, b = 10) {\n    $s = $x + $a\n    return $s + $b\n  }\n"
      u"  fn scaled(k = $x) => $x * $k\n  fn whole(w: int = 3, v: int = 2.0) => $x * $w + $v\n"
      u"  fn down(n, by = 1) {\n    if $n <= 0 { return 0 }\n    return $by + $this->down($n - 1)\n"
      u"  }\n}\n$p = P(x: 2)\n";
  const struct {
    const char* Name;
    const char16_t* Calls;
    const char* Output;
    // Each of the last turn's steps a limit.
    bool Dense;
  } cases[] = {
      {"defaults and values given",
       u"$t = 0\nfor i in 0..150 {\n  $t += $p->moved().x + $p->moved(2).x + $p->moved(1, 1).x\n"
       u"  $t += $p->add($i) + $p->add($i, 1) + $p->scaled() + $p->whole() + $p->whole(1)\n}\n"
       u"echo $t\necho $p->whole(\"a\")\n",
       "29250\nerror: The 'w' argument of @whole() must be an int, but got the string 'a'.", true},
      {"past the depth limit",
       u"$t = 0\nfor i in 0..100 { $t += $p->down($i) }\necho $t\necho $p->down(100000)\n",
       "4950\nerror: Too much recursion", false},
      // Values by name go to the parameters they name, those left out to their defaults; a
      // value the type refuses on the last turn fails as the general call fails it.
      {"values by name",
       u"$t = 0\nfor i in 0..150 {\n  $v = 1\n  if $i == 149 { $v = \"a\" }\n"
       u"  $t += $p->moved(dy: 3, dx: 1).x + $p->moved(dy: $i).x + $p->add(b: 1, a: $i)\n"
       u"  $t += $p->add(a: 2) + $p->add(1, b: $i) + $p->scaled(k: 2) + $p->down(n: 3, by: 2)\n"
       u"  $t += $p->whole(v: $v)\n}\necho $t\n",
       "error: The 'v' argument of @whole() must be an int, but got the string 'a'.", true},
      {"a name no parameter has",
       u"$t = 0\nfor i in 0..100 {\n  $t += $p->add(b: $i, a: 1)\n"
       u"  if $i == 99 { $t += $p->add(1, c: 2) }\n}\n",
       "error: @add() has no parameter named 'c'.", false},
      {"a parameter without a default left out",
       u"$t = 0\nfor i in 0..100 {\n  $t += $p->add(a: $i)\n  if $i == 99 { $t += $p->add(b: 2) }\n"
       u"}\n",
       "error: @add() needs a value for 'a'.", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::u16string text = std::u16string(types) + c.Calls;
    Loaded off(text, Compilation::Off);
    const std::string interpreted = off.Run();
    EXPECT_EQ(interpreted.substr(0, std::string(c.Output).size()), c.Output);
    for (Compilation mode : {Compilation::Regions, Compilation::Full}) {
      SCOPED_TRACE(static_cast<int>(mode));
      Loaded loaded(text, mode);
      EXPECT_EQ(loaded.Run(), interpreted);
      EXPECT_EQ(loaded.Steps(), off.Steps());
      // Spread over the run, then each of the last turn's steps.
      for (std::int64_t steps = 300; steps < off.Steps(); steps += off.Steps() / 7 + 11) {
        SCOPED_TRACE(steps);
        EXPECT_EQ(Loaded(text, mode, steps).Run(), Loaded(text, Compilation::Off, steps).Run());
      }
      for (std::int64_t steps = off.Steps() - 60; c.Dense && steps < off.Steps(); ++steps) {
        SCOPED_TRACE(steps);
        EXPECT_EQ(Loaded(text, mode, steps).Run(), Loaded(text, Compilation::Off, steps).Run());
      }
    }
  }
}

TEST(TreeTier, TextMatchesAndComparisonsCountAsTheInterpreterCounts) {
  // A hot state machine over characters: a match whose arms list constant texts (compared in
  // place, their steps counted as evaluating them counts) and comparisons of a variable with a
  // constant text. Output and steps are the interpreter's, also under limits anywhere.
  const std::u16string text =
      u"fn run(input) {\n  $state = 'start'\n  $n = 0\n  for c in $input->chars() {\n"
      u"    match $state {\n      'start' => { if $c == 'a' { $state = 'word' } }\n"
      u"      'word', 'w' => {\n        match $c {\n          'a', '1' => { $n += 1 }\n"
      u"          ' ' => { $state = 'start' }\n          _ when $c >= 'x' => { $n += 10 }\n"
      u"          _ => { $state = 'other' }\n        }\n      }\n"
      u"      _ => { if $c != 'b' { $state = 'start' } }\n    }\n  }\n  return $n\n}\n"
      u"$t = 0\nfor r in 0..60 { $t += run('aab a1x 01 ab ba aza ya') }\necho $t\n";
  Loaded off(text, Compilation::Off);
  const std::string interpreted = off.Run();
  EXPECT_EQ(interpreted, "1380\n");
  for (Compilation mode : {Compilation::Scopes, Compilation::Regions, Compilation::Full}) {
    SCOPED_TRACE(static_cast<int>(mode));
    Loaded loaded(text, mode);
    EXPECT_EQ(loaded.Run(), interpreted);
    EXPECT_EQ(loaded.Steps(), off.Steps());
    for (std::int64_t steps = 200; steps < off.Steps(); steps += off.Steps() / 9 + 7) {
      SCOPED_TRACE(steps);
      EXPECT_EQ(Loaded(text, mode, steps).Run(), Loaded(text, Compilation::Off, steps).Run());
    }
  }
}

TEST(TreeTier, OnlyTheFullModeTiers) {
  const std::u16string text = Calls(u"fn f(n) {\n  return $n * 2\n}", 100);
  for (Compilation mode : {Compilation::Regions, Compilation::Scopes, Compilation::Off}) {
    Loaded loaded(text, mode);
    EXPECT_EQ(loaded.Run(), "9900\n");
    EXPECT_FALSE(loaded.Tiered(u"f")) << static_cast<int>(mode);
  }
  EXPECT_EQ(BodyCompilers::ForServing(Compilation::Full), Compilation::Regions);
  EXPECT_EQ(BodyCompilers::ForServing(Compilation::Scopes), Compilation::Scopes);
}

TEST(TreeTier, LambdasGivenToListMethodsRunCompiled) {
  struct Case {
    const char* Name;
    const char16_t* Lambda;
    const char* Full;
    const char* Regions;
  };
  // An expression body compiles in both slot tiers; a block body is a function's body; typed
  // parameters are converted into the slots at each call; two parameters of one name take the
  // general call.
  const Case cases[] = {
      {"an expression", u"fn(v) => $v * $k", "expression", "expression"},
      {"two parameters", u"fn(v, i) => $v + $i", "expression", "expression"},
      {"a lambda made inside", u"fn(v) => fn() => $v", "expression", "expression"},
      {"a block", u"fn(v) {\n  return $v * $k\n}", "tiered", "region"},
      {"a typed parameter", u"fn(v: int) => $v * $k", "expression", "expression"},
      {"one name twice", u"fn(v, v) => $v", "none", "none"},
  };
  for (const Case& c : cases) {
    const std::u16string text = u"$k = 2\n$f = " + std::u16string(c.Lambda) +
                                u"\n$ys = [1, 2, 3]->map($f)\necho $ys->count()\n";
    const struct {
      Compilation Mode;
      const char* Kind;
    } modes[] = {{Compilation::Full, c.Full},
                 {Compilation::Regions, c.Regions},
                 {Compilation::Scopes, "none"},
                 {Compilation::Off, "none"}};
    for (const auto& mode : modes) {
      Loaded loaded(text, mode.Mode);
      EXPECT_EQ(loaded.Run(), "3\n") << c.Name;
      EXPECT_EQ(loaded.BodyOf(u"f"), mode.Kind) << c.Name << " in mode " << int(mode.Mode);
    }
  }
}

TEST(TreeTier, MembersItemsAndMethodsGiveWhatTheInterpreterGives) {
  // Hot functions whose reads and calls meet maps, records, lists, texts,
  // null and the environment's map at the same site, and a push onto a list
  // its caller still holds; then what the interpreter says of a bad call.
  const char16_t* plain =
      u"type Point {\n  x: number = 0\n  fn twice() => $x * 2\n}\n"
      u"fn member(p, e) {\n  return $p.x + ($e.path == $e.PATH ? 1 : 0)\n}\n"
      u"fn item(c, i) {\n  return $c[$i]\n}\n"
      u"fn count(v) {\n  return $v->count()\n}\n"
      u"fn add(xs, v) {\n  $xs = $xs->push($v)\n  return $xs\n}\n"
      u"fn safe(p) {\n  $x = $p?.x\n  return \"{$x}\"\n}\n"
      u"fn own(r) {\n  return $r->twice()\n}\n"
      u"$out = \"\"\n$a = [1]\nfor k in 0..100 {\n"
      u"  $m = member({x: $k}, $env) + member(Point(x: 1), $env)\n"
      u"  $i = \"{item([1, 2, 3], $k % 5 - 2)}{item({a: 'A'}, 'a')}{item({a: 'A'}, 'b')}"
      u"{item('h\u00e9llo', $k % 3)}\"\n"
      u"  $c = count([1, 2]) + count({a: 1}) + count(\"abc\")\n  $b = add($a, $k)\n"
      u"  $s = safe(null) + safe({x: 1})\n  $o = own(Point(x: $k))\n"
      u"  if $k % 33 == 0 { $out = \"{$out}{$m} {$i} {$c} {$b->count()} {$s} {$o};\" }\n}\n"
      u"echo $out\necho $a\necho count(null)\n";
  const char* expected =
      "3 2Ah 6 2 1 0;36 2Ah 6 2 1 66;69 3Ah 6 2 1 132;102 3Ah 6 2 1 198;\n1\n"
      "error: Can't call ->count() on null. Use ?? to give a default, such as "
      "($value ?? '')->count().";
  EXPECT_EQ(Loaded(plain, Compilation::Off).Run(), expected);
  EXPECT_EQ(Loaded(plain, Compilation::Regions).Run(), expected);
  Loaded full(plain, Compilation::Full);
  EXPECT_EQ(full.Run(), expected);
  for (const char16_t* name : {u"member", u"item", u"count", u"add", u"own"}) {
    const TieredBlock* tiered = full.Tiered(name);
    ASSERT_NE(tiered, nullptr);
    EXPECT_NE(tiered->Method(), nullptr) << Syntax::Utf8::Encode(name);
  }
  // An extension answers before the core's method, also at a hot site.
  const char16_t* extended =
      u"extend list {\n  override fn count() => 2\n}\nfn count(v) => $v->count()\n"
      u"$t = 0\nfor k in 0..100 { $t += count([1, 2, 3]) + count('abc') }\necho $t\n";
  EXPECT_EQ(Loaded(extended, Compilation::Off).Run(), "500\n");
  EXPECT_EQ(Loaded(extended, Compilation::Full).Run(), "500\n");
}

TEST(TreeTier, FindsLoopsAtAnyDepth) {
  struct Case {
    const char16_t* Function;
    bool Loops;
  };
  const Case cases[] = {
      {u"fn f(n) {\n  return $n\n}", false},
      {u"fn f(n) {\n  if $n > 0 {\n    for i in 0..2 { echo $i }\n  }\n  return 0\n}", true},
      {u"fn f(n) {\n  if $n > 0 {\n    if $n > 1 {\n      while false { }\n    }\n  }\n"
       u"  return 0\n}",
       true},
  };
  for (const Case& c : cases) {
    // A body with a loop is built on its first run.
    Loaded loaded(Calls(c.Function, 1), Compilation::Full, std::nullopt, false);
    loaded.Run();
    const TieredBlock* tiered = loaded.Tiered(u"f");
    ASSERT_TRUE(tiered);
    EXPECT_EQ(tiered->Method() != nullptr, c.Loops) << Syntax::Utf8::Encode(c.Function);
  }
}

// A tree counts the steps its region chain and the interpreter count: under
// every step limit, the same lines come out before the limit stops the script.
TEST(TreeTier, StopsAtTheSameStepAsTheRegionChain) {
  struct Case {
    const char* Name;
    const char16_t* Text;
  };
  const Case cases[] = {
      {"calls", u"fn f(n) {\n  return $n\n}\nfor k in 0..300 { echo f($k) }\n"},
      {"while",
       u"fn f(n) {\n  $s = 0\n  while $s < $n { $s += 1 }\n  return $s\n}\n"
       u"for k in 0..300 { echo f($k) }\n"},
      {"for",
       u"fn f(n) {\n  $s = 0\n  for i in 0..$n { $s += 1 }\n  return $s\n}\n"
       u"for k in 0..300 { echo f($k) }\n"},
      {"if chains",
       u"fn f(n) {\n  if $n < 2 { return $n }\n  elif $n < 9 { return 1 }\n"
       u"  else { return 0 }\n}\nfor k in 0..300 { echo f($k) }\n"},
      {"continue and break",
       u"fn f(n) {\n  $s = 0\n  $i = 0\n  while $i < $n {\n    $i += 1\n"
       u"    if $i % 3 == 0 { continue }\n    if $i > 20 { break }\n    $s += $i\n  }\n"
       u"  return $s\n}\nfor k in 0..300 { echo f($k) }\n"},
      {"recursion",
       u"fn fib(n) {\n  if $n < 2 { return $n }\n"
       u"  return fib($n - 1) + fib($n - 2)\n}\nfor k in 0..300 { echo fib($k % 12) }\n"},
  };
  for (const Case& c : cases) {
    // Every case needs more steps than these, and trees are built early.
    for (std::int64_t steps = 150; steps <= 1150; steps += 97) {
      const std::string regions = Loaded(c.Text, Compilation::Regions, steps).Run();
      ASSERT_NE(regions.find("error: The script took more than"), std::string::npos) << c.Name;
      EXPECT_EQ(Loaded(c.Text, Compilation::Full, steps).Run(), regions) << c.Name << " " << steps;
      EXPECT_EQ(Loaded(c.Text, Compilation::Off, steps).Run(), regions) << c.Name << " " << steps;
    }
  }
}

// Small random programs of number arithmetic, tests and loops, where values
// may turn into texts, whole numbers grow past 2^53 and loops break early:
// the tree must print what the interpreter prints, errors included.
class Programs {
 public:
  explicit Programs(std::uint64_t seed) : state_(seed) {}

  std::u16string Next() {
    std::string out = "fn f(a, b) {\n  $x = $a\n  $y = $b\n";
    const int statements = 2 + Pick(4);
    for (int i = 0; i < statements; ++i) out += Statement(1);
    out += "  return \"{$x} {$y}\"\n}\n";
    out += "$out = []\nfor i in 0..70 {\n  $out->push(f($i % 7 - 3, " + Operand() +
           "))\n}\necho $out->slice(60, 70)->join(\",\")\n";
    return Syntax::Utf8::Decode(out);
  }

 private:
  int Pick(int n) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((state_ >> 33) % static_cast<std::uint64_t>(n));
  }
  std::string Operand() {
    static const char* const kOperands[] = {
        "$x",
        "$y",
        "$a",
        "1",
        "2",
        "3",
        "0",
        "-1",
        "0.5",
        "9007199254740991",
        "\"t\"",
        "$b",
        "4503599627370497",
        "-9007199254740990",
    };
    return kOperands[Pick(14)];
  }
  std::string Expression(int depth) {
    static const char* const kOperators[] = {" + ", " - ", " * ", " % ", " < ", " == ", " >= "};
    if (depth > 2 || Pick(3) == 0) return Operand();
    return "(" + Expression(depth + 1) + kOperators[Pick(7)] + Expression(depth + 1) + ")";
  }
  std::string Statement(int depth) {
    const std::string pad(static_cast<std::size_t>(depth) * 2, ' ');
    const char* target = Pick(2) ? "$x" : "$y";
    switch (depth > 2 ? Pick(3) : Pick(7)) {
      case 0:
        return pad + target + " = " + Expression(0) + "\n";
      case 1:
        return pad + target + (Pick(2) ? " += " : " -= ") + Expression(1) + "\n";
      case 2:
        return pad + target + " *= " + Operand() + "\n";
      case 3:
        return pad + "if " + Expression(0) + " {\n" + Statement(depth + 1) + pad + "} elif " +
               Expression(0) + " {\n" + Statement(depth + 1) + pad + "} else {\n" +
               Statement(depth + 1) + pad + "}\n";
      case 4:
        return pad + "for k" + std::to_string(depth) + " in 0.." + std::to_string(Pick(5)) +
               " {\n" + Statement(depth + 1) + pad + "  if " + Expression(1) + " { break }\n" +
               pad + "}\n";
      case 5: {
        // Each depth counts with its own name, so nested loops end.
        const std::string n = "$n" + std::to_string(depth);
        return pad + n + " = 0\n" + pad + "while " + n + " < " + std::to_string(Pick(4)) + " {\n" +
               pad + "  " + n + " += 1\n" + pad + "  if " + n + " == 2 { continue }\n" +
               Statement(depth + 1) + pad + "}\n";
      }
      default:
        return pad + target + " = " + (Pick(2) ? "-" : "!") + Operand() + "\n";
    }
  }

  std::uint64_t state_;
};

TEST(TreeTier, GeneratedProgramsPrintWhatTheInterpreterPrints) {
  Programs programs(20261219);
  int errors = 0;
  for (int i = 0; i < 300; ++i) {
    const std::u16string text = programs.Next();
    Loaded off(text, Compilation::Off), full(text, Compilation::Full);
    const std::string interpreted = off.Run();
    const std::string tree = full.Run();
    EXPECT_EQ(tree, interpreted) << Syntax::Utf8::Encode(text);
    EXPECT_EQ(full.Steps(), off.Steps()) << Syntax::Utf8::Encode(text);
    if (interpreted.find("error: ") != std::string::npos) ++errors;
  }
  // Both kinds of run are exercised: some programs end in an error.
  EXPECT_GT(errors, 0);
  EXPECT_LT(errors, 300);
}

TEST(TreeTier, NumberBodiesAreTheOnesOverNumbersAlone) {
  struct Case {
    const char16_t* Function;
    bool Numbers;
  };
  const Case cases[] = {
      {u"fn f(n) {\n  if $n < 2 { return $n }\n  return f($n - 1) + 2\n}", true},
      {u"fn f(n) {\n  return -$n * 2 % 7\n}", true},
      {u"fn f(n) {\n  return $n / 2 + $n ~/ 3\n}", true},
      {u"fn f(n) {\n  return $n ** 2 + $n ** 0.5\n}", true},
      {u"fn f(n) {\n  if $n > 3 and not ($n == 5) or $n < -1 { return 1 }\n  return 0\n}", true},
      {u"fn f(n) {\n  if $n > 3 { return 1 }\n  elif $n < 0 { return $n > -2 ? 2 : 3 }\n"
       u"  else { return 0 }\n}",
       true},
      // Locals stored before they are read, and stored again.
      {u"fn f(n) {\n  $k = $n\n  return $k\n}", true},
      {u"fn f(n) {\n  if $n < 2 { return $n }\n  $a = f($n - 1)\n  $b = $a % 7\n"
       u"  $a = $a + 1\n  return $a + $b\n}",
       true},
      // A name outside the body, read as it is when the call starts, by a body calling nothing.
      {u"fn f(n) {\n  return $n + $t\n}", true},
      {u"fn f(n) {\n  $k = $n * $t\n  return $k - $t\n}", true},
      // A local read before its store, one stored in a guard's block, one holding what is not
      // a number, a value that is not a number, a call of a method, a name outside a body that
      // calls, a statement that is not a guard.
      {u"fn f(n) {\n  if $n < 0 { return $k }\n  $k = $n\n  return $k\n}", false},
      {u"fn f(n) {\n  if $n < 2 { $k = 1 }\n  return $n\n}", false},
      {u"fn f(n) {\n  $k = [$n]\n  return $n\n}", false},
      {u"fn f(n) {\n  return $n < 2\n}", false},
      {u"fn f(n) {\n  return $n->abs()\n}", false},
      {u"fn f(n) {\n  if $n < 1 { return $t }\n  return f($n - 1)\n}", false},
      {u"fn f(n) {\n  if $n < 0 { echo $n }\n  return $n\n}", false},
      {u"fn f(n) {\n  if $n < 0 { return 'a' }\n  return $n\n}", false},
      // Eight calls a body at most, those inside arguments included.
      {u"fn f(n) {\n  if $n < 1 { return 0 }\n"
       u"  return f(f(f(f($n - 9) - 1) - 1) - 1) + f(f(f(f($n - 9) - 1) - 1) - 1)\n}",
       true},
      {u"fn f(n) {\n  if $n < 1 { return 0 }\n"
       u"  return f(f(f(f($n - 9) - 1) - 1) - 1) + f(f(f(f(f($n - 9) - 1) - 1) - 1) - 1)\n}",
       false},
  };
  for (const Case& c : cases) {
    Loaded loaded(std::u16string(c.Function) + u"\n$t = 1\nfor i in 0..100 { $r = f($i) }\n",
                  Compilation::Full);
    loaded.Run();
    const TieredBlock* tiered = loaded.Tiered(u"f");
    ASSERT_TRUE(tiered && tiered->Method()) << Syntax::Utf8::Encode(c.Function);
    EXPECT_EQ(tiered->Method()->Numbers() != nullptr, c.Numbers)
        << Syntax::Utf8::Encode(c.Function);
  }
}

TEST(TreeTier, NumberCallsLeaveDoublesWhereTheInterpreterWould) {
  // Each program warms its functions up, then meets what a run on doubles can't finish:
  // the result of every mode is the interpreter's, steps included.
  const char16_t* const programs[] = {
      // Past 2^53, and an argument that is no number.
      u"fn big(n) {\n  if $n < 1 { return 3 }\n  return big($n - 1) * 1000\n}\n"
      u"for k in 0..70 { $t = big($k % 4) }\necho big(6)\necho big(3)\necho big('a')\n",
      // Deeper than the interpreter allows, then not so deep.
      u"fn down(n, acc) {\n  if $n <= 0 { return $acc }\n  return down($n - 1, $acc + $n)\n}\n"
      u"for k in 0..70 { $t = down($k, 0) }\necho down(900, 0)\n"
      u"try {\n  echo down(2000, 0)\n} catch Error as e {\n  echo $e.message\n}\n"
      u"echo down(10, 1)\n",
      // A callee replaced between calls, by a function and by something else.
      u"fn g(n) {\n  return $n + 1\n}\n"
      u"fn f(n) {\n  if $n < 1 { return 0 }\n  return f($n - 1) + g($n)\n}\n"
      u"for k in 0..70 { $t = f(3) }\necho f(4)\n$g = fn(n) => $n * 10\necho f(4)\n"
      u"fn g(n) {\n  echo \"g {$n}\"\n  return 2\n}\necho f(2)\n$g = 5\necho f(2)\n",
      // Closures made by one fn, each over its own scope and calling itself by its own name.
      u"fn make(k) {\n  fn h(n) {\n    if $n < 1 { return 0 }\n    return h($n - 1) + $n\n  }\n"
      u"  $t = 0\n  for i in 0..70 { $t += h($k) }\n  return $t\n}\n"
      u"echo make(3)\necho make(5)\n",
      // Remainders by zero and numbers that aren't whole.
      u"fn r(a, b) {\n  if $b == 0 { return $a % $b }\n  return $a % $b + r($a * 0.5, $b - 1)\n}\n"
      u"for k in 0..70 { $t = r($k, 3) }\necho r(7, 3)\necho r(-7.5, 2)\n",
      // Divisions: by zero (an error at the division), past 2^53, and whole and not.
      u"fn d(a, b) {\n  return $a / $b + $a ~/ $b\n}\n"
      u"for k in 0..70 { $t = d($k, 4) }\necho d(7, 2)\necho d(-7, 2)\necho d(9007199254740990, "
      u"0.25)\n"
      u"try {\n  echo d(1, 0)\n} catch Error as e {\n  echo $e.message\n}\n",
  };
  for (const char16_t* text : programs) {
    Loaded off(text, Compilation::Off);
    const std::string interpreted = off.Run();
    for (Compilation mode : {Compilation::Scopes, Compilation::Regions, Compilation::Full}) {
      Loaded loaded(text, mode);
      EXPECT_EQ(loaded.Run(), interpreted) << Syntax::Utf8::Encode(text);
      EXPECT_EQ(loaded.Steps(), off.Steps()) << Syntax::Utf8::Encode(text);
    }
  }
}

TEST(TreeTier, FirstStoresOfACallsResultGoWhereTheInterpreterPutsThem) {
  // The tree evaluates the call; the store finds an outer variable of the name, or declares.
  const char16_t* text =
      u"$seen = 0\nfn g(n) {\n  return $n * 2\n}\n"
      u"fn f(n) {\n  $seen = g($n)\n  $own = g($n) + 1\n  if $n > 98 { $late = g(1) }\n"
      u"  return $own + $seen\n}\n"
      u"$r = 0\nfor i in 0..100 { $r = f($i) }\necho \"{$r} {$seen}\"\n";
  // A variable of the top level made after many calls declared their local of its name: the
  // calls from then on store to it instead.
  const char16_t* later =
      u"fn f(n) {\n  $z = $n * 2\n  $m = {v: $z}\n  $m.w = 1\n  return $z + $m.w\n}\n"
      u"$r = 0\nfor i in 0..300 { $r += f($i) }\necho \"{$r}\"\n$z = 5\n"
      u"for i in 0..300 { $r += f($i) }\necho \"{$r} {$z}\"\n";
  const struct {
    const char16_t* Text;
    const char* Printed;
  } cases[] = {{text, "397 198\n"}, {later, "90000\n180000 598\n"}};
  for (const auto& c : cases) {
    Loaded off(c.Text, Compilation::Off);
    const std::string interpreted = off.Run();
    EXPECT_EQ(interpreted, c.Printed);
    for (Compilation mode : {Compilation::Scopes, Compilation::Regions, Compilation::Full}) {
      Loaded loaded(c.Text, mode);
      EXPECT_EQ(loaded.Run(), interpreted) << static_cast<int>(mode);
      EXPECT_EQ(loaded.Steps(), off.Steps()) << static_cast<int>(mode);
    }
  }
}

// Small random recursive functions of numbers: guards that return early, arithmetic and tests
// over the parameters, calls of themselves and of a second function, arguments that are
// sometimes texts or past 2^53. Run on doubles where they can, they must print and count what
// the interpreter prints and counts.
class NumberPrograms {
 public:
  explicit NumberPrograms(std::uint64_t seed) : state_(seed) {}

  std::u16string Next() {
    in_g_ = true;
    locals_ = 0;
    // Now and then an outer variable that a local's first store changes.
    std::string out = Pick(4) == 0 ? "$a = 7\n" : "";
    out += "fn g(n) {\n  if $n < 1 { return " + Simple(1) + " }\n  return g($n - 1)" + Operator() +
           Simple(1) + "\n}\n";
    in_g_ = false;
    out += "fn f(n, m) {\n  if $n < 1 { return " + Simple(0) + " }\n";
    calls_ = 0;
    for (int i = Pick(3); i > 0; --i) {
      const bool elif = Pick(2);
      if (!elif && Pick(3) == 0) {
        // Locals stored between the guards, the first one stored again now and then.
        const int local = locals_ < 2 ? locals_ : Pick(2);
        out += std::string(local ? "  $b = " : "  $a = ") + Value(0) + "\n";
        locals_ = std::max(locals_, local + 1);
      }
      out += std::string(elif ? "  elif " : "  if ") + Test(0) + " { return " + Value(0) + " }\n";
    }
    out += Pick(3) ? "  return " + Value(0) + "\n}\n" : "  else { return " + Value(0) + " }\n}\n";
    // A text for the second argument now and then.
    static const char* const kSeconds[] = {"1", "2", "-1", "0.5", "9007199254740991", "0", "\"t\""};
    out += std::string("$out = []\nfor i in 0..70 {\n  $out->push(f($i % 5 - 1, ") +
           kSeconds[Pick(7)] + "))\n}\necho $out->slice(55, 70)->join(\",\")\n";
    if (out[0] == '$') out += "echo $a\n";
    return Syntax::Utf8::Decode(out);
  }

 private:
  int Pick(int n) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((state_ >> 33) % static_cast<std::uint64_t>(n));
  }
  // A remainder now and then: one by zero ends the program.
  std::string Operator() {
    static const char* const kOperators[] = {" + ", " - ", " * ", " + ", " - ", " * ", " % "};
    return kOperators[Pick(7)];
  }
  std::string Operand() {
    static const char* const kOperands[] = {
        "$n", "1", "2", "3", "-1", "0.5", "4503599627370497", "9007199254740991", "0", "$m", "$m",
    };
    if (!in_g_ && locals_ > 0 && Pick(4) == 0) return Pick(locals_) ? "$b" : "$a";
    return kOperands[Pick(in_g_ ? 8 : 11)];
  }
  // Arithmetic without calls.
  std::string Simple(int depth) {
    if (depth > 1 || Pick(2) == 0) return Operand();
    if (Pick(6) == 0) return "-" + Simple(depth + 1);
    return "(" + Simple(depth + 1) + Operator() + Simple(depth + 1) + ")";
  }
  // Arithmetic with at most two calls a body, each on a smaller first argument.
  std::string Value(int depth) {
    if (calls_ < 2 && Pick(3) == 0) {
      ++calls_;
      switch (Pick(3)) {
        case 0:
          return "f($n - 1, " + Simple(1) + ")";
        case 1:
          return "f($n - 2, " + Simple(1) + ")";
        default:
          return "g($n - 1)";
      }
    }
    if (depth > 2 || Pick(3) == 0) return Operand();
    if (Pick(8) == 0) {
      return "(" + Test(2) + " ? " + Value(depth + 1) + " : " + Value(depth + 1) + ")";
    }
    return "(" + Value(depth + 1) + Operator() + Value(depth + 1) + ")";
  }
  std::string Test(int depth) {
    static const char* const kComparisons[] = {" < ", " > ", " <= ", " >= ", " == ", " != "};
    switch (depth > 1 ? 0 : Pick(5)) {
      case 1:
        return "(" + Test(depth + 1) + " and " + Test(depth + 1) + ")";
      case 2:
        return "(" + Test(depth + 1) + " or " + Test(depth + 1) + ")";
      case 3:
        return "not " + Test(depth + 1);
      default:
        return Value(depth + 1) + kComparisons[Pick(6)] + Simple(1);
    }
  }

  std::uint64_t state_;
  int calls_ = 0;
  // The locals f stored so far: $a, then $b.
  int locals_ = 0;
  bool in_g_ = false;
};

TEST(TreeTier, GeneratedNumberFunctionsPrintWhatTheInterpreterPrints) {
  NumberPrograms programs(20261219);
  int numbers = 0, errors = 0;
  for (int i = 0; i < 300; ++i) {
    const std::u16string text = programs.Next();
    Loaded off(text, Compilation::Off), full(text, Compilation::Full);
    const std::string interpreted = off.Run();
    EXPECT_EQ(full.Run(), interpreted) << Syntax::Utf8::Encode(text);
    EXPECT_EQ(full.Steps(), off.Steps()) << Syntax::Utf8::Encode(text);
    if (interpreted.find("error: ") != std::string::npos) ++errors;
    const TieredBlock* tiered = full.Tiered(u"f");
    if (tiered && tiered->Method() && tiered->Method()->Numbers()) ++numbers;
  }
  // Most bodies run on doubles, and some programs end in an error.
  EXPECT_GT(numbers, 200);
  EXPECT_GT(errors, 0);
  EXPECT_LT(errors, 300);
}

}  // namespace
}  // namespace Wendril::Core
