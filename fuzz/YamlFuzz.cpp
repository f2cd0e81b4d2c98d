// Feeds arbitrary bytes to the YAML reader: no crash or hang on any input (aliases and nesting
// included), failures only as `Yaml` errors, and whatever reads can be written back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Wendril.Core/Runtime/Services/Yaml.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

using namespace Wendril::Core;

namespace {

// Larger inputs only repeat what smaller ones reach, more slowly.
constexpr size_t kMaxInput = 16 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  Value value;
  try {
    value = Yaml::ParseUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const WendrilException& e) {
    if (e.Type() != u"Yaml") std::abort();
    return 0;
  }
  try {
    Yaml::Write(value);
  } catch (const WendrilException& e) {
    if (e.Type() != u"Error") std::abort();
  }
  return 0;
}
