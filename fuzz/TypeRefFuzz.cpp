// Type text fuzz target: any text either gives no reference or one whose
// written form reads back as a reference that writes the same text, and
// whose root and run-time names can be asked without a scope.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Wendril.Core/Runtime/Types/TypeRef.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace {

using namespace Wendril::Core;

// Type texts are short; longer inputs add no new paths, only time.
constexpr size_t kMaxInput = 2 * 1024;

[[noreturn]] void Fail(const char* what, int line) {
  std::fprintf(stderr, "TypeRefFuzz: %s failed at line %d\n", what, line);
  std::abort();
}

#define Check(ok) ((ok) ? (void)0 : Fail(#ok, __LINE__))

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const std::u16string text =
      Wendril::Syntax::Utf8::Decode(std::string_view(reinterpret_cast<const char*>(data), size));
  TypeRefPtr reference = TypeRef::ParseText(text);
  TypeRef::ParseArgs(text);
  if (!reference) return 0;
  const std::u16string written = reference->ToString();
  TypeRefPtr again = TypeRef::ParseText(written);
  Check(again != nullptr);
  Check(again->ToString() == written);
  Check(again->ListDepth == reference->ListDepth);
  Check(again->Optional == reference->Optional);
  reference->Root(nullptr);
  reference->RuntimeName(nullptr);
  return 0;
}
