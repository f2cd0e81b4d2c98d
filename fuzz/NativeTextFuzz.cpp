// Feeds arbitrary text to the readers of outside text among the native types
// (addresses, blocks, domains, URLs, e-mail addresses, handles, countries,
// currencies, money, cards, IBANs, phones): no crash on any input, a refusal always comes with a
// problem, and an accepted value's canonical text reads back as the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Text/Utf8.h"

using namespace Wendril::Core;

namespace {

// Every such text is short; longer inputs only repeat what these reach.
constexpr size_t kMaxInput = 4 * 1024;

void Check(std::u16string_view type_name, std::u16string_view text) {
  const NativeType* type = NativeTypeRegistry::Get(type_name);
  if (!type) std::abort();
  Value value;
  std::optional<std::u16string> problem;
  if (!type->Parse(text, value, problem)) {
    if (!problem || problem->empty()) std::abort();
    return;
  }
  // The stored text, not the display: a card shows only its last four digits.
  ISemanticText* semantic = value.Object() ? value.Object()->AsSemanticText() : nullptr;
  std::u16string canonical = semantic ? semantic->Text() : Values::ToStr(value);
  Value again;
  std::optional<std::u16string> again_problem;
  if (!type->Parse(canonical, again, again_problem)) std::abort();
  ISemanticText* again_semantic = again.Object() ? again.Object()->AsSemanticText() : nullptr;
  if ((again_semantic ? again_semantic->Text() : Values::ToStr(again)) != canonical) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  std::u16string text =
      Wendril::Syntax::Utf8::Decode(std::string_view(reinterpret_cast<const char*>(data), size));
  for (std::u16string_view type :
       {u"ip", u"cidr", u"domain", u"url", u"email", u"handle", u"country", u"currency", u"money",
        u"card", u"iban", u"phone", u"timezone", u"locale"}) {
    Check(type, text);
  }
  return 0;
}
