// The selection's answer about one test file: which of its tests run, or that
// none does because nothing they reached changed.
#pragma once

#include <functional>
#include <string>

namespace Wendril::Testing {

struct TestCase;

struct TestFilePlan {
  // A test runs only when this holds for it; none runs every test.
  std::function<bool(const TestCase&)> ShouldRun;
  bool Unchanged = false;

  static TestFilePlan Everything() { return {}; }
};

// What the runner asks of the selection: a plan per file, and how many tests the last run's
// record holds for a file it leaves out.
class TestPlanner {
 public:
  virtual ~TestPlanner() = default;
  virtual TestFilePlan PlanFor(const std::u16string& path) = 0;
  virtual int RecordedTests(const std::u16string& path) const = 0;
};

}  // namespace Wendril::Testing
