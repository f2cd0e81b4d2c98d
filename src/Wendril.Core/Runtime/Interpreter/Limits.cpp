// The step counter's checks (step limit, time limit, cancellation) and the
// threads of spawned functions.
#include <cstdio>

#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/RunState.h"
#include "Wendril.Core/Runtime/Interpreter/StackThread.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Values/ControlSignal.h"
#include "Wendril.Core/Runtime/Values/ErrorReport.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {
namespace {

std::u16string Grouped(std::int64_t number) {
  std::u16string digits;
  for (char c : std::to_string(number)) digits += static_cast<char16_t>(c);
  std::u16string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    if (i && (n - i) % 3 == 0) out += u',';
    out += digits[i];
  }
  return out;
}

bool IsCancellation(std::exception_ptr failure) {
  try {
    std::rethrow_exception(std::move(failure));
  } catch (const WorkCancelled&) {
    return true;
  } catch (const WendrilException& error) {
    return error.Type() == u"Cancelled";
  } catch (...) {
    return false;
  }
}

// Moves the counters on at step `at`, a step due for a check: a checkpoint (cancellation and the
// clock are read there) every 1,024 steps, and the next check at the next checkpoint or just
// past the limit. True when `at` is a checkpoint.
bool Advance(std::int64_t at, std::int64_t limit, std::int64_t& check, std::int64_t& checkpoint) {
  bool reached = false;
  if (at >= checkpoint) {
    checkpoint = (at | 1023) + 1;
    reached = true;
  }
  check = checkpoint;
  if (limit != INT64_MAX && limit + 1 < check) check = limit + 1;
  return reached;
}

}  // namespace

void Interpreter::StepCheck() {
  constexpr auto relaxed = std::memory_order_relaxed;
  const std::int64_t at = StepsTaken();
  const std::int64_t limit = options_.MaxSteps.value_or(INT64_MAX);
  if (stopping_.load(relaxed)) [[unlikely]] {
    SetSteps(at, at + 1);
    throw ExitSignal(0);
  }
  if (options_.MaxSteps && *options_.MaxSteps < at) {
    SetSteps(at, at + 1);
    throw WendrilException(u"The script took more than " + Grouped(*options_.MaxSteps) +
                               u" steps. Is there an endless loop?",
                           u"Limit");
  }
  std::int64_t next = 0;
  std::int64_t next_checkpoint = next_checkpoint_.load(relaxed);
  const bool checkpoint = Advance(at, limit, next, next_checkpoint);
  next_checkpoint_.store(next_checkpoint, relaxed);
  SetSteps(at, next);
  if (!checkpoint && at != 1) return;
  if (options_.Cancellation.IsCancelled()) throw WorkCancelled();
  if (options_.Timeout) {
    const auto spent = std::chrono::steady_clock::now() - started_;
    if (spent > *options_.Timeout) {
      const double seconds = static_cast<double>(options_.Timeout->count()) / 1000.0;
      char text[32];
      std::snprintf(text, sizeof text, "%.1f", seconds);
      std::string shown = text;
      if (shown.size() > 2 && shown.compare(shown.size() - 2, 2, ".0") == 0) {
        shown.resize(shown.size() - 2);
      }
      std::u16string wide(shown.begin(), shown.end());
      throw WendrilException(u"The script ran for more than " + wide + u" seconds.", u"Limit");
    }
  }
}

bool Interpreter::CheckpointPasses() const {
  if (options_.Cancellation.IsCancelled()) return false;
  return !options_.Timeout || std::chrono::steady_clock::now() - started_ <= *options_.Timeout;
}

bool Interpreter::StepsPassingDue(std::int32_t n) {
  constexpr auto relaxed = std::memory_order_relaxed;
  // StepCheck's counters, step by step, without its errors.
  std::int64_t at = StepsTaken();
  std::int64_t check = next_check_.load(relaxed);
  std::int64_t checkpoint = next_checkpoint_.load(relaxed);
  const std::int64_t limit = options_.MaxSteps.value_or(INT64_MAX);
  if (stopping_.load(relaxed)) return false;
  bool reads = false;
  for (std::int32_t i = 0; i < n; ++i) {
    ++at;
    if (at < check) continue;
    if (options_.MaxSteps && *options_.MaxSteps < at) return false;
    if (Advance(at, limit, check, checkpoint) || at == 1) reads = true;
  }
  if (reads && !CheckpointPasses()) return false;
  SetSteps(at, check);
  next_checkpoint_.store(checkpoint, relaxed);
  return true;
}

bool Interpreter::ChecksPassing(std::int64_t n) {
  constexpr auto relaxed = std::memory_order_relaxed;
  // StepsPassingDue's walk, from one due step to the next.
  const std::int64_t at_first = StepsTaken();
  const std::int64_t end = at_first + n;
  std::int64_t check = next_check_.load(relaxed);
  std::int64_t checkpoint = next_checkpoint_.load(relaxed);
  const std::int64_t limit = options_.MaxSteps.value_or(INT64_MAX);
  if (stopping_.load(relaxed)) return false;
  bool reads = false;
  while (check <= end) {
    const std::int64_t at = check;
    if (options_.MaxSteps && *options_.MaxSteps < at) return false;
    if (Advance(at, limit, check, checkpoint) || at == 1) reads = true;
  }
  if (reads && !CheckpointPasses()) return false;
  SetSteps(at_first, check);
  next_checkpoint_.store(checkpoint, relaxed);
  return true;
}

void Interpreter::StepsDue(std::int32_t n, const std::int32_t* places, Module* module) {
  // Taken back, then counted one by one, so that a check runs at the step it is due at.
  TakeBackSteps(n);
  for (std::int32_t i = 0; i < n; ++i) {
    try {
      Step();
    } catch (WendrilException& error) {
      if (module && places[i] >= 0) Located(error, *module, places[i]);
      throw;
    }
  }
}

void Interpreter::Spawn(const Value& function, std::vector<Value> arguments, Module& module) {
  // From now on scopes take their locks. Whatever the thread can reach (the
  // function's defining scopes and what they hold, the module's top scope,
  // the arguments) is shared before it starts, so each container takes its
  // lock; what is stored in a shared scope or container later is shared as
  // it goes in.
  threaded_.store(true);
  Values::MarkShared(function);
  Values::MarkShared(module.TopScope.Get());
  for (const Value& argument : arguments) Values::MarkShared(argument);
  std::lock_guard<std::mutex> guard(spawned_lock_);
  spawned_.push_back(std::make_unique<StackThread>(
      StackThread::kSpawnStack, [this, function, arguments = std::move(arguments), &module] {
        RunState::Current().RunThread = true;
        try {
          Call(function, arguments, nullptr, nullptr, &module);
        } catch (const ControlSignal&) {
          // A signal ends the spawned thread quietly.
        } catch (...) {
          // Ctrl+C stops the whole run, which reports it once.
          if (!options_.Cancellation.IsCancelled() || !IsCancellation(std::current_exception())) {
            host_->Report(std::current_exception());
          }
        }
      }));
}

void Interpreter::StopSpawned() {
  stopping_.store(true);
  // Every thread's next step runs the check that stops it (one whose count overwrote this
  // meets it at its next check).
  const std::int64_t at = StepsTaken();
  SetSteps(at, at);
  WaitForSpawned();
  stopping_.store(false);
  RewindSteps(StepsTaken());
}

void Interpreter::ThrowIfStopped() const {
  if (options_.Cancellation.IsCancelled()) throw WorkCancelled();
  if (stopping_.load(std::memory_order_relaxed)) throw ExitSignal(0);
}

void Interpreter::WaitForSpawned() {
  for (;;) {
    StackThread* alive = nullptr;
    {
      std::lock_guard<std::mutex> guard(spawned_lock_);
      for (auto& thread : spawned_) {
        if (!thread->Finished()) {
          alive = thread.get();
          break;
        }
      }
      if (!alive) {
        spawned_.clear();
        return;
      }
    }
    alive->Join();
  }
}

}  // namespace Wendril::Core
