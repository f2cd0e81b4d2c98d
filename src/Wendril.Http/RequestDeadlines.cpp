/*
 * Runs request deadlines on a single watcher thread that sleeps until the earliest due time and
 * then cancels that request. Each entry is in two maps, by due time in order_ and by id in
 * waiting_, which change together under the lock. An entry leaves them when the watcher fires it
 * or when it is destroyed, whichever comes first.
 */
#include "Wendril.Http/RequestDeadlines.h"

#include "Wendril.Core/Runtime/Values/HeapObject.h"

namespace Wendril::Http {

RequestDeadlines::~RequestDeadlines() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  // Joined without the lock, because Watch needs it to see stopping_ and return.
  if (watcher_.joinable()) watcher_.join();
}

RequestDeadlines::Entry::Entry(RequestDeadlines& owner, const Core::CancellationToken& outer,
                               std::chrono::steady_clock::duration limit)
    : owner_(owner),
      source_(std::make_shared<Core::CancellationSource>(outer)),
      expired_(std::make_shared<bool>(false)) {
  auto due = std::chrono::steady_clock::now() + limit;
  bool earliest = false;
  {
    std::lock_guard guard(owner_.lock_);
    if (!owner_.watcher_.joinable()) {
      Core::HeapObject::ThreadStarting();
      owner_.watcher_ = std::thread([&owner] { owner.Watch(); });
    }
    id_ = owner_.next_id_++;
    earliest = owner_.order_.empty() || due < owner_.order_.begin()->first;
    owner_.order_.emplace(due, id_);
    owner_.waiting_.emplace(id_, std::make_pair(due, Waiting{source_, expired_}));
  }
  // A later due time needs no wake, as the watcher is up before it anyway.
  if (earliest) owner_.changed_.notify_all();
}

RequestDeadlines::Entry::~Entry() {
  std::lock_guard guard(owner_.lock_);
  auto found = owner_.waiting_.find(id_);
  if (found == owner_.waiting_.end()) return;
  auto [from, to] = owner_.order_.equal_range(found->second.first);
  for (auto at = from; at != to; ++at) {
    if (at->second == id_) {
      owner_.order_.erase(at);
      break;
    }
  }
  owner_.waiting_.erase(found);
}

bool RequestDeadlines::Entry::Expired() const {
  std::lock_guard guard(owner_.lock_);
  return *expired_;
}

void RequestDeadlines::Watch() {
  std::unique_lock guard(lock_);
  while (!stopping_) {
    if (order_.empty()) {
      changed_.wait(guard);
      continue;
    }
    auto due = order_.begin()->first;
    if (std::chrono::steady_clock::now() < due) {
      changed_.wait_until(guard, due);
      continue;
    }
    std::uint64_t id = order_.begin()->second;
    order_.erase(order_.begin());
    auto found = waiting_.find(id);
    if (found == waiting_.end()) continue;
    Waiting entry = std::move(found->second.second);
    waiting_.erase(found);
    *entry.Expired = true;
    // Cancel runs unlocked, so whatever it sets off may call Expired or destroy the entry without
    // deadlock; the moved copy keeps the source alive.
    guard.unlock();
    entry.Source->Cancel();
    guard.lock();
  }
}

}  // namespace Wendril::Http
