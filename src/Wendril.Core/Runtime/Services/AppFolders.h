// Where an app keeps its per-user files (config, data, cache, state, logs) on
// each platform, and where a project's relative data paths point. Only
// computes paths; never makes or reads a folder.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Wendril::Core {
class WendrilHost;
}

namespace Wendril::Core::AppFolders {

using Environment = std::function<std::optional<std::u16string>(std::u16string_view name)>;

// "windows", "macos" or "linux".
std::u16string_view CurrentPlatform();
// The app's folder of that kind here, from the process environment and home folder.
std::u16string Folder(std::optional<std::u16string_view> app,
                      std::optional<std::u16string_view> kind);
std::u16string Folder(std::optional<std::u16string_view> app,
                      std::optional<std::u16string_view> kind, std::u16string_view platform,
                      const Environment& environment, std::u16string_view home);
// The name as used in paths, or an `Argument` error.
std::u16string CleanName(std::optional<std::u16string_view> app);
// One of config, data, cache, state, logs (data when none), or an `Argument` error.
std::u16string CheckKind(std::optional<std::u16string_view> kind);
// The value when it is a rooted path, else none.
std::optional<std::u16string> Absolute(std::optional<std::u16string_view> value);
// The app name of a script: the project's name when one is given (not blank),
// else the script's file name up to its first ".", else "wendril".
std::u16string AppNameFor(std::optional<std::u16string_view> project_name,
                          std::optional<std::u16string_view> script_path);
// The full path of a project data file, kept under WENDRIL_PROJECT_DATA_ROOT when that is set.
std::u16string ProjectDataPath(std::u16string_view project_directory, std::u16string_view path,
                               const Environment& environment);

// The host of the test this thread's flow of work runs for, or null outside tests: a route a
// test calls runs on a host of its own, and its database work still belongs to the test.
WendrilHost* TestHost();
// Makes `host` this thread's test host while it lives, then restores the one before.
class TestHostScope {
 public:
  explicit TestHostScope(WendrilHost* host);
  ~TestHostScope();
  TestHostScope(const TestHostScope&) = delete;
  TestHostScope& operator=(const TestHostScope&) = delete;

 private:
  WendrilHost* previous_;
};

}  // namespace Wendril::Core::AppFolders
