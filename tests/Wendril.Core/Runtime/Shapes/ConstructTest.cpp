/*
 * Checks types with a construct block and types refined from another one. Each test declares its
 * types by running markup in a fresh Declarations, then converts JSON to them and compares the
 * result or the error as text. The conversion looks names up in the scope and module of that same
 * object, so Run has to come first.
 */
#include <gtest/gtest.h>

#include "ShapesTestSupport.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Testing::Declarations;

std::string U8(std::u16string_view text) { return Syntax::Utf8::Encode(text); }

std::string Converted(Declarations& d, std::u16string_view json, std::u16string_view type) {
  try {
    return U8(Values::ToJson(Shapes::Convert(&d.Evaluator, Values::ParseJson(json), type,
                                             u"The data", &d.Scope, &d.Module),
                             false));
  } catch (const WendrilException& error) {
    return U8(error.Type()) + ": " + U8(error.Message());
  }
}

TEST(Construct, OnlyItsInputsArePassedAndItRunsWhenAllFit) {
  Declarations d;
  d.Run(
      uR"(<type name="Counter">
  <construct><field name="start" type="int" /></construct>
  <field name="count" type="int" />
</type>)");
  EXPECT_EQ(Converted(d, u"{\"start\": 1, \"count\": 2}", u"Counter"),
            "Shape: The data doesn't fit Counter (1 problem):\n  $.count: is Counter's own state "
            "and can't be passed in. construct takes: start.");
  // The input was refused before construct ran, so the valid conversion below must record exactly
  // one run.
  EXPECT_TRUE(d.Evaluator.Constructed.empty());
  // The field count isn't an input, so leaving it out is no error, and it comes out as 0.
  EXPECT_EQ(Converted(d, u"{\"start\": 1}", u"Counter"), R"({"start":1,"count":0})");
  ASSERT_EQ(d.Evaluator.Constructed.size(), 1u);
  EXPECT_EQ(d.Evaluator.Constructed[0], (std::vector<std::u16string>{u"start", u"count", u"this"}));
}

TEST(Construct, TwoBlocksAndComputedInputsAreRefused) {
  struct Case {
    const char16_t* Text;
    const char* Error;
  } cases[] = {
      {uR"(<type name="T"><construct /><construct /><field name="a" type="int" /></type>)",
       "T has two construct blocks. Keep one."},
      {uR"(<type name="T"><construct><field name="a" type="int" value="1" /></construct></type>)",
       "construct lists what a caller may pass, so 'a' can't be worked out with =>. Declare it "
       "below construct."},
  };
  for (const Case& c : cases) {
    // Both cases declare a type named T, so each gets its own scope.
    Declarations d;
    try {
      d.Run(c.Text);
      // Reached only if Run accepted the text; without it such a case would pass unnoticed.
      ADD_FAILURE() << U8(c.Text);
    } catch (const WendrilException& error) {
      EXPECT_EQ(U8(error.Message()), c.Error);
    }
  }
}

TEST(Refined, FactoriesMustMakeTheirType) {
  Declarations d;
  d.Run(uR"(<type name="Code" with="string" factory="value" />)");
  // Finding the prefix at 0 means the text starts with it; the wording after it is left open.
  EXPECT_EQ(Converted(d, u"\"x\"", u"Code").rfind("Type: ", 0), 0u);
}

TEST(Refined, RulesOfDeclaredRefinementsAreChecked) {
  Declarations d;
  d.Run(
      uR"(<type name="Age" with="int" min="0" />
<type name="Person" fields="age: Age" />)");
  EXPECT_EQ(Converted(d, u"{\"age\": 3}", u"Person"), R"({"age":3})");
  // Only the count of problems and the field's path are fixed, not the wording of the rule.
  std::string refused = Converted(d, u"{\"age\": -1}", u"Person");
  EXPECT_EQ(refused.rfind("Shape: The data doesn't fit Person (1 problem):\n  $.age: ", 0), 0u)
      << refused;
}

}  // namespace
}  // namespace Wendril::Core
