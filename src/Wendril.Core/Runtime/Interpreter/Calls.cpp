// Calls: commands, function values and methods, the depth limit, and the
// binding of arguments to a user function's parameters. A user function
// called with positional arguments binds them straight into its new scope.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <typeinfo>

#include "Wendril.Core/Runtime/Interpreter/ArgumentBinder.h"
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/CatchClauses.h"
#include "Wendril.Core/Runtime/Interpreter/ComponentValue.h"
#include "Wendril.Core/Runtime/Interpreter/DebugStack.h"
#include "Wendril.Core/Runtime/Interpreter/DependencyTrace.h"
#include "Wendril.Core/Runtime/Interpreter/DirectEvaluation.h"
#include "Wendril.Core/Runtime/Interpreter/Extensions.h"
#include "Wendril.Core/Runtime/Interpreter/FreeList.h"
#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/RunState.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Interpreter/StackThread.h"
#include "Wendril.Core/Runtime/Interpreter/TimingNames.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Types/PatternGroups.h"
#include "Wendril.Core/Runtime/Types/RefinedType.h"
#include "Wendril.Core/Runtime/Types/RefinedTypeValue.h"
#include "Wendril.Core/Runtime/Types/TypeContext.h"
#include "Wendril.Core/Runtime/Types/TypeDefaults.h"
#include "Wendril.Core/Runtime/Values/ErrorType.h"
#include "Wendril.Core/Runtime/Values/ErrorTypes.h"
#include "Wendril.Core/Runtime/Values/IWObject.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/MaskSymbols.h"
#include "Wendril.Core/Runtime/Values/NativeHooks.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Grammar/ForeignHabits.h"
#include "Wendril.Syntax/Metadata/Retired.h"
#include "Wendril.Syntax/Metadata/RetiredMembers.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Trimming.h"
#include "Wendril.Syntax/Text/Wording.h"

namespace Wendril::Core {
namespace {

// How a call's messages name the function.
std::u16string CallShown(const UserFunction& function) {
  return function.IsLambda ? std::u16string(u"fn()") : u"@" + function.Name() + u"()";
}

// Room a call needs on the stack before it may start; below it the depth
// message stops the run instead of a crash.
constexpr std::size_t kStackReserve = std::size_t{512} * 1024;

// One call deeper for the guard's life; past the depth limit, or with too
// little stack left for another call, the recursion Limit error.
class DeeperCall {
 public:
  [[gnu::always_inline]] DeeperCall(std::int32_t& depth, std::int32_t max) : depth_(depth) {
    if (depth + 1 > max || StackThread::StackLeft() < kStackReserve) [[unlikely]] {
      TooDeep(std::min(max, depth));
    }
    ++depth_;
  }
  ~DeeperCall() { --depth_; }
  DeeperCall(const DeeperCall&) = delete;
  DeeperCall& operator=(const DeeperCall&) = delete;

 private:
  [[noreturn]] static void TooDeep(std::int32_t calls) {
    throw WendrilException(u"Too much recursion: more than " + Values::FormatNumber(calls) +
                               u" function calls inside each other.",
                           u"Limit");
  }
  std::int32_t& depth_;
};

std::u16string Count(std::size_t n) {
  std::u16string text = Values::FormatNumber(static_cast<double>(n)) + u" argument";
  if (n != 1) text += u"s";
  return text;
}

}  // namespace

std::u16string Interpreter::TooManyArguments(std::u16string_view subject, std::size_t takes,
                                             std::size_t given) {
  return std::u16string(subject) + u" takes " + Count(takes) + u" but was given " +
         Values::FormatNumber(static_cast<double>(given)) + u".";
}

namespace {

std::u16string_view TypeKey(const Value& value) {
  // Null has no methods of its own: it finds only those of every value.
  if (value.IsNull()) return u"any";
  const std::u16string_view name = KindTypeName(value.Kind());
  return name.empty() ? u"any" : name;
}

// A positional bare word (flag, not flag, or a word of a word union) among
// the arguments.
bool HasBareWord(const ExprPlan& node) {
  for (const ArgumentPlan& argument : node.Arguments) {
    if (argument.Name) continue;
    const ExprPlan& value = *argument.Value;
    if (value.Op == ExprOp::Identifier) return true;
    if (value.Op == ExprOp::Not && value.A && value.A->Op == ExprOp::Identifier) return true;
  }
  return false;
}

// Where an error about a call's argument points: the argument it names (positional ones by
// position among the unnamed, named ones by their name), one past the dot of a bare-dot
// member; the call itself when it names none or none is written there.
std::int32_t ArgumentOffset(const ExprPlan& node, const WendrilException& error) {
  const std::optional<ArgumentPlace>& place = error.Argument();
  if (!place) return node.Offset;
  const ExprPlan* value = nullptr;
  if (place->Position >= 0) {
    std::int32_t position = 0;
    for (const ArgumentPlan& argument : node.Arguments) {
      if (argument.Name) continue;
      if (position++ == place->Position) {
        value = argument.Value;
        break;
      }
    }
  }
  if (!value && !place->Name.empty()) {
    for (const ArgumentPlan& argument : node.Arguments) {
      if (argument.Name && *argument.Name == place->Name) {
        value = argument.Value;
        break;
      }
    }
  }
  if (!value) return node.Offset;
  // A dotted name (a.b.c) read as a word is pointed at from its start.
  if (value->Op == ExprOp::Member) {
    const ExprPlan* head = value;
    while (head->Op == ExprOp::Member && head->A && !head->NullSafe) head = head->A;
    if (head->Op == ExprOp::Identifier) return head->Offset;
  }
  const bool dot = value->Op == ExprOp::Lambda && value->Function &&
                   !value->Function->DotWord.empty() && !value->Source.empty() &&
                   value->Source.front() == u'.';
  return value->Offset + (dot ? 1 : 0);
}

struct DepthSlot {
  std::uint64_t Serial = 0;
  std::int32_t Depth = 0;
};

// Holds a called function for its call (a store in its body may drop the variable's hold),
// let go inline: it is on every plain call's path.
class HeldForCall {
 public:
  explicit HeldForCall(const HeapObject& held) noexcept : held_(held) { held_.AddRef(); }
  ~HeldForCall() { held_.ReleaseInline(); }
  HeldForCall(const HeldForCall&) = delete;
  HeldForCall& operator=(const HeldForCall&) = delete;

 private:
  const HeapObject& held_;
};

}  // namespace

const Value* CallContext::Argument(std::size_t index, std::u16string_view name) const {
  if (index < Positional.size()) {
    if (index >= 64 || (Omitted >> index & 1U) == 0) return &Positional[index];
    return nullptr;
  }
  if (Named) {
    for (const auto& [n, v] : *Named) {
      if (n == name) return &v;
    }
  }
  return nullptr;
}

thread_local Interpreter::DepthAtHand Interpreter::depth_at_hand_;

std::int32_t& Interpreter::FindDepth() {
  // Room for 16 is reserved once, so a slot stays put until the list is
  // cleared here, which also replaces the one at hand.
  thread_local std::vector<DepthSlot> slots;
  for (DepthSlot& slot : slots) {
    if (slot.Serial == serial_) {
      depth_at_hand_ = {serial_, &slot.Depth};
      return slot.Depth;
    }
  }
  slots.reserve(16);
  if (slots.size() == slots.capacity()) slots.clear();
  slots.push_back({serial_, 0});
  depth_at_hand_ = {serial_, &slots.back().Depth};
  return slots.back().Depth;
}

void Interpreter::EvaluateArguments(const ExprPlan& node, Scope& scope, const EvalContext& context,
                                    std::vector<Value>& positional,
                                    std::vector<std::pair<std::u16string, Value>>& named) {
  for (const ArgumentPlan& argument : node.Arguments) {
    if (argument.Name) {
      for (const auto& [earlier, unused] : named) {
        if (earlier == *argument.Name) {
          throw Fail(*argument.Value, context, u"'" + earlier + u"' is given twice.", u"Argument");
        }
      }
      Value value =
          argument.IsFlag ? Value::Boolean(true) : Evaluate(*argument.Value, scope, context);
      named.emplace_back(*argument.Name, std::move(value));
    } else {
      positional.push_back(Evaluate(*argument.Value, scope, context));
    }
  }
}

void Interpreter::EvaluateMethodArguments(const MethodDefinition& method, const ExprPlan& node,
                                          Scope& scope, const EvalContext& context,
                                          std::vector<Value>& positional,
                                          std::vector<std::pair<std::u16string, Value>>& named) {
  const BareWordParameters& bare = method.Bare;
  auto is_flag = [&](const std::u16string& word) {
    return std::find(bare.Flags.begin(), bare.Flags.end(), word) != bare.Flags.end();
  };
  auto takes_words = [&](std::size_t position, const std::u16string* name) {
    for (const auto& [at, word_name] : bare.Words) {
      if (name ? word_name == *name : at == position) return true;
    }
    return false;
  };
  for (const ArgumentPlan& argument : node.Arguments) {
    const ExprPlan& value = *argument.Value;
    if (argument.Name) {
      if (!argument.IsFlag && value.Op == ExprOp::Identifier && takes_words(0, &*argument.Name)) {
        named.emplace_back(*argument.Name, Value::Text(value.Text));
        continue;
      }
      Value evaluated = argument.IsFlag ? Value::Boolean(true) : Evaluate(value, scope, context);
      named.emplace_back(*argument.Name, std::move(evaluated));
      continue;
    }
    if (value.Op == ExprOp::Identifier && is_flag(value.Text)) {
      named.emplace_back(value.Text, Value::Boolean(true));
    } else if (value.Op == ExprOp::Not && value.A && value.A->Op == ExprOp::Identifier &&
               is_flag(value.A->Text)) {
      named.emplace_back(value.A->Text, Value::Boolean(false));
    } else if ((value.Op == ExprOp::Identifier ||
                (value.Op == ExprOp::Lambda && value.Inclusive && !value.Text.empty())) &&
               takes_words(positional.size(), nullptr)) {
      // A bare word, or a bare .name, where the parameter lists words.
      positional.push_back(Value::Text(value.Text));
    } else {
      positional.push_back(Evaluate(value, scope, context));
    }
  }
}

[[gnu::always_inline]] inline void Interpreter::RunStatements(UserFunction& function, Scope& frame,
                                                              Value& result, Completion* raised) {
  const FunctionShape& shape = *function.Shape;
  Module* const where = function.Where;
  const EvalContext context{where};
  if (shape.Expression) {
    if (!raised) {
      result = Evaluate(*shape.Expression, frame, context);
    } else if (FinishDirect(*shape.Expression, frame, context, result) == Completion::Error)
        [[unlikely]] {
      // The value's own error, or a callee's, goes to the caller as an error completion.
      *raised = Completion::Error;
    }
    return;
  }
  Completion flow;
  if (RunsInTurn(*shape.Body, *where)) {
    flow = RunInTurn(*shape.Body, frame, *where, result);
    if (flow == Completion::Return) return;
  } else {
    flow = RunNodes(*shape.Body, frame, *where, true);
    // Moving leaves the thread's slot empty for the next return.
    if (flow == Completion::Return) {
      result = std::move(RunState::Current().Returned);
      return;
    }
  }
  if (flow == Completion::Error) [[unlikely]] {
    if (!raised) RaiseOn();
    *raised = flow;
    return;
  }
  if (flow == Completion::Break || flow == Completion::Continue) {
    RunState& state = RunState::Current();
    throw OutsideLoop(flow, state.SignalAt, state.SignalModule ? *state.SignalModule : *where);
  }
  result = Value();
}

// Inlined into the plain call path, where the frame's run is most of a call's cost.
[[gnu::always_inline]] inline void Interpreter::RunPlainFrame(UserFunction& function, Scope& frame,
                                                              Value& result, Completion* raised) {
  const DeeperCall deeper(Depth(), options_.MaxDepth);
  // Tracing and timing are rare: their work, and the timing frame's, stays
  // off this path behind one test.
  if (DependencyTrace::Ever() || TimingRecorder::Current()) [[unlikely]] {
    result = RunObserved(function, frame);
    return;
  }
  RunStatements(function, frame, result, raised);
}

// Inlined into both callers: it is the whole call path of most calls.
[[gnu::always_inline]] inline bool Interpreter::CallPlain(UserFunction& user, const ExprPlan& node,
                                                          Scope& scope, const EvalContext& context,
                                                          Value& result, Completion* raised) {
  // A lambda argument may be a bare-dot member, which CallUser binds; bare names may be words
  // the binder reads (neither is a plain argument). A debugger sees the call's frame, which
  // CallUser pushes.
  const FunctionShape& shape = *user.Shape;
  const std::size_t count = node.ArgumentCount;
  if (!node.PlainArguments || !shape.Plain || count != shape.ParameterCount || options_.Debugger)
      [[unlikely]] {
    return CallPlaced(user, node, scope, context, result);
  }
  // A compiled body binds its arguments itself, without a scope.
  if (shape.Body && Compiles() && shape.Body->Compiled.Owned() && user.Where->Owner == this &&
      !BodyCompilers::FunctionInterpreted(shape.Compiled)) {
    Value arguments[Scope::kInlineSlots];
    for (std::size_t i = 0; i < count; ++i) {
      arguments[i] = EvaluateDirect(*node.Arguments[i].Value, scope, context);
    }
    result = CallUser(user, std::span<const Value>(arguments, count), nullptr, context.From);
    return true;
  }
  ScopeRef frame = user.TakeFrame(threaded_.load(std::memory_order_relaxed));
  for (std::size_t i = 0; i < count; ++i) {
    frame->DeclareFresh(shape.Parameters[i].Name,
                        EvaluateDirect(*node.Arguments[i].Value, scope, context));
  }
  RunPlainFrame(user, *frame, result, raised);
  user.GiveFrame(frame);
  return true;
}

bool Interpreter::CallPlaced(UserFunction& user, const ExprPlan& node, Scope& scope,
                             const EvalContext& context, Value& result) {
  if (node.NamedValues) return CallPlacedNamed(user, node, scope, context, result);
  if (!node.PlainArguments) return false;
  // A lambda given more values than it takes fails at the first surplus one, once all are
  // evaluated.
  const FunctionShape& shape = *user.Shape;
  const std::size_t count = node.ArgumentCount;
  if (user.IsLambda && count > shape.ParameterCount &&
      (shape.ParameterCount == 0 || !shape.Parameters.back().Rest)) {
    return false;
  }
  Value arguments[Scope::kInlineSlots];
  for (std::size_t i = 0; i < count; ++i) {
    arguments[i] = EvaluateDirect(*node.Arguments[i].Value, scope, context);
  }
  EnterScript();
  result = CallUser(user, std::span<const Value>(arguments, count), nullptr, context.From);
  return true;
}

Value Interpreter::RunBound(UserFunction& function, BoundValues& values,
                            const CompiledBlock* block) {
  const FunctionShape& shape = *function.Shape;
  if (block) {
    Value result = RunBlock(function, *block, values.Span());
    if (!shape.Returns) return result;
    return DeclaredResult(function, std::move(result), *function.Defining());
  }
  ScopeRef frame = function.TakeFrame(threaded_.load(std::memory_order_relaxed));
  for (std::size_t i = 0; i < shape.ParameterCount; ++i) {
    frame->DeclareFresh(shape.Parameters[i].Name, std::move(values.data()[i]));
  }
  Value result = RunBody(function, *frame);
  function.GiveFrame(frame);
  return result;
}

bool Interpreter::CallPlacedNamed(UserFunction& user, const ExprPlan& node, Scope& scope,
                                  const EvalContext& context, Value& result) {
  const FunctionShape& shape = *user.Shape;
  const std::size_t slots = shape.ParameterCount;
  const std::size_t count = node.Arguments.size();
  std::uint8_t place[NamedPlaces::kMost];
  if (user.IsLambda || slots > kBoundSlots || options_.Debugger || DependencyTrace::Ever() ||
      TimingRecorder::Current() || !shape.Places(node.Arguments, place)) {
    return false;
  }
  BoundValues values(slots);
  Value* bound = values.data();
  bool filled[kBoundSlots] = {};
  bool functions = false;
  for (std::size_t i = 0; i < count; ++i) {
    Value& value = bound[place[i]];
    value = Evaluate(*node.Arguments[i].Value, scope, context);
    filled[place[i]] = true;
    functions |= value.IsFunction();
  }
  EnterScript();
  // A value for each parameter of a plain function is its call by position; a function given
  // (a bare dot becomes what its parameter takes) is the general call's, as written.
  if (shape.Plain && count == slots && !functions) {
    result = CallUser(user, values.Span(), nullptr, context.From);
    return true;
  }
  if (functions) {
    std::vector<Value> positional;
    std::vector<std::pair<std::u16string, Value>> named;
    for (std::size_t i = 0; i < count; ++i) {
      const ArgumentPlan& argument = node.Arguments[i];
      if (argument.Name) {
        named.emplace_back(*argument.Name, std::move(bound[place[i]]));
      } else {
        positional.push_back(std::move(bound[place[i]]));
      }
    }
    result = CallUser(user, positional, &named, context.From);
    return true;
  }
  const DeeperCall deeper(Depth(), options_.MaxDepth);
  const CompiledBlock* block = BoundBlock(user);
  BindFilled(user, bound, filled);
  result = RunBound(user, values, block);
  return true;
}

bool Interpreter::ConstructAtHint(const ExprPlan& node, Scope& scope, const EvalContext& context,
                                  Value& result) {
  // Only where the module is known to have no command of the name and no refined type's method
  // may be a sibling of it: then EvaluateCommand's lookups would end in this construction.
  if (!node.NullSafe || !node.Inclusive || !context.From ||
      node.NoCommandIn.load(std::memory_order_relaxed) != context.From ||
      Types().RefinedMethodsRan()) {
    return false;
  }
  const Value* held = scope.PeekHinted(node.Name, node.SlotHint);
  if (!held || held->IsFunction() || !AsRecordType(*held)) return false;
  // Held: evaluating the values may assign the variable.
  const Value type = *held;
  const std::size_t count = node.Arguments.size();
  const std::u16string* names[RecordPlan::kPlaced];
  for (std::size_t i = 0; i < count; ++i) names[i] = &*node.Arguments[i].Name;
  result = Types().ConstructByName(
      type, node, std::span<const std::u16string* const>(names, count), context,
      [&](std::size_t i) { return Evaluate(*node.Arguments[i].Value, scope, context); });
  return true;
}

bool Interpreter::CallAtHint(const ExprPlan& node, Scope& scope, const EvalContext& context,
                             Value& result, Completion* raised) {
  const Value* held = scope.PeekHinted(node.Name, node.SlotHint);
  if (!held || !held->IsFunction()) return false;
  UserFunction* user = static_cast<FunctionValue*>(held->Object())->User();
  if (!user) return false;
  const HeldForCall keep(*user);
  return CallPlain(*user, node, scope, context, result, raised);
}

Value Interpreter::EvaluateCommand(const ExprPlan& node, Scope& scope, const EvalContext& context) {
  Value function;
  bool found = scope.TryGetHinted(node.Name, node.SlotHint, function) && function.IsFunction();
  const CommandDefinition* command = nullptr;
  if (!found && context.From && node.NoCommandIn.load(std::memory_order_relaxed) != context.From) {
    command = context.From->FindCommand(node.Text);
    if (!command) node.NoCommandIn.store(context.From, std::memory_order_relaxed);
  }
  // Inside a refined type's method, a sibling method by its bare name.
  if (!found && !command && Types().RefinedMethodsRan()) [[unlikely]] {
    if (Value sibling = Types().BindRefinedMethod(scope, node.Text); sibling.IsFunction()) {
      function = std::move(sibling);
      found = true;
    }
  }
  // `@alias.name`: a command of a package imported under that alias, or a function a script
  // imported under it exports.
  if (const std::size_t dot =
          found || command || node.NullSafe ? std::u16string::npos : node.Text.find(u'.');
      dot != std::u16string::npos && dot > 0) {
    const std::u16string alias = node.Text.substr(0, dot);
    const std::u16string rest = node.Text.substr(dot + 1);
    bool known = false;
    if (context.From) {
      if (auto at = context.From->PackageAliases.find(alias);
          at != context.From->PackageAliases.end() && at->second) {
        known = true;
        command = at->second->FindCommand(rest);
        if (!command) {
          std::vector<std::u16string> names;
          for (const auto& c : at->second->Commands()) names.push_back(c->Name);
          std::u16string message = at->second->Name + u" has no command '" + rest + u"'.";
          if (auto close = Syntax::Spelling::Closest(rest, names)) {
            message += u" Did you mean " + *close + u"?";
          }
          throw Fail(node, context, std::move(message), u"Name");
        }
      } else if (auto m = context.From->ModuleAliases.find(alias);
                 m != context.From->ModuleAliases.end() && m->second) {
        known = true;
        std::vector<std::u16string> names;
        for (const auto& [name, value] : m->second->Exports) {
          if (name == rest && value.IsFunction()) {
            function = value;
            found = true;
            break;
          }
          if (value.IsFunction()) names.push_back(name);
        }
        if (!found) {
          std::u16string message = m->second->DisplayName + u" has no command '" + rest + u"'.";
          if (auto close = Syntax::Spelling::Closest(rest, names)) {
            message += u" Did you mean " + *close + u"?";
          }
          throw Fail(node, context, std::move(message), u"Name");
        }
      }
    }
    if (!known) {
      std::vector<std::u16string> aliases;
      if (context.From) {
        for (const auto& [name, package] : context.From->PackageAliases) aliases.push_back(name);
        for (const auto& [name, module] : context.From->ModuleAliases) aliases.push_back(name);
      }
      std::u16string message = u"@" + node.Text + u": nothing is imported as '" + alias + u"'.";
      if (auto close = Syntax::Spelling::Closest(alias, aliases)) {
        message += u" Did you mean " + *close + u"?";
      } else {
        message += u" Import it with <import package=\"...\" as=\"" + alias +
                   u"\" /> or <import path=\"...\" as=\"" + alias + u"\" />.";
      }
      throw Fail(node, context, std::move(message), u"Name");
    }
  }
  if (!found && !command) {
    // A type called by its bare name makes a record or an error value.
    if (node.NullSafe && node.Inclusive) {
      // A record type given its fields by name, the call most often made here.
      if (node.NamedArguments && AsRecordType(function)) {
        return *Types().ConstructWritten(function, node, scope, context);
      }
      Value type = function;
      bool declared = IsDeclaredType(type);
      if (!declared) {
        if (ErrorType* error = ErrorTypes::FindExact(node.Text)) {
          type = Value::Borrowed(error);
          declared = true;
        }
      }
      if (declared) {
        if (std::optional<Value> made = Types().ConstructWritten(type, node, scope, context)) {
          return *std::move(made);
        }
        std::vector<Value> positional;
        std::vector<std::pair<std::u16string, Value>> named;
        EvaluateArguments(node, scope, context, positional, named);
        return CallType(type, positional, named.empty() ? nullptr : &named, node, context);
      }
      if (node.Text == u"uuid") {
        throw Fail(node, context,
                   u"Use 'value as uuid' to validate text as a UUID. Use @uuid() to generate a "
                   u"UUID.",
                   u"Argument");
      }
      // `same(x)`: a same symbol narrowed to what its cells must fit as well.
      if (node.Text == u"same") {
        std::vector<Value> positional;
        std::vector<std::pair<std::u16string, Value>> named;
        EvaluateArguments(node, scope, context, positional, named);
        try {
          return SameSymbol::Narrowed(positional, !named.empty());
        } catch (const WendrilException& error) {
          throw Fail(node, context, error.Message(), error.Type());
        }
      }
    }
    if (node.NullSafe) {
      throw Fail(node, context, u"Unknown function " + node.Text + u"().", u"Name");
    }
    throw UnknownCommand(node, scope, context);
  }
  // @name without brackets is the function itself, as a value.
  if (!node.Inclusive) {
    if (found) return function;
    return Value::Object(MakeRef<NativeFunction>(*command));
  }
  if (found) {
    if (UserFunction* user = static_cast<FunctionValue*>(function.Object())->User()) {
      if (Value result; CallPlain(*user, node, scope, context, result)) return result;
    }
  }
  if (!found && command->Signatures) {
    // Bound to its signature as written: bare words, flags, names, shorthands.
    BoundArguments bound;
    std::size_t index = 0;
    try {
      if (ArgumentBinder::PlainValues(node, scope, context)) {
        std::vector<std::pair<std::u16string, Value>> unused;
        EvaluateArguments(node, scope, context, bound.Positional, unused);
      } else {
        index = ArgumentBinder::Bind(*this, CalleeOf(*command), node, scope, context, bound);
      }
    } catch (WendrilException& error) {
      if (context.From) Located(error, *context.From, ArgumentOffset(node, error));
      throw;
    }
    return RunCommand(*command, index, bound, &scope, context.From, &node);
  }
  if (found) {
    if (UserFunction* user = static_cast<FunctionValue*>(function.Object())->AsUser();
        user && node.BareArguments && ArgumentBinder::HasBareWords(node, scope, context)) {
      return CallUserBound(*user, node, scope, context);
    }
  }
  std::vector<Value> positional;
  std::vector<std::pair<std::u16string, Value>> named;
  EvaluateArguments(node, scope, context, positional, named);
  if (found) CheckLambdaCount(function, node, positional.size(), named.empty(), context);
  if (found)
    return Call(function, positional, named.empty() ? nullptr : &named, &scope, context.From);
  CallContext call(*this, command->Name, positional, named.empty() ? nullptr : &named, &scope,
                   context.From);
  call.IsCommand = true;
  call.Site = &node;
  TimingRecorder::Frame timing;
  if (TimingRecorder* recorder = TimingRecorder::Current()) [[unlikely]] {
    timing = TimingNames::Enter(*recorder, TimingKind::Command, u"@" + command->Name);
  }
  return command->Handler(call);
}

Value Interpreter::CallUserBound(UserFunction& function, const ExprPlan& node, Scope& scope,
                                 const EvalContext& context) {
  BoundArguments bound;
  try {
    ArgumentBinder::BindUser(*this, function, node, scope, context, bound);
  } catch (WendrilException& error) {
    if (context.From) Located(error, *context.From, ArgumentOffset(node, error));
    throw;
  }
  const std::vector<ParameterPlan>& parameters = function.Shape->Parameters;
  const bool rest = !parameters.empty() && parameters.back().Rest;
  if ((bound.Omitted == 0 || rest) && !function.Shape->Groups) {
    return CallUser(function, bound.Positional, nullptr, context.From);
  }
  // The positions filled go by name, so the ones left out take their defaults.
  std::vector<std::pair<std::u16string, Value>> named;
  for (std::size_t i = 0; i < bound.Positional.size() && i < parameters.size(); ++i) {
    if (i < 64 && (bound.Omitted >> i & 1U) != 0) continue;
    named.emplace_back(parameters[i].Text, bound.Positional[i]);
  }
  return CallUser(function, {}, &named, context.From);
}

BuiltInCallee Interpreter::CalleeOf(const CommandDefinition& command) {
  BuiltInCallee callee;
  callee.Display = command.Display;
  callee.Signatures = *command.Signatures;
  callee.KeepsWords = command.KeepsWords;
  callee.TakesMissing = command.TakesMissing;
  return callee;
}

Value Interpreter::RunCommand(const CommandDefinition& command, std::size_t index,
                              BoundArguments& bound, Scope* scope, Module* module,
                              const ExprPlan* node, const ExprPlan* site) {
  const BuiltInCallee callee = CalleeOf(command);
  try {
    ArgumentBinder::ForNativeParameters(*this, callee, (*command.Signatures)[index], bound, scope,
                                        module);
    ArgumentBinder::CheckCounts(callee, bound);
  } catch (WendrilException& error) {
    if (module && node) Located(error, *module, ArgumentOffset(*node, error));
    throw;
  }
  CallContext call(*this, command.Name, bound.Positional,
                   bound.Named.empty() ? nullptr : &bound.Named, scope, module);
  call.Omitted = bound.Omitted;
  call.IsCommand = true;
  call.Site = node ? node : site;
  TimingRecorder::Frame timing;
  if (TimingRecorder* recorder = TimingRecorder::Current()) [[unlikely]] {
    timing = TimingNames::Enter(*recorder, TimingKind::Command, u"@" + command.Name);
  }
  return command.Handler(call);
}

Value Interpreter::InvokeCommand(const CommandDefinition& command, CallContext& call) {
  call.IsCommand = true;
  if (!command.Signatures) {
    TimingRecorder::Frame timing;
    if (TimingRecorder* recorder = TimingRecorder::Current()) [[unlikely]] {
      timing = TimingNames::Enter(*recorder, TimingKind::Command, u"@" + command.Name);
    }
    return command.Handler(call);
  }
  BoundArguments bound;
  const std::size_t index =
      ArgumentBinder::BindValues(CalleeOf(command), call.Positional, call.Named, bound);
  return RunCommand(command, index, bound, call.CallScope, call.CallModule, nullptr, call.Site);
}

void Interpreter::CheckLambdaCount(const Value& function, const ExprPlan& node, std::size_t given,
                                   bool no_names, const EvalContext& context) {
  const UserFunction* user = static_cast<FunctionValue*>(function.Object())->AsUser();
  if (!user || !user->IsLambda || !no_names) return;
  const auto& parameters = user->Shape->Parameters;
  const std::size_t taken = parameters.size();
  if (given <= taken || (taken > 0 && parameters.back().Rest)) return;
  // Pointed at the first surplus argument.
  const ExprPlan* surplus = &node;
  std::size_t position = 0;
  for (const ArgumentPlan& argument : node.Arguments) {
    if (argument.Name) continue;
    if (position++ == taken) {
      surplus = argument.Value;
      break;
    }
  }
  throw Fail(*surplus, context, TooManyArguments(user->Name(), taken, given), u"Argument");
}

WendrilException Interpreter::UnknownCommand(const ExprPlan& node, Scope& scope,
                                             const EvalContext& context) {
  const std::u16string& name = node.Text;
  const auto& retired = Syntax::Retired::Commands();
  if (auto at = retired.find(name); at != retired.end()) {
    WendrilException error(Syntax::Wording::Format(u"@", name, u"() was removed in Wendril 2. ",
                                                   Syntax::Wording::Prose(at->second.Replacement)),
                           u"Retired");
    if (context.From) Located(error, *context.From, node.Offset);
    return error;
  }
  // A package imported under an alias is reached through it.
  if (context.From) {
    for (const auto& [alias, package] : context.From->PackageAliases) {
      if (!package) continue;
      package->EnsureRegistered();
      if (!package->FindCommand(name)) continue;
      return Fail(node, context,
                  u"Call @" + alias + u"." + name + u"() through its package alias, or add " +
                      context.From->ImportHint(package->Name) + u".",
                  u"Import");
    }
  }
  // A package the script does not import may have it.
  if (context.From) {
    for (WendrilPackage* package : registry_->LoadAll()) {
      if (!package->FindCommand(name)) continue;
      const auto& imported = context.From->Packages;
      if (std::find(imported.begin(), imported.end(), package) != imported.end()) continue;
      return Fail(node, context,
                  u"@" + name + u"() is part of " + package->Name + u". Add " +
                      context.From->ImportHint(package->Name) + u" at the top of the script.",
                  u"Import");
    }
  }
  // A habit from another language gets what to write here instead.
  if (auto habit = Syntax::ForeignHabits::UnknownCommand(name)) {
    return Fail(node, context, std::move(*habit), u"Name");
  }
  std::vector<std::u16string> candidates;
  if (context.From) {
    for (const WendrilPackage* package : context.From->Packages) {
      for (const auto& command : package->Commands()) candidates.push_back(command->Name);
    }
  }
  for (const std::u16string& visible : scope.VisibleNames()) {
    Value held;
    if (scope.TryGet(Names::Intern(visible), held) && held.IsFunction()) {
      candidates.push_back(visible);
    }
  }
  std::u16string message = u"Unknown command @" + name + u"().";
  if (auto close = Syntax::Spelling::Closest(name, candidates)) {
    message += u" Did you mean @" + *close + u"?";
  }
  return Fail(node, context, std::move(message), u"Name");
}

WendrilException Interpreter::NoMethod(const Value& target, const ExprPlan& node,
                                       const EvalContext& context) {
  const std::u16string& name = node.Text;
  const std::u16string type = Values::TypeOf(target);
  if (const Syntax::RetiredInfo* retired = Syntax::RetiredMembers::Method(type, name)) {
    return Fail(node, context,
                u"->" + name + u"() is no longer part of Wendril. " + retired->Replacement,
                u"Name");
  }
  const std::u16string_view key = TypeKey(target);
  // A field of the value written as a method call: $date->year().
  if (context.From && !target.IsNull()) {
    const std::u16string field = u"." + name;
    for (const WendrilPackage* package : context.From->Packages) {
      if (package->FindMethod(key, field)) {
        return Fail(node, context,
                    name + u" is a field of " + Values::Describe(target) +
                        u", not a method. Read it with a dot and no brackets: ." + name,
                    u"Name");
      }
    }
  }
  // A package the script does not import may have it for this type or for every value.
  if (context.From) {
    const auto& imported = context.From->Packages;
    for (WendrilPackage* package : registry_->LoadAll()) {
      if (std::find(imported.begin(), imported.end(), package) != imported.end()) continue;
      if (!package->FindOwnMethod(type, name) && !package->FindOwnMethod(key, name) &&
          !package->FindOwnMethod(u"any", name)) {
        continue;
      }
      return Fail(node, context,
                  u"->" + name + u"() on a " + type + u" is part of " + package->Name + u". Add " +
                      context.From->ImportHint(package->Name) + u" at the top of the script.",
                  u"Import");
    }
  }
  std::u16string plural;
  if (key == u"fn") {
    plural = u"Functions";
  } else if (key == u"map") {
    plural = u"Maps";
  } else if (key == u"bool") {
    plural = u"Bools";
  } else if (key == u"date") {
    plural = u"Dates";
  } else if (key == u"list") {
    plural = u"Lists";
  } else if (key == u"number") {
    plural = u"Numbers";
  } else if (key == u"string") {
    plural = u"Text values";
  } else {
    plural = u"Values of type " + type;
  }
  std::vector<std::u16string> candidates;
  bool string_has_it = false;
  if (context.From) {
    for (const WendrilPackage* package : context.From->Packages) {
      for (const auto& method : package->Methods()) {
        if (method->Name.starts_with(u'.')) continue;
        if (method->Type == type || method->Type == key || method->Type == u"any") {
          candidates.push_back(method->Name);
        }
        if (method->Type == u"string" && method->Name == name) string_has_it = true;
      }
    }
  }
  std::u16string message = plural + u" have no method ->" + name + u"().";
  if (auto close = Syntax::Spelling::Closest(name, candidates)) {
    message += u" Did you mean ->" + *close + u"()?";
  }
  HeapObject* object = target.Object();
  const bool text_like = (object && object->AsSemanticText()) || target.IsDate() ||
                         target.IsNumber() || target.IsBool() || type == u"file";
  if (target.IsMap()) {
    message += u" To read a key, write ." + name + u" or ['" + name + u"'].";
  } else if (string_has_it && text_like) {
    message += u" Use ->to_string()->" + name + u"() to work on its text.";
  }
  return Fail(node, context, std::move(message), u"Name");
}

Value Interpreter::EvaluateCall(const ExprPlan& node, Scope& scope, const EvalContext& context) {
  const ExprPlan& callee = *node.A;
  Value function = Evaluate(callee, scope, context);
  if (function.IsFunction()) {
    if (UserFunction* user = static_cast<FunctionValue*>(function.Object())->User()) {
      if (Value result; CallPlain(*user, node, scope, context, result)) return result;
    }
  }
  if (node.BareArguments && function.IsFunction()) {
    if (UserFunction* user = static_cast<FunctionValue*>(function.Object())->AsUser();
        user && ArgumentBinder::HasBareWords(node, scope, context)) {
      return CallUserBound(*user, node, scope, context);
    }
  }
  std::vector<Value> positional;
  std::vector<std::pair<std::u16string, Value>> named;
  EvaluateArguments(node, scope, context, positional, named);
  return CallEvaluated(function, node, positional, named, scope, context);
}

Value Interpreter::CallEvaluated(const Value& function, const ExprPlan& node,
                                 std::vector<Value>& positional,
                                 std::vector<std::pair<std::u16string, Value>>& named, Scope& scope,
                                 const EvalContext& context) {
  const ExprPlan& callee = *node.A;
  if (SameSymbol::Of(function)) {
    try {
      return SameSymbol::Narrowed(positional, !named.empty());
    } catch (const WendrilException& error) {
      throw Fail(node, context, error.Message(), error.Type());
    }
  }
  if (!function.IsFunction()) {
    if (IsDeclaredType(function)) {
      return CallType(function, positional, named.empty() ? nullptr : &named, node, context);
    }
    const std::u16string_view written = Syntax::Trimming::Trim(callee.Source);
    throw Fail(callee, context,
               (written.empty() ? u"The value" : std::u16string(written)) + u" is " +
                   Values::Describe(function) + u", not a function.",
               u"Type");
  }
  CheckLambdaCount(function, node, positional.size(), named.empty(), context);
  return Call(function, positional, named.empty() ? nullptr : &named, &scope, context.From);
}

Value Interpreter::CallType(const Value& type, std::span<const Value> positional,
                            const std::vector<std::pair<std::u16string, Value>>* named,
                            const ExprPlan& node, const EvalContext& context) {
  try {
    // ErrorType is final: its exact type is the whole test.
    if (HeapObject* object = type.Object(); object && typeid(*object) == typeid(ErrorType)) {
      return Types().MakeError(*static_cast<ErrorType*>(object), positional, named);
    }
    return Types().Construct(type, positional, named);
  } catch (WendrilException& error) {
    if (context.From) Located(error, *context.From, node.Offset);
    throw;
  }
}

Value Interpreter::EvaluatePipe(const ExprPlan& node, Scope& scope, const EvalContext& context) {
  Value input = Evaluate(*node.A, scope, context);
  const ExprPlan& right = *node.B;
  if (right.Op == ExprOp::CommandCall || right.Op == ExprOp::Call) {
    // The piped value goes in as the first argument.
    std::vector<Value> positional{input};
    std::vector<std::pair<std::u16string, Value>> named;
    EvaluateArguments(right, scope, context, positional, named);
    Value function;
    if (right.Op == ExprOp::CommandCall) {
      if (!(scope.TryGet(right.Name, function) && function.IsFunction())) {
        // A bare name (NullSafe marks one) names a type to make, or else a
        // method of the piped value: 'Hello' |> lower().
        if (right.NullSafe && IsDeclaredType(function)) {
          return CallType(function, positional, named.empty() ? nullptr : &named, right, context);
        }
        const CommandDefinition* command =
            context.From ? context.From->FindCommand(right.Text) : nullptr;
        if (right.NullSafe && (!command || HasMethodFor(input, right.Text, context.From))) {
          return InvokeMethod(input, right, scope, context);
        }
        if (!command) throw UnknownCommand(right, scope, context);
        CallContext call(*this, command->Name, positional, named.empty() ? nullptr : &named, &scope,
                         context.From);
        try {
          return InvokeCommand(*command, call);
        } catch (WendrilException& error) {
          if (context.From) Located(error, *context.From, right.Offset);
          throw;
        }
      }
    } else {
      function = Evaluate(*right.A, scope, context);
    }
    return Call(function, positional, named.empty() ? nullptr : &named, &scope, context.From);
  }
  Value function = Evaluate(right, scope, context);
  if (!function.IsFunction()) {
    throw Fail(
        right, context,
        u"The right side of |> must be a function, but got " + Values::Describe(function) + u".",
        u"Type");
  }
  Value args[1] = {input};
  return Call(function, std::span<const Value>(args, 1), nullptr, &scope, context.From);
}

namespace {

// Whether a native list type may answer the site's method, asked once per site.
bool MayBeListMethod(const ExprPlan& node, const NativeHooks& hooks) {
  std::uint8_t known = node.ListMethodName.load(std::memory_order_relaxed);
  if (known == 0) {
    if (!hooks.IsListMethodName) return true;
    known = hooks.IsListMethodName(node.Text) ? 1 : 2;
    node.ListMethodName.store(known, std::memory_order_relaxed);
  }
  return known == 1;
}

}  // namespace

bool Interpreter::HeldOnlyHere(const Value& receiver, const ExprPlan& node, Scope& scope,
                               const Value* stored_back) const {
  const HeapObject* object = receiver.Object();
  if (!object) return false;
  // Only the variable or entry the result replaces may hold it besides the call, looked up
  // only when it could answer; checked after the arguments ran, since they may have copied it.
  const Value* slot = nullptr;
  if (object->RefCount() == 2 && !threaded_.load(std::memory_order_relaxed)) {
    // A compiled caller found the entry itself (its holder is in the caller's frame).
    if (node.AssignsBackEntry) {
      return stored_back ? stored_back->Object() == object : HeldInEntry(object, *node.A, scope);
    }
    if (node.AssignsBack) {
      slot = stored_back ? stored_back : scope.PlainSlotHinted(node.A->Name, node.A->SlotHint);
    }
  }
  return HeldBy(receiver, slot);
}

bool Interpreter::HeldBy(const Value& held, const Value* cell) const {
  const HeapObject* object = held.Object();
  if (!object) return false;
  const std::uint32_t refs = object->RefCount();
  if (refs == 1) return true;
  // `held` must be a copy: the variable's own value beside another holder is shared.
  return refs == 2 && cell && cell != &held && cell->Object() == object &&
         !threaded_.load(std::memory_order_relaxed);
}

bool Interpreter::HeldInEntry(const HeapObject* object, const ExprPlan& place, Scope& scope) {
  const Value* entry = EntryIn(place, scope, nullptr);
  return entry && entry->Object() == object;
}

const Value* Interpreter::EntryIn(const ExprPlan& place, Scope& scope, const Value* added) {
  // The holder as the scopes see it; one a compiled body keeps elsewhere is not found, and its
  // receiver is copied.
  const ExprPlan& holder = *place.A;
  const Value* key = place.Op != ExprOp::Index ? nullptr
                     : place.B->Op == ExprOp::Constant
                         ? &place.B->Constant
                         : scope.PeekHinted(place.B->Name, place.B->SlotHint);
  // A typed or constant holder checks what is stored into it: a store it refuses must find its
  // item as it was.
  if (scope.Threaded()) return nullptr;
  return EntryOf(scope.PlainSlotHinted(holder.Name, holder.SlotHint), place, key, added);
}

const Value* Interpreter::EntryOf(const Value* held, const ExprPlan& place, const Value* key,
                                  const Value* added) {
  if (!held || held->Object() == nullptr || held->Object()->IsShared()) return nullptr;
  // The holder added to its own item would give the item the grown item itself.
  if (added && added->Object() == held->Object()) return nullptr;
  // A typed list or a record checks what is stored into it, and a store it refuses must find
  // its item as it was.
  const HeapObject& object = *held->Object();
  if (typeid(object) != typeid(MapObject) && typeid(object) != typeid(ListObject)) return nullptr;
  Value scratch;
  const Value* entry = nullptr;
  if (held->Kind() == ValueKind::Map) {
    const MapObject* map = held->As<MapObject>();
    if (place.Op == ExprOp::Member) {
      entry = map->Borrow(place.Text, scratch);
    } else if (key && key->IsText()) {
      entry = map->Borrow(*key, scratch);
    }
  } else if (held->Kind() == ValueKind::List && place.Op == ExprOp::Index) {
    if (key && key->IsNumber() && key->AsNumber() >= 0 && key->AsNumber() < 4294967296.0 &&
        std::trunc(key->AsNumber()) == key->AsNumber()) {
      entry = held->As<ListObject>()->Borrow(static_cast<std::size_t>(key->AsNumber()), scratch);
    }
  }
  return entry != &scratch ? entry : nullptr;
}

// The pattern a refined value's `group` call reads, when the call is one and its type declares
// no method of that name: its own methods answer first.
static const RegexValue* GroupPattern(const Value& refined, std::u16string_view name) {
  if (name != u"group" || ScriptTypes::HasRefinedMethod(refined, name)) return nullptr;
  const auto* value = dynamic_cast<const RefinedTypeValue*>(refined.Object());
  return value ? PatternGroups::PatternOf(*value->Type) : nullptr;
}

bool Interpreter::HasMethodFor(const Value& target_in, std::u16string_view name, Module* from) {
  if (target_in.Kind() == ValueKind::Refined &&
      (Types().HasRefinedMethod(target_in, name) || GroupPattern(target_in, name))) {
    return true;
  }
  const Value& target = Values::Unwrap(target_in);
  const NativeHooks& hooks = NativeHooks::Get();
  if (IsNativeKind(target.Kind()) && hooks.HasMethod && hooks.HasMethod(target, name)) {
    return true;
  }
  if (from && from->ExtensionCount.load(std::memory_order_relaxed) != 0 &&
      Extensions::TryFind(from, target, name)) {
    return true;
  }
  if (target.IsList() && hooks.HasListMethod && hooks.HasListMethod(target, name)) return true;
  if (const Record* record = AsRecord(target); record && record->Type().Method(name)) return true;
  if (target.IsMap()) {
    Value member;
    if (target.As<MapObject>()->TryGet(name, member) && member.IsFunction()) return true;
  }
  if (!from) return false;
  std::u16string object_type;
  std::u16string_view type = TypeKey(target);
  IWObject* object = target.Kind() == ValueKind::Object ? target.Object()->AsWObject() : nullptr;
  if (object) type = object_type = object->TypeName();
  double number = 0;
  const bool numeric = target.IsText() && Values::TryNumber(target, number);
  for (const WendrilPackage* package : from->Packages) {
    if (target.Kind() == ValueKind::Error && package->FindOwnMethod(u"error", name)) return true;
    if (package->FindMethod(type, name)) return true;
    if (numeric && package->FindMethod(u"number", name)) return true;
  }
  return false;
}

Value Interpreter::InvokeMethod(const Value& target_in, const ExprPlan& node, Scope& scope,
                                const EvalContext& context, ArgumentSource* given,
                                const Value* stored_back) {
  const Value& target = Values::Unwrap(target_in);
  // A compiled caller's arguments, else the node's own.
  auto arguments = [&](std::vector<Value>& positional,
                       std::vector<std::pair<std::u16string, Value>>& named) {
    if (given) {
      given->Fill(positional);
    } else {
      EvaluateArguments(node, scope, context, positional, named);
    }
  };
  // A method the value answers itself (an object's, a model record's relation), with the
  // arguments evaluated once and its errors placed at the call.
  auto answer_own = [&](auto&& try_call) {
    std::vector<Value> positional;
    std::vector<std::pair<std::u16string, Value>> named;
    arguments(positional, named);
    CallContext call(*this, node.Text, positional, named.empty() ? nullptr : &named, &scope,
                     context.From);
    try {
      return try_call(call);
    } catch (WendrilException& error) {
      if (context.From) Located(error, *context.From, node.Offset);
      throw;
    }
  };

  // A method the record's type declares, called with a compiled caller's few values on the
  // stack, and in the interpreter with the node's values there when they are all positional.
  // False when the method can't be bound: the rest of the lookup answers then.
  auto record_method = [&](Record& record, const Syntax::MarkupElement& element, Value& result) {
    if (HasPrivateMembers(target)) GuardPrivateHeld(target, node.Text, true, scope, node, context);
    Value few[4];
    std::size_t count = std::size(few) + 1;
    if (given) {
      count = given->FillSome(few);
    } else if (node.Arguments.size() <= std::size(few)) {
      count = 0;
      for (const ArgumentPlan& argument : node.Arguments) count += argument.Name ? 5 : 1;
      if (count <= std::size(few)) {
        for (std::size_t i = 0; i < count; ++i) {
          few[i] = Evaluate(*node.Arguments[i].Value, scope, context);
        }
      }
    }
    if (count <= std::size(few)) {
      return Types().TryCallRecordMethod(record, node.Text, std::span<const Value>(few, count),
                                         nullptr, result, &element);
    }
    std::vector<Value> positional;
    std::vector<std::pair<std::u16string, Value>> named;
    arguments(positional, named);
    return Types().TryCallRecordMethod(record, node.Text, positional,
                                       named.empty() ? nullptr : &named, result, &element);
  };
  // A record's type answers first with the methods it declares, unless an extend block could
  // come before it (a refined value, a native value and a list are no record).
  Record* const receiver = target.Kind() == ValueKind::Record ? AsRecord(target) : nullptr;
  const Syntax::MarkupElement* const receiver_method =
      receiver ? Types().MethodAt(node, receiver->Type()) : nullptr;
  const bool record_first =
      receiver_method && target_in.Kind() == ValueKind::Record &&
      !(context.From && context.From->ExtensionCount.load(std::memory_order_relaxed) != 0);
  if (record_first) {
    Value result;
    if (record_method(*receiver, *receiver_method, result)) return result;
  }
  // A refined value's own type (or one it is made from) answers first with its methods, then
  // `group` reads what the type's pattern captured.
  if (target_in.Kind() == ValueKind::Refined) [[unlikely]] {
    if (const RegexValue* pattern = GroupPattern(target_in, node.Text)) {
      return answer_own([&](CallContext& call) {
        const Value* which = call.Argument(0, u"which");
        const Value* raw = call.Argument(1, u"raw");
        return PatternGroups::Call(*static_cast<const RefinedTypeValue*>(target_in.Object()),
                                   *pattern, which ? *which : Value(), raw && Values::Truthy(*raw));
      });
    }
    if (Types().HasRefinedMethod(target_in, node.Text)) {
      std::vector<Value> positional;
      std::vector<std::pair<std::u16string, Value>> named;
      arguments(positional, named);
      Value result;
      try {
        if (Types().TryCallRefinedMethod(target_in, node.Text, positional,
                                         named.empty() ? nullptr : &named, result)) {
          return result;
        }
      } catch (WendrilException& error) {
        if (context.From) Located(error, *context.From, node.Offset);
        throw;
      }
    }
  }
  // Native values (one object kind for many types) answer their own type's
  // methods first; their calls are never cached per kind.
  if (IsNativeKind(target.Kind())) {
    const NativeHooks& hooks = NativeHooks::Get();
    if (hooks.HasMethod && hooks.HasMethod(target, node.Text)) {
      std::vector<Value> positional;
      std::vector<std::pair<std::u16string, Value>> named;
      // The method as the core package registered it binds bare flags and words.
      const MethodDefinition* declared = nullptr;
      if (IWObject* w = target.Object()->AsWObject(); w && context.From && !given) {
        const std::u16string type = w->TypeName();
        for (const WendrilPackage* package : context.From->Packages) {
          if ((declared = package->FindOwnMethod(type, node.Text))) break;
        }
      }
      if (declared) {
        EvaluateMethodArguments(*declared, node, scope, context, positional, named);
      } else if (!given && hooks.MethodParameters && HasBareWord(node)) {
        // The native type's own parameter text says which words are flags.
        MethodDefinition words;
        words.Bare = BareWordParameters::Read(hooks.MethodParameters(target, node.Text));
        EvaluateMethodArguments(words, node, scope, context, positional, named);
      } else {
        arguments(positional, named);
      }
      CallContext call(*this, node.Text, positional, named.empty() ? nullptr : &named, &scope,
                       context.From);
      Value result;
      if (hooks.TryMethod(target, call, node.Text, result)) return result;
    }
  }
  // A method an extend block added answers before everything but a refined type's.
  if (context.From && context.From->ExtensionCount.load(std::memory_order_relaxed) != 0) {
    if (const ExtensionMethod* extension = Extensions::TryFind(context.From, target, node.Text)) {
      std::vector<Value> positional;
      std::vector<std::pair<std::u16string, Value>> named;
      EvaluateArguments(node, scope, context, positional, named);
      return Extensions::Call(*this, *extension, target, positional,
                              named.empty() ? nullptr : &named, &scope, context.From);
    }
  }
  // A list of native values answers the list methods its item type declares
  // (the hook looks at the items only for a name some type declares).
  if (target.IsList()) {
    const NativeHooks& hooks = NativeHooks::Get();
    if (hooks.HasListMethod && MayBeListMethod(node, hooks) &&
        hooks.HasListMethod(target, node.Text)) {
      std::vector<Value> positional;
      std::vector<std::pair<std::u16string, Value>> named;
      arguments(positional, named);
      CallContext call(*this, node.Text, positional, named.empty() ? nullptr : &named, &scope,
                       context.From);
      Value result;
      if (hooks.TryListMethod(target, call, node.Text, result)) return result;
    }
  }
  // A record's own type answers first with the methods it declares (asked here when an extend
  // block may come first).
  if (receiver) {
    if (receiver_method) {
      Value result;
      if (!record_first && record_method(*receiver, *receiver_method, result)) return result;
    } else if (receiver->Type().RecordKind && receiver->Type().RecordKind->HasMethod(node.Text)) {
      // A model's record answers its relations as methods.
      Value result;
      if (answer_own([&](CallContext& call) {
            return receiver->Type().RecordKind->TryCallMethod(call, *receiver, node.Text, result);
          })) {
        return result;
      }
    }
  }
  const MethodDefinition* method = nullptr;
  const auto kind = static_cast<std::uint8_t>(target.Kind());
  // Script objects of different types share one kind, so their methods are
  // found by the object's own type name and never cached by kind.
  IWObject* object = target.Kind() == ValueKind::Object ? target.Object()->AsWObject() : nullptr;
  // A model's records have the methods of records before those of maps, so they are never
  // cached by kind, which plain records share.
  const Record* model_record = target.Kind() == ValueKind::Record ? AsRecord(target) : nullptr;
  if (model_record && !model_record->Type().RecordKind) model_record = nullptr;
  if (!object && !model_record && CachedFor(node, kind)) {
    method = node.CachedMethod.load(std::memory_order_acquire);
  } else if (context.From) {
    std::u16string object_type;
    std::u16string_view type = TypeKey(target);
    if (object) type = object_type = object->TypeName();
    if (model_record) {
      for (const WendrilPackage* package : context.From->Packages) {
        if ((method = package->FindOwnMethod(u"record", node.Text))) break;
      }
    }
    // An error is a map too: its own methods come first, then those of maps.
    if (target.Kind() == ValueKind::Error) {
      for (const WendrilPackage* package : context.From->Packages) {
        if ((method = package->FindOwnMethod(u"error", node.Text))) break;
      }
    }
    for (const WendrilPackage* package : context.From->Packages) {
      if (method) break;
      method = package->FindMethod(type, node.Text);
    }
    // Published once per site, for the first kind it meets: the method first, then the kind
    // readers compare, so no reader pairs one thread's kind with another's method. The tables
    // it comes from never change.
    if (method && !object && !model_record) {
      const MethodDefinition* none = nullptr;
      if (node.CachedMethod.compare_exchange_strong(none, method, std::memory_order_acq_rel)) {
        node.CachedKind.store(kind, std::memory_order_release);
      } else if (none == method && kind < 32) {
        // The same method for another kind: its bit, once the method is published.
        node.CachedKinds.fetch_or(std::uint32_t{1} << kind, std::memory_order_release);
      }
    }
  }
  // Text that reads as a number has the number methods too: '4.6'->round().
  if (!method && target.IsText() && context.From) {
    double number = 0;
    if (Values::TryNumber(target, number)) {
      for (const WendrilPackage* package : context.From->Packages) {
        if (package->FindMethod(u"number", node.Text)) {
          return InvokeMethod(Value::Number(number), node, scope, context, given, nullptr);
        }
      }
    }
  }
  // A map's entry that holds a function is called as a method of the map.
  if (!method && target.IsMap()) {
    Value member;
    if (target.As<MapObject>()->TryGet(node.Text, member) && member.IsFunction()) {
      std::vector<Value> positional;
      std::vector<std::pair<std::u16string, Value>> named;
      arguments(positional, named);
      return Call(member, positional, named.empty() ? nullptr : &named, &scope, context.From);
    }
  }
  // An object of a declared kind (a type, an error type) answers its own methods.
  if (!method && target.Object()) {
    if (IWObject* own = target.Object()->AsWObject()) {
      Value result;
      if (answer_own(
              [&](CallContext& call) { return own->TryCallMethod(call, node.Text, result); })) {
        return result;
      }
    }
  }
  if (!method) {
    if (target.IsNull()) {
      throw Fail(node, context,
                 u"Can't call ->" + node.Text +
                     u"() on null. Use ?? to give a default, such as "
                     u"($value ?? '')->" +
                     node.Text + u"().",
                 u"Null");
    }
    if (const Record* record = AsRecord(target)) {
      const RecordType& type = record->Type();
      if (record->Contains(node.Text) || type.Field(node.Text)) {
        throw Fail(node, context,
                   node.Text + u" is a field of " + Values::Describe(target) +
                       u", not a method. Read it with a dot and no brackets: ." + node.Text,
                   u"Name");
      }
      std::vector<std::u16string> names;
      for (const auto& [name, element] : type.Methods) names.push_back(name);
      std::u16string suggestion;
      if (auto close = Syntax::Spelling::Closest(node.Text, names)) {
        suggestion = u" Did you mean ->" + *close + u"()?";
      }
      throw Fail(node, context,
                 u"A " + type.Name() + u" has no method ->" + node.Text + u"()." + suggestion +
                     u" Methods are added with fn inside the type.",
                 u"Name");
    }
    throw NoMethod(target, node, context);
  }
  std::vector<Value> positional;
  std::vector<std::pair<std::u16string, Value>> named;
  if (method->Parsed) {
    return InvokeBound(*method, target, &target == &target_in, node, scope, context, given,
                       stored_back);
  }
  if (method->Bare->Empty()) {
    arguments(positional, named);
  } else {
    EvaluateMethodArguments(*method, node, given ? given->Over() : scope, context, positional,
                            named);
  }
  CallContext call(*this, node.Text, positional, named.empty() ? nullptr : &named, &scope,
                   context.From);
  call.ReceiverUnique = &target == &target_in && HeldOnlyHere(target, node, scope, stored_back);
  TimingRecorder::Frame timing;
  if (TimingRecorder* recorder = TimingRecorder::Current()) [[unlikely]] {
    timing = TimingNames::Method(*recorder, method->Type, node.Text);
  }
  return method->Handler(target, call);
}

Value Interpreter::InvokeBound(const MethodDefinition& method, const Value& target,
                               bool unwrapped_as_is, const ExprPlan& node, Scope& scope,
                               const EvalContext& context, ArgumentSource* given,
                               const Value* stored_back) {
  const std::u16string& display = method.Display;
  BoundArguments bound;
  // A compiled caller's variables are put in a scope only for what reads them by name: bare
  // words, named arguments, a parameter that names a type.
  Scope* over_made = given ? nullptr : &scope;
  auto over = [&]() -> Scope& {
    if (!over_made) over_made = &given->Over();
    return *over_made;
  };
  bool names_types = false;
  for (const Syntax::ParameterInfo& parameter : method.Parsed->Parameters) {
    names_types |= parameter.TypeConstraint != Syntax::TypeArgumentConstraint::None;
  }
  const bool plain_written = node.PositionalArguments;
  try {
    BuiltInCallee callee;
    callee.Display = display;
    callee.Signatures = std::span<const Syntax::Signature>(method.Parsed.get(), 1);
    callee.IsMethod = true;
    callee.CallbackMayGiveNothing = method.CallbackMayGiveNothing;
    callee.KeepsWords = method.KeepsWords;
    // A receiver for which the handler reads no argument has none checked or required.
    const bool reads = !method.ReadsArguments || method.ReadsArguments(target);
    callee.TakesMissing = method.TakesMissing || !reads;
    callee.AnswersTooMany = method.AnswersTooMany;
    callee.KeepsArgumentsAsGiven = method.KeepsArgumentsAsGiven || !reads;
    bool as_given = false;
    if (NamedPlaces places;
        node.NamedValues && ArgumentBinder::PlaceNamed(*method.Parsed, node, places)) {
      // Values by name go where the site's places say, evaluated in written order.
      const std::size_t count = node.Arguments.size();
      bound.Positional.resize(places.Size);
      bound.Omitted = places.Omitted;
      std::array<Value, NamedPlaces::kMost> written;
      if (given && given->FillSome(std::span<Value>(written.data(), count)) == count) {
        for (std::size_t i = 0; i < count; ++i) {
          bound.Positional[places.At[i]] = std::move(written[i]);
        }
      } else {
        for (std::size_t i = 0; i < count; ++i) {
          bound.Positional[places.At[i]] = Evaluate(*node.Arguments[i].Value, over(), context);
        }
      }
      as_given = ArgumentBinder::TakesAsGiven(*method.Parsed, bound.Positional, bound.Omitted);
    } else if (plain_written || ArgumentBinder::PlainValues(node, over(), context)) {
      if (given) {
        given->Fill(bound.Positional);
      } else {
        std::vector<std::pair<std::u16string, Value>> unused;
        EvaluateArguments(node, scope, context, bound.Positional, unused);
      }
      // Values its parameters take as they are need neither counting nor converting.
      as_given = plain_written && ArgumentBinder::TakesAsGiven(*method.Parsed, bound.Positional);
    } else {
      ArgumentBinder::Bind(*this, callee, node, over(), context, bound);
    }
    if (!as_given) ArgumentBinder::CheckCounts(callee, bound);
    if (reads && !as_given) {
      ArgumentBinder::ForNativeParameters(*this, callee, *method.Parsed, bound,
                                          names_types ? &over() : &scope, context.From, &target);
    }
  } catch (WendrilException& error) {
    if (context.From) Located(error, *context.From, ArgumentOffset(node, error));
    throw;
  }
  // A method that reads its arguments as written (raw SQL's { } parts) reads them by name in
  // the scope that holds a compiled caller's variables.
  Scope* call_scope = given && node.BareArguments ? &over() : &scope;
  CallContext call(*this, node.Text, bound.Positional, bound.Named.empty() ? nullptr : &bound.Named,
                   call_scope, context.From);
  call.Omitted = bound.Omitted;
  call.ReceiverUnique = unwrapped_as_is && HeldOnlyHere(target, node, scope, stored_back);
  TimingRecorder::Frame timing;
  if (TimingRecorder* recorder = TimingRecorder::Current()) [[unlikely]] {
    timing = TimingNames::Method(*recorder, method.Type, node.Text);
  }
  return method.Handler(target, call);
}

Value Interpreter::Call(const Value& function, std::span<const Value> positional,
                        const std::vector<std::pair<std::u16string, Value>>* named, Scope* scope,
                        Module* module) {
  EnterScript();
  auto* callable = static_cast<FunctionValue*>(function.Object());
  if (UserFunction* user = callable->AsUser()) return CallUser(*user, positional, named, module);
  const DeeperCall deeper(Depth(), options_.MaxDepth);
  CallContext call(*this, callable->Name(), positional, named, scope, module);
  return callable->Call(call);
}

Value Interpreter::CallUser(UserFunction& function, std::span<const Value> positional,
                            const std::vector<std::pair<std::u16string, Value>>* named,
                            Module* module) {
  // Plain values for a plain body the compiler leaves to the interpreter (every body in the
  // scopes mode): straight into a frame, as a plain call from the evaluator.
  const FunctionShape& shape = *function.Shape;
  const std::size_t count = positional.size();
  if (shape.Plain && !named && count == shape.Parameters.size() && count <= Scope::kInlineSlots &&
      !options_.Debugger && (!Compiles() || BodyCompilers::FunctionInterpreted(shape.Compiled))) {
    bool functions = false;
    for (const Value& value : positional) functions |= value.IsFunction();
    if (!functions) {
      ScopeRef frame = function.TakeFrame(threaded_.load(std::memory_order_relaxed));
      for (std::size_t i = 0; i < count; ++i) {
        frame->DeclareFresh(shape.Parameters[i].Name, positional[i]);
      }
      Value result;
      RunFrame(function, *frame, result);
      function.GiveFrame(frame);
      return result;
    }
  }
  if (shape.Binds && !named) return CallUserBinding(function, positional, module);
  return CallUserGeneral(function, positional, named, module);
}

Value Interpreter::CallUserBinding(UserFunction& function, std::span<const Value> positional,
                                   Module* module) {
  // Typed, defaulted or rest parameters of a body the interpreter runs, no function given: bound
  // into a frame as the general call binds them, without its watchers' prologue.
  const FunctionShape& shape = *function.Shape;
  if (!function.IsLambda && shape.ParameterCount <= kBoundSlots && !options_.Debugger &&
      !DependencyTrace::Ever() && !TimingRecorder::Current() &&
      (!Compiles() || BodyCompilers::FunctionInterpreted(shape.Compiled))) {
    bool functions = false;
    for (const Value& value : positional) functions |= value.IsFunction();
    if (!functions) {
      const DeeperCall deeper(Depth(), options_.MaxDepth);
      const std::size_t slots = shape.ParameterCount;
      BoundValues values(slots);
      BindPlaced(function, positional, values.data());
      ScopeRef frame = function.TakeFrame(threaded_.load(std::memory_order_relaxed));
      for (std::size_t i = 0; i < slots; ++i) {
        frame->DeclareFresh(shape.Parameters[i].Name, std::move(values.data()[i]));
      }
      Value result = RunBody(function, *frame);
      function.GiveFrame(frame);
      return result;
    }
  }
  return CallUserGeneral(function, positional, nullptr, module);
}

namespace {

// The parameter a value given by name goes to; a name no parameter has, or one given twice, is
// the call's error.
template <typename Filled>
std::size_t NamedPlace(const UserFunction& function, const std::u16string& name,
                       const Filled& filled) {
  const FunctionShape& shape = *function.Shape;
  const std::size_t slots = shape.Parameters.size();
  std::size_t at = slots;
  for (std::size_t i = 0; i < slots; ++i) {
    if (shape.Parameters[i].Text == name) at = i;
  }
  if (at == slots) {
    std::vector<std::u16string> names;
    for (const ParameterPlan& p : shape.Parameters) names.push_back(p.Text);
    std::u16string message = CallShown(function) + u" has no parameter named '" + name + u"'.";
    if (auto close = Syntax::Spelling::Closest(name, names)) {
      message += u" Did you mean " + *close + u"?";
    }
    message += u" Its parameters are: ";
    for (size_t i = 0; i < names.size(); ++i) message += (i ? u", " : u"") + names[i];
    message += u".";
    throw WendrilException(message, u"Argument").AtArgument(name, 0, true);
  }
  if (filled[at]) {
    throw WendrilException(CallShown(function) + u" was given '" + name + u"' twice.", u"Argument");
  }
  return at;
}

}  // namespace

Value Interpreter::CallUserGeneral(UserFunction& function, std::span<const Value> positional,
                                   const std::vector<std::pair<std::u16string, Value>>* named,
                                   Module* module) {
  // A bare-dot function given to a parameter becomes what the parameter takes.
  if (!function.IsLambda) [[likely]] {
    bool functions = false;
    for (const Value& value : positional) functions |= value.IsFunction();
    if (named) {
      for (const auto& entry : *named) functions |= entry.second.IsFunction();
    }
    if (functions) [[unlikely]] {
      if (std::optional<DotArguments> bound = BindDots(function, positional, named)) {
        return CallUserGeneral(function, bound->Positional, named ? &bound->Named : nullptr,
                               module);
      }
    }
  }
  const DeeperCall deeper(Depth(), options_.MaxDepth);
  if (DependencyTrace::Ever() && function.Declared) {
    DependencyTrace::Reached(function.Where, function.Declared->Offset);
  }
  TimingRecorder::Frame timing;
  if (TimingRecorder* recorder = TimingRecorder::Current()) [[unlikely]] {
    timing = TimingNames::Function(*recorder, function);
  }
  struct LeaveFrame {
    Runtime::Debugging::DebugStack* stack = nullptr;
    Runtime::Debugging::FramePtr frame;
    ~LeaveFrame() {
      if (frame) stack->Leave(frame);
    }
  } debug_frame;
  if (options_.Debugger) [[unlikely]] {
    if ((debug_frame.stack = RunState::Current().Debug)) {
      debug_frame.frame = debug_frame.stack->Enter(Value::Borrowed(&function));
    }
  }
  const FunctionShape& shape = *function.Shape;
  // A lambda ignores the arguments past its parameters (a list method's
  // index, say); the call site counts them when a script calls it directly.
  if (function.IsLambda && positional.size() > shape.Parameters.size() &&
      (shape.Parameters.empty() || !shape.Parameters.back().Rest)) {
    positional = positional.first(shape.Parameters.size());
  }
  // A compiled body binds plain arguments itself, without a scope.
  if (const CompiledBlock* block = PlainBlock(function, positional.size(), named)) {
    return RunBlock(function, *block, positional);
  }
  const std::size_t slots = shape.Parameters.size();
  // Typed, defaulted and rest parameters, and values given by name, go to its slots too, or to
  // a frame as a plain call's when the body runs interpreted.
  if (named ? shape.BindsNames : shape.Binds) {
    BoundValues values(slots);
    const CompiledBlock* block = BoundBlock(function);
    BindPlaced(function, positional, values.data(), named);
    return RunBound(function, values, block);
  }
  // Named in messages only, so made only for them.
  auto display = [&function] { return CallShown(function); };
  if (shape.Plain && !named) {
    ScopeRef scope = function.TakeFrame(threaded_.load(std::memory_order_relaxed));
    if (positional.size() > slots) {
      throw WendrilException(display() + u" takes " + Count(slots) + u" but was given " +
                                 Values::FormatNumber(static_cast<double>(positional.size())) +
                                 u".",
                             u"Argument");
    }
    for (std::size_t i = 0; i < slots; ++i) {
      if (i >= positional.size()) {
        if (!function.IsLambda) {
          throw WendrilException(
              display() + u" needs a value for '" + shape.Parameters[i].Text + u"'.", u"Argument");
        }
        scope->DeclareFresh(shape.Parameters[i].Name, Value());
        continue;
      }
      scope->DeclareFresh(shape.Parameters[i].Name, positional[i]);
    }
    Value result = RunBody(function, *scope);
    function.GiveFrame(scope);
    return result;
  }
  ScopeRef scope = Scope::Child(function.Defining());
  {
    std::vector<bool> filled(slots, false);
    std::vector<Value> values(slots);
    std::size_t next = 0;
    for (const Value& value : positional) {
      // Values in place pass over one-of group members, which are given by name.
      if (shape.Groups) [[unlikely]] {
        next = ArgumentBinder::PastGroups(display(), shape, next,
                                          static_cast<std::size_t>(&value - positional.data()));
      }
      if (next < slots && shape.Parameters[next].Rest) {
        if (values[next].IsNull()) values[next] = Value::Object(ListObject::Make());
        values[next].As<ListObject>()->Append(value);
        filled[next] = true;
        continue;
      }
      if (next >= slots) {
        throw WendrilException(display() + u" takes " + Count(slots) + u" but was given " +
                                   Values::FormatNumber(static_cast<double>(positional.size())) +
                                   u".",
                               u"Argument");
      }
      values[next] = value;
      filled[next] = true;
      ++next;
    }
    if (named) {
      for (const auto& [name, value] : *named) {
        const std::size_t at = NamedPlace(function, name, filled);
        values[at] = value;
        filled[at] = true;
      }
    }
    if (shape.Groups) [[unlikely]]
      ArgumentBinder::CheckGroups(display(), shape, values, filled);
    for (std::size_t i = 0; i < slots; ++i) {
      const ParameterPlan& p = shape.Parameters[i];
      if (!filled[i]) {
        if (p.Default) {
          // Defaults are worked out at each call, in the new scope.
          values[i] = Evaluate(*p.Default, *scope, EvalContext{function.Where});
        } else if (p.Rest) {
          values[i] = Value::Object(ListObject::Make());
        } else if (!p.Optional && p.Group < 0 && !function.IsLambda) {
          throw WendrilException(display() + u" needs a value for '" + p.Text + u"'.", u"Argument");
        }
      }
      if (p.Type && !(values[i].IsNull() && (p.Optional || !filled[i]))) {
        if (Value plain; ConvertsPlainly(values[i], *p.Type, function.Where, plain)) {
          values[i] = std::move(plain);
        } else {
          values[i] = ConvertArgument(function, i, values[i], *scope);
        }
      }
      if (p.Generic && !values[i].IsNull()) {
        if (auto problem = OtherGenericType(shape, i, values[i], *scope, function.name_)) {
          WendrilException error(*problem, u"Type");
          if (filled[i]) error.AtArgument(u"", static_cast<std::int32_t>(i), false);
          throw error;
        }
      }
      scope->Declare(p.Name, std::move(values[i]));
    }
  }
  return RunBody(function, *scope);
}

Value Interpreter::CallBlock(UserFunction& function, const CompiledBlock& block,
                             std::span<const Value> positional, Module* module) {
  EnterScript();
  bool functions = false;
  for (const Value& value : positional) functions |= value.IsFunction();
  if (functions || options_.Debugger || DependencyTrace::Ever() || TimingRecorder::Current())
      [[unlikely]] {
    return CallUserGeneral(function, positional, nullptr, module);
  }
  const DeeperCall deeper(Depth(), options_.MaxDepth);
  return RunBlock(function, block, positional);
}

bool Interpreter::CallMethodBlock(const CompiledBlock& block, Scope& stand,
                                  std::span<const Value> frame, Module& module, Value& result,
                                  const std::int32_t* places, std::int32_t bound) {
  if (options_.Debugger || DependencyTrace::Ever() || TimingRecorder::Current()) [[unlikely]] {
    return false;
  }
  const DeeperCall deeper(Depth(), options_.MaxDepth);
  if (bound) Steps(bound, places, &module);
  const Completion flow = block.RunCall(stand, frame, result);
  if (flow == Completion::Error) [[unlikely]]
    RaiseOn();
  if (flow == Completion::Break || flow == Completion::Continue) [[unlikely]] {
    RunState& state = RunState::Current();
    throw OutsideLoop(flow, state.SignalAt, state.SignalModule ? *state.SignalModule : module);
  }
  return true;
}

Value Interpreter::RunBlock(UserFunction& function, const CompiledBlock& block,
                            std::span<const Value> positional) {
  Value result;
  const Completion flow = block.RunCall(*function.Defining(), positional, result);
  if (flow == Completion::Error) [[unlikely]]
    RaiseOn();
  if (flow == Completion::Break || flow == Completion::Continue) [[unlikely]] {
    RunState& state = RunState::Current();
    throw OutsideLoop(flow, state.SignalAt,
                      state.SignalModule ? *state.SignalModule : *function.Where);
  }
  return result;
}

bool Interpreter::TypesPlain(Module* module) {
  if (!module) return true;
  if (module->Owner != this) return false;
  const ITypeModule* typed = module->TypeModule.load(std::memory_order_acquire);
  if (typed && typed->KnownNone()) [[likely]]
    return true;
  if (!typed) typed = Types().ModuleFor(*module);
  // The project's defaults read as a conversion reads them, the first time.
  if (!typed->DefaultsSlot()) TypeDefaults::For(typed, u"number");
  return TypeDefaults::NoneNow(typed);
}

bool Interpreter::TypesKnownPlain(const Module* module) const {
  if (!module) return true;
  if (module->Owner != this) return false;
  const ITypeModule* typed = module->TypeModule.load(std::memory_order_acquire);
  return typed && typed->KnownNone();
}

void Interpreter::BindPlaced(UserFunction& function, std::span<const Value> given, Value* bound,
                             const std::vector<std::pair<std::u16string, Value>>* named) {
  const FunctionShape& shape = *function.Shape;
  const std::size_t slots = shape.ParameterCount;
  // A value for each parameter, by position, each one its type takes as it is: straight into
  // its slot; those left out after them, when their defaults are number constants
  // (NumbersFilledFrom), those numbers, read as the general call reads them. Anything else binds
  // again from the start; a rest parameter always does.
  const std::size_t count = given.size();
  if (!named && (count == slots || (count < slots && count >= shape.NumbersFilledFrom)) &&
      (slots == 0 || !shape.Parameters[slots - 1].Rest)) [[likely]] {
    bool typed = false;
    std::size_t i = 0;
    for (; i < count; ++i) {
      const ParameterPlan& p = shape.Parameters[i];
      if (p.Rest || (p.Takes != PlainType::None && !TakenAsIs(p.Takes, given[i]) &&
                     !(p.ByName && RecordOfDeclared(function, i, given[i])))) {
        break;
      }
      typed |= p.Takes != PlainType::None;
      bound[i] = given[i];
    }
    for (std::size_t left = count; left < slots; ++left) {
      typed |= shape.Parameters[left].Takes != PlainType::None;
    }
    if (i == count && (!typed || TypesPlain(function.Where))) {
      for (; i < slots; ++i) {
        bound[i] = Evaluate(*shape.Parameters[i].Default, *function.Defining(),
                            EvalContext{function.Where});
      }
      return;
    }
  }
  auto display = [&function] { return CallShown(function); };
  bool held[kBoundSlots] = {};
  std::unique_ptr<bool[]> more;
  bool* filled = held;
  if (slots > kBoundSlots) [[unlikely]] {
    more = std::make_unique<bool[]>(slots);
    filled = more.get();
  }
  std::size_t next = 0;
  for (const Value& value : given) {
    if (next < slots && shape.Parameters[next].Rest) {
      if (bound[next].IsNull()) bound[next] = Value::Object(ListObject::Make());
      bound[next].As<ListObject>()->Append(value);
      filled[next] = true;
      continue;
    }
    if (next >= slots) {
      throw WendrilException(display() + u" takes " + Count(slots) + u" but was given " +
                                 Values::FormatNumber(static_cast<double>(given.size())) + u".",
                             u"Argument");
    }
    bound[next] = value;
    filled[next] = true;
    ++next;
  }
  if (named) [[unlikely]] {
    for (const auto& [name, value] : *named) {
      const std::size_t at = NamedPlace(function, name, filled);
      bound[at] = value;
      filled[at] = true;
    }
  }
  BindFilled(function, bound, filled);
}

void Interpreter::BindFilled(UserFunction& function, Value* bound, const bool* filled) {
  const FunctionShape& shape = *function.Shape;
  const std::size_t slots = shape.ParameterCount;
  auto display = [&function] { return CallShown(function); };
  // Made for a default or a conversion that may fail, holding the parameters bound before it.
  ScopeRef scope;
  std::size_t declared = 0;
  auto bound_before = [&](std::size_t parameter) -> Scope& {
    if (!scope) scope = Scope::Child(function.Defining());
    for (; declared < parameter; ++declared) {
      scope->Declare(shape.Parameters[declared].Name, bound[declared]);
    }
    return *scope;
  };
  const bool plain_types = TypesPlain(function.Where);
  for (std::size_t i = 0; i < slots; ++i) {
    const ParameterPlan& p = shape.Parameters[i];
    Value& value = bound[i];
    if (!filled[i]) {
      if (p.Default) {
        // A constant reads no scope (a bare name that may be money reads one).
        const bool constant = p.Default->Op == ExprOp::Constant && !p.Default->MoneyLiteral;
        value = Evaluate(*p.Default, constant ? *function.Defining() : bound_before(i),
                         EvalContext{function.Where});
      } else if (p.Rest) {
        value = Value::Object(ListObject::Make());
      } else if (!p.Optional && !function.IsLambda) {
        throw WendrilException(display() + u" needs a value for '" + p.Text + u"'.", u"Argument");
      }
    }
    if (!p.Type || (value.IsNull() && (p.Optional || !filled[i]))) continue;
    if (plain_types && TakenAsIs(p.Takes, value)) continue;
    if (p.ByName && RecordOfDeclared(function, i, value)) continue;
    if (Value plain; ConvertsPlainly(value, *p.Type, function.Where, plain)) {
      value = std::move(plain);
      continue;
    }
    value = ConvertArgument(function, i, value, bound_before(i));
  }
}

bool Interpreter::RecordOfDeclared(const UserFunction& function, std::size_t parameter,
                                   const Value& value) {
  if (value.Kind() != ValueKind::Record) return false;
  const FunctionShape& shape = *function.Shape;
  const NameId name = shape.Parameters[parameter].TypeName;
  // The conversion finds the name in a scope holding the parameters bound before this one.
  for (std::size_t i = 0; i < parameter; ++i) {
    if (shape.Parameters[i].Name == name) return false;
  }
  Value found;
  if (!function.Defining()->TryGet(name, found) || !found.IsHeap()) return false;
  const auto* type = dynamic_cast<const RecordType*>(found.Object());
  return type && static_cast<const Record*>(value.Object())->Type().IsA(*type);
}

Value Interpreter::ConvertArgument(UserFunction& function, std::size_t parameter,
                                   const Value& value, Scope& scope) {
  const ParameterPlan& p = function.Shape->Parameters[parameter];
  // The label names the argument in an error: made only for a value that may not fit.
  const std::u16string label = function.IsLambda
                                   ? u"The '" + p.Text + u"' argument"
                                   : u"The '" + p.Text + u"' argument of " + CallShown(function);
  try {
    return ConvertDeclared(value, *p.Type, label, scope, function.Where);
  } catch (const WendrilException&) {
    auto refused =
        ArgumentBinder::WordRefused(*this, function, parameter, value, CallShown(function));
    if (refused) throw *refused;
    throw;
  }
}

const CompiledBlock* Interpreter::BoundBlock(UserFunction& function) {
  const FunctionShape& shape = *function.Shape;
  if (!shape.BindsNames || !Compiles() || function.Where->Owner != this ||
      (shape.Body && !shape.Expression && shape.Body->Hoists)) {
    return nullptr;
  }
  return CompiledBody(function);
}

const CompiledBlock* Interpreter::PlainBlock(
    UserFunction& function, std::size_t given,
    const std::vector<std::pair<std::u16string, Value>>* named) {
  const FunctionShape& shape = *function.Shape;
  if (!shape.Plain || named || given != shape.Parameters.size() || !Compiles() ||
      function.Where->Owner != this) {
    return nullptr;
  }
  return CompiledBody(function);
}

const CompiledBlock* Interpreter::CompiledBody(UserFunction& function) {
  const FunctionShape& shape = *function.Shape;
  const bool body = shape.Body && !shape.Expression && shape.Body->Compiled.Owned();
  // An expression body compiles too, unless it returns a component's block (made per call).
  // A declared fn that only makes a lambda runs faster interpreted than over a snapshot.
  const ExprOp root = shape.Expression ? shape.Expression->Op : ExprOp::Invalid;
  const bool expression = shape.Expression && root != ExprOp::ComponentBlock &&
                          (function.IsLambda || root != ExprOp::Lambda);
  if (!body && !expression) return nullptr;
  if (const CompiledBlock* block = BodyCompilers::FunctionBlock(shape.Compiled)) return block;
  if (BodyCompilers::FunctionInterpreted(shape.Compiled)) return nullptr;
  BodyCompiler* compiler = CompilerFor(*function.Where);
  if (!compiler) return nullptr;
  const CompiledBlock* block = body ? compiler->GetFunction(shape) : compiler->GetExpression(shape);
  if (!block) BodyCompilers::MarkFunctionInterpreted(shape.Compiled);
  return block;
}

std::optional<Interpreter::DotArguments> Interpreter::BindDots(
    const UserFunction& function, std::span<const Value> positional,
    const std::vector<std::pair<std::u16string, Value>>* named) {
  const FunctionShape& shape = *function.Shape;
  DotArguments bound;
  bound.Positional.assign(positional.begin(), positional.end());
  if (named) bound.Named = *named;
  bool changed = false;
  for (std::size_t i = 0; i < bound.Positional.size(); ++i) {
    Value& given = bound.Positional[i];
    if (!given.IsFunction()) continue;
    const ParameterPlan* p = i < shape.Parameters.size() ? &shape.Parameters[i] : nullptr;
    Value value = DotForType(given, p && !p->Rest ? p->Type : std::nullopt, function.Defining(),
                             function.Where);
    changed = changed || value.Object() != given.Object();
    given = std::move(value);
  }
  for (auto& [name, given] : bound.Named) {
    if (!given.IsFunction()) continue;
    std::optional<std::u16string> type;
    for (const ParameterPlan& p : shape.Parameters) {
      if (p.Text == name) type = p.Type;
    }
    Value value = DotForType(given, type, function.Defining(), function.Where);
    changed = changed || value.Object() != given.Object();
    given = std::move(value);
  }
  if (!changed) return std::nullopt;
  return bound;
}

void Interpreter::RunFrame(UserFunction& function, Scope& frame, Value& result) {
  if (function.Shape->Guarded) [[unlikely]] {
    const DeeperCall deeper(Depth(), options_.MaxDepth);
    if (DependencyTrace::Ever() || TimingRecorder::Current()) [[unlikely]] {
      result = RunObserved(function, frame);
      return;
    }
    result = RunGuarded(function, frame);
    return;
  }
  RunPlainFrame(function, frame, result);
}

Value Interpreter::RunObserved(UserFunction& function, Scope& frame) {
  if (DependencyTrace::Ever() && function.Declared) {
    DependencyTrace::Reached(function.Where, function.Declared->Offset);
  }
  TimingRecorder::Frame timing;
  if (TimingRecorder* recorder = TimingRecorder::Current()) {
    timing = TimingNames::Function(*recorder, function);
  }
  return RunBody(function, frame);
}

namespace {

std::u16string WithArticle(const std::u16string& type) {
  const char16_t first = type.empty() ? u' ' : Syntax::TextCase::LowerAscii(type.front());
  const bool vowel =
      first == u'a' || first == u'e' || first == u'i' || first == u'o' || first == u'u';
  return (vowel ? u"an " : u"a ") + type;
}

// The first parameter typed by the type parameter that holds a value in the call's scope.
const ParameterPlan* Binding(const FunctionShape& shape, const std::u16string& generic,
                             std::size_t before, const Scope& frame, Value& value) {
  for (std::size_t j = 0; j < before && j < shape.Parameters.size(); ++j) {
    const ParameterPlan& p = shape.Parameters[j];
    if (p.Generic != generic) continue;
    if (frame.TryGet(p.Name, value) && !value.IsNull()) return &p;
  }
  return nullptr;
}

}  // namespace

std::optional<std::u16string> Interpreter::OtherGenericType(const FunctionShape& shape,
                                                            std::size_t index, const Value& value,
                                                            const Scope& frame,
                                                            const std::u16string& function) {
  const ParameterPlan& p = shape.Parameters[index];
  Value bound;
  const ParameterPlan* first = Binding(shape, *p.Generic, index, frame, bound);
  if (!first) return std::nullopt;
  const std::u16string type = Values::TypeOf(bound);
  if (Values::TypeOf(value) == type) return std::nullopt;
  return u"@" + function + u"() takes one type for " + *p.Generic + u": '" + first->Text +
         u"' is " + WithArticle(type) + u", so '" + p.Text + u"' must be too, but it is " +
         Values::Describe(value) + u".";
}

Value Interpreter::RunGuarded(UserFunction& function, Scope& frame) {
  const FunctionShape& shape = *function.Shape;
  Value result;
  if (shape.Catches.empty()) {
    RunStatements(function, frame, result);
  } else {
    result = RunCaught(function, frame);
  }
  if (shape.GenericReturn && !Values::Unwrap(result).IsNull()) {
    Value bound;
    if (const ParameterPlan* parameter =
            Binding(shape, *shape.GenericReturn, shape.Parameters.size(), frame, bound)) {
      const std::u16string type = Values::TypeOf(bound);
      if (Values::TypeOf(result) != type) {
        throw WendrilException(u"@" + function.name_ + u"() returns " + *shape.GenericReturn +
                                   u", and this call made " + *shape.GenericReturn + u" " +
                                   WithArticle(type) + u" ('" + parameter->Text +
                                   u"' is one), but it returned " + Values::Describe(result) + u".",
                               u"Type");
      }
    }
  }
  if (!shape.Returns) return result;
  return DeclaredResult(function, std::move(result), frame);
}

Value Interpreter::DeclaredResult(UserFunction& function, Value result, Scope& frame) {
  const FunctionShape& shape = *function.Shape;
  if (TakenAsIs(shape.Result, result) && TypesPlain(function.Where)) return result;
  // The value against the declared result: a component's blocks by their kind, any other type
  // checked and converted as a typed parameter is.
  const std::u16string& type = *shape.Returns;
  if (type == u"Component") {
    if (!ComponentValue<ComponentTemplate>::Of(result)) {
      throw WendrilException(function.name_ + u" must return a fenced HTML Component.", u"Type");
    }
    return result;
  }
  if (type == u"ComponentStyle") {
    if (!ComponentValue<ComponentStyle>::Of(result)) {
      throw WendrilException(
          function.name_ + u" must return a CSS or Wendril CSS fence (css or wd.css).", u"Type");
    }
    return result;
  }
  // A result that may be null says so with a trailing ?.
  std::u16string_view written = type;
  if (written.size() > 1 && written.back() == u'?') {
    if (Values::Unwrap(result).IsNull()) return result;
    written.remove_suffix(1);
  }
  if (Value plain; ConvertsPlainly(result, written, function.Where, plain)) return plain;
  return ConvertDeclared(result, written, u"The result of " + function.name_ + u"()", frame,
                         function.Where);
}

Value Interpreter::RunCaught(UserFunction& function, Scope& frame) {
  const FunctionShape& shape = *function.Shape;
  try {
    Value result;
    RunStatements(function, frame, result);
    return result;
  } catch (WendrilException& error) {
    // An error without a place points at the function's name.
    if (const ElementPlan* element = function.Declared) {
      const AttributePlan* name = element->Attribute(u"name");
      Located(error, *function.Where, name ? name->Offset : element->Offset);
    }
    for (const ElementPlan* clause : shape.Catches) {
      Value result;
      const CatchOutcome outcome =
          CatchClauses::HandleDeclaration(*this, *clause, frame, *function.Where, error, result);
      if (outcome == CatchOutcome::Returned) return result;
      if (outcome == CatchOutcome::Rethrow) throw;
    }
    throw;
  }
}

Value Interpreter::RunBody(UserFunction& function, Scope& frame) {
  if (function.Shape->Guarded) [[unlikely]]
    return RunGuarded(function, frame);
  Value result;
  RunStatements(function, frame, result);
  return result;
}

namespace {

struct FunctionBlocks {
  static constexpr std::size_t kBlockSize = sizeof(UserFunction);
};
// As many as a burst of lambdas made and dropped reuses; the rest go to the heap.
using FunctionPool = FreeList<FunctionBlocks, 1024>;

}  // namespace

void* UserFunction::operator new(std::size_t size) { return FunctionPool::Take(size); }

void UserFunction::operator delete(void* p) noexcept { FunctionPool::Give(p); }

Value UserFunction::Call(CallContext& context) {
  return context.Owner.CallUser(*this, context.Positional, context.Named, context.CallModule);
}

Value NativeFunction::Call(CallContext& context) {
  return context.Owner.InvokeCommand(Command, context);
}

}  // namespace Wendril::Core
