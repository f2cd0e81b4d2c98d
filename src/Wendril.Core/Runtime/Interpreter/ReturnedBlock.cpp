/*
 * Recognizes a fenced block in a value's text while plans are built, and turns it into a component
 * object each time the value is returned. Lower searches the value attribute with Find and stores
 * the block as the constant of a new plan; Of reads it back from such a plan, and Make builds the
 * object for the given scope. One block serves every return, so only its html check flag changes.
 */
#include "Wendril.Core/Runtime/Interpreter/ReturnedBlock.h"

#include "Wendril.Core/Runtime/Interpreter/ComponentValue.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Syntax/Code/ComponentScript.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"

namespace Wendril::Core {

using Syntax::ComponentScript;

Ref<ReturnedBlock> ReturnedBlock::Find(const Syntax::MarkupElement& function,
                                       const Syntax::DecodedText& value) {
  std::u16string_view text = value.Value();
  // Most values hold no fence at all.
  if (text.find(u"```") == std::u16string::npos) return nullptr;
  auto make = [&](Kind kind, Syntax::StringBlock block) {
    return MakeRef<ReturnedBlock>(kind, function, value, std::move(block));
  };
  // The first kind that matches decides: an html block with a Problem yields null without the css
  // or source tests being tried.
  if (auto html = ComponentScript::HtmlBlock(function, text)) {
    if (!html->Problem) return make(Kind::Template, std::move(*html));
  } else if (auto style = ComponentScript::StyleBlock(function, text)) {
    if (!style->Problem) return make(Kind::Style, std::move(*style));
  } else if (auto source = ComponentScript::SourceBlock(function, text)) {
    if (!source->Problem) return make(Kind::Source, std::move(*source));
  }
  return nullptr;
}

const Syntax::MarkupElement* ReturnedBlock::FunctionAround(const Syntax::MarkupElement& element) {
  for (const Syntax::MarkupElement* parent : element.Ancestors()) {
    if (parent->Name == u"fn") return parent;
  }
  return nullptr;
}

void ReturnedBlock::Lower(ElementPlan& plan, const Syntax::MarkupElement& function,
                          Module& module) {
  for (AttributePlan& attribute : plan.Attributes) {
    if (attribute.Name != u"value" || !attribute.Expression || !attribute.Attribute ||
        !attribute.Attribute->Value) {
      continue;
    }
    // Only the first value attribute that has both an expression and text is searched; without a
    // block its plan stays untouched.
    Ref<ReturnedBlock> block = Find(function, *attribute.Attribute->Value);
    if (!block) return;
    const ExprPlan& plain = *attribute.Expression;
    ExprPlan& made = module.NewExpr();
    made.Op = ExprOp::ComponentBlock;
    made.Node = plain.Node;
    made.Offset = plain.Offset;
    made.Source = plain.Source;
    made.Text = plain.Text;
    // The constant owns the block, which so lives as long as this plan holds it.
    made.Constant = Value::Object(std::move(block));
    attribute.Expression = &made;
    return;
  }
}

// The cast is unchecked, so the plan must be one that Lower made.
const ReturnedBlock& ReturnedBlock::Of(const ExprPlan& plan) {
  return *static_cast<const ReturnedBlock*>(plan.Constant.Object());
}

Value ReturnedBlock::Make(Scope& scope, Module& module) const {
  switch (Which) {
    case Kind::Template:
      // The flag is set only after Check returns: if it throws, the next return checks and raises
      // again. Threads arriving together may each run the check.
      if (!html_checked_.load(std::memory_order_acquire)) {
        ComponentTemplate::Check(Block, module, *Text);
        html_checked_.store(true, std::memory_order_release);
      }
      return ComponentValue<ComponentTemplate>::Make(
          ComponentTemplate::Checked(Block, scope, module, *Text));
    case Kind::Style:
      return ComponentValue<ComponentStyle>::Make(
          ComponentStyle{Block.Text, Block.Language().value_or(u""), &module});
    case Kind::Source:
      if (auto source = ComponentSource::Make(*Function, *Text, scope, module)) {
        return ComponentValue<ComponentSource>::Make(std::move(*source));
      }
      break;
  }
  return Value();
}

}  // namespace Wendril::Core
