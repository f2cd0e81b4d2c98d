/*
 * Checks that a message written in terms of the XML form can also be read in terms of the code
 * form, depending on the kind of file it is about. Wording gets its converter through a hook, so
 * the fixture installs it before each test. One test follows messages through both readings, and
 * the other calls the installed converter directly.
 */
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Syntax/Text/Wording.h"

namespace Wendril::Syntax {
namespace {

class WordingCodeFormTest : public ::testing::Test {
 protected:
  void SetUp() override { ScriptConverter::Install(); }
};

struct Case {
  const char16_t* Xml;
  const char16_t* Code;
};

TEST_F(WordingCodeFormTest, MessagesReadInTheFormOfTheFile) {
  // Complete tags are converted as statements, operators included, so eq becomes ==. A bare tag
  // name in running text turns into a plain word, with element read as statement and attribute as
  // argument.
  const Case cases[] = {
      {u"The <set> element needs a name attribute.", u"The set statement needs a name argument."},
      {u"Write <echo value=\"$x\" /> instead.", u"Write echo $x instead."},
      {u"Use <if test=\"$a ge 3\" /> here.", u"Use if $a >= 3 here."},
      {u"Add <let name=\"n\" value=\"$a eq 1\" /> first.", u"Add $n = $a == 1 first."},
      {u"Use <let> with a map literal: <let name=\"m\" value=\"{ a: 1 }\" />.",
       u"Use let with a map literal: $m = { a: 1 }."},
      {u"Use <for each=\"item\" in=\"$items\">.", u"Use for item in $items."},
      {u"Plain text stays.", u"Plain text stays."},
  };
  for (const Case& c : cases) {
    const Wording message = Wording::Prose(c.Xml);
    EXPECT_EQ(Utf8::Encode(message.Xml()), Utf8::Encode(c.Xml));
    EXPECT_EQ(Utf8::Encode(message.For(ScriptConverter::IsCodeFile(u"app/main.wendril"))),
              Utf8::Encode(c.Code));
    EXPECT_EQ(Utf8::Encode(message.For(ScriptConverter::IsCodeFile(u"app/main.wd.xml"))),
              Utf8::Encode(c.Xml));
  }
}

TEST_F(WordingCodeFormTest, InstalledConverterRefusesScriptsWithProblems) {
  const CodeConverter converter = Wording::GetCodeConverter();
  ASSERT_NE(converter, nullptr);
  const auto good = converter(u"<wendril><let name=\"n\" value=\"3\" /></wendril>");
  ASSERT_TRUE(good && good->Text);
  EXPECT_EQ(Utf8::Encode(*good->Text), "$n = 3\n");
  EXPECT_FALSE(good->HasWarnings);
  // Markup that doesn't parse gives no result at all, while an echo holding an element is still
  // converted and only flagged.
  EXPECT_FALSE(converter(u"<wendril><let name=\"n\" </wendril>").has_value());
  const auto warned = converter(u"<wendril><echo><b /></echo></wendril>");
  ASSERT_TRUE(warned.has_value());
  EXPECT_TRUE(warned->HasWarnings);
}

}  // namespace
}  // namespace Wendril::Syntax
