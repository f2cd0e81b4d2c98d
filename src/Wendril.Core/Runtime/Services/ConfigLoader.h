// The configuration layers of a project laid over each other into one
// settings map: defaults, wendril.json's "config" section, the environment's
// manifest, the configure script, the per-user config.json and prefixed
// environment variables, with `.env` files feeding variables. Stateless; the
// configuration value is its only loading caller.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Services/ConfigOptions.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

enum class ConfigLayerKind { Json, Manifest, Script, EnvFile };

struct ConfigLayer {
  std::u16string Path;
  ConfigLayerKind Kind = ConfigLayerKind::Json;
  bool operator==(const ConfigLayer&) const = default;
};

struct ConfigSource {
  std::u16string Name;
  std::optional<std::u16string> Path;
  // "defaults", "file", "env-file" or "environment".
  std::u16string Kind;
};

struct ConfigLoadResult {
  Value Settings;
  std::vector<ConfigSource> Sources;
  std::optional<std::u16string> Environment;
  std::vector<std::pair<std::u16string, std::u16string>> EnvironmentFileValues;
};

// What a load needs of the world: files, the environment, the host's path
// rules and the configure-script runner (installed by the interpreter's layer).
class ConfigHost {
 public:
  virtual ~ConfigHost() = default;
  virtual bool Exists(const std::u16string& path) const = 0;
  // The file's bytes; a failure is raised as the host's error.
  virtual std::string Read(const std::u16string& path) const = 0;
  virtual std::optional<std::u16string> Variable(std::u16string_view name) const = 0;
  virtual std::vector<std::pair<std::u16string, std::u16string>> Variables() const = 0;
  // Single-threaded start-up only (see ProcessEnvironment).
  virtual void Export(const std::u16string& name, const std::u16string& value) = 0;
  virtual bool HidesEnvironment() const { return false; }
  virtual bool HasAllowedRoot() const { return false; }
  // A full path for `path` against `directory`, under the host's rules.
  virtual std::u16string ResolvePath(std::u16string_view path, std::u16string_view directory) const;
  // Raises a `Permission` error for a path the host may not read.
  virtual void CheckPath(const std::u16string&) const {}
  // A project value's load succeeded with these options (the host keeps the
  // environment-file values it exported).
  virtual void Loaded(const ConfigOptions&, const ConfigLoadResult&) {}
  // The map `configure(environment)` of a configure script returns.
  virtual Value RunScript(const std::u16string& path, const std::u16string& environment,
                          const std::vector<std::pair<std::u16string, std::u16string>>& values);
};

// The real files and the process environment's start-up copy.
class SystemConfigHost : public ConfigHost {
 public:
  bool Exists(const std::u16string& path) const override;
  std::string Read(const std::u16string& path) const override;
  std::optional<std::u16string> Variable(std::u16string_view name) const override;
  std::vector<std::pair<std::u16string, std::u16string>> Variables() const override;
  void Export(const std::u16string& name, const std::u16string& value) override;
};

namespace ConfigLoader {

ConfigLoadResult LoadWithEnvironment(const ConfigOptions& options, ConfigHost& host,
                                     std::u16string_view directory);
std::vector<ConfigLayer> ProjectLayers(const ConfigOptions& options, const std::u16string& root,
                                       const std::optional<std::u16string>& environment,
                                       const std::function<bool(const std::u16string&)>& exists,
                                       std::vector<std::u16string>& missing);
bool IsConfiguredScript(const ConfigOptions& options, std::u16string_view path);
Value Scalar(std::u16string_view text);
// Lays `source` over `target` (both settings maps) in place.
void Merge(const Value& target, const Value& source);
Value Copied(const Value& value);
bool TryGet(const Value& root, std::u16string_view path, Value& value);
std::u16string EnvName(std::u16string_view prefix, std::u16string_view key);
std::u16string SettingsHome(const ConfigOptions& options);

ConfigLayerKind KindOf(std::u16string_view path);
bool IsEnvFile(std::u16string_view path);
bool IsScript(std::u16string_view path);
std::u16string Candidate(std::u16string_view name);
std::u16string EnvironmentCandidate(std::u16string_view candidate, std::u16string_view environment);
std::u16string EnvironmentManifestName(std::u16string_view environment);
Value ManifestSection(const Value& value, std::u16string_view file);
Value ParseJson(std::string_view bytes, std::u16string_view file);
std::u16string Describe(const ConfigLayer& layer);
Value FromPairs(const std::vector<std::pair<std::u16string, std::u16string>>& pairs,
                std::u16string_view prefix);
// The key in a settings map equal to `key` ignoring case, or null.
Value FindKey(const Value& map, std::u16string_view key);

}  // namespace ConfigLoader
}  // namespace Wendril::Core
