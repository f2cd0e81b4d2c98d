// The selection of a project run, through the whole test command: the record of the last run
// picks the tests a change can reach, --failed the failed ones, and --changed asks a real git
// repository made here.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Test/TestCommand.h"
#include "Wendril.Test/TestGraph.h"
#include "Wendril.Test/TestSelection.h"
#include "Wendril/ProgramPackages.h"

namespace Wendril::Testing {
namespace {

namespace fs = std::filesystem;
using Syntax::Utf8::Decode;
using Syntax::Utf8::Encode;

// Each test gets a project folder of its own, with three tests in two files: two that import
// lib/math.wendril and one that imports nothing. The folder also holds what one Run leaves for the
// next, so the order of the Run and Replace calls within a test is part of what it checks.
class SelectionTest : public ::testing::Test {
 protected:
  // The package factories go in before a test calls Run. CI is cleared because an inherited value
  // such as "1" makes the command run every test, and the checks for unchanged tests would then
  // fail.
  void SetUp() override {
    Core::PackageRegistry::InstallFactories(&ProgramPackages::All());
    ::unsetenv("CI");
    // The process id and the test's name keep the folders of different tests, and of test programs
    // running side by side, apart.
    root_ = fs::temp_directory_path() /
            ("wendril-selection-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an ended process with the same id would bring an old record along, and the
    // first Run would no longer be a first run.
    fs::remove_all(root_);
    fs::create_directories(root_ / "tests");
    fs::create_directories(root_ / "lib");
    Write("wendril.json", "{}\n");
    // Two functions in one file let a test change the body of one and check that the test calling
    // the other stays out of the run.
    Write("lib/math.wendril",
          "// helpers\nfn add(a, b) {\n  return $a + $b\n}\nfn mul(a, b) {\n  return $a * $b\n}\n");
    Write("tests/math.test.wendril",
          "import \"../lib/math.wendril\"\n"
          "test(name: 'adds') {\n  expect(@add(2, 3), equals: 5)\n}\n"
          "test(name: 'multiplies') {\n  expect(@mul(2, 3), equals: 6)\n}\n");
    // This file has no import, so an edit below lib has no path to it.
    Write("tests/alone.test.wendril", "test(name: 'stands alone') {\n  expect(1, equals: 1)\n}\n");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Binary mode keeps the line feeds as written. The stream is a temporary, so the file is flushed
  // and closed when the statement ends and the next Run sees the whole text. The parent folder
  // must already exist.
  void Write(const std::string& path, const std::string& text) {
    std::ofstream(root_ / path, std::ios::binary) << text;
  }
  // Changes the first occurrence only and writes the whole file back. The text in from must occur:
  // otherwise find gives npos and std::string::replace throws std::out_of_range, which ends the
  // test instead of letting it go on with an unedited file.
  void Replace(const std::string& path, const std::string& from, const std::string& to) {
    std::ifstream in(root_ / path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    s.replace(s.find(from), from.size(), to);
    Write(path, s);
  }
  // The arguments go to the shell as they stand, so a caller quotes them where needed. Output is
  // thrown away and the status of std::system comes back, with 0 for success.
  int Git(const std::string& arguments) {
    return std::system(
        ("git -C '" + root_.string() + "' " + arguments + " >/dev/null 2>&1").c_str());
  }

  // The command's output without its times.
  std::string Run(std::vector<std::u16string> arguments, int expected = 0) {
    Output::StringWriter out, error;
    // The command runs inside the test process, with root_ given as its folder, so the process's
    // own working directory needn't change.
    const int code = TestCommand::Run(arguments, out, error, {}, false, Decode(root_.string()));
    EXPECT_EQ(code, expected) << Encode(out.Text()) << Encode(error.Text());
    // Error text follows standard output in one string, so a check can look for a message without
    // knowing which of the two writers got it.
    std::string text = Encode(out.Text() + error.Text());
    // A time in parentheses goes together with the space before it: "adds (3 ms)" becomes "adds".
    // That lets the checks match a test's name right up to its line feed.
    text = std::regex_replace(text, std::regex(R"( \(\d+ ms\)| \(\d+\.\d\d s\))"), "");
    // A time without parentheses or a space before its unit, such as 1.05s, becomes a star.
    return std::regex_replace(text, std::regex(R"(\d+\.\d\ds)"), "*");
  }

  // Run works on this folder and Git uses it as the repository, so both see the same edits.
  fs::path root_;
};

TEST_F(SelectionTest, ReRunsOnlyWhatAChangeReaches) {
  // There is no record yet, so all three tests run.
  std::string first = Run({});
  EXPECT_NE(first.find("  Tests:    3 passed, 3 total"), std::string::npos) << first;
  std::string again = Run({});
  EXPECT_NE(again.find("3 unchanged since the last run, 3 total"), std::string::npos) << again;
  EXPECT_NE(again.find("Nothing the tests reach changed since the last run."), std::string::npos);

  // Swapping the operands changes the body of mul but not its result, so multiplies is selected
  // and still passes.
  Replace("lib/math.wendril", "$a * $b", "$b * $a");
  std::string one = Run({});
  // The blank line straight after multiplies shows that nothing else of this file was listed.
  EXPECT_NE(one.find("   PASS  tests/math.test.wendril\n  ✓ multiplies\n\n"), std::string::npos)
      << one;
  EXPECT_EQ(one.find("adds"), std::string::npos) << one;
  // The counts must add up: 1 passed and 2 unchanged make 3 tests, and of the 2 files only the one
  // without the import is left out whole.
  EXPECT_NE(one.find("  Tests:    1 passed, 2 unchanged since the last run, 3 total\n"
                     "  Files:    1 unchanged, 2 total\n"),
            std::string::npos)
      << one;

  // The rest of the file changed: the file whose top level loaded it runs in full.
  Replace("lib/math.wendril", "// helpers", "// maths helpers");
  std::string whole = Run({});
  EXPECT_NE(whole.find("  ✓ adds\n  ✓ multiplies\n"), std::string::npos) << whole;
  // tests/alone.test.wendril doesn't load the library, so even an edit outside its functions
  // leaves that test out.
  EXPECT_EQ(whole.find("stands alone"), std::string::npos) << whole;

  // A test's own body changed: that test alone.
  Replace("tests/alone.test.wendril", "equals: 1", "equals: 2 - 1");
  // 2 - 1 is still 1, so the test passes although its text changed. The run before this one has
  // already recorded the library's edit, which is why adds must not show up again.
  std::string body = Run({});
  EXPECT_NE(body.find("  ✓ stands alone\n"), std::string::npos) << body;
  EXPECT_EQ(body.find("adds"), std::string::npos) << body;
}

TEST_F(SelectionTest, ATestLeftOutWhileItsReachChangedRunsNextTime) {
  Run({});
  Replace("lib/math.wendril", "$a * $b", "$b * $a");
  // The filter runs another test; the record keeps multiplies, marked stale.
  std::string filtered = Run({u"--filter", u"alone"});
  EXPECT_NE(filtered.find("  ✓ stands alone\n"), std::string::npos) << filtered;
  // Nothing was edited since the filtered run. If that run had recorded the new library as seen by
  // multiplies, this one would find nothing to do and the change would never be tested.
  std::string next = Run({});
  EXPECT_NE(next.find("  ✓ multiplies\n"), std::string::npos) << next;
  // The filter left adds out as well, but the edit to mul doesn't reach it, so its earlier result
  // still counts.
  EXPECT_EQ(next.find("adds"), std::string::npos) << next;
}

TEST_F(SelectionTest, ReasonsRunEverything) {
  Run({});
  // No test imports this file, yet a new source file is reason enough for a full run.
  Write("lib/extra.wendril", "fn nothing() {\n  return 1\n}\n");
  std::string added = Run({});
  EXPECT_NE(added.find("  Running every test: lib/extra.wendril is new.\n\n"), std::string::npos)
      << added;
  // The file didn't exist before, and its creation is reported as a change. The run above has
  // recorded lib/extra.wendril by now, so the reason given is the settings file and not the new
  // source file.
  Write(".env.local", "A=1\n");
  std::string env = Run({});
  EXPECT_NE(env.find("  Running every test: .env.local changed.\n"), std::string::npos) << env;
  EXPECT_NE(env.find("3 passed, 3 total"), std::string::npos) << env;
}

TEST_F(SelectionTest, FailedRunsTheFailedTestsOnly) {
  // Without a record there are no failed tests to pick from, and the command runs all three
  // instead of none.
  std::string none = Run({u"--failed"});
  EXPECT_NE(none.find("3 passed, 3 total"), std::string::npos) << none;
  // mul(2, 3) gives 6, so expecting 7 makes exactly one test fail.
  Replace("tests/math.test.wendril", "equals: 6", "equals: 7");
  // A run with a failed test returns 1. It also records the failure that the next --failed run
  // goes by.
  Run({u"--all"}, 1);
  std::string failed = Run({u"--failed"}, 1);
  EXPECT_NE(failed.find("  ✗ multiplies\n"), std::string::npos) << failed;
  EXPECT_EQ(failed.find("adds"), std::string::npos) << failed;
  // The two tests left out count as passed last time, which is a different wording from the
  // unchanged ones of a plain run.
  EXPECT_NE(failed.find("1 failed, 2 not run (passed last time), 3 total"), std::string::npos)
      << failed;
}

TEST_F(SelectionTest, ChangedAsksGit) {
  ASSERT_EQ(Git("init -q"), 0);
  ASSERT_EQ(Git("add -A"), 0);
  // The name and address are given with -c, so the commit works on a machine where git has no
  // identity set up.
  ASSERT_EQ(Git("-c user.email=t@example.org -c user.name=t commit -qm start"), 0);
  // This run records what each test reaches. The --changed runs below need that to lead from a
  // changed function to its tests.
  Run({u"--all"});
  std::string nothing = Run({u"--changed"});
  EXPECT_NE(nothing.find("git shows no changes. Use --all to run every test."), std::string::npos)
      << nothing;

  // The edit is left uncommitted, so git reports it against the last commit. It touches add alone,
  // and multiplies must stay out.
  Replace("lib/math.wendril", "$a + $b", "$b + $a");
  std::string changed = Run({u"--changed"});
  EXPECT_NE(changed.find("  ✓ adds\n\n"), std::string::npos) << changed;
  EXPECT_EQ(changed.find("multiplies"), std::string::npos) << changed;
  EXPECT_NE(changed.find("1 passed, 2 not affected by the changes, 3 total"), std::string::npos)
      << changed;
  // With the edit committed, the next call has to name the commit before it to find the change.
  ASSERT_EQ(Git("-c user.email=t@example.org -c user.name=t commit -qam add"), 0);
  std::string since = Run({u"--changed", u"HEAD~1"});
  EXPECT_NE(since.find("  ✓ adds\n\n"), std::string::npos) << since;

  // A revision git can't find returns 2, apart from the 1 of a run with failed tests.
  std::string unknown = Run({u"--changed", u"nowhere"}, 2);
  EXPECT_NE(unknown.find("--changed needs git: git doesn't know nowhere"), std::string::npos)
      << unknown;
}

TEST_F(SelectionTest, CiRunsEverything) {
  Run({});
  ::setenv("CI", "false", 1);
  // The variable is set but reads false, so the selection still works as on a developer's machine.
  EXPECT_NE(Run({}).find("3 unchanged since the last run"), std::string::npos);
  ::setenv("CI", "1", 1);
  // Nothing changed since the last run, so the three passes come from CI alone.
  EXPECT_NE(Run({}).find("3 passed, 3 total"), std::string::npos);
  ::unsetenv("CI");
}

// An unusable record gives an empty result rather than an exception: another version, no version
// at all, or a comment, which JSON doesn't allow.
TEST(TestGraphTest, ReadsOnlyRecordsOfVersionOne) {
  EXPECT_FALSE(TestGraph::Parse(R"({"version": 2})"));
  EXPECT_FALSE(TestGraph::Parse(R"({"build": "x"})"));
  EXPECT_FALSE(TestGraph::Parse(R"({"version": 1, /* no comments */ })"));
  // Gaps and unknown words inside a record of the right version are tolerated. Outcomes are read
  // without regard to case, and an unknown or missing one counts as failed, so a damaged entry
  // can't pass for a success. A tests value that is an array gives no tests.
  auto graph = TestGraph::Parse(
      R"({"version": 1, "files": {"a.test.wendril": {"tests": {"t": {"outcome": "PASSED"},
          "u": {"outcome": "maybe"}, "v": {}}}, "b.test.wendril": {"tests": []}}})");
  ASSERT_TRUE(graph);
  EXPECT_EQ(graph->Build, u"");
  const auto& tests = graph->Files.at(u"a.test.wendril").Tests;
  EXPECT_EQ(tests.at(u"t").Outcome, TestOutcome::Passed);
  EXPECT_EQ(tests.at(u"u").Outcome, TestOutcome::Failed);
  EXPECT_EQ(tests.at(u"v").Outcome, TestOutcome::Failed);
  EXPECT_TRUE(graph->Files.at(u"b.test.wendril").Tests.empty());
  // A flag of the wrong type is not tolerated like the gaps above: text where true or false
  // belongs throws.
  EXPECT_THROW(TestGraph::Parse(R"({"version": 1, "files": {"a": {"error": "yes"}}})"),
               std::runtime_error);
}

// Ordinal order goes by character code, so B (0x42) comes before a (0x61), where an order that
// ignores case would put a first.
TEST(TestGraphTest, WritesKeysInOrdinalOrderAndOnlyTrueFlags) {
  TestGraph graph;
  graph.Files[u"a.test.wendril"].Tests[u"t"].Outcome = TestOutcome::Passed;
  graph.Files[u"B.test.wendril"].Stale = true;
  const std::u16string json = TestGraph::ToJson(graph);
  EXPECT_LT(json.find(u"B.test.wendril"), json.find(u"a.test.wendril"));
  // No entry has its error flag set, so the key must be absent and not written as false.
  EXPECT_EQ(json.find(u"\"error\""), std::u16string::npos);
  EXPECT_NE(json.find(u"\"stale\": true"), std::u16string::npos);
  // Reading the text back shows that Parse accepts what ToJson writes, with the version it asks
  // for.
  auto back = TestGraph::Parse(Encode(json));
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->Files.at(u"B.test.wendril").Stale);
  EXPECT_EQ(back->Files.at(u"a.test.wendril").Tests.at(u"t").Outcome, TestOutcome::Passed);
}

TEST(TestSelectionStaticTest, SettingsAndCi) {
  EXPECT_TRUE(TestSelection::IsSetting(u"wendril.json"));
  EXPECT_TRUE(TestSelection::IsSetting(u".env.local"));
  // The same kind of name below a folder is no setting: only the ones at the root count here.
  EXPECT_FALSE(TestSelection::IsSetting(u"config/.env"));
  // Stands in for the environment. A null pointer plays a variable that isn't set, which differs
  // from one set to empty text, although both answer no.
  auto ci = [](const char16_t* value) {
    return TestSelection::InCi([value](const std::u16string&) -> std::optional<std::u16string> {
      if (!value) return std::nullopt;
      return std::u16string(value);
    });
  };
  EXPECT_FALSE(ci(nullptr));
  EXPECT_FALSE(ci(u"FALSE"));
  EXPECT_FALSE(ci(u"0"));
  EXPECT_FALSE(ci(u""));
  EXPECT_TRUE(ci(u"true"));
  EXPECT_TRUE(ci(u"1"));
}

}  // namespace
}  // namespace Wendril::Testing
