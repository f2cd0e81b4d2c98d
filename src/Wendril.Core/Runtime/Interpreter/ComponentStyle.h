// The stylesheet a component's style method returns as a fenced css block:
// its text, its language tag and the module that holds it. The page
// renderer collects it; two are equal when their text and language are and
// they come from the same module.
#pragma once

#include <string>

namespace Wendril::Core {

class Module;

struct ComponentStyle {
  std::u16string Text;
  std::u16string Language;
  const Module* From = nullptr;

  bool operator==(const ComponentStyle& other) const {
    return Text == other.Text && Language == other.Language && From == other.From;
  }
  // The record form: ComponentStyle(Text: ..., Language: ..., Module: ...).
  std::u16string ToString() const;
};

}  // namespace Wendril::Core
