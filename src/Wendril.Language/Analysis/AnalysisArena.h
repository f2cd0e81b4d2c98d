// The memory of one analysis: every shape, symbol, field and scope a run makes
// lives here and points at the others with plain pointers, so the cyclic
// graphs they form (a type's method whose result is the type) free all at
// once with the DocumentAnalysis that owns the arena. Used by one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace Wendril::Language {

// The blocks arenas are cut from, kept across analyses up to a bound: an arena given back
// leaves its blocks here for the next analysis, whose first touches then find them resident
// instead of faulting fresh pages in, and nothing is unmapped at its drop. Locked: analyses run
// on threads of their own and are dropped wherever their last holder lets go.
class ArenaBlockPool {
 public:
  // 64 KiB: a small document's whole analysis fits in one or two, and well below the size
  // at which malloc maps a block of its own.
  static constexpr std::size_t kBlockSize = 65536;

  // Keeps at most `kept` blocks once given back; more are freed.
  explicit ArenaBlockPool(std::size_t kept) : kept_limit_(kept) {}
  ArenaBlockPool(const ArenaBlockPool&) = delete;
  ArenaBlockPool& operator=(const ArenaBlockPool&) = delete;
  ~ArenaBlockPool();

  // The pool every analysis uses: 256 blocks (16 MiB), what about three analyses of a
  // 5,000-line script take, so an editor holds no more than that once its documents are closed.
  static ArenaBlockPool& Shared();

  void* Take();
  void Give(void* block);
  std::size_t Kept() const;

 private:
  struct FreeBlock {
    FreeBlock* Next;
  };
  mutable std::mutex lock_;
  FreeBlock* free_ = nullptr;
  std::size_t kept_ = 0;
  const std::size_t kept_limit_;
};

// Bump allocation in the pool's blocks; what is larger than a quarter block gets memory of its
// own, freed when given back (a grown list's old items) or with the arena.
class ArenaMemory final : public std::pmr::memory_resource {
 public:
  explicit ArenaMemory(ArenaBlockPool& pool) : pool_(pool) {}
  ArenaMemory(const ArenaMemory&) = delete;
  ArenaMemory& operator=(const ArenaMemory&) = delete;
  ~ArenaMemory() override;

  // In line: every object of an analysis is placed here.
  void* Allocate(std::size_t bytes, std::size_t alignment) {
    const std::uintptr_t at = (next_ + alignment - 1) & ~(alignment - 1);
    // An arena that has no block yet has end 0, which no request of a byte or more fits.
    if (at + bytes <= end_) {
      next_ = at + bytes;
      return reinterpret_cast<void*>(at);
    }
    return AllocateSlow(bytes, alignment);
  }
  // Blocks taken from the pool so far.
  std::size_t Blocks() const { return blocks_; }

 private:
  static constexpr std::size_t kLarge = ArenaBlockPool::kBlockSize / 4;
  struct BlockHeader {
    BlockHeader* Older;
  };
  struct LargeHeader {
    LargeHeader* Previous;
    LargeHeader* Next;
    std::size_t Offset;
  };
  void* AllocateSlow(std::size_t bytes, std::size_t alignment);
  void* AllocateLarge(std::size_t bytes, std::size_t alignment);
  // A large piece is given memory of its own even when it would fit the block's rest:
  // do_deallocate tells the two kinds apart by size alone.
  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
    if (bytes > kLarge || alignment > kLarge) return AllocateLarge(bytes, alignment);
    return Allocate(bytes == 0 ? 1 : bytes, alignment);
  }
  void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override;
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }

  ArenaBlockPool& pool_;
  std::uintptr_t next_ = 0;
  std::uintptr_t end_ = 0;
  BlockHeader* newest_block_ = nullptr;
  LargeHeader* large_ = nullptr;
  std::size_t blocks_ = 0;
};

class AnalysisArena {
 public:
  explicit AnalysisArena(ArenaBlockPool& pool = ArenaBlockPool::Shared()) : memory_(pool) {}
  AnalysisArena(const AnalysisArena&) = delete;
  AnalysisArena& operator=(const AnalysisArena&) = delete;
  ~AnalysisArena();

  // A new object that lives as long as the arena; its destructor runs when the
  // arena goes (objects are destroyed newest first).
  // An object whose constructor takes an arena first (to keep its texts in it) is given this one.
  template <typename T, typename... Args>
  T* New(Args&&... args) {
    void* place = memory_.Allocate(sizeof(T), alignof(T));
    T* object;
    if constexpr (std::is_constructible_v<T, Args&&...>) {
      object = ::new (place) T(std::forward<Args>(args)...);
    } else {
      object = ::new (place) T(*this, std::forward<Args>(args)...);
    }
    if constexpr (!std::is_trivially_destructible_v<T>) {
      AddDestructor(object, [](void* p) { static_cast<T*>(p)->~T(); });
    }
    ++count_;
    return object;
  }

  // Raw memory that lives as long as the arena: the characters of a text kept here.
  void* Allocate(std::size_t bytes, std::size_t alignment) {
    return memory_.Allocate(bytes, alignment);
  }

  // The arena's memory, for containers that live as long as it (a scope's
  // declarations): what they take is given back all at once.
  std::pmr::memory_resource* Memory() { return &memory_; }

  // Objects made so far (for the tests that show a walk stays linear).
  std::size_t Count() const { return count_; }
  // Pool blocks the arena holds (for the tests of the pool).
  std::size_t Blocks() const { return memory_.Blocks(); }

  // Keeps something alive as long as this arena: the analysis of the run
  // before (whose shapes this run took over), or of an imported file.
  void Keep(std::shared_ptr<const void> other);

 private:
  struct Destructor {
    void* Object;
    void (*Run)(void*);
  };
  // The destructors to run, in blocks of the arena's own memory: a list that
  // never moves or grows in one piece, however many objects there are.
  struct DestructorBlock {
    static constexpr std::size_t kSize = 255;
    DestructorBlock* Older = nullptr;
    std::size_t Count = 0;
    Destructor Items[kSize];
  };
  // In line while the newest block has room: nearly every object with a destructor.
  void AddDestructor(void* object, void (*run)(void*)) {
    if (!newest_ || newest_->Count == DestructorBlock::kSize) AddDestructorBlock();
    newest_->Items[newest_->Count++] = {object, run};
  }
  void AddDestructorBlock();

  ArenaMemory memory_;
  DestructorBlock* newest_ = nullptr;
  std::vector<std::shared_ptr<const void>> kept_;
  std::size_t count_ = 0;
};

}  // namespace Wendril::Language
