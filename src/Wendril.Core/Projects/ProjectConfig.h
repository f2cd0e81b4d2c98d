// One read of a project file `wendril.json`: every settings record with its
// defaults, the standards applied, the warnings and errors found. Commands
// find the file with Find, read it with Parse (or take Default for a folder
// without one) and only read the object afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Projects/AppSettings.h"
#include "Wendril.Core/Projects/CaseMap.h"
#include "Wendril.Core/Projects/FormatSettings.h"
#include "Wendril.Core/Projects/HttpSettings.h"
#include "Wendril.Core/Projects/LibraryDependency.h"
#include "Wendril.Core/Projects/LintSettings.h"
#include "Wendril.Core/Projects/ProjectConfigException.h"
#include "Wendril.Core/Projects/ProjectTimeZone.h"
#include "Wendril.Core/Projects/QueueSettings.h"
#include "Wendril.Core/Projects/ServeSettings.h"
#include "Wendril.Core/Projects/TestSettings.h"
#include "Wendril.Core/Runtime/Services/ConfigOptions.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

// A JSON document and one of its values; defined in ProjectJson.h, the one
// header that includes RapidJSON (included by this folder's .cpp files only).
struct JsonDocument;
struct JsonElement;

struct AppliedStandard {
  std::u16string Label;
  std::optional<std::u16string> Name;
  std::optional<std::u16string> Description;
  // Null for a built-in standard.
  std::optional<std::u16string> Path;
  std::vector<std::u16string> Extends;
};

class ProjectConfig {
 public:
  using FileExists = std::function<bool(const std::u16string&)>;
  // Throws (any std::exception) when the file can't be read.
  using ReadText = std::function<std::u16string(const std::u16string&)>;
  using ListPaths = std::function<std::vector<std::u16string>(const std::u16string&)>;

  std::optional<std::u16string> Path;
  std::u16string Root;
  std::optional<std::u16string> Name;
  std::optional<std::u16string> Release;
  std::u16string TimeZoneName = u"Europe/London";
  ProjectTimeZone TimeZone = DefaultZone();
  bool Strict = false;
  std::optional<bool> Jit;
  std::vector<std::u16string> Packages;
  std::optional<std::vector<std::u16string>> Extensions;
  std::optional<std::vector<std::u16string>> Natives;
  std::vector<std::u16string> Standards{u"wendril:recommended"};
  ServeSettings Serve;
  HttpSettings Http;
  QueueSettings Queue;
  FormatSettings Format;
  TestSettings Test;
  LintSettings Lint;
  AppSettings App;
  MakeSettings Make;
  CaseMap<std::u16string> Paths;
  std::vector<std::u16string> AgentsMerge;
  // Built-in type name to the script map of its default rules.
  std::vector<std::pair<std::u16string, Value>> Types;
  std::optional<LibraryManifest> Library;
  std::optional<std::u16string> LibraryFolder;
  CaseMap<LibraryDependency> Libraries;
  std::vector<std::u16string> Warnings;
  std::vector<std::u16string> Errors;
  std::vector<AppliedStandard> AppliedStandards;
  std::vector<std::u16string> StandardFiles;
  CaseMap<std::u16string> SettingSources;
  std::u16string SourceLabel = u"wendril.json";
  bool ReadingStandard = false;
  bool HttpViewsSet = false;

  // -- Finding and reading -------------------------------------------------

  // The nearest wendril.json at or above the path, or null. A wendril.json
  // owned by a user other than the current one or root ends the walk: null,
  // and `skipped` (when given) receives the warning that says so.
  static std::optional<std::u16string> Find(std::u16string_view path,
                                            std::u16string* skipped = nullptr);
  // Throws ProjectConfigException.
  static ProjectConfig Parse(std::u16string_view text, std::u16string_view path,
                             const FileExists& file_exists = {}, const ReadText& read_text = {});
  // The one lenient JSON reading (comments, trailing commas) of project
  // files, standards and library manifests. Throws ProjectConfigException.
  static std::shared_ptr<const JsonDocument> ParseJson(std::u16string_view text,
                                                       std::u16string_view path);
  // Reads the file at the path from disk as UTF-8 and parses it; an I/O
  // failure throws std::runtime_error, a file that can't be used
  // ProjectConfigException.
  static ProjectConfig Load(std::u16string_view path);
  static ProjectConfig Default(std::optional<std::u16string_view> folder = std::nullopt);
  static const ProjectConfig& Recommended();
  // The process's file functions (HostServices::Files(), the disk unless a
  // test installs another).
  static bool DiskFileExists(const std::u16string& path);
  static bool DiskFolderExists(const std::u16string& path);
  static std::u16string DiskReadText(const std::u16string& path);
  static std::vector<std::u16string> DiskListFiles(const std::u16string& folder);
  static std::vector<std::u16string> DiskListFolders(const std::u16string& folder);
  // The full form of a path: absolute, normalised, without a trailing "/".
  static std::u16string FullPath(std::u16string_view path);

  // -- Generic readers (problems go to config.Warnings) ----------------------

  static bool Object(const JsonElement& element, std::u16string_view name, ProjectConfig& config);
  static std::optional<std::u16string> String(const JsonElement& element, std::u16string_view name,
                                              ProjectConfig& config);
  static std::optional<std::vector<std::u16string>> Strings(const JsonElement& element,
                                                            std::u16string_view name,
                                                            std::u16string_view example,
                                                            std::u16string_view noun,
                                                            ProjectConfig& config);
  static std::u16string FirstSentence(std::u16string_view text);
  static void RefuseRetired(std::u16string_view key);

  // -- Setting value readers -------------------------------------------------

  static bool AbsoluteUri(const std::optional<std::u16string>& text, bool allow_loopback_http);
  static std::optional<int64_t> Bytes(const JsonElement& element);
  static std::optional<double> Duration(const JsonElement& element, std::u16string_view name,
                                        ProjectConfig& config);
  static std::optional<double> Seconds(std::u16string_view text);
  static std::optional<bool> Bool(const JsonElement& element, std::u16string_view name,
                                  ProjectConfig& config);

  // -- Standards and lint ----------------------------------------------------

  static std::optional<std::vector<std::u16string>> StandardList(const JsonElement& element,
                                                                 std::u16string_view name,
                                                                 ProjectConfig& config);
  static void ApplyStandards(ProjectConfig& config, const std::vector<std::u16string>& references,
                             const std::optional<std::u16string>& base_folder,
                             std::vector<std::u16string>& chain, const FileExists& file_exists,
                             const ReadText& read_text);
  static void ApplyStandard(ProjectConfig& config, std::u16string_view standard_text,
                            const std::u16string& resolved, bool built_in,
                            std::vector<std::u16string>& chain, const FileExists& file_exists,
                            const ReadText& read_text);
  static std::u16string LabelFor(const ProjectConfig& config, const std::u16string& resolved);
  static void PrefixWarnings(ProjectConfig& config, size_t first, std::u16string_view label);
  static void ReadLint(const JsonElement& element, ProjectConfig& config);
  static void Set(ProjectConfig& config, std::u16string_view key);
  static void SetRule(ProjectConfig& config, std::u16string_view code,
                      std::u16string_view severity);
  std::optional<std::u16string> SeverityFor(std::u16string_view code) const;

  // -- Globs and file sets -----------------------------------------------------

  static bool GlobMatches(std::u16string_view glob, std::u16string_view relative_path);
  static std::u16string PathRegex(std::u16string_view glob);
  static std::u16string SegmentRegex(std::u16string_view glob);
  std::optional<std::u16string> Relative(std::u16string_view path) const;
  static bool IsGenerated(std::u16string_view relative_path);
  static bool IsAgentFile(std::u16string_view text);
  bool IsIncluded(std::u16string_view path) const;
  bool IsExcluded(std::u16string_view path) const;
  bool IsFormatIncluded(std::u16string_view path) const;
  bool IsFormatExcluded(std::u16string_view path) const;
  bool IsTestIncluded(std::u16string_view path) const;
  bool IsTestExcluded(std::u16string_view path) const;
  std::vector<std::u16string> FilesIn(const std::vector<std::u16string>& entries,
                                      const FileExists& folder_exists = {},
                                      const FileExists& file_exists = {},
                                      const ListPaths& list_files = {},
                                      const ListPaths& list_folders = {}) const;
  std::vector<std::u16string> NativeFiles(const FileExists& folder_exists = {},
                                          const FileExists& file_exists = {},
                                          const ListPaths& list_files = {},
                                          const ListPaths& list_folders = {}) const;
  std::vector<std::u16string> ExtensionFiles(const FileExists& folder_exists = {},
                                             const FileExists& file_exists = {},
                                             const ListPaths& list_files = {},
                                             const ListPaths& list_folders = {}) const;
  std::vector<std::u16string> ModelFiles(const FileExists& folder_exists = {},
                                         const FileExists& file_exists = {},
                                         const ListPaths& list_files = {},
                                         const ListPaths& list_folders = {}) const;
  static std::optional<std::u16string> ModelFileFor(const std::vector<std::u16string>& files,
                                                    std::u16string_view model_name);
  static std::u16string ScriptName(std::u16string_view path);
  static bool IsExtensionFileName(std::u16string_view path);

  // -- Folders, app, make, agents, types, config, time zone ------------------

  static void ReadPaths(const JsonElement& element, ProjectConfig& config);
  static void ReadApp(const JsonElement& element, ProjectConfig& config);
  static void ReadMake(const JsonElement& element, ProjectConfig& config);
  static void ReadAgents(const JsonElement& element, ProjectConfig& config);
  static void ReadTypes(const JsonElement& element, ProjectConfig& config);
  static void ReadConfig(const JsonElement& element, ProjectConfig& config);
  static std::optional<std::u16string> OldConfigFiles(const JsonElement& config_element);
  static std::optional<ProjectTimeZone> FindZone(std::u16string_view name);
  static ProjectTimeZone London();
  static ProjectTimeZone DefaultZone();
  std::u16string PathFor(std::u16string_view role) const;
  // The 27 folder roles and their default folders, in table order.
  static const std::vector<std::pair<std::u16string, std::u16string>>& FolderRoles();

  std::u16string AppName() const;
  Core::ConfigOptions ConfigOptions(const std::optional<std::u16string>& environment) const;
  std::u16string SiteRoot() const;
  std::optional<std::u16string> PublicRoot() const;

  // -- http, serve, queue, format, test ---------------------------------------

  static void ReadHttp(const JsonElement& element, ProjectConfig& config);
  static void ReadAuth(std::u16string_view key, const JsonElement& element, HttpSettings& http,
                       ProjectConfig& config);
  static void CheckPasskeySettings(AuthSettings& auth, ProjectConfig& config);
  static std::shared_ptr<ProviderSettings> ReadProvider(const JsonElement& element,
                                                        std::u16string_view name,
                                                        ProjectConfig& config);
  static std::shared_ptr<SignInWithSettings> ReadSignInWith(const JsonElement& element,
                                                            std::u16string_view name,
                                                            ProjectConfig& config);
  static void ReadOpenApi(const JsonElement& element, OpenApiSettings& settings,
                          ProjectConfig& config);
  static void ReadServe(const JsonElement& element, ProjectConfig& config);
  static void ReadDockerServe(const JsonElement& element, ProjectConfig& config);
  static void ReadQueue(const JsonElement& element, ProjectConfig& config);
  static void ReadFormat(const JsonElement& element, ProjectConfig& config);
  static void ReadTest(const JsonElement& element, ProjectConfig& config);
};

}  // namespace Wendril::Core
