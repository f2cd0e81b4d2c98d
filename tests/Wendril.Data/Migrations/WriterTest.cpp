// The migration writer: literals, lists, columns and a whole file, read back the way the
// migration elements read them.
#include <gtest/gtest.h>

#include "Wendril.Data/Migrations/MigrationFixtures.h"

namespace Wendril::Data {
namespace {

using namespace Fixtures;
using W = MigrationWriter;

// Compares the migration writer's output with exact text, from single literals up to a whole file.
// Column turns a spec into arguments, Call wraps arguments in an element name, and File lays out
// the steps inside a Migration block. Quotes are used where bare text would be ambiguous: the text
// 2.5 is quoted so that it doesn't read as a number, and a list item is quoted when it has a
// space, starts with a digit or is empty.
TEST(WriterTest, TextsAndLists) {
  EXPECT_EQ(W::Text(u"plain"), u"'plain'");
  EXPECT_EQ(W::Text(u"don't"), u"\"don't\"");
  EXPECT_EQ(W::Text(u"it's \"x\""), u"\"it's \\\"x\\\"\"");
  EXPECT_EQ(W::Text(u"a\\b"), u"'a\\b'");
  EXPECT_EQ(W::List({u"member", u"admin"}), u"[member, admin]");
  EXPECT_EQ(W::List({u"in stock"}), u"['in stock']");
  EXPECT_EQ(W::List({u"2nd"}), u"['2nd']");
  EXPECT_EQ(W::List({u""}), u"['']");
  EXPECT_EQ(W::Literal(Core::Value::Number(2.5)), u"2.5");
  EXPECT_EQ(W::Literal(Core::Value::Text(u"2.5")), u"'2.5'");
  EXPECT_EQ(W::Literal(Core::Value::Boolean(true)), u"true");
  EXPECT_EQ(W::Call(u"Key", {}), u"Key()");
}

TEST(WriterTest, ColumnsLeaveOutWhatReadingFillsIn) {
  ColumnSpec email = Col(u"email", ColumnKind::Email);
  // For an email column 254 is the length that reading fills in, so it is left out, while 120 has
  // to be written.
  email.Max = 254;
  EXPECT_EQ(W::Call(u"Field", W::Column(email)), u"Field(name: 'email', type: email)");
  email.Max = 120;
  EXPECT_EQ(W::Call(u"Field", W::Column(email)), u"Field(name: 'email', type: email, max: 120)");
  ColumnSpec user = RefCol(u"user_id", u"users");
  // An optional reference defaults to set null, so the rule is omitted here. Once the column is
  // required the same rule is no longer the default and appears as on_delete: set_null.
  user.Optional = true;
  user.OnDelete = u"set null";
  EXPECT_EQ(W::Call(u"Field", W::Column(user)),
            u"Field(name: 'user_id', type: int, optional, references: 'users')");
  user.Optional = false;
  EXPECT_EQ(W::Call(u"Field", W::Column(user)),
            u"Field(name: 'user_id', type: int, references: 'users', on_delete: set_null)");
}

TEST(WriterTest, AFileReadsAsTheMigrationFormat) {
  TableSpec users = Table(u"users", {KeyCol(), Col(u"name")});
  users.Columns[1].Max = 80;
  ColumnSpec views = Col(u"views", ColumnKind::Integer);
  views.Default = Core::Value::Number(0);
  const std::vector<StepPtr> steps = {std::make_shared<CreateTableStep>(users),
                                      std::make_shared<AddColumnStep>(u"posts", views)};
  EXPECT_EQ(W::File(steps, u"H", std::nullopt),
            u"// H\nimport Wendril.Data\n\nMigration {\n  CreateTable(name: 'users') {\n    "
            u"Field(name: 'id', type: int, key, auto)\n    Field(name: 'name', type: string, max: "
            u"80)\n  }\n  AddField(table: 'posts', name: 'views', type: int, default: 0)\n}\n");
  // An empty list of down steps still writes a Down block, whereas no list at all, as above,
  // writes none.
  EXPECT_EQ(W::File({}, std::nullopt, std::vector<StepPtr>{}),
            u"import Wendril.Data\n\nMigration {\n  Down {\n  }\n}\n");
}

}  // namespace
}  // namespace Wendril::Data
