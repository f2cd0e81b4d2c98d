// The request deadline (http.timeout): one thread for a whole application cancels each
// request's token when its time runs out, so a script that waits (rather than works) is
// stopped too. A request registers for as long as it runs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "Wendril.Core/Cancellation.h"

namespace Wendril::Http {

class RequestDeadlines {
 public:
  RequestDeadlines() = default;
  ~RequestDeadlines();
  RequestDeadlines(const RequestDeadlines&) = delete;
  RequestDeadlines& operator=(const RequestDeadlines&) = delete;

  // One request's deadline: its token is cancelled with the outer one, or when the time is up.
  class Entry {
   public:
    Entry(RequestDeadlines& owner, const Core::CancellationToken& outer,
          std::chrono::steady_clock::duration limit);
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    Core::CancellationToken Token() const { return source_->Token(); }
    // Whether the deadline (not the client or the server) cancelled the request.
    bool Expired() const;

   private:
    RequestDeadlines& owner_;
    std::shared_ptr<Core::CancellationSource> source_;
    std::shared_ptr<bool> expired_;
    std::uint64_t id_ = 0;
  };

 private:
  struct Waiting {
    std::shared_ptr<Core::CancellationSource> Source;
    std::shared_ptr<bool> Expired;
  };
  void Watch();

  std::mutex lock_;
  std::condition_variable changed_;
  std::multimap<std::chrono::steady_clock::time_point, std::uint64_t> order_;
  std::map<std::uint64_t, std::pair<std::chrono::steady_clock::time_point, Waiting>> waiting_;
  std::uint64_t next_id_ = 1;
  bool stopping_ = false;
  std::thread watcher_;
};

}  // namespace Wendril::Http
