// The variables a SQL text's {...} placeholders bind are used by the call, in
// both forms: found by their references at the text, an escaped {{ }} left
// alone, and a name that isn't defined reported unless a try may catch it.
#include <string>
#include <vector>

#include "TypesFixture.h"

namespace Wendril::Language::Testing {
namespace {

class SqlValuesTest : public TypesTest {
 protected:
  // The names of the variables referenced at the text of `literal` in `text`.
  std::vector<std::string> UsedAt(const std::u16string& text, const std::u16string& path,
                                  const std::u16string& literal) {
    auto analysis = Analyzer::Analyze(text, path, &files_, nullptr);
    const auto at = static_cast<int32_t>(text.find(literal));
    std::vector<std::string> out;
    for (const SymbolReference& reference : analysis->References) {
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

}  // namespace
}  // namespace Wendril::Language::Testing
