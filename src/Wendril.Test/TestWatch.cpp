// Watch mode: after the first run, each burst of saves in the project (settled for 300 ms) runs
// the tests the change can affect. Changes come from inotify on every folder of the root; the
// command thread alone reads them, polling the run's token so Ctrl+C ends the wait.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>

#include <sys/inotify.h>

#include "Wendril.Core/Output/CliOutput.h"
#include "Wendril.Core/Output/CliStyle.h"
#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Test/TestCommand.h"

namespace Wendril::Testing {
namespace {

namespace fs = std::filesystem;
using Syntax::Utf8::Decode;
using Syntax::Utf8::Encode;

// A burst of saves counts as one change once nothing new came for this long.
constexpr int kSettleMs = 300;
// How often a wait looks at the token, so Ctrl+C ends it promptly.
constexpr int kPollMs = 100;

class Watcher {
 public:
  explicit Watcher(const fs::path& root) : root_(root), fd_(::inotify_init1(IN_CLOEXEC)) {
    if (fd_ >= 0) AddTree(root_);
  }
  ~Watcher() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Ok() const { return fd_ >= 0; }

  // The relative paths changed within `ms`, none when nothing came.
  std::set<std::u16string> Take(int ms) {
    std::set<std::u16string> changed;
    pollfd wait{fd_, POLLIN, 0};
    if (::poll(&wait, 1, ms) <= 0) return changed;
    alignas(inotify_event) char buffer[16384];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      auto folder = folders_.find(event->wd);
      if (folder == folders_.end() || event->len == 0) continue;
      const fs::path full = folder->second / event->name;
      if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO))) AddTree(full);
      const std::u16string relative = Decode(full.lexically_relative(root_).generic_string());
      if (!TestCommand::IgnoredByWatch(relative)) changed.insert(relative);
    }
    return changed;
  }

 private:
  void AddTree(const fs::path& folder) {
    Add(folder);
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
      std::error_code kind;
      if (!it->is_directory(kind)) continue;
      const std::u16string relative = Decode(it->path().lexically_relative(root_).generic_string());
      if (TestCommand::IgnoredByWatch(relative)) {
        it.disable_recursion_pending();
        continue;
      }
      Add(it->path());
    }
  }
  void Add(const fs::path& folder) {
    const int wd = ::inotify_add_watch(fd_, folder.c_str(),
                                       IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                           IN_MOVED_TO | IN_ATTRIB | IN_MODIFY);
    if (wd >= 0) folders_[wd] = folder;
  }

  fs::path root_;
  int fd_;
  std::map<int, fs::path> folders_;
};

}  // namespace

int TestCommand::Watch(const std::u16string& root, Output::TextWriter& out,
                       std::optional<bool> colour, const Core::CancellationToken& token,
                       const std::function<int()>& rerun) {
  Output::CliOutput output(&out, colour);
  Watcher watcher{fs::path(Encode(root))};
  int last = 0;
  while (watcher.Ok()) {
    out.WriteLine();
    out.WriteLine(output.Style().Apply(u"  Watching for changes. Press Ctrl+C to stop.", u"2"));
    out.Flush();
    std::set<std::u16string> changed;
    while (changed.empty()) {
      if (token.IsCancelled()) return last;
      changed = watcher.Take(kPollMs);
    }
    for (;;) {
      std::set<std::u16string> more = watcher.Take(kSettleMs);
      if (more.empty()) break;
      changed.insert(more.begin(), more.end());
    }
    if (!output.ClearScreen()) out.WriteLine();
    std::u16string shown;
    std::size_t i = 0;
    for (const auto& path : changed) {
      if (i == 5) break;
      shown += (i++ ? u", " : u"") + path;
    }
    if (changed.size() > 5) {
      shown += u" and " + Decode(std::to_string(changed.size() - 5)) + u" more";
    }
    out.WriteLine(output.Style().Apply(u"  Changed: " + shown, u"2"));
    out.WriteLine();
    last = rerun();
    if (last == 130) return 130;
  }
  return last;
}

}  // namespace Wendril::Testing
