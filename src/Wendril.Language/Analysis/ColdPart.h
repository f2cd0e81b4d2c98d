#pragma once

#include <cstdint>
#include <memory_resource>
#include <new>

namespace Wendril::Language {

// The rarely set members of an analysis object, made on first write: most objects never set
// them, so they cost one pointer until one does; the owner reads its own defaults while the
// part is unmade. Assigning copies the part (objects are copied into another arena whole); a
// shared part stays shared.
template <typename T>
class ColdPart {
 public:
  ColdPart() = default;
  ColdPart(const ColdPart&) = delete;
  ColdPart& operator=(const ColdPart& other) {
    if (this == &other) return *this;
    Reset();
    if (other.part_ & kShared) {
      part_ = other.part_;
    } else if (const T* part = other.Get()) {
      part_ = reinterpret_cast<std::uintptr_t>(new T(*part));
    }
    return *this;
  }
  ~ColdPart() { Reset(); }

  const T* Get() const { return reinterpret_cast<const T*>(part_ & ~kMarks); }
  T& Edit() {
    if (part_ & kShared) Unshare(nullptr);
    if (!part_) part_ = reinterpret_cast<std::uintptr_t>(new T());
    return *Part();
  }
  // The same, a part made now taking its place from `memory` (an arena that outlives the
  // owner, whose objects each run makes anew) instead of the heap.
  T& Edit(std::pmr::memory_resource& memory) {
    if (part_ & kShared) Unshare(&memory);
    if (!part_) {
      void* place = memory.allocate(sizeof(T), alignof(T));
      part_ = reinterpret_cast<std::uintptr_t>(::new (place) T()) | kInMemory;
    }
    return *Part();
  }
  // Reads `part`, which outlives the owner (a constant many owners read alike), until the
  // first edit copies it: the owner then makes, copies and frees nothing for it.
  void Share(const T& part) {
    Reset();
    part_ = reinterpret_cast<std::uintptr_t>(&part) | kShared;
  }
  bool Made() const { return part_ != 0; }

 private:
  // Marks a part in given memory, which is destroyed but not freed, and a shared part, which
  // is neither: parts are at least pointer-aligned, so the low bits are free.
  static constexpr std::uintptr_t kInMemory = 1;
  static constexpr std::uintptr_t kShared = 2;
  static constexpr std::uintptr_t kMarks = kInMemory | kShared;
  static_assert(alignof(T) >= 4);

  T* Part() { return reinterpret_cast<T*>(part_ & ~kMarks); }
  // Makes a shared part the owner's own copy, in `memory` when given.
  void Unshare(std::pmr::memory_resource* memory) {
    const T& shared = *Get();
    if (memory) {
      void* place = memory->allocate(sizeof(T), alignof(T));
      part_ = reinterpret_cast<std::uintptr_t>(::new (place) T(shared)) | kInMemory;
    } else {
      part_ = reinterpret_cast<std::uintptr_t>(new T(shared));
    }
  }
  void Reset() {
    if (!part_) return;
    if (part_ & kShared) {
      // Someone else's.
    } else if (part_ & kInMemory) {
      Part()->~T();
    } else {
      delete Part();
    }
    part_ = 0;
  }

  std::uintptr_t part_ = 0;
};

}  // namespace Wendril::Language
