// Region planning: which function bodies become regions, which fall back
// to scope blocks or the interpreter, where each variable gets its slot,
// and that compiled bodies print what interpreted ones print.
#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Compiler/FastBlocks.h"
#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

class Loaded {
 public:
  explicit Loaded(const char16_t* text, Compilation mode = Compilation::Regions) {
    Syntax::ScriptConverter::Install();
    PackageRegistry::InstallFactories(&CorePackage::Factories());
    FastBlocks::Install();
    InterpreterOptions options;
    options.Mode = mode;
    host_ = WendrilHost::Text();
    interpreter_ = std::make_unique<Interpreter>(host_, nullptr, std::move(options));
    module_ = &interpreter_->LoadText(text, std::u16string(u"/t/a.wendril"));
    blocks_ = std::make_unique<FastBlocks>(*interpreter_, *module_);
  }

  const FunctionShape& Function(std::u16string_view name) const {
    for (const ElementPlan* element : module_->RootPlan->Children) {
      if (element->IsFunction && Names::Text(element->VariableName) == name) {
        return *static_cast<const FunctionShape*>(element->Prepared.get());
      }
    }
    throw std::logic_error("no such function");
  }

  // What a function body becomes: "call" when a plain call binds its
  // parameters into slots, else what the body becomes with the parameters
  // in a scope.
  std::string Kind(std::u16string_view name) {
    const FunctionShape& shape = Function(name);
    if (blocks_->GetFunction(shape)) return "call";
    const CompiledBlock* block = blocks_->Get(*shape.Body, true);
    return block ? FastBlocks::KindOf(block) : "interpreted";
  }

  std::string Run() {
    interpreter_->Run(*module_);
    return Syntax::Utf8::Encode(host_->OutText() + host_->ErrorText());
  }

  FastBlocks& Blocks() { return *blocks_; }
  // The compiler the interpreter made for the module while it ran.
  const FastBlocks* Used() const {
    return dynamic_cast<const FastBlocks*>(module_->Compiler.load());
  }

 private:
  std::shared_ptr<WendrilHost> host_;
  std::unique_ptr<Interpreter> interpreter_;
  Module* module_ = nullptr;
  std::unique_ptr<FastBlocks> blocks_;
};

struct KindCase {
  const char* Name;
  const char16_t* Text;
  const char* Kind;
};

TEST(RegionPlan, DecidesWhatEachBodyBecomes) {
  const KindCase cases[] = {
      {"locals and a loop", u"fn f(n) {\n  $t = 0\n  for i in 0..$n { $t += $i }\n  return $t\n}",
       "call"},
      {"an echo reads a snapshot", u"fn f(n) {\n  $m = $n\n  echo \"{$m}\"\n}", "call"},
      {"a function declared in the body", u"fn f() {\n  fn g() { return 1 }\n  return g()\n}",
       "interpreted"},
      {"a function declared in a nested block",
       u"fn f() {\n  if true {\n    fn g() { return 1 }\n  }\n}", "scope"},
      {"a typed declaration", u"fn f() {\n  $x: int = 1\n  return $x\n}", "scope"},
      {"a try whose clauses only read",
       u"fn f() {\n  try {\n    return 1\n  } catch e {\n    return 2\n  }\n}", "call"},
      {"a try whose clause assigns",
       u"fn f() {\n  $k = 0\n  try {\n    $k = 1\n  } catch e {\n    $k = 2\n  }\n  return $k\n}",
       "call"},
      {"a try with finally",
       u"fn f() {\n  try {\n    return 1\n  } finally {\n    echo \"done\"\n  }\n}", "call"},
      {"a catch clause holding what no region plans",
       u"fn f() {\n  try {\n    return 1\n  } catch e {\n    fn g() { return 2 }\n  }\n}", "scope"},
      {"a match and a guard",
       u"fn f(n) {\n  guard $n > 0 else {\n    throw \"no\"\n  }\n  match $n {\n    1 => { return "
       u"1 }\n"
       u"    _ => { return $it }\n  }\n}",
       "call"},
      {"a lambda reading a name given a value once",
       u"fn f(n) {\n  $k = $n * 2\n  return [1, 2]->map(fn(v) => $v + $k)\n}", "call"},
      {"a lambda reading a name given a value twice",
       u"fn f(n) {\n  $k = 1\n  $k = 2\n  return [1]->map(fn(v) => $v + $k)\n}", "scope"},
      // The parameter stays in the call's scope, which the lambda reads.
      {"a lambda reading a parameter that changes",
       u"fn f(n) {\n  $n = 3\n  return [1]->map(fn(v) => $v + $n)\n}", "region"},
      {"a lambda reading a name declared after it",
       u"fn f() {\n  $g = fn() => $later\n  $later = 1\n  return $g()\n}", "scope"},
      // A block body reads what its statements' expressions read; a store through a captured
      // map changes the map, not the variable, and a name of its own is no region variable.
      {"a block lambda storing through a map it captured",
       u"fn f(n) {\n  $m = {n: $n}\n  $g = fn(k) {\n    $t = $m.n + $k\n    $m.n = $t\n"
       u"    return $m.n\n  }\n  return $g\n}",
       "call"},
      {"a block lambda giving a variable of the body a value",
       u"fn f(n) {\n  $m = $n\n  $g = fn(k) {\n    $m = $k\n  }\n  return $g\n}", "scope"},
      {"a block lambda with a loop",
       u"fn f(n) {\n  $m = $n\n  $g = fn(k) {\n    for i in 0..$k {\n      echo $m\n    }\n"
       u"  }\n  return $g\n}",
       "scope"},
  };
  for (const KindCase& c : cases) {
    Loaded loaded(c.Text);
    EXPECT_EQ(loaded.Kind(u"f"), c.Kind) << c.Name;
  }
}

TEST(RegionPlan, ModesLimitWhatIsCompiled) {
  const char16_t* text = u"fn f(n) {\n  $t = $n\n  return $t\n}";
  EXPECT_EQ(Loaded(text, Compilation::Regions).Kind(u"f"), "call");
  EXPECT_EQ(Loaded(text, Compilation::Scopes).Kind(u"f"), "scope");
  EXPECT_EQ(Loaded(text, Compilation::Off).Kind(u"f"), "interpreted");
}

TEST(RegionPlan, GivesSlotsAtTheLevelOfTheirDeclaration) {
  Loaded loaded(
      u"fn f(a) {\n"
      u"  $b = 1\n"
      u"  if $a > 0 {\n    $c = 2\n  } else {\n    $c = 3\n  }\n"
      u"  for x in [1] {\n    $d = $x\n    echo $loop.index\n  }\n"
      u"  for y in [1] {\n    $b = $y\n  }\n"
      u"}");
  const FunctionShape& shape = loaded.Function(u"f");
  Region region;
  Lex root(region, nullptr);
  ASSERT_TRUE(loaded.Blocks().Declare(*shape.Body, root, &shape));
  const auto name = [](const char16_t* text) { return Names::Intern(text); };
  const StatementList& body = *shape.Body;
  ASSERT_EQ(body.size(), 5u);
  Lex* then = root.Child(*body[1]);
  Lex* otherwise = root.Child(*body[2]);
  Lex* loop = root.Child(*body[3]);
  Lex* plain_loop = root.Child(*body[4]);
  ASSERT_TRUE(then && otherwise && loop && plain_loop);
  // Parameters first, then each name in the order the walk meets it; a
  // for's own names come before its body's.
  EXPECT_EQ(root.Own(name(u"a")), 0);
  EXPECT_EQ(root.Own(name(u"b")), 1);
  EXPECT_EQ(then->Own(name(u"c")), 2);
  EXPECT_EQ(otherwise->Own(name(u"c")), 3);
  EXPECT_EQ(root.Own(name(u"c")), -1);
  EXPECT_EQ(loop->Own(name(u"x")), 4);
  EXPECT_EQ(loop->Own(name(u"loop")), 5);
  EXPECT_EQ(loop->Own(name(u"d")), 6);
  // A loop that never reads $loop gets no slot for it; a name assigned in a
  // nested block has a slot there too, tried before the outer one.
  EXPECT_EQ(plain_loop->Own(name(u"loop")), -1);
  EXPECT_EQ(plain_loop->Own(name(u"y")), 7);
  EXPECT_EQ(plain_loop->Candidates(name(u"b")), (std::vector<std::int32_t>{8, 1}));
  EXPECT_EQ(region.NextSlot, 9);
  EXPECT_EQ(region.Assignments[name(u"c")], 2);
}

TEST(RegionPlan, CompiledBodiesPrintWhatInterpretedOnesPrint) {
  const char16_t* text =
      u"fn makers() {\n"
      u"  $fs = []\n"
      u"  for i in [1, 2, 3] {\n"
      u"    $j = $i * 10\n"
      u"    $fs = $fs->push(fn() => $i + $j)\n"
      u"  }\n"
      u"  $out = []\n"
      u"  for f in $fs {\n"
      u"    $out = $out->push(f())\n"
      u"  }\n"
      u"  $fs = []\n"
      u"  return $out->join(' ')\n"
      u"}\n"
      u"fn fib(n) {\n  if $n < 2 { return $n }\n  return fib($n - 1) + fib($n - 2)\n}\n"
      u"fn fresh() {\n"
      u"  $seen = []\n"
      u"  for i in 0..3 {\n"
      u"    $seen = $seen->push($k ?? 'unset')\n"
      u"    $k = $i\n"
      u"  }\n"
      u"  return $seen\n"
      u"}\n"
      u"echo makers()\n"
      u"echo fib(15)\n"
      u"echo fresh()->join(' ')\n";
  const std::string expected = "11 22 33\n610\nunset unset unset\n";
  for (Compilation mode : {Compilation::Regions, Compilation::Scopes, Compilation::Off}) {
    Loaded loaded(text, mode);
    EXPECT_EQ(loaded.Run(), expected) << static_cast<int>(mode);
  }
}

// Lists put together for one run (the body of a try, say) are never
// compiled, so the cache holds as much after a thousand turns as after ten.
TEST(RegionPlan, CachesOnlyWhatTheModuleHolds) {
  auto compiled_after = [](int turns) {
    const std::u16string text =
        u"fn f(n) {\n  $m = 0\n  try {\n    $m = $n + 1\n  } catch e {\n    $m = -1\n  }\n"
        u"  return $m\n}\n"
        u"$t = 0\nfor i in 0.." +
        Syntax::Utf8::Decode(std::to_string(turns)) + u" {\n  $t += f($i)\n}\necho $t\n";
    Loaded loaded(text.c_str());
    loaded.Run();
    return loaded.Used() ? loaded.Used()->Size() : 0;
  };
  const std::size_t few = compiled_after(10);
  EXPECT_GT(few, 0u);
  EXPECT_EQ(compiled_after(1000), few);
}

}  // namespace
}  // namespace Wendril::Core
