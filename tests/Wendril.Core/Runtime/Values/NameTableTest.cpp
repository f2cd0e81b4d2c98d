// The process's name texts: one immortal, hashed object per name, and once the table is full,
// plain texts of their own (so run-time code cannot grow it without bound).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Values/NameTable.h"

namespace Wendril::Core {
namespace {

TEST(NameTableTest, OneImmortalTextPerNameUntilFull) {
  // Room for three names or ten units, whichever runs out first.
  NameTable table(3, 10);
  struct Case {
    std::u16string Name;
    bool Kept;  // the table's own object, the same at each ask
  };
  const std::vector<Case> cases = {
      {u"x", true},        {u"x", true},  {u"", true},         {u"longer one", false},
      {u"abcdefgh", true}, {u"y", false}, {u"abcdefgh", true}, {u"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Name.begin(), c.Name.end()));
    const Value first = table.Get(c.Name);
    const Value second = table.Get(c.Name);
    ASSERT_TRUE(first.IsText());
    EXPECT_EQ(first.TextView(), c.Name);
    EXPECT_EQ(first.Object() == second.Object(), c.Kept);
    EXPECT_EQ(first.Object()->IsShared(), c.Kept);
    // Copies of a kept text leave its count alone; a plain text counts them.
    const std::uint32_t before = first.Object()->RefCount();
    const std::vector<Value> copies(5, first);
    EXPECT_EQ(first.Object()->RefCount(), c.Kept ? before : before + 5);
  }
  EXPECT_EQ(table.Count(), 3u);
}

TEST(NameTableTest, TheProcessTableGivesOneObjectPerName) {
  const Value a = NameTable::Process().Get(u"a name used by this test");
  const Value b = NameTable::Process().Get(std::u16string(u"a name used by this test"));
  EXPECT_EQ(a.Object(), b.Object());
}

}  // namespace
}  // namespace Wendril::Core
