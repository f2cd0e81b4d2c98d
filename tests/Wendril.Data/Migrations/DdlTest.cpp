// The DDL writers of the three databases: table creation, the SQLite rebuild, and the
// in-place column changes of PostgreSQL and MySQL/MariaDB.
#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Data/Migrations/MigrationFixtures.h"

namespace Wendril::Data {
namespace {

using namespace Fixtures;

using Sql = std::vector<std::u16string>;

// Applies the step to the schema and gives its statements, as the migrator would.
Sql Written(const Dialect& dialect, Schema& schema, const Step& step,
            const QueryFunction* query = nullptr) {
  // The copy has to be taken before Apply changes the schema in place, because the step compares
  // both states to write its SQL. Calls on the same schema build on each other.
  const Schema before = schema.Clone();
  step.Apply(schema);
  return step.Sql(*Ddl::For(dialect), before, schema, query).All();
}

// The starting point of several tests: users with a key only, and posts with an optional title and
// an index on it. The index is given without a name and ends up as ix_posts_title. The statements
// are dropped here; only the schema matters.
Schema Posts(const Dialect& dialect) {
  Schema schema;
  Written(dialect, schema, CreateTableStep(Table(u"users", {KeyCol()})));
  ColumnSpec title = Col(u"title");
  title.Optional = true;
  Written(dialect, schema,
          CreateTableStep(Table(u"posts", {KeyCol(), title}, {{u"", {u"title"}, false}})));
  return schema;
}

// MySQL commits implicitly around DDL statements, so a migration there can't be rolled back as a
// whole.
TEST(DdlTest, TransactionalExceptOnMySql) {
  EXPECT_TRUE(Ddl::For(Sqlite())->Transactional());
  EXPECT_TRUE(Ddl::For(Postgres())->Transactional());
  EXPECT_FALSE(Ddl::For(MySql())->Transactional());
}

TEST(DdlTest, CreateTablePutsTheCompositeKeyBeforeForeignKeys) {
  Schema schema;
  Written(Sqlite(), schema, CreateTableStep(Table(u"posts", {KeyCol()})));
  Written(Sqlite(), schema, CreateTableStep(Table(u"tags", {KeyCol()})));
  // Neither column is marked as a key by itself. The key is given on the table as a list of both
  // columns, and that is what has to become the PRIMARY KEY line.
  TableSpec pivot = Table(u"post_tag", {RefCol(u"post_id", u"posts"), RefCol(u"tag_id", u"tags")});
  pivot.Key = std::vector<std::u16string>{u"post_id", u"tag_id"};
  const Sql sql = Written(Sqlite(), schema, CreateTableStep(pivot));
  ASSERT_EQ(sql.size(), 1u);
  // Searching for one stretch that spans both lines checks their order and the comma between them,
  // and leaves the rest of the statement free.
  EXPECT_NE(
      sql[0].find(u"  PRIMARY KEY (\"post_id\", \"tag_id\"),\n  CONSTRAINT \"fk_post_tag_post_id\" "
                  u"FOREIGN KEY (\"post_id\") REFERENCES \"posts\" (\"id\") ON DELETE CASCADE"),
      std::u16string::npos)
      << Syntax::Utf8::Encode(sql[0]);
}

TEST(DdlTest, SqliteAddsPlainColumnsAndRebuildsForTheRest) {
  Schema schema = Posts(Sqlite());
  ColumnSpec note = Col(u"note");
  note.Optional = true;
  // An optional column without a default can be added in place, since the existing rows simply
  // hold null.
  EXPECT_EQ(Written(Sqlite(), schema, AddColumnStep(u"posts", note)),
            (Sql{u"ALTER TABLE \"posts\" ADD COLUMN \"note\" TEXT"}));
  // SQLite can't add a NOT NULL column without a default in place, so the table is rebuilt: create
  // under a temporary name, copy, drop the old table, rename, and make the indexes.
  const Sql rebuilt =
      Written(Sqlite(), schema, AddColumnStep(u"posts", RefCol(u"user_id", u"users")));
  ASSERT_EQ(rebuilt.size(), 5u);
  EXPECT_TRUE(rebuilt[0].starts_with(u"CREATE TABLE \"_wd_new_posts\" ("));
  // The new required column isn't copied: on a table with rows the INSERT fails.
  EXPECT_EQ(
      rebuilt[1],
      u"INSERT INTO \"_wd_new_posts\" (\"id\", \"title\", \"note\") SELECT \"id\", \"title\", "
      u"\"note\" FROM \"posts\"");
  EXPECT_EQ(rebuilt[2], u"DROP TABLE \"posts\"");
  EXPECT_EQ(rebuilt[3], u"ALTER TABLE \"_wd_new_posts\" RENAME TO \"posts\"");
  // The index comes last because dropping the old posts took its index along, and only then is the
  // name ix_posts_title free again.
  EXPECT_EQ(rebuilt[4], u"CREATE INDEX \"ix_posts_title\" ON \"posts\" (\"title\")");
}

TEST(DdlTest, SqliteRebuildFillsANewDefaultWhereRowsHeldNull) {
  Schema schema = Posts(Sqlite());
  // In Posts the title is optional; this spec makes it required and gives it a default. Rows that
  // hold null would break the new NOT NULL, so the copy has to replace them.
  ColumnSpec title = Col(u"title");
  title.Default = Core::Value::Text(u"untitled");
  const Sql sql = Written(Sqlite(), schema, ChangeColumnStep(u"posts", title));
  ASSERT_EQ(sql.size(), 5u);
  EXPECT_EQ(sql[1],
            u"INSERT INTO \"_wd_new_posts\" (\"id\", \"title\") SELECT \"id\", COALESCE(\"title\", "
            u"'untitled') FROM \"posts\"");
  // Staying required with a new default copies plainly.
  title.Default = Core::Value::Text(u"none");
  // The change above already made title required, so no row can hold null and COALESCE isn't
  // needed.
  EXPECT_EQ(Written(Sqlite(), schema, ChangeColumnStep(u"posts", title))[1],
            u"INSERT INTO \"_wd_new_posts\" (\"id\", \"title\") SELECT \"id\", \"title\" FROM "
            u"\"posts\"");
}

TEST(DdlTest, PostgresChangesColumnsInPlace) {
  Schema schema = Posts(Postgres());
  // Email columns compare without regard to case on PostgreSQL, through a collation of their own.
  // It has to exist before the column can name it, so its statement comes first.
  ColumnSpec title = Col(u"title", ColumnKind::Email);
  title.Optional = true;
  const Sql to_email = Written(Postgres(), schema, ChangeColumnStep(u"posts", title));
  ASSERT_EQ(to_email.size(), 3u);
  EXPECT_TRUE(to_email[0].starts_with(u"CREATE COLLATION IF NOT EXISTS \"wendril_nocase\""));
  // PostgreSQL converts a column's default together with its type and may refuse to, so the
  // default is dropped before the TYPE change.
  EXPECT_EQ(to_email[1], u"ALTER TABLE \"posts\" ALTER COLUMN \"title\" DROP DEFAULT");
  EXPECT_EQ(to_email[2],
            u"ALTER TABLE \"posts\" ALTER COLUMN \"title\" TYPE TEXT COLLATE \"wendril_nocase\" "
            u"USING \"title\"::TEXT");
  title.Kind = ColumnKind::Text;
  EXPECT_EQ(Written(Postgres(), schema, ChangeColumnStep(u"posts", title))[1],
            u"ALTER TABLE \"posts\" ALTER COLUMN \"title\" TYPE TEXT COLLATE \"default\" USING "
            u"\"title\"::TEXT");
  // Only the optional setting differs from the step before, so the type isn't written again and
  // one statement is enough.
  title.Optional = false;
  EXPECT_EQ(Written(Postgres(), schema, ChangeColumnStep(u"posts", title)),
            (Sql{u"ALTER TABLE \"posts\" ALTER COLUMN \"title\" SET NOT NULL"}));
  EXPECT_EQ(Written(Postgres(), schema, DropIndexStep(u"posts", {u"title"}, false)),
            (Sql{u"DROP INDEX IF EXISTS \"ix_posts_title\""}));
}

TEST(DdlTest, EnumChecksAreFoundByQueryOrNamedInAComment) {
  Schema schema = Posts(Postgres());
  ColumnSpec status = Col(u"status", ColumnKind::Enum);
  status.Optional = true;
  status.Values = std::vector<std::u16string>{u"draft", u"live"};
  Written(Postgres(), schema, AddColumnStep(u"posts", status));
  status.Values = std::vector<std::u16string>{u"draft", u"live", u"o'ld"};
  // The same change is written twice, first without and then with a query function. The first goes
  // to a clone, because Apply would otherwise leave the second with nothing to change.
  Schema pretend = schema.Clone();
  const Sql printed = Written(Postgres(), pretend, ChangeColumnStep(u"posts", status));
  // With no database to ask, the names of the existing checks aren't known, so a comment takes the
  // place of the DROP.
  EXPECT_EQ(printed.front(), u"-- drops the check constraints on posts.status");
  // The quote in o'ld is doubled inside the SQL literal.
  EXPECT_EQ(printed.back(),
            u"ALTER TABLE \"posts\" ADD CONSTRAINT \"posts_status_check\" CHECK (\"status\" IN "
            u"('draft', 'live', 'o''ld'))");

  std::vector<std::u16string> asked;
  // Plays the database: it records the SQL and answers with a list of one row, whose name field
  // holds the constraint to drop.
  QueryFunction query = [&](const std::u16string& sql, const std::vector<Core::Value>& values) {
    asked.push_back(sql);
    EXPECT_EQ(values.size(), 2u);
    auto row = Core::MapObject::Make();
    row->Set(u"name", Core::Value::Text(u"posts_status_check"));
    return Core::Value::Object(Core::ListObject::Make({Core::Value::Object(std::move(row))}));
  };
  const Sql real = Written(Postgres(), schema, ChangeColumnStep(u"posts", status), &query);
  EXPECT_EQ(asked.size(), 1u);
  // The drop uses the name from the answer and comes first, since the new check takes the same
  // name, posts_status_check.
  EXPECT_EQ(real.front(), u"ALTER TABLE \"posts\" DROP CONSTRAINT \"posts_status_check\"");
}

TEST(DdlTest, MySqlDropsConstraintsAndIndexesBeforeAColumn) {
  Schema schema;
  Written(MySql(), schema, CreateTableStep(Table(u"users", {KeyCol()})));
  ColumnSpec user = RefCol(u"user_id", u"users");
  // Two indexes hold user_id, one alone and one together with title, so that dropping the column
  // has to deal with both.
  const Sql made = Written(
      MySql(), schema,
      CreateTableStep(Table(u"posts", {KeyCol(), user, Col(u"title")},
                            {{u"", {u"user_id"}, false}, {u"", {u"title", u"user_id"}, false}})));
  // The MySQL dialect writes its indexes inside its own CREATE TABLE.
  ASSERT_EQ(made.size(), 1u);
  EXPECT_NE(made[0].find(u"  KEY `ix_posts_title_user_id` (`title`, `user_id`)\n) ENGINE=InnoDB"),
            std::u16string::npos);
  // InnoDB needs an index on a foreign key's column, so the constraint goes before the indexes.
  // The index on title and user_id goes whole and isn't narrowed to title.
  EXPECT_EQ(Written(MySql(), schema, DropColumnStep(u"posts", u"user_id")),
            (Sql{u"ALTER TABLE `posts` DROP FOREIGN KEY `fk_posts_user_id`",
                 u"DROP INDEX `ix_posts_user_id` ON `posts`",
                 u"DROP INDEX `ix_posts_title_user_id` ON `posts`",
                 u"ALTER TABLE `posts` DROP COLUMN `user_id`"}));
  // title has no maximum length, and MySQL can index such a text column only by a prefix, here 255
  // characters. The code column below has a maximum of 100 and is indexed whole.
  EXPECT_EQ(Written(MySql(), schema, AddIndexStep(u"posts", {u"title"}, false)),
            (Sql{u"CREATE INDEX `ix_posts_title` ON `posts` (`title`(255))"}));
  ColumnSpec code = Col(u"code");
  code.Optional = true;
  code.Max = 100;
  Written(MySql(), schema, AddColumnStep(u"posts", code));
  // A unique index gets the prefix ux_ where a plain one gets ix_.
  EXPECT_EQ(Written(MySql(), schema, AddIndexStep(u"posts", {u"code"}, true)),
            (Sql{u"CREATE UNIQUE INDEX `ux_posts_code` ON `posts` (`code`)"}));
}

TEST(DdlTest, RenamesAndIndexDropsPerDatabase) {
  // Posts is built anew for each dialect, because both steps change the schema they are given.
  for (const Dialect* dialect : {&Sqlite(), &Postgres(), &MySql()}) {
    Schema schema = Posts(*dialect);
    const Sql renamed = Written(*dialect, schema, RenameTableStep(u"posts", u"articles"));
    // The drop names the columns, not the index. The index keeps the name it had before the
    // rename, ix_posts_title, as the MySQL branch shows.
    const Sql dropped = Written(*dialect, schema, DropIndexStep(u"articles", {u"title"}, false));
    if (dialect->IsMySql()) {
      EXPECT_EQ(renamed, (Sql{u"RENAME TABLE `posts` TO `articles`"}));
      EXPECT_EQ(dropped, (Sql{u"DROP INDEX `ix_posts_title` ON `articles`"}));
    } else {
      EXPECT_EQ(renamed, (Sql{u"ALTER TABLE \"posts\" RENAME TO \"articles\""}));
      // SQLite and PostgreSQL word this statement differently, so only the count is checked in the
      // shared branch.
      EXPECT_EQ(dropped.size(), 1u);
    }
  }
  Schema schema = Posts(Sqlite());
  EXPECT_EQ(Written(Sqlite(), schema, DropIndexStep(u"posts", {u"title"}, false)),
            (Sql{u"DROP INDEX \"ix_posts_title\""}));
}

}  // namespace
}  // namespace Wendril::Data
