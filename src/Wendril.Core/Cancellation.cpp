#include "Wendril.Core/Cancellation.h"

namespace Wendril::Core {

bool CancellationToken::IsCancelled() const {
  // Links form a short chain (a command's source on the process's token), so a
  // walk per poll is cheap.
  for (const State* state = state_.get(); state != nullptr; state = state->Outer.get()) {
    if (state->Cancelled.load(std::memory_order_acquire)) return true;
  }
  return false;
}

CancellationSource::CancellationSource() : state_(std::make_shared<CancellationToken::State>()) {}

CancellationSource::CancellationSource(const CancellationToken& outer) : CancellationSource() {
  state_->Outer = outer.state_;
}

void CancellationSource::Cancel() { state_->Cancelled.store(true, std::memory_order_release); }

}  // namespace Wendril::Core
