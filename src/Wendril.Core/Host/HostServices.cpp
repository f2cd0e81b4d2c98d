#include "Wendril.Core/Host/HostServices.h"

#include <atomic>

#include "Wendril.Core/Host/DiskFileSystem.h"
#include "Wendril.Core/Host/SystemClock.h"

namespace Wendril::Core {
namespace {

// Both defaults have no state, so constant-initialised objects serve: no
// start-up code runs for them.
constinit const DiskFileSystem kDisk;
constinit const SystemClock kSystemClock;
constinit std::atomic<const IFileSystem*> files{&kDisk};
constinit std::atomic<const IClock*> clock{&kSystemClock};

}  // namespace

const IFileSystem& HostServices::Files() noexcept { return *files.load(std::memory_order_acquire); }

const IClock& HostServices::Clock() noexcept { return *clock.load(std::memory_order_acquire); }

void HostServices::Install(const IFileSystem* files_in, const IClock* clock_in) noexcept {
  files.store(files_in ? files_in : &kDisk, std::memory_order_release);
  clock.store(clock_in ? clock_in : &kSystemClock, std::memory_order_release);
}

}  // namespace Wendril::Core
