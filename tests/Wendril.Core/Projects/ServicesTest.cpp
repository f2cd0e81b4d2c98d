/*
 * Checks how reading a project's settings uses the installed ProjectServices: which package names
 * bring warnings, a refusal or a canonical spelling, and where the per-user folder comes from. The
 * fixture installs a fake registry around each of its tests. The ProjectServicesBase tests do
 * without the fixture and ask ProjectServices::Current() directly, first with no native duration
 * type and then with one registered through NativeHooks.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ProjectTestSupport.h"
#include "Wendril.Core/Projects/ProjectServices.h"
#include "Wendril.Core/Runtime/Values/NativeHooks.h"

namespace Wendril::Core::Testing {
namespace {

using ::testing::ElementsAre;

// A package registry of four packages and a per-user folder, as the later
// subsystems install them at start-up.
class FakeServices : public ProjectServices {
 public:
  const std::vector<std::u16string>* PackageNames() const override { return &names_; }
  std::optional<std::u16string> AppFolder(std::u16string_view app,
                                          std::u16string_view kind) const override {
    return u"/home/me/.config/" + std::u16string(app) + u"/" + std::u16string(kind);
  }

 private:
  std::vector<std::u16string> names_{u"Wendril.Core", u"Wendril.IO", u"Wendril.Terminal",
                                     u"Wendril.Test"};
};

class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { ProjectServices::Install(&services_); }
  // services_ dies with the fixture, so the pointer is taken back first; the ProjectServicesBase
  // tests also rely on no fake being installed.
  void TearDown() override { ProjectServices::Install(nullptr); }
  FakeServices services_;
};

TEST_F(ServicesTest, UnknownPackagesAreWarningsAndErrors) {
  ProjectConfig config = Read("{\"packages\": [\"Wendril.IO\", \"Wendril.Nope\"]}");
  // The registry also holds Wendril.Core, but the list of choices in the message leaves it out.
  std::string text =
      "packages: there is no package 'Wendril.Nope'. Packages: Wendril.IO, Wendril.Terminal, "
      "Wendril.Test.";
  EXPECT_THAT(Narrow(config.Warnings), ElementsAre(text));
  EXPECT_THAT(Narrow(config.Errors), ElementsAre(text));
  // The unknown name is reported yet stays in the list beside Wendril.IO.
  EXPECT_EQ(config.Packages.size(), 2u);
}

TEST_F(ServicesTest, TestPackagesTakeTheShortName) {
  ProjectConfig config = Read("{\"test\": {\"packages\": [\" Terminal \", \"Charts\"]}}");
  EXPECT_THAT(Narrow(config.Warnings), ElementsAre("test.packages: there is no package 'Charts'."));
  // " Terminal " passes as Wendril.Terminal, but the stored names keep their spaces and short
  // form.
  EXPECT_EQ(config.Test.Packages, (std::vector<std::u16string>{u" Terminal ", u"Charts"}));
}

TEST_F(ServicesTest, LibraryPackagesAreCanonicalAndOnce) {
  ProjectConfig config = Read(
      "{\"name\": \"charts\", \"packages\": [\"wendril.io\", \"IO\"], \"library\": {\"version\": "
      "\"1.0.0\"}}");
  // Both spellings resolve to the registry's Wendril.IO, so the second one is dropped as a
  // duplicate.
  EXPECT_EQ(config.Library->Packages, std::vector<std::u16string>{u"Wendril.IO"});
  // In a library an unknown package stops the read instead of adding a warning.
  EXPECT_EQ(Refusal("{\"name\": \"charts\", \"packages\": [\"Graphs\"], \"library\": {\"version\": "
                    "\"1.0.0\"}}"),
            "/proj/wendril.json: Unknown runtime package 'Graphs' in library 'charts'.");
}

TEST_F(ServicesTest, UserConfigFolderComesFromTheAppFolders) {
  ProjectConfig config = Read("{\"name\": \"shop\", \"app\": {\"user_config\": true}}");
  EXPECT_EQ(config.ConfigOptions(std::nullopt).UserConfigFolder, u"/home/me/.config/shop/config");
}

TEST(ProjectServicesBase, DurationTextWithoutTheNativeType) {
  const ProjectServices& base = ProjectServices::Current();
  EXPECT_EQ(base.TrySeconds(u"90"), 90.0);
  // 3600 + 1800 seconds; the ISO form below is 86400 + 7200. Months are refused in both notations,
  // as is a unit with no number.
  EXPECT_EQ(base.TrySeconds(u"1h 30m"), 5400.0);
  EXPECT_EQ(base.TrySeconds(u"P1DT2H"), 93600.0);
  EXPECT_EQ(base.TrySeconds(u"1mo"), std::nullopt);
  EXPECT_EQ(base.TrySeconds(u"P1M"), std::nullopt);
  EXPECT_EQ(base.TrySeconds(u"m"), std::nullopt);
  // Trims and fixes the case of the prefix only: "io" does not become "IO" here.
  EXPECT_EQ(ProjectServices::NormalisePackage(u" wendril.io "), u"Wendril.io");
  EXPECT_TRUE(base.IsKnownPackage(u"Anything"));
}

}  // namespace
}  // namespace Wendril::Core::Testing

namespace Wendril::Core::Testing {
namespace {

// A native `duration` type that reads only "1 fortnight", so the test shows
// whose reading is used.
class Fortnight : public INativeType {
 public:
  std::u16string Name() const override { return u"duration"; }
  // Turns every text down and sets neither result nor problem.
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override {
    return false;
  }
  bool TakesNumbers() const override { return false; }
};

TEST(ProjectServicesBase, ARegisteredDurationTypeDecides) {
  // Static, so the lambda below can return its address without capturing it.
  static const Fortnight type;
  NativeHooks hooks;
  hooks.FindType = [](std::u16string_view name) -> const INativeType* {
    return name == u"duration" ? &type : nullptr;
  };
  NativeHooks::Install(&hooks);
  // Without the type these texts give 900 and 90 seconds, so nullopt shows there is no fallback to
  // the built-in reading.
  EXPECT_EQ(ProjectServices::Current().TrySeconds(u"15m"), std::nullopt);
  EXPECT_EQ(ProjectServices::Current().TrySeconds(u"90"), std::nullopt);
  // hooks is a local, so it has to be uninstalled before the test returns; the built-in reading
  // then comes back.
  NativeHooks::Install(nullptr);
  EXPECT_EQ(ProjectServices::Current().TrySeconds(u"15m"), 900.0);
}

}  // namespace
}  // namespace Wendril::Core::Testing
