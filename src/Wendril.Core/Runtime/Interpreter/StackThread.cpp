/*
 * Runs a piece of work on a new pthread with a chosen stack size and measures how much stack the
 * calling thread has left. The starter and the thread share one heap State, which carries the work
 * and dependency trace in and the finished flag out. It is freed only after the join, so
 * destroying a StackThread blocks until its work ends.
 */
#include "Wendril.Core/Runtime/Interpreter/StackThread.h"

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <stdexcept>

#include "Wendril.Core/Runtime/Interpreter/DependencyTrace.h"
#include "Wendril.Core/Runtime/Values/HeapObject.h"

namespace Wendril::Core {
namespace {

// On failure low keeps its value, which FirstStackLeft reads as unknown when it is zero.
void NoteStack(std::uintptr_t& low) {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
  void* base = nullptr;
  std::size_t size = 0;
  if (pthread_attr_getstack(&attr, &base, &size) == 0) {
    low = reinterpret_cast<std::uintptr_t>(base);
  }
  pthread_attr_destroy(&attr);
}

}  // namespace

struct StackThread::State {
  std::function<void()> Work;
  // The trace of the flow that started the thread, which the thread reports
  // into.
  DependencyTrace::SetRef Trace;
  pthread_t Thread{};
  bool Started = false;
  bool Joined = false;
  std::atomic<bool> Done{false};
};

StackThread::StackThread(std::size_t stack_size, std::function<void()> work)
    : StackThread(stack_size, std::move(work), false) {}

StackThread::StackThread(std::size_t stack_size, std::function<void()> work, bool handed_over)
    : state_(new State()) {
  // A thread running beside its starter shares values with it; one its starter waits for
  // takes them over, so counts may stay plain.
  if (!handed_over) HeapObject::ThreadStarting();
  state_->Work = std::move(work);
  // Read here, on the starter's side, because the entry function already runs on the new thread.
  state_->Trace = DependencyTrace::Current();
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stack_size);
  auto entry = [](void* arg) -> void* {
    auto* state = static_cast<State*>(arg);
    NoteStack(stack_low_);
    DependencyTrace::Current(std::move(state->Trace));
    state->Work();
    DependencyTrace::Current(nullptr);
    // Set last, so Finished turns true only after the work has returned and the trace is cleared.
    state->Done.store(true);
    return nullptr;
  };
  const int failed = pthread_create(&state_->Thread, &attr, entry, state_);
  pthread_attr_destroy(&attr);
  if (failed) {
    // The destructor does not run when the constructor throws, so the state is freed by hand.
    delete state_;
    throw std::runtime_error("A thread could not be started.");
  }
  state_->Started = true;
}

StackThread::~StackThread() {
  Join();
  delete state_;
}

void StackThread::Join() {
  if (state_->Started && !state_->Joined) {
    pthread_join(state_->Thread, nullptr);
    state_->Joined = true;
  }
}

bool StackThread::Finished() const { return state_->Done.load(); }

void StackThread::RunAndWait(std::size_t stack_size, const std::function<void()>& work) {
  std::exception_ptr failure;
  // The lambda may capture locals by reference because the join comes before this frame ends. The
  // exception is carried across in failure, which is read only after the join.
  StackThread thread(
      stack_size,
      [&] {
        try {
          work();
        } catch (...) {
          failure = std::current_exception();
        }
      },
      true);
  thread.Join();
  if (failure) std::rethrow_exception(failure);
}

std::size_t StackThread::FirstStackLeft() {
  if (stack_low_ == 0) NoteStack(stack_low_);
  // An unknown bound counts as unlimited stack rather than none.
  if (stack_low_ == 0) return SIZE_MAX;
  char here;
  const auto at = reinterpret_cast<std::uintptr_t>(&here);
  // The stack grows down, so the distance from a local to the low end is what remains: 0x5000 over
  // 0x1000 leaves 0x4000 bytes.
  return at > stack_low_ ? at - stack_low_ : 0;
}

}  // namespace Wendril::Core
