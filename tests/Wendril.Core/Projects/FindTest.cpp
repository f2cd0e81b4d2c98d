/*
 * Looks up the project file that governs a path, then reads settings through it. The fixture
 * builds a real folder tree under the temporary folder, while the ownership test swaps in a fake
 * file system so that it needs no root rights. In both, the lookup climbs from the given path
 * towards the root, and the owner of the file it meets decides whether that file counts.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "ProjectTestSupport.h"
#include "Support/FakeFileSystem.h"
#include "Wendril.Core/Host/HostServices.h"

namespace Wendril::Core::Testing {
namespace {

namespace fs = std::filesystem;

// The process id in the folder name keeps test processes running side by side out of each other's
// trees. SetUp and TearDown run around each test, so a file planted by one test is gone before the
// next.
class FindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("wendril-find-" + std::to_string(getpid()));
    fs::create_directories(root_ / "proj" / "pages" / "deep");
    fs::create_directories(root_ / "loose");
    std::ofstream(root_ / "proj" / "wendril.json") << "{}";
  }
  void TearDown() override { fs::remove_all(root_); }
  std::u16string Path(const std::string& relative) const { return U((root_ / relative).string()); }
  fs::path root_;
};

TEST_F(FindTest, WalksUpFromAScriptOrFolder) {
  std::u16string file = Path("proj/wendril.json");
  EXPECT_EQ(ProjectConfig::Find(Path("proj/pages/deep/page.wendril")), file);
  EXPECT_EQ(ProjectConfig::Find(Path("proj/pages/deep")), file);
  EXPECT_EQ(ProjectConfig::Find(Path("proj")), file);
  // Holds as long as no folder above the temporary one supplies a wendril.json that counts.
  EXPECT_EQ(ProjectConfig::Find(Path("loose")), std::nullopt);
  EXPECT_EQ(ProjectConfig::Find(u""), std::nullopt);
  // The explicit length keeps the embedded null; without it the text would end after the first
  // letter.
  EXPECT_EQ(ProjectConfig::Find(std::u16string(u"a\0b", 3)), std::nullopt);
}

TEST_F(FindTest, SkipsAProjectFileOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  // A wendril.json planted in a shared parent folder by someone else.
  fs::path planted = root_ / "wendril.json";
  std::ofstream(planted) << "{}";
  ASSERT_EQ(chown(planted.c_str(), 65534, 65534), 0);
  std::u16string warning;
  EXPECT_EQ(ProjectConfig::Find(Path("loose"), &warning), std::nullopt);
  EXPECT_EQ(N(warning), planted.string() +
                            ": skipped, because the file belongs to another user; only a "
                            "wendril.json of your own, or of root, configures a project.");
  // The project's own file below it is still found first.
  EXPECT_EQ(ProjectConfig::Find(Path("proj/pages")), Path("proj/wendril.json"));
}

// The same walk through the installed file system, so the ownership rule is
// checked without root: a planted file stops the walk, root's counts.
TEST(FindInFiles, OwnershipDecidesWhichProjectFileCounts) {
  Wendril::Testing::FakeFileSystem files;
  files.AddFile(u"/shared/wendril.json", u"{}");
  files.SetOwner(u"/shared/wendril.json", 65534);
  files.AddFile(u"/shared/mine/wendril.json", u"{}");
  files.AddFolder(u"/shared/loose");
  files.AddFile(u"/srv/wendril.json", u"{}");
  files.SetOwner(u"/srv/wendril.json", 0);
  files.AddFolder(u"/srv/app");
  // The fake is a local object, so it has to be uninstalled at the end of the test, before it is
  // destroyed.
  HostServices::Install(&files, nullptr);
  std::u16string warning;
  EXPECT_EQ(ProjectConfig::Find(u"/shared/loose/a.wendril", &warning), std::nullopt);
  EXPECT_EQ(N(warning),
            "/shared/wendril.json: skipped, because the file belongs to another "
            "user; only a wendril.json of your own, or of root, configures a project.");
  // The nearer file is met first, so the walk does not get as far as the foreign one in /shared.
  EXPECT_EQ(ProjectConfig::Find(u"/shared/mine/page.wendril"), u"/shared/mine/wendril.json");
  EXPECT_EQ(ProjectConfig::Find(u"/srv/app"), u"/srv/wendril.json");
  HostServices::Install(nullptr, nullptr);
}

TEST_F(FindTest, ReadsStandardFilesFromDisk) {
  fs::create_directories(root_ / "proj" / "std");
  std::ofstream(root_ / "proj" / "std" / "wendril-standard.json")
      << "{\"extends\": \"wendril:recommended\", \"lint\": {\"rules\": {\"WD3*\": \"off\"}}}";
  ProjectConfig config =
      ProjectConfig::Parse(u"{\"standard\": \"./std\"}", Path("proj/wendril.json"));
  // WD3003 falls under the WD3* rule of the standard on disk; WD6001 does not and keeps its
  // warning level.
  EXPECT_EQ(config.SeverityFor(u"WD3003"), u"off");
  EXPECT_EQ(config.SeverityFor(u"WD6001"), u"warning");
  EXPECT_EQ(config.AppliedStandards.back().Label, u"std/wendril-standard.json");
}

TEST_F(FindTest, LoadReadsTheFileFromDisk) {
  // The first three bytes are a UTF-8 byte order mark, which the reader has to skip before the
  // JSON starts.
  std::ofstream(root_ / "proj" / "wendril.json") << "\xEF\xBB\xBF{\"name\": \"caf\xC3\xA9\"}";
  ProjectConfig config = ProjectConfig::Load(Path("proj/wendril.json"));
  EXPECT_EQ(config.Name, u"caf\u00E9");
  EXPECT_EQ(config.Root, Path("proj"));
  // Find answers a missing project with nullopt, but Load was told which file to read and throws.
  EXPECT_THROW(ProjectConfig::Load(Path("loose/wendril.json")), std::runtime_error);
}

}  // namespace
}  // namespace Wendril::Core::Testing
