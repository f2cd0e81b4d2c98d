// The handle through which the data layer reaches one database: one per dialect and connection
// string in the process. An operation takes a pooled connection and gives it back, unless the
// calling interpreter works in a transaction, whose connection it uses. Transactions belong to
// the interpreter: a nested one is a savepoint, callbacks can wait for the outermost commit,
// and every statement sent for an interpreter is noted in its query log. It is also the script
// value "database".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Wendril.Core/Runtime/Values/HeapObject.h"
#include "Wendril.Core/Runtime/Values/IWObject.h"
#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Data/Clients/DbClient.h"
#include "Wendril.Data/DatabaseSettings.h"
#include "Wendril.Data/SqlExpr.h"
#include "Wendril.Data/SqlStatement.h"

namespace Wendril::Core {
class Interpreter;
class HostItem;
class WendrilHost;
class CallContext;
class ConfigValue;
class ProjectConfig;
}  // namespace Wendril::Core

namespace Wendril::Data {

class Dialect;
class StoredZone;

// One open transaction of a handle: its connection and how many savepoints are open in it.
struct OpenTransaction {
  std::unique_ptr<DbConnection> Connection;
  std::int32_t Depth = 0;
  bool Committed = false;
  bool IsTest = false;
  // Lent by another (the migrator): never committed, rolled back or closed here.
  DbConnection* Lent = nullptr;
  DbConnection& Use() { return Lent ? *Lent : *Connection; }
};

class Database final : public Core::HeapObject, public Core::IWObject {
 public:
  explicit Database(DatabaseSettings settings);
  ~Database() override;

  // The shared handle of a connection (none: the default one) for the project found from
  // `folder`. `Config` errors.
  static Database& For(Core::WendrilHost* host, std::u16string_view folder,
                       const std::optional<std::u16string>& connection);
  // For a built-in call: the call's host, and its module's folder (else the working folder).
  static Database& For(Core::CallContext& call, const std::optional<std::u16string>& connection);
  // The folder a call's relative project is found from.
  static std::u16string FolderOf(Core::CallContext& call);
  // A handle `For` gave, kept by its caller (a module, a `$db` value) while the host's settings
  // stay loaded as they were: every statement asks for its database.
  struct Kept {
    std::mutex Lock;
    std::shared_ptr<Core::ConfigValue> Config;
    std::uint64_t Generation = 0;
    Database* Db = nullptr;
  };
  // As `For`, through what `kept` holds; tests, sandboxes, and hosts whose environment is
  // overridden for a while, resolve every time.
  static Database& For(Kept& kept, Core::WendrilHost& host, std::u16string_view folder,
                       const std::optional<std::u16string>& connection);

  // The private database of the host's test file, built once from the project's migrations
  // (or its models) on first use; null when the project's tests use the configured database.
  static Database* ForTest(Core::WendrilHost& host, std::u16string_view folder);
  // The private database of a sandbox host, made empty on first use and kept while the host
  // keeps it open.
  static Database& ForSandbox(Core::WendrilHost& host);
  // A new in-memory SQLite handle outside the shared cache, closed when the host's test file
  // is done.
  static Ref<Database> InMemory(Core::WendrilHost& host, std::u16string_view where);
  // What fills a new test database: the migrator, which lives in a library above this one.
  using TestBuilder = void (*)(Core::WendrilHost& host, std::u16string_view folder,
                               const std::optional<Core::ProjectConfig>& project);
  static void SetTestBuilder(TestBuilder builder) noexcept;
  // Stores `plan` as the host's "Wendril.Data.Migration" item while a migration file's own
  // code runs, and removes it when the guard goes: statements on that host are refused
  // meanwhile.
  static std::shared_ptr<void> ReadingMigration(Core::WendrilHost& host,
                                                std::shared_ptr<Core::HostItem> plan);

  const DatabaseSettings& Settings() const { return settings_; }
  const std::u16string& Name() const { return settings_.Name; }
  const Dialect& Kind() const { return *settings_.Kind; }

  // Running statements; `interpreter` may be null, `table` only names the table in messages.
  DbResult Rows(Core::Interpreter* interpreter, const SqlStatement& statement,
                const std::optional<std::u16string>& table);
  std::int64_t Execute(Core::Interpreter* interpreter, const SqlStatement& statement,
                       const std::optional<std::u16string>& table);
  // As Rows, handing each row to `sink` as it is read; the changed-row count when the
  // statement gives no columns.
  std::int64_t RowsInto(Core::Interpreter* interpreter, const SqlStatement& statement,
                        const std::optional<std::u16string>& table, DbRowSink& sink);
  // Raw SQL from scripts: the rows as maps when the statement gives columns, else the number
  // of rows changed.
  Core::Value Run(Core::Interpreter* interpreter, const SqlStatement& statement);
  std::vector<std::u16string> Tables(Core::Interpreter* interpreter);
  // Inserts one row and gives its key: `values` are column names and their SQL expressions.
  Core::Value Insert(Core::Interpreter* interpreter, const std::u16string& table,
                     const std::vector<std::pair<std::u16string, SqlNode>>& values,
                     const Column& key);

  // Runs `work` on the interpreter's connection (or one of its own), translating client
  // errors; `statement_savepoint` keeps a PostgreSQL test transaction usable after a failure.
  void With(Core::Interpreter* interpreter, const std::optional<std::u16string>& table,
            const std::function<void(DbConnection&)>& work, bool statement_savepoint = true);
  // Runs `work` in a transaction (a savepoint inside another); a busy outermost one is tried
  // again up to `retries` more times.
  Core::Value InTransaction(Core::Interpreter* interpreter,
                            const std::function<Core::Value()>& work, std::int32_t retries);
  // Queues `callback` for the outermost commit (true), or runs it now (false).
  static bool AfterCommit(Core::Interpreter* interpreter, std::function<void()> callback);
  static bool InAnyTransaction(Core::Interpreter* interpreter);
  // The transaction the interpreter works in on this handle (its own, else its host's test
  // transaction), or null.
  std::shared_ptr<OpenTransaction> Current(Core::Interpreter* interpreter);
  // Opens the test transaction of the interpreter's host, rolled back when the test ends; null
  // outside a test.
  std::shared_ptr<OpenTransaction> BeginTest(Core::Interpreter* interpreter);
  // Held while the tables of auto_create models are made outside a transaction, so two flows
  // never make the same table at once.
  std::mutex& ModelTableLock() { return model_table_lock_; }
  // Makes the pair the interpreter's transaction until the returned guard ends.
  std::shared_ptr<void> Lend(Core::Interpreter& interpreter, DbConnection& connection);
  // The logged statements of an interpreter, oldest first: { sql, bindings, database } maps.
  static Core::Value QueryLog(Core::Interpreter& interpreter);

  // A connection from the pool, or a new one; `Connection` errors.
  std::unique_ptr<DbConnection> Connect();
  // Gives a connection back to the pool when it can serve again.
  void GiveBack(std::unique_ptr<DbConnection> connection);

  // Script value.
  std::u16string TypeName() const override { return u"database"; }
  bool TryGetMember(std::u16string_view name, Core::Value& result) override;
  bool TryCallMethod(Core::CallContext&, std::u16string_view, Core::Value&) override {
    return false;
  }
  std::u16string ToText() const override;
  Core::IWObject* AsWObject() noexcept override { return this; }
  std::u16string OwnText() const override { return ToText(); }
  std::u16string_view ClassName() const override { return u"database"; }

 private:
  Core::Value Once(Core::Interpreter* interpreter, const std::function<Core::Value()>& work);
  Core::Value OnceIn(Core::Interpreter* interpreter, const std::function<Core::Value()>& work);
  void Savepoint(Core::Interpreter* interpreter, const std::u16string& sql);
  [[noreturn]] void Translated(const DbError& error, const std::optional<std::u16string>& table);
  void InZoneOf(std::u16string_view folder);
  // Closes the anchor and the idle connections: an in-memory database goes with them.
  void Close();

  const DatabaseSettings settings_;
  std::mutex pool_lock_;
  std::vector<std::unique_ptr<DbConnection>> idle_;
  std::unique_ptr<DbConnection> anchor_;
  std::once_flag zone_once_;
  std::shared_ptr<const StoredZone> zone_;
  // The test transaction of each host running a test, keyed by the host's identity.
  std::mutex tests_lock_;
  std::map<const Core::WendrilHost*, std::shared_ptr<OpenTransaction>> tests_;
  std::mutex model_table_lock_;
};

}  // namespace Wendril::Data
