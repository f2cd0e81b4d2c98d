// A script's top level as a compiled body: which block it becomes in each
// mode, that its loops reach the tree and the fast loops, that its own names
// stay visible by name, and that it stops on the step the interpreter stops on.
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Compiler/FastBlocks.h"
#include "Wendril.Core/Runtime/Compiler/FastLoop.h"
#include "Wendril.Core/Runtime/Compiler/TreeTier.h"
#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/DebugStack.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

// Writes down where each statement it is shown stands.
class Watcher final : public Runtime::Debugging::IScriptDebugger {
 public:
  void Statement(Interpreter&, Runtime::Debugging::DebugStack& stack) override {
    const auto [row, column] = stack.Top()->Position();
    Lines.push_back(std::to_string(row) + "." + std::to_string(column));
  }
  void Thrown(Interpreter&, Runtime::Debugging::DebugStack&, const WendrilException&) override {}
  std::vector<std::string> Lines;
};

class Loaded {
 public:
  Loaded(const std::u16string& text, Compilation mode,
         std::optional<std::int64_t> steps = std::nullopt,
         std::shared_ptr<Runtime::Debugging::IScriptDebugger> debugger = nullptr) {
    Syntax::ScriptConverter::Install();
    PackageRegistry::InstallFactories(&CorePackage::Factories());
    FastBlocks::Install();
    InterpreterOptions options;
    options.Mode = mode;
    options.MaxSteps = steps;
    options.Debugger = std::move(debugger);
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

  // What the script's top level was compiled into; null when nothing was.
  const CompiledBlock* Script() const {
    const void* entry = module_->RootPlan->Children.Compiled.Entries[3].load();
    if (!entry || entry == BodyCompilers::NotCompiled()) return nullptr;
    return static_cast<const CompiledBlock*>(entry);
  }

  Value Top(std::u16string_view name) const {
    Value value;
    module_->TopScope->TryGet(Names::Intern(name), value);
    return value;
  }

 private:
  std::shared_ptr<WendrilHost> host_;
  std::unique_ptr<Interpreter> interpreter_;
  Module* module_ = nullptr;
};

const char16_t* kCounting =
    u"fn twice(n) {\n  return $n * 2\n}\n$s = 0\n$i = 0\nwhile $i < 50 {\n"
    u"  $s += twice($i) % 7\n  $i += 1\n}\necho \"{$s} {$i}\"\n";

TEST(ScriptBody, BecomesARegionInTheRegionModes) {
  struct Case {
    Compilation Mode;
    const char* Kind;
    bool Tree;
  };
  const Case cases[] = {
      {Compilation::Full, "tiered", true},
      {Compilation::Regions, "region", false},
      {Compilation::Scopes, "scope", false},
      {Compilation::Off, "none", false},
  };
  for (const Case& c : cases) {
    Loaded loaded(kCounting, c.Mode);
    EXPECT_EQ(loaded.Run(), "147 50\n") << c.Kind;
    const CompiledBlock* block = loaded.Script();
    EXPECT_STREQ(FastBlocks::KindOf(block), c.Kind);
    const auto* tiered = dynamic_cast<const TieredBlock*>(block);
    EXPECT_EQ(tiered && tiered->Method(), c.Tree) << c.Kind;
  }
}

TEST(ScriptBody, TopLevelLoopsRunFast) {
  struct Program {
    const char* Name;
    const char16_t* Text;
    const char* Output;
  };
  const Program programs[] = {
      {"a while over top-level numbers",
       u"$s = 0\n$i = 0\nwhile $i < 1000 {\n  $s += $i % 3\n  $i += 1\n}\necho $s\n", "999\n"},
      // The store inside the loop changes the top-level variable, so the
      // loop's first mention of it may read it.
      {"a for storing a top-level name it reads",
       u"$x = 42\nfor _ in 0..100 {\n  $x = ($x * 16807) % 2147483647\n}\necho $x\n",
       "959010049\n"},
  };
  struct Case {
    Compilation Mode;
    bool Fast;
  };
  // A scope block has no slots for the loop to keep its locals beside.
  const Case cases[] = {{Compilation::Full, true},
                        {Compilation::Regions, true},
                        {Compilation::Scopes, false},
                        {Compilation::Off, false}};
  for (const Program& p : programs) {
    for (const Case& c : cases) {
      const std::int64_t before = FastLoops::Counted().Entries;
      Loaded loaded(p.Text, c.Mode);
      EXPECT_EQ(loaded.Run(), p.Output) << p.Name << " " << static_cast<int>(c.Mode);
      const bool fast = FastLoops::Counted().Entries > before;
      EXPECT_EQ(fast, c.Fast && !BodyCompilers::NoLoops())
          << p.Name << " " << static_cast<int>(c.Mode);
    }
  }
}

TEST(ScriptBody, KeepsItsNamesInTheTopScope) {
  struct Case {
    const char* Name;
    const char16_t* Text;
    const char* Output;
    const char16_t* Variable;
    const char* Value;
  };
  const Case cases[] = {
      {"a function changes a top-level name while a loop runs",
       u"fn add(n) {\n  $total += $n\n}\n$total = 0\nfor i in 0..4 {\n  @add($i)\n}\n"
       u"echo $total\n",
       "6\n", u"total", "6"},
      {"a function reads a name given after it was hoisted",
       u"fn late() {\n  return $later ?? \"unset\"\n}\necho late()\n$later = 5\necho late()\n",
       "unset\n5\n", u"later", "5"},
      {"a name first given inside a loop's body stays in the turn",
       u"for i in 0..2 {\n  $inner = $i\n}\n$outer = $inner ?? \"gone\"\necho $outer\n", "gone\n",
       u"inner", ""},
      // Once a thread runs, the loop after the spawn keeps to the locked scope.
      {"a spawned thread stores into a top-level name",
       u"fn work(n) {\n  $doubled = $n * 2\n}\n$doubled = 0\nspawn(fn: @work, args: [5])\n"
       u"$s = 0\nfor i in 0..100 {\n  $s += $i\n}\necho $s\n",
       "4950\n", u"doubled", "10"},
      {"elements the region can't plan run over the top scope",
       u"$n = 0\ntry {\n  $n = 1\n  throw \"x\"\n} catch err {\n  $n += 10\n}\necho $n\n", "11\n",
       u"n", "11"},
  };
  for (const Case& c : cases) {
    for (Compilation mode :
         {Compilation::Full, Compilation::Regions, Compilation::Scopes, Compilation::Off}) {
      Loaded loaded(c.Text, mode);
      EXPECT_EQ(loaded.Run(), c.Output) << c.Name << " " << static_cast<int>(mode);
      const Value value = loaded.Top(c.Variable);
      EXPECT_EQ(value.IsNull() ? std::string() : Syntax::Utf8::Encode(Values::ToStr(value)),
                c.Value)
          << c.Name << " " << static_cast<int>(mode);
    }
  }
}

// A debugger is shown every statement of the top level, so it stays with
// the interpreter.
TEST(ScriptBody, ADebuggerSeesEveryTopLevelStatement) {
  auto watcher = std::make_shared<Watcher>();
  Loaded loaded(u"fn f(n) {\n  return $n\n}\n$x = f(1)\nfor i in 0..2 {\n  $x += $i\n}\necho $x\n",
                Compilation::Full, std::nullopt, watcher);
  EXPECT_EQ(loaded.Run(), "2\n");
  EXPECT_EQ(loaded.Script(), nullptr);
  const std::vector<std::string> top = {"4.1", "5.1", "8.1"};
  std::vector<std::string> seen;
  for (const std::string& line : watcher->Lines) {
    if (line == "4.1" || line == "5.1" || line == "8.1") seen.push_back(line);
  }
  EXPECT_EQ(seen, top);
}

// Nothing runs compiled while a debugger is attached, so it stops on every
// statement of hot functions and of their loops as the interpreter would.
TEST(ScriptBody, ADebuggerSeesEveryStatementOfHotBodies) {
  const char16_t* script =
      u"fn f(n) {\n  $t = 0\n  for i in 0..$n {\n    $t += $i\n  }\n  return $t\n}\n"
      u"$s = 0\nfor k in 0..80 {\n  $s += f(3)\n}\necho $s\n";
  auto interpreted = std::make_shared<Watcher>();
  Loaded plain(script, Compilation::Off, std::nullopt, interpreted);
  EXPECT_EQ(plain.Run(), "240\n");
  for (Compilation mode : {Compilation::Scopes, Compilation::Regions, Compilation::Full}) {
    auto watcher = std::make_shared<Watcher>();
    Loaded loaded(script, mode, std::nullopt, watcher);
    EXPECT_EQ(loaded.Run(), "240\n");
    EXPECT_EQ(watcher->Lines, interpreted->Lines);
  }
}

// A compiled top level counts the interpreter's steps: under every step
// limit each mode stops at the same place.
TEST(ScriptBody, StopsAtTheSameStepAsTheInterpreter) {
  struct Case {
    const char* Name;
    const char16_t* Text;
  };
  const Case cases[] = {
      {"while", u"$s = 0\n$i = 0\nwhile $i < 40 {\n  $s += $i\n  $i += 1\n  echo $s\n}\n"},
      {"for with a block",
       u"$s = 0\nfor i in 0..30 {\n  if $i % 2 == 0 {\n    $s += $i\n  } else {\n    $s -= 1\n  }\n"
       u"  echo $s\n}\n"},
      {"nested",
       u"$t = 0\nfor i in 0..6 {\n  $j = 0\n  while $j < $i {\n    $t += $j\n"
       u"    $j += 1\n  }\n  echo $t\n}\n"},
      {"a fast loop storing top-level names",
       u"$x = 42\n$xs = []\nfor _ in 0..30 {\n  $x = ($x * 16807) % 2147483647\n"
       u"  $xs = $xs->push(\"w{$x % 10}\")\n  echo $xs->count()\n}\n"},
      // Hoisted functions are the interpreter's before the body runs.
      {"with a function",
       u"fn half(n) {\n  return $n / 2\n}\n$s = 0\nfor i in 0..30 {\n  $s += half($i)\n"
       u"  echo $s\n}\n"},
      {"with an element planned no further",
       u"$s = 0\nfor i in 0..30 {\n  try {\n    $s += $i\n  } catch err {\n  }\n  echo $s\n}\n"},
  };
  for (const Case& c : cases) {
    for (std::int64_t steps = 20; steps <= 420; steps += 23) {
      const std::string interpreted = Loaded(c.Text, Compilation::Off, steps).Run();
      for (Compilation mode : {Compilation::Scopes, Compilation::Regions, Compilation::Full}) {
        EXPECT_EQ(Loaded(c.Text, mode, steps).Run(), interpreted)
            << c.Name << " " << steps << " " << static_cast<int>(mode);
      }
    }
  }
}

}  // namespace
}  // namespace Wendril::Core
