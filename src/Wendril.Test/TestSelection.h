// Which tests of a run must run: from the record of the last run and the
// project as it is now (every test; those a change since the last run can
// affect; those that failed; those git's changes can affect). Plans each test
// file for the runner and builds the next record from the run's results.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Wendril.Core/Runtime/Interpreter/SourceFingerprint.h"
#include "Wendril.Test/GitChanges.h"
#include "Wendril.Test/TestFilePlan.h"
#include "Wendril.Test/TestGraph.h"

namespace Wendril::Testing {

enum class TestSelectionMode { All = 0, Affected = 1, Failed = 2, Changed = 3 };

class TestSelection final : public TestPlanner {
 public:
  using Lookup = std::function<std::optional<std::u16string>(const std::u16string&)>;

  TestSelection(std::u16string root, std::optional<TestGraph> graph, TestSelectionMode mode,
                const std::optional<GitChanges::Changes>& changes);

  std::u16string Root;
  std::optional<TestGraph> Graph;
  TestSelectionMode Mode;
  std::optional<std::u16string> Reason;
  std::map<std::u16string, std::u16string> Settings;
  std::vector<std::u16string> Scripts;
  // Path → the changed parts, or none when the whole file changed.
  std::map<std::u16string, std::optional<std::set<std::u16string>>> Changes;
  std::map<std::u16string, std::set<std::u16string>> BaseTestHashes;

  bool Selective() const { return Mode != TestSelectionMode::All && !Reason; }
  const std::vector<std::u16string>& ChangedFiles() const { return changed_files_; }

  TestFilePlan PlanFor(const std::u16string& path) override;
  int RecordedTests(const std::u16string& path) const override;
  TestGraph Update(const std::vector<TestFileResult>& results);

  bool Changed(const TestReach& reach);
  bool InChanges(const TestReach& reach) const;
  bool NeedsRun(const TestRecord& test);
  std::optional<std::u16string> ChangedSetting(const TestGraph& graph) const;
  void CompareWith(const GitChanges::Changes& changes);
  TestReach Parts(const Core::DependencySet* set) const;
  const std::optional<Core::SourceFingerprint>& Current(const std::u16string& relative);
  std::u16string Relative(const std::u16string& path) const;
  std::u16string Absolute(const std::u16string& relative) const;

  static std::map<std::u16string, std::u16string> SettingsFingerprints(const std::u16string& root);
  static std::vector<std::u16string> ProjectScripts(const std::u16string& root);
  static bool IsSetting(const std::u16string& path);
  static bool InCi(const Lookup& lookup = {});

 private:
  std::vector<std::u16string> changed_files_;
  std::map<std::u16string, std::optional<Core::SourceFingerprint>> fingerprints_;
};

}  // namespace Wendril::Testing
