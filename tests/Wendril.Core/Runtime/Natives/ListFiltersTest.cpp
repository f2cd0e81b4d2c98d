/*
 * Exercises filtering a list by a type word or by a named filter of its items, and the checks made
 * while native types declare their filters and members. Test lists come from List and Versions, go
 * through Filtered and are compared as text, so a thrown WendrilException turns into an expected
 * string beginning with "!". The later tests look at the item type that an empty result still
 * reports, at the difference between being a type and reading as one, and at the std::logic_error
 * messages from the declaration builders.
 */
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Natives/ListFilters.h"
#include "Wendril.Core/Runtime/Natives/NativeListMembers.h"
#include "Wendril.Core/Runtime/Natives/NativeMembers.h"
#include "Wendril.Core/Runtime/Natives/NativeTestSupport.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;
using Testing::Parse;

Value List(std::vector<Value> items) { return Value::Object(ListObject::Make(std::move(items))); }

// Two releases, one release candidate and one beta, with no alpha, so a filter for alphas has
// valid items to look at and still yields an empty list.
Value Versions() {
  return List({Parse(u"semver", u"1.0.0", nullptr), Parse(u"semver", u"1.1.0-rc.1", nullptr),
               Parse(u"semver", u"1.1.0-beta.2", nullptr), Parse(u"semver", u"1.0.10", nullptr)});
}

// Puts the exception's type in front of its message, so an error row in the table checks both. An
// exception of another kind isn't caught here and fails the test.
std::string Filtered(const Value& list, std::u16string_view word, bool keep) {
  try {
    return Encode(Values::ToStr(ListFilters::Filter(list, word, keep)));
  } catch (const WendrilException& e) {
    return "!" + Encode(e.Type() + u": " + e.Message());
  }
}

TEST(ListFiltersTest, ByTypeAndByFilter) {
  const Value mixed =
      List({Value::Number(1), Value::Text(u"two"), Value::Number(3), Value::Number(2.5)});
  // The three error rows differ by what the list holds. Items of a type without that filter get
  // the short message, a list that is only partly semver is told that every item must be one, and
  // an all-semver list with an unknown word is told which filters exist.
  struct Case {
    Value list;
    std::u16string word;
    // False inverts the test: "string" with keep false drops "two" and leaves 1, 3, 2.5. The type
    // words look at the value, so "int" drops 2.5 while "float" also takes the whole numbers.
    bool keep;
    std::string result;
  } cases[] = {
      {mixed, u"number", true, "1, 3, 2.5"},
      {mixed, u"string", false, "1, 3, 2.5"},
      {mixed, u"int", true, "1, 3"},
      {mixed, u"float", true, "1, 3, 2.5"},
      {Versions(), u"releases", true, "1.0.0, 1.0.10"},
      {Versions(), u"Releases", true, "1.0.0, 1.0.10"},
      {Versions(), u"prereleases", false, "1.0.0, 1.0.10"},
      {Versions(), u"release_candidates", true, "1.1.0-rc.1"},
      {Versions(), u"betas", true, "1.1.0-beta.2"},
      {Versions(), u"alphas", true, ""},
      {List({Value::Text(u"a")}), u"releases", true,
       "!Argument: 'releases' isn't a type or a filter of these items."},
      {List({Parse(u"semver", u"1.0.0", nullptr), Value::Number(2)}), u"releases", true,
       "!Argument: 'releases' isn't a type or a filter of these items. Filters such as releases, "
       "prereleases, release_candidates, betas, alphas work when every item is a semver."},
      {Versions(), u"nope", true,
       "!Argument: 'nope' isn't a type or a filter of these items. The filters for a list of "
       "semver values are releases, prereleases, release_candidates, betas, alphas."},
  };
  for (const auto& c : cases) {
    // The word is streamed because the rows share one assertion, and the line number alone
    // wouldn't tell which of them failed.
    EXPECT_EQ(Filtered(c.list, c.word, c.keep), c.result) << Encode(c.word);
  }
}

TEST(ListFiltersTest, EmptyResultsKeepTheirItemType) {
  // No number is a semver, so nothing is left, yet the type that was asked for stays on the list
  // as its declared item type.
  const Value none = ListFilters::Filter(List({Value::Number(1)}), u"semver", true);
  EXPECT_EQ(Values::ListCount(none), 0u);
  EXPECT_EQ(Encode(ListFilters::DeclaredElementType(none).value_or(u"-")), "semver");
  EXPECT_EQ(ListFilters::ElementTypeOf(none), NativeTypeRegistry::Get(u"semver"));
  // A filter's empty result remembers the items' type; "int" is remembered as number.
  const Value no_alphas = ListFilters::Filter(Versions(), u"alphas", true);
  EXPECT_EQ(ListFilters::ElementTypeOf(no_alphas), NativeTypeRegistry::Get(u"semver"));
  const Value no_ints = ListFilters::Filter(List({Value::Number(2.5)}), u"int", true);
  EXPECT_EQ(Encode(ListFilters::DeclaredElementType(no_ints).value_or(u"-")), "number");
  // A plain list of mixed items has no native item type.
  EXPECT_EQ(
      ListFilters::ElementTypeOf(List({Parse(u"semver", u"1.0.0", nullptr), Value::Number(1)})),
      nullptr);
}

TEST(ListFiltersTest, TypeTests) {
  const std::u16string uuid = u"3f2a8c1e-9b7d-4c2a-8e1f-0a9b8c7d6e5f";
  // MatchesType accepts text that could be read as the type, while IsOfType needs the value to be
  // of that type already. The same uuid text therefore passes the first and fails the second.
  EXPECT_TRUE(ListFilters::MatchesType(Value::Text(uuid), u"uuid"));
  EXPECT_FALSE(ListFilters::IsOfType(Value::Text(uuid), u"uuid"));
  EXPECT_FALSE(ListFilters::MatchesType(Value::Text(u"nope"), u"uuid"));
  EXPECT_TRUE(ListFilters::MatchesType(Parse(u"duration", u"1h", nullptr), u"duration"));
  // A number counts as an int by its value, so 3 passes and 3.5 doesn't.
  EXPECT_TRUE(ListFilters::IsOfType(Value::Number(3), u"int"));
  EXPECT_FALSE(ListFilters::IsOfType(Value::Number(3.5), u"int"));
  // An unknown type name simply matches nothing; it doesn't throw.
  EXPECT_FALSE(ListFilters::MatchesType(Value::Number(1), u"no_such_type"));
  EXPECT_TRUE(ListFilters::IsTypeName(u"semver"));
  EXPECT_TRUE(ListFilters::IsTypeName(u"null"));
  // Filter words aren't type names, although Filter takes both in the same argument.
  EXPECT_FALSE(ListFilters::IsTypeName(u"releases"));
}

TEST(ListFiltersTest, DeclarationFaults) {
  // Gives back the message of the std::logic_error, or "no fault" when nothing is thrown, so a
  // declaration that is wrongly accepted shows up as a text mismatch.
  auto fault = [](const std::function<void()>& declare) {
    try {
      declare();
    } catch (const std::logic_error& e) {
      return std::string(e.what());
    }
    return std::string("no fault");
  };
  auto yes = [](const Value&) { return true; };
  EXPECT_EQ(fault([&] {
              // Both summaries are valid, which leaves the repeated name as the one thing to
              // object to.
              NativeListMembers(u"semver").Filter(u"a", u"A.", yes).Filter(u"a", u"B.", yes);
            }),
            "Native type semver declares list filter 'a' twice.");
  // A summary of nothing but spaces counts as missing.
  EXPECT_EQ(fault([&] { NativeListMembers(u"semver").Filter(u"a", u"  ", yes); }),
            "Native type semver declares list filter 'a' without a summary.");
  EXPECT_EQ(fault([&] { NativeListMembers(u"semver").Filter(u"Bad", u"A.", yes); }),
            "Native type semver declares list filter 'Bad': a filter's name is lower-case "
            "letters, digits and _, beginning with a letter.");
  auto get = [](const Value& v) { return v; };
  EXPECT_EQ(
      fault([&] {
        NativeMembers(u"hex").Field(u"x", u"number", u"X.", get).Field(u"x", u"number", u"Y.", get);
      }),
      "Native type hex declares member 'x' twice.");
  EXPECT_EQ(fault([&] { NativeMembers(u"hex").Field(u"x", u"number", u"", get); }),
            "Native type hex declares member 'x' without a summary: the editor shows it on hover.");
  // Examples are checked against the declared fields: x exists, but the example names hex.y.
  EXPECT_EQ(fault([&] {
              NativeMembers(u"hex").Field(u"x", u"number", u"X.", get).Examples(u"hex.y", u"...");
            }),
            "Native type hex gives an example for hex.y, which it doesn't declare.");
}

}  // namespace
}  // namespace Wendril::Core
