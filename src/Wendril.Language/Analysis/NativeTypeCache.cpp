#include "Wendril.Language/Analysis/NativeTypeCache.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>

#include "Wendril.Core/Runtime/Values/TextHash.h"

namespace Wendril::Language {

namespace {

using namespace std::string_view_literals;

struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::u16string_view name) const noexcept { return Core::TextHash(name); }
};

// The checker's own type words, which nearly every operand and receiver bears: whether a native
// type bears one is worked out once per version of the table (as a rule none does), so asking
// about them costs a few compares.
constexpr std::array<std::u16string_view, 8> kOwnWords = {
    u"any"sv, u"map"sv, u"bool"sv, u"date"sv, u"list"sv, u"null"sv, u"number"sv, u"string"sv};

// Whether `name` holds the N units of `word`, compared as a few words of memory: the
// standard compare of char16_t texts goes unit by unit.
template <std::size_t N>
bool SameUnits(std::u16string_view name, std::u16string_view word) {
  return std::memcmp(name.data(), word.data(), N * sizeof(char16_t)) == 0;
}

// The place of a word of N units among kOwnWords[first, last), or -1.
template <std::size_t N>
int OwnWordOf(std::u16string_view name, std::size_t first, std::size_t last) {
  for (std::size_t i = first; i < last; ++i) {
    if (SameUnits<N>(name, kOwnWords[i])) return static_cast<int>(i);
  }
  return -1;
}

// The word's place in kOwnWords, or -1; told apart by length first.
int OwnWord(std::u16string_view name) {
  switch (name.size()) {
    case 3:
      return OwnWordOf<3>(name, 0, 2);
    case 4:
      return OwnWordOf<4>(name, 2, 6);
    case 6:
      return OwnWordOf<6>(name, 6, 8);
    default:
      return -1;
  }
}

struct Cache {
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

const Syntax::NativeTypePtr kNone;

// The version of the table this thread's answers are of, and bit i set when a native type bears
// kOwnWords[i]. Every operand asks about them: kept apart from the answers, they are read
// without the answers' set-up.
thread_local int32_t t_version = -1;
thread_local uint32_t t_own_native = 0;

Cache& Answers() {
  thread_local Cache cache;
  return cache;
}

[[gnu::noinline]] void Renew(int32_t version) {
  Answers().Clear();
  t_version = version;
  t_own_native = 0;
  for (std::size_t i = 0; i < kOwnWords.size(); ++i) {
    if (Syntax::NativeTypes::Get(kOwnWords[i])) t_own_native |= 1u << i;
  }
}

// This thread's answers, emptied when a registration moved the table's version on. The
// version is read before asking the table: a registration in between moves it on, so the
// next call asks again.
void Follow() {
  const int32_t version = Syntax::NativeTypes::Version();
  if (version != t_version) Renew(version);
}

}  // namespace

bool NativeTypeCache::NoneBearsOwnWords() {
  Follow();
  return t_own_native == 0;
}

const Syntax::NativeTypePtr& NativeTypeCache::Find(std::u16string_view name) {
  Follow();
  if (const int own = OwnWord(name); own >= 0 && !(t_own_native & (1u << own))) return kNone;
  Cache& cache = Answers();
  if (cache.Types.size() >= kMaxNames) cache.Clear();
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
