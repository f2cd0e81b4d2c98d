// Binds the arguments of a built-in command or method call, as they were written (values,
// names, bare words, `not` words, bare lists, values after named ones, `.name` shorthands), to
// the positional layout of one of its signatures through the shared binding plan, so a run and
// the checker agree on what fills which parameter. Then checks each argument against its
// parameter's kind, converts the ones whose type asks for it, and words every problem as a
// script error. Used by command calls, method calls and the compiled tiers' command calls.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Syntax {
class Signature;
}

namespace Wendril::Core {

class Interpreter;
class Module;
class Scope;
struct EvalContext;
struct ExprPlan;
struct FunctionShape;
struct MethodDefinition;
class UserFunction;
class WendrilException;

// What a handler receives: one value per parameter position (an omitted one holds null and
// its bit in `Omitted`), and the named values no parameter took.
struct BoundArguments {
  std::vector<Value> Positional;
  std::vector<std::pair<std::u16string, Value>> Named;
  std::uint64_t Omitted = 0;
};

// A built-in as the binder sees it: how its calls are named in messages ("@range()",
// "->sort()"), its signatures (several are overloads, tried in the plan's order), and the
// flags its package set on it.
struct BuiltInCallee {
  std::u16string_view Display;
  std::span<const Syntax::Signature> Signatures;
  bool IsMethod = false;
  // A bare word no parameter's words match stays text for the handler, and a bare list stays
  // a list of its words.
  bool KeepsWords = false;
  // No kind checks and no conversions (shorthands, constraints and callbacks still hold).
  bool KeepsArgumentsAsGiven = false;
  // A statement-block callback may end without a value.
  bool CallbackMayGiveNothing = false;
  // The handler answers a left-out argument itself, so too few aren't refused.
  bool TakesMissing = false;
  // The handler refuses extra arguments in its own words, so too many aren't refused.
  bool AnswersTooMany = false;
};

// Where the values of a NamedValues call go: the position of each written value, in written
// order; one past the last position filled; and the positions below it none fills.
struct NamedPlaces {
  // The most values such a call gives, and the most positions they fill.
  static constexpr std::size_t kMost = 8;
  std::uint8_t At[kMost] = {};
  std::size_t Size = 0;
  std::uint64_t Omitted = 0;
};

class ArgumentBinder {
 public:
  // Evaluates and binds a call's written arguments; returns the index of the signature they
  // bound to. A bare word is never evaluated unless its parameter takes it as a value.
  static std::size_t Bind(Interpreter& interpreter, const BuiltInCallee& callee,
                          const ExprPlan& node, Scope& scope, const EvalContext& context,
                          BoundArguments& out);
  // The method form with one signature.
  static void Bind(Interpreter& interpreter, const Syntax::Signature& signature,
                   std::u16string_view display, const ExprPlan& node, Scope& scope,
                   const EvalContext& context, BoundArguments& out);
  // Binds values already evaluated, positional and named, the way `Bind` binds written ones.
  static std::size_t BindValues(const BuiltInCallee& callee, std::span<const Value> positional,
                                const std::vector<std::pair<std::u16string, Value>>* named,
                                BoundArguments& out);
  // Whether any written argument is a bare word (`red`, `not loud`) or a bare list.
  static bool HasBareWords(const ExprPlan& node, Scope& scope, const EvalContext& context);
  // Binds a user function's or lambda's written arguments when some are bare words: a word
  // of an enumeration parameter's members, a flag naming a parameter, a money amount; every
  // position filled is given, the rest left to the function's defaults.
  static void BindUser(Interpreter& interpreter, const UserFunction& function, const ExprPlan& node,
                       Scope& scope, const EvalContext& context, BoundArguments& out);
  // The parameter a script function's value given in place goes to from `next` on: past the
  // members of one-of groups. When only group members are left, "takes 'a' by name", pointed
  // at the value (the `argument`-th in place).
  static std::size_t PastGroups(std::u16string_view display, const FunctionShape& shape,
                                std::size_t next, std::size_t argument);
  // A script function's one-of groups once its arguments are placed: exactly one member of each
  // given with a present value, or none when the group may be left out. The problem is pointed
  // at the second member given.
  static void CheckGroups(std::u16string_view display, const FunctionShape& shape,
                          std::span<const Value> values, const std::vector<bool>& given);
  // Whether the call's written arguments are plain positional values: no names, no bare words,
  // no bare lists.
  static bool PlainValues(const ExprPlan& node, Scope& scope, const EvalContext& context);
  // Whether no written argument could be anything but a positional value, whatever the scope
  // holds: what a compiled tier may evaluate itself before the call.
  static bool WrittenPlain(const ExprPlan& node);
  // Whether an argument's written form may be a bare word the binder reads as written, whatever
  // the scope holds: a bare name, `not` and one, `@name` without brackets, a dotted name, a
  // compound word (dark-blue), or a list holding one of these. Decided once, when a call is
  // lowered, so calls without one never ask the binder.
  static bool MayBeWord(const ExprPlan& value);
  // Checks and converts arguments already in the signature's positions: `.name` shorthands
  // become what each parameter takes, then kinds, type constraints, callbacks, conversions. A
  // function given for a callback must fit it; `receiver` (a method's) may spread its items.
  // More arguments than the signature takes are left unchecked for `CheckCounts`.
  static void ForNativeParameters(Interpreter& interpreter, const BuiltInCallee& callee,
                                  const Syntax::Signature& signature, BoundArguments& arguments,
                                  Scope* scope, Module* module, const Value* receiver = nullptr);
  // Whether positional values given to `signature` leave the binder as they are, so a caller
  // may skip it: their count fits, none is a function or a refined value, each parameter they
  // reach takes them with nothing to check or convert (untyped, a rest parameter, or a basic
  // type the value plainly is) and no parameter left out asks for anything.
  static bool TakesAsGiven(const Syntax::Signature& signature, std::span<const Value> values,
                           std::uint64_t omitted = 0);
  // The places of a NamedValues call's values under a built-in's one signature: the ones its
  // site keeps for that signature, else worked out by the binding plan (and kept, when the site
  // keeps none yet). False when any of them binds other than by position as a value, or goes to
  // a parameter of words or one taken by name only: `Bind` binds those, and words what is wrong.
  static bool PlaceNamed(const Syntax::Signature& signature, const ExprPlan& node,
                         NamedPlaces& out);
  // The refusal a text given to a user function's parameter of words (a word union or an
  // enumeration) meets when it is none of them: the one a bare word gets, so a text held in
  // a variable reads the same. None when the parameter takes other values or the text fits.
  static std::optional<WendrilException> WordRefused(Interpreter& interpreter,
                                                     const UserFunction& function,
                                                     std::size_t parameter, const Value& value,
                                                     std::u16string_view display);
  // "{display} needs at least N arguments: {label}." and "takes at most"; a built-in whose
  // handler answers a missing argument itself is checked only for the most.
  static void CheckCounts(const BuiltInCallee& callee, const BoundArguments& arguments);
  // The same check over counts alone: the values given by position (`omitted` marks the left
  // out ones) and the number given by name.
  static void CheckCounts(const BuiltInCallee& callee, std::size_t positional, std::size_t named,
                          std::uint64_t omitted);
  // How many call shapes of a signature have their layout kept (at most 64).
  static std::size_t QuickShapes(const Syntax::Signature& signature);
  // "@name(parameters)": the first signature's label, as messages show it.
  static std::u16string Label(const BuiltInCallee& callee);
};

}  // namespace Wendril::Core
