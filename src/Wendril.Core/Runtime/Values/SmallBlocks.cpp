#include "Wendril.Core/Runtime/Values/SmallBlocks.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include <sys/mman.h>

namespace Wendril::Core::SmallBlocks {

#ifdef WENDRIL_SMALL_BLOCKS_OFF

void Free(void* block) noexcept { ::operator delete(block); }
bool Pooling() noexcept { return false; }
std::size_t CarvedBytes() noexcept { return 0; }
std::size_t SharedBlocks(std::size_t /*size*/) noexcept { return 0; }

#else

namespace {

using Shelves::Block;
using Shelves::kClasses;
using Shelves::kGrain;
using Shelves::Shelf;

// Address space only: pages are taken from the system as blocks are first used. 4 GiB holds
// some 90 million short texts; past it the heap serves.
constexpr std::size_t kRegionBytes = std::size_t{1} << 32;
// A batch is what one lock of the shared store moves: 16 KiB of blocks of one class, so a
// thread takes the lock once per some hundreds of blocks.
constexpr std::size_t kBatchBytes = std::size_t{16} * 1024;
// Once a run has used this much of the range it is making objects by the million: the pages
// ahead are then taken from the system a stretch at a time, in one call, instead of one page
// fault per 4 KiB page as blocks are first written (the faults were half such a run's time).
// Small scripts never reach it, so start-up takes no page it doesn't use.
constexpr std::size_t kPopulateFrom = std::size_t{4} << 20;
constexpr std::size_t kPopulateBytes = std::size_t{1} << 20;

constexpr std::size_t ClassOf(std::size_t size) noexcept {
  return size == 0 ? 0 : (size - 1) / kGrain;
}
constexpr std::size_t BlockBytes(std::size_t cls) noexcept { return (cls + 1) * kGrain; }
constexpr std::uint32_t BatchCount(std::size_t cls) noexcept {
  return static_cast<std::uint32_t>(kBatchBytes / BlockBytes(cls));
}

struct Batch {
  Block* Head;
  std::uint32_t Count;
};

// Full batches that threads gave back, per class, for any thread to take.
struct SharedStore {
  std::mutex Lock;
  std::array<std::vector<Batch>, kClasses> Batches;
};

SharedStore& Store() noexcept {
  // Never destroyed: threads and static destructors still free blocks at process exit.
  static auto* store = new SharedStore();  // NOLINT(bugprone-unhandled-exception-at-new)
  return *store;
}

std::atomic<std::size_t> region_carved{0};
std::once_flag region_once;
// The size class of each batch cut from the range, for frees that come without a size. Written
// when the batch is cut, before any of its blocks is handed out, so a reader on any thread that
// holds one of its blocks sees it. Zero pages until used.
std::uint8_t batch_class[kRegionBytes / kBatchBytes];

static_assert(kClasses <= 256, "a batch's class is one byte");

using Shelves::region_base;
using Shelves::region_size;

void Reserve() noexcept {
  std::call_once(region_once, [] {
    void* memory = ::mmap(nullptr, kRegionBytes, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED) return;
    region_base.store(static_cast<char*>(memory), std::memory_order_relaxed);
    region_size.store(kRegionBytes, std::memory_order_release);
  });
}

// Writes the stretch of the range at `start` now, in one call. Advice only: a system without
// the call (before Linux 5.14) or short of memory leaves the pages to be faulted in as used.
void Populate(char* start) noexcept { ::madvise(start, kPopulateBytes, MADV_POPULATE_WRITE); }

// A new batch of the class cut from the range, or an empty one when the range is used up.
Batch Carve(std::size_t cls) noexcept {
  Reserve();
  const std::size_t size = region_size.load(std::memory_order_acquire);
  if (region_carved.load(std::memory_order_relaxed) >= size) return {nullptr, 0};
  const std::size_t at = region_carved.fetch_add(kBatchBytes, std::memory_order_relaxed);
  if (at + kBatchBytes > size) return {nullptr, 0};
  char* const start = region_base.load(std::memory_order_relaxed) + at;
  if (at >= kPopulateFrom && at % kPopulateBytes == 0) Populate(start);
  batch_class[at / kBatchBytes] = static_cast<std::uint8_t>(cls);
  const std::size_t bytes = BlockBytes(cls);
  const std::uint32_t count = BatchCount(cls);
  for (std::uint32_t i = 0; i + 1 < count; ++i) {
    reinterpret_cast<Block*>(start + i * bytes)->Next =
        reinterpret_cast<Block*>(start + (i + 1) * bytes);
  }
  reinterpret_cast<Block*>(start + (count - 1) * bytes)->Next = nullptr;
  return {reinterpret_cast<Block*>(start), count};
}

void Give(std::size_t cls, Batch batch) noexcept {
  if (!batch.Head) return;
  SharedStore& store = Store();
  std::lock_guard guard(store.Lock);
  try {
    store.Batches[cls].push_back(batch);
  } catch (...) {
    // No room to record it: the blocks stay unused rather than freeing range memory.
  }
}

Batch Take(std::size_t cls) noexcept {
  SharedStore& store = Store();
  std::lock_guard guard(store.Lock);
  std::vector<Batch>& batches = store.Batches[cls];
  if (batches.empty()) return {nullptr, 0};
  const Batch batch = batches.back();
  batches.pop_back();
  return batch;
}

void CloseShelves() noexcept {
  Shelves::ThreadShelves& here = Shelves::here;
  for (std::size_t cls = 0; cls < kClasses; ++cls) {
    Shelf& shelf = here.Shelves[cls];
    Give(cls, {shelf.Hot, BatchCount(cls) - shelf.Room});
    Give(cls, {shelf.Full, BatchCount(cls)});
    shelf = {};
  }
  here.Closed = true;
}

struct Leaver {
  Leaver() = default;
  Leaver(const Leaver&) = delete;
  Leaver& operator=(const Leaver&) = delete;
  ~Leaver() { CloseShelves(); }
};

void Enroll() noexcept {
  // Constructed on the thread's first slow path; its destructor runs when the thread ends.
  thread_local Leaver leaver;
  (void)&leaver;
  Shelves::here.Enrolled = true;
}

}  // namespace

namespace Shelves {

constinit thread_local ThreadShelves here __attribute__((tls_model("initial-exec"))) = {};
std::atomic<char*> region_base{nullptr};
std::atomic<std::size_t> region_size{0};

void* Refill(Shelf& shelf, std::size_t cls, std::size_t size) {
  if (here.Closed) return ::operator new(size);
  if (!here.Enrolled) Enroll();
  Batch batch{shelf.Full, BatchCount(cls)};
  shelf.Full = nullptr;
  if (!batch.Head) batch = Take(cls);
  if (!batch.Head) batch = Carve(cls);
  if (!batch.Head) return ::operator new(size);
  shelf.Hot = batch.Head->Next;
  shelf.Room = BatchCount(cls) - (batch.Count - 1);
  return batch.Head;
}

// A free that finds the hot batch full (or the thread's shelves closed, or not yet used).
void Spill(Shelf& shelf, std::size_t cls, Block* block) noexcept {
  if (here.Closed) {
    block->Next = nullptr;
    Give(cls, {block, 1});
    return;
  }
  if (!here.Enrolled) Enroll();
  if (shelf.Full) Give(cls, {shelf.Full, BatchCount(cls)});
  shelf.Full = shelf.Hot;
  block->Next = nullptr;
  shelf.Hot = block;
  shelf.Room = BatchCount(cls) - 1;
}

}  // namespace Shelves

void Free(void* block) noexcept {
  if (!Shelves::InRegion(block)) {
    ::operator delete(block);
    return;
  }
  const std::size_t at = static_cast<char*>(block) - region_base.load(std::memory_order_relaxed);
  Free(block, BlockBytes(batch_class[at / kBatchBytes]));
}

bool Pooling() noexcept { return true; }

std::size_t CarvedBytes() noexcept {
  const std::size_t carved = region_carved.load(std::memory_order_relaxed);
  const std::size_t size = region_size.load(std::memory_order_acquire);
  return carved < size ? carved : size;
}

std::size_t SharedBlocks(std::size_t size) noexcept {
  SharedStore& store = Store();
  std::lock_guard guard(store.Lock);
  std::size_t count = 0;
  for (const Batch& batch : store.Batches[ClassOf(size)]) count += batch.Count;
  return count;
}

#endif

}  // namespace Wendril::Core::SmallBlocks
