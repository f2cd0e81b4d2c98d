// Migration steps checked against the replayed schema: what each refuses, what it changes,
// how it describes itself and which steps undo it.
#include <gtest/gtest.h>

#include "Wendril.Data/Migrations/MigrationFixtures.h"

namespace Wendril::Data {
namespace {

using namespace Fixtures;

// Applies migration steps to an in-memory schema and checks the refusals, the resulting tables,
// the descriptions and the undo steps. Blog builds the common starting point by applying two
// CreateTable steps, so the tests also depend on what those steps fill in. It returns a new schema
// on each call, which lets a test change its copy freely. Undo needs the schema from before a
// step, because that is where the removed definitions are still found.
Schema Blog() {
  Schema schema;
  // The table users has to come first, since creating a table that points to an absent one is
  // refused. The empty index name is filled in when the step is applied.
  CreateTableStep(Table(u"users", {KeyCol(), Col(u"email", ColumnKind::Email), Col(u"handle")},
                        {{u"", {u"handle"}, true}}))
      .Apply(schema);
  ColumnSpec author = RefCol(u"author", u"users");
  // A reference may point to a column other than the key only if that column is unique. The unique
  // index on handle meets that rule, while email has no such index and serves as the refused case
  // further down.
  author.ReferencesColumn = u"handle";
  TableSpec posts = Table(
      u"posts", {KeyCol(), RefCol(u"user_id", u"users"), Col(u"title"), Col(u"status"), author},
      {{u"", {u"status"}, true}, {u"", {u"title", u"status"}, false}});
  CreateTableStep(posts).Apply(schema);
  return schema;
}

TEST(StepsTest, RefusalsSayWhatIsWrong) {
  // KeyCol already marks a key column, so naming b in Key as well gives the table two competing
  // keys.
  TableSpec two_keys = Table(u"t", {KeyCol(), Col(u"b")});
  two_keys.Key = std::vector<std::u16string>{u"b"};
  TableSpec bad_key = Table(u"t", {Col(u"a")});
  // Column a exists and z doesn't, so the message must name z alone.
  bad_key.Key = std::vector<std::u16string>{u"a", u"z"};
  ColumnSpec email_ref = RefCol(u"owner", u"users");
  email_ref.ReferencesColumn = u"email";
  // The column code is new to posts, so the refusal comes from its key flag and not from a name
  // clash.
  ColumnSpec keyed = Col(u"code");
  keyed.Key = true;
  // The column title exists in posts without being a key, so this asks ChangeColumn to turn it
  // into one.
  ColumnSpec made_key = Col(u"title");
  made_key.Key = true;
  // StepPtr lets different kinds of step share one table. Messages are compared whole, including
  // which culprit is named: two columns of posts point to users, and dropping users reports
  // user_id, the earlier one. The index cases depend on uniqueness and on the full column list, so
  // title being part of (title, status) doesn't count as an index on (title).
  const struct {
    StepPtr step;
    std::u16string message;
  } cases[] = {
      {std::make_shared<CreateTableStep>(Table(u"posts", {})),
       u"The table posts needs at least one Field."},
      {std::make_shared<CreateTableStep>(Table(u"t", {Col(u"id"), Col(u"id")})),
       u"The table t has two columns called id."},
      {std::make_shared<CreateTableStep>(two_keys),
       u"The table t has more than one key. A key of two columns is Key(columns: [a, b])."},
      {std::make_shared<CreateTableStep>(bad_key),
       u"The key of t names z, which isn't one of its columns."},
      {std::make_shared<CreateTableStep>(Table(u"t", {RefCol(u"x", u"tags")})),
       u"t.x points to tags, but there is no table called tags by then. Create it first."},
      {std::make_shared<CreateTableStep>(Table(u"t", {Col(u"title")}, {{u"", {u"titl"}, false}})),
       u"Can't index it: t has no column called titl. Did you mean title?"},
      {std::make_shared<CreateTableStep>(Table(u"t", {email_ref})),
       u"t.owner points to users.email, which isn't the table's key or unique, so a row could "
       u"match more than one. Give it a unique index first: AddIndex(table: users, columns: "
       u"[email], unique)."},
      {std::make_shared<DropTableStep>(u"users"),
       u"Can't drop the table users: posts.user_id points to it. Drop that column or table "
       u"first."},
      {std::make_shared<RenameTableStep>(u"posts", u"posts"),
       u"Can't rename posts to posts: there is a table called posts already."},
      {std::make_shared<RenameColumnStep>(u"posts", u"title", u"title"),
       u"Can't rename posts.title to title: there is a column called title already."},
      {std::make_shared<AddColumnStep>(u"posts", Col(u"title")),
       u"Can't add title to posts: it has that column already. Change it with ChangeField."},
      {std::make_shared<AddColumnStep>(u"posts", keyed),
       u"Can't add the key code to posts: a table's key is made with it."},
      {std::make_shared<DropColumnStep>(u"posts", u"id"),
       u"Can't drop posts.id: it is the table's key."},
      {std::make_shared<DropColumnStep>(u"users", u"handle"),
       u"Can't drop users.handle: posts.author points to it."},
      {std::make_shared<DropColumnStep>(u"posts", u"titel"),
       u"Can't drop the column titel: posts has no column called titel. Did you mean title?"},
      {std::make_shared<ChangeColumnStep>(u"posts", made_key),
       u"Can't change whether posts.title is the key. Make a new table instead."},
      {std::make_shared<AddIndexStep>(u"posts", std::vector<std::u16string>{u"status"}, true),
       u"posts has that index already: (status)."},
      {std::make_shared<DropIndexStep>(u"posts", std::vector<std::u16string>{u"title"}, true),
       u"posts has no unique index on (title) to drop."},
      {std::make_shared<AddColumnStep>(u"post", Col(u"x")),
       u"Can't add the column x: the migrations before this one don't make a table called post. "
       u"Did you mean posts?"},
  };
  // A new schema for each case keeps one step's effects out of the next case.
  for (const auto& c : cases) {
    Schema schema = Blog();
    const std::size_t tables = schema.Tables.size();
    EXPECT_EQ(ErrorOf([&] { c.step->Apply(schema); }), c.message)
        << Syntax::Utf8::Encode(c.step->Describe());
    // A refused step must not leave a table behind or take one away. This compares only the number
    // of tables, so it wouldn't notice a changed column.
    EXPECT_EQ(schema.Tables.size(), tables);
  }
}

TEST(StepsTest, CreateTableResolvesReferencesAndNamesIndexes) {
  Schema schema = Blog();
  const TableSpec& posts = *schema.Table(u"posts");
  const ColumnSpec& user = *posts.Column(u"user_id");
  // Applying the step points the reference at the key of users. As user_id isn't optional, its
  // delete rule becomes cascade; the optional parent_id below gets set null instead.
  EXPECT_EQ(user.ReferencesColumn, u"id");
  EXPECT_EQ(user.OnDelete, u"cascade");
  EXPECT_EQ(user.ForeignKeyName, u"fk_posts_user_id");
  // Generated names join a prefix, the table and the columns in index order. The prefix is ux for
  // a unique index and ix for a plain one, so (title, status) on posts gives
  // ix_posts_title_status.
  EXPECT_EQ(posts.Indexes[0].Name, u"ux_posts_status");
  EXPECT_EQ(posts.Indexes[1].Name, u"ix_posts_title_status");

  // This table points to itself while it is being created, so the check for a missing target has
  // to accept the new table's own name.
  ColumnSpec optional = RefCol(u"parent_id", u"categories");
  optional.Optional = true;
  CreateTableStep(Table(u"categories", {KeyCol(), optional})).Apply(schema);
  EXPECT_EQ(schema.Table(u"categories")->Column(u"parent_id")->OnDelete, u"set null");
  // A table that only points to itself can be dropped.
  DropTableStep(u"categories").Apply(schema);
  EXPECT_EQ(schema.Table(u"categories"), nullptr);
}

TEST(StepsTest, RenamesCarryForeignKeysAlong) {
  Schema schema = Blog();
  RenameTableStep(u"users", u"people").Apply(schema);
  const ColumnSpec& user = *schema.Table(u"posts")->Column(u"user_id");
  EXPECT_EQ(user.References, u"people");
  EXPECT_EQ(user.ReferencesColumn, u"id");
  // The foreign key name is built from the table and column that hold the reference, so renaming
  // the table it points to leaves the name alone.
  EXPECT_EQ(user.ForeignKeyName, u"fk_posts_user_id");

  RenameColumnStep(u"posts", u"status", u"state").Apply(schema);
  const TableSpec& posts = *schema.Table(u"posts");
  EXPECT_EQ(posts.Indexes[0].Columns, (std::vector<std::u16string>{u"state"}));
  // Renaming a column updates the index's column list but keeps the index name. After such a
  // rename the name can't be worked out from the columns: this index covers state and is still
  // called ux_posts_status.
  EXPECT_EQ(posts.Indexes[0].Name, u"ux_posts_status");
  // The renamed column keeps its position, the fourth in posts.
  EXPECT_EQ(posts.Columns[3].Name, u"state");
  EXPECT_EQ(posts.Column(u"author")->References, u"people");
}

TEST(StepsTest, DroppingAColumnDropsItsIndexesAndUndoingBringsThemBack) {
  Schema schema = Blog();
  // The copy must not share tables with the original. The drop below empties the indexes of posts
  // in schema, while before still has to hold both of them for Reverse to read.
  const Schema before = schema.Clone();
  DropColumnStep drop(u"posts", u"status");
  drop.Apply(schema);
  // Both indexes include status, so both go, even the one that also covers title.
  EXPECT_TRUE(schema.Table(u"posts")->Indexes.empty());
  EXPECT_EQ(before.Table(u"posts")->Indexes.size(), 2u);
  const auto undo = drop.Reverse(before);
  ASSERT_TRUE(undo);
  std::vector<std::u16string> described;
  // The undo steps are applied in the order given. The column comes back first because the indexes
  // that follow are built on it.
  for (const StepPtr& step : *undo) {
    described.push_back(step->Describe());
    step->Apply(schema);
  }
  EXPECT_EQ(described, (std::vector<std::u16string>{u"add field posts.status",
                                                    u"add unique index on posts (status)",
                                                    u"add index on posts (title, status)"}));
  EXPECT_EQ(schema.Table(u"posts")->Indexes.size(), 2u);
}

TEST(StepsTest, IndexesDifferByUniqueness) {
  Schema schema = Blog();
  // Blog already has a unique index on (status). A plain one on the same column counts as a
  // different index, and its ix prefix keeps the two names apart.
  AddIndexStep(u"posts", {u"status"}, false).Apply(schema);
  EXPECT_EQ(schema.Table(u"posts")->Indexes.back().Name, u"ix_posts_status");
}

TEST(StepsTest, CodeStepsDescribeAndReverse) {
  // Descriptions show at most 40 characters of the SQL. Text of exactly 40 is shown whole, and 41
  // is cut to 40 plus an ellipsis.
  EXPECT_EQ(SqlStep(std::u16string(40, u'x'), std::nullopt).Describe(),
            u"SQL: " + std::u16string(40, u'x'));
  EXPECT_EQ(SqlStep(std::u16string(41, u'x'), std::nullopt).Describe(),
            u"SQL: " + std::u16string(40, u'x') + u"\u2026");
  // Without SQL for the way down there is nothing to run, so Reverse returns no value instead of
  // an empty list.
  EXPECT_FALSE(SqlStep(u"UPDATE t SET a = 1", std::nullopt).Reverse(Schema()));
  const auto undo = SqlStep(u"up", u"down").Reverse(Schema());
  ASSERT_TRUE(undo);
  // The cast is unchecked and relies on a SqlStep being reversed by another SqlStep. That step has
  // Up and Down swapped, so undoing the undo gives the first step again.
  const auto& back = static_cast<const SqlStep&>(*(*undo)[0]);
  EXPECT_EQ(back.Up, u"down");
  EXPECT_EQ(back.Down, u"up");

  RunStep from_file;
  // The line number is the part of the description that tells one Run block from another. A step
  // without it gets the bare form, and here it also has no code to execute.
  from_file.Line = 12;
  EXPECT_EQ(from_file.Describe(), u"Run { } on line 12");
  RunStep written;
  EXPECT_EQ(written.Describe(), u"Run { }");
  EXPECT_EQ(ErrorOf([&] { written.Execute(); }),
            u"This Run block was written by db diff and hasn't been read from its file.");
}

}  // namespace
}  // namespace Wendril::Data
