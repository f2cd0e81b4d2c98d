#include "Wendril.Syntax/Code/ComponentScript.h"

#include "Wendril.Syntax/Markup/MarkupElement.h"

namespace Wendril::Syntax {

namespace {

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() &&
         (s.front() == u' ' || s.front() == u'\t' || s.front() == u'\n' || s.front() == u'\r')) {
    s.remove_prefix(1);
  }
  while (!s.empty() &&
         (s.back() == u' ' || s.back() == u'\t' || s.back() == u'\n' || s.back() == u'\r')) {
    s.remove_suffix(1);
  }
  return s;
}

const std::u16string* ExactAttribute(const MarkupElement* element, std::u16string_view name) {
  for (const auto& a : element->Attributes) {
    if (a.Name == name) return a.ValueText();
  }
  return nullptr;
}

}  // namespace

bool ComponentScript::IsComponentType(const MarkupElement* element) {
  if (!element || element->Name != u"type") return false;
  const std::u16string* extends = ExactAttribute(element, u"extends");
  return extends && *extends == u"Component";
}

bool ComponentScript::IsRender(const MarkupElement* element) {
  if (!element || element->Name != u"fn") return false;
  const std::u16string* name = ExactAttribute(element, u"name");
  return name && Trim(*name) == u"render" && IsComponentType(element->Parent);
}

bool ComponentScript::IsSurface(std::u16string_view name) {
  for (auto s : Surfaces) {
    if (s == name) return true;
  }
  return false;
}

}  // namespace Wendril::Syntax
