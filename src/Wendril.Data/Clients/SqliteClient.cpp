// The SQLite client: one sqlite3 connection with a small cache of prepared statements, so a
// statement run again (an insert in a loop) is prepared once.
#include <sqlite3.h>

#include <deque>
#include <string>
#include <unordered_map>

#include "Wendril.Data/Clients/DbClient.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Data {
namespace {

// Enough for the statements of a loop or a page; the cache is emptied when it fills.
constexpr std::size_t kCachedStatements = 64;

std::u16string Message(sqlite3* db) {
  const void* text = sqlite3_errmsg16(db);
  return text ? std::u16string(static_cast<const char16_t*>(text)) : u"unknown error";
}

[[noreturn]] void Fail(sqlite3* db, int code, std::u16string detail = {}) {
  const int primary = code & 0xff;
  std::u16string text = detail.empty() ? Message(db) : std::move(detail);
  std::u16string message =
      u"SQLite Error " + Syntax::Utf8::Decode(std::to_string(primary)) + u": '" + text + u"'.";
  std::string utf8 = Syntax::Utf8::Encode(message);
  DbError error(ClientKind::Sqlite, std::move(message), std::move(utf8));
  error.Code = primary;
  error.Extended = code;
  throw error;
}

void RegexpFunction(sqlite3_context* context, int count, sqlite3_value** values) {
  if (count != 2 || sqlite3_value_type(values[0]) == SQLITE_NULL ||
      sqlite3_value_type(values[1]) == SQLITE_NULL) {
    sqlite3_result_int(context, 0);
    return;
  }
  auto test = reinterpret_cast<SqliteRegexp>(sqlite3_user_data(context));
  auto text_of = [](sqlite3_value* v) {
    const auto* p = static_cast<const char16_t*>(sqlite3_value_text16(v));
    return std::u16string_view(p ? p : u"", static_cast<std::size_t>(sqlite3_value_bytes16(v)) / 2);
  };
  std::u16string error;
  const bool matched = test(text_of(values[0]), text_of(values[1]), error);
  if (!error.empty()) {
    const std::string utf8 = Syntax::Utf8::Encode(error);
    sqlite3_result_error(context, utf8.data(), static_cast<int>(utf8.size()));
    return;
  }
  sqlite3_result_int(context, matched ? 1 : 0);
}

bool Blank(const char* tail) {
  // Whatever follows the first statement may be white space and comments only.
  for (const char* p = tail; p && *p; ++p) {
    if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == ';') continue;
    if (p[0] == '-' && p[1] == '-') {
      while (*p && *p != '\n') ++p;
      if (!*p) break;
      continue;
    }
    return false;
  }
  return true;
}

class SqliteConnection final : public DbConnection {
 public:
  explicit SqliteConnection(sqlite3* db) : db_(db) {}
  ~SqliteConnection() override {
    for (auto& [sql, prepared] : cache_) sqlite3_finalize(prepared.Statement);
    sqlite3_close_v2(db_);
  }

  DbResult Run(const DbCommand& command) override {
    struct Gather final : DbRowSink {
      DbResult& Result;
      explicit Gather(DbResult& result) : Result(result) {}
      void Columns(const std::vector<std::u16string>& names) override { Result.Columns = names; }
      void Row(std::vector<DbValue>& values) override { Result.Rows.push_back(std::move(values)); }
    };
    DbResult result;
    Gather gather(result);
    result.Changed = RunInto(command, gather);
    return result;
  }

  std::int64_t RunInto(const DbCommand& command, DbRowSink& sink) override {
    // Plain ? marks bound in the order they stand: SQLite finds each numbered ?N by a scan of
    // the ones before it, which made a statement of many parameters (an eager load's IN list)
    // cost their square.
    const Prepared& prepared = Prepare(command);
    sqlite3_stmt* statement = prepared.Statement;
    const std::vector<std::uint32_t>& order = prepared.Order;
    struct Reset {
      sqlite3_stmt* s;
      ~Reset() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
      }
    } reset{statement};
    texts_used_ = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
      Bind(statement, static_cast<int>(i + 1), command.Parameters.at(order[i] - 1));
    }
    // The columns are read after the first step: a cached statement whose table changed is
    // prepared again there, and a `*` may then stand for other columns.
    int step = sqlite3_step(statement);
    if (step != SQLITE_DONE && step != SQLITE_ROW) Fail(db_, sqlite3_extended_errcode(db_));
    const int columns = sqlite3_column_count(statement);
    // Kept by the connection, so a statement run again reuses their memory.
    columns_.resize(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) {
      const auto* name = static_cast<const char16_t*>(sqlite3_column_name16(statement, c));
      columns_[static_cast<std::size_t>(c)].assign(name ? name : u"");
    }
    sink.Columns(columns_);
    for (; step == SQLITE_ROW; step = sqlite3_step(statement)) {
      // A sink may take the row's memory with it.
      row_.clear();
      row_.reserve(static_cast<std::size_t>(columns));
      for (int c = 0; c < columns; ++c) row_.push_back(Read(statement, c));
      sink.Row(row_);
    }
    if (step != SQLITE_DONE) Fail(db_, sqlite3_extended_errcode(db_));
    return columns == 0 ? sqlite3_changes64(db_) : 0;
  }

  void Execute(const std::u16string& sql) override {
    const std::string text = Syntax::Utf8::Encode(sql);
    char* error = nullptr;
    const int code = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error);
    if (error) sqlite3_free(error);
    if (code != SQLITE_OK) Fail(db_, sqlite3_extended_errcode(db_));
  }
  void Begin() override { Execute(u"BEGIN"); }
  void Commit() override { Execute(u"COMMIT"); }
  void Rollback() override {
    if (!sqlite3_get_autocommit(db_)) Execute(u"ROLLBACK");
  }
  bool Healthy() override { return sqlite3_get_autocommit(db_) != 0; }

 private:
  // A statement prepared for a text and its parameter places, and which parameter each plain ?
  // binds, in order.
  struct Prepared {
    std::vector<Placeholder> Places;
    std::vector<std::uint32_t> Order;
    sqlite3_stmt* Statement = nullptr;
  };

  static bool SamePlaces(const std::vector<Placeholder>& a, const std::vector<Placeholder>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i].Offset != b[i].Offset || a[i].Length != b[i].Length || a[i].Number != b[i].Number) {
        return false;
      }
    }
    return true;
  }

  // Looked up by the statement's own text, so a statement run again is neither rewritten nor
  // encoded again.
  const Prepared& Prepare(const DbCommand& command) {
    // A loop runs one statement again and again: compared, not hashed.
    if (last_ && SameText(last_->first, command.Sql) &&
        SamePlaces(last_->second.Places, command.Places)) {
      return last_->second;
    }
    auto found = cache_.find(command.Sql);
    if (found != cache_.end() && SamePlaces(found->second.Places, command.Places)) {
      last_ = &*found;
      return found->second;
    }
    last_ = nullptr;
    Prepared prepared;
    prepared.Places = command.Places;
    prepared.Statement = Prepare(PlacedSql(command, '-', &prepared.Order));
    if (found != cache_.end()) {
      sqlite3_finalize(found->second.Statement);
      found->second = std::move(prepared);
      return found->second;
    }
    if (cache_.size() >= kCachedStatements) {
      for (auto& [text, cached] : cache_) sqlite3_finalize(cached.Statement);
      cache_.clear();
    }
    last_ = &*cache_.emplace(command.Sql, std::move(prepared)).first;
    return last_->second;
  }

  sqlite3_stmt* Prepare(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    const int code = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                        SQLITE_PREPARE_PERSISTENT, &statement, &tail);
    if (code != SQLITE_OK) Fail(db_, sqlite3_extended_errcode(db_));
    if (!statement) Fail(db_, SQLITE_MISUSE, u"The statement is empty");
    if (!Blank(tail)) {
      sqlite3_finalize(statement);
      Fail(db_, SQLITE_ERROR, u"Only one statement can run at a time");
    }
    return statement;
  }

  void Bind(sqlite3_stmt* statement, int index, const DbValue& value) {
    int code = SQLITE_OK;
    switch (value.Type) {
      case DbValue::Kind::Null:
        code = sqlite3_bind_null(statement, index);
        break;
      case DbValue::Kind::Integer:
        code = sqlite3_bind_int64(statement, index, value.Int);
        break;
      case DbValue::Kind::Unsigned:
        code = sqlite3_bind_double(statement, index, static_cast<double>(value.UInt));
        break;
      case DbValue::Kind::Real:
        code = sqlite3_bind_double(statement, index, value.Real);
        break;
      case DbValue::Kind::Bool:
        code = sqlite3_bind_int64(statement, index, value.Flag ? 1 : 0);
        break;
      case DbValue::Kind::Text:
      case DbValue::Kind::Decimal: {
        // Encoded here, into buffers that stay until the statement is reset: the database
        // keeps UTF-8, and binding UTF-16 made SQLite copy and convert every text.
        if (texts_used_ == texts_.size()) texts_.emplace_back();
        std::string& text = texts_[texts_used_++];
        text.clear();
        Syntax::Utf8::AppendEncoded(value.Text, text);
        code = sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                                 SQLITE_STATIC);
        break;
      }
      case DbValue::Kind::DateTime:
        code = sqlite3_bind_int64(statement, index, value.Ticks);
        break;
      case DbValue::Kind::Bytes:
        code = sqlite3_bind_blob(statement, index, value.Bytes.data(),
                                 static_cast<int>(value.Bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    if (code != SQLITE_OK) Fail(db_, code);
  }

  static DbValue Read(sqlite3_stmt* statement, int c) {
    switch (sqlite3_column_type(statement, c)) {
      case SQLITE_INTEGER:
        return DbValue::Integer(sqlite3_column_int64(statement, c));
      case SQLITE_FLOAT:
        return DbValue::Double(sqlite3_column_double(statement, c));
      case SQLITE_TEXT: {
        const auto* p = static_cast<const char16_t*>(sqlite3_column_text16(statement, c));
        const auto bytes = static_cast<std::size_t>(sqlite3_column_bytes16(statement, c));
        return DbValue::String(std::u16string(p ? p : u"", bytes / 2));
      }
      case SQLITE_BLOB: {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(statement, c));
        const auto bytes = static_cast<std::size_t>(sqlite3_column_bytes(statement, c));
        return DbValue::Blob(std::string(p ? p : "", bytes));
      }
      default:
        return DbValue::Null();
    }
  }

  sqlite3* db_;
  std::unordered_map<std::u16string, Prepared> cache_;
  // The column names and the values of the row being read.
  std::vector<std::u16string> columns_;
  std::vector<DbValue> row_;
  // The entry of the statement run last, or null; the map's entries stay where they are.
  std::pair<const std::u16string, Prepared>* last_ = nullptr;
  // The UTF-8 texts bound to the statement now running; a deque, whose strings stay where they
  // are (short ones hold their text inside) as more are added.
  std::deque<std::string> texts_;
  std::size_t texts_used_ = 0;
};

}  // namespace

std::unique_ptr<DbConnection> OpenSqlite(const std::u16string& connection_string,
                                         SqliteRegexp regexp) {
  std::u16string source;
  bool memory = false;
  for (const auto& [name, value] : ConnectionParts(connection_string)) {
    if (name == u"Data Source") source = value;
    if (name == u"Mode" && value == u"Memory") memory = true;
  }
  std::string path;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (memory) {
    // A named in-memory database that every connection of this process with the name shares.
    path = "file:" + Syntax::Utf8::Encode(source) + "?mode=memory&cache=shared";
    flags |= SQLITE_OPEN_URI;
  } else {
    path = Syntax::Utf8::Encode(source);
  }
  sqlite3* db = nullptr;
  const int code = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (code != SQLITE_OK) {
    std::u16string reason = db ? Message(db) : u"out of memory";
    if (db) sqlite3_close_v2(db);
    DbError error(ClientKind::Sqlite, reason, Syntax::Utf8::Encode(reason));
    error.Code = code & 0xff;
    error.Extended = code;
    throw error;
  }
  auto connection = std::make_unique<SqliteConnection>(db);
  if (regexp) {
    sqlite3_create_function_v2(db, "regexp", 2, SQLITE_UTF16, reinterpret_cast<void*>(regexp),
                               &RegexpFunction, nullptr, nullptr, nullptr);
  }
  connection->Execute(u"PRAGMA foreign_keys = ON; PRAGMA busy_timeout = 5000;");
  return connection;
}

}  // namespace Wendril::Data
