#include "Wendril.Language/Analysis/NativeTypeCache.h"

#include <array>
#include <cstddef>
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
  // The last few names answered (views of the table's keys, which stay put
  // until it is emptied), compared before any hashing: the same handful of
  // names come one after another.
  struct Recent {
    std::u16string_view Name;
    const Syntax::NativeTypePtr* Answer = nullptr;
  };
  std::array<Recent, 8> Recents{};
  std::size_t Next = 0;

  void Clear() {
    Types.clear();
    Recents.fill(Recent{});
    Next = 0;
  }
  const Syntax::NativeTypePtr& Remember(const std::u16string& name,
                                        const Syntax::NativeTypePtr& answer) {
    Recents[Next] = Recent{name, &answer};
    Next = (Next + 1) % Recents.size();
    return answer;
  }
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
    cache.Clear();
    cache.Version = version;
  }
  for (const Cache::Recent& recent : cache.Recents) {
    if (recent.Answer && recent.Name == name) return *recent.Answer;
  }
  auto found = cache.Types.find(name);
  if (found == cache.Types.end()) {
    found = cache.Types.emplace(std::u16string(name), Syntax::NativeTypes::Get(name)).first;
  }
  return cache.Remember(found->first, found->second);
}

}  // namespace Wendril::Language
