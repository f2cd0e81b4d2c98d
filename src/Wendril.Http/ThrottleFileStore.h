// Throttle counts kept in files, so every server process that uses the same folder counts
// together: one small file per key (named by the key's SHA-256), changed under an exclusive
// file lock. A count whose window has ended starts again.
#pragma once

#include <string>

namespace Wendril::Http {

class ThrottleFileStore {
 public:
  explicit ThrottleFileStore(std::u16string folder);

  struct Hit {
    long long Count = 0;
    // When the window ends, in seconds since the epoch.
    double Expiry = 0;
  };
  // Counts one hit on `key`; a new window ends `seconds` after `now` (seconds since the epoch).
  // Fails with an IO error when the folder or the file can't be used.
  Hit Count(const std::u16string& key, double now, double seconds);

  const std::u16string& Folder() const { return folder_; }

 private:
  std::u16string folder_;
};

}  // namespace Wendril::Http
