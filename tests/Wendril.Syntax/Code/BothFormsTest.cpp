// One program written in both script forms reads into the same tree: the
// code form through the code parser, the XML form through the markup parser.
// Spans, comments, blank text and the code form's own flags are ignored.
#include <gtest/gtest.h>

#include "Support/TreeOutline.h"
#include "Wendril.Syntax/Code/CodeParser.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"

namespace Wendril::Syntax {
namespace {

// Holds one program in both script forms and checks that the two parsers build the same tree from
// it. Each text goes through its own parser, both must come back without problems, and the printed
// outlines are then compared as strings. The texts have to be changed together: a statement added
// to one form alone makes the outlines differ.
constexpr std::u16string_view kCodeForm =
    uR"wd(import Wendril.Math as math
/// The rate.
const $tax = 0.2
$count: int = $raw

fn total(price: number): number {
  if $price > 100 {
    return $price * (1 + $tax)
  } elif $price > 50 {
    return $price
  } else {
    return 0
  }
}

for item, i in $items {
  echo "Item { $item }"
}
while $count > 0 {
  $count -= 1
}
match $x {
  1, 2 => { echo 'small' }
  _ when $x > 9 => { echo 'huge' }
  _ => { echo 'big' }
}
try {
  @risky()
} catch NotFound as err {
  echo $err
} finally {
  break
}
type Age with [int] { min: 0; max: 150 }
type User {
  name: string
  age?: int = 0
}
enum Size { small, medium, large }
Row(gap: 8, wrap) {
  Button(variant: primary) "Go"
}
throw Validation "Bad"
)wd";

// The wd delimiter is needed here: the text holds a bracket followed by a quote, as in (1 +
// $tax)", which would end a raw string without one. Some pairs are less obvious: the /// comment
// becomes a description attribute, the bare argument wrap becomes wrap="yes", an expression
// statement becomes a do element, and the arm _ when becomes a case with no is.
constexpr std::u16string_view kXmlForm =
    uR"wd(<wendril>
  <import package="Wendril.Math" as="math"/>
  <const name="tax" value="0.2" description="The rate."/>
  <let name="count" type="int" value="$raw"/>
  <fn name="total" params="price: number" returns="number">
    <if test="$price &gt; 100">
      <return value="$price * (1 + $tax)"/>
    </if>
    <elif test="$price &gt; 50">
      <return value="$price"/>
    </elif>
    <else>
      <return value="0"/>
    </else>
  </fn>
  <for each="item, i" in="$items">
    <echo>Item { $item }</echo>
  </for>
  <while test="$count &gt; 0">
    <do>$count -= 1</do>
  </while>
  <match value="$x">
    <case is="1, 2"><echo value="'small'"/></case>
    <case when="$x &gt; 9"><echo value="'huge'"/></case>
    <default><echo value="'big'"/></default>
  </match>
  <try>
    <do>@risky()</do>
    <catch type="NotFound" as="err"><echo value="$err"/></catch>
    <finally><break/></finally>
  </try>
  <type name="Age" with="int" min="0" max="150"/>
  <type name="User">
    <field name="name" type="string"/>
    <field name="age?" type="int" default="0"/>
  </type>
  <enum name="Size" values="small, medium, large"/>
  <Row gap="8" wrap="yes">
    <Button variant="primary">Go</Button>
  </Row>
  <throw type="Validation">Bad</throw>
</wendril>
)wd";

TEST(BothForms, OneProgramReadsIntoOneTree) {
  const MarkupDocument code =
      CodeParser::Parse(std::make_shared<SourceText>(std::u16string(kCodeForm)));
  const MarkupDocument xml = MarkupParser::Parse(
      std::make_shared<SourceText>(std::u16string(kXmlForm)), DocumentKind::Script);
  // Problems are checked first, because two parses that failed in the same way could still print
  // equal outlines.
  EXPECT_EQ(Testing::PrintProblems(code), "");
  EXPECT_EQ(Testing::PrintProblems(xml), "");
  EXPECT_EQ(Testing::PrintOutline(code, true), Testing::PrintOutline(xml, true));
  // The source form is the one thing expected to differ, so it is checked apart from the outlines.
  EXPECT_EQ(code.Syntax, SourceSyntax::Code);
  EXPECT_EQ(xml.Syntax, SourceSyntax::Xml);
}

}  // namespace
}  // namespace Wendril::Syntax
