#include "Wendril.Core/Host/HostServices.h"

#include <atomic>

#include "Wendril.Core/Host/DiskFileSystem.h"
#include "Wendril.Core/Host/SystemClock.h"

namespace Wendril::Core {
namespace {

// Null stands for the defaults, so nothing here runs before main: the
// defaults are made on first use.
constinit std::atomic<const IFileSystem*> installed_files{nullptr};
constinit std::atomic<const IClock*> installed_clock{nullptr};

const IFileSystem& Disk() {
  static const DiskFileSystem disk;
  return disk;
}

const IClock& System() {
  static const SystemClock clock;
  return clock;
}

}  // namespace

const IFileSystem& HostServices::Files() noexcept {
  const IFileSystem* files = installed_files.load(std::memory_order_acquire);
  return files ? *files : Disk();
}

const IClock& HostServices::Clock() noexcept {
  const IClock* clock = installed_clock.load(std::memory_order_acquire);
  return clock ? *clock : System();
}

void HostServices::Install(const IFileSystem* files, const IClock* clock) noexcept {
  installed_files.store(files, std::memory_order_release);
  installed_clock.store(clock, std::memory_order_release);
}

}  // namespace Wendril::Core
