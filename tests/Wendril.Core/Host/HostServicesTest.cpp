/*
 * Checks the disk file system against real files and then the switch that swaps it, and the clock,
 * for fakes. The disk tests each get a folder of their own from the fixture and speak to the disk
 * in UTF-16 paths, while the checks on the raw content go through the standard streams. The last
 * test installs fakes in HostServices, reads through its static accessors and puts the defaults
 * back before the fakes go out of scope.
 */
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "Support/FakeClock.h"
#include "Support/FakeFileSystem.h"
#include "Wendril.Core/Host/DiskFileSystem.h"
#include "Wendril.Core/Host/HostServices.h"
#include "Wendril.Core/Host/IClock.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

namespace Utf8 = Syntax::Utf8;

// A fresh folder under the system's temporary folder, removed afterwards.
class DiskFileSystemTest : public ::testing::Test {
 protected:
  // The process id and the test name keep parallel runs out of each other's folders. Removing the
  // folder first clears what an aborted run with the same id may have left.
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("wendril-host-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "sub");
    // The name and the text both hold \xC3\xA9, the two UTF-8 bytes of one character, so a reader
    // that took bytes for characters would return six instead of five.
    std::ofstream(root_ / "caf\xC3\xA9.txt", std::ios::binary) << "h\xC3\xA9llo";
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::u16string Path(const std::string& name) const {
    return Utf8::Decode((root_ / name).string());
  }

  std::filesystem::path root_;
  DiskFileSystem disk_;
};

TEST_F(DiskFileSystemTest, ReadsUtf8PathsAndTexts) {
  EXPECT_TRUE(disk_.FileExists(Path("caf\xC3\xA9.txt")));
  EXPECT_FALSE(disk_.FileExists(Path("sub")));
  EXPECT_TRUE(disk_.DirectoryExists(Path("sub")));
  EXPECT_FALSE(disk_.DirectoryExists(Path("caf\xC3\xA9.txt")));
  EXPECT_EQ(disk_.ReadText(Path("caf\xC3\xA9.txt")), u"h\u00E9llo");
  EXPECT_TRUE(disk_.WriteTime(Path("caf\xC3\xA9.txt")).has_value());
  // A missing file has no write time; that is an empty result here, not an exception as with
  // ReadText.
  EXPECT_FALSE(disk_.WriteTime(Path("gone.txt")).has_value());
}

TEST_F(DiskFileSystemTest, WritesUtf8WithoutAMarkAndMakesFolders) {
  // Neither new nor deeper exists yet, so the write has to create both folders.
  const std::u16string file = Path("new/deeper/caf\xC3\xA9.csv");
  disk_.WriteText(file, u"a,\u00e9\n");
  // Read back as raw bytes and not through disk_, which could drop a byte order mark unseen. The
  // five bytes expected leave no room for one.
  std::ifstream in(root_ / "new" / "deeper" / "caf\xC3\xA9.csv", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "a,\xC3\xA9\n");
  disk_.WriteText(file, u"b");
  EXPECT_EQ(Utf8::Encode(disk_.ReadText(file)), "b") << "a second write replaces the file";
  EXPECT_THROW(disk_.WriteText(Path("sub"), u"x"), std::runtime_error) << "a folder is no file";
}

TEST_F(DiskFileSystemTest, ListsFilesAndFoldersApart) {
  // The root holds one file and one folder, and each call must return only its own kind, as a full
  // path.
  EXPECT_EQ(disk_.ListFiles(Utf8::Decode(root_.string())),
            std::vector<std::u16string>{Path("caf\xC3\xA9.txt")});
  EXPECT_EQ(disk_.ListDirectories(Utf8::Decode(root_.string())),
            std::vector<std::u16string>{Path("sub")});
}

TEST_F(DiskFileSystemTest, FailuresSayWhat) {
  try {
    disk_.ReadText(Path("gone.txt"));
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    // The second half of the message is the system's own text for a missing file.
    EXPECT_STREQ(e.what(), "Could not open the file: No such file or directory");
  }
  EXPECT_THROW(disk_.ListFiles(Path("gone")), std::runtime_error);
}

// What a test installs is what every reader gets, until it puts the defaults
// back.
TEST(HostServicesTest, InstalledFakesReplaceTheDiskAndTheClock) {
  Testing::FakeFileSystem files;
  files.AddFile(u"/p/wendril.json", u"{}", 7);
  Testing::FakeClock clock;
  clock.SetUnixNanoseconds(1'000);
  // The fakes are handed over by address and live on this test's stack, so they must be
  // uninstalled before it returns.
  HostServices::Install(&files, &clock);
  EXPECT_TRUE(HostServices::Files().FileExists(u"/p/wendril.json"));
  EXPECT_TRUE(HostServices::Files().DirectoryExists(u"/p"));
  EXPECT_EQ(HostServices::Files().WriteTime(u"/p/wendril.json"), 7);
  EXPECT_EQ(HostServices::Clock().UnixNanoseconds(), 1'000);
  // Advancing after the installation still shows through HostServices, because it reads this very
  // object.
  clock.Advance(5);
  EXPECT_EQ(HostServices::Clock().SteadyNanoseconds(), 5);

  // Null for either one brings back the default.
  HostServices::Install(nullptr, nullptr);
  EXPECT_NE(&HostServices::Files(), &files);
  EXPECT_FALSE(HostServices::Files().FileExists(u"/p/wendril.json"));
  EXPECT_GT(HostServices::Clock().UnixNanoseconds(), 1'000);
}

}  // namespace
}  // namespace Wendril::Core
