// The engine behind `wendril db`: finds a project's migration files and seeders, reads each
// file into a plan of steps, keeps the wendril_migrations table, runs pending migrations as one
// batch (each in a transaction where the database allows), rolls them back by reversing their
// steps, and drops every table. Every operation can pretend: it reports the SQL it would send.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Data/Migrations/MigrationPlan.h"

namespace Wendril::Core {
class Interpreter;
class WendrilHost;
}  // namespace Wendril::Core

namespace Wendril::Data {

class Database;
class DbConnection;
class ModelInfo;

struct MigrationFile {
  std::u16string Name;
  std::u16string Path;
  std::shared_ptr<MigrationPlan> Plan;
};

struct AppliedMigration {
  std::int64_t Id = 0;
  std::u16string Name;
  std::int32_t Batch = 0;
  std::u16string RanAt;
  bool operator==(const AppliedMigration&) const = default;
};

class Migrator {
 public:
  Migrator(std::u16string path, std::shared_ptr<Core::WendrilHost> host,
           std::optional<Core::ProjectConfig> project);
  ~Migrator();

  std::function<void(const MigrationFile&, const std::u16string&)> OnSql;
  std::function<void(const MigrationFile&, double seconds)> OnDone;

  const std::u16string& Root() const { return root_; }
  std::u16string MigrationsFolder() const;
  std::u16string SeedersFolder() const;
  std::u16string ModelsFolder() const;
  std::u16string ComponentsFolder() const;
  // The path relative to the root, with forward slashes, for messages.
  std::u16string Relative(std::u16string_view path) const;
  // The script files under a folder and its subfolders, by script name then path.
  static std::vector<std::u16string> Scripts(const std::u16string& folder);

  const std::vector<MigrationFile>& Files();
  std::vector<AppliedMigration> Applied();
  Database& Db();
  std::unique_ptr<Core::Interpreter> NewInterpreter() const;

  std::vector<MigrationFile> Migrate(bool pretend, bool fresh);
  std::vector<MigrationFile> Rollback(std::optional<std::int32_t> steps, bool pretend, bool all);
  std::vector<std::u16string> DropAll(bool pretend);
  std::vector<std::u16string> Seeders(const std::optional<std::u16string>& name);
  // Tables straight from the models when there are no migration files (nothing is recorded),
  // else a normal migrate.
  void Build();
  // Builds the private database of a test host's file (Database::ForTest asks through its
  // test builder).
  static void BuildTest(Core::WendrilHost& host, std::u16string_view folder,
                        const std::optional<Core::ProjectConfig>& project);
  // The models folder's scripts, then the components folder's that declare a model inside a
  // component.
  std::vector<std::u16string> ModelScripts() const;
  static bool HoldsModel(const std::u16string& path);
  // The models the project declares (those without a connection of their own), by name.
  std::vector<ModelInfo*> Models();

  std::vector<MigrationFile> Pending(const std::vector<AppliedMigration>& applied);
  std::vector<MigrationFile> Ordered(const std::vector<AppliedMigration>& applied);
  Schema Replay(const std::vector<MigrationFile>& files, const MigrationFile* stop);
  std::vector<StepPtr> Reverse(const MigrationFile& file, const Schema& before) const;
  // One file's plan, read in the given interpreter; nothing touches the database.
  std::shared_ptr<MigrationPlan> Read(Core::Interpreter& interpreter, const std::u16string& path);
  // Applies the file's steps (or one of them) to the schema; a failure names the migration.
  void Apply(Schema& schema, const MigrationFile& file) const;
  void Apply(Schema& schema, const MigrationFile& file, const Step& step) const;

 private:
  using Record = std::function<void(DbConnection&)>;
  void Run(DbConnection& connection, const MigrationFile& file, const std::vector<StepPtr>& steps,
           Schema& schema, bool pretend, const Record& record);
  void RunCode(const RunStep& step, DbConnection& connection, bool transaction);
  void EnsureTable(DbConnection& connection);
  bool HasTable(DbConnection& connection);
  std::vector<AppliedMigration> Applied(DbConnection& connection);
  template <class Work>
  auto Connected(Work work) -> decltype(work(std::declval<DbConnection&>()));

  std::shared_ptr<Core::WendrilHost> host_;
  std::optional<Core::ProjectConfig> project_;
  std::u16string root_;
  // The interpreter that read the migration files; Run blocks run in it. Declared before the
  // files, whose Run blocks hold its scopes, so they go first.
  std::unique_ptr<Core::Interpreter> reader_;
  // The interpreter that ran the model scripts; the models live as long as it.
  std::unique_ptr<Core::Interpreter> models_;
  std::optional<std::vector<MigrationFile>> files_;
  Database* db_ = nullptr;
};

}  // namespace Wendril::Data
