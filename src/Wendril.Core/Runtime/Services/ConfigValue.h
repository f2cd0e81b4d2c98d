// A host's loaded configuration, what scripts see as `$config`: loaded once on
// demand under its own lock, reloadable with other options, and answering the
// dotted-path questions of get, has and require. The script object over it
// (member reads and method calls) sits in the interpreter's layer.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Services/ConfigLoader.h"

namespace Wendril::Core {

class ConfigValue {
 public:
  ConfigValue(std::shared_ptr<ConfigHost> host, std::u16string directory, ConfigOptions options,
              bool is_project = true)
      : host_(std::move(host)),
        directory_(std::move(directory)),
        options_(std::move(options)),
        is_project_(is_project) {}

  // A loaded copy for another host's world: settings copied deeply, sources
  // and environment shared; it never loads or runs configure scripts again
  // unless reloaded, and reloading either leaves the other as it was.
  std::shared_ptr<ConfigValue> CopyFor(std::shared_ptr<ConfigHost> host);

  // Loads with the current options unless loaded already; a failed load
  // leaves the value unloaded, so the next read tries again.
  void EnsureLoaded();
  void Reload(const ConfigOptions& options);
  void Reload();

  // The settings map itself (not a copy).
  Value All();
  // The top-level setting of that name (case ignored), or null; never fails.
  Value Member(std::u16string_view name);
  // The value at the dotted path when found and not null, else `fallback`.
  Value Get(std::u16string_view path, Value fallback = Value());
  bool Has(std::u16string_view path);
  // As `Get`, or a `Config` error telling where the setting belongs.
  Value Require(std::u16string_view path);
  // Maps of name, path and kind, in the order the layers were applied.
  Value Sources();
  std::optional<std::u16string> Environment();
  // The paths of the sources that have one (never served by the page server).
  std::vector<std::u16string> FileSources();
  // The settings as indented JSON.
  std::u16string ToText();
  // Grows at every successful load: what was read from the settings stays right while it
  // stays the same.
  std::uint64_t Generation() const { return generation_.load(std::memory_order_acquire); }
  const ConfigOptions& Options() const { return options_; }
  const std::u16string& Directory() const { return directory_; }
  const std::shared_ptr<ConfigHost>& Host() const { return host_; }
  bool IsProject() const { return is_project_; }

 private:
  void LoadLocked(const ConfigOptions& options);

  std::shared_ptr<ConfigHost> host_;
  std::u16string directory_;
  std::mutex lock_;
  ConfigOptions options_;
  std::optional<ConfigLoadResult> loaded_;
  std::atomic<std::uint64_t> generation_{0};
  bool is_project_;
};

}  // namespace Wendril::Core
