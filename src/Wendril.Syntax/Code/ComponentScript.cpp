#include "Wendril.Syntax/Code/ComponentScript.h"

#include "Wendril.Syntax/Grammar/StringBlock.h"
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

namespace {

bool IsWhiteSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// The value a method returns: its value attribute, else its last return's.
const std::u16string* ReturnedValue(const MarkupElement& method) {
  if (const std::u16string* value = method.GetAttributeValue(u"value")) return value;
  const std::u16string* last = nullptr;
  for (const MarkupElement* child : method.ChildElements()) {
    if (child->Name == u"return") last = child->GetAttributeValue(u"value");
  }
  return last;
}

// The fenced block that opens the value when only white space follows it.
std::optional<StringBlock> LeadingBlock(std::u16string_view value) {
  std::size_t at = 0;
  while (at < value.size() && IsWhiteSpace(value[at])) ++at;
  auto block = StringBlock::Read(value, static_cast<int32_t>(at));
  if (!block) return std::nullopt;
  for (std::size_t i = static_cast<std::size_t>(block->End); i < value.size(); ++i) {
    if (!IsWhiteSpace(value[i])) return std::nullopt;
  }
  return block;
}

// Depth first, each element before its children, as written.
std::optional<std::u16string> SurfaceWithin(const MarkupElement& method,
                                            ComponentScript::ElementSurface lookup) {
  std::vector<const MarkupElement*> pending;
  const std::vector<const MarkupElement*> top = method.ChildElements();
  for (auto it = top.rbegin(); it != top.rend(); ++it) pending.push_back(*it);
  while (!pending.empty()) {
    const MarkupElement* element = pending.back();
    pending.pop_back();
    if (element->Name == u"echo") return std::u16string(u"terminal");
    if (lookup) {
      std::u16string_view name = element->Name;
      if (name.starts_with(u"Wendril.")) name.remove_prefix(8);
      if (auto surface = lookup(name)) return surface;
    }
    const std::vector<const MarkupElement*> children = element->ChildElements();
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::u16string> ComponentScript::SurfaceOf(const MarkupElement& render,
                                                         ElementSurface lookup) {
  if (const std::u16string* surface = render.GetAttributeValue(u"surface")) {
    return std::u16string(Trim(*surface));
  }
  if (const std::u16string* returns = render.GetAttributeValue(u"returns");
      returns && *returns == u"Component") {
    return std::u16string(u"page");
  }
  if (const std::u16string* value = ReturnedValue(render)) {
    if (auto block = LeadingBlock(*value)) {
      const std::optional<std::u16string> language = block->Language();
      if (language && *language == u"html") return std::u16string(u"page");
      const std::u16string_view type = language ? StringBlock::ValueType(*language) : u"";
      if (type == u"markdown" || type == u"latex") return std::u16string(u"document");
      return std::nullopt;
    }
  }
  return SurfaceWithin(render, lookup);
}

std::u16string ComponentScript::RenderKey(std::u16string_view surface) {
  if (surface == u"page") return u"render";
  return u"render(" + std::u16string(surface) + u")";
}

std::u16string_view ComponentScript::SurfacePhrase(std::u16string_view surface) {
  if (surface == u"page") return u"a page";
  if (surface == u"window") return u"a window";
  if (surface == u"document") return u"a document";
  return u"the terminal";
}

std::u16string ComponentScript::NameTheSurface(std::u16string_view type) {
  return std::u16string(type) +
         u"'s render doesn't show where it draws. Name it: fn render(window), fn "
         u"render(terminal) or fn render(document).";
}

std::u16string ComponentScript::TwoRenders(std::u16string_view type, std::u16string_view surface) {
  return std::u16string(type) + u" has two render methods for " +
         std::u16string(SurfacePhrase(surface)) + u". Keep one.";
}

}  // namespace Wendril::Syntax
