/*
 * Works out, by replaying migration scripts in memory, which tables, columns and indexes exist
 * when a given script is about to run, then adds the tables that only the models describe. Before
 * drives it: Open finds the project, InFolder decides whether just the earlier scripts count, and
 * Fingerprint tells whether a cached answer still holds. A replay that fails partway keeps what it
 * has and clears Complete. Results sit in one process-wide cache behind a mutex and are shared as
 * const, so callers can't alter each other's copy.
 */
#include "Wendril.Data/Migrations/KnownColumns.h"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <utility>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/Migrations/Migrator.h"
#include "Wendril.Data/ModelInfo.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Data {
namespace {

using Core::ProjectConfig;
using Core::WendrilException;

// 100-nanosecond ticks from the year 1 to 1970.
constexpr std::int64_t kTicksTo1970 = 621355968000000000;

// The key joins the project root and the script's name, because scripts in one project see
// different sets of earlier migrations.
struct Cache {
  std::mutex Lock;
  std::map<std::u16string, std::pair<std::string, std::shared_ptr<const KnownTables>>> Entries;
};

Cache& TheCache() {
  static auto* cache = new Cache();
  return *cache;
}

std::vector<KnownColumn> Known(const TableSpec& table) {
  std::vector<KnownColumn> columns;
  for (const ColumnSpec& column : table.Columns)
    columns.push_back({column.Name, ColumnSpec::WordOf(column.Kind)});
  return columns;
}

}  // namespace

// The folder itself is not inside itself, and trailing separators on it make no difference. The
// character after the prefix must be a separator: "db/migrations/a" is inside "db/migrations", but
// "db/migrations_old/a" is not.
bool KnownColumns::InFolder(std::u16string_view path, std::u16string_view folder) {
  while (!folder.empty() && (folder.back() == u'/' || folder.back() == u'\\'))
    folder.remove_suffix(1);
  return path.size() > folder.size() && path.starts_with(folder) &&
         (path[folder.size()] == u'/' || path[folder.size()] == u'\\');
}

std::string KnownColumns::Fingerprint(const std::vector<std::u16string>& paths) {
  std::string text;
  for (const std::u16string& path : paths) {
    std::error_code error;
    const auto written =
        std::filesystem::last_write_time(std::filesystem::path(Syntax::Utf8::Encode(path)), error);
    // A file whose time can't be read keeps its line with 0 ticks, so creating or deleting it
    // changes the fingerprint too.
    std::int64_t ticks = 0;
    if (!error) {
      const auto since_1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(
          std::chrono::file_clock::to_sys(written).time_since_epoch());
      // Nanoseconds become ticks by dividing by 100. One second after the start of 1970 is
      // 10000000 ticks, giving 621355968010000000.
      ticks = since_1970.count() / 100 + kTicksTo1970;
    }
    if (!text.empty()) text += '\n';
    text += Syntax::Utf8::Encode(path) + "|" + std::to_string(ticks);
  }
  return text;
}

std::optional<KnownColumns::Project> KnownColumns::Open(const std::u16string& folder) {
  try {
    const std::optional<std::u16string> file = ProjectConfig::Find(folder);
    if (!file) return std::nullopt;
    ProjectConfig config = ProjectConfig::Parse(ProjectConfig::DiskReadText(*file), *file);
    // Copied before config is moved into the migrator, so the root is not read from a moved-from
    // object.
    const std::u16string root = config.Root;
    Project project{*file, nullptr};
    project.Migrations =
        std::make_unique<Migrator>(root, Core::WendrilHost::Text(), std::move(config));
    return project;
  } catch (...) {
    return std::nullopt;
  }
}

std::shared_ptr<const KnownTables> KnownColumns::Before(const std::u16string& path) {
  static const auto kEmpty = std::make_shared<const KnownTables>();
  const std::u16string full = ProjectConfig::FullPath(path);
  const std::u16string folder = Syntax::Utf8::Decode(
      std::filesystem::path(Syntax::Utf8::Encode(full)).parent_path().generic_string());
  std::optional<Project> project = Open(folder);
  if (!project) return kEmpty;
  Migrator& migrator = *project->Migrations;
  const bool migration = InFolder(full, migrator.MigrationsFolder());
  const std::u16string name = ProjectConfig::ScriptName(full);
  std::vector<std::u16string> earlier;
  for (std::u16string& script : Migrator::Scripts(migrator.MigrationsFolder())) {
    // The script asked about is left out, since the answer is the state before it runs.
    if (script == full) continue;
    // Inside the migrations folder the order is the text order of script names. For 0002_b, 0001_a
    // is kept and 0003_c is skipped; a path outside the folder keeps both.
    if (migration && !(ProjectConfig::ScriptName(script) < name)) continue;
    earlier.push_back(std::move(script));
  }
  // A copy, because the replay below needs the earlier scripts by themselves, while the
  // fingerprint also covers the model scripts and the project file.
  std::vector<std::u16string> files = earlier;
  try {
    for (std::u16string& script : migrator.ModelScripts()) files.push_back(std::move(script));
  } catch (...) {
    // A components file that can't be read leaves the fingerprint without it.
  }
  files.push_back(project->File);
  const std::string fingerprint = Fingerprint(files);
  const std::u16string key = migrator.Root() + u"|" + name;
  Cache& cache = TheCache();
  {
    std::lock_guard<std::mutex> hold(cache.Lock);
    auto found = cache.Entries.find(key);
    // Two paths with the same script name share a key, but the fingerprint lists the files used,
    // so an answer worked out from another set of scripts doesn't match.
    if (found != cache.Entries.end() && found->second.first == fingerprint)
      return found->second.second;
  }

  auto known = std::make_shared<KnownTables>();
  Schema schema;
  std::unique_ptr<Core::Interpreter> interpreter = migrator.NewInterpreter();
  for (const std::u16string& script : earlier) {
    try {
      MigrationFile file{ProjectConfig::ScriptName(script), script, nullptr};
      file.Plan = migrator.Read(*interpreter, script);
      migrator.Apply(schema, file);
    } catch (const WendrilException&) {
      // Stops at the first script that fails, since later ones may rely on it. The tables made so
      // far are still reported.
      known->Complete = false;
      break;
    }
  }
  for (const TableSpec& table : schema.Tables) {
    known->Tables[table.Name] = Known(table);
    known->Migrated.insert(table.Name);
    // Taking the reference creates the entry, so a migrated table without indexes has an empty
    // list, while a table known from the models alone has no entry.
    std::vector<KnownIndex>& indexes = known->Indexes[table.Name];
    for (const TableIndex& index : table.Indexes) indexes.push_back({index.Columns, index.Unique});
  }
  try {
    const std::vector<ModelInfo*> models = migrator.Models();
    for (ModelInfo* model : models) known->ModelTables[model->Name()] = model->Table.value_or(u"");
    for (const TableSpec& table : Schema::FromModels(models).Tables) {
      // The models fill gaps and never overwrite: if users was migrated without bio and the model
      // has it, the result shows users without bio.
      if (!known->Tables.count(table.Name)) known->Tables[table.Name] = Known(table);
    }
  } catch (const WendrilException&) {
    known->Complete = false;
  }
  // Made const before it goes into the cache, as other threads may read the same object once the
  // lock is released.
  std::shared_ptr<const KnownTables> result = std::move(known);
  std::lock_guard<std::mutex> hold(cache.Lock);
  cache.Entries[key] = {fingerprint, result};
  return result;
}

}  // namespace Wendril::Data
