// The `--timings` recorder: per timed thing (kind, name, detail) its calls,
// total, own and longest time, and per thread the single runs for trace
// reports. No recorder exists unless the option is given: callers read
// `Current()` and skip all timing work on null, one branch per site.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Wendril::Core {

enum class TimingKind : std::uint8_t {
  Phase,
  Script,
  Function,
  Lambda,
  Method,
  Command,
  Element,
  Test,
  File,
  Request
};

std::u16string_view TimingKindName(TimingKind kind);

struct TimingKey {
  std::u16string Name;
  std::optional<std::u16string> Detail;
  TimingKind Kind = TimingKind::Phase;
  std::int32_t Id = 0;
  std::atomic<std::int64_t> Calls{0};
  // Nanoseconds: outermost runs only, own time of all runs, the longest run.
  std::atomic<std::int64_t> Total{0};
  std::atomic<std::int64_t> Self{0};
  std::atomic<std::int64_t> Max{0};
};

struct TimingEvent {
  const TimingKey* Key = nullptr;
  std::optional<std::u16string> Where;
  // Nanoseconds since the recorder's origin.
  std::int64_t Start = 0;
  std::int64_t Duration = 0;
  std::int32_t List = 0;
  bool Outermost = false;
};

struct TimingTotal {
  TimingKind Kind = TimingKind::Phase;
  std::u16string Name;
  std::optional<std::u16string> Where;
  std::int64_t Count = 0;
  std::int64_t Total = 0;
  std::int64_t Self = 0;
  std::int64_t Max = 0;
  std::int64_t Average() const { return Count ? Total / Count : 0; }
  bool operator==(const TimingTotal&) const = default;
};

// One thread's events (or the detached requests', id 0), in the order the
// report reads them.
struct TimingThread {
  std::optional<std::u16string> Name;
  std::vector<TimingEvent> Events;
  std::int32_t Id = 0;
};

class TimingRecorder {
 public:
  using SystemTime = std::chrono::system_clock::time_point;

  explicit TimingRecorder(std::uint64_t max_events = 1'000'000);
  // With the process's start time, the time before the recorder counts as
  // the phase "start wendril" (at most a minute of it).
  TimingRecorder(std::optional<SystemTime> process_start, std::uint64_t max_events);

  // The process's recorder, or null when timings are off.
  static TimingRecorder* Current() { return current_.load(std::memory_order_acquire); }
  static void SetCurrent(TimingRecorder* recorder) {
    current_.store(recorder, std::memory_order_release);
  }

  // Made on first use; keys live as long as the recorder.
  TimingKey& Key(TimingKind kind, std::u16string_view name,
                 std::optional<std::u16string_view> detail = std::nullopt);

  // One open measurement, ended by `Leave` or its destructor, whichever comes first. An empty
  // frame (timings off) costs one test where it ends, so every call path can hold one.
  class Frame {
   public:
    struct State;
    Frame() noexcept = default;
    Frame(Frame&& other) noexcept : state_(std::exchange(other.state_, nullptr)) {}
    Frame& operator=(Frame&& other) noexcept;
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    ~Frame() {
      if (state_) Finish();
    }
    void Leave();

   private:
    friend class TimingRecorder;
    // Leaves and frees the state.
    void Finish() noexcept;
    State* state_ = nullptr;
  };

  Frame Enter(TimingKey& key, std::optional<std::u16string_view> where = std::nullopt);

  // One run of work that overlaps on a thread (a served request), from
  // `start` (the recorder's clock) to now; kept in the list "requests".
  void Detached(TimingKind kind, std::u16string_view name, std::optional<std::u16string_view> where,
                std::int64_t start);
  // The clock the recorder reads, for a `Detached` start.
  std::int64_t Now() const { return clock_(); }

  // The keys that ran, longest total first, then by name.
  std::vector<TimingTotal> Totals() const;
  // Every event list by id (the requests list first), each sorted by start,
  // an outer call before the calls it made.
  std::vector<TimingThread> Threads(bool sorted = true) const;
  std::uint64_t EventCount() const { return events_.load(); }
  std::uint64_t Dropped() const { return dropped_.load(); }
  std::uint64_t MaxEvents() const { return max_events_; }
  // A number no other recorder of the process has, for caches of keys.
  std::uint64_t Serial() const { return serial_; }
  // The moment the origin stands for.
  SystemTime Started() const { return started_; }
  // Nanoseconds since the origin; tests give their own clock.
  std::int64_t Elapsed() const;
  // Tests give their own clock; the origin moves to its present reading.
  void SetClock(std::int64_t (*clock)()) {
    clock_ = clock;
    origin_ = clock();
  }

 private:
  struct EventList {
    std::mutex Lock;
    std::int32_t Id = 0;
    std::optional<std::u16string> Name;
    std::vector<TimingEvent> Events;
  };
  EventList& ListOfThread();
  void Add(TimingKey& key, std::optional<std::u16string> where, std::int64_t start,
           std::int64_t elapsed, std::int64_t own, bool outermost, bool detached);

  static std::atomic<TimingRecorder*> current_;
  std::uint64_t serial_;
  std::int64_t (*clock_)();
  std::int64_t origin_;
  std::uint64_t max_events_;
  mutable std::mutex lock_;
  std::deque<TimingKey> keys_;
  std::unordered_map<std::u16string, TimingKey*> key_index_;
  std::deque<EventList> lists_;
  EventList requests_;
  SystemTime started_;
  std::atomic<std::uint64_t> events_{0};
  std::atomic<std::uint64_t> dropped_{0};
};

}  // namespace Wendril::Core
