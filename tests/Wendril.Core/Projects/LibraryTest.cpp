/*
 * Covers the library settings of a project file: the dependencies under libraries, keyed by folder
 * name, and the library key, which either names a package folder or describes the project itself
 * as an installable library. Most of the weight lies on refusals, where one broken setting ends
 * the read with an exact message. The tests after that check how good sections are stored, and
 * that the manifest parser can be called on its own with its own path in the messages.
 */
#include <gtest/gtest.h>

#include "ProjectTestSupport.h"

namespace Wendril::Core::Testing {
namespace {

// Exactly 40 lowercase hexadecimal digits, the one form of commit that is accepted. The refused
// rows below use the same digits in upper case, or 39 of them.
const char* kCommit = "0123456789abcdef0123456789abcdef01234567";

// Names that Windows reserves for devices are refused in any case and also with an extension, so
// NUL.json fails like con. The superscript one in the lpt row counts as a digit. Longer names that
// merely begin like a device, such as con1 and console, pass.
TEST(Libraries, SafePathComponents) {
  struct Case {
    const char16_t* text;
    bool safe;
  } cases[] = {
      {u"con", false},   {u"Com1", false}, {u"lpt\u00B9.txt", false}, {u"name.", false},
      {u"name ", false}, {u".GIT", false}, {u"a:b", false},           {u"a\tb", false},
      {u"", false},      {u"a/b", false},  {u"NUL.json", false},      {u"con1", true},
      {u"my lib", true}, {u"c++", true},   {u"console", true},        {u".hidden", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LibraryDependency::IsSafePathComponent(c.text), c.safe) << N(c.text);
  }
}

// The body is pasted in as raw JSON, so a row that wants a text value has to bring its own quotes.
std::string Entry(const std::string& name, const std::string& body) {
  return "{\"libraries\": {\"" + name + "\": " + body + "}}";
}

TEST(Libraries, BrokenSectionsStopTheRead) {
  // A valid entry, for rows where the folder name is the part at fault; a broken entry could be
  // refused for another reason first.
  std::string ok =
      std::string("{\"source\": \"https://git.example.com/lib\", \"commit\": \"") + kCommit + "\"}";
  struct Case {
    const char* name;
    std::string json;
    std::string message;
  } cases[] = {
      {"two libraries keys", "{\"libraries\": {}, \"libraries\": {}}",
       "Duplicate libraries setting. Put all library dependencies in one object."},
      {"not an object", "{\"libraries\": []}",
       "libraries must be an object keyed by library directory name."},
      {"entry not an object", Entry("ui", "\"x\""),
       "libraries.ui must be an object with source and commit strings."},
      {"extra key", Entry("ui", "{\"source\": \"s\", \"commit\": \"c\", \"branch\": \"main\"}"),
       "Unknown libraries.ui.branch setting. Expected source or commit."},
      {"commit of a number", Entry("ui", "{\"source\": \"s\", \"commit\": 5}"),
       "libraries.ui.commit must be a string."},
      {"key twice", Entry("ui", "{\"source\": \"s\", \"source\": \"t\"}"),
       "Duplicate libraries.ui.source setting."},
      {"dot folder", Entry(".ui", ok),
       "Invalid library directory name '.ui'. Use a single portable folder name that does not "
       "start with a dot."},
      {"blank source",
       Entry("ui", std::string("{\"source\": \" \", \"commit\": \"") + kCommit + "\"}"),
       "libraries.ui.source must be a nonempty string."},
      {"upper-case commit",
       Entry("ui", "{\"source\": \"s\", \"commit\": \"0123456789ABCDEF0123456789ABCDEF01234567\"}"),
       "libraries.ui.commit must be a full 40-character lowercase hexadecimal Git commit."},
      {"short commit",
       Entry("ui", "{\"source\": \"s\", \"commit\": \"0123456789abcdef0123456789abcdef0123456\"}"),
       "libraries.ui.commit must be a full 40-character lowercase hexadecimal Git commit."},
      {"names differing in case", "{\"libraries\": {\"ui\": " + ok + ", \"UI\": " + ok + "}}",
       "Duplicate library directory 'UI'. Every name in libraries must be unique ignoring case."},
      {"library text climbing out", "{\"library\": \"../lib\"}",
       "library must name a relative package folder inside the project."},
      {"library text with a leading slash", "{\"library\": \"/lib\"}",
       "library must name a relative package folder inside the project."},
      {"library text with two slashes", "{\"library\": \"a//b\"}",
       "library must name a relative package folder inside the project."},
      {"library of a number", "{\"library\": 5}",
       "library must contain a version, and an entry unless it is main.wendril or index.wendril."},
      {"library without a name", "{\"library\": {\"version\": \"1.0.0\"}}",
       "name must be a nonempty string for an installable library."},
      {"library with a bad name", "{\"name\": \"-x\", \"library\": {\"version\": \"1.0.0\"}}",
       "A library name must be a portable folder name starting with a letter or digit and using "
       "only letters, digits, dots, hyphens and underscores."},
      {"two-number version", "{\"name\": \"x\", \"library\": {\"version\": \"1.0\"}}",
       "library.version must be a semantic version, such as 1.0.0 or 2.0.0-beta.1."},
      {"leading zero in the pre-release",
       "{\"name\": \"x\", \"library\": {\"version\": \"1.0.0-beta.01\"}}",
       "library.version must be a semantic version, such as 1.0.0 or 2.0.0-beta.1."},
      {"entry climbing out",
       "{\"name\": \"x\", \"library\": {\"version\": \"1.0.0\", \"entry\": \"../a.wendril\"}}",
       "library.entry must be a relative .wendril or .wd.xml path inside the library."},
      {"entry of another kind",
       "{\"name\": \"x\", \"library\": {\"version\": \"1.0.0\", \"entry\": \"a.js\"}}",
       "library.entry must be a relative .wendril or .wd.xml path inside the library."},
      {"packages not a list",
       "{\"name\": \"x\", \"packages\": \"IO\", \"library\": {\"version\": \"1.0.0\"}}",
       "packages must be an array of runtime package names."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows leave out the file path, which starts each refusal, and it is added here.
    EXPECT_EQ(Refusal(c.json), "/proj/wendril.json: " + c.message);
  }
}

TEST(Libraries, GoodSectionsAreRead) {
  std::string ok =
      std::string("{\"source\": \"https://git.example.com/lib\", \"commit\": \"") + kCommit + "\"}";
  ProjectConfig config = Read("{\"libraries\": {\"ui-kit\": " + ok + ", \"Charts\": " + ok + "}}");
  ASSERT_EQ(config.Libraries.size(), 2u);
  // Entries keep the order and spelling of the file; sorted by name, Charts would come first. The
  // lookup below ignores case, which is why two names that differ only in case are refused above.
  EXPECT_EQ(config.Libraries.Entries()[1].first, u"Charts");
  EXPECT_EQ(config.Libraries.Find(u"charts")->Commit, U(kCommit));

  // A text value fills LibraryFolder and leaves Library unset; an object, as in the manifest
  // below, fills Library.
  ProjectConfig folder = Read("{\"library\": \"libraries/tandevo-connect\"}");
  EXPECT_EQ(folder.LibraryFolder, u"libraries/tandevo-connect");
  EXPECT_FALSE(folder.Library.has_value());

  ProjectConfig manifest = Read(
      "{\"name\": \"charts\", \"packages\": [\"Wendril.IO\", \"io\"], \"library\": {\"version\": "
      "\"2.0.0-beta.1\", \"entry\": \"src/Main.WENDRIL\"}}");
  ASSERT_TRUE(manifest.Library.has_value());
  EXPECT_EQ(manifest.Library->Name, u"charts");
  EXPECT_EQ(manifest.Library->Version, u"2.0.0-beta.1");
  // The extension is accepted in any case, and the path is kept as written.
  EXPECT_EQ(manifest.Library->Entry, u"src/Main.WENDRIL");
  // Without a package registry the names are normalised, not looked up.
  EXPECT_EQ(manifest.Library->Packages,
            (std::vector<std::u16string>{u"Wendril.IO", u"Wendril.io"}));
}

TEST(Libraries, ManifestParseCarriesThePathOfJsonFaults) {
  // The message matters here as well as the exception type, so the exception is caught by hand.
  // FAIL marks the test as failed if the parser returns normally.
  try {
    LibraryManifest::Parse(u"{", u"/lib/wendril.json");
    FAIL();
  } catch (const ProjectConfigException& e) {
    EXPECT_EQ(N(e.Message()),
              "/lib/wendril.json (line 1): not valid JSON. Missing a name for object member.");
  }
  // A file with no library key is not an error: both results stay empty, and the caller can tell
  // that nothing was declared.
  auto result = LibraryManifest::Parse(u"{\"name\": \"x\"}", u"/lib/wendril.json");
  EXPECT_FALSE(result.Manifest.has_value());
  EXPECT_FALSE(result.Folder.has_value());
}

}  // namespace
}  // namespace Wendril::Core::Testing
