// Copying UTF-16 units of short texts without a loop or a library call: texts built from
// pieces (templates, joins, new texts) copy mostly a few units at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Wendril::Core {

// The long case of `CopyUnits`, out of line so that callers with literal sizes keep it apart.
[[gnu::noinline]] inline void CopyMany(const char16_t* from, std::size_t count,
                                       char16_t* to) noexcept {
  std::memcpy(to, from, count * sizeof(char16_t));
}

// Copies `count` units from `from` to `to` and returns the end of the copy. Up to eight units
// (template literals, keys, joined pieces) are copied as two overlapping words or half-words,
// without a loop or a call.
[[gnu::always_inline]] inline char16_t* CopyUnits(const char16_t* from, std::size_t count,
                                                  char16_t* to) noexcept {
  if (count >= 4 && count <= 8) {
    std::uint64_t head;
    std::uint64_t tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + count - 4, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + count - 4, &tail, 8);
  } else if (count >= 2 && count < 4) {
    std::uint32_t head;
    std::uint32_t tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + count - 2, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + count - 2, &tail, 4);
  } else if (count == 1) {
    *to = *from;
  } else if (count > 8) {
    CopyMany(from, count, to);
  }
  return to + count;
}

}  // namespace Wendril::Core
