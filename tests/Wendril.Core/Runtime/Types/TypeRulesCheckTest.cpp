/*
 * Builds rules from option lists, runs them on values and compares the resulting messages word for
 * word. Values go through CheckPlain when the options alone matter, and through Check when
 * validators or the database hook take part as well. Fakes stand in for native emails and
 * passwords, for the interpreter and for the database hook, so each test decides what those
 * answer. The native rules and the database hook are installed through static calls, so the tests
 * that set them pass null again at the end.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Types/NativeRules.h"
#include "Wendril.Core/Runtime/Types/TypeContext.h"
#include "Wendril.Core/Runtime/Types/TypeRules.h"
#include "Wendril.Core/Runtime/Values/Dates.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/UuidValue.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

// Messages are compared and streamed as UTF-8 std::string, which gtest can print when a check
// fails.
std::string U8(std::u16string_view text) { return Syntax::Utf8::Encode(text); }

Value List(std::vector<Value> items) { return Value::Object(ListObject::Make(std::move(items))); }
Value Text(const char16_t* text) { return Value::Text(text); }
Value Num(double n) { return Value::Number(n); }

// Uses EXPECT because gtest's ASSERT macros need a function returning void. A refused option list
// therefore fails the test with its problem text, yet null is still returned to the caller.
TypeRulesPtr Rules(const TypeRules::OptionList& options) {
  std::u16string problem;
  TypeRulesPtr rules = TypeRules::FromOptions(options, problem);
  EXPECT_TRUE(rules) << U8(problem);
  return rules;
}

// Keys are single letters counting up from a, each holding its index: MapOf(3) gives a, b and c
// with 0, 1 and 2.
Value MapOf(int keys) {
  Ref<MapObject> map = MapObject::Make();
  for (int i = 0; i < keys; ++i)
    map->Set(std::u16string(1, static_cast<char16_t>(u'a' + i)), Num(i));
  return Value::Object(map);
}

// As in Rules, a text that can't be read fails the test but still returns a value.
Value Date(const char16_t* text) {
  Value date;
  EXPECT_TRUE(Dates::TryRead(text, date));
  return date;
}

// A stand-in for the native email address value.
class FakeEmail final : public HeapObject {
 public:
  explicit FakeEmail(std::u16string domain) : HeapObject(ValueKind::Object), Domain(domain) {}
  std::u16string Domain;
};

// A stand-in for the native password value.
class FakePassword final : public HeapObject {
 public:
  explicit FakePassword(std::u16string plain) : HeapObject(ValueKind::Object), Plain(plain) {}
  std::u16string Plain;
};

// Tells the fakes apart by dynamic_cast: each hook answers nullopt for a value that isn't its own
// fake, which is how the rules learn that a value is no email or no password.
class FakeNatives : public ::testing::Test {
 protected:
  void SetUp() override {
    rules_.EmailDomain = [](const Value& v) -> std::optional<std::u16string> {
      auto* email = v.Object() ? dynamic_cast<FakeEmail*>(v.Object()) : nullptr;
      if (!email) return std::nullopt;
      return email->Domain;
    };
    rules_.PasswordText = [](const Value& v) -> std::optional<std::u16string> {
      auto* password = v.Object() ? dynamic_cast<FakePassword*>(v.Object()) : nullptr;
      if (!password) return std::nullopt;
      return password->Plain;
    };
    // Ignores the password and looks at the rules alone, so the messages depend just on which
    // options were given. The symbol problem comes before the score problem.
    rules_.PasswordProblems = [](const Value&, const PasswordRules& r) {
      std::vector<std::u16string> out;
      if (r.Symbol) out.push_back(u"needs a symbol");
      if (r.Score > 0) out.push_back(u"is too weak");
      return out;
    };
    // The hooks live in a member of the fixture, so TearDown passes null while that member still
    // exists.
    NativeRules::Install(&rules_);
  }
  void TearDown() override { NativeRules::Install(nullptr); }

  NativeRules rules_;
};

// One row: the options to build, the value to check and the messages expected, in order. An empty
// list means the value passes.
struct CheckCase {
  const char* Label;
  TypeRules::OptionList Options;
  Value Given;
  std::vector<const char*> Messages;
};

TEST_F(FakeNatives, EveryRuleWordWithItsMessage) {
  Value uuid7, uuid4;
  {
    Ref<UuidValue> u;
    std::u16string problem;
    // The version is the first digit of the third group, 7f4b here and 4f4b below. The two texts
    // are otherwise alike, so nothing else can decide the rows for the v option.
    ASSERT_TRUE(UuidValue::TryParse(u"01890a5d-ac96-7f4b-bcce-b302099a8057", u, problem));
    uuid7 = Value::Object(u);
    ASSERT_TRUE(UuidValue::TryParse(u"01890a5d-ac96-4f4b-bcce-b302099a8057", u, problem));
    uuid4 = Value::Object(u);
  }
  // Some rows pin down finer points. A bound given as text is quoted as written (0.50), while a
  // number prints as 0.5. A bound that can't be read as a number, such as "many", gives no
  // message. A domain option ignores case and a leading @, and it takes subdomains:
  // mail.example.com passes for example.com, but badexample.com fails, because sharing the last
  // letters isn't enough without a dot before them.
  const std::vector<CheckCase> cases = {
      {"min on short text", {{u"min", Num(3)}}, Text(u"ab"), {"must be at least 3 characters"}},
      {"min 1 on empty text", {{u"min", Num(1)}}, Text(u""), {"must be at least 1 character"}},
      {"max on long text", {{u"max", Num(2)}}, Text(u"abc"), {"must be at most 2 characters"}},
      {"text within bounds", {{u"min", Num(1)}, {u"max", Num(3)}}, Text(u"ab"), {}},
      {"max on a list",
       {{u"max", Num(2)}},
       List({Num(1), Num(2), Num(3)}),
       {"must have at most 2 items"}},
      {"min 1 on an empty list", {{u"min", Num(1)}}, List({}), {"must have at least 1 item"}},
      {"max on a map", {{u"max", Num(2)}}, MapOf(3), {"must have at most 2 keys"}},
      {"min on a number", {{u"min", Num(0)}}, Num(-1), {"must be at least 0"}},
      {"max on a number", {{u"max", Num(150)}}, Num(151), {"must be at most 150"}},
      {"min as text keeps its text",
       {{u"min", Text(u"0.50")}},
       Num(0.25),
       {"must be at least 0.50"}},
      {"min as number prints as number", {{u"min", Num(0.5)}}, Num(0.25), {"must be at least 0.5"}},
      {"min on a date",
       {{u"min", Text(u"2020-01-01")}},
       Date(u"2019-12-31"),
       {"must be on or after 2020-01-01"}},
      {"max on a date",
       {{u"max", Text(u"2020-01-01")}},
       Date(u"2020-01-02"),
       {"must be on or before 2020-01-01"}},
      {"a bound that is no number", {{u"min", Text(u"many")}}, Num(5), {}},
      {"NaN is never out of range", {{u"min", Num(0)}}, Num(std::nan("")), {}},
      {"pattern", {{u"pattern", Text(u"/^[a-z]+$/")}}, Text(u"Abc"), {"must match /^[a-z]+$/"}},
      {"bare pattern", {{u"pattern", Text(u"^[0-9]+$")}}, Text(u"12a"), {"must match ^[0-9]+$"}},
      {"min and pattern both",
       {{u"min", Num(5)}, {u"pattern", Text(u"/^[a-z]+$/")}},
       Text(u"A1"),
       {"must be at least 5 characters", "must match /^[a-z]+$/"}},
      {"one_of", {{u"one_of", List({Num(1), Num(2)})}}, Num(3), {"must be one of 1, 2"}},
      {"one_of with null",
       {{u"one_of", List({Value(), Text(u"a")})}},
       Text(u"b"),
       {"must be one of null, a"}},
      {"one_of from text", {{u"one_of", Text(u"a, b,, c")}}, Text(u"c"), {}},
      {"not", {{u"not", List({Num(0)})}}, Num(0), {"is reserved ('0')"}},
      {"v on a uuid", {{u"v", Num(4)}}, uuid7, {"must be a version 4 UUID, but it is version 7"}},
      {"v any", {{u"v", Text(u"any")}}, uuid7, {}},
      {"v matches", {{u"v", Num(4)}}, uuid4, {}},
      {"domains, one",
       {{u"domains", List({Text(u"@Example.COM")})}},
       Value::Object(MakeRef<FakeEmail>(u"example.com")),
       {}},
      {"domains, a subdomain",
       {{u"domains", Text(u"example.com")}},
       Value::Object(MakeRef<FakeEmail>(u"mail.example.com")),
       {}},
      {"domains, letters only",
       {{u"domains", Text(u"example.com")}},
       Value::Object(MakeRef<FakeEmail>(u"badexample.com")),
       {"must be at example.com"}},
      {"domains, several",
       {{u"domains", Text(u"a.org, b.org")}},
       Value::Object(MakeRef<FakeEmail>(u"c.org")),
       {"must be at one of a.org, b.org"}},
      {"password length and rules",
       {{u"min", Num(12)}, {u"symbol", Value::Boolean(true)}},
       Value::Object(MakeRef<FakePassword>(u"short")),
       {"must be at least 12 characters", "needs a symbol"}},
      {"password score",
       {{u"score", Num(3)}},
       Value::Object(MakeRef<FakePassword>(u"x")),
       {"is too weak"}},
  };
  for (const CheckCase& c : cases) {
    TypeRulesPtr rules = Rules(c.Options);
    // The pointer is used on the next line, so a null one has to end the test here.
    ASSERT_TRUE(rules) << c.Label;
    // No item converter and no interpreter are passed, so choices are compared as they were given
    // and patterns must match without an interpreter's help.
    std::vector<std::u16string> got = rules->CheckPlain(c.Given, nullptr, nullptr, true);
    std::vector<std::string> got8;
    for (const auto& m : got) got8.push_back(U8(m));
    // Makes both sides vectors of std::string, so the comparison covers the text, the order and
    // the number of messages.
    std::vector<std::string> want(c.Messages.begin(), c.Messages.end());
    EXPECT_EQ(got8, want) << c.Label;
  }
}

// The choices come from the text "1, 2". With the converter they become numbers and 2 is among
// them; without it the number 2 equals neither, which gives one message. AcceptsKnownChoice takes
// 7 although it isn't listed.
TEST(TypeRulesCheck, ChoicesUseTheItemConverter) {
  TypeRulesPtr rules = Rules({{u"one_of", Text(u"1, 2")}});
  TypeRules::ItemConverter to_number = [](const Value& item) {
    return Value::Number(Values::ToNumber(item, u"item"));
  };
  EXPECT_TRUE(rules->CheckPlain(Num(2), &to_number, nullptr, true).empty());
  EXPECT_EQ(rules->CheckPlain(Num(2), nullptr, nullptr, true).size(), 1u);
  EXPECT_TRUE(rules->AcceptsKnownChoice(Num(7))) << "choices are left out";
}

// An interpreter that evaluates validator tests from a table.
class TableInterpreter : public ITypeInterpreter {
 public:
  // Counts the call, then does a real match, so a test can tell whether a pattern went through the
  // interpreter.
  bool MatchesRefinement(const RegexValue& regex, std::u16string_view text) override {
    ++matches;
    return regex.Matcher().IsMatch(text);
  }
  // Records the test before answering, so one that throws is recorded too. Just "$value > 0" is
  // really worked out; a text not in the table gives false, so "$value == 1" fails even for 1.
  Value EvaluateTest(std::u16string_view test, const ITypeScope*, const ITypeModule*,
                     const Value& value, const Value* receiver) override {
    tests.emplace_back(test);
    saw_receiver = receiver != nullptr;
    if (test == u"$value > 0") return Value::Boolean(Values::ToNumber(value, u"v") > 0);
    if (test == u"boom") throw WendrilException(u"boom", u"Value");
    return Value::Boolean(false);
  }
  std::vector<std::u16string> tests;
  int matches = 0;
  // Overwritten on each call, so it tells about the last validator run.
  bool saw_receiver = false;
};

TEST(TypeRulesCheck, ValidatorsRunInOrderOnlyWhenPlainRulesPass) {
  auto rules = std::make_shared<TypeRules>();
  // Low enough to let -1 through to the validators, while -20 further down stops at this bound.
  rules->Options->Set(u"min", Num(-10));
  rules->Validators.push_back({Syntax::DecodedText::Plain(u"$value > 0", 0), u"must be positive"});
  // Has no message of its own, so the failure quotes the test text, without the spaces around it.
  rules->Validators.push_back({Syntax::DecodedText::Plain(u"  $value == 1 ", 0), std::nullopt});
  TableInterpreter interpreter;
  Value receiver = Num(1);
  auto messages = rules->Check(&interpreter, Num(-1), nullptr, nullptr, nullptr, &receiver);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(U8(messages[0]), "must be positive");
  EXPECT_EQ(U8(messages[1]), "doesn't pass the rule $value == 1");
  EXPECT_TRUE(interpreter.saw_receiver);

  // The first Check left two entries here; they must go before an empty list can show that no
  // validator ran.
  interpreter.tests.clear();
  messages = rules->Check(&interpreter, Num(-20), nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(U8(messages[0]), "must be at least -10");
  EXPECT_TRUE(interpreter.tests.empty()) << "no validator runs after a plain rule failed";

  auto failing = std::make_shared<TypeRules>();
  failing->Validators.push_back({Syntax::DecodedText::Plain(u"boom", 0), std::nullopt});
  // An exception thrown inside a validator leaves Check as it is and isn't turned into a message.
  EXPECT_THROW(failing->Check(&interpreter, Num(1), nullptr, nullptr, nullptr, nullptr),
               WendrilException);
}

TEST(TypeRulesCheck, PatternAsksTheInterpreterForText) {
  TypeRulesPtr rules = Rules({{u"pattern", Text(u"/^a/")}});
  TableInterpreter interpreter;
  EXPECT_TRUE(rules->CheckPlain(Text(u"abc"), nullptr, &interpreter, true).empty());
  EXPECT_EQ(interpreter.matches, 1);
  // The text form "5" doesn't start with a, hence one message.
  EXPECT_EQ(rules->CheckPlain(Num(5), nullptr, &interpreter, true).size(), 1u);
  EXPECT_EQ(interpreter.matches, 1) << "a number is matched on its text form directly";
}

// Returns a message for a problem and nullopt for none. It matches the rule's word and its option
// text exactly, so a message also proves that Check handed both over unchanged.
std::optional<std::u16string> TakenHook(ITypeInterpreter*, const ITypeScope*, const ITypeModule*,
                                        std::u16string_view word, std::u16string_view text,
                                        const Value& value) {
  if (word == u"unique" && text == u"Post.slug" && Values::ToStr(value) == u"taken") {
    return u"is already taken";
  }
  return std::nullopt;
}

TEST(TypeRulesCheck, DatabaseRulesNeedTheDataPackage) {
  TypeRulesPtr rules = Rules({{u"unique", Text(u"Post.slug")}});
  // The hook is static state, so it is cleared first and the test doesn't rely on what ran before
  // it.
  TypeRules::SetDatabaseRule(nullptr);
  try {
    rules->Check(nullptr, Text(u"taken"), nullptr, nullptr, nullptr, nullptr);
    ADD_FAILURE() << "no database hook";
  } catch (const WendrilException& error) {
    EXPECT_EQ(U8(error.Type()), "Import");
    EXPECT_EQ(U8(error.Message()), "unique: asks the database, which needs import Wendril.Data.");
  }
  TypeRules::SetDatabaseRule(&TakenHook);
  auto messages = rules->Check(nullptr, Text(u"taken"), nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(U8(messages[0]), "is already taken");
  EXPECT_TRUE(rules->Check(nullptr, Text(u"free"), nullptr, nullptr, nullptr, nullptr).empty());
  // Takes the hook out again so that later tests in the same process don't meet it.
  TypeRules::SetDatabaseRule(nullptr);
}

TEST(TypeRulesCheck, BuildingAndLayingOverDefaults) {
  std::u16string problem;
  EXPECT_FALSE(TypeRules::FromOptions({{u"pattern", Text(u"[")}}, problem));
  // rfind with position 0 tests for a prefix. The reason after the colon isn't compared, just the
  // start and the closing full stop.
  EXPECT_EQ(U8(problem).rfind("pattern [ isn't a regular expression: ", 0), 0u) << U8(problem);
  EXPECT_EQ(U8(problem).back(), '.');

  auto defaults = std::make_shared<TypeRules>();
  defaults->Options->Set(u"min", Num(12));
  defaults->Options->Set(u"symbol", Value::Boolean(true));
  defaults->Validators.push_back({Syntax::DecodedText::Plain(u"first", 0), std::nullopt});
  auto own = std::make_shared<TypeRules>();
  own->Options->Set(u"min", Num(4));
  own->Validators.push_back({Syntax::DecodedText::Plain(u"second", 0), std::nullopt});
  // Options merge by key and the type's own win: min is 4, not 12, while symbol comes from the
  // defaults. Validators add up, the defaults' first.
  TypeRulesPtr laid = TypeRules::Over(own, defaults);
  EXPECT_EQ(laid->Options->Get(u"min").AsNumber(), 4);
  EXPECT_TRUE(laid->Options->Get(u"symbol").AsBool());
  ASSERT_EQ(laid->Validators.size(), 2u);
  EXPECT_EQ(U8(laid->Validators[0].Test.Value()), "first");
  // With no defaults the very same object comes back, not a copy.
  EXPECT_EQ(TypeRules::Over(own, nullptr).get(), own.get());
}

TEST(TypeRulesCheck, PlainItemsAndListProblems) {
  Value items = TypeRules::PlainItems(u"[a, 'b', 3, @admin]");
  // Ends the test on a wrong count, since the reads below index up to 3.
  ASSERT_EQ(Values::ListCount(items), 4u);
  EXPECT_EQ(U8(Values::ToStr(Values::ListAt(items, 0))), "a");
  EXPECT_EQ(U8(Values::ToStr(Values::ListAt(items, 1))), "b");
  EXPECT_EQ(Values::ListAt(items, 2).AsNumber(), 3);
  EXPECT_EQ(U8(Values::ToStr(Values::ListAt(items, 3))), "@admin");
  // The brackets may be left out, and the empty place between two commas is dropped, which leaves
  // a, b and c.
  EXPECT_EQ(Values::ListCount(TypeRules::PlainItems(u"a, b,, c")), 3u);
  // One variable makes the whole list unreadable: the result is null, not a shorter list.
  EXPECT_TRUE(TypeRules::PlainItems(u"[$x]").IsNull());
  EXPECT_EQ(U8(TypeRules::ListProblem(u"one_of", u"[$x]")),
            "one_of must list plain values (numbers, text and words), not variables or calls, "
            "such as one_of: [a, b].");
  // An unfinished list gets a different message from a list holding a variable. Only its fixed
  // start is compared.
  EXPECT_EQ(U8(TypeRules::ListProblem(u"not", u"[a,"))
                .rfind("not must list plain values, separated by commas: not: [a, b]. ", 0),
            0u);
}

}  // namespace
}  // namespace Wendril::Core
