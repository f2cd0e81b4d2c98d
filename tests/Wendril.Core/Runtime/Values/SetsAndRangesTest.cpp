// Sets (immutable, insertion order, strict-equality membership) and number ranges.
#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/NumberRange.h"
#include "Wendril.Core/Runtime/Values/SetValue.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;

Value Num(double d) { return Value::Number(d); }
Value Txt(const char16_t* t) { return Value::Text(t); }
Value List(std::vector<Value> items) { return Value::Object(ListObject::Make(std::move(items))); }

// The type goes in front of each text so that the number 1 and the string "1" can be told apart.
// Null gets a bare word because its own text is empty.
std::vector<std::string> Texts(const SetValue& set) {
  std::vector<std::string> out;
  for (const Value& v : set.Items()) {
    out.push_back(v.IsNull() ? "null" : Encode(Values::TypeOf(v) + u":" + Values::ToStr(v)));
  }
  return out;
}

TEST(SetValue, ItemsAreStrictlyDistinctInOrder) {
  // 1 and 1.0 are the same number, so the first one stays and the repeat is dropped, as is the
  // second null.
  Ref<SetValue> set = SetValue::Of({Num(1), Txt(u"1"), Num(1.0), Value(), Value()});
  EXPECT_EQ(Texts(*set), (std::vector<std::string>{"number:1", "string:1", "null"}));
  EXPECT_TRUE(set->Contains(Value()));
  EXPECT_FALSE(set->Contains(Txt(u"")));
  // NaN isn't equal to itself in ordinary comparison, yet a set holds it once, and 0 and -0 share
  // one place. Four inputs leave two items.
  Ref<SetValue> nan = SetValue::Of({Num(std::nan("")), Num(std::nan("")), Num(0), Num(-0.0)});
  EXPECT_EQ(nan->Count(), 2u);
}

TEST(SetValue, ChangesMakeNewSetsOrTheSameOne) {
  Ref<SetValue> set = SetValue::Of({Txt(u"a"), Txt(u"b"), Txt(u"c")});
  // A change that changes nothing gives back the very same object, so the pointers are compared,
  // not the contents.
  EXPECT_EQ(set->Add(Txt(u"b")).Get(), set.Get());
  EXPECT_EQ(set->Remove(Txt(u"z")).Get(), set.Get());
  EXPECT_EQ(set->AddAll({Txt(u"a"), Txt(u"c")}).Get(), set.Get());

  // Removing an item gives up its place, so adding it again puts it at the end.
  Ref<SetValue> moved = set->Remove(Txt(u"a"))->Add(Txt(u"a"));
  EXPECT_EQ(Texts(*moved), (std::vector<std::string>{"string:b", "string:c", "string:a"}));
  // The old set is unchanged.
  EXPECT_EQ(Texts(*set), (std::vector<std::string>{"string:a", "string:b", "string:c"}));

  Ref<SetValue> kept = set->Keep([](const Value& v) { return v.TextView() != u"b"; });
  EXPECT_EQ(Texts(*kept), (std::vector<std::string>{"string:a", "string:c"}));
  EXPECT_EQ(set->RemoveAll({Txt(u"a"), Txt(u"c")})->Count(), 1u);
}

TEST(SetValue, BatchesNeverChangeEarlierSets) {
  // Batches change their own new nodes in place; no earlier set may see it.
  Ref<SetValue> base = SetValue::Empty();
  for (int i = 0; i < 100; ++i) base = base->Add(Num(i));
  std::vector<Value> more, other;
  for (int i = 100; i < 200; ++i) more.push_back(Num(i));
  // These are the odd negatives -1, -3 and so on to -299, 150 of them, none in the base, so the
  // second set has 100 + 150 = 250 items.
  for (int i = 0; i < 300; i += 2) other.push_back(Num(-i - 1));
  // Both batches start from the same base. If one changed a node it shares with the base instead
  // of its own copy, its items would turn up in the base or in the other batch.
  Ref<SetValue> a = base->AddAll(more);
  Ref<SetValue> b = base->AddAll(other);
  Ref<SetValue> c = a->RemoveAll({Num(5), Num(150)});
  Ref<SetValue> d = a->Add(Num(1000));
  EXPECT_EQ(base->Count(), 100u);
  EXPECT_EQ(a->Count(), 200u);
  EXPECT_EQ(b->Count(), 250u);
  EXPECT_EQ(c->Count(), 198u);
  EXPECT_EQ(d->Count(), 201u);
  EXPECT_FALSE(base->Contains(Num(150)));
  EXPECT_FALSE(base->Contains(Num(-1)));
  EXPECT_TRUE(a->Contains(Num(150)));
  EXPECT_TRUE(a->Contains(Num(5)));
  EXPECT_FALSE(a->Contains(Num(-1)));
  EXPECT_FALSE(a->Contains(Num(1000)));
  EXPECT_EQ(a->Items().back().AsNumber(), 199);
  // The base fills places 0 to 99, so place 100 holds the first item of the second batch.
  EXPECT_EQ(b->Items()[100].AsNumber(), -1);
}

TEST(SetValue, ListsAsItemsCompareByContent) {
  Ref<SetValue> set = SetValue::Of({List({Num(1), Num(2)})});
  EXPECT_TRUE(set->Contains(List({Num(1), Num(2)})));
  EXPECT_FALSE(set->Contains(List({Num(2), Num(1)})));
}

TEST(SetValue, EqualityHashAndText) {
  Ref<SetValue> ab = SetValue::Of({Txt(u"a"), Txt(u"b")});
  Ref<SetValue> ba = SetValue::Of({Txt(u"b"), Txt(u"a")});
  // Order counts for reading the items but not for equality, and equal sets must have equal
  // hashes, or the set of sets below couldn't find its item.
  EXPECT_TRUE(ab->SameItems(*ba));
  EXPECT_EQ(ab->Hash(), ba->Hash());
  EXPECT_FALSE(Values::LooseEquals(Value::Object(ab), List({Txt(u"a"), Txt(u"b")})));
  // Null has an empty text but still gets its separator, which leaves the trailing comma and
  // space.
  EXPECT_EQ(Encode(Values::ToStr(Value::Object(SetValue::Of({Num(1), Txt(u"a"), Value()})))),
            "1, a, ");
  // A set of sets finds an equal set made in another order.
  Ref<SetValue> outer = SetValue::Of({Value::Object(ab)});
  EXPECT_TRUE(outer->Contains(Value::Object(ba)));
}

TEST(SetValue, ManyItemsKeepOrderAndMembership) {
  // Enough items for several trie levels, then every third removed.
  Ref<SetValue> set = SetValue::Empty();
  for (int i = 0; i < 5000; ++i) set = set->Add(Num(i));
  // This removes 0, 3, 6 and so on to 4998, which is 1667 items, so 3333 remain, from 1 to 4999.
  for (int i = 0; i < 5000; i += 3) set = set->Remove(Num(i));
  EXPECT_EQ(set->Count(), 3333u);
  std::vector<Value> items = set->Items();
  ASSERT_EQ(items.size(), 3333u);
  EXPECT_EQ(items.front().AsNumber(), 1);
  EXPECT_EQ(items.back().AsNumber(), 4999);
  for (int i = 0; i < 5000; ++i) EXPECT_EQ(set->Contains(Num(i)), i % 3 != 0) << i;
}

TEST(SetValue, SharedBetweenThreads) {
  Ref<SetValue> base = SetValue::Of({Num(-1)});
  std::vector<std::thread> threads;
  // The vector has its full size before the threads start and each writes only its own slot, so no
  // lock is needed. They are read after the joins.
  std::vector<std::size_t> counts(4);
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value because the loop goes on changing it while the
    // threads run.
    threads.emplace_back([&, t] {
      Ref<SetValue> mine = base;
      for (int i = 0; i < 500; ++i) mine = mine->Add(Num(t * 1000 + i));
      counts[t] = mine->Count();
    });
  }
  for (std::thread& t : threads) t.join();
  // Each thread adds 500 numbers from its own range, all zero or more, to the one item -1 they
  // start from.
  for (std::size_t c : counts) EXPECT_EQ(c, 501u);
  EXPECT_EQ(base->Count(), 1u);
}

TEST(SetValue, Messages) {
  EXPECT_EQ(Encode(SetValue::OperatorNeedsItems(u"+")),
            "A set adds a set or a list with '+': $tags + ['new']. To add one item, use "
            "->add(item) or +=.");
  EXPECT_EQ(Encode(SetValue::OperatorNeedsItems(u"-")),
            "A set takes away a set or a list with '-': $tags - ['old']. To take away one item, "
            "use ->remove(item) or -=.");
  // Null says the value can't supply items at all; an empty list can, so it comes back as a list.
  EXPECT_TRUE(SetValue::ItemsOf(Txt(u"x")).IsNull());
  EXPECT_TRUE(SetValue::ItemsOf(List({})).IsList());
}

TEST(SetValue, WithType) {
  Ref<SetValue> set = SetValue::Of({Txt(u"a")});
  Ref<SetValue> typed = set->WithType(u"string");
  // Giving a set a type makes a new set and leaves the old one untyped, while asking for the type
  // it already has returns the same object. Sets made from a typed one keep its type.
  EXPECT_NE(typed.Get(), set.Get());
  EXPECT_EQ(typed->WithType(u"string").Get(), typed.Get());
  EXPECT_EQ(*typed->ItemType(), u"string");
  EXPECT_EQ(typed->Add(Txt(u"b"))->ItemType(), typed->ItemType());
  EXPECT_FALSE(set->ItemType());
}

TEST(NumberRange, Counts) {
  struct Case {
    double from, to, step;
    bool inclusive;
    double count;
  } cases[] = {
      {0, 3, 1, false, 3},    {1, 3, 1, true, 3},    {0, 1, 0.25, true, 5},
      {1, 10, 2, true, 5},    {1, 0, -1, true, 2},   {1, 1, 1, false, 0},
      {0, 1, 0.1, false, 10}, {0, 1, 0.1, true, 11}, {1, 1, 1, true, 1},
  };
  // 0.1 has no exact binary form, so the count must allow for rounding: 0 to 1 in such steps is 10
  // items, or 11 with the end. From 1 to 10 by 2 the end is never hit, so including it still gives
  // 5.
  for (const Case& c : cases) {
    EXPECT_EQ(NumberRange::CountOf(c.from, c.to, c.step, c.inclusive), c.count)
        << c.from << ".." << c.to << " step " << c.step << (c.inclusive ? " inclusive" : "");
  }
  // A step in the wrong direction gives a negative count, which LoopCount turns into zero rounds.
  // Its -1 is kept for ranges it can't count: a zero step, a NaN end or too many rounds.
  EXPECT_LT(NumberRange::CountOf(0, 10, -1, false), 0);
  EXPECT_EQ(NumberRange::LoopCount(0, 10, -1, false), 0);
  EXPECT_EQ(NumberRange::LoopCount(0, 10, 0, false), -1);
  EXPECT_EQ(NumberRange::LoopCount(0, 1e10, 1, false), -1);
  EXPECT_EQ(NumberRange::LoopCount(0, std::nan(""), 1, false), -1);
  EXPECT_EQ(NumberRange::LoopCount(0, 5, 1, true), 6);
}

TEST(NumberRange, ItemsAreComputedOnRead) {
  // The arguments are start, step and count, so the items are 0, 0.5, 1 and 1.5, which add up to
  // 3. Reading past the last one gives null.
  Ref<NumberRange> range = NumberRange::Make(0, 0.5, 4);
  const Value v = Value::Object(range);
  EXPECT_EQ(Values::ListCount(v), 4u);
  EXPECT_EQ(Values::ListAt(v, 3).AsNumber(), 1.5);
  EXPECT_TRUE(Values::ListAt(v, 4).IsNull());
  double item, sum = 0;
  NumberRange::Cursor cursor(*range);
  while (cursor.Next(item)) sum += item;
  EXPECT_EQ(sum, 3);
  // A huge range costs nothing until read.
  EXPECT_EQ(NumberRange::Make(0, 1, 2147483647)->At(2147483646).AsNumber(), 2147483646);
  // A negative count is taken as an empty range.
  EXPECT_EQ(NumberRange::Make(0, 1, -5)->Count(), 0);
}

}  // namespace
}  // namespace Wendril::Core
