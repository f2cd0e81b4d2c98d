/*
 * Holds the process-wide state of body compilation: the installed factory, a marker block and the
 * environment switches. Slots recognise the marker by its address alone, so running it throws.
 * Each switch is read on first use and then stays fixed.
 */
#include "Wendril.Core/Runtime/Interpreter/BodyCompiler.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace Wendril::Core::BodyCompilers {
namespace {

// Null until `Install`; its release store pairs with the acquire load in `Installed`, so a reader
// also sees the writes made before it.
std::atomic<BodyCompilerFactory> g_factory{nullptr};

class Interpreted final : public CompiledBlock {
 public:
  Completion Run(Scope&) const override {
    throw std::logic_error("a body left to the interpreter was run as compiled");
  }
  Completion RunCall(Scope&, std::span<const Value>, Value&) const override {
    throw std::logic_error("a body left to the interpreter was run as compiled");
  }
};

const Interpreted kInterpreted;

bool IsOne(const char* name) {
  const char* value = std::getenv(name);
  return value && std::strcmp(value, "1") == 0;
}

}  // namespace

const CompiledBlock* NotCompiled() { return &kInterpreted; }

void Install(BodyCompilerFactory factory) { g_factory.store(factory, std::memory_order_release); }

BodyCompilerFactory Installed() { return g_factory.load(std::memory_order_acquire); }

bool TreesAvailable() { return true; }

Compilation DefaultMode() {
  static const Compilation mode = [] {
    // The strongest cut wins: with WENDRIL_NO_REGIONS and WENDRIL_NO_TREES both "1", the mode is
    // Scopes.
    if (IsOne("WENDRIL_INTERPRET")) return Compilation::Off;
    if (IsOne("WENDRIL_NO_REGIONS")) return Compilation::Scopes;
    if (IsOne("WENDRIL_NO_TREES") || !TreesAvailable()) return Compilation::Regions;
    return Compilation::Full;
  }();
  return mode;
}

bool NoLoops() {
  static const bool off = IsOne("WENDRIL_NO_LOOPS");
  return off;
}

}  // namespace Wendril::Core::BodyCompilers
