// The element half of lowering: attributes, content and children of each
// checked element become its plan.
#include <algorithm>

#include "Wendril.Core/Runtime/Interpreter/ComponentElements.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Lowering.h"
#include "Wendril.Core/Runtime/Values/JsonText.h"
#include "Wendril.Syntax/Markup/MarkupAttribute.h"
#include "Wendril.Syntax/Metadata/AttributeInfo.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Core {
namespace {

using namespace Wendril::Syntax;

// Empty text counts as blank, because the loop then finds nothing to reject. Only space, tab,
// carriage return and line feed are skipped, so a no-break space makes the text non-blank.
bool IsBlank(std::u16string_view text) {
  for (char16_t c : text) {
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return false;
  }
  return true;
}

// The element's text children as one decoded text, or none.
std::optional<DecodedText> ContentOf(const MarkupElement& element) {
  std::vector<const MarkupText*> texts;
  for (const auto& child : element.Children) {
    if (const MarkupText* text = AsText(child.get())) texts.push_back(text);
  }
  if (texts.empty()) return std::nullopt;
  // A lone text keeps its own offsets as they are; only several texts need the joining below.
  if (texts.size() == 1) return texts.front()->Text;
  std::u16string value;
  std::vector<int32_t> offsets;
  for (const MarkupText* text : texts) {
    value += text->Text.Value();
    // Each part is cut to one offset per character, so that position i of the joined value still
    // matches entry i of the joined offsets. An extra end entry left in the middle would shift
    // every later position. Texts of 3 and 2 characters give 5 entries here.
    std::vector<int32_t> part = text->Text.Offsets();
    part.resize(text->Text.Value().size());
    offsets.insert(offsets.end(), part.begin(), part.end());
  }
  // One closing entry maps the position just past the last character to the source end of the last
  // text.
  offsets.push_back(texts.back()->Span.End());
  return DecodedText(std::move(value), std::move(offsets));
}

// Whether running the element may declare a name in the scope it runs in.
bool Declares(const ElementPlan& plan) {
  static const std::u16string_view kDeclaring[] = {
      u"let", u"const", u"fn", u"collection", u"import", u"enum", u"type", u"error", u"extend"};
  for (std::u16string_view name : kDeclaring) {
    if (plan.Name == name) return true;
  }
  // A call declares a name only when it has an `into` attribute to store its result under.
  if (plan.Name == u"call") return plan.Attribute(u"into") != nullptr;
  if (plan.Name == u"do") {
    // One assignment whose operator is exactly `=` is enough; a `do` whose assignments all use
    // other operators declares nothing.
    for (const ExprPlan* statement : plan.ContentStatements) {
      if (statement->Op == ExprOp::Assign && statement->Text == u"=") return true;
    }
  }
  return false;
}

// Whether `statement` is `$name = {...}`.
bool StoresLiteral(const ExprPlan& statement) {
  // A and B are tested before they are read, so an assignment lacking either side simply does not
  // match.
  return statement.Op == ExprOp::Assign && statement.PlainAssign && statement.A && statement.B &&
         statement.A->Op == ExprOp::Variable && statement.B->Op == ExprOp::Map;
}

// The members the statements of `block` after the `from`th of its `at`th element store by name
// into the variable `name` (`$name.member = value`) that are not among `literal`'s keys: room
// its maps are made with. Only a hint of size, so later stores into another value of the name
// do no harm.
std::uint8_t SpareMembers(const StatementList& block, std::size_t at, std::size_t from, NameId name,
                          const ExprPlan& literal) {
  // At most eight names are gathered, which keeps the array fixed in size and the count well
  // within the byte returned.
  constexpr std::size_t kMostSpare = 8;
  std::u16string_view added[kMostSpare];
  std::size_t count = 0;
  for (std::size_t i = at; i < block.size() && count < kMostSpare; ++i) {
    const std::vector<const ExprPlan*>& statements = block[i]->ContentStatements;
    // In the element that holds the literal, the scan starts just after the literal's own
    // statement; in later elements it starts at their first. For a literal at statement 1 of
    // element 2 it reads element 2 from statement 2, then element 3 from statement 0.
    for (std::size_t j = i == at ? from + 1 : 0; j < statements.size() && count < kMostSpare; ++j) {
      const ExprPlan& later = *statements[j];
      if (later.Op != ExprOp::Assign || !later.PlainAssign || !later.A || !later.B) continue;
      const ExprPlan& target = *later.A;
      // The target must be one member directly on the variable: `$name.a.b = 1` is passed over,
      // since its inner part is a member rather than a variable.
      if (target.Op != ExprOp::Member || target.NullSafe || !target.A ||
          target.A->Op != ExprOp::Variable || target.A->Name != name) {
        continue;
      }
      const std::u16string_view member = target.Text;
      // Keys the literal has and names already gathered take no further room. After `$u = {id:
      // 1}`, stores to `$u.name`, `$u.id` and `$u.name` again give a count of 1.
      if (std::find(literal.Keys.begin(), literal.Keys.end(), member) != literal.Keys.end() ||
          std::find(added, added + count, member) != added + count) {
        continue;
      }
      added[count++] = member;
    }
  }
  return static_cast<std::uint8_t>(count);
}

// Map literals stored in a variable of the block, sized for the members the block gives them.
void SizeLiterals(const StatementList& block) {
  for (std::size_t i = 0; i < block.size(); ++i) {
    const std::vector<const ExprPlan*>& statements = block[i]->ContentStatements;
    for (std::size_t j = 0; j < statements.size(); ++j) {
      const ExprPlan& statement = *statements[j];
      if (!StoresLiteral(statement)) continue;
      // The statements hold their plans as const, so the cast is needed to write the size. It can
      // only be worked out now, when the statements after the literal have been lowered too.
      const_cast<ExprPlan&>(*statement.B).Spare =
          SpareMembers(block, i, j, statement.A->Name, *statement.B);
    }
  }
}

}  // namespace

// Case is ignored and the first match wins. The result points into Attributes, so Element fills
// that list completely before it looks anything up or keeps a pointer such as Test.
const AttributePlan* ElementPlan::Attribute(std::u16string_view name) const {
  for (const AttributePlan& attribute : Attributes) {
    if (Syntax::TextCase::EqualsIgnoringCase(attribute.Name, name)) return &attribute;
  }
  return nullptr;
}

// Looks at direct children only and, unlike Attribute, compares names with their case. The first
// match is returned.
const ElementPlan* ElementPlan::ChildNamed(std::u16string_view name) const {
  for (const ElementPlan* child : Children) {
    if (child->Name == name) return child;
  }
  return nullptr;
}

// Needs plan.Definition to be set, since the declared kind of each attribute decides how its value
// is lowered. An attribute the definition does not know keeps its text and gets no expression,
// except on a component.
void Lowering::PrepareAttributes(ElementPlan& plan, const MarkupElement& element) {
  const ElementInfo& info = plan.Definition->Info;
  const MarkupAttribute* type_attribute = element.GetAttribute(u"type");
  const bool typed = type_attribute != nullptr;
  // A `type` attribute without a value still makes the element typed, with an empty type text.
  const std::u16string_view type_text =
      typed && type_attribute->Value ? type_attribute->Value->Value() : std::u16string_view();
  for (const MarkupAttribute& attribute : element.Attributes) {
    AttributePlan out;
    out.Name = attribute.Name;
    out.Attribute = &attribute;
    out.HasValue = attribute.Value.has_value();
    // Points at the first character of the value, or at the attribute itself when it has no value.
    out.Offset = attribute.Value ? attribute.Value->ToSource(0) : attribute.Span.Start;
    if (attribute.Value) out.Text = attribute.Value->Value();
    const AttributeInfo* known = info.GetAttribute(attribute.Name);
    // A component's attributes are its fields: texts with { } values.
    if (!known && attribute.Value && plan.Definition == &ComponentElements::Definition()) {
      out.Expression = Template(*attribute.Value, 0);
    }
    if (known && attribute.Value) {
      switch (known->Kind) {
        case AttributeKind::Expression:
          // A blank value leaves Expression null instead of being parsed, and Element relies on
          // that null when it picks a direct statement.
          if (IsBlank(out.Text)) break;
          // Only `value` and `default` of a typed element may be raw words. For one such as small,
          // TypedExpression returns null and the attribute is left with its Text alone.
          out.Expression = typed && (attribute.Name == u"value" || attribute.Name == u"default")
                               ? TypedExpression(*attribute.Value, type_text)
                               : Expression(*attribute.Value);
          break;
        case AttributeKind::Expressions:
          if (!IsBlank(out.Text)) {
            // The items are wrapped in one List plan, because an attribute has room for a single
            // expression.
            ExprPlan& list = module_.NewExpr();
            list.Op = ExprOp::List;
            list.Offset = out.Offset;
            for (const ExprPlan* item : ExpressionList(*attribute.Value))
              list.Items.push_back(item);
            out.Expression = &list;
          }
          break;
        case AttributeKind::TemplateText:
          out.Expression = Template(*attribute.Value, 0, true);
          break;
        default:
          if (known->ReadsAsTemplate(out.Text)) out.Expression = Template(*attribute.Value, 0);
          break;
      }
    }
    plan.Attributes.push_back(std::move(out));
  }
}

ElementPlan* Lowering::Element(const MarkupElement& element) {
  // This reference stays in use while the children below create their own plans, so NewElement
  // must not move plans it has already handed out.
  ElementPlan& plan = module_.NewElement();
  plan.Element = &element;
  module_.Plans[&element] = &plan;
  plan.Name = ElementInfo::BareName(element.Name);
  plan.Offset = element.Span.Start;
  // The module's root is looked up as `wendril` whatever name it is written with, unless the
  // module is package-rooted.
  const bool root = &element == module_.Root && !module_.PackageRooted;
  plan.Definition = root ? module_.FindElement(u"wendril") : module_.FindElement(plan.Name);
  if (!plan.Definition && ComponentElements::MayBeComponent(module_, plan.Name)) {
    plan.Definition = &ComponentElements::Definition();
  }
  // An unresolved element still gets a registered plan, but one with only its element, name and
  // offset: no attributes, children or handler.
  if (!plan.Definition) return &plan;
  plan.Handler = plan.Definition->Handler;
  const ElementInfo& info = plan.Definition->Info;
  // The package is compared as well as the name, so an `fn` defined by another package is not
  // taken for a function.
  plan.IsFunction = plan.Name == u"fn" && info.Package == u"Wendril.Core";
  plan.IsTypeDeclaration =
      plan.Definition->DeclaresType ||
      (info.Package == u"Wendril.Core" &&
       (plan.Name == u"type" || plan.Name == u"enum" || plan.Name == u"error"));
  plan.IsExtension = plan.Name == u"extend" && info.Package == u"Wendril.Core";
  PrepareAttributes(plan, element);
  if (const AttributePlan* name = plan.Attribute(u"name")) {
    std::u16string text = name->Text;
    while (!text.empty() && (text.front() == u'$' || text.front() == u'@')) text.erase(0, 1);
    while (!text.empty() && text.back() == u' ') text.pop_back();
    while (!text.empty() && text.front() == u' ') text.erase(0, 1);
    // The name is interned without its sigils and outer spaces: `$total ` becomes `total`.
    plan.VariableName = Names::Intern(text);
    plan.HasVariableName = true;
  }
  std::optional<DecodedText> content = ContentOf(element);
  if (content) {
    plan.Content = content->Value();
    plan.ContentOffset = content->ToSource(0);
  }
  if (plan.Definition->OpaqueContent) {
    // The parent reads such an element: nested elements and text both.
    plan.Children = Statements(element);
    if (content && !IsBlank(content->Value()) && info.Content == ContentKind::Template) {
      plan.ContentExpression = Template(*content, static_cast<int>(info.Literals), true);
    }
  } else {
    switch (info.Content) {
      case ContentKind::Statements:
      case ContentKind::Markup:
        plan.Children = Statements(element);
        break;
      case ContentKind::Template: {
        const AttributePlan* format = plan.Attribute(u"format");
        // Literal JSON is read as written; any other json text is a template.
        const bool json =
            format && format->Text == u"json" && content && JsonText::IsValid(content->Value());
        if (content && !json) {
          // Blank content is lowered here too, unlike in the opaque branch above, so whitespace
          // alone still yields a template.
          plan.ContentExpression = Template(*content, static_cast<int>(info.Literals), true);
        }
        break;
      }
      case ContentKind::Expression:
        if (content && !IsBlank(content->Value())) {
          // An element that accepts a `name` but was written without one holds statements in its
          // content; with the name given, or not accepted at all, the content is a single
          // expression.
          if (info.GetAttribute(u"name") && !element.GetAttribute(u"name")) {
            plan.ContentStatements = ExpressionStatements(*content);
          } else {
            plan.ContentExpression = Expression(*content);
          }
        }
        break;
      case ContentKind::AssignmentStatements:
        if (content && !IsBlank(content->Value()))
          plan.ContentStatements = ExpressionStatements(*content);
        break;
      case ContentKind::Empty:
        break;
    }
  }
  // A let's statements declare their names afresh, so their calls never store back into the
  // variable they read.
  if (plan.Name == u"let") {
    for (const ExprPlan* statement : plan.ContentStatements) {
      if (statement->Op == ExprOp::Assign && statement->B) {
        const_cast<ExprPlan&>(*statement->B).AssignsBack = false;
        const_cast<ExprPlan&>(*statement->B).Spine = false;
        const_cast<ExprPlan&>(*statement).AssignsBack = false;
      }
    }
  }
  plan.Test = plan.Attribute(u"test");
  plan.ValueAttribute = plan.Attribute(u"value");
  // Only an expression attribute reads the same run directly as through the handler.
  if (info.Package == u"Wendril.Core" && plan.Handler) {
    // An `if` with a blank test has no expression, so it gets no direct form and is left to its
    // handler.
    if (plan.Name == u"if" && plan.Test && plan.Test->Expression) {
      plan.Direct = DirectStatement::If;
    } else if (plan.Name == u"return" &&
               (!plan.ValueAttribute || plan.ValueAttribute->Expression)) {
      plan.Direct = DirectStatement::Return;
    } else if (plan.Name == u"do") {
      plan.Direct = DirectStatement::Do;
    } else if (plan.Name == u"guard" && plan.Test && plan.Test->Expression) {
      plan.Direct = DirectStatement::Guard;
    }
  }
  // Runs last, so the hook sees the finished plan, and it receives this object to lower more with.
  if (plan.Definition->Prepare) plan.Definition->Prepare(plan, *this);
  return &plan;
}

ElementPlan* Lowering::CheckedElement(const MarkupElement& element) {
  // The check has to come first, because Element reports nothing about an element it cannot
  // resolve and just returns a bare plan.
  interpreter_.CheckElement(module_, element, false);
  return Element(element);
}

StatementList Lowering::Statements(const MarkupElement& element) {
  StatementList out;
  // The counters are noted before the children are lowered and compared afterwards. Nested blocks
  // advance the same counters, so a function deep inside marks the enclosing blocks as capturing
  // too: closures_ going from 4 to 5 sets Captures.
  const std::size_t closures = closures_;
  const std::size_t loop_reads = loop_reads_;
  const std::size_t dot_reads = dot_reads_;
  for (const auto& child : element.Children) {
    const MarkupElement* e = AsElement(child.get());
    // Text children are skipped here; Element takes them in through ContentOf.
    if (!e) continue;
    ElementPlan* plan = Element(*e);
    out.push_back(plan);
    // A deferred block (a test, a hook) keeps the scope it ran in, as a closure does.
    if (plan->IsFunction ||
        (plan->Definition && plan->Definition->Info.Role == Syntax::ElementRole::TestBlock)) {
      ++closures_;
    }
    // Unlike the counters, Hoists and Declares look only at the block's direct children.
    out.Hoists = out.Hoists || plan->IsFunction || plan->IsTypeDeclaration || plan->IsExtension;
    out.Declares = out.Declares || Declares(*plan);
  }
  // Has to wait until the whole block is lowered, since a literal is sized by the statements that
  // follow it.
  SizeLiterals(out);
  out.Captures = closures_ != closures;
  out.ReadsLoop = loop_reads_ != loop_reads;
  out.ReadsDot = dot_reads_ != dot_reads;
  out.Compiled.SetOwned();
  return out;
}

}  // namespace Wendril::Core
