/*
 * Builds the SQL that MySQL and MariaDB take and turns their errors into script exceptions. Two
 * shared instances, one per server name, run the same code. Some methods return SQL text, while
 * others append to the writer the caller passes. Tables are made with a collation that compares
 * text exactly, so email columns and LIKE each bring their own way to ignore case. A caller with a
 * failed statement can ask IsBusy whether it met a lock problem and Translate what to raise.
 */
#include "Wendril.Data/DataText.h"
#include "Wendril.Data/DatabaseSettings.h"
#include "Wendril.Data/Dialects.h"
#include "Wendril.Data/SqlWriter.h"

namespace Wendril::Data {

const MySqlDialect& MySqlDialect::MySql() {
  static const MySqlDialect dialect(u"mysql");
  return dialect;
}

const MySqlDialect& MySqlDialect::MariaDb() {
  static const MySqlDialect dialect(u"mariadb");
  return dialect;
}

std::u16string MySqlDialect::Quote(std::u16string_view name) const { return Wrapped(name, u'`'); }

std::unique_ptr<DbConnection> MySqlDialect::Open(const DatabaseSettings& settings) const {
  return OpenMySql(settings.ConnectionString);
}

std::u16string MySqlDialect::ColumnType(const Column& column, bool indexed) const {
  switch (column.Kind) {
    // At four bytes a character, 16000 characters take up to 64000 bytes, just under MySQL's row
    // limit of 65535.
    case ColumnKind::Text:
      // The longest VARCHAR a utf8mb4 row still fits comfortably.
      if (column.HasMax && column.Max <= 16000)
        return u"VARCHAR(" + DataText::Number(column.Max) + u")";
      // MySQL can't index a LONGTEXT column without a prefix length, so an indexed text column
      // becomes a VARCHAR.
      return indexed ? u"VARCHAR(255)" : u"LONGTEXT";
    case ColumnKind::Integer:
      return u"BIGINT";
    case ColumnKind::Real:
      return u"DOUBLE";
    case ColumnKind::Bool:
      return u"BOOLEAN";
    case ColumnKind::Date:
      return u"DATETIME(6)";
    // The collation overrides the table's utf8mb4_bin, so two addresses that differ only in case
    // are equal and clash in a unique index.
    case ColumnKind::Email:
      // 254 is the longest address the mail standards allow.
      return u"VARCHAR(" + DataText::Number(column.HasMax ? column.Max : 254) +
             u") COLLATE utf8mb4_unicode_ci";
    case ColumnKind::Handle:
    case ColumnKind::Password:
    case ColumnKind::Enum:
      return u"VARCHAR(255)";
    case ColumnKind::Uuid:
      return u"VARCHAR(36)";
    case ColumnKind::Json:
      return u"LONGTEXT";
  }
  return u"LONGTEXT";
}

// Every mode but "share" gives FOR UPDATE. The text starts with a space because the caller appends
// it straight after the rest of the SELECT.
std::u16string MySqlDialect::Lock(std::u16string_view mode, bool skip_locked) const {
  std::u16string out = mode == u"share" ? u" LOCK IN SHARE MODE" : u" FOR UPDATE";
  if (skip_locked) out += u" SKIP LOCKED";
  return out;
}

// Both sides are lowered because under the table's binary collation LIKE tells upper from lower
// case. The C++ literal leaves two backslashes in the SQL, which MySQL reads as one escape
// character; a single one would escape the closing quote.
void MySqlDialect::Like(SqlWriter& writer, const SqlNode& left, const SqlNode& right) const {
  writer.Text(u"LOWER(").Expr(left, false).Text(u") LIKE LOWER(").Expr(right, false);
  writer.Text(u") ESCAPE '\\\\'");
}

// By default MySQL reads || as a logical OR, so joining text needs CONCAT.
void MySqlDialect::Concat(SqlWriter& writer, const SqlNode& left, const SqlNode& right) const {
  writer.Text(u"CONCAT(").Expr(left, false).Text(u", ").Expr(right, false).Text(u")");
}

void MySqlDialect::Matches(SqlWriter& writer, const SqlNode& subject, std::u16string_view pattern,
                           std::u16string_view flags) const {
  // REGEXP has no place for flags, so InlineFlags puts them into the pattern, which goes to the
  // writer as a value and not as SQL text.
  writer.Expr(subject, true).Text(u" REGEXP ");
  writer.Value(DbValue::String(InlineFlags(pattern, flags)));
}

// The key argument is ignored: ON DUPLICATE KEY reacts to a clash on any unique key of the table.
// VALUES(column) is the value the insert tried to store. `update` must name at least one column,
// or the statement ends after UPDATE.
std::u16string MySqlDialect::Upsert(std::u16string_view insert, std::u16string_view,
                                    const std::vector<std::u16string>& update) const {
  std::u16string out = std::u16string(insert) + u" ON DUPLICATE KEY UPDATE ";
  for (std::size_t i = 0; i < update.size(); ++i) {
    if (i) out += u", ";
    out += Quote(update[i]) + u" = VALUES(" + Quote(update[i]) + u")";
  }
  return out;
}

std::u16string MySqlDialect::InsertOrIgnore(std::u16string_view insert, std::u16string_view) const {
  // Cuts the six letters of INSERT and puts INSERT IGNORE in their place, so `insert` must begin
  // with that word, with nothing before it.
  return u"INSERT IGNORE" + std::u16string(insert.substr(6));
}

std::vector<std::u16string> MySqlDialect::CreateTable(std::u16string_view table,
                                                      const std::vector<std::u16string>& parts,
                                                      const std::vector<TableIndex>& indexes,
                                                      bool if_missing) const {
  // Indexes become lines of the CREATE TABLE itself, so one statement makes everything, and IF NOT
  // EXISTS covers the indexes too.
  std::vector<std::u16string> lines = parts;
  for (const TableIndex& index : indexes) {
    std::u16string line = index.Unique ? u"UNIQUE KEY " : u"KEY ";
    line += Quote(index.Name) + u" (";
    for (std::size_t i = 0; i < index.Columns.size(); ++i) {
      if (i) line += u", ";
      line += Quote(index.Columns[i]);
    }
    lines.push_back(line + u")");
  }
  std::u16string create = u"CREATE TABLE ";
  if (if_missing) create += u"IF NOT EXISTS ";
  create += Quote(table) + u" (\n";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) create += u",\n";
    create += u"  " + lines[i];
  }
  create += u"\n) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin";
  return {create};
}

std::u16string MySqlDialect::DefaultValue(const Column& column) const {
  std::u16string base = Dialect::DefaultValue(column);
  // Only a quoted literal is touched; numbers and other defaults pass through as the base wrote
  // them. 'a\b' becomes 'a\\b', which MySQL reads back as a\b.
  if (base.starts_with(u"'")) {
    // MySQL reads backslashes in literals as escapes: double them beside the quotes.
    std::u16string escaped;
    for (char16_t c : base) {
      escaped += c;
      if (c == u'\\') escaped += u'\\';
    }
    base = std::move(escaped);
    // Long text takes its default only as an expression.
    if (ColumnType(column, false) == u"LONGTEXT") return u"(" + base + u")";
  }
  return base;
}

std::u16string MySqlDialect::TablesQuery() const {
  // The alias fixes the name of the result column, whose case can differ between servers. BASE
  // TABLE leaves views out.
  return u"SELECT table_name AS name FROM information_schema.tables WHERE table_schema = "
         u"DATABASE() AND table_type = 'BASE TABLE' ORDER BY table_name";
}

bool MySqlDialect::IsBusy(const DbError& error) const {
  // 1205 is a lock wait that timed out and 1213 a deadlock.
  return error.Client == ClientKind::MySql && (error.Code == 1205 || error.Code == 1213);
}

std::optional<Core::WendrilException> MySqlDialect::Translate(
    const DbError& error, const std::optional<std::u16string>& table) const {
  if (error.Client != ClientKind::MySql) return std::nullopt;
  const std::exception_ptr cause = std::make_exception_ptr(error);
  if (error.Code == 1062) {
    std::optional<std::u16string> key;
    // The index name stands only in the message. "Duplicate entry 'x' for key 'posts.slug'" gives
    // slug: skip the nine characters of the marker, drop the closing quote, then keep what follows
    // the last dot. The search runs from the end because the duplicate value comes earlier and may
    // hold the same words. Without the marker, key stays empty.
    if (const std::size_t at = error.Message.rfind(u"for key '"); at != std::u16string::npos) {
      std::u16string name = error.Message.substr(at + 9);
      while (!name.empty() && name.back() == u'\'') name.pop_back();
      if (const std::size_t dot = name.rfind(u'.'); dot != std::u16string::npos)
        name = name.substr(dot + 1);
      key = name;
    }
    return UniqueViolation(cause, table, FieldsOfIndex(table, key));
  }
  // 1451 is a parent row that is still referenced, 1452 a child row whose parent is missing.
  if (error.Code == 1451 || error.Code == 1452) return ForeignKeyViolation(cause, table);
  return QueryError(cause, error.Message);
}

}  // namespace Wendril::Data
