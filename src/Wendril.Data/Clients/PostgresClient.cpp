// The PostgreSQL client: libpq, loaded on first use, with parameters sent as text beside their
// types. A statement is prepared on its connection the first time it runs (PQprepare, like
// PQexecParams, refuses stacked statements) so the server parses and plans it once.
#include <cctype>
#include <mutex>
#include <string>
#include <unordered_map>

#include <libpq-fe.h>

#include "Wendril.Data/Clients/ClientTexts.h"
#include "Wendril.Data/Clients/DbClient.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Data {
namespace {

namespace T = ClientTexts;

// Type oids of the parameters and columns read here (pg_type.dat).
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700,
              kFloat8 = 701, kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700;

// The libpq functions as pointers, typed from the header. The list is expanded twice, once for
// these fields and once in Library to fill them.
struct Pq {
// clang-format off
#define WENDRIL_PQ(X) \
  X(PQconnectdb) \
  X(PQstatus) \
  X(PQerrorMessage) \
  X(PQfinish) \
  X(PQexecParams) \
  X(PQprepare) \
  X(PQexecPrepared) \
  X(PQexec) \
  X(PQresultStatus) \
  X(PQresultErrorField) \
  X(PQresultErrorMessage) \
  X(PQclear) \
  X(PQnfields) \
  X(PQfname) \
  X(PQftype) \
  X(PQntuples) \
  X(PQgetisnull) \
  X(PQgetvalue) \
  X(PQgetlength) \
  X(PQcmdTuples) \
  X(PQtransactionStatus) \
  X(PQsetNoticeProcessor) \
  X(PQunescapeBytea) \
  X(PQfreemem)
// clang-format on
#define WENDRIL_PQ_FIELD(name) decltype(&::name) name = nullptr;
  WENDRIL_PQ(WENDRIL_PQ_FIELD)
#undef WENDRIL_PQ_FIELD
  std::u16string Problem;
};

// Loads libpq on the first call and shares the table from then on. A failed load or a missing
// function is remembered in `Problem`, and every later call throws it again.
const Pq& Library() {
  static Pq pq;
  static std::once_flag once;
  std::call_once(once, [] {
    static const char* const kNames[] = {"libpq.so.5", "libpq.so", nullptr};
    void* library = T::LoadLibrary(kNames, pq.Problem);
    if (!library) return;
#define WENDRIL_PQ_LOAD(name)                                               \
  pq.name = reinterpret_cast<decltype(&::name)>(T::Symbol(library, #name)); \
  if (!pq.name) pq.Problem = u"the client library libpq.so.5 is missing " #name;
    WENDRIL_PQ(WENDRIL_PQ_LOAD)
#undef WENDRIL_PQ_LOAD
  });
  if (!pq.Problem.empty()) ClientFailure(ClientKind::Postgres, pq.Problem);
  return pq;
}

// Replaces libpq's default handling of notices, which prints them to stderr.
void Quiet(void*, const char*) {}

// libpq ends its messages with a newline, which would otherwise end up in the error text. Null
// gives an empty text.
std::u16string Trimmed(const char* text) {
  std::string s = text ? text : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return Syntax::Utf8::Decode(s);
}

// A conninfo value: in single quotes, with backslashes and quotes escaped.
std::string Quoted(std::u16string_view value) {
  // Without the quotes, a space in a value would end it and the rest would be read as another
  // setting. The value it's becomes 'it\'s'.
  std::string out = "'";
  for (char c : Syntax::Utf8::Encode(value)) {
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  return out + "'";
}

// Owns the connection and the record of what has been prepared on it. Prepared statements belong
// to one server session, so the record can't be shared between connections.
class PostgresConnection final : public DbConnection {
 public:
  PostgresConnection(const Pq& pq, PGconn* conn) : pq_(pq), conn_(conn) {}
  ~PostgresConnection() override { pq_.PQfinish(conn_); }

  // Turns the parameters into text, then takes one of two routes: statements that read or write
  // rows are prepared and reused, others run once and clear what was prepared.
  DbResult Run(const DbCommand& command) override {
    const std::string sql = PlacedSql(command, '$', nullptr);
    // One entry per parameter, not per place: "$1" written twice in the SQL refers to a single
    // value.
    const std::size_t n = command.Parameters.size();
    std::vector<std::string> texts(n);
    std::vector<const char*> values(n, nullptr);
    // Type 0 leaves the choice to the server, which infers it from the context. Text uses this
    // too, so it can be given to a uuid or json column without a cast.
    std::vector<Oid> types(n, 0);
    std::vector<int> lengths(n, 0), formats(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
      const DbValue& v = command.Parameters[i];
      switch (v.Type) {
        case DbValue::Kind::Null:
          // Skips the assignment after the switch, so the value pointer stays null, which is how
          // libpq is told of a NULL.
          continue;
        case DbValue::Kind::Integer:
          texts[i] = std::to_string(v.Int);
          types[i] = kInt8;
          break;
        case DbValue::Kind::Unsigned:
          texts[i] = std::to_string(v.UInt);
          // The upper half of the unsigned range doesn't fit int8, whose largest value is
          // 9223372036854775807.
          types[i] = kNumeric;
          break;
        case DbValue::Kind::Real:
          texts[i] = T::DoubleText(v.Real);
          types[i] = kFloat8;
          break;
        case DbValue::Kind::Bool:
          texts[i] = v.Flag ? "true" : "false";
          types[i] = kBool;
          break;
        case DbValue::Kind::Text:
          texts[i] = Syntax::Utf8::Encode(v.Text);
          break;
        case DbValue::Kind::Decimal:
          texts[i] = Syntax::Utf8::Encode(v.Text);
          types[i] = kNumeric;
          break;
        case DbValue::Kind::DateTime:
          texts[i] = T::DateText(v.Ticks);
          types[i] = kTimestamp;
          break;
        case DbValue::Kind::Bytes:
          texts[i] = v.Bytes;
          types[i] = kBytea;
          // Bytes go in binary form, so they need no escaping. Their length must be given because
          // they may contain zero bytes; for text parameters libpq ignores the length.
          formats[i] = 1;
          lengths[i] = static_cast<int>(v.Bytes.size());
          break;
      }
      // Points into `texts`, which was sized up front and doesn't move before the call.
      values[i] = texts[i].c_str();
    }
    // Read throws if the statement failed, so the prepared statements are dropped only after one
    // that succeeded.
    if (!Reusable(sql)) {
      DbResult done = Read(pq_.PQexecParams(conn_, sql.c_str(), static_cast<int>(n), types.data(),
                                            values.data(), lengths.data(), formats.data(), 0));
      // A table's shape may have changed under the prepared statements.
      if (!prepared_.empty()) Forget();
      return done;
    }
    std::string key = sql;
    // The types are part of the key because a prepared statement is fixed to them. The same SQL
    // run with an integer and later with a NULL makes two entries.
    key.append(reinterpret_cast<const char*>(types.data()), n * sizeof(Oid));
    auto found = prepared_.find(key);
    if (found == prepared_.end()) {
      // At the limit all entries go at once, which needs no record of how recently each was used.
      if (prepared_.size() >= kPreparedStatements) Forget();
      std::string name = "wendril_" + std::to_string(++prepared_count_);
      // Read is called for its check and its clean-up. It throws before the name is recorded, so a
      // statement that failed to prepare isn't looked up later.
      Read(pq_.PQprepare(conn_, name.c_str(), sql.c_str(), static_cast<int>(n), types.data()));
      found = prepared_.emplace(std::move(key), std::move(name)).first;
    }
    PGresult* result = pq_.PQexecPrepared(conn_, found->second.c_str(), static_cast<int>(n),
                                          values.data(), lengths.data(), formats.data(), 0);
    if (StalePlan(result)) {
      // Another connection changed a table that a `SELECT *` was prepared against; outside a
      // transaction the statement can simply run afresh.
      pq_.PQclear(result);
      // The retry runs unprepared; with the record empty, the next run of this SQL prepares it
      // anew.
      Forget();
      result = pq_.PQexecParams(conn_, sql.c_str(), static_cast<int>(n), types.data(),
                                values.data(), lengths.data(), formats.data(), 0);
    }
    return Read(result);
  }

  void Execute(const std::u16string& sql) override {
    const std::string text = Syntax::Utf8::Encode(sql);
    // PQexec accepts several statements in one text and returns the result of the last, and that
    // is the one checked here.
    Read(pq_.PQexec(conn_, text.c_str()));
  }
  void Begin() override { Execute(u"BEGIN"); }
  void Commit() override { Execute(u"COMMIT"); }
  void Rollback() override {
    // Sends nothing when no transaction is open. A transaction that has failed isn't idle, so it
    // still gets its ROLLBACK.
    if (pq_.PQtransactionStatus(conn_) != PQTRANS_IDLE) Execute(u"ROLLBACK");
  }
  bool Healthy() override {
    return pq_.PQstatus(conn_) == CONNECTION_OK && pq_.PQtransactionStatus(conn_) == PQTRANS_IDLE;
  }

 private:
  static constexpr std::size_t kPreparedStatements = 256;

  // Reads and writes of rows are prepared; anything else (DDL above all) runs unprepared.
  static bool Reusable(std::string_view sql) {
    // Skips blanks and opening parentheses, so "(select 1) union ..." is recognised by its first
    // word in any letter case. Text that starts with a comment yields no word and runs unprepared.
    std::size_t i = 0;
    while (i < sql.size() && (sql[i] == ' ' || sql[i] == '\n' || sql[i] == '\t' || sql[i] == '(')) {
      ++i;
    }
    std::string word;
    while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i]))) {
      word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i++])));
    }
    return word == "SELECT" || word == "INSERT" || word == "UPDATE" || word == "DELETE" ||
           word == "WITH";
  }

  // 0A000 is the state the server reports when a cached plan's result type has changed. Within a
  // transaction the error has already aborted it, so a retry would fail too. If the state had
  // another cause, the retry meets the same error and Read throws it.
  bool StalePlan(PGresult* result) {
    if (!result || pq_.PQresultStatus(result) != PGRES_FATAL_ERROR) return false;
    const char* state = pq_.PQresultErrorField(result, PG_DIAG_SQLSTATE);
    return state && std::string_view(state) == "0A000" &&
           pq_.PQtransactionStatus(conn_) == PQTRANS_IDLE;
  }

  // Drops the names here and on the server together. The counter isn't reset, so a later statement
  // can't collide with a name the server still holds.
  void Forget() {
    prepared_.clear();
    PGresult* result = pq_.PQexec(conn_, "DEALLOCATE ALL");
    pq_.PQclear(result);
  }

  // Takes ownership of the result and frees it on every way out. Fail copies what it needs into
  // the error before the guard clears the result.
  DbResult Read(PGresult* result) {
    struct Clear {
      const Pq& pq;
      PGresult* r;
      ~Clear() { pq.PQclear(r); }
    } clear{pq_, result};
    // libpq returns null when it couldn't produce a result at all, and Fail then takes the message
    // from the connection.
    const ExecStatusType status = result ? pq_.PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(result);
    DbResult out;
    const int fields = pq_.PQnfields(result);
    std::vector<Oid> types;
    for (int f = 0; f < fields; ++f) {
      out.Columns.push_back(Syntax::Utf8::Decode(pq_.PQfname(result, f)));
      types.push_back(pq_.PQftype(result, f));
    }
    const int rows = pq_.PQntuples(result);
    out.Rows.reserve(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
      std::vector<DbValue>& row = out.Rows.emplace_back();
      row.reserve(static_cast<std::size_t>(fields));
      for (int f = 0; f < fields; ++f) {
        if (pq_.PQgetisnull(result, r, f)) {
          row.push_back(DbValue::Null());
          continue;
        }
        // Only a view into the result, valid until it is cleared; Value copies what it keeps.
        const std::string_view text(pq_.PQgetvalue(result, r, f),
                                    static_cast<std::size_t>(pq_.PQgetlength(result, r, f)));
        row.push_back(Value(types[static_cast<std::size_t>(f)], text));
      }
    }
    const char* changed = pq_.PQcmdTuples(result);
    // The count is an empty string for statements that have none, such as CREATE TABLE, and that
    // gives 0.
    out.Changed = changed && *changed ? std::stoll(changed) : 0;
    return out;
  }

  // Maps a column's text to a value by its type. Types without a case are passed on as text.
  DbValue Value(Oid type, std::string_view text) {
    switch (type) {
      case kInt2:
      case kInt4:
      case kInt8:
      case kOid:
        return T::WholeOr(text, DbValue::Kind::Real);
      case kFloat4:
      case kFloat8: {
        DbValue v = T::WholeOr(text, DbValue::Kind::Real);
        // The server writes a whole double without a point, so "3" reads as an integer. It is
        // turned back into 3.0 to keep one kind for the column.
        return v.Type == DbValue::Kind::Integer ? DbValue::Double(static_cast<double>(v.Int)) : v;
      }
      case kNumeric:
        // Stays text, since a double couldn't hold all the digits of a numeric.
        return DbValue::Decimal(Syntax::Utf8::Decode(text));
      case kBool:
        return DbValue::Boolean(text == "t");
      case kTimestamp:
      case kTimestampTz: {
        std::int64_t ticks = 0;
        // Values such as "infinity" aren't dates with ticks and are kept as text.
        if (T::ParseDate(text, ticks)) return DbValue::Date(ticks);
        return DbValue::String(Syntax::Utf8::Decode(text));
      }
      case kBytea: {
        std::size_t length = 0;
        // PQunescapeBytea needs a terminated string, which a view doesn't promise. It returns
        // memory allocated by libpq, so PQfreemem has to release it; the text "\x4869" gives the
        // two bytes of "Hi".
        const std::string copy(text);
        unsigned char* bytes =
            pq_.PQunescapeBytea(reinterpret_cast<const unsigned char*>(copy.c_str()), &length);
        DbValue v = DbValue::Blob(std::string(reinterpret_cast<char*>(bytes), length));
        pq_.PQfreemem(bytes);
        return v;
      }
      default:
        return DbValue::String(Syntax::Utf8::Decode(text));
    }
  }

  // Prefers the primary message, which lacks the severity prefix and detail lines of the full one.
  [[noreturn]] void Fail(PGresult* result) {
    const char* state = result ? pq_.PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary =
        result ? pq_.PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    std::u16string message =
        primary ? Trimmed(primary)
                : Trimmed(result ? pq_.PQresultErrorMessage(result) : pq_.PQerrorMessage(conn_));
    std::string utf8 = Syntax::Utf8::Encode(message);
    DbError error(ClientKind::Postgres, std::move(message), std::move(utf8));
    // Errors raised by libpq itself, such as a lost connection, carry no SQLSTATE, so its presence
    // marks an error sent by the server.
    if (state) {
      error.SqlState = state;
      error.FromServer = true;
      if (const char* table = pq_.PQresultErrorField(result, PG_DIAG_TABLE_NAME))
        error.Table = Syntax::Utf8::Decode(table);
      if (const char* constraint = pq_.PQresultErrorField(result, PG_DIAG_CONSTRAINT_NAME))
        error.Constraint = Syntax::Utf8::Decode(constraint);
    }
    throw error;
  }

  const Pq& pq_;
  PGconn* conn_;
  // Prepared statement names by statement text and parameter types.
  std::unordered_map<std::string, std::string> prepared_;
  // Only ever goes up, which keeps statement names unique within the connection.
  std::uint64_t prepared_count_ = 0;
};

}  // namespace

// Translates the names that libpq spells differently and passes the others on in lower case, so a
// setting such as sslmode works under its own name.
std::unique_ptr<DbConnection> OpenPostgres(const std::u16string& connection_string) {
  const Pq& pq = Library();
  std::string info;
  for (const auto& [name, value] : ConnectionParts(connection_string)) {
    const std::u16string key = Syntax::TextCase::ToLowerAscii(name);
    std::string word;
    if (key == u"host")
      word = "host";
    else if (key == u"port")
      word = "port";
    else if (key == u"database")
      word = "dbname";
    else if (key == u"username")
      word = "user";
    else if (key == u"password")
      word = "password";
    else
      word = Syntax::Utf8::Encode(key);
    // "Database=shop" becomes "dbname='shop' ", the space separating it from the next setting.
    info += word + "=" + Quoted(value) + " ";
  }
  // Backslashes in string literals are plain characters, whatever the server's default.
  info += "client_encoding='UTF8' options='-c standard_conforming_strings=on'";
  PGconn* conn = pq.PQconnectdb(info.c_str());
  // A failed attempt still returns an object, which must be finished. Its message is copied first
  // because it is stored in that object.
  if (!conn || pq.PQstatus(conn) != CONNECTION_OK) {
    std::u16string reason = conn ? Trimmed(pq.PQerrorMessage(conn)) : u"out of memory";
    if (conn) pq.PQfinish(conn);
    ClientFailure(ClientKind::Postgres, std::move(reason));
  }
  pq.PQsetNoticeProcessor(conn, &Quiet, nullptr);
  return std::make_unique<PostgresConnection>(pq, conn);
}

}  // namespace Wendril::Data
