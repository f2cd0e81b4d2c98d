/*
 * Runs the text of an event handler against a scope. RunHandler picks the path: text that starts
 * with a named argument goes to RunShorthands, a lone variable is toggled or called, and the rest
 * runs through ExecuteStatements. A shorthand step either does its work here and stores through
 * Assign, or is turned into statement text that also ends in ExecuteStatements. Text cut from or
 * built for a handler carries offsets back to the source, so errors raised at any depth point at
 * what was written there.
 */
#include "Wendril.Core/Runtime/Interpreter/EventHandlers.h"

#include <algorithm>

#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Interpreter/RunPlans.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Types/EnumType.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Markup/ElementDirectives.h"
#include "Wendril.Syntax/Metadata/HandlerShorthands.h"

namespace Wendril::Core {

using Syntax::DecodedText;
using Syntax::ExprNode;
using Syntax::HandlerShorthands;

namespace {

// Expects a position already mapped to the source, not an index into the handler text. The module
// and position are attached before the throw.
[[noreturn]] void Raise(Module& module, std::int32_t at, std::u16string message,
                        std::u16string_view type) {
  WendrilException error(std::move(message), type);
  Interpreter::Located(error, module, at);
  throw error;
}

// A part of the handler text, by its span there.
struct Part {
  DecodedText Text;
  std::u16string Written;
  // Counted in the source, unlike the node's span, which counts in the handler text.
  std::int32_t At = 0;
};

// The node must come from parsing this same handler, because its span is used to slice the
// handler's text.
Part PartOf(const DecodedText& handler, const ExprNode& node) {
  Part part{Syntax::ElementDirectives::Slice(handler, node.Span), {}, 0};
  part.Written = part.Text.Value();
  part.At = handler.ToSource(node.Span.Start);
  return part;
}

// Takes the first plan only, so the part has to be a single expression.
Value EvaluatePart(Interpreter& interpreter, Module& module, Scope& scope, const Part& part) {
  const auto& plans = RunPlansOf(interpreter, module, part.Text, RunPlanKind::Expression);
  return interpreter.Evaluate(*plans.front(), scope, EvalContext{&module});
}

bool Variable(Scope& scope, std::u16string_view name, Value& value) {
  return scope.TryGet(Names::Intern(name), value);
}

Record* ThisRecord(Scope& scope) {
  Value self;
  if (!Variable(scope, u"this", self)) return nullptr;
  return AsRecord(self);
}

// Null for anything but a plain variable name, and also when the scope has no record as its this
// value, so callers need one null check for all these cases.
const FieldDefinition* ThisField(const ExprNode& node, Scope& scope) {
  const auto name = EventHandlers::FieldName(&node);
  Record* record = name ? ThisRecord(scope) : nullptr;
  return record ? record->Type().Field(*name) : nullptr;
}

// Stores a value into the field a step changes.
void Assign(Interpreter& interpreter, const DecodedText& handler, const ExprNode& field,
            const Value& value, Scope& scope, Module& module) {
  const Part part = PartOf(handler, field);
  // A plain name can be stored through its own plan. The final false means the store does not
  // declare a new variable.
  if (EventHandlers::FieldName(&field)) {
    const auto& plans = RunPlansOf(interpreter, module, part.Text, RunPlanKind::Expression);
    interpreter.AssignValue(*plans.front(), value, scope, EvalContext{&module}, false);
    return;
  }
  // A member path or $.name: written out as a statement, every character of
  // which points at the target.
  std::u16string_view target = part.Written;
  // The longer prefix is tested first, since a test for $ alone would also match $.title and leave
  // .title behind. Both forms lose their prefix: $.title becomes title and $form.title becomes
  // form.title.
  if (target.starts_with(u"$.")) {
    target.remove_prefix(2);
  } else if (target.starts_with(u"$")) {
    target.remove_prefix(1);
  }
  std::u16string statement = std::u16string(target) + u" = $shorthand_value";
  // One offset for each character and one for the end position. For the target title the statement
  // has 24 characters, so 25 offsets, all equal to the target's position.
  std::vector<std::int32_t> offsets(statement.size() + 1, part.At);
  // The value travels as a variable in a child scope, so it needs no written form in the statement
  // and the helper name stays out of the handler's own scope.
  ScopeRef inner = Scope::Child(&scope);
  inner->Declare(Names::Intern(u"shorthand_value"), value);
  EventHandlers::ExecuteStatements(interpreter, DecodedText(std::move(statement), offsets), *inner,
                                   module, false, false);
}

// A value that is not a list, null included, becomes a list of one item.
std::vector<Value> Items(const Value& value) {
  std::vector<Value> items;
  if (value.IsList()) {
    const std::size_t count = Values::ListCount(value);
    for (std::size_t i = 0; i < count; ++i) items.push_back(Values::ListAt(value, i));
  } else {
    items.push_back(value);
  }
  return items;
}

// Members that are missing or of the wrong kind stay unset, which keeps "not given" apart from
// false. Without an event map the whole result is empty.
std::optional<HandlerShorthands::KeyEvent> EventOf(Scope& scope) {
  Value event;
  if (!Variable(scope, u"event", event) || !event.IsMap()) return std::nullopt;
  const MapObject& map = *event.As<MapObject>();
  HandlerShorthands::KeyEvent out;
  Value item;
  if (map.TryGet(u"key", item) && !item.IsNull()) out.Key = Values::ToStr(item);
  auto flag = [&](std::u16string_view name, std::optional<bool>& held) {
    Value v;
    if (map.TryGet(name, v) && v.IsBool()) held = v.AsBool();
  };
  flag(u"ctrl", out.Ctrl);
  flag(u"alt", out.Alt);
  flag(u"shift", out.Shift);
  flag(u"meta", out.Meta);
  return out;
}

// Accepts one field or a list and works from left to right, so fields ahead of one that raises
// have already been put back. An empty list does nothing.
void RunReset(Interpreter& interpreter, const DecodedText& handler, const ExprNode& value,
              Scope& scope, Module& module) {
  std::vector<const ExprNode*> fields;
  if (const auto* list = value.As<Syntax::ListNode>()) {
    for (const ExprNode* item : list->Items) fields.push_back(item);
  } else {
    fields.push_back(&value);
  }
  for (const ExprNode* field : fields) {
    const auto name = EventHandlers::FieldName(field);
    const std::int32_t at = handler.ToSource(field->Span.Start);
    // Defaults are looked up by plain name, so a member path or $.name is refused here even though
    // Assign could store to it.
    if (!name) {
      Raise(module, at,
            u"reset: takes a field, such as reset: $draft, or a list of them: reset: [$title, "
            u"$done].",
            u"Syntax");
    }
    Value start;
    if (!EventHandlers::DefaultOf(interpreter, scope, *name, start)) {
      const std::u16string shown(*name);
      Raise(module, at,
            u"reset: puts a field back to the value it starts with, and $" + shown +
                u" has none here. Use set: $" + shown + u", to: \u2026 instead.",
            u"Name");
    }
    Assign(interpreter, handler, *field, start, scope, module);
  }
}

// Finds the current value among the candidates and stores the one after it. With ['list', 'grid']
// and a current value of 'grid', the match is at index 1 and (1 + 1) % 2 gives 0, so 'list' is
// stored.
void RunCycle(Interpreter& interpreter, const DecodedText& handler,
              const HandlerShorthands::Step& step, Scope& scope, Module& module) {
  const ExprNode& field = *step.Field();
  const Part part = PartOf(handler, field);
  const Value current = EvaluatePart(interpreter, module, scope, part);
  std::vector<Value> values;
  std::int32_t through_at = part.At;
  if (step.Companion) {
    const Part through = PartOf(handler, *step.Companion->Value);
    // An empty list is reported at the companion's name, while a value that is not a list is
    // reported at the value itself.
    through_at = handler.ToSource(step.Companion->NameSpan.Start);
    const Value list = EvaluatePart(interpreter, module, scope, through);
    if (!list.IsList()) {
      Raise(module, through.At,
            u"through: takes a list of the values to go through: through: ['list', 'grid'].",
            u"Type");
    }
    values = Items(list);
  } else {
    // Without a companion the candidates come from the field's enum type, which is only found for
    // a plain field of the this record.
    const auto members = EventHandlers::EnumValuesOf(field, scope);
    if (!members) {
      Raise(module, part.At,
            u"cycle: goes through an enum's values, and " + part.Written + u" is " +
                Values::Describe(current) + u". Give the values with through: [...].",
            u"Type");
    }
    for (const std::u16string& member : *members) values.push_back(Value::Text(member));
  }
  // Must come before front() and the modulo below, both of which need at least one value.
  if (values.empty()) Raise(module, through_at, u"through: needs at least one value.", u"Value");
  // Stays the choice when the current value is not among the candidates, so cycling then starts
  // from the first.
  Value next = values.front();
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (Values::LooseEquals(values[i], current)) {
      next = values[(i + 1) % values.size()];
      // The first match wins. In ['a', 'b', 'a', 'c'] an 'a' goes to 'b' each time, and 'c' is
      // never reached from it.
      break;
    }
  }
  Assign(interpreter, handler, field, next, scope, module);
}

void RunCall(Interpreter& interpreter, const DecodedText& handler,
             const HandlerShorthands::Step& step, Scope& scope, Module& module) {
  std::vector<Value> arguments;
  if (step.Companion) {
    // A list is spread over the parameters, so passing a list as one argument takes a list around
    // it: [[1, 2]] gives the single argument [1, 2]. Arguments are evaluated before the target is
    // looked up.
    arguments =
        Items(EvaluatePart(interpreter, module, scope, PartOf(handler, *step.Companion->Value)));
  }
  const ExprNode& target = *step.Value->Value;
  const std::int32_t at = handler.ToSource(target.Span.Start);
  // A plain name goes through CallHandlerValue because it may be a method of the this record,
  // which evaluating it as an expression and testing for a function would not cover.
  if (const auto name = EventHandlers::FieldName(&target)) {
    if (!EventHandlers::CallHandlerValue(interpreter, *name, at, scope, module, arguments)) {
      Raise(module, at,
            u"call: needs a function or one of the component's methods, and $" +
                std::u16string(*name) + u" is not defined.",
            u"Name");
    }
    return;
  }
  const Value function = EvaluatePart(interpreter, module, scope, PartOf(handler, target));
  if (!function.IsFunction()) {
    Raise(module, at, u"call: needs a function or one of the component's methods.", u"Type");
  }
  interpreter.Call(function, arguments, nullptr, &scope, &module);
}

// Type names other than these three accept every value.
bool FitsFieldType(const Value& value, std::u16string_view type) {
  if (type == u"bool") return value.IsBool();
  if (type == u"number") return value.IsNumeric();
  if (type == u"list") return value.IsList();
  return true;
}

}  // namespace

// A name with a leading dot, the $.name form, does not count as a field, which sends Assign down
// its statement path. The result is a view into the node's name, so it must not be kept longer
// than the node.
std::optional<std::u16string_view> EventHandlers::FieldName(const ExprNode* node) {
  const auto* variable = node ? node->As<Syntax::VariableNode>() : nullptr;
  if (!variable || variable->Name.empty() || variable->Name.front() == u'.') return std::nullopt;
  return variable->Name;
}

// The window flag changes two things: a lone bool variable is toggled instead of raising, and
// shorthand modifiers are refused.
void EventHandlers::RunHandler(Interpreter& interpreter, const DecodedText& text, Scope& scope,
                               Module& module, bool window) {
  // Tested before any statement plans are made, since shorthand text is read by a different
  // parser.
  if (Syntax::ExpressionParser::StartsWithNamedArgument(text.Value())) {
    RunShorthands(interpreter, text, scope, module, !window);
    return;
  }
  const auto& plans = RunPlansOf(interpreter, module, text, RunPlanKind::Statements);
  // The bool case is settled before CallHandlerValue, which raises for any variable that does not
  // hold a function.
  if (plans.size() == 1 && plans.front()->Op == ExprOp::Variable) {
    const ExprPlan& only = *plans.front();
    const std::u16string& name = Names::Text(only.Name);
    Value current;
    if (scope.TryGet(only.Name, current) && current.IsBool()) {
      if (!window) {
        Raise(module, only.Offset, HandlerShorthands::BareBoolMessage(u"$" + name), u"Syntax");
      }
      interpreter.AssignValue(only, Value::Boolean(!current.AsBool()), scope, EvalContext{&module},
                              false);
      return;
    }
    // False means the name was not run as a variable or a method; the text then runs as an
    // ordinary statement below.
    if (CallHandlerValue(interpreter, name, only.Offset, scope, module, {})) return;
  }
  ExecuteStatements(interpreter, text, scope, module, false, false);
}

// A variable in scope wins over a method of the same name, and one that holds something other than
// a function raises instead of falling back to the method. What the function or method returns is
// dropped.
bool EventHandlers::CallHandlerValue(Interpreter& interpreter, std::u16string_view name,
                                     std::int32_t at, Scope& scope, Module& module,
                                     std::span<const Value> arguments) {
  Value held;
  if (Variable(scope, name, held)) {
    if (!held.IsFunction()) {
      const std::u16string shown(name);
      Raise(module, at,
            u"A handler that is one value calls a function, and $" + shown + u" is " +
                Values::Describe(held) + u". Write statements instead, such as " + shown +
                u" = \u2026.",
            u"Type");
    }
    interpreter.Call(held, arguments, nullptr, &scope, &module);
    return true;
  }
  Record* record = ThisRecord(scope);
  if (!record || !record->Type().Method(name)) return false;
  Value result;
  return interpreter.Types().TryCallRecordMethod(*record, name, arguments, nullptr, result);
}

// With declare_all each assignment declares its target. With declare_new only a plain store to a
// name not yet visible does: count = 1 declares count the first time and updates it after that.
// With neither flag, assignments are evaluated like other statements.
void EventHandlers::ExecuteStatements(Interpreter& interpreter, const DecodedText& text,
                                      Scope& scope, Module& module, bool declare_all,
                                      bool declare_new) {
  const EvalContext context{&module};
  for (const ExprPlan* plan : RunPlansOf(interpreter, module, text, RunPlanKind::Statements)) {
    if (plan->Op == ExprOp::Assign && (declare_all || declare_new)) {
      // The right side runs before the lookup, so a name that it brings into scope counts as
      // existing.
      Value value = interpreter.Evaluate(*plan->B, scope, context);
      Value existing;
      const bool declare =
          declare_all || (plan->PlainStore && !scope.TryGet(plan->A->Name, existing));
      interpreter.AssignValue(*plan->A, std::move(value), scope, context, declare);
      continue;
    }
    // A null result means the statement is not an element and is evaluated as an expression below.
    if (const ElementPlan* element = RunElementOf(interpreter, module, text, *plan, scope)) {
      const ElementResult result = interpreter.ExecuteElement(*element, scope, module, {});
      // A return ends the handler; break and continue have no loop here.
      if (result.Flow == Completion::Return) return;
      if (result.Flow != Completion::Normal) {
        throw interpreter.OutsideLoop(result.Flow, element, module);
      }
      continue;
    }
    interpreter.Evaluate(*plan, scope, context);
  }
}

// Parse errors, shorthand problems, modifiers and the key filter are all checked before the first
// step, so a handler stopped by one of them has changed nothing. Only the first error of a kind is
// reported.
void EventHandlers::RunShorthands(Interpreter& interpreter, const DecodedText& text, Scope& scope,
                                  Module& module, bool modifiers_allowed) {
  const HandlerShorthands::Reading reading = HandlerShorthands::Read(text.Value());
  if (!reading.ParsedArguments.Errors.empty()) {
    const Syntax::SyntaxError& error = reading.ParsedArguments.Errors.front();
    Raise(module, text.ToSource(error.Span.Start), error.Message(), u"Syntax");
  }
  if (!reading.Problems.empty()) {
    const HandlerShorthands::Problem& problem = reading.Problems.front();
    Raise(module, text.ToSource(problem.Span.Start), problem.Message, u"Syntax");
  }
  if (!modifiers_allowed && !reading.Modifiers.empty()) {
    const auto& [modifier, argument] = reading.Modifiers.front();
    Raise(module, text.ToSource(argument->Span.Start),
          HandlerShorthands::WindowModifierMessage(modifier->Name), u"Syntax");
  }
  if (const Syntax::ArgumentNode* key = reading.ModifierArgument(u"key")) {
    // A key that does not match ends the handler quietly; it is not an error.
    if (!HandlerShorthands::KeyMatches(*key->Value, EventOf(scope))) return;
  }
  // Steps run in written order, and each sees the values stored by the ones before it.
  for (const HandlerShorthands::Step& step : reading.Steps) {
    const std::u16string& action = step.Action->Name;
    if (action == u"reset") {
      RunReset(interpreter, text, *step.Value->Value, scope, module);
      continue;
    }
    if (action == u"cycle") {
      RunCycle(interpreter, text, step, scope, module);
      continue;
    }
    if (action == u"call") {
      RunCall(interpreter, text, step, scope, module);
      continue;
    }
    const ExprNode* field = step.Field();
    if (step.Action->FieldType && field) {
      const Part part = PartOf(text, *field);
      const Value current = EvaluatePart(interpreter, module, scope, part);
      // Checked on the value held now, before the step changes it, so a mismatch raises with the
      // field untouched.
      if (!FitsFieldType(current, *step.Action->FieldType)) {
        Raise(module, part.At,
              HandlerShorthands::FieldTypeMessage(*step.Action, part.Written,
                                                  Values::Describe(current)),
              u"Type");
      }
      if (action == u"decrement") {
        // A field with a minimum is lowered here so that the result can be clamped. With a value
        // of 3, a step of 5 and a minimum of 0, max(3 - 5, 0) stores 0. Without a minimum the step
        // goes on to the statement text below.
        if (const auto min = MinOf(*field, scope)) {
          double by = 1;
          if (step.Companion) {
            const Value amount =
                EvaluatePart(interpreter, module, scope, PartOf(text, *step.Companion->Value));
            Values::TryNumber(amount, by);
          }
          double now = 0;
          Values::TryNumber(current, now);
          Assign(interpreter, text, *field, Value::Number(std::max(now - by, *min)), scope, module);
          continue;
        }
      }
    }
    const HandlerShorthands::StatementText statement =
        HandlerShorthands::Statement(step, text.Value());
    if (!statement.Found) continue;
    std::vector<std::int32_t> offsets;
    offsets.reserve(statement.Offsets.size());
    // The statement's offsets point into the handler text, so each is mapped once more to reach
    // the source.
    for (std::int32_t at : statement.Offsets) offsets.push_back(text.ToSource(at));
    ExecuteStatements(interpreter, DecodedText(statement.Text, std::move(offsets)), scope, module,
                      false, false);
  }
}

// Asks the function held under " defaults" first, then the type of the this record. The leading
// space is part of the variable's name and has to match exactly.
bool EventHandlers::DefaultOf(Interpreter& interpreter, Scope& scope, std::u16string_view field,
                              Value& value) {
  Value defaults;
  if (Variable(scope, u" defaults", defaults) && defaults.IsFunction()) {
    const Value name = Value::Text(field);
    Value answer =
        interpreter.Call(defaults, std::span<const Value>(&name, 1), nullptr, &scope, nullptr);
    // Null from the function means it has no default for this field, so the record is still asked.
    if (!answer.IsNull()) {
      value = std::move(answer);
      return true;
    }
  }
  Record* record = ThisRecord(scope);
  return record && record->Type().TryDefault(&interpreter.Types(), field, value);
}

// Empty when the field has no type, no min option, or a min that does not read as a number;
// decrement then runs without a lower limit.
std::optional<double> EventHandlers::MinOf(const ExprNode& field, Scope& scope) {
  const FieldDefinition* definition = ThisField(field, scope);
  if (!definition || !definition->Type) return std::nullopt;
  Value min;
  if (definition->Type->Options && definition->Type->Options->TryGet(u"min", min)) {
    double number = 0;
    // A min that is not text is written out first, so text and other values are read as numbers in
    // the same way.
    if (Values::TryNumber(min.IsText() ? min : Value::Text(Values::ToStr(min)), number)) {
      return number;
    }
  }
  return std::nullopt;
}

std::optional<std::vector<std::u16string>> EventHandlers::EnumValuesOf(const ExprNode& field,
                                                                       Scope& scope) {
  const FieldDefinition* definition = ThisField(field, scope);
  if (!definition || !definition->Type) return std::nullopt;
  Value type = definition->Type->Declared;
  // When the declared type is not itself an enum, its name is looked up as a variable in the
  // handler's scope. The casts give null for a value that is no enum, which ends in an empty
  // result.
  if (!dynamic_cast<EnumType*>(type.Object())) Variable(scope, definition->Type->Name, type);
  if (auto* values = dynamic_cast<EnumType*>(type.Object())) return values->Members();
  return std::nullopt;
}

}  // namespace Wendril::Core
