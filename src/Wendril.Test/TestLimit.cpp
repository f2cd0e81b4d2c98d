#include "Wendril.Test/TestLimit.h"

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "Wendril.Core/Runtime/Values/HeapObject.h"

namespace Wendril::Testing {
namespace {

using Entry = TestLimit::Entry;

// The process's one watchdog: the limits in deadline order, and a thread that sleeps until the
// nearest one. It is made on first use and lives as long as the process.
class Watchdog {
 public:
  static Watchdog& Instance() {
    static Watchdog* watchdog = new Watchdog();
    return *watchdog;
  }

  void Add(const std::shared_ptr<Entry>& entry) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (!started_) {
        started_ = true;
        Core::HeapObject::ThreadStarting();
        std::thread([this] { Run(); }).detach();
      }
      entries_.insert(entry);
    }
    wake_.notify_all();
  }

  void Remove(const std::shared_ptr<Entry>& entry) {
    std::lock_guard<std::mutex> guard(lock_);
    entries_.erase(entry);
  }

  bool Fired(const Entry& entry) {
    std::lock_guard<std::mutex> guard(lock_);
    return entry.Fired;
  }

 private:
  struct Earlier {
    bool operator()(const std::shared_ptr<Entry>& a, const std::shared_ptr<Entry>& b) const {
      if (a->Deadline != b->Deadline) return a->Deadline < b->Deadline;
      return a.get() < b.get();
    }
  };

  void Run() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
      if (entries_.empty()) {
        wake_.wait(guard);
        continue;
      }
      const auto next = (*entries_.begin())->Deadline;
      if (std::chrono::steady_clock::now() < next) {
        wake_.wait_until(guard, next);
        continue;
      }
      std::shared_ptr<Entry> due = *entries_.begin();
      entries_.erase(entries_.begin());
      due->Fired = true;
      due->Source.Cancel();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::set<std::shared_ptr<Entry>, Earlier> entries_;
  bool started_ = false;
};

}  // namespace

TestLimit::TestLimit(const Core::CancellationToken& run, double seconds) : source_(run) {
  if (!(seconds > 0)) return;
  // A limit past a day is no limit a test run meets; capping it keeps the deadline finite.
  const double capped = seconds < 86400.0 ? seconds : 86400.0;
  entry_ = std::make_shared<Entry>(
      Entry{std::chrono::steady_clock::now() +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(capped)),
            source_, false});
  Watchdog::Instance().Add(entry_);
}

TestLimit::~TestLimit() { Release(); }

bool TestLimit::Fired() const { return entry_ && Watchdog::Instance().Fired(*entry_); }

void TestLimit::Release() {
  if (entry_) Watchdog::Instance().Remove(entry_);
}

}  // namespace Wendril::Testing
