// What a statement block's assignments and calls are checked for beyond their names: a
// variable declared with a type keeps it, a member store writes its field and gives a
// leading-dot value the field's type, and a call that spells an element is that element.
#include <string>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

class StatementBlocksTest : public AnalysisTest {
 protected:
  // gtest builds a new fixture for each test, so every test below starts with WD6007 left out, the
  // code for a parameter written without a type.
  StatementBlocksTest() { left_out_ = {u"WD6007"}; }
};

// Every report here is a value the run refuses with its own error; the values it takes
// (text takes anything, a list of the declared kind) give none.
TEST_F(StatementBlocksTest, AVariableDeclaredWithATypeKeepsIt) {
  // Each case has a name, the code form, the XML form and the reports both must give. A report
  // reads as code, severity (e for error, w for warning), the reported text in quotes and the
  // message. The quotes in ''abc'' are doubled because the value brings its own. For $xs declared
  // int[], 'two' stored at index 0 is reported as not an int, while 3 at index 1 is fine. The
  // message for bool? names the type as bool, without its question mark.
  const std::vector<FormsCase> cases = {
      {"a text where an int is declared",
       u"$x: int = 1\n$x = 'abc'\necho $x\n",
       u"<let name=\"x\" type=\"int\" value=\"1\"/><set name=\"x\" value=\"'abc'\"/><echo>{ $x "
       u"}</echo>",
       {"WD5012 e ''abc'' This value must be an int, but got the string 'abc'."}},
      {"a list where an int is declared",
       u"$x: int = 1\n$x = [1]\necho $x\n",
       u"<let name=\"x\" type=\"int\" value=\"1\"/><set name=\"x\" value=\"[1]\"/><echo>{ $x "
       u"}</echo>",
       {"WD5012 e '[1]' $x is declared int, but this value is a list, not a number."}},
      {"an item of a typed list, stored by its index",
       u"$xs: int[] = [1]\n$xs[0] = 'two'\n$xs[1] = 3\necho $xs\n",
       u"<let name=\"xs\" type=\"int[]\" value=\"[1]\"/><do>$xs[0] = 'two'</do><do>$xs[1] = "
       u"3</do><echo>{ $xs }</echo>",
       {"WD5012 e ''two'' This value must be an int, but got the string 'two'."}},
      {"a map where a list is declared",
       u"$xs: int[] = [1]\n$xs = {a: 1}\necho $xs\n",
       u"<let name=\"xs\" type=\"int[]\" value=\"[1]\"/><set name=\"xs\" value=\"{a: 1}\"/><echo>{ "
       u"$xs }</echo>",
       {"WD5012 e '{a: 1}' $xs is declared int[], but this value is a map, not a list."}},
      {"a map where true or false is declared, optional",
       u"$b: bool? = true\n$b = {a: 1}\necho $b\n",
       u"<let name=\"b\" type=\"bool?\" value=\"true\"/><set name=\"b\" value=\"{a: 1}\"/><echo>{ "
       u"$b }</echo>",
       {"WD5012 e '{a: 1}' $b is declared bool, but this value is a map, not true or false."}},
      {"text takes a list as its text",
       u"$s: string = 'a'\n$s = [1]\necho $s\n",
       u"<let name=\"s\" type=\"string\" value=\"'a'\"/><set name=\"s\" value=\"[1]\"/><echo>{ $s "
       u"}</echo>",
       {}},
      {"a list of the declared kind",
       u"$xs: int[] = [1]\n$xs = [2, 3]\necho $xs\n",
       u"<let name=\"xs\" type=\"int[]\" value=\"[1]\"/><set name=\"xs\" value=\"[2, 3]\"/><echo>{ "
       u"$xs }</echo>",
       {}},
  };
  ExpectBothForms(
      cases,
      [this](const std::u16string& text, const std::u16string& path) {
        return Reports(text, path);
      },
      true);
}

// A record of another type fits where the run finds every required field of the declared
// type in it: optional fields and fields with a default may be missing.
TEST_F(StatementBlocksTest, ARecordOfAnotherTypeHasTheDeclaredFields) {
  // Declarations every case starts with. Person requires name, age and email; nick is optional by
  // its question mark and score by its default. $d is a Dog, which has just a name.
  const std::u16string code =
      u"type Dog {\n  name: string\n}\ntype Person {\n  name: string\n  age: int\n  email: "
      u"string\n  nick?: string\n  score: int = 0\n}\ntype Tag {\n  name: string\n  nick?: "
      u"string\n}\ntype Kid {\n  name: string\n  age: int\n}\n$d = Dog(name: 'rex')\n";
  // The same declarations in the XML form. Keep the two in step, since each case expects one list
  // of reports from both. The optional mark goes on the field's name here, as in nick?.
  const std::u16string xml =
      u"<type name=\"Dog\"><field name=\"name\" type=\"string\"/></type><type "
      u"name=\"Person\"><field name=\"name\" type=\"string\"/><field name=\"age\" "
      u"type=\"int\"/><field name=\"email\" type=\"string\"/><field name=\"nick?\" "
      u"type=\"string\"/><field name=\"score\" type=\"int\" default=\"0\"/></type><type "
      u"name=\"Tag\"><field name=\"name\" type=\"string\"/><field name=\"nick?\" "
      u"type=\"string\"/></type><type name=\"Kid\"><field name=\"name\" "
      u"type=\"string\"/><field name=\"age\" type=\"int\"/></type><let name=\"d\" "
      u"value=\"Dog(name: 'rex')\"/>";
  // Person requires name, age and email, and Dog has name, so age and email are left. nick and
  // score stay out of the message, as a record may lack them.
  const std::string lacks = "this value is a Dog, which has no age, email fields.";
  // The message starts with the place that takes the value: a variable gives WD5012 with its name,
  // an argument gives WD5005 with the parameter's name. In the fourth case Person fits Tag because
  // Tag requires only name, but a Tag lacks Person's age and email. In the last, Kid has name and
  // age, so just email is named, and the message turns to the singular "field".
  const std::vector<FormsCase> cases = {
      {"declared with the type",
       code + u"$p: Person = $d\necho $p\n",
       xml + u"<let name=\"p\" type=\"Person\" value=\"$d\"/><echo>{ $p }</echo>",
       {"WD5012 e '$d' $p is declared Person, but " + lacks}},
      {"given to a variable declared with it",
       code + u"$p: Person? = null\n$p = $d\necho $p\n",
       xml + u"<let name=\"p\" type=\"Person?\" value=\"null\"/><set name=\"p\" "
             u"value=\"$d\"/><echo>{ $p }</echo>",
       {"WD5012 e '$d' $p is declared Person, but " + lacks}},
      {"given to a parameter of the type",
       code + u"fn greet(p: Person) {\n  echo $p.name\n}\n@greet($d)\n",
       xml + u"<fn name=\"greet\" params=\"p: Person\"><echo>{ $p.name "
             u"}</echo></fn><do>@greet($d)</do>",
       {"WD5005 e '$d' The 'p' argument needs Person, but " + lacks}},
      {"a record with every required field fits, and the other way round doesn't",
       code + u"$p: Person? = null\n$p = Person(name: 'a', age: 1, email: 'e')\n$t: Tag = $p\n$n = "
              u"Tag(name: 'n')\n$p = $n\necho $t\n",
       xml + u"<let name=\"p\" type=\"Person?\" value=\"null\"/><set name=\"p\" "
             u"value=\"Person(name: 'a', age: 1, email: 'e')\"/><let name=\"t\" type=\"Tag\" "
             u"value=\"$p\"/><let name=\"n\" value=\"Tag(name: 'n')\"/><set name=\"p\" "
             u"value=\"$n\"/><echo>{ $t }</echo>",
       {"WD5012 e '$n' $p is declared Person, but this value is a Tag, which has no age, email "
        "fields."}},
      {"one field missing",
       code + u"$k: Person = Kid(name: 'a', age: 4)\necho $k\n",
       xml + u"<let name=\"k\" type=\"Person\" value=\"Kid(name: 'a', age: 4)\"/><echo>{ $k "
             u"}</echo>",
       {"WD5012 e 'Kid(name: 'a', age: 4)' $k is declared Person, but this value is a Kid, which "
        "has no email field."}},
  };
  ExpectReportsInBothForms(cases, true);
}

TEST_F(StatementBlocksTest, StatementsOfADoBlockKeepTheDeclaredType) {
  // Three stores in one block, parted by semicolons, each checked against int by itself: 'two' and
  // [2] are reported in the order written, and 3 fits. A report doesn't end the check of the
  // block.
  EXPECT_EQ(Reports(u"<wendril><let name=\"x\" type=\"int\" value=\"1\"/><do>$x = 'two'; $x = "
                    u"[2]; $x = 3</do><echo>{ $x }</echo></wendril>",
                    u"/project/main.wd.xml"),
            (std::vector<std::string>{
                "WD5012 e ''two'' This value must be an int, but got the string 'two'.",
                "WD5012 e '[2]' $x is declared int, but this value is a list, not a number."}));
  // Inside a try the run's refusal is the script's to catch.
  EXPECT_EQ(Reports(u"<wendril><let name=\"x\" type=\"int\" value=\"1\"/><try><do>$x = "
                    u"'two'</do><catch><echo>no</echo></catch></try></wendril>",
                    u"/project/main.wd.xml"),
            std::vector<std::string>{});
}

// A store into a record's field: the leading-dot word is one of the field's enum words,
// and the reference to the field is a write.
TEST_F(StatementBlocksTest, AMemberStoreWritesItsField) {
  // The head leaves the wendril element open, so each use must add its statements and the closing
  // tag.
  const std::u16string xml_head =
      u"<wendril><enum name=\"Status\" values=\"active, closed\"/><type name=\"P\"><field "
      u"name=\"status\" type=\"Status\"/></type><let name=\"p\" value=\"P(status: "
      u"'active')\"/>";
  // The first store is fine and the second is reported. The reported text is clsed without its
  // dot, so the fix replaces just the word: closed goes in and the dot stays.
  EXPECT_EQ(Reports(xml_head + u"<do>$p.status = .closed; $p.status = .clsed</do></wendril>",
                    u"/project/main.wd.xml"),
            (std::vector<std::string>{
                "WD5012 e 'clsed' Status has no 'clsed'. Use one of: active, closed. [Change to "
                "closed: closed]"}));
  EXPECT_EQ(Reports(u"enum Status { active, closed }\ntype P {\n  status: Status\n}\n$p = "
                    u"P(status: 'active')\n$p.status = .clsed\necho $p\n",
                    u"/project/main.wendril"),
            (std::vector<std::string>{
                "WD5012 e 'clsed' Status has no 'clsed'. Use one of: active, closed. [Change to "
                "closed: closed]"}));

  // Kept in a variable because the spans below are offsets into it.
  const std::u16string text = xml_head +
                              u"<do>$p.status = .closed</do><echo>{ $p.status "
                              u"}</echo></wendril>";
  // Calls the analyzer directly, since the test needs the references and not the report lines.
  auto analysis = Analyzer::Analyze(text, u"/project/main.wd.xml", &files_, nullptr);
  std::vector<std::string> references;
  for (const SymbolReference& reference : analysis->References) {
    // The null check comes first, as a reference may have no target to read a name from.
    // Declarations are dropped, so the field's own entry in type P isn't counted and just the uses
    // of status are left.
    if (!reference.Target || reference.Target->Name != u"status" || reference.IsDeclaration) {
      continue;
    }
    references.push_back(N(text.substr(static_cast<std::size_t>(reference.Span.Start),
                                       static_cast<std::size_t>(reference.Span.Length))) +
                         (reference.IsWrite ? " written" : " read"));
  }
  // The span covers the field's name without $p in front. The order counts: the store in the do
  // block comes before the read in the echo.
  EXPECT_EQ(references, (std::vector<std::string>{"status written", "status read"}));
}

// A call written as a statement that names an element is that element, walked with its
// attributes; a function or variable of that name is called instead.
TEST_F(StatementBlocksTest, AStatementThatSpellsAnElement) {
  // The reported text is the argument's name and the message is the one for an attribute, which
  // shows that the call was walked as an echo element.
  EXPECT_EQ(Reports(u"<wendril><do>echo(valu: 'x')</do></wendril>", u"/project/main.wd.xml"),
            (std::vector<std::string>{
                "WD3003 w 'valu' <echo> has no 'valu' attribute. Did you mean 'value'? [Change to "
                "value: value]"}));
  // The same holds in an event handler on a page, where the call is the second statement, after a
  // semicolon.
  EXPECT_EQ(Reports(u"<live id=\"a\"><let name=\"n\" value=\"0\"/><button on-click=\"$n += 1; "
                    u"echo(valu: 'x')\">+</button></live>",
                    u"/project/index.html"),
            (std::vector<std::string>{
                "WD3003 w 'valu' <echo> has no 'valu' attribute. Did you mean 'value'? [Change to "
                "value: value]"}));
  auto analysis =
      Analyzer::Analyze(u"<wendril><do>echo(value: 'x'); echo(value: 'y')</do></wendril>",
                        u"/project/main.wd.xml", &files_, nullptr);
  // One entry for each call, though both name the same element.
  EXPECT_EQ(analysis->StatementElements.size(), 2u);

  // The variable named echo hides the element, so echo(1) is a plain call and adds no entry.
  auto shadowed = Analyzer::Analyze(
      u"<wendril><let name=\"echo\" value=\"fn(v) => 1\"/><do>echo(1)</do></wendril>",
      u"/project/main.wd.xml", &files_, nullptr);
  EXPECT_TRUE(shadowed->StatementElements.empty());
}

}  // namespace
}  // namespace Wendril::Language::Testing
