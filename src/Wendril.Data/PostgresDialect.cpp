/*
 * Builds the SQL that Postgres takes and turns its errors into script exceptions. Email columns
 * shape much of it: they use a collation that ignores case, which Prepare supplies,
 * ColumnDefinition names, and the pattern operators must step around.
 */
#include "Wendril.Data/DatabaseSettings.h"
#include "Wendril.Data/Dialects.h"
#include "Wendril.Data/SqlWriter.h"

namespace Wendril::Data {

namespace {}

const PostgresDialect& PostgresDialect::Instance() {
  static const PostgresDialect dialect;
  return dialect;
}

std::unique_ptr<DbConnection> PostgresDialect::Open(const DatabaseSettings& settings) const {
  return OpenPostgres(settings.ConnectionString);
}

// The index flag is ignored because Postgres can index TEXT without a length.
std::u16string PostgresDialect::ColumnType(const Column& column, bool) const {
  switch (column.Kind) {
    case ColumnKind::Integer:
      return u"BIGINT";
    case ColumnKind::Real:
      return u"DOUBLE PRECISION";
    case ColumnKind::Bool:
      return u"BOOLEAN";
    case ColumnKind::Date:
      return u"TIMESTAMP(6)";
    case ColumnKind::Text:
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

// The cast lets numbers and dates be matched as text. The explicit collation is needed because
// ILIKE and ~ can refuse a nondeterministic one, which email columns have.
void PostgresDialect::Like(SqlWriter& writer, const SqlNode& left, const SqlNode& right) const {
  writer.Text(u"CAST(").Expr(left, false).Text(u" AS TEXT) COLLATE \"default\" ILIKE ");
  writer.Expr(right, true).Text(u" ESCAPE '\\'");
}

void PostgresDialect::Matches(SqlWriter& writer, const SqlNode& subject,
                              std::u16string_view pattern, std::u16string_view flags) const {
  // Postgres has one letter for each pairing of m and s. The options must open the pattern: flags
  // "mi" put (?ni) before it.
  const bool m = flags.find(u'm') != std::u16string_view::npos;
  const bool s = flags.find(u's') != std::u16string_view::npos;
  // ^ and $ at line breaks for m, the dot across them for s, as in the other dialects.
  std::u16string options = m && s ? u"w" : m ? u"n" : s ? u"s" : u"p";
  if (flags.find(u'i') != std::u16string_view::npos) options += u'i';
  if (flags.find(u'x') != std::u16string_view::npos) options += u'x';
  writer.Text(u"CAST(").Expr(subject, false).Text(u" AS TEXT) COLLATE \"default\" ~ ");
  writer.Value(DbValue::String(u"(?" + options + u")" + std::u16string(pattern)));
}

std::u16string PostgresDialect::ColumnDefinition(const Column& column, bool indexed) const {
  std::u16string base = Dialect::ColumnDefinition(column, indexed);
  if (column.Kind != ColumnKind::Email || column.AutoKey) return base;
  // Relies on the base definition starting with exactly this name and type. The collation goes in
  // right after them, so "email" TEXT NOT NULL becomes "email" TEXT COLLATE ... NOT NULL.
  const std::u16string head = Quote(column.Name) + u" " + ColumnType(column, indexed);
  return head + u" COLLATE " + Quote(kCollation) + base.substr(head.size());
}

// The collation must exist before a table names it. One statement serves however many email
// columns there are.
std::vector<std::u16string> PostgresDialect::Prepare(
    const std::vector<std::shared_ptr<const Column>>& columns) const {
  for (const auto& column : columns) {
    if (column->Kind == ColumnKind::Email) return {CollationStatement()};
  }
  return {};
}

// Level 2 compares letters and accents but not case. It must be nondeterministic, because a
// deterministic collation breaks ties by bytes and would keep A@x and a@x apart.
std::u16string PostgresDialect::CollationStatement() {
  return u"CREATE COLLATION IF NOT EXISTS \"" + std::u16string(kCollation) +
         u"\" (provider = icu, locale = 'und-u-ks-level2', deterministic = false)";
}

std::u16string PostgresDialect::TablesQuery() const {
  return u"SELECT table_name FROM information_schema.tables WHERE table_schema = "
         u"current_schema() AND table_type = 'BASE TABLE' ORDER BY table_name";
}

// The states are a serialization failure, a deadlock and a lock that was not available.
bool PostgresDialect::IsBusy(const DbError& error) const {
  return error.Client == ClientKind::Postgres &&
         (error.SqlState == "40001" || error.SqlState == "40P01" || error.SqlState == "55P03");
}

std::optional<Core::WendrilException> PostgresDialect::Translate(
    const DbError& error, const std::optional<std::u16string>& table) const {
  // Errors that the server did not send are left untranslated.
  if (error.Client != ClientKind::Postgres || !error.FromServer) return std::nullopt;
  std::optional<std::u16string> named = table;
  // The caller's table wins; the one in the error only fills a gap.
  if (!named && !error.Table.empty()) named = error.Table;
  const std::exception_ptr cause = std::make_exception_ptr(error);
  // 23505 is a unique violation and 23503 a foreign key one. Postgres names the constraint in its
  // own field, so no message is parsed; an empty name is passed on as none.
  if (error.SqlState == "23505") {
    return UniqueViolation(
        cause, named,
        FieldsOfIndex(named,
                      error.Constraint.empty() ? std::nullopt : std::optional(error.Constraint)));
  }
  if (error.SqlState == "23503") return ForeignKeyViolation(cause, named);
  return QueryError(cause, error.Message);
}

}  // namespace Wendril::Data
