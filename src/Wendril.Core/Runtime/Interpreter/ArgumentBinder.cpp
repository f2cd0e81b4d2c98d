#include "Wendril.Core/Runtime/Interpreter/ArgumentBinder.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <mutex>
#include <unordered_map>

#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/Plans.h"
#include "Wendril.Core/Runtime/Interpreter/Scope.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Types/EnumType.h"
#include "Wendril.Core/Runtime/Types/TypeRef.h"
#include "Wendril.Core/Runtime/Values/ErrorTypes.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Expressions/ParameterList.h"
#include "Wendril.Syntax/Metadata/ArgumentKinds.h"
#include "Wendril.Syntax/Metadata/BindingPlan.h"
#include "Wendril.Syntax/Metadata/BlockValues.h"
#include "Wendril.Syntax/Metadata/RetiredMembers.h"
#include "Wendril.Syntax/Metadata/Signature.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/TextCase.h"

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

// A bare word as written: the word, whether `not` stood before it, and whether it spells a
// money amount that nothing visible shadows.
struct Word {
  std::u16string Text;
  bool Negated = false;
  bool Money = false;
};

bool IsImportAlias(const std::u16string& name, const EvalContext& context) {
  return context.From && (context.From->ModuleAliases.count(name) != 0 ||
                          context.From->PackageAliases.count(name) != 0);
}

// A name that reads as a value even without $: an import alias, a declared type the scope
// holds, an error type, and the two words of mask symbols.
bool NamesAValue(const ExprPlan& name, Scope& scope, const EvalContext& context) {
  if (name.Text == u"_" || name.Text == u"any" || name.Text == u"same") return true;
  if (IsImportAlias(name.Text, context)) return true;
  if (Value held; scope.TryGet(name.Name, held) && IsDeclaredType(held)) return true;
  return ErrorTypes::FindExact(name.Text) != nullptr;
}

bool IsNumberLiteral(const ExprPlan& plan) {
  return plan.Op == ExprOp::Constant && plan.Node && plan.Constant.IsNumber();
}

// Whether a written expression reads as one word of raw text (dark-blue, en-GB, a.b, item-2):
// bare names joined by - + / or dots, with numbers beside them; `whole` is clear for a part.
// An import alias or a declared type starts a value, not a word. Without a scope, what the
// written form alone allows.
bool IsRawWord(const ExprPlan& plan, Scope* scope, const EvalContext* context, bool whole) {
  switch (plan.Op) {
    case ExprOp::Identifier:
      if (context && IsImportAlias(plan.Text, *context)) return false;
      return whole || !plan.MoneyLiteral;
    case ExprOp::Member: {
      if (plan.NullSafe || !plan.A) return false;
      if (scope && plan.A->Op == ExprOp::Identifier) {
        if (Value held; scope->TryGet(plan.A->Name, held) && IsDeclaredType(held)) return false;
      }
      return IsNumberLiteral(*plan.A) || IsRawWord(*plan.A, scope, context, false);
    }
    case ExprOp::Dotted:
    case ExprOp::Binary: {
      if (!plan.A || !plan.B) return false;
      const ExprPlan& left = *plan.A;
      const ExprPlan& right = *plan.B;
      const bool left_number = IsNumberLiteral(left);
      const bool right_number = IsNumberLiteral(right);
      if (plan.Op == ExprOp::Dotted && plan.Text == u".") {
        return (left_number || IsRawWord(left, scope, context, false)) &&
               (right_number || IsRawWord(right, scope, context, false));
      }
      if (plan.Text != u"-" && plan.Text != u"+" && plan.Text != u"/") return false;
      const bool left_word = !left_number && IsRawWord(left, scope, context, false);
      const bool right_word = !right_number && IsRawWord(right, scope, context, false);
      // Two numbers are arithmetic, not a word.
      return (left_word && (right_number || right_word)) || (left_number && right_word);
    }
    default:
      return false;
  }
}

// Whether a bare name inside a compound word is a variable the scope holds.
bool HoldsVariable(const ExprPlan& plan, Scope& scope) {
  if (plan.Op == ExprOp::Identifier) {
    Value held;
    return scope.TryGet(plan.Name, held);
  }
  return (plan.A && HoldsVariable(*plan.A, scope)) || (plan.B && HoldsVariable(*plan.B, scope));
}

// The text of a chain of plain member reads from a bare name (config.app.name), or nothing.
bool DottedName(const ExprPlan& plan, std::u16string& out) {
  if (plan.Op == ExprOp::Identifier) {
    if (plan.Text.empty() || plan.Text == u"_") return false;
    out = plan.Text;
    return true;
  }
  if (plan.Op != ExprOp::Member || plan.NullSafe || !plan.A || !DottedName(*plan.A, out)) {
    return false;
  }
  out += u'.';
  out += plan.Text;
  return true;
}

// Whether a plan is a chain of plain member reads from a bare name.
bool IsDotted(const ExprPlan& plan) {
  const ExprPlan* at = &plan;
  while (at->Op == ExprOp::Member && !at->NullSafe && at->A) at = at->A;
  return at != &plan && at->Op == ExprOp::Identifier && !at->Text.empty() && at->Text != u"_";
}

// The bare name a dotted name starts with.
const ExprPlan& Head(const ExprPlan& plan) {
  return plan.Op == ExprOp::Member && plan.A ? Head(*plan.A) : plan;
}

// Whether `@name` written without brackets names something callable.
bool CanResolve(const ExprPlan& command, Scope& scope, const EvalContext& context) {
  if (Value held; scope.TryGet(command.Name, held) && held.IsFunction()) return true;
  if (!context.From) return false;
  if (context.From->FindCommand(command.Text)) return true;
  if (command.Text == u"same") return true;
  // A refined type's method names its siblings bare.
  if (Interpreter* owner = context.From->Owner; owner && owner->Types().RefinedMethodsRan()) {
    if (owner->Types().BindRefinedMethod(scope, command.Text).IsFunction()) return true;
  }
  const std::size_t dot = command.Text.find(u'.');
  if (dot == std::u16string::npos || dot == 0) return false;
  const std::u16string alias = command.Text.substr(0, dot);
  const std::u16string rest = command.Text.substr(dot + 1);
  if (auto at = context.From->PackageAliases.find(alias);
      at != context.From->PackageAliases.end() && at->second) {
    return at->second->FindCommand(rest) != nullptr;
  }
  if (auto at = context.From->ModuleAliases.find(alias);
      at != context.From->ModuleAliases.end() && at->second) {
    for (const auto& [name, value] : at->second->Exports) {
      if (name == rest && value.IsFunction()) return true;
    }
  }
  return false;
}

// A single bare name, or `not` and one.
bool SimpleWordOf(const ExprPlan& value, Scope& scope, const EvalContext& context, Word& word) {
  if (value.Op == ExprOp::Identifier) {
    if (NamesAValue(value, scope, context)) return false;
    word = {value.Text, false,
            value.MoneyLiteral && Interpreter::CanBeLiteral(value.Text, &scope, context.From)};
    return true;
  }
  if (value.Op == ExprOp::Not && value.A && value.A->Op == ExprOp::Identifier) {
    const ExprPlan& name = *value.A;
    if (name.Text == u"_" || IsImportAlias(name.Text, context)) return false;
    word = {name.Text, true};
    return true;
  }
  return false;
}

// The bare word an argument is, if it is one: `@name` without brackets that names nothing
// callable, a compound word (dark-blue), a dotted name that is no enumeration member, a single
// bare name, or `not` and one.
bool BareWordOf(const ExprPlan& value, Scope& scope, const EvalContext& context, Word& word) {
  switch (value.Op) {
    case ExprOp::Identifier:
    case ExprOp::Not:
      return SimpleWordOf(value, scope, context, word);
    case ExprOp::CommandCall:
      if (value.Inclusive || value.NullSafe || CanResolve(value, scope, context)) return false;
      word = {u"@" + value.Text};
      return true;
    case ExprOp::Dotted:
    case ExprOp::Binary: {
      // An amount written with its decimals (GBP9.50) is money, not a word.
      if (value.MoneyLiteral && !value.Keys.empty() &&
          Interpreter::CanBeLiteral(value.Keys.front(), &scope, context.From)) {
        return false;
      }
      if (value.Source.empty() || !IsRawWord(value, &scope, &context, true) ||
          HoldsVariable(value, scope)) {
        return false;
      }
      std::u16string_view text = value.Source;
      while (!text.empty() && (text.front() == u' ' || text.front() == u'\t'))
        text.remove_prefix(1);
      while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
      word = {std::u16string(text)};
      return true;
    }
    case ExprOp::Member: {
      if (!IsDotted(value)) return false;
      const ExprPlan& head = Head(value);
      // An amount's own members (GBP5.currency) and whatever starts at a name that reads as
      // a value (an enumeration's member, an import's export) are read, not taken as words.
      if (head.MoneyLiteral && Interpreter::CanBeLiteral(head.Text, &scope, context.From)) {
        return false;
      }
      // An enumeration's own member is its value; a name it lacks is a word its parameter
      // refuses with the enumeration's choices.
      if (Value held; scope.TryGet(head.Name, held)) {
        if (const auto* members = dynamic_cast<const EnumType*>(held.Object())) {
          const std::vector<std::u16string>& names = members->Members();
          if (value.A == &head &&
              std::find(names.begin(), names.end(), value.Text) != names.end()) {
            return false;
          }
          DottedName(value, word.Text);
          return true;
        }
      }
      if (NamesAValue(head, scope, context)) return false;
      DottedName(value, word.Text);
      return true;
    }
    default:
      return false;
  }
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

// How a slot's values are named: the noun of its enumeration type when it has one.
std::u16string WhatEnum(const BindingSlot& slot, std::u16string_view display,
                        const std::u16string* noun = nullptr) {
  if (noun) return *noun;
  return u"a valid " + slot.Name + u" for " + std::u16string(display);
}

WendrilException EnumWord(std::u16string_view word, const BindingSlot& slot,
                          std::u16string_view display, const std::u16string* noun = nullptr) {
  return WendrilException(u"'" + std::u16string(word) + u"' isn't " +
                              WhatEnum(slot, display, noun) + u"." + Hint(word, *slot.Values) +
                              u" Use " + Or(*slot.Values) + u".",
                          u"Argument");
}

WendrilException NotAValue(const ArgumentShape& shape, const BindingSlot* slot,
                           const std::vector<BindingSlot>& slots, std::u16string_view display,
                           const std::u16string* noun = nullptr) {
  const std::u16string word = shape.Word.value_or(u"");
  const std::u16string shown(display);
  if (shape.Negated || shape.AfterNamed) {
    const std::vector<std::u16string> names = SlotNames(slots, true);
    std::u16string message = shown + u" has no flag '" + word + u"'." + Hint(word, names);
    if (!names.empty()) message += u" Its parameters are: " + Joined(names) + u".";
    return WendrilException(std::move(message), u"Name");
  }
  if (slot && slot->IsEnum()) return EnumWord(word, *slot, display, noun);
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

// `described` is the problem's argument as messages describe it (for NoSlotLeft).
WendrilException ProblemError(const BindingProblem& problem,
                              const std::vector<ArgumentShape>& shapes,
                              const std::vector<BindingSlot>& slots,
                              const std::vector<ParameterInfo>& parameters,
                              std::u16string_view display, const std::u16string& described,
                              const std::vector<std::optional<std::u16string>>* nouns = nullptr) {
  const std::u16string shown(display);
  const BindingSlot* slot =
      problem.Slot >= 0 && static_cast<std::size_t>(problem.Slot) < slots.size()
          ? &slots[static_cast<std::size_t>(problem.Slot)]
          : nullptr;
  const std::u16string name = problem.Name.value_or(u"");
  WendrilException error(u"", u"Argument");
  switch (problem.Kind) {
    case BindingProblemKind::NotAValue:
      error = NotAValue(shapes[static_cast<std::size_t>(problem.Argument)], slot, slots, display,
                        nouns && problem.Slot >= 0 &&
                                static_cast<std::size_t>(problem.Slot) < nouns->size() &&
                                (*nouns)[static_cast<std::size_t>(problem.Slot)]
                            ? &*(*nouns)[static_cast<std::size_t>(problem.Slot)]
                            : nullptr);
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
    case BindingProblemKind::PositionalOnly: {
      std::optional<Syntax::SignatureView> callback;
      if (problem.Slot >= 0 && static_cast<std::size_t>(problem.Slot) < parameters.size() &&
          parameters[static_cast<std::size_t>(problem.Slot)].Callback) {
        callback = parameters[static_cast<std::size_t>(problem.Slot)].Callback->View();
      }
      error = WendrilException(
          Syntax::ParameterList::CallbackByName(display, callback ? &*callback : nullptr),
          u"Argument");
      break;
    }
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
                                   u", and has no parameter left for " + described + u".",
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
  // Most types are none of these; a glance at the first letter says so.
  if (type.empty() || std::u16string_view(u"ifnbd").find(type[0]) == std::u16string_view::npos) {
    return std::nullopt;
  }
  static constexpr std::u16string_view kConverted[] = {u"int",  u"float", u"number",
                                                       u"bool", u"date",  u"duration"};
  for (std::u16string_view name : kConverted) {
    if (type == name) return name;
  }
  return std::nullopt;
}

// The basic type a value plainly is, as a parameter's PlainTakes names them.
constexpr Syntax::BasicType BasicOf(ValueKind kind) {
  switch (kind) {
    case ValueKind::Number:
      return Syntax::BasicType::Number;
    case ValueKind::Text:
      return Syntax::BasicType::Text;
    case ValueKind::Bool:
      return Syntax::BasicType::Bool;
    case ValueKind::List:
      return Syntax::BasicType::List;
    case ValueKind::Map:
      return Syntax::BasicType::Map;
    case ValueKind::Unset:
    case ValueKind::Null:
    case ValueKind::Date:
    case ValueKind::BigInt:
    case ValueKind::TypedList:
    case ValueKind::Range:
    case ValueKind::Record:
    case ValueKind::Error:
    case ValueKind::Set:
    case ValueKind::Uuid:
    case ValueKind::Regex:
    case ValueKind::Refined:
    case ValueKind::Function:
    case ValueKind::Object:
    case ValueKind::Host:
      return Syntax::BasicType::Other;
  }
  return Syntax::BasicType::Other;
}

inline std::uint8_t BitOf(const Value& value) {
  return Syntax::PlainTakes::Bit(BasicOf(value.Kind()));
}

// Whether a value plainly is of a parameter's basic type, so asking `ArgumentKinds` (a shared,
// locked table) can't find a problem.
bool PlainlyFits(const ParameterInfo& parameter, const Value& value) {
  return (parameter.Plain().Named & BitOf(value)) != 0;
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
      parameter.Optional = plan.Optional || plan.Default != nullptr || plan.Group >= 0;
      parameter.Rest = plan.Rest;
    }
    parameters.push_back(std::move(parameter));
  }
  return Signature(std::move(parameters));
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
  const Signature& callback = *parameter.Callback;
  // A lambda takes exactly as many arguments as it names: most fit their callback by count
  // alone, without building its signature.
  if (function->IsLambda && callback.IsCallback() &&
      callback.TakesNamesOnly(function->Shape->Parameters.size())) {
    return;
  }
  const Signature own = OwnSignature(*function);
  if (SpreadsOver(receiver, own.Parameters.size())) return;
  const bool fits = callback.IsCallback() ? ParameterInfo::FitsCallback(own, callback)
                                          : own.AcceptsPositionalCall(callback);
  if (fits) return;
  std::optional<std::u16string> name;
  if (!parameter.PositionalOnly) name = parameter.Name;
  throw WendrilException(
      Syntax::ParameterList::CallbackDoesNotFit(display, name, callback.View(), own.View()),
      u"Type");
}

bool Omitted(const BoundArguments& arguments, std::size_t position) {
  return position < 64 && (arguments.Omitted >> position & 1U) != 0;
}

}  // namespace

namespace {

// A statement-block callback that never gives a value, handed to a method that uses what its
// callback gives.
void CheckBlock(const BuiltInCallee& callee, const ParameterInfo& parameter, const Value& value) {
  if (!callee.IsMethod || callee.CallbackMayGiveNothing || !value.IsFunction()) return;
  const UserFunction* function = static_cast<FunctionValue*>(value.Object())->AsUser();
  if (!function || !function->IsLambda || !function->Shape->Block) return;
  const Syntax::MarkupElement& block = *function->Shape->Block;
  if (Syntax::BlockValues::GivesValue(block)) return;
  throw WendrilException(Syntax::BlockValues::NoValue(parameter.Name, block), u"Type");
}

void CheckArgument(Interpreter& interpreter, const BuiltInCallee& callee,
                   const ParameterInfo& parameter, const Value* given, Scope* scope, Module* module,
                   const Value* receiver) {
  // A type-naming parameter's value must name the kind of type it asks for.
  if (parameter.TypeConstraint != Syntax::TypeArgumentConstraint::None &&
      (given || !parameter.Optional)) {
    ScriptTypes& types = interpreter.Types();
    const ITypeScope* type_scope = scope ? types.ScopeFor(*scope).get() : nullptr;
    const ITypeModule* type_module = module ? types.ModuleFor(*module) : nullptr;
    Shapes::CheckTypeArgument(parameter.TypeConstraint, parameter.Name, given ? *given : Value(),
                              type_scope, type_module);
  }
  if (!given) return;
  const Value& value = *given;
  const bool kinds = !callee.KeepsArgumentsAsGiven && !parameter.Rest && parameter.Words.empty() &&
                     !parameter.Callback;
  if (kinds && parameter.Type && !PlainlyFits(parameter, value)) {
    std::optional<std::u16string> text;
    if (IsText(value)) text = Values::ToStr(value);
    if (auto problem =
            Syntax::ArgumentKinds::Problem(*parameter.Type, Values::TypeOf(value), text)) {
      throw WendrilException(
          Syntax::ArgumentKinds::Message(parameter.Name, *problem, *parameter.Type), u"Type");
    }
  }
  CheckBlock(callee, parameter, value);
  if (!parameter.Callback) return;
  if (value.IsFunction()) {
    CheckFits(parameter, value, callee.Display, receiver);
    return;
  }
  std::optional<std::u16string> problem = Syntax::ArgumentKinds::Problem(
      u"fn", Values::TypeOf(value),
      IsText(value) ? std::optional<std::u16string>(Values::ToStr(value)) : std::nullopt);
  if (!problem) problem = u"a function, but got " + Values::Describe(value);
  throw WendrilException(Syntax::ArgumentKinds::Message(parameter.Name, *problem, u"fn"), u"Type");
}

// The parameter an argument at `position` goes to: past the last one, the last when it is rest.
const ParameterInfo* ParameterAt(const Signature& signature, std::size_t position) {
  const std::vector<ParameterInfo>& parameters = signature.Parameters;
  if (position < parameters.size()) return &parameters[position];
  if (!parameters.empty() && parameters.back().Rest) return &parameters.back();
  return nullptr;
}

// A `.name` shorthand becomes what its parameter takes: the function itself for a callback,
// the member of its owner (or the function, with no owner) for an untyped one, the member's
// name for a parameter of words, else the member read on its owner.
void DotArguments(Interpreter& interpreter, const Signature& signature, BoundArguments& arguments) {
  for (std::size_t i = 0; i < arguments.Positional.size(); ++i) {
    Value& value = arguments.Positional[i];
    if (!value.IsFunction()) continue;
    const UserFunction* function = static_cast<FunctionValue*>(value.Object())->AsUser();
    if (!function || !function->IsLambda || function->Shape->DotWord.empty()) continue;
    const ParameterInfo* parameter = ParameterAt(signature, i);
    const bool takes_function =
        parameter &&
        (parameter->Callback || (parameter->Type && parameter->Type->starts_with(u"fn")) ||
         (!parameter->Type && parameter->Name == u"fn"));
    const bool words = parameter && !parameter->Words.empty();
    const bool anything = !parameter || !parameter->Type || *parameter->Type == u"any";
    value = interpreter.DotForParameter(value, takes_function, words, anything);
  }
}

// The one-of group problem of a bound call: the message, and the name of the second member
// given (empty with fewer than two).
std::optional<std::pair<std::u16string, std::u16string>> GroupProblem(
    std::u16string_view display, const Signature& signature, const BoundArguments& arguments) {
  for (const std::vector<const ParameterInfo*>& group : signature.Groups()) {
    if (group.empty()) continue;
    std::vector<std::u16string> names;
    int given = 0;
    std::u16string second;
    for (const ParameterInfo* member : group) {
      names.push_back(member->Name);
      const auto at = static_cast<std::size_t>(member - signature.Parameters.data());
      if (at >= arguments.Positional.size() || Omitted(arguments, at)) continue;
      const Value& value = Values::Unwrap(arguments.Positional[at]);
      if (value.IsNull() || (value.IsBool() && !value.AsBool())) continue;
      if (++given == 2) second = member->Name;
    }
    const bool optional = group.front()->GroupOptional;
    if (given == 1 || (given == 0 && optional)) continue;
    if (auto message = Syntax::ParameterList::GroupProblem(display, names, optional, given)) {
      return std::make_pair(std::move(*message), std::move(second));
    }
  }
  return std::nullopt;
}

// A list literal among the arguments some of whose items are bare words.
bool IsBareList(const ExprPlan& value, Scope& scope, const EvalContext& context) {
  if (value.Op != ExprOp::List) return false;
  for (const ExprPlan* item : value.Items) {
    Word word;
    if (item && BareWordOf(*item, scope, context, word)) return true;
  }
  return false;
}

// What the items of a list parameter take as bare words: the members of their enumeration
// (with how its values are named), or the raw-text kind they read.
struct ListItems {
  std::optional<std::vector<std::u16string>> Values;
  std::u16string Noun;
  std::optional<std::u16string> Kind;
};

// One written argument: its node, its shape for the plan, and what its bare word reads as.
struct Written {
  const ArgumentPlan* Argument = nullptr;
  ArgumentShape Shape;
  bool Money = false;
  bool BareList = false;
};

// The binding of one call, tried against one signature after another; values are evaluated
// once, on first use, so a failed try leaves nothing behind.
class Resolver {
 public:
  Resolver(Interpreter& interpreter, const BuiltInCallee& callee, const ExprPlan& node,
           Scope& scope, const EvalContext& context)
      : interpreter_(interpreter), callee_(callee), scope_(scope), context_(context) {
    bool named_seen = false;
    for (const ArgumentPlan& argument : node.Arguments) {
      if (argument.Name) {
        named_seen = true;
        continue;
      }
      Written w;
      w.Argument = &argument;
      Word word;
      if (BareWordOf(*argument.Value, scope, context, word)) {
        w.Shape.Form = ArgumentForm::Bare;
        w.Shape.Word = std::u16string(word.Text);
        w.Shape.Negated = word.Negated;
        w.Shape.AfterNamed = named_seen;
        w.Money = word.Money;
      } else {
        w.Shape.Form = named_seen ? ArgumentForm::Late : ArgumentForm::Value;
        w.BareList = IsBareList(*argument.Value, scope, context);
      }
      written_.push_back(std::move(w));
    }
    for (const ArgumentPlan& argument : node.Arguments) {
      if (!argument.Name) continue;
      Written w;
      w.Argument = &argument;
      w.Shape.Form = ArgumentForm::Named;
      w.Shape.Name = *argument.Name;
      Word word;
      if (!argument.IsFlag && BareWordOf(*argument.Value, scope, context, word)) {
        w.Shape.Word = std::u16string(word.Text);
        w.Shape.Negated = word.Negated;
        w.Money = word.Money;
      } else if (!argument.IsFlag) {
        w.BareList = IsBareList(*argument.Value, scope, context);
      }
      written_.push_back(std::move(w));
    }
    shapes_.reserve(written_.size());
    for (const Written& w : written_) shapes_.push_back(w.Shape);
    values_.resize(written_.size());
  }

  const std::vector<ArgumentShape>& Shapes() const { return shapes_; }
  // How each slot's values are named in messages, where the caller knows (a user function's
  // enumeration parameters).
  void SetNouns(std::vector<std::optional<std::u16string>> nouns) { nouns_ = std::move(nouns); }
  // What each slot's list items take, where the caller knows (a user function's list
  // parameters).
  void SetItems(std::vector<ListItems> items) { items_ = std::move(items); }

  // Binds to one signature; false with `error` set when it doesn't bind.
  bool TryResolve(const Signature& signature, bool infer, BoundArguments& out,
                  std::optional<WendrilException>& error) {
    return TryResolve(signature, signature.BindingSlots(), infer, true, out, error);
  }
  // With slots of the caller's making (a user function's), and extra arguments refused unless
  // `allow_extra`.
  bool TryResolve(const Signature& signature, const std::vector<BindingSlot>& slots, bool infer,
                  bool allow_extra, BoundArguments& out, std::optional<WendrilException>& error) {
    Syntax::BindingOptions options;
    options.AllowExtra = allow_extra;
    options.KeepWords = callee_.KeepsWords;
    // A bare word that spells money reads as the amount, unless its slot takes words.
    options.Infers = [&](std::int32_t argument, std::int32_t slot) {
      if (!infer || !written_[static_cast<std::size_t>(argument)].Money) return false;
      return slot < 0 || !slots[static_cast<std::size_t>(slot)].IsEnum();
    };
    const Syntax::BindingPlan plan = Syntax::BindingPlan::Make(slots, shapes_, &options);
    if (!plan.Problems().empty()) {
      const BindingProblem& problem = plan.Problems().front();
      std::u16string described;
      if (problem.Kind == BindingProblemKind::NoSlotLeft && problem.Argument >= 0) {
        described = Values::Describe(ValueOf(static_cast<std::size_t>(problem.Argument)));
      }
      error = ProblemError(problem, shapes_, slots, signature.Parameters, callee_.Display,
                           described, nouns_.empty() ? nullptr : &nouns_);
      return false;
    }
    std::vector<bool> filled;
    for (const Syntax::ArgumentBinding& binding : plan.Bindings()) {
      const auto at = static_cast<std::size_t>(binding.Argument);
      const ParameterInfo* parameter =
          binding.Slot >= 0 ? ParameterAt(signature, static_cast<std::size_t>(binding.Slot))
                            : nullptr;
      Value value;
      switch (binding.Role) {
        case BindingRole::Word:
          value = Value::Text(binding.Text.value_or(u""));
          break;
        case BindingRole::Flag:
          value = Value::Boolean(!shapes_[at].Negated);
          break;
        case BindingRole::Kept:
          // The word as written, for a handler that reads names.
          value = Value::Text(shapes_[at].Word.value_or(u""));
          break;
        case BindingRole::Inferred:
          value = written_[at].Argument->Value->Constant;
          break;
        default:
          if (written_[at].BareList) {
            if (!BindList(*written_[at].Argument->Value, parameter, binding.Slot, value, error)) {
              return false;
            }
          } else {
            value = ValueOf(at);
          }
          break;
      }
      if (binding.Position < 0) {
        out.Named.emplace_back(shapes_[at].Name, std::move(value));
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
    // A text given for a parameter of words is left to the handler, which words its own
    // refusal; only a text in another spelling is put in the parameter's.
    for (std::size_t i = 0; i < out.Positional.size() && i < slots.size(); ++i) {
      const BindingSlot& slot = slots[i];
      if (!slot.IsEnum() || Omitted(out, i)) continue;
      const Value& value = Values::Unwrap(out.Positional[i]);
      if (!IsText(value)) continue;
      if (auto match = slot.Match(Values::ToStr(value))) out.Positional[i] = Value::Text(*match);
    }
    return true;
  }

 private:
  // The argument's value, evaluated once. A `.name` shorthand given by name becomes what its
  // parameter takes here; positional ones are turned when the arguments are checked.
  const Value& ValueOf(std::size_t at) {
    if (!values_[at]) {
      const ArgumentPlan& argument = *written_[at].Argument;
      values_[at] = argument.IsFlag ? Value::Boolean(true)
                                    : interpreter_.Evaluate(*argument.Value, scope_, context_);
    }
    return *values_[at];
  }

  // A bare list: each bare word becomes the text of a type name, a member of the items'
  // enumeration, raw text the items read, or a money amount; any other word is no value. A
  // handler that reads names gets the words as written.
  bool BindList(const ExprPlan& list, const ParameterInfo* parameter, std::int32_t slot, Value& out,
                std::optional<WendrilException>& error) {
    auto items = ListObject::Make();
    const bool type = parameter && parameter->Type && *parameter->Type == u"type";
    const ListItems* takes = slot >= 0 && static_cast<std::size_t>(slot) < items_.size()
                                 ? &items_[static_cast<std::size_t>(slot)]
                                 : nullptr;
    const bool members = takes && takes->Values && !takes->Values->empty();
    for (const ExprPlan* item : list.Items) {
      Word word;
      if (!BareWordOf(*item, scope_, context_, word)) {
        items->Append(interpreter_.Evaluate(*item, scope_, context_));
        continue;
      }
      if ((callee_.KeepsWords && !members) || (type && !word.Negated)) {
        items->Append(Value::Text(word.Text));
        continue;
      }
      if (members) {
        const std::vector<std::u16string>& values = *takes->Values;
        std::u16string_view trimmed = word.Text;
        while (!trimmed.empty() && trimmed.front() == u' ') trimmed.remove_prefix(1);
        while (!trimmed.empty() && trimmed.back() == u' ') trimmed.remove_suffix(1);
        const auto found =
            word.Negated
                ? values.end()
                : std::find_if(values.begin(), values.end(), [&](const std::u16string& value) {
                    return Syntax::TextCase::EqualsIgnoringCase(value, trimmed);
                  });
        if (found != values.end()) {
          items->Append(Value::Text(*found));
          continue;
        }
        const std::u16string written = (word.Negated ? u"not " : u"") + word.Text;
        error = WendrilException(u"'" + written + u"' isn't " + takes->Noun + u"." +
                                     Hint(word.Text, values) + u" Use " + Or(values) + u".",
                                 u"Argument");
        error->AtArgument(u"", -1, false);
        return false;
      }
      // Items of a kind that reads raw text take the word as written, an at-sign word only
      // when they read handles.
      if (takes && takes->Kind && !word.Negated &&
          (!word.Text.starts_with(u'@') || *takes->Kind == u"handle")) {
        items->Append(Value::Text(word.Text));
        continue;
      }
      if (word.Money) {
        items->Append(item->Constant);
        continue;
      }
      ArgumentShape shape;
      shape.Form = ArgumentForm::Bare;
      shape.Word = std::u16string(word.Text);
      shape.Negated = word.Negated;
      static const std::vector<BindingSlot> kNoSlots;
      error = NotAValue(shape, nullptr, kNoSlots, callee_.Display);
      error->AtArgument(u"", -1, false);
      return false;
    }
    out = Value::Object(items);
    return true;
  }

  Interpreter& interpreter_;
  const BuiltInCallee& callee_;
  Scope& scope_;
  const EvalContext& context_;
  std::vector<Written> written_;
  std::vector<ArgumentShape> shapes_;
  std::vector<std::optional<Value>> values_;
  std::vector<std::optional<std::u16string>> nouns_;
  std::vector<ListItems> items_;
};

}  // namespace

bool ArgumentBinder::PlainValues(const ExprPlan& node, Scope& scope, const EvalContext& context) {
  if (!node.BareArguments) return node.PositionalArguments;
  for (const ArgumentPlan& argument : node.Arguments) {
    if (argument.Name) return false;
    Word word;
    if (BareWordOf(*argument.Value, scope, context, word)) return false;
    if (IsBareList(*argument.Value, scope, context)) return false;
  }
  return true;
}

std::size_t ArgumentBinder::PastGroups(std::u16string_view display, const FunctionShape& shape,
                                       std::size_t next, std::size_t argument) {
  const std::vector<ParameterPlan>& parameters = shape.Parameters;
  std::size_t at = next;
  while (at < parameters.size() && parameters[at].Group >= 0) ++at;
  if (at < parameters.size()) return at;
  // In place, the parameters outside groups come first and the members after them: past the
  // others, the value reaches a member, which takes it by name only.
  std::size_t outside = 0;
  for (const ParameterPlan& p : parameters) outside += p.Group < 0 ? 1 : 0;
  if (argument < outside || argument >= parameters.size()) return at;
  std::size_t member = argument - outside;
  std::size_t index = 0;
  for (; index < parameters.size(); ++index) {
    if (parameters[index].Group >= 0 && member-- == 0) break;
  }
  const std::u16string& name = parameters[index].Text;
  throw WendrilException(std::u16string(display) + u" takes '" + name +
                             u"' by name, as one of a group: write " + name + u": and the value.",
                         u"Argument")
      .AtArgument(u"", static_cast<std::int32_t>(argument), false);
}

void ArgumentBinder::CheckGroups(std::u16string_view display, const FunctionShape& shape,
                                 std::span<const Value> values, const std::vector<bool>& given) {
  const std::vector<ParameterPlan>& parameters = shape.Parameters;
  std::vector<std::int32_t> seen;
  for (const ParameterPlan& first : parameters) {
    if (first.Group < 0 || std::find(seen.begin(), seen.end(), first.Group) != seen.end()) {
      continue;
    }
    seen.push_back(first.Group);
    std::vector<std::u16string> names;
    int count = 0;
    std::u16string second;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
      if (parameters[i].Group != first.Group) continue;
      names.push_back(parameters[i].Text);
      if (i >= given.size() || !given[i] || i >= values.size() || values[i].IsNull()) continue;
      if (++count == 2) second = parameters[i].Text;
    }
    if (auto message =
            Syntax::ParameterList::GroupProblem(display, names, first.GroupOptional, count)) {
      WendrilException error(std::move(*message), u"Argument");
      if (!second.empty()) error.AtArgument(second, -1, false);
      throw error;
    }
  }
}

bool ArgumentBinder::WrittenPlain(const ExprPlan& node) {
  if (node.BareArguments) return false;
  for (const ArgumentPlan& argument : node.Arguments) {
    if (argument.Name || argument.IsFlag || !argument.Value) return false;
  }
  return true;
}

bool ArgumentBinder::MayBeWord(const ExprPlan& value) {
  switch (value.Op) {
    case ExprOp::Identifier:
      return true;
    case ExprOp::Not:
      return value.A && value.A->Op == ExprOp::Identifier;
    case ExprOp::CommandCall:
      return !value.Inclusive && !value.NullSafe;
    case ExprOp::Member:
      return IsDotted(value);
    case ExprOp::Dotted:
    case ExprOp::Binary:
      return IsRawWord(value, nullptr, nullptr, true);
    case ExprOp::List:
      for (const ExprPlan* item : value.Items) {
        if (item && item->Op != ExprOp::List && MayBeWord(*item)) return true;
      }
      return false;
    default:
      return false;
  }
}

namespace {

// Where each argument of a call of values only goes, positional ones first and then the named
// ones in written order; `Size` is one past the last position filled, and `Omitted` the
// positions below it no argument fills.
struct QuickPlan {
  std::vector<std::int32_t> Positions;
  std::uint64_t Omitted = 0;
  std::size_t Size = 0;
};

// The layouts kept for each signature, by call shape ("2:by,order"); a shape that can't take
// the quick path is kept as none. An entry also holds the slots it was made for: a signature
// freed and another made at its address has other slots, and starts afresh.
class QuickTable {
 public:
  // Shapes past this many for one signature are bound the full way each time, so a call site
  // that writes ever new names can't grow the table without end.
  static constexpr std::size_t kMaxShapes = 64;

  static QuickTable& Get() {
    static QuickTable table;
    return table;
  }

  bool Find(const Signature& signature, const std::u16string& key, std::optional<QuickPlan>& plan) {
    const std::lock_guard<std::mutex> hold(lock_);
    auto found = signatures_.find(&signature);
    if (found == signatures_.end() || found->second.Slots != signature.BindingSlots()) {
      return false;
    }
    for (const auto& [shape, kept] : found->second.Plans) {
      if (shape == key) {
        plan = kept;
        return true;
      }
    }
    return false;
  }

  void Store(const Signature& signature, const std::u16string& key,
             const std::optional<QuickPlan>& plan) {
    const std::lock_guard<std::mutex> hold(lock_);
    PerSignature& entry = signatures_[&signature];
    if (entry.Slots != signature.BindingSlots()) {
      entry.Slots = signature.BindingSlots();
      entry.Plans.clear();
    }
    if (entry.Plans.size() >= kMaxShapes) return;
    for (const auto& [shape, kept] : entry.Plans) {
      if (shape == key) return;
    }
    entry.Plans.emplace_back(key, plan);
  }

  std::size_t Count(const Signature& signature) {
    const std::lock_guard<std::mutex> hold(lock_);
    auto found = signatures_.find(&signature);
    return found == signatures_.end() ? 0 : found->second.Plans.size();
  }

 private:
  struct PerSignature {
    std::vector<BindingSlot> Slots;
    std::vector<std::pair<std::u16string, std::optional<QuickPlan>>> Plans;
  };
  std::mutex lock_;
  std::unordered_map<const Signature*, PerSignature> signatures_;
};

}  // namespace

std::size_t ArgumentBinder::QuickShapes(const Signature& signature) {
  return QuickTable::Get().Count(signature);
}

namespace {

// The layout a call of values only binds to under one signature, or none when any of them
// binds other than by position as a value.
std::optional<QuickPlan> MakeQuickPlan(const Signature& signature,
                                       const std::vector<ArgumentShape>& shapes) {
  Syntax::BindingOptions options;
  options.AllowExtra = true;
  const Syntax::BindingPlan plan =
      Syntax::BindingPlan::Make(signature.BindingSlots(), shapes, &options);
  if (!plan.Problems().empty()) return std::nullopt;
  QuickPlan quick;
  quick.Positions.assign(shapes.size(), -1);
  std::vector<bool> filled;
  for (const Syntax::ArgumentBinding& binding : plan.Bindings()) {
    if (binding.Position < 0 || binding.Role != BindingRole::Value) return std::nullopt;
    quick.Positions[static_cast<std::size_t>(binding.Argument)] = binding.Position;
    const auto position = static_cast<std::size_t>(binding.Position);
    if (filled.size() <= position) filled.resize(position + 1, false);
    filled[position] = true;
  }
  quick.Size = filled.size();
  for (std::size_t i = 0; i < filled.size(); ++i) {
    if (!filled[i]) {
      // The omitted set has room for the first 64 positions only.
      if (i >= 64) return std::nullopt;
      quick.Omitted |= std::uint64_t{1} << i;
    }
  }
  return quick;
}

// Whether a signature's parameters take values by a kept layout: none takes words, none is
// taken by name only.
bool QuickSlots(const Signature& signature) {
  for (const BindingSlot& slot : signature.BindingSlots()) {
    if (slot.IsEnum() || slot.NamedOnly) return false;
  }
  return true;
}

// Whether a value written as an argument is a `.name` shorthand.
bool IsShorthand(const ExprPlan& value) {
  return value.Op == ExprOp::Lambda && value.Function && !value.Function->DotWord.empty();
}

// The quick path: a call of one signature, made of values (some named, none after a name),
// none a shorthand, to parameters that take no words and form no groups, binds by the
// layout kept for its shape.
bool QuickBind(Interpreter& interpreter, const BuiltInCallee& callee, const ExprPlan& node,
               Scope& scope, const EvalContext& context, BoundArguments& out) {
  if (callee.Signatures.size() != 1 || node.BareArguments) return false;
  const Signature& signature = callee.Signatures[0];
  if (!QuickSlots(signature)) return false;
  std::u16string key;
  std::size_t positional = 0;
  bool named_seen = false;
  std::u16string names;
  for (const ArgumentPlan& argument : node.Arguments) {
    if (argument.IsFlag || IsShorthand(*argument.Value)) return false;
    if (argument.Name) {
      named_seen = true;
      names += (names.empty() ? u"" : u",") + *argument.Name;
      continue;
    }
    if (named_seen) return false;
    ++positional;
  }
  key = Values::FormatNumber(static_cast<double>(positional));
  if (named_seen) key += u":" + names;
  QuickTable& table = QuickTable::Get();
  std::optional<QuickPlan> plan;
  if (!table.Find(signature, key, plan)) {
    std::vector<ArgumentShape> shapes(positional);
    for (const ArgumentPlan& argument : node.Arguments) {
      if (!argument.Name) continue;
      ArgumentShape shape;
      shape.Form = ArgumentForm::Named;
      shape.Name = *argument.Name;
      shapes.push_back(std::move(shape));
    }
    plan = MakeQuickPlan(signature, shapes);
    table.Store(signature, key, plan);
  }
  if (!plan) return false;
  out.Positional.assign(plan->Size, Value());
  out.Omitted = plan->Omitted;
  std::size_t at = 0;
  // Positional arguments come first in the plan, then the named ones: the written order.
  for (const ArgumentPlan& argument : node.Arguments) {
    out.Positional[static_cast<std::size_t>(plan->Positions[at++])] =
        interpreter.Evaluate(*argument.Value, scope, context);
  }
  return true;
}

}  // namespace

namespace {

// A site's places, packed into one word: four bits for each written value's position, then
// the size; the top bit marks a site whose values bind otherwise, or fill more positions than
// a caller keeps on its stack.
constexpr std::uint64_t kBindsOtherwise = std::uint64_t{1} << 63;
constexpr std::size_t kSizeShift = 32;

std::uint64_t Packed(const std::optional<QuickPlan>& plan) {
  if (!plan || plan->Size > NamedPlaces::kMost) return kBindsOtherwise;
  std::uint64_t packed = std::uint64_t{plan->Size} << kSizeShift;
  for (std::size_t i = 0; i < plan->Positions.size(); ++i) {
    if (plan->Positions[i] < 0) return kBindsOtherwise;
    packed |= static_cast<std::uint64_t>(plan->Positions[i]) << (4 * i);
  }
  return packed;
}

bool Unpacked(std::uint64_t packed, std::size_t count, NamedPlaces& out) {
  if (packed & kBindsOtherwise) return false;
  out.Size = static_cast<std::size_t>(packed >> kSizeShift);
  std::uint64_t filled = 0;
  for (std::size_t i = 0; i < count; ++i) {
    out.At[i] = static_cast<std::uint8_t>(packed >> (4 * i) & 15);
    filled |= std::uint64_t{1} << out.At[i];
  }
  out.Omitted = ((std::uint64_t{1} << out.Size) - 1) & ~filled;
  return true;
}

// What a site's PlacedFor holds while the thread that claimed it writes its places.
const char kPlacing = 0;

}  // namespace

bool ArgumentBinder::PlaceNamed(const Signature& signature, const ExprPlan& node,
                                NamedPlaces& out) {
  const std::size_t count = node.Arguments.size();
  if (node.PlacedFor.load(std::memory_order_acquire) == &signature) [[likely]] {
    return Unpacked(node.Placed.load(std::memory_order_relaxed), count, out);
  }
  std::uint64_t packed = kBindsOtherwise;
  if (QuickSlots(signature)) {
    std::vector<ArgumentShape> shapes;
    for (const ArgumentPlan& argument : node.Arguments) {
      ArgumentShape& shape = shapes.emplace_back();
      if (argument.Name) {
        shape.Form = ArgumentForm::Named;
        shape.Name = *argument.Name;
      }
    }
    packed = Packed(MakeQuickPlan(signature, shapes));
  }
  // Kept for the first signature the site meets; one that meets others works them out each time.
  const void* none = nullptr;
  if (node.PlacedFor.compare_exchange_strong(none, &kPlacing, std::memory_order_acq_rel)) {
    node.Placed.store(packed, std::memory_order_relaxed);
    node.PlacedFor.store(&signature, std::memory_order_release);
  }
  return Unpacked(packed, count, out);
}

std::size_t ArgumentBinder::Bind(Interpreter& interpreter, const BuiltInCallee& callee,
                                 const ExprPlan& node, Scope& scope, const EvalContext& context,
                                 BoundArguments& out) {
  // A name given twice is the call's fault before any binding.
  for (std::size_t i = 0; i < node.Arguments.size(); ++i) {
    const std::optional<std::u16string>& name = node.Arguments[i].Name;
    if (!name) continue;
    for (std::size_t j = 0; j < i; ++j) {
      if (node.Arguments[j].Name == name) {
        throw WendrilException(u"'" + *name + u"' is given twice.", u"Argument")
            .AtArgument(*name, -1, true);
      }
    }
  }
  if (QuickBind(interpreter, callee, node, scope, context, out)) return 0;
  Resolver resolver(interpreter, callee, node, scope, context);
  const std::vector<ArgumentShape>& shapes = resolver.Shapes();
  const std::span<const Signature> signatures = callee.Signatures;
  std::vector<std::int32_t> order{0};
  if (signatures.size() > 1) {
    std::vector<Syntax::BindingPlan::SlotSpan> lists;
    for (const Signature& signature : signatures) lists.emplace_back(signature.BindingSlots());
    order = Syntax::BindingPlan::Order(lists, shapes);
  }
  // One signature: one pass that may read money words. Several: a pass without that reading
  // over all of them first, so a signature that takes the words as written wins.
  const int passes = signatures.size() > 1 ? 2 : 1;
  std::optional<WendrilException> first;
  for (int pass = 0; pass < passes; ++pass) {
    const bool infer = pass == passes - 1;
    for (const std::int32_t index : order) {
      const Signature& signature = signatures[static_cast<std::size_t>(index)];
      BoundArguments bound;
      std::optional<WendrilException> error;
      if (!resolver.TryResolve(signature, infer, bound, error)) {
        if (!first) first = std::move(error);
        continue;
      }
      // A method's handler words its own groups' problems, more closely than the binder can.
      if (auto problem =
              callee.IsMethod ? std::nullopt : GroupProblem(callee.Display, signature, bound)) {
        if (!first) {
          first = WendrilException(std::move(problem->first), u"Argument");
          if (!problem->second.empty()) first->AtArgument(problem->second, -1, false);
        }
        continue;
      }
      out = std::move(bound);
      return static_cast<std::size_t>(index);
    }
  }
  throw *first;
}

std::size_t ArgumentBinder::BindValues(const BuiltInCallee& callee,
                                       std::span<const Value> positional,
                                       const std::vector<std::pair<std::u16string, Value>>* named,
                                       BoundArguments& out) {
  if (!named || named->empty()) {
    out.Positional.assign(positional.begin(), positional.end());
    return 0;
  }
  std::vector<ArgumentShape> shapes(positional.size());
  std::vector<const Value*> values;
  for (const Value& value : positional) values.push_back(&value);
  for (const auto& [name, value] : *named) {
    ArgumentShape shape;
    shape.Form = ArgumentForm::Named;
    shape.Name = name;
    shapes.push_back(std::move(shape));
    values.push_back(&value);
  }
  std::vector<Syntax::BindingPlan::SlotSpan> lists;
  for (const Signature& signature : callee.Signatures) lists.emplace_back(signature.BindingSlots());
  Syntax::BindingOptions options;
  options.AllowExtra = true;
  auto [plan, index] = Syntax::BindingPlan::Choose(lists, shapes, &options);
  const Signature& signature = callee.Signatures[static_cast<std::size_t>(index)];
  if (!plan->Problems().empty()) {
    const BindingProblem& problem = plan->Problems().front();
    std::u16string described;
    if (problem.Argument >= 0) {
      described = Values::Describe(*values[static_cast<std::size_t>(problem.Argument)]);
    }
    throw ProblemError(problem, shapes, signature.BindingSlots(), signature.Parameters,
                       callee.Display, described);
  }
  std::vector<bool> filled;
  for (const Syntax::ArgumentBinding& binding : plan->Bindings()) {
    const auto at = static_cast<std::size_t>(binding.Argument);
    if (binding.Position < 0) {
      out.Named.emplace_back(shapes[at].Name, *values[at]);
      continue;
    }
    const auto position = static_cast<std::size_t>(binding.Position);
    if (out.Positional.size() <= position) {
      out.Positional.resize(position + 1);
      filled.resize(position + 1, false);
    }
    out.Positional[position] = *values[at];
    filled[position] = true;
  }
  for (std::size_t i = 0; i < filled.size() && i < 64; ++i) {
    if (!filled[i]) out.Omitted |= std::uint64_t{1} << i;
  }
  if (auto problem = GroupProblem(callee.Display, signature, out)) {
    WendrilException error(std::move(problem->first), u"Argument");
    if (!problem->second.empty()) error.AtArgument(problem->second, -1, false);
    throw error;
  }
  return static_cast<std::size_t>(index);
}

bool ArgumentBinder::HasBareWords(const ExprPlan& node, Scope& scope, const EvalContext& context) {
  if (!node.BareArguments) return false;
  for (const ArgumentPlan& argument : node.Arguments) {
    if (argument.IsFlag) continue;
    Word word;
    if (BareWordOf(*argument.Value, scope, context, word)) return true;
    if (IsBareList(*argument.Value, scope, context)) return true;
  }
  return false;
}

namespace {

// The enumeration a parameter's written type stands for (a word union or a declared enum), held
// in `kept`, or null.
const EnumType* EnumOf(const TypeRef& type, const ITypeScope* scope, const ITypeModule* module,
                       Value& kept) {
  if (!type.IsSimple() || type.IsBuiltIn()) return nullptr;
  kept = Shapes::TryResolve(type, scope, module);
  return dynamic_cast<const EnumType*>(kept.Object());
}

}  // namespace

void ArgumentBinder::BindUser(Interpreter& interpreter, const UserFunction& function,
                              const ExprPlan& node, Scope& scope, const EvalContext& context,
                              BoundArguments& out) {
  const FunctionShape& shape = *function.Shape;
  const std::u16string display = function.IsLambda ? u"fn()" : u"@" + function.name_ + u"()";
  // One slot per parameter, none required (a missing one is the call's to report, after its
  // defaults): an enumeration's members are its words, a type that reads raw text its kind.
  std::vector<ParameterInfo> parameters;
  std::vector<BindingSlot> slots;
  std::vector<std::optional<std::u16string>> nouns;
  std::vector<ListItems> items;
  ScriptTypes& types = interpreter.Types();
  const ITypeScope* type_scope = types.ScopeFor(*function.Defining()).get();
  const ITypeModule* type_module = function.Where ? types.ModuleFor(*function.Where) : nullptr;
  // The slots of one-of group members come after the others, so values in place fill the
  // others first; a member is given by name only.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < shape.Parameters.size(); ++i) {
    if (shape.Parameters[i].Group < 0) order.push_back(i);
  }
  for (std::size_t i = 0; i < shape.Parameters.size(); ++i) {
    if (shape.Parameters[i].Group >= 0) order.push_back(i);
  }
  for (const std::size_t index : order) {
    const ParameterPlan& p = shape.Parameters[index];
    ParameterInfo parameter(p.Text);
    parameter.Optional = true;
    parameter.Rest = p.Rest;
    BindingSlot slot;
    slot.Name = p.Text;
    slot.Variadic = p.Rest;
    slot.NamedOnly = p.Group >= 0;
    std::optional<std::u16string> noun;
    ListItems takes;
    if (p.Type && !function.IsLambda) {
      if (TypeRefPtr type = TypeRef::Parse(*p.Type)) {
        Value kept;
        if (const auto* members = EnumOf(*type, type_scope, type_module, kept)) {
          slot.Values = members->Members();
          noun = members->Noun();
        }
        if (!slot.Values) slot.RawText = Shapes::RawTextKind(type, type_scope, type_module);
        // A list of one level: its items' enumeration, or the raw text they read.
        if (TypeRefPtr item = type->ListDepth == 1 ? type->Item() : nullptr) {
          takes.Kind = Shapes::RawTextKind(item, type_scope, type_module);
          if (!type->Optional && !item->IsBuiltIn() && !item->Options) {
            const Value resolved = Shapes::TryResolve(*item, type_scope, type_module);
            if (const auto* members = dynamic_cast<const EnumType*>(resolved.Object())) {
              takes.Values = members->Members();
              takes.Noun = members->Noun();
            }
          }
        }
      }
    }
    parameters.push_back(std::move(parameter));
    slots.push_back(std::move(slot));
    nouns.push_back(std::move(noun));
    items.push_back(std::move(takes));
  }
  const Signature signature(std::move(parameters));
  BuiltInCallee callee;
  callee.Display = display;
  callee.Signatures = std::span<const Signature>(&signature, 1);
  Resolver resolver(interpreter, callee, node, scope, context);
  resolver.SetNouns(std::move(nouns));
  resolver.SetItems(std::move(items));
  std::optional<WendrilException> error;
  // Lambdas ignore arguments past their parameters; functions refuse them.
  if (!resolver.TryResolve(signature, slots, true, function.IsLambda, out, error)) throw *error;
  if (!out.Named.empty()) {
    std::vector<std::u16string> names;
    for (const BindingSlot& slot : slots) {
      if (!slot.Variadic) names.push_back(slot.Name);
    }
    throw UnknownName(display, out.Named.front().first, names)
        .AtArgument(out.Named.front().first, -1, true);
  }
  if (!shape.Groups) return;
  // Back in declared order.
  std::vector<Value> declared(std::max(out.Positional.size(), order.size()));
  std::uint64_t omitted = 0;
  for (std::size_t at = 0; at < declared.size(); ++at) {
    const std::size_t to = at < order.size() ? order[at] : at;
    const bool given = at < out.Positional.size() && !Omitted(out, at);
    if (given) declared[to] = std::move(out.Positional[at]);
    if (!given && to < 64) omitted |= std::uint64_t{1} << to;
  }
  out.Positional = std::move(declared);
  out.Omitted = omitted;
}

std::optional<WendrilException> ArgumentBinder::WordRefused(Interpreter& interpreter,
                                                            const UserFunction& function,
                                                            std::size_t parameter,
                                                            const Value& value,
                                                            std::u16string_view display) {
  const FunctionShape& shape = *function.Shape;
  if (function.IsLambda || parameter >= shape.Parameters.size()) return std::nullopt;
  const ParameterPlan& p = shape.Parameters[parameter];
  const Value& text = Values::Unwrap(value);
  if (!p.Type || !IsText(text)) return std::nullopt;
  TypeRefPtr type = TypeRef::Parse(*p.Type);
  if (!type) return std::nullopt;
  ScriptTypes& types = interpreter.Types();
  Value kept;
  const EnumType* members =
      EnumOf(*type, types.ScopeFor(*function.Defining()).get(),
             function.Where ? types.ModuleFor(*function.Where) : nullptr, kept);
  if (!members) return std::nullopt;
  BindingSlot slot;
  slot.Name = p.Text;
  slot.Values = members->Members();
  const std::u16string word = Values::ToStr(text);
  if (slot.Match(word)) return std::nullopt;
  const std::u16string noun = members->Noun();
  WendrilException error = EnumWord(word, slot, display, &noun);
  error.AtArgument(p.Text, static_cast<std::int32_t>(parameter), false);
  return error;
}

void ArgumentBinder::Bind(Interpreter& interpreter, const Signature& signature,
                          std::u16string_view display, const ExprPlan& node, Scope& scope,
                          const EvalContext& context, BoundArguments& out) {
  BuiltInCallee callee;
  callee.Display = display;
  callee.Signatures = std::span<const Signature>(&signature, 1);
  callee.IsMethod = true;
  Bind(interpreter, callee, node, scope, context, out);
}

void ArgumentBinder::ForNativeParameters(Interpreter& interpreter, const BuiltInCallee& callee,
                                         const Signature& signature, BoundArguments& arguments,
                                         Scope* scope, Module* module, const Value* receiver) {
  const std::vector<ParameterInfo>& parameters = signature.Parameters;
  const std::size_t given = arguments.Positional.size();
  const std::int32_t max = signature.MaxArgs();
  // Too many values: the count check words it; nothing here is checked.
  if (max != std::numeric_limits<std::int32_t>::max() &&
      given > static_cast<std::size_t>(std::max(max, 0))) {
    return;
  }
  DotArguments(interpreter, signature, arguments);
  const std::u16string_view display = callee.Display;
  for (std::size_t i = 0; i < given && i < parameters.size(); ++i) {
    const ParameterInfo& parameter = parameters[i];
    const bool has = !Omitted(arguments, i);
    // A number for a number, a list for a list: nothing to check and nothing to convert.
    if (has && !parameter.Rest &&
        (parameter.Plain().Given & parameter.Plain().Named & BitOf(arguments.Positional[i])) != 0) {
      continue;
    }
    try {
      const Value* value = has ? &arguments.Positional[i] : nullptr;
      if (value && value->IsNull() && parameter.Optional) value = nullptr;
      if (value || parameter.TypeConstraint != Syntax::TypeArgumentConstraint::None) {
        const Value inner = value ? Values::Unwrap(*value) : Value();
        CheckArgument(interpreter, callee, parameter, value ? &inner : nullptr, scope, module,
                      receiver);
      }
      if (!callee.KeepsArgumentsAsGiven && Converts(parameter) &&
          (has || parameter.IsNonEmptyText()) && (has || !parameter.Optional)) {
        if (value || !parameter.Optional) {
          arguments.Positional[i] = Convert(parameter, display, value);
        }
      }
    } catch (WendrilException& error) {
      error.AtArgument(parameter.Name, static_cast<std::int32_t>(i), false);
      throw;
    }
  }
  for (std::size_t i = given; i < parameters.size(); ++i) {
    const ParameterInfo& parameter = parameters[i];
    try {
      if (parameter.TypeConstraint != Syntax::TypeArgumentConstraint::None && !parameter.Optional) {
        CheckArgument(interpreter, callee, parameter, nullptr, scope, module, receiver);
      }
      if (!callee.KeepsArgumentsAsGiven && parameter.IsNonEmptyText() && !parameter.Optional &&
          parameter.Group < 0) {
        Convert(parameter, display, nullptr);
      }
    } catch (WendrilException& error) {
      error.AtArgument(parameter.Name, static_cast<std::int32_t>(i), false);
      throw;
    }
  }
  // A refined value reaches a typed parameter as its underlying value.
  for (std::size_t i = 0; i < given; ++i) {
    if (arguments.Positional[i].Kind() != ValueKind::Refined) continue;
    const ParameterInfo* parameter = ParameterAt(signature, i);
    if (parameter && parameter->Type && *parameter->Type != u"any") {
      const Value& inner = Values::Unwrap(arguments.Positional[i]);
      if (&inner != &arguments.Positional[i]) arguments.Positional[i] = Value(inner);
    }
  }
}

bool ArgumentBinder::TakesAsGiven(const Signature& signature, std::span<const Value> values,
                                  std::uint64_t omitted) {
  const std::size_t given = values.size();
  const ParameterInfo* const parameters = signature.Parameters.data();
  const std::size_t count = signature.Parameters.size();
  // More values than parameters only for a rest parameter (as MaxArgs counts); too few need no
  // count of their own: a required parameter left out fails LeftOut, one past the last value
  // given fails Absent.
  if (given > count && signature.MaxArgs() != std::numeric_limits<std::int32_t>::max()) {
    return false;
  }
  for (std::size_t i = 0; i < given; ++i) {
    const Value& value = values[i];
    if (value.IsFunction() || value.Kind() == ValueKind::Refined) return false;
    const Syntax::PlainTakes plain = parameters[i < count ? i : count - 1].Plain();
    if (i < 64 && (omitted >> i & 1) != 0) {
      if (!plain.LeftOut) return false;
      continue;
    }
    if ((plain.Given & BitOf(value)) == 0) return false;
  }
  for (std::size_t i = given; i < count; ++i) {
    if (!parameters[i].Plain().Absent) return false;
  }
  return true;
}

std::u16string ArgumentBinder::Label(const BuiltInCallee& callee) {
  std::u16string_view name = callee.Display;
  if (name.ends_with(u"()")) name.remove_suffix(2);
  const std::u16string label = callee.Signatures.empty() ? u"" : callee.Signatures[0].Label();
  return std::u16string(name) + u"(" + label + u")";
}

void ArgumentBinder::CheckCounts(const BuiltInCallee& callee, const BoundArguments& arguments) {
  CheckCounts(callee, arguments.Positional.size(), arguments.Named.size(), arguments.Omitted);
}

void ArgumentBinder::CheckCounts(const BuiltInCallee& callee, std::size_t positional,
                                 std::size_t named, std::uint64_t omitted_bits) {
  if (callee.Signatures.empty()) return;
  std::int32_t min = std::numeric_limits<std::int32_t>::max();
  std::int32_t max = 0;
  for (const Signature& signature : callee.Signatures) {
    min = std::min(min, signature.MinArgs());
    max = std::max(max, signature.MaxArgs());
  }
  const std::uint64_t within =
      positional >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << positional) - 1;
  const auto omitted = static_cast<std::size_t>(std::popcount(omitted_bits & within));
  const std::size_t given = positional + named - omitted;
  if (!callee.TakesMissing && given < static_cast<std::size_t>(min)) {
    const std::u16string display(callee.Display);
    throw WendrilException(display + u" needs " + (min != max ? u"at least " : u"") +
                               CountText(static_cast<std::size_t>(min)) + u": " + Label(callee) +
                               u".",
                           u"Argument");
  }
  if (!callee.AnswersTooMany && max != std::numeric_limits<std::int32_t>::max() &&
      positional > static_cast<std::size_t>(max)) {
    const std::u16string display(callee.Display);
    throw WendrilException(display + u" takes at most " + CountText(static_cast<std::size_t>(max)) +
                               u": " + Label(callee) + u".",
                           u"Argument");
  }
}

}  // namespace Wendril::Core
