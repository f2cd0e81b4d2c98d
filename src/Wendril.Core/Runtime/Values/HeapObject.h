// The base of every heap-held script value: an intrusive reference count and
// the object's kind. The count is atomic once a second thread may touch values
// (`ThreadStarting`); before that it is counted with plain operations. `Ref<T>` is the owning
// handle. Objects shared process-wide (the empty set, the texts "true" and "false") are immortal,
// so threads that share them never contend on their count. An object also knows whether more than
// one thread may reach it (`IsShared`): containers take their lock only from then on.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Values/ValueKind.h"

namespace Wendril::Core {

class IWObject;
class ICallable;
class ISemanticText;
class IConvertibleText;

class HeapObject {
 public:
  explicit HeapObject(ValueKind kind) noexcept : kind_(kind) {}
  HeapObject(const HeapObject&) = delete;
  HeapObject& operator=(const HeapObject&) = delete;
  virtual ~HeapObject() = default;

  ValueKind Kind() const noexcept { return kind_; }

  // Counted plainly, an immortal object is counted too: its count starts far from 1. The
  // atomic paths are out of line, so what callers inline is the flag test and the plain op.
  void AddRef() const noexcept {
    if (plain_counts_.load(std::memory_order_relaxed)) [[likely]] {
      ++refs_;
    } else {
      AddRefAtomic();
    }
  }
  void Release() const noexcept { ReleaseInline(); }
  // Release, inlined where the compiler would leave a call (a hot path's keep-alive).
  [[gnu::always_inline]] void ReleaseInline() const noexcept {
    if (plain_counts_.load(std::memory_order_relaxed)) [[likely]] {
      if (refs_ == 1) {
        Destroy(this);
      } else {
        --refs_;
      }
    } else {
      ReleaseAtomic();
    }
  }
  // The first reference to an object just built: no other thread can see it
  // yet, so a plain store counts it.
  void AdoptNew() const noexcept { ++refs_; }
  // Kept alive for the whole process; counting stops once threads start, and before that its
  // count is kept far above what its holders could bring down to 1 (so it is also never
  // changed in place as an object one holder alone holds). Any thread may reach it.
  void MakeImmortal() noexcept {
    if (!immortal_) {
      std::atomic_ref<std::uint32_t>(refs_).fetch_add(kImmortalCount, std::memory_order_relaxed);
    }
    immortal_ = true;
    SetShared();
  }
  std::uint32_t RefCount() const noexcept {
    return std::atomic_ref<std::uint32_t>(refs_).load(std::memory_order_relaxed);
  }

  // Counts are plain read-modify-writes from here on, for a program whose only thread touching
  // values is the one running. Called by the program's own main before any thread starts; a
  // process that never calls it (a test, a library user) counts atomically throughout.
  static void CountPlainly() noexcept {
    if (!threads_started_.load(std::memory_order_relaxed)) {
      plain_counts_.store(true, std::memory_order_relaxed);
    }
  }
  // Called before starting a thread that may touch values (a spawned function, a server's
  // workers, a watcher's callbacks): counts are atomic from then on, for good. The thread's start
  // orders this store before anything the new thread does, and the starting thread sees its own
  // store, so no two threads ever count the same object plainly at once.
  static void ThreadStarting() noexcept {
    threads_started_.store(true, std::memory_order_relaxed);
    plain_counts_.store(false, std::memory_order_relaxed);
  }

  // Whether another thread may reach this object. Set once, before the object is handed to
  // another thread, and never cleared; until then only the thread that made the object can
  // reach it, so containers skip their lock. `Values::MarkShared` sets it with everything the
  // object holds.
  bool IsShared() const noexcept { return shared_.load(std::memory_order_relaxed); }
  // Marks this object alone; what it holds is `Values::MarkShared`'s business.
  void SetShared() noexcept { shared_.store(true, std::memory_order_relaxed); }
  // Adds the heap objects of the values this object holds that are not shared yet, so marking
  // reaches everything reachable without recursing. Called only while the object is unshared
  // (so nothing else can change it); objects that hold values override it.
  virtual void ListUnshared(std::vector<HeapObject*>& /*out*/) const {}

  // The native type registry's number for the object's type, so that operators find the type
  // without a lookup by name; 0 until the registry gave it one. Every thread that sets it sets
  // the same number.
  std::uint8_t NativeTag() const noexcept { return native_tag_.load(std::memory_order_relaxed); }
  void SetNativeTag(std::uint8_t tag) const noexcept {
    native_tag_.store(tag, std::memory_order_relaxed);
  }

  // What the cycle collector walks (CycleCollector.h): the objects this one holds a counted
  // reference to that may hold others in turn (`MayHoldValues`), one entry per reference.
  // Listing fewer only keeps more alive; listing one it does not count would free a live
  // object. Returns how many values it looked at, or `most` + 1, listing nothing, when it
  // holds more than `most`. Called only while no other thread can change the object.
  virtual std::size_t ListHeld(std::vector<HeapObject*>& /*out*/, std::size_t /*most*/) const {
    return 0;
  }
  // Drops the values the object holds, cutting a cycle of objects that nothing else reaches.
  virtual void DropHeld() {}

  // The interfaces an object offers; overridden by the objects that have them,
  // so callers never need a dynamic_cast.
  virtual IWObject* AsWObject() noexcept { return nullptr; }
  virtual ICallable* AsCallable() noexcept { return nullptr; }
  virtual ISemanticText* AsSemanticText() noexcept { return nullptr; }
  virtual IConvertibleText* AsConvertibleText() noexcept { return nullptr; }

  // The object's own text form, equality and hash, used where no rule of the
  // value operations applies. Identity by default.
  virtual std::u16string OwnText() const { return std::u16string(ClassName()); }
  virtual bool OwnEquals(const HeapObject& other) const { return this == &other; }
  virtual std::size_t OwnHash() const { return std::hash<const void*>()(this); }
  // The short class name that `TypeOf` gives for a host object of no known kind.
  virtual std::u16string_view ClassName() const { return u"object"; }

 private:
  // Deletes an object whose count reached zero; deeply nested frees are
  // queued rather than recursed (see Freeing.h).
  static void Destroy(const HeapObject* object) noexcept;
  // The counts once threads start (immortal objects are not counted then).
  [[gnu::cold, gnu::noinline]] void AddRefAtomic() const noexcept;
  [[gnu::cold, gnu::noinline]] void ReleaseAtomic() const noexcept;

  // Read and written through std::atomic_ref once threads start, plainly before.
  alignas(std::atomic_ref<std::uint32_t>::required_alignment) mutable std::uint32_t refs_ = 0;
  ValueKind kind_;
  bool immortal_ = false;
  // Relaxed is enough: the flag is set before the hand-off (a thread start, a lock release)
  // that lets another thread reach the object, and that hand-off orders it.
  std::atomic<bool> shared_{false};
  mutable std::atomic<std::uint8_t> native_tag_{0};

  static constexpr std::uint32_t kImmortalCount = std::uint32_t{1} << 30;
  // Process-wide, read on every count: whether counts are plain, and whether a thread that may
  // touch values was ever started (after which they never are again).
  static inline std::atomic<bool> plain_counts_{false};
  static inline std::atomic<bool> threads_started_{false};
};

// Owning handle to a heap object (or null).
template <class T>
class Ref {
 public:
  Ref() noexcept = default;
  Ref(std::nullptr_t) noexcept {}
  explicit Ref(T* p) noexcept : p_(p) {
    if (p_) p_->AddRef();
  }
  Ref(const Ref& o) noexcept : Ref(o.p_) {}
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U>
  Ref(const Ref<U>& o) noexcept : Ref(static_cast<T*>(o.Get())) {}
  template <class U>
  Ref(Ref<U>&& o) noexcept : p_(static_cast<T*>(o.Detach())) {}
  ~Ref() {
    if (p_) p_->Release();
  }
  Ref& operator=(Ref o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }

  T* Get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  T& operator*() const noexcept { return *p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  // Gives up ownership without releasing.
  T* Detach() noexcept { return std::exchange(p_, nullptr); }
  // Takes over a pointer whose count was already raised.
  static Ref Adopt(T* p) noexcept {
    Ref r;
    r.p_ = p;
    return r;
  }

 private:
  T* p_ = nullptr;
};

template <class T, class... Args>
Ref<T> MakeRef(Args&&... args) {
  T* object = new T(std::forward<Args>(args)...);
  object->AdoptNew();
  return Ref<T>::Adopt(object);
}

}  // namespace Wendril::Core
