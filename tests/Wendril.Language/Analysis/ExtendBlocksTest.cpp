// `extend` blocks as the run checks them, in both forms: placed inside a
// block, a type that doesn't exist, and content other than fn methods; and
// `this` inside the methods, a value of the type extended.
#include <string>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

// Runs each script through the analyser twice, once as code and once as XML, and compares the
// described reports with a written list, so a missing, extra or reordered report fails the test.
// The Reports here hides the base one of the same name and keeps the WD30 codes, which are about
// where a block stands, its type and its content. The test of `this` expects WD50 codes, so it
// names AnalysisTest::Reports outright.
class ExtendBlocksTest : public AnalysisTest {
 protected:
  std::vector<std::string> Reports(const std::u16string& text, const std::u16string& path) {
    std::vector<std::string> out;
    for (std::string& line : AnalysisTest::Reports(text, path)) {
      // rfind with position 0 can match only at the start, so this asks whether the line begins
      // with WD30; a WD30 quoted later in a message doesn't count.
      if (line.rfind("WD30", 0) == 0) out.push_back(std::move(line));
    }
    return out;
  }
};

TEST_F(ExtendBlocksTest, BothForms) {
  // The blocks for int and Point give no report, so only strnig is listed. In the second case the
  // block itself is well formed, and the `if` around it is what is reported.
  const std::vector<FormsCase> cases = {
      {"a misspelt type, and the types the run knows",
       u"extend strnig {\n  fn shout() => 1\n}\nextend int {\n  fn twice() => 2\n}\n"
       u"type Point {\n  x: number\n}\nextend Point {\n  fn far() => 3\n}\n",
       u"<extend type=\"strnig\"><fn name=\"shout\" value=\"1\"/></extend>"
       u"<extend type=\"int\"><fn name=\"twice\" value=\"2\"/></extend>"
       u"<type name=\"Point\"><field name=\"x\" type=\"number\"/></type>"
       u"<extend type=\"Point\"><fn name=\"far\" value=\"3\"/></extend>",
       {"WD3006 e 'strnig' There is no type called strnig to extend. Did you mean string? "
        "[Change to string: string]"}},
      {"a block inside another",
       u"if true {\n  extend string {\n    fn shout() => 1\n  }\n}\n",
       u"<if test=\"true\"><extend type=\"string\"><fn name=\"shout\" value=\"1\"/></extend></if>",
       {"WD3007 e 'extend' @FORM"}},
  };
  // The two forms share one expected list. Where the wording differs the list holds @FORM, and
  // each form fills it in on its own copy; a line without the mark stays as it is and must read
  // the same in both forms.
  for (const FormsCase& c : cases) {
    std::vector<std::string> code = c.Expected;
    std::vector<std::string> xml = c.Expected;
    for (std::string& line : code) {
      const std::size_t at = line.find("@FORM");
      if (at != std::string::npos) {
        // The 5 is the length of @FORM, so the code, severity and quoted text before it are kept.
        line.replace(at, 5, "extend goes at the top level of a file, not inside a block.");
      }
    }
    for (std::string& line : xml) {
      const std::size_t at = line.find("@FORM");
      if (at != std::string::npos)
        line.replace(at, 5, "<extend> must be a direct child of <wendril>.");
    }
    EXPECT_EQ(Reports(c.Code, u"/project/main.wendril"), code) << c.Name << " (code form)";
    // The XML of a case is a fragment, so the root element is put round it here.
    EXPECT_EQ(Reports(u"<wendril>" + c.Xml + u"</wendril>", u"/project/main.wd.xml"), xml)
        << c.Name << " (XML form)";
  }
}

// What a block holds besides fn methods, worded by form.
TEST_F(ExtendBlocksTest, ContentOtherThanMethods) {
  // The fn before the assignment isn't reported, and the assignment is quoted whole.
  EXPECT_EQ(
      Reports(u"extend string {\n  fn shout() => 1\n  $x = 1\n}\n", u"/project/main.wendril"),
      std::vector<std::string>{"WD3008 e '$x = 1' extend string { } holds fn methods only, not "
                               "other statements such as $x = 1."});
  // Bare text and a foreign element get a report each, and only the element is named again at the
  // end of its message. The parentheses round the vector keep the macro from splitting its
  // arguments at the comma between the two strings.
  EXPECT_EQ(Reports(u"<wendril><extend type=\"string\"><fn name=\"x\" value=\"1\"/>hello"
                    u"<echo>1</echo></extend></wendril>",
                    u"/project/main.wd.xml"),
            (std::vector<std::string>{"WD3008 e 'hello' <extend> holds <fn> elements only.",
                                      "WD3008 e 'echo' <extend> holds <fn> elements only, not "
                                      "<echo>."}));
}

// Inside the methods `this` is the value the method is called on: a value of
// the basic type extended, or of the declared type, whose fields are known.
TEST_F(ExtendBlocksTest, ThisIsTheValueExtended) {
  // $this->uppr() is judged against the methods of text, and $this.z against Point's declared
  // fields, where $this.x passes. The second case expects an empty list, as $this * 2 is fine for
  // an int.
  const std::vector<FormsCase> cases = {
      {"a method of text, and a field of a declared type",
       u"extend string {\n  fn shout() {\n    return $this->uppr()\n  }\n}\n"
       u"type Point {\n  x: number\n}\nextend Point {\n  fn sum() {\n    return $this.x + "
       u"$this.z\n  }\n}\n",
       u"<extend type=\"string\"><fn name=\"shout\"><return value=\"$this->uppr()\"/></fn>"
       u"</extend><type name=\"Point\"><field name=\"x\" type=\"number\"/></type>"
       u"<extend type=\"Point\"><fn name=\"sum\"><return value=\"$this.x + $this.z\"/></fn>"
       u"</extend>",
       {"WD5003 e 'uppr' Unknown method ->uppr(). Did you mean ->upper()? [Change to upper: upper]",
        "WD5010 e 'z' Point has no field 'z'. Did you mean x? [Change to x: x]"}},
      {"methods the type has",
       u"extend int {\n  fn twice() {\n    return $this * 2\n  }\n}\n",
       u"<extend type=\"int\"><fn name=\"twice\"><return value=\"$this * 2\"/></fn></extend>",
       {}},
  };
  for (const FormsCase& c : cases) {
    // The fixture's own Reports would drop WD5003 and WD5010, and the first case would then come
    // back empty.
    EXPECT_EQ(AnalysisTest::Reports(c.Code, u"/project/main.wendril"), c.Expected) << c.Name;
    EXPECT_EQ(AnalysisTest::Reports(u"<wendril>" + c.Xml + u"</wendril>", u"/project/main.wd.xml"),
              c.Expected)
        << c.Name << " (XML form)";
  }
}

}  // namespace
}  // namespace Wendril::Language::Testing
