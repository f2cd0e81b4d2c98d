// Interpreter fuzz target over script text: any text is loaded and run in every compile mode
// under a step limit, and every mode must give the interpreter's output, error and step count.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ModesHarness.h"

namespace {

// Scripts past this add no new paths, only time.
constexpr size_t kMaxInput = 4 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  ModesHarness::CheckModes(
      Wendril::Syntax::Utf8::Decode(std::string_view(reinterpret_cast<const char*>(data), size)));
  return 0;
}
