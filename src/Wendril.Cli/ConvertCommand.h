// `wendril convert`: writes the other surface form of scripts, one file or
// whole folders at a time, and keeps the project pointing at the new files
// (imports, mentions in comments and strings, the project file's entry and
// include patterns). The dispatcher calls Run with the words after "convert".
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Output {
class TextWriter;
}

namespace Wendril::Cli {

struct ConvertCommand {
  // Paths compare ignoring case, as scripts are named on every platform.
  struct PathComparer {
    bool operator()(const std::u16string& a, const std::u16string& b) const;
  };
  using PathSet = std::set<std::u16string, PathComparer>;

  // 0 all done, 1 some file failed, 2 a wrong command line or project file.
  static int Run(const std::vector<std::u16string>& args, Output::TextWriter& out,
                 Output::TextWriter& error);
  static void PrintUsage(Output::TextWriter& writer);

  // The path written for an import of `file`'s script; imports that must
  // stay in the old form are added to `kept`.
  static std::u16string ImportPath(std::u16string_view file, std::u16string_view import,
                                   bool to_code, const PathSet& converting,
                                   std::vector<std::u16string>& kept);
  // The text with every mention of a converted script renamed.
  static std::u16string RenameMentions(std::u16string_view text, std::u16string_view file,
                                       bool to_code, const PathSet& converting,
                                       const std::vector<std::u16string>& folders);
  static void UpdateProjectFiles(const std::vector<std::u16string>& files,
                                 const PathSet& converting,
                                 const std::vector<std::u16string>& folders,
                                 Output::TextWriter& out);
  // Whether the path is the new file of a script being converted.
  static bool IsConverted(std::u16string_view path, const PathSet& converting);
};

}  // namespace Wendril::Cli
