// The dialects' SQL pieces: limits, index names, regular-expression flags, quoting, DDL, and
// the writer's parameters recorded where they stand.
#include <gtest/gtest.h>

#include "Wendril.Data/Dialects.h"
#include "Wendril.Data/SqlWriter.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Data {
namespace {

// The SQL that each dialect produces is compared here with exact text for SQLite, Postgres and
// MySQL. Dialect supplies the pieces that differ, such as limits, quoting, column definitions and
// error translation, while SqlWriter collects text and parameters and hands them over as an
// SqlStatement through Build. The helpers dereference what ForDriver returns, so the driver names
// must be ones it knows.
const Dialect& Sqlite() { return *Dialect::ForDriver(u"sqlite"); }
const Dialect& Postgres() { return *Dialect::ForDriver(u"postgres"); }
const Dialect& MySql() { return *Dialect::ForDriver(u"mysql"); }

TEST(DialectTest, LimitsLocksAndQuotes) {
  // SQLite and MySQL accept OFFSET only after a LIMIT, so "no limit" is written as -1 in one and
  // as the largest unsigned 64-bit number in the other. Postgres takes OFFSET alone.
  EXPECT_EQ(Sqlite().Limit(std::nullopt, 20), u" LIMIT -1 OFFSET 20");
  EXPECT_EQ(Postgres().Limit(std::nullopt, 20), u" OFFSET 20");
  EXPECT_EQ(MySql().Limit(std::nullopt, 20), u" LIMIT 18446744073709551615 OFFSET 20");
  EXPECT_EQ(Sqlite().Limit(5, std::nullopt), u" LIMIT 5");
  EXPECT_EQ(Sqlite().Lock(u"update", true), u"");
  EXPECT_EQ(Postgres().Lock(u"share", true), u" FOR SHARE SKIP LOCKED");
  EXPECT_EQ(MySql().Lock(u"share", false), u" LOCK IN SHARE MODE");
  // A quote character inside a name is doubled, so it can't end the name early.
  EXPECT_EQ(Sqlite().Quote(u"a\"b"), u"\"a\"\"b\"");
  EXPECT_EQ(MySql().Quote(u"a`b"), u"`a``b`");
  // Postgres sorts nulls first when descending; SQLite and MySQL sort them last, so the order has
  // to be spelled out here.
  EXPECT_EQ(Postgres().Direction(true), u" DESC NULLS LAST");
}

TEST(DialectTest, LongIndexNamesEndInAHash) {
  const std::vector<std::u16string> columns = {u"a_really_long_column_name",
                                               u"another_really_long_column_name", u"third"};
  const std::u16string name = Dialect::IndexName(u"some_table", columns, false);
  // The 60 characters are the first 51 of the full name, an underscore and 8 of hash.
  EXPECT_EQ(name.size(), 60u);
  EXPECT_EQ(name.substr(0, 51), (u"ix_some_table_a_really_long_column_name_another_rea"));
  EXPECT_EQ(name[51], u'_');
  // The same table and columns must give the same name each time, or an existing index couldn't be
  // found again by its name.
  EXPECT_EQ(name, Dialect::IndexName(u"some_table", columns, false));
  EXPECT_EQ(Dialect::IndexName(u"users", {u"email"}, true), u"ux_users_email");
}

TEST(DialectTest, RegularExpressionFlagsMeanTheSameEverywhere) {
  // By default a dot matches a newline in Postgres but not in MySQL. So no flags at all becomes
  // "p" for Postgres, which stops the dot at line ends, and "ms" becomes "w", where only the
  // anchors look at lines.
  struct Case {
    const char16_t* Flags;
    const char16_t* Postgres;
    const char16_t* MySql;
  } cases[] = {
      {u"ms", u"(?w)^a", u"(?ms)^a"},
      {u"", u"(?p)^a", u"^a"},
      {u"i", u"(?pi)^a", u"(?i)^a"},
      {u"s", u"(?s)^a", u"(?s)^a"},
  };
  for (const Case& c : cases) {
    for (const Dialect* d : {&Postgres(), &MySql()}) {
      SqlWriter writer(*d);
      d->Matches(writer, Sql::Col(u"name"), u"^a", c.Flags);
      const SqlStatement s = writer.Build();
      // The pattern travels as a parameter with its flags in front, not as part of the SQL text.
      ASSERT_EQ(s.Parameters.size(), 1u);
      EXPECT_EQ(s.Parameters[0].Text, d == &Postgres() ? c.Postgres : c.MySql);
    }
  }
}

TEST(DialectTest, ParametersAreRecordedWhereTheWriterPutsThem) {
  SqlWriter writer(Sqlite());
  writer.Text(u"SELECT '@p9' WHERE ")
      .Expr(Sql::Bin(u"=", Sql::Col(u"a"), Sql::Val(Core::Value::Number(3))), false);
  // An empty IN list isn't valid SQL in every dialect, so it becomes the false condition 1 = 0 and
  // adds no parameter.
  writer.Text(u" AND ").Expr(
      Sql::Bin(u"IN", Sql::Col(u"b"), std::make_shared<SqlList>(std::vector<SqlNode>{})), false);
  const SqlStatement s = writer.Build();
  EXPECT_EQ(s.Sql, u"SELECT '@p9' WHERE \"a\" = @p1 AND 1 = 0");
  ASSERT_EQ(s.Places.size(), 1u);
  EXPECT_EQ(s.Sql.substr(s.Places[0].Offset, s.Places[0].Length), u"@p1");
  EXPECT_EQ(s.Parameters[0].Type, DbValue::Kind::Integer);
  SqlWriter outer(Sqlite());
  // Append renumbers the inner parameter from @p1 to @p2 because the outer statement already has
  // one. The '@p9' inside the literal stays as it is, since only recorded places are changed; a
  // search through the text would have hit it too.
  outer.Value(DbValue::String(u"x")).Text(u" (").Append(s).Text(u")");
  const SqlStatement both = outer.Build();
  EXPECT_EQ(both.Sql, u"@p1 (SELECT '@p9' WHERE \"a\" = @p2 AND 1 = 0)");
  EXPECT_EQ(both.Places.back().Number, 2u);
}

TEST(DialectTest, TablesAndDefaults) {
  Column title;
  title.Name = u"title";
  title.Kind = ColumnKind::Text;
  // The value holds one quote and one backslash. MySQL's literal must double both, which in the
  // C++ source below shows as four backslashes.
  title.Default = Core::Value::Text(u"it's \\ here");
  Column flag;
  flag.Name = u"done";
  flag.Kind = ColumnKind::Bool;
  flag.Default = Core::Value::Boolean(true);
  flag.Nullable = false;
  Column role;
  role.Name = u"role";
  role.Kind = ColumnKind::Enum;
  role.EnumWords = {u"admin", u"o'neil"};
  // SQLite stores the flag as an integer, so its default is written 1 where Postgres writes TRUE.
  EXPECT_EQ(Sqlite().ColumnDefinition(flag, false), u"\"done\" INTEGER DEFAULT 1 NOT NULL");
  EXPECT_EQ(Postgres().ColumnDefinition(flag, false), u"\"done\" BOOLEAN DEFAULT TRUE NOT NULL");
  // MySQL reads backslashes in literals as escapes, and long text takes defaults as expressions.
  EXPECT_EQ(MySql().ColumnDefinition(title, false),
            u"`title` LONGTEXT DEFAULT ('it''s \\\\ here')");
  EXPECT_EQ(Sqlite().ColumnDefinition(role, false),
            u"\"role\" TEXT CHECK (\"role\" IN ('admin', 'o''neil'))");
  // MySQL declares the index inside CREATE TABLE, so one statement is enough, while Postgres needs
  // two for the same input.
  const auto statements =
      MySql().CreateTable(u"t", {u"`a` BIGINT"}, {{u"ux_t_a", {u"a"}, true}}, true);
  ASSERT_EQ(statements.size(), 1u);
  EXPECT_EQ(statements[0],
            u"CREATE TABLE IF NOT EXISTS `t` (\n  `a` BIGINT,\n  UNIQUE KEY `ux_t_a` (`a`)\n) "
            u"ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin");
  EXPECT_EQ(
      Postgres().CreateTable(u"t", {u"\"a\" BIGINT"}, {{u"ux_t_a", {u"a"}, true}}, true).size(),
      2u);
}

TEST(DialectTest, ClientErrorsBecomeScriptErrors) {
  DbError unique(ClientKind::Sqlite,
                 u"SQLite Error 19: 'UNIQUE constraint failed: users.email, users.team'.", "x");
  unique.Code = 19;
  unique.Extended = 2067;
  // For SQLite the column names come from the message: "users.email, users.team" becomes "email
  // and team".
  auto error = Sqlite().Translate(unique, u"users");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->Type(), u"UniqueViolation");
  EXPECT_EQ(error->Message(), u"A row in users already has that email and team.");
  DbError duplicate(ClientKind::MySql, u"Duplicate entry 'a' for key 'users.ux_users_email'", "x");
  duplicate.Code = 1062;
  // MySQL's message names only the key, so the column is taken from the index name ux_users_email.
  EXPECT_EQ(MySql().Translate(duplicate, u"users")->Message(),
            u"A row in users already has that email.");
  DbError key(ClientKind::Postgres, u"duplicate key", "x");
  key.SqlState = "23505";
  key.FromServer = true;
  key.Table = u"users";
  key.Constraint = u"users_pkey";
  // No table is passed in, so its name comes from the error itself, and the primary key constraint
  // is reported as the id column.
  EXPECT_EQ(Postgres().Translate(key, std::nullopt)->Message(),
            u"A row in users already has that id.");
  // An error from another client is not translated, so the result is empty and callers must check
  // it before use.
  EXPECT_FALSE(Postgres().Translate(unique, std::nullopt));
  DbError busy(ClientKind::Postgres, u"deadlock", "x");
  busy.SqlState = "40P01";
  EXPECT_TRUE(Postgres().IsBusy(busy));
}

}  // namespace
}  // namespace Wendril::Data
