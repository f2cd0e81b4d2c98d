// The call stack a debugger sees: frames pushed for block-bodied script
// functions only, innermost first, and the statement each frame is at.
#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/DebugStack.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Runtime::Debugging {
namespace {

using Core::Interpreter;
using Core::Value;

// Records what a debugger is told while a script runs and compares it, line by line, with the
// expected call stacks. Steps runs a script with a Recorder as its debugger and returns the
// recorded lines: one for each statement, plus one for each reported error. The last test leaves
// the interpreter's debugger out and drives a DebugStack by hand, to check which values get a
// frame and how frames are entered and left.
std::string U8(std::u16string_view text) { return Syntax::Utf8::Encode(text); }

// Writes down the frames at every statement and the errors it is told of.
class Recorder final : public IScriptDebugger {
 public:
  void Statement(Interpreter&, DebugStack& stack) override {
    std::string line;
    for (const FramePtr& frame : stack.Frames()) {
      const auto [row, column] = frame->Position();
      // A frame is written as name@depth:row.column and frames are joined innermost first, so
      // "outer@1:6.3 < steps.wendril@0:9.1" is a statement at row 6, column 3 of outer, called
      // from row 9 of the script.
      line += (line.empty() ? "" : " < ") + U8(frame->Name) + "@" + std::to_string(frame->Depth) +
              ":" + std::to_string(row) + "." + std::to_string(column);
    }
    Lines.push_back(line);
  }
  void Thrown(Interpreter&, DebugStack& stack, const Core::WendrilException& error) override {
    // The frame count shows whether the failing function is still on the stack when the error is
    // reported.
    Lines.push_back("thrown " + U8(error.Message()) + " with " + std::to_string(stack.Count()) +
                    " frames");
  }
  std::vector<std::string> Lines;
};

// Runs the text in a new interpreter and returns what was recorded. A script error ends the run
// but is swallowed, so the lines up to that point still come back.
std::vector<std::string> Steps(const char16_t* text,
                               Core::Compilation mode = Core::Compilation::Full) {
  Syntax::ScriptConverter::Install();
  Core::PackageRegistry::InstallFactories(&Core::CorePackage::Factories());
  auto recorder = std::make_shared<Recorder>();
  Core::InterpreterOptions options;
  // The recorder is shared with the interpreter, so its lines can still be read after the run.
  options.Debugger = recorder;
  options.Mode = mode;
  Interpreter interpreter(Core::WendrilHost::Text(), nullptr, options);
  try {
    interpreter.Run(interpreter.LoadText(text, std::u16string(u"/t/steps.wendril")));
  } catch (const Core::WendrilException&) {
  }
  return recorder->Lines;
}

TEST(DebugStackTest, FramesFollowBlockBodiedCalls) {
  const std::vector<std::string> lines = Steps(
      u"fn inner() {\n  echo 1\n}\nfn short() => 2\nfn outer() {\n  @inner()\n}\n"
      u"$x = @short()\n@outer()\n");
  // Declaring the functions adds no line, and neither does the call of short, whose body is an
  // expression: row 8 appears once, with no frame above it.
  const std::vector<std::string> expected = {
      "steps.wendril@0:8.1",
      "steps.wendril@0:9.1",
      "outer@1:6.3 < steps.wendril@0:9.1",
      "inner@2:2.3 < outer@1:6.3 < steps.wendril@0:9.1",
  };
  EXPECT_EQ(lines, expected);
  // With compiling off, calls take the interpreter's own plain path: the frames are the same.
  EXPECT_EQ(Steps(u"fn inner() {\n  echo 1\n}\nfn short() => 2\nfn outer() {\n  @inner()\n}\n"
                  u"$x = @short()\n@outer()\n",
                  Core::Compilation::Off),
            expected);
}

TEST(DebugStackTest, ABlockLambdaGivenToAListMethodGetsAFrame) {
  const std::vector<std::string> lines =
      Steps(u"$xs = [1, 2]->map(fn(x) {\n  return $x * 2\n})\n$ys = [3]->map(fn(x) => $x)\n");
  // The block lambda runs once for each of the two items and gets a frame named fn; the arrow
  // lambda on row 4 gets none.
  const std::vector<std::string> expected = {
      "steps.wendril@0:1.1",
      "fn@1:2.3 < steps.wendril@0:1.1",
      "fn@1:2.3 < steps.wendril@0:1.1",
      "steps.wendril@0:4.1",
  };
  EXPECT_EQ(lines, expected);
}

TEST(DebugStackTest, AFailingCallLeavesItsFrameAndIsReportedOnce) {
  const std::vector<std::string> lines =
      Steps(u"fn fail() {\n  throw \"no\"\n}\ntry {\n  @fail()\n} catch err {\n  echo 2\n}\n");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2], "fail@1:2.3 < steps.wendril@0:5.3");
  // The error is reported while fail's frame is still there, hence 2 frames, and not again as it
  // passes out to the try. The catch body on row 7 then runs with the script's frame alone.
  EXPECT_EQ(lines[3], "thrown no with 2 frames");
  EXPECT_EQ(lines[4], "steps.wendril@0:7.3");
}

TEST(DebugStackTest, EnterPushesOnlyScriptFunctionsWithStatements) {
  Syntax::ScriptConverter::Install();
  Core::PackageRegistry::InstallFactories(&Core::CorePackage::Factories());
  Interpreter interpreter(Core::WendrilHost::Text());
  Core::Module& module = interpreter.LoadText(u"fn block() {\n  echo 1\n}\nfn short() => 2\n",
                                              std::u16string(u"/t/enter.wendril"));
  // The module has to run first, since that is what puts block and short into its top scope.
  interpreter.Run(module);
  Value block, short_one;
  ASSERT_TRUE(module.TopScope->TryGet(Core::Names::Intern(u"block"), block));
  ASSERT_TRUE(module.TopScope->TryGet(Core::Names::Intern(u"short"), short_one));

  DebugStack stack(module);
  // A new stack already holds the module's frame, named after the file and at position 0, 0 until
  // a statement is reached.
  EXPECT_EQ(stack.Count(), 1u);
  EXPECT_EQ(U8(stack.Top()->Name), "enter.wendril");
  EXPECT_EQ(stack.Top()->Position(), std::make_pair(0, 0));
  // Enter answers null and pushes nothing for a function with an expression body and for a value
  // that is no function, so a caller must be ready for null.
  EXPECT_EQ(stack.Enter(short_one), nullptr);
  EXPECT_EQ(stack.Enter(Value::Number(1)), nullptr);
  const FramePtr first = stack.Enter(block);
  // Entering the same function again, as recursion does, makes a separate frame one level deeper.
  const FramePtr second = stack.Enter(block);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->Depth, 1);
  EXPECT_EQ(second->Depth, 2);
  EXPECT_EQ(stack.Frames().front(), second);
  stack.Leave(second);
  // Leaving a frame that is already gone must not pop another one: the module's frame and first
  // remain, so the count stays 2.
  stack.Leave(second);
  EXPECT_EQ(stack.Count(), 2u);
  EXPECT_EQ(stack.Top(), first);
}

}  // namespace
}  // namespace Wendril::Runtime::Debugging
