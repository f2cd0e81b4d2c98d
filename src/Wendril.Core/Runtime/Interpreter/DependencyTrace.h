// The flow-local slot that names the DependencySet of the work now running.
// The interpreter and the packages report into it without knowing who
// listens: every script module made, every file read for a script, every
// declared function called. Threads the system starts (StackThread) inherit
// the set that was current when they were started. Tracing costs one relaxed
// load per call while nobody has ever traced.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "Wendril.Core/Runtime/Interpreter/DependencySet.h"

namespace Wendril::Core {

class Module;
class Value;

struct DependencyTrace {
  using SetRef = std::shared_ptr<DependencySet>;

  static SetRef Current();
  // Storing a set raises the process-wide tracing flag for good.
  static void Current(SetRef set);
  static bool Ever() { return ever_.load(std::memory_order_relaxed); }

  // A module made from a script file (not a package source): (path, "*").
  static void Loaded(const Module& module);
  // A file read on a script's behalf: (full path, "*").
  static void Read(std::u16string_view path);
  // The declaration or member of a script module at a source offset.
  static void Reached(const Module* module, std::int32_t offset);
  // A declared type reached by name or by making one of its values: its
  // declaration, when its module is known.
  static void Reached(const Value& type);

  // Whether a path lies in the folder package scripts are written to.
  static bool IsPackageSource(std::u16string_view path);

  // Runs work with a fresh set current, restores the set that was current
  // (also when the work fails) and adds the fresh set into it.
  template <typename Work>
  static SetRef Scoped(Work&& work) {
    SetRef outer = Current();
    auto fresh = std::make_shared<DependencySet>();
    Current(fresh);
    struct Restore {
      SetRef& outer;
      SetRef& fresh;
      ~Restore() {
        Current(outer);
        if (outer) outer->AddAll(fresh.get());
      }
    } restore{outer, fresh};
    work();
    return fresh;
  }

 private:
  static std::atomic<bool> ever_;
};

}  // namespace Wendril::Core
