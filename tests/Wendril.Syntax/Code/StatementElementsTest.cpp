/*
 * Checks how StatementElements::Read turns a call such as send(when: yes) into the markup element
 * it spells. The fixture's Read parses the text as an expression, then passes its root, a lookup
 * that knows only send, and a parse function to the code under test. That function is FakeParse by
 * default, so a test sets g_answer first to choose the document that comes back, and g_seen then
 * holds the source that was asked for.
 */
#include <gtest/gtest.h>

#include "Wendril.Syntax/Code/CodeParser.h"
#include "Wendril.Syntax/Code/StatementElements.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Markup/DecodedText.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Metadata/ElementInfo.h"
#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

// The code parser stands in as a fake: it records the source it was given
// and answers with the XML-form document the test chose.
std::u16string g_seen;
// Globals, because the parse function is passed as a plain function pointer. They outlive a single
// test, so a test that relies on the fake sets its own answer.
std::u16string g_answer;

MarkupDocument FakeParse(std::shared_ptr<const SourceText> source) {
  g_seen = std::u16string(source->Text());
  return MarkupParser::Parse(std::make_shared<SourceText>(g_answer), DocumentKind::Script);
}

class StatementElementsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // send is the one element the lookup knows; any other name gets a null pointer.
    send_.Name = u"send";
    send_.Attributes.emplace_back(u"when", AttributeKind::Bool, u"");
  }

  std::optional<StatementElement> Read(const DecodedText& text,
                                       StatementElements::CodeParse parse = &FakeParse) {
    // Kept in the fixture rather than in a local, so the expression tree is still there after Read
    // returns.
    parsed_ = ExpressionParser::ParseExpression(text.Value());
    return StatementElements::Read(
        text, parsed_.Root(),
        [this](std::u16string_view name) { return name == u"send" ? &send_ : nullptr; }, parse);
  }

  ElementInfo send_;
  ParseResult parsed_;
};

TEST_F(StatementElementsTest, ReadsTheElementACallSpells) {
  g_answer = u"<wendril><send when=\"yes\" /></wendril>";
  std::optional<StatementElement> read = Read(DecodedText::Plain(u"send(when: yes)", 4));
  ASSERT_TRUE(read.has_value());
  const MarkupElement* element = read->Element.get();
  EXPECT_EQ(Utf8::Encode(element->Name), "send");
  // The element is taken out of the wendril root it was parsed under, so it has no parent.
  EXPECT_EQ(element->Parent, nullptr);
  // Positions in the new parse are positions in the file.
  EXPECT_EQ(Utf8::Encode(g_seen), "    send(when: yes)");
}

TEST_F(StatementElementsTest, RefusesWhatSpellsNoElement) {
  g_answer = u"<wendril><send /></wendril>";
  // mail is unknown to the lookup, and $send calls a variable rather than an element's name.
  EXPECT_FALSE(Read(DecodedText::Plain(u"mail(to: 1)", 0)).has_value());
  EXPECT_FALSE(Read(DecodedText::Plain(u"$send(1)", 0)).has_value());

  // A decoded entity inside the call: the offsets are not consecutive.
  DecodedText entity(u"send(1 < 2)", {0, 1, 2, 3, 4, 5, 6, 7, 11, 12, 13, 14, 15});
  EXPECT_FALSE(Read(entity).has_value());

  // The answer must be exactly one element, with the name that was called, from a parse without
  // problems; the next three answers each break one of these.
  g_answer = u"<wendril><send /><send /></wendril>";
  EXPECT_FALSE(Read(DecodedText::Plain(u"send(1)", 0)).has_value());
  g_answer = u"<wendril><other /></wendril>";
  EXPECT_FALSE(Read(DecodedText::Plain(u"send(1)", 0)).has_value());
  g_answer = u"<wendril><send></wendril>";
  EXPECT_FALSE(Read(DecodedText::Plain(u"send(1)", 0)).has_value());

  // A fitting answer is set again, so the null parse function alone is why nothing is read.
  g_answer = u"<wendril><send /></wendril>";
  EXPECT_FALSE(Read(DecodedText::Plain(u"send(1)", 0), nullptr).has_value());
}

// Without a parser handed in, the code parser itself reads the call.
TEST_F(StatementElementsTest, TheCodeParserReadsTheCall) {
  std::optional<StatementElement> read =
      Read(DecodedText::Plain(u"send(when: true)", 2), &CodeParser::Parse);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(Utf8::Encode(read->Element->Name), "send");
  const MarkupAttribute* when = read->Element->GetAttribute(u"when");
  ASSERT_NE(when, nullptr);
  // The call starts at offset 2 of the file, and the element's name keeps that position.
  EXPECT_EQ(read->Element->NameSpan.Start, 2);
}

}  // namespace
}  // namespace Wendril::Syntax
