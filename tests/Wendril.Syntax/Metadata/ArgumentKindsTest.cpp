/*
 * Pins which argument kinds and literal texts fit a parameter's declared type, and the wording
 * used when they do not. ArgumentKinds::Problem gives a short phrase or nothing, and Message
 * builds a full sentence around that phrase, with a hint for some types. Native types such as
 * email live in a table shared by the tests, so the fixture resets it around each one. The last
 * test covers the lookup and name lists of the basic types and does not use that fixture.
 */
#include <gtest/gtest.h>

#include "Wendril.Syntax/Metadata/ArgumentKinds.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Text/BasicTypes.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

std::string U8(std::u16string_view text) { return Utf8::Encode(text); }

class ArgumentKindsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset before registering, so that names left by an earlier test cannot change which types
    // are known here.
    NativeTypes::ResetForTests();
    for (const char16_t* name : {u"email", u"ip", u"uuid"}) {
      NativeTypeInfo info;
      info.Name = name;
      NativeTypes::Register(info);
    }
  }
  // Clears the three names again, so tests outside this fixture do not see them.
  void TearDown() override { NativeTypes::ResetForTests(); }
};

TEST_F(ArgumentKindsTest, Problems) {
  struct Case {
    std::optional<std::u16string> type, kind, text;
    std::string problem;  // "-" for fits
  };
  using S = std::u16string;
  const std::optional<S> none;
  // A string is judged by its text when that is given: 42 fits int and yes fits bool, while soon
  // and maybe do not. With int and no text, nothing is reported. A missing or blank type and a
  // missing kind pass as well, and so does Repo, a name that is not registered. Alternatives that
  // read the same are merged in the phrase: int|float becomes "a number", but int|list becomes "a
  // number or a list".
  const Case cases[] = {
      {S(u"int|list"), S(u"string"), S(u"soon"), "a number or a list, but 'soon' is text"},
      {S(u"int"), S(u"string"), S(u"42"), "-"},
      {S(u"int"), S(u"string"), S(u"soon"), "a number, but 'soon' is text"},
      {S(u"int"), S(u"string"), none, "-"},
      {S(u"email"), S(u"number"), none, "-"},
      {S(u"string"), S(u"list"), none, "text, but this is a list"},
      {S(u"int?"), S(u"any"), none, "-"},
      {S(u"int"), S(u"null"), none, "-"},
      {S(u"  "), S(u"list"), none, "-"},
      {none, S(u"list"), none, "-"},
      {S(u"int"), none, none, "-"},
      {S(u"bool"), S(u"string"), S(u"yes"), "-"},
      {S(u"bool"), S(u"string"), S(u"maybe"), "true or false, but 'maybe' is text"},
      {S(u"fn(item)"), S(u"map"), none, "a function, but this is a map"},
      {S(u"string[]"), S(u"map"), none, "a list, but this is a map"},
      {S(u"map<string, int>"), S(u"list"), none, "a map, but this is a list"},
      {S(u"int|float"), S(u"bool"), none, "a number, but this is true or false"},
      {S(u"date"), S(u"string"), S(u"whenever"), "-"},
      {S(u"list"), S(u"record"), none, "-"},
      {S(u"csv"), S(u"csv"), none, "-"},
      {S(u"email|ip"), S(u"csv"), none, "an email or an ip, but this is csv text"},
      {S(u"uuid"), S(u"markdown"), none, "a uuid, but this is Markdown text"},
      {S(u"Repo"), S(u"number"), none, "-"},
  };
  for (const Case& c : cases) {
    auto problem = ArgumentKinds::Problem(c.type, c.kind, c.text);
    // No problem is turned into "-", so a row that fits and a row that fails go through the same
    // comparison.
    EXPECT_EQ(problem ? U8(*problem) : "-", c.problem)
        << U8(c.type.value_or(u"(none)")) << " / " << U8(c.kind.value_or(u"(none)"));
  }
  // Asked again, the cached answer is the same.
  EXPECT_EQ(U8(*ArgumentKinds::Problem(u"string", u"list")), "text, but this is a list");
}

// An answer given before a package registers a native type is not kept
// after: the cache follows the native type table's version.
TEST_F(ArgumentKindsTest, CachedAnswersFollowTheNativeTable) {
  EXPECT_FALSE(ArgumentKinds::Problem(u"geo", u"csv").has_value());
  NativeTypeInfo geo;
  geo.Name = u"geo";
  NativeTypes::Register(geo);
  EXPECT_EQ(U8(ArgumentKinds::Problem(u"geo", u"csv").value_or(u"-")),
            "a geo, but this is csv text");
  // Emptying the table has to drop the cached answer too, or geo would still be reported as a
  // known type.
  NativeTypes::ResetForTests();
  EXPECT_FALSE(ArgumentKinds::Problem(u"geo", u"csv").has_value());
}

TEST_F(ArgumentKindsTest, LongTextsAreCut) {
  // Of the 60 characters, the first 40 are quoted and an ellipsis stands for the other 20.
  std::u16string text(60, u'x');
  auto problem = ArgumentKinds::Problem(u"int", u"string", text);
  std::string expected = "a number, but '";
  expected.append(40, 'x');
  expected += "…' is text";
  EXPECT_EQ(U8(*problem), expected);
}

TEST_F(ArgumentKindsTest, Messages) {
  EXPECT_EQ(U8(ArgumentKinds::Message(u"count", *ArgumentKinds::Problem(u"int", u"string", u"soon"),
                                      u"int")),
            "The 'count' argument needs a number, but 'soon' is text.");
  EXPECT_EQ(
      U8(ArgumentKinds::Message(u"loud", *ArgumentKinds::Problem(u"bool", u"number"), u"bool?")),
      "The 'loud' argument needs true or false, but this is a number. It is a flag: write "
      "loud on its own for true, or not loud for false.");
  EXPECT_EQ(
      U8(ArgumentKinds::Message(u"by", *ArgumentKinds::Problem(u"fn(item)", u"list"), u"fn(item)")),
      "The 'by' argument needs a function, but this is a list. Pass a function such as "
      "fn(item) => ..., or a function reference such as @handler.");
  EXPECT_EQ(U8(ArgumentKinds::Message(u"to", *ArgumentKinds::Problem(u"email", u"csv"), u"email")),
            "The 'to' argument needs an email, but this is csv text, not a file. Read its cells "
            "with ->cells().");
  // A name that is not registered comes back as it is, without an article.
  EXPECT_EQ(U8(ArgumentKinds::Need(u"semver")), "semver");
}

TEST(BasicTypes, Table) {
  EXPECT_EQ(BasicTypes::All().size(), 17u);
  // These compare pointers, so both spellings must lead to the same table entry, not just to equal
  // ones.
  EXPECT_EQ(BasicTypes::Get(u"String"), BasicTypes::Get(u"string"));
  EXPECT_NE(BasicTypes::Get(u"INT"), nullptr);
  EXPECT_EQ(BasicTypes::Get(u"Set"), nullptr);
  EXPECT_EQ(BasicTypes::Get(u"Document"), nullptr);
  EXPECT_NE(BasicTypes::Get(u"document"), nullptr);
  EXPECT_EQ(BasicTypes::Get(u"nothing_like_it"), nullptr);
  // Asked a second time to check that a miss stays a miss.
  EXPECT_EQ(BasicTypes::Get(u"nothing_like_it"), nullptr);
  EXPECT_EQ(BasicTypes::Get(std::nullopt), nullptr);
  // Names that ignore case compare by the simple upper-case mapping: dotless
  // i and long s map to I and S; names matched only in lower case refuse them.
  EXPECT_EQ(BasicTypes::Get(u"\u0131nt"), BasicTypes::Get(u"int"));
  EXPECT_EQ(BasicTypes::Get(u"\u017Ftring"), BasicTypes::Get(u"string"));
  EXPECT_EQ(BasicTypes::Get(u"\u017Fet"), nullptr);
  EXPECT_EQ(BasicTypes::Get(u"\u0130nt"), nullptr);
  EXPECT_EQ(U8(*BasicTypes::Get(u"int")->Receiver), "number");
  EXPECT_EQ(U8(*BasicTypes::Get(u"date")->SchemaFormat), "date-time");

  // Joins the names in the order they are returned, so the checks below pin the order as well as
  // the membership.
  auto joined = [](BasicTypes::Filter filter) {
    std::string out;
    for (const std::u16string& n : BasicTypes::Names(filter)) {
      if (!out.empty()) out += ' ';
      out += U8(n);
    }
    return out;
  };
  EXPECT_EQ(joined(BasicTypes::Filter::Bindable), "string int number bool");
  EXPECT_EQ(joined(BasicTypes::Filter::TypeWord),
            "string int float number bool list set map date null error");
  EXPECT_EQ(joined(BasicTypes::Filter::Suggested),
            "string int float number bool list map fn date any");
  std::string declarable;
  // The space follows each name, which is why the expected text ends in one.
  for (const std::u16string& n : BasicTypes::DeclarableNames()) declarable += U8(n) + " ";
  EXPECT_EQ(declarable,
            "string int float number bool list set map fn date markdown latex formatted_file "
            "document ");
}

}  // namespace
}  // namespace Wendril::Syntax
