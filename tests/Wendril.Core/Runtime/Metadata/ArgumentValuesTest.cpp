/*
 * Checks how a value is judged against the name of a parameter's type. ArgumentValues::Problem
 * gives nothing when the value fits and otherwise the words that complete "needs ...". Check
 * raises those words as a Type error that names the argument.
 */
#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Metadata/ArgumentValues.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

std::string U8(std::u16string_view text) { return Syntax::Utf8::Encode(text); }

TEST(ArgumentValues, JudgesValues) {
  struct Case {
    std::u16string type;
    Value value;
    std::string problem;  // "-" when it fits
  };
  // Text fits when it can be read as the type, with spaces around it ignored: ' 42 ' is an int and
  // 'on' a bool. The number 1 isn't a bool, though. An empty Value fits a list, and an empty type
  // accepts a number.
  const Case cases[] = {
      {u"int", Value::Text(u"soon"), "a number, but 'soon' is text"},
      {u"int", Value::Text(u" 42 "), "-"},
      {u"int", Value::Number(3), "-"},
      {u"string", Value::Object(ListObject::Make()), "text, but this is a list"},
      {u"bool", Value::Number(1), "true or false, but this is a number"},
      {u"bool", Value::Text(u"on"), "-"},
      {u"list", Value(), "-"},
      {u"", Value::Number(1), "-"},
  };
  for (const Case& c : cases) {
    auto problem = ArgumentValues::Problem(c.type, c.value);
    EXPECT_EQ(problem ? U8(*problem) : "-", c.problem) << U8(c.type);
  }
  EXPECT_EQ(U8(ArgumentValues::Kind(Value::Number(2))), "number");
}

TEST(ArgumentValues, RaisesATypeError) {
  try {
    ArgumentValues::Check(u"count", u"int", Value::Text(u"soon"));
    FAIL();
  } catch (const WendrilException& e) {
    EXPECT_EQ(U8(e.Type()), "Type");
    EXPECT_EQ(U8(e.Message()), "The 'count' argument needs a number, but 'soon' is text.");
  }
  EXPECT_NO_THROW(ArgumentValues::Check(u"count", u"int", Value::Number(4)));
}

}  // namespace
}  // namespace Wendril::Core
