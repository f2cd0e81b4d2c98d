// The `Wendril.Test` package: the declaration elements that fill a test file's
// session (<test>, <describe>, <before_each>, <after_each>), the checks a test
// makes (<expect>, <expect_error>, @assert, @fail), captured output and script
// runs (<capture>, @run_script, @check_script) and the helpers of TestHelpers.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {
class ElementRun;
class CallContext;
}  // namespace Wendril::Core

namespace Wendril::Output {
class TextReader;
}

namespace Wendril::Testing {

class TestSession;

class TestPackage final : public Core::WendrilPackage {
 public:
  TestPackage();
  static std::unique_ptr<Core::WendrilPackage> Make() { return std::make_unique<TestPackage>(); }

  // The running file's session, or a located Syntax error outside a run or inside a test.
  static TestSession& Session(Core::ElementRun& run);
  // None: not skipped; empty: skipped without a reason; else the reason.
  static std::optional<std::u16string> SkipReason(Core::ElementRun& run);

  static Core::ElementResult Test(Core::ElementRun& run);
  static Core::ElementResult Describe(Core::ElementRun& run);
  static Core::ElementResult Hook(Core::ElementRun& run, bool before);

  static Core::ElementResult Expect(Core::ElementRun& run);
  static Core::ElementResult ExpectError(Core::ElementRun& run);
  static Core::Value Assert(Core::CallContext& context);
  static Core::Value Fail(Core::CallContext& context);
  static std::u16string ExplainFalse(Core::CallContext& context);

  static Core::ElementResult Capture(Core::ElementRun& run);
  static Core::Value RunScript(Core::CallContext& context);

  // A value as failure messages show it, cut at 300 characters.
  static std::u16string Show(const Core::Value& value);
  static std::u16string Article(std::u16string_view word);
  // CR LF read as LF, without the line feeds at the end.
  static std::u16string Tidy(std::u16string_view text);
  // Lines to read: none for null, one per item of a list, else the value's text unterminated.
  static std::unique_ptr<Output::TextReader> InputReader(const Core::Value& value);

 protected:
  void Register(Core::PackageBuilder& builder) override;

 private:
  static void RegisterDeclarations(Core::PackageBuilder& builder);
  static void RegisterChecks(Core::PackageBuilder& builder);
  static void RegisterScripts(Core::PackageBuilder& builder);
};

}  // namespace Wendril::Testing
