// The variables a SQL text's {...} placeholders bind are used by the call, in
// both forms: found by their references at the text, an escaped {{ }} left
// alone, and a name that isn't defined reported unless a try may catch it.
#include <string>
#include <vector>

#include "TypesFixture.h"

namespace Wendril::Language::Testing {
namespace {

// Checks how the analyser treats the text handed to @sql or to a database's sql method, in the
// code form and the XML form. UsedAt runs the analyser itself and reads its references, to show
// which variables a text binds. The other tests compare the reports of one code at a time: WD4001
// for a name that isn't defined, WD2005 for values that are already part of the text before the
// call gets it.
class SqlValuesTest : public TypesTest {
 protected:
  // The names of the variables referenced at the text of `literal` in `text`.
  std::vector<std::string> UsedAt(const std::u16string& text, const std::u16string& path,
                                  const std::u16string& literal) {
    auto analysis = Analyzer::Analyze(text, path, &files_, nullptr);
    // The first occurrence counts, so the literal has to come first in the text. The cases pass
    // 'SELECT with its opening quote, because the references are expected at the start of the
    // whole string and not at each placeholder.
    const auto at = static_cast<int32_t>(text.find(literal));
    std::vector<std::string> out;
    for (const SymbolReference& reference : analysis->References) {
      // A reference can have no target, and reading its name would then go through a null pointer.
      if (reference.Span.Start == at && reference.Target) out.push_back(N(reference.Target->Name));
    }
    return out;
  }
};

TEST_F(SqlValuesTest, PlaceholdersUseTheirVariables) {
  struct Case {
    const char* Name;
    std::u16string Code;
    std::u16string Xml;
    std::u16string Literal;
    std::vector<std::string> Used;
  };
  // In the first case k is written twice but expected once: the {$k} nested in {$j + {$k}} counts,
  // and the escaped {{$k}} adds nothing. The order matters too, as the lists are compared element
  // by element.
  const std::vector<Case> cases = {
      {"a command's text, an outer placeholder holding two, and an escaped one",
       u"import Wendril.Data\n$i = 1\n$j = 2\n$k = 3\n"
       u"echo @sql('SELECT {$i} + {$j + {$k}} AS n, {{$k}} AS t')\n",
       u"<wendril><import package=\"Wendril.Data\"/><let name=\"i\" value=\"1\"/>"
       u"<let name=\"j\" value=\"2\"/><let name=\"k\" value=\"3\"/>"
       u"<echo value=\"@sql('SELECT {$i} + {$j + {$k}} AS n, {{$k}} AS t')\"/></wendril>",
       u"'SELECT",
       {"i", "j", "k"}},
      {"a database's sql method",
       u"import Wendril.Data\n$id = 1\necho @db()->sql('SELECT {$id} AS n')\n",
       u"<wendril><import package=\"Wendril.Data\"/><let name=\"id\" value=\"1\"/>"
       u"<echo value=\"@db()->sql('SELECT {$id} AS n')\"/></wendril>",
       u"'SELECT",
       {"id"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UsedAt(c.Code, u"/project/main.wendril", c.Literal), c.Used) << c.Name;
    EXPECT_EQ(UsedAt(c.Xml, u"/project/main.wd.xml", c.Literal), c.Used) << c.Name << " (XML)";
  }
}

TEST_F(SqlValuesTest, NamesNotDefined) {
  // Both names are undefined, yet only $missing is expected. $absent is read inside a try with a
  // catch, where the fault may be caught at run time, so it gives no report in either form.
  const std::vector<FormsCase> cases = {
      {"a name the text binds that isn't defined, and one a try may catch",
       u"import Wendril.Data\necho @sql('SELECT {$missing} AS n')\ntry {\n"
       u"  echo @sql('SELECT {$absent} AS n')\n} catch e {\n  echo 'no'\n}\n",
       u"<wendril><import package=\"Wendril.Data\"/>"
       u"<echo value=\"@sql('SELECT {$missing} AS n')\"/><try>"
       u"<echo value=\"@sql('SELECT {$absent} AS n')\"/><catch as=\"e\"><echo value=\"'no'\"/>"
       u"</catch></try></wendril>",
       {"WD4001 e ''SELECT {$missing} AS n'' $missing is not defined."}},
  };
  ExpectBothForms(cases, [this](const std::u16string& text, const std::u16string& path) {
    return ReportsOf("WD4001", text, path);
  });
}

TEST_F(SqlValuesTest, TextWhoseValuesArePastedIn) {
  // The quoted part of this report is the whole joined expression, from the opening quote to $id,
  // not the call around it.
  const std::string joined_call =
      "WD2005 w ''SELECT * FROM t WHERE id = ' + $id' This SQL is joined with +, so its values "
      "are pasted in and are not sent as parameters: anyone who controls a value can change the "
      "query. Write the SQL as one text with each value in { }: @sql(\"select * from users where "
      "email = {$email}\").";
  // The second case joins the text in an earlier assignment, so the report lands on $q at the call
  // and its advice is worded for a variable. The third shows that a variable is not a problem in
  // itself: $q holds 'SELECT 1', written whole with nothing joined, and gives no report.
  const std::vector<FormsCase> cases = {
      {"joined in the call",
       u"import Wendril.Data\n$id = 1\necho @sql('SELECT * FROM t WHERE id = ' + $id)\n",
       u"<wendril><import package=\"Wendril.Data\"/><let name=\"id\" value=\"1\"/>"
       u"<echo value=\"@sql('SELECT * FROM t WHERE id = ' + $id)\"/></wendril>",
       {joined_call}},
      {"a variable joined before the call",
       u"import Wendril.Data\n$id = 1\n$q = 'SELECT ' + $id\necho @db()->sql($q)\n",
       u"<wendril><import package=\"Wendril.Data\"/><let name=\"id\" value=\"1\"/>"
       u"<let name=\"q\" value=\"'SELECT ' + $id\"/><echo value=\"@db()->sql($q)\"/></wendril>",
       {"WD2005 w '$q' $q was built by joining text with +, so its values are pasted into the SQL "
        "and are not sent as parameters: anyone who controls a value can change the query. Write "
        "the SQL inside the call with each value in { }: @sql(\"select * from users where email "
        "= {$email}\")."}},
      {"placeholders the call sends, and text written whole",
       u"import Wendril.Data\n$id = 1\n$q = 'SELECT 1'\necho @sql('SELECT {$id}')\n"
       u"echo @sql($q)\n",
       u"<wendril><import package=\"Wendril.Data\"/><let name=\"id\" value=\"1\"/>"
       u"<let name=\"q\" value=\"'SELECT 1'\"/><echo value=\"@sql('SELECT {$id}')\"/>"
       u"<echo value=\"@sql($q)\"/></wendril>",
       {}},
  };
  ExpectBothForms(cases, [this](const std::u16string& text, const std::u16string& path) {
    return ReportsOf("WD2005", text, path);
  });
  // A text filled in by double quotes (the code form's) before the call.
  EXPECT_EQ(
      ReportsOf("WD2005", u"import Wendril.Data\n$id = 1\n$q = \"SELECT {$id}\"\necho @sql($q)\n",
                u"/project/main.wendril"),
      (std::vector<std::string>{
          "WD2005 w '$q' $q was given text in double quotes, so its values are already "
          "pasted into the SQL and are not sent as parameters. Give $q its text in single "
          "quotes, or write the text inside the call."}));
}

}  // namespace
}  // namespace Wendril::Language::Testing
