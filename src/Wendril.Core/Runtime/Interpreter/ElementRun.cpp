/*
 * Reads one element's attributes and content for its handler and runs its children. The readers
 * that take a name look up the attribute's plan first and fall back when there is none; a planned
 * expression is evaluated by the owning interpreter in the run's scope, while plain text is used
 * as written. Content takes the same path, and outside code form its layout is tidied. Errors get
 * their place here, at the attribute when one is known and otherwise at the element.
 */
#include "Wendril.Core/Runtime/Interpreter/ElementRun.h"

#include "Wendril.Core/Runtime/Shapes/TextLayout.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Text/ElementText.h"
#include "Wendril.Syntax/Text/FlagText.h"

namespace Wendril::Core {

Value ElementRun::Eval(std::u16string_view name) const {
  const AttributePlan* attribute = Attribute(name);
  return attribute ? Eval(*attribute) : Value();
}

Value ElementRun::Eval(const AttributePlan& attribute) const {
  if (attribute.Expression) return Owner.Evaluate(*attribute.Expression, In, Context());
  // An attribute written without a value gives null here, just as an absent one does; Flag tells
  // the two apart because it checks HasValue itself.
  if (!attribute.HasValue) return Value();
  return Value::Text(attribute.Text);
}

std::optional<std::u16string> ElementRun::Text(std::u16string_view name) const {
  const AttributePlan* attribute = Attribute(name);
  if (!attribute) return std::nullopt;
  // Only a template is evaluated. An attribute with any other expression gives its Text
  // unevaluated, so a caller that wants the value must use Eval.
  if (attribute->Expression && attribute->Expression->Op == ExprOp::Template) {
    std::u16string out;
    Owner.AppendTemplate(*attribute->Expression, In, Context(), out);
    return out;
  }
  return attribute->Text;
}

double ElementRun::Number(std::u16string_view name, double fallback) const {
  const AttributePlan* attribute = Attribute(name);
  if (!attribute) return fallback;
  try {
    return Values::ToNumber(
        Eval(*attribute), u"<" + std::u16string(Element.Name) + u" " + std::u16string(name) + u">");
  } catch (WendrilException& error) {
    LocateAt(error, attribute);
    throw;
  }
}

bool ElementRun::Flag(std::u16string_view name, bool fallback) const {
  const AttributePlan* attribute = Attribute(name);
  if (!attribute) return fallback;
  if (!attribute->HasValue) return true;
  // The text is tried as a flag word first; only when that gives nothing does the truth of the
  // evaluated value decide.
  if (auto flag = Syntax::FlagText::Read(attribute->Text)) return *flag;
  return Values::Truthy(Eval(*attribute));
}

std::u16string ElementRun::ContentText() const {
  if (Element.ContentExpression) {
    std::u16string out;
    if (Element.ContentExpression->Op == ExprOp::Template) {
      if (From.IsCode) {
        Owner.AppendTemplate(*Element.ContentExpression, In, Context(), out);
        return out;
      }
      // The XML form's literal indentation is tidied; values keep their own
      // lines and blanks, so they are held apart meanwhile.
      std::vector<std::u16string> held;
      // With the values 'a', '' and 'b', held ends as a, b and the text carries placeholders 0 and
      // 1. The empty value takes no number, so a placeholder's number is always its index in held.
      for (const ExprPlan* part : Element.ContentExpression->Items) {
        if (part->TemplateLiteral) {
          out += part->Constant.TextView();
          continue;
        }
        std::u16string written = Values::ToStr(Owner.Evaluate(*part, In, Context()));
        if (written.empty()) continue;
        held.push_back(std::move(written));
        out += TextLayout::Placeholder(held.size() - 1);
      }
      return TextLayout::TidyHeld(out, held);
    } else {
      Values::AppendStr(Owner.Evaluate(*Element.ContentExpression, In, Context()), out);
    }
    return out;
  }
  if (!From.IsCode && Element.Content) return Syntax::ElementText::Tidy(*Element.Content);
  return Element.Content.value_or(u"");
}

Completion ElementRun::RunChildren() const {
  // An Error completion goes to RaiseOn rather than back to the caller; a handler that can pass
  // completions on calls RunBlock itself.
  const Completion flow = RunBlock();
  if (flow == Completion::Error) [[unlikely]]
    Interpreter::RaiseOn();
  return flow;
}

Completion ElementRun::RunBlock() const {
  // A block that declares nothing runs in the scope around it.
  if (!Element.Children.Declares) return Owner.RunNodes(Element.Children, In, From, true);
  // Held in a local until RunNodes returns, because the scope is passed on as a plain reference.
  ScopeRef scope = Scope::Child(&In);
  return Owner.RunNodes(Element.Children, *scope, From, true);
}

WendrilException ElementRun::Fail(Syntax::Wording message, std::u16string_view type) const {
  WendrilException error(std::move(message), type);
  Interpreter::Located(error, From, Element.Offset);
  return error;
}

WendrilException ElementRun::FailAt(const AttributePlan* attribute, Syntax::Wording message,
                                    std::u16string_view type) const {
  WendrilException error(std::move(message), type);
  LocateAt(error, attribute);
  return error;
}

void ElementRun::LocateAt(WendrilException& error, const AttributePlan* attribute) const {
  Interpreter::Located(error, From, attribute ? attribute->Offset : Element.Offset);
}

}  // namespace Wendril::Core
