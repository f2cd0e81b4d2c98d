// What a project's migration files and models say about its tables, read from the files alone:
// the tables known before a file, and the drift between the models and the migrations.
#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "ProjectFolder.h"
#include "Wendril.Data/Migrations/Drift.h"
#include "Wendril.Data/Migrations/KnownColumns.h"

namespace Wendril::Data {
namespace {

using Fixtures::ProjectFolder;

// Writes small project folders and checks two readers of them. KnownColumns::Before replays the
// migrations that come before a given file and adds the tables that only models describe. Drift
// sets the models against the outcome of the migrations and tells which file last wrote a column.
// The file names begin with a date, so kM1, kM2 and kM3 also stand in the order of replay. Both
// readers keep their answers, which the tests check by comparing the returned pointers.
const std::string kM1 = "database/migrations/2026_01_01_000000_users.wendril";
const std::string kM2 = "database/migrations/2026_01_02_000000_posts.wendril";
const std::string kM3 = "database/migrations/2026_01_03_000000_bio.wendril";

// The closing brace follows the body directly, so the body has to end with a line break.
std::string Migration(const std::string& body) {
  return "import Wendril.Data\n\nMigration {\n" + body + "}\n";
}

const std::string kUsers = Migration(R"(  CreateTable(name: 'users') {
    Field(name: 'id', type: int, key, auto)
    Field(name: 'email', type: string)
    Index(columns: [email], unique)
  }
)");

// Moves the file's write time five seconds on from its present value and leaves the text alone. A
// step this large shows even where file times are coarse.
void Touch(const std::u16string& path) {
  const std::filesystem::path file(Syntax::Utf8::Encode(path));
  std::filesystem::last_write_time(
      file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
}

// Keeps the columns in their order, so the comparisons check order as well as names.
std::vector<std::u16string> Names(const std::vector<KnownColumn>& columns) {
  std::vector<std::u16string> names;
  for (const KnownColumn& column : columns) names.push_back(column.Name);
  return names;
}

class KnownColumnsTest : public ::testing::Test {
 protected:
  // Each test starts with a project where users and posts are created, bio is added to users by
  // the third migration, and the Tag model has no migration. The report script lies outside the
  // migrations folder.
  KnownColumnsTest() : project_("wendril-known-columns") {
    project_.Write(kM1, kUsers);
    project_.Write(kM2,
                   Migration("  CreateTable(name: 'posts') {\n    Field(name: 'id', type: int, "
                             "key, auto)\n  }\n"));
    project_.Write(kM3, Migration("  AddField(table: 'users', name: 'bio', type: string, "
                                  "optional)\n"));
    project_.Write("models/tag.wendril", "import Wendril.Data\n\nmodel Tag {\n  name: string\n}\n");
    project_.Write("scripts/report.wendril", "print(1)\n");
  }
  ProjectFolder project_;
};

TEST_F(KnownColumnsTest, AMigrationSeesTheEarlierFilesAndAScriptSeesThemAll) {
  const auto third = KnownColumns::Before(project_.Path(kM3));
  EXPECT_TRUE(third->Complete);
  // The third file adds bio itself, so it sees users as the table is before that step: id and
  // email only.
  EXPECT_EQ(Names(third->Tables.at(u"users")), (std::vector<std::u16string>{u"id", u"email"}));
  EXPECT_EQ(third->Tables.at(u"users")[0].Type, u"int");
  EXPECT_EQ(third->Migrated, (std::set<std::u16string>{u"posts", u"users"}));
  EXPECT_EQ(third->Indexes.at(u"users"), (std::vector<KnownIndex>{{{u"email"}, true}}));
  // The models' table no migration makes: known, but not migrated and without indexes.
  EXPECT_EQ(Names(third->Tables.at(u"tags")), (std::vector<std::u16string>{u"id", u"name"}));
  EXPECT_FALSE(third->Indexes.count(u"tags"));
  EXPECT_EQ(third->ModelTables, (std::map<std::u16string, std::u16string>{{u"Tag", u"tags"}}));

  const auto first = KnownColumns::Before(project_.Path(kM1));
  EXPECT_EQ(first->Migrated, std::set<std::u16string>{});
  // A script isn't part of the sequence, so it sees the result of all the migrations, bio
  // included.
  const auto script = KnownColumns::Before(project_.Path("scripts/report.wendril"));
  EXPECT_EQ(Names(script->Tables.at(u"users")),
            (std::vector<std::u16string>{u"id", u"email", u"bio"}));
}

TEST_F(KnownColumnsTest, AnswersFromTheCacheUntilAFileIsWritten) {
  const auto once = KnownColumns::Before(project_.Path(kM3));
  // Compares the pointers: the same object means that nothing was read again.
  EXPECT_EQ(KnownColumns::Before(project_.Path(kM3)), once);
  Touch(project_.Path("models/tag.wendril"));
  const auto again = KnownColumns::Before(project_.Path(kM3));
  // A new write time forces a new reading and so a new object, but the text is unchanged, so the
  // contents compare equal.
  EXPECT_NE(again, once);
  EXPECT_EQ(*again, *once);
  // The file itself is not part of what it sees; an earlier migration is.
  Touch(project_.Path(kM3));
  EXPECT_EQ(KnownColumns::Before(project_.Path(kM3)), again);
  Touch(project_.Path(kM1));
  EXPECT_NE(KnownColumns::Before(project_.Path(kM3)), again);
}

TEST_F(KnownColumnsTest, AFileThatFailsStopsTheReplayAndMarksItIncomplete) {
  // The second migration now adds a field to a table that doesn't exist, so the replay stops
  // there. What came before it, users, is kept; the third file isn't replayed, so bio is missing
  // from the result.
  project_.Write(kM2, Migration("  AddField(table: 'missing', name: 'x', type: string)\n"));
  const auto known = KnownColumns::Before(project_.Path("scripts/report.wendril"));
  EXPECT_FALSE(known->Complete);
  EXPECT_EQ(Names(known->Tables.at(u"users")), (std::vector<std::u16string>{u"id", u"email"}));
  EXPECT_EQ(known->Migrated, std::set<std::u16string>{u"users"});
}

TEST(KnownColumnsFolderTest, InFolderNeedsASeparatorAfterTheFolder) {
  // The cases in turn: a file inside, extra slashes after the folder, a folder whose name only
  // starts with the same letters, the folder itself, and a different letter case.
  EXPECT_TRUE(KnownColumns::InFolder(u"/p/db/m/a.wendril", u"/p/db/m"));
  EXPECT_TRUE(KnownColumns::InFolder(u"/p/db/m/a.wendril", u"/p/db/m//"));
  EXPECT_FALSE(KnownColumns::InFolder(u"/p/db/more/a.wendril", u"/p/db/m"));
  EXPECT_FALSE(KnownColumns::InFolder(u"/p/db/m", u"/p/db/m"));
  EXPECT_FALSE(KnownColumns::InFolder(u"/P/db/m/a.wendril", u"/p/db/m"));
}

TEST(KnownColumnsFolderTest, NoProjectKnowsNoTablesAndIsComplete) {
  const auto known = KnownColumns::Before(u"/nonexistent-wendril-folder/a.wendril");
  EXPECT_TRUE(known->Tables.empty());
  EXPECT_TRUE(known->Complete);
}

// mood is an enum and author refers to another model, so the columns cover a plain field, a set of
// words and a reference. The author field is stored as author_id.
const std::string kModels = R"(import Wendril.Data

enum Mood { calm, cross }

model User {
  email: string
  bio?: string
  mood: Mood
}

model Note {
  text: string
  author: User
}
)";

TEST(DriftTest, ModelsThatLackColumnsAreDescribedAndExactOnesAreNot) {
  ProjectFolder project("wendril-drift-models");
  project.Write("models/app.wendril", kModels);
  // users lacks bio and mood; notes is exactly what the model wants.
  project.Write(kM1, Migration(R"(  CreateTable(name: 'users') {
    Field(name: 'id', type: int, key, auto)
    Field(name: 'email', type: string)
  }
)"));
  project.Write(kM2, Migration(R"(  CreateTable(name: 'notes') {
    Field(name: 'id', type: int, key, auto)
    Field(name: 'text', type: string)
    Field(name: 'author_id', type: int, references: 'users')
  }
)"));
  const auto found = Drift::Read(project.Path());
  // The description names the first change, bio, and only counts the rest, here mood. Note matches
  // its table and has no entry.
  EXPECT_EQ(found->Models, (std::map<std::u16string, std::u16string>{
                               {u"User", u"add field users.bio, and 1 more change"}}));
  // The project can be given by a file inside it, as here, or by its folder, as in the calls
  // below.
  const auto mood = Drift::ModelColumnFor(project.Path(kM1), u"users", u"mood");
  ASSERT_TRUE(mood);
  EXPECT_EQ(mood->Field, u"User.mood");
  EXPECT_EQ(mood->FieldType, u"Mood");
  ASSERT_TRUE(mood->Words);
  EXPECT_EQ(*mood->Words, (std::vector<std::u16string>{u"calm", u"cross"}));
  const auto bio = Drift::ModelColumnFor(project.Path(), u"users", u"bio");
  ASSERT_TRUE(bio);
  EXPECT_EQ(bio->FieldType, u"string");
  EXPECT_FALSE(bio->Words);
  const auto author = Drift::ModelColumnFor(project.Path(), u"notes", u"author_id");
  ASSERT_TRUE(author);
  // A column that holds a reference to another model has no field type to report.
  EXPECT_FALSE(author->FieldType);
  EXPECT_TRUE(Drift::HasModelTable(project.Path(), u"notes"));
  // The question takes the table's name, notes, and not the singular form of the model's name.
  EXPECT_FALSE(Drift::HasModelTable(project.Path(), u"note"));
  // Asking again gives the same object as the first reading.
  EXPECT_EQ(Drift::Read(project.Path()), found);
}

TEST(DriftTest, ThreeMissingColumnsCountTwoMoreChanges) {
  ProjectFolder project("wendril-drift-three");
  project.Write("models/app.wendril", kModels);
  project.Write(kM1, Migration("  CreateTable(name: 'users') {\n    Field(name: 'id', type: int, "
                               "key, auto)\n  }\n"));
  // email, bio and mood are all missing: the first is named and the other two are counted, this
  // time with the plural "changes".
  EXPECT_EQ(Drift::Read(project.Path())->Models.at(u"User"),
            u"add field users.email, and 2 more changes");
}

TEST(DriftTest, TheLastWriterIsTheLastFileThatChangedTheColumn) {
  ProjectFolder project("wendril-drift-writers");
  project.Write("models/app.wendril", kModels);
  project.Write(kM1, kUsers);
  project.Write(kM2, Migration("  AddField(table: 'users', name: 'bio', type: string, "
                               "optional)\n"));
  project.Write(kM3, Migration("  ChangeField(table: 'users', name: 'bio', type: string, "
                               "optional, default: 'none')\n"));
  // The second file adds bio and the third changes it, so the third is its last writer. Nothing
  // touches email after the file that created the table.
  EXPECT_EQ(Drift::LastWriterOf(project.Path(), u"users", u"bio"), project.Path(kM3));
  EXPECT_EQ(Drift::LastWriterOf(project.Path(), u"users", u"email"), project.Path(kM1));

  project.Write("database/migrations/2026_01_04_000000_rename.wendril",
                Migration("  RenameTable(from: 'users', to: 'people')\n"));
  const std::u16string renamer =
      project.Path("database/migrations/2026_01_04_000000_rename.wendril");
  // Renaming the table counts as writing its columns, so the rename takes over from the earlier
  // writers of both email and bio.
  EXPECT_EQ(Drift::LastWriterOf(project.Path(), u"people", u"email"), renamer);
  EXPECT_EQ(Drift::LastWriterOf(project.Path(), u"people", u"bio"), renamer);
}

TEST(DriftTest, AFailingFileWritesEveryModelColumnAndNoModelIsCompared) {
  ProjectFolder project("wendril-drift-failing");
  project.Write("models/app.wendril", kModels);
  project.Write(kM1, kUsers);
  // Dropping a table that doesn't exist makes the replay fail at the second file.
  project.Write(kM2, Migration("  DropTable(name: 'missing')\n"));
  const auto found = Drift::Read(project.Path());
  EXPECT_TRUE(found->Models.empty());
  // The failing file is named even for users.email, which the first file made, and for notes.text,
  // which no migration mentions.
  EXPECT_EQ(found->LastWriters.at({u"users", u"email"}), project.Path(kM2));
  EXPECT_EQ(found->LastWriters.at({u"notes", u"text"}), project.Path(kM2));
}

TEST(DriftTest, AProjectWithoutMigrationsHasNoDrift) {
  ProjectFolder project("wendril-drift-none");
  project.Write("models/app.wendril", kModels);
  const auto found = Drift::Read(project.Path());
  // Without migration files there is nothing to compare the models with, so their missing tables
  // aren't reported as drift.
  EXPECT_TRUE(found->Models.empty());
  EXPECT_TRUE(found->Columns.empty());
  EXPECT_FALSE(Drift::HasModelTable(project.Path(), u"users"));
}

TEST(DriftTest, TypeWordsOfKinds) {
  EXPECT_EQ(Drift::TypeWordOf(ColumnKind::Integer), u"int");
  EXPECT_EQ(Drift::TypeWordOf(ColumnKind::Text), u"string");
}

}  // namespace
}  // namespace Wendril::Data
