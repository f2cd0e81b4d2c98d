// The MySQL and MariaDB client: MariaDB Connector/C, loaded on first use. Every statement is a
// server-side prepared statement with bound parameters (which refuses stacked statements);
// whole-number and double columns are fetched as such, every other column as text.
#include <mysql.h>

#include <cstring>
#include <mutex>
#include <string>

#include "Wendril.Data/Clients/ClientTexts.h"
#include "Wendril.Data/Clients/DbClient.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Data {
namespace {

namespace T = ClientTexts;

// The character set number MySQL gives binary strings.
constexpr unsigned kBinary = 63;

// The library's functions as pointers, typed from the declarations in mysql.h. One list produces
// both the fields and the code that fills them, so a function added to it is declared, loaded and
// checked together.
struct My {
// clang-format off
#define WENDRIL_MY(X) \
  X(mysql_init) \
  X(mysql_options) \
  X(mysql_real_connect) \
  X(mysql_error) \
  X(mysql_errno) \
  X(mysql_close) \
  X(mysql_stmt_init) \
  X(mysql_stmt_prepare) \
  X(mysql_stmt_bind_param) \
  X(mysql_stmt_execute) \
  X(mysql_stmt_result_metadata) \
  X(mysql_num_fields) \
  X(mysql_fetch_fields) \
  X(mysql_stmt_bind_result) \
  X(mysql_stmt_fetch) \
  X(mysql_stmt_fetch_column) \
  X(mysql_stmt_store_result) \
  X(mysql_stmt_affected_rows) \
  X(mysql_stmt_error) \
  X(mysql_stmt_errno) \
  X(mysql_stmt_close) \
  X(mysql_free_result) \
  X(mysql_real_query) \
  X(mysql_server_init) \
  X(mysql_field_count)
// clang-format on
#define WENDRIL_MY_FIELD(name) decltype(&::name) name = nullptr;
  WENDRIL_MY(WENDRIL_MY_FIELD)
#undef WENDRIL_MY_FIELD
  std::u16string Problem;
};

// Loads the library once for the process, even when several threads arrive together. A failure
// stays in `Problem`, so later calls throw the same error without trying again. If several
// functions are missing, the last one in the list is named.
const My& Library() {
  static My my;
  static std::once_flag once;
  std::call_once(once, [] {
    static const char* const kNames[] = {"libmariadb.so.3", "libmariadb.so", nullptr};
    void* library = T::LoadLibrary(kNames, my.Problem);
    if (!library) return;
#define WENDRIL_MY_LOAD(name)                                               \
  my.name = reinterpret_cast<decltype(&::name)>(T::Symbol(library, #name)); \
  if (!my.name) my.Problem = u"the client library libmariadb.so.3 is missing " #name;
    WENDRIL_MY(WENDRIL_MY_LOAD)
#undef WENDRIL_MY_LOAD
    // The library's global set-up, once, before any thread connects.
    if (my.Problem.empty()) my.mysql_server_init(0, nullptr, nullptr);
  });
  if (!my.Problem.empty()) ClientFailure(ClientKind::MySql, my.Problem);
  return my;
}

// Copies the text into the error before throwing, since it may belong to a handle that is closed
// while the exception unwinds. The number goes to `Code`, where the dialect can read it.
[[noreturn]] void FailWith(unsigned number, const char* text) {
  std::u16string message = Syntax::Utf8::Decode(text ? text : "unknown error");
  std::string utf8 = Syntax::Utf8::Encode(message);
  DbError error(ClientKind::MySql, std::move(message), std::move(utf8));
  error.Code = static_cast<int>(number);
  throw error;
}

// The types fetched as 64-bit integers. ReadRows asks this both when binding and when reading a
// row, so the two steps agree on which buffer holds the value. TINYINT is among them, so a boolean
// column comes back as a number.
bool IsWhole(enum_field_types type) {
  return type == MYSQL_TYPE_TINY || type == MYSQL_TYPE_SHORT || type == MYSQL_TYPE_LONG ||
         type == MYSQL_TYPE_LONGLONG || type == MYSQL_TYPE_INT24 || type == MYSQL_TYPE_YEAR;
}

// Owns the connection handle and closes it when destroyed. The function table is only referenced,
// which works because Library keeps it in a static.
class MySqlConnection final : public DbConnection {
 public:
  MySqlConnection(const My& my, MYSQL* conn) : my_(my), conn_(conn) {}
  ~MySqlConnection() override { my_.mysql_close(conn_); }

  // Prepares, binds, executes and reads one statement. Nothing is kept for the next run: the
  // statement is closed on the way out, whether by return or by exception.
  DbResult Run(const DbCommand& command) override {
    std::vector<std::uint32_t> order;
    const std::string sql = PlacedSql(command, '-', &order);
    MYSQL_STMT* statement = my_.mysql_stmt_init(conn_);
    if (!statement) FailWith(my_.mysql_errno(conn_), my_.mysql_error(conn_));
    // Declared before the metadata guard further down, so it is destroyed after it: the metadata
    // is freed first, then the statement is closed.
    struct Close {
      const My& my;
      MYSQL_STMT* s;
      ~Close() { my.mysql_stmt_close(s); }
    } close{my_, statement};
    if (my_.mysql_stmt_prepare(statement, sql.data(), sql.size()) != 0) Fail(statement);
    // One bind per placeholder in text order.
    const std::size_t n = order.size();
    // A bind holds pointers into these vectors, which the library follows when the statement
    // executes. They get their full size here and must not grow afterwards, or the pointers would
    // dangle.
    std::vector<MYSQL_BIND> binds(n);
    std::vector<std::string> texts(n);
    std::vector<long long> wholes(n);
    std::vector<double> reals(n);
    // Chars rather than vector<bool>, whose packed elements have no address to bind.
    std::vector<char> flags(n);
    std::vector<unsigned long> lengths(n);
    for (std::size_t i = 0; i < n; ++i) {
      MYSQL_BIND& b = binds[i];
      // Fields left unset must be zero, because the library reads the whole structure.
      std::memset(&b, 0, sizeof b);
      // Parameter numbers start at 1. A parameter used twice in the SQL gets two binds with the
      // same value, and a number without a parameter is sent as NULL.
      const std::size_t index = order[i] - 1;
      if (index >= command.Parameters.size()) {
        b.buffer_type = MYSQL_TYPE_NULL;
        continue;
      }
      const DbValue& v = command.Parameters[index];
      switch (v.Type) {
        case DbValue::Kind::Null:
          b.buffer_type = MYSQL_TYPE_NULL;
          break;
        case DbValue::Kind::Integer:
          wholes[i] = v.Int;
          b.buffer_type = MYSQL_TYPE_LONGLONG;
          b.buffer = &wholes[i];
          break;
        case DbValue::Kind::Unsigned:
          // The bits are kept and `is_unsigned` tells how to read them: 18446744073709551615 is
          // stored as -1 and still reaches the server as the large number.
          wholes[i] = static_cast<long long>(v.UInt);
          b.buffer_type = MYSQL_TYPE_LONGLONG;
          b.buffer = &wholes[i];
          b.is_unsigned = 1;
          break;
        case DbValue::Kind::Real:
          reals[i] = v.Real;
          b.buffer_type = MYSQL_TYPE_DOUBLE;
          b.buffer = &reals[i];
          break;
        case DbValue::Kind::Bool:
          flags[i] = v.Flag ? 1 : 0;
          b.buffer_type = MYSQL_TYPE_TINY;
          b.buffer = &flags[i];
          break;
        case DbValue::Kind::Text:
        case DbValue::Kind::Decimal:
        case DbValue::Kind::DateTime:
        case DbValue::Kind::Bytes:
          texts[i] = v.Type == DbValue::Kind::DateTime ? T::DateText(v.Ticks)
                     : v.Type == DbValue::Kind::Bytes  ? v.Bytes
                                                       : Syntax::Utf8::Encode(v.Text);
          // Bytes go as a BLOB so that they aren't treated as characters in the connection's
          // character set. Decimals and date-times go as strings for the server to convert.
          b.buffer_type = v.Type == DbValue::Kind::Bytes ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
          b.buffer = texts[i].data();
          lengths[i] = texts[i].size();
          b.buffer_length = lengths[i];
          b.length = &lengths[i];
          break;
      }
    }
    if (n && my_.mysql_stmt_bind_param(statement, binds.data())) Fail(statement);
    if (my_.mysql_stmt_execute(statement) != 0) Fail(statement);
    DbResult result;
    MYSQL_RES* meta = my_.mysql_stmt_result_metadata(statement);
    // No metadata means that the statement gives no columns, so there is only a count of affected
    // rows to report.
    if (!meta) {
      result.Changed = static_cast<std::int64_t>(my_.mysql_stmt_affected_rows(statement));
      return result;
    }
    struct Free {
      const My& my;
      MYSQL_RES* r;
      ~Free() { my.mysql_free_result(r); }
    } free{my_, meta};
    ReadRows(statement, meta, result);
    return result;
  }

  void Execute(const std::u16string& sql) override {
    const std::string text = Syntax::Utf8::Encode(sql);
    if (my_.mysql_real_query(conn_, text.data(), text.size()) != 0) {
      FailWith(my_.mysql_errno(conn_), my_.mysql_error(conn_));
    }
    // Only this exact text, in any ASCII letter case, sets the flag, and only after the server
    // accepted it. Any other statement leaves the flag as it was.
    in_transaction_ =
        Syntax::TextCase::ToLowerAscii(sql) == u"start transaction" ? true : in_transaction_;
  }
  void Begin() override { Execute(u"START TRANSACTION"); }
  void Commit() override {
    in_transaction_ = false;
    Execute(u"COMMIT");
  }
  void Rollback() override {
    in_transaction_ = false;
    Execute(u"ROLLBACK");
  }
  // Answers from the two flags alone, without asking the server.
  bool Healthy() override { return !in_transaction_ && !broken_; }

 private:
  [[noreturn]] void Fail(MYSQL_STMT* statement) {
    const unsigned number = my_.mysql_stmt_errno(statement);
    // 2000 and up are the client's own (lost connections): the connection isn't kept.
    if (number >= 2000) broken_ = true;
    FailWith(number, my_.mysql_stmt_error(statement));
  }

  // Binds one buffer per column, then fetches row after row into those same buffers, copying each
  // value out before the next fetch overwrites it.
  void ReadRows(MYSQL_STMT* statement, MYSQL_RES* meta, DbResult& result) {
    const unsigned count = my_.mysql_num_fields(meta);
    MYSQL_FIELD* fields = my_.mysql_fetch_fields(meta);
    std::vector<MYSQL_BIND> binds(count);
    std::vector<long long> wholes(count);
    std::vector<double> reals(count);
    std::vector<std::string> texts(count);
    std::vector<unsigned long> lengths(count);
    std::vector<my_bool> nulls(count), errors(count);
    for (unsigned c = 0; c < count; ++c) {
      result.Columns.push_back(Syntax::Utf8::Decode(fields[c].name ? fields[c].name : ""));
      MYSQL_BIND& b = binds[c];
      std::memset(&b, 0, sizeof b);
      b.is_null = &nulls[c];
      b.error = &errors[c];
      b.length = &lengths[c];
      if (IsWhole(fields[c].type)) {
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.buffer = &wholes[c];
        // The column's own signedness is asked for here and read back from the bind below, so the
        // large half of BIGINT UNSIGNED isn't turned negative.
        b.is_unsigned = (fields[c].flags & UNSIGNED_FLAG) ? 1 : 0;
      } else if (fields[c].type == MYSQL_TYPE_DOUBLE || fields[c].type == MYSQL_TYPE_FLOAT) {
        b.buffer_type = MYSQL_TYPE_DOUBLE;
        b.buffer = &reals[c];
      } else {
        // A starting size that spares most short values a second read. The pointer is taken after
        // the resize, and the string isn't resized again while it is bound.
        texts[c].resize(256);
        b.buffer_type = MYSQL_TYPE_STRING;
        b.buffer = texts[c].data();
        b.buffer_length = texts[c].size();
      }
    }
    if (my_.mysql_stmt_bind_result(statement, binds.data())) Fail(statement);
    // Brings the whole result to the client, so that the connection has no unread rows pending
    // when the next statement runs.
    if (my_.mysql_stmt_store_result(statement)) Fail(statement);
    while (true) {
      const int fetched = my_.mysql_stmt_fetch(statement);
      if (fetched == MYSQL_NO_DATA) break;
      // A value longer than its buffer makes the fetch return MYSQL_DATA_TRUNCATED, which is
      // neither of these codes and goes on to be read as a row.
      if (fetched == 1) Fail(statement);
      std::vector<DbValue>& row = result.Rows.emplace_back();
      row.reserve(count);
      for (unsigned c = 0; c < count; ++c) {
        // Must come first: for a NULL the value buffers aren't filled and may still hold the
        // previous row's data.
        if (nulls[c]) {
          row.push_back(DbValue::Null());
          continue;
        }
        const MYSQL_FIELD& field = fields[c];
        if (IsWhole(field.type)) {
          row.push_back(binds[c].is_unsigned
                            ? DbValue::Unsigned(static_cast<std::uint64_t>(wholes[c]))
                            : DbValue::Integer(wholes[c]));
          continue;
        }
        if (field.type == MYSQL_TYPE_DOUBLE || field.type == MYSQL_TYPE_FLOAT) {
          row.push_back(DbValue::Double(reals[c]));
          continue;
        }
        std::string text;
        // `lengths` holds the column's full length even when the value was cut. A 1000-byte text
        // exceeds the 256-byte buffer and is read again from offset 0, while one of exactly 256
        // bytes is complete already.
        if (lengths[c] > texts[c].size()) {
          // Longer than the buffer: read the whole column on its own.
          text.resize(lengths[c]);
          MYSQL_BIND whole;
          std::memset(&whole, 0, sizeof whole);
          whole.buffer_type = MYSQL_TYPE_STRING;
          whole.buffer = text.data();
          whole.buffer_length = text.size();
          unsigned long length = 0;
          whole.length = &length;
          if (my_.mysql_stmt_fetch_column(statement, &whole, c, 0)) Fail(statement);
        } else {
          text.assign(texts[c].data(), lengths[c]);
        }
        row.push_back(Read(field, text));
      }
    }
  }

  // Picks the kind for a column that was fetched as text. Types without a case of their own, such
  // as TIME, stay text.
  static DbValue Read(const MYSQL_FIELD& field, const std::string& text) {
    switch (field.type) {
      case MYSQL_TYPE_DECIMAL:
      case MYSQL_TYPE_NEWDECIMAL:
        return DbValue::Decimal(Syntax::Utf8::Decode(text));
      case MYSQL_TYPE_DATETIME:
      case MYSQL_TYPE_TIMESTAMP:
      case MYSQL_TYPE_DATE: {
        std::int64_t ticks = 0;
        // A date that can't be expressed in ticks is handed over as the server wrote it rather
        // than failing the whole result.
        if (ClientTexts::ParseDate(text, ticks)) return DbValue::Date(ticks);
        return DbValue::String(Syntax::Utf8::Decode(text));
      }
      case MYSQL_TYPE_TINY_BLOB:
      case MYSQL_TYPE_MEDIUM_BLOB:
      case MYSQL_TYPE_LONG_BLOB:
      case MYSQL_TYPE_BLOB:
      case MYSQL_TYPE_STRING:
      case MYSQL_TYPE_VAR_STRING:
      case MYSQL_TYPE_BIT:
        // TEXT and BLOB columns share the same type codes, so the character set tells them apart:
        // the binary one means raw bytes. BIT is excluded by its type and is read as text.
        if (field.charsetnr == kBinary && field.type != MYSQL_TYPE_BIT) return DbValue::Blob(text);
        return DbValue::String(Syntax::Utf8::Decode(text));
      default:
        return DbValue::String(Syntax::Utf8::Decode(text));
    }
  }

  const My& my_;
  MYSQL* conn_;
  bool in_transaction_ = false;
  // Set by Fail and never cleared, so Healthy stays false for the rest of the connection's life.
  bool broken_ = false;
};

}  // namespace

// Names match in any ASCII letter case, unknown ones are ignored, and the last of a repeated name
// wins.
std::unique_ptr<DbConnection> OpenMySql(const std::u16string& connection_string) {
  const My& my = Library();
  std::string host = "127.0.0.1", user, password, database;
  // Tells an empty password from an absent one: null is passed only when the connection string has
  // no password part.
  bool has_password = false;
  unsigned port = 3306;
  for (const auto& [name, value] : ConnectionParts(connection_string)) {
    const std::u16string key = Syntax::TextCase::ToLowerAscii(name);
    const std::string text = Syntax::Utf8::Encode(value);
    if (key == u"server" || key == u"host")
      host = text;
    else if (key == u"port")
      port = static_cast<unsigned>(std::stoul(text));
    else if (key == u"database")
      database = text;
    else if (key == u"user id" || key == u"user" || key == u"username")
      user = text;
    else if (key == u"password") {
      password = text;
      has_password = true;
    }
  }
  MYSQL* conn = my.mysql_init(nullptr);
  if (!conn) ClientFailure(ClientKind::MySql, u"out of memory");
  // Options take effect when connecting, so they have to be set between mysql_init and
  // mysql_real_connect. The timeout is in seconds.
  my.mysql_options(conn, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  unsigned timeout = 10;
  my.mysql_options(conn, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  // The final 0 sets no client flags, so several statements in one text stay disabled for Execute
  // as well.
  if (!my.mysql_real_connect(conn, host.c_str(), user.empty() ? nullptr : user.c_str(),
                             has_password ? password.c_str() : nullptr,
                             database.empty() ? nullptr : database.c_str(), port, nullptr, 0)) {
    const unsigned number = my.mysql_errno(conn);
    // Copied because the message lives in the handle, which is closed on the next line.
    const std::string reason = my.mysql_error(conn);
    my.mysql_close(conn);
    FailWith(number, reason.c_str());
  }
  // From here the object owns the handle, so it is closed even if the SET statement below throws.
  auto connection = std::make_unique<MySqlConnection>(my, conn);
  // Every session reads and writes the same way whatever the server's defaults.
  connection->Execute(u"SET time_zone = '+00:00', sql_mode = 'STRICT_ALL_TABLES,NO_ZERO_DATE'");
  return connection;
}

}  // namespace Wendril::Data
