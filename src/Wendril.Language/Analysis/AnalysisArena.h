// The memory of one analysis: every shape, symbol, field and scope a run makes
// lives here and points at the others with plain pointers, so the cyclic
// graphs they form (a type's method whose result is the type) free all at
// once with the DocumentAnalysis that owns the arena. Used by one thread.
#pragma once

#include <cstddef>
#include <memory>
#include <memory_resource>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace Wendril::Language {

class AnalysisArena {
 public:
  AnalysisArena() = default;
  AnalysisArena(const AnalysisArena&) = delete;
  AnalysisArena& operator=(const AnalysisArena&) = delete;
  ~AnalysisArena();

  // A new object that lives as long as the arena; its destructor runs when the
  // arena goes (objects are destroyed newest first).
  template <typename T, typename... Args>
  T* New(Args&&... args) {
    void* place = memory_.allocate(sizeof(T), alignof(T));
    T* object = ::new (place) T(std::forward<Args>(args)...);
    if constexpr (!std::is_trivially_destructible_v<T>) {
      AddDestructor(object, [](void* p) { static_cast<T*>(p)->~T(); });
    }
    ++count_;
    return object;
  }

  // The arena's memory, for containers that live as long as it (a scope's
  // declarations): what they take is given back all at once.
  std::pmr::memory_resource* Memory() { return &memory_; }

  // Objects made so far (for the tests that show a walk stays linear).
  std::size_t Count() const { return count_; }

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

  std::pmr::monotonic_buffer_resource memory_;
  DestructorBlock* newest_ = nullptr;
  std::vector<std::shared_ptr<const void>> kept_;
  std::size_t count_ = 0;
};

}  // namespace Wendril::Language
