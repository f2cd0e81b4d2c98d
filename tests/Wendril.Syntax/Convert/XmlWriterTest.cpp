// The XML-form writer: code-form scripts in, XML-form text and warnings out.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Syntax/Code/CodeParser.h"
#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Syntax/Convert/XmlWriter.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

// Name labels the case in failure output. Warnings lists the full expected set in order, so an
// empty list means that the conversion must raise none.
struct Case {
  const char* Name;
  const char16_t* Code;
  const char16_t* Xml;
  std::vector<std::u16string> Warnings;
};

// Runs each script through the real parser and then the writer, so a change in either can fail a
// case. The checks are EXPECTs, which lets the remaining cases run after a mismatch.
void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    MarkupDocument document =
        CodeParser::Parse(std::make_shared<const SourceText>(std::u16string(c.Code)));
    const ConversionResult result = ScriptConverter::ToXml(document);
    EXPECT_EQ(Utf8::Encode(result.Text), Utf8::Encode(c.Xml)) << c.Name;
    // Both lists are turned into UTF-8 so that a mismatch prints as readable text.
    std::vector<std::string> got, want;
    for (const auto& w : result.Warnings) got.push_back(Utf8::Encode(w));
    for (const auto& w : c.Warnings) want.push_back(Utf8::Encode(w));
    EXPECT_EQ(got, want) << c.Name;
  }
}

// Code form has one assignment syntax, but XML needs let for a new name and set for a known one,
// so the writer has to track scopes. After $n = 1, an assignment in an inner block is a set; a
// name first assigned inside a block is forgotten when it ends, so the next assignment is a let
// again. Assignments that set can't express, such as **=, %= or a member target, are kept word for
// word in a do element. In the multi-line list, continuation lines move right by four, from
// indents of 2 and 0 to 6 and 4.
TEST(XmlWriterTest, Assignments) {
  Check({
      {"empty document", u"", u"<wendril />\n", {}},
      {"first assignment declares, the second changes",
       u"$n = 3\n$n = 4",
       u"<wendril>\n  <let name=\"n\" value=\"3\" />\n  <set name=\"n\" value=\"4\" "
       u"/>\n</wendril>\n",
       {}},
      {"an inner block changes what an outer one declared",
       u"$n = 1\nif $a {\n  $n = 2\n}",
       u"<wendril>\n  <let name=\"n\" value=\"1\" />\n  <if $a>\n    <set name=\"n\" value=\"2\" "
       u"/>\n  </if>\n</wendril>\n",
       {}},
      {"a name an inner block declared is new again after it",
       u"if $a {\n  $n = 2\n}\n$n = 3",
       u"<wendril>\n  <if $a>\n    <let name=\"n\" value=\"2\" />\n  </if>\n  <let name=\"n\" "
       u"value=\"3\" />\n</wendril>\n",
       {}},
      {"a compound assignment is a set with its op",
       u"$total += 1",
       u"<wendril>\n  <set name=\"total\" op=\"+=\" value=\"1\" />\n</wendril>\n",
       {}},
      {"a constant declares its name",
       u"const $k = 1\nif $a {\n  $k = 2\n}",
       u"<wendril>\n  <const name=\"k\" value=\"1\" />\n  <if $a>\n    <set name=\"k\" "
       u"value=\"2\" />\n  </if>\n</wendril>\n",
       {}},
      {"loop variables and parameters count as declared",
       u"for x in $xs {\n  $x = 1\n}\nfn f(p) {\n  $p = 2\n}",
       u"<wendril>\n  <for each=\"x\" in=\"$xs\">\n    <set name=\"x\" value=\"1\" />\n  </for>\n  "
       u"<fn name=\"f\" params=\"p\">\n    <set name=\"p\" value=\"2\" />\n  </fn>\n</wendril>\n",
       {}},
      {"a compound assignment <set op> can't hold stays do text",
       u"$n = 2\n$n **= 3\n$n %= 2",
       u"<wendril>\n  <let name=\"n\" value=\"2\" />\n  <do>$n **= 3</do>\n  <do>$n %= "
       u"2</do>\n</wendril>\n",
       {}},
      {"a member assignment stays do text",
       u"$point.x = 3",
       u"<wendril>\n  <do>$point.x = 3</do>\n</wendril>\n",
       {}},
      {"a multi-line value becomes content",
       u"$xs = [\n  1,\n  2\n]",
       u"<wendril>\n  <let name=\"xs\">[\n      1,\n      2\n    ]</let>\n</wendril>\n",
       {}},
  });
}

TEST(XmlWriterTest, EchoConditionsAndEscapes) {
  Check({
      {"one quoted text is content",
       u"echo 'Hello'",
       u"<wendril>\n  <echo>Hello</echo>\n</wendril>\n",
       {}},
      {"a quoted text with a brace keeps its value",
       u"echo '{x}'",
       u"<wendril>\n  <echo value=\"'{x}'\" />\n</wendril>\n",
       {}},
      {"text with spaces at its ends is kept as a quoted value",
       u"echo \"  padded \"",
       u"<wendril>\n  <echo value=\"'  padded '\" />\n</wendril>\n",
       {}},
      {"a plain comparison stands bare in the start tag",
       u"if $n > 3 {\n  break\n}",
       u"<wendril>\n  <if $n > 3>\n    <break />\n  </if>\n</wendril>\n",
       {}},
      {"a condition with & is a test attribute",
       u"if $a && $b {\n  break\n}",
       u"<wendril>\n  <if test=\"$a &amp;&amp; $b\">\n    <break />\n  </if>\n</wendril>\n",
       {}},
      {"quotes, < and ]]> are escaped, > is not",
       u"echo $a[\"k\"] < $b > $c",
       u"<wendril>\n  <echo value=\"$a[&quot;k&quot;] &lt; $b > $c\" />\n</wendril>\n",
       {}},
      {"a function block warns with its line",
       u"\n$f = fn(x) { return $x }",
       u"<wendril>\n  <let name=\"f\" value=\"fn(x) { return $x }\" />\n</wendril>\n",
       {u"The fn block { } on line 2 holds statements, which XML can't: write fn(n) => value, or "
        u"declare a <fn> and pass it as @name."}},
  });
}

// A comment on the same line as a statement stays on that line, and a run of comment lines merges
// into one block with its text indented. XML forbids two hyphens in a row inside a comment, so a
// space goes between them: three hyphens become "- - -". Two blank lines between statements shrink
// to one, and those next to a brace are dropped.
TEST(XmlWriterTest, CommentsAndBlankLines) {
  Check({
      {"a comment after a statement ends its line",
       u"break // out",
       u"<wendril>\n  <break /> <!-- out -->\n</wendril>\n",
       {}},
      {"comment lines in a row are one comment",
       u"// one\n// two\n// three\nbreak",
       u"<wendril>\n  <!--\n    one\n    two\n    three\n  -->\n  <break />\n</wendril>\n",
       {}},
      {"hyphens in a comment are kept apart",
       u"// a -- b --- c\nbreak",
       u"<wendril>\n  <!-- a - - b - - - c -->\n  <break />\n</wendril>\n",
       {}},
      {"blank lines collapse and never open or close a block",
       u"if $a {\n\n  break\n\n\n  continue\n\n}",
       u"<wendril>\n  <if $a>\n    <break />\n\n    <continue />\n  </if>\n</wendril>\n",
       {}},
  });
}

// The short form folds the import into the root element's name, giving Wendril.Window. That works
// only for an import without an alias and a single element after it, since the name has no room
// for the alias and a document can have only one root. Otherwise the wendril root and the import
// element are written out.
TEST(XmlWriterTest, PackageRoot) {
  Check({
      {"an import and one window make a package root",
       u"import Wendril.UI\nWindow(title: \"Hi\") {\n  Label \"x\"\n}",
       u"<Wendril.Window title=\"Hi\">\n  <Label>x</Label>\n</Wendril.Window>\n",
       {}},
      {"an aliased import keeps the root",
       u"import Wendril.UI as ui\nWindow(title: \"Hi\")",
       u"<wendril>\n  <import package=\"Wendril.UI\" as=\"ui\" />\n  <Window title=\"Hi\" "
       u"/>\n</wendril>\n",
       {}},
      {"a second element keeps the root",
       u"import Wendril.UI\nWindow\nbreak",
       u"<wendril>\n  <import package=\"Wendril.UI\" />\n  <Window />\n  <break />\n</wendril>\n",
       {}},
  });
}

TEST(XmlWriterTest, Escaping) {
  // In text, > needs escaping only where it ends ]]>, which XML doesn't allow in character data;
  // quotes can stay as they are.
  EXPECT_EQ(ScriptConverter::XmlWriter::EscapeText(u"a & b < c ]]> d > e \""),
            u"a &amp; b &lt; c ]]&gt; d > e \"");
  // Attribute values are written between double quotes, so an inner one must be escaped or it
  // would end the value early. The ampersand of the resulting &quot; must not be escaped again.
  EXPECT_EQ(ScriptConverter::XmlWriter::EscapeAttribute(u"say \"hi\" & go"),
            u"say &quot;hi&quot; &amp; go");
}

}  // namespace
}  // namespace Wendril::Syntax
