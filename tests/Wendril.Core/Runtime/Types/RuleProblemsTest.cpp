/*
 * Pins down which rule problems are reported, in which order and in which words, for rules given
 * as raw texts and for rules built from typed options. Table tests feed each case to TypeRules and
 * compare the result with a list of rule and message pairs. The last part registers native types,
 * whose declared options then count as known words, and runs parsed references through the same
 * check. That registration changes process-wide tables, so its fixture undoes it after each test.
 */
#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Types/TypeRef.h"
#include "Wendril.Core/Runtime/Types/TypeRules.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/NativeHooks.h"
#include "Wendril.Core/Runtime/Values/RegexValue.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

std::string U8(const std::u16string& text) { return Syntax::Utf8::Encode(text); }

// The declaration problems of rules written as raw texts, as an XML type
// element or the code form's type block gives them.
std::vector<RuleProblem> Declared(std::map<std::u16string, std::u16string> raw,
                                  std::u16string_view base, std::u16string_view name) {
  // The lookup hands over one rule's text at a time. A missing word gives nullopt, which keeps an
  // absent rule apart from one written with an empty text.
  return TypeRules::DeclarationProblems(
      [&](std::u16string_view word) -> std::optional<std::u16string> {
        auto found = raw.find(std::u16string(word));
        if (found == raw.end()) return std::nullopt;
        return found->second;
      },
      base, name);
}

// One row of the table: the raw rules, the base they apply to, the declared name used in messages,
// and the expected problems in order. A null message means that the rule is checked but its
// wording is left open.
struct ProblemCase {
  const char* Label;
  std::map<std::u16string, std::u16string> Raw;
  const char16_t* Base;
  const char16_t* Name;
  std::vector<std::pair<const char*, const char*>> Problems;
};

TEST(RuleProblemsTest, DeclarationProblemsByCase) {
  // The base decides how a rule is read. A min of -1 suits int, but on string it bounds a length
  // and is refused, as is 2.5. Listed values are tested one by one: of [1, two, 3.5] on int, 1
  // fits and the message names the other two, with the text in quotes and the number without. A
  // pattern is held against the texts the base can have, so digits, a dot and digits can never
  // match an int but can match a number.
  const std::vector<ProblemCase> cases = {
      {"negative min on a number base", {{u"min", u"-1"}}, u"int", u"Age", {}},
      {"negative min on a text base",
       {{u"min", u"-1"}},
       u"string",
       u"Name",
       {{"min", "min on Name must be a whole number (a length or a count), such as min: 0."}}},
      {"fraction max on a text base",
       {{u"max", u"2.5"}},
       u"string",
       u"Name",
       {{"max", "max on Name must be a whole number (a length or a count), such as max: 100."}}},
      {"min that is no number on a number base",
       {{u"min", u"many"}},
       u"number",
       u"Price",
       {{"min", "min on Price must be a number, such as min: 0."}}},
      {"min on a date base",
       {{u"min", u"soon"}},
       u"date",
       u"Due",
       {{"min", "min on Due must be a date, such as 2020-01-01."}}},
      {"a date bound that reads", {{u"min", u"2020-01-01"}}, u"date", u"Due", {}},
      {"listed values that aren't ints",
       {{u"one_of", u"[1, two, 3.5]"}},
       u"int",
       u"Code",
       {{"one_of",
         "one_of on Code lists 'two' and 3.5, which aren't ints. Code is made from "
         "int, so every value in one_of must be one."}}},
      {"one listed value that isn't a bool",
       {{u"one_of", u"[yes]"}},
       u"bool",
       u"Flag",
       {{"one_of",
         "one_of on Flag lists 'yes', which isn't a bool. Flag is made from bool, so "
         "every value in one_of must be one."}}},
      {"bools that fit", {{u"one_of", u"[true, 'false']"}}, u"bool", u"Flag", {}},
      {"three misfits on a float base",
       {{u"not", u"a, b, c"}},
       u"float",
       u"Ratio",
       {{"not",
         "not on Ratio lists 'a', 'b' and 'c', which aren't numbers. Ratio is made from "
         "float, so every value in not must be one."}}},
      {"a list that is not plain",
       {{u"one_of", u"[$x]"}},
       u"string",
       u"Pick",
       {{"one_of",
         "one_of must list plain values (numbers, text and words), not variables or "
         "calls, such as one_of: [a, b]."}}},
      {"a pattern that does not compile",
       {{u"pattern", u"["}},
       u"string",
       u"Word",
       {{"pattern", nullptr}}},
      {"a letters pattern on an int",
       {{u"pattern", u"/^[a-z]+$/"}},
       u"int",
       u"Code",
       {{"pattern",
         "pattern /^[a-z]+$/ on Code never matches an int's text (digits, with - for "
         "a negative number), so no Code could be made."}}},
      {"three digits on an int", {{u"pattern", u"/^\\d{3}$/"}}, u"int", u"Code", {}},
      {"a negative sign on an int", {{u"pattern", u"/-\\d/"}}, u"int", u"Code", {}},
      {"a decimal pattern on an int",
       {{u"pattern", u"/^\\d+\\.\\d+$/"}},
       u"int",
       u"Code",
       {{"pattern",
         "pattern /^\\d+\\.\\d+$/ on Code never matches an int's text (digits, with "
         "- for a negative number), so no Code could be made."}}},
      {"a decimal pattern on a number",
       {{u"pattern", u"/^\\d+\\.\\d+$/"}},
       u"number",
       u"Amount",
       {}},
  };
  for (const ProblemCase& c : cases) {
    std::vector<RuleProblem> got = Declared(c.Raw, c.Base, c.Name);
    // Stops the test on a different count, since the loop below indexes the expected list by the
    // position of the actual one.
    ASSERT_EQ(got.size(), c.Problems.size()) << c.Label;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(U8(got[i].Rule), c.Problems[i].first) << c.Label;
      if (c.Problems[i].second) {
        EXPECT_EQ(U8(got[i].Message), c.Problems[i].second) << c.Label;
      }
    }
  }
}

// Like ProblemCase, but the options arrive as typed values in a list that keeps their order, and
// the name may be a whole reference text such as uuid(v: 9).
struct OptionCase {
  const char* Label;
  TypeRules::OptionList Options;
  const char16_t* Base;
  const char16_t* Name;
  std::vector<std::pair<const char*, const char*>> Problems;
};

Value List(std::vector<Value> items) { return Value::Object(ListObject::Make(std::move(items))); }

TEST(RuleProblemsTest, OptionProblemsByCase) {
  // No native type is registered in this test, so v, algorithm and domains are reported as unknown
  // words first; that is the entry with the null message. The value is still checked after that: v
  // 9 adds a second problem about the range 1 to 8, while Argon2ID adds none because case is
  // ignored. Domains may be one text with commas, but not a number. A password with both one_of
  // and not gets a single problem, filed under one_of.
  const std::vector<OptionCase> cases = {
      {"an unknown option",
       {{u"maxx", Value::Number(3)}},
       u"string",
       u"string(maxx: 3)",
       {{"maxx",
         "string(maxx: 3) has no rule or option 'maxx'. Use min, max, pattern, one_of, "
         "not."}}},
      {"database words are known",
       {{u"unique", Value::Text(u"Post.slug")}},
       u"string",
       u"Slug",
       {}},
      {"a uuid version out of range",
       {{u"v", Value::Number(9)}},
       u"uuid",
       u"uuid(v: 9)",
       {{"v", nullptr}, {"v", "v on uuid(v: 9) must be a UUID version from 1 to 8, or any."}}},
      {"algorithm in any case",
       {{u"algorithm", Value::Text(u"Argon2ID")}},
       u"password",
       u"P",
       {{"algorithm", nullptr}}},
      {"an unknown algorithm",
       {{u"algorithm", Value::Text(u"md5")}},
       u"password",
       u"P",
       {{"algorithm", nullptr}, {"algorithm", "algorithm on P must be argon2id or bcrypt."}}},
      {"domains as text are split",
       {{u"domains", Value::Text(u"a.org, b.org")}},
       u"email",
       u"E",
       {{"domains", nullptr}}},
      {"domains as a number",
       {{u"domains", Value::Number(3)}},
       u"email",
       u"E",
       {{"domains", nullptr},
        {"domains", "domains on E must be a list, such as domains: ['example.com']."}}},
      {"a password that lists values",
       {{u"one_of", List({Value::Text(u"a")})}, {u"not", List({Value::Number(1)})}},
       u"password",
       u"Secret",
       {{"one_of",
         "Secret is a password, so it can't list values with one_of or not: a password "
         "is never compared with other values."}}},
  };
  for (const OptionCase& c : cases) {
    std::u16string problem;
    TypeRulesPtr rules = TypeRules::FromOptions(c.Options, problem);
    // The rules are built even when an option is unknown or has a bad value; such problems surface
    // from Problems, called next.
    ASSERT_TRUE(rules) << c.Label;
    std::vector<RuleProblem> got = rules->Problems(c.Base, c.Name);
    ASSERT_EQ(got.size(), c.Problems.size()) << c.Label;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(U8(got[i].Rule), c.Problems[i].first) << c.Label;
      if (c.Problems[i].second) {
        EXPECT_EQ(U8(got[i].Message), c.Problems[i].second) << c.Label;
      }
    }
  }
}

TEST(RuleProblemsTest, ProblemForGivesTheFirstOnly) {
  std::u16string problem;
  TypeRulesPtr rules =
      TypeRules::FromOptions({{u"mn", Value::Number(1)}, {u"min", Value::Text(u"x")}}, problem);
  auto first = rules->ProblemFor(u"string", u"T");
  ASSERT_TRUE(first);
  EXPECT_EQ(U8(*first), "T has no rule or option 'mn'. Use min, max, pattern, one_of, not.");
  // An empty option list still gives a rules object, one without problems, so the result can be
  // used without a null check.
  EXPECT_FALSE(TypeRules::FromOptions({}, problem)->ProblemFor(u"string", u"T"));
}

TEST(RuleProblemsTest, WordsAndJoins) {
  // The count picks the form: 1 gives the singular with its article, 2 the plural. A float is
  // called a number in messages.
  EXPECT_EQ(U8(TypeRules::ValueWords(u"int", 1)), "an int");
  EXPECT_EQ(U8(TypeRules::ValueWords(u"float", 1)), "a number");
  EXPECT_EQ(U8(TypeRules::ValueWords(u"email", 1)), "an email");
  EXPECT_EQ(U8(TypeRules::ValueWords(u"date", 2)), "dates");
  EXPECT_EQ(U8(TypeRules::Join({u"a"})), "a");
  EXPECT_EQ(U8(TypeRules::Join({u"'a'", u"'b'", u"'c'"})), "'a', 'b' and 'c'");
  // A number fits string because it can be written as text.
  EXPECT_TRUE(TypeRules::ItemFits(u"string", Value::Number(1)));
  // Null fits any base tried here, and a text fits int if it reads as one, with outer spaces
  // ignored: " 12 " passes while 1.5 does not. A year alone is no date.
  EXPECT_TRUE(TypeRules::ItemFits(u"int", Value()));
  EXPECT_TRUE(TypeRules::ItemFits(u"int", Value::Text(u" 12 ")));
  EXPECT_FALSE(TypeRules::ItemFits(u"int", Value::Number(1.5)));
  EXPECT_FALSE(TypeRules::ItemFits(u"date", Value::Text(u"2026")));
}

}  // namespace
}  // namespace Wendril::Core

namespace Wendril::Core {
namespace {

// A registered native type as conversions see it: only its options matter here.
class OptionsOnly final : public INativeType {
 public:
  explicit OptionsOnly(Syntax::NativeTypeInfo info) : info_(std::move(info)) {}
  std::u16string Name() const override { return info_.Name; }
  // Refuses each text and leaves both outputs untouched; the tests on this type ask about options
  // and never convert a value.
  bool Parse(std::u16string_view, Value&, std::optional<std::u16string>&) const override {
    return false;
  }
  bool TakesNumbers() const override { return false; }
  std::vector<std::u16string> Options() const override { return info_.Options; }

 private:
  Syntax::NativeTypeInfo info_;
};

// With the native types registered, their declared options are known words.
class RegisteredNatives : public ::testing::Test {
 protected:
  // Static so that its address can serve as the FindType hook. The pointer it returns belongs to
  // the list in Types and is valid until TearDown clears that list.
  static const INativeType* Find(std::u16string_view name) {
    for (const auto& type : Types())
      if (type->Name() == name) return type.get();
    return nullptr;
  }
  static std::vector<std::unique_ptr<OptionsOnly>>& Types() {
    // A function-local static, because the static Find has no fixture object to reach a member
    // through.
    static std::vector<std::unique_ptr<OptionsOnly>> types;
    return types;
  }
  void TearDown() override {
    // The hooks go first. They lead to Find and so to the list cleared below, and the installed
    // pointer refers to a member of this fixture, which is destroyed soon after.
    NativeHooks::Install(nullptr);
    Syntax::NativeTypes::ResetForTests();
    Types().clear();
  }
  // Install receives the address of this member, not a temporary, so the hooks live as long as the
  // test that uses them.
  NativeHooks hooks_ = [] {
    NativeHooks h;
    h.FindType = &RegisteredNatives::Find;
    return h;
  }();
  void SetUp() override {
    // The order matters: the table must be filled before it is walked to make the fakes, and the
    // hooks are installed last, when Find can already see the full list.
    SetUpTable();
    for (const Syntax::NativeTypePtr& info : Syntax::NativeTypes::All())
      Types().push_back(std::make_unique<OptionsOnly>(*info));
    NativeHooks::Install(&hooks_);
  }
  void SetUpTable() {
    Syntax::NativeTypeInfo uuid;
    uuid.Name = u"uuid";
    uuid.Options = {u"v"};
    Syntax::NativeTypes::Register(uuid);
    Syntax::NativeTypeInfo password;
    password.Name = u"password";
    password.Options = {u"upper", u"lower", u"digit", u"symbol", u"common", u"score", u"algorithm"};
    Syntax::NativeTypes::Register(password);
  }
};

TEST_F(RegisteredNatives, NativeOptionsAreKnown) {
  struct Case {
    const char16_t* Text;
    const char* Problem;  // null for none
  };
  // With v declared by uuid, the first problem of uuid(v: 9) is the range and no longer an unknown
  // word. The misspelled vv is still unknown, and the list of usable words now ends with v.
  const Case cases[] = {
      {u"uuid(v: 9)", "v on uuid(v: 9) must be a UUID version from 1 to 8, or any."},
      {u"uuid(v: any)", nullptr},
      {u"uuid(v: 7)", nullptr},
      {u"password(algorithm: 'Argon2ID')", nullptr},
      {u"password(algorithm: md5)",
       "algorithm on password(algorithm: md5) must be argon2id or "
       "bcrypt."},
      {u"uuid(vv: 4)",
       "uuid(vv: 4) has no rule or option 'vv'. Use min, max, pattern, one_of, "
       "not, v."},
  };
  for (const Case& c : cases) {
    TypeRefPtr reference = TypeRef::Parse(c.Text);
    // The base is checked as well, because its name is read further down; a reference without
    // options may have none.
    ASSERT_TRUE(reference && reference->Base) << Syntax::Utf8::Encode(c.Text);
    std::u16string problem;
    TypeRules::OptionList options;
    // Turns the reference's option map into the flat list that FromOptions takes, with each key
    // copied into a string of its own.
    for (const MapObject::Entry& entry : reference->Options->Snapshot()) {
      options.emplace_back(std::u16string(entry.Key.TextView()), entry.Item);
    }
    // The base name selects the checks, while the full reference text is what the message calls
    // the type.
    auto found = TypeRules::FromOptions(options, problem)
                     ->ProblemFor(reference->Base->Name, reference->ToItemString());
    if (c.Problem) {
      ASSERT_TRUE(found) << Syntax::Utf8::Encode(c.Text);
      EXPECT_EQ(U8(*found), c.Problem);
    } else {
      // The streamed text is evaluated only when the expectation fails, so an empty result is
      // never dereferenced.
      EXPECT_FALSE(found) << U8(*found);
    }
  }
}

}  // namespace
}  // namespace Wendril::Core
