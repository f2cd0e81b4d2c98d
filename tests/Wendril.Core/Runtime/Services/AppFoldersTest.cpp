#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Services/AppFolders.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const WendrilException& e) {
    return Encode(e.Type() + u": " + e.Message());
  }
  return "(no error)";
}

AppFolders::Environment With(std::map<std::u16string, std::u16string> variables) {
  return [variables](std::u16string_view name) -> std::optional<std::u16string> {
    auto found = variables.find(std::u16string(name));
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

TEST(AppFolders, ByPlatform) {
  struct Case {
    const char16_t* app;
    const char16_t* kind;
    const char16_t* platform;
    std::map<std::u16string, std::u16string> env;
    std::string folder;
  } cases[] = {
      {u"Life  Lab", nullptr, u"linux", {{u"XDG_DATA_HOME", u"/x/data"}}, "/x/data/life-lab"},
      {u"Life  Lab", u"data", u"macos", {}, "/home/ann/Library/Application Support/Life  Lab"},
      {u"Notes",
       u"config",
       u"linux",
       {{u"XDG_CONFIG_HOME", u"relative/conf"}},
       "/home/ann/.config/notes"},
      {u"Notes", u"cache", u"linux", {}, "/home/ann/.cache/notes"},
      {u"Notes", u"state", u"linux", {}, "/home/ann/.local/state/notes"},
      {u"Notes", u"logs", u"linux", {{u"XDG_STATE_HOME", u"/s"}}, "/s/notes/logs"},
      {u"Notes",
       u"data",
       u"linux",
       {{u"WENDRIL_STORAGE_ROOT", u"/srv/store"}},
       "/srv/store/Notes/data"},
      {u"Notes",
       u"data",
       u"macos",
       {{u"WENDRIL_STORAGE_ROOT", u"/srv/store"}},
       "/srv/store/Notes/data"},
      {u"Notes",
       u"data",
       u"linux",
       {{u"WENDRIL_STORAGE_ROOT", u"srv"}},
       "/home/ann/.local/share/notes"},
      {u"Notes", u"logs", u"macos", {}, "/home/ann/Library/Logs/Notes"},
      {u"Notes", u"cache", u"macos", {}, "/home/ann/Library/Caches/Notes"},
      {u"Notes", u"logs", u"windows", {{u"LOCALAPPDATA", u"C:\\L"}}, "C:\\L\\Notes\\Logs"},
      {u"Notes", u"config", u"windows", {{u"APPDATA", u"C:\\R"}}, "C:\\R\\Notes"},
      {u"Notes", u"cache", u"windows", {}, "/home/ann\\AppData\\Local\\Notes\\Cache"},
      {u"a/b:c", u" CONFIG ", u"linux", {}, "/home/ann/.config/a-b-c"},
  };
  for (const auto& c : cases) {
    std::optional<std::u16string_view> kind;
    if (c.kind) kind = c.kind;
    EXPECT_EQ(Encode(AppFolders::Folder(c.app, kind, c.platform, With(c.env), u"/home/ann")),
              c.folder)
        << Encode(c.app) << " " << Encode(c.platform);
  }
}

TEST(AppFolders, NamesAndKinds) {
  EXPECT_EQ(AppFolders::CleanName(u"  Notes. "), u"Notes");
  EXPECT_EQ(AppFolders::CleanName(u"a/b:c"), u"a-b-c");
  for (const char16_t* bad : {u"...", u"", u"  "}) {
    EXPECT_EQ(ErrorOf([&] { AppFolders::CleanName(bad); }),
              "Argument: '" + Encode(bad) +
                  "' can't be used as an app name for its folders. Give a name such as 'Notes', "
                  "or set app.name in wendril.json.");
  }
  EXPECT_EQ(AppFolders::CheckKind(std::nullopt), u"data");
  EXPECT_EQ(ErrorOf([] { AppFolders::CheckKind(u"temp"); }),
            "Argument: 'temp' isn't a kind of app folder. Use one of: config, data, cache, state, "
            "logs.");
  EXPECT_EQ(AppFolders::AppNameFor(std::nullopt, u"/a/report.wendril"), u"report");
  EXPECT_EQ(AppFolders::AppNameFor(std::nullopt, u"/a/notes.test.wd.xml"), u"notes");
  EXPECT_EQ(AppFolders::AppNameFor(std::nullopt, u"/a/.hidden"), u".hidden");
  EXPECT_EQ(AppFolders::AppNameFor(std::nullopt, std::nullopt), u"wendril");
  EXPECT_EQ(AppFolders::AppNameFor(u" Shop ", u"/a/x.wendril"), u"Shop");
}

TEST(AppFolders, ProjectDataPath) {
  auto none = With({});
  auto rooted = With({{u"WENDRIL_PROJECT_DATA_ROOT", u"/data/root"}});
  EXPECT_EQ(AppFolders::ProjectDataPath(u"/proj", u"data/app.sqlite", none),
            u"/proj/data/app.sqlite");
  EXPECT_EQ(AppFolders::ProjectDataPath(u"/proj", u"data/app.sqlite", rooted),
            u"/data/root/data/app.sqlite");
  EXPECT_EQ(AppFolders::ProjectDataPath(u"/proj", u"/abs/./x/../y.db", rooted), u"/abs/y.db");
  EXPECT_EQ(ErrorOf([&] { AppFolders::ProjectDataPath(u"/proj", u"../x.sqlite", rooted); }),
            "Config: The project data path '../x.sqlite' leaves WENDRIL_PROJECT_DATA_ROOT.");
  EXPECT_EQ(
      ErrorOf([&] {
        AppFolders::ProjectDataPath(u"/proj", u"x", With({{u"WENDRIL_PROJECT_DATA_ROOT", u"rel"}}));
      }),
      "Config: WENDRIL_PROJECT_DATA_ROOT needs an absolute folder path.");
}

}  // namespace
}  // namespace Wendril::Core
