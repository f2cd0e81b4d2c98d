// The one checker that `wendril check` and the language server share, so an
// editor shows for a file exactly what the command prints: which files a check
// of a folder covers, the analysis of one text with the project's lint
// settings, and one check cache per project.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Wendril.Check/CheckCache.h"
#include "Wendril.Syntax/Text/Diagnostic.h"

namespace Wendril::Core {
class IFileSystem;
class ProjectConfig;
}  // namespace Wendril::Core

namespace Wendril::Language {
class DocumentAnalysis;
namespace Catalog {
class LanguageCatalog;
}
}  // namespace Wendril::Language

namespace Wendril::Check {

class ProjectChecker {
 public:
  // A folder to the project that holds it, or null.
  using ProjectLookup = std::function<const Core::ProjectConfig*(const std::u16string& folder)>;

  // No file system: the disk; no catalogue: the default one. `fresh` starts
  // every project's cache empty instead of loading it.
  ProjectChecker(const Core::IFileSystem* files, const Language::Catalog::LanguageCatalog* catalog,
                 bool fresh);
  ProjectChecker(const ProjectChecker&) = delete;
  ProjectChecker& operator=(const ProjectChecker&) = delete;

  // The analysis with lint settings applied to its diagnostics; never cached.
  // An empty exclusion path means the analysed path.
  std::unique_ptr<Language::DocumentAnalysis> Analyze(std::u16string text,
                                                      std::optional<std::u16string> path,
                                                      const Core::ProjectConfig* config,
                                                      std::optional<int32_t> kind,
                                                      std::optional<std::u16string> exclusion);
  // One file's problems, through the project's cache when it has a project
  // file. `ignore_exclusion`: the user named the file.
  std::vector<Syntax::Diagnostic> Problems(const std::u16string& path, std::u16string_view text,
                                           const Core::ProjectConfig* config,
                                           bool ignore_exclusion);
  int32_t Reused() const;
  void Refresh();
  void Save();

  // The scripts and pages a check of the folder covers, in walk order.
  static std::vector<std::u16string> FilesIn(const std::u16string& root,
                                             const ProjectLookup& lookup,
                                             const Core::IFileSystem* files = nullptr);
  // Every file under the folder: depth first, the last-listed sub-folder first.
  static std::vector<std::u16string> AllFiles(const std::u16string& root,
                                              const Core::IFileSystem& files);
  // The project folders of an editor's workspace folder.
  static std::vector<std::u16string> ProjectsIn(const std::u16string& folder,
                                                const Core::IFileSystem* files, int depth);
  static bool IsSite(const std::u16string& folder, const Core::IFileSystem& files);
  static bool IsPageName(std::u16string_view path);
  static bool IsScriptName(std::u16string_view path);

 private:
  struct ProjectSettings {
    const Core::ProjectConfig* Config = nullptr;
    std::u16string Hash;
  };

  // The analysis of one text through `files` with the project's rules file,
  // before lint settings.
  std::unique_ptr<Language::DocumentAnalysis> AnalyseText(std::u16string text,
                                                          std::optional<std::u16string> path,
                                                          const Core::ProjectConfig* config,
                                                          std::optional<int32_t> kind,
                                                          const Core::IFileSystem& files) const;
  std::pair<CheckCache*, std::optional<std::u16string>> CacheFor(const Core::ProjectConfig* config);

  const Core::IFileSystem& files_;
  const Language::Catalog::LanguageCatalog* catalog_;
  bool fresh_;
  std::map<std::u16string, CheckCache> caches_;
  std::map<std::u16string, ProjectSettings> settings_;
};

}  // namespace Wendril::Check
