#include <gtest/gtest.h>

#include "Wendril/MemoryCeiling.h"

namespace Wendril {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

TEST(MemoryCeiling, FromTheMachinesMemory) {
  const std::uint64_t stacks = MemoryCeiling::ThreadStacks();
  struct Case {
    const char* meminfo;
    std::uint64_t data_now;
    std::uint64_t ceiling;  // 0: none
  } cases[] = {
      // What is available now, swap included, beside what the process holds.
      {"MemTotal:  8388608 kB\nMemFree:  100 kB\nMemAvailable:  6291456 kB\nSwapTotal: "
       "2097152 kB\nSwapFree:  1048576 kB\n",
       300 * kMiB, 300 * kMiB + 7168 * kMiB + stacks},
      // A busy machine still leaves half of its memory.
      {"MemTotal:  8388608 kB\nMemAvailable:  1048576 kB\n", 0, 4096 * kMiB + stacks},
      // Without an available count, the whole of it.
      {"MemTotal:  1048576 kB\n", 10 * kMiB, 10 * kMiB + 1024 * kMiB + stacks},
      {"MemFree:  1048576 kB\n", 0, 0},
      {"", 0, 0},
      {"MemTotal: lots\n", 0, 0},
  };
  for (const Case& c : cases) {
    const std::optional<std::uint64_t> ceiling = MemoryCeiling::Compute(c.meminfo, c.data_now);
    if (c.ceiling == 0) {
      EXPECT_FALSE(ceiling) << c.meminfo;
    } else {
      ASSERT_TRUE(ceiling) << c.meminfo;
      EXPECT_EQ(*ceiling, c.ceiling) << c.meminfo;
    }
  }
}

}  // namespace
}  // namespace Wendril
