/*
 * Builds the SQL text that dialects share: quoted names, limits, locks, upserts, table and index
 * DDL, and the script errors for broken constraints. Names go through the virtual Quote, so a
 * dialect that overrides it changes the statements built here too. CreateTable takes finished
 * column lines, such as ColumnDefinition makes, and returns the table and its indexes as separate
 * statements. FieldsOfIndex reads back a name that IndexName wrote, and UniqueViolation turns such
 * fields into a message. No method here keeps state between calls.
 */
#include "Wendril.Data/Dialect.h"

#include <charconv>
#include <cstdio>

#include "Wendril.Core/Runtime/Values/DateTicks.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Data/DataText.h"
#include "Wendril.Data/Dialects.h"
#include "Wendril.Data/SqlWriter.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Data {

using Core::Value;
using Core::WendrilException;

// Words are matched exactly, case included, so SQLITE gives null and the caller must be ready for
// that. MySQL and MariaDB are two instances of one class.
const Dialect* Dialect::ForDriver(std::u16string_view driver) {
  if (driver == u"sqlite" || driver == u"sqlite3") return &SqliteDialect::Instance();
  if (driver == u"postgres" || driver == u"postgresql" || driver == u"pgsql")
    return &PostgresDialect::Instance();
  if (driver == u"mysql") return &MySqlDialect::MySql();
  if (driver == u"mariadb") return &MySqlDialect::MariaDb();
  return nullptr;
}

// Doubling stops a quote inside the name from ending it early: a"b in double quotes becomes
// "a""b".
std::u16string Dialect::Wrapped(std::u16string_view name, char16_t quote) {
  std::u16string out(1, quote);
  for (char16_t c : name) {
    out += c;
    if (c == quote) out += quote;
  }
  return out + quote;
}

std::u16string Dialect::Quote(std::u16string_view name) const { return Wrapped(name, u'"'); }

std::u16string Dialect::Parameter(std::uint32_t number) const {
  return u"@p" + DataText::Number(number);
}

DbValue Dialect::Date(std::int64_t ticks) const {
  const Core::DateParts p = Core::DateTicks::ToParts(ticks);
  // Each part is zero-padded to a fixed width, so for four-digit years the text sorts in time
  // order. A Fraction of 5 is written as .0000005.
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%07lld", p.Year, p.Month,
                p.Day, p.Hour, p.Minute, p.Second, static_cast<long long>(p.Fraction));
  return DbValue::String(Syntax::Utf8::Decode(buffer));
}

std::u16string Dialect::Limit(std::optional<std::int64_t> limit,
                              std::optional<std::int64_t> offset) const {
  std::u16string out;
  // Presence is tested, not the value, so a limit of 0 is still written.
  if (limit) out += u" LIMIT " + DataText::Number(*limit);
  if (offset) {
    // A dialect whose OFFSET can't stand without a LIMIT supplies one through NoLimit; the base
    // adds nothing. Limit 10 with offset 20 gives LIMIT 10 OFFSET 20.
    if (!limit) out += NoLimit();
    out += u" OFFSET " + DataText::Number(*offset);
  }
  return out;
}

std::u16string Dialect::Lock(std::u16string_view mode, bool skip_locked) const {
  // Modes other than share, unknown words included, get FOR UPDATE.
  std::u16string out = mode == u"share" ? u" FOR SHARE" : u" FOR UPDATE";
  if (skip_locked) out += u" SKIP LOCKED";
  return out;
}

void Dialect::Like(SqlWriter& writer, const SqlNode& left, const SqlNode& right) const {
  // The literal reaches SQL as a single backslash, so the pattern must put one before a % or _
  // that is meant as a plain character.
  writer.Expr(left, true).Text(u" LIKE ").Expr(right, true).Text(u" ESCAPE '\\'");
}

void Dialect::Concat(SqlWriter& writer, const SqlNode& left, const SqlNode& right) const {
  writer.Expr(left, true).Text(u" || ").Expr(right, true);
}

std::u16string Dialect::Upsert(std::u16string_view insert, std::u16string_view conflict,
                               const std::vector<std::u16string>& update) const {
  std::u16string out =
      std::u16string(insert) + u" ON CONFLICT (" + Quote(conflict) + u") DO UPDATE SET ";
  for (std::size_t i = 0; i < update.size(); ++i) {
    if (i) out += u", ";
    // Here excluded is the row the insert tried to add, so the stored column takes the new value.
    // The update list needs at least one column, since SET can't stand empty.
    out += Quote(update[i]) + u" = excluded." + Quote(update[i]);
  }
  return out;
}

std::u16string Dialect::InsertOrIgnore(std::u16string_view insert,
                                       std::u16string_view conflict) const {
  return std::u16string(insert) + u" ON CONFLICT (" + Quote(conflict) + u") DO NOTHING";
}

std::vector<std::u16string> Dialect::CreateTable(std::u16string_view table,
                                                 const std::vector<std::u16string>& parts,
                                                 const std::vector<TableIndex>& indexes,
                                                 bool if_missing) const {
  std::vector<std::u16string> statements;
  std::u16string create = u"CREATE TABLE ";
  if (if_missing) create += u"IF NOT EXISTS ";
  create += Quote(table) + u" (\n";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) create += u",\n";
    create += u"  " + parts[i];
  }
  create += u"\n)";
  statements.push_back(std::move(create));
  // Indexes follow the table in the list, so the caller has to run the statements in order.
  for (const TableIndex& index : indexes) {
    std::u16string s = u"CREATE ";
    if (index.Unique) s += u"UNIQUE ";
    s += u"INDEX ";
    if (if_missing) s += u"IF NOT EXISTS ";
    s += Quote(index.Name) + u" ON " + Quote(table) + u" (";
    for (std::size_t i = 0; i < index.Columns.size(); ++i) {
      if (i) s += u", ";
      s += Quote(index.Columns[i]);
    }
    statements.push_back(s + u")");
  }
  return statements;
}

std::u16string Dialect::ColumnDefinition(const Column& column, bool indexed) const {
  std::u16string out = Quote(column.Name) + u" ";
  // AutoKey() supplies the whole rest of the definition, so the type, default and key words below
  // are skipped.
  if (column.AutoKey) return out + AutoKey();
  out += ColumnType(column, indexed);
  if (column.Default) out += u" DEFAULT " + DefaultValue(column);
  // A key column gets PRIMARY KEY in place of NOT NULL, even when it isn't nullable.
  if (column.IsKey) {
    out += u" PRIMARY KEY";
  } else if (!column.Nullable) {
    out += u" NOT NULL";
  }
  if (column.Kind == ColumnKind::Email) out += CaseInsensitive();
  // Words are written as quoted text with inner quotes doubled, so it's becomes 'it''s'. An empty
  // word list gets no CHECK, because standard SQL has no empty IN list.
  if (column.Kind == ColumnKind::Enum && !column.EnumWords.empty()) {
    out += u" CHECK (" + Quote(column.Name) + u" IN (";
    for (std::size_t i = 0; i < column.EnumWords.size(); ++i) {
      if (i) out += u", ";
      out += u"'";
      for (char16_t c : column.EnumWords[i]) {
        out += c;
        if (c == u'\'') out += u'\'';
      }
      out += u"'";
    }
    out += u"))";
  }
  return out;
}

namespace {

std::u16string Literal(std::u16string_view text) {
  std::u16string out = u"'";
  for (char16_t c : text) {
    out += c;
    if (c == u'\'') out += u'\'';
  }
  return out + u"'";
}

}  // namespace

std::u16string Dialect::DefaultValue(const Column& column) const {
  // The default must be set; ColumnDefinition checks that before it calls this.
  const Value& value = *column.Default;
  if (value.IsBool()) {
    // The default follows the dialect's own storage of a flag: TRUE or FALSE for a real boolean,
    // otherwise the stored integer.
    const DbValue stored = Bool(value.AsBool());
    if (stored.Type == DbValue::Kind::Bool) return stored.Flag ? u"TRUE" : u"FALSE";
    return DataText::Number(stored.Int);
  }
  if (value.IsNumber()) {
    char buffer[32];
    // Writes the shortest digits that read back as the same number, whatever the locale, so 0.1
    // stays 0.1. No final zero is added, hence the length taken from end.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value.AsNumber());
    return Syntax::Utf8::Decode(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
  }
  return Literal(Core::Values::ToStr(value));
}

std::u16string Dialect::IndexName(std::u16string_view table,
                                  const std::vector<std::u16string>& columns, bool unique) {
  std::u16string name = (unique ? u"ux_" : u"ix_") + std::u16string(table) + u"_";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i) name += u"_";
    name += columns[i];
  }
  // Identifiers stay within the shortest limit of the three databases (MySQL's 64).
  if (name.size() <= 60) return name;
  // 51 characters, an underscore and 8 hash digits make 60. The hash covers the full name, so long
  // names that share their first 51 characters can still be told apart.
  return name.substr(0, 51) + u"_" + DataText::Sha256(name).substr(0, 8);
}

std::u16string Dialect::ForeignKeyName(std::u16string_view table, std::u16string_view column) {
  std::u16string name = u"fk_" + std::u16string(table) + u"_" + std::u16string(column);
  if (name.size() <= 60) return name;
  // Cut as in IndexName, so one table and column give the same name every time.
  return name.substr(0, 51) + u"_" + DataText::Sha256(name).substr(0, 8);
}

std::u16string Dialect::ForeignKey(std::u16string_view table, std::u16string_view column,
                                   std::u16string_view target_table,
                                   std::u16string_view target_column,
                                   std::u16string_view action) const {
  std::u16string upper;
  // Only ASCII letters are raised, 32 being the distance from a to A, so "set null" becomes SET
  // NULL. The result is written as bare SQL, so action must be a valid ON DELETE action or empty,
  // which means RESTRICT.
  for (char16_t c : action) upper += (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  if (upper.empty()) upper = u"RESTRICT";
  return u"CONSTRAINT " + Quote(ForeignKeyName(table, column)) + u" FOREIGN KEY (" + Quote(column) +
         u") REFERENCES " + Quote(target_table) + u" (" + Quote(target_column) + u") ON DELETE " +
         upper;
}

std::vector<std::u16string> Dialect::FieldsOfIndex(const std::optional<std::u16string>& table,
                                                   const std::optional<std::u16string>& index) {
  if (!index || index->empty()) return {};
  // PRIMARY is MySQL's name for the key index, and users_pkey is PostgreSQL's default for a table
  // users. Both are taken to mean the id column.
  if (*index == u"PRIMARY" || (table && *index == *table + u"_pkey")) return {u"id"};
  if (table) {
    // With table users, ux_users_email gives email. Without a table the prefix can't be formed, so
    // the result is empty and UniqueViolation falls back to its general message.
    const std::u16string prefix = u"ux_" + *table + u"_";
    if (index->starts_with(prefix)) return {index->substr(prefix.size())};
  }
  return {};
}

std::u16string Dialect::InlineFlags(std::u16string_view pattern, std::u16string_view flags) {
  std::u16string kept;
  for (char16_t c : flags) {
    // Other letters and repeats are dropped, so the flags mgsm become (?ms). If none is left, the
    // pattern is returned unchanged.
    if ((c == u'i' || c == u'm' || c == u's' || c == u'x') &&
        kept.find(c) == std::u16string::npos) {
      kept += c;
    }
  }
  if (kept.empty()) return std::u16string(pattern);
  return u"(?" + kept + u")" + std::u16string(pattern);
}

WendrilException Dialect::UniqueViolation(std::exception_ptr cause,
                                          const std::optional<std::u16string>& table,
                                          const std::vector<std::u16string>& fields) {
  std::u16string message;
  if (fields.empty()) {
    message = u"A row already has that value.";
  } else {
    // Table users with fields email and name gives "A row in users already has that email and
    // name."
    message = table ? u"A row in " + *table : u"A row";
    message += u" already has that ";
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i) message += u" and ";
      message += fields[i];
    }
    message += u".";
  }
  WendrilException error(std::move(message), u"UniqueViolation", std::move(cause));
  // The fields and table are attached as values too, so a script needn't parse the message.
  std::vector<Value> names;
  for (const auto& field : fields) names.push_back(Value::Text(field));
  error.Fields().Set(u"fields", Value::Object(Core::ListObject::Make(std::move(names))));
  error.Fields().Set(u"table", table ? Value::Text(*table) : Value());
  return error;
}

WendrilException Dialect::ForeignKeyViolation(std::exception_ptr cause,
                                              const std::optional<std::u16string>& table) {
  WendrilException error(
      u"That change would break a link between tables: a row it points to doesn't exist, or "
      u"other rows still point to it.",
      u"ForeignKeyViolation", std::move(cause));
  error.Fields().Set(u"table", table ? Value::Text(*table) : Value());
  return error;
}

WendrilException Dialect::QueryError(std::exception_ptr cause, std::u16string_view message) {
  return WendrilException(u"The database refused the query: " + std::u16string(message), u"Query",
                          std::move(cause));
}

}  // namespace Wendril::Data
