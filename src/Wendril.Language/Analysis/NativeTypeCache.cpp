#include "Wendril.Language/Analysis/NativeTypeCache.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "Wendril.Core/Runtime/Values/TextHash.h"

namespace Wendril::Language {

namespace {

struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::u16string_view name) const noexcept { return Core::TextHash(name); }
};

struct Cache {
  int32_t Version = -1;
  std::unordered_map<std::u16string, Syntax::NativeTypePtr, NameHash, std::equal_to<>> Types;
};

// Names come from the analysed text, so the table is emptied past this many
// rather than growing with every document an editor opens.
constexpr std::size_t kMaxNames = 512;

}  // namespace

const Syntax::NativeTypePtr& NativeTypeCache::Find(std::u16string_view name) {
  thread_local Cache cache;
  // Read before asking the table: a registration in between moves the
  // version on, so the next call asks again.
  const int32_t version = Syntax::NativeTypes::Version();
  if (version != cache.Version || cache.Types.size() >= kMaxNames) {
    cache.Types.clear();
    cache.Version = version;
  }
  if (auto found = cache.Types.find(name); found != cache.Types.end()) return found->second;
  return cache.Types.emplace(std::u16string(name), Syntax::NativeTypes::Get(name)).first->second;
}

}  // namespace Wendril::Language
