// The core statements that put values into scopes, print, import and end
// the run: wendril, let, set, const, do, echo, import, exit, wait.
#include <chrono>
#include <thread>

#include "Wendril.Core/Runtime/CorePackage/CoreHandlers.h"
#include "Wendril.Core/Runtime/Interpreter/Extensions.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptExports.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Values/ControlSignal.h"
#include "Wendril.Core/Runtime/Values/Duration.h"
#include "Wendril.Core/Runtime/Values/JsonText.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"

namespace Wendril::Core::CoreHandlers {
namespace {

// Each handler runs one element: it takes an ElementRun, which carries the element's plan, the
// scope `In` and the module `From`, and returns an ElementResult or throws. Let and Set both go
// through Assign, which works out a value, converts it, combines it with the old one and only then
// stores it; statement content goes through RunStatements instead, as it does for Do. Collection
// builds its whole value through the recursive Items before it declares anything. Several handlers
// catch a WendrilException only to give it the place of an attribute and then throw it on.
bool IsBlank(std::u16string_view text) {
  for (char16_t c : text) {
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return false;
  }
  return true;
}

// Runs assignment statements; in the code form a plain "=" to a name that is
// not visible yet declares it.
void RunStatements(ElementRun& run, const std::vector<const ExprPlan*>& statements, bool declare) {
  const EvalContext context = run.Context();
  for (const ExprPlan* statement : statements) {
    if (statement->PlainStore) {
      // The right side is evaluated before the name is looked up, so the visibility test sees the
      // scope as that evaluation left it.
      Value value = run.Owner.Evaluate(*statement->B, run.In, context);
      Value existing;
      const bool visible = run.In.TryGet(statement->A->Name, existing);
      // With `declare` set each plain store declares. Otherwise only the code form does, and only
      // for a name not visible yet; a visible name is assigned where it already is.
      const bool declares = declare || (run.From.IsCode && !visible);
      run.Owner.AssignValue(*statement->A, std::move(value), run.In, context, declares);
      continue;
    }
    // Statements that are not plain stores are evaluated whole, so `declare` has no effect on
    // them.
    run.Owner.Evaluate(*statement, run.In, context);
  }
}

}  // namespace

ElementResult Root(ElementRun& run) { return {0, 0, run.RunChildren()}; }

ElementResult Nothing(ElementRun&) { return {}; }

ElementResult NotBuilt(ElementRun& run) {
  throw run.Fail(u"<" + std::u16string(run.Element.Name) + u"> is not available in this build.",
                 u"Platform");
}

// Has no successful outcome: the element's name only picks the message. The last branch is the
// fallback, so a name not tested above is told that it belongs in <type>.
ElementResult OnlyInParent(ElementRun& run) {
  const std::u16string_view name = run.Element.Name;
  std::u16string message;
  if (name == u"field") {
    message = u"<field> must be directly inside <type>, <error>, <model> or <job>.";
  } else if (name == u"case" || name == u"default") {
    message = u"<" + std::u16string(name) + u"> must be directly inside <match>.";
  } else if (name == u"item") {
    message = u"<item> must be inside <collection>.";
  } else {
    message = u"<" + std::u16string(name) + u"> must be directly inside <type>.";
  }
  throw run.Fail(message, u"Syntax");
}

static ElementResult Assign(ElementRun& run, bool declare) {
  const ElementPlan& element = run.Element;
  const EvalContext context = run.Context();
  const AttributePlan* name = element.Attribute(u"name");
  if (!name) {
    // The statement form returns at once; the attributes `value`, `type`, `op` and `const` are
    // read only when there is a name.
    if (!element.ContentStatements.empty()) {
      RunStatements(run, element.ContentStatements, declare);
      return {};
    }
    const std::u16string e(element.Name);
    throw run.Fail(u"<" + e + u"> needs a name and value, e.g. <" + e +
                       u" name=\"count\" value=\"0\" />, or a statement like <" + e +
                       u">$count = 0</" + e + u">.",
                   u"Syntax");
  }
  const AttributePlan* value_attribute = element.Attribute(u"value");
  const AttributePlan* type = element.Attribute(u"type");
  Value value;
  if (value_attribute) {
    value = run.Eval(*value_attribute);
  } else if (element.ContentExpression) {
    value = run.Owner.Evaluate(*element.ContentExpression, run.In, context);
  }
  // The conversion comes before `op`, so it shapes the operand that was given and not the combined
  // result.
  if (type) {
    try {
      value = run.Owner.ConvertTo(value, type->Text, u"$" + Names::Text(element.VariableName),
                                  run.In, &run.From);
    } catch (WendrilException& error) {
      run.LocateAt(error, value_attribute);
      throw;
    }
  }
  const AttributePlan* op = element.Attribute(u"op");
  std::u16string op_text = op ? op->Text : u"";
  // An empty `op` and "=" both mean a plain store, which needs no current value. Any other
  // operator reads the variable first and fails when it is not defined.
  if (!op_text.empty() && op_text != u"=") {
    Value current;
    if (!run.In.TryGet(element.VariableName, current)) {
      throw run.FailAt(name,
                       u"$" + Names::Text(element.VariableName) + u" is not defined, so op=\"" +
                           op_text + u"\" can't update it.",
                       u"Name");
    }
    // The same rule as the expression's compound assignment: += on a list adds an item.
    static const std::pair<std::u16string_view, BinOp> kOps[] = {{u"+=", BinOp::Add},
                                                                 {u"-=", BinOp::Subtract},
                                                                 {u"*=", BinOp::Multiply},
                                                                 {u"/=", BinOp::Divide}};
    // Combine works from an expression plan, so one is put together here with the operator, its
    // text and the offset of the name attribute. An operator missing from the table stays Unknown
    // and goes to Combine like that.
    ExprPlan at;
    at.Offset = name->Offset;
    at.Text = op_text;
    at.Binary = BinOp::Unknown;
    for (const auto& [t, b] : kOps) {
      if (t == op_text) at.Binary = b;
    }
    // The current value is the left operand, which matters for "-=" and "/=": with 10 stored and
    // value 3, "-=" passes 10 and then 3.
    value = run.Owner.Combine(at, current, value, context);
  }
  try {
    if (declare) {
      const bool constant = run.Flag(u"const", false);
      // The type's text goes to the scope along with the variable; a `set` without a type of its
      // own asks the scope for DeclaredType below.
      run.In.Declare(element.VariableName, std::move(value), constant,
                     type ? std::optional<std::u16string>(type->Text) : std::nullopt);
    } else {
      if (!type) {
        // This conversion runs after `op`, so here it is the combined result that is turned into
        // the declared type.
        if (auto declared = run.In.DeclaredType(element.VariableName)) {
          try {
            value = run.Owner.ConvertTo(value, *declared, u"$" + Names::Text(element.VariableName),
                                        run.In, &run.From);
          } catch (WendrilException& error) {
            run.LocateAt(error, value_attribute);
            throw;
          }
        }
      }
      run.In.Assign(element.VariableName, std::move(value));
    }
  } catch (WendrilException& error) {
    run.LocateAt(error, name);
    throw;
  }
  return {};
}

ElementResult Let(ElementRun& run) { return Assign(run, true); }
ElementResult Set(ElementRun& run) { return Assign(run, false); }

// A shorter path than Assign: there is no `op` and no statement form, and the type only converts
// the value, without being passed to Declare.
ElementResult Const(ElementRun& run) {
  const ElementPlan& element = run.Element;
  Value value;
  if (const AttributePlan* v = element.Attribute(u"value")) {
    value = run.Eval(*v);
  } else if (element.ContentExpression) {
    value = run.Owner.Evaluate(*element.ContentExpression, run.In, run.Context());
  }
  if (const AttributePlan* type = element.Attribute(u"type")) {
    value = run.Owner.ConvertTo(value, type->Text, u"$" + Names::Text(element.VariableName), run.In,
                                &run.From);
  }
  try {
    run.In.Declare(element.VariableName, std::move(value), true);
  } catch (WendrilException& error) {
    run.LocateAt(error, element.Attribute(u"name"));
    throw;
  }
  return {};
}

// Passing false for `declare` means that a new name comes into being here only in the code form.
ElementResult Do(ElementRun& run) {
  RunStatements(run, run.Element.ContentStatements, false);
  return {};
}

ElementResult Echo(ElementRun& run) {
  const ElementPlan& element = run.Element;
  const AttributePlan* format_attribute = element.Attribute(u"format");
  // A missing format counts as "text". The loops below cut spaces, so " json " is read as "json",
  // while a format that is empty or only spaces ends up empty and fails the check further down.
  std::u16string format = format_attribute ? format_attribute->Text : u"text";
  while (!format.empty() && format.back() == u' ') format.pop_back();
  while (!format.empty() && format.front() == u' ') format.erase(0, 1);
  std::u16string text;
  if (const AttributePlan* value_attribute = element.Attribute(u"value")) {
    Value value = run.Eval(*value_attribute);
    // The default format also prints structured values as JSON; other values are printed as plain
    // text.
    if (format == u"json" || (format == u"text" && JsonText::IsStructured(value))) {
      text = JsonText::Pretty(value);
    } else {
      text = Values::ToStr(value);
    }
  } else if (format == u"json") {
    std::u16string raw = element.Content.value_or(u"");
    // Content that is valid JSON as written is parsed without going through ContentText. Only when
    // it is not valid is the content's text worked out and parsed in its place.
    if (!JsonText::IsValid(raw)) raw = run.ContentText();
    Value parsed = Values::ParseJson(raw);
    text = JsonText::Pretty(parsed);
  } else if (element.ContentExpression && element.ContentExpression->Op == ExprOp::Template &&
             element.ContentExpression->Inclusive && format == u"text") {
    // The template is evaluated to a value rather than to text, so a list or map in the content
    // keeps its structure and can be printed as JSON.
    Value value =
        run.Owner.EvaluateTemplateValue(*element.ContentExpression, run.In, run.Context());
    text = JsonText::IsStructured(value) ? JsonText::Pretty(value) : Values::ToStr(value);
  } else {
    text = run.ContentText();
  }
  // The format is checked after the text is made but before anything is written, so an unknown
  // format prints nothing, though the value has been evaluated by then.
  if (format != u"text" && format != u"json") {
    throw run.FailAt(format_attribute, u"Unknown echo format '" + format + u"'.", u"Import");
  }
  if (run.Flag(u"newline", true)) {
    run.Owner.Host().WriteLine(text);
  } else {
    run.Owner.Host().Write(text);
  }
  return {};
}

ElementResult Import(ElementRun& run) {
  const ElementPlan& element = run.Element;
  const AttributePlan* path = element.Attribute(u"path");
  if (!element.Attribute(u"package") && !path) {
    throw run.Fail(
        u"<import> needs package=\"...\" (such as Wendril.Terminal) or path=\"...\" (a "
        u"script file).",
        u"Syntax");
  }
  // An import with only a package has nothing to run at this point.
  if (!path) return {};
  auto found = run.From.ImportModules.find(element.Element);
  if (found == run.From.ImportModules.end()) return {};
  Module& imported = *found->second;
  // The module runs before its exports are declared, because they are taken from what its run left
  // behind.
  run.Owner.RunModule(imported);
  Extensions::Import(run.From, imported);
  // With `as`, the exports are not declared as separate names in this scope.
  if (element.Attribute(u"as")) return {};
  const AttributePlan* names = element.Attribute(u"names");
  try {
    ScriptExports::DeclareExports(
        imported, names ? std::optional<std::u16string_view>(names->Text) : std::nullopt, run.In);
  } catch (WendrilException& error) {
    run.LocateAt(error, names);
    throw;
  }
  return {};
}

ElementResult Exit(ElementRun& run) {
  const double code = run.Number(u"code", 0);
  // The throw below leaves the handler, so pending output has to be flushed first.
  run.Owner.Host().Flush();
  throw ExitSignal(Values::ToInt(Value::Number(code), u"<exit code>"));
}

ElementResult Wait(ElementRun& run) {
  Value duration = run.Eval(u"duration");
  // A duration or a number of seconds; calendar months have no fixed length to wait.
  double seconds = 0;
  if (!Duration::TrySeconds(duration, seconds))
    seconds = Duration::Seconds(duration, u"<wait duration>");
  const double milliseconds = seconds * 1000;
  // Written as a negated comparison so that NaN returns here together with zero and negative
  // durations.
  if (!(milliseconds > 0)) return {};
  // The end time is kept in microseconds so that fractions of a millisecond count: 1.5 seconds
  // gives 1500 milliseconds and then 1500000 microseconds. The steady clock keeps a change of the
  // system time from altering the wait.
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::microseconds(static_cast<std::int64_t>(milliseconds * 1000));
  // The wait is cut into sleeps of 10 milliseconds so that a stop request is noticed between them;
  // one long sleep would hold it up until the end.
  while (std::chrono::steady_clock::now() < until) {
    run.Owner.ThrowIfStopped();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {};
}

// The list or map of an element's <item> children.
static Value Items(ElementRun& run, const ElementPlan& holder) {
  // The children are all checked before the first one is evaluated, so a wrong element fails
  // before any item has had an effect.
  for (const ElementPlan* child : holder.Children) {
    if (child->Name != u"item") {
      WendrilException error(u"Only <item> can go inside <" + std::u16string(holder.Name) +
                                 u">, not <" + std::u16string(child->Name) + u">.",
                             u"Syntax");
      Interpreter::Located(error, run.From, child->Offset);
      throw error;
    }
  }
  // One key is enough to make the whole collection a map; an item without a key then fails when
  // the loop reaches it.
  bool keyed = false;
  for (const ElementPlan* child : holder.Children) keyed = keyed || child->Attribute(u"key");
  auto list = ListObject::Make();
  auto map = MapObject::Make();
  for (const ElementPlan* child : holder.Children) {
    Value value;
    // Nested items win over a value attribute and over content. Each level decides for itself
    // between list and map, so a map can hold lists and the other way round.
    if (!child->Children.empty()) {
      value = Items(run, *child);
    } else if (const AttributePlan* v = child->Attribute(u"value"); v && v->Expression) {
      value = run.Owner.Evaluate(*v->Expression, run.In, run.Context());
    } else {
      std::u16string text;
      if (child->ContentExpression) {
        run.Owner.AppendTemplate(*child->ContentExpression, run.In, run.Context(), text);
      }
      double number;
      Value as_text = Value::Text(text);
      // Content that reads as a number becomes one, so an item with 42 holds a number and not
      // text. Blank content is kept from the number test and stays text.
      value =
          !IsBlank(text) && Values::TryNumber(as_text, number) ? Value::Number(number) : as_text;
    }
    if (!keyed) {
      list->Append(std::move(value));
      continue;
    }
    const AttributePlan* key = child->Attribute(u"key");
    if (!key) {
      WendrilException error(
          u"Every <item> in a map needs a key, or none of them should have one (for a list).",
          u"Syntax");
      Interpreter::Located(error, run.From, child->Offset);
      throw error;
    }
    map->Set(key->Text, std::move(value));
  }
  // A holder without children has no keys, so it gives an empty list and not an empty map.
  return keyed ? Value::Object(map) : Value::Object(list);
}

ElementResult Collection(ElementRun& run) {
  Value result = Items(run, run.Element);
  // The items are complete before the name is declared, so a failing item leaves no half-built
  // collection in the scope.
  run.In.Declare(run.Element.VariableName, std::move(result), run.Flag(u"const", false));
  return {};
}

}  // namespace Wendril::Core::CoreHandlers
