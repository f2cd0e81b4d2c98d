#include "Wendril/CtrlCWatcher.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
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
  pthread_sigmask(SIG_BLOCK, &set, &previous_mask_);
  pthread_atfork(nullptr, nullptr, UnblockInChild);
  // The thread uses this object, so it is joined by the destructor rather
  // than detached: a press after Main returns must not reach a dead watcher.
  waiter_ = std::thread([this, set] {
    while (!stopping_.load(std::memory_order_acquire)) {
      int signal = 0;
      if (sigwait(&set, &signal) != 0 || signal != SIGINT) continue;
      if (stopping_.load(std::memory_order_acquire)) break;
      Pressed();
    }
  });
}

CtrlCWatcher::~CtrlCWatcher() {
  stopping_.store(true, std::memory_order_release);
  // A SIGINT aimed at the waiting thread alone wakes its sigwait.
  pthread_kill(waiter_.native_handle(), SIGINT);
  waiter_.join();
  pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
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
