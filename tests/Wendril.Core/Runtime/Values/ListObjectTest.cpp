// A list's item store against a plain vector of the same values: lists made in one block with
// their object and lists that grew on the heap, through growth, inserts and removals at each
// end and in the middle, and the reference counts of the texts they hold afterwards.
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Values/ListObject.h"

namespace Wendril::Core {
namespace {

Value Item(std::size_t i) {
  // Every third item is a text, so that moves that lost or doubled an object show in its count.
  if (i % 3 == 0) return Value::Text(u"item " + std::u16string(1, char16_t(u'a' + i % 26)));
  return Value::Number(static_cast<double>(i));
}

void ExpectSame(const ListObject& list, const std::vector<Value>& model, const char* what) {
  ASSERT_EQ(list.Count(), model.size()) << what;
  const std::vector<Value> items = list.Snapshot();
  for (std::size_t i = 0; i < model.size(); ++i) {
    ASSERT_TRUE(items[i].SameAs(model[i])) << what << " at " << i;
  }
}

TEST(ListObject, KeepsItsItemsThroughGrowthInsertsAndRemovals) {
  struct Case {
    const char* what;
    std::size_t made;  // items given to Make
    std::size_t steps;
  } cases[] = {
      {"empty list", 0, 300},
      {"one item in its own block", 1, 300},
      {"a full block of its own", 48, 300},
      {"past the size of an own block", 49, 300},
      {"big list made at once", 1000, 200},
  };
  for (const Case& c : cases) {
    std::vector<Value> model, given;
    for (std::size_t i = 0; i < c.made; ++i) {
      model.push_back(Item(i));
      given.push_back(model.back());
    }
    Ref<ListObject> list = ListObject::Make(std::move(given));
    std::mt19937 random(static_cast<unsigned>(c.made + 1));
    for (std::size_t step = 0; step < c.steps; ++step) {
      const std::size_t n = model.size();
      const std::size_t at = n ? random() % (n + 1) : 0;
      const Value item = Item(step);
      switch (random() % 6) {
        case 0:
        case 1:
        case 2:
          list->Append(item);
          model.push_back(item);
          break;
        case 3:
          list->Insert(at, item);
          model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), item);
          break;
        case 4: {
          const Value removed = list->RemoveAt(at);
          if (at < n) {
            ASSERT_TRUE(removed.SameAs(model[at])) << c.what;
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
          } else {
            ASSERT_TRUE(removed.IsNull()) << c.what;
          }
          break;
        }
        default:
          if (at < n) {
            ASSERT_TRUE(list->Set(at, item));
            model[at] = item;
          }
      }
      ExpectSame(*list, model, c.what);
    }
    // The list and the model hold each text once each.
    const std::vector<Value> items = list->Snapshot();
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].IsText()) {
        EXPECT_EQ(model[i].Object()->RefCount(), 3u) << c.what << " at " << i;
      }
    }
    list->Clear();
    EXPECT_EQ(list->Count(), 0u) << c.what;
    list->Append(Item(3));
    EXPECT_TRUE(list->At(0).IsText()) << c.what;
  }
}

TEST(ListObject, MakeTakesTheItemsAndLeavesNullBehind) {
  for (std::size_t size : {std::size_t{3}, std::size_t{48}, std::size_t{200}}) {
    std::vector<Value> given;
    for (std::size_t i = 0; i < size; ++i) given.push_back(Value::Text(u"t"));
    const Value first = given[0];
    Ref<ListObject> list = ListObject::Make(given.data(), given.size());
    for (const Value& left : given) EXPECT_TRUE(left.IsNull()) << size;
    EXPECT_EQ(list->Count(), size);
    // `first` and the list's first item.
    EXPECT_EQ(first.Object()->RefCount(), 2u) << size;
  }
}

TEST(ListObject, MakeTakesAStoreWhole) {
  const Value text = Value::Text(u"t");
  for (std::size_t size : {std::size_t{0}, std::size_t{5}, std::size_t{1000}}) {
    ValueVector items;
    items.resize(size);
    for (std::size_t i = 0; i < size; i += 2) items[i] = text;
    items.push_back(text);
    const Value* block = items.data();
    Ref<ListObject> list = ListObject::Make(std::move(items));
    EXPECT_TRUE(items.empty()) << size;
    ASSERT_EQ(list->Count(), size + 1);
    // The same block, so nothing was copied.
    EXPECT_EQ(list->Walk().begin(), block) << size;
    EXPECT_TRUE(list->At(size).SameAs(text)) << size;
    if (size) {
      EXPECT_TRUE(list->At(1).IsNull()) << size;
    }
    EXPECT_EQ(text.Object()->RefCount(), 2 + (size + 1) / 2) << size;
  }
  EXPECT_EQ(text.Object()->RefCount(), 1u);
}

}  // namespace
}  // namespace Wendril::Core
