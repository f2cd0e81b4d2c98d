// Building a database straight from the models of a project that has no migration files.
#include <algorithm>

#include <gtest/gtest.h>

#include "ProjectFolder.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/Database.h"
#include "Wendril.Data/Migrations/Migrator.h"

namespace Wendril::Data {
namespace {

// Builds SQLite files inside project folders and checks where Migrator::Build takes the tables
// from: migration files when there are some, and the models otherwise. Each test writes its
// scripts first, makes a Migrator with a host from HostFor and then looks at the database or at
// the error. The last test builds nothing and checks which scripts count as holding models.
constexpr const char* kModels = R"(import Wendril.Data

model Author {
  name: string
  posts: Post[]
}

model Post {
  title: string
  author: Author
  tags: Tag[]
}

model Tag {
  name: string
  posts: Post[]
}
)";

// The database file lies in the project's own folder, so tests with different folders don't share
// tables.
std::shared_ptr<Core::WendrilHost> HostFor(const Fixtures::ProjectFolder& project) {
  auto host = Core::WendrilHost::Text();
  host->EnvironmentOverrides =
      std::vector<std::pair<std::u16string, std::optional<std::u16string>>>{
          {u"DATABASE_URL", u"sqlite:" + project.Path("app.sqlite")}};
  return host;
}

// Works on its own copy, and spares the tests from relying on the order in which the database
// lists its tables.
std::vector<std::u16string> Sorted(std::vector<std::u16string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(MigratorBuildTest, TablesComeFromTheModelsAndNothingIsRecorded) {
  Fixtures::ProjectFolder project("wendril-build-models");
  project.Write("models/blog.wendril", kModels);
  Migrator migrator(project.Path(), HostFor(project), std::nullopt);
  migrator.Build();
  const std::vector<std::u16string> tables = Sorted(migrator.Db().Tables(nullptr));
  // post_tag comes from the two lists that face each other, Post.tags and Tag.posts. The list
  // Author.posts adds no table, since Post already has an author field.
  EXPECT_EQ(tables, (std::vector<std::u16string>{u"authors", u"post_tag", u"posts", u"tags"}));
  // wendril_migrations is neither made nor written.
  EXPECT_TRUE(migrator.Applied().empty());
}

TEST(MigratorBuildTest, MigrationFilesWinOverTheModels) {
  Fixtures::ProjectFolder project("wendril-build-migrations");
  project.Write("models/blog.wendril", kModels);
  project.Write("database/migrations/2026_01_01_000000_notes.wendril", R"(import Wendril.Data

Migration {
  CreateTable(name: 'notes') {
    Field(name: 'id', type: int, key, auto)
  }
}
)");
  Migrator migrator(project.Path(), HostFor(project), std::nullopt);
  migrator.Build();
  // None of the models' tables appear, although the models are there. Unlike a build from models,
  // this one makes the wendril_migrations table and records the file.
  EXPECT_EQ(Sorted(migrator.Db().Tables(nullptr)),
            (std::vector<std::u16string>{u"notes", u"wendril_migrations"}));
  ASSERT_EQ(migrator.Applied().size(), 1u);
}

TEST(MigratorBuildTest, AMigrationFileUsesTheDatabaseOnlyInsideRun) {
  Fixtures::ProjectFolder project("wendril-build-reading");
  project.Write("database/migrations/2026_01_01_000000_notes.wendril", R"x(import Wendril.Data

Migration {
  @sql('SELECT 1')
  CreateTable(name: 'notes') {
    Field(name: 'id', type: int, key, auto)
  }
}
)x");
  auto host = HostFor(project);
  Migrator migrator(project.Path(), host, std::nullopt);
  // The @sql stands directly in the Migration block and not in a Run step, so Build has to throw
  // while it reads the file.
  try {
    migrator.Build();
    ADD_FAILURE() << "the file's own @sql ran";
  } catch (const Core::WendrilException& error) {
    EXPECT_EQ(error.Type(), u"Migration") << Syntax::Utf8::Encode(error.Message());
    EXPECT_NE(error.Message().find(u"A migration uses the database inside Run { }."),
              std::u16string::npos)
        << Syntax::Utf8::Encode(error.Message());
  }
  // The refusal lasts only while the file is read.
  EXPECT_EQ(host->Item(u"Wendril.Data.Migration"), nullptr);
  // The same host can use the database again after the failed build.
  EXPECT_NO_THROW(migrator.Db().Tables(nullptr));
}

TEST(MigratorBuildTest, ComponentScriptsCountWhenTheyNestAModel) {
  Fixtures::ProjectFolder project("wendril-build-components");
  project.Write("models/blog.wendril", kModels);
  // The model lies inside the component type, which is what makes the script count.
  const std::string nested = R"(type Card extends Component {
  model Note {
    text: string
  }
  fn render(page) { }
}
)";
  project.Write("_components/card.wendril", nested);
  project.Write("_components/plain.wendril",
                "type Plain extends Component {\n  fn render(page) { }\n}\n");
  // This one has a model but no component around it, so it tests the nesting and not just the word
  // model.
  project.Write("_components/loose.wendril", "model Loose {\n  text: string\n}\n");
  project.Write("_components/badge.wd.xml",
                "<type name=\"Badge\" extends=\"Component\"><model name=\"Mark\"/></type>\n");
  Migrator migrator(project.Path(), HostFor(project), std::nullopt);
  EXPECT_TRUE(Migrator::HoldsModel(project.Path("_components/card.wendril")));
  // The XML form of a script counts by the same rule: a model element inside the component's type
  // element.
  EXPECT_TRUE(Migrator::HoldsModel(project.Path("_components/badge.wd.xml")));
  EXPECT_FALSE(Migrator::HoldsModel(project.Path("_components/plain.wendril")));
  EXPECT_FALSE(Migrator::HoldsModel(project.Path("_components/loose.wendril")));
  // The comparison includes the order: the script in the models folder first, then the components,
  // with badge before card although card was written first.
  EXPECT_EQ(migrator.ModelScripts(),
            (std::vector<std::u16string>{project.Path("models/blog.wendril"),
                                         project.Path("_components/badge.wd.xml"),
                                         project.Path("_components/card.wendril")}));
}

}  // namespace
}  // namespace Wendril::Data
