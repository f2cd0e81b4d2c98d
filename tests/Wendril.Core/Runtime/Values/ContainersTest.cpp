// Lists and maps: insertion order, ordinal keys, borrowing reads and walks,
// the shared mark, and no corruption when several threads change one shared
// container at once.
#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Values/ErrorValue.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/RefinedValue.h"
#include "Wendril.Core/Runtime/Values/SetValue.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {
namespace {

std::u16string Key(int i) {
  std::u16string key(u"k");
  key.push_back(static_cast<char16_t>(u'A' + i % 50));
  key.push_back(static_cast<char16_t>(u'0' + i / 50));
  return key;
}

// A key that only thread `t` touches.
std::u16string ThreadKey(int t, int i) {
  std::u16string key(u"t");
  key.push_back(static_cast<char16_t>(u'0' + t));
  key.append(Key(i));
  return key;
}

TEST(MapObject, KeepsInsertionOrderThroughRemovals) {
  auto map = MapObject::Make();
  for (int i = 0; i < 100; ++i) map->Set(Key(i), Value::Number(i));
  for (int i = 0; i < 100; i += 2) EXPECT_TRUE(map->Remove(Key(i)));
  EXPECT_FALSE(map->Remove(Key(0)));
  map->Set(Key(0), Value::Number(-1));  // a removed key comes back last
  map->Set(Key(1), Value::Number(-2));  // a present key keeps its place
  const std::vector<MapObject::Entry> entries = map->Snapshot();
  ASSERT_EQ(entries.size(), 51u);
  EXPECT_EQ(entries.front().Key.TextView(), Key(1));
  EXPECT_EQ(entries.front().Item.AsNumber(), -2);
  EXPECT_EQ(entries.back().Key.TextView(), Key(0));
  for (int i = 1; i < 100; i += 2) EXPECT_TRUE(map->Contains(Key(i))) << i;
  for (int i = 2; i < 100; i += 2) EXPECT_FALSE(map->Contains(Key(i))) << i;
}

TEST(MapObject, KeysAreOrdinal) {
  auto map = MapObject::Make();
  map->Set(u"Name", Value::Number(1));
  map->Set(u"name", Value::Number(2));
  EXPECT_EQ(map->Count(), 2u);
  EXPECT_EQ(map->Get(u"Name").AsNumber(), 1);
  EXPECT_TRUE(map->Get(u"NAME").IsNull());
  const Value key = Value::Text(u"name");
  Value found;
  ASSERT_TRUE(map->TryGet(key, found));
  EXPECT_EQ(found.AsNumber(), 2);
}

// Lookups by a text value find the entry set with that very text object or an equal text, and
// never a removed entry, whether the map is scanned or indexed.
TEST(MapObject, LookupsByKeyValueAfterRemoval) {
  for (int size : {3, 40}) {
    auto map = MapObject::Make();
    std::vector<Value> keys;
    for (int i = 0; i < size; ++i) {
      keys.push_back(Value::Text(Key(i)));
      map->Set(keys.back(), Value::Number(i));
    }
    Value found;
    ASSERT_TRUE(map->TryGet(keys[1], found)) << size;
    EXPECT_EQ(found.AsNumber(), 1);
    ASSERT_TRUE(map->TryGet(Value::Text(Key(1)), found)) << size;
    EXPECT_TRUE(map->Remove(Key(1)));
    EXPECT_FALSE(map->TryGet(keys[1], found)) << size;
    Value scratch;
    EXPECT_EQ(map->Borrow(keys[1], scratch), nullptr) << size;
    map->Set(keys[1], Value::Number(-1));
    EXPECT_EQ(map->Snapshot().back().Key.TextView(), Key(1)) << size;
    ASSERT_TRUE(map->TryGet(keys[1], found));
    EXPECT_EQ(found.AsNumber(), -1);
    EXPECT_EQ(map->Count(), static_cast<size_t>(size));
  }
}

// Past the scanned size every key is found through the index, by an equal text as well as by
// its own object, and absent keys are not, across regrowths and the squeeze after removals.
TEST(MapObject, ManyKeysThroughTheIndex) {
  auto map = MapObject::Make();
  auto key = [](int i) {
    return u"w" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + Key(i / 26);
  };
  constexpr int kKeys = 5000;
  for (int i = 0; i < kKeys; ++i) map->Set(Value::Text(key(i)), Value::Number(i));
  auto check = [&](int removed_below, const char* when) {
    for (int i = 0; i < kKeys + 100; ++i) {
      Value found;
      const bool present = i < kKeys && i >= removed_below;
      ASSERT_EQ(map->TryGet(Value::Text(key(i)), found), present) << when << " " << i;
      if (present) {
        EXPECT_EQ(found.AsNumber(), i) << when;
      }
      EXPECT_EQ(map->Contains(key(i)), present) << when << " " << i;
    }
  };
  check(0, "filled");
  // A few removals leave holes in the index (no squeeze yet); the removed keys' texts are gone
  // with their entries, and probes pass the holes.
  for (int i = 0; i < kKeys; i += 10) ASSERT_TRUE(map->Remove(key(i)));
  for (int i = 0; i < kKeys + 100; ++i) {
    Value found;
    const bool present = i < kKeys && i % 10 != 0;
    ASSERT_EQ(map->TryGet(Value::Text(key(i)), found), present) << "holes " << i;
    EXPECT_EQ(map->Remove(key(kKeys + i)), false);
  }
  for (int i = 0; i < kKeys; i += 10) map->Set(Value::Text(key(i)), Value::Number(i));
  check(0, "refilled");
  for (int i = 0; i < kKeys * 3 / 4; ++i) ASSERT_TRUE(map->Remove(key(i)));
  check(kKeys * 3 / 4, "after removals");
  EXPECT_EQ(map->Count(), static_cast<size_t>(kKeys / 4));
  // The keys set again went to the end, so the first left is the one after 3750 (set again).
  EXPECT_EQ(map->Snapshot().front().Key.TextView(), key(kKeys * 3 / 4 + 1));
}

// A growing index places each entry again from what the entry holds (a short key's packed units,
// a long key's text): short, long and non-byte keys, some removed between growths, are all found
// after each growth, and the removed ones are not.
TEST(MapObject, IndexGrowsFromItsEntries) {
  auto map = MapObject::Make();
  auto key = [](int i) {
    switch (i % 3) {
      case 0:
        return u"k" + Key(i);
      case 1:
        return u"a longer key number " + Key(i);
      default:
        return u"\u00e9\u4e2d" + Key(i);
    }
  };
  constexpr int kKeys = 3000;
  for (int i = 0; i < kKeys; ++i) {
    map->Set(Value::Text(key(i)), Value::Number(i));
    // Every seventh key goes again before the index next grows.
    if (i % 7 == 3) {
      ASSERT_TRUE(map->Remove(key(i)));
    }
    if (i % 500 == 499) {
      for (int j = 0; j <= i; ++j) {
        Value found;
        const bool present = j % 7 != 3;
        ASSERT_EQ(map->TryGet(Value::Text(key(j)), found), present) << i << " " << j;
        if (present) {
          EXPECT_EQ(found.AsNumber(), j);
        }
      }
    }
  }
  EXPECT_EQ(map->Count(), static_cast<std::size_t>(kKeys - (kKeys + 3) / 7));
}

// Keys that differ only where an index could confuse them: in length by a trailing U+0000, in
// a unit past the fourth or the eighth, by a unit just above 255, in length around eight units.
// Each is found with its own item, by an equal text, in a big map and after removals and
// regrowth, and none of the near misses is.
TEST(MapObject, IndexTellsKeysApartByEveryUnit) {
  const std::u16string keys[] = {u"",
                                 std::u16string(1, u'\0'),
                                 std::u16string(2, u'\0'),
                                 u"a",
                                 std::u16string(u"a\0", 2),
                                 u"ab",
                                 u"abcd",
                                 u"abce",
                                 u"abcde",
                                 u"abcdf",
                                 u"w12345",
                                 u"w12346",
                                 u"w1234",
                                 u"abcdefg",
                                 u"abcdefgh",
                                 u"abcdefgi",
                                 u"abcdefghi",
                                 u"abcdefghj",
                                 u"\u00ff",
                                 u"\u0100",
                                 u"a\u00ffb",
                                 u"a\u0100b",
                                 u"\u0141",
                                 u"A",
                                 u"abcdefg\u0100",
                                 u"abcdefgh\u0100",
                                 u"\U0001F600",
                                 u"long keys are read from their text, not the index"};
  const std::u16string misses[] = {
      u"abc",      u"abcdefgj",   u"w123456", u"\u0101",
      u"a\u0101b", u"abcdefghij", u"b",       std::u16string(3, u'\0')};
  // Short forms: exactly the keys of at most eight units below 256, and no two texts alike.
  std::vector<std::pair<std::uint32_t, std::uint64_t>> forms;
  auto add_forms = [&](const auto& list) {
    for (const std::u16string& key : list) {
      std::uint64_t packed = 0;
      const std::uint32_t form = MapObject::ShortKeyForm(key, packed);
      const bool narrow = std::all_of(key.begin(), key.end(), [](char16_t c) { return c < 256; });
      EXPECT_EQ(form != 0, key.size() <= 8 && narrow) << forms.size();
      if (form == 0) continue;
      EXPECT_EQ(form, key.size() + 1);
      for (const auto& other : forms) {
        EXPECT_FALSE(other.first == form && other.second == packed) << forms.size();
      }
      forms.emplace_back(form, packed);
    }
  };
  add_forms(keys);
  add_forms(misses);
  constexpr int kFill = 300;
  auto map = MapObject::Make();
  for (int i = 0; i < kFill; ++i) map->Set(u"fill" + Key(i), Value::Number(-i));
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    map->Set(Value::Text(keys[i]), Value::Number(static_cast<double>(i)));
  }
  auto check = [&](bool removed_even, const char* when) {
    for (std::size_t i = 0; i < std::size(keys); ++i) {
      const bool present = !(removed_even && i % 2 == 0);
      Value found;
      ASSERT_EQ(map->TryGet(Value::Text(keys[i]), found), present) << when << " " << i;
      if (present) {
        EXPECT_EQ(found.AsNumber(), static_cast<double>(i)) << when << " " << i;
      }
      EXPECT_EQ(map->Contains(keys[i]), present) << when << " " << i;
      EXPECT_EQ(map->FindItem(Value::Text(keys[i])) != nullptr, present) << when << " " << i;
    }
    for (const std::u16string& miss : misses) {
      EXPECT_FALSE(map->Contains(miss)) << when;
      EXPECT_EQ(map->FindItem(Value::Text(miss)), nullptr) << when;
    }
  };
  check(false, "filled");
  for (std::size_t i = 0; i < std::size(keys); i += 2) ASSERT_TRUE(map->Remove(keys[i])) << i;
  check(true, "removed");
  // Enough new keys to regrow the index past the holes.
  for (int i = kFill; i < kFill * 4; ++i) map->Set(u"fill" + Key(i), Value::Number(-i));
  check(true, "regrown");
  for (std::size_t i = 0; i < std::size(keys); i += 2) {
    map->Insert(Value::Text(keys[i]), Value::Number(static_cast<double>(i)));
  }
  check(false, "added back");
  EXPECT_EQ(map->Count(), std::size_t{kFill} * 4 + std::size(keys));
  EXPECT_EQ(map->Keys().back().TextView(),
            keys[std::size(keys) % 2 == 0 ? std::size(keys) - 2 : std::size(keys) - 1]);
}

// Members appended in bulk (as the JSON reader fills a map) mean what setting them one by one
// means: a repeated key keeps its first place and takes the last item, whether the map is still
// scanned or already indexed, whether it starts empty or not.
TEST(MapObject, AppendedMembersActAsSetOneByOne) {
  struct Case {
    int present;   // entries set before the append
    int appended;  // distinct keys appended, after the present ones
  };
  const Case cases[] = {{0, 3}, {0, 16}, {0, 17}, {5, 12}, {20, 40}, {0, 300}};
  for (const Case& c : cases) {
    auto map = MapObject::Make();
    auto expected = MapObject::Make();
    for (int i = 0; i < c.present; ++i) {
      map->Set(Key(i), Value::Number(i));
      expected->Set(Key(i), Value::Number(i));
    }
    // The appended keys run on from the present ones, then each is given again, as are the
    // first present one and the first appended one once more.
    std::vector<Value> pairs;
    auto add = [&](int key, double item) {
      pairs.push_back(Value::Text(Key(key)));
      pairs.push_back(Value::Number(item));
      expected->Set(Key(key), Value::Number(item));
    };
    for (int i = 0; i < c.appended; ++i) add(c.present + i, 1000 + i);
    for (int i = 0; i < c.appended; ++i) add(c.present + i, 2000 + i);
    if (c.present > 0) add(0, 3000);
    add(c.present, 4000);
    map->AppendMembers(pairs.data(), pairs.size() / 2);

    const std::vector<MapObject::Entry> got = map->Snapshot();
    const std::vector<MapObject::Entry> want = expected->Snapshot();
    ASSERT_EQ(got.size(), want.size()) << c.present << "+" << c.appended;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].Key.TextView(), want[i].Key.TextView()) << i;
      EXPECT_EQ(got[i].Item.AsNumber(), want[i].Item.AsNumber()) << i;
      EXPECT_EQ(map->Get(want[i].Key.TextView()).AsNumber(), want[i].Item.AsNumber()) << i;
    }
    EXPECT_FALSE(map->Contains(Key(c.present + c.appended)));
    // A replaced item is handed back in the pair that replaced it, for the caller to release.
    EXPECT_EQ(pairs[2 * c.appended + 1].AsNumber(), 1000);
  }
}

TEST(MapObject, MadeFromDistinctKeysActsAsSetOneByOne) {
  // Small (scanned) and past the scan limit (indexed), then changed like any map.
  for (const int count : {0, 1, 3, 16, 17, 40}) {
    std::vector<Value> keys;
    for (int i = 0; i < count; ++i) keys.push_back(Value::Text(Key(i)));
    std::vector<int> asked;
    auto map = MapObject::MakeDistinct(keys.data(), keys.size(), [&](std::size_t i) {
      asked.push_back(static_cast<int>(i));
      return Value::Number(static_cast<double>(i) * 10);
    });
    ASSERT_EQ(map->Count(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(asked[i], i);
      EXPECT_EQ(map->Get(Key(i)).AsNumber(), i * 10.0) << count << " " << i;
      Value item;
      EXPECT_TRUE(map->TryGet(keys[i], item));
    }
    map->Set(Key(count), Value::Number(-1));
    map->Set(Key(0), Value::Number(-2));
    EXPECT_TRUE(!map->Remove(Key(count + 1)));
    const std::vector<Value> order = map->Keys();
    ASSERT_EQ(order.size(), static_cast<std::size_t>(count + 1));
    EXPECT_EQ(order.back().TextView(), Key(count));
    EXPECT_EQ(map->Get(Key(0)).AsNumber(), -2);
  }
  // An item that throws drops the half-made map.
  const Value keys[] = {Value::Text(u"a"), Value::Text(u"b")};
  EXPECT_THROW(MapObject::MakeDistinct(keys, 2,
                                       [&](std::size_t i) -> Value {
                                         if (i == 1) throw WendrilException(u"no", u"Value");
                                         return Value::Text(u"held");
                                       }),
               WendrilException);
}

// A key found absent is added at the end, small or indexed; a shared map looks the key up still.
TEST(MapObject, InsertingAKeyFoundAbsent) {
  for (const int count : {0, 3, 16, 17, 40}) {
    auto map = MapObject::Make();
    for (int i = 0; i < count; ++i) map->Set(Key(i), Value::Number(i));
    const Value key = Value::Text(Key(count));
    ASSERT_EQ(map->FindItem(key), nullptr);
    map->Insert(key, Value::Number(-1));
    EXPECT_EQ(map->Count(), static_cast<std::size_t>(count + 1));
    EXPECT_EQ(map->Keys().back().TextView(), Key(count));
    EXPECT_EQ(map->Get(Key(count)).AsNumber(), -1);
    ASSERT_NE(map->FindItem(Value::Text(Key(count))), nullptr);
  }
  auto shared = MapObject::Make();
  shared->Set(u"a", Value::Number(1));
  Values::MarkShared(Value::Object(shared));
  shared->Insert(Value::Text(u"a"), Value::Number(2));
  EXPECT_EQ(shared->Count(), 1u);
  EXPECT_EQ(shared->Get(u"a").AsNumber(), 2);
}

// A read site's guess holds only for the very key object in the slot guessed, in an unshared
// map; a search that finds the key moves the guess there, and in a scanned map puts the site's
// key object in the slot (an equal text, so the map shows the same), found by identity next.
TEST(MapObject, GuessedSlotsAreCheckedByKeyIdentity) {
  const Value a = Value::Text(u"a");
  const Value b = Value::Text(u"b");
  const Value c = Value::Text(u"c");
  const Value other_b = Value::Text(u"b");
  auto map = MapObject::Make();
  map->Set(a, Value::Number(1));
  map->Set(b, Value::Number(2));
  map->Set(c, Value::Number(3));
  std::atomic<std::uint32_t> hint{0};
  const auto* b_text = b.As<TextObject>();
  EXPECT_EQ(map->Peek(b_text, hint), nullptr);
  Value scratch;
  ASSERT_NE(map->BorrowGuessing(b, hint, scratch), nullptr);
  EXPECT_EQ(hint.load(), 1u);
  ASSERT_NE(map->Peek(b_text, hint), nullptr);
  EXPECT_EQ(map->Peek(b_text, hint)->AsNumber(), 2);
  std::atomic<std::uint32_t> other_hint{2};
  ASSERT_NE(map->BorrowGuessing(other_b, other_hint, scratch), nullptr);
  EXPECT_EQ(other_hint.load(), 1u);
  ASSERT_NE(map->Peek(other_b.As<TextObject>(), other_hint), nullptr);
  EXPECT_EQ(map->Peek(b_text, hint), nullptr);
  ASSERT_NE(map->BorrowGuessing(b, hint, scratch), nullptr);
  EXPECT_EQ(map->Get(u"b").AsNumber(), 2);
  EXPECT_EQ(map->Keys()[1].TextView(), u"b");
  // Removed, the slot no longer answers; added back, the key is found at its new place.
  map->Remove(u"b");
  EXPECT_EQ(map->Peek(b_text, hint), nullptr);
  EXPECT_EQ(map->BorrowGuessing(b, hint, scratch), nullptr);
  map->Set(b, Value::Number(20));
  ASSERT_NE(map->BorrowGuessing(b, hint, scratch), nullptr);
  EXPECT_EQ(hint.load(), 3u);
  EXPECT_EQ(map->Peek(b_text, hint)->AsNumber(), 20);
  // A guess past the end, and any guess into a shared map, is no answer.
  std::atomic<std::uint32_t> far{99};
  EXPECT_EQ(map->Peek(b_text, far), nullptr);
  Values::MarkShared(Value::Object(map));
  EXPECT_EQ(map->Peek(b_text, hint), nullptr);
  const Value* shared = map->BorrowGuessing(b, hint, scratch);
  ASSERT_EQ(shared, &scratch);
  EXPECT_EQ(shared->AsNumber(), 20);
  // An indexed map keeps its long keys' objects, which its index holds: found by the letters
  // every time, and still found after by the key it was made with.
  auto big = MapObject::Make();
  std::vector<Value> keys;
  for (int i = 0; i < 40; ++i) {
    keys.push_back(Value::Text(u"a key longer than eight " + Key(i)));
    big->Set(keys.back(), Value::Number(i));
  }
  const Value same_letters = Value::Text(keys[7].TextView());
  std::atomic<std::uint32_t> big_hint{0};
  for (int round = 0; round < 2; ++round) {
    ASSERT_NE(big->BorrowGuessing(same_letters, big_hint, scratch), nullptr);
    EXPECT_EQ(big->Peek(same_letters.As<TextObject>(), big_hint), nullptr);
  }
  EXPECT_EQ(big->Get(keys[7].TextView()).AsNumber(), 7);
}

// A map tries the slot its last lookup found before anything else: keys alike in size and last
// unit, the empty key, removed keys and slots moved by the squeeze after removals never take
// another key's answer, in small (scanned) and big (indexed) maps, through every kind of read.
TEST(MapObject, LastFoundSlotIsCheckedByTheKeysUnits) {
  for (int size : {6, 60}) {
    auto map = MapObject::Make();
    std::vector<std::u16string> keys;
    for (int i = 0; i < size; ++i) {
      // "a0", "b0", ..., "a1", ...: many pairs alike in size and last unit.
      keys.push_back(std::u16string(1, static_cast<char16_t>(u'a' + i % 6)) +
                     static_cast<char16_t>(u'0' + i / 6));
      map->Set(Value::Text(keys.back()), Value::Number(i));
    }
    map->Set(Value::Text(u""), Value::Number(-1));
    auto item_of = [&](std::u16string_view key) {
      Value found;
      return map->TryGet(key, found) ? found.AsNumber() : -100;
    };
    for (int i = 0; i < size; ++i) {
      // Each key right after the one before it, by a new text each time.
      EXPECT_EQ(item_of(keys[i]), i) << size << " " << i;
      const Value again = Value::Text(keys[i]);
      Value scratch;
      ASSERT_NE(map->Borrow(again, scratch), nullptr);
      EXPECT_EQ(map->Borrow(again, scratch)->AsNumber(), i);
      ASSERT_NE(map->FindItem(again), nullptr);
      EXPECT_EQ(map->FindItem(again)->AsNumber(), i);
      EXPECT_TRUE(map->Contains(again));
      EXPECT_EQ(item_of(u""), -1);
      EXPECT_FALSE(map->Contains(Value::Text(keys[i] + u"x")));
    }
    // Removed after being found, a key is absent; the squeeze moves the others' slots.
    for (int i = 0; i < size; i += 3) {
      EXPECT_EQ(item_of(keys[i]), i);
      ASSERT_TRUE(map->Remove(keys[i]));
      EXPECT_EQ(item_of(keys[i]), -100) << size << " " << i;
      EXPECT_EQ(map->FindItem(Value::Text(keys[i])), nullptr);
    }
    for (int i = 1; i < size; i += 3) ASSERT_TRUE(map->Remove(keys[i]));
    for (int i = size - 1; i >= 0; --i) {
      EXPECT_EQ(item_of(keys[i]), i % 3 == 2 ? i : -100) << size << " " << i;
    }
    // Set on a key just found changes that key alone.
    map->Set(Value::Text(keys[2]), Value::Number(200));
    EXPECT_EQ(item_of(keys[2]), 200);
    EXPECT_EQ(item_of(keys[5]), 5);
  }
}

// Lists and maps made at a known size keep their first block inside the object; growing past
// it, clearing and squeezing out removed entries must move the items out intact.
TEST(Containers, MadeAtSizeThenChanged) {
  for (size_t count : {0, 1, 3, 14, 15, 16, 17, 48, 49}) {
    std::vector<Value> items;
    for (size_t i = 0; i < count; ++i) items.push_back(Value::Text(Key(static_cast<int>(i))));
    auto list = ListObject::Make(items.data(), items.size());
    ASSERT_EQ(list->Count(), count);
    for (int i = 0; i < 60; ++i) list->Append(Value::Number(i));
    list->Insert(0, Value::Number(-1));
    EXPECT_EQ(list->RemoveAt(0).AsNumber(), -1);
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(list->At(i).TextView(), Key(static_cast<int>(i)));
    EXPECT_EQ(list->At(count + 59).AsNumber(), 59);
    list->Clear();
    list->Append(Value::Number(7));
    EXPECT_EQ(list->Snapshot().size(), 1u);

    auto map = MapObject::Make(count);
    std::vector<Value> pairs;
    for (size_t i = 0; i < count; ++i) {
      pairs.push_back(Value::Text(Key(static_cast<int>(i))));
      pairs.push_back(Value::Number(static_cast<double>(i)));
    }
    map->AppendMembers(pairs.data(), count);
    for (int i = 0; i < 60; ++i) map->Set(ThreadKey(1, i), Value::Number(i));
    for (int i = 0; i < 60; ++i) EXPECT_TRUE(map->Remove(ThreadKey(1, i)));
    ASSERT_EQ(map->Count(), count);
    for (size_t i = 0; i < count; ++i) {
      EXPECT_EQ(map->Get(Key(static_cast<int>(i))).AsNumber(), static_cast<double>(i));
    }
    map->Clear();
    map->Set(u"a", Value::Number(1));
    EXPECT_EQ(map->Keys().size(), 1u);
  }
}

TEST(Containers, ThreadsChangingOneContainer) {
  auto map = MapObject::Make();
  auto list = ListObject::Make();
  // As spawning a thread does with what it hands over.
  Values::MarkShared(Value::Borrowed(map.Get()));
  Values::MarkShared(Value::Borrowed(list.Get()));
  // Each thread sets and removes its own keys, so the end state is known.
  auto run = [](int t, auto&& set, auto&& remove) {
    for (int i = 0; i < 2000; ++i) {
      set(ThreadKey(t, i % 500), i);
      if (i % 3 == 0) remove(ThreadKey(t, (i / 3) % 500));
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      run(
          t,
          [&](const std::u16string& key, int i) {
            list->Append(Value::Number(i));
            map->Set(key, Value::Number(i));
            Value ignored;
            list->TryAt(static_cast<std::size_t>(i), ignored);
          },
          [&](const std::u16string& key) { map->Remove(key); });
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(list->Count(), 8000u);

  auto expected = MapObject::Make();
  for (int t = 0; t < 4; ++t) {
    run(
        t, [&](const std::u16string& key, int i) { expected->Set(key, Value::Number(i)); },
        [&](const std::u16string& key) { expected->Remove(key); });
  }
  ASSERT_EQ(map->Count(), expected->Count());
  for (const MapObject::Entry& e : expected->Snapshot()) {
    EXPECT_EQ(map->Get(e.Key.TextView()).AsNumber(), e.Item.AsNumber());
  }
}

Value ListOf(std::vector<Value> items) { return Value::Object(ListObject::Make(std::move(items))); }

Value MapOf(std::u16string_view key, Value item) {
  auto map = MapObject::Make();
  map->Set(key, std::move(item));
  return Value::Object(map);
}

// Reads of an unshared container lend its own slots; a shared one's are copied into the
// caller's scratch value. Either way the item is the same, and out of range or absent is null.
TEST(Containers, BorrowingReads) {
  for (bool shared : {false, true}) {
    auto list = ListObject::Make();
    auto map = MapObject::Make();
    for (int i = 0; i < 40; ++i) {
      list->Append(Value::Text(Key(i)));
      map->Set(Key(i), Value::Number(i));
    }
    if (shared)
      Values::MarkShared(ListOf({Value::Borrowed(list.Get()), Value::Borrowed(map.Get())}));
    Value scratch;
    const Value* item = list->Borrow(7, scratch);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->TextView(), Key(7));
    EXPECT_EQ(item == &scratch, shared);
    EXPECT_EQ(list->Borrow(40, scratch), nullptr);

    const Value key = Value::Text(Key(39));
    for (const Value* found : {map->Borrow(Key(39), scratch), map->Borrow(key, scratch)}) {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->AsNumber(), 39);
      EXPECT_EQ(found == &scratch, shared);
    }
    EXPECT_EQ(map->Borrow(u"absent", scratch), nullptr);
    EXPECT_EQ(map->Borrow(Value::Text(u"absent"), scratch), nullptr);
  }
}

// A walk gives the entries a snapshot gives, in order and past removed ones, whether it borrows
// (unshared) or copies (shared).
TEST(Containers, WalksMatchSnapshots) {
  for (bool shared : {false, true}) {
    auto list = ListObject::Make();
    auto map = MapObject::Make();
    for (int i = 0; i < 60; ++i) {
      list->Append(Value::Number(i));
      map->Set(Key(i), Value::Number(i));
    }
    for (int i = 0; i < 60; i += 3) map->Remove(Key(i));
    map->Remove(Key(59));
    if (shared) {
      Values::MarkShared(Value::Borrowed(list.Get()));
      Values::MarkShared(Value::Borrowed(map.Get()));
    }
    const std::vector<Value> items = list->Snapshot();
    std::vector<double> walked;
    for (const Value& item : list->Walk()) walked.push_back(item.AsNumber());
    ASSERT_EQ(walked.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(walked[i], items[i].AsNumber()) << i;

    const std::vector<MapObject::Entry> entries = map->Snapshot();
    const MapObject::Entries walk = map->Walk();
    EXPECT_EQ(walk.size(), entries.size());
    size_t at = 0;
    for (const MapObject::Entry& e : walk) {
      ASSERT_LT(at, entries.size());
      EXPECT_EQ(e.Key.TextView(), entries[at].Key.TextView()) << at;
      EXPECT_EQ(e.Item.AsNumber(), entries[at].Item.AsNumber()) << at;
      ++at;
    }
    EXPECT_EQ(at, entries.size()) << shared;
  }
}

// Marking a value reaches every container it holds, through lists, maps, records' maps, sets,
// refined values and errors' fields, and nothing else.
TEST(Containers, MarkSharedReachesEverythingHeld) {
  struct Case {
    const char* name;
    std::function<Value(Value inner)> wrap;
  };
  const Case cases[] = {
      {"list",
       [](Value inner) {
         return ListOf({Value::Number(1), inner});
       }},
      {"map", [](Value inner) { return MapOf(u"k", inner); }},
      {"set",
       [](Value inner) {
         return Value::Object(SetValue::Of({Value::Number(1), inner}));
       }},
      {"refined", [](Value inner) { return Value::Object(MakeRef<RefinedValue>(inner)); }},
      {"error field",
       [](Value inner) {
         WendrilException error(u"failed", u"Error");
         error.Fields().Set(u"detail", inner);
         return Value::Object(MakeRef<ErrorValue>(error));
       }},
      {"error cause",
       [](Value inner) {
         WendrilException cause(u"cause", u"Error");
         cause.Fields().Set(u"detail", inner);
         WendrilException error(u"failed", u"Error", std::make_exception_ptr(cause));
         return Value::Object(MakeRef<ErrorValue>(error));
       }},
      {"held twice",
       [](Value inner) {
         return ListOf({inner, MapOf(u"again", inner)});
       }},
  };
  for (const Case& c : cases) {
    const Value innermost = ListOf({Value::Text(u"x")});
    const Value inner = MapOf(u"list", innermost);
    const Value outer = c.wrap(inner);
    const Value unrelated = ListOf({});
    EXPECT_FALSE(Values::IsShared(outer)) << c.name;
    EXPECT_FALSE(Values::IsShared(inner)) << c.name;
    Values::MarkShared(outer);
    EXPECT_TRUE(Values::IsShared(outer)) << c.name;
    EXPECT_TRUE(Values::IsShared(inner)) << c.name;
    EXPECT_TRUE(Values::IsShared(innermost)) << c.name;
    EXPECT_FALSE(Values::IsShared(unrelated)) << c.name;
  }
  // Inline values have nothing to mark.
  Values::MarkShared(Value::Number(1));
  EXPECT_FALSE(Values::IsShared(Value::Number(1)));
}

// A chain nested far deeper than any stack allows is marked (and later freed) without
// recursing.
TEST(Containers, MarkSharedWalksDeepNestingWithoutRecursion) {
  Value top = ListOf({});
  const Value bottom = top;
  for (int i = 0; i < 200000; ++i) top = ListOf({top});
  Values::MarkShared(top);
  EXPECT_TRUE(Values::IsShared(bottom));
  // Unwind it from the top so the test does not depend on how freeing nests.
  while (top.IsList() && top.As<ListObject>()->Count() > 0) top = top.As<ListObject>()->At(0);
}

// Whatever is put into a shared container, by any way in, is shared from then on; the same
// changes to an unshared container leave what goes in unshared.
TEST(Containers, WhatGoesIntoASharedContainerIsShared) {
  struct Case {
    const char* name;
    std::function<void(ListObject& list, MapObject& map, const Value& item)> put;
  };
  const Case cases[] = {
      {"append", [](ListObject& l, MapObject&, const Value& v) { l.Append(v); }},
      {"append all", [](ListObject& l, MapObject&, const Value& v) { l.AppendAll({v}); }},
      {"insert", [](ListObject& l, MapObject&, const Value& v) { l.Insert(0, v); }},
      {"set at",
       [](ListObject& l, MapObject&, const Value& v) {
         l.Append(Value());
         l.Set(0, v);
       }},
      {"set by text", [](ListObject&, MapObject& m, const Value& v) { m.Set(u"k", v); }},
      {"set by key value",
       [](ListObject&, MapObject& m, const Value& v) { m.Set(Value::Text(u"k"), v); }},
      {"append members",
       [](ListObject&, MapObject& m, const Value& v) {
         Value pairs[] = {Value::Text(u"k"), v};
         m.AppendMembers(pairs, 1);
       }},
      {"set all",
       [](ListObject&, MapObject& m, const Value& v) {
         auto other = MapObject::Make();
         other->Set(u"k", v);
         m.SetAll(*other);
       }},
  };
  for (const Case& c : cases) {
    for (bool shared : {false, true}) {
      auto list = ListObject::Make();
      auto map = MapObject::Make();
      if (shared) {
        Values::MarkShared(Value::Borrowed(list.Get()));
        Values::MarkShared(Value::Borrowed(map.Get()));
      }
      const Value child = ListOf({});
      const Value item = MapOf(u"child", child);
      c.put(*list, *map, item);
      EXPECT_EQ(Values::IsShared(item), shared) << c.name;
      EXPECT_EQ(Values::IsShared(child), shared) << c.name;
    }
  }
}

// A value handed to spawned threads is locked from then on: its own containers, those the
// threads reach through it, and one the first thread adds after the hand-off. Each thread's
// appends all arrive.
TEST(Containers, ValueHandedToThreadsIsLockedFromThenOn) {
  auto root = MapObject::Make();
  auto items = ListObject::Make();
  root->Set(u"items", Value::Borrowed(items.Get()));
  root->Set(u"counts", Value::Object(MapObject::Make()));
  const Value handed = Value::Borrowed(root.Get());
  EXPECT_FALSE(Values::IsShared(handed));
  Values::MarkShared(handed);

  constexpr int kThreads = 4;
  constexpr int kAppends = 5000;
  std::vector<std::thread> threads;
  std::vector<int> saw_unshared(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      auto* map = handed.As<MapObject>();
      // The first thread adds a list after the hand-off; the others pick it up as it comes.
      if (t == 0) map->Set(u"late", ListOf({}));
      Value late;
      for (int i = 0; i < kAppends; ++i) {
        Value list = map->Get(u"items");
        if (!Values::IsShared(list)) ++saw_unshared[t];
        list.As<ListObject>()->Append(Value::Number(i));
        if (late.IsNull()) late = map->Get(u"late");
        if (!late.IsNull()) {
          if (!Values::IsShared(late)) ++saw_unshared[t];
          late.As<ListObject>()->Append(Value::Number(i));
        }
        Value counts = map->Get(u"counts");
        counts.As<MapObject>()->Set(ThreadKey(t, i % 100), Value::Number(i));
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(saw_unshared[t], 0) << t;
  EXPECT_EQ(items->Count(), static_cast<size_t>(kThreads * kAppends));
  const Value late = root->Get(u"late");
  ASSERT_TRUE(late.IsList());
  EXPECT_TRUE(Values::IsShared(late));
  // Thread 0 appended every time; the others from when they first saw the list.
  EXPECT_GE(late.As<ListObject>()->Count(), static_cast<size_t>(kAppends));
  const Value counts = root->Get(u"counts");
  EXPECT_EQ(counts.As<MapObject>()->Count(), static_cast<size_t>(kThreads * 100));
  for (int t = 0; t < kThreads; ++t) {
    for (int k = 0; k < 100; ++k) {
      EXPECT_EQ(counts.As<MapObject>()->Get(ThreadKey(t, k)).AsNumber(), kAppends - 100 + k);
    }
  }
}

}  // namespace
}  // namespace Wendril::Core
