// `wendril check`: checks scripts and pages without running them and prints
// their problems as text lines or one JSON document, optionally after the
// always-safe fixes; `--print-config` prints the effective lint and format
// settings instead. Every analysis goes through one ProjectChecker.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Values/JsonWriter.h"
#include "Wendril.Syntax/Text/Diagnostic.h"

namespace Wendril::Output {
class TextWriter;
}

namespace Wendril::Core {
class ProjectConfig;
}

namespace Wendril::Syntax {
class SourceText;
}

namespace Wendril::Check {

struct CheckCommand {
  // Parsed project files by the project file's path, each parsed (and its
  // messages printed) once per run.
  using Projects = std::map<std::u16string, std::shared_ptr<const Core::ProjectConfig>>;

  // One reported problem, written out when the document is assembled.
  struct JsonProblem {
    std::u16string File;
    std::shared_ptr<const Syntax::SourceText> Source;
    Syntax::Diagnostic Diagnostic;
    std::u16string Label;
  };
  struct JsonReport {
    std::vector<JsonProblem> Problems;
    int32_t Files = 0;
  };

  // 0 no errors, 1 errors (or warnings counted as errors), 2 a wrong command
  // line, path or project file, or nothing to check.
  static int Run(const std::vector<std::u16string>& paths, Output::TextWriter& writer,
                 bool warnings_as_errors, bool json, bool fix, bool all);
  // Throws ProjectConfigException for a project file that is not valid JSON.
  static const Core::ProjectConfig* ConfigFor(const std::u16string& path, Projects& projects,
                                              Output::TextWriter& writer);

  // The settings printout (0, or 2 for a missing path or a broken project file).
  static int PrintConfig(const std::optional<std::u16string>& path, Output::TextWriter& writer);
  static std::u16string DescribeConfig(const Core::ProjectConfig& config);

  // A problem object; `label` is "error", "warning", "info" or "hint".
  static void ProblemJson(Core::JsonWriter& json, std::u16string_view file,
                          const Syntax::SourceText& source, const Syntax::Diagnostic& diagnostic,
                          std::u16string_view label);
  static void FileChangesJson(Core::JsonWriter& json,
                              const std::vector<Syntax::FileChange>& changes);
  // The document of a finished loop (exit 0 or 1), or of an exit-2 ending.
  static std::string ReportDocument(const JsonReport& report);
  static std::string ErrorDocument(std::u16string_view printed);

  // The path as listed, without a leading "./", backslashes as slashes.
  static std::u16string DisplayPath(std::u16string_view path, bool slashes);
};

}  // namespace Wendril::Check
