// Development reload: watches the project's folder, turns each burst of file events into one new
// revision, answers the reload script and its event stream, and writes the script's tag into
// the HTML pages the server answers, so open tabs reload when a file changes. The page server
// owns one per `serve` run in development.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "Wendril.Core/Cancellation.h"

namespace Wendril::Platform::Watch {
class FileWatcher;
class OneShotTimer;
}  // namespace Wendril::Platform::Watch

namespace Wendril::Web {

struct PageRequest;
struct PageResult;

class BrowserReload {
 public:
  // Watches `root` and every folder below it.
  explicit BrowserReload(const std::u16string& root);
  ~BrowserReload();
  BrowserReload(const BrowserReload&) = delete;
  BrowserReload& operator=(const BrowserReload&) = delete;

  // A file event of the watched tree (full path): schedules a revision when it counts.
  void OnFile(const std::u16string& full_path);
  // Whether a change to that path (relative to the root, "/" separators) reloads browsers.
  static bool Counts(std::u16string_view relative_path);
  // Arms the debounce timer: one revision 150 ms after the last counted event.
  void Schedule();
  // The next revision; wakes every stream waiting for it.
  void Advance();

  struct Revision {
    std::u16string Text;
    std::uint32_t Counter = 0;
  };
  Revision Snapshot() const;
  // Waits until the counter passes `seen`, at most `limit`, or the token fires; true when it
  // moved.
  bool WaitForChange(std::uint32_t seen, std::chrono::milliseconds limit,
                     const Core::CancellationToken& token) const;

  // The reload paths, GET only: the script as `result`, or the event stream written through the
  // request's stream until the token (the server stopping, the client gone) fires.
  enum class Handled { No, Answered, Streamed };
  Handled TryHandle(PageRequest& request, const Core::CancellationToken& stopping,
                    PageResult& result) const;
  // Adds the script tag to an HTML page answer in place; other answers are left alone.
  static void Inject(PageResult& result, std::u16string_view method, std::u16string_view revision);
  // The browser script.
  static std::u16string_view Script();

  // Stops watching; no revision is made after it.
  void Dispose();

 private:
  std::u16string root_;
  std::u16string identity_;
  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  std::uint32_t counter_ = 0;
  bool disposed_ = false;
  std::unique_ptr<Platform::Watch::OneShotTimer> timer_;
  std::unique_ptr<Platform::Watch::FileWatcher> watcher_;
};

}  // namespace Wendril::Web
