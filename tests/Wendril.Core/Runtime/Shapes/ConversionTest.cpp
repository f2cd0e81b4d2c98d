/*
 * Checks how JSON input is fitted to a type and what a refusal says. Many tests run rows of JSON,
 * type text and expected result through one helper, which gives back either the converted value or
 * the error as a string. The others call the shape functions directly to name a value's type, map
 * data to a type given as a value, check type arguments, or lay out table rows, columns and
 * alignments. Types declared in markup live in the test's Declarations, so they must be run there
 * before a conversion names them.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "ShapesTestSupport.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/ShapeMapper.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Shapes/TableArguments.h"
#include "Wendril.Core/Runtime/Types/EnumType.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Testing::Declarations;

std::string U8(std::u16string_view text) { return Syntax::Utf8::Encode(text); }

// The converted value as JSON, or the error's message.
std::string Converted(Declarations& d, std::u16string_view json, std::u16string_view type,
                      bool request = false) {
  try {
    // Parsing is inside the try as well, so a WendrilException about the JSON itself would show up
    // as the row's result.
    Value value = Values::ParseJson(json);
    // The two paths use different labels, so request errors begin with id and the others with The
    // value.
    Value result =
        request ? Shapes::ConvertRequest(&d.Evaluator, value, type, u"id", &d.Scope, &d.Module)
                : Shapes::Convert(&d.Evaluator, value, type, u"The value", &d.Scope, &d.Module);
    return U8(Values::ToJson(result, false));
  } catch (const WendrilException& error) {
    return U8(error.Type()) + ": " + U8(error.Message());
  }
}

TEST(Conversion, UnionsAndEnums) {
  Declarations d;
  // The text "5" fits both int and string and comes out as the number, while hello can only be the
  // string. Words match in any case and come back as declared, so LARGE gives large. When no
  // member fits, the message lists what was possible, and for unions made of words alone it may
  // suggest a near one.
  struct Case {
    const char16_t* Json;
    const char16_t* Type;
    const char* Result;
  } cases[] = {
      {u"\"5\"", u"int|string", "5"},
      {u"\"hello\"", u"int|string", "\"hello\""},
      {u"\"LARGE\"", u"small|large", "\"large\""},
      {u"\"lrge\"", u"small|large",
       "Shape: The value doesn't fit small|large: must be one of these words (small, large), but "
       "got the string 'lrge'. Did you mean large?"},
      // A member with rule arguments stays a type, not a bare word.
      {u"5", u"int(min: 1)|bool", "5"},
      {u"\"int\"", u"int(min: 1)|bool",
       "Shape: The value doesn't fit int(min: 1)|bool: needs int(min: 1) or bool, but got the "
       "string 'int'."},
      {u"\"x\"", u"int(min: 1)|'auto'",
       "Shape: The value doesn't fit int(min: 1)|'auto': needs auto or int(min: 1), but got the "
       "string 'x'."},
      {u"0", u"int(min: 1)|'auto'",
       "Shape: The value doesn't fit int(min: 1)|'auto': needs auto or int(min: 1), but got a "
       "number (0)."},
      {u"\"AUTO\"", u"int(min: 1)|'auto'", "\"auto\""},
      {u"[true]", u"(int|'auto')[]",
       "Shape: The value doesn't fit (int|'auto')[] (1 problem):\n  $[0]: needs auto or int, but "
       "got a bool (true)."},
  };
  for (const Case& c : cases) EXPECT_EQ(Converted(d, c.Json, c.Type), c.Result) << U8(c.Type);
}

// Enum keys, union words and from-path keys ignore case beyond ASCII, as
// EnumType::Check does: each compares after the simple upper-case mapping.
TEST(Conversion, NonAsciiWordsAndKeysIgnoreCase) {
  Declarations d;
  // Declared straight into the scope, so the type text Stufe finds it by name like any other type.
  d.Scope.Declare(u"Stufe", Value::Object(MakeRef<EnumType>(
                                u"Stufe", std::vector<std::u16string>{u"Über", u"unter"})));
  // The from path goes through nested objects: Höhe is looked up inside Maße, and its value fills
  // hoehe.
  d.Run(
      uR"(<type name="Maß">
  <field name="hoehe" type="int" from="Maße.Höhe" />
</type>)");
  // A match returns the declared spelling and ignores spaces around the input, so " ÜBER " gives
  // Über. Ignoring case doesn't mean ignoring accents: uber is refused, but it is close enough to
  // be suggested.
  struct Case {
    const char16_t* Json;
    const char16_t* Type;
    const char* Result;
  } cases[] = {
      {u"\"über\"", u"Stufe", "\"Über\""},
      {u"\" ÜBER \"", u"Stufe", "\"Über\""},
      {u"\"UNTER\"", u"Stufe", "\"unter\""},
      {u"\"uber\"", u"Stufe",
       "Shape: The value doesn't fit Stufe: must be a Stufe (Über, unter), but got the string "
       "'uber'. Did you mean Über?"},
      {u"\"über\"", u"'Über'|int", "\"Über\""},
      {u"\"ÉTÉ\"", u"'été'|'hiver'", "\"été\""},
      // Sharp s has no one-character capital, so MASSE is another key.
      {u"{\"MASSE\": {\"höhe\": 1}}", u"Maß",
       "Shape: The value doesn't fit Maß (1 problem):\n  $.Maße.Höhe: needs an int, but it is "
       "missing."},
      {u"{\"maße\": {\"HÖHE\": 3}}", u"Maß", "{\"hoehe\":3}"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Converted(d, c.Json, c.Type), c.Result) << U8(c.Json) << " as " << U8(c.Type);
}

TEST(Conversion, RequestInput) {
  Declarations d;
  // A fraction is refused for int rather than rounded or cut off.
  EXPECT_EQ(Converted(d, u"\"12.5\"", u"int", true),
            "Type: id needs a whole number, but got the string '12.5'.");
  // A request may give a single value where a list is wanted, and it becomes a list of one. The
  // plain conversion below refuses the same input.
  EXPECT_EQ(Converted(d, u"\"3\"", u"int[]", true), "[3]");
  EXPECT_EQ(Converted(d, u"\"3\"", u"int[]"),
            "Shape: The value doesn't fit int[]: needs a list of int, but got the string '3'.");
  // A type text that can't be read is an error about the type, not about the value, hence Type and
  // not Shape.
  EXPECT_EQ(Converted(d, u"5", u"Nope{"),
            "Type: 'Nope{' isn't a type. Write a name such as string, int or Repo, with [] for a "
            "list and ? to allow null.");
}

// A project whose file gives int a minimum for every use.
class ProjectDefaults : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name keeps tests of this fixture in separate folders. A later run can arrive at
    // the same name, so whatever is left there is removed before the folder is made.
    root_ =
        std::filesystem::temp_directory_path() /
        ("wendril-defaults-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the test body can read it.
    std::ofstream(root_ / "wendril.json", std::ios::binary)
        << R"({ "types": { "int": { "min": 0 } } })";
  }
  // Runs after the test body has ended, when its Declarations is already gone.
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::u16string Folder() const { return Syntax::Utf8::Decode(root_.string()); }
  std::filesystem::path root_;
};

TEST_F(ProjectDefaults, HoldForPlainBuiltInTypes) {
  Declarations d(Folder());
  // The minimum of 0 holds wherever int is written: alone, as a list's element, when nullable, and
  // next to rules of its own, so int(max: 100) still refuses -1. A null passes int? without
  // meeting the rule. Neither float nor the numbers inside a map are touched, since they aren't
  // declared as int.
  struct Case {
    const char16_t* Json;
    const char16_t* Type;
    const char* Result;
  } cases[] = {
      {u"-1", u"int", "Shape: The value doesn't fit int: must be at least 0."},
      {u"[2, -1]", u"int[]",
       "Shape: The value doesn't fit int[] (1 problem):\n  $[1]: must be at least 0."},
      {u"-1", u"int?", "Shape: The value doesn't fit int?: must be at least 0."},
      {u"null", u"int?", "null"},
      {u"-1", u"int(max: 100)", "Shape: The value doesn't fit int(max: 100): must be at least 0."},
      {u"\"7\"", u"int", "7"},
      {u"[3]", u"int[]", "[3]"},
      {u"-1", u"float", "-1"},
      {u"{\"n\": -1}", u"map", "{\"n\":-1}"},
  };
  for (const Case& c : cases) EXPECT_EQ(Converted(d, c.Json, c.Type), c.Result) << U8(c.Type);
  // A record's field of a plain built-in type takes them too.
  d.Run(uR"x(<type name="Item"><field name="count" type="int" /></type>)x");
  EXPECT_EQ(Converted(d, u"{\"count\": -2}", u"Item"),
            "Shape: The value doesn't fit Item (1 problem):\n  $.count: must be at least 0.");
}

TEST(Conversion, TypeNamesOfValues) {
  // The element type is named only when the items agree. A number and a text together give any[],
  // and so does an empty list, which has no items to go by.
  struct Case {
    const char16_t* Json;
    const char* Name;
  } cases[] = {
      {u"[[1, 2], [3]]", "number[][]"}, {u"[1, \"a\"]", "any[]"}, {u"[]", "any[]"}, {u"{}", "map"}};
  for (const Case& c : cases)
    EXPECT_EQ(U8(Shapes::RuntimeTypeName(Values::ParseJson(c.Json))), c.Name) << U8(c.Json);
  Declarations d;
  // Conversion records the element type on the list, so even an empty one is known as string[]
  // afterwards.
  Value empty = Shapes::Convert(&d.Evaluator, Values::ParseJson(u"[]"), u"string[]", u"x", &d.Scope,
                                &d.Module);
  EXPECT_EQ(U8(Shapes::RuntimeTypeName(empty)), "string[]");
  auto cycle = ListObject::Make();
  // The list is its own first item, so naming the element type by going ever deeper would not end;
  // the answer must be any.
  cycle->Append(Value::Object(cycle));
  EXPECT_EQ(U8(Shapes::ListElementType(Value::Object(cycle))), "any");
  // Emptying the list breaks the cycle, so it can be freed once the last handle to it goes.
  cycle->Clear();
}

TEST(Conversion, CheckTextRefusesNumbersForPlainStrings) {
  // Of the three types tried, only the plain string refuses the number 42; string? and any let it
  // through.
  EXPECT_THROW(Shapes::CheckText(Value::Number(42), *TypeRef::Parse(u"string"), u"name"),
               WendrilException);
  EXPECT_NO_THROW(Shapes::CheckText(Value::Number(42), *TypeRef::Parse(u"string?"), u"name"));
  EXPECT_NO_THROW(Shapes::CheckText(Value::Number(42), *TypeRef::Parse(u"any"), u"name"));
}

TEST(Conversion, MapAsTakesTypesGivenAsValues) {
  Declarations d;
  d.Run(uR"(<type name="Repo" fields="name: string" />)");
  Value data = Values::ParseJson(u"[{\"name\": \"a\"}]");
  // The type value names a single Repo, but the data is a list, so each item is mapped and a list
  // comes back.
  Value by_type = Shapes::MapAs(&d.Evaluator, data, d.Get(u"Repo"), u"x", &d.Scope, &d.Module);
  ASSERT_TRUE(by_type.IsList());
  EXPECT_NE(AsRecord(Values::ListAt(by_type, 0)), nullptr);
  // As text, the type can say itself that a list is wanted.
  Value by_text =
      Shapes::MapAs(&d.Evaluator, data, Value::Text(u"Repo[]"), u"x", &d.Scope, &d.Module);
  EXPECT_NE(AsRecord(Values::ListAt(by_text, 0)), nullptr);
  try {
    // Wrapping the type in a list value is not a way to ask for a list, and the error shows the
    // written form instead.
    Shapes::MapAs(&d.Evaluator, data, Value::Object(ListObject::Make({d.Get(u"Repo")})), u"x",
                  &d.Scope, &d.Module);
    FAIL();
  } catch (const WendrilException& error) {
    EXPECT_EQ(U8(error.Message()),
              "A list type is written as a declaration writes it: as: int[] or as: Repo[].");
  }
}

TEST(TableArguments, RowsColumnsAndAlignments) {
  // Builds the exception that Read throws, with the argument's name in front, so the refusal
  // checked at the end starts with align.
  auto error = [](std::u16string_view argument, std::u16string message) {
    return WendrilException(std::u16string(argument) + u": " + message, u"Argument");
  };
  TableArguments table = TableArguments::Read(
      Values::ParseJson(u"[{\"name\": \"a\", \"age\": 3}, {\"name\": \"b\", \"city\": \"x\"}]"),
      std::nullopt, Values::ParseJson(u"[\"Left\", \" Centre \"]"), true, error);
  ASSERT_TRUE(table.Headings.has_value());
  // Without given columns the headings come from the first row. The second row's city therefore
  // has no column, and the age it lacks is filled with null.
  EXPECT_EQ(*table.Headings, (std::vector<std::u16string>{u"name", u"age"}));
  ASSERT_EQ(table.Rows.size(), 2u);
  EXPECT_TRUE(table.Rows[1][1].IsNull());
  // Alignment words are trimmed, any case will do, and Centre is taken as center. A column beyond
  // the given words falls back to left.
  EXPECT_EQ(U8(table.AlignOf(1)), "center");
  EXPECT_EQ(U8(table.AlignOf(2)), "left");

  TableArguments lists =
      TableArguments::Read(Values::ParseJson(u"[[\"n\", \"v\"], [\"a\", 1], [\"b\", null]]"),
                           std::nullopt, std::nullopt, true, error);
  // The first inner list supplies the headings, so three lists leave two rows.
  EXPECT_EQ(lists.Rows.size(), 2u);
  // With no alignment given, a column of numbers goes to the right, and the null below the 1
  // doesn't change that. The column of texts stays left.
  EXPECT_EQ(U8(lists.AlignOf(1)), "right");
  EXPECT_EQ(U8(lists.AlignOf(0)), "left");

  TableArguments nested = TableArguments::Read(
      Values::ParseJson(u"[{\"address\": {\"city\": \"Oslo\"}}, {\"address.city\": \"Rome\"}]"),
      Values::ParseJson(u"{\"City\": \"address.city\"}"), std::nullopt, true, error);
  // The column address.city works as a path into the nested object in the first row and as a key
  // with a dot in its name in the second.
  EXPECT_EQ(U8(Values::ToStr(nested.Rows[0][0])), "Oslo");
  EXPECT_EQ(U8(Values::ToStr(nested.Rows[1][0])), "Rome");

  try {
    // Alignments are checked even when there are no rows to align.
    TableArguments::Read(Values::ParseJson(u"[]"), std::nullopt, Values::ParseJson(u"[\"middle\"]"),
                         false, error);
    FAIL();
  } catch (const WendrilException& e) {
    EXPECT_EQ(U8(e.Message()),
              "align: align: 'middle' isn't a column alignment. Use left, center or right for "
              "each column, such as ['left', 'right'].");
  }
}

}  // namespace
}  // namespace Wendril::Core

namespace Wendril::Core {
namespace {

TEST(Conversion, TypeArgumentConstraints) {
  Testing::Declarations d;
  d.Run(uR"(<type name="Repo" fields="name: string" />)");
  using Syntax::TypeArgumentConstraint;
  // The Array constraint accepts a list type such as Repo[], while Repo alone is refused below.
  EXPECT_NO_THROW(Shapes::CheckTypeArgument(TypeArgumentConstraint::Array, u"type",
                                            Value::Text(u"Repo[]"), &d.Scope, &d.Module));
  try {
    Shapes::CheckTypeArgument(TypeArgumentConstraint::Array, u"type", Value::Text(u"Repo"),
                              &d.Scope, &d.Module);
    FAIL();
  } catch (const WendrilException& error) {
    EXPECT_EQ(Syntax::Utf8::Encode(error.Message()),
              "'type' requires a type with the Array constraint.");
  }
  // The declared type itself, passed as a value and not as text, meets both this constraint and
  // the next.
  EXPECT_NO_THROW(Shapes::CheckTypeArgument(TypeArgumentConstraint::Mappable, u"type",
                                            d.Get(u"Repo"), &d.Scope, &d.Module));
  EXPECT_NO_THROW(Shapes::CheckTypeArgument(TypeArgumentConstraint::DeclaredRecord, u"type",
                                            d.Get(u"Repo"), &d.Scope, &d.Module));
  // A built-in type such as int is not a declared record.
  EXPECT_THROW(Shapes::CheckTypeArgument(TypeArgumentConstraint::DeclaredRecord, u"type",
                                         Value::Text(u"int"), &d.Scope, &d.Module),
               WendrilException);
}

}  // namespace
}  // namespace Wendril::Core
