// The private database of a sandbox host: its default connection is an empty in-memory
// database of its own, whatever the project configures, kept while the host keeps it open;
// other connections still reach the configured databases.
#include <algorithm>

#include <gtest/gtest.h>

#include "Migrations/ProjectFolder.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/Database.h"

namespace Wendril::Data {
namespace {

class SandboxDatabaseTest : public ::testing::Test {
 protected:
  SandboxDatabaseTest()
      : project_(std::string("wendril-sandbox-") +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    project_.Write("wendril.json", R"({
  "config": {
    "database": {
      "connections": {
        "main": { "url": "sqlite:data/app.sqlite" },
        "reports": { "url": "sqlite:data/reports.sqlite" }
      }
    }
  }
})");
    // The project's own tables: a sandbox never gets them.
    project_.Write("database/migrations/2026_01_01_000000_notes.wendril", R"(import Wendril.Data

Migration {
  CreateTable(name: 'notes') {
    Field(name: 'id', type: int, key, auto)
  }
}
)");
  }

  std::shared_ptr<Core::WendrilHost> Sandbox() const {
    auto host = Core::WendrilHost::Text();
    host->SetWorkingFolder(project_.Path());
    host->Sandbox = true;
    return host;
  }

  // Runs a script from the project folder on the host; its output, or the error's message.
  std::u16string Run(const std::shared_ptr<Core::WendrilHost>& host, std::u16string text) const {
    Core::Interpreter interpreter(host);
    const std::u16string before = host->OutText();
    try {
      Core::Module& module =
          interpreter.LoadText(std::move(text), project_.Path("example.wendril"));
      interpreter.RunModule(module);
    } catch (const Core::WendrilException& error) {
      return host->OutText().substr(before.size()) + u"! " + error.Message();
    }
    return host->OutText().substr(before.size());
  }

  Fixtures::ProjectFolder project_;
};

TEST_F(SandboxDatabaseTest, TheDefaultConnectionIsAnEmptyDatabaseOfTheHost) {
  auto host = Sandbox();
  Database& db = Database::For(host.get(), project_.Path(), std::nullopt);
  EXPECT_EQ(db.ToText(), u"sqlite database 'main' (memory)");
  // "main" by name is the same database; another name reaches the configured one.
  EXPECT_EQ(&Database::For(host.get(), project_.Path(), u"main"), &db);
  EXPECT_EQ(&Database::ForSandbox(*host), &db);
  Database& reports = Database::For(host.get(), project_.Path(), u"reports");
  EXPECT_NE(&reports, &db);
  EXPECT_EQ(reports.Name(), u"reports");
  EXPECT_NE(reports.Settings().File, std::nullopt);
  // Not the shared handle of any configuration: a plain host gets the project's file.
  auto plain = Core::WendrilHost::Text();
  Database& configured = Database::For(plain.get(), project_.Path(), std::nullopt);
  EXPECT_NE(&configured, &db);
  EXPECT_NE(configured.Settings().File, std::nullopt);
  // Each sandbox host has its own.
  auto other = Sandbox();
  EXPECT_NE(&Database::For(other.get(), project_.Path(), std::nullopt), &db);
}

TEST_F(SandboxDatabaseTest, ExamplesMakeTheirOwnTablesAndKeepThemWhileTheHostLives) {
  auto host = Sandbox();
  EXPECT_EQ(Run(host,
                uR"x(import Wendril.Data
echo $db
echo $db->tables()->count()
@sql('CREATE TABLE pets (name TEXT)')
@sql("INSERT INTO pets (name) VALUES ({'Rex'})")
echo @db('pets')->count()
)x"),
            u"sqlite database 'main' (memory)\n0\n1\n");
  // Another run on the same host finds the table; a run on another sandbox host doesn't.
  EXPECT_EQ(Run(host, u"import Wendril.Data\necho @db('pets')->pluck(name)\n"), u"Rex\n");
  EXPECT_EQ(Run(Sandbox(), u"import Wendril.Data\necho $db->tables()->count()\n"), u"0\n");
  // The project's configured databases are left as they were.
  auto plain = Core::WendrilHost::Text();
  const std::vector<std::u16string> configured =
      Database::For(plain.get(), project_.Path(), std::nullopt).Tables(nullptr);
  EXPECT_EQ(std::find(configured.begin(), configured.end(), u"pets"), configured.end());
  // Closing the anchor is the host's cleanup: the database is gone, and a later use starts
  // empty again.
  for (auto& cleanup : host->FileCleanups) cleanup();
  host->FileCleanups.clear();
  EXPECT_EQ(Run(host, u"import Wendril.Data\necho $db->tables()->count()\n"), u"0\n");
}

TEST_F(SandboxDatabaseTest, ASandboxWinsOverTheTestDatabase) {
  auto host = Sandbox();
  host->TestFile = project_.Path("notes.test.wendril");
  Database& db = Database::For(host.get(), project_.Path(), std::nullopt);
  EXPECT_EQ(db.ToText(), u"sqlite database 'main' (memory)");
  // Nothing was built from the migrations.
  EXPECT_TRUE(db.Tables(nullptr).empty());
}

}  // namespace
}  // namespace Wendril::Data
