// The packed entry array of maps: items survive growth from empty and from a lent block, a
// swap moves a lent block with its items, and every item made is destroyed exactly once
// (a lent block is never freed by the array).
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Values/PackedArray.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {
namespace {

// Counts live items; a text value inside shows a moved item keeps its contents.
struct Counted {
  static inline int live = 0;
  explicit Counted(int n)
      : Text(Value::Text(std::u16string(static_cast<std::size_t>(n % 7), u'x'))), N(n) {
    ++live;
  }
  Counted(Counted&& o) noexcept : Text(std::move(o.Text)), N(o.N) { ++live; }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
  ~Counted() { --live; }
  Value Text;
  int N;
};

void ExpectItems(const PackedArray<Counted>& items, int count) {
  ASSERT_EQ(items.size(), static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(items[static_cast<std::size_t>(i)].N, i);
    EXPECT_EQ(items[static_cast<std::size_t>(i)].Text.TextView().size(),
              static_cast<std::size_t>(i % 7));
  }
}

TEST(PackedArrayTest, GrowsSwapsAndFreesEachItemOnce) {
  struct Case {
    std::size_t Lent;  // room in the lent block; 0 for none
    int Count;
  };
  // Growth from nothing and from a lent block, staying inside it, filling it, passing it, and
  // past the largest pooled block.
  for (const Case c : {Case{0, 0}, Case{0, 1}, Case{0, 5}, Case{0, 40}, Case{3, 2}, Case{3, 3},
                       Case{3, 4}, Case{16, 100}}) {
    SCOPED_TRACE(c.Count);
    alignas(Counted) unsigned char block[16 * sizeof(Counted)];
    {
      PackedArray<Counted> items =
          c.Lent == 0 ? PackedArray<Counted>()
                      : PackedArray<Counted>(reinterpret_cast<Counted*>(block), c.Lent);
      for (int i = 0; i < c.Count; ++i) items.push_back(Counted(i));
      ExpectItems(items, c.Count);
      EXPECT_GE(items.capacity(), items.size());
      EXPECT_EQ(Counted::live, c.Count);

      // A swap takes the block, lent or not, with the items in it.
      PackedArray<Counted> other;
      other.push_back(Counted(0));
      items.swap(other);
      ExpectItems(other, c.Count);
      ExpectItems(items, 1);
      other.reserve(other.size() + 50);
      ExpectItems(other, c.Count);
      EXPECT_EQ(Counted::live, c.Count + 1);
    }
    EXPECT_EQ(Counted::live, 0);
  }
}

}  // namespace
}  // namespace Wendril::Core
