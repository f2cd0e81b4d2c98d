// The services table reaches every library it names: what it installs is
// what the libraries below the program read, and an empty table puts each
// library's own behaviour back.
#include <gtest/gtest.h>

#include "Support/FakeClock.h"
#include "Support/FakeFileSystem.h"
#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Values/DateTicks.h"
#include "Wendril/BuiltServices.h"
#include "Wendril/ProcessServices.h"

namespace Wendril {
namespace {

class ProcessServicesTest : public ::testing::Test {
 protected:
  void TearDown() override { ProcessServices{}.Install(); }
};

TEST_F(ProcessServicesTest, FilesAndTheClockComeFromTheTable) {
  Testing::FakeFileSystem files;
  files.AddFile(u"/project/wendril.json", u"{ \"name\": \"shop\" }");
  Testing::FakeClock clock;
  // 2001-09-09T01:46:40Z.
  clock.SetUnixNanoseconds(1'000'000'000'000'000'000);
  ProcessServices table;
  table.Files = &files;
  table.Clock = &clock;
  table.Install();

  EXPECT_TRUE(Core::ProjectConfig::DiskFileExists(u"/project/wendril.json"));
  EXPECT_TRUE(Core::ProjectConfig::DiskFolderExists(u"/project"));
  EXPECT_EQ(Core::ProjectConfig::DiskReadText(u"/project/wendril.json"), u"{ \"name\": \"shop\" }");
  EXPECT_EQ(Core::ProjectConfig::DiskListFiles(u"/project"),
            std::vector<std::u16string>{u"/project/wendril.json"});
  EXPECT_EQ(Core::DateTicks::IsoText(Core::DateTicks::NowUtc()), u"2001-09-09T01:46:40.0000000");
}

TEST_F(ProcessServicesTest, TheBuiltTableFillsWhatThisBuildHas) {
  const ProcessServices table = BuiltServices::Process();
  EXPECT_NE(table.CodeConverter, nullptr);
  EXPECT_NE(table.Project, nullptr);
  EXPECT_NE(table.DerivedFields, nullptr);
  EXPECT_NE(table.DeclaredTypes, nullptr);
  EXPECT_NE(table.RefinedCheck, nullptr);
  EXPECT_NE(table.RefinedNeighbours, nullptr);
  // The host stays the disk and the system clocks.
  EXPECT_EQ(table.Files, nullptr);
  EXPECT_EQ(table.Clock, nullptr);

  table.Install();
  EXPECT_EQ(Syntax::Wording::GetCodeConverter(), table.CodeConverter);
  EXPECT_EQ(Core::DerivedTypes::GetTypeResolver(), table.DeclaredTypes);
  ProcessServices{}.Install();
  EXPECT_EQ(Syntax::Wording::GetCodeConverter(), nullptr);
  EXPECT_EQ(Core::DerivedTypes::GetTypeResolver(), nullptr);
}

}  // namespace
}  // namespace Wendril
