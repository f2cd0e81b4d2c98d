// What a test file's top level declares: its groups with their hooks, and its
// tests in declaration order. The runner makes one session per file and keeps
// it on the file's host; the declaration elements fill it, the runner reads it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Interpreter/Scope.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"

namespace Wendril::Core {
class Module;
struct ElementPlan;
}  // namespace Wendril::Core

namespace Wendril::Testing {

// A <before_each> or <after_each>: its children are the hook's body.
struct TestHook {
  const Core::ElementPlan* Element = nullptr;
  Core::Module* Module = nullptr;
};

struct TestGroup {
  std::optional<std::u16string> Name;
  TestGroup* Parent = nullptr;
  // None: not skipped; empty: skipped without a reason.
  std::optional<std::u16string> SkipReason;
  std::vector<TestHook> BeforeEach;
  std::vector<TestHook> AfterEach;
  bool Only = false;

  // The groups from the root down to this one.
  std::vector<const TestGroup*> Chain() const;
};

struct TestCase {
  std::u16string Name;
  std::vector<std::u16string> Groups;
  std::optional<std::u16string> SkipReason;
  const Core::ElementPlan* Element = nullptr;
  // The scope the <test> ran in: a loop's iteration keeps its variables.
  Core::ScopeRef Scope;
  Core::Module* Module = nullptr;
  TestGroup* Group = nullptr;
  std::int32_t Line = 0;
  bool Only = false;
  std::optional<double> Timeout;

  std::u16string FullName() const;
};

class TestSession final : public Core::HostItem {
 public:
  TestSession();

  TestGroup& Root() { return *groups_.front(); }
  TestGroup* Current = nullptr;
  std::vector<TestCase> Tests;
  const TestCase* Running = nullptr;

  // A new group kept alive by the session.
  TestGroup& AddGroup(std::optional<std::u16string> name, TestGroup* parent);

  static std::shared_ptr<TestSession> Of(const Core::WendrilHost& host);
  static void Attach(Core::WendrilHost& host, std::shared_ptr<TestSession> session);

  // Group and test names joined into a full name.
  static std::u16string Join(const std::vector<std::u16string>& groups, std::u16string_view name);

 private:
  std::vector<std::unique_ptr<TestGroup>> groups_;
};

}  // namespace Wendril::Testing
