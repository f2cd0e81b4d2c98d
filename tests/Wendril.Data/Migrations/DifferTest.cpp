// The differ: renames only when asked, indexes around renamed and dropped columns, creation
// order by references, and the default names of migrations.
#include <gtest/gtest.h>

#include "Wendril.Data/Migrations/Differ.h"
#include "Wendril.Data/Migrations/MigrationFixtures.h"

namespace Wendril::Data {
namespace {

using namespace Fixtures;

// Compares pairs of schemas in memory and checks the resulting steps by their descriptions, so
// both the choice of steps and their order are tested. Of and the fixture builders make the
// current and the wanted schema, Differ::Diff gives the steps, and Described turns them into text.
// A rename question passed to Diff decides whether a dropped and an added item are one renamed
// item; a null question means no renames. The last tests cover NameFor and the owner backfill,
// which Diff's last argument turns on.
std::vector<std::u16string> Described(const std::vector<StepPtr>& steps) {
  std::vector<std::u16string> out;
  for (const StepPtr& step : steps) out.push_back(step->Describe());
  return out;
}

Schema Of(std::vector<TableSpec> tables) {
  Schema schema;
  for (TableSpec& table : tables) schema.Add(std::move(table));
  return schema;
}

// Accepts each rename it is offered. The third argument is the old name, which a later test uses
// to accept just one.
const Differ::RenameQuestion kYes = [](auto, const auto&, auto, auto) { return true; };

TEST(DifferTest, RenamesOnlyWhenTheQuestionSaysSo) {
  const Schema current = Of({Table(u"post", {KeyCol(), Col(u"title")})});
  const Schema wanted = Of({Table(u"posts", {KeyCol(), Col(u"title")})});
  // Without a question the two names are unrelated: the new table is created and the old one
  // dropped, along with its rows.
  EXPECT_EQ(Described(Differ::Diff(current, wanted, nullptr, false)),
            (std::vector<std::u16string>{u"create table posts", u"drop table post"}));
  EXPECT_EQ(Described(Differ::Diff(current, wanted, kYes, false)),
            (std::vector<std::u16string>{u"rename table post to posts"}));
}

TEST(DifferTest, ColumnRenamesAreOfferedOnlyForTheSameKind) {
  // count is an integer, so neither of the old text fields can become it, even though kYes agrees
  // to everything. label becomes name, and its new maximum of 50 follows as a separate change
  // under the new name.
  ColumnSpec count = Col(u"count", ColumnKind::Integer);
  const Schema current = Of({Table(u"t", {KeyCol(), Col(u"label"), Col(u"old")})});
  ColumnSpec longer = Col(u"name");
  longer.Max = 50;
  const Schema wanted = Of({Table(u"t", {KeyCol(), count, longer})});
  EXPECT_EQ(Described(Differ::Diff(current, wanted, kYes, false)),
            (std::vector<std::u16string>{u"rename field t.label to name", u"change field t.name",
                                         u"add field t.count", u"drop field t.old"}));
}

TEST(DifferTest, IndexesFollowRenamesAndDroppedColumns) {
  const Schema current = Of({Table(u"t", {KeyCol(), Col(u"a"), Col(u"b")},
                                   {{u"ix_t_a", {u"a"}, false}, {u"ix_t_b", {u"b"}, false}})});
  const Schema wanted = Of({Table(u"t", {KeyCol(), Col(u"c")}, {{u"ix_t_c", {u"c"}, false}})});
  const Differ::RenameQuestion a_to_c = [](auto, const auto&, auto from, auto) {
    return from == u"a";
  };
  // No index step appears: the index on a follows its column to c, and the index on b goes with
  // the dropped column.
  EXPECT_EQ(Described(Differ::Diff(current, wanted, a_to_c, false)),
            (std::vector<std::u16string>{u"rename field t.a to c", u"drop field t.b"}));
}

TEST(DifferTest, ReferencedTablesAreMadeFirstAndDroppedLast) {
  const Schema none;
  // comments is listed first on purpose. It refers to posts, so creation has to turn the order
  // round.
  const Schema wanted = Of(
      {Table(u"comments", {KeyCol(), RefCol(u"post_id", u"posts")}), Table(u"posts", {KeyCol()})});
  EXPECT_EQ(Described(Differ::Diff(none, wanted, nullptr, false)),
            (std::vector<std::u16string>{u"create table posts", u"create table comments"}));
  EXPECT_EQ(Described(Differ::Diff(wanted, none, nullptr, false)),
            (std::vector<std::u16string>{u"drop table comments", u"drop table posts"}));
}

TEST(DifferTest, NamesOfMigrations) {
  std::vector<StepPtr> made;
  // Four tables are one more than the name spells out: a, b and c are listed and d becomes
  // and_more.
  for (const char16_t* name : {u"a", u"b", u"c", u"d"}) {
    made.push_back(std::make_shared<CreateTableStep>(Table(name, {KeyCol()})));
  }
  EXPECT_EQ(Differ::NameFor(made), u"create_a_b_c_and_more");
  EXPECT_EQ(Differ::NameFor({}), u"create");
  // Mixed steps on one table are named after that table; steps that touch two tables fall back to
  // update_schema.
  EXPECT_EQ(Differ::NameFor({std::make_shared<DropColumnStep>(u"posts", u"x"),
                             std::make_shared<AddIndexStep>(
                                 u"posts", std::vector<std::u16string>{u"y"}, false)}),
            u"update_posts");
  EXPECT_EQ(Differ::NameFor({std::make_shared<DropColumnStep>(u"posts", u"x"),
                             std::make_shared<DropColumnStep>(u"users", u"x")}),
            u"update_schema");
}

TEST(DifferTest, OwnerBackfillMovesTheOwnerText) {
  // notes has its key in uuid instead of id, so the generated update has to find rows by the
  // table's real key.
  ColumnSpec uuid = Col(u"uuid", ColumnKind::Uuid);
  uuid.Key = true;
  const Schema current = Of({Table(u"users", {KeyCol()}), Table(u"notes", {uuid, Col(u"owner")})});
  ColumnSpec user = RefCol(u"user_id", u"users");
  user.Optional = true;
  const Schema wanted = Of({Table(u"users", {KeyCol()}), Table(u"notes", {uuid, user})});
  const auto steps = Differ::Diff(current, wanted, nullptr, true);
  // The order matters: the Run step fills user_id from owner, so the new field has to exist and
  // the old one must not be dropped yet.
  ASSERT_EQ(Described(steps), (std::vector<std::u16string>{u"add field notes.user_id", u"Run { }",
                                                           u"drop field notes.owner"}));
  // The cast isn't checked at run time; it relies on the assertion above, which stops the test
  // unless the second step is the Run.
  const auto& run = static_cast<const RunStep&>(*steps[1]);
  // An owner of 'user:7' loses its prefix and is stored as the number 7.
  EXPECT_EQ(run.Lines[4],
            u"    @db('notes')->where(uuid: $row.uuid)->update(user_id: $owner->replace('user:', "
            u"'')->to_int())");
  ASSERT_TRUE(run.Undo);
}

}  // namespace
}  // namespace Wendril::Data
