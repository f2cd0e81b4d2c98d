// Scripts a package ships: every module importing the package sees what they export, a
// project's own copy of a model replaces the package's, and the copy doesn't get it again.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Interpreter/PackageSource.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

namespace fs = std::filesystem;

// Ships one script in each form, so the tests cover exports from both. User and greet come from
// the code form, shout from the XML form.
class ShelfPackage final : public WendrilPackage {
 public:
  ShelfPackage() : WendrilPackage(u"Wendril.Shelf", u"Ships a model and a helper script.") {}

 protected:
  void Register(PackageBuilder& builder) override {
    // The lines end in \r\n on purpose: the script has to load and run although its text isn't in
    // the plain \n form.
    builder.Source(u"models/user.wendril",
                   u"type User {\r\n  name: string\r\n}\r\nfn greet(u) => \"hi {$u.name}\"\r\n",
                   true);
    builder.Source(u"helpers.wd.xml",
                   u"<wendril><fn name=\"shout\" params=\"t\" value=\"$t->upper()\" /></wendril>",
                   false);
  }
};

// Copies the core package's list and adds the shelf to the copy, leaving the core list as it was.
// The static is built on the first call and lives until the process ends, so the address handed to
// InstallFactories stays valid.
const std::vector<PackageRegistry::Entry>& Factories() {
  static const std::vector<PackageRegistry::Entry> entries = [] {
    std::vector<PackageRegistry::Entry> all = CorePackage::Factories();
    all.push_back(
        {u"Wendril.Shelf", [] { return std::unique_ptr<WendrilPackage>(new ShelfPackage()); }});
    return all;
  }();
  return entries;
}

// Runs the script file and gives its output, with the error's message after it when it fails.
std::string RunFile(const fs::path& file) {
  Syntax::ScriptConverter::Install();
  PackageRegistry::InstallFactories(&Factories());
  // A registry of its own for each run, made after the factories are installed, keeps the shelf
  // package out of the shared registry that other tests use.
  PackageRegistry registry;
  auto host = WendrilHost::Text();
  std::string out;
  {
    // The inner block ends the interpreter before the factories are switched back. The registry is
    // declared outside it, so it outlives the interpreter that was given its address.
    Interpreter interpreter(host, &registry);
    try {
      interpreter.Run(interpreter.Load(Syntax::Utf8::Decode(file.string())));
      out = Syntax::Utf8::Encode(host->OutText());
    } catch (const WendrilException& error) {
      // Output made before the failure is kept, and the "error: " mark lets a test tell a failed
      // run from a finished one.
      out = Syntax::Utf8::Encode(host->OutText() + u"error: " + error.Message());
    }
  }
  // Puts the core list back, after a caught script error too, so that later tests in this process
  // don't find Wendril.Shelf.
  PackageRegistry::InstallFactories(&CorePackage::Factories());
  return out;
}

class PackageSources : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time apart. Clearing the folder
    // first removes what an earlier process with the same id may have left.
    root_ = fs::temp_directory_path() / ("wendril-sources-test-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "plain");
    fs::create_directories(root_ / "project" / "models");
  }
  void TearDown() override { fs::remove_all(root_); }
  // The folder must exist already, since ofstream doesn't create one; SetUp makes them. Binary
  // mode writes the line ends as given, and the temporary stream closes at the end of the
  // statement, so the file is complete before RunFile reads it.
  void Write(const fs::path& relative, const std::string& text) {
    std::ofstream(root_ / relative, std::ios::binary) << text;
  }
  fs::path root_;
};

TEST_F(PackageSources, ImportersSeeWhatTheScriptsExport) {
  Write("plain/main.wendril",
        "import Wendril.Shelf\n"
        "echo @greet(User(name: \"ann\"))\n"
        "echo @shout(\"quiet\")\n");
  Write("plain/main.wd.xml",
        "<wendril>\n  <import package=\"Wendril.Shelf\" />\n"
        "  <echo value=\"@greet(User(name: 'bob'))\" />\n"
        "  <echo value=\"@shout('low')\" />\n</wendril>\n");
  EXPECT_EQ(RunFile(root_ / "plain" / "main.wendril"), "hi ann\nQUIET\n");
  EXPECT_EQ(RunFile(root_ / "plain" / "main.wd.xml"), "hi bob\nLOW\n");
  // A script that doesn't import the package sees none of it.
  Write("plain/other.wendril", "echo @shout(\"x\")\n");
  EXPECT_NE(RunFile(root_ / "plain" / "other.wendril").find("error: "), std::string::npos);
}

// The copy imports the package but gets nothing from it, so its @shout raises a Name error, which
// its own try prints. That line comes first because the copy runs while main is importing. greet
// then uses the copy's User with its default role, "admin", while shout still comes from the
// package.
TEST_F(PackageSources, TheProjectsOwnModelReplacesThePackages) {
  Write("project/wendril.json", "{}\n");
  Write("project/models/user.wendril",
        "import Wendril.Shelf\n"
        "type User {\n  name: string\n  role: string = \"admin\"\n}\n"
        "fn greet(u) => \"hello {$u.name}, {$u.role}\"\n"
        "try {\n  echo @shout(\"mine\")\n} catch e {\n  echo \"the copy gets nothing: "
        "{$e.type}\"\n}\n");
  Write("project/main.wendril",
        "import Wendril.Shelf\n"
        "echo @greet(User(name: \"cy\"))\n"
        "echo @shout(\"still\")\n");
  EXPECT_EQ(RunFile(root_ / "project" / "main.wendril"),
            "the copy gets nothing: Name\nhello cy, admin\nSTILL\n");
  // Run directly instead of through main, the copy is treated the same way.
  EXPECT_EQ(RunFile(root_ / "project" / "models" / "user.wendril"),
            "the copy gets nothing: Name\n");
}

TEST_F(PackageSources, ABrokenProjectFileNeverStopsARun) {
  // Neither the project's extension set nor its model files can be read: both are empty.
  Write("project/wendril.json", "{ \"extensions\": [\n");
  // If this copy were picked up, the greeting would be "never"; "hi di" shows that the package's
  // own model was used.
  Write("project/models/user.wendril", "fn greet(u) => \"never\"\n");
  Write("project/main.wendril", "import Wendril.Shelf\necho @greet(User(name: \"di\"))\n");
  EXPECT_EQ(RunFile(root_ / "project" / "main.wendril"), "hi di\n");
}

TEST(PackageSource, PathsAndText) {
  const PackageSource source(u"Wendril.Shelf", u"models/user.wendril", u"a\r\nb\rc\r\n", true);
  // The pair \r\n becomes \n, while a lone \r stays as it is.
  EXPECT_EQ(source.Text, u"a\nb\rc\n");
  EXPECT_EQ(source.Path, PackageSource::Root() + u"/Wendril.Shelf/models/user.wendril");
  EXPECT_TRUE(PackageSource::IsSource(source.Path));
  EXPECT_FALSE(PackageSource::IsSource(PackageSource::Root()));
  // This path begins with the root's text but lies beside the root, so matching the bare prefix
  // isn't enough.
  EXPECT_FALSE(PackageSource::IsSource(PackageSource::Root() + u"-other/x.wendril"));
  EXPECT_FALSE(PackageSource::IsSource(std::nullopt));
  const std::vector<std::u16string> models = {u"/p/models/user.test.wendril",
                                              u"/p/models/user.wd.xml"};
  // The test file is passed over although it comes first in the list, and the XML form counts as a
  // copy of a code-form model: the name has to match, not the extension.
  EXPECT_EQ(source.ProjectCopy(models), std::optional<std::u16string>(u"/p/models/user.wd.xml"));
  const PackageSource helper(u"Wendril.Shelf", u"user.wendril", u"", false);
  EXPECT_EQ(helper.ProjectCopy(models), std::nullopt);
}

}  // namespace
}  // namespace Wendril::Core
