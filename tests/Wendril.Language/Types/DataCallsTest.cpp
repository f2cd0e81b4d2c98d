// The database words of calls in both forms: what a model parameter is
// given, a table name left blank, and the database's own methods.
#include <string>
#include <vector>

#include "TypesFixture.h"

namespace Wendril::Language::Testing {
namespace {

// Adds nothing to the shared fixture but a suite name of its own.
class DataCallsTest : public TypesTest {};

TEST_F(DataCallsTest, ModelsAndTableNames) {
  // An expected report is written out in full: the code, a letter for the severity, the source
  // text it covers in quotes, the message and, where there is one, the fix in square brackets.
  struct Case {
    const char* Name;
    std::u16string Code;
    std::vector<std::string> Expected;
  };
  // An empty list means that nothing may be reported. So `$n` passes although it holds 5, while a
  // 5 written in the call is refused.
  const std::vector<Case> cases = {
      {"a number for a model or a table",
       u"echo @db()->describe_table(5)",
       {"WD5005 e '5' This argument needs a model or a table name, but its type is number."}},
      {"a blank table name",
       u"echo @db()->describe_table(' ')",
       {"WD5005 e '' '' A table name cannot be blank."}},
      {"a table's name", u"echo @db()->describe_table('posts')", {}},
      {"a model", u"echo @db()->describe_table(Post)", {}},
      {"a variable no type is written for", u"$n = 5\necho @db()->describe_table($n)", {}},
      {"a blank table for @db",
       u"echo @db('')",
       {"WD5005 e '''' A table name cannot be blank. Write the table's name: @db('posts')."}},
      {"a method the database doesn't have",
       u"echo @db()->describe_tabel('posts')",
       {"WD5003 e 'describe_tabel' Unknown method ->describe_tabel(). Did you mean "
        "->describe_table()? [Change to describe_table: describe_table]"}},
      {"a table's query is not the database", u"echo @db('posts')->where(id: 1)->count()", {}},
  };
  for (const Case& c : cases) {
    // The scripts share the import and the model `Post`, which the bare name in the `a model` case
    // refers to.
    const std::u16string code =
        u"import Wendril.Data\nmodel Post {\n  title: string\n}\n" + c.Code + u"\n";
    EXPECT_EQ(Reports(code, u"/project/main.wendril"), c.Expected) << c.Name;
  }
  // The same calls written in the XML form.
  const std::vector<FormsCase> xml = {
      {"a number for a model or a table",
       u"",
       u"<echo value=\"@db()->describe_table(5)\"/>",
       {"WD5005 e '5' This argument needs a model or a table name, but its type is number."}},
      {"a blank table for @db",
       u"",
       u"<echo value=\"@db('')\"/>",
       {"WD5005 e '''' A table name cannot be blank. Write the table's name: @db('posts')."}},
  };
  // The code part of these cases is empty, as the loop reads just the XML. No model is declared
  // here, since neither case refers to one.
  for (const FormsCase& c : xml) {
    // The path ends in .wd.xml to go with the XML text, as .wendril does with the scripts above.
    EXPECT_EQ(Reports(u"<wendril><import package=\"Wendril.Data\"/>" + c.Xml + u"</wendril>",
                      u"/project/main.wd.xml"),
              c.Expected)
        << c.Name << " (XML form)";
  }
}

}  // namespace
}  // namespace Wendril::Language::Testing
