// Every example script the core package attaches to a command or method runs as written, and
// the agent notes land on their members.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

// Runs the example scripts attached to the core package's methods and commands, and checks help
// texts, result types and notes on chosen members. Core() installs the converter and the package
// factories before it fetches the shared package, then has that package attach its texts, so the
// tests go through it before they read Help, Example or Notes. RunExample wraps one example in a
// small script, runs it in an interpreter of its own and hands back the printed text, or a text
// that starts with "failed: ". The last test builds a second package, because the shared one
// already has its texts.
WendrilPackage& Core() {
  Syntax::ScriptConverter::Install();
  PackageRegistry::InstallFactories(&CorePackage::Factories());
  WendrilPackage& core = PackageRegistry::Shared().Core();
  core.EnsureTexts();
  return core;
}

// The example as an XML-form script: statements as they are, one expression echoed.
std::string RunExample(const std::u16string& example) {
  // An example that starts with < is taken as statements; anything else is one expression, so 1 +
  // 1 becomes <echo>{ 1 + 1 }</echo>. The empty check comes first because front() on an empty
  // string is undefined.
  const std::u16string body =
      !example.empty() && example.front() == u'<' ? example : u"<echo>{ " + example + u" }</echo>";
  auto host = WendrilHost::Text();
  Interpreter interpreter(host);
  try {
    interpreter.Run(
        interpreter.LoadText(u"<wendril>\n" + body + u"\n</wendril>\n", u"/t/example.wd.xml"));
  } catch (const WendrilException& error) {
    // The error is returned as text instead of thrown, so one broken example does not end the loop
    // over the rest. The callers rely on this exact prefix.
    return "failed: " + Syntax::Utf8::Encode(error.ToString());
  }
  return Syntax::Utf8::Encode(host->OutText());
}

TEST(CoreExamples, EveryExampleRuns) {
  WendrilPackage& core = Core();
  std::size_t examples = 0;
  for (const auto& method : core.Methods()) {
    if (method->Example.empty()) continue;
    ++examples;
    const std::string out = RunExample(method->Example);
    // rfind with position 0 can match only at the very start, so an example that prints "failed: "
    // later in its output still passes.
    EXPECT_EQ(out.rfind("failed: ", 0), std::string::npos)
        << Syntax::Utf8::Encode(method->Type + u"->" + method->Name) << ": " << out;
  }
  for (const auto& command : core.Commands()) {
    if (command->Example.empty()) continue;
    ++examples;
    const std::string out = RunExample(command->Example);
    EXPECT_EQ(out.rfind("failed: ", 0), std::string::npos)
        << Syntax::Utf8::Encode(u"@" + command->Name) << ": " << out;
  }
  // A floor on the count keeps the test from passing when no examples were attached and both loops
  // skipped everything.
  EXPECT_GE(examples, 150u);
}

// Every method and field carries a help text for hover and completion: the core families'
// from their table, the native types' members and the list filters from their registrations.
TEST(CoreExamples, EveryMethodHasAHelpText) {
  WendrilPackage& core = Core();
  // Names are gathered into one string, so a single failure lists every method that lacks a text.
  std::string missing;
  for (const auto& method : core.Methods()) {
    if (method->Help.empty())
      missing += Syntax::Utf8::Encode(method->Type + u"->" + method->Name) + " ";
  }
  EXPECT_EQ(missing, "");
  const MethodDefinition* push = core.FindOwnMethod(u"list", u"push");
  ASSERT_NE(push, nullptr);
  EXPECT_EQ(Syntax::Utf8::Encode(push->Help),
            "A new list with the given items added at the end; the list itself stays as it is.");
  const MethodDefinition* satisfies = core.FindOwnMethod(u"semver", u"satisfies");
  ASSERT_NE(satisfies, nullptr);
  EXPECT_EQ(Syntax::Utf8::Encode(satisfies->Result), "bool");
  EXPECT_EQ(Syntax::Utf8::Encode(satisfies->Help),
            "True when the version is in the range: ^1.2.0, ~1.2, >=1.0.0 <2.0.0, 1.x, or several "
            "joined with ||.");
}

TEST(CoreExamples, ExamplesShowWhatTheyPrint) {
  struct Case {
    const char16_t* Type;
    const char16_t* Name;
    const char* Printed;
  };
  // The outputs are compared whole, including the line break at the end, so a failing example
  // shows its error text in the mismatch.
  const Case cases[] = {
      {u"string", u"case", "order_total\n"},
      {u"string", u"wrap", "The quick brown\nfox jumps over\nthe lazy dog\n"},
      {u"list", u"rotate", "2, 3, 4, 1\n"},
      {u"set", u"difference", "tea\n"},
      {u"any", u"convert", "apple\n"},
  };
  WendrilPackage& core = Core();
  for (const Case& c : cases) {
    const MethodDefinition* method = core.FindOwnMethod(c.Type, c.Name);
    ASSERT_NE(method, nullptr) << Syntax::Utf8::Encode(c.Name);
    EXPECT_EQ(RunExample(method->Example), c.Printed) << Syntax::Utf8::Encode(c.Name);
  }
}

TEST(CoreExamples, NotesAttachToTheirMembers) {
  WendrilPackage& core = Core();
  const MethodDefinition* push = core.FindOwnMethod(u"list", u"push");
  ASSERT_NE(push, nullptr);
  ASSERT_TRUE(push->Notes.has_value());
  EXPECT_EQ(Syntax::Utf8::Encode(push->Notes->Pitfall),
            "Returns a new list and leaves the old one alone: write $items = $items->push($x).");
  const MethodDefinition* sort = core.FindOwnMethod(u"list", u"sort");
  // The pointer and its notes are tested together, and the assertion stops the test before either
  // is dereferenced.
  ASSERT_TRUE(sort && sort->Notes);
  EXPECT_EQ(Syntax::Utf8::Encode(sort->Notes->Prefer),
            "->sort(by: fn(p) => $p.age) to sort by a key.");
  const CommandDefinition* range = core.FindCommand(u"range");
  ASSERT_TRUE(range && range->Notes);
  EXPECT_FALSE(range->Notes->Pitfall.empty());
}

// A package attaches its help texts and examples when they are first asked for, not at start;
// threads asking at once all see them attached, once.
TEST(CoreExamples, TextsAttachWhenFirstAskedFor) {
  // Called for its installs; the package it returns is not used here.
  Core();
  auto fresh = CorePackage::Make();
  // Registration makes the members findable but leaves their texts empty, which the next checks
  // depend on.
  fresh->EnsureRegistered();
  const MethodDefinition* push = fresh->FindOwnMethod(u"list", u"push");
  ASSERT_NE(push, nullptr);
  EXPECT_TRUE(push->Help.empty());
  EXPECT_TRUE(fresh->FindOwnMethod(u"list", u"rotate")->Example.empty());
  // Sized before the threads start, so each thread writes to its own element and the vector never
  // reallocates under them.
  std::vector<std::string> seen(4);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // The index is captured by value because the loop goes on changing it; the rest is by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, i] {
      fresh->EnsureTexts();
      // push was looked up before the texts were attached, so they have to be filled into that
      // same definition; replacing it would leave this pointer stale.
      seen[i] = Syntax::Utf8::Encode(push->Help);
    });
  }
  for (std::thread& t : threads) t.join();
  for (const std::string& help : seen) {
    EXPECT_EQ(help,
              "A new list with the given items added at the end; the list itself stays as it is.");
  }
  EXPECT_FALSE(fresh->FindOwnMethod(u"list", u"rotate")->Example.empty());
}

}  // namespace
}  // namespace Wendril::Core
