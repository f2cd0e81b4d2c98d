#include <gtest/gtest.h>

#include "Wendril.Language/Analysis/AnalysisArena.h"
#include "Wendril.Language/Analysis/Symbol.h"

namespace Wendril::Language {
namespace {

// Symbols that share one constant's details read it; the first edit of each, on the heap or in
// an arena, makes that symbol's own copy and leaves the constant and the others as they were; a
// copy into another arena still reads the constant, and no end of a symbol frees it (which the
// sanitizer build would report).
TEST(ColdPartTest, SharedDetailsAreCopiedOnTheFirstEdit) {
  static const SymbolDetails kShared = SymbolDetails::Described(u"The current loop iteration.");
  const std::u16string_view text = u"The current loop iteration.";
  AnalysisArena arena;
  Symbol* in_arena = arena.New<Symbol>(u"loop", SymbolKind::LoopVariable);
  Symbol* on_heap = arena.New<Symbol>(u"loop", SymbolKind::LoopVariable);
  Symbol* untouched = arena.New<Symbol>(u"loop", SymbolKind::LoopVariable);
  for (Symbol* symbol : {in_arena, on_heap, untouched}) {
    symbol->ShareDetails(kShared);
    ASSERT_TRUE(symbol->Description());
    EXPECT_EQ(&*symbol->Description(), &*kShared.Description);
  }
  in_arena->Edit(*arena.Memory()).Description = u"Changed.";
  on_heap->Edit().Owner = u"Post";
  EXPECT_EQ(*in_arena->Description(), u"Changed.");
  EXPECT_EQ(*on_heap->Description(), text);
  EXPECT_EQ(*on_heap->Owner(), u"Post");
  EXPECT_EQ(*untouched->Description(), text);
  EXPECT_FALSE(untouched->Owner());
  EXPECT_EQ(*kShared.Description, text);
  EXPECT_FALSE(kShared.Owner);

  AnalysisArena other;
  Symbol* copy = untouched->CopyInto(other);
  EXPECT_EQ(&*copy->Description(), &*kShared.Description);
  Symbol* edited_copy = on_heap->CopyInto(other);
  EXPECT_EQ(*edited_copy->Owner(), u"Post");
  EXPECT_NE(&*edited_copy->Description(), &*on_heap->Description());
}

}  // namespace
}  // namespace Wendril::Language
