// Everything that differs between the databases: quoting, parameters, column types, limits,
// locks, text matching, upserts, table DDL, opening a connection and turning client errors
// into script errors. The query builder, the handle and the key/value table ask the dialect
// and never write dialect-specific SQL themselves. Dialects are process-wide and stateless.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/Clients/DbClient.h"
#include "Wendril.Data/Column.h"
#include "Wendril.Data/SqlExpr.h"

namespace Wendril::Data {

class SqlWriter;
struct DatabaseSettings;

struct TableIndex {
  std::u16string Name;
  std::vector<std::u16string> Columns;
  bool Unique = false;
};

class Dialect {
 public:
  virtual ~Dialect() = default;

  // The dialect of a driver word ("sqlite", "sqlite3", "postgres", "postgresql", "pgsql",
  // "mysql", "mariadb"), or null.
  static const Dialect* ForDriver(std::u16string_view driver);
  // 5432, 3306, or 0 for SQLite.
  virtual std::int32_t DefaultPort() const = 0;
  // Whether this is the MySQL/MariaDB dialect (its separate upsert path).
  virtual bool IsMySql() const { return false; }
  virtual bool IsPostgres() const { return false; }

  virtual std::u16string Name() const = 0;
  virtual std::u16string Quote(std::u16string_view name) const;
  virtual std::u16string Parameter(std::uint32_t number) const;
  virtual std::unique_ptr<DbConnection> Open(const DatabaseSettings& settings) const = 0;
  virtual std::u16string ColumnType(const Column& column, bool indexed) const = 0;
  virtual DbValue Bool(bool value) const = 0;
  // The stored form of a clock time (ticks, no zone).
  virtual DbValue Date(std::int64_t ticks) const;
  virtual std::u16string BigInteger() const { return u"BIGINT"; }
  virtual std::u16string KeyText() const { return u"TEXT"; }
  virtual std::u16string LongText() const { return u"TEXT"; }
  virtual std::u16string Limit(std::optional<std::int64_t> limit,
                               std::optional<std::int64_t> offset) const;
  virtual std::u16string NoLimit() const { return u""; }
  virtual std::u16string Direction(bool descending) const {
    return descending ? u" DESC" : u" ASC";
  }
  virtual std::u16string Lock(std::u16string_view mode, bool skip_locked) const;
  virtual std::u16string Random() const { return u"RANDOM()"; }
  virtual std::u16string Function(std::u16string_view name) const { return std::u16string(name); }
  virtual void Like(SqlWriter& writer, const SqlNode& left, const SqlNode& right) const;
  virtual void Concat(SqlWriter& writer, const SqlNode& left, const SqlNode& right) const;
  virtual void Matches(SqlWriter& writer, const SqlNode& subject, std::u16string_view pattern,
                       std::u16string_view flags) const = 0;
  virtual std::u16string DefaultValues() const { return u" DEFAULT VALUES"; }
  virtual bool Returning() const { return true; }
  virtual SqlNode RowOrder() const { return Sql::Raw(u"1"); }
  virtual std::u16string Upsert(std::u16string_view insert, std::u16string_view conflict,
                                const std::vector<std::u16string>& update) const;
  virtual std::u16string InsertOrIgnore(std::u16string_view insert,
                                        std::u16string_view conflict) const;
  virtual bool ConditionalUpsert() const { return true; }
  // Statements that must run before a table of these columns is created.
  virtual std::vector<std::u16string> Prepare(
      const std::vector<std::shared_ptr<const Column>>& columns) const {
    (void)columns;
    return {};
  }
  virtual std::vector<std::u16string> CreateTable(std::u16string_view table,
                                                  const std::vector<std::u16string>& parts,
                                                  const std::vector<TableIndex>& indexes,
                                                  bool if_missing) const;
  virtual std::u16string ColumnDefinition(const Column& column, bool indexed) const;
  virtual std::u16string DefaultValue(const Column& column) const;
  virtual std::u16string CaseInsensitive() const = 0;
  virtual std::u16string AutoKey() const = 0;
  virtual std::u16string TablesQuery() const = 0;
  // The script error for a client error, or none when the error is not this dialect's.
  virtual std::optional<Core::WendrilException> Translate(
      const DbError& error, const std::optional<std::u16string>& table) const = 0;
  virtual bool IsBusy(const DbError& error) const = 0;

  static std::u16string IndexName(std::u16string_view table,
                                  const std::vector<std::u16string>& columns, bool unique);
  static std::u16string ForeignKeyName(std::u16string_view table, std::u16string_view column);
  std::u16string ForeignKey(std::u16string_view table, std::u16string_view column,
                            std::u16string_view target_table, std::u16string_view target_column,
                            std::u16string_view action) const;
  static std::vector<std::u16string> FieldsOfIndex(const std::optional<std::u16string>& table,
                                                   const std::optional<std::u16string>& index);
  // The pattern with its flags (i, m, s, x) written inline: "(?ms)" + pattern.
  static std::u16string InlineFlags(std::u16string_view pattern, std::u16string_view flags);
  static Core::WendrilException UniqueViolation(std::exception_ptr cause,
                                                const std::optional<std::u16string>& table,
                                                const std::vector<std::u16string>& fields);
  static Core::WendrilException ForeignKeyViolation(std::exception_ptr cause,
                                                    const std::optional<std::u16string>& table);
  static Core::WendrilException QueryError(std::exception_ptr cause, std::u16string_view message);
  // The name between two `quote` characters, each one inside doubled.
  static std::u16string Wrapped(std::u16string_view name, char16_t quote);
};

}  // namespace Wendril::Data
