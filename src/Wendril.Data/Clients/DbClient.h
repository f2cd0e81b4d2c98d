// The small surface through which the data layer reaches every database client: a connection
// that runs one statement with numbered parameters, begins, commits and rolls back, and the
// error a client raises. SQLite, PostgreSQL and MySQL/MariaDB each implement it; the dialects
// open them and read their errors.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Data/Clients/DbValue.h"

namespace Wendril::Data {

// Whether two texts hold the same code units. A statement's text is compared at every run, and
// the standard comparison of UTF-16 texts goes one unit at a time.
inline bool SameText(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

// Where the writer put a parameter reference in the SQL text, and which parameter (from 1) it
// is. Clients rewrite exactly these places into their own placeholder form, so nothing in the
// text (a quoted "@p1", a comment) is ever taken for a parameter.
struct Placeholder {
  std::size_t Offset = 0;
  std::size_t Length = 0;
  std::uint32_t Number = 0;
};

struct DbCommand {
  const std::u16string& Sql;
  const std::vector<Placeholder>& Places;
  const std::vector<DbValue>& Parameters;
};

struct DbResult {
  // Empty when the statement gives no columns.
  std::vector<std::u16string> Columns;
  std::vector<std::vector<DbValue>> Rows;
  std::int64_t Changed = 0;
};

enum class ClientKind : std::uint8_t { Sqlite, Postgres, MySql };

// A client's own failure, read by the dialect of that client (`Dialect::Translate`).
class DbError : public std::runtime_error {
 public:
  DbError(ClientKind client, std::u16string message, std::string utf8)
      : std::runtime_error(std::move(utf8)), Client(client), Message(std::move(message)) {}
  ClientKind Client;
  // The client's message as it reports it.
  std::u16string Message;
  // SQLite: the primary and extended result codes; MySQL: the server error number.
  int Code = 0;
  int Extended = 0;
  // PostgreSQL: the SQLSTATE, whether the server sent the error, the table and constraint.
  std::string SqlState;
  bool FromServer = false;
  std::u16string Table;
  std::u16string Constraint;
};

// Takes a statement's rows one at a time as the client reads them (DbConnection::RunInto).
class DbRowSink {
 public:
  // Once, before any row; empty when the statement gives no columns.
  virtual void Columns(const std::vector<std::u16string>& names) = 0;
  virtual void Row(std::vector<DbValue>& values) = 0;

 protected:
  ~DbRowSink() = default;
};

class DbConnection {
 public:
  virtual ~DbConnection() = default;
  virtual DbResult Run(const DbCommand& command) = 0;
  // As Run, handing the rows to `sink` instead of gathering them; the changed-row count when
  // the statement gives no columns.
  virtual std::int64_t RunInto(const DbCommand& command, DbRowSink& sink) {
    DbResult result = Run(command);
    sink.Columns(result.Columns);
    for (auto& row : result.Rows) sink.Row(row);
    return result.Changed;
  }
  // SQL text without parameters, whatever it returns.
  virtual void Execute(const std::u16string& sql) = 0;
  virtual void Begin() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  // Whether the connection can be kept for another operation: open, with no transaction left.
  virtual bool Healthy() = 0;
};

// The parts of a "Name=value;Name=value" connection string, values unquoted; names as written.
std::vector<std::pair<std::u16string, std::u16string>> ConnectionParts(std::u16string_view text);
// Throws a DbError of the client with the message.
[[noreturn]] void ClientFailure(ClientKind client, std::u16string message);

// The test behind SQLite's REGEXP: the pattern first, then the text; a pattern that can't be
// read is no match, and `error` set fails the statement (a match that ran too long).
using SqliteRegexp = bool (*)(std::u16string_view pattern, std::u16string_view text,
                              std::u16string& error);
std::unique_ptr<DbConnection> OpenSqlite(const std::u16string& connection_string,
                                         SqliteRegexp regexp);
std::unique_ptr<DbConnection> OpenPostgres(const std::u16string& connection_string);
std::unique_ptr<DbConnection> OpenMySql(const std::u16string& connection_string);

// The SQL text in UTF-8 with each recorded placeholder written in the client's form: '?' gives
// "?N" (SQLite), '$' gives "$N" (PostgreSQL), and '-' a bare "?" (MySQL), whose parameter
// numbers in text order go to `order`.
std::string PlacedSql(const DbCommand& command, char style, std::vector<std::uint32_t>* order);

}  // namespace Wendril::Data
