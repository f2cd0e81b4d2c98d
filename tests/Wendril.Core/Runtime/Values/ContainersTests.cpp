// Lists and maps: insertion order, ordinal keys, and no corruption when
// several threads change one container at once.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"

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

// Lists and maps made at a known size keep their first block inside the object; growing past
// it, clearing and squeezing out removed entries must move the items out intact.
TEST(Containers, MadeAtSizeThenChanged) {
  for (size_t count : {0, 1, 3, 16, 17, 48, 49}) {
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

}  // namespace
}  // namespace Wendril::Core
