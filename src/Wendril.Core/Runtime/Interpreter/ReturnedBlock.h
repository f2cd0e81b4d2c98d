// The fenced block that the value of a function or of a return holds: an
// html block becomes a ComponentTemplate, a css block a ComponentStyle and a
// Markdown or LaTeX block a ComponentSource. Found once while the module
// loads, where the value's plan becomes a block plan (ExprOp::ComponentBlock);
// a value that holds none keeps its plain expression and pays nothing.
#pragma once

#include <atomic>
#include <cstdint>

#include "Wendril.Core/Runtime/Values/HeapObject.h"
#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Syntax/Grammar/StringBlock.h"
#include "Wendril.Syntax/Markup/DecodedText.h"

namespace Wendril::Syntax {
class MarkupElement;
}

namespace Wendril::Core {

struct ElementPlan;
struct ExprPlan;
class Module;
class Scope;

class ReturnedBlock final : public HeapObject {
 public:
  enum class Kind : std::uint8_t { Template, Style, Source };

  ReturnedBlock(Kind kind, const Syntax::MarkupElement& function, const Syntax::DecodedText& value,
                Syntax::StringBlock block)
      : HeapObject(ValueKind::Host),
        Which(kind),
        Function(&function),
        Text(&value),
        Block(std::move(block)) {}

  const Kind Which;
  // The fn element the block is returned from, and the value text; both live
  // in the module's tree.
  const Syntax::MarkupElement* const Function;
  const Syntax::DecodedText* const Text;
  const Syntax::StringBlock Block;

  // The first block that counts: html, then css, then a source; null when
  // the value holds none (or its fence is open).
  static Ref<ReturnedBlock> Find(const Syntax::MarkupElement& function,
                                 const Syntax::DecodedText& value);
  // Turns the value attribute of a fn or return element into a block plan
  // when its value holds a block; `function` is the fn the value returns from.
  static void Lower(ElementPlan& plan, const Syntax::MarkupElement& function, Module& module);
  // The nearest fn element around a return, or null.
  static const Syntax::MarkupElement* FunctionAround(const Syntax::MarkupElement& element);

  // The object for one return, in the scope the function ran in; an html
  // block that is not well-formed raises Syntax, located in the script.
  Value Make(Scope& scope, Module& module) const;
  // The block of a block plan.
  static const ReturnedBlock& Of(const ExprPlan& plan);

  std::u16string_view ClassName() const override { return u"returned block"; }

 private:
  // An html block passed its check once; the body never changes, so every
  // later return builds the template without parsing it again.
  mutable std::atomic<bool> html_checked_{false};
};

}  // namespace Wendril::Core
