/*
 * Finds an element's attribute by name, ignoring case, and strips the package prefix from element
 * names, matching that prefix exactly.
 */
#include "Wendril.Syntax/Metadata/ElementInfo.h"

#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Syntax {

namespace {

constexpr std::u16string_view kPrefix = u"Wendril.";

}  // namespace

// The pointer goes into Attributes, so changing that vector can invalidate it.
const AttributeInfo* ElementInfo::GetAttribute(std::u16string_view name) const {
  for (const AttributeInfo& attribute : Attributes)
    if (TextCase::EqualsIgnoringCase(attribute.Name, name)) return &attribute;
  return nullptr;
}

std::u16string_view ElementInfo::BareName(std::u16string_view name) {
  if (name.size() > kPrefix.size() - 1 && name.starts_with(kPrefix))
    return name.substr(kPrefix.size());
  return name;
}

}  // namespace Wendril::Syntax
