// Strict and loose equality and ordering, with their errors.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/NativeHooks.h"
#include "Wendril.Core/Runtime/Values/NumberRange.h"
#include "Wendril.Core/Runtime/Values/SetValue.h"
#include "Wendril.Core/Runtime/Values/UuidValue.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Core/Runtime/Values/WholeNumbers.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;

Value Num(double d) { return Value::Number(d); }
Value Txt(const char16_t* t) { return Value::Text(t); }
Value List(std::vector<Value> items) { return Value::Object(ListObject::Make(std::move(items))); }
// Gives a whole number read from its digits, so no double rounds it on the way in. The check
// inside is an EXPECT because gtest's ASSERT macros need a function that returns void.
Value Big(const char16_t* digits) {
  Value v;
  EXPECT_TRUE(WholeNumbers::TryParseBig(digits, v));
  return v;
}

struct Pair {
  Value left;
  Value right;
  bool equal;
  const char* what;
};

// Strict equality never turns text into a number, yet it looks past representation: a range equals
// the list of its items, and dates compare by ticks whatever their kind. 9007199254740993 is 2^53
// + 1, which a double can't hold; compared as doubles it would round to 9007199254740992 and
// wrongly equal the float beside it. NaN equals NaN here, unlike in IEEE comparison.
TEST(ValuesEquality, Strict) {
  const double nan = std::nan("");
  auto a = MapObject::Make();
  a->Set(u"x", Num(1));
  a->Set(u"y", Txt(u"b"));
  auto b = MapObject::Make();
  b->Set(u"y", Txt(u"b"));
  b->Set(u"x", Num(1));
  Pair cases[] = {
      {Num(1), Txt(u"1"), false, "number and text"},
      {List({Num(1), Txt(u"1")}), List({Num(1), Txt(u"1")}), true, "lists item by item"},
      {List({Num(1)}), List({Txt(u"1")}), false, "lists of different kinds"},
      {Value::Object(a), Value::Object(b), true, "maps in another order"},
      {Num(nan), Num(nan), true, "NaN strictly"},
      {Num(0.0), Num(-0.0), true, "0 and -0"},
      {Value(), Value(), true, "null and null"},
      {Value(), Txt(u""), false, "null and empty text"},
      {Value::Date(10, DateKind::Utc), Value::Date(10, DateKind::Local), true, "dates by ticks"},
      {Big(u"9007199254740993"), Big(u"9007199254740993"), true, "big numbers"},
      {Big(u"9007199254740993"), Num(9007199254740992.0), false, "big and float"},
      {List({Num(0), Num(1)}), Value::Object(NumberRange::Make(0, 1, 2)), true, "range as list"},
      {Value::Object(SetValue::Of({Txt(u"a"), Txt(u"b")})),
       Value::Object(SetValue::Of({Txt(u"b"), Txt(u"a")})), true, "sets"},
      {Value::Boolean(true), Num(1), false, "bool and number"},
  };
  for (const Pair& c : cases) {
    EXPECT_EQ(Values::StrictEquals(c.left, c.right), c.equal) << c.what;
    // Swapping the sides must not change the answer, whichever operand's kind is looked at first.
    EXPECT_EQ(Values::StrictEquals(c.right, c.left), c.equal) << c.what << " (swapped)";
  }
}

// Loose equality reads numeric text as numbers, but only at the top level: 3 equals "3", while a
// list of 1 differs from a list of "1". NaN is unequal to itself here, the reverse of the strict
// form. The pair ending in 993 and 992 would be equal as doubles, so the digits themselves must
// decide. 18014398509481984 is 2^54, which a double holds exactly, so that pair is equal.
TEST(ValuesEquality, Loose) {
  const double nan = std::nan("");
  Pair cases[] = {
      {Txt(u"3"), Num(3), true, "'3' == 3"},
      {Txt(u" 3 "), Num(3), true, "text with spaces around"},
      {Txt(u"1.0"), Txt(u"1"), true, "two numeric texts"},
      {Value::Boolean(true), Txt(u"true"), true, "true and the text true"},
      {Num(3), Txt(u"three"), false, "3 and three"},
      {Value(), Txt(u""), false, "null and empty text"},
      {Value(), Value(), true, "null and null"},
      {List({Num(1)}), List({Num(1.0)}), true, "lists of 1 and 1.0"},
      {List({Num(1)}), List({Txt(u"1")}), false, "lists compare strictly"},
      {Num(nan), Num(nan), false, "NaN loosely"},
      {Big(u"9007199254740993"), Txt(u"9007199254740993"), true,
       "big against text falls to the text forms"},
      {Big(u"9007199254740993"), Txt(u"9007199254740992"), false, "big against other text"},
      {Big(u"18014398509481984"), Num(18014398509481984.0), true, "big against whole float"},
      {Value::Object(SetValue::Of({Txt(u"a"), Txt(u"b")})),
       Value::Object(SetValue::Of({Txt(u"b"), Txt(u"a")})), true, "sets in other orders"},
      {Value::Date(5, DateKind::Utc), Value::Date(5, DateKind::Unspecified), true, "dates"},
      {Txt(u"a"), Txt(u"A"), false, "texts by case"},
  };
  for (const Pair& c : cases) EXPECT_EQ(Values::LooseEquals(c.left, c.right), c.equal) << c.what;
}

// The uuid type as the native registry registers it.
class UuidType final : public INativeType {
 public:
  std::u16string Name() const override { return u"uuid"; }
  // On failure the reason goes into problem and result is left alone; only a successful parse sets
  // result.
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override {
    Ref<UuidValue> uuid;
    std::u16string why;
    if (!UuidValue::TryParse(text, uuid, why)) {
      problem = why;
      return false;
    }
    result = Value::Object(uuid);
    return true;
  }
  bool TakesNumbers() const override { return false; }
};

// The type object is static, so the returned pointer stays valid after the call. A null pointer
// means the name is not known.
const INativeType* FindUuid(std::u16string_view name) {
  static const UuidType uuid;
  return name == u"uuid" ? &uuid : nullptr;
}

// The hooks reach the Values calls without being passed to them, so they are shared state: the
// checks up to Install(nullptr) depend on FindUuid, and the last one depends on its removal.
TEST(ValuesEquality, SemanticValueAgainstText) {
  NativeHooks hooks;
  hooks.FindType = &FindUuid;
  NativeHooks::Install(&hooks);
  Ref<UuidValue> uuid;
  std::u16string problem;
  ASSERT_TRUE(UuidValue::TryParse(u"123e4567-e89b-12d3-a456-426614174000", uuid, problem));
  const Value v = Value::Object(uuid);
  // The text is read as a uuid, so another spelling of the same uuid is equal.
  EXPECT_TRUE(Values::LooseEquals(v, Txt(u"123E4567-E89B-12D3-A456-426614174000")));
  EXPECT_TRUE(Values::LooseEquals(Txt(u"123e4567-e89b-12d3-a456-426614174000"), v));
  // Text that doesn't parse is simply unequal. The same kind of failure in ConvertTo below throws.
  EXPECT_FALSE(Values::LooseEquals(v, Txt(u"not a uuid")));
  EXPECT_FALSE(Values::StrictEquals(v, Txt(u"123e4567-e89b-12d3-a456-426614174000")));
  const Value converted =
      Values::ConvertTo(Txt(u"123e4567-e89b-12d3-a456-426614174000"), u"uuid", u"The id");
  // The converted value is a separate object from v, so this equality rests on content, not
  // identity.
  EXPECT_TRUE(Values::StrictEquals(converted, v));
  EXPECT_THROW(Values::ConvertTo(Txt(u"nope"), u"uuid", u"The id"), WendrilException);
  NativeHooks::Install(nullptr);
  // Without the registry no text reads as a uuid.
  EXPECT_FALSE(Values::LooseEquals(v, Txt(u"123e4567-e89b-12d3-a456-426614174000")));
}

// Loose equality doesn't bridge the two kinds even when their items match; a caller has to convert
// one of them first.
TEST(ValuesEquality, SetAgainstList) {
  const Value set = Value::Object(SetValue::Of({Num(1)}));
  const Value list = List({Num(1)});
  EXPECT_FALSE(Values::LooseEquals(set, list));
  EXPECT_FALSE(Values::LooseEquals(list, set));
}

// An empty sign means the two values have no order. "10" against "9" must give 1, since as texts
// "10" would come first. 3 against "tea" has no order when strict, but otherwise compares as
// texts, where the digit precedes the letter. Placing NaN below every number and equal to itself
// gives sorting a consistent order.
TEST(ValuesOrdering, Compare) {
  struct Case {
    Value left;
    Value right;
    bool strict;
    std::optional<int> sign;
    const char* what;
  } cases[] = {
      {Txt(u"10"), Txt(u"9"), true, 1, "numeric texts as numbers"},
      {Txt(u"b"), Txt(u"a"), true, 1, "texts ordinally"},
      {Num(3), Txt(u"tea"), true, std::nullopt, "number against word, strict"},
      {Num(3), Txt(u"tea"), false, -1, "number against word as texts"},
      {Num(std::nan("")), Num(-1e308), false, -1, "NaN below every number"},
      {Num(std::nan("")), Num(std::nan("")), false, 0, "NaN equals NaN"},
      {Value::Date(1, DateKind::Utc), Value::Date(2, DateKind::Local), true, -1, "dates"},
      {Big(u"9007199254740993"), Num(9007199254740992.0), true, 1, "big exactly"},
      {Value::Boolean(false), Value::Boolean(true), true, -1, "bools as texts"},
  };
  for (const Case& c : cases) {
    // The result tells how left stands to right, not whether the operator holds: "10" against "9"
    // gives 1 although "<" is passed.
    const std::optional<std::int32_t> r = Values::Compare(c.left, c.right, u"<", c.strict);
    ASSERT_EQ(r.has_value(), c.sign.has_value()) << c.what;
    if (r) {
      // Only the sign is compared, because the size of the result may vary, as the -2 below shows.
      EXPECT_EQ((*r > 0) - (*r < 0), *c.sign) << c.what;
    }
  }
  // The ordinal difference, not only its sign.
  EXPECT_EQ(Values::Compare(Txt(u"a"), Txt(u"c"), u"<", false), -2);
}

// Null is refused with or without the strict flag, while a bool against a number is refused only
// with it. The operator passed in appears in the message.
TEST(ValuesOrdering, Errors) {
  struct Case {
    Value left;
    Value right;
    bool strict;
    const char* message;
  } cases[] = {
      {Value(), Num(1), false, "Can't compare null with a number (1) using '<'."},
      {Num(1), Value(), true, "Can't compare a number (1) with null using '<'."},
      {Value::Boolean(true), Num(1), true,
       "Can't compare a bool (true) with a number (1) using '<'."},
  };
  for (const Case& c : cases) {
    try {
      Values::Compare(c.left, c.right, u"<", c.strict);
      ADD_FAILURE() << "no error: " << c.message;
    } catch (const WendrilException& e) {
      EXPECT_EQ(Encode(e.Type()), "Type");
      EXPECT_EQ(Encode(e.Message()), c.message);
    }
  }
  // Without the strict flag a bool against a number compares as text.
  EXPECT_TRUE(Values::Compare(Value::Boolean(true), Num(1), u"<", false).has_value());
}

// Numbers and numeric text sort by value, so 9 comes before "10". Against the words they compare
// as texts, and the digits and the minus sign precede letters, which puts all of them before "a".
TEST(ValuesOrdering, ComparerSorts) {
  std::vector<Value> items = {Txt(u"10"), Num(9), Txt(u"b"), Num(-1), Txt(u"a")};
  const Values::ValueComparer by = Values::Comparer(u"<");
  std::stable_sort(items.begin(), items.end(),
                   [&](const Value& l, const Value& r) { return by.Less(l, r); });
  std::vector<std::string> texts;
  for (const Value& v : items) texts.push_back(Encode(Values::ToStr(v)));
  EXPECT_EQ(texts, (std::vector<std::string>{"-1", "9", "10", "a", "b"}));
}

// A native value the registry below calls a password. A password is a value of its own kind,
// so the registry is never asked about a plain text: one that reads like a password compares.
class FakePassword final : public HeapObject {
 public:
  FakePassword() : HeapObject(ValueKind::Object) {}
};
// The expectation runs on each call of the hook, so a comparison that asks about a plain text or
// number fails the test even if its answer is right. The cast then tells a password from other
// native objects.
bool IsPw(const Value& v) {
  EXPECT_EQ(v.Kind(), ValueKind::Object) << "the registry was asked about a plain value";
  return dynamic_cast<const FakePassword*>(v.Object()) != nullptr;
}

TEST(ValuesEquality, PasswordsRefuseComparison) {
  NativeHooks hooks;
  hooks.IsPassword = &IsPw;
  NativeHooks::Install(&hooks);
  const Value pw = Value::Object(MakeRef<FakePassword>());
  const char* expected =
      "Passwords can't be compared with operators. Use $password->verify($hash) to check one "
      "against a stored hash.";
  // Runs the call and requires the one refusal message, whichever operator or side the password is
  // on. A call that returns normally is recorded as a failure and the later checks still run.
  auto expect_refused = [&](auto&& call) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const WendrilException& e) {
      EXPECT_EQ(Encode(e.Message()), expected);
    }
  };
  // Even a password against itself is refused, so the password check has to come before any
  // shortcut for identical objects.
  expect_refused([&] { Values::StrictEquals(pw, pw); });
  expect_refused([&] { Values::LooseEquals(Txt(u"a"), pw); });
  expect_refused([&] { Values::Compare(pw, Num(1), u">", true); });
  expect_refused([&] { Values::Compare(Txt(u"pw"), pw, u"<", false); });
  EXPECT_TRUE(Values::LooseEquals(Txt(u"pw"), Txt(u"pw")));
  EXPECT_EQ(Values::Compare(Txt(u"a"), Txt(u"b"), u"<", true), -1);
  // The refusal also reaches passwords nested in lists; otherwise wrapping one in a list would get
  // round it.
  expect_refused([&] { Values::StrictEquals(List({pw}), List({Num(1)})); });
  NativeHooks::Install(nullptr);
  // With the hook gone nothing marks the value as a password, and an object equals itself.
  EXPECT_TRUE(Values::StrictEquals(pw, pw));
}

// Each list holds itself as its only item. Comparing a with b leads straight back to the same
// pair, so the descent must end in an exception before the stack runs out. Comparing a with itself
// has to succeed without that descent. Writing such a list as text is endless too, and throws.
TEST(ValuesEquality, SelfContainingListsDoNotOverflow) {
  auto a = ListObject::Make();
  auto b = ListObject::Make();
  a->Append(Value::Object(a));
  b->Append(Value::Object(b));
  EXPECT_TRUE(Values::StrictEquals(Value::Object(a), Value::Object(a)));
  EXPECT_THROW(Values::StrictEquals(Value::Object(a), Value::Object(b)), WendrilException);
  EXPECT_THROW(Values::ToStr(Value::Object(a)), WendrilException);
  // Break the cycles so the lists are freed.
  a->Clear();
  b->Clear();
}

}  // namespace
}  // namespace Wendril::Core
