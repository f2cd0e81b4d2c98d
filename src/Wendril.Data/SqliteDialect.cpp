/*
 * Supplies what is particular to SQLite: connections, column types, regular-expression matching,
 * the list of tables and the meaning of its error codes. Open hands Regexp to the connection, and
 * Matches writes patterns in the form Regexp parses, so those two must change together. Errors of
 * other database clients are left alone.
 */
#include "Wendril.Core/Runtime/Values/RegexValue.h"
#include "Wendril.Data/DataText.h"
#include "Wendril.Data/DatabaseSettings.h"
#include "Wendril.Data/Dialects.h"
#include "Wendril.Data/SqlWriter.h"

namespace Wendril::Data {
namespace {

// SQLite's REGEXP: the pattern in the script's regular-expression form, then the text.
bool Regexp(std::u16string_view pattern, std::u16string_view text, std::u16string& error) {
  Ref<Core::RegexValue> regex;
  std::u16string problem;
  // A pattern that doesn't parse gives false and leaves `error` untouched; only a failure while
  // matching fills it.
  if (!Core::RegexValue::TryParse(pattern, regex, problem)) return false;
  try {
    return regex->Run([&](const Core::CompiledRegex& m) { return m.IsMatch(text); });
  } catch (const Core::WendrilException& failure) {
    error = failure.Message();
    return false;
  }
}

}  // namespace

const SqliteDialect& SqliteDialect::Instance() {
  static const SqliteDialect dialect;
  return dialect;
}

std::unique_ptr<DbConnection> SqliteDialect::Open(const DatabaseSettings& settings) const {
  return OpenSqlite(settings.ConnectionString, &Regexp);
}

std::u16string SqliteDialect::ColumnType(const Column& column, bool) const {
  // SQLite has no boolean type, so Bool shares INTEGER, and dates, JSON and the like are kept as
  // text.
  switch (column.Kind) {
    case ColumnKind::Integer:
    case ColumnKind::Bool:
      return u"INTEGER";
    case ColumnKind::Real:
      return u"REAL";
    case ColumnKind::Text:
    case ColumnKind::Date:
    case ColumnKind::Email:
    case ColumnKind::Handle:
    case ColumnKind::Uuid:
    case ColumnKind::Password:
    case ColumnKind::Enum:
    case ColumnKind::Json:
      return u"TEXT";
  }
  return u"TEXT";
}

void SqliteDialect::Matches(SqlWriter& writer, const SqlNode& subject, std::u16string_view pattern,
                            std::u16string_view flags) const {
  writer.Expr(subject, true).Text(u" REGEXP ");
  // Pattern and flags travel as one value: ^a with flag i becomes "/^a/i". SQLite calls the
  // function behind "x REGEXP y" with y first, which is why Regexp takes the pattern before the
  // text.
  writer.Value(DbValue::String(u"/" + std::u16string(pattern) + u"/" + std::u16string(flags)));
}

std::u16string SqliteDialect::TablesQuery() const {
  return u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
         u"ORDER BY name";
}

bool SqliteDialect::IsBusy(const DbError& error) const {
  // SQLite's primary result codes for a busy database (5) and a locked table (6).
  return error.Client == ClientKind::Sqlite && (error.Code == 5 || error.Code == 6);
}

std::optional<Core::WendrilException> SqliteDialect::Translate(
    const DbError& error, const std::optional<std::u16string>& table) const {
  if (error.Client != ClientKind::Sqlite) return std::nullopt;
  const std::exception_ptr cause = std::make_exception_ptr(error);
  if (error.Extended == 787) return ForeignKeyViolation(cause, table);
  // The extended codes for a duplicate primary key (1555) and a duplicate in another unique
  // constraint (2067). The columns are named only in the message: "UNIQUE constraint failed:
  // users.team, users.email" gives team and email.
  if (error.Extended == 1555 || error.Extended == 2067) {
    std::vector<std::u16string> fields;
    const std::size_t at = error.Message.rfind(u"failed:");
    if (at != std::u16string::npos) {
      std::u16string rest = DataText::Trim(std::u16string_view(error.Message).substr(at + 7));
      while (!rest.empty() && (rest.back() == u'.' || rest.back() == u'\'')) rest.pop_back();
      std::size_t start = 0;
      // The last piece ends at the text's length, so `start` then lands one past it and the loop
      // stops.
      while (start <= rest.size()) {
        std::size_t comma = rest.find(u',', start);
        if (comma == std::u16string::npos) comma = rest.size();
        std::u16string piece =
            DataText::Trim(std::u16string_view(rest).substr(start, comma - start));
        if (const std::size_t dot = piece.rfind(u'.'); dot != std::u16string::npos)
          piece = piece.substr(dot + 1);
        fields.push_back(piece);
        start = comma + 1;
      }
    }
    return UniqueViolation(cause, table, fields);
  }
  std::u16string message = error.Message;
  const std::u16string prefix = u"SQLite Error " + DataText::Number(error.Code) + u": ";
  // Drops each copy of the client's prefix: with code 1, "SQLite Error 1: no such table: a"
  // becomes "no such table: a".
  for (std::size_t at = message.find(prefix); at != std::u16string::npos;
       at = message.find(prefix)) {
    message.erase(at, prefix.size());
  }
  return QueryError(cause, message);
}

}  // namespace Wendril::Data
