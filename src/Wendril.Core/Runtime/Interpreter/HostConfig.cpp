/*
 * Ties configuration loading to a host: one value is kept among the host's items, and each value
 * reaches files, variables and scripts through a world bound to its host. Preparing a project
 * loads that value when its options name a root, and otherwise may read environment values for a
 * lone script. A configure script runs on a second host with its own interpreter, marked as
 * loading so that it can't start or read a configuration itself. The environment values on the
 * host are shared state, which loads, copies and script runs set.
 */
#include "Wendril.Core/Runtime/Interpreter/HostConfig.h"

#include <filesystem>
#include <system_error>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Values/ControlSignal.h"
#include "Wendril.Core/Runtime/Values/NativeHooks.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

constexpr std::u16string_view kItem = u"Wendril.Config";

// The world of a load as the host sees it: the real files and variables,
// configure scripts run on the host's behalf, and the environment-file values
// a project load leaves on the host for `@env()`.
class HostConfigWorld final : public SystemConfigHost {
 public:
  explicit HostConfigWorld(WendrilHost& host) : host_(host) {}

  void Loaded(const ConfigOptions& options, const ConfigLoadResult& result) override {
    // A project's settings are checked as they load, so a bad one stops the run before its
    // first statement rather than at the statement that reads it.
    if (const auto check = NativeHooks::Get().CheckSettings) check(result.Settings);
    // Reached only when the check above didn't throw, so refused settings leave the host's earlier
    // values in place. A load that doesn't export clears them, so that none linger from a load
    // before it.
    if (options.ExportEnvironment) {
      host_.EnvironmentFileValues = result.EnvironmentFileValues;
    } else {
      host_.EnvironmentFileValues.reset();
    }
  }

  Value RunScript(const std::u16string& path, const std::u16string& environment,
                  const std::vector<std::pair<std::u16string, std::u16string>>& values) override {
    return ConfigEvaluation::RunScript(host_, path, environment, values);
  }

 private:
  // The host outlives its items, and this world is one of them.
  WendrilHost& host_;
};

struct ConfigItem final : HostItem {
  std::shared_ptr<ConfigValue> Value;
};

// The error_code overload reports a file system failure as false instead of throwing.
bool FolderExists(std::u16string_view directory) {
  std::error_code error;
  return std::filesystem::is_directory(Syntax::Utf8::Encode(directory), error);
}

[[noreturn]] void ScriptFails(std::u16string message, const std::u16string& path) {
  WendrilException error(std::move(message), u"Config");
  error.SetFile(path);
  throw error;
}

}  // namespace

namespace HostConfig {

// The directory counts only when the item is first made; later calls get the same value whatever
// folder they pass.
std::shared_ptr<ConfigValue> For(WendrilHost& host, std::u16string_view directory) {
  auto item = host.ItemOr<ConfigItem>(kItem, [&] {
    // Options set on the host win over the project found from the folder, and defaults are the
    // last resort. They are cloned below, so the value works on its own copy.
    std::optional<ConfigOptions> options = host.ProjectOptions;
    if (!options) options = ProjectOptions(directory);
    auto made = std::make_shared<ConfigItem>();
    made->Value = std::make_shared<ConfigValue>(std::make_shared<HostConfigWorld>(host),
                                                std::u16string(directory),
                                                options ? options->Clone() : ConfigOptions());
    return made;
  });
  return item->Value;
}

std::shared_ptr<ConfigValue> Separate(WendrilHost& host, std::u16string_view directory,
                                      ConfigOptions options) {
  // This value isn't put among the host's items, so For doesn't return it, but its world still
  // acts on the same host.
  return std::make_shared<ConfigValue>(std::make_shared<HostConfigWorld>(host),
                                       std::u16string(directory), std::move(options), false);
}

void PrepareProject(WendrilHost& host, std::u16string_view directory) {
  // A configure script's host has this flag set, so running its module doesn't start another load
  // from inside the first.
  if (host.LoadingConfig) return;
  std::shared_ptr<ConfigValue> value = For(host, directory);
  if (value->Options().Root) {
    value->EnsureLoaded();
    return;
  }
  // Values already on the host are kept, so once a lone script's values are set, later modules
  // don't read them again.
  if (host.ProjectOptions || host.EnvironmentFileValues) return;
  ConfigOptions options;
  options.Files = std::vector<std::u16string>{u".env?"};
  options.ExportEnvironment = false;
  HostConfigWorld world(host);
  ConfigLoadResult result = ConfigLoader::LoadWithEnvironment(options, world, directory);
  // Set after the load, because Loaded clears the host's values when ExportEnvironment is false.
  host.EnvironmentFileValues = std::move(result.EnvironmentFileValues);
}

void CopyTo(WendrilHost& host, WendrilHost& other) {
  std::shared_ptr<ConfigValue> value = For(host, host.WorkingFolder());
  auto item = std::make_shared<ConfigItem>();
  // The copy gets a world bound to the other host, so a script it runs later uses that host's
  // streams and folder, not the first one's.
  item->Value = value->CopyFor(std::make_shared<HostConfigWorld>(other));
  other.EnvironmentFileValues = host.EnvironmentFileValues;
  other.SetItem(std::u16string(kItem), std::move(item));
}

std::optional<ConfigOptions> ProjectOptions(std::u16string_view directory) {
  if (directory.empty() || !FolderExists(directory)) return std::nullopt;
  // Covers both finding and reading the project; a failure in either counts as no project, and For
  // falls back to default options.
  try {
    std::optional<std::u16string> file = ProjectConfig::Find(directory);
    if (!file) return std::nullopt;
    ProjectConfig project = ProjectConfig::Load(*file);
    return project.ConfigOptions(std::nullopt);
  } catch (...) {
    // An unusable project file is reported by the project reader, not here.
    return std::nullopt;
  }
}

void RefuseWhileLoading(const WendrilHost& host) {
  if (!host.LoadingConfig) return;
  throw WendrilException(
      u"A configuration expression or script cannot read or reload $config while it is being "
      u"loaded.",
      u"Config");
}

}  // namespace HostConfig

namespace ConfigEvaluation {

// Works in two stages: the module runs so that it can define configure, then that function is
// called with the environment's name. An exit or an unsuitable result becomes a Config error that
// carries the script's path.
Value RunScript(WendrilHost& host, const std::u16string& path, const std::u16string& environment,
                const std::vector<std::pair<std::u16string, std::u16string>>& values) {
  // Whatever the script prints goes to the caller's error stream.
  auto script_host = std::make_shared<WendrilHost>(&host.Error(), &host.Error(), nullptr);
  script_host->SetWorkingFolder(host.WorkingFolder());
  // Makes RefuseWhileLoading throw for this host and PrepareProject return early.
  script_host->LoadingConfig = true;
  script_host->EnvironmentFileValues = values;
  InterpreterOptions options;
  // Bounds on the interpreter that runs the script, for its top level and the configure call
  // alike.
  options.MaxDepth = 100;
  options.MaxSteps = 100000;
  auto owned = std::make_shared<Interpreter>(script_host, nullptr, std::move(options));
  Interpreter& interpreter = *owned;
  Module& module = interpreter.Load(path);
  const std::u16string define =
      u"A configuration script must define configure(environment) and return a map.";
  try {
    interpreter.RunModule(module);
  } catch (const ExitSignal& exit) {
    // An exit with code 0 only ends the top level early: the lookup below still accepts a
    // configure defined by then. Other codes fail at once.
    if (exit.Code() != 0) ScriptFails(define, path);
  }
  Value configure;
  UserFunction* function = nullptr;
  if (module.TopScope && module.TopScope->TryGet(Names::Intern(u"configure"), configure) &&
      configure.IsFunction()) {
    function = static_cast<FunctionValue*>(configure.Object())->AsUser();
  }
  // AsUser gives null for a built-in command, so only a function written in the script passes, and
  // it must take exactly one parameter.
  if (!function || function->Shape->Parameters.size() != 1) ScriptFails(define, path);
  const std::u16string must_return = u"configure(environment) must return a map of settings.";
  Value argument = Value::Text(environment);
  Value result;
  try {
    result = interpreter.Call(configure, std::span<const Value>(&argument, 1), nullptr, nullptr,
                              &module);
  } catch (const ExitSignal&) {
    // Here even exit code 0 fails, since the call ended without returning a map.
    ScriptFails(must_return, path);
  }
  const Value& settings = Values::Unwrap(result);
  if (!settings.IsMap()) ScriptFails(must_return, path);
  // The settings may hold functions and objects of this interpreter.
  host.KeepAlive(std::move(owned));
  return settings;
}

}  // namespace ConfigEvaluation
}  // namespace Wendril::Core
