// Tree nodes for member reads, index reads and method calls: a map's or a
// record's item and a list's item are read in place (a number straight into
// the tree's plain doubles), and a method of a list, a map or a text that the
// site already resolved is called without the interpreter's search, with its
// arguments on the stack. Anything else takes the interpreter's own path on
// the values already computed, so results, errors and their places are the
// region tier's.
#include <array>
#include <atomic>
#include <utility>

#include "Wendril.Core/Runtime/Compiler/FastBlocks.h"
#include "Wendril.Core/Runtime/Compiler/KnownMethod.h"
#include "Wendril.Core/Runtime/Compiler/NamedCall.h"
#include "Wendril.Core/Runtime/Compiler/TreeTier.h"
#include "Wendril.Core/Runtime/Interpreter/ArgumentBinder.h"
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/DependencyTrace.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Interpreter/RunState.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Interpreter/StackThread.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Timing/TimingRecorder.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/NativeHooks.h"

namespace Wendril::Core {
namespace {

// Hands a read item to the tree: a number as a double, anything else as the value.
bool Give(const Value& item, double& number, Value& value) {
  if (item.IsNumber()) {
    number = item.AsNumber();
    return true;
  }
  value = item;
  return false;
}

// target.name
class MemberRead final : public TreeExpr {
 public:
  MemberRead(const FastBlocks& blocks, const ExprPlan& node, const TreeExpr* target)
      : blocks_(blocks),
        node_(node),
        target_(target),
        key_(node.NameText.IsText() ? node.NameText.As<TextObject>() : nullptr),
        slot_(target->OwnSlot()) {
    // Over a target that calls, the callee's error completion ends this node's through Finish,
    // as does the read's own error (a member of null, a field the record lacks).
    calls_ = target->Calls();
    finishes_ = true;
  }
  const Expr* First() const override { return target_; }
  Value Eval(Env& env) const override { return Read(env); }
  // The read where a return or a call's result takes it, without going through the other
  // entries first: the value is made before `out` lets go of what it held (it may hold the map).
  void Into(Env& env, Value& out) const override { out = Read(env); }
  Completion Finish(Env& env, Value& out) const override {
    if (calls_) return Over(env, out);
    Count();
    const Value* cell = Cell(env);
    if (cell != nullptr) {
      if (const Value* item = Placed(*cell)) {
        out = *item;
        return Completion::Normal;
      }
    }
    Value held;
    const Value& target = cell != nullptr ? *cell : target_->Peek(env, held);
    Value scratch;
    if (const Value* item = Held(target, scratch)) {
      out = *item;
      return Completion::Normal;
    }
    return Finished(Value(target), env, out);
  }
  bool Num(Env& env, double& number, Value& value) const override {
    Count();
    if (const Value* cell = Cell(env)) {
      if (const Value* item = Placed(*cell)) return Give(*item, number, value);
      return Searched(*cell, number, value, env);
    }
    return Peeked(env, number, value);
  }
  // As Num, the read's own error ending as a completion (Finished).
  bool NumFinish(Env& env, double& number, Value& value) const override {
    if (calls_) return TreeExpr::NumFinish(env, number, value);
    Count();
    const Value* cell = Cell(env);
    if (cell != nullptr) {
      if (const Value* item = Placed(*cell)) return Give(*item, number, value);
    }
    Value held;
    const Value& target = cell != nullptr ? *cell : target_->Peek(env, held);
    Value scratch;
    if (const Value* item = Held(target, scratch)) return Give(*item, number, value);
    Value out;
    if (Finished(Value(target), env, out) == Completion::Error) [[unlikely]] {
      value = Value::Unset();
      return false;
    }
    return Give(out, number, value);
  }

 private:
  [[gnu::always_inline]] Value Read(Env& env) const {
    Count();
    const Value* cell = Cell(env);
    if (cell != nullptr) {
      if (const Value* item = Placed(*cell)) return *item;
    }
    Value held;
    const Value& target = cell != nullptr ? *cell : target_->Peek(env, held);
    Value scratch;
    if (const Value* item = Held(target, scratch)) return *item;
    return Rest(Value(target), env);
  }
  // The target's slot when it is a variable of the frame that is set, its step counted; else
  // null, and the target's own read finds it or reports it.
  [[gnu::always_inline]] const Value* Cell(Env& env) const {
    if (slot_ < 0) return nullptr;
    const Value& cell = env.Slots[slot_];
    if (cell.IsUnset()) return nullptr;
    target_->Count();
    return &cell;
  }
  // The item in the slot where this site last found the name, when the target is a map or a
  // record of a type without private members (only a record has the record kind) holding the
  // very key text there: the key at that slot shows the entry is the field, whatever the
  // record's plan, entries or watchers.
  [[gnu::always_inline]] const Value* Placed(const Value& target) const {
    if (key_ == nullptr) return nullptr;
    if (target.Kind() == ValueKind::Record) {
      if (static_cast<const Record*>(target.Object())->Type().HasPrivate()) return nullptr;
    } else if (target.Kind() != ValueKind::Map) {
      return nullptr;
    }
    return target.As<MapObject>()->Peek(key_, places_.Last);
  }
  // Read over a target taken through Finish: Error when it ended in an error completion.
  [[gnu::noinline]] Completion Over(Env& env, Value& out) const {
    Count();
    Value target;
    if (target_->Finish(env, target) == Completion::Error) [[unlikely]]
      return Completion::Error;
    Value scratch;
    if (const Value* item = Held(target, scratch)) {
      out = *item;
      return Completion::Normal;
    }
    return Finished(std::move(target), env, out);
  }
  // Rest for Finish: a member of null is made without the throw, and the read's own error is
  // taken where it was thrown, each placed as the read places it and left waiting.
  [[gnu::noinline]] Completion Finished(const Value& target, Env& env, Value& out) const {
    if (target.IsNull() && !node_.NullSafe) {
      WendrilException error = blocks_.Owner().NullFieldError(node_, blocks_.Context());
      return TreeCompile::RaiseAt(error, blocks_.From(), node_.Offset);
    }
    try {
      out = Rest(target, env);
      return Completion::Normal;
    } catch (WendrilException& error) {
      return TreeCompile::RaiseAt(error, blocks_.From(), node_.Offset);
    }
  }
  // The read of a target that is no set slot of the frame: out of line, as Searched.
  [[gnu::noinline]] bool Peeked(Env& env, double& number, Value& value) const {
    Value held;
    const Value& target = target_->Peek(env, held);
    if (const Value* item = Placed(target)) return Give(*item, number, value);
    return Searched(target, number, value, env);
  }
  // Out of line, so that a guess that holds saves no registers.
  [[gnu::noinline]] bool Searched(const Value& target, double& number, Value& value,
                                  Env& env) const {
    Value scratch;
    if (const Value* item = Held(target, scratch)) return Give(*item, number, value);
    return Give(Rest(Value(target), env), number, value);
  }
  // The item a map or a record holds under the name, or null: first in the slot where this
  // site last found it, then where it found it before that (a site reading records of two
  // types in turn finds both at once). The target is read in place, so the item is copied out
  // before anything else runs.
  const Value* Held(const Value& target, Value& scratch) const {
    if (!IsMapOrRecord(target) || HasPrivateMembers(target)) return nullptr;
    const auto* map = target.As<MapObject>();
    if (key_ == nullptr) return map->Borrow(node_.Text, scratch);
    return places_.Find(*map, key_, node_.NameText, scratch);
  }
  // The rest of the region's member read, past the item a map holds: on a copy of the target,
  // as what runs there may change the slot it was read from.
  Value Rest(const Value& target, Env& env) const {
    return blocks_.MemberPast(node_, target, *env.In);
  }

  const FastBlocks& blocks_;
  const ExprPlan& node_;
  const TreeExpr* target_;
  const TextObject* key_;
  std::int32_t slot_;
  SitePlaces places_;
};

// target[index]
class IndexRead final : public TreeExpr {
 public:
  IndexRead(const FastBlocks& blocks, const ExprPlan& node, const TreeExpr* target,
            const TreeExpr* index)
      : blocks_(blocks), node_(node), target_(target), index_(index) {}
  const Expr* First() const override { return target_; }
  Value Eval(Env& env) const override {
    Count();
    const Value target = target_->Eval(env);
    const Value index = index_->Eval(env);
    Value scratch;
    bool known = false;
    if (const Value* item = Held(target, index, scratch, known)) return *item;
    if (known) return Value();
    return Rest(target, index, env);
  }
  bool Num(Env& env, double& number, Value& value) const override {
    Count();
    const Value target = target_->Eval(env);
    const Value index = index_->Eval(env);
    Value scratch;
    bool known = false;
    if (const Value* item = Held(target, index, scratch, known)) return Give(*item, number, value);
    if (known) {
      value = Value();
      return false;
    }
    return Give(Rest(target, index, env), number, value);
  }

 private:
  // A list's item at a whole index of 32 bits (`known` when the index is
  // past either end: null), a map's or a record's item under a text.
  static const Value* Held(const Value& target, const Value& index, Value& scratch, bool& known) {
    if (target.Kind() == ValueKind::List && index.IsNumber()) {
      const double at = index.AsNumber();
      if (!(at > -2147483648.0 && at < 2147483648.0)) return nullptr;
      auto whole = static_cast<std::int64_t>(at);
      if (static_cast<double>(whole) != at) return nullptr;
      const auto* list = target.As<ListObject>();
      const auto count = static_cast<std::int64_t>(list->Count());
      if (whole < 0) whole += count;
      known = true;
      if (whole < 0 || whole >= count) return nullptr;
      return list->Borrow(static_cast<std::size_t>(whole), scratch);
    }
    if (IsMapOrRecord(target) && index.IsText() && !HasPrivateMembers(target)) {
      return target.As<MapObject>()->Borrow(index, scratch);
    }
    return nullptr;
  }
  Value Rest(const Value& target, const Value& index, Env& env) const {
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

  const FastBlocks& blocks_;
  const ExprPlan& node_;
  const TreeExpr* target_;
  const TreeExpr* index_;
};

// Positional arguments, evaluated when the interpreter asks for them.
template <std::size_t N>
class TreeArguments final : public ArgumentSource {
 public:
  // `values`: the arguments when the caller evaluated them already.
  TreeArguments(const std::array<const TreeExpr*, N>& arguments, Env& env, const SlotNames* visible,
                std::array<Value, N>* values = nullptr)
      : arguments_(arguments), env_(env), visible_(visible), values_(values) {}
  void Fill(std::vector<Value>& positional) override {
    positional.reserve(N);
    if (values_) {
      for (Value& value : *values_) positional.push_back(std::move(value));
      return;
    }
    for (const TreeExpr* argument : arguments_) positional.push_back(argument->Eval(env_));
  }
  std::size_t FillSome(std::span<Value> out) override {
    if (N > out.size()) return out.size() + 1;
    for (std::size_t i = 0; i < N; ++i) {
      out[i] = values_ ? std::move((*values_)[i]) : arguments_[i]->Eval(env_);
    }
    return N;
  }
  Scope& Over() override {
    if (!visible_) return *env_.In;
    if (!snapshot_) snapshot_ = FastBlocks::Materialize(env_, *visible_);
    return *snapshot_;
  }

 private:
  const std::array<const TreeExpr*, N>& arguments_;
  Env& env_;
  const SlotNames* visible_;
  std::array<Value, N>* values_;
  ScopeRef snapshot_;
};

// target->name(a, b, ...) with up to four positional arguments. A list's,
// a map's or a text's method that the interpreter already found for this
// site and kind (its per-site cache) is called directly (through the binder
// when it declares parameters) while nothing could
// answer before it (an extension, a native list type, a timing recorder);
// the first call of a site, and any other, is the interpreter's.
template <std::size_t N>
class MethodCall final : public TreeExpr {
 public:
  MethodCall(const FastBlocks& blocks, const ExprPlan& node, const TreeExpr* target,
             std::array<const TreeExpr*, N> arguments, Lex& level)
      : blocks_(blocks),
        node_(node),
        target_(target),
        arguments_(arguments),
        visible_(level.VisibleFor(node)) {
    // A built-in's error, and a record method's tree's completion, end through Finish.
    finishes_ = true;
    calls_ = true;
    if (node.AssignsBack) back_ = level.Candidates(node.A->Name);
    entry_.Plan(node, &level);
  }

  const Expr* First() const override { return target_; }
  Value Eval(Env& env) const override {
    Count();
    Value target = target_->Eval(env);
    const Value* stored_back = StoredBack(env);
    try {
      return Called(env, target, stored_back, nullptr);
    } catch (...) {
      Placement::AtNode(node_, &blocks_.From());
    }
  }
  // As Eval, but the method's error (a built-in's, or a record method's tree's completion) ends
  // as a completion, placed here, rather than thrown through the statement.
  Completion Finish(Env& env, Value& out) const override {
    Count();
    Value target = target_->Eval(env);
    const Value* stored_back = StoredBack(env);
    try {
      bool raised = false;
      Value result = Called(env, target, stored_back, &raised);
      if (raised) [[unlikely]]
        return Completion::Error;
      out = std::move(result);
      return Completion::Normal;
    } catch (WendrilException& error) {
      return TreeCompile::RaiseAt(error, blocks_.From(), node_.Offset);
    } catch (...) {
      Placement::AtNode(node_, &blocks_.From());
    }
  }

 private:
  // The slot the receiver came from, which the store after this call writes: the innermost
  // one that is set, as reads and stores both pick it.
  [[gnu::always_inline]] const Value* StoredBack(Env& env) const {
    for (std::int32_t slot : back_) {
      if (!env.Slots[slot].IsUnset()) return &env.Slots[slot];
    }
    return nullptr;
  }
  // The call, once the receiver is known (`target`, which a record's own method takes over).
  // `raised`: where a record method's tree ending in an error completion leaves it waiting
  // (true), for Finish; null to throw it on. In line in both, as it was in Eval alone.
  [[gnu::always_inline]] Value Called(Env& env, Value& target, const Value* stored_back,
                                      bool* raised) const {
    Interpreter& owner = blocks_.Owner();
    if (node_.NamedValues) return ByName(env, target, stored_back, raised);
    // A method a record's type declares answers first, as the interpreter's search finds it,
    // unless an extend block could come before it. A private one is guarded first, before its
    // arguments, as the interpreter's call guards it.
    Record* record = nullptr;
    if (ScriptTypes::DirectMethod* known = Known(target, record)) {
      if (known_.Guarded) [[unlikely]] {
        owner.GuardPrivateHeld(target, node_.Text, true, *env.In, node_, blocks_.Context());
      }
      return Declared(env, std::move(target), *record, *known->Method, stored_back, known, raised);
    }
    if (const Syntax::MarkupElement* element =
            owner.OwnRecordMethod(target, node_, &blocks_.From(), record)) {
      if (record->Type().HasPrivate()) {
        owner.GuardPrivateHeld(target, node_.Text, true, *env.In, node_, blocks_.Context());
      }
      return Declared(env, std::move(target), *record, *element, stored_back, nullptr, raised);
    }
    const MethodDefinition* method = owner.CachedMethod(target, node_, &blocks_.From());
    if (!method || (method->Parsed && node_.BareArguments)) {
      // Arguments read as written, or the interpreter's search: it evaluates them.
      TreeArguments<N> given(arguments_, env, &visible_);
      return method ? owner.CallResolved(*method, target, node_, *env.In, blocks_.Context(), &given,
                                         stored_back)
                    : owner.InvokeMethod(target, node_, *env.In, blocks_.Context(), &given,
                                         stored_back);
    }
    // The interpreter evaluates them here too: after finding the method.
    std::array<Value, N> values;
    for (std::size_t i = 0; i < N; ++i) values[i] = arguments_[i]->Eval(env);
    TreeArguments<N> held(arguments_, env, &visible_, &values);
    // An entry the result goes back into is found once the values are made.
    if (node_.AssignsBackEntry) stored_back = blocks_.EntryBack(env, entry_, node_);
    return owner.CallCached(*method, target, node_, std::span<const Value>(values.data(), N), held,
                            *env.In, blocks_.Context(), stored_back);
  }

  // The frame of a direct call, on the stack: as many values as the caller made. A call that
  // takes its parameters' defaults or values by name fills every parameter and `this`, which an
  // entry with a compiled body keeps within ScriptTypes::kDirectFrame.
  static_assert(ScriptTypes::kDirectFrame <= SlotFrame::kInline);
  struct Frame {
    alignas(Value) unsigned char Storage[SlotFrame::kInline * sizeof(Value)];
    std::int32_t Made = 0;
    Value* Cells() { return reinterpret_cast<Value*>(Storage); }
    Frame() = default;
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    ~Frame() {
      for (std::int32_t i = 0; i < Made; ++i) Cells()[i].~Value();
    }
  };

  // The record's own method: its arguments evaluated in order into the frame its body takes
  // (the arguments, `this`, then the body's own slots), then its tree entered straight when its
  // body was compiled for the type's fields and proved hot; else the call without a receiver
  // scope, else the type's general call of it, else the rest of the interpreter's search (with
  // the values already made).
  // `known`: the entry this site met the record's type with last. The receiver moves into the
  // frame, which holds it for the rest of the call.
  Value Declared(Env& env, Value&& receiver, Record& record, const Syntax::MarkupElement& element,
                 const Value* stored_back, ScriptTypes::DirectMethod* known, bool* raised) const {
    Frame frame;
    Value* cells = frame.Cells();
    for (std::size_t i = 0; i < N; ++i) {
      new (&cells[i]) Value(arguments_[i]->Eval(env));
      ++frame.Made;
    }
    new (&cells[N]) Value(std::move(receiver));
    ++frame.Made;
    Interpreter& owner = blocks_.Owner();
    ScriptTypes& types = owner.Types();
    const std::span<const Value> arguments(cells, N);
    ScriptTypes::DirectMethod* direct = nullptr;
    if (known) {
      if (types.Takes(*known, record, arguments)) direct = known;
    } else if ((direct = types.Ready(record, node_.Text, element, arguments))) {
      Remember(record, *direct);
    }
    if (!direct) return Declined(env, record, element, stored_back, known, frame, raised);
    Value result;
    if (Entry(env, *direct, frame, N, 0, raised, result)) return result;
    return General(env, record, element, stored_back, cells, N, result);
  }

  // Runs the entry `direct` over `frame` (a value for each parameter, then `this` at `self`;
  // `defaulted` of them the defaults of parameters the call left out, whose steps are counted
  // as binding them counts them) into `result`: its tree entered straight when its body was
  // compiled for the type's fields and proved hot, else its compiled body. False, nothing run,
  // when the call is to take the general way (a debugger, trace or timing watches calls).
  [[gnu::always_inline]] bool Entry(Env& env, ScriptTypes::DirectMethod& direct, Frame& frame,
                                    std::size_t self, std::size_t defaulted, bool* raised,
                                    Value& result) const {
    Value* cells = frame.Cells();
    ScriptTypes& types = blocks_.Owner().Types();
    if (const TreeMethod* method = Entered(direct, env, frame)) {
      if (defaulted) types.CountDefaults(direct, defaulted);
      const ScriptTypes::DirectRun run(direct, cells[self]);
      std::int32_t& depth = *env.Depth;
      ++depth;
      struct Leave {
        std::int32_t& d;
        ~Leave() { --d; }
      } leave{depth};
      Env callee{&run.Stand(), cells, &result, nullptr, &depth};
      method->Receiver().Enter(callee);
      // A body of one expression: its value straight into the result, as its return takes it.
      const TreeExpr* returned = method->Returned();
      const Completion flow =
          returned ? (returned->Finish(callee, result) == Completion::Error ? Completion::Error
                                                                            : Completion::Return)
                   : RunTree(method->Statements(), callee);
      if (flow == Completion::Error) [[unlikely]] {
        if (!raised) TreeCompile::RaiseOn();
        // One way out, so that the run's end stays in line.
        *raised = true;
      } else if (flow == Completion::Break || flow == Completion::Continue) [[unlikely]] {
        OutsideLoop(flow, *direct.From);
      }
      return true;
    }
    return types.RunDirect(direct, std::span<const Value>(cells, self + 1), result, defaulted);
  }

  // Found while no thread runs: the site remembers the entry for the next call, and whether the
  // method is private (a type's methods never change once declared).
  void Remember(const Record& record, ScriptTypes::DirectMethod& direct) const {
    const RecordType& type = record.Type();
    known_ = {&type, &direct, blocks_.Owner().Types().DirectGeneration(),
              type.HasPrivate() && type.PrivateOwner(node_.Text, true) != nullptr};
  }

  // Declared for a call the direct call didn't take as it came: when it leaves parameters to
  // their defaults, the entry (`known`, else the one found now, which the site remembers) runs
  // with them (ScriptTypes::Leave); else the general calls over the values given.
  [[gnu::noinline]] Value Declined(Env& env, Record& record, const Syntax::MarkupElement& element,
                                   const Value* stored_back, ScriptTypes::DirectMethod* known,
                                   Frame& frame, bool* raised) const {
    Value result;
    std::size_t self = N;
    if (!known || (known->Least <= N && N < known->Parameters)) {
      ScriptTypes::DirectMethod* entry = known;
      const bool left = blocks_.Owner().Types().Leave(entry, record, node_.Text, element,
                                                      frame.Cells(), N, frame.Made, self);
      if (!known && entry) Remember(record, *entry);
      if (left && Entry(env, *entry, frame, self, self - N, raised, result)) return result;
    }
    return General(env, record, element, stored_back, frame.Cells(), self, result);
  }

  // The type's general call of the method with the values given (`cells`, `this` at `self`),
  // else the rest of the interpreter's search; into `result`, which is then the caller's own.
  [[gnu::noinline]] Value General(Env& env, Record& record, const Syntax::MarkupElement& element,
                                  const Value* stored_back, Value* cells, std::size_t self,
                                  Value& result) const {
    Interpreter& owner = blocks_.Owner();
    if (owner.Types().TryCallRecordMethod(record, node_.Text, std::span<const Value>(cells, N),
                                          nullptr, result, &element)) {
      return result;
    }
    std::array<Value, N> values;
    for (std::size_t i = 0; i < N; ++i) values[i] = std::move(cells[i]);
    TreeArguments<N> held(arguments_, env, &visible_, &values);
    result = owner.InvokeMethod(cells[self], node_, *env.In, blocks_.Context(), &held, stored_back);
    return result;
  }

  // Values given by name: a record's own method with a compiled body takes them in the
  // parameters they name (ScriptTypes::PlacesNamed), and a built-in the site found where its
  // places say; any other method is the interpreter's search, which evaluates them over the
  // caller's variables.
  [[gnu::noinline]] Value ByName(Env& env, Value& target, const Value* stored_back,
                                 bool* raised) const {
    Interpreter& owner = blocks_.Owner();
    Record* record = nullptr;
    if (ScriptTypes::DirectMethod* known = placeable_ ? Known(target, record) : nullptr) {
      if (known_.Guarded) [[unlikely]] {
        owner.GuardPrivateHeld(target, node_.Text, true, *env.In, node_, blocks_.Context());
      }
      return Named(env, std::move(target), *record, *known, stored_back, raised);
    }
    if (const Syntax::MarkupElement* element =
            placeable_ ? owner.OwnRecordMethod(target, node_, &blocks_.From(), record) : nullptr) {
      // Placed once, for the entry the site then remembers.
      if (ScriptTypes::DirectMethod* direct = owner.Types().PlacedNamed(
              *record, node_.Text, *element, node_.Arguments, places_, left_)) {
        Remember(*record, *direct);
        if (known_.Guarded) {
          owner.GuardPrivateHeld(target, node_.Text, true, *env.In, node_, blocks_.Context());
        }
        return Named(env, std::move(target), *record, *direct, stored_back, raised);
      }
    }
    const MethodDefinition* method = owner.CachedMethod(target, node_, &blocks_.From());
    if (method && method->Parsed) {
      std::array<Value, N> values;
      for (std::size_t i = 0; i < N; ++i) values[i] = arguments_[i]->Eval(env);
      TreeArguments<N> held(arguments_, env, &visible_, &values);
      return owner.CallCachedNamed(*method, target, node_, std::span<Value>(values.data(), N), held,
                                   *env.In, blocks_.Context(), stored_back);
    }
    TreeArguments<N> given(arguments_, env, &visible_);
    return owner.InvokeMethod(target, node_, given.Over(), blocks_.Context(), nullptr, stored_back);
  }

  // A record's own method given values by name, at the places the site found for `direct`: each
  // value evaluated in written order into its parameter's slot, the defaults of those left out
  // put in theirs, then run as a call of a value per parameter; values the entry doesn't take
  // as they are go to the type's general call by name.
  [[gnu::noinline]] Value Named(Env& env, Value&& receiver, Record& record,
                                ScriptTypes::DirectMethod& direct, const Value* stored_back,
                                bool* raised) const {
    const std::size_t self = direct.Parameters;
    Frame frame;
    Value* cells = frame.Cells();
    for (std::size_t i = 0; i < self; ++i) {
      new (&cells[i]) Value();
      ++frame.Made;
    }
    for (std::size_t i = 0; i < N; ++i) cells[places_[i]] = arguments_[i]->Eval(env);
    new (&cells[self]) Value(std::move(receiver));
    ++frame.Made;
    const std::size_t defaulted = ScriptTypes::PutDefaults(direct, left_, cells);
    Interpreter& owner = blocks_.Owner();
    ScriptTypes& types = owner.Types();
    Value result;
    if (types.Takes(direct, record, std::span<const Value>(cells, self)) &&
        Entry(env, direct, frame, self, defaulted, raised, result)) {
      return result;
    }
    std::vector<Value> positional;
    std::vector<std::pair<std::u16string, Value>> named;
    for (std::size_t i = 0; i < N; ++i) {
      Value& value = cells[places_[i]];
      if (node_.Arguments[i].Name) {
        named.emplace_back(*node_.Arguments[i].Name, std::move(value));
      } else {
        positional.push_back(std::move(value));
      }
    }
    if (types.TryCallRecordMethod(record, node_.Text, positional, &named, result, direct.Method)) {
      return result;
    }
    // As the interpreter's search goes on after a method it couldn't bind.
    TreeArguments<N> given(arguments_, env, &visible_);
    return owner.InvokeMethod(cells[self], node_, given.Over(), blocks_.Context(), nullptr,
                              stored_back);
  }

  // The entry this site's direct call ran last (KnownMethod::At); else null.
  ScriptTypes::DirectMethod* Known(const Value& target, Record*& record) const {
    return known_.At(blocks_, target, record);
  }

  // The tree the direct call enters, its frame's own slots made unset; null when the call takes
  // the interpreter's way (no tree yet, a frame past the stack's, a watched call, a call that
  // would pass the depth limit or the stack reserve, which that way reports).
  const TreeMethod* Entered(const ScriptTypes::DirectMethod& direct, Env& env, Frame& frame) const {
    const TreeMethod* method = nullptr;
    if (direct.Block == entered_block_.load(std::memory_order_relaxed)) {
      method = entered_.load(std::memory_order_relaxed);
    } else {
      bool settled = false;
      method = FastBlocks::MethodTree(direct.Block, settled);
      // What can't change for the tree or the interpreter is asked once: a tree this frame
      // can't hold, or a debugger, keeps the call the interpreter's.
      if (method &&
          (method->Slots() > SlotFrame::kInline ||
           method->Receiver().Slot != static_cast<std::int32_t>(direct.Parameters) || debugger_)) {
        method = nullptr;
      }
      if (settled) {
        entered_block_.store(direct.Block, std::memory_order_relaxed);
        entered_.store(method, std::memory_order_relaxed);
      }
    }
    if (!method || DependencyTrace::Ever() || TimingRecorder::Current()) [[unlikely]] {
      return nullptr;
    }
    if (!env.Depth) [[unlikely]]
      env.Depth = &blocks_.Owner().Depth();
    if (*env.Depth >= max_depth_ || StackThread::StackLeft() < TreeCompile::kStackReserve)
        [[unlikely]] {
      return nullptr;
    }
    for (std::int32_t i = frame.Made; i < method->Slots(); ++i) {
      new (&frame.Cells()[i]) Value(Value::Unset());
      ++frame.Made;
    }
    return method;
  }

  [[noreturn]] [[gnu::noinline]] void OutsideLoop(Completion flow, Module& from) const {
    RunState& state = RunState::Current();
    throw blocks_.Owner().OutsideLoop(flow, state.SignalAt,
                                      state.SignalModule ? *state.SignalModule : from);
  }

  const FastBlocks& blocks_;
  const ExprPlan& node_;
  const TreeExpr* target_;
  std::array<const TreeExpr*, N> arguments_;
  SlotNames visible_;
  std::vector<std::int32_t> back_;
  FastBlocks::EntrySlots entry_;
  // The interpreter's, fixed for its life.
  const bool debugger_ = blocks_.Owner().Options().Debugger != nullptr;
  const std::int32_t max_depth_ = blocks_.Owner().Options().MaxDepth;
  // The compiled block this site's direct call last met, and the tree it enters (null: none).
  mutable std::atomic<const CompiledBlock*> entered_block_{nullptr};
  mutable std::atomic<const TreeMethod*> entered_{nullptr};
  // Written only while no thread runs.
  mutable KnownMethod known_;
  // A site giving values by name that a record's own method may take in place: the parameter
  // each value goes to and those left out (ScriptTypes::PlacesNamed) for the entry in `known_`.
  const bool placeable_ = node_.NamedValues && NamedCall::FitsValues(node_);
  mutable std::uint8_t places_[N] = {};
  mutable std::uint32_t left_ = 0;
};

template <std::size_t N>
const TreeExpr* MakeCall(Tree& tree, const ExprPlan& node, const TreeExpr* target, Lex& level) {
  std::array<const TreeExpr*, N> arguments{};
  for (std::size_t i = 0; i < N; ++i) {
    arguments[i] = TreeCompile::Expression(tree, *node.Arguments[i].Value, level);
  }
  return tree.Blocks().Make<MethodCall<N>>(tree.Blocks(), node, target, arguments, level);
}

}  // namespace

namespace TreeCompile {

const TreeExpr* Member(Tree& tree, const ExprPlan& node, Lex& level) {
  if (!node.A || node.DotMember) return nullptr;
  FastBlocks& blocks = tree.Blocks();
  switch (node.Op) {
    case ExprOp::Member:
      return blocks.Make<MemberRead>(blocks, node, Expression(tree, *node.A, level));
    case ExprOp::Index:
      if (!node.B) return nullptr;
      return blocks.Make<IndexRead>(blocks, node, Expression(tree, *node.A, level),
                                    Expression(tree, *node.B, level));
    case ExprOp::MethodCall: {
      for (const ArgumentPlan& argument : node.Arguments) {
        if ((argument.Name && !node.NamedValues) || argument.IsFlag || !argument.Value) {
          return nullptr;
        }
      }
      const TreeExpr* target = Expression(tree, *node.A, level);
      switch (node.Arguments.size()) {
        case 0:
          return MakeCall<0>(tree, node, target, level);
        case 1:
          return MakeCall<1>(tree, node, target, level);
        case 2:
          return MakeCall<2>(tree, node, target, level);
        case 3:
          return MakeCall<3>(tree, node, target, level);
        case 4:
          return MakeCall<4>(tree, node, target, level);
        default:
          return nullptr;
      }
    }
    default:
      return nullptr;
  }
}

}  // namespace TreeCompile

}  // namespace Wendril::Core
