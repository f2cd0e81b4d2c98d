// Expressions: the node kinds bodies use most get compiled forms with the
// interpreter's fast paths (plain numbers, script lists and maps); every
// other kind, and every slow path, is the interpreter's own operation, so
// values and errors are the same whether a body is compiled or not.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

#include "Wendril.Core/Runtime/Compiler/FastBlocks.h"
#include "Wendril.Core/Runtime/Compiler/KnownMethod.h"
#include "Wendril.Core/Runtime/Compiler/NamedCall.h"
#include "Wendril.Core/Runtime/Compiler/OperatorSwitch.h"
#include "Wendril.Core/Runtime/Compiler/PlanWalk.h"
#include "Wendril.Core/Runtime/Interpreter/ArgumentBinder.h"
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/EnvironmentMap.h"
#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/PlainNumbers.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Interpreter/SpineSum.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/RecordPlan.h"
#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/TextBuilder.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {
namespace {

class ConstantExpr final : public Expr {
 public:
  explicit ConstantExpr(Value value) : value_(std::move(value)) {}
  Value Eval(Env&) const override {
    Count();
    return value_;
  }

 private:
  Value value_;
};

// The interpreter evaluates the node: over the env's scope in a scope block,
// over a snapshot of the visible slots in a region. A lambda's function is made
// here instead (a safe lambda reads only names assigned once, so the snapshot
// sees what the slots would).
template <bool kLambda>
class OverScope final : public Expr {
 public:
  OverScope(const FastBlocks& blocks, const ExprPlan& node, SlotNames visible, bool region)
      : blocks_(blocks), node_(node), visible_(std::move(visible)), region_(region) {}
  // The node's own step is counted here, or by the variable read that
  // hands a name it didn't find on.
  Value Eval(Env& env) const override {
    Count();
    if (!region_) return Over(*env.In, *env.In);
    if constexpr (kLambda) {
      // A closure holds the few values it captures itself (not over a method's field scope,
      // which holds the record's values). Made in the body of a closure that holds its own, it
      // copies those too and sits on the scope below them, so the outer one needs no snapshot:
      // nothing inside a closure holding its values stores to them (its maker's region vetted
      // every store in it, and they are that region's variables), so the copies never differ.
      if (!env.This && !node_.Function->WantsScope.load(std::memory_order_relaxed)) {
        if (const UserFunction* holder = env.In.Holder()) [[unlikely]] {
          if (visible_.size() + holder->CapturedCount() <= UserFunction::kCaptures) {
            return Within(env, *holder);
          }
        } else if (visible_.size() <= UserFunction::kCaptures) {
          Ref<UserFunction> made = Interpreter::MakeClosure(node_, *env.In, blocks_.Context());
          FastBlocks::Capture(env, visible_, made->Filling());
          return blocks_.Owner().KeepClosure(std::move(made));
        }
      }
    }
    ScopeRef scope = FastBlocks::Materialize(env, visible_);
    // A snapshot is never written again: holding only values that hold nothing, it is in a
    // cycle only through the scope above it, which the collector starts from instead.
    if constexpr (kLambda) {
      // (Not over a method's field scope, which holds the record's values.)
      if (scope.Get() != env.In && !env.This && scope->HoldsLeavesOnly()) {
        return Over(*scope, *env.In);
      }
    }
    return Over(*scope, *scope);
  }

 private:
  [[gnu::noinline]] Value Within(Env& env, const UserFunction& holder) const {
    Ref<UserFunction> made = Interpreter::MakeClosure(node_, *env.In.Below(), blocks_.Context());
    holder.CopyCaptured(made->Filling());
    FastBlocks::Capture(env, visible_, made->Filling());
    return blocks_.Owner().KeepClosure(std::move(made));
  }
  Value Over(Scope& scope, Scope& kept) const {
    if constexpr (kLambda) {
      return blocks_.Owner().MakeLambda(node_, scope, kept, blocks_.Context());
    } else {
      (void)kept;
      return blocks_.Owner().EvaluateCounted(node_, scope, blocks_.Context());
    }
  }

  const FastBlocks& blocks_;
  const ExprPlan& node_;
  SlotNames visible_;
  bool region_;
};
using FallbackExpr = OverScope<false>;
using LambdaExpr = OverScope<true>;

// $name: its slots innermost first, then the scopes; a name nobody holds is
// the interpreter's to report (or to find among the packages' variables).
class VariableExpr final : public Expr {
 public:
  VariableExpr(const FastBlocks& blocks, const ExprPlan& node, std::vector<std::int32_t> slots,
               const Expr* missing)
      : node_(node), slots_(std::move(slots)), missing_(missing) {
    (void)blocks;
  }
  Value Eval(Env& env) const override {
    Count();
    for (std::int32_t slot : slots_) {
      if (!env.Slots[slot].IsUnset()) return env.Slots[slot];
    }
    Value value;
    if (env.In.TryGetHinted(node_.Name, node_.SlotHint, value)) return value;
    return missing_->Eval(env);
  }

 private:
  const ExprPlan& node_;
  std::vector<std::int32_t> slots_;
  const Expr* missing_;
};

// The common case of one slot, read without a loop.
class SlotExpr final : public Expr {
 public:
  SlotExpr(const ExprPlan& node, std::int32_t slot, const Expr* missing)
      : node_(node), slot_(slot), missing_(missing) {}
  Value Eval(Env& env) const override {
    Count();
    const Value& cell = env.Slots[slot_];
    if (!cell.IsUnset()) return cell;
    Value value;
    if (env.In.TryGetHinted(node_.Name, node_.SlotHint, value)) return value;
    return missing_->Eval(env);
  }

 private:
  const ExprPlan& node_;
  std::int32_t slot_;
  const Expr* missing_;
};

// A name with no slot: the scopes only.
class ScopeVariableExpr final : public Expr {
 public:
  ScopeVariableExpr(const ExprPlan& node, const Expr* missing) : node_(node), missing_(missing) {}
  Value Eval(Env& env) const override {
    Count();
    Value value;
    if (env.In.TryGetHinted(node_.Name, node_.SlotHint, value)) return value;
    return missing_->Eval(env);
  }

 private:
  const ExprPlan& node_;
  const Expr* missing_;
};

// $name for a field of a method's receiver (a body compiled for its type's fields): the
// record's entry at the field's place, found by the plan's key text itself, else the field by
// name. Read now, so a store from anywhere is seen as the receiver scope's binding sees it.
class FieldExpr final : public Expr {
 public:
  FieldExpr(const FastBlocks& blocks, const ExprPlan& node, std::int32_t self, std::int32_t place)
      : blocks_(blocks), node_(node), self_(self), place_(place) {}
  Value Eval(Env& env) const override {
    Count();
    return blocks_.ReadField(env, self_, place_, node_);
  }

 private:
  const FastBlocks& blocks_;
  const ExprPlan& node_;
  std::int32_t self_;
  std::int32_t place_;
};

class ListExpr final : public Expr {
 public:
  explicit ListExpr(std::vector<const Expr*> items) : items_(std::move(items)) {}
  const Expr* First() const override { return items_.empty() ? nullptr : items_[0]; }
  Value Eval(Env& env) const override {
    Count();
    auto list = ListObject::Make();
    list->Reserve(items_.size());
    for (const Expr* item : items_) list->Append(item->Eval(env));
    return Value::Object(list);
  }

 private:
  std::vector<const Expr*> items_;
};

class MapExpr final : public Expr {
 public:
  MapExpr(const ExprPlan& node, std::vector<const Expr*> items)
      : node_(node), items_(std::move(items)) {}
  const Expr* First() const override { return items_.empty() ? nullptr : items_[0]; }
  Value Eval(Env& env) const override {
    Count();
    if (node_.DistinctKeys) {
      return Value::Object(MapObject::MakeDistinct(
          node_.KeyTexts.data(), items_.size(), [&](std::size_t i) { return items_[i]->Eval(env); },
          node_.Spare));
    }
    auto map = MapObject::Make(items_.size() + node_.Spare);
    // The keys are texts of the plan, hashed once and shared by every map made here.
    for (size_t i = 0; i < items_.size(); ++i) map->Set(node_.KeyTexts[i], items_[i]->Eval(env));
    return Value::Object(map);
  }

 private:
  const ExprPlan& node_;
  std::vector<const Expr*> items_;
};

class MemberExpr final : public Expr {
 public:
  MemberExpr(const FastBlocks& blocks, const ExprPlan& node, const Expr* target)
      : blocks_(blocks),
        node_(node),
        target_(target),
        key_(node.NameText.IsText() ? node.NameText.As<TextObject>() : nullptr) {
    // The read's own error (a member of null, a field the record lacks) ends as a completion
    // through Finish.
    finishes_ = true;
  }
  const Expr* First() const override { return target_; }
  Value Eval(Env& env) const override {
    Count();
    Value target = target_->Eval(env);
    Value item;
    if (Found(target, item)) return item;
    return blocks_.MemberPast(node_, target, *env.In);
  }
  Completion Finish(Env& env, Value& out) const override {
    Count();
    Value target = target_->Eval(env);
    if (Found(target, out)) return Completion::Normal;
    return Finished(target, env, out);
  }

 private:
  // The item a map holds, or a record's field that is not null (which may be a relation not
  // read yet), into `out`; false when the general read must decide.
  [[gnu::always_inline]] bool Found(const Value& target, Value& out) const {
    if (target.Kind() == ValueKind::Map) {
      const auto* map = target.As<MapObject>();
      if (key_ == nullptr) return map->TryGet(node_.Text, out);
      Value scratch;
      if (const Value* item = Held(map, scratch)) {
        out = *item;
        return true;
      }
    } else if (target.Kind() == ValueKind::Record && key_ != nullptr &&
               !HasPrivateMembers(target)) {
      Value scratch;
      const Value* item = Held(target.As<MapObject>(), scratch);
      if (item && !item->IsNull()) {
        out = *item;
        return true;
      }
    }
    return false;
  }
  // The general read for Finish: a member of null is made without the throw, and the read's own
  // error is taken where it was thrown, each placed as Eval's read places it and left waiting.
  [[gnu::noinline]] Completion Finished(const Value& target, Env& env, Value& out) const {
    if (target.IsNull() && !node_.NullSafe) {
      WendrilException error = blocks_.Owner().NullFieldError(node_, blocks_.Context());
      Placement::Raise(error, blocks_.From(), node_.Offset);
      return Completion::Error;
    }
    try {
      out = blocks_.MemberPast(node_, target, *env.In);
      return Completion::Normal;
    } catch (WendrilException& error) {
      Placement::Raise(error, blocks_.From(), node_.Offset);
      return Completion::Error;
    }
  }
  const FastBlocks& blocks_;
  const ExprPlan& node_;
  const Expr* target_;
  const TextObject* key_;
  // The item under the name, or null.
  const Value* Held(const MapObject* map, Value& scratch) const {
    return places_.Find(*map, key_, node_.NameText, scratch);
  }
  SitePlaces places_;
};

class IndexExpr final : public Expr {
 public:
  IndexExpr(const FastBlocks& blocks, const ExprPlan& node, const Expr* target, const Expr* index)
      : blocks_(blocks), node_(node), target_(target), index_(index) {}
  const Expr* First() const override { return target_; }
  Value Eval(Env& env) const override {
    Count();
    Value target = target_->Eval(env);
    Value index = index_->Eval(env);
    if (target.Kind() == ValueKind::List && index.IsNumber()) {
      const double at = index.AsNumber();
      if (at > -2147483648.0 && at < 2147483648.0) {
        auto whole = static_cast<std::int64_t>(at);
        if (static_cast<double>(whole) == at) {
          const auto count = static_cast<std::int64_t>(Values::ListCount(target));
          if (whole < 0) whole += count;
          if (whole < 0 || whole >= count) return Value();
          return Values::ListAt(target, static_cast<std::size_t>(whole));
        }
      }
    }
    try {
      if (index.IsText()) {
        blocks_.Owner().GuardPrivate(target, index.TextView(), false, *env.In, node_,
                                     blocks_.Context());
      }
      return blocks_.Owner().GetIndex(target, index, node_, blocks_.Context());
    } catch (...) {
      Placement::AtNode(node_, &blocks_.From());
    }
  }

 private:
  const FastBlocks& blocks_;
  const ExprPlan& node_;
  const Expr* target_;
  const Expr* index_;
};

// Compiled positional arguments, evaluated when the interpreter asks.
class CompiledArguments final : public ArgumentSource {
 public:
  CompiledArguments(const std::vector<const Expr*>& arguments, Env& env, const SlotNames* visible)
      : arguments_(arguments), env_(env), visible_(visible) {}
  void Fill(std::vector<Value>& positional) override {
    positional.reserve(arguments_.size());
    for (const Expr* argument : arguments_) positional.push_back(argument->Eval(env_));
  }
  std::size_t FillSome(std::span<Value> out) override {
    if (arguments_.size() > out.size()) return out.size() + 1;
    for (std::size_t i = 0; i < arguments_.size(); ++i) out[i] = arguments_[i]->Eval(env_);
    return arguments_.size();
  }
  Scope& Over() override {
    if (!visible_) return *env_.In;
    if (!snapshot_) snapshot_ = FastBlocks::Materialize(env_, *visible_);
    return *snapshot_;
  }

 private:
  const std::vector<const Expr*>& arguments_;
  Env& env_;
  const SlotNames* visible_;
  ScopeRef snapshot_;
};

class MethodExpr final : public Expr {
 public:
  MethodExpr(const FastBlocks& blocks, const ExprPlan& node, const Expr* target,
             std::vector<const Expr*> arguments, Lex* level)
      : blocks_(blocks),
        node_(node),
        target_(target),
        arguments_(std::move(arguments)),
        region_(level != nullptr) {
    // The method's own error (a built-in's, a record method's) ends as a completion through
    // Finish.
    finishes_ = true;
    if (!level) return;
    visible_ = level->VisibleFor(node);
    if (node.AssignsBack) back_ = level->Candidates(node.A->Name);
    entry_.Plan(node, level);
  }
  const Expr* First() const override { return target_; }
  Value Eval(Env& env) const override {
    Value out;
    Run<false>(env, out);
    return out;
  }
  // As Eval, but the method's error is placed here and left waiting rather than thrown on
  // through the statement.
  Completion Finish(Env& env, Value& out) const override { return Run<true>(env, out); }

 private:
  // As many values as the tree tier's calls keep on the stack.
  static constexpr std::size_t kHeld = 4;

  // The slot the receiver came from, which the store after this call writes: the innermost
  // one that is set, as reads and stores both pick it.
  [[gnu::always_inline]] const Value* StoredBack(Env& env) const {
    for (std::int32_t slot : back_) {
      if (!env.Slots[slot].IsUnset()) return &env.Slots[slot];
    }
    return nullptr;
  }
  // Eval's call (`Finishing`: Finish's), the error placed here as Eval's catch-all places it.
  template <bool Finishing>
  [[gnu::always_inline]] Completion Run(Env& env, Value& out) const {
    Count();
    Value target = target_->Eval(env);
    const Value* stored_back = StoredBack(env);
    try {
      out = Called(env, target, stored_back);
      return Completion::Normal;
    } catch (WendrilException& error) {
      if constexpr (Finishing) {
        Placement::Raise(error, blocks_.From(), node_.Offset);
        return Completion::Error;
      }
      Placement::Node(error, node_, &blocks_.From());
      throw;
    } catch (...) {
      Placement::AtNode(node_, &blocks_.From());
    }
  }
  // The call, once the receiver is known: in line in Eval and Finish, as it was in Eval alone.
  [[gnu::always_inline]] Value Called(Env& env, const Value& target,
                                      const Value* stored_back) const {
    CompiledArguments arguments(arguments_, env, region_ ? &visible_ : nullptr);
    Interpreter& owner = blocks_.Owner();
    // A built-in the site already found takes its few values from the stack.
    if (arguments_.size() <= kHeld && !node_.BareArguments) {
      // No built-in method is cached for a record.
      if (const MethodDefinition* method =
              target.Kind() == ValueKind::Record
                  ? nullptr
                  : owner.CachedMethod(target, node_, &blocks_.From())) {
        std::array<Value, kHeld> values;
        const std::size_t count = arguments.FillSome(values);
        HeldArguments held(std::span<Value>(values.data(), count), *env.In, &arguments);
        // An entry the result goes back into is found once the values are made.
        if (node_.AssignsBackEntry) stored_back = blocks_.EntryBack(env, entry_, node_);
        return owner.CallCached(*method, target, node_,
                                std::span<const Value>(values.data(), count), held, *env.In,
                                blocks_.Context(), stored_back);
      }
      // A method a record's type declares answers first, as the interpreter's search finds
      // it: called with the values made, without the search's general frame. The entry the
      // site met last runs its compiled body straight, as the record's direct call runs it. A
      // private method is guarded first, before its arguments, as the interpreter's call
      // guards it.
      Record* record = nullptr;
      ScriptTypes::DirectMethod* known = Known(target, record);
      if (const Syntax::MarkupElement* element =
              known ? known->Method
                    : owner.OwnRecordMethod(target, node_, &blocks_.From(), record)) {
        if (known ? known_.Guarded : record->Type().HasPrivate()) {
          owner.GuardPrivateHeld(target, node_.Text, true, *env.In, node_, blocks_.Context());
        }
        // The values, and room after them for `this`, as the direct call's frame holds them.
        std::array<Value, kHeld + 1> values;
        const std::size_t count = arguments.FillSome(std::span<Value>(values.data(), kHeld));
        const std::span<Value> given(values.data(), count);
        Value result;
        if (RanDirect(*record, *element, known, values.data(), count, result)) return result;
        if (owner.Types().TryCallRecordMethod(*record, node_.Text, given, nullptr, result, element,
                                              true)) {
          return result;
        }
        HeldArguments held(given, *env.In, &arguments);
        return owner.InvokeMethod(target, node_, *env.In, blocks_.Context(), &held, stored_back);
      }
    }
    return owner.InvokeMethod(target, node_, *env.In, blocks_.Context(), &arguments, stored_back);
  }

  // The entry this site's direct call ran last (KnownMethod::At); else null.
  ScriptTypes::DirectMethod* Known(const Value& target, Record*& record) const {
    return known_.At(blocks_, target, record);
  }
  // TryCallRecordMethod's direct call (ScriptTypes::CallDirect) for a type without handlers in
  // an interpreter that compiles: the entry `known` when the call takes it, else the one Ready
  // finds, which the site remembers; false, nothing done, when neither runs. `frame` holds the
  // `count` values given and room for `this` after them.
  bool RanDirect(Record& record, const Syntax::MarkupElement& element,
                 ScriptTypes::DirectMethod* known, Value* frame, std::size_t count,
                 Value& result) const {
    const std::span<const Value> given(frame, count);
    Interpreter& owner = blocks_.Owner();
    ScriptTypes& types = owner.Types();
    ScriptTypes::DirectMethod* direct = nullptr;
    if (known) {
      if (types.Takes(*known, record, given)) direct = known;
    } else if (record.Type().Catches.empty() && owner.Compiles() &&
               (direct = types.Ready(record, node_.Text, element, given))) {
      // Found while no thread runs: the site remembers it for the next call, and whether the
      // method is private (a type's methods never change once declared).
      const RecordType& type = record.Type();
      known_ = {&type, direct, types.DirectGeneration(),
                type.HasPrivate() && type.PrivateOwner(node_.Text, true) != nullptr};
    }
    if (!direct) return false;
    frame[count] = Value::Borrowed(&record);
    return types.RunDirect(*direct, std::span<const Value>(frame, count + 1), result);
  }

  const FastBlocks& blocks_;
  const ExprPlan& node_;
  const Expr* target_;
  std::vector<const Expr*> arguments_;
  bool region_;
  SlotNames visible_;
  std::vector<std::int32_t> back_;
  FastBlocks::EntrySlots entry_;
  // Written only while no thread runs.
  mutable KnownMethod known_;
};

// name(...) with positional arguments: a function in the scopes first, else
// the module's command of that name, resolved as the interpreter does.
class CommandExpr final : public Expr {
 public:
  CommandExpr(const FastBlocks& blocks, const ExprPlan& node, std::vector<const Expr*> arguments,
              Lex* level)
      : blocks_(blocks),
        node_(node),
        arguments_(std::move(arguments)),
        command_(blocks.From().FindCommand(node.Text)),
        direct_(blocks.Owner().Options().Mode != Compilation::Scopes),
        region_(level != nullptr) {
    if (level) visible_ = level->VisibleFor(node);
    finishes_ = direct_;
  }
  // A compiled callee's error completion is thrown here, past the node's own placing, which it
  // needs no more.
  Value Eval(Env& env) const override {
    Value out;
    if (Call(env, out) == Completion::Error) [[unlikely]]
      Interpreter::RaiseOn();
    return out;
  }
  Completion Finish(Env& env, Value& out) const override { return Call(env, out); }

 private:
  [[gnu::always_inline]] Completion Call(Env& env, Value& out) const {
    Interpreter& interpreter = blocks_.Owner();
    Count();
    Completion flow = Completion::Normal;
    try {
      Value function;
      const bool found =
          env.In.TryGetHinted(node_.Name, node_.SlotHint, function) && function.IsFunction();
      // Unknown names fail exactly as interpreted, before any argument runs; a type called with
      // its data, or a built-in such as an error type, runs there too, over the region's values.
      if (!found && !command_) {
        if (!region_) {
          out = interpreter.EvaluateCounted(node_, *env.In, blocks_.Context());
          return flow;
        }
        ScopeRef scope = FastBlocks::Materialize(env, visible_);
        out = interpreter.EvaluateCounted(node_, *scope, blocks_.Context());
        return flow;
      }
      const std::size_t count = arguments_.size();
      if (found) {
        UserFunction* user = static_cast<FunctionValue*>(function.Object())->AsUser();
        // The plain call first, on its own: the fib-like call, whose frame stays small.
        if (user && user->Shape->Plain && count <= 4) {
          Value arguments[4];
          for (std::size_t i = 0; i < count; ++i) arguments[i] = arguments_[i]->Eval(env);
          const std::span<const Value> given(arguments, count);
          if (direct_ && blocks_.CallCompiled(env, *user, given, out, &flow)) return flow;
          out = interpreter.CallUser(*user, given, nullptr, &blocks_.From());
          return flow;
        }
        if (user && user->Shape->Binds && direct_ && count <= 4) {
          Value arguments[4];
          for (std::size_t i = 0; i < count; ++i) arguments[i] = arguments_[i]->Eval(env);
          const std::span<const Value> given(arguments, count);
          if (blocks_.CallBound(env, *user, given, out, &flow)) return flow;
          out = interpreter.CallUser(*user, given, nullptr, &blocks_.From());
          return flow;
        }
        if (user && (user->Shape->Plain || (user->Shape->Binds && direct_)) &&
            count <= Interpreter::kBoundSlots) {
          out = Many(env, *user, count);
          return flow;
        }
      }
      std::vector<Value> positional;
      positional.reserve(count);
      for (const Expr* argument : arguments_) positional.push_back(argument->Eval(env));
      if (found) {
        out = interpreter.Call(function, positional, nullptr, env.In, &blocks_.From());
        return flow;
      }
      CallContext call(interpreter, command_->Name, positional, nullptr, env.In, &blocks_.From());
      call.Site = &node_;
      out = interpreter.InvokeCommand(*command_, call);
      return flow;
    } catch (...) {
      Placement::AtNode(node_, &blocks_.From());
    }
  }

  // A plain or binding user function given its values on the stack: function bodies compile to
  // region blocks, which a call may run straight.
  [[gnu::always_inline]] Value Direct(Env& env, UserFunction& user,
                                      std::span<const Value> given) const {
    Value out;
    if (user.Shape->Plain) {
      if (direct_ && blocks_.CallCompiled(env, user, given, out)) return out;
    } else if (blocks_.CallBound(env, user, given, out)) {
      return out;
    }
    return blocks_.Owner().CallUser(user, given, nullptr, &blocks_.From());
  }

  // More than four values, up to as many as a call binds on the stack.
  [[gnu::noinline]] Value Many(Env& env, UserFunction& user, std::size_t count) const {
    Interpreter::BoundValues arguments(count);
    for (std::size_t i = 0; i < count; ++i) arguments.data()[i] = arguments_[i]->Eval(env);
    return Direct(env, user, arguments.Span());
  }

  const FastBlocks& blocks_;
  const ExprPlan& node_;
  std::vector<const Expr*> arguments_;
  const CommandDefinition* command_;
  bool direct_;
  bool region_;
  SlotNames visible_;
};

// name(...) giving values by name: a function found by name is called as FastBlocks::CallNamed
// calls it, anything else is the interpreter's call over the region's values.
class NamedCommandExpr final : public Expr {
 public:
  NamedCommandExpr(const FastBlocks& blocks, const ExprPlan& node,
                   std::vector<const Expr*> arguments, Lex& level)
      : blocks_(blocks),
        node_(node),
        arguments_(std::move(arguments)),
        named_(node),
        visible_(level.VisibleFor(node)) {}
  Value Eval(Env& env) const override {
    Interpreter& interpreter = blocks_.Owner();
    Count();
    try {
      Value function;
      if (!env.In.TryGetHinted(node_.Name, node_.SlotHint, function) || !function.IsFunction()) {
        ScopeRef scope = FastBlocks::Materialize(env, visible_);
        return interpreter.EvaluateCounted(node_, *scope, blocks_.Context());
      }
      return blocks_.CallNamed(env, function, named_, arguments_);
    } catch (...) {
      Placement::AtNode(node_, &blocks_.From());
    }
  }

 private:
  const FastBlocks& blocks_;
  const ExprPlan& node_;
  std::vector<const Expr*> arguments_;
  NamedCall named_;
  SlotNames visible_;
};

// callee(...): a function held in a variable or made by an expression, called with values in
// place; what the call does with them is the interpreter's.
class ValueCallExpr final : public Expr {
 public:
  ValueCallExpr(const FastBlocks& blocks, const ExprPlan& node, const Expr* callee,
                std::vector<const Expr*> arguments)
      : blocks_(blocks), node_(node), callee_(callee), arguments_(std::move(arguments)) {}
  const Expr* First() const override { return callee_; }
  Value Eval(Env& env) const override {
    Count();
    Value function = callee_->Eval(env);
    try {
      std::vector<Value> positional;
      positional.reserve(arguments_.size());
      for (const Expr* argument : arguments_) positional.push_back(argument->Eval(env));
      std::vector<std::pair<std::u16string, Value>> named;
      return blocks_.Owner().CallEvaluated(function, node_, positional, named, *env.In,
                                           blocks_.Context());
    } catch (...) {
      Placement::AtNode(node_, &blocks_.From());
    }
  }

 private:
  const FastBlocks& blocks_;
  const ExprPlan& node_;
  const Expr* callee_;
  std::vector<const Expr*> arguments_;
};

class UnaryExpr final : public Expr {
 public:
  UnaryExpr(const FastBlocks& blocks, const ExprPlan& node, const Expr* operand)
      : blocks_(blocks), node_(node), operand_(operand) {}
  const Expr* First() const override { return operand_; }
  Value Eval(Env& env) const override {
    Count();
    Value operand = operand_->Eval(env);
    if (node_.Op == ExprOp::Not && operand.IsBool()) return Value::Boolean(!operand.AsBool());
    if (node_.Op == ExprOp::Negate && operand.IsNumber()) return Value::Number(-operand.AsNumber());
    try {
      return blocks_.Owner().Unary(node_, operand);
    } catch (...) {
      Placement::AtNode(node_, &blocks_.From());
    }
  }

 private:
  const FastBlocks& blocks_;
  const ExprPlan& node_;
  const Expr* operand_;
};

class BinaryExpr final : public Expr {
 public:
  BinaryExpr(const FastBlocks& blocks, const ExprPlan& node, const Expr* left, const Expr* right)
      : blocks_(blocks), node_(node), left_(left), right_(right) {}
  const Expr* First() const override { return left_; }
  Value Eval(Env& env) const override {
    Count();
    Value left = left_->Eval(env);
    Value right = right_->Eval(env);
    if (left.IsNumber() && right.IsNumber()) {
      Value out;
      if (PlainNumbers::Binary(node_.Binary, left.AsNumber(), right.AsNumber(), out)) return out;
    }
    try {
      return blocks_.Owner().BinaryMade(node_, left, right, blocks_.Context());
    } catch (...) {
      Placement::AtNode(node_, &blocks_.From());
    }
  }

 private:
  const FastBlocks& blocks_;
  const ExprPlan& node_;
  const Expr* left_;
  const Expr* right_;
};

// A binary operator fixed at compile time, so the plain-number path needs
// no dispatch; operands that are slots or constants are read in place.
template <BinOp Op>
class NumberBinaryExpr final : public Expr {
 public:
  NumberBinaryExpr(const FastBlocks& blocks, const ExprPlan& node, const Expr* left,
                   const Expr* right, std::int32_t left_slot, const Value* right_constant,
                   Lex* level)
      : blocks_(blocks),
        node_(node),
        left_(left),
        right_(right),
        left_slot_(left_slot),
        right_constant_(right_constant ? *right_constant : Value()),
        constant_(right_constant != nullptr) {
    if (Op == BinOp::Add && node.AssignsBack && level) back_ = level->Candidates(node.A->Name);
    if (Op == BinOp::Add) entry_.Plan(node, level);
    // The operator's own errors (a division by zero, an operand no arithmetic takes) end as
    // completions through Finish; a comparison's, over an operand whose own do.
    finishes_ = kRaises || left->Finishes() || right->Finishes();
  }
  const Expr* First() const override { return left_; }
  Value Eval(Env& env) const override { return Compute<false>(env); }
  // As Eval, but the operator's own error is made without the throw, placed here as Eval's
  // catch places it, and left waiting.
  Completion Finish(Env& env, Value& out) const override {
    if constexpr (kRaises) {
      out = Compute<true>(env);
      return out.IsUnset() ? Completion::Error : Completion::Normal;
    } else {
      if (finishes_) return Over(env, out);
      out = Eval(env);
      return Completion::Normal;
    }
  }

 private:
  static constexpr bool kDivides = PlainNumbers::Divides(Op);
  static constexpr bool kRaises = IsArithmetic(Op);
  // The shortcuts past the operands' evaluation count their steps. `Raising`: the operator's own
  // error gives the unset value, its error waiting, which no operator gives.
  template <bool Raising>
  [[gnu::always_inline]] Value Compute(Env& env) const {
    if (left_slot_ >= 0 && constant_) {
      const Value& left = env.Slots[left_slot_];
      // Nothing can fail between the three steps: one add, unless a check is due among them.
      if (left.IsNumber()) {
        if (!blocks_.Owner().StepsClear(Steps.N + 1)) {
          Count();
          right_->Count();
        }
        return Apply<Raising>(env, left, right_constant_);
      }
    }
    Count();
    Value left = left_->Eval(env);
    if (constant_) {
      right_->Count();
      return Apply<Raising>(env, left, right_constant_);
    }
    return Apply<Raising>(env, left, right_->Eval(env));
  }
  // A comparison over operands taken through Finish, in Compute's order: Error when one ended
  // in an error completion.
  [[gnu::noinline]] Completion Over(Env& env, Value& out) const {
    Count();
    Value left;
    if (left_->Finish(env, left) == Completion::Error) [[unlikely]]
      return Completion::Error;
    if (constant_) {
      right_->Count();
      out = Apply<false>(env, left, right_constant_);
      return Completion::Normal;
    }
    Value right;
    if (right_->Finish(env, right) == Completion::Error) [[unlikely]]
      return Completion::Error;
    out = Apply<false>(env, left, right);
    return Completion::Normal;
  }
  [[gnu::cold, gnu::noinline]] Value DividedByZero() const {
    WendrilException error = blocks_.Owner().DivisionByZero(node_, blocks_.Context());
    Placement::Raise(error, blocks_.From(), node_.Offset);
    return Value::Unset();
  }
  // `left` is the operand's value, or a slot's own that is a number.
  template <bool Raising>
  [[gnu::always_inline]] Value Apply(Env& env, const Value& left, const Value& right) const {
    if (left.IsNumber() && right.IsNumber()) {
      Value out;
      if (PlainNumbers::Binary<Op>(left.AsNumber(), right.AsNumber(), out)) return out;
      if constexpr (Raising && kDivides) {
        if (right.AsNumber() == 0) return DividedByZero();
      }
    }
    if constexpr (Raising) {
      return General(env, left, right);
    } else {
      try {
        return Other(env, left, right, nullptr);
      } catch (...) {
        Placement::AtNode(node_, &blocks_.From());
      }
    }
  }
  // Operands that are no two numbers, for Finish: the operator's own error waits, placed.
  [[gnu::noinline]] Value General(Env& env, const Value& left, const Value& right) const {
    std::optional<WendrilException> failed;
    try {
      Value out = Other(env, left, right, &failed);
      if (failed) [[unlikely]] {
        Placement::Raise(*failed, blocks_.From(), node_.Offset);
        return Value::Unset();
      }
      return out;
    } catch (...) {
      Placement::AtNode(node_, &blocks_.From());
    }
  }
  [[gnu::always_inline]] Value Other(Env& env, const Value& left, const Value& right,
                                     std::optional<WendrilException>* failed) const {
    // $s = $s + piece: the sum may grow the variable's own value.
    if (Op == BinOp::Add && node_.AssignsBack) {
      return blocks_.Owner().BinaryBack(node_, left, right, blocks_.BackCell(env, back_, *node_.A),
                                        blocks_.Context(), failed);
    }
    // $m.s = $m.s + piece: the sum may grow the entry's own value.
    if (Op == BinOp::Add && node_.AssignsBackEntry) {
      return blocks_.Owner().BinaryBack(node_, left, right,
                                        blocks_.EntryBack(env, entry_, node_, &right),
                                        blocks_.Context(), failed);
    }
    return blocks_.Owner().BinaryMade(node_, left, right, blocks_.Context(), failed);
  }

  const FastBlocks& blocks_;
  const ExprPlan& node_;
  const Expr* left_;
  const Expr* right_;
  std::int32_t left_slot_;
  Value right_constant_;
  bool constant_;
  // The slots of the variable a sum is stored back into (ExprPlan::AssignsBack).
  std::vector<std::int32_t> back_;
  // Those of the entry's holder and key, for a sum stored back into it (AssignsBackEntry).
  FastBlocks::EntrySlots entry_;
};

// $s = $s + a + b (ExprPlan::Spine): the pieces in order, the sums waiting for them while each
// joins without failing (SpineSum), so the variable's own value grows in place; the steps and
// the errors of the sums are those of the binary nodes it stands for.
class SpineExpr final : public Expr {
 public:
  SpineExpr(FastBlocks& blocks, const ExprPlan& node, Lex* level) : blocks_(blocks) {
    for (const ExprPlan* sum = &node; sum->Op == ExprOp::Binary; sum = sum->A) sums_.push_back(sum);
    std::reverse(sums_.begin(), sums_.end());
    const ExprPlan& variable = *sums_.front()->A;
    if (level) back_ = level->Candidates(variable.Name);
    variable_ = &variable;
    // Each operand is located at the sum it is an operand of; each sum below the top one takes
    // a step of its own there, as the binary node would.
    inner_.Owner = &blocks.Owner();
    inner_.From = &blocks.From();
    for (std::size_t i = sums_.size() - 1; i > 0; --i) inner_.Places.push_back(sums_[i]->Offset);
    inner_.N = static_cast<std::int32_t>(inner_.Places.size());
    const std::int32_t place = blocks.Place();
    blocks.SetPlace(sums_.front()->Offset);
    first_ = blocks.Compile(variable, level);
    for (const ExprPlan* sum : sums_) {
      blocks.SetPlace(sum->Offset);
      pieces_.push_back(blocks.Compile(*sum->B, level));
    }
    blocks.SetPlace(place);
  }
  Value Eval(Env& env) const override {
    Count();
    inner_.Add();
    SpineSum spine(blocks_.Owner(), blocks_.Context());
    spine.Start(first_->Eval(env), blocks_.BackCell(env, back_, *variable_));
    for (std::size_t i = 0; i < sums_.size(); ++i) {
      Value piece = pieces_[i]->Eval(env);
      if (spine.Take(*sums_[i], piece)) continue;
      Value& value = spine.Made();
      value = Apply(*sums_[i], value, piece);
    }
    return std::move(spine.Made());
  }

 private:
  Value Apply(const ExprPlan& sum, const Value& left, const Value& right) const {
    if (left.IsNumber() && right.IsNumber()) {
      Value out;
      if (PlainNumbers::Binary(sum.Binary, left.AsNumber(), right.AsNumber(), out)) return out;
    }
    try {
      return blocks_.Owner().Binary(sum.Binary, left, right, sum, blocks_.Context());
    } catch (...) {
      Placement::AtNode(sum, &blocks_.From());
    }
  }

  const FastBlocks& blocks_;
  // The sums from the one over the variable up to the top one, and their right operands.
  std::vector<const ExprPlan*> sums_;
  std::vector<const Expr*> pieces_;
  const ExprPlan* variable_ = nullptr;
  const Expr* first_ = nullptr;
  StepCount inner_;
  // The slots of the variable the spine is stored back into.
  std::vector<std::int32_t> back_;
};

const Expr* MakeBinary(FastBlocks& blocks, const ExprPlan& node, const Expr* left,
                       const Expr* right, Lex* level);

inline bool Truth(const Value& value) {
  return value.IsBool() ? value.AsBool() : Values::Truthy(value);
}

class AndExpr final : public Expr {
 public:
  AndExpr(const Expr* left, const Expr* right) : left_(left), right_(right) {}
  const Expr* First() const override { return left_; }
  Value Eval(Env& env) const override {
    Count();
    if (!Truth(left_->Eval(env))) return Value::Boolean(false);
    return Value::Boolean(Truth(right_->Eval(env)));
  }

 private:
  const Expr* left_;
  const Expr* right_;
};

class OrExpr final : public Expr {
 public:
  OrExpr(const Expr* left, const Expr* right) : left_(left), right_(right) {}
  const Expr* First() const override { return left_; }
  Value Eval(Env& env) const override {
    Count();
    if (Truth(left_->Eval(env))) return Value::Boolean(true);
    return Value::Boolean(Truth(right_->Eval(env)));
  }

 private:
  const Expr* left_;
  const Expr* right_;
};

// a ?? b: a missing variable or field on the left counts as null.
class CoalesceExpr final : public Expr {
 public:
  CoalesceExpr(const ExprPlan& node, const Expr* left, const Expr* right)
      : forgiving_(node.A->Op == ExprOp::Variable || node.A->Op == ExprOp::Member),
        left_(left),
        right_(right) {}
  const Expr* First() const override { return left_; }
  Value Eval(Env& env) const override {
    Count();
    Value left;
    if (forgiving_) {
      try {
        left = left_->Eval(env);
      } catch (const WendrilException& error) {
        if (error.Type() != u"Name" && error.Type() != u"Null") throw;
      }
    } else {
      left = left_->Eval(env);
    }
    if (!left.IsNull()) return left;
    return right_->Eval(env);
  }

 private:
  bool forgiving_;
  const Expr* left_;
  const Expr* right_;
};

class ChainExpr final : public Expr {
 public:
  ChainExpr(const FastBlocks& blocks, const ExprPlan& node, std::vector<const Expr*> operands)
      : blocks_(blocks), node_(node), operands_(std::move(operands)) {}
  const Expr* First() const override { return operands_[0]; }
  Value Eval(Env& env) const override {
    Count();
    Value previous = operands_[0]->Eval(env);
    for (size_t i = 0; i < node_.Links.size(); ++i) {
      Value next = operands_[i + 1]->Eval(env);
      Value result;
      if (!(previous.IsNumber() && next.IsNumber() &&
            PlainNumbers::Binary(node_.Links[i], previous.AsNumber(), next.AsNumber(), result))) {
        try {
          result = blocks_.Owner().Binary(node_.Links[i], previous, next, node_, blocks_.Context());
        } catch (...) {
          Placement::AtNode(node_, &blocks_.From());
        }
      }
      if (!Truth(result)) return Value::Boolean(false);
      previous = std::move(next);
    }
    return Value::Boolean(true);
  }

 private:
  const FastBlocks& blocks_;
  const ExprPlan& node_;
  std::vector<const Expr*> operands_;
};

class ConditionalExpr final : public Expr {
 public:
  ConditionalExpr(const Expr* test, const Expr* then, const Expr* otherwise)
      : test_(test), then_(then), otherwise_(otherwise) {}
  const Expr* First() const override { return test_; }
  Value Eval(Env& env) const override {
    Count();
    return Truth(test_->Eval(env)) ? then_->Eval(env) : otherwise_->Eval(env);
  }

 private:
  const Expr* test_;
  const Expr* then_;
  const Expr* otherwise_;
};

// Text with { } parts; a part that is a whole value keeps its value.
class TemplateExpr final : public Expr {
 public:
  TemplateExpr(const FastBlocks& blocks, const ExprPlan& node, std::vector<const Expr*> parts,
               Lex* level)
      : blocks_(blocks), node_(node), parts_(std::move(parts)) {
    if (node.AssignsBack && level) back_ = level->Candidates(node.Items[0]->Name);
  }
  // Literal parts are no steps.
  const Expr* First() const override {
    for (const Expr* part : parts_) {
      if (part) return part;
    }
    return nullptr;
  }
  Value Eval(Env& env) const override {
    Count();
    try {
      if (node_.Inclusive) {
        for (auto part : parts_) {
          if (part) return part->Eval(env);
        }
        return Value::Text(u"");
      }
      // $s = "{$s}...": the variable's text may grow by the other parts (TemplateBack).
      Value first;
      const bool back = node_.AssignsBack;
      if (back) first = parts_[0]->Eval(env);
      TextBuilder out;
      for (size_t i = back ? 1 : 0; i < parts_.size(); ++i) {
        if (!parts_[i]) {
          out.Append(node_.Items[i]->Constant.TextView());
        } else {
          out.AppendValue(parts_[i]->Eval(env));
        }
      }
      if (back) {
        return blocks_.Owner().TemplateBack(first, out.View(),
                                            blocks_.BackCell(env, back_, *node_.Items[0]));
      }
      return out.Take();
    } catch (...) {
      Placement::AtNode(node_, &blocks_.From());
    }
  }

 private:
  const FastBlocks& blocks_;
  const ExprPlan& node_;
  // Null for a literal text part.
  std::vector<const Expr*> parts_;
  // The slots of the variable the template is stored back into (ExprPlan::AssignsBack).
  std::vector<std::int32_t> back_;
};

class RangeExpr final : public Expr {
 public:
  RangeExpr(const FastBlocks& blocks, const ExprPlan& node, const Expr* start, const Expr* end,
            const Expr* step)
      : blocks_(blocks), node_(node), start_(start), end_(end), step_(step) {}
  const Expr* First() const override { return start_; }
  Value Eval(Env& env) const override {
    Count();
    Value start = start_->Eval(env);
    Value end = end_->Eval(env);
    Value step = step_ ? step_->Eval(env) : Value();
    try {
      return blocks_.Owner().LoopRange(start, end, step_ ? &step : nullptr, node_.Inclusive, node_,
                                       blocks_.Context());
    } catch (...) {
      Placement::AtNode(node_, &blocks_.From());
    }
  }
  bool Walk(Env& env, NumberRange::Walk& walk, Value& value) const override {
    Count();
    Value start = start_->Eval(env);
    Value end = end_->Eval(env);
    Value step = step_ ? step_->Eval(env) : Value();
    try {
      if (start.IsNumber() && end.IsNumber() && (!step_ || step.IsNumber())) {
        const double by = step_ ? step.AsNumber() : 0;
        walk = blocks_.Owner().RangeNumbers(start.AsNumber(), end.AsNumber(), step_ ? &by : nullptr,
                                            node_.Inclusive, node_, blocks_.Context());
        return true;
      }
      value = blocks_.Owner().LoopRange(start, end, step_ ? &step : nullptr, node_.Inclusive, node_,
                                        blocks_.Context());
      return false;
    } catch (...) {
      Placement::AtNode(node_, &blocks_.From());
    }
  }

 private:
  const FastBlocks& blocks_;
  const ExprPlan& node_;
  const Expr* start_;
  const Expr* end_;
  const Expr* step_;
};

// Positional arguments without names or flags, compiled in order; false
// when the call needs the interpreter's binding.
bool PlainArguments(FastBlocks& blocks, const ExprPlan& node, Lex* level,
                    std::vector<const Expr*>& out) {
  for (const ArgumentPlan& argument : node.Arguments) {
    if (argument.Name || argument.IsFlag || !argument.Value) return false;
  }
  for (const ArgumentPlan& argument : node.Arguments) {
    out.push_back(blocks.Compile(*argument.Value, level));
  }
  return true;
}

const Expr* CompileCore(FastBlocks& blocks, const ExprPlan& node, Lex* level) {
  switch (node.Op) {
    case ExprOp::Constant:
      return blocks.Constant(node.Constant);
    case ExprOp::Variable: {
      if (level) {
        const Region& region = level->Owner();
        if (const std::int32_t place = region.FieldAt(node.Name, *level); place >= 0) {
          return blocks.Make<FieldExpr>(blocks, node, region.ThisSlot, place);
        }
      }
      std::vector<std::int32_t> slots;
      SlotNames visible;
      if (level) {
        slots = level->Candidates(node.Name);
        visible = level->Visible();
      }
      const Expr* missing =
          blocks.Make<FallbackExpr>(blocks, node, std::move(visible), level != nullptr);
      if (slots.size() == 1) return blocks.Make<SlotExpr>(node, slots[0], missing);
      if (slots.empty()) return blocks.Make<ScopeVariableExpr>(node, missing);
      return blocks.Make<VariableExpr>(blocks, node, std::move(slots), missing);
    }
    case ExprOp::List: {
      std::vector<const Expr*> items;
      for (const ExprPlan* item : node.Items) items.push_back(blocks.Compile(*item, level));
      return blocks.Make<ListExpr>(std::move(items));
    }
    case ExprOp::Map: {
      std::vector<const Expr*> items;
      for (const ExprPlan* item : node.Items) items.push_back(blocks.Compile(*item, level));
      return blocks.Make<MapExpr>(node, std::move(items));
    }
    case ExprOp::Member:
      return blocks.Make<MemberExpr>(blocks, node, blocks.Compile(*node.A, level));
    case ExprOp::Index:
      return blocks.Make<IndexExpr>(blocks, node, blocks.Compile(*node.A, level),
                                    blocks.Compile(*node.B, level));
    case ExprOp::MethodCall: {
      std::vector<const Expr*> arguments;
      const Expr* target = blocks.Compile(*node.A, level);
      if (!PlainArguments(blocks, node, level, arguments)) return nullptr;
      return blocks.Make<MethodExpr>(blocks, node, target, std::move(arguments), level);
    }
    case ExprOp::CommandCall: {
      // Without brackets it is the function as a value.
      if (!node.Inclusive) return nullptr;
      // A region variable of the command's name is seen only by a snapshot.
      if (level && level->Owner().Names.count(node.Name)) return nullptr;
      // Values given by name to a function the module declares, in a region whose calls run
      // compiled bodies straight (a type's call calls a function of its name as this would).
      if (level && blocks.Owner().Options().Mode != Compilation::Scopes && NamedCall::Fits(node) &&
          blocks.Declared(node.Name)) {
        std::vector<const Expr*> arguments;
        for (const ArgumentPlan& argument : node.Arguments) {
          arguments.push_back(blocks.Compile(*argument.Value, level));
        }
        return blocks.Make<NamedCommandExpr>(blocks, node, std::move(arguments), *level);
      }
      if (FastBlocks::TypeCallFits(blocks, node)) {
        std::vector<const Expr*> arguments;
        for (const ArgumentPlan& argument : node.Arguments) {
          arguments.push_back(blocks.Compile(*argument.Value, level));
        }
        return blocks.TypeCall(node, std::move(arguments), level);
      }
      // Bare words and bare lists are the binder's to read, as written.
      if (!ArgumentBinder::WrittenPlain(node)) return nullptr;
      std::vector<const Expr*> arguments;
      if (!PlainArguments(blocks, node, level, arguments)) return nullptr;
      return blocks.Make<CommandExpr>(blocks, node, std::move(arguments), level);
    }
    case ExprOp::Negate:
    case ExprOp::Plus:
    case ExprOp::Not:
      return blocks.Make<UnaryExpr>(blocks, node, blocks.Compile(*node.A, level));
    case ExprOp::Binary:
      if (node.Spine) return blocks.Make<SpineExpr>(blocks, node, level);
      return MakeBinary(blocks, node, blocks.Compile(*node.A, level),
                        blocks.Compile(*node.B, level), level);
    case ExprOp::And:
      return blocks.Make<AndExpr>(blocks.Compile(*node.A, level), blocks.Compile(*node.B, level));
    case ExprOp::Or:
      return blocks.Make<OrExpr>(blocks.Compile(*node.A, level), blocks.Compile(*node.B, level));
    case ExprOp::Coalesce:
      return blocks.Make<CoalesceExpr>(node, blocks.Compile(*node.A, level),
                                       blocks.Compile(*node.B, level));
    case ExprOp::Chain: {
      std::vector<const Expr*> operands;
      for (const ExprPlan* item : node.Items) operands.push_back(blocks.Compile(*item, level));
      if (operands.empty()) return nullptr;
      return blocks.Make<ChainExpr>(blocks, node, std::move(operands));
    }
    case ExprOp::Conditional:
      return blocks.Make<ConditionalExpr>(blocks.Compile(*node.A, level),
                                          blocks.Compile(*node.B, level),
                                          blocks.Compile(*node.C, level));
    case ExprOp::Template: {
      std::vector<const Expr*> parts;
      for (const ExprPlan* part : node.Items) {
        const bool literal = part->Op == ExprOp::Constant && part->Constant.IsText();
        parts.push_back(literal ? nullptr : blocks.Compile(*part, level));
      }
      return blocks.Make<TemplateExpr>(blocks, node, std::move(parts), level);
    }
    case ExprOp::Range:
      return blocks.Make<RangeExpr>(blocks, node, blocks.Compile(*node.A, level),
                                    blocks.Compile(*node.B, level),
                                    node.C ? blocks.Compile(*node.C, level) : nullptr);
    case ExprOp::Call: {
      // Bare words are the binder's to read, as written.
      if (!node.A || !ArgumentBinder::WrittenPlain(node)) return nullptr;
      const Expr* callee = blocks.Compile(*node.A, level);
      std::vector<const Expr*> arguments;
      PlainArguments(blocks, node, level, arguments);
      return blocks.Make<ValueCallExpr>(blocks, node, callee, std::move(arguments));
    }
    case ExprOp::Identifier:
    case ExprOp::Pipe:
    case ExprOp::Cast:
    case ExprOp::Dotted:
    case ExprOp::Lambda: {
      // A bare-dot lambda is resolved where it is made; an unsafe one refuses the region.
      if (node.DotMember || !node.Function) return nullptr;
      if (!level) return blocks.Make<LambdaExpr>(blocks, node, SlotNames{}, false);
      // What the region would refuse over a snapshot takes the general path, which refuses it.
      const Region& region = level->Owner();
      if (PlanWalk::Any(&node, [&](const ExprPlan& n) {
            return n.Op == ExprOp::Assign ||
                   (n.Op == ExprOp::Lambda && !region.SafeLambdas.count(&n));
          })) {
        return nullptr;
      }
      return blocks.Make<LambdaExpr>(blocks, node, level->VisibleFor(node), true);
    }
    case ExprOp::Catch:
    case ExprOp::Match:
    case ExprOp::Throw:
    case ExprOp::Assign:
    case ExprOp::TypedLiteral:
    case ExprOp::TryEach:
    case ExprOp::ComponentBlock:
    case ExprOp::Invalid:
      return nullptr;
  }
  return nullptr;
}

template <BinOp Op>
const Expr* MakeNumberBinary(FastBlocks& blocks, const ExprPlan& node, const Expr* left,
                             const Expr* right, Lex* level) {
  // A left operand read from exactly one slot (while it holds a number),
  // a right operand that is a literal.
  std::int32_t left_slot = -1;
  if (level && node.A->Op == ExprOp::Variable) {
    const std::vector<std::int32_t> slots = level->Candidates(node.A->Name);
    if (slots.size() == 1) left_slot = slots[0];
  }
  const Value* constant = node.B->Op == ExprOp::Constant ? &node.B->Constant : nullptr;
  return blocks.Make<NumberBinaryExpr<Op>>(blocks, node, left, right, left_slot, constant, level);
}

const Expr* MakeBinary(FastBlocks& blocks, const ExprPlan& node, const Expr* left,
                       const Expr* right, Lex* level) {
  return ForPlainBinary(
      node.Binary,
      [&]<BinOp Op>() { return MakeNumberBinary<Op>(blocks, node, left, right, level); },
      [&]() -> const Expr* { return blocks.Make<BinaryExpr>(blocks, node, left, right); });
}

}  // namespace

const Expr* FastBlocks::Constant(Value value) { return Make<ConstantExpr>(std::move(value)); }

Value* FastBlocks::BackCell(Env& env, const std::vector<std::int32_t>& candidates,
                            const ExprPlan& variable) const {
  for (std::int32_t slot : candidates) {
    Value& cell = env.Slots[slot];
    if (!cell.IsUnset()) return &cell;
  }
  if (interpreter_.ThreadedFlag()->load(std::memory_order_relaxed)) return nullptr;
  bool plain = false;
  Value* cell = env.In.SlotHinted(variable.Name, variable.SlotHint, plain);
  return plain ? cell : nullptr;
}

void FastBlocks::EntrySlots::Plan(const ExprPlan& call, Lex* level) {
  if (!call.AssignsBackEntry || !level) return;
  const ExprPlan& place = *call.A;
  Holder = level->Candidates(place.A->Name);
  if (place.Op == ExprOp::Index && place.B->Op == ExprOp::Variable) {
    Key = level->Candidates(place.B->Name);
  }
}

const Value* FastBlocks::EntryBack(Env& env, const EntrySlots& slots, const ExprPlan& call,
                                   const Value* added) const {
  const ExprPlan& place = *call.A;
  auto read = [&](const std::vector<std::int32_t>& candidates,
                  const ExprPlan& variable) -> const Value* {
    for (std::int32_t slot : candidates) {
      if (!env.Slots[slot].IsUnset()) return &env.Slots[slot];
    }
    return env.In.PeekHinted(variable.Name, variable.SlotHint);
  };
  auto holder = [&]() -> const Value* {
    for (std::int32_t slot : slots.Holder) {
      if (!env.Slots[slot].IsUnset()) return &env.Slots[slot];
    }
    // A typed or constant holder checks what is stored into it: a store it refuses must find
    // its item as it was.
    bool plain = false;
    const Value* held = env.In.SlotHinted(place.A->Name, place.A->SlotHint, plain);
    return plain ? held : nullptr;
  };
  const Value* key = nullptr;
  if (place.Op == ExprOp::Index) {
    key = place.B->Op == ExprOp::Constant ? &place.B->Constant : read(slots.Key, *place.B);
  }
  return Interpreter::EntryOf(holder(), place, key, added);
}

Value FastBlocks::ReadField(const Env& env, std::int32_t self, std::int32_t place,
                            const ExprPlan& node) const {
  const auto& record = *static_cast<const Record*>(env.Slots[self].Object());
  const RecordPlan& plan = record.Type().CurrentPlan();
  const auto at = static_cast<std::size_t>(place);
  if (at < plan.Count()) {
    if (const Value* item = record.PeekAt(at, plan.KeyAt(at))) return *item;
  }
  try {
    return record.GetField(node.Text);
  } catch (...) {
    Placement::AtNode(node, &module_);
  }
}

void FastBlocks::Counted(const Expr* node, std::int32_t place) {
  // Made by this compiler, never const themselves: their counts are set once, here.
  auto& counted = const_cast<Expr&>(*node);
  counted.Steps.Owner = &interpreter_;
  counted.Steps.From = &module_;
  counted.Steps.Places.assign(1, place);
  if (const Expr* first = node->First()) {
    auto& taken = const_cast<Expr&>(*first);
    counted.Steps.Places.insert(counted.Steps.Places.end(), taken.Steps.Places.begin(),
                                taken.Steps.Places.end());
    taken.Steps = StepCount{};
  }
  counted.Steps.N = static_cast<std::int32_t>(counted.Steps.Places.size());
}

void FastBlocks::Uncounted(const Expr* node) { const_cast<Expr&>(*node).Steps = StepCount{}; }

StepCount FastBlocks::Leading(std::int32_t element, const Expr* lead) {
  StepCount out{&interpreter_, &module_, 1, {-1}};
  if (!lead || !lead->Steps.N) return out;
  auto& taken = const_cast<Expr&>(*lead);
  out.Places.push_back(element);
  out.Places.insert(out.Places.end(), taken.Steps.Places.begin() + 1, taken.Steps.Places.end());
  out.N = static_cast<std::int32_t>(out.Places.size());
  taken.Steps = StepCount{};
  return out;
}

Value FastBlocks::MemberPast(const ExprPlan& node, const Value& target, Scope& scope) const {
  if (target.Kind() == ValueKind::Map) {
    Value item;
    // The environment's map finds its names ignoring case.
    if (auto* environment = dynamic_cast<const EnvironmentMap*>(target.Object())) {
      environment->Find(node.Text, item);
    }
    return item;
  }
  try {
    if (target.IsNull()) {
      if (node.NullSafe) return Value();
      throw interpreter_.NullFieldError(node, context_);
    }
    interpreter_.GuardPrivate(target, node.Text, false, scope, node, context_);
    return interpreter_.GetMember(target, node, context_);
  } catch (...) {
    Placement::AtNode(node, &module_);
  }
}

const Expr* FastBlocks::Compile(const ExprPlan& node, Lex* level) {
  // The operands' steps are located at this node, as the interpreter's evaluator locates them.
  const std::int32_t place = place_;
  struct Restore {
    std::int32_t& at;
    std::int32_t was;
    ~Restore() { at = was; }
  } restore{place_, place};
  place_ = node.Offset;
  Region* region = level ? &level->Owner() : nullptr;
  const Expr* out = nullptr;
  try {
    out = CompileCore(*this, node, level);
  } catch (...) {
    out = nullptr;
  }
  if (out) {
    Counted(out, place);
    return out;
  }
  // What the interpreter evaluates over a snapshot must not write variables
  // or keep the snapshot past this run of the node.
  if (region && PlanWalk::Any(&node, [&](const ExprPlan& n) {
        return n.Op == ExprOp::Assign || (n.Op == ExprOp::Lambda && !region->SafeLambdas.count(&n));
      })) {
    region->Refused = true;
  }
  out = Make<FallbackExpr>(*this, node, level ? level->VisibleFor(node) : SlotNames{},
                           region != nullptr);
  Counted(out, place);
  return out;
}

const Expr* FastBlocks::Attribute(const AttributePlan* attribute, Lex* level) {
  if (!attribute) return Constant(Value());
  if (attribute->Expression) return Compile(*attribute->Expression, level);
  if (!attribute->HasValue) return Constant(Value());
  return Constant(Value::Text(attribute->Text));
}

}  // namespace Wendril::Core
