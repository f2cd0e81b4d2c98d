// Leading-dot words in both forms: words a typed place doesn't allow, dots
// with nothing to read them on, and the places where the run reads them on a
// loop's item, takes them as their word, or as a function.
#include <string>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

// Analyses each script in its code form and its XML form and compares the reports on leading-dot
// words with exact expected texts. A test builds rows of one name, two texts and one list of
// reports, then hands them to ExpectBothForms with a callback that analyses a text at a path.
// BothForms passes Reports, which keeps three codes, while the loop assignment test asks ReportsOf
// for WD5010 instead. Both go through the files_ the fixture holds.
class DotsTest : public AnalysisTest {
 protected:
  // Gives the kept diagnostics as strings, in the order the analysis lists them. Unlike the
  // strings in the sibling tests, these carry no severity letter: "WD5012 'huge' ..." and not
  // "WD5012 e 'huge' ...".
  std::vector<std::string> Reports(const std::u16string& text, const std::u16string& path) {
    auto analysis = Analyzer::Analyze(text, path, &files_, nullptr);
    std::vector<std::string> out;
    for (const Syntax::Diagnostic& d : analysis->Diagnostics) {
      // Other codes are dropped here, so a row that expects an empty list shows only that none of
      // these three was raised, not that the script has no reports at all.
      if (d.Code != u"WD5012" && d.Code != u"WD5009" && d.Code != u"WD2001") continue;
      out.push_back(Described(text, d));
    }
    return out;
  }
};

using Case = FormsCase;

TEST_F(DotsTest, BothForms) {
  // The same function in both forms, shared by two rows so that only the place of the call
  // differs. f(.huge) is reported at the top level but not inside the loop.
  const std::u16string kFn = u"fn f(s: 'small'|'large') => $s\n";
  const std::u16string kXmlFn = u"<fn name=\"f\" params=\"s: 'small'|'large'\" value=\"$s\" />";
  const std::string kNoHuge =
      "WD5012 'huge' 'small'|'large' has no 'huge'. Use one of: small, large.";
  // A near miss gets a fix and a distant word only the list of choices: .gren offers green, .blu
  // offers nothing. In the loop row the item is {huge: 'small'}, so .huge can be read as its field
  // and nothing is reported. A lone .name passes where .name->upper() is reported, and of the
  // three calls given .name->upper() only the one to the string parameter is reported, not those
  // to the untyped and the fn parameter.
  const std::vector<Case> cases = {
      {"a word the parameter doesn't allow",
       kFn + u"echo f(.small)\necho f(.huge)\n",
       u"<wendril>" + kXmlFn + u"<echo>{ f(.small) }</echo><echo>{ f(.huge) }</echo></wendril>",
       {kNoHuge}},
      {"a misspelt word compared and matched",
       u"$z: 'small'|'large' = 'small'\necho $z == .smal\necho match $z {\n  .larg => 1\n  _ => "
       u"2\n}\n",
       u"<wendril><let name=\"z\" type=\"'small'|'large'\" value=\"'small'\" /><echo>{ $z == "
       u".smal }</echo><echo>{ match $z { .larg => 1, _ => 2 } }</echo></wendril>",
       {"WD5012 'smal' 'small'|'large' has no 'smal'. Use one of: small, large. [Change to small: "
        "small]",
        "WD5012 'larg' 'small'|'large' has no 'larg'. Use one of: small, large. [Change to large: "
        "large]"}},
      {"inside a loop the item may hold the word",
       kFn + u"for r in [{huge: 'small'}] {\n  echo f(.huge)\n}\n",
       u"<wendril>" + kXmlFn +
           u"<for each=\"r\" in=\"[{huge: 'small'}]\"><echo>{ f(.huge) }</echo></for></wendril>",
       {}},
      {"a dot with more after it and nothing to read it on",
       u"echo .name->upper()\necho .name\n",
       u"<wendril><echo>{ .name->upper() }</echo><echo>{ .name }</echo></wendril>",
       {"WD2001 '.name->upper()' .name->upper() needs a type here: nothing around it says what "
        "name belongs to. Write it on a value, such as $row.name, or inside a for loop or a "
        "type's method."}},
      {"handled by the script, or read on a loop's item",
       u"echo (.name->upper() catch => 'none')\nfor r in ['a'] {\n  echo .upper()\n}\n",
       u"<wendril><echo>{ (.name->upper() catch => 'none') }</echo><for each=\"r\" "
       u"in=\"['a']\"><echo>{ .upper() }</echo></for></wendril>",
       {}},
      {"given to a typed parameter, an untyped one and a function",
       u"fn t(x: string) => $x\nfn u(x) => $x\nfn a(g: fn) => 1\necho t(.name->upper())\necho "
       u"u(.name->upper())\necho a(.name->upper())\necho t(.name)\n",
       u"<wendril><fn name=\"t\" params=\"x: string\" value=\"$x\" /><fn name=\"u\" params=\"x\" "
       u"value=\"$x\" /><fn name=\"a\" params=\"g: fn\" value=\"1\" /><echo>{ "
       u"t(.name->upper()) }</echo><echo>{ u(.name->upper()) }</echo><echo>{ a(.name->upper()) "
       u"}</echo><echo>{ t(.name) }</echo></wendril>",
       {"WD2001 '.name->upper()' .name->upper() needs a type here: nothing around it says what "
        "name belongs to. 'x' is string, which has no members to pick from. Write it on a value, "
        "such as $row.name, or inside a for loop or a type's method."}},
      {"a built-in's words written with a dot",
       u"echo @format_list(['a'], .or)\n",
       u"<wendril><echo>{ @format_list(['a'], .or) }</echo></wendril>",
       {"WD5009 '.or' 'style' of @format_list() takes its words bare, without the dot: or. "
        "[Change to or: or]"}},
      {"words of a written type: a typed variable, a typed list and a list parameter",
       u"enum Colour { red, green }\n$c: Colour = .gren\n$d: Colour = .red\n"
       u"$cs: Colour[] = [.red, .blu]\nfn g(cs: Colour[]) {\n  echo $cs\n}\n@g([.green, .rd])\n",
       u"<wendril><enum name=\"Colour\" values=\"red, green\"/>"
       u"<let name=\"c\" type=\"Colour\" value=\".gren\"/>"
       u"<let name=\"d\" type=\"Colour\" value=\".red\"/>"
       u"<let name=\"cs\" type=\"Colour[]\" value=\"[.red, .blu]\"/>"
       u"<fn name=\"g\" params=\"cs: Colour[]\"><echo value=\"$cs\"/></fn>"
       u"<do>@g([.green, .rd])</do></wendril>",
       {"WD5012 'gren' Colour has no 'gren'. Use one of: red, green. [Change to green: green]",
        "WD5012 'blu' Colour has no 'blu'. Use one of: red, green.",
        "WD5012 'rd' Colour has no 'rd'. Use one of: red, green. [Change to red: red]"}},
  };
  ExpectBothForms(cases, [this](const std::u16string& text, const std::u16string& path) {
    return Reports(text, path);
  });
}

TEST_F(DotsTest, AssignmentsInALoopStoreIntoItsItem) {
  // Stops with the loop still open, as written() adds the statement and the closing brace. The
  // rows come from Item(price: 1), which is what lets the analysis know the fields of row.
  const std::u16string code_head =
      u"type Item {\n  price: int\n}\n$rows = [Item(price: 1)]\nfor row in $rows {\n";
  // Declares the same things as code_head and stops after the opening do tag. The three closing
  // tags are added in written(), so the two have to change together.
  const std::u16string xml_head =
      u"<wendril><type name=\"Item\"><field name=\"price\" type=\"int\"/></type>"
      u"<let name=\"rows\" value=\"[Item(price: 1)]\"/><for each=\"row\" in=\"$rows\"><do>";
  // Puts one statement into both heads so that the two forms can't drift apart. For ".price = 3"
  // the code form ends in "  .price = 3" and a brace on its own line, and the XML form has the
  // same words inside the do element.
  auto written = [&](const char* name, const char16_t* statement,
                     std::vector<std::string> expected) {
    return Case{name, code_head + u"  " + statement + u"\n}\n",
                xml_head + statement + u"</do></for></wendril>", std::move(expected)};
  };
  ExpectBothForms(
      {written("a field the item has", u".price = 3", {}),
       written("a field it lacks", u".prise = 3",
               {"WD5010 e 'prise' Item has no field 'prise'. Did you mean price? [Change to "
                "price: price]"})},
      [this](const std::u16string& text, const std::u16string& path) {
        // Reports would drop WD5010, and the row for .prise would then come back empty.
        return ReportsOf("WD5010", text, path);
      });
}

}  // namespace
}  // namespace Wendril::Language::Testing
