#include "Wendril/CtrlCWatcher.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "Wendril.Core/ExitCodes.h"

namespace Wendril {
namespace {

// A child process (docker, git, the companion runtime) must get Ctrl+C the
// ordinary way, so the block is lifted in the child of every fork.
void UnblockInChild() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace

CtrlCWatcher::CtrlCWatcher() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  pthread_atfork(nullptr, nullptr, UnblockInChild);
  // The thread lives as long as the process; it holds no resources that need
  // releasing, so it is detached rather than joined at exit.
  std::thread([this, set] {
    while (true) {
      int signal = 0;
      if (sigwait(&set, &signal) == 0 && signal == SIGINT) Pressed();
    }
  }).detach();
}

int CtrlCWatcher::Install(std::function<bool()> handler) {
  std::lock_guard lock(mutex_);
  int id = next_id_++;
  handlers_.push_back({id, std::move(handler)});
  return id;
}

void CtrlCWatcher::Remove(int id) {
  std::lock_guard lock(mutex_);
  handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(),
                                 [id](const Entry& entry) { return entry.Id == id; }),
                  handlers_.end());
}

void CtrlCWatcher::Pressed() {
  bool swallowed = false;
  {
    std::lock_guard lock(mutex_);
    if (!handlers_.empty()) swallowed = handlers_.back().Handler();
  }
  if (!swallowed) _exit(Core::ExitCodes::CtrlC);
}

}  // namespace Wendril
