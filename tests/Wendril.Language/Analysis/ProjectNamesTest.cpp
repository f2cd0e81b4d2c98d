// Names a call takes from the project's files, offered for completion in both
// forms: the variables the project's .env files set, for @env, at the call's
// empty brackets (quoted) or at its name text; and ViewInputs' listing of
// the views folder and its test of a view name.
#include <string>
#include <vector>

#include "AnalysisFixture.h"
#include "Wendril.Language/Analysis/ViewInputs.h"

namespace Wendril::Language::Testing {
namespace {

class ProjectNamesTest : public AnalysisTest {
 protected:
  // Each expected type of `type` as "text at its span = values".
  std::vector<std::string> Expected(const std::u16string& text, const std::u16string& path,
                                    std::u16string_view type) {
    // The analysis gets the fixture's files_, so a test has to add its files before it calls
    // Expected.
    auto analysis = Analyzer::Analyze(text, path, &files_, nullptr);
    std::vector<std::string> out;
    for (const ExpectedType& expected : analysis->ExpectedTypes) {
      if (expected.Type != type) continue;
      // The offset is counted from the first @env, not from the start of the text, so the longer
      // XML prefix drops out and one expected line fits both forms. In echo @env('API_KEY') the
      // call is at 5 and the quoted name at 10, which prints @5.
      std::string line = "'" + N(text.substr(expected.Span.Start, expected.Span.Length)) + "' @" +
                         std::to_string(expected.Span.Start - text.find(u"@env")) + " =";
      // A type without a list of values counts as one with an empty list, and its line then ends
      // at the equals sign.
      for (const std::u16string& value : expected.Values.value_or(std::vector<std::u16string>{}))
        line += " " + N(value);
      out.push_back(line);
    }
    return out;
  }
};

TEST_F(ProjectNamesTest, EnvNamesFromTheProjectsFiles) {
  files_.AddFile(u"/project/wendril.json", u"{}");
  // Two names come out of these lines. The comment and the line with nothing before its equals
  // sign give none, the export prefix and the spaces around a name are dropped, DB_URL ends at the
  // first equals sign though its value holds another, and the second API_KEY adds no second entry.
  files_.AddFile(u"/project/.env",
                 u"# KEY=x\nexport API_KEY=x\n=x\nDB_URL = 'a=b'\n\nAPI_KEY=again\n");
  // A .env file with a suffix is read too, but BAD-NAME is not offered because of its hyphen.
  files_.AddFile(u"/project/.env.test", u"TEST_ONLY=1\nBAD-NAME=1\n");
  // The name lacks the leading .env, so NOT_READ must be missing from every list below.
  files_.AddFile(u"/project/env.txt", u"NOT_READ=1\n");
  struct Case {
    const char* Name;
    std::u16string Code;
    std::u16string Xml;
    std::vector<std::string> Expected;
  };
  // At a name text the span takes in the quotes, hence the doubled quotes in the expected lines,
  // and the values are bare. At empty brackets the span has length 0 and the values bring their
  // own quotes. With name: in front the literal starts six characters later, at 11 instead of 5.
  const std::vector<Case> cases = {
      {"at the name text",
       u"echo @env('API_KEY')\n",
       u"<echo value=\"@env('API_KEY')\"/>",
       {"''API_KEY'' @5 = API_KEY DB_URL TEST_ONLY"}},
      {"named name",
       u"echo @env(name: 'X', default: 'y')\n",
       u"<echo value=\"@env(name: 'X', default: 'y')\"/>",
       {"''X'' @11 = API_KEY DB_URL TEST_ONLY"}},
      {"at empty brackets, quoted",
       u"echo @env()\n",
       u"<echo value=\"@env()\"/>",
       {"'' @5 = 'API_KEY' 'DB_URL' 'TEST_ONLY'"}},
      {"a name built from a variable",
       u"$n = 'A'\necho @env($n)\n",
       u"<let name=\"n\" value=\"'A'\"/><echo value=\"@env($n)\"/>",
       {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Expected(c.Code, u"/project/main.wendril", u"env"), c.Expected) << c.Name;
    EXPECT_EQ(Expected(u"<wendril>" + c.Xml + u"</wendril>", u"/project/main.wd.xml", u"env"),
              c.Expected)
        << c.Name << " (XML form)";
  }
  // Outside every project nothing is offered.
  EXPECT_EQ(Expected(u"echo @env('API_KEY')\n", u"/elsewhere/main.wendril", u"env"),
            std::vector<std::string>{});
}

TEST_F(ProjectNamesTest, ViewsOfTheViewsFolder) {
  // This has to run before the folder is added: a missing views folder gives no list at all, which
  // differs from an empty one.
  EXPECT_EQ(ViewInputs::ViewNames(u"/site", files_), std::nullopt) << "no views folder";
  files_.AddFolder(u"/site/views");
  files_.AddFolder(u"/site/views/auth");
  files_.AddFolder(u"/site/views/.drafts");
  files_.AddFile(u"/site/views/home.html", u"");
  files_.AddFile(u"/site/views/notes.txt", u"");
  files_.AddFile(u"/site/views/auth/account.md", u"");
  files_.AddFile(u"/site/views/.drafts/old.html", u"");
  files_.AddFile(u"/site/about.htm", u"");
  // Names lose their extension and keep their subfolder. The .txt file, the folder starting with a
  // dot and about.htm outside views are left out, and home comes before auth/account.
  EXPECT_EQ(ViewInputs::ViewNames(u"/site", files_),
            (std::vector<std::u16string>{u"home", u"auth/account"}));
  struct Case {
    std::u16string Name;
    bool Exists;
  };
  // The test of a name accepts more than the listing shows: a leading slash, an extension, a
  // backslash as separator, and paths from the site root, such as about and views/home. A written
  // extension must match the file's, so home.md fails beside home.html, and homes shows that a
  // shared prefix is not enough.
  const std::vector<Case> cases = {
      {u"home", true},         {u"/home.html", true}, {u"auth\\account", true},
      {u"auth/account", true}, {u"about", true},      {u"homes", false},
      {u"home.md", false},     {u"views/home", true}, {u"notes", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ViewInputs::ViewExists(u"/site", c.Name, files_), c.Exists) << N(c.Name);
  }
}

}  // namespace
}  // namespace Wendril::Language::Testing
