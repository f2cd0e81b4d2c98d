/*
 * Holds the process-wide pointer to the rules table, which starts at an empty table and returns to
 * it on null, so Get can always dereference it.
 */
#include "Wendril.Core/Runtime/Types/NativeRules.h"

#include <atomic>

namespace Wendril::Core {

namespace {
const NativeRules kEmpty{};
std::atomic<const NativeRules*> installed{&kEmpty};
}  // namespace

const NativeRules& NativeRules::Get() noexcept {
  return *installed.load(std::memory_order_acquire);
}

void NativeRules::Install(const NativeRules* rules) noexcept {
  installed.store(rules ? rules : &kEmpty, std::memory_order_release);
}

}  // namespace Wendril::Core
