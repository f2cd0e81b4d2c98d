#include "Wendril.Core/Runtime/Interpreter/ArgumentBinder.h"

#include <algorithm>
#include <limits>

#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/Plans.h"
#include "Wendril.Core/Runtime/Interpreter/Scope.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Values/ErrorTypes.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Expressions/ParameterList.h"
#include "Wendril.Syntax/Metadata/ArgumentKinds.h"
#include "Wendril.Syntax/Metadata/BindingPlan.h"
#include "Wendril.Syntax/Metadata/RetiredMembers.h"
#include "Wendril.Syntax/Metadata/Signature.h"
#include "Wendril.Syntax/Text/Spelling.h"

namespace Wendril::Core {
namespace {

using Syntax::ArgumentForm;
using Syntax::ArgumentShape;
using Syntax::BindingProblem;
using Syntax::BindingProblemKind;
using Syntax::BindingRole;
using Syntax::BindingSlot;
using Syntax::ParameterInfo;
using Syntax::Signature;

// A bare word as written: the word, and whether `not` stood before it.
struct Word {
  std::u16string_view Text;
  bool Negated = false;
};

// A name that reads as a value even without $: an import alias, a declared type the scope
// holds, an error type, and the two words of mask symbols.
bool NamesAValue(const ExprPlan& name, Scope& scope, const EvalContext& context) {
  if (name.Text == u"_" || name.Text == u"any" || name.Text == u"same") return true;
  if (context.From && (context.From->ModuleAliases.count(name.Text) ||
                       context.From->PackageAliases.count(name.Text))) {
    return true;
  }
  if (Value held; scope.TryGet(name.Name, held) && IsDeclaredType(held)) return true;
  return ErrorTypes::FindExact(name.Text) != nullptr;
}

// The bare word an argument is, if it is one: a single bare name, or `not` and one.
bool BareWordOf(const ExprPlan& value, Scope& scope, const EvalContext& context, Word& word) {
  if (value.Op == ExprOp::Identifier) {
    if (NamesAValue(value, scope, context)) return false;
    word = {value.Text, false};
    return true;
  }
  if (value.Op == ExprOp::Not && value.A && value.A->Op == ExprOp::Identifier) {
    const ExprPlan& name = *value.A;
    if (name.Text == u"_" || (context.From && (context.From->ModuleAliases.count(name.Text) ||
                                               context.From->PackageAliases.count(name.Text)))) {
      return false;
    }
    word = {name.Text, true};
    return true;
  }
  return false;
}

std::u16string Joined(const std::vector<std::u16string>& names) {
  std::u16string out;
  for (std::size_t i = 0; i < names.size(); ++i) out += (i ? u", " : u"") + names[i];
  return out;
}

// One word as itself; more as "a, b or c".
std::u16string Or(const std::vector<std::u16string>& words) {
  if (words.empty()) return u"";
  std::u16string out;
  for (std::size_t i = 0; i + 1 < words.size(); ++i) out += (i ? u", " : u"") + words[i];
  if (words.size() > 1) out += u" or ";
  return out + words.back();
}

std::u16string Hint(std::u16string_view word, const std::vector<std::u16string>& candidates) {
  if (auto close = Syntax::Spelling::Closest(word, candidates)) {
    return u" Did you mean " + *close + u"?";
  }
  return u"";
}

std::u16string CountText(std::size_t n) {
  std::u16string text = Values::FormatNumber(static_cast<double>(n)) + u" argument";
  if (n != 1) text += u"s";
  return text;
}

// The names of the slots a bare word or a name may stand for.
std::vector<std::u16string> SlotNames(const std::vector<BindingSlot>& slots, bool positional) {
  std::vector<std::u16string> names;
  for (const BindingSlot& slot : slots) {
    if (slot.Variadic || (positional && slot.PositionalOnly)) continue;
    names.push_back(slot.Name);
  }
  return names;
}

std::u16string WhatEnum(const BindingSlot& slot, std::u16string_view display) {
  return u"a valid " + slot.Name + u" for " + std::u16string(display);
}

WendrilException EnumWord(std::u16string_view word, const BindingSlot& slot,
                          std::u16string_view display) {
  return WendrilException(u"'" + std::u16string(word) + u"' isn't " + WhatEnum(slot, display) +
                              u"." + Hint(word, *slot.Values) + u" Use " + Or(*slot.Values) + u".",
                          u"Argument");
}

WendrilException NotAValue(const ArgumentShape& shape, const BindingSlot* slot,
                           const std::vector<BindingSlot>& slots, std::u16string_view display) {
  const std::u16string word = shape.Word.value_or(u"");
  const std::u16string shown(display);
  if (shape.Negated || shape.AfterNamed) {
    const std::vector<std::u16string> names = SlotNames(slots, true);
    std::u16string message = shown + u" has no flag '" + word + u"'." + Hint(word, names);
    if (!names.empty()) message += u" Its parameters are: " + Joined(names) + u".";
    return WendrilException(std::move(message), u"Name");
  }
  if (slot && slot->IsEnum()) return EnumWord(word, *slot, display);
  const std::vector<std::u16string> names = SlotNames(slots, false);
  if (auto close = Syntax::Spelling::Closest(word, names)) {
    return WendrilException(shown + u" has no flag '" + word + u"'. Did you mean " + *close + u"?",
                            u"Name");
  }
  std::u16string message = u"Unknown name '" + word + u"' in " + shown +
                           u". Variables start with $ ($" + word + u"), text needs quotes ('" +
                           word + u"')";
  if (!names.empty()) {
    message +=
        u", and a bare word must be one of its parameters (" + Joined(names) + u") used as a flag.";
  } else {
    message += u".";
  }
  return WendrilException(std::move(message), u"Name");
}

WendrilException UnknownName(std::u16string_view display, const std::u16string& name,
                             const std::vector<std::u16string>& names) {
  if (auto retired = Syntax::RetiredMembers::Argument(display, name)) {
    return WendrilException(*retired, u"Retired");
  }
  std::u16string message = std::u16string(display) + u" has no parameter named '" + name + u"'." +
                           Hint(name, names) + u" ";
  if (names.empty()) {
    message += std::u16string(display) + u" takes no named arguments.";
  } else {
    message += u"Its parameters are: " + Joined(names) + u".";
  }
  return WendrilException(std::move(message), u"Argument");
}

WendrilException ProblemError(const BindingProblem& problem,
                              const std::vector<ArgumentShape>& shapes,
                              const std::vector<BindingSlot>& slots, std::u16string_view display) {
  const std::u16string shown(display);
  const BindingSlot* slot =
      problem.Slot >= 0 && static_cast<std::size_t>(problem.Slot) < slots.size()
          ? &slots[static_cast<std::size_t>(problem.Slot)]
          : nullptr;
  const std::u16string name = problem.Name.value_or(u"");
  WendrilException error(u"", u"Argument");
  switch (problem.Kind) {
    case BindingProblemKind::NotAValue:
      error = NotAValue(shapes[static_cast<std::size_t>(problem.Argument)], slot, slots, display);
      break;
    case BindingProblemKind::TooMany:
      error = WendrilException(shown + u" takes " + CountText(slots.size()) + u" but was given " +
                                   Values::FormatNumber(problem.Count) + u".",
                               u"Argument");
      break;
    case BindingProblemKind::NamedOnly:
      error =
          WendrilException(shown + u" takes '" + name + u"' by name, as one of a group: write " +
                               name + u": and the value.",
                           u"Argument");
      break;
    case BindingProblemKind::UnknownName:
      error = UnknownName(display, name, SlotNames(slots, false));
      break;
    case BindingProblemKind::PositionalOnly:
      error = WendrilException(shown + u" takes '" + name + u"' by position, not by name.",
                               u"Argument");
      break;
    case BindingProblemKind::GivenTwice:
      if (problem.FirstInPlace) {
        error = WendrilException(shown + u" was given '" + name + u"' twice: as argument " +
                                     Values::FormatNumber(problem.Slot + 1) + u" and " +
                                     (problem.AsFlag ? u"as a flag" : u"by name") + u".",
                                 u"Argument");
      } else {
        error = WendrilException(shown + u" was given '" + name + u"' twice.", u"Argument");
      }
      break;
    case BindingProblemKind::NoSlotLeft:
      error = WendrilException(shown + u" takes " + CountText(slots.size()) +
                                   u", and has no parameter left for this value.",
                               u"Argument");
      break;
    case BindingProblemKind::Missing:
      error = WendrilException(shown + u" needs a value for '" + name + u"'.", u"Argument");
      break;
  }
  const bool at_name = problem.Kind == BindingProblemKind::UnknownName ||
                       problem.Kind == BindingProblemKind::GivenTwice;
  if (problem.Kind == BindingProblemKind::TooMany) {
    error.AtArgument(u"", static_cast<std::int32_t>(slots.size()), false);
  } else if (problem.Argument >= 0 && static_cast<std::size_t>(problem.Argument) < shapes.size()) {
    const ArgumentShape& shape = shapes[static_cast<std::size_t>(problem.Argument)];
    if (shape.Form == ArgumentForm::Named) {
      error.AtArgument(shape.Name, -1, at_name);
    } else {
      error.AtArgument(u"", problem.Argument, at_name);
    }
  } else if (problem.Name) {
    error.AtArgument(*problem.Name, -1, at_name);
  }
  return error;
}

// The convertible type of a parameter: its type without a trailing "?", when it is one of the
// types arguments are converted to.
std::optional<std::u16string_view> ConvertibleType(const ParameterInfo& parameter) {
  if (!parameter.Type) return std::nullopt;
  std::u16string_view type = *parameter.Type;
  if (type.ends_with(u'?')) type.remove_suffix(1);
  static constexpr std::u16string_view kConverted[] = {u"int",  u"float", u"number",
                                                       u"bool", u"date",  u"duration"};
  for (std::u16string_view name : kConverted) {
    if (type == name) return name;
  }
  return std::nullopt;
}

bool Converts(const ParameterInfo& parameter) {
  if (parameter.Rest || !parameter.Words.empty()) return false;
  return parameter.IsNonEmptyText() || ConvertibleType(parameter).has_value();
}

bool IsText(const Value& value) { return value.IsText(); }

// The value a parameter receives, converted where its type asks for it.
Value Convert(const ParameterInfo& parameter, std::u16string_view display, const Value* given) {
  if (parameter.IsNonEmptyText()) {
    const Value& text = given ? Values::Unwrap(*given) : Value();
    if (given && IsText(text)) {
      const std::u16string s = Values::ToStr(text);
      if (s.find_first_not_of(u" \t\r\n") != std::u16string::npos) return *given;
    }
    std::u16string example;
    if (parameter.Example) example = u", such as " + *parameter.Example;
    throw WendrilException(
        std::u16string(display) + u" needs '" + parameter.Name + u"' as nonempty text" + example +
            u", but got " + (given ? Values::Describe(*given) : std::u16string(u"nothing")) + u".",
        u"Argument");
  }
  if (!given) return Value();
  const std::u16string_view type = *ConvertibleType(parameter);
  const Value& value = *given;
  if ((type == u"number" || type == u"float") && value.IsNumeric()) return value;
  if (type == u"bool" && value.IsBool()) return value;
  return Values::ConvertTo(value, type, u"'" + parameter.Name + u"' of " + std::u16string(display));
}

// The signature a user function or a lambda is called with: a lambda's parameters all required
// and untyped, a function's as declared.
Signature OwnSignature(const UserFunction& function) {
  std::vector<ParameterInfo> parameters;
  for (const ParameterPlan& plan : function.Shape->Parameters) {
    ParameterInfo parameter(plan.Text);
    if (!function.IsLambda) {
      parameter.Type = plan.Type;
      parameter.Optional = plan.Optional || plan.Default != nullptr;
      parameter.Rest = plan.Rest;
    }
    parameters.push_back(std::move(parameter));
  }
  return Signature(std::move(parameters));
}

Syntax::SignatureView ViewOf(const Signature& signature) {
  Syntax::SignatureView view;
  for (const ParameterInfo& parameter : signature.Parameters) {
    view.Parameters.push_back({parameter.Name, parameter.Optional, parameter.Rest});
  }
  view.IsCallback = signature.IsCallback();
  view.MinArgs = signature.MinArgs();
  view.MaxArgs = signature.MaxArgs();
  view.FunctionLabel = signature.FunctionLabel();
  return view;
}

// A list of picks of n items each (what ->combinations() gives) spreads every pick over a
// function of n parameters.
bool SpreadsOver(const Value* receiver, std::size_t n) {
  if (!receiver || n < 2) return false;
  const Value& list = Values::Unwrap(*receiver);
  if (!list.IsList() || Values::ListCount(list) == 0) return false;
  const Value first = Values::ListAt(list, 0);
  const Value& pick = Values::Unwrap(first);
  return pick.IsList() && pick.As<ListObject>()->IsPick() && Values::ListCount(pick) == n;
}

void CheckFits(const ParameterInfo& parameter, const Value& value, std::u16string_view display,
               const Value* receiver) {
  auto* callable = static_cast<FunctionValue*>(value.Object());
  const UserFunction* function = callable ? callable->AsUser() : nullptr;
  if (!function) return;
  const Signature own = OwnSignature(*function);
  if (SpreadsOver(receiver, own.Parameters.size())) return;
  const Signature& callback = *parameter.Callback;
  const bool fits = callback.IsCallback() ? ParameterInfo::FitsCallback(own, callback)
                                          : own.AcceptsPositionalCall(callback);
  if (fits) return;
  std::optional<std::u16string> name;
  if (!parameter.PositionalOnly) name = parameter.Name;
  throw WendrilException(
      Syntax::ParameterList::CallbackDoesNotFit(display, name, ViewOf(callback), ViewOf(own)),
      u"Type");
}

void CheckArgument(const ParameterInfo& parameter, const Value& value, std::u16string_view display,
                   const Value* receiver) {
  if (parameter.Rest || !parameter.Words.empty()) return;
  if (parameter.Callback) {
    if (value.IsNull() && parameter.Optional) return;
    if (value.IsFunction()) {
      CheckFits(parameter, value, display, receiver);
      return;
    }
    const std::u16string kind = Values::TypeOf(value);
    std::optional<std::u16string> problem = Syntax::ArgumentKinds::Problem(
        u"fn", kind,
        IsText(value) ? std::optional<std::u16string>(Values::ToStr(value)) : std::nullopt);
    if (!problem) problem = u"a function, but got " + Values::Describe(value);
    throw WendrilException(Syntax::ArgumentKinds::Message(parameter.Name, *problem, u"fn"),
                           u"Type");
  }
  if (!parameter.Type) return;
  const std::u16string kind = Values::TypeOf(value);
  std::optional<std::u16string> text;
  if (IsText(value)) text = Values::ToStr(value);
  if (auto problem = Syntax::ArgumentKinds::Problem(*parameter.Type, kind, text)) {
    throw WendrilException(
        Syntax::ArgumentKinds::Message(parameter.Name, *problem, *parameter.Type), u"Type");
  }
}

bool Omitted(const BoundArguments& arguments, std::size_t position) {
  return position < 64 && (arguments.Omitted >> position & 1U) != 0;
}

}  // namespace

bool ArgumentBinder::PlainValues(const ExprPlan& node, Scope& scope, const EvalContext& context) {
  for (const ArgumentPlan& argument : node.Arguments) {
    if (argument.Name) return false;
    Word word;
    if (BareWordOf(*argument.Value, scope, context, word)) return false;
  }
  return true;
}

void ArgumentBinder::Bind(Interpreter& interpreter, const Signature& signature,
                          std::u16string_view display, const ExprPlan& node, Scope& scope,
                          const EvalContext& context, BoundArguments& out) {
  const std::vector<BindingSlot>& slots = signature.BindingSlots();
  // The shapes of positional arguments first, then of named ones, as the plan reads them.
  std::vector<ArgumentShape> shapes;
  std::vector<const ArgumentPlan*> written;
  shapes.reserve(node.Arguments.size());
  written.reserve(node.Arguments.size());
  bool named_seen = false;
  for (const ArgumentPlan& argument : node.Arguments) {
    if (argument.Name) {
      named_seen = true;
      continue;
    }
    ArgumentShape shape;
    Word word;
    if (BareWordOf(*argument.Value, scope, context, word)) {
      shape.Form = ArgumentForm::Bare;
      shape.Word = std::u16string(word.Text);
      shape.Negated = word.Negated;
      shape.AfterNamed = named_seen;
    } else {
      shape.Form = named_seen ? ArgumentForm::Late : ArgumentForm::Value;
    }
    shapes.push_back(std::move(shape));
    written.push_back(&argument);
  }
  for (const ArgumentPlan& argument : node.Arguments) {
    if (!argument.Name) continue;
    ArgumentShape shape;
    shape.Form = ArgumentForm::Named;
    shape.Name = *argument.Name;
    Word word;
    if (!argument.IsFlag && BareWordOf(*argument.Value, scope, context, word)) {
      shape.Word = std::u16string(word.Text);
      shape.Negated = word.Negated;
    }
    shapes.push_back(std::move(shape));
    written.push_back(&argument);
  }
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    // A name given twice is the call's fault before any binding.
    if (shapes[i].Form != ArgumentForm::Named) continue;
    for (std::size_t j = 0; j < i; ++j) {
      if (shapes[j].Form == ArgumentForm::Named && shapes[j].Name == shapes[i].Name) {
        throw WendrilException(u"'" + shapes[i].Name + u"' is given twice.", u"Argument")
            .AtArgument(shapes[i].Name, -1, true);
      }
    }
  }
  Syntax::BindingOptions options;
  options.AllowExtra = true;
  const Syntax::BindingPlan plan = Syntax::BindingPlan::Make(slots, shapes, &options);
  if (!plan.Problems().empty()) throw ProblemError(plan.Problems().front(), shapes, slots, display);
  std::vector<bool> filled;
  for (const Syntax::ArgumentBinding& binding : plan.Bindings()) {
    const auto at = static_cast<std::size_t>(binding.Argument);
    const ArgumentPlan& argument = *written[at];
    Value value;
    switch (binding.Role) {
      case BindingRole::Word:
        value = Value::Text(binding.Text.value_or(u""));
        break;
      case BindingRole::Flag:
        value = Value::Boolean(!shapes[at].Negated);
        break;
      default:
        value = argument.IsFlag ? Value::Boolean(true)
                                : interpreter.Evaluate(*argument.Value, scope, context);
        break;
    }
    if (binding.Position < 0) {
      out.Named.emplace_back(shapes[at].Name, std::move(value));
      continue;
    }
    const auto position = static_cast<std::size_t>(binding.Position);
    if (out.Positional.size() <= position) {
      out.Positional.resize(position + 1);
      filled.resize(position + 1, false);
    }
    out.Positional[position] = std::move(value);
    filled[position] = true;
  }
  for (std::size_t i = 0; i < filled.size() && i < 64; ++i) {
    if (!filled[i]) out.Omitted |= std::uint64_t{1} << i;
  }
  // A text given for a parameter of words is left to the method, which words its own refusal
  // (a bare word was matched above); only a text in another spelling is put in the parameter's.
  for (std::size_t i = 0; i < out.Positional.size() && i < slots.size(); ++i) {
    const BindingSlot& slot = slots[i];
    if (!slot.IsEnum() || Omitted(out, i)) continue;
    const Value& value = Values::Unwrap(out.Positional[i]);
    if (!IsText(value)) continue;
    if (auto match = slot.Match(Values::ToStr(value))) out.Positional[i] = Value::Text(*match);
  }
}

void ArgumentBinder::ForNativeParameters(const Signature& signature, std::u16string_view display,
                                         BoundArguments& arguments, const Value* receiver) {
  const std::vector<ParameterInfo>& parameters = signature.Parameters;
  const std::size_t given = arguments.Positional.size();
  const std::int32_t max = signature.MaxArgs();
  // Too many values: the count check below words it; nothing here is checked.
  if (max != std::numeric_limits<std::int32_t>::max() &&
      given > static_cast<std::size_t>(std::max(max, 0))) {
    throw WendrilException(std::u16string(display) + u" takes at most " + CountText(max) + u": " +
                               signature.Label() + u".",
                           u"Argument");
  }
  for (std::size_t i = 0; i < given && i < parameters.size(); ++i) {
    const ParameterInfo& parameter = parameters[i];
    const bool has = !Omitted(arguments, i);
    try {
      if (has && !(arguments.Positional[i].IsNull() && parameter.Optional)) {
        CheckArgument(parameter, Values::Unwrap(arguments.Positional[i]), display, receiver);
      }
      if (Converts(parameter) && (has || parameter.IsNonEmptyText()) &&
          (has || !parameter.Optional)) {
        const Value* value = has ? &arguments.Positional[i] : nullptr;
        if (value && value->IsNull() && parameter.Optional) continue;
        arguments.Positional[i] = Convert(parameter, display, value);
      }
    } catch (WendrilException& error) {
      error.AtArgument(parameter.Name, static_cast<std::int32_t>(i), false);
      throw;
    }
  }
  for (std::size_t i = given; i < parameters.size(); ++i) {
    const ParameterInfo& parameter = parameters[i];
    if (parameter.IsNonEmptyText() && !parameter.Optional && parameter.Group < 0) {
      try {
        Convert(parameter, display, nullptr);
      } catch (WendrilException& error) {
        error.AtArgument(parameter.Name, static_cast<std::int32_t>(i), false);
        throw;
      }
    }
  }
  // A refined value reaches a typed parameter as its underlying value.
  for (std::size_t i = 0; i < given; ++i) {
    const ParameterInfo* parameter = i < parameters.size() ? &parameters[i]
                                     : !parameters.empty() && parameters.back().Rest
                                         ? &parameters.back()
                                         : nullptr;
    if (parameter && parameter->Type && *parameter->Type != u"any") {
      const Value& inner = Values::Unwrap(arguments.Positional[i]);
      if (&inner != &arguments.Positional[i]) arguments.Positional[i] = Value(inner);
    }
  }
}

}  // namespace Wendril::Core
