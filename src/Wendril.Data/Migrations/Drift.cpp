/*
 * Replays a project's migration scripts onto an in-memory schema, sets the result beside the
 * schema its models describe, and records the differences together with the script that last
 * changed each column. Read finds the project around a path, fingerprints its scripts and project
 * file, and calls Find when no cached result carries that fingerprint. Find keeps no state of its
 * own and lets failures out, while Read turns them into an empty result. The lookups by table and
 * column each start from Read, so they answer from the same shared, immutable Found while the
 * files stay unwritten.
 */
#include "Wendril.Data/Migrations/Drift.h"

#include <filesystem>
#include <mutex>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/Migrations/Differ.h"
#include "Wendril.Data/Migrations/KnownColumns.h"
#include "Wendril.Data/Migrations/Migrator.h"
#include "Wendril.Data/ModelInfo.h"
#include "Wendril.Syntax/Text/NumberFormat.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Data {
namespace {

using Core::ProjectConfig;

// Maps a project's root to a fingerprint and the result computed under it. There is one entry per
// root, so a changed project replaces its old result instead of adding another. Lock must be held
// for each use of Entries.
struct Cache {
  std::mutex Lock;
  std::map<std::u16string, std::pair<std::string, std::shared_ptr<const Drift::Found>>> Entries;
};

// The cache is allocated once and never deleted, so it stays usable while other static objects are
// being destroyed at exit.
Cache& TheCache() {
  static auto* cache = new Cache();
  return *cache;
}

// The callers share one empty result, so a null pointer is never handed out and the lookups can
// search it without a check.
std::shared_ptr<const Drift::Found> Empty() {
  static const auto kEmpty = std::make_shared<const Drift::Found>();
  return kEmpty;
}

ModelColumn ColumnOf(ModelInfo& model, const Column& column) {
  ModelColumn wanted;
  wanted.Field = model.Name() + u"." + column.Name;
  // A foreign key or a column without a written type leaves FieldType unset. Otherwise trailing
  // question marks go, so "string?" is stored as "string".
  if (!model.ForeignKeys.count(column.Name) && !column.TypeName.empty()) {
    std::u16string type = column.TypeName;
    while (!type.empty() && type.back() == u'?') type.pop_back();
    wanted.FieldType = std::move(type);
  }
  wanted.Type = Drift::TypeWordOf(column.Kind);
  if (column.Kind == ColumnKind::Enum)
    wanted.Words = std::make_shared<const std::vector<std::u16string>>(column.EnumWords);
  return wanted;
}

// The first step's description, then how many more changes there are.
std::u16string Description(const std::vector<StepPtr>& steps) {
  // Needs at least one step, since front() on an empty list is undefined; Find checks for that
  // first. Two steps end in "and 1 more change", three in "and 2 more changes".
  std::u16string text = steps.front()->Describe();
  const std::size_t more = steps.size() - 1;
  if (more > 0) {
    text += u", and " + Syntax::NumberFormat::Shortest(static_cast<double>(more)) +
            u" more change" + (more == 1 ? u"" : u"s");
  }
  return text;
}

}  // namespace

// Words compares pointers, not contents. Copies of one ModelColumn are equal, but two enum columns
// built by separate ColumnOf calls are not, even with the same words.
bool ModelColumn::Equals(const ModelColumn& other) const {
  return Field == other.Field && FieldType == other.FieldType && Type == other.Type &&
         Words == other.Words;
}

std::optional<std::u16string> Drift::TypeWordOf(ColumnKind kind) {
  // WordOf falls back to a word of another kind when the table has none for this one.
  std::u16string word = ColumnSpec::WordOf(kind);
  // A borrowed word parses back to the kind it really belongs to, so the round trip exposes it and
  // the caller gets none instead of a misleading type.
  if (ColumnSpec::KindOf(word) != kind) return std::nullopt;
  return word;
}

Drift::Found Drift::Find(Migrator& migrator) {
  Found found;
  Schema schema;
  std::optional<std::u16string> failed;
  std::unique_ptr<Core::Interpreter> interpreter = migrator.NewInterpreter();
  for (const std::u16string& script : Migrator::Scripts(migrator.MigrationsFolder())) {
    // A copy of each column as it stood before this script. Apply changes the schema in place, so
    // without the snapshot there would be nothing to compare against afterwards.
    std::map<ColumnKey, ColumnSpec> before;
    for (const TableSpec& table : schema.Tables) {
      for (const ColumnSpec& column : table.Columns)
        before.emplace(ColumnKey{table.Name, column.Name}, column);
    }
    try {
      MigrationFile file{ProjectConfig::ScriptName(script), script, nullptr};
      file.Plan = migrator.Read(*interpreter, script);
      migrator.Apply(schema, file);
    } catch (const Core::WendrilException&) {
      // Later scripts build on what this one should have made, so the replay stops here.
      // Exceptions of other types leave Find.
      failed = script;
      break;
    }
    for (const TableSpec& table : schema.Tables) {
      for (const ColumnSpec& column : table.Columns) {
        ColumnKey key{table.Name, column.Name};
        auto noted = before.find(key);
        // A column counts as written when its key is new or its spec differs. If the first script
        // makes users.email, the second changes it and the third leaves it alone, the second is
        // recorded.
        if (noted == before.end() || !noted->second.SameAs(column)) found.LastWriters[key] = script;
      }
    }
  }
  const std::vector<ModelInfo*> models = migrator.Models();
  const Schema wanted = Schema::FromModels(models);
  for (ModelInfo* model : models) {
    const std::u16string table = model->Table.value_or(u"");
    for (const auto& column : model->Columns()) {
      ColumnKey key{table, column->Name};
      found.Columns.insert_or_assign(key, ColumnOf(*model, *column));
      // After a failed replay each model column is put down to the failing script, overwriting
      // what earlier scripts had been credited with.
      if (failed) found.LastWriters[key] = *failed;
    }
    // The schema stops short of the failing script, so comparing it would report changes that the
    // remaining migrations may already make.
    if (failed) continue;
    // Each side is cut down to this model's table, so the steps found belong to this model alone.
    // A table missing on one side leaves that side empty.
    Schema current_side, wanted_side;
    if (const TableSpec* made = schema.Table(table)) current_side.Add(made->Clone());
    if (const TableSpec* want = wanted.Table(table)) wanted_side.Add(want->Clone());
    const std::vector<StepPtr> steps = Differ::Diff(current_side, wanted_side, nullptr, false);
    if (!steps.empty()) found.Models[model->Name()] = Description(steps);
  }
  return found;
}

std::shared_ptr<const Drift::Found> Drift::Read(const std::u16string& path) {
  const std::u16string full = ProjectConfig::FullPath(path);
  std::error_code error;
  const std::filesystem::path place(Syntax::Utf8::Encode(full));
  // A path that doesn't exist is not a directory either, so it is treated as a file and its parent
  // folder is searched. Passing the error code keeps the check from throwing.
  const std::u16string folder = std::filesystem::is_directory(place, error)
                                    ? full
                                    : Syntax::Utf8::Decode(place.parent_path().generic_string());
  std::optional<KnownColumns::Project> project = KnownColumns::Open(folder);
  if (!project) return Empty();
  Migrator& migrator = *project->Migrations;
  try {
    std::vector<std::u16string> files = Migrator::Scripts(migrator.MigrationsFolder());
    // Without migrations there is nothing to compare with, so the models are not reported as
    // drifted.
    if (files.empty()) return Empty();
    for (std::u16string& script : migrator.ModelScripts()) files.push_back(std::move(script));
    files.push_back(project->File);
    // Taken before Find runs: a file written during the replay then gives a different fingerprint
    // on the next call, which computes the result again.
    const std::string fingerprint = KnownColumns::Fingerprint(files);
    Cache& cache = TheCache();
    {
      // The lock covers the lookup but not Find, so a slow replay doesn't hold up other projects.
      // Two threads that miss together both compute, and the later one's entry stays.
      std::lock_guard<std::mutex> hold(cache.Lock);
      auto cached = cache.Entries.find(migrator.Root());
      if (cached != cache.Entries.end() && cached->second.first == fingerprint)
        return cached->second.second;
    }
    auto result = std::make_shared<const Found>(Find(migrator));
    std::lock_guard<std::mutex> hold(cache.Lock);
    cache.Entries[migrator.Root()] = {fingerprint, result};
    return result;
  } catch (...) {
    // A failure as a whole is not cached, so the next call tries again.
    return Empty();
  }
}

std::optional<ModelColumn> Drift::ModelColumnFor(const std::u16string& path,
                                                 const std::u16string& table,
                                                 const std::u16string& column) {
  const std::shared_ptr<const Found> found = Read(path);
  auto entry = found->Columns.find(ColumnKey{table, column});
  if (entry == found->Columns.end()) return std::nullopt;
  // The entry is copied out, since the shared result may be released when this call returns.
  return entry->second;
}

std::optional<std::u16string> Drift::LastWriterOf(const std::u16string& path,
                                                  const std::u16string& table,
                                                  const std::u16string& column) {
  const std::shared_ptr<const Found> found = Read(path);
  auto entry = found->LastWriters.find(ColumnKey{table, column});
  if (entry == found->LastWriters.end()) return std::nullopt;
  return entry->second;
}

bool Drift::HasModelTable(const std::u16string& path, const std::u16string& table) {
  const std::shared_ptr<const Found> found = Read(path);
  // Keys sort by table and then by column, so the search lands on the table's first column if it
  // has one. With columns for orders and votes alone, asking for users lands on votes, which the
  // name check rejects.
  auto entry = found->Columns.lower_bound(ColumnKey{table, u""});
  return entry != found->Columns.end() && entry->first.first == table;
}

}  // namespace Wendril::Data
