// What the editor offers where a list method's item goes, in both forms: the
// item type of a typed list (with an enum's words) at each unnamed argument of
// push, prepend, contains, index_of and remove; nothing for a list of any or
// for other methods.
#include <string>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

class ListItemArgumentsTest : public AnalysisTest {
 protected:
  // Each expected type as "spanned text: type = values".
  std::vector<std::string> Expected(const std::u16string& text, const std::u16string& path) {
    auto analysis = Analyzer::Analyze(text, path, &files_, nullptr);
    std::vector<std::string> out;
    for (const ExpectedType& expected : analysis->ExpectedTypes) {
      std::string line =
          N(text.substr(expected.Span.Start, expected.Span.Length)) + ": " + N(expected.Type);
      if (expected.Values) {
        line += " =";
        for (const std::u16string& value : *expected.Values) line += " " + N(value);
      }
      out.push_back(line);
    }
    return out;
  }
};

TEST_F(ListItemArgumentsTest, ItemTypesOfTypedLists) {
  const std::vector<FormsCase> cases = {
      {"numbers, at each unnamed item of the item methods",
       u"$l: number[] = [1]\n$l->push(22)\necho $l->contains(33)\necho $l->index_of(44)\n"
       u"echo $l->join(', ')\n",
       u"<let name=\"l\" type=\"number[]\" value=\"[1]\"/><do>$l->push(22)</do>"
       u"<echo value=\"$l->contains(33)\"/><echo value=\"$l->index_of(44)\"/>"
       u"<echo value=\"$l->join(', ')\"/>",
       {"22: number", "33: number", "44: number"}},
      {"an enum's words",
       u"enum Colour { red, green }\n$c: Colour[] = []\n$c->prepend(Colour.red)\n",
       u"<enum name=\"Colour\" values=\"red, green\"/><let name=\"c\" type=\"Colour[]\" "
       u"value=\"[]\"/><do>$c->prepend(Colour.red)</do>",
       {"Colour.red: Colour = red green"}},
      {"a list of any",
       u"$a = []\n$a->push(5)\n",
       u"<let name=\"a\" value=\"[]\"/><do>$a->push(5)</do>",
       {}},
  };
  ExpectBothForms(
      cases,
      [this](const std::u16string& text, const std::u16string& path) {
        return Expected(text, path);
      },
      true);
}

}  // namespace
}  // namespace Wendril::Language::Testing
