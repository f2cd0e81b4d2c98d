// The files and the clocks every library reads, installed once for the
// process: the disk and the system clocks unless the program's services
// table (or a test) installs others.
#pragma once

namespace Wendril::Core {

class IClock;
class IFileSystem;

struct HostServices {
  static const IFileSystem& Files() noexcept;
  static const IClock& Clock() noexcept;
  // Null puts the disk, or the system clocks, back. The objects must outlive
  // every reader; install before threads start.
  static void Install(const IFileSystem* files, const IClock* clock) noexcept;
};

}  // namespace Wendril::Core
