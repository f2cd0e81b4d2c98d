// A method a type must implement to extend a type that declares method
// contracts, such as a component's render (and, optionally, style). Type
// declarations and the analyzer hold a type's methods to these signatures.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Wendril.Syntax/Expressions/ParameterList.h"

namespace Wendril::Syntax {
class MarkupElement;
}

namespace Wendril::Core {

struct MethodSignature {
  std::optional<std::u16string> Name;
  std::optional<std::u16string> Returns;
  std::shared_ptr<const std::vector<Syntax::ParameterEntry>> Parameters;
  bool Optional = false;

  // "fn render(): Component"; a typed parameter reads "name: type".
  std::u16string Display() const;
  // The same list object, not an equal one.
  bool operator==(const MethodSignature& other) const {
    return Name == other.Name && Returns == other.Returns && Optional == other.Optional &&
           Parameters == other.Parameters;
  }

  // The signature an fn element declares.
  static MethodSignature From(const Syntax::MarkupElement& element);
  // None when the element fulfils the signature (or it is optional and there
  // is none), else what is missing: "implement ..." or "match the signature ...".
  static std::optional<std::u16string> Problem(const MethodSignature& required,
                                               const Syntax::MarkupElement* element);
  // render returning Component, required; style returning ComponentStyle.
  static const std::vector<MethodSignature>& ComponentContract();
  static const MethodSignature& Render();
};

}  // namespace Wendril::Core
