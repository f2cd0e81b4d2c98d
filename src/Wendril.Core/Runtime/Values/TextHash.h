// The ordinal hash of UTF-16 text, seeded once per process so that outside
// input (JSON keys, map keys, set items) cannot be chosen to collide.
#pragma once

#include <cstdint>
#include <string_view>

namespace Wendril::Core {

// The process seed: random, chosen on first use, never changed.
std::uint64_t HashSeed() noexcept;
// Never 0, so 0 can mean "not computed yet" in caches.
std::uint64_t TextHash(std::u16string_view text) noexcept;
// Mixes a 64-bit word under the seed (numbers, combined hashes).
std::uint64_t MixHash(std::uint64_t word) noexcept;

// The unseeded multiplicative spread of a key (an address, a hash already made) for the
// tables that take their index from its high bits: neighbouring keys land far apart. No
// outside input chooses these keys, so no seed is needed.
constexpr std::uint64_t SpreadBits(std::uint64_t key) noexcept {
  return key * 0x9E3779B97F4A7C15ull;
}

}  // namespace Wendril::Core
