/*
 * Reads migration files into plans, compares them by name with the rows of a table in the
 * database, and runs what is due, forward or back. Files caches the plans; Replay applies earlier
 * steps to an in-memory Schema to find the state a file starts from. Migrate, Rollback and Build
 * all end in Run, which moves that Schema on step by step, sends the SQL and lets a callback write
 * or delete the table's row. A pretend run takes the same path but reports the SQL instead of
 * sending it.
 */
#include "Wendril.Data/Migrations/Migrator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>

#include "Wendril.Core/Runtime/Interpreter/DependencyTrace.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Values/DateTicks.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/Database.h"
#include "Wendril.Data/Dialect.h"
#include "Wendril.Data/Migrations/Differ.h"
#include "Wendril.Data/ModelInfo.h"
#include "Wendril.Data/ModelRegistry.h"
#include "Wendril.Data/Rows.h"
#include "Wendril.Data/StoredDates.h"
#include "Wendril.Syntax/Code/CodeParser.h"
#include "Wendril.Syntax/Code/ComponentScript.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Metadata/ElementInfo.h"
#include "Wendril.Syntax/Text/NumberFormat.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Data {
namespace {

using Core::Value;
using Core::WendrilException;

// HasTable, the insert in Migrate and the delete in Rollback share this name. With another name,
// an existing database would look as if no migration had run.
constexpr std::u16string_view kTable = u"wendril_migrations";

// The migrator's own statements with values mark them "@p1", "@p2" ... in their fixed text.
// A statement without values (DDL, a migration's raw SQL) is sent exactly as written.
SqlStatement Statement(const Dialect& dialect, std::u16string sql,
                       const std::vector<Value>& values) {
  if (values.empty()) return SqlStatement::Plain(std::move(sql));
  SqlStatement statement;
  // Finds the marks by position: in `id = @p1` the mark starts at 5, is 3 long and has number 1.
  // Digits are read to the end, so `@p12` is number 12 and not 1.
  for (std::size_t at = sql.find(u"@p"); at != std::u16string::npos; at = sql.find(u"@p", at)) {
    std::size_t end = at + 2;
    std::uint32_t number = 0;
    for (; end < sql.size() && sql[end] >= u'0' && sql[end] <= u'9'; ++end) {
      number = number * 10 + (sql[end] - u'0');
    }
    // `@p` without digits is no mark. The search still moves past it, or the loop would find the
    // same spot forever.
    if (end > at + 2) statement.Places.push_back(Placeholder{at, end - at, number});
    at = end;
  }
  for (const Value& value : values) {
    statement.Parameters.push_back(Rows::ToDb(value, nullptr, dialect));
  }
  // The text moves last, because the scan above reads it and the places are offsets into it.
  statement.Sql = std::move(sql);
  return statement;
}

DbResult Send(DbConnection& connection, const Dialect& dialect, std::u16string sql,
              const std::vector<Value>& values = {}) {
  const SqlStatement statement = Statement(dialect, std::move(sql), values);
  return connection.Run(statement.Command());
}

Value RowMaps(const DbResult& result) {
  std::vector<Value> rows;
  for (const auto& row : result.Rows) rows.push_back(Data::Rows::Map(result.Columns, row));
  return Value::Object(Core::ListObject::Make(std::move(rows)));
}

// Run puts its own period after the reason, so `no such table.` must lose the one it came with.
std::u16string TrimPeriods(std::u16string text) {
  while (!text.empty() && (text.back() == u'.' || text.back() == u'\n' || text.back() == u' ')) {
    text.pop_back();
  }
  return text;
}

std::u16string Number(double n) { return Syntax::NumberFormat::Shortest(n); }

// The script error a client error stands for.
WendrilException Translated(const Dialect& dialect, const DbError& error) {
  // The dialect gets the first say. An error it doesn't recognise becomes a plain Query error that
  // keeps the original as its cause.
  if (auto translated = dialect.Translate(error, std::nullopt)) return *translated;
  return WendrilException(error.Message, u"Query", std::make_exception_ptr(error));
}

// Carries no data: its presence under kMigrationRunningItem is the whole message.
class ItemFlag final : public Core::HostItem {};

// A date as "yyyy-MM-dd HH:mm:ss.fffffff"; what a driver gives as text stays as it is.
std::u16string RanAtText(const Value& value) {
  if (!value.IsDate()) return Core::Values::ToStr(value);
  const Core::DateParts parts = Core::DateTicks::ToParts(value.Ticks());
  char buffer[48];
  // The fraction is padded to seven digits, so 1200 prints as `.0001200`; without the padding it
  // would read as a larger fraction.
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%07lld", parts.Year,
                parts.Month, parts.Day, parts.Hour, parts.Minute, parts.Second,
                static_cast<long long>(parts.Fraction));
  return Syntax::Utf8::Decode(buffer);
}

}  // namespace

Migrator::Migrator(std::u16string path, std::shared_ptr<Core::WendrilHost> host,
                   std::optional<Core::ProjectConfig> project)
    : host_(std::move(host)), project_(std::move(project)) {
  const std::u16string full = Core::ProjectConfig::FullPath(path);
  // A project passed in wins over one looked up from the path. With neither, the path itself is
  // the root and the folder methods fall back to their fixed names.
  if (!project_) {
    if (auto file = Core::ProjectConfig::Find(full)) {
      project_ = Core::ProjectConfig::Parse(Core::ProjectConfig::DiskReadText(*file), *file);
    }
  }
  root_ = project_ ? project_->Root : full;
}

Migrator::~Migrator() = default;

// A project's folders are relative to its root (its site root for components), whatever the
// working folder is.
std::u16string Migrator::MigrationsFolder() const {
  return root_ + u"/" + (project_ ? project_->PathFor(u"migrations") : u"database/migrations");
}

std::u16string Migrator::SeedersFolder() const {
  return root_ + u"/" + (project_ ? project_->PathFor(u"seeders") : u"database/seeders");
}

std::u16string Migrator::ModelsFolder() const {
  return root_ + u"/" + (project_ ? project_->PathFor(u"models") : u"models");
}

std::u16string Migrator::ComponentsFolder() const {
  if (project_) return project_->SiteRoot() + u"/" + project_->PathFor(u"components");
  return root_ + u"/_components";
}

// Parses the file without running it, so a component can be tested for a model with none of its
// code executed.
bool Migrator::HoldsModel(const std::u16string& path) {
  Core::DependencyTrace::Read(path);
  auto source = std::make_shared<const Syntax::SourceText>(Core::ProjectConfig::DiskReadText(path));
  const Syntax::DocumentKind kind = Syntax::MarkupParser::KindFromPath(path);
  // Script files ending in .wendril are in code form and need the code parser; the rest go to the
  // markup parser with their kind.
  const Syntax::MarkupDocument document =
      kind == Syntax::DocumentKind::Script &&
              Syntax::TextCase::EndsWithIgnoringCase(path, u".wendril")
          ? Syntax::CodeParser::Parse(source)
          : Syntax::MarkupParser::Parse(source, kind);
  for (const Syntax::MarkupElement* element : document.DescendantElements()) {
    // The name alone isn't enough: an element called model counts when it is also a nested
    // declaration.
    if (element->Name == u"model" && Syntax::ComponentScript::IsNestedDeclaration(element)) {
      return true;
    }
  }
  return false;
}

std::vector<std::u16string> Migrator::ModelScripts() const {
  std::vector<std::u16string> scripts = Scripts(ModelsFolder());
  for (std::u16string& path : Scripts(ComponentsFolder())) {
    // Scripts in the models folder are taken as they are, but a component has to hold a model,
    // since Models runs every path returned here.
    if (HoldsModel(path)) scripts.push_back(std::move(path));
  }
  return scripts;
}

std::vector<ModelInfo*> Migrator::Models() {
  // Kept in a member so that the interpreter that declared the models stays alive after the
  // return. Another call replaces it.
  models_ = NewInterpreter();
  for (const std::u16string& path : ModelScripts()) {
    Core::Module& module = models_->Load(path);
    models_->RunModule(module);
  }
  std::vector<ModelInfo*> models;
  for (ModelInfo* model : ModelRegistry::DeclaredBy(*models_)) {
    // Mixins are left out, and so are models that name a connection of their own.
    if (!model->IsMixin && !model->Connection) models.push_back(model);
  }
  // Sorting by name makes the result independent of the order in which the scripts were loaded.
  std::sort(models.begin(), models.end(),
            [](ModelInfo* a, ModelInfo* b) { return a->Name() < b->Name(); });
  return models;
}

std::u16string Migrator::Relative(std::u16string_view path) const {
  std::u16string text(path);
  std::replace(text.begin(), text.end(), u'\\', u'/');
  std::u16string root = root_;
  std::replace(root.begin(), root.end(), u'\\', u'/');
  // The slash is part of the prefix, so with root `/app` the path `/app/database/x` becomes
  // `database/x` while `/app2/x` stays whole.
  if (text.starts_with(root + u"/")) return text.substr(root.size() + 1);
  if (text == root) return u".";
  return text;
}

std::vector<std::u16string> Migrator::Scripts(const std::u16string& folder) {
  std::vector<std::u16string> found;
  std::error_code error;
  const std::filesystem::path base(Syntax::Utf8::Encode(folder));
  // A folder that doesn't exist counts as empty, so a project without migrations or seeders is no
  // error.
  if (!std::filesystem::is_directory(base, error)) return found;
  for (auto it = std::filesystem::recursive_directory_iterator(base, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    std::u16string path = Syntax::Utf8::Decode(it->path().generic_string());
    if (Core::ProjectConfig::IsExtensionFileName(path)) found.push_back(std::move(path));
  }
  // Files sorts nothing itself, so this is the order in which pending migrations run. The full
  // path breaks ties between equal names, which keeps the order independent of how the file system
  // lists entries.
  std::sort(found.begin(), found.end(), [](const std::u16string& a, const std::u16string& b) {
    const std::u16string na = Core::ProjectConfig::ScriptName(a);
    const std::u16string nb = Core::ProjectConfig::ScriptName(b);
    return na != nb ? na < nb : a < b;
  });
  return found;
}

std::unique_ptr<Core::Interpreter> Migrator::NewInterpreter() const {
  Core::InterpreterOptions options;
  if (project_) options.DefaultImports = project_->Packages;
  return std::make_unique<Core::Interpreter>(host_, nullptr, options);
}

Database& Migrator::Db() {
  // Looked up on first use, so reading files or models alone asks for no database. The pointer is
  // borrowed, not owned.
  if (!db_) db_ = &Database::For(host_.get(), root_, std::nullopt);
  return *db_;
}

// Loads the file, checks that its main element is Migration, then runs it with the plan within
// reach of the migration elements, which fill it. No step is carried out here.
std::shared_ptr<MigrationPlan> Migrator::Read(Core::Interpreter& interpreter,
                                              const std::u16string& path) {
  auto plan = std::make_shared<MigrationPlan>();
  Core::Module& module = interpreter.Load(path);
  const Syntax::MarkupElement* main = module.Root;
  // The code form's file root holds the imports beside its one main element.
  if (main && main->Name != u"Migration" &&
      Syntax::ElementInfo::BareName(main->Name) != u"Migration") {
    for (const Syntax::MarkupElement* child : main->ChildElements()) {
      // The first child that isn't an import is the main element. In a file with nothing but
      // imports, main stays the file root and the check below turns it down.
      if (child->Name == u"import") continue;
      main = child;
      break;
    }
  }
  const std::u16string name =
      main ? std::u16string(Syntax::ElementInfo::BareName(main->Name)) : u"";
  if (name != u"Migration") {
    const std::u16string file =
        std::filesystem::path(Syntax::Utf8::Encode(path)).filename().u16string();
    WendrilException error(
        file +
            u" is in the migrations folder, so it holds Migration { } after "
            u"import Wendril.Data (or <Wendril.Migration> in an XML file), not " +
            name + u".",
        u"Migration");
    error.SetFile(path);
    error.SetLine(1);
    throw error;
  }
  {
    // Holds the plan in place while the file's code runs. The block ends its life right after
    // RunModule, also when that throws, so a later file can't add steps to this plan.
    const std::shared_ptr<void> reading = Database::ReadingMigration(*host_, plan);
    interpreter.RunModule(module);
  }
  return plan;
}

const std::vector<MigrationFile>& Migrator::Files() {
  // The cache is filled after the whole folder has been read. If a file throws, files_ stays empty
  // and the next call reads everything again.
  if (files_) return *files_;
  std::vector<MigrationFile> files;
  // One interpreter serves all files and outlives the reading, because a Run step's code executes
  // later, from RunCode.
  if (!reader_) reader_ = NewInterpreter();
  for (const std::u16string& path : Scripts(MigrationsFolder())) {
    MigrationFile file;
    file.Name = Core::ProjectConfig::ScriptName(path);
    for (const MigrationFile& earlier : files) {
      // The name is the sole link between a file and its row in the table, so two files sharing
      // one couldn't be told apart by Pending or Rollback.
      if (earlier.Name == file.Name) {
        throw WendrilException(u"Two migrations are called " + file.Name + u". Rename one of them.",
                               u"Migration");
      }
    }
    file.Path = path;
    file.Plan = Read(*reader_, path);
    files.push_back(std::move(file));
  }
  files_ = std::move(files);
  return *files_;
}

// Opens a connection for the length of the work and closes it when the work returns or throws.
// Client errors leave as script errors; other exceptions pass through unchanged.
template <class Work>
auto Migrator::Connected(Work work) -> decltype(work(std::declval<DbConnection&>())) {
  std::unique_ptr<DbConnection> connection = Db().Connect();
  try {
    return work(*connection);
  } catch (const DbError& error) {
    throw Translated(Db().Kind(), error);
  }
}

bool Migrator::HasTable(DbConnection& connection) {
  const DbResult result = Send(connection, Db().Kind(), Db().Kind().TablesQuery());
  for (const auto& row : result.Rows) {
    if (!row.empty() && Core::Values::ToStr(Data::Rows::Plain(row[0])) == kTable) return true;
  }
  return false;
}

// Describes the table as a TableSpec and lets the dialect's Ddl spell it, the way migrations do,
// so no SQL for one database is written out here. Does nothing when the table exists.
void Migrator::EnsureTable(DbConnection& connection) {
  if (HasTable(connection)) return;
  TableSpec table;
  table.Name = std::u16string(kTable);
  ColumnSpec id;
  id.Name = u"id";
  id.Kind = ColumnKind::Integer;
  id.Key = id.Auto = true;
  ColumnSpec migration;
  migration.Name = u"migration";
  migration.Max = 255;
  ColumnSpec batch;
  batch.Name = u"batch";
  batch.Kind = ColumnKind::Integer;
  ColumnSpec ran_at;
  ran_at.Name = u"ran_at";
  ran_at.Kind = ColumnKind::Date;
  table.Columns = {id, migration, batch, ran_at};
  // The unique index makes the database itself refuse a second row for the same migration.
  table.Indexes = {
      TableIndex{Dialect::IndexName(kTable, {u"migration"}, true), {u"migration"}, true}};
  Statements statements = Ddl::For(Db().Kind())->CreateTable(table);
  while (auto sql = statements.Next()) connection.Execute(*sql);
}

std::vector<AppliedMigration> Migrator::Applied(DbConnection& connection) {
  std::vector<AppliedMigration> applied;
  // A missing table means nothing has run. Pretend runs depend on this, since they don't create
  // the table.
  if (!HasTable(connection)) return applied;
  // Ordering by id gives the order in which the migrations ran, which can differ from file order.
  // Replaying and rolling back both build on it.
  const DbResult result = Send(
      connection, Db().Kind(),
      u"SELECT id, migration, batch, ran_at FROM " + Db().Kind().Quote(kTable) + u" ORDER BY id");
  for (const auto& row : result.Rows) {
    AppliedMigration entry;
    entry.Id = static_cast<std::int64_t>(Core::Values::ToNumber(Data::Rows::Plain(row[0]), u"id"));
    entry.Name = Core::Values::ToStr(Data::Rows::Plain(row[1]));
    entry.Batch =
        static_cast<std::int32_t>(Core::Values::ToNumber(Data::Rows::Plain(row[2]), u"batch"));
    entry.RanAt = RanAtText(Data::Rows::Plain(row[3]));
    applied.push_back(std::move(entry));
  }
  return applied;
}

std::vector<AppliedMigration> Migrator::Applied() {
  return Connected([&](DbConnection& connection) { return Applied(connection); });
}

// Matches by name and keeps file order. The copies share their plans with the cached files.
std::vector<MigrationFile> Migrator::Pending(const std::vector<AppliedMigration>& applied) {
  std::vector<MigrationFile> pending;
  for (const MigrationFile& file : Files()) {
    const bool ran = std::any_of(applied.begin(), applied.end(),
                                 [&](const AppliedMigration& a) { return a.Name == file.Name; });
    if (!ran) pending.push_back(file);
  }
  return pending;
}

// Puts applied files first, in the order they ran, then the rest in file order: with files a, b, c
// and rows c, a the result is c, a, b. Rows whose file is gone are skipped.
std::vector<MigrationFile> Migrator::Ordered(const std::vector<AppliedMigration>& applied) {
  std::vector<MigrationFile> ordered;
  const auto& files = Files();
  for (const AppliedMigration& entry : applied) {
    for (const MigrationFile& file : files) {
      if (file.Name == entry.Name) ordered.push_back(file);
    }
  }
  for (const MigrationFile& file : files) {
    const bool listed = std::any_of(ordered.begin(), ordered.end(),
                                    [&](const MigrationFile& f) { return f.Name == file.Name; });
    if (!listed) ordered.push_back(file);
  }
  return ordered;
}

void Migrator::Apply(Schema& schema, const MigrationFile& file, const Step& step) const {
  try {
    step.Apply(schema);
  } catch (WendrilException& error) {
    // An error that already knows its file is passed on untouched; another one gets the
    // migration's name and path added.
    if (error.File()) throw;
    WendrilException named(file.Name + u": " + error.Message(), error.Type(),
                           std::current_exception());
    if (!file.Path.empty()) named.SetFile(file.Path);
    throw named;
  }
}

void Migrator::Apply(Schema& schema, const MigrationFile& file) const {
  for (const StepPtr& step : file.Plan->Steps) Apply(schema, file, *step);
}

// Rebuilds the schema in memory without asking the database. The stop file itself is not applied,
// so the result is the state just before it; null replays all files.
Schema Migrator::Replay(const std::vector<MigrationFile>& files, const MigrationFile* stop) {
  Schema schema;
  for (const MigrationFile& file : files) {
    if (stop && file.Name == stop->Name) break;
    Apply(schema, file);
  }
  return schema;
}

std::vector<StepPtr> Migrator::Reverse(const MigrationFile& file, const Schema& before) const {
  // A written Down block replaces the derived steps entirely, even when it is empty.
  if (file.Plan->Down) return *file.Plan->Down;
  Schema copy = before.Clone();
  std::vector<std::vector<StepPtr>> undo;
  std::u16string missing;
  for (const StepPtr& step : file.Plan->Steps) {
    // Each step is reversed against the schema as it stood before that step, and applied to the
    // copy afterwards. Swapped, the undo of a dropped column would find the column already gone.
    auto reversed = step->Reverse(copy);
    if (!reversed) {
      // Steps with no way back are collected rather than thrown at once, so the error names them
      // all.
      missing += (missing.empty() ? u"" : u", ") + step->Describe();
    } else {
      undo.push_back(std::move(*reversed));
    }
    step->Apply(copy);
  }
  if (!missing.empty()) {
    WendrilException error(file.Name + u" can't be undone: nothing says how to undo " + missing +
                               u". Add a down: to its Sql, or a Down { } block with the steps that "
                               u"undo the migration.",
                           u"Migration");
    if (!file.Path.empty()) error.SetFile(file.Path);
    throw error;
  }
  std::vector<StepPtr> flat;
  // The undo groups go in reverse, but the steps inside a group keep their order: if A is undone
  // by a1, a2 and B by b1, the result is b1, a1, a2.
  for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
    for (StepPtr& step : *it) flat.push_back(std::move(step));
  }
  return flat;
}

void Migrator::RunCode(const RunStep& step, DbConnection& connection, bool transaction) {
  host_->SetItem(std::u16string(kMigrationRunningItem), std::make_shared<ItemFlag>());
  std::shared_ptr<void> loan;
  try {
    // Inside a transaction the block's interpreter borrows the migration's connection, so its
    // queries see the uncommitted changes and roll back with them. Without a transaction nothing
    // is lent.
    if (transaction && step.Interpreter) loan = Db().Lend(*step.Interpreter, connection);
    step.Execute();
  } catch (...) {
    // The loan ends before the flag is cleared, here as on the normal path, so the interpreter
    // doesn't keep the connection once the block is over.
    loan.reset();
    host_->SetItem(std::u16string(kMigrationRunningItem), nullptr);
    throw;
  }
  loan.reset();
  host_->SetItem(std::u16string(kMigrationRunningItem), nullptr);
}

// Runs the given steps, which for a rollback or a build from models are not the file's own; the
// file then supplies the name and path for messages. The schema must describe the state before the
// first step and is left at the state after the last. With pretend, nothing is sent, and neither
// record nor OnDone is called.
void Migrator::Run(DbConnection& connection, const MigrationFile& file,
                   const std::vector<StepPtr>& steps, Schema& schema, bool pretend,
                   const Record& record) {
  const auto start = std::chrono::steady_clock::now();
  const Dialect& dialect = Db().Kind();
  const std::unique_ptr<Ddl> ddl = Ddl::For(dialect);
  const bool sqlite = !dialect.IsPostgres() && !dialect.IsMySql();
  if (pretend) {
    for (const StepPtr& step : steps) {
      // A step's SQL is made from both states, so the old one is copied before Apply changes the
      // schema.
      const Schema before = schema.Clone();
      Apply(schema, file, *step);
      // The code of a Run step isn't executed in a pretend run, so a comment marks its place among
      // the statements.
      if (dynamic_cast<const RunStep*>(step.get()) && OnSql) {
        OnSql(file, u"-- " + step->Describe() + u": Wendril, run at this point");
      }
      // The null takes the place of the query function: while pretending, a step gets no means to
      // read the database.
      Statements statements = step->Sql(*ddl, before, schema, nullptr);
      while (auto sql = statements.Next()) {
        if (OnSql) OnSql(file, *sql);
      }
    }
    return;
  }
  if (sqlite) connection.Execute(u"PRAGMA foreign_keys = OFF");
  const bool transactional = ddl->Transactional();
  bool open = false;
  const Step* current = nullptr;
  std::size_t done = 0;
  // Uses the migration's own connection, so a step that looks at rows sees what earlier steps have
  // changed.
  QueryFunction query = [&](const std::u16string& sql, const std::vector<Value>& values) {
    return RowMaps(Send(connection, dialect, sql, values));
  };
  auto cleanup = [&] {
    if (open) {
      try {
        connection.Rollback();
      } catch (...) {
        // The failure being reported matters more than a failed rollback.
      }
      open = false;
    }
    if (sqlite) {
      try {
        connection.Execute(u"PRAGMA foreign_keys = ON");
      } catch (...) {
      }
    }
  };
  try {
    if (transactional) {
      connection.Begin();
      open = true;
    }
    for (const StepPtr& step : steps) {
      // Remembered for the error message. It is cleared after the loop, so a failure in the key
      // check, the record or the commit doesn't blame the last step.
      current = step.get();
      const Schema before = schema.Clone();
      Apply(schema, file, *step);
      // The block's code runs after the schema has moved on and before any statements of the step
      // are sent.
      if (const auto* code = dynamic_cast<const RunStep*>(step.get()))
        RunCode(*code, connection, open);
      Statements statements = step->Sql(*ddl, before, schema, &query);
      while (auto sql = statements.Next()) {
        // Statements that begin with a comment are shown by a pretend run but not sent in a real
        // one.
        if (sql->starts_with(u"--")) continue;
        Send(connection, dialect, *sql);
      }
      ++done;
    }
    current = nullptr;
    if (sqlite) {
      // Enforcement was off during the steps, so broken references are looked for here, before the
      // commit, while an open transaction can still be rolled back. The first one found is
      // reported.
      const DbResult broken = Send(connection, dialect, u"PRAGMA foreign_key_check");
      if (!broken.Rows.empty()) {
        const Value row = Data::Rows::Map(broken.Columns, broken.Rows[0]);
        const auto* map = row.As<Core::MapObject>();
        throw WendrilException(u"rows of " + Core::Values::ToStr(map->Get(u"table")) +
                                   u" point to rows of " +
                                   Core::Values::ToStr(map->Get(u"parent")) + u" that aren't there",
                               u"ForeignKeyViolation");
      }
    }
    // Comes before the commit, so inside a transaction the table's row and the changes are kept or
    // lost together.
    record(connection);
    if (open) {
      connection.Commit();
      open = false;
    }
  } catch (const std::exception& failure) {
    std::u16string reason;
    std::u16string type = u"Migration";
    if (const auto* script = dynamic_cast<const WendrilException*>(&failure)) {
      reason = script->Message();
    } else if (const auto* client = dynamic_cast<const DbError*>(&failure)) {
      reason = Translated(dialect, *client).Message();
    } else {
      // An exception that is neither a script error nor a client error keeps its type; the
      // connection is still cleaned up first.
      cleanup();
      throw;
    }
    cleanup();
    std::u16string at = current ? u" at '" + current->Describe() + u"'" : u"";
    std::u16string stays = u" Nothing it did was kept.";
    // Without a transaction, finished steps can't be taken back, so the message counts them: when
    // the third of three steps fails, done is 2 and the text says `2 of its 3 steps ran before
    // that`.
    if (!transactional && done > 0) {
      stays = u" " + Number(static_cast<double>(done)) + u" of its " +
              Number(static_cast<double>(steps.size())) + u" steps ran before that, and stay: " +
              dialect.Name() + u" can't undo changes to tables.";
    }
    WendrilException error(u"The migration " + file.Name + u" failed" + at + u": " +
                               TrimPeriods(reason) + u"." + stays,
                           type, std::current_exception());
    if (!file.Path.empty()) error.SetFile(file.Path);
    throw error;
  }
  cleanup();
  if (OnDone) {
    OnDone(file, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

std::vector<MigrationFile> Migrator::Migrate(bool pretend, bool fresh) {
  return Connected([&](DbConnection& connection) {
    if (!pretend) EnsureTable(connection);
    // A pretend run drops nothing, so the old rows may still be there; with fresh they are ignored
    // and all files count as pending. fresh has no other effect here, and dropping tables is
    // DropAll's work.
    const std::vector<AppliedMigration> applied =
        pretend && fresh ? std::vector<AppliedMigration>{} : Applied(connection);
    std::vector<MigrationFile> pending = Pending(applied);
    if (pending.empty()) return pending;
    std::vector<MigrationFile> ran_before;
    // Keeps the files that have run, in the order they ran, because the starting schema must be
    // replayed that way.
    for (const MigrationFile& file : Ordered(applied)) {
      const bool waiting = std::any_of(pending.begin(), pending.end(),
                                       [&](const MigrationFile& p) { return p.Name == file.Name; });
      if (!waiting) ran_before.push_back(file);
    }
    Schema schema = Replay(ran_before, nullptr);
    std::int32_t batch = 1;
    // One more than the highest batch so far: rows with 1, 1, 2 give 3, and an empty table gives
    // 1. The files of one call share the number, which is how Rollback finds the latest group.
    for (const AppliedMigration& entry : applied) batch = std::max(batch, entry.Batch + 1);
    const Dialect& dialect = Db().Kind();
    for (const MigrationFile& file : pending) {
      // One schema passes through all pending files, so each starts where the one before ended.
      // Each file is a run of its own, so a failure leaves the files before it applied and
      // recorded.
      Run(connection, file, file.Plan->Steps, schema, pretend, [&](DbConnection& c) {
        Send(c, dialect,
             u"INSERT INTO " + dialect.Quote(kTable) + u" (migration, batch, ran_at) VALUES (" +
                 dialect.Parameter(1) + u", " + dialect.Parameter(2) + u", " +
                 dialect.Parameter(3) + u")",
             {Value::Text(file.Name), Value::Number(batch), DataClock::Now()});
      });
    }
    return pending;
  });
}

void Migrator::Build() {
  // Migration files take precedence; the models are used when there are none at all.
  if (!Files().empty()) {
    Migrate(false, false);
    return;
  }
  const std::vector<ModelInfo*> models = Models();
  if (models.empty()) return;
  // The difference from an empty schema to the models is the full list of steps that creates them.
  const std::vector<StepPtr> steps =
      Differ::Diff(Schema(), Schema::FromModels(models), nullptr, false);
  // A made-up file that gives Run a name for its messages. The empty path keeps errors from
  // pointing at a file.
  MigrationFile file{u"the models", u"", std::make_shared<MigrationPlan>()};
  Connected([&](DbConnection& connection) {
    Schema schema;
    // The callback does nothing, so a build from models leaves no row behind.
    Run(connection, file, steps, schema, false, [](DbConnection&) {});
    return 0;
  });
}

void Migrator::BuildTest(Core::WendrilHost& host, std::u16string_view folder,
                         const std::optional<Core::ProjectConfig>& project) {
  // The test host outlives the build; the migrator only borrows it.
  std::shared_ptr<Core::WendrilHost> borrowed(&host, [](Core::WendrilHost*) {});
  Migrator(std::u16string(folder), std::move(borrowed), project).Build();
}

// Chooses migrations in one of three ways: all of them, the latest few, or the last batch when
// neither is given. The chosen ones are undone newest first.
std::vector<MigrationFile> Migrator::Rollback(std::optional<std::int32_t> steps, bool pretend,
                                              bool all) {
  return Connected([&](DbConnection& connection) {
    std::vector<MigrationFile> undone;
    const std::vector<AppliedMigration> applied = Applied(connection);
    if (applied.empty()) return undone;
    std::vector<AppliedMigration> chosen;
    if (all) {
      chosen = applied;
    } else if (steps) {
      chosen = applied;
      std::sort(chosen.begin(), chosen.end(),
                [](const auto& a, const auto& b) { return a.Id > b.Id; });
      // With ids 1 to 5 and steps 2, ids 5 and 4 remain. Zero chooses nothing, and a number above
      // the count takes them all.
      if (chosen.size() > static_cast<std::size_t>(*steps)) chosen.resize(*steps);
    } else {
      std::int32_t last = 0;
      for (const AppliedMigration& entry : applied) last = std::max(last, entry.Batch);
      for (const AppliedMigration& entry : applied) {
        if (entry.Batch == last) chosen.push_back(entry);
      }
    }
    // A later migration may build on an earlier one, so the newest has to go first however the
    // choice was made.
    std::sort(chosen.begin(), chosen.end(),
              [](const auto& a, const auto& b) { return a.Id > b.Id; });
    std::vector<MigrationFile> before;
    for (const AppliedMigration& entry : applied) {
      for (const MigrationFile& file : Files()) {
        if (file.Name == entry.Name) before.push_back(file);
      }
    }
    const Dialect& dialect = Db().Kind();
    for (const AppliedMigration& entry : chosen) {
      const MigrationFile* file = nullptr;
      for (const MigrationFile& candidate : Files()) {
        // Points into the cached list, which later calls to Files return without rebuilding, so
        // the pointer holds for the rest of the loop.
        if (candidate.Name == entry.Name) file = &candidate;
      }
      if (!file) {
        throw WendrilException(
            u"The migration " + entry.Name + u" has run, but its file isn't in " +
                Relative(MigrationsFolder()) + u" any more, so it can't be undone. Put it back.",
            u"Migration");
      }
      Schema schema = Replay(before, file);
      // Two states are needed: Reverse starts from the one before the file ran, while Run must
      // begin with the one after it.
      const Schema prior = schema.Clone();
      for (const StepPtr& step : file->Plan->Steps) Apply(schema, *file, *step);
      const std::vector<StepPtr> undo = Reverse(*file, prior);
      Run(connection, *file, undo, schema, pretend, [&](DbConnection& c) {
        // The row goes in the same transaction as the undo steps where there is one, so a failed
        // undo leaves the migration marked as applied.
        Send(c, dialect,
             u"DELETE FROM " + dialect.Quote(kTable) + u" WHERE id = " + dialect.Parameter(1),
             {Value::Number(static_cast<double>(entry.Id))});
      });
      // Keeps the list equal to what is still applied, so an undone file plays no part in later
      // replays.
      std::erase_if(before, [&](const MigrationFile& f) { return f.Name == file->Name; });
      undone.push_back(*file);
    }
    return undone;
  });
}

// Drops every table the dialect lists, the migrations table included, so the next Migrate starts
// from nothing. With pretend it returns the names and changes nothing.
std::vector<std::u16string> Migrator::DropAll(bool pretend) {
  return Connected([&](DbConnection& connection) {
    const Dialect& dialect = Db().Kind();
    std::vector<std::u16string> names;
    for (const auto& row : Send(connection, dialect, dialect.TablesQuery()).Rows) {
      if (!row.empty()) names.push_back(Core::Values::ToStr(Data::Rows::Plain(row[0])));
    }
    if (pretend) return names;
    if (dialect.IsPostgres()) {
      for (const auto& name : names) {
        // CASCADE also removes the foreign keys that point at the table, so the order of the names
        // doesn't matter.
        connection.Execute(u"DROP TABLE IF EXISTS " + dialect.Quote(name) + u" CASCADE");
      }
    } else if (dialect.IsMySql()) {
      // With the checks off, tables that refer to each other can go in any order. The setting
      // belongs to the session, so it is turned back on afterwards.
      connection.Execute(u"SET FOREIGN_KEY_CHECKS = 0");
      for (const auto& name : names) connection.Execute(u"DROP TABLE " + dialect.Quote(name));
      connection.Execute(u"SET FOREIGN_KEY_CHECKS = 1");
    } else {
      // In SQLite, dropping a table with enforcement on first deletes its rows, which can fail or
      // cascade into tables that refer to it.
      connection.Execute(u"PRAGMA foreign_keys = OFF");
      for (const auto& name : names) connection.Execute(u"DROP TABLE " + dialect.Quote(name));
      connection.Execute(u"PRAGMA foreign_keys = ON");
    }
    return names;
  });
}

std::vector<std::u16string> Migrator::Seeders(const std::optional<std::u16string>& name) {
  std::vector<std::u16string> scripts = Scripts(SeedersFolder());
  // Without a name all seeders are returned, in the order Scripts sorts them.
  if (!name) return scripts;
  if (auto found = Core::ProjectConfig::ModelFileFor(scripts, *name)) return {*found};
  std::vector<std::u16string> names;
  for (const auto& script : scripts) names.push_back(Core::ProjectConfig::ScriptName(script));
  std::u16string message =
      u"There is no seeder called " + *name + u" in " + Relative(SeedersFolder()) + u".";
  // A close spelling is suggested first. The hint to make a seeder appears when the folder holds
  // none.
  if (auto close = Syntax::Spelling::Closest(*name, names)) {
    message += u" Did you mean " + *close + u"?";
  } else if (scripts.empty()) {
    message += u" Make one with wendril make seeder " + *name + u".";
  }
  throw WendrilException(std::move(message), u"Migration");
}

}  // namespace Wendril::Data
