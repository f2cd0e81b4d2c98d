#include "Wendril.Core/Runtime/Timing/TimingRecorder.h"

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
  index += detail ? u'\x1' : u'\x2';
  if (detail) index += *detail;
  return index;
}

void RaiseMax(std::atomic<std::int64_t>& max, std::int64_t value) {
  std::int64_t seen = max.load(std::memory_order_relaxed);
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
  std::int64_t Children = 0;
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
  static constexpr std::u16string_view kNames[] = {u"phase",  u"script",  u"function", u"lambda",
                                                   u"method", u"command", u"element",  u"test",
                                                   u"file",   u"request"};
  return kNames[static_cast<std::size_t>(kind)];
}

TimingRecorder::TimingRecorder(std::uint64_t max_events)
    : serial_(++recorder_serials),
      clock_(SteadyNow),
      origin_(SteadyNow()),
      max_events_(max_events) {}

std::int64_t TimingRecorder::Elapsed() const { return clock_() - origin_; }

TimingKey& TimingRecorder::Key(TimingKind kind, std::u16string_view name,
                               std::optional<std::u16string_view> detail) {
  if (name.empty()) name = u"?";
  std::u16string index = IndexOf(kind, name, detail);
  std::lock_guard guard(lock_);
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
  frame.state_ = std::make_unique<Frame::State>();
  Frame::State& state = *frame.state_;
  state.Recorder = this;
  state.Key = &key;
  if (where) state.Where = std::u16string(*where);
  state.Parent = current_frame;
  int& depth = OpenKeys()[&key];
  state.Outermost = depth == 0;
  ++depth;
  current_frame = &state;
  state.Start = clock_();
  return frame;
}

TimingRecorder::Frame::Frame() = default;
TimingRecorder::Frame::Frame(Frame&& other) noexcept : state_(std::move(other.state_)) {}
TimingRecorder::Frame::~Frame() { Leave(); }

TimingRecorder::Frame& TimingRecorder::Frame::operator=(Frame&& other) noexcept {
  if (this != &other) {
    Leave();
    state_ = std::move(other.state_);
  }
  return *this;
}

void TimingRecorder::Frame::Leave() {
  if (!state_ || state_->Left) return;
  State& state = *state_;
  state.Left = true;
  TimingRecorder& recorder = *state.Recorder;
  std::int64_t elapsed = recorder.clock_() - state.Start;
  TimingKey& key = *state.Key;
  key.Calls.fetch_add(1, std::memory_order_relaxed);
  key.Self.fetch_add(elapsed - state.Children, std::memory_order_relaxed);
  if (state.Outermost) key.Total.fetch_add(elapsed, std::memory_order_relaxed);
  RaiseMax(key.Max, elapsed);
  if (state.Parent && !state.Parent->Left) state.Parent->Children += elapsed;
  // Ended out of order: the thread's current frame stays what it is.
  if (current_frame == &state) {
    current_frame = state.Parent;
    while (current_frame && current_frame->Left) current_frame = current_frame->Parent;
  }
  if (--OpenKeys()[&key] <= 0) OpenKeys().erase(&key);
  recorder.Record(TimingEvent{&key, std::move(state.Where), state.Start - recorder.origin_, elapsed,
                              0, state.Outermost});
}

TimingRecorder::EventList& TimingRecorder::ListOfThread() {
  thread_local std::uint64_t owner = 0;
  thread_local EventList* list = nullptr;
  if (owner != serial_ || !list) {
    std::lock_guard guard(lock_);
    list = &lists_.emplace_back();
    list->Id = static_cast<std::int32_t>(lists_.size());
    owner = serial_;
  }
  return *list;
}

void TimingRecorder::Record(TimingEvent event) {
  if (events_.fetch_add(1, std::memory_order_relaxed) >= max_events_) {
    dropped_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  EventList& list = ListOfThread();
  event.List = list.Id;
  std::lock_guard guard(list.Lock);
  list.Events.push_back(std::move(event));
}

std::vector<TimingTotal> TimingRecorder::Totals() const {
  std::lock_guard guard(lock_);
  std::vector<TimingTotal> totals;
  for (const TimingKey& key : keys_) {
    totals.push_back(TimingTotal{key.Kind, key.Name, key.Detail, key.Calls.load(), key.Total.load(),
                                 key.Self.load(), key.Max.load()});
  }
  return totals;
}

std::vector<std::vector<TimingEvent>> TimingRecorder::Threads() const {
  std::lock_guard guard(lock_);
  std::vector<std::vector<TimingEvent>> threads;
  for (auto& list : const_cast<std::deque<EventList>&>(lists_)) {
    std::lock_guard list_guard(list.Lock);
    threads.push_back(list.Events);
  }
  return threads;
}

}  // namespace Wendril::Core
