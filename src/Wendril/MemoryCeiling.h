// A ceiling on the process's memory, set once at start-up from the machine's
// memory, so that a script that grows a value past what the machine holds
// gets the "ran out of memory" error instead of a kill by the kernel. main()
// applies it; the sum itself is separate so that tests can check it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Wendril {

struct MemoryCeiling {
  // The ceiling for a process whose data already takes `data_now` bytes, from the text of
  // /proc/meminfo; none when the text names no memory.
  static std::optional<std::uint64_t> Compute(std::string_view meminfo, std::uint64_t data_now);
  // The room kept for the stacks of threads started later.
  static std::uint64_t ThreadStacks();
  // Lowers the process's data limit to the ceiling (a lower limit already set stays).
  static void Apply();
};

}  // namespace Wendril
