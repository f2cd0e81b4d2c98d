// `wendril test`: reads the options, sets the test environment, runs the
// chosen test files one after another through the runner and reports them on
// the console (and as JUnit XML with --junit). Keeps no state between calls.
#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Cancellation.h"
#include "Wendril.Test/TestResult.h"

namespace Wendril::Output {
class TextWriter;
class CliStyle;
}  // namespace Wendril::Output

namespace Wendril::Testing {

struct TestCommand {
  static int Run(const std::vector<std::u16string>& arguments, Output::TextWriter& out,
                 Output::TextWriter& error, const Core::CancellationToken& token,
                 std::optional<bool> colour, std::optional<std::u16string> folder);
  static std::optional<std::u16string> TestEnvironment(const std::vector<std::u16string>& arguments,
                                                       const std::u16string& folder);
  static int RunTests(const std::vector<std::u16string>& arguments, Output::TextWriter& out,
                      Output::TextWriter& error, const Core::CancellationToken& token,
                      std::optional<bool> colour, const std::u16string& folder);
  static int Fail(Output::TextWriter& error, const std::exception_ptr& failure);
  static int Fail(Output::TextWriter& error, std::u16string_view message);
  static bool IgnoredByWatch(std::u16string_view relative);
  // Re-runs after each settled burst of changes under the root, until Ctrl+C (TestWatch.cpp).
  static int Watch(const std::u16string& root, Output::TextWriter& out, std::optional<bool> colour,
                   const Core::CancellationToken& token, const std::function<int()>& rerun);

  // The report's lines (TestReport.cpp).
  static void PrintResult(Output::TextWriter& writer, const Output::CliStyle& style,
                          const TestResult& result);
  static std::u16string FormatDuration(std::chrono::nanoseconds duration);
  static std::u16string Indent(std::optional<std::u16string_view> text, int spaces);
  static std::u16string FirstLine(std::u16string_view text);
  static std::optional<std::u16string> Clean(std::optional<std::u16string_view> text);
  // Throws std::filesystem::filesystem_error when the file can't be written.
  static void WriteJUnit(const std::u16string& path, const std::vector<TestFileResult>& files,
                         std::chrono::nanoseconds elapsed);
};

}  // namespace Wendril::Testing
