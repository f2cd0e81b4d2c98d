/*
 * Looks up and replaces response headers by a linear, case-insensitive name match, so Set adds no
 * second entry for a name.
 */
#include "Wendril.Web/Pages/PageResult.h"

#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Web {

// The pointer aims into Headers, so a later Set can change or invalidate it; null means no match.
const std::u16string* PageResult::Header(std::u16string_view name) const {
  for (const auto& [key, value] : Headers) {
    if (Syntax::TextCase::EqualsIgnoringCase(key, name)) return &value;
  }
  return nullptr;
}

void PageResult::Set(std::u16string_view name, std::u16string value) {
  for (auto& [key, existing] : Headers) {
    if (Syntax::TextCase::EqualsIgnoringCase(key, name)) {
      // The first spelling stays: setting "etag" over "ETag" changes only the value.
      existing = std::move(value);
      return;
    }
  }
  Headers.emplace_back(std::u16string(name), std::move(value));
}

}  // namespace Wendril::Web
