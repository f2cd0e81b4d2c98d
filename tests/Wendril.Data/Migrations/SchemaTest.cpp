// The schema model: kind words, column sameness, index lookup, parents and missing tables.
#include <gtest/gtest.h>

#include "Wendril.Data/Migrations/MigrationFixtures.h"

namespace Wendril::Data {
namespace {

using namespace Fixtures;

// Pins down the schema model that migration steps work on: how kind words map to column kinds,
// when two columns count as the same, how indexes and parent tables are found, and which errors a
// missing or repeated table raises. Each test builds its own specs from the fixture helpers, so
// nothing carries over between them. Several words can read as one kind, but a kind writes back as
// a single word: text reads as Text and comes out as string.
TEST(SchemaTest, KindWordsReadExactlyAndWriteTheFirstWord) {
  EXPECT_EQ(ColumnSpec::KindOf(u"string"), ColumnKind::Text);
  EXPECT_EQ(ColumnSpec::KindOf(u"text"), ColumnKind::Text);
  EXPECT_EQ(ColumnSpec::KindOf(u"float"), ColumnKind::Real);
  EXPECT_EQ(ColumnSpec::KindOf(u"String"), std::nullopt);
  EXPECT_EQ(ColumnSpec::KindOf(u" int"), std::nullopt);
  EXPECT_EQ(ColumnSpec::WordOf(ColumnKind::Real), u"number");
  EXPECT_EQ(ColumnSpec::WordOf(ColumnKind::Enum), u"enum");
  EXPECT_EQ(ColumnSpec::WordOf(ColumnKind::Text), u"string");
}

TEST(SchemaTest, SameAsLooksAtTheDefinitionNotTheNames) {
  ColumnSpec a = Col(u"a");
  EXPECT_TRUE(a.SameAs(Col(u"b")));
  ColumnSpec fk = a.With(std::nullopt, u"fk_other", std::nullopt);
  EXPECT_TRUE(a.SameAs(fk));

  // The default's type counts as well as its characters. DefaultText keeps them apart by putting
  // an apostrophe before text, so the text 5 can't be mistaken for the number 5.
  ColumnSpec text_five = a, number_five = a;
  text_five.Default = Core::Value::Text(u"5");
  number_five.Default = Core::Value::Number(5);
  EXPECT_FALSE(text_five.SameAs(number_five));
  EXPECT_EQ(ColumnSpec::DefaultText(Core::Value::Number(2.5)), u"2.5");
  EXPECT_EQ(ColumnSpec::DefaultText(Core::Value::Text(u"member")), u"'member");

  ColumnSpec cascade = a, restrict = a;
  cascade.OnDelete = u"cascade";
  restrict.OnDelete = u"restrict";
  EXPECT_TRUE(cascade.SameAs(restrict));  // no references: the rule means nothing
  cascade.References = restrict.References = u"users";
  EXPECT_FALSE(cascade.SameAs(restrict));

  // A column with no Values and one with an empty list have the same definition, so comparing them
  // must not report a change.
  ColumnSpec none = Col(u"e", ColumnKind::Enum), empty = none;
  empty.Values = std::vector<std::u16string>{};
  EXPECT_TRUE(none.SameAs(empty));
}

TEST(SchemaTest, IndexOfMatchesOrderAndUniqueness) {
  const TableSpec t = Table(u"t", {Col(u"a"), Col(u"b")}, {{u"ix_t_a_b", {u"a", u"b"}, false}});
  EXPECT_NE(t.IndexOf({u"a", u"b"}, false), nullptr);
  EXPECT_EQ(t.IndexOf({u"b", u"a"}, false), nullptr);
  EXPECT_EQ(t.IndexOf({u"a", u"b"}, true), nullptr);
  // Indexed accepts a column at a later position too: b is second in (a, b).
  EXPECT_TRUE(t.Indexed(u"b"));
  EXPECT_FALSE(Table(u"u", {Col(u"a")}).Indexed(u"a"));
}

TEST(SchemaTest, ParentsLeaveOutTheTableItself) {
  EXPECT_TRUE(Table(u"tree", {KeyCol(), RefCol(u"parent_id", u"tree")}).Parents().empty());
  // Columns a and c both point to users, yet it is listed once, at the place where it was first
  // met.
  const TableSpec t = Table(
      u"posts", {KeyCol(), RefCol(u"a", u"users"), RefCol(u"b", u"tags"), RefCol(u"c", u"users")});
  EXPECT_EQ(t.Parents(), (std::vector<std::u16string>{u"users", u"tags"}));
}

TEST(SchemaTest, MissingTablesNameTheActionAndTheClosestTable) {
  Schema schema;
  schema.Add(Table(u"posts", {KeyCol()}));
  EXPECT_EQ(ErrorOf([&] { schema.Remove(u"post"); }),
            u"Can't drop the table post: the migrations before this one don't make a table "
            u"called post. Did you mean posts?");
  // The refused Remove must leave the schema as it was.
  EXPECT_EQ(schema.Tables.size(), 1u);
  EXPECT_EQ(ErrorOf([&] { schema.Add(Table(u"posts", {KeyCol()})); }),
            u"Can't create the table posts: an earlier migration made it already.");
}

}  // namespace
}  // namespace Wendril::Data
