// The record of the last test run in a project, `.wendril/cache/tests.json`:
// what each test and each test file's top level reached (files and the
// declarations in them), the hashes of those parts after the run, each test's
// own hash and outcome. The selection reads it to run only what a change can
// affect, and builds the next one after the run.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Test/TestResult.h"

namespace Wendril::Testing {

// Path (relative to the project root, forward slashes) → the parts reached there.
using TestReach = std::map<std::u16string, std::vector<std::u16string>>;

struct TestRecord {
  std::u16string Hash;
  TestReach Reached;
  TestOutcome Outcome = TestOutcome::Failed;
  bool Stale = false;
};

struct TestFileRecord {
  std::vector<std::u16string> TestHashes;
  TestReach Reached;
  std::map<std::u16string, TestRecord> Tests;
  bool Error = false;
  bool Stale = false;
};

struct TestGraph {
  std::u16string Build = CurrentBuild();
  std::map<std::u16string, std::u16string> Settings;
  std::vector<std::u16string> Scripts;
  std::map<std::u16string, std::map<std::u16string, std::u16string>> Fingerprints;
  std::map<std::u16string, TestFileRecord> Files;

  static std::u16string CurrentBuild();
  static std::u16string PathFor(const std::u16string& root);
  static std::optional<TestGraph> Load(const std::u16string& root);
  // None when the text is no record of version 1; throws std::runtime_error for a value of the
  // wrong kind.
  static std::optional<TestGraph> Parse(std::string_view utf8);
  // Failures are swallowed: the next run finds the older record, or none.
  static void Save(const TestGraph& graph, const std::u16string& root);
  static std::u16string ToJson(const TestGraph& graph);
};

}  // namespace Wendril::Testing
