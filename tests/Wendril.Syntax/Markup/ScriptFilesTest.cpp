/*
 * Checks how ScriptFiles classifies a path by its ending: script or not, test or not, and which
 * .wd.xml name it maps to, if there is one. One table feeds all three queries, so each row shows
 * how the answers go together: test rows are scripts too, and a new name appears only where the
 * path is not a script. A second test pins the order of the extension lists.
 */
#include <gtest/gtest.h>

#include "Support/TreePrinter.h"
#include "Wendril.Syntax/Markup/ScriptFiles.h"

namespace Wendril::Syntax {
namespace {

struct Case {
  std::u16string path;
  bool script;
  bool test;
  // The stem keeps its case, and .wd stays as written with .xml added, but an .xml ending in
  // either case is replaced by .wd.xml.
  std::optional<std::u16string> renamed;
};

TEST(ScriptFiles, ScriptsTestsAndOldNames) {
  const Case cases[] = {
      {u"app/main.wendril", true, false, std::nullopt},
      {u"MAIN.WENDRIL", true, false, std::nullopt},
      {u"page.wd.xml", true, false, std::nullopt},
      {u"Page.WD.XML", true, false, std::nullopt},
      {u"math.test.wendril", true, true, std::nullopt},
      {u"math.test.wd.xml", true, true, std::nullopt},
      {u"MATH.TEST.WD.XML", true, true, std::nullopt},
      {u"Old/Main.wd", false, false, u"Old/Main.wd.xml"},
      {u"Old/Main.WD", false, false, u"Old/Main.WD.xml"},
      {u"Data/Feed.XML", false, false, u"Data/Feed.wd.xml"},
      {u"feed.xml", false, false, u"feed.wd.xml"},
      {u"notes.txt", false, false, std::nullopt},
      {u"wendril", false, false, std::nullopt},
      {u"", false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Testing::Narrow(c.path));
    EXPECT_EQ(ScriptFiles::IsScript(c.path), c.script);
    EXPECT_EQ(ScriptFiles::IsTest(c.path), c.test);
    EXPECT_EQ(ScriptFiles::RenamedFrom(c.path), c.renamed);
  }
}

TEST(ScriptFiles, ExtensionListsInOrder) {
  EXPECT_EQ(ScriptFiles::Extensions[0], u".wendril");
  EXPECT_EQ(ScriptFiles::Extensions[1], u".wd.xml");
  EXPECT_EQ(ScriptFiles::TestExtensions[0], u".test.wendril");
  EXPECT_EQ(ScriptFiles::TestExtensions[1], u".test.wd.xml");
}

}  // namespace
}  // namespace Wendril::Syntax
