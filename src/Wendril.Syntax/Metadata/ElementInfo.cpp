#include "Wendril.Syntax/Metadata/ElementInfo.h"

namespace Wendril::Syntax {

namespace {

char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

constexpr std::u16string_view kPrefix = u"Wendril.";

}  // namespace

const AttributeInfo* ElementInfo::GetAttribute(std::u16string_view name) const {
  for (const AttributeInfo& attribute : Attributes)
    if (EqualsIgnoreCase(attribute.Name, name)) return &attribute;
  return nullptr;
}

std::u16string_view ElementInfo::BareName(std::u16string_view name) {
  if (name.size() > kPrefix.size() - 1 && name.starts_with(kPrefix))
    return name.substr(kPrefix.size());
  return name;
}

}  // namespace Wendril::Syntax
