// The converter's late-bound element lookup: the language catalogue binds it
// at start-up; until then (and in the syntax library's own tests) there is
// none, and the writers use their rules that need no element information.
#include <mutex>

#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Syntax/Metadata/AttributeInfo.h"
#include "Wendril.Syntax/Metadata/ElementInfo.h"

namespace Wendril::Syntax {

namespace {

struct BoundElements {
  std::mutex Lock;
  bool Done = false;
  std::optional<ScriptConverter::ElementLookup> Lookup;
};

BoundElements& Bound() {
  static BoundElements bound;
  return bound;
}

}  // namespace

std::optional<ScriptConverter::ElementLookup> ScriptConverter::Elements() {
  BoundElements& bound = Bound();
  std::lock_guard<std::mutex> guard(bound.Lock);
  // Until the catalogue binds itself there is no lookup; the writers then use
  // their rules that need no element information.
  return bound.Lookup;
}

void ScriptConverter::BindElements(ElementLookup lookup) {
  BoundElements& bound = Bound();
  std::lock_guard<std::mutex> guard(bound.Lock);
  if (bound.Done || !lookup) return;
  bound.Done = true;
  bound.Lookup = std::move(lookup);
}

ScriptConverter::NameListTest ScriptConverter::NameListFrom(
    const std::optional<ElementLookup>& elements) {
  if (!elements || !*elements) {
    return [](std::u16string_view, std::u16string_view) { return false; };
  }
  ElementLookup lookup = *elements;
  return [lookup](std::u16string_view element, std::u16string_view attribute) {
    const ElementInfo* info = lookup(ElementInfo::BareName(element));
    if (!info) return false;
    const AttributeInfo* attr = info->GetAttribute(attribute);
    return attr && attr->IsNameList();
  };
}

}  // namespace Wendril::Syntax
