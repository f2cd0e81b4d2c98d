/*
 * Hashes UTF-16 text and single words under one random process seed. Both hashes start from the
 * seed and scramble it with the input through 128-bit multiplies, so results agree within a run
 * but differ between runs and must not be stored.
 */
#include "Wendril.Core/Runtime/Values/TextHash.h"

#include <cstring>
#include <random>

namespace Wendril::Core {

namespace {

// 64x64 -> 128 multiply folded to 64 bits: a fast mixer with good avalanche.
inline std::uint64_t Fold(std::uint64_t a, std::uint64_t b) noexcept {
  unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
  return static_cast<std::uint64_t>(r) ^ static_cast<std::uint64_t>(r >> 64);
}

constexpr std::uint64_t kP0 = 0xa0761d6478bd642fULL;
constexpr std::uint64_t kP1 = 0xe7037ed1a0b428dbULL;

std::uint64_t Read8(const unsigned char* p) noexcept {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}
std::uint64_t Read4(const unsigned char* p) noexcept {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}
std::uint64_t Read2(const unsigned char* p) noexcept {
  std::uint16_t w;
  std::memcpy(&w, p, 2);
  return w;
}

}  // namespace

std::uint64_t HashSeed() noexcept {
  // A local static is initialised once even when threads race here, so every hash sees the same
  // seed.
  static const std::uint64_t seed = [] {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device() ^ kP1;
  }();
  return seed;
}

std::uint64_t TextHash(std::u16string_view text) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size() * sizeof(char16_t);
  std::uint64_t h = HashSeed();
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  if (n <= 16) {
    // Short texts (most keys) are read as two words, overlapping when shorter than 16 bytes;
    // the length mixed in below tells such texts apart.
    if (n >= 8) {
      a = Read8(p);
      b = Read8(p + n - 8);
    } else if (n >= 4) {
      // Three units are 6 bytes: `a` takes bytes 0-3 and `b` bytes 2-5.
      a = Read4(p);
      b = Read4(p + n - 4);
    } else if (n > 0) {
      a = Read2(p);
    }
  } else {
    std::size_t left = n;
    // Leaves 1 to 16 bytes, so the tail reads may reach back into hashed bytes but never before
    // the start: for 20 bytes they cover 4-11 and 12-19.
    for (; left > 16; left -= 16, p += 16) h = Fold(Read8(p) ^ kP0, Read8(p + 8) ^ h);
    a = Read8(p + left - 16);
    b = Read8(p + left - 8);
  }
  h = Fold((a ^ kP0) + n, b ^ h);
  h = Fold(h ^ kP1, kP0);
  // 0 is kept free for `TextObject`, whose cache reads it as not computed.
  return h == 0 ? 1 : h;
}

std::uint64_t MixHash(std::uint64_t word) noexcept {
  std::uint64_t h = Fold(word ^ HashSeed(), kP0);
  return Fold(h, kP1);
}

}  // namespace Wendril::Core
