// Cancellation of long-running work: a source that someone cancels (the Ctrl+C
// watcher, a server stopping) and tokens that the work polls. A source may be
// linked to an outer token, so cancelling the outer one cancels it too.
#pragma once

#include <atomic>
#include <memory>

namespace Wendril::Core {

class CancellationToken {
 public:
  // A token that is never cancelled.
  CancellationToken() = default;

  bool IsCancelled() const;
  bool CanBeCancelled() const { return state_ != nullptr; }

 private:
  friend class CancellationSource;
  struct State {
    std::atomic<bool> Cancelled{false};
    std::shared_ptr<const State> Outer;
  };
  explicit CancellationToken(std::shared_ptr<const State> state) : state_(std::move(state)) {}

  std::shared_ptr<const State> state_;
};

class CancellationSource {
 public:
  CancellationSource();
  // Cancelled as well whenever `outer` is.
  explicit CancellationSource(const CancellationToken& outer);

  void Cancel();
  bool IsCancelled() const { return Token().IsCancelled(); }
  CancellationToken Token() const { return CancellationToken(state_); }

 private:
  std::shared_ptr<CancellationToken::State> state_;
};

}  // namespace Wendril::Core
