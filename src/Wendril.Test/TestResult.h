// What the runner hands back for a test file: one TestResult per reported
// test and one TestFileResult per file. The command prints them, the
// selection builds the next record from them.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Interpreter/DependencySet.h"

namespace Wendril::Testing {

enum class TestOutcome { Passed = 0, Failed = 1, Skipped = 2 };

struct TestResult {
  std::u16string File;
  std::u16string Name;
  std::vector<std::u16string> Groups;
  std::u16string FullName;
  TestOutcome Outcome = TestOutcome::Passed;
  std::optional<std::u16string> Message;
  std::optional<std::u16string> ErrorType;
  std::optional<std::u16string> Location;
  std::u16string Output;
  std::shared_ptr<Core::DependencySet> Dependencies;
  std::int32_t Line = 0;
  std::chrono::nanoseconds Duration{0};
};

struct TestFileResult {
  std::u16string Path;
  std::u16string Display;
  std::vector<TestResult> Tests;
  std::optional<std::u16string> Error;
  std::u16string Output;
  std::shared_ptr<Core::DependencySet> Dependencies;
  // (full name, test hash), one per declared test, when a selection is in use.
  std::optional<std::vector<std::pair<std::u16string, std::u16string>>> TestHashes;
  std::int32_t UnchangedTests = 0;
  bool Unchanged = false;
  std::chrono::nanoseconds Duration{0};

  bool Failed() const {
    if (Error) return true;
    for (const TestResult& test : Tests) {
      if (test.Outcome == TestOutcome::Failed) return true;
    }
    return false;
  }
};

}  // namespace Wendril::Testing
