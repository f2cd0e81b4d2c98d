#include <array>
#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Language/Analysis/AnalysisArena.h"
#include "Wendril.Language/Analysis/Symbol.h"

namespace Wendril::Language {
namespace {

// Room for about a tenth of a block, so a few dozen objects fill several blocks.
struct Piece {
  std::array<std::uint8_t, ArenaBlockPool::kBlockSize / 10> Bytes{};
};

// Fills `arena` with pieces until it holds `blocks` blocks; answers the first piece.
Piece* Fill(AnalysisArena& arena, std::size_t blocks) {
  Piece* first = arena.New<Piece>();
  while (arena.Blocks() < blocks) arena.New<Piece>();
  return first;
}

// A dropped arena's blocks wait in the pool, up to its bound, and the next arena starts in the
// block the last one started in: its pages are the ones the analysis before touched.
TEST(AnalysisArenaTest, DroppedBlocksAreKeptUpToTheBoundAndTakenAgain) {
  ArenaBlockPool pool(3);
  Piece* first_before = nullptr;
  {
    AnalysisArena arena(pool);
    first_before = Fill(arena, 2);
  }
  EXPECT_EQ(pool.Kept(), 2u);
  {
    AnalysisArena arena(pool);
    EXPECT_EQ(Fill(arena, 5), first_before);
    EXPECT_EQ(pool.Kept(), 0u);
  }
  EXPECT_EQ(pool.Kept(), 3u);
  { AnalysisArena unused(pool); }
  EXPECT_EQ(pool.Kept(), 3u);
}

// What is larger than a quarter block gets memory of its own: a list grown far past a block
// keeps its items, takes no block for its old items, and each one it leaves is freed at once
// (the sanitizer build reports a leak or a double free otherwise).
TEST(AnalysisArenaTest, LargePiecesLiveOutsideTheBlocks) {
  ArenaBlockPool pool(4);
  AnalysisArena arena(pool);
  std::pmr::vector<std::int64_t> items(arena.Memory());
  std::pmr::vector<std::int64_t> small(arena.Memory());
  for (std::int64_t i = 0; i < 100000; ++i) {
    items.push_back(i);
    if (i < 100) small.push_back(-i);
  }
  for (std::int64_t i = 0; i < 100000; i += 997) ASSERT_EQ(items[i], i);
  EXPECT_EQ(small[99], -99);
  EXPECT_EQ(arena.Blocks(), 1u);
  std::pmr::vector<std::int64_t> dropped(std::move(items));
  dropped.clear();
  dropped.shrink_to_fit();
}

// A large piece asked for while the current block still has room for it is freed as a large
// one, so it must not have been cut from the block (freeing it then read a header it lacks).
TEST(AnalysisArenaTest, ALargePieceThatFitsTheBlockIsStillItsOwn) {
  ArenaBlockPool pool(4);
  AnalysisArena arena(pool);
  std::pmr::memory_resource* memory = arena.Memory();
  void* small = memory->allocate(64, 8);
  for (std::size_t bytes : {std::size_t{20000}, std::size_t{40000}}) {
    void* large = memory->allocate(bytes, 8);
    std::memset(large, 0x5A, bytes);
    memory->deallocate(large, bytes, 8);
  }
  EXPECT_EQ(arena.Blocks(), 1u);
  memory->deallocate(small, 64, 8);
}

// Analyses on threads of their own share the pool: what they give back never passes the bound,
// and the last one's blocks at least are kept (how many more depends on how the threads met).
TEST(AnalysisArenaTest, ThreadsShareTheBoundedPool) {
  ArenaBlockPool pool(6);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&pool] {
      for (int round = 0; round < 20; ++round) {
        AnalysisArena arena(pool);
        Fill(arena, 3);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_LE(pool.Kept(), 6u);
  EXPECT_GE(pool.Kept(), 3u);
}

// A symbol's name is kept in the arena it is made in, whatever held the text it came from, and
// a copy into another arena (an import's summary) keeps its own: it still reads after the first
// arena is gone (the sanitizer build keeps no blocks, so a name left behind is freed memory).
TEST(AnalysisArenaTest, SymbolNamesLiveInTheirArena) {
  AnalysisArena kept;
  Symbol* copy = nullptr;
  {
    AnalysisArena first;
    std::u16string written = u"a_name_longer_than_a_short_string";
    Symbol* symbol = first.New<Symbol>(std::u16string_view(written), SymbolKind::Variable);
    written.assign(written.size(), u'x');
    EXPECT_EQ(symbol->Name, u"a_name_longer_than_a_short_string");
    copy = symbol->CopyInto(kept);
    EXPECT_NE(copy->Name.data(), symbol->Name.data());
  }
  EXPECT_EQ(copy->Name, u"a_name_longer_than_a_short_string");
  EXPECT_EQ(copy->Signature(), u"$a_name_longer_than_a_short_string");
  const Symbol literal(u"it", SymbolKind::BuiltIn);
  EXPECT_EQ(literal.Name + u"." + copy->Name, u"it.a_name_longer_than_a_short_string");
}

}  // namespace
}  // namespace Wendril::Language
