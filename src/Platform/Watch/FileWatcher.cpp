/*
 * Watches a folder tree through inotify and passes changed paths to a callback. The constructor
 * adds the watches on the caller's thread, then starts `Run`, which waits for events, reads them
 * in batches and hands each to `Handle`; that maps the event back to a path and calls `Add` for
 * new folders. `Stop` wakes `Run` through an eventfd and joins it before the descriptors are
 * closed.
 */
#include "Platform/Watch/FileWatcher.h"

#include <dirent.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>

namespace Wendril::Platform::Watch {

namespace {

// Names, folder names and write times: what makes a file count as changed.
constexpr std::uint32_t kEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                  IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR;

bool IsFolder(const std::string& path) {
  struct stat info {};
  // `lstat` does not follow links, so a link to a folder does not count as one and a loop of links
  // cannot send `Add` round forever.
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

struct FileWatcher::State {
  int Notify = -1;
  int Wake = -1;
  Changed OnChange;
  Failed OnFailure;
  Skip SkipFolder;
  // Watch descriptor to the folder it watches.
  std::unordered_map<int, std::string> Folders;
  std::thread Thread;
  std::once_flag Stopped;

  // Watches a folder and, below it, every folder not skipped. Files already in a folder that
  // was just made are reported too: they may have been written before its watch began.
  void Add(const std::string& folder, bool report_files) {
    if (SkipFolder && SkipFolder(folder)) return;
    // The watch comes before the listing, so an entry made in between is not missed by both.
    // Adding a folder that was moved within the tree returns its old descriptor, and the entry
    // below then takes the new path.
    int descriptor = ::inotify_add_watch(Notify, folder.c_str(), kEvents);
    if (descriptor < 0) {
      // Out of watches, or the folder went away: events may be missed from here on.
      if (errno != ENOENT && OnFailure) OnFailure();
      return;
    }
    Folders[descriptor] = folder;
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return;
    std::vector<std::string> below;
    while (dirent* entry = ::readdir(listing)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      std::string path = folder + "/" + entry->d_name;
      if (IsFolder(path)) {
        below.push_back(std::move(path));
      } else if (report_files && OnChange) {
        OnChange(path);
      }
    }
    ::closedir(listing);
    // Runs after `closedir`, so a deep tree does not hold one listing open per level.
    for (const std::string& path : below) Add(path, report_files);
  }

  void Run() {
    alignas(inotify_event) char buffer[64 * 1024];
    pollfd waits[2] = {{Notify, POLLIN, 0}, {Wake, POLLIN, 0}};
    for (;;) {
      if (::poll(waits, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Checked before reading, so a stop does not wait for queued events.
      if (waits[1].revents) return;
      ssize_t got = ::read(Notify, buffer, sizeof buffer);
      if (got <= 0) {
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return;
      }
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        Handle(*event);
      }
    }
  }

  void Handle(const inotify_event& event) {
    // An overflow event belongs to no watch, so it has to be caught before the lookup.
    if (event.mask & IN_Q_OVERFLOW) {
      if (OnFailure) OnFailure();
      return;
    }
    auto folder = Folders.find(event.wd);
    if (folder == Folders.end()) return;
    if (event.mask & IN_IGNORED) {
      Folders.erase(folder);
      return;
    }
    // For a folder below the root the parent's watch reports the deletion; the IN_IGNORED that
    // follows erases the entry.
    if (event.mask & IN_DELETE_SELF) return;
    std::string path = folder->second;
    if (event.len > 0) path += "/" + std::string(event.name);
    if ((event.mask & IN_ISDIR) && (event.mask & (IN_CREATE | IN_MOVED_TO))) {
      Add(path, true);
    }
    if (OnChange) OnChange(path);
  }
};

FileWatcher::FileWatcher(const std::string& root, Changed changed, Failed failed, Skip skip)
    : state_(std::make_shared<State>()) {
  state_->OnChange = std::move(changed);
  state_->OnFailure = std::move(failed);
  state_->SkipFolder = std::move(skip);
  state_->Notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  state_->Wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (state_->Notify < 0 || state_->Wake < 0) {
    if (state_->OnFailure) state_->OnFailure();
    return;
  }
  // The thread is not running yet, so `Folders` needs no lock; callbacks for failures can already
  // come from here, on the caller's thread.
  state_->Add(root, false);
  state_->Thread = std::thread([state = state_] { state->Run(); });
}

FileWatcher::~FileWatcher() { Stop(); }

void FileWatcher::Stop() {
  std::call_once(state_->Stopped, [this] {
    if (state_->Wake >= 0) {
      std::uint64_t one = 1;
      [[maybe_unused]] auto written = ::write(state_->Wake, &one, sizeof one);
    }
    // Joined before closing, so `Run` does not poll a closed descriptor. A callback must not call
    // `Stop`: it would join its own thread.
    if (state_->Thread.joinable()) state_->Thread.join();
    if (state_->Notify >= 0) ::close(state_->Notify);
    if (state_->Wake >= 0) ::close(state_->Wake);
  });
}

}  // namespace Wendril::Platform::Watch
