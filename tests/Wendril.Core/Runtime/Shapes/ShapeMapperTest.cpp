/*
 * Checks how JSON values are fitted to declared types, and how everything that doesn't fit is
 * gathered into one error. A test that needs a type declares it from script text into its own
 * Declarations, then passes that object's evaluator, scope and module to Shapes::Convert with a
 * parsed value and the type's text. What comes out is either the converted value, compared as
 * JSON, or a WendrilException whose message and data are compared. Some tests drive a ShapeMapper
 * directly, because there problems can be added or read before anything is thrown.
 */
#include <gtest/gtest.h>

#include "ShapesTestSupport.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/ShapeMapper.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Testing::Declarations;

// Messages are compared as narrow UTF-8 strings, which gtest prints readably when a check fails.
std::string U8(std::u16string_view text) { return Syntax::Utf8::Encode(text); }

// The Shape error's message, or "" when the conversion fit.
std::string ShapeMessage(Declarations& d, std::u16string_view json, std::u16string_view type) {
  try {
    Shapes::Convert(&d.Evaluator, Values::ParseJson(json), type, u"The data", &d.Scope, &d.Module);
  } catch (const WendrilException& error) {
    // An EXPECT, because ASSERT returns without a value and so can't be used in a function that
    // returns a string. After a wrong type the message is still returned and compared.
    EXPECT_EQ(U8(error.Type()), "Shape");
    return U8(error.Message());
  }
  return "";
}

TEST(ShapeMapper, ProblemsCarryTheirPaths) {
  Declarations d;
  d.Run(
      uR"(<type name="Contact" fields="name: string, email: email" />
<type name="Item" fields="name: string" />
<type name="Order" fields="items: Item[]" />)");
  // A missing key and a null are told apart in the text, and a list index goes in brackets counted
  // from 0, so $.items[1].name belongs to the second item. A lone problem at the root, as for 2.5
  // against int?, is one line with no count and no path. An empty message expects a fit.
  struct Case {
    const char16_t* Json;
    const char16_t* Type;
    const char* Message;
  } cases[] = {
      {u"{\"name\": \"Pemra\"}", u"Contact",
       "The data doesn't fit Contact (1 problem):\n  $.email: needs an email, but it is missing."},
      {u"{\"name\": \"Pemra\", \"email\": null}", u"Contact",
       "The data doesn't fit Contact (1 problem):\n  $.email: needs an email, but it is null."},
      {u"[1, \"x\", 3]", u"int[]",
       "The data doesn't fit int[] (1 problem):\n  $[1]: needs an int, but got the string 'x'."},
      {u"{\"items\": [{\"name\": \"a\"}, {}]}", u"Order",
       "The data doesn't fit Order (1 problem):\n  $.items[1].name: needs a string, but it is "
       "missing."},
      {u"2.5", u"int?", "The data doesn't fit int?: needs a whole number, but got a number (2.5)."},
      {u"{\"name\": \"a\"}", u"Item", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShapeMessage(d, c.Json, c.Type), c.Message) << U8(c.Json);
  }
}

TEST(ShapeMapper, KeysThatAreNoPlainNameAreQuoted) {
  // The hyphen and the apostrophe force brackets and quotes, and the apostrophe is escaped so that
  // it doesn't end the quoted key. The digit and underscore in name_2 are fine after a plain dot.
  EXPECT_EQ(U8(ShapeMapper::Key(u"first-name")), "['first-name']");
  EXPECT_EQ(U8(ShapeMapper::Key(u"it's")), "['it\\'s']");
  EXPECT_EQ(U8(ShapeMapper::Key(u"name_2")), ".name_2");
}

TEST(ShapeMapper, TwentyProblemsAreListedAndTheRestCounted) {
  Declarations d;
  std::u16string fields;
  for (int i = 0; i < 25; ++i) {
    // The first pass adds no comma, which gives f0: int, f1: int and so on up to f24.
    fields += (i ? u", f" : u"f") + Values::FormatNumber(i) + u": int";
  }
  d.Run(u"<type name=\"Wide\" fields=\"" + fields + u"\" />");
  // An empty map leaves all 25 fields missing, so each gives one problem.
  std::string message = ShapeMessage(d, u"{}", u"Wide");
  // rfind from position 0 can match only at the start, so this checks a prefix. The heading counts
  // all 25 problems, not just the listed ones.
  EXPECT_EQ(message.rfind("The data doesn't fit Wide (25 problems):\n  $.f0: needs an int", 0), 0u);
  std::size_t lines = std::count(message.begin(), message.end(), '\n');
  // One heading, 20 problems and the closing count make 22 lines, parted by 21 newlines. The
  // fields f0 to f19 are listed, which leaves 5 more.
  EXPECT_EQ(lines, 21u);
  EXPECT_NE(message.find("\n  $.f19: needs an int, but it is missing.\n  ...and 5 more."),
            std::string::npos);
  EXPECT_EQ(message.find("$.f20"), std::string::npos);
}

TEST(ShapeMapper, ErrorHoldsEveryProblemAsData) {
  Declarations d;
  d.Run(uR"(<type name="Pair" fields="a: int, b: int" />)");
  try {
    Shapes::Convert(&d.Evaluator, Values::ParseJson(u"{\"a\": \"x\"}"), u"Pair", u"The data",
                    &d.Scope, &d.Module);
    FAIL();
  } catch (const WendrilException& error) {
    // The error's fields hold a list with one map per problem, so a handler needn't take the
    // message apart. Unlike in the message, path and text are separate here.
    Value problems = error.Fields().Get(u"problems");
    ASSERT_TRUE(problems.IsList());
    EXPECT_EQ(U8(Values::ToJson(problems, false)),
              R"([{"path":"$.a","field":"a","message":"needs an int, but got the string 'x'."},)"
              R"({"path":"$.b","field":"b","message":"needs an int, but it is missing."}])");
  }
}

TEST(ShapeMapper, ExtraKeysFollowThePolicy) {
  Declarations d;
  d.Run(
      uR"(<type name="Strict" fields="name: string" extra="error" />
<type name="Loose" fields="name: string" extra="keep" />
<type name="Plain" fields="name: string" />)");
  // The same map goes to all three types. With extra="error" the key foo is a problem at its own
  // path, with "keep" it is carried into the result, and without the attribute it is dropped and
  // no error is raised.
  EXPECT_EQ(ShapeMessage(d, u"{\"name\": \"a\", \"foo\": 1}", u"Strict"),
            "The data doesn't fit Strict (1 problem):\n  $.foo: Strict has no field 'foo'.");
  Value kept = Shapes::Convert(&d.Evaluator, Values::ParseJson(u"{\"name\": \"a\", \"foo\": 1}"),
                               u"Loose", u"The data", &d.Scope, &d.Module);
  EXPECT_EQ(U8(Values::ToJson(kept, false)), R"({"name":"a","foo":1})");
  Value dropped = Shapes::Convert(&d.Evaluator, Values::ParseJson(u"{\"name\": \"a\", \"foo\": 1}"),
                                  u"Plain", u"The data", &d.Scope, &d.Module);
  EXPECT_EQ(U8(Values::ToJson(dropped, false)), R"({"name":"a"})");
}

TEST(ShapeMapper, KeysReadExactlyThenIgnoringCaseAndDefaultsFillNulls) {
  Declarations d;
  d.Run(
      uR"(<type name="Repo">
  <field name="name" type="string" />
  <field name="stars" type="int" from="stargazers_count" default="0" />
  <field name="owner" type="string" from="owner.login" />
  <field name="note" type="string?" />
</type>)");
  // Name comes first in the map, yet the exact key name wins and gives a. The null for stars takes
  // the default 0, owner.login steps into the nested map, and the optional note keeps its null.
  Value repo = Shapes::Convert(
      &d.Evaluator,
      Values::ParseJson(u"{\"Name\": \"b\", \"name\": \"a\", \"stargazers_count\": null, "
                        u"\"owner\": {\"login\": \"pemra\"}, \"note\": null}"),
      u"Repo", u"The data", &d.Scope, &d.Module);
  EXPECT_EQ(U8(Values::ToJson(repo, false)),
            R"({"name":"a","stars":0,"owner":"pemra","note":null})");
  // No key matches name exactly here, so NAME is taken. stars and note are absent this time: the
  // first gets its default, the second has none and becomes null.
  Value other = Shapes::Convert(
      &d.Evaluator, Values::ParseJson(u"{\"NAME\": \"c\", \"owner\": {\"login\": \"x\"}}"), u"Repo",
      u"The data", &d.Scope, &d.Module);
  EXPECT_EQ(U8(Values::ToJson(other, false)), R"({"name":"c","stars":0,"owner":"x","note":null})");
}

TEST(ShapeMapper, DeepValuesStopAtTheLimit) {
  Declarations d;
  std::u16string json;
  for (int i = 0; i < 70; ++i) json += u"[";
  for (int i = 0; i < 70; ++i) json += u"]";
  std::u16string type = u"any";
  for (int i = 0; i < 70; ++i) type += u"[]";
  try {
    Shapes::Convert(&d.Evaluator, Values::ParseJson(u"[[[[1]]]]"), u"any", u"x", &d.Scope,
                    &d.Module);
  } catch (...) {
    FAIL();
  }
  // Used directly, the mapper keeps what it finds in Problems; ThrowIfAny isn't called, so the
  // problems don't become an exception.
  ShapeMapper mapper(&d.Evaluator, &d.Scope, &d.Module);
  Value deep = Value::Object(ListObject::Make());
  // An empty list wrapped 66 times is 67 lists deep. The type has 70 pairs of brackets, so it
  // doesn't run out before the value does.
  for (int i = 0; i < 66; ++i) deep = Value::Object(ListObject::Make({deep}));
  mapper.Convert(deep, true, TypeRef::Parse(type), u"$", std::nullopt, 0);
  ASSERT_EQ(mapper.Problems.size(), 1u);
  EXPECT_EQ(U8(mapper.Problems[0].Message), "is nested too deeply.");
}

TEST(ShapeMapper, ManyProblemsMergeInNLogNComparisons) {
  std::vector<ShapeProblem> problems;
  constexpr std::size_t kCount = 40000;
  for (std::size_t i = 0; i < kCount; ++i) {
    const std::u16string path = u"$[" + Values::FormatNumber(double(i)) + u"]";
    problems.push_back(ShapeProblem{path, std::nullopt, u"needs an int."});
    // Each fourth index gets the same problem twice, so 50,000 go in and 40,000 must come out.
    if (i % 4 == 0) problems.push_back(ShapeProblem{path, std::nullopt, u"needs an int."});
  }
  std::size_t comparisons = 0;
  const std::vector<ShapeProblem> merged = ShapeMapper::Merged(problems, &comparisons);
  ASSERT_EQ(merged.size(), kCount);
  // The copy of $[0] is gone and the order is kept, so $[1] moves up to second place.
  EXPECT_EQ(U8(merged[1].Path), "$[1]");
  // About n log2 n (each insertion walks a balanced tree), not n squared.
  EXPECT_LE(comparisons, problems.size() * 40);
}

TEST(ShapeMapper, ManyBadRecordsReportEveryOne) {
  Declarations d;
  // The rule false fails for each record it runs on, so even a record whose fields fit gives a
  // problem.
  d.Run(uR"(<type name="Item" fields="n: int"><validate test="false" /></type>)");
  std::u16string json = u"[";
  // Records with an even index fit and reach the validator; those with an odd one fail at n, and
  // their validator doesn't run. Each record thus gives exactly one problem.
  for (int i = 0; i < 40000; ++i) json += i % 2 ? u"{\"n\": \"x\"}," : u"{\"n\": 1},";
  // The last character is the comma after the final record; it becomes the closing bracket.
  json.back() = u']';
  try {
    Shapes::Convert(&d.Evaluator, Values::ParseJson(json), u"Item[]", u"The data", &d.Scope,
                    &d.Module);
    FAIL();
  } catch (const WendrilException& error) {
    const std::string message = U8(error.Message());
    EXPECT_EQ(message.rfind("The data doesn't fit Item[] (40000 problems):\n  $[0]: doesn't pass "
                            "the rule false.\n  $[1].n: needs an int, but got the string 'x'.\n"
                            "  $[2]: doesn't pass the rule false.\n",
                            0),
              0u)
        << message.substr(0, 200);
    // The message lists 20 problems and counts the other 39,980, while the data checked next holds
    // all of them.
    EXPECT_NE(message.find("\n  ...and 39980 more."), std::string::npos);
    EXPECT_EQ(Values::ListCount(error.Fields().Get(u"problems")), 40000u);
  }
}

// A record's validators are held back by problems within that record only. ab has already failed
// when a is converted, and the rule of Inner must still be reported.
TEST(ShapeMapper, SiblingProblemsDoNotStopARecordsValidators) {
  Declarations d;
  d.Run(
      uR"(<type name="Inner" fields="x: int"><validate test="false" /></type>
<type name="Outer" fields="ab: int, a: Inner" />)");
  // $.ab starts with the text $.a, yet lies outside the record at $.a.
  EXPECT_EQ(ShapeMessage(d, u"{\"ab\": \"q\", \"a\": {\"x\": 1}}", u"Outer"),
            "The data doesn't fit Outer (2 problems):\n  $.ab: needs an int, but got the string "
            "'q'.\n  $.a: doesn't pass the rule false.");
}

TEST(ShapeMapper, ValidatorsRunOnceTheFieldsFit) {
  Declarations d;
  d.Run(
      uR"(<type name="Flag" fields="on: bool">
  <validate test="on" message="must be on" />
  <validate test="false" />
</type>)");
  // The bare name on is read from the record being checked, so it gives false. Both rules are
  // reported, as the first failure doesn't stop the second. A message attribute replaces the
  // standard text.
  EXPECT_EQ(ShapeMessage(d, u"{\"on\": false}", u"Flag"),
            "The data doesn't fit Flag (2 problems):\n  $: must be on.\n  $: doesn't pass the "
            "rule false.");
  // With on missing, neither validator runs, so the missing field is the only problem.
  EXPECT_EQ(ShapeMessage(d, u"{}", u"Flag"),
            "The data doesn't fit Flag (1 problem):\n  $.on: needs a bool, but it is missing.");
}

}  // namespace
}  // namespace Wendril::Core

namespace Wendril::Core {
namespace {

TEST(ShapeMapper, SameProblemTwiceCountsOnceAndOneAtTheRootIsOneLine) {
  Testing::Declarations d;
  ShapeMapper mapper(&d.Evaluator, &d.Scope, &d.Module);
  // Both entries agree in path, field and text, so they count as one when ThrowIfAny builds the
  // message.
  mapper.Problem(u"$.a", u"a", u"is wrong.");
  mapper.Problem(u"$.a", u"a", u"is wrong.");
  try {
    mapper.ThrowIfAny(u"The data", *TypeRef::Parse(u"Thing"));
    FAIL();
  } catch (const WendrilException& error) {
    EXPECT_EQ(Syntax::Utf8::Encode(error.Message()),
              "The data doesn't fit Thing (1 problem):\n  $.a: is wrong.");
    // An ASSERT, since the next line reads through the optional. The argument's name is the field
    // given to Problem, so it is a and not $.a.
    ASSERT_TRUE(error.Argument().has_value());
    EXPECT_EQ(Syntax::Utf8::Encode(error.Argument()->Name), "a");
  }
  ShapeMapper root(&d.Evaluator, &d.Scope, &d.Module);
  root.Problem(u"$", std::nullopt, u"needs a map.");
  try {
    // With its only problem at $, the message has no path to show and shrinks to one line.
    root.ThrowIfAny(u"The data", *TypeRef::Parse(u"Thing"));
    FAIL();
  } catch (const WendrilException& error) {
    EXPECT_EQ(Syntax::Utf8::Encode(error.Message()), "The data doesn't fit Thing: needs a map.");
  }
}

TEST(ShapeMapper, SetsConvertTheirItems) {
  Testing::Declarations d;
  // The texts are converted to ints on the way in, and the repeated 2 is no problem. The set's
  // type name then tells its item type.
  Value set = Shapes::Convert(&d.Evaluator, Values::ParseJson(u"[\"1\", \"2\", \"2\"]"),
                              u"set(of: int)", u"x", &d.Scope, &d.Module);
  ASSERT_TRUE(set.IsSet());
  EXPECT_EQ(Syntax::Utf8::Encode(Shapes::RuntimeTypeName(set)), "set(of: int)");
  try {
    // The x that opens the message is the label passed in, not the bad item. The path counts
    // places in the input list, so the second item is $[1].
    Shapes::Convert(&d.Evaluator, Values::ParseJson(u"[1, \"x\"]"), u"set(of: int)", u"x", &d.Scope,
                    &d.Module);
    FAIL();
  } catch (const WendrilException& error) {
    EXPECT_EQ(Syntax::Utf8::Encode(error.Message()),
              "x doesn't fit set(of: int) (1 problem):\n  $[1]: needs an int, but got the string "
              "'x'.");
  }
}

}  // namespace
}  // namespace Wendril::Core
