#include "Wendril.Core/Runtime/Values/NativeHooks.h"

#include <atomic>

namespace Wendril::Core {

namespace {

const NativeHooks kEmpty{};
// Written once at start-up, read by every thread afterwards.
std::atomic<const NativeHooks*> installed{&kEmpty};

}  // namespace

const NativeHooks& NativeHooks::Get() noexcept {
  return *installed.load(std::memory_order_acquire);
}

void NativeHooks::Install(const NativeHooks* hooks) noexcept {
  installed.store(hooks ? hooks : &kEmpty, std::memory_order_release);
}

}  // namespace Wendril::Core
