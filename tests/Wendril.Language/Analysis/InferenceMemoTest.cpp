#include <array>
#include <memory_resource>

#include <gtest/gtest.h>

#include "Wendril.Language/Analysis/InferenceMemo.h"
#include "Wendril.Language/Analysis/TypeShape.h"

namespace Wendril::Language {
namespace {

// A region's memo: what it was given it answers, the first shape per node, through growth and
// across emptyings, which forget everything at once.
TEST(InferenceMemoTest, KeepsTheFirstShapeUntilCleared) {
  std::pmr::monotonic_buffer_resource memory;
  InferenceMemo memo(&memory);
  // Stand-ins for nodes: only their addresses are read.
  std::array<Syntax::IdentifierNode, 100> nodes{};
  TypeShape* number = TypeShape::Shared(TypeShape::Plain::Number);
  TypeShape* text = TypeShape::Shared(TypeShape::Plain::String);
  EXPECT_EQ(memo.Find(&nodes[0]), nullptr);
  for (int round = 0; round < 3; ++round) {
    // Past the first table's size, so it grows (in the first round) with entries in it.
    for (auto& node : nodes) memo.Add(&node, number);
    memo.Add(&nodes[7], text);
    EXPECT_EQ(memo.size(), nodes.size());
    for (auto& node : nodes) EXPECT_EQ(memo.Find(&node), number) << round;
    memo.Clear();
    EXPECT_EQ(memo.size(), 0u);
    for (auto& node : nodes) EXPECT_EQ(memo.Find(&node), nullptr) << round;
    memo.Add(&nodes[3], text);
    EXPECT_EQ(memo.Find(&nodes[3]), text);
    EXPECT_EQ(memo.Find(&nodes[4]), nullptr);
    memo.Clear();
  }
}

}  // namespace
}  // namespace Wendril::Language
