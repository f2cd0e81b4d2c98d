// Where an element's head ends: the offset from which the "{" of its block is
// sought, for statements, calls and declarations with and without a block.
#include <gtest/gtest.h>

#include "Wendril.Syntax/Code/CodeParser.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Metadata/ContentRules.h"
#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

TEST(HeadEnd, FindsTheBlockBrace) {
  struct Case {
    const char16_t* text;
    // Offset of the block's "{", or -1 when the element has no block.
    int32_t brace;
  };
  const Case cases[] = {
      {u"if $a {\n  echo 1\n}", 6},
      {u"while $a   {\n}", 11},
      {u"send(to: 'a') {\n  echo 1\n}", 14},
      {u"model Post {\n  title: string\n}", 11},
      {u"enum Size { small, large }", 10},
      {u"echo 'a {b}'", -1},
      {u"send(to: 'a')", -1},
  };
  for (const Case& c : cases) {
    auto source = std::make_shared<SourceText>(std::u16string(c.text));
    const MarkupDocument d = CodeParser::Parse(source);
    const std::string label = Utf8::Encode(c.text);
    ASSERT_TRUE(d.Diagnostics.empty()) << label;
    const MarkupElement* element = AsElement(d.Nodes.at(0).get())->ChildElements().at(0);
    EXPECT_GE(element->HeadEnd, 0) << label;
    EXPECT_LE(element->HeadEnd, element->Span.End()) << label;
    const std::optional<int32_t> brace = ContentRules::OpeningBrace(c.text, element->HeadEnd);
    EXPECT_EQ(brace.value_or(-1), c.brace) << label;
  }
}

}  // namespace
}  // namespace Wendril::Syntax
