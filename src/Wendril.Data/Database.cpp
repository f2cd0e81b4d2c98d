#include "Wendril.Data/Database.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <unordered_map>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/HostConfig.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Services/AppFolders.h"
#include "Wendril.Core/Runtime/Values/ControlSignal.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/Clients/ClientTexts.h"
#include "Wendril.Data/DataText.h"
#include "Wendril.Data/Dialect.h"
#include "Wendril.Data/Query.h"
#include "Wendril.Data/Rows.h"
#include "Wendril.Data/StoredDates.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Data {

using Core::Interpreter;
using Core::Value;
using Core::WendrilException;

namespace {

// The statements an interpreter's log keeps: enough to see a page's queries, bounded.
constexpr std::size_t kLoggedStatements = 1000;
// Idle connections a handle keeps for the next operation; more are closed when given back.
constexpr std::size_t kIdleConnections = 4;

// What the data layer keeps for one interpreter; shared by the threads it spawns.
struct InterpreterData {
  // Never reused in the process, unlike the address: threads' recent handles name it.
  const std::uint64_t Id = NextId();
  static std::uint64_t NextId() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
  }
  std::mutex Lock;
  std::map<const Database*, std::shared_ptr<OpenTransaction>> Open;
  // Open's size, written under the lock: a statement outside transactions reads it alone.
  std::atomic<std::size_t> OpenCount{0};
  std::vector<std::vector<std::function<void()>>> AfterCommit;
  std::mutex LogLock;
  // Set while the log holds only the statements of the test now running.
  bool LogInTest = false;
  // What each statement sent; made into script maps only when a script asks for the log.
  struct Logged {
    std::u16string Sql;
    std::vector<DbValue> Parameters;
    std::u16string Database;
  };
  // A ring once full: the oldest entry is overwritten in place, reusing its memory, so logging
  // allocates nothing after the first thousand statements.
  std::vector<Logged> Log;
  std::size_t LogStart = 0;
  void ClearLog() {
    Log.clear();
    LogStart = 0;
  }
  // The handle each module found for a connection name.
  std::mutex FoundLock;
  std::vector<std::pair<std::pair<const Core::Module*, std::optional<std::u16string>>,
                        std::shared_ptr<Database::Kept>>>
      Handles;
};

// Enough for a program's modules and connection names; more start over.
constexpr std::size_t kFoundHandles = 64;

// Every statement reads it several times: through a slot, without a lock once made. It lives
// as long as the interpreter.
InterpreterData* DataOf(Interpreter& interpreter) {
  static const std::size_t slot = Interpreter::PackageSlot(u"Wendril.Data");
  return static_cast<InterpreterData*>(interpreter.PackageState(
      slot, [] { return std::static_pointer_cast<void>(std::make_shared<InterpreterData>()); }));
}

// Shared in-memory databases open their anchor connections under one lock.
std::mutex& AnchorLock() {
  static std::mutex lock;
  return lock;
}

std::mutex& CacheLock() {
  static std::mutex lock;
  return lock;
}
// Never destroyed: the handles outlive every value that points at them, and a
// table freed at exit would leave them (and their connections) unreachable.
std::unordered_map<std::u16string, Database*>& Cache() {
  static auto* cache = new std::unordered_map<std::u16string, Database*>();
  return *cache;
}

// The handle last resolved for a folder and connection name, with what it was resolved from.
struct ResolvedHandle {
  DatabaseSettings::Sources From;
  Database* Db = nullptr;
};
std::unordered_map<std::u16string, ResolvedHandle>& Resolved() {
  static auto* resolved = new std::unordered_map<std::u16string, ResolvedHandle>();
  return *resolved;
}

Value Logged(const DbValue& value) {
  if (value.Type == DbValue::Kind::DateTime) {
    return Value::Text(Syntax::Utf8::Decode(ClientTexts::DateText(value.Ticks)));
  }
  return Rows::Plain(value);
}

// The host whose test the flow works for: the test's own, when a test called the route that
// runs on `host`.
Core::WendrilHost& TestHostOf(Core::WendrilHost& host) {
  Core::WendrilHost* test = Core::AppFolders::TestHost();
  return test ? *test : host;
}

// Cleanups pushed by flows of one test host, its spawned threads among them.
std::mutex& CleanupsLock() {
  static std::mutex lock;
  return lock;
}

void AtTestEnd(Core::WendrilHost& host, std::function<void()> cleanup) {
  std::lock_guard guard(CleanupsLock());
  host.TestCleanups.push_back(std::move(cleanup));
}

// Each test sees only its own statements: the log starts empty in a test and is emptied
// again when the test ends. Called with the log's lock held.
void LogFor(Interpreter& interpreter, InterpreterData* data) {
  Core::WendrilHost& host = interpreter.Host();
  if (!host.InTest || data->LogInTest) return;
  data->ClearLog();
  data->LogInTest = true;
  AtTestEnd(host, [data] {
    std::lock_guard guard(data->LogLock);
    data->ClearLog();
    data->LogInTest = false;
  });
}

void Note(Interpreter* interpreter, const Database& db, const SqlStatement& statement) {
  if (!interpreter) return;
  auto data = DataOf(*interpreter);
  std::lock_guard guard(data->LogLock);
  LogFor(*interpreter, data);
  if (data->Log.size() < kLoggedStatements) {
    data->Log.push_back(InterpreterData::Logged{statement.Sql, statement.Parameters, db.Name()});
    return;
  }
  InterpreterData::Logged& oldest = data->Log[data->LogStart];
  oldest.Sql = statement.Sql;
  oldest.Parameters = statement.Parameters;
  oldest.Database = db.Name();
  data->LogStart = (data->LogStart + 1) % kLoggedStatements;
}

bool Commits(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const Core::ReturnSignal&) {
    return true;
  } catch (const Core::BreakSignal&) {
    return true;
  } catch (const Core::ContinueSignal&) {
    return true;
  } catch (...) {
    return false;
  }
}

// How many migration files are being read in the process now: while none is, a statement
// need not look for the mark on its host.
std::atomic<std::int64_t> migrations_read{0};

void RefuseWhileReadingMigration(Core::WendrilHost& host) {
  if (migrations_read.load(std::memory_order_acquire) == 0) return;
  if (host.Item(u"Wendril.Data.Migration")) {
    throw WendrilException(
        u"A migration uses the database inside Run { }. The rest of the file runs when wendril "
        u"reads its steps, before any of them (and for db status and db diff too), so put this "
        u"in a Run block where it should happen.",
        u"Migration");
  }
}

}  // namespace

std::shared_ptr<void> Database::ReadingMigration(Core::WendrilHost& host,
                                                 std::shared_ptr<Core::HostItem> plan) {
  migrations_read.fetch_add(1, std::memory_order_acq_rel);
  host.SetItem(u"Wendril.Data.Migration", std::move(plan));
  return std::shared_ptr<void>(nullptr, [&host](void*) {
    host.SetItem(u"Wendril.Data.Migration", nullptr);
    migrations_read.fetch_sub(1, std::memory_order_acq_rel);
  });
}

Database::Database(DatabaseSettings settings)
    : HeapObject(Core::ValueKind::Object), settings_(std::move(settings)) {}

Database::~Database() = default;

Database& Database::For(Core::WendrilHost* host, std::u16string_view folder,
                        const std::optional<std::u16string>& connection) {
  // A sandbox's or a test file's default connection is its private database, whatever the
  // settings say.
  if (host && (!connection || *connection == u"main")) {
    if (host->Sandbox) {
      Database& sandbox = ForSandbox(*host);
      sandbox.InZoneOf(folder);
      return sandbox;
    }
    // A route a test calls runs on a host of its own, but in the test's flow.
    Core::WendrilHost& test_host = TestHostOf(*host);
    if (test_host.TestFile) {
      if (Database* test = ForTest(test_host, folder)) {
        test->InZoneOf(folder);
        return *test;
      }
    }
  }
  // Every statement asks for its database; resolving the settings again (paths, options, the
  // connection text) costs more than a simple statement, so the handle found for a folder and
  // a name is kept while what the settings are made from stays the same.
  DatabaseSettings::Sources sources = DatabaseSettings::SourcesOf(host, folder);
  std::u16string resolved_key(folder);
  resolved_key += connection ? u'\x01' + *connection : std::u16string(1, u'\x02');
  {
    std::lock_guard guard(CacheLock());
    auto& resolved = Resolved();
    if (auto found = resolved.find(resolved_key);
        found != resolved.end() && found->second.From.Same(sources)) {
      Database* db = found->second.Db;
      db->InZoneOf(folder);
      return *db;
    }
  }
  DatabaseSettings settings = DatabaseSettings::Resolve(host, folder, connection);
  const std::u16string key = settings.Kind->Name() + u"|" + settings.ConnectionString;
  Database* db = nullptr;
  {
    std::lock_guard guard(CacheLock());
    auto& cache = Cache();
    auto found = cache.find(key);
    if (found == cache.end()) {
      // Handles live as long as the process: values and other handles point at them.
      db = new Database(std::move(settings));
      db->MakeImmortal();
      cache.emplace(key, db);
    } else {
      db = found->second;
    }
    auto& resolved = Resolved();
    // Enough for one program's folders and names; a server of many projects starts over.
    if (resolved.size() >= 1024) resolved.clear();
    resolved.insert_or_assign(std::move(resolved_key), ResolvedHandle{std::move(sources), db});
  }
  db->InZoneOf(folder);
  return *db;
}

std::u16string Database::FolderOf(Core::CallContext& call) {
  if (call.CallModule && !call.CallModule->Directory.empty()) return call.CallModule->Directory;
  return call.Owner.Host().WorkingFolder();
}

Database& Database::For(Core::CallContext& call, const std::optional<std::u16string>& connection) {
  Core::WendrilHost& host = call.Owner.Host();
  if (!call.CallModule) return For(&host, FolderOf(call), connection);
  // The handle this thread found last, for a loop that runs one statement again and again.
  struct Recent {
    std::uint64_t Owner = 0;
    const Core::Module* Module = nullptr;
    std::optional<std::u16string> Connection;
    std::shared_ptr<Kept> Found;
  };
  thread_local Recent recent;
  InterpreterData& data = *DataOf(call.Owner);
  std::shared_ptr<Kept> kept;
  if (recent.Owner == data.Id && recent.Module == call.CallModule &&
      recent.Connection == connection) {
    kept = recent.Found;
  }
  if (!kept) {
    std::lock_guard guard(data.FoundLock);
    for (const auto& [key, found] : data.Handles) {
      if (key.first == call.CallModule && key.second == connection) kept = found;
    }
    if (!kept) {
      if (data.Handles.size() >= kFoundHandles) data.Handles.clear();
      kept = std::make_shared<Kept>();
      data.Handles.emplace_back(std::make_pair(call.CallModule, connection), kept);
    }
    recent = Recent{data.Id, call.CallModule, connection, kept};
  }
  const std::u16string_view folder = call.CallModule->Directory.empty()
                                         ? std::u16string_view(host.WorkingFolder())
                                         : std::u16string_view(call.CallModule->Directory);
  return For(*kept, host, folder, connection);
}

Database& Database::For(Kept& kept, Core::WendrilHost& host, std::u16string_view folder,
                        const std::optional<std::u16string>& connection) {
  if (host.TestFile || host.Sandbox || host.EnvironmentOverrides || Core::AppFolders::TestHost()) {
    return For(&host, folder, connection);
  }
  {
    std::lock_guard guard(kept.Lock);
    if (kept.Db && kept.Config->Generation() == kept.Generation) {
      // Its zone was fixed when it was first found; this flow's store zone follows it.
      kept.Db->InZoneOf(u"");
      return *kept.Db;
    }
  }
  std::shared_ptr<Core::ConfigValue> config = Core::HostConfig::For(host, folder);
  const std::uint64_t generation = config->Generation();
  Database& db = For(&host, folder, connection);
  std::lock_guard guard(kept.Lock);
  kept.Config = std::move(config);
  kept.Generation = generation;
  kept.Db = &db;
  return db;
}

void Database::InZoneOf(std::u16string_view folder) {
  std::call_once(zone_once_, [&] {
    std::u16string zone = u"Europe/London";
    if (auto file = Core::ProjectConfig::Find(folder)) {
      try {
        std::ifstream in(std::filesystem::path(Syntax::Utf8::Encode(*file)), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        zone = Core::ProjectConfig::Parse(Syntax::Utf8::Decode(text.str()), *file).TimeZoneName;
      } catch (const std::exception&) {
        // An unreadable project file keeps the default zone; the command reports the file.
      }
    }
    zone_ = StoredDates::ZoneNamed(zone);
  });
  StoredDates::SetZone(zone_);
}

std::unique_ptr<DbConnection> Database::Connect() {
  {
    std::lock_guard guard(pool_lock_);
    if (!idle_.empty()) {
      std::unique_ptr<DbConnection> connection = std::move(idle_.back());
      idle_.pop_back();
      return connection;
    }
  }
  try {
    if (settings_.File) {
      const auto folder =
          std::filesystem::path(Syntax::Utf8::Encode(*settings_.File)).parent_path();
      if (!folder.empty()) std::filesystem::create_directories(folder);
    }
    std::unique_ptr<DbConnection> connection = Kind().Open(settings_);
    if (settings_.SharedMemory) {
      // The in-memory database lives as long as one connection to it stays open.
      std::lock_guard guard(AnchorLock());
      if (!anchor_) anchor_ = Kind().Open(settings_);
    }
    return connection;
  } catch (const std::exception& failure) {
    std::u16string reason;
    if (auto* client = dynamic_cast<const DbError*>(&failure)) {
      reason = client->Message;
    } else {
      reason = Syntax::Utf8::Decode(failure.what());
    }
    while (!reason.empty() && (reason.back() == u'.' || reason.back() == u'\n')) reason.pop_back();
    throw WendrilException(u"Can't open the " + Kind().Name() + u" database '" + settings_.Name +
                               u"' (" + settings_.Where + u"): " + reason + u".",
                           u"Connection", std::current_exception());
  }
}

void Database::Close() {
  std::vector<std::unique_ptr<DbConnection>> idle;
  std::unique_ptr<DbConnection> anchor;
  {
    std::lock_guard guard(pool_lock_);
    idle.swap(idle_);
  }
  std::lock_guard guard(AnchorLock());
  anchor = std::move(anchor_);
}

void Database::GiveBack(std::unique_ptr<DbConnection> connection) {
  if (!connection || !connection->Healthy()) return;
  std::lock_guard guard(pool_lock_);
  if (idle_.size() < kIdleConnections) idle_.push_back(std::move(connection));
}

void Database::Translated(const DbError& error, const std::optional<std::u16string>& table) {
  if (auto translated = Kind().Translate(error, table)) throw *translated;
  throw Dialect::QueryError(std::make_exception_ptr(error), error.Message);
}

std::shared_ptr<OpenTransaction> Database::Current(Interpreter* interpreter) {
  if (!interpreter) return nullptr;
  {
    auto data = DataOf(*interpreter);
    if (data->OpenCount.load(std::memory_order_acquire) != 0) {
      std::lock_guard guard(data->Lock);
      if (auto found = data->Open.find(this); found != data->Open.end()) return found->second;
    }
  }
  const Core::WendrilHost& host = TestHostOf(interpreter->Host());
  if (!host.InTest) return nullptr;
  std::lock_guard guard(tests_lock_);
  auto found = tests_.find(&host);
  return found == tests_.end() ? nullptr : found->second;
}

std::shared_ptr<OpenTransaction> Database::BeginTest(Interpreter* interpreter) {
  if (!interpreter) return nullptr;
  Core::WendrilHost& host = TestHostOf(interpreter->Host());
  if (!host.InTest) return nullptr;
  // Under the lock, so two flows of one test starting together share one transaction.
  std::lock_guard guard(tests_lock_);
  if (auto found = tests_.find(&host); found != tests_.end()) return found->second;
  auto open = std::make_shared<OpenTransaction>();
  open->IsTest = true;
  open->Connection = Connect();
  try {
    open->Connection->Begin();
  } catch (const DbError& error) {
    Translated(error, std::nullopt);
  }
  tests_.emplace(&host, open);
  AtTestEnd(host, [this, key = &host, open] {
    {
      std::lock_guard guard(tests_lock_);
      tests_.erase(key);
    }
    try {
      open->Connection->Rollback();
    } catch (const DbError&) {
      // Closed below all the same; nothing of the test was ever committed.
      open->Connection.reset();
    }
    GiveBack(std::move(open->Connection));
  });
  return open;
}

void Database::With(Interpreter* interpreter, const std::optional<std::u16string>& table,
                    const std::function<void(DbConnection&)>& work, bool statement_savepoint) {
  if (interpreter) RefuseWhileReadingMigration(interpreter->Host());
  std::shared_ptr<OpenTransaction> open = Current(interpreter);
  if (!open) open = BeginTest(interpreter);
  if (open) {
    // A failed statement spoils a PostgreSQL transaction; inside a test it is undone alone, so
    // the test's next statement still runs.
    const bool savepoint = statement_savepoint && open->IsTest && Kind().Name() == u"postgres";
    DbConnection& connection = open->Use();
    try {
      if (savepoint) connection.Execute(u"SAVEPOINT wendril_test_statement");
      work(connection);
      if (savepoint) connection.Execute(u"RELEASE SAVEPOINT wendril_test_statement");
    } catch (const DbError& error) {
      if (savepoint) {
        try {
          connection.Execute(u"ROLLBACK TO SAVEPOINT wendril_test_statement");
        } catch (const DbError&) {
          // The statement's own failure is the one reported.
        }
      }
      Translated(error, table);
    }
    return;
  }
  std::unique_ptr<DbConnection> own = Connect();
  try {
    work(*own);
  } catch (const DbError& error) {
    GiveBack(std::move(own));
    Translated(error, table);
  } catch (...) {
    GiveBack(std::move(own));
    throw;
  }
  GiveBack(std::move(own));
}

DbResult Database::Rows(Interpreter* interpreter, const SqlStatement& statement,
                        const std::optional<std::u16string>& table) {
  DbResult result;
  With(interpreter, table, [&](DbConnection& connection) {
    Note(interpreter, *this, statement);
    result = connection.Run(statement.Command());
  });
  return result;
}

std::int64_t Database::Execute(Interpreter* interpreter, const SqlStatement& statement,
                               const std::optional<std::u16string>& table) {
  return Rows(interpreter, statement, table).Changed;
}

std::int64_t Database::RowsInto(Interpreter* interpreter, const SqlStatement& statement,
                                const std::optional<std::u16string>& table, DbRowSink& sink) {
  std::int64_t changed = 0;
  With(interpreter, table, [&](DbConnection& connection) {
    Note(interpreter, *this, statement);
    changed = connection.RunInto(statement.Command(), sink);
  });
  return changed;
}

Value Database::Run(Interpreter* interpreter, const SqlStatement& statement) {
  // The rows become maps as the client reads them.
  Rows::MapSink maps;
  const std::int64_t changed = RowsInto(interpreter, statement, std::nullopt, maps);
  if (maps.Names().empty()) return Value::Number(static_cast<double>(changed));
  return Value::Object(Core::ListObject::Make(maps.Take()));
}

std::vector<std::u16string> Database::Tables(Interpreter* interpreter) {
  DbResult result = Rows(interpreter, SqlStatement::Plain(Kind().TablesQuery()), std::nullopt);
  std::vector<std::u16string> names;
  for (const auto& row : result.Rows) {
    if (!row.empty()) names.push_back(Core::Values::ToStr(Rows::Plain(row[0])));
  }
  return names;
}

Value Database::Insert(Interpreter* interpreter, const std::u16string& table,
                       const std::vector<std::pair<std::u16string, SqlNode>>& values,
                       const Column& key) {
  if (Kind().Returning()) {
    const SqlStatement insert = Query::InsertStatement(Kind(), table, values, key.Name);
    DbResult result = Rows(interpreter, insert, table);
    if (result.Rows.empty() || result.Rows[0].empty()) return Value();
    return Rows::Plain(result.Rows[0][0]);
  }
  const SqlStatement insert = Query::InsertStatement(Kind(), table, values, std::nullopt);
  Value made;
  With(interpreter, table, [&](DbConnection& connection) {
    Note(interpreter, *this, insert);
    connection.Run(insert.Command());
    if (key.AutoKey) {
      // Read on the same connection, and not logged: it belongs to the insert.
      const SqlStatement last = SqlStatement::Plain(u"SELECT LAST_INSERT_ID()");
      DbResult id = connection.Run(last.Command());
      if (!id.Rows.empty() && !id.Rows[0].empty()) made = Rows::Plain(id.Rows[0][0]);
      return;
    }
    for (const auto& [name, expression] : values) {
      if (name != key.Name) continue;
      if (expression->Kind == SqlKind::Value) {
        const auto& v = static_cast<const SqlValue&>(*expression);
        made = Rows::Plain(Rows::ForColumn(v.Held, v.Described.get(), Kind()));
      }
    }
  });
  return made;
}

void Database::Savepoint(Interpreter* interpreter, const std::u16string& sql) {
  With(
      interpreter, std::nullopt,
      [&](DbConnection& connection) {
        Note(interpreter, *this, SqlStatement::Plain(sql));
        connection.Execute(sql);
      },
      false);
}

Value Database::InTransaction(Interpreter* interpreter, const std::function<Value()>& work,
                              std::int32_t retries) {
  const bool outermost = Current(interpreter) == nullptr;
  for (std::int32_t attempt = 0;; ++attempt) {
    try {
      return Once(interpreter, work);
    } catch (const WendrilException& error) {
      bool busy = false;
      if (const std::exception_ptr cause = error.Cause()) {
        try {
          std::rethrow_exception(cause);
        } catch (const DbError& client) {
          busy = Kind().IsBusy(client);
        } catch (...) {
        }
      }
      if (!outermost || attempt >= retries || !busy) throw;
      std::this_thread::sleep_for(std::chrono::milliseconds(20 * (attempt + 1)));
    }
  }
}

Value Database::Once(Interpreter* interpreter, const std::function<Value()>& work) {
  if (!interpreter) return OnceIn(nullptr, work);
  auto data = DataOf(*interpreter);
  {
    std::lock_guard guard(data->Lock);
    data->AfterCommit.emplace_back();
  }
  bool committed = false;
  Value result;
  std::exception_ptr failure;
  try {
    result = OnceIn(interpreter, work);
    committed = true;
  } catch (...) {
    failure = std::current_exception();
    committed = Commits(failure);
  }
  std::vector<std::function<void()>> callbacks;
  bool run_now = false;
  {
    std::lock_guard guard(data->Lock);
    callbacks = std::move(data->AfterCommit.back());
    data->AfterCommit.pop_back();
    if (committed) {
      if (!data->AfterCommit.empty()) {
        auto& below = data->AfterCommit.back();
        below.insert(below.end(), callbacks.begin(), callbacks.end());
      } else {
        run_now = true;
      }
    }
  }
  if (run_now) {
    for (const auto& callback : callbacks) callback();
  }
  if (failure) std::rethrow_exception(failure);
  return result;
}

Value Database::OnceIn(Interpreter* interpreter, const std::function<Value()>& work) {
  std::shared_ptr<OpenTransaction> open = Current(interpreter);
  if (!open) open = BeginTest(interpreter);
  if (open) {
    const std::u16string name = u"wendril_" + DataText::Number(++open->Depth);
    struct Drop {
      OpenTransaction& open;
      ~Drop() { --open.Depth; }
    } drop{*open};
    Savepoint(interpreter, u"SAVEPOINT " + name);
    try {
      Value result = work();
      Savepoint(interpreter, u"RELEASE SAVEPOINT " + name);
      return result;
    } catch (...) {
      if (Commits(std::current_exception())) {
        Savepoint(interpreter, u"RELEASE SAVEPOINT " + name);
        throw;
      }
      Savepoint(interpreter, u"ROLLBACK TO SAVEPOINT " + name);
      Savepoint(interpreter, u"RELEASE SAVEPOINT " + name);
      throw;
    }
  }
  if (interpreter) RefuseWhileReadingMigration(interpreter->Host());
  open = std::make_shared<OpenTransaction>();
  open->Connection = Connect();
  try {
    open->Connection->Begin();
  } catch (const DbError& error) {
    Translated(error, std::nullopt);
  }
  InterpreterData* data = interpreter ? DataOf(*interpreter) : nullptr;
  if (data) {
    std::lock_guard guard(data->Lock);
    data->Open[this] = open;
    data->OpenCount.store(data->Open.size(), std::memory_order_release);
  }
  struct Close {
    Database& db;
    InterpreterData* data;
    std::shared_ptr<OpenTransaction> open;
    ~Close() {
      if (data) {
        std::lock_guard guard(data->Lock);
        data->Open.erase(&db);
        data->OpenCount.store(data->Open.size(), std::memory_order_release);
      }
      db.GiveBack(std::move(open->Connection));
    }
  } close{*this, data, open};
  auto commit = [&] {
    open->Committed = true;
    try {
      open->Connection->Commit();
    } catch (const DbError& error) {
      Translated(error, std::nullopt);
    }
  };
  try {
    Value result = work();
    commit();
    return result;
  } catch (...) {
    if (Commits(std::current_exception())) {
      commit();
      throw;
    }
    if (!open->Committed) {
      try {
        open->Connection->Rollback();
      } catch (const DbError&) {
        // The failure that ended the work is the one reported; the connection is dropped.
        open->Connection.reset();
      }
    }
    throw;
  }
}

bool Database::AfterCommit(Interpreter* interpreter, std::function<void()> callback) {
  if (interpreter) {
    auto data = DataOf(*interpreter);
    std::unique_lock guard(data->Lock);
    if (!data->AfterCommit.empty()) {
      data->AfterCommit.back().push_back(std::move(callback));
      return true;
    }
  }
  callback();
  return false;
}

bool Database::InAnyTransaction(Interpreter* interpreter) {
  if (!interpreter) return false;
  auto data = DataOf(*interpreter);
  std::lock_guard guard(data->Lock);
  return !data->AfterCommit.empty();
}

std::shared_ptr<void> Database::Lend(Interpreter& interpreter, DbConnection& connection) {
  auto data = DataOf(interpreter);
  auto open = std::make_shared<OpenTransaction>();
  open->Lent = &connection;
  {
    std::lock_guard guard(data->Lock);
    data->Open[this] = open;
    data->OpenCount.store(data->Open.size(), std::memory_order_release);
  }
  return std::shared_ptr<void>(nullptr, [data, this](void*) {
    std::lock_guard guard(data->Lock);
    data->Open.erase(this);
    data->OpenCount.store(data->Open.size(), std::memory_order_release);
  });
}

Value Database::QueryLog(Interpreter& interpreter) {
  auto data = DataOf(interpreter);
  std::vector<Value> copies;
  std::lock_guard guard(data->LogLock);
  LogFor(interpreter, data);
  for (std::size_t i = 0; i < data->Log.size(); ++i) {
    const InterpreterData::Logged& logged = data->Log[(data->LogStart + i) % data->Log.size()];
    std::vector<Value> bindings;
    bindings.reserve(logged.Parameters.size());
    for (const DbValue& p : logged.Parameters) bindings.push_back(Logged(p));
    Ref<Core::MapObject> entry = Core::MapObject::Make(3);
    entry->Set(u"sql", Value::Text(logged.Sql));
    entry->Set(u"bindings", Value::Object(Core::ListObject::Make(std::move(bindings))));
    entry->Set(u"database", Value::Text(logged.Database));
    copies.push_back(Value::Object(std::move(entry)));
  }
  return Value::Object(Core::ListObject::Make(std::move(copies)));
}

bool Database::TryGetMember(std::u16string_view name, Value& result) {
  if (name == u"name") {
    result = Value::Text(settings_.Name);
    return true;
  }
  if (name == u"driver") {
    result = Value::Text(Kind().Name());
    return true;
  }
  if (name == u"file") {
    result = settings_.File ? Value::Text(*settings_.File) : Value();
    return true;
  }
  return false;
}

std::u16string Database::ToText() const {
  return Kind().Name() + u" database '" + settings_.Name + u"' (" + settings_.Where + u")";
}

}  // namespace Wendril::Data
