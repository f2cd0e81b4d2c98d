// Finds the test files the command's paths name, and runs one test file at a
// time: its top level once on its own thread and interpreter, to collect the
// declarations, then every declared test with its hooks, its own output
// capture and its own time limit.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Wendril.Core/Cancellation.h"
#include "Wendril.Test/TestResult.h"

namespace Wendril::Core {
class PackageRegistry;
class ProjectConfig;
class WendrilException;
}  // namespace Wendril::Core

namespace Wendril::Testing {

class TestPlanner;

struct TestRunSettings {
  std::optional<std::u16string> Filter;
  std::optional<std::u16string> Root;
  Core::PackageRegistry* Registry = nullptr;
  // The selection, when the run is in a project: it plans each file and traces reaches.
  TestPlanner* Selection = nullptr;
  std::optional<double> Timeout;
  Core::CancellationToken Cancellation;
};

// Raised when the run's cancellation (the first Ctrl+C) stopped it.
struct TestRunStopped {};

class TestRunner {
 public:
  using OnResult = std::function<void(const TestResult&)>;

  static std::vector<std::u16string> Discover(const std::vector<std::u16string>& paths,
                                              std::vector<std::u16string>* missing);
  static std::vector<std::u16string> Walk(const std::u16string& folder,
                                          const Core::ProjectConfig* project);
  static std::shared_ptr<const Core::ProjectConfig> TryLoadProject(const std::u16string& folder);
  static TestFileResult RunFile(const std::u16string& path, const TestRunSettings* settings,
                                const OnResult& on_result);

  // A path relative to the root with forward slashes, or the full path outside it.
  static std::optional<std::u16string> Display(const std::optional<std::u16string>& path,
                                               const std::optional<std::u16string>& root);
  static std::u16string TimedOutMessage(double seconds, std::u16string_view subject, bool code);
};

}  // namespace Wendril::Testing
