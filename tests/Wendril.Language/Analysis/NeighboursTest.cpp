// .ahead and .behind on refined values: read outside the type's own methods,
// and a method reading them called on a value made on its own, in both forms.
#include <string>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

// Checks where a refined value may read the items next to it in its list, through .ahead and
// .behind. Two report codes matter: one for reading a neighbour outside the type's methods, one
// for calling a method that reads it on a value made on its own. The helper gathers both codes
// into one list, and the test compares that list for a code text and its XML twin. Most scripts
// start from a shared Key type whose next() reads .ahead, and add the use to be judged.
class NeighboursTest : public AnalysisTest {
 protected:
  // Asks for the two codes one after the other, so all WD5010 reports come before all WD5005
  // reports wherever they stand in the script. A case that expects both has to list them in that
  // order.
  std::vector<std::string> Only(const std::u16string& text, const std::u16string& path) {
    std::vector<std::string> out = ReportsOf("WD5010", text, path);
    for (std::string& line : ReportsOf("WD5005", text, path)) out.push_back(std::move(line));
    return out;
  }
};

using Case = FormsCase;

// Ends with a line break so that a case can append its own lines directly. The XML twin below has
// to declare the same type, since both are held to the same expected reports.
const std::u16string kKeyCode = u"type Key with [string] {\n  fn next() => .ahead\n}\n";
const std::u16string kKeyXml =
    u"<type name=\"Key\" with=\"string\"><fn name=\"next\" value=\".ahead\"/></type>";

// Names Key even when the value read is a Tag refined from Key: the message points to the root
// type, so that case shares this text.
const char kOutside[] =
    "WD5010 e 'ahead' .ahead is read inside Key's own methods, such as fn next(): Key? => .ahead, "
    "where a value knows the list it was read into.";
const char kAlone[] =
    "WD5005 e 'next' ->next() reads .ahead, but this Key was made on its own, not read into a "
    "typed list, so it has no neighbours. A value knows its neighbours when its list is typed, "
    "such as $labels as Key[], or a Key[] parameter, field or variable.";

TEST_F(NeighboursTest, ReportsWhatTheRunRefusesInBothForms) {
  // The silent cases mark the limits of the two reports. Key('a')->next() is refused, while
  // $keys[0]->next() passes because keys is declared Key[]. A field named ahead that the type
  // declares itself wins over the neighbour. A record type gets the plain report of an unknown
  // field instead, and a refined type with only min: 1 gets neither report.
  const std::vector<Case> cases = {
      {"inside the type's own method", kKeyCode, kKeyXml, {}},
      {"through $this inside the type's own method",
       u"type Key with [string] {\n  fn next() => $this.behind\n}\n",
       u"<type name=\"Key\" with=\"string\"><fn name=\"next\" value=\"$this.behind\"/></type>",
       {}},
      {"read outside any method of the type",
       kKeyCode + u"$key = Key('a')\necho $key.ahead\n",
       kKeyXml + u"<let name=\"key\" value=\"Key('a')\"/><echo value=\"$key.ahead\"/>",
       {kOutside}},
      {"a method reading a neighbour on a value made directly",
       kKeyCode + u"echo Key('a')->next()\n",
       kKeyXml + u"<echo value=\"Key('a')->next()\"/>",
       {kAlone}},
      {"through a variable assigned the made value",
       kKeyCode + u"$key = Key('a')\necho $key->next()\n",
       kKeyXml + u"<let name=\"key\" value=\"Key('a')\"/><echo value=\"$key->next()\"/>",
       {kAlone}},
      {"a value read from a typed list",
       kKeyCode + u"fn f(keys: Key[]) {\n  return $keys[0]->next()\n}\n",
       kKeyXml + u"<fn name=\"f\" params=\"keys: Key[]\"><return value=\"$keys[0]->next()\"/></fn>",
       {}},
      {"a refinement of a refined type names the root type",
       kKeyCode + u"type Tag with [Key] {\n  fn back() => .behind\n}\n"
                  u"$tag = Tag('a')\necho $tag.ahead\n",
       kKeyXml + u"<type name=\"Tag\" with=\"Key\"><fn name=\"back\" value=\".behind\"/></type>"
                 u"<let name=\"tag\" value=\"Tag('a')\"/><echo value=\"$tag.ahead\"/>",
       {kOutside}},
      {"a record type has no neighbours",
       u"type Point {\n  x: number\n  fn next() => .ahead\n}\n",
       u"<type name=\"Point\"><field name=\"x\" type=\"number\"/>"
       u"<fn name=\"next\" value=\".ahead\"/></type>",
       {"WD5010 e 'ahead' Point has no field 'ahead'. Its fields are: x."}},
      {"a method that reads no neighbour",
       u"type Key with [string] {\n  fn loud() => $value->upper()\n}\necho Key('a')->loud()\n",
       u"<type name=\"Key\" with=\"string\"><fn name=\"loud\" value=\"$value->upper()\"/></type>"
       u"<echo value=\"Key('a')->loud()\"/>",
       {}},
      {"a type declaring its own field ahead keeps it",
       u"type Key with [string] {\n  ahead: string\n  fn next() => $value\n}\n"
       u"$key = Key('a')\necho $key.ahead\n",
       u"<type name=\"Key\" with=\"string\"><field name=\"ahead\" type=\"string\"/>"
       u"<fn name=\"next\" value=\"$value\"/></type>"
       u"<let name=\"key\" value=\"Key('a')\"/><echo value=\"$key.ahead\"/>",
       {}},
      {"a refined type with neither methods nor a factory has no neighbours",
       u"type Key with [string] { min: 1 }\n$key = Key('a')\necho $key.ahead\n",
       u"<type name=\"Key\" with=\"string\" min=\"1\"/>"
       u"<let name=\"key\" value=\"Key('a')\"/><echo value=\"$key.ahead\"/>",
       {}},
  };
  // Passes its own collector because these cases look at two codes only; other reports on the same
  // scripts don't count.
  ExpectBothForms(
      cases,
      [this](const std::u16string& text, const std::u16string& path) { return Only(text, path); },
      true);
}

}  // namespace
}  // namespace Wendril::Language::Testing
