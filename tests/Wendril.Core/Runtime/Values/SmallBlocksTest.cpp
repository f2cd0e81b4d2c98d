// The small-block allocator: blocks never overlap and keep their contents, freed blocks are
// reused, blocks freed on another thread come back to the thread that makes them instead of
// piling up, and a thread's shelves go back to the shared store when it ends.
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Values/SmallBlocks.h"
#include "Wendril.Core/Runtime/Values/TextObject.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {
namespace {

std::vector<void*> Fill(std::size_t size, std::size_t count) {
  std::vector<void*> blocks;
  for (std::size_t i = 0; i < count; ++i) {
    void* block = SmallBlocks::Allocate(size);
    std::memset(block, static_cast<int>(i & 0xFF), size);
    blocks.push_back(block);
  }
  return blocks;
}

void ExpectIntact(const std::vector<void*>& blocks, std::size_t size) {
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const auto* bytes = static_cast<const unsigned char*>(blocks[i]);
    for (std::size_t at = 0; at < size; ++at) {
      ASSERT_EQ(bytes[at], i & 0xFF) << "block " << i << " of " << size << " bytes, byte " << at;
    }
  }
}

void FreeAll(const std::vector<void*>& blocks, std::size_t size) {
  for (void* block : blocks) SmallBlocks::Free(block, size);
}

TEST(SmallBlocksTest, BlocksAreAlignedApartAndReused) {
  // Each class's edges, the largest pooled size and the first heap size past it.
  for (const std::size_t size : {1, 15, 16, 17, 32, 48, 100, 255, 256, 257, 511, 512, 513, 4000}) {
    SCOPED_TRACE(size);
    const std::vector<void*> first = Fill(size, 3000);
    ExpectIntact(first, size);
    for (void* block : first) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
    EXPECT_EQ(std::set<void*>(first.begin(), first.end()).size(), first.size());
    FreeAll(first, size);
    const std::vector<void*> again = Fill(size, 3000);
    ExpectIntact(again, size);
    if (SmallBlocks::Pooling() && size <= SmallBlocks::kLargest) {
      const std::set<void*> before(first.begin(), first.end());
      std::size_t reused = 0;
      for (void* block : again) reused += before.count(block);
      EXPECT_EQ(reused, again.size());
    }
    FreeAll(again, size);
  }
}

TEST(SmallBlocksTest, BlocksFreedWithoutTheirSizeGoBackToTheirOwnClass) {
  // Blocks of two classes freed without a size, interleaved: each comes back only for its own
  // class (a small block handed out for a large request would be written past its end).
  struct Case {
    std::size_t Small;
    std::size_t Large;
  };
  for (const Case c : {Case{24, 480}, Case{1, 512}, Case{100, 513}, Case{300, 4000}}) {
    SCOPED_TRACE(c.Small);
    std::vector<void*> small = Fill(c.Small, 2000);
    std::vector<void*> large = Fill(c.Large, 2000);
    for (std::size_t i = 0; i < small.size(); ++i) {
      SmallBlocks::Free(small[i]);
      SmallBlocks::Free(large[i]);
    }
    const std::vector<void*> large_again = Fill(c.Large, 2000);
    const std::vector<void*> small_again = Fill(c.Small, 2000);
    ExpectIntact(large_again, c.Large);
    ExpectIntact(small_again, c.Small);
    if (SmallBlocks::Pooling() && c.Large <= SmallBlocks::kLargest) {
      EXPECT_EQ(std::set<void*>(large.begin(), large.end()),
                std::set<void*>(large_again.begin(), large_again.end()));
      EXPECT_EQ(std::set<void*>(small.begin(), small.end()),
                std::set<void*>(small_again.begin(), small_again.end()));
    }
    for (void* block : small_again) SmallBlocks::Free(block);
    FreeAll(large_again, c.Large);
  }
}

TEST(SmallBlocksTest, BlocksFreedOnAnotherThreadAreReused) {
  if (!SmallBlocks::Pooling()) GTEST_SKIP() << "blocks come from the heap in this build";
  // One thread makes blocks, another frees them, round after round: the range handed out
  // stays near one round's worth, because freed blocks travel back through the shared store.
  constexpr std::size_t kSize = 80;
  constexpr std::size_t kCount = 50000;
  std::vector<void*> made;
  auto make = [&] {
    std::thread maker([&] { made = Fill(kSize, kCount); });
    maker.join();
  };
  make();
  FreeAll(made, kSize);
  const std::size_t after_one = SmallBlocks::CarvedBytes();
  for (int round = 0; round < 20; ++round) {
    make();
    ExpectIntact(made, kSize);
    FreeAll(made, kSize);
  }
  EXPECT_LE(SmallBlocks::CarvedBytes() - after_one, kCount * kSize / 4);
}

TEST(SmallBlocksTest, AnEndingThreadGivesItsBlocksBack) {
  if (!SmallBlocks::Pooling()) GTEST_SKIP() << "blocks come from the heap in this build";
  // A class no other test here uses, so the shared store holds only this test's blocks.
  constexpr std::size_t kSize = 200;
  constexpr std::size_t kCount = 1000;
  const std::size_t shared_before = SmallBlocks::SharedBlocks(kSize);
  std::thread([&] { FreeAll(Fill(kSize, kCount), kSize); }).join();
  EXPECT_GE(SmallBlocks::SharedBlocks(kSize) - shared_before, kCount);
  // Another thread finds them there and carves nothing new.
  const std::size_t carved = SmallBlocks::CarvedBytes();
  std::thread([&] { FreeAll(Fill(kSize, kCount), kSize); }).join();
  EXPECT_EQ(SmallBlocks::CarvedBytes(), carved);
}

TEST(SmallBlocksTest, AThreadWhoseFirstActIsAFreeKeepsTheBlocksForItsOwnUse) {
  if (!SmallBlocks::Pooling()) GTEST_SKIP() << "blocks come from the heap in this build";
  // A class no other test here uses; many batches' worth, so the frees cross batch edges.
  constexpr std::size_t kSize = 232;
  constexpr std::size_t kCount = 3000;
  const std::vector<void*> made = Fill(kSize, kCount);
  std::thread([&] {
    FreeAll(made, kSize);
    const std::size_t carved = SmallBlocks::CarvedBytes();
    const std::vector<void*> again = Fill(kSize, kCount);
    EXPECT_EQ(SmallBlocks::CarvedBytes(), carved);
    ExpectIntact(again, kSize);
    const std::set<void*> before(made.begin(), made.end());
    std::size_t reused = 0;
    for (void* block : again) reused += before.count(block);
    EXPECT_EQ(reused, kCount);
    FreeAll(again, kSize);
  }).join();
}

TEST(SmallBlocksTest, TextsMadeOnOneThreadAndDroppedOnAnother) {
  // Texts on both sides of the largest pooled size keep their units and hashes.
  std::vector<Value> texts;
  std::thread([&] {
    for (std::size_t units = 0; units < 260; ++units) {
      texts.push_back(Value::Text(std::u16string(units, static_cast<char16_t>(u'a' + units % 26))));
    }
  }).join();
  for (std::size_t units = 0; units < texts.size(); ++units) {
    const std::u16string_view text = texts[units].TextView();
    ASSERT_EQ(text, std::u16string(units, static_cast<char16_t>(u'a' + units % 26)));
    EXPECT_EQ(texts[units].As<TextObject>()->Hash(), TextObject::Make(text)->Hash());
  }
  texts.clear();
  const Value again = Value::Text(u"made after the others were freed");
  EXPECT_EQ(again.TextView(), u"made after the others were freed");
}

}  // namespace
}  // namespace Wendril::Core
