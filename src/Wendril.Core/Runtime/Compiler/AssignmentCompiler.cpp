// Assignments: let and set with a name, and the statements written as the
// content of do, let and set. Region variables are written in their slots;
// every other target goes to the named scopes through the interpreter's own
// assignment, so constants, declared types and undefined names fail exactly
// as when interpreted.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <typeinfo>

#include "Wendril.Core/Runtime/Compiler/FastBlocks.h"
#include "Wendril.Core/Runtime/Interpreter/PlainNumbers.h"
#include "Wendril.Core/Runtime/Interpreter/RunState.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/RecordPlan.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {
namespace {

bool Threaded(const Interpreter& interpreter) {
  return interpreter.ThreadedFlag()->load(std::memory_order_relaxed);
}

// Stores into the nearest scope that holds a plain variable, else through
// the interpreter's assignment.
void AssignOuter(const FastBlocks& blocks, const ExprPlan& target, Scope& scope, Value value) {
  if (!Threaded(blocks.Owner())) {
    if (Value* slot = scope.PlainSlotHinted(target.Name, target.SlotHint)) {
      *slot = std::move(value);
      return;
    }
  }
  blocks.Owner().AssignValue(target, std::move(value), scope, blocks.Context(), false);
}

// `cell`: the variable's place `current` (a copy) was read from and the result goes to, for
// an update that may grow the value there (ExprPlan::AssignsBack).
Value Combined(const FastBlocks& blocks, const ExprPlan& assign, const Value& current,
               const Value& value, const Value* cell = nullptr) {
  if (double sum; assign.Binary == BinOp::Add && current.IsNumber() && value.IsNumber() &&
                  PlainNumbers::Arithmetic<BinOp::Add>(current.AsNumber(), value.AsNumber(), sum)) {
    return Value::Number(sum);
  }
  if (cell && assign.AssignsBack) {
    return blocks.Owner().CombineBack(assign, current, value, cell, blocks.Context());
  }
  return blocks.Owner().Combine(assign, current, value, blocks.Context());
}

// A field store the record refused in place (a watched or shared record, a value to convert
// or check): the record's own store, its error placed as the interpreter's assignment places
// it, at the variable. Out of line, so that the store in place stays small.
[[gnu::noinline]] void SetFieldAt(Interpreter& interpreter, Module& module, Record& record,
                                  std::size_t at, const ExprPlan& node, const Value& value) {
  try {
    record.SetFieldAt(&interpreter.Types(), at, value);
  } catch (WendrilException& error) {
    Interpreter::Located(error, module, node.Offset);
    throw;
  }
}

// FastBlocks::StoreField, inline in the store of a method's body.
[[gnu::always_inline]] inline void PutField(Interpreter& interpreter, Module& module,
                                            const Env& env, std::int32_t self, std::int32_t place,
                                            const ExprPlan& node, Value&& value) {
  auto& record = *static_cast<Record*>(env.Slots[self].Object());
  const auto at = static_cast<std::size_t>(place);
  if (!Threaded(interpreter) && !record.Watchers()) {
    const RecordType& type = record.Type();
    if (type.CurrentPlan().PutAt(record, type, at, value)) return;
  }
  SetFieldAt(interpreter, module, record, at, node, value);
}

}  // namespace

void FastBlocks::StoreField(const Env& env, std::int32_t self, std::int32_t place,
                            const ExprPlan& node, Value&& value) const {
  PutField(interpreter_, module_, env, self, place, node, std::move(value));
}

namespace {

// $name = value: into the innermost slot that holds the name; a name the
// statement declares goes to its own slot; else to the scopes.
class StoreExpr final : public ValueStore {
 public:
  StoreExpr(const FastBlocks& blocks, const ExprPlan& assign, const Expr* value, Lex* level,
            bool declaring)
      : blocks_(blocks),
        assign_(assign),
        value_(value),
        declaring_(declaring),
        code_(blocks.From().IsCode),
        region_(level != nullptr) {
    stored_ = value;
    if (!level) return;
    candidates_ = level->Candidates(assign.A->Name);
    own_ = level->Own(assign.A->Name);
    visible_ = level->Visible();
    field_ = level->Owner().FieldAt(assign.A->Name, *level);
    self_ = level->Owner().ThisSlot;
    // A name of a script's top level lives in the top scope: stored there
    // as a scope block would, declared by its first store in the code form.
    if (candidates_.empty() && level->Scoped()) region_ = false;
    if (region_ && !declaring_ && code_) fresh_ = own_;
    finishes_ = value->Finishes();
  }
  Value Eval(Env& env) const override {
    // A receiver's field, the usual store of a method's body, takes the value straight.
    if (field_ >= 0) {
      PutField(blocks_.Owner(), blocks_.From(), env, self_, field_, *assign_.A, value_->Eval(env));
      return Value();
    }
    Store(env, value_->Eval(env));
    return Value();
  }
  // A value that ends in an error completion stores nothing.
  Completion Finish(Env& env, Value&) const override {
    Value value;
    if (value_->Finish(env, value) == Completion::Error) [[unlikely]]
      return Completion::Error;
    if (field_ >= 0) {
      PutField(blocks_.Owner(), blocks_.From(), env, self_, field_, *assign_.A, std::move(value));
    } else {
      Store(env, std::move(value));
    }
    return Completion::Normal;
  }
  void Store(Env& env, Value value) const override {
    const ExprPlan& target = *assign_.A;
    Interpreter& interpreter = blocks_.Owner();
    if (field_ >= 0) {
      blocks_.StoreField(env, self_, field_, target, std::move(value));
      return;
    }
    if (!region_) {
      Value existing;
      const bool visible = env.In->TryGet(target.Name, existing);
      const bool declares = declaring_ || (code_ && !visible);
      interpreter.AssignValue(target, std::move(value), *env.In, blocks_.Context(), declares);
      return;
    }
    if (declaring_ && own_ >= 0) {
      env.Slots[own_] = std::move(value);
      return;
    }
    for (std::int32_t slot : candidates_) {
      if (!env.Slots[slot].IsUnset()) {
        env.Slots[slot] = std::move(value);
        return;
      }
    }
    // An outer variable the scopes hold plainly takes the value in place; one found once
    // serves both that and the general store.
    bool outer;
    if (!Threaded(interpreter)) {
      bool plain = false;
      Value* slot = env.In.SlotHinted(target.Name, target.SlotHint, plain);
      if (slot && plain) {
        *slot = std::move(value);
        return;
      }
      // Not plain (typed, constant, a method's field): the interpreter's store decides.
      if (slot) {
        interpreter.AssignValue(target, std::move(value), *env.In, blocks_.Context(), false);
        return;
      }
      outer = false;
    } else {
      Value existing;
      outer = env.In->TryGet(target.Name, existing);
    }
    if (outer) {
      AssignOuter(blocks_, target, *env.In, std::move(value));
      return;
    }
    // In the code form the first assignment to a new name declares it.
    if ((declaring_ || code_) && own_ >= 0) {
      env.Slots[own_] = std::move(value);
      return;
    }
    ScopeRef scope = FastBlocks::Materialize(env, visible_);
    interpreter.AssignValue(target, std::move(value), *scope, blocks_.Context(), false);
  }

 private:
  const FastBlocks& blocks_;
  const ExprPlan& assign_;
  const Expr* value_;
  bool declaring_;
  bool code_;
  bool region_;
  std::vector<std::int32_t> candidates_;
  std::int32_t own_ = -1;
  SlotNames visible_;
  // The receiver's field the name stands for, and the slot of `this`; -1 for other stores.
  std::int32_t field_ = -1;
  std::int32_t self_ = -1;
};

// $name += value and the other compound operators.
class UpdateExpr final : public ValueStore {
 public:
  UpdateExpr(const FastBlocks& blocks, const ExprPlan& assign, const Expr* value, Lex* level)
      : blocks_(blocks), assign_(assign), value_(value) {
    stored_ = value;
    updates_ = true;
    finishes_ = value->Finishes();
    if (!level) return;
    candidates_ = level->Candidates(assign.A->Name);
    field_ = level->Owner().FieldAt(assign.A->Name, *level);
    self_ = level->Owner().ThisSlot;
  }
  const Expr* First() const override { return value_; }
  // The common counter, a number added to a plain scope variable, in a frame of its own.
  Value Eval(Env& env) const override {
    Count();
    Value value;
    try {
      value = value_->Eval(env);
    } catch (...) {
      Placement::AtNode(assign_, &blocks_.From());
    }
    Store(env, std::move(value));
    return Value();
  }
  Completion Finish(Env& env, Value&) const override {
    Count();
    Value value;
    try {
      if (value_->Finish(env, value) == Completion::Error) [[unlikely]]
        return Completion::Error;
    } catch (...) {
      Placement::AtNode(assign_, &blocks_.From());
    }
    Store(env, std::move(value));
    return Completion::Normal;
  }
  void Store(Env& env, Value value) const override {
    if (field_ < 0 && assign_.Binary == BinOp::Add && value.IsNumber() && !InSlot(env) &&
        !Threaded(blocks_.Owner())) {
      const ExprPlan& target = *assign_.A;
      if (Value* slot = env.In->PlainSlotHinted(target.Name, target.SlotHint);
          slot && slot->IsNumber()) {
        if (double sum;
            PlainNumbers::Arithmetic<BinOp::Add>(slot->AsNumber(), value.AsNumber(), sum)) {
          *slot = Value::Number(sum);
          return;
        }
      }
    }
    Updated(env, std::move(value));
  }

 private:
  bool InSlot(const Env& env) const {
    for (std::int32_t slot : candidates_) {
      if (!env.Slots[slot].IsUnset()) return true;
    }
    return false;
  }

  // Every other update, given the value.
  [[gnu::noinline]] Value Updated(Env& env, Value value) const {
    const ExprPlan& target = *assign_.A;
    try {
      if (field_ >= 0) {
        const Value current = blocks_.ReadField(env, self_, field_, target);
        blocks_.StoreField(env, self_, field_, target, Combined(blocks_, assign_, current, value));
        return Value();
      }
      for (std::int32_t slot : candidates_) {
        Value& cell = env.Slots[slot];
        if (!cell.IsUnset()) {
          const Value current = cell;
          cell = Combined(blocks_, assign_, current, value, &cell);
          return Value();
        }
      }
      // The common counter changes its variable in place.
      if (assign_.Binary == BinOp::Add && value.IsNumber() && !Threaded(blocks_.Owner())) {
        if (Value* slot = env.In->PlainSlotHinted(target.Name, target.SlotHint);
            slot && slot->IsNumber()) {
          if (double sum;
              PlainNumbers::Arithmetic<BinOp::Add>(slot->AsNumber(), value.AsNumber(), sum)) {
            *slot = Value::Number(sum);
            return Value();
          }
        }
      }
      Value current;
      if (!env.In->TryGet(target.Name, current)) {
        throw blocks_.Owner().Fail(
            target, blocks_.Context(),
            u"$" + target.Text + u" is not defined, so '" + assign_.Text + u"' can't update it.",
            u"Name");
      }
      AssignOuter(blocks_, target, *env.In,
                  Combined(blocks_, assign_, current, value, blocks_.BackCell(env, {}, target)));
      return Value();
    } catch (...) {
      Placement::AtNode(assign_, &blocks_.From());
    }
  }

  const FastBlocks& blocks_;
  const ExprPlan& assign_;
  const Expr* value_;
  std::vector<std::int32_t> candidates_;
  // As StoreExpr's.
  std::int32_t field_ = -1;
  std::int32_t self_ = -1;
};

// A member or an item as the target: the object is evaluated, then the
// interpreter stores into it. A number field of a plain map its variable holds is updated in
// place (`$m.x += v`, and `$m.x = $m.x op v` given `right`, the value's right operand compiled
// alone): the item found once, the one number rule, the steps the general path counts. So is an
// item of a plain list, and a text, list or map that the item alone holds grows in place by
// `+=` (Interpreter::GrowItem).
class ThroughExpr final : public Expr {
 public:
  ThroughExpr(FastBlocks& blocks, const ExprPlan& assign, const Expr* value, Lex* level,
              const Expr* right)
      : blocks_(blocks), assign_(assign), value_(value) {
    const ExprPlan& target = *assign.A;
    root_ = &target;
    while (root_->Op == ExprOp::Member || root_->Op == ExprOp::Index) root_ = root_->A;
    if (root_->Op != ExprOp::Variable) root_ = nullptr;
    if (root_ && level) root_slots_ = level->Candidates(root_->Name);
    // The current value is read as the interpreter reads it: the target's operands are
    // evaluated, the target itself counts no step of its own.
    if (!assign.PlainAssign) {
      const std::int32_t place = blocks.Place();
      current_ = blocks.Compile(target, level);
      auto& steps = const_cast<Expr*>(current_)->Steps;
      steps.Places.erase(steps.Places.begin());
      steps.N = static_cast<std::int32_t>(steps.Places.size());
      for (std::int32_t& at : steps.Places) {
        if (at == target.Offset) at = place;
      }
    }
    object_ = blocks.Compile(*target.A, level);
    if (target.Op == ExprOp::Index) index_ = blocks.Compile(*target.B, level);
    field_ = assign.PlainAssign && target.Op == ExprOp::Member && !target.NullSafe &&
             target.A == root_ && target.NameText.IsText();
    // The value's own step, its member read's and its variable's are the store's leading ones
    // (FastBlocks::Counted), so a shortcut past the value counts them all the same.
    if (field_ && right && value->Steps.N == 3) right_ = right;
    update_ = !assign.PlainAssign && !IsComparison(assign.Binary) && target.A == root_ &&
              ((target.Op == ExprOp::Member && !target.NullSafe && target.NameText.IsText()) ||
               (target.Op == ExprOp::Index && KeyRead(*target.B, level)));
  }
  const Expr* First() const override { return value_; }
  // The in-place stores first, in a frame of their own; everything else out of line.
  Value Eval(Env& env) const override {
    Count();
    if (right_) {
      if (Value* item = HeldNumber(env)) {
        Value value;
        if (Updated(env, *item, value)) return Value();
        return Stored(env, std::move(value));
      }
    }
    if (field_) {
      try {
        Value value = value_->Eval(env);
        if (Value* held = Held(env)) {
          object_->Count();
          if (held->Kind() == ValueKind::Map) {
            held->As<MapObject>()->Set(assign_.A->NameText, std::move(value));
            return Value();
          }
          // A record: held by the store, whatever converting the value runs.
          const Value record = *held;
          blocks_.Owner().StoreThrough(*assign_.A, record, nullptr, std::move(value), *env.In,
                                       blocks_.Context());
          return Value();
        }
        return Stored(env, std::move(value));
      } catch (...) {
        Placement::AtNode(assign_, &blocks_.From());
      }
    }
    return Evaluated(env);
  }

 private:
  // The value, then an in-place update of the item, then the store.
  [[gnu::noinline]] Value Evaluated(Env& env) const {
    try {
      Value value = value_->Eval(env);
      if (update_) {
        if (Value* item = HeldItem(env)) {
          double r;
          if (value.IsNumber() && item->IsNumber() &&
              PlainNumbers::Arithmetic(assign_.Binary, item->AsNumber(), value.AsNumber(), r)) {
            CountRereads();
            *item = Value::Number(r);
            return Value();
          }
          if (blocks_.Owner().GrowItem(assign_, *item, value, *Root(env),
                                       [&] { CountRereads(); })) {
            return Value();
          }
        }
      }
      return Stored(env, std::move(value));
    } catch (...) {
      Placement::AtNode(assign_, &blocks_.From());
    }
  }

  // The store of `value`, combined first with the current value for a compound operator.
  [[gnu::noinline]] Value Stored(Env& env, Value value) const {
    const ExprPlan& target = *assign_.A;
    Interpreter& interpreter = blocks_.Owner();
    try {
      if (current_) value = Combined(blocks_, assign_, current_->Eval(env), value);
      // `$m.name = value` on a plain map its variable holds: the field is set through the
      // variable's own slot, the read of the variable counted as it would be evaluated.
      if (field_) {
        if (Value* held = HeldMap(env)) {
          object_->Count();
          held->As<MapObject>()->Set(target.NameText, std::move(value));
          return Value();
        }
      }
      if (root_ && !InSlot(env) && env.In->IsConstHinted(root_->Name, root_->SlotHint)) {
        throw interpreter.Fail(target, blocks_.Context(),
                               u"$" + root_->Text + u" is const, so it can't be changed.",
                               u"Const");
      }
      Value object = object_->Eval(env);
      if (index_) {
        Value index = index_->Eval(env);
        interpreter.StoreThrough(target, object, &index, std::move(value), *env.In,
                                 blocks_.Context());
      } else {
        interpreter.StoreThrough(target, object, nullptr, std::move(value), *env.In,
                                 blocks_.Context());
      }
      return Value();
    } catch (...) {
      Placement::AtNode(assign_, &blocks_.From());
    }
  }

  bool InSlot(const Env& env) const {
    for (std::int32_t slot : root_slots_) {
      if (!env.Slots[slot].IsUnset()) return true;
    }
    return false;
  }

  // The store's variable: its slot or its plain scope variable (not a constant, not typed),
  // while no thread was spawned; else null, for the general store.
  Value* Root(Env& env) const {
    for (std::int32_t slot : root_slots_) {
      Value& cell = env.Slots[slot];
      if (!cell.IsUnset()) return &cell;
    }
    if (blocks_.Owner().ThreadedFlag()->load(std::memory_order_relaxed)) return nullptr;
    bool plain = false;
    Value* held = env.In.SlotHinted(root_->Name, root_->SlotHint, plain);
    return plain ? held : nullptr;
  }
  // The plain map or record Root holds.
  Value* Held(Env& env) const {
    Value* held = Root(env);
    return held && IsMapOrRecord(*held) ? held : nullptr;
  }
  // Held's plain map alone.
  Value* HeldMap(Env& env) const {
    Value* held = Held(env);
    return held && held->Kind() == ValueKind::Map ? held : nullptr;
  }

  // The number item the target names in a plain map (no record, no native map) its variable
  // holds, unshared; else null.
  Value* HeldNumber(Env& env) const {
    Value* held = HeldMap(env);
    if (!held || typeid(*held->Object()) != typeid(MapObject)) return nullptr;
    const Value* key = index_ ? Key(env) : &assign_.A->NameText;
    if (!key || !key->IsText()) return nullptr;
    Value* item = held->As<MapObject>()->FindItem(*key);
    return item && item->IsNumber() ? item : nullptr;
  }
  // The item the target names in a plain map, or at an index of a plain list, that Root holds
  // (Interpreter::PlainItem); else null.
  Value* HeldItem(Env& env) const {
    const Value* held = Root(env);
    const HeapObject* object = held ? held->Object() : nullptr;
    if (!object) return nullptr;
    if (typeid(*object) == typeid(MapObject)) {
      const Value* key = index_ ? Key(env) : &assign_.A->NameText;
      return key ? blocks_.Owner().PlainItem(*held, *key) : nullptr;
    }
    if (typeid(*object) != typeid(ListObject) || !index_) return nullptr;
    const Value* key = Key(env);
    return key ? blocks_.Owner().PlainItem(*held, *key) : nullptr;
  }
  // The steps the general store counts reading the target's object and key once more, which an
  // update in place counts in its stead.
  void CountRereads() const {
    current_->Count();
    object_->Count();
    // The key is read twice, for the item and for the store, as its operand.
    if (index_) {
      index_->Count();
      index_->Count();
    }
  }
  // Whether an item's key can be read without evaluating it (and counting its step), as the
  // in-place update reads it: a constant, or a variable that is no receiver's field.
  bool KeyRead(const ExprPlan& key, Lex* level) {
    if (key.Op == ExprOp::Constant) return true;
    if (key.Op != ExprOp::Variable) return false;
    if (level) {
      if (level->Owner().FieldAt(key.Name, *level) >= 0) return false;
      key_slots_ = level->Candidates(key.Name);
    }
    return true;
  }
  // The key KeyRead allowed, as evaluating it would give it; null when it is not found so.
  const Value* Key(Env& env) const {
    const ExprPlan& key = *assign_.A->B;
    if (key.Op == ExprOp::Constant) return &key.Constant;
    for (std::int32_t slot : key_slots_) {
      const Value& cell = env.Slots[slot];
      if (!cell.IsUnset()) return &cell;
    }
    if (Threaded(blocks_.Owner())) return nullptr;
    bool plain = false;
    return env.In.SlotHinted(key.Name, key.SlotHint, plain);
  }
  // `$m.x = $m.x op right` with the item read: true when stored in place, else false with the
  // value computed for the general store (`right` reads no more than a variable or a constant,
  // so the item stays where it was found).
  bool Updated(Env& env, Value& item, Value& value) const {
    const double a = item.AsNumber();
    Value other;
    try {
      other = right_->Eval(env);
    } catch (...) {
      Placement::AtNode(assign_, &blocks_.From());
    }
    double r;
    if (other.IsNumber() && PlainNumbers::Arithmetic(assign_.B->Binary, a, other.AsNumber(), r)) {
      object_->Count();
      item = Value::Number(r);
      return true;
    }
    value = Summed(a, other);
    return false;
  }
  // The sum of the general rule, its error placed at the sum.
  [[gnu::noinline]] Value Summed(double a, const Value& other) const {
    const ExprPlan& sum = *assign_.B;
    try {
      return blocks_.Owner().Binary(sum.Binary, Value::Number(a), other, sum, blocks_.Context());
    } catch (...) {
      Placement::AtNode(sum, &blocks_.From());
    }
  }

  const FastBlocks& blocks_;
  const ExprPlan& assign_;
  const Expr* value_;
  const Expr* right_ = nullptr;
  bool update_ = false;
  const ExprPlan* root_ = nullptr;
  std::vector<std::int32_t> root_slots_;
  const Expr* current_ = nullptr;
  const Expr* object_ = nullptr;
  const Expr* index_ = nullptr;
  // The slots of an item's key read as a variable (KeyRead).
  std::vector<std::int32_t> key_slots_;
  bool field_ = false;
};

// The statements of one element, in order, as one statement.
class ContentStatement final : public Statement {
 public:
  ContentStatement(const FastBlocks& blocks, const ElementPlan& element,
                   std::vector<const Expr*> actions)
      : blocks_(blocks), element_(element), actions_(std::move(actions)) {}
  ElementResult Run(Env& env, ElementResult) const override {
    blocks_.Owner().Step();
    try {
      for (const Expr* action : actions_) {
        if (action->Finishes()) {
          Value ignored;
          if (action->Finish(env, ignored) == Completion::Error) return {0, 0, Completion::Error};
          continue;
        }
        action->Eval(env);
      }
      return {};
    } catch (WendrilException& error) {
      Placement::Raise(error, blocks_.From(), element_.Offset);
    } catch (...) {
      Placement::AtElement(blocks_.Owner(), blocks_.From(), element_.Offset);
    }
    return Placement::Raised();
  }

 private:
  const FastBlocks& blocks_;
  const ElementPlan& element_;
  std::vector<const Expr*> actions_;
};

// let or set with a name and a plain value.
class NamedStatement final : public Statement {
 public:
  NamedStatement(FastBlocks& blocks, const ElementPlan& element, Lex* level, bool is_let)
      : blocks_(blocks), element_(element), is_let_(is_let), region_(level != nullptr) {
    name_ = element.Attribute(u"name");
    value_attribute_ = element.ValueAttribute;
    if (value_attribute_) {
      value_ = blocks.Attribute(value_attribute_, level);
    } else if (element.ContentExpression) {
      value_ = blocks.Compile(*element.ContentExpression, level);
    } else {
      value_ = blocks.Constant(Value());
    }
    if (!level) return;
    own_ = level->Own(element.VariableName);
    candidates_ = level->Candidates(element.VariableName);
    visible_ = level->Visible();
  }
  ElementResult Run(Env& env, ElementResult) const override {
    blocks_.Owner().Step();
    try {
      if (Assign(env) == Completion::Error) [[unlikely]]
        return {0, 0, Completion::Error};
      return {};
    } catch (WendrilException& error) {
      Placement::Raise(error, blocks_.From(), element_.Offset);
    } catch (...) {
      Placement::AtElement(blocks_.Owner(), blocks_.From(), element_.Offset);
    }
    return Placement::Raised();
  }

 private:
  // A value that ends in an error completion stores nothing.
  Completion Assign(Env& env) const {
    Value value;
    if (!value_->Finishes()) {
      value = value_->Eval(env);
    } else if (value_->Finish(env, value) == Completion::Error) {
      return Completion::Error;
    }
    const NameId name = element_.VariableName;
    if (is_let_) {
      if (region_ && own_ >= 0) {
        env.Slots[own_] = std::move(value);
        return Completion::Normal;
      }
      try {
        env.In->Declare(name, std::move(value));
      } catch (WendrilException& error) {
        LocateAt(error, name_);
        throw;
      }
      return Completion::Normal;
    }
    for (std::int32_t slot : candidates_) {
      if (!env.Slots[slot].IsUnset()) {
        env.Slots[slot] = std::move(value);
        return Completion::Normal;
      }
    }
    ScopeRef scope(env.In);
    Value existing;
    // A name nobody holds fails with the names a snapshot shows.
    if (region_ && !env.In->TryGet(name, existing)) scope = FastBlocks::Materialize(env, visible_);
    try {
      if (auto declared = scope->DeclaredType(name)) {
        try {
          // The interpreter's conversion, which reads every type a declaration can name.
          value = blocks_.Owner().ConvertTo(value, *declared, u"$" + Names::Text(name), *scope,
                                            &blocks_.From());
        } catch (WendrilException& error) {
          LocateAt(error, value_attribute_);
          throw;
        }
      }
      scope->Assign(name, std::move(value));
    } catch (WendrilException& error) {
      LocateAt(error, name_);
      throw;
    }
    return Completion::Normal;
  }
  void LocateAt(WendrilException& error, const AttributePlan* attribute) const {
    Interpreter::Located(error, blocks_.From(), attribute ? attribute->Offset : element_.Offset);
  }

  const FastBlocks& blocks_;
  const ElementPlan& element_;
  bool is_let_;
  bool region_;
  const AttributePlan* name_ = nullptr;
  const AttributePlan* value_attribute_ = nullptr;
  const Expr* value_ = nullptr;
  std::int32_t own_ = -1;
  std::vector<std::int32_t> candidates_;
  SlotNames visible_;
};

}  // namespace

const Statement* FastBlocks::LetOrSet(const ElementPlan& element, Lex* level, bool is_let) {
  const AttributePlan* op = element.Attribute(u"op");
  if (element.Attribute(u"type") || (op && !op->Text.empty() && op->Text != u"=")) return nullptr;
  if (is_let && element.Attribute(u"const")) return nullptr;
  return Make<NamedStatement>(*this, element, level, is_let);
}

const Statement* FastBlocks::Statements(const ElementPlan& element, Lex* level, bool declaring) {
  if (element.Name != u"do" && (element.Attribute(u"type") || element.Attribute(u"const"))) {
    return nullptr;
  }
  if (element.ContentStatements.empty()) {
    if (element.Name != u"do") return nullptr;
    return Make<ContentStatement>(*this, element, std::vector<const Expr*>{});
  }
  std::vector<const Expr*> actions;
  for (const ExprPlan* statement : element.ContentStatements) {
    const Expr* action = Action(*statement, level, declaring);
    if (!action) return nullptr;
    actions.push_back(action);
  }
  return Make<ContentStatement>(*this, element, std::move(actions));
}

const Expr* FastBlocks::Action(const ExprPlan& statement, Lex* level, bool declaring,
                               const ValueCompiler* values) {
  if (statement.Op == ExprOp::Call && statement.A && statement.A->Op == ExprOp::Identifier) {
    return nullptr;
  }
  if (statement.Op != ExprOp::Assign || !statement.A || !statement.B) {
    return Compile(statement, level);
  }
  const ExprPlan& target = *statement.A;
  // A bare-dot store finds its owner as the interpreter runs it.
  if (Interpreter::IsDotStore(target)) return nullptr;
  // A plain store evaluates its value alone; every other assignment is a node of its own, with
  // its value's steps located at it.
  auto value_of = [&](const ExprPlan& node) {
    return values ? values->Value(node) : Compile(node, level);
  };
  if (statement.PlainStore) {
    return Make<StoreExpr>(*this, statement, value_of(*statement.B), level, declaring);
  }
  // A store through a bare name reads the name's variable without a step.
  if ((target.Op == ExprOp::Member || target.Op == ExprOp::Index) && target.A &&
      target.A->Op == ExprOp::Identifier) {
    return nullptr;
  }
  const std::int32_t place = place_;
  struct Restore {
    std::int32_t& at;
    std::int32_t was;
    ~Restore() { at = was; }
  } restore{place_, place};
  place_ = statement.Offset;
  const Expr* value = value_of(*statement.B);
  const Expr* out = nullptr;
  if (target.Op == ExprOp::Variable || target.Op == ExprOp::Identifier) {
    out = Make<UpdateExpr>(*this, statement, value, level);
  } else if (target.Op == ExprOp::Member || target.Op == ExprOp::Index) {
    const Expr* right = statement.PlainAssign ? UpdateRight(statement, level, values) : nullptr;
    out = Make<ThroughExpr>(*this, statement, value, level, right);
  }
  if (out) Counted(out, place);
  return out;
}

const Expr* FastBlocks::UpdateRight(const ExprPlan& statement, Lex* level,
                                    const ValueCompiler* values) {
  // `$m.x = $m.x op v`, v a variable or a constant: what reads it changes nothing.
  const ExprPlan& target = *statement.A;
  const ExprPlan& sum = *statement.B;
  if (target.Op != ExprOp::Member || !target.A || target.A->Op != ExprOp::Variable ||
      sum.Op != ExprOp::Binary || IsComparison(sum.Binary) || !sum.A || !sum.B) {
    return nullptr;
  }
  const ExprPlan& read = *sum.A;
  if (read.Op != ExprOp::Member || read.NullSafe || read.DotMember || !read.A ||
      read.A->Op != ExprOp::Variable || read.A->Name != target.A->Name || !read.NameText.IsText() ||
      !target.NameText.IsText() || read.NameText.TextView() != target.NameText.TextView()) {
    return nullptr;
  }
  if (sum.B->Op != ExprOp::Variable && sum.B->Op != ExprOp::Constant) return nullptr;
  // An operand's steps are located at the node it belongs to.
  const std::int32_t place = place_;
  place_ = sum.Offset;
  const Expr* right = values ? values->Value(*sum.B) : Compile(*sum.B, level);
  place_ = place;
  return right;
}

}  // namespace Wendril::Core
