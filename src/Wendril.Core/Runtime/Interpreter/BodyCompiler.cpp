#include "Wendril.Core/Runtime/Interpreter/BodyCompiler.h"

#include <cstdlib>
#include <cstring>

namespace Wendril::Core::BodyCompilers {
namespace {

std::atomic<BodyCompilerFactory> g_factory{nullptr};

bool IsOne(const char* name) {
  const char* value = std::getenv(name);
  return value && std::strcmp(value, "1") == 0;
}

}  // namespace

void Install(BodyCompilerFactory factory) { g_factory.store(factory, std::memory_order_release); }

BodyCompilerFactory Installed() { return g_factory.load(std::memory_order_acquire); }

Compilation DefaultMode() {
  static const Compilation mode = [] {
    if (IsOne("WENDRIL_INTERPRET")) return Compilation::Off;
    if (IsOne("WENDRIL_NO_REGIONS")) return Compilation::Scopes;
    return Compilation::Regions;
  }();
  return mode;
}

}  // namespace Wendril::Core::BodyCompilers
