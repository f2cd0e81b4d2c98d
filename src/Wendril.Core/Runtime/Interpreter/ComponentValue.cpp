/*
 * Gives held templates, styles and sources their class name, text, equality and hash as script
 * values. A style behaves as a record and is compared by content, while a template or source
 * equals only itself, so two made from the same block still differ.
 */
#include "Wendril.Core/Runtime/Interpreter/ComponentValue.h"

#include <functional>
#include <type_traits>

namespace Wendril::Core {

namespace {

template <class T>
constexpr std::u16string_view kName = u"";
template <>
constexpr std::u16string_view kName<ComponentTemplate> = u"ComponentTemplate";
template <>
constexpr std::u16string_view kName<ComponentStyle> = u"ComponentStyle";
template <>
constexpr std::u16string_view kName<ComponentSource> = u"ComponentSource";

}  // namespace

template <class T>
std::u16string_view ComponentValue<T>::ClassName() const {
  return kName<T>;
}

template <class T>
std::u16string ComponentValue<T>::OwnText() const {
  if constexpr (std::is_same_v<T, ComponentStyle>) {
    return Held.ToString();
  } else {
    return std::u16string(kName<T>);
  }
}

template <class T>
bool ComponentValue<T>::OwnEquals(const HeapObject& other) const {
  if constexpr (std::is_same_v<T, ComponentStyle>) {
    // A style is a record: equal by its text, language and module.
    const auto* style = dynamic_cast<const ComponentValue<ComponentStyle>*>(&other);
    return style && style->Held == Held;
  } else {
    return this == &other;
  }
}

template <class T>
std::size_t ComponentValue<T>::OwnHash() const {
  if constexpr (std::is_same_v<T, ComponentStyle>) {
    // Equal styles have equal text, so they hash alike. Two that differ only in language or module
    // share a hash, and equality tells them apart.
    return std::hash<std::u16string>()(Held.Text);
  } else {
    return std::hash<const void*>()(this);
  }
}

template <class T>
const T* ComponentValue<T>::Of(const Value& value) {
  if (value.Kind() != ValueKind::Host) return nullptr;
  const auto* held = dynamic_cast<const ComponentValue<T>*>(value.Object());
  return held ? &held->Held : nullptr;
}

// The header declares these instantiations extern, so a new held type needs a line in both places.
template class ComponentValue<ComponentTemplate>;
template class ComponentValue<ComponentStyle>;
template class ComponentValue<ComponentSource>;

}  // namespace Wendril::Core
