// One lexical block of an analysed document: which declarations are visible
// at which source offset. The runs build the tree (a scope links itself into
// its parent); type inference and the editor look names up in the innermost
// scope at an offset. Lookups are indexed by name, so N uses cost N.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Values/TextHash.h"
#include "Wendril.Language/Analysis/Symbol.h"
#include "Wendril.Syntax/Text/UnitScan.h"

namespace Wendril::Language {
class TypeShape;
}

namespace Wendril::Language::Analysis {

// A list of plain values whose room comes from a resource that gives everything back at once
// (an analysis's arena): it frees nothing itself, so the scope holding it needs no destructor
// and its arena runs none. Growing doubles the room, the old room left to the resource.
template <typename T>
class ArenaList {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  T* begin() { return items_; }
  T* end() { return items_ + size_; }
  const T* begin() const { return items_; }
  const T* end() const { return items_ + size_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t i) { return items_[i]; }
  const T& operator[](std::size_t i) const { return items_[i]; }
  const T& back() const { return items_[size_ - 1]; }
  void PushBack(std::pmr::memory_resource& memory, T value) {
    if (size_ == room_) Move(memory, room_ ? room_ * 2 : 4);
    items_[size_++] = value;
  }
  // The list becomes `count` copies of `value`.
  void Assign(std::pmr::memory_resource& memory, std::size_t count, const T& value) {
    if (count > room_) {
      size_ = 0;
      Move(memory, count);
    }
    std::fill(items_, items_ + count, value);
    size_ = static_cast<uint32_t>(count);
  }

 private:
  void Move(std::pmr::memory_resource& memory, std::size_t room) {
    T* moved = static_cast<T*>(memory.allocate(room * sizeof(T), alignof(T)));
    std::copy(items_, items_ + size_, moved);
    items_ = moved;
    room_ = static_cast<uint32_t>(room);
  }
  T* items_ = nullptr;
  uint32_t size_ = 0;
  uint32_t room_ = 0;
};

// Resolves derived type names ("Post.fields", "a|b") for the root scope.
class DerivedNameResolver {
 public:
  virtual ~DerivedNameResolver() = default;
  virtual Symbol* Lookup(std::u16string_view name, int32_t offset) = 0;
};

class Scope {
 public:
  struct Declaration {
    Symbol* Target;
    int32_t VisibleFrom;
    // The declaration of the same name before this one, or -1.
    int32_t Previous = -1;
  };

  // A scope's lists take their memory from `memory` (a child from its parent's): a resource
  // that gives it all back at once, as an analysis's arena does, since a scope frees nothing.
  // A root must be given one.
  Scope(Scope* parent, int32_t start, int32_t length, std::pmr::memory_resource* memory = nullptr);
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

 private:
  std::pmr::memory_resource* memory_;

 public:
  // Set when the scope is made, and a child joins only by being made: the innermost
  // scope at an offset changes only then.
  Scope* Parent = nullptr;
  ArenaList<Scope*> Children;
  int32_t Start = 0;
  int32_t Length = 0;
  // Root scope only.
  DerivedNameResolver* DerivedSymbols = nullptr;
  // Counts the declarations and children looked at, when set (the root's
  // counter is inherited by its children): the linearity tests read it.
  int64_t* Steps = nullptr;

  std::span<const Declaration> Declarations() const { return {declarations_, declaration_count_}; }
  void Declare(Symbol* symbol, int32_t visible_from);
  // How many names the scope declares and the units of their text; room for as many, made
  // before the first is declared, so that a scope as big as one an earlier run made (a
  // document's root) does not grow its table and text step by step again.
  std::pair<std::size_t, std::size_t> NameRoom() const {
    return {table_.empty() ? few_count_ : table_count_, text_size_};
  }
  void ReserveNames(std::pair<std::size_t, std::size_t> room);

  // The body of a type: its methods are visible by bare name in it.
  void SetTypeShape(Language::TypeShape* shape);

  // The walk up from this scope; asked of the root alone when only the root can hold the
  // name: no scope below the root declares it (nor shows a type's methods, when they
  // count). Names most often declared at the top, such as a called function's, find
  // nothing on the way.
  Symbol* Lookup(std::u16string_view name, int32_t offset, bool with_type_methods) const;
  // Innermost(offset)->Lookup's answer, without the descent for a name only the
  // root can hold.
  Symbol* LookupAt(std::u16string_view name, int32_t offset, bool with_type_methods);
  Symbol* LookupVariable(std::u16string_view name, int32_t offset) const;
  // This scope's own declarations of a name, latest first, whatever offset
  // they are visible from.
  std::vector<Symbol*> OwnDeclarations(std::u16string_view name) const;
  // The latest of them that passes `accept`, or null.
  Symbol* LatestOwnDeclaration(std::u16string_view name, bool (*accept)(const Symbol*)) const;
  std::vector<Symbol*> VisibleAt(int32_t offset, bool with_type_methods) const;
  Scope* Innermost(int32_t offset);
  const Scope* Innermost(int32_t offset) const {
    return const_cast<Scope*>(this)->Innermost(offset);
  }
  // The last answer of Innermost asked of a root, with the stretch of offsets that gets the
  // same answer while no scope joins the tree. Kept by one caller (an analysis' inference,
  // which looks up name after name in one block), never shared between threads.
  struct InnermostMemo {
    const Scope* Root = nullptr;
    uint64_t Changes = 0;
    int32_t First = 0;
    int32_t Last = -1;
    Scope* Answer = nullptr;
  };
  // Innermost(offset) of this root, answered from the memo when the offset is in its stretch.
  Scope* Innermost(int32_t offset, InnermostMemo& memo);
  // LookupAt, its innermost scope found through the memo.
  Symbol* LookupAt(std::u16string_view name, int32_t offset, bool with_type_methods,
                   InnermostMemo& memo);
  bool Holds(int32_t offset) const { return Start <= offset && offset <= Start + Length; }

 private:
  void Step() const {
    if (Steps) ++*Steps;
  }
  // A looked-up name as every scope on the way compares it: its head (the length and the
  // first, middle and last units, the whole of a name of up to three units) is worked out
  // once, so that a scope's names that differ are passed over by comparing a word, and its
  // hash is made once, by the first table asked.
  class Key {
   public:
    explicit Key(std::u16string_view text) : Text(text), Head(HeadOf(text)) {}
    const std::u16string_view Text;
    const uint64_t Head;
    uint64_t Hash() const {
      if (hash_ == 0) hash_ = Core::TextHash(Text);
      return hash_;
    }

   private:
    mutable uint64_t hash_ = 0;
  };
  static uint64_t HeadOf(std::u16string_view name) {
    if (name.empty()) return 0;
    const uint64_t size = name.size() < 0xFFFF ? name.size() : 0xFFFF;
    return uint64_t{name.front()} | uint64_t{name[name.size() / 2]} << 16 |
           uint64_t{name.back()} << 32 | size << 48;
  }
  // The latest own declaration of the name visible at the offset that passes
  // `accept`.
  template <typename Accept>
  Symbol* Own(const Key& key, int32_t offset, Accept accept) const;
  // Of the scopes in [first, last) that hold the offset, the one whose innermost scope is
  // shortest.
  static Scope* Nearest(Scope* const* first, Scope* const* last, int32_t offset);
  // Whether the walk up from any scope of the tree can only find the name at the root.
  bool OnlyAtRoot(const Key& key, bool with_type_methods) const {
    if (with_type_methods && (root_->typed_below_ || root_->type_shape_)) return false;
    return !HasBit(root_->below_, BelowBit(key));
  }
  // Lookup's walk up from this scope, every scope asked.
  Symbol* WalkUp(const Key& key, int32_t offset, bool with_type_methods) const;
  // The root's own answer and, past it, the derived names' resolver: where every walk ends.
  Symbol* AtRoot(const Key& key, int32_t offset) const;

  Language::TypeShape* type_shape_ = nullptr;
  // The scope with no parent this one stands in (itself for the root).
  Scope* root_;
  // Root only: how many scopes have joined the tree. A scope's place and extent are fixed
  // when it is made, so an answer of Innermost holds while this stays the same.
  uint64_t changes_ = 0;
  // Innermost's walk down, narrowing [first, last] to the offsets that take the same path.
  template <bool kNarrow>
  Scope* InnermostWithin(int32_t offset, int32_t& first, int32_t& last);
  // Root only: the names declared in the scopes below it, as bits of a hash,
  // and whether any scope below is a type's body. A clear bit says no scope
  // below declares the name; a set one may be another name's, so the walk
  // decides. The bits cover a few thousand names before most are set.
  static constexpr std::size_t kBelowWords = 128;
  ArenaList<uint64_t> below_;
  bool typed_below_ = false;
  static bool HasBit(const ArenaList<uint64_t>& bits, uint32_t bit) {
    return (bits[bit / 64] & (uint64_t{1} << (bit % 64))) != 0;
  }
  // From the key's head (the length and three units), so that a lookup pays a few steps
  // whatever the name's length; names alike in those share a bit, and a shared bit only
  // costs the walk.
  static uint32_t BelowBit(const Key& key) {
    static_assert(kBelowWords * 64 == uint32_t{1} << 13);
    return static_cast<uint32_t>(Core::SpreadBits(key.Head) >> (64 - 13));
  }

  // Most scopes (a function's, a loop's, a lambda's) declare a few names of a few units
  // each: their declarations and the names' text stand inline, and move to the arena only
  // past that room (doubling, the old room left to the arena), so a small scope's
  // declarations cost no allocation.
  static constexpr std::size_t kInlineDeclarations = 4;
  static constexpr std::size_t kInlineText = 32;
  Declaration* declarations_ = inline_declarations_;
  uint32_t declaration_count_ = 0;
  uint32_t declaration_room_ = kInlineDeclarations;
  Declaration inline_declarations_[kInlineDeclarations];
  void AddDeclaration(Declaration declaration) {
    if (declaration_count_ == declaration_room_) Grow(declaration_count_ + 1, text_size_);
    declarations_[declaration_count_++] = declaration;
  }
  // The text of every name this scope declares, the few list's and the table's.
  char16_t* text_ = inline_text_;
  uint32_t text_size_ = 0;
  uint32_t text_room_ = kInlineText;
  char16_t inline_text_[kInlineText];
  // Appends a name's text, answering where it starts.
  uint32_t AddText(std::u16string_view name);
  // Room for at least this many declarations and units of text.
  void Grow(std::size_t declarations, std::size_t text);
  // They keep the names in a short list, read without hashing, until it grows past kFewNames
  // and moves into the table below.
  static constexpr std::size_t kFewNames = 8;
  struct FewName {
    uint64_t Head;
    uint32_t Offset;
    uint32_t Size;
    int32_t Latest;
  };
  FewName few_[kFewNames];
  std::size_t few_count_ = 0;
  std::u16string_view FewText(const FewName& name) const {
    return std::u16string_view(text_ + name.Offset, name.Size);
  }
  // Whether the few list's or the table's name is the key's: the heads decide a short name.
  bool Names(const FewName& name, const Key& key) const {
    return name.Head == key.Head &&
           (key.Text.size() <= 3 || Syntax::UnitScan::SameName(FewText(name), key.Text));
  }
  FewName* FindFew(const Key& key) {
    for (std::size_t i = 0; i < few_count_; ++i) {
      if (Names(few_[i], key)) return &few_[i];
    }
    return nullptr;
  }
  // Past the few, the latest declaration of each name (earlier ones chain
  // through Previous): open addressing over the names' seeded hashes (a script
  // cannot choose names that collide), each entry keeping its hash and where
  // its text is, so that a probe compares a text only when the hashes agree.
  struct NameEntry {
    // 0 marks an empty entry: the text hash is never 0.
    uint64_t Hash = 0;
    FewName Name{0, 0, 0, -1};
  };
  ArenaList<NameEntry> table_;
  std::size_t table_count_ = 0;
  NameEntry* FindEntry(const Key& key);
  // Adds a name the table lacks, its text already in few_text_.
  void AddEntry(uint64_t hash, FewName name);
  // The index of the latest declaration of the name, or -1.
  int32_t LatestOf(const Key& key) const {
    if (table_.empty()) {
      const FewName* found = const_cast<Scope*>(this)->FindFew(key);
      return found ? found->Latest : -1;
    }
    const NameEntry* found = const_cast<Scope*>(this)->FindEntry(key);
    return found ? found->Name.Latest : -1;
  }
  // Children are added in source order while the walk goes forward; while that
  // holds, the child at an offset is found by halving.
  bool children_sorted_ = true;
  // Where the last halving ended (the first child starting past the offset):
  // look-ups come in runs at nearby offsets, so it is tried first. Atomic as
  // the editor's threads may look up at once; any value is only a guess.
  mutable std::atomic<uint32_t> last_upper_{0};
};

}  // namespace Wendril::Language::Analysis
