/*
 * Builds, prints and checks the signatures that methods are held to. From reads one out of an
 * element's attributes, while ComponentContract supplies a fixed set built once. Problem reads the
 * candidate element through From, compares it with the required signature and uses Display to word
 * what is missing. Display and Problem dereference Parameters without a null test, so a signature
 * must carry a list, even an empty one, before it reaches them.
 */
#include "Wendril.Core/Runtime/Interpreter/MethodSignature.h"

#include "Wendril.Syntax/Code/ComponentScript.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Core {

namespace {

// One shared empty list: equality of signatures compares the list pointers, so two built by Fixed
// with the same name, return type and flag are equal.
std::shared_ptr<const std::vector<Syntax::ParameterEntry>> NoParameters() {
  static const auto none = std::make_shared<const std::vector<Syntax::ParameterEntry>>();
  return none;
}

MethodSignature Fixed(std::u16string name, std::u16string returns, bool optional) {
  return {std::move(name), std::move(returns), NoParameters(), optional};
}

}  // namespace

std::u16string MethodSignature::Display() const {
  // A missing name prints as nothing, so an unnamed signature without parameters reads "fn ()".
  std::u16string out = u"fn " + Name.value_or(u"") + u"(";
  bool first = true;
  for (const Syntax::ParameterEntry& p : *Parameters) {
    if (!first) out += u", ";
    first = false;
    out += p.Name;
    if (p.Type) out += u": " + *p.Type;
  }
  out += u")";
  if (Returns) out += u": " + *Returns;
  return out;
}

MethodSignature MethodSignature::From(const Syntax::MarkupElement& element) {
  MethodSignature signature;
  if (const std::u16string_view* name = element.GetAttributeValue(u"name")) {
    signature.Name = std::u16string(Syntax::Trimming::Trim(*name));
  }
  signature.Returns = Syntax::ComponentScript::Returns(element);
  const std::u16string_view* params = element.GetAttributeValue(u"params");
  // Each call makes a new list, so two signatures read from the same element are not equal under
  // operator==; Problem therefore compares the entries themselves.
  signature.Parameters = std::make_shared<const std::vector<Syntax::ParameterEntry>>(
      params ? Syntax::ParameterList::Read(*params) : std::vector<Syntax::ParameterEntry>{});
  // Only the attribute's presence counts, whatever its value.
  signature.Optional = element.GetAttribute(u"optional") != nullptr;
  return signature;
}

std::optional<std::u16string> MethodSignature::Problem(const MethodSignature& required,
                                                       const Syntax::MarkupElement* element) {
  if (!element) {
    if (required.Optional) return std::nullopt;
    return u"implement " + required.Display();
  }
  const MethodSignature own = From(*element);
  // The sizes are compared first, so the loop can index both lists with i. Return types must agree
  // exactly: a missing one does not match a written "any", unlike a parameter's type.
  bool fits =
      own.Returns == required.Returns && own.Parameters->size() == required.Parameters->size();
  // Parameters match by position, name and type. If the required one has a default, the element's
  // must have one too, though its text may differ; a default the contract lacks is accepted.
  for (size_t i = 0; fits && i < own.Parameters->size(); ++i) {
    const Syntax::ParameterEntry& want = (*required.Parameters)[i];
    const Syntax::ParameterEntry& have = (*own.Parameters)[i];
    // An absent type is any.
    fits = want.Name == have.Name && want.Type.value_or(u"any") == have.Type.value_or(u"any") &&
           (!want.Default || have.Default);
  }
  if (fits) return std::nullopt;
  return u"match the signature " + required.Display();
}

const std::vector<MethodSignature>& MethodSignature::ComponentContract() {
  static const std::vector<MethodSignature> contract = {
      Fixed(u"render", u"Component", false),
      Fixed(u"style", u"ComponentStyle", true),
  };
  return contract;
}

// Relies on render being the first entry of the contract.
const MethodSignature& MethodSignature::Render() { return ComponentContract().front(); }

}  // namespace Wendril::Core
