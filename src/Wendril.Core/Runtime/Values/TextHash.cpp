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

}  // namespace

std::uint64_t HashSeed() noexcept {
  static const std::uint64_t seed = [] {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device() ^ kP1;
  }();
  return seed;
}

std::uint64_t TextHash(std::u16string_view text) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t n = text.size() * sizeof(char16_t);
  std::uint64_t h = HashSeed() ^ Fold(n, kP0);
  while (n >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    h = Fold(h ^ w, kP1);
    p += 8;
    n -= 8;
  }
  if (n > 0) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = Fold(h ^ w, kP0);
  }
  h = Fold(h, kP1);
  return h == 0 ? 1 : h;
}

std::uint64_t MixHash(std::uint64_t word) noexcept {
  std::uint64_t h = Fold(word ^ HashSeed(), kP0);
  return Fold(h, kP1);
}

}  // namespace Wendril::Core
