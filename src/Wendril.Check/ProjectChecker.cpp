/*
 * Turns the text of a script or page into diagnostics, and a folder into the list of files to
 * check. Problems asks CacheFor for the cache of the config's root, and AnalyseText runs when that
 * cache calls back, reading through the file system the cache hands in. Lint settings are applied
 * last, outside the cache. The caches and the config hashes live in two maps keyed by project
 * root, so Refresh, Save and Reused cover just the projects that Problems has met so far.
 */
#include "Wendril.Check/ProjectChecker.h"

#include <algorithm>
#include <array>
#include <deque>

#include "Wendril.Check/CheckCommand.h"
#include "Wendril.Core/Host/HostServices.h"
#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Interpreter/SourceFingerprint.h"
#include "Wendril.Core/Runtime/Interpreter/TimingNames.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Rules/DocumentRules.h"
#include "Wendril.Language/Rules/LintRules.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Check {

using Core::ProjectConfig;
using Language::LintRules;
using Syntax::Diagnostic;

namespace {

// One of these is enough for IsSite, which accepts each as a file or as a folder.
constexpr std::array<std::u16string_view, 4> kSiteMarkers = {u"_components", u"_layouts",
                                                             u"_layout.html", u"wendril.json"};

// Adds a slash only where one is missing: "/" and "a" give "/a", "src" and "a" give "src/a". An
// empty folder gives the bare name.
std::u16string Join(std::u16string_view folder, std::u16string_view name) {
  std::u16string path(folder);
  if (!path.empty() && path.back() != u'/') path += u'/';
  return path.append(name);
}

std::u16string_view LastComponent(std::u16string_view path) {
  size_t slash = path.find_last_of(u'/');
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// "/x/a.md" gives "/x", "/a.md" gives "/" and "a.md" gives ".". Applied again, "/" and "." give
// themselves, which is how the climb in ProjectsIn comes to an end.
std::u16string FolderOf(std::u16string_view full) {
  size_t slash = full.find_last_of(u'/');
  if (slash == std::u16string_view::npos) return u".";
  if (slash == 0) return u"/";
  return std::u16string(full.substr(0, slash));
}

// The path under the root, split at slashes; the whole path when it is not under it.
std::vector<std::u16string_view> Segments(std::u16string_view path, std::u16string_view root) {
  if (path.starts_with(root) && path.size() > root.size()) {
    path.remove_prefix(root.size());
    while (!path.empty() && path.front() == u'/') path.remove_prefix(1);
  }
  // With root "/s", the path "/s/a/b.md" gives "a" and "b.md". The segments are views into the
  // caller's string, which must outlive them unchanged.
  std::vector<std::u16string_view> segments;
  while (true) {
    size_t slash = path.find(u'/');
    segments.push_back(path.substr(0, slash));
    if (slash == std::u16string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return segments;
}

}  // namespace

// The file system is held by reference, so one passed in must outlive the checker.
ProjectChecker::ProjectChecker(const Core::IFileSystem* files,
                               const Language::Catalog::LanguageCatalog* catalog, bool fresh)
    : files_(files ? *files : Core::HostServices::Files()), catalog_(catalog), fresh_(fresh) {}

bool ProjectChecker::IsPageName(std::u16string_view path) {
  return Syntax::TextCase::EndsWithAscii(path, u".html") ||
         Syntax::TextCase::EndsWithAscii(path, u".md");
}

bool ProjectChecker::IsScriptName(std::u16string_view path) {
  return Syntax::TextCase::EndsWithAscii(path, u".wendril") ||
         Syntax::TextCase::EndsWithAscii(path, u".wd.xml");
}

bool ProjectChecker::IsSite(const std::u16string& folder, const Core::IFileSystem& files) {
  return std::any_of(kSiteMarkers.begin(), kSiteMarkers.end(), [&](std::u16string_view marker) {
    std::u16string path = Join(folder, marker);
    return files.DirectoryExists(path) || files.FileExists(path);
  });
}

std::unique_ptr<Language::DocumentAnalysis> ProjectChecker::AnalyseText(
    std::u16string text, std::optional<std::u16string> path, const ProjectConfig* config,
    std::optional<int32_t> kind, const Core::IFileSystem& files) const {
  // Read through the same file system, so the cache sees the rules file too.
  std::optional<std::u16string> folder;
  if (config) folder = config->Root;
  auto rules = Language::DocumentRules::ForProject(folder, &files);
  // A rules file gets its own analysis and is not itself checked against the project's rules. This
  // test comes before path is moved into either analysis.
  if (Language::DocumentRules::IsRuleFile(path)) {
    return Language::DocumentRules::Analyze(std::move(text), std::move(path));
  }
  auto analysis =
      Language::Analyzer::Analyze(std::move(text), std::move(path), &files, catalog_, kind, true);
  if (rules) rules->Check(*analysis);
  return analysis;
}

std::unique_ptr<Language::DocumentAnalysis> ProjectChecker::Analyze(
    std::u16string text, std::optional<std::u16string> path, const ProjectConfig* config,
    std::optional<int32_t> kind, std::optional<std::u16string> exclusion) {
  // path is copied here, not moved, because an empty exclusion takes its value below. If there is
  // no path either, the exclusion ends up as none.
  auto analysis = AnalyseText(std::move(text), path, config, kind, files_);
  if (exclusion && exclusion->empty()) exclusion = path;
  std::optional<std::u16string_view> excluded;
  if (exclusion) excluded = *exclusion;
  LintRules::Apply(analysis->Diagnostics, config, excluded);
  return analysis;
}

// The returned pointer stays valid while other projects are added, since a std::map does not move
// its entries. A config without a project file gets no cache and no hash.
std::pair<CheckCache*, std::optional<std::u16string>> ProjectChecker::CacheFor(
    const ProjectConfig* config) {
  if (!config || !config->Path) return {nullptr, std::nullopt};
  const std::u16string& key = config->Root;
  auto cache = caches_.find(key);
  // fresh_ counts only the first time a root is seen; later calls get the cache already in the
  // map.
  if (cache == caches_.end()) {
    cache =
        caches_.emplace(key, fresh_ ? CheckCache(&files_) : CheckCache::Load(key, &files_)).first;
  }
  auto settings = settings_.find(key);
  // The hash is kept while the root comes with the same config object, so the settings are not
  // described again for each file. Another object for the same root replaces the pair.
  if (settings == settings_.end() || settings->second.Config != config) {
    ProjectSettings pair{config,
                         Core::SourceFingerprint::Hash(CheckCommand::DescribeConfig(*config))};
    settings = settings_.insert_or_assign(key, std::move(pair)).first;
  }
  return {&cache->second, settings->second.Hash};
}

std::vector<Diagnostic> ProjectChecker::Problems(const std::u16string& path,
                                                 std::u16string_view text,
                                                 const ProjectConfig* config,
                                                 bool ignore_exclusion) {
  auto [cache, hash] = CacheFor(config);
  std::vector<Diagnostic> diagnostics;
  {
    // The block ends the life of the first timing object before the lint one is made, so the two
    // phases do not overlap.
    auto timing = Core::TimingNames::Phase(u"analyse", path);
    if (cache) {
      // The analysis must read through the files argument, not files_, or the cache would not see
      // what the result depends on.
      diagnostics = cache->Check(path, text, hash, [&](const Core::IFileSystem& files) {
        return AnalyseText(std::u16string(text), path, config, std::nullopt, files)->Diagnostics;
      });
    } else {
      diagnostics =
          AnalyseText(std::u16string(text), path, config, std::nullopt, files_)->Diagnostics;
    }
  }
  auto timing = Core::TimingNames::Phase(u"lint", path);
  // Exclusion is settled after the cache step, so ignore_exclusion has no bearing on what the
  // cache is asked or stores.
  std::optional<std::u16string_view> excluded;
  if (!ignore_exclusion) excluded = path;
  LintRules::Apply(diagnostics, config, excluded);
  return diagnostics;
}

int32_t ProjectChecker::Reused() const {
  int32_t total = 0;
  for (const auto& [folder, cache] : caches_) total += cache.Reused();
  return total;
}

void ProjectChecker::Refresh() {
  for (auto& [folder, cache] : caches_) cache.Refresh();
}

// The key is the root that CacheFor loads from. A cache that fresh_ started empty is saved the
// same way.
void ProjectChecker::Save() {
  for (const auto& [folder, cache] : caches_) cache.Save(folder);
}

std::vector<std::u16string> ProjectChecker::AllFiles(const std::u16string& root,
                                                     const Core::IFileSystem& files) {
  std::vector<std::u16string> found;
  std::vector<std::u16string> stack{root};
  while (!stack.empty()) {
    std::u16string folder = std::move(stack.back());
    stack.pop_back();
    for (auto& file : files.ListFiles(folder)) found.push_back(std::move(file));
    for (auto& sub : files.ListDirectories(folder)) stack.push_back(std::move(sub));
  }
  return found;
}

std::vector<std::u16string> ProjectChecker::FilesIn(const std::u16string& root,
                                                    const ProjectLookup& lookup,
                                                    const Core::IFileSystem* files) {
  const Core::IFileSystem& disk = files ? *files : Core::HostServices::Files();
  // Asked once, for the root alone: markers in a subfolder do not make its pages count.
  const bool site = IsSite(root, disk);
  std::map<std::u16string, const ProjectConfig*> projects;
  std::vector<std::u16string> covered;
  for (auto& file : AllFiles(root, disk)) {
    std::u16string full = ProjectConfig::FullPath(file);
    std::u16string folder = FolderOf(full);
    auto project = projects.find(folder);
    // The lookup runs once for each folder, and a null answer is stored as well, so folders
    // without a project are not looked up again for every file.
    if (project == projects.end()) project = projects.emplace(folder, lookup(folder)).first;
    if (const ProjectConfig* config = project->second) {
      // Included means matched by lint.include and not by lint.exclude.
      if (config->IsIncluded(full)) covered.push_back(std::move(file));
      continue;
    }
    // Only the part under the root is searched, so a root that itself lies inside a _templates
    // folder is still covered.
    auto segments = Segments(file, root);
    if (std::find(segments.begin(), segments.end(), u"_templates") != segments.end()) continue;
    // Outside a project, scripts always count but pages only in a site: notes.md in a plain folder
    // is left out. The segments point into file, so they must not be used after this move.
    if (IsScriptName(file) || (site && IsPageName(file))) covered.push_back(std::move(file));
  }
  return covered;
}

std::vector<std::u16string> ProjectChecker::ProjectsIn(const std::u16string& folder,
                                                       const Core::IFileSystem* files, int depth) {
  const Core::IFileSystem& disk = files ? *files : Core::HostServices::Files();
  // Climbs first: the nearest folder at or above the start that holds wendril.json is the whole
  // answer, and nothing below is searched.
  for (std::u16string up = folder; !up.empty();) {
    if (disk.FileExists(Join(up, u"wendril.json"))) return {up};
    std::u16string parent = FolderOf(up);
    if (parent == up || up == u".") break;
    up = parent;
  }
  std::vector<std::u16string> found;
  std::vector<std::u16string> level{folder};
  // Goes down one level per round: depth 1 looks at the direct subfolders, depth 0 at none. A
  // folder found to be a project is not searched further.
  for (int d = 0; d < depth && !level.empty(); ++d) {
    std::vector<std::u16string> next;
    for (const auto& parent : level) {
      auto subs = disk.ListDirectories(parent);
      // Sorting within each parent makes the result independent of the order in which the file
      // system lists folders.
      std::sort(subs.begin(), subs.end());
      for (auto& sub : subs) {
        std::u16string_view name = LastComponent(sub);
        if (name.starts_with(u'.') || name == u"bin" || name == u"obj" || name == u"node_modules") {
          continue;
        }
        if (disk.FileExists(Join(sub, u"wendril.json"))) {
          found.push_back(std::move(sub));
        } else {
          next.push_back(std::move(sub));
        }
      }
    }
    level = std::move(next);
  }
  return found;
}

}  // namespace Wendril::Check
