// Recursive file-change notification on Linux: one inotify watch per folder of a tree, folders
// made later watched as they appear. Events arrive on the watcher's own thread by full path; an
// overflow of the kernel's queue or a failure to watch arrives as an error, so the caller can
// act as if anything changed. Made by development reload, one per server run.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Wendril::Platform::Watch {

class FileWatcher {
 public:
  using Changed = std::function<void(const std::string& full_path)>;
  using Failed = std::function<void()>;
  // Whether a folder (full path) is watched at all; folders whose events never count (such as
  // node_modules) cost no watches. Null watches every folder.
  using Skip = std::function<bool(const std::string& folder)>;

  // Starts watching `root` and every folder below it. A changed, created or deleted entry calls
  // `changed` with its path; a renamed one calls it with the old path, then the new one.
  FileWatcher(const std::string& root, Changed changed, Failed failed, Skip skip = nullptr);
  ~FileWatcher();
  FileWatcher(const FileWatcher&) = delete;
  FileWatcher& operator=(const FileWatcher&) = delete;

  // Stops the thread; no callback runs once it returns.
  void Stop();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace Wendril::Platform::Watch
