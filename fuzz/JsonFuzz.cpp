// Feeds arbitrary bytes to the JSON reader: it must never crash, must refuse malformed text with
// a `Json` error that names a line, must read bytes and their decoded text alike, and what it
// reads must write and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

using namespace Wendril::Core;

namespace {

// Larger inputs only repeat what smaller ones reach, more slowly.
constexpr size_t kMaxInput = 64 * 1024;

// The compact JSON of what the reader made, or none after a proper refusal.
template <class Read>
std::optional<std::u16string> Outcome(Read read) {
  try {
    return Values::ToJson(read(), false);
  } catch (const WendrilException& e) {
    // A whole number past the value layer's size limit is refused as such.
    if (e.Type() == u"Limit") return std::nullopt;
    std::u16string message = e.Message();
    if (e.Type() != u"Json" || message.rfind(u"Not valid JSON: ", 0) != 0 ||
        message.find(u"(line ") == std::u16string::npos)
      std::abort();
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::u16string text = Wendril::Syntax::Utf8::Decode(bytes);
  auto from_text = Outcome([&] { return Values::ParseJson(text); });
  auto from_bytes = Outcome([&] { return Values::ParseJsonUtf8(bytes); });
  if (from_text != from_bytes) std::abort();
  if (!from_text) return 0;
  std::u16string again = Values::ToJson(Values::ParseJson(*from_text), false);
  if (again != *from_text) std::abort();
  Values::ToJson(Values::ParseJson(*from_text), true);
  return 0;
}
