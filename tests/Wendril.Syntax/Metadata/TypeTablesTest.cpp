/*
 * Checks the tables that describe types: registered native types and their operators, the order in
 * which receiver types are tried for a method, Self as a return type, and the options allowed on
 * records and refinements. Registry tests first register the types they need and then query them,
 * since receiver candidates and built-in names change with what is registered. Many tests compare
 * whole messages, so a change of wording has to be made here too.
 */
#include <algorithm>
#include <climits>
#include <stdexcept>

#include <gtest/gtest.h>

#include "Wendril.Syntax/Metadata/CallableInfo.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Metadata/SelfType.h"
#include "Wendril.Syntax/Metadata/TypeOptions.h"
#include "Wendril.Syntax/Metadata/WType.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

std::string U8(std::u16string_view text) { return Utf8::Encode(text); }

// Puts the names in one string, so a single comparison checks both the members and their order.
std::string Joined(const std::vector<std::u16string>& names) {
  std::string out;
  for (const std::u16string& n : names) {
    if (!out.empty()) out += ' ';
    out += U8(n);
  }
  return out;
}

// Registrations are static and outlive a test. Resetting on both sides keeps leftover types from
// changing names, lookups or candidates in this test or a later one.
class NativeTable : public ::testing::Test {
 protected:
  void SetUp() override { NativeTypes::ResetForTests(); }
  void TearDown() override { NativeTypes::ResetForTests(); }
  // The default package matters: two calls with the same name count as one package registering
  // again, which is allowed, while a different package is refused.
  static void Add(std::u16string name, bool ignores_case = false,
                  std::optional<std::u16string> package = u"Wendril.Net") {
    NativeTypeInfo info;
    info.Name = std::move(name);
    info.IgnoresCase = ignores_case;
    info.Package = std::move(package);
    NativeTypes::Register(std::move(info));
  }
};

TEST_F(NativeTable, RegisterGetAndFind) {
  // Only the difference is compared, so the test doesn't depend on the number the version has
  // after a reset.
  int32_t before = NativeTypes::Version();
  Add(u"ip");
  Add(u"semver", true);
  EXPECT_EQ(NativeTypes::Version(), before + 2);
  // Get needs the exact name. Find also ignores case, but only for types that ask for it: SemVer
  // leads to semver, while IP doesn't lead to ip.
  EXPECT_NE(NativeTypes::Get(u"ip"), nullptr);
  EXPECT_EQ(NativeTypes::Get(u"IP"), nullptr);
  EXPECT_EQ(NativeTypes::Find(u"IP"), nullptr);
  EXPECT_EQ(NativeTypes::Find(u"SemVer"), NativeTypes::Get(u"semver"));
  EXPECT_EQ(NativeTypes::Get(u"SemVer"), nullptr);

  // A miss is remembered, and forgotten once the table changes.
  EXPECT_EQ(NativeTypes::Find(u"Cidr"), nullptr);
  Add(u"cidr", true);
  EXPECT_NE(NativeTypes::Find(u"Cidr"), nullptr);

  // The same package may register again and keeps the place; another may not.
  Add(u"ip");
  EXPECT_EQ(Joined(NativeTypes::Names()), "ip semver cidr");
  // FAIL is reached only when nothing is thrown. Since std::invalid_argument derives from
  // std::logic_error, this catch would take both kinds, and it is the message that proves the
  // clash of packages was the cause.
  try {
    Add(u"ip", false, u"Other");
    FAIL();
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "There is already a native type called ip (from Wendril.Net).");
  }
  try {
    Add(u"Bad-Name");
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(),
                 "name: A native type's name is lower case letters, digits and _, such as ip or "
                 "semver: 'Bad-Name' isn't.");
  }
}

// Names that ignore case and text methods compare after the simple
// upper-case mapping, so letters beyond ASCII that map to a name's letters
// match it, and others do not.
TEST_F(NativeTable, FindAndStringMethodsIgnoreCaseBeyondAscii) {
  Add(u"semver", true);
  Add(u"ip");
  // U+017F, the long s, maps to S and so finds semver. U+00DF has no single upper-case letter in
  // the simple mapping and finds nothing. U+0131 does map to I, but ip was registered without
  // ignoring case, so it isn't found either.
  struct Case {
    const char16_t* Name;
    const char16_t* Found;
  } cases[] = {
      {u"SEMVER", u"semver"},
      {u"\u017Femver", u"semver"},
      {u"\u00DFemver", nullptr},
      {u"\u0131p", nullptr},
  };
  for (const Case& c : cases) {
    NativeTypePtr found = NativeTypes::Find(c.Name);
    if (c.Found == nullptr) {
      EXPECT_EQ(found, nullptr) << U8(c.Name);
    } else {
      // The pointer is followed on the next line, so a miss has to end the test here.
      ASSERT_NE(found, nullptr) << U8(c.Name);
      EXPECT_EQ(found->Name, c.Found);
    }
  }
  const NativeTypePtr semver = NativeTypes::Get(u"semver");
  ASSERT_NE(semver, nullptr);
  EXPECT_TRUE(semver->HasStringMethod(u"INDEX_OF"));
  EXPECT_TRUE(semver->HasStringMethod(u"\u0131ndex_of"));
  EXPECT_FALSE(semver->HasStringMethod(u"\u0130ndex_of"));
}

TEST_F(NativeTable, OperatorsAndArticles) {
  NativeTypeInfo ip;
  ip.Name = u"ip";
  ip.Operators.push_back(
      {u"in", u"ip", u"cidr", u"bool", u"True when the address is in the block.", u"ip"});
  // Leaving the left operand unset makes this a prefix operator. It is looked up with nullopt on
  // the left and shown as -ip, without a space.
  ip.Operators.push_back({u"-", std::nullopt, u"ip", u"ip", u"", u"ip"});
  NativeTypes::Register(ip);
  auto in = NativeTypes::Operator(u"in", u"ip", u"cidr");
  ASSERT_TRUE(in);
  EXPECT_EQ(U8(in->Display()), "ip in cidr");
  EXPECT_EQ(U8(NativeTypes::Operator(u"-", std::nullopt, u"ip")->Display()), "-ip");
  // Operands are matched in order, so swapping them finds nothing. OperatorsFor is looser and
  // returns the entry although cidr is only its right operand.
  EXPECT_FALSE(NativeTypes::Operator(u"in", u"cidr", u"ip"));
  EXPECT_EQ(NativeTypes::OperatorsFor(u"in", u"cidr").size(), 1u);

  struct Case {
    std::u16string name;
    std::optional<std::u16string> article;
    std::string written;
  };
  // The article comes from the name unless one is set. The first letter alone doesn't settle it:
  // uuid and url start with a vowel but take a. For hour the given article is used as it stands.
  const Case cases[] = {{u"uuid", {}, "a uuid"},
                        {u"url", {}, "a url"},
                        {u"email", {}, "an email"},
                        {u"ip", {}, "an ip"},
                        {u"hour", u"an", "an hour"}};
  for (const Case& c : cases) {
    NativeTypeInfo info;
    info.Name = c.name;
    info.Article = c.article;
    EXPECT_EQ(U8(info.WithArticle()), c.written);
  }
}

TEST_F(NativeTable, WTypeAndReceivers) {
  NativeTypeInfo email;
  email.Name = u"email";
  NativeTypes::Register(email);
  NativeTypeInfo secret;
  secret.Name = u"secret";
  // Without string methods the type no longer counts as native text, so IsNativeText is false for
  // it further down.
  secret.StringMethods.clear();
  NativeTypes::Register(secret);

  // Built-in names ignore case and include registered types such as email, but not null or a
  // missing name.
  EXPECT_TRUE(WType::IsBuiltInName(u"String"));
  EXPECT_TRUE(WType::IsBuiltInName(u"email"));
  EXPECT_FALSE(WType::IsBuiltInName(u"null"));
  EXPECT_FALSE(WType::IsBuiltInName(std::nullopt));
  std::vector<std::u16string> declarable = WType::Declarable();
  EXPECT_EQ(std::count(declarable.begin(), declarable.end(), u"any"), 0);
  EXPECT_EQ(U8(declarable.back()), "secret");
  EXPECT_TRUE(WType::IsNativeText(u"email"));
  EXPECT_FALSE(WType::IsNativeText(u"secret"));

  // Candidates run from the most specific type to any. With a list type the element type stays in
  // the first entry, and plain list follows.
  EXPECT_EQ(Joined(MethodReceivers::CandidatesFor(u"email[]", std::nullopt, nullptr)),
            "email[] list any");
  // Facts about the value add entries: text that reads as a number also gets number, a declared
  // type goes ahead of record, and an error goes ahead of map.
  ReceiverFacts number;
  number.ReadsAsNumber = true;
  EXPECT_EQ(Joined(MethodReceivers::CandidatesFor(u"string", u"round", &number)),
            "string number any");
  ReceiverFacts repo;
  repo.DeclaredType = u"Repo";
  EXPECT_EQ(Joined(MethodReceivers::CandidatesFor(u"record", u"x", &repo)), "Repo record map any");
  // string is offered only when the method is one that email shares with text. contains is, upper
  // isn't, so there any directly follows email.
  EXPECT_EQ(Joined(MethodReceivers::CandidatesFor(u"email", u"contains", nullptr)),
            "email string any");
  EXPECT_EQ(Joined(MethodReceivers::CandidatesFor(u"email", u"upper", nullptr)), "email any");
  ReceiverFacts error;
  error.IsError = true;
  EXPECT_EQ(Joined(MethodReceivers::CandidatesFor(u"map", u"x", &error)), "error map any");

  // A missing receiver type and any both let the method through. A string also passes for email,
  // but a list doesn't.
  EXPECT_TRUE(WType::AcceptsMethod(u"list", u"count", std::nullopt, nullptr));
  EXPECT_TRUE(WType::AcceptsMethod(u"date", u"count", u"any", nullptr));
  EXPECT_TRUE(WType::AcceptsMethod(u"string", u"contains", u"email", nullptr));
  EXPECT_FALSE(WType::AcceptsMethod(u"list", u"count", u"email", nullptr));
}

// One ranking serves every method name: each rank is the receiver's place in
// that name's own candidate list, "any" moving up where the text entry drops out.
TEST_F(NativeTable, OneRankingForEveryMethodName) {
  Add(u"email");
  NativeTypeInfo secret;
  secret.Name = u"secret";
  secret.StringMethods.clear();
  NativeTypes::Register(secret);
  ReceiverFacts number;
  number.ReadsAsNumber = true;
  ReceiverFacts repo;
  // Declaring string puts it first for an email value, so it keeps rank 0 even for upper, which
  // email doesn't share with text. That pushes map to 2 and any to 3.
  repo.DeclaredType = u"string";
  struct Case {
    std::u16string type;
    const ReceiverFacts* facts;
    std::u16string receiver;
    std::u16string method;
    int32_t rank;
  };
  // A lower rank is tried earlier, and INT32_MAX means the receiver isn't a candidate. For email
  // and contains the list is email, string, any, so any has rank 2; for upper string drops out and
  // any moves to 1. Method names ignore case, as CONTAINS shows.
  const Case cases[] = {
      {u"email", nullptr, u"email", u"upper", 0},
      {u"email", nullptr, u"string", u"contains", 1},
      {u"email", nullptr, u"string", u"CONTAINS", 1},
      {u"email", nullptr, u"any", u"contains", 2},
      {u"email", nullptr, u"string", u"upper", INT32_MAX},
      {u"email", nullptr, u"any", u"upper", 1},
      {u"email[]", nullptr, u"list", u"contains", 1},
      {u"email[]", nullptr, u"string", u"contains", INT32_MAX},
      {u"string", &number, u"number", u"round", 1},
      {u"string", &number, u"any", u"upper", 2},
      {u"email", &repo, u"string", u"upper", 0},
      {u"email", &repo, u"map", u"upper", 2},
      {u"email", &repo, u"any", u"upper", 3},
      {u"secret", nullptr, u"string", u"contains", INT32_MAX},
      {u"secret", nullptr, u"any", u"contains", 1},
      {u"list", nullptr, u"map", u"x", INT32_MAX},
  };
  for (const Case& c : cases) {
    // The ranking is built from the type and facts alone, and the method name comes in only with
    // Rank. The list built below for that one name has to give the same place, so the two can't
    // drift apart.
    const ReceiverRanking ranking(c.type, c.facts);
    EXPECT_EQ(ranking.Rank(c.receiver, c.method), c.rank)
        << U8(c.type) << " " << U8(c.receiver) << " " << U8(c.method);
    const std::vector<std::u16string> own =
        MethodReceivers::CandidatesFor(c.type, c.method, c.facts);
    const auto at = std::find(own.begin(), own.end(), c.receiver);
    EXPECT_EQ(at == own.end() ? INT32_MAX : static_cast<int32_t>(at - own.begin()), c.rank)
        << U8(c.type) << " " << U8(c.receiver) << " " << U8(c.method);
  }
}

TEST(SelfType, ParseAndProblem) {
  // "list", "optional" and the column, or "none".
  struct Case {
    std::u16string text;
    std::string read;
  };
  // The order of the marks counts: Self?[] is read, Self[]? isn't. Empty brackets mean a list and
  // a name inside them means a column, but a-b isn't a name.
  const Case cases[] = {
      {u"Self", ""},        {u"Self?[]", "list optional"},
      {u"Self[]", "list"},  {u"Self[title]", "title"},
      {u"Self[]?", "none"}, {u"Self[a-b]", "none"},
      {u"Selfish", "none"}, {u"Sel", "none"},
  };
  for (const Case& c : cases) {
    auto self = SelfType::Parse(c.text);
    // A plain Self ends up as empty text, which keeps it apart from a text that didn't parse at
    // all.
    std::string read = "none";
    if (self) {
      read.clear();
      if (self->List) read += "list";
      if (self->Optional) read += read.empty() ? "optional" : " optional";
      if (self->FieldOf) read += U8(*self->FieldOf);
    }
    EXPECT_EQ(read, c.read) << U8(c.text);
  }

  CallableInfo pluck(CallableKind::Method, u"pluck", u"", {Signature::Parse(u"field: string")});
  pluck.ReceiverType = u"query";
  // The name in brackets must be one of the method's parameters. pluck has only field, so column
  // is refused and Self[field] passes. The checks share one object, and each builds on the values
  // set before it.
  pluck.Returns = u"Self[column]";
  EXPECT_EQ(U8(*SelfType::Problem(pluck)),
            "Self[column] names the field its column argument gives, but there is no column "
            "parameter.");
  pluck.Returns = u"Self[field]";
  EXPECT_FALSE(SelfType::Problem(pluck));
  pluck.Returns = u"Selfie";
  EXPECT_EQ(U8(*SelfType::Problem(pluck)),
            "'Selfie' isn't a type: write Self, Self?, Self[] or Self[column].");
  // The return type is valid again, so the complaint can only come from the receiver, which has no
  // records.
  pluck.Returns = u"Self";
  pluck.ReceiverType = u"list";
  EXPECT_EQ(U8(*SelfType::Problem(pluck)),
            "Self is the records of a model or query, and list has none.");
}

TEST(TypeOptions, TableAndMessages) {
  EXPECT_EQ(Joined(TypeOptions::RecordOnly()), "fields path extra parse extends");
  EXPECT_EQ(Joined(TypeOptions::RefinementOnly()), "min max one_of not factory");
  EXPECT_EQ(U8(TypeOptions::Describe(TypeKinds::Refinements)), "types made from one built-in type");
  EXPECT_EQ(U8(TypeOptions::NotOnRecord(u"min", u"User")),
            "min is a rule for a type made from one built-in type, such as type Slug with [string] "
            "{ min: 3 }. User has fields, so put min on a field instead: name: string(min: 3).");
  EXPECT_EQ(U8(TypeOptions::NotOnRefinement(u"path", u"Slug", u"string")),
            "path is for types with fields, and Slug is made from string, so it has no fields to "
            "read from a sample file. Give Slug rules instead (min, max, pattern, one_of, not, "
            "validate), or use extra on a record: type Repo(extra: error) { name: string }.");
  EXPECT_EQ(U8(TypeOptions::WrittenAsField(u"extra", u"Repo", u"error")),
            "extra is an option of the type, not a field. Write it in brackets after the name: "
            "type Repo(extra: error) { ... }.");
  // The old list is carried into the suggestion without its outer spaces and brackets. When it is
  // blank, as in the next check, example names take its place.
  EXPECT_EQ(U8(TypeFactory::VariantsRetired(u" [A, B] ")),
            "variants was replaced by factory: write factory(value) => try each $value |> A, B.");
  EXPECT_EQ(U8(TypeFactory::VariantsRetired(u"  ")),
            "variants was replaced by factory: write factory(value) => try each $value |> "
            "NumberEntry, MultiplierEntry.");
  // With no known base for Label, the message says it is made from something else.
  EXPECT_EQ(U8(TypeFactory::NotAChild(u"Button", u"Label", std::nullopt)),
            "Label is made from something else, not Button, so Button's factory can't give it "
            "back. Declare it as type Label with [Button] { ... }.");
  EXPECT_EQ(U8(TypeFactory::NoneFits(u"'x'", {u"A", u"B"})), "'x' fits none of A, B.");
  // factory gets wording of its own instead of the general sentence shown for min, and only its
  // beginning is checked.
  EXPECT_TRUE(U8(TypeOptions::NotOnRecord(u"factory", u"User")).starts_with("factory goes on"));
}

}  // namespace
}  // namespace Wendril::Syntax
