// The tables a project's migrations and models make, as @db sees them: a table no migration
// or model makes is warned of, in both forms, unless the migrations weren't understood; what
// a migration file knows at a point of its own steps; and the row shape of a table's query.
#include <map>
#include <string>
#include <vector>

#include "TypesFixture.h"
#include "Wendril.Language/Analysis/DataTables.h"

namespace Wendril::Language::Testing {
namespace {

// Ends in a slash, so that a file name can be added directly and a path can be tested by this
// prefix.
constexpr char16_t kFolder[] = u"/project/database/migrations/";

// The fake file system, counting the reads of each file.
class CountingFiles final : public Core::IFileSystem {
 public:
  // Keeps a reference, so the wrapped files must outlive this object.
  explicit CountingFiles(const Core::IFileSystem& files) : files_(files) {}
  // This question and the others below go straight to the wrapped files; ReadText is the one that
  // counts.
  bool FileExists(const std::u16string& path) const override { return files_.FileExists(path); }
  bool DirectoryExists(const std::u16string& path) const override {
    return files_.DirectoryExists(path);
  }
  std::u16string ReadText(const std::u16string& path) const override {
    // Counted before the call is passed on, so a read that throws would count as well.
    ++Reads[path];
    return files_.ReadText(path);
  }
  std::vector<std::u16string> ListFiles(const std::u16string& folder) const override {
    return files_.ListFiles(folder);
  }
  std::vector<std::u16string> ListDirectories(const std::u16string& folder) const override {
    return files_.ListDirectories(folder);
  }
  std::optional<int64_t> WriteTime(const std::u16string& path) const override {
    return files_.WriteTime(path);
  }
  std::optional<uint32_t> FileOwner(const std::u16string& path) const override {
    return files_.FileOwner(path);
  }
  std::optional<std::u16string> RealPath(const std::u16string& path) const override {
    return files_.RealPath(path);
  }

  // Mutable because ReadText is const in the interface. A file that wasn't read has no entry, so
  // the size of the map is the number of different files read.
  mutable std::map<std::u16string, int> Reads;

 private:
  const Core::IFileSystem& files_;
};

class DataTablesTest : public TypesTest {
 protected:
  // Sets up a project with three migrations and a model. The date 2026_01_03 is left free, and two
  // of the tests place a migration there, between the second file and the last.
  void SetUp() override {
    files_.AddFile(u"/project/wendril.json", u"{}");
    files_.AddFile(std::u16string(kFolder) + u"2026_01_01_000000_posts.wendril",
                   u"import Wendril.Data\n\nMigration {\n  CreateTable(name: 'posts') {\n"
                   u"    Field(name: 'id', type: integer, key, auto)\n"
                   u"    Field(name: 'title', type: string)\n"
                   u"    Field(name: 'body', type: string)\n  }\n}\n");
    // Adds `views` to the `posts` table of the first file, so the columns of `posts` come from two
    // files in two forms. The Down part drops `comments`, yet the table stays known, as Down isn't
    // part of the steps that lead up to later files.
    files_.AddFile(
        std::u16string(kFolder) + u"2026_01_02_000000_comments.wd.xml",
        u"<Wendril.Migration>\n  <CreateTable name=\"comments\">\n"
        u"    <Field name=\"id\" type=\"int\" key=\"true\" />\n"
        u"    <Field name=\"text\" type=\"string\" />\n  </CreateTable>\n"
        u"  <AddField table=\"posts\" name=\"views\" type=\"int\" />\n"
        u"  <CreateTable name=\"drafts\"><Field name=\"id\" type=\"int\"/></CreateTable>\n"
        u"  <Down><DropTable name=\"comments\" /></Down>\n"
        u"</Wendril.Migration>\n");
    // Dated after 2026_01_03, so a migration of that date doesn't know this table, while a script
    // of the project does.
    files_.AddFile(std::u16string(kFolder) + u"2026_01_04_000000_later.wendril",
                   u"import Wendril.Data\n\nMigration {\n  CreateTable(name: 'later') {\n"
                   u"    Field(name: 'id', type: int)\n  }\n}\n");
    // The model makes the table `tags`, with an `id` that isn't written here. The field `post`
    // gives no column in the lists expected below, and no model `Post` is set up.
    files_.AddFile(u"/project/models/Tag.wendril",
                   u"import Wendril.Data\n\nmodel Tag {\n  name: string\n  post: Post\n}\n");
  }

  // Every table known at the marker "// here" of a document, as "table: column type, ...".
  std::vector<std::string> KnownAt(const std::u16string& text, const std::u16string& path,
                                   bool& complete) {
    auto analysis = Analyzer::Analyze(text, path, &files_, nullptr);
    // The text has to contain the marker. Without it find gives npos, which the cast turns into
    // -1.
    const auto offset = static_cast<int32_t>(text.find(u"// here"));
    std::vector<std::string> out;
    // `complete` is handed on to Known and carries its second answer back to the caller: whether
    // the tables could be fully worked out.
    for (const auto& [table, fields] : DataTables::Known(*analysis, offset, complete)) {
      std::string line = N(table) + ":";
      for (const FieldInfo& field : fields) {
        // A dash stands for a field with no written type.
        line += " " + N(field.Name) + " " + N(field.WrittenType.value_or(u"-"));
      }
      out.push_back(line);
    }
    return out;
  }
};

TEST_F(DataTablesTest, TablesNoMigrationOrModelMakes) {
  // A case gives the same call as code and as XML, with one list of reports that both have to
  // match. The suggestions depend on closeness: `post` is near `posts`, while `zzzzzzzz` is near
  // nothing and gets the list of tables instead.
  const std::vector<FormsCase> cases = {
      {"a table a migration makes", u"echo @db('posts')", u"<echo value=\"@db('posts')\"/>", {}},
      {"a table a later migration changed",
       u"echo @db(table: 'drafts')",
       u"<echo value=\"@db(table: 'drafts')\"/>",
       {}},
      {"a table only a model of the project wants",
       u"echo @db('tags')",
       u"<echo value=\"@db('tags')\"/>",
       {}},
      {"a misspelt table",
       u"echo @db('post')",
       u"<echo value=\"@db('post')\"/>",
       {"WD5013 w ''post'' No migration or model makes a table 'post'. Did you mean posts? "
        "[Change to posts: posts]"}},
      {"a misspelt bare table name",
       u"echo @db(commets)",
       u"<echo value=\"@db(commets)\"/>",
       {"WD5013 w 'commets' No migration or model makes a table 'commets'. Did you mean "
        "comments? [Change to comments: comments]"}},
      {"a table like none",
       u"echo @db('zzzzzzzz')",
       u"<echo value=\"@db('zzzzzzzz')\"/>",
       {"WD5013 w ''zzzzzzzz'' No migration or model makes a table 'zzzzzzzz'. The tables are: "
        "comments, drafts, later, posts, tags."}},
      {"a name not written out",
       u"$t = 'zzzzzzzz'\necho @db($t)",
       u"<let name=\"t\" value=\"'zzzzzzzz'\"/><echo value=\"@db($t)\"/>",
       {}},
      {"a table this file's model makes",
       u"model Note {\n  text: string\n}\necho @db('notes')",
       u"<model name=\"Note\"><field name=\"text\" type=\"string\"/></model>"
       u"<echo value=\"@db('notes')\"/>",
       {}},
  };
  for (const FormsCase& c : cases) {
    // ReportsOf is given the code WD5013, so the comparison is about the missing tables and not
    // about other reports on the same text.
    EXPECT_EQ(
        ReportsOf("WD5013", u"import Wendril.Data\n" + c.Code + u"\n", u"/project/main.wendril"),
        c.Expected)
        << c.Name;
    EXPECT_EQ(
        ReportsOf("WD5013", u"<wendril><import package=\"Wendril.Data\"/>" + c.Xml + u"</wendril>",
                  u"/project/main.wd.xml"),
        c.Expected)
        << c.Name << " (XML form)";
  }
  // Outside a project, and in a project whose migrations can't all be read, nothing is said.
  EXPECT_EQ(
      ReportsOf("WD5013", u"import Wendril.Data\necho @db('post')\n", u"/elsewhere/main.wendril"),
      std::vector<std::string>{});
  // This file has an import but no Migration block, so the project's tables are no longer fully
  // known. The same call to `post` got a warning in the loop above, before the file was added.
  files_.AddFile(std::u16string(kFolder) + u"2026_01_03_000000_broken.wendril",
                 u"import Wendril.Data\n\necho 'not a migration'\n");
  EXPECT_EQ(
      ReportsOf("WD5013", u"import Wendril.Data\necho @db('post')\n", u"/project/main.wendril"),
      std::vector<std::string>{});
}

TEST_F(DataTablesTest, EachFileIsReadOnceWhateverTheCalls) {
  // Ten times the calls must not mean more reads, so the expected counts are the same in both
  // rounds.
  for (int calls : {5, 50}) {
    std::u16string text = u"import Wendril.Data\n";
    for (int i = 0; i < calls; ++i) text += u"echo @db('post')->count()\n";
    // A new wrapper for each round starts the counts from nothing.
    CountingFiles counting(files_);
    auto analysis = Analyzer::Analyze(text, u"/project/main.wendril", &counting, nullptr);
    int warnings = 0;
    // The comparison is a bool and adds 1 for a match, 0 otherwise.
    for (const Syntax::Diagnostic& d : analysis->Diagnostics) warnings += d.Code == u"WD5013";
    // One warning a call shows that the calls were in fact checked against the tables, without
    // which the low read counts would prove nothing.
    EXPECT_EQ(warnings, calls);
    for (const auto& [path, reads] : counting.Reads) {
      // The limit of one read is checked for migrations. The project file and the model enter into
      // the total below.
      if (!path.starts_with(kFolder)) continue;
      EXPECT_EQ(reads, 1) << N(path) << " with " << calls;
    }
    // 1 + 3 + 1 = 5. The script isn't among them, as its text is passed to the analyzer directly.
    EXPECT_EQ(counting.Reads.size(), 5u) << "the project file, three migrations, one model";
  }
}

TEST_F(DataTablesTest, WhatAMigrationKnowsAtAPoint) {
  // The name puts this file after the `posts` and `comments` migrations and before `later`, which
  // is why `later` is in none of the expected lists.
  const std::u16string path = std::u16string(kFolder) + u"2026_01_03_000000_change.wendril";
  struct Case {
    const char* Name;
    std::u16string Steps;
    // False for the raw SQL case: its effect on the tables isn't worked out, so `posts` stays in
    // the list although the statement drops it.
    bool Complete;
    std::vector<std::string> Expected;
  };
  // In the second case `comments` becomes `notes` with its fields, `drafts` goes, `body` becomes
  // `text` in the same place, `title` goes, and `views` turns from int to number. The field added
  // to `ghosts` makes no table, as none of that name exists. A step below the marker has no
  // effect, so `drafts` is still there in the first case; the fields of a table being made are the
  // exception, and `up` is listed.
  const std::vector<Case> cases = {
      {"the earlier files' tables and the models' only",
       u"  // here\n  DropTable(name: 'drafts')\n",
       true,
       {"comments: id int text string", "drafts: id int",
        "posts: id int title string body string views int", "tags: id int name string"}},
      {"each step before the point",
       u"  DropTable(name: 'drafts')\n  RenameTable(from: 'comments', to: 'notes')\n"
       u"  RenameField(table: 'posts', from: 'body', to: 'text')\n"
       u"  ChangeField(table: 'posts', name: 'views', type: float)\n"
       u"  DropField(table: 'posts', name: 'title')\n"
       u"  AddField(table: 'ghosts', name: 'x', type: string)\n  // here\n",
       true,
       {"notes: id int text string", "posts: id int text string views number",
        "tags: id int name string"}},
      {"inside a table being made, all its fields",
       u"  CreateTable(name: 'votes') {\n    Field(name: 'id', type: int)\n    // here\n"
       u"    Field(name: 'up', type: bool)\n  }\n",
       true,
       {"comments: id int text string", "drafts: id int",
        "posts: id int title string body string views int", "tags: id int name string",
        "votes: id int up bool"}},
      {"inside Down, after the steps above it",
       u"  DropTable(name: 'drafts')\n  Down {\n    DropTable(name: 'comments')\n"
       u"    // here\n  }\n",
       true,
       {"posts: id int title string body string views int", "tags: id int name string"}},
      {"raw SQL before the point",
       u"  Sql(up: 'DROP TABLE posts')\n  // here\n",
       false,
       {"comments: id int text string", "drafts: id int",
        "posts: id int title string body string views int", "tags: id int name string"}},
  };
  for (const Case& c : cases) {
    // Starts as true, so the false expected for raw SQL has to come from Known.
    bool complete = true;
    EXPECT_EQ(KnownAt(u"import Wendril.Data\n\nMigration {\n" + c.Steps + u"}\n", path, complete),
              c.Expected)
        << c.Name;
    EXPECT_EQ(complete, c.Complete) << c.Name;
  }
}

TEST_F(DataTablesTest, ATablesQueryHoldsItsRows) {
  const std::u16string text = Padded(u"import Wendril.Data\necho 1\n");
  auto analysis = Analyzer::Analyze(text, u"/project/main.wendril", &files_, nullptr);
  // The expressions are inferred as if they stood at `echo 1`, below the import, so one analysis
  // serves the whole table of cases.
  const auto offset = static_cast<int32_t>(text.find(u"echo 1"));
  struct Case {
    std::u16string Expression;
    std::string Query;
    std::string Row;
  };
  // The row of `posts` joins the fields of two migrations, and both `integer` and `int` display as
  // number. A table that nothing makes still gives a query, but its rows are a plain map.
  const std::vector<Case> cases = {
      {u"@db('posts')", "query of posts",
       "{ id: number, title: string, body: string, views: number }"},
      {u"@db('nothing')", "query of nothing", "map"},
      {u"@db()", "database", ""},
  };
  for (const Case& c : cases) {
    TypeShape* shape = InferAt(*analysis, c.Expression, offset);
    EXPECT_EQ(N(shape->Display(0)), c.Query) << N(c.Expression);
    // `Instance` holds the shape of a row. The database itself has none, so the null pointer is
    // turned into the empty text that its case expects.
    EXPECT_EQ(shape->Instance ? N(shape->Instance->Display(0)) : "", c.Row) << N(c.Expression);
  }
}

}  // namespace
}  // namespace Wendril::Language::Testing
