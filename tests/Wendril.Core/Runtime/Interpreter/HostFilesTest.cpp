/*
 * Checks where a host lets a script's paths lead, which errors refuse the others, and that a CSV
 * save lands where those paths say. Each test installs a fake file system through HostServices,
 * builds a text host on it and compares either the resulting path or file, or the error reduced to
 * one line of text. The installed pointer refers to a local object and is shared by whatever uses
 * HostServices, so it is set before the host does any work and reset to null at the end.
 */
#include <string>

#include <gtest/gtest.h>

#include "Support/FakeFileSystem.h"
#include "Wendril.Core/Host/HostServices.h"
#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;

// Turns the outcome of the work into one comparable string: type and message of a
// WendrilException, or `no error`. Any other exception passes through and fails the test.
std::string Failure(const std::function<void()>& work) {
  try {
    work();
  } catch (const WendrilException& error) {
    return Encode(error.Type() + u": " + error.Message());
  }
  return "no error";
}

// Where a script's path leads, with and without an allowed root.
TEST(HostPaths, ResolvePathFollowsTheRoot) {
  struct Case {
    const char* name;
    const char16_t* root;
    const char16_t* path;
    const char16_t* folder;
    const char* expected;
  };
  // With a root, a path starting with a slash is placed under the root, not under the script's
  // folder: `/etc/hosts` gives `/srv/site/etc/hosts`. Without a folder, `.` gives the root and not
  // the working folder. The site2 case guards against comparing bare prefixes, since
  // `/srv/site2/x` also begins with `/srv/site`.
  const Case cases[] = {
      {"relative to the folder", nullptr, u"out/a.csv", u"/proj/app", "/proj/app/out/a.csv"},
      {"up from the folder", nullptr, u"../a.csv", u"/proj/app", "/proj/a.csv"},
      {"absolute", nullptr, u"/tmp/a.csv", u"/proj/app", "/tmp/a.csv"},
      {"working folder", nullptr, u"a.csv", nullptr, "/work-folder/a.csv"},
      {"rooted under the root", u"/srv/site", u"/etc/hosts", u"/srv/site/app",
       "/srv/site/etc/hosts"},
      {"the root itself", u"/srv/site", u".", nullptr, "/srv/site"},
      {"out of the root", u"/srv/site", u"../x", nullptr,
       "Permission: '../x' is outside the site folder."},
      {"a sibling with the root's name", u"/srv/site", u"../site2/x", nullptr,
       "Permission: '../site2/x' is outside the site folder."},
      {"blank", nullptr, u"  ", u"/proj", "Argument: The path is empty."},
  };
  Testing::FakeFileSystem files;
  HostServices::Install(&files, nullptr);
  for (const Case& c : cases) {
    auto host = WendrilHost::Text();
    host->SetWorkingFolder(u"/work-folder");
    if (c.root) {
      host->AllowedRoot = std::u16string(c.root);
      // This name ends up in the refusal, as in `outside the site folder`; the next test leaves it
      // unset and gets `the allowed folder`.
      host->AllowedRootName = u"the site folder";
    }
    std::optional<std::u16string> folder;
    if (c.folder) folder = std::u16string(c.folder);
    std::string got;
    const std::string failure = Failure([&] { got = Encode(host->ResolvePath(c.path, folder)); });
    // When resolving throws, the assignment inside the lambda never happens and `got` stays empty,
    // so the failure text is compared instead.
    EXPECT_EQ(failure == "no error" ? got : failure, c.expected) << c.name;
  }
  HostServices::Install(nullptr, nullptr);
}

TEST(HostPaths, LinksOutOfTheRootAndReadOnlyHostsAreRefused) {
  Testing::FakeFileSystem files;
  files.AddFolder(u"/srv/site");
  files.AddFolder(u"/srv/site/data");
  files.AddFolder(u"/elsewhere");
  // By its text `data/x.csv` stays inside the root; only following the link shows that it leads to
  // `/elsewhere`. The file itself is never added, so the refusal can't depend on its existing.
  files.AddLink(u"/srv/site/data", u"/elsewhere");
  HostServices::Install(&files, nullptr);
  auto host = WendrilHost::Text();
  host->AllowedRoot = u"/srv/site";
  EXPECT_EQ(Failure([&] { host->ResolvePath(u"data/x.csv", std::nullopt); }),
            "Permission: 'data/x.csv' is a link to somewhere outside the allowed folder.");
  // The argument describes the action and becomes the start of the message once writing is turned
  // off below.
  EXPECT_EQ(Failure([&] { host->CheckWrite(u"Saving fenced source"); }), "no error");
  host->CanWrite = false;
  EXPECT_EQ(Failure([&] { host->CheckWrite(u"Saving fenced source"); }),
            "Permission: Saving fenced source can't change files here: files are read-only.");
  HostServices::Install(nullptr, nullptr);
}

// csv->save() writes next to the calling script through the file layer.
TEST(HostPaths, CsvSaveWritesThroughTheFileLayer) {
  Syntax::ScriptConverter::Install();
  PackageRegistry::InstallFactories(&CorePackage::Factories());
  struct Case {
    const char* name;
    const char16_t* call;
    const char16_t* file;
    const char* error;
  };
  // Names are relative to the folder of the script, `/proj/app`. A name without an extension gets
  // .csv, so `prices` becomes `prices.csv`, and folders that don't exist yet, such as `data/2024`,
  // don't stop the save.
  const Case cases[] = {
      {"adds the extension", u"$c->save('prices')", u"/proj/app/prices.csv", nullptr},
      {"keeps an extension", u"$c->save('out.txt')", u"/proj/app/out.txt", nullptr},
      {"makes folders", u"$c->save('data/2024/p')", u"/proj/app/data/2024/p.csv", nullptr},
      {"blank name", u"$c->save(' ')", nullptr, "Argument: Give the file a name to save it."},
      {"folder only", u"$c->save('data/')", nullptr,
       "Argument: Give the file a name inside the folder."},
  };
  for (const Case& c : cases) {
    // A new file system for each case keeps a file saved by an earlier case from satisfying the
    // check below.
    Testing::FakeFileSystem files;
    HostServices::Install(&files, nullptr);
    auto host = WendrilHost::Text();
    Interpreter interpreter(host);
    // The line break is written as a character reference because XML turns a literal one inside an
    // attribute into a space, which would join the two CSV rows.
    const std::u16string script =
        u"<wendril>\n<let name=\"c\" type=\"csv\" value=\"'fruit,price&#10;apple,3'\" />\n<do>" +
        std::u16string(c.call) + u"</do>\n</wendril>\n";
    const std::string failure =
        Failure([&] { interpreter.Run(interpreter.LoadText(script, u"/proj/app/main.wd.xml")); });
    if (c.error) {
      EXPECT_EQ(failure, c.error) << c.name;
    } else {
      EXPECT_EQ(failure, "no error") << c.name;
      ASSERT_TRUE(files.FileExists(c.file)) << c.name;
      EXPECT_EQ(Encode(files.ReadText(c.file)), "fruit,price\napple,3") << c.name;
    }
    HostServices::Install(nullptr, nullptr);
  }
}

}  // namespace
}  // namespace Wendril::Core
