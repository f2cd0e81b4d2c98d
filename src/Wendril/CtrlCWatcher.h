// Ctrl+C for the whole process: SIGINT is blocked in every thread and one
// thread waits for it with sigwait, so no logic ever runs inside a signal
// handler. Each press goes to the newest installed handler; when there is
// none, or it answers false (a second press), the process ends with 130.
// Children made with fork get SIGINT unblocked again; a spawner that does not
// fork (posix_spawn) must set the child's signal mask itself. The waiting
// thread lives no longer than the watcher: the destructor stops and joins it.
#pragma once

#include <atomic>
#include <csignal>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Wendril/CommandLine.h"

namespace Wendril {

class CtrlCWatcher final : public CtrlCHandlers {
 public:
  // Blocks SIGINT in the calling thread, so every thread started later
  // inherits the block: make the watcher before any other thread.
  CtrlCWatcher();
  CtrlCWatcher(const CtrlCWatcher&) = delete;
  CtrlCWatcher& operator=(const CtrlCWatcher&) = delete;
  // Stops and joins the waiting thread, then gives the making thread back
  // its signal mask, so a press after this ends the process the ordinary way.
  // Destroy the watcher on the thread that made it.
  ~CtrlCWatcher() override;

  int Install(std::function<bool()> handler) override;
  void Remove(int id) override;

  // What one press does; the waiting thread calls it.
  void Pressed();

 private:
  struct Entry {
    int Id;
    std::function<bool()> Handler;
  };
  std::mutex mutex_;
  std::vector<Entry> handlers_;
  int next_id_ = 1;
  sigset_t previous_mask_;
  std::atomic<bool> stopping_{false};
  std::thread waiter_;
};

}  // namespace Wendril
