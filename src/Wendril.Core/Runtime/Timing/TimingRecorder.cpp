/*
 * Measures how long named pieces of work take, as totals per key and as a list of single events.
 * Enter opens a frame on the calling thread and links it to the one already open there; leaving it
 * works out the elapsed and own time and hands both to Add. Add updates the key's atomic counters
 * and then appends an event to the thread's list, or to the shared requests list for detached
 * work. Totals and Threads copy the results out. Frames hold plain pointers to the recorder and
 * its key, so the recorder must outlive them.
 */
#include "Wendril.Core/Runtime/Timing/TimingRecorder.h"

#include <algorithm>
#include <chrono>

namespace Wendril::Core {
namespace {

std::int64_t SteadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The key's index text: kind, name and detail, kept apart by a character no name holds.
std::u16string IndexOf(TimingKind kind, std::u16string_view name,
                       std::optional<std::u16string_view> detail) {
  std::u16string index(1, static_cast<char16_t>(u'0' + static_cast<int>(kind)));
  index += name;
  // The two separators also keep an empty detail apart from no detail at all.
  index += detail ? u'\x1' : u'\x2';
  if (detail) index += *detail;
  return index;
}

void RaiseMax(std::atomic<std::int64_t>& max, std::int64_t value) {
  std::int64_t seen = max.load(std::memory_order_relaxed);
  // A failed exchange loads the current maximum into seen, so the loop ends once this value is
  // stored or another thread has stored one at least as large.
  while (value > seen && !max.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
  }
}

}  // namespace

std::atomic<TimingRecorder*> TimingRecorder::current_{nullptr};

struct TimingRecorder::Frame::State {
  TimingRecorder* Recorder = nullptr;
  TimingKey* Key = nullptr;
  std::optional<std::u16string> Where;
  State* Parent = nullptr;
  std::int64_t Start = 0;
  // Time spent in frames directly inside this one, taken off its elapsed time to get its own time.
  std::int64_t Children = 0;
  // True when the thread had no other open frame with the same key on entry.
  bool Outermost = false;
  bool Left = false;
};

namespace {
// The thread's innermost open frame and the open frames per key.
thread_local TimingRecorder::Frame::State* current_frame = nullptr;
thread_local std::unordered_map<const TimingKey*, int> open_keys;

std::unordered_map<const TimingKey*, int>& OpenKeys() { return open_keys; }

// Recorders are told apart by a number never reused, not by their address, so a thread's
// cached event list never outlives the recorder it belongs to.
std::atomic<std::uint64_t> recorder_serials{0};
}  // namespace

std::u16string_view TimingKindName(TimingKind kind) {
  // The names are looked up by the enum's number, so their order must follow the order of
  // TimingKind.
  static constexpr std::u16string_view kNames[] = {u"phase",  u"script",  u"function", u"lambda",
                                                   u"method", u"command", u"element",  u"test",
                                                   u"file",   u"request"};
  return kNames[static_cast<std::size_t>(kind)];
}

TimingRecorder::TimingRecorder(std::uint64_t max_events)
    : TimingRecorder(std::nullopt, max_events) {}

TimingRecorder::TimingRecorder(std::optional<SystemTime> process_start, std::uint64_t max_events)
    : serial_(++recorder_serials),
      clock_(SteadyNow),
      origin_(SteadyNow()),
      max_events_(max_events),
      started_(std::chrono::system_clock::now()) {
  requests_.Name = u"requests";
  std::int64_t gap = 0;
  // A start further back than a day is not believed (the clock was set since, or it is wrong);
  // comparing first keeps the difference from overflowing.
  if (process_start &&
      *process_start<started_&& * process_start> started_ - std::chrono::hours(24)) {
    // A process that waited long before its first instruction is not our start-up's fault.
    constexpr std::int64_t kMaxGap = 60'000'000'000;
    // Sixty seconds, in nanoseconds, is the most that counts: a process started 2 seconds ago
    // gives a gap of 2 seconds, one started 5 minutes ago gives 60 seconds.
    gap = std::min<std::int64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(started_ - *process_start).count(),
        kMaxGap);
  }
  // Moving the origin back puts the process start at time 0, so the start-up event runs from 0 to
  // gap and later events follow it.
  origin_ -= gap;
  if (gap > 0) {
    Add(Key(TimingKind::Phase, u"start wendril"), std::nullopt, 0, gap, gap, true, false);
  }
  if (process_start) {
    started_ -= std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::nanoseconds(gap));
  }
}

std::int64_t TimingRecorder::Elapsed() const { return clock_() - origin_; }

TimingKey& TimingRecorder::Key(TimingKind kind, std::u16string_view name,
                               std::optional<std::u16string_view> detail) {
  if (name.empty()) name = u"?";
  std::u16string index = IndexOf(kind, name, detail);
  std::lock_guard guard(lock_);
  // Lookup and insertion happen under one lock, so two threads asking for the same key get the
  // same object. Its address is kept in the index, in frames and in events, so a key must not move
  // once it is made.
  auto found = key_index_.find(index);
  if (found != key_index_.end()) return *found->second;
  TimingKey& key = keys_.emplace_back();
  key.Name = std::u16string(name);
  if (detail) key.Detail = std::u16string(*detail);
  key.Kind = kind;
  key.Id = static_cast<std::int32_t>(keys_.size());
  key_index_.emplace(std::move(index), &key);
  return key;
}

TimingRecorder::Frame TimingRecorder::Enter(TimingKey& key,
                                            std::optional<std::u16string_view> where) {
  Frame frame;
  frame.state_ = new Frame::State();
  Frame::State& state = *frame.state_;
  state.Recorder = this;
  state.Key = &key;
  if (where) state.Where = std::u16string(*where);
  state.Parent = current_frame;
  // The depth is read before it is raised: the first open frame of a key sees 0 and is the
  // outermost, and a recursive call sees 1 or more.
  int& depth = OpenKeys()[&key];
  state.Outermost = depth == 0;
  ++depth;
  current_frame = &state;
  // The clock is read last, so the bookkeeping above isn't counted as part of the work.
  state.Start = clock_();
  return frame;
}

void TimingRecorder::Frame::Finish() noexcept {
  Leave();
  delete state_;
  state_ = nullptr;
}

TimingRecorder::Frame& TimingRecorder::Frame::operator=(Frame&& other) noexcept {
  if (this != &other) {
    // The frame held until now is ended and recorded before the other one's state is taken over.
    if (state_) Finish();
    state_ = std::exchange(other.state_, nullptr);
  }
  return *this;
}

namespace {

void LowerDepth(const TimingKey* key) {
  auto found = OpenKeys().find(key);
  if (found == OpenKeys().end()) return;
  if (--found->second <= 0) OpenKeys().erase(found);
}

}  // namespace

void TimingRecorder::Frame::Leave() {
  if (!state_ || state_->Left) return;
  State& state = *state_;
  TimingRecorder& recorder = *state.Recorder;
  // The end is read before any bookkeeping. Setting Left right after it makes a second call return
  // at once, so a frame is recorded at most once.
  const std::int64_t end = recorder.clock_();
  state.Left = true;
  LowerDepth(state.Key);
  if (current_frame != &state) {
    bool on_chain = false;
    for (State* at = current_frame; at; at = at->Parent) {
      if (at == &state) {
        on_chain = true;
        break;
      }
    }
    // Frames inside this one that were never left (an error passed them) end
    // with it, unrecorded.
    if (on_chain) {
      // Their depth has to be lowered too, or the next call with the same key would not count as
      // outermost. Their time isn't added to Children, so it stays in this frame's own time.
      for (State* at = current_frame; at != &state; at = at->Parent) {
        if (at->Left) continue;
        at->Left = true;
        LowerDepth(at->Key);
      }
      current_frame = &state;
    }
  }
  if (current_frame == &state) {
    // Parents that have already been left are skipped, so the next frame is linked to one that is
    // still open.
    current_frame = state.Parent;
    while (current_frame && current_frame->Left) current_frame = current_frame->Parent;
  }
  const std::int64_t elapsed = end - state.Start;
  if (state.Parent && !state.Parent->Left) state.Parent->Children += elapsed;
  // A frame of 10 ms with a 4 ms frame directly inside it has 6 ms of its own, and those 4 ms are
  // counted by the inner key.
  std::int64_t own = elapsed - state.Children;
  if (own < 1) own = 0;
  recorder.Add(*state.Key, std::move(state.Where), state.Start - recorder.origin_, elapsed, own,
               state.Outermost, false);
}

TimingRecorder::EventList& TimingRecorder::ListOfThread() {
  thread_local std::uint64_t owner = 0;
  thread_local EventList* list = nullptr;
  // Serials start at 1, so the initial owner of 0 matches no recorder and a thread's first event
  // makes a list. Afterwards the cached pointer is used without taking the lock; it stays valid
  // because adding to the end of a deque doesn't move its elements.
  if (owner != serial_ || !list) {
    std::lock_guard guard(lock_);
    list = &lists_.emplace_back();
    list->Id = static_cast<std::int32_t>(lists_.size());
    owner = serial_;
  }
  return *list;
}

void TimingRecorder::Add(TimingKey& key, std::optional<std::u16string> where, std::int64_t start,
                         std::int64_t elapsed, std::int64_t own, bool outermost, bool detached) {
  key.Calls.fetch_add(1, std::memory_order_relaxed);
  // A function that calls itself counts its outermost call once in the total.
  if (outermost) key.Total.fetch_add(elapsed, std::memory_order_relaxed);
  key.Self.fetch_add(own, std::memory_order_relaxed);
  RaiseMax(key.Max, elapsed);
  // The limit applies to single events only. With a limit of 2 the third event is counted as
  // dropped, but its call and times are already in the key's totals.
  if (events_.fetch_add(1, std::memory_order_relaxed) >= max_events_) {
    dropped_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  EventList& list = detached ? requests_ : ListOfThread();
  std::lock_guard guard(list.Lock);
  list.Events.push_back(TimingEvent{&key, std::move(where), start, elapsed, list.Id, outermost});
}

void TimingRecorder::Detached(TimingKind kind, std::u16string_view name,
                              std::optional<std::u16string_view> where, std::int64_t start) {
  // The start must be a reading of the same clock, not a value from Elapsed, since the origin is
  // taken off below. No frame is opened, so this time isn't taken off the own time of whatever the
  // thread has open.
  const std::int64_t end = clock_();
  TimingKey& key = Key(kind, name);
  std::optional<std::u16string> text;
  if (where) text = std::u16string(*where);
  Add(key, std::move(text), start - origin_, end - start, end - start, true, true);
}

std::vector<TimingTotal> TimingRecorder::Totals() const {
  std::vector<TimingTotal> totals;
  {
    std::lock_guard guard(lock_);
    for (const TimingKey& key : keys_) {
      const std::int64_t calls = key.Calls.load();
      // A key that was made but has no finished call yet is left out.
      if (calls <= 0) continue;
      totals.push_back(TimingTotal{key.Kind, key.Name, key.Detail, calls, key.Total.load(),
                                   key.Self.load(), key.Max.load()});
    }
  }
  std::stable_sort(totals.begin(), totals.end(), [](const TimingTotal& a, const TimingTotal& b) {
    // The longest total comes first and equal totals go by name; the stable sort keeps keys that
    // match in both in the order they were made.
    if (a.Total != b.Total) return a.Total > b.Total;
    return a.Name < b.Name;
  });
  return totals;
}

std::vector<TimingThread> TimingRecorder::Threads(bool sorted) const {
  std::vector<TimingThread> threads;
  auto copy = [&](EventList& list) {
    TimingThread thread;
    thread.Name = list.Name;
    thread.Id = list.Id;
    {
      // Add may be appending to this list on another thread, so the copy is made under the list's
      // own lock and sorted after it is released.
      std::lock_guard list_guard(list.Lock);
      thread.Events = list.Events;
    }
    if (sorted)
      std::stable_sort(thread.Events.begin(), thread.Events.end(),
                       [](const TimingEvent& a, const TimingEvent& b) {
                         // Events are stored when a frame ends, so inner ones come before the one
                         // around them. Sorting by start, with the longer first on a tie, puts the
                         // outer event before those inside it.
                         if (a.Start != b.Start) return a.Start < b.Start;
                         return a.Duration > b.Duration;
                       });
    threads.push_back(std::move(thread));
  };
  // The requests list exists once something was recorded detached.
  copy(const_cast<EventList&>(requests_));
  if (threads.back().Events.empty()) threads.pop_back();
  // This lock stops new lists from being added during the loop, and copy takes each list's lock
  // inside it. Code that holds a list's lock must therefore not ask for this one, or the two could
  // block each other.
  std::lock_guard guard(lock_);
  for (auto& list : const_cast<std::deque<EventList>&>(lists_)) copy(list);
  return threads;
}

}  // namespace Wendril::Core
