// A host's configuration as scripts reach it: the one `ConfigValue` kept in
// the host's items under "Wendril.Config", its files, variables and configure
// scripts reached through the host, and what a module needs before it runs.
// The core package's `$config` and `<config>` and the log hub read it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Services/ConfigValue.h"

namespace Wendril::Core {

class WendrilHost;

namespace HostConfig {

// The host's value, made on first use for `directory` (the folder of the
// first script that asks) with the host's project options, the nearest
// project's, or default options.
std::shared_ptr<ConfigValue> For(WendrilHost& host, std::u16string_view directory);
// A value that is not the host's own (`<config into>`), not loaded yet.
std::shared_ptr<ConfigValue> Separate(WendrilHost& host, std::u16string_view directory,
                                      ConfigOptions options);
// Loads a project's configuration before a module's first statement, or
// reads a lone script's `.env` for `@env()` without exporting it.
void PrepareProject(WendrilHost& host, std::u16string_view directory);
// Gives `other` (a request's host) a loaded copy of `host`'s value and its
// `.env` values, replacing what it had; nothing is loaded or run again.
void CopyTo(WendrilHost& host, WendrilHost& other);
// The options of the nearest project at or above the folder, or none.
std::optional<ConfigOptions> ProjectOptions(std::u16string_view directory);
// Raises the `Config` error of a configure script that reads `$config`.
void RefuseWhileLoading(const WendrilHost& host);

}  // namespace HostConfig

namespace ConfigEvaluation {

// Runs a configure script in an interpreter of its own (its output goes to
// the host's error stream) and returns the map `configure(environment)` gives.
Value RunScript(WendrilHost& host, const std::u16string& path, const std::u16string& environment,
                const std::vector<std::pair<std::u16string, std::u16string>>& values);

}  // namespace ConfigEvaluation
}  // namespace Wendril::Core
