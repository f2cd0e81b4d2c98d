/*
 * Keeps the result of one configuration load and answers path, source and text questions from it.
 * Readers first make sure a load has happened, which takes and releases the lock, then take the
 * lock again to read `loaded_`; the mutex isn't recursive, so the two steps can't be nested.
 * Nothing empties `loaded_` once it is set, so the second step dereferences it unchecked.
 */
#include "Wendril.Core/Runtime/Services/ConfigValue.h"

#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {

// The caller holds `lock_`, and it stays held through the host's calls, so the host must not read
// this value from inside them.
void ConfigValue::LoadLocked(const ConfigOptions& options) {
  // Replaced together, only once the load has succeeded.
  ConfigLoadResult result = ConfigLoader::LoadWithEnvironment(options, *host_, directory_);
  // Comes before the fields change, so an exception from the host still leaves the old options,
  // settings and generation in place.
  if (is_project_) host_->Loaded(options, result);
  options_ = options;
  loaded_ = std::move(result);
  generation_.fetch_add(1, std::memory_order_release);
}

// The copy is always a project value and starts at generation 0, so the generations of the two
// values can't be compared.
std::shared_ptr<ConfigValue> ConfigValue::CopyFor(std::shared_ptr<ConfigHost> host) {
  EnsureLoaded();
  std::lock_guard guard(lock_);
  auto copy = std::make_shared<ConfigValue>(std::move(host), directory_, options_.Clone(), true);
  ConfigLoadResult loaded = *loaded_;
  loaded.Settings = ConfigLoader::Copied(loaded_->Settings);
  copy->loaded_ = std::move(loaded);
  return copy;
}

void ConfigValue::EnsureLoaded() {
  std::lock_guard guard(lock_);
  if (!loaded_) LoadLocked(options_);
}

void ConfigValue::Reload(const ConfigOptions& options) {
  std::lock_guard guard(lock_);
  LoadLocked(options);
}

void ConfigValue::Reload() {
  std::lock_guard guard(lock_);
  ConfigOptions options = options_;
  LoadLocked(options);
}

// The lock covers taking the reference only, not what the caller later reads from the map.
Value ConfigValue::All() {
  EnsureLoaded();
  std::lock_guard guard(lock_);
  return loaded_->Settings;
}

// `FindKey` ignores case and gives the key as stored, which the exact `Get` then needs.
Value ConfigValue::Member(std::u16string_view name) {
  Value settings = All();
  Value key = ConfigLoader::FindKey(settings, name);
  return key.IsText() ? settings.As<MapObject>()->Get(key.TextView()) : Value();
}

// A setting stored as null counts as not set, so `fallback` replaces it too.
Value ConfigValue::Get(std::u16string_view path, Value fallback) {
  Value value;
  if (ConfigLoader::TryGet(All(), path, value) && !value.IsNull()) return value;
  return fallback;
}

bool ConfigValue::Has(std::u16string_view path) {
  Value value;
  return ConfigLoader::TryGet(All(), path, value) && !value.IsNull();
}

Value ConfigValue::Require(std::u16string_view path) {
  Value value;
  if (ConfigLoader::TryGet(All(), path, value) && !value.IsNull()) return value;
  std::u16string message = u"The setting '" + std::u16string(path) +
                           u"' is required but not set. Add it to " +
                           ConfigLoader::SettingsHome(options_);
  if (options_.Prefix) message += u" or set " + ConfigLoader::EnvName(*options_.Prefix, path);
  throw WendrilException(message + u".", u"Config");
}

Value ConfigValue::Sources() {
  EnsureLoaded();
  std::lock_guard guard(lock_);
  auto list = ListObject::Make();
  for (const auto& source : loaded_->Sources) {
    auto map = MapObject::Make(3);
    map->Set(u"name", Value::Text(source.Name));
    map->Set(u"path", source.Path ? Value::Text(*source.Path) : Value());
    map->Set(u"kind", Value::Text(source.Kind));
    list->Append(Value::Object(std::move(map)));
  }
  return Value::Object(std::move(list));
}

std::optional<std::u16string> ConfigValue::Environment() {
  EnsureLoaded();
  std::lock_guard guard(lock_);
  return loaded_->Environment;
}

std::vector<std::u16string> ConfigValue::FileSources() {
  EnsureLoaded();
  std::lock_guard guard(lock_);
  std::vector<std::u16string> paths;
  for (const auto& source : loaded_->Sources) {
    if (source.Path) paths.push_back(*source.Path);
  }
  return paths;
}

std::u16string ConfigValue::ToText() { return Values::ToJson(All(), true); }

}  // namespace Wendril::Core
