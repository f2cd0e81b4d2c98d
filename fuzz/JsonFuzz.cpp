// Feeds arbitrary bytes to the JSON reader: it must never crash, must refuse malformed text with
// a `Json` error that names a line, and what it reads must write and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

using namespace Wendril::Core;

// Larger inputs only repeat what smaller ones reach, more slowly.
constexpr size_t kMaxInput = 64 * 1024;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  std::u16string text =
      Wendril::Syntax::Utf8::Decode(std::string_view(reinterpret_cast<const char*>(data), size));
  Value value;
  try {
    value = Values::ParseJson(text);
  } catch (const WendrilException& e) {
    std::u16string message = e.Message();
    if (e.Type() != u"Json" || message.rfind(u"Not valid JSON: ", 0) != 0 ||
        message.find(u"(line ") == std::u16string::npos)
      std::abort();
    return 0;
  }
  std::u16string compact = Values::ToJson(value, false);
  std::u16string again = Values::ToJson(Values::ParseJson(compact), false);
  if (again != compact) std::abort();
  Values::ToJson(value, true);
  return 0;
}
