// Tree expressions: constants, slot reads, number operators, tests and
// calls of user functions are typed here; every other node is the region
// tier's compiled expression. A number operator works on plain doubles
// while both sides are plain numbers and its result stays exact (within
// 2^53); otherwise it takes the interpreter's operator on the same values,
// so results, big whole numbers and errors are those of an interpreted run.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "Wendril.Core/Runtime/Compiler/FastBlocks.h"
#include "Wendril.Core/Runtime/Compiler/NamedCall.h"
#include "Wendril.Core/Runtime/Compiler/OperatorSwitch.h"
#include "Wendril.Core/Runtime/Compiler/TreeTier.h"
#include "Wendril.Core/Runtime/Interpreter/ArgumentBinder.h"
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/DependencyTrace.h"
#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/PlainNumbers.h"
#include "Wendril.Core/Runtime/Interpreter/RunState.h"
#include "Wendril.Core/Runtime/Interpreter/StackThread.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/RecordPlan.h"
#include "Wendril.Core/Runtime/Timing/TimingRecorder.h"
#include "Wendril.Core/Runtime/Values/NameTable.h"

namespace Wendril::Core {
namespace {

using PlainNumbers::Arithmetic;
using PlainNumbers::Compared;
using TreeCompile::kStackReserve;

// A region expression inside the tree.
class Wrapped final : public TreeExpr {
 public:
  explicit Wrapped(const Expr* inner) : inner_(inner) {}
  Value Eval(Env& env) const override { return inner_->Eval(env); }
  // Each entry goes to the region's expression straight, not through the others.
  bool Num(Env& env, double& number, Value& value) const override {
    value = inner_->Eval(env);
    if (!value.IsNumber()) return false;
    number = value.AsNumber();
    return true;
  }
  void Into(Env& env, Value& out) const override { out = inner_->Eval(env); }
  Completion Finish(Env& env, Value& out) const override {
    out = inner_->Eval(env);
    return Completion::Normal;
  }
  bool Test(Env& env) const override {
    const Value value = inner_->Eval(env);
    return value.IsBool() ? value.AsBool() : Values::Truthy(value);
  }
  const Value& Peek(Env& env, Value& scratch) const override {
    scratch = inner_->Eval(env);
    return scratch;
  }
  const Expr* Inner() const { return inner_; }
  bool Walk(Env& env, NumberRange::Walk& walk, Value& value) const override {
    return inner_->Walk(env, walk, value);
  }

 private:
  const Expr* inner_;
};

class Constant final : public TreeExpr {
 public:
  explicit Constant(Value value)
      : value_(std::move(value)), number_(value_.IsNumber() ? value_.AsNumber() : 0) {}
  Value Eval(Env&) const override {
    Count();
    return value_;
  }
  void Into(Env&, Value& out) const override {
    Count();
    out = value_;
  }
  bool Num(Env&, double& number, Value& value) const override {
    Count();
    if (value_.IsNumber()) {
      number = number_;
      return true;
    }
    value = value_;
    return false;
  }
  bool Test(Env&) const override {
    Count();
    return value_.IsBool() ? value_.AsBool() : Values::Truthy(value_);
  }
  const Value& Peek(Env&, Value&) const override {
    Count();
    return value_;
  }

 private:
  Value value_;
  double number_;
};

// A variable read in place where it is held (`D::Held`: its slot, or the place in the scopes
// its site's hint names), else by the region's read, which looks it up or reports it. The
// region's read counts nothing: this node counts the variable's step.
template <class D>
class HeldRead : public TreeExpr {
 public:
  explicit HeldRead(const Expr* general) : general_(general) { FastBlocks::Uncounted(general); }
  // A read counted with no check due, held in place, calls nothing and saves no registers; the
  // rest is out of line.
  Value Eval(Env& env) const override {
    if (Clear()) [[likely]] {
      if (const Value* held = Self().Held(env)) [[likely]]
        return *held;
      return General(env);
    }
    return Due(env);
  }
  const Value& Peek(Env& env, Value& scratch) const override {
    Count();
    if (const Value* held = Self().Held(env)) return *held;
    scratch = general_->Eval(env);
    return scratch;
  }
  void Into(Env& env, Value& out) const override {
    Count();
    if (const Value* held = Self().Held(env)) {
      out = *held;
    } else {
      out = general_->Eval(env);
    }
  }
  bool Num(Env& env, double& number, Value& value) const override {
    if (!Clear()) [[unlikely]]
      return Due(env, number, value);
    const Value* held = Self().Held(env);
    if (held && held->IsNumber()) [[likely]] {
      number = held->AsNumber();
      return true;
    }
    return Other(env, held, number, value);
  }
  bool Test(Env& env) const override {
    Count();
    if (const Value* held = Self().Held(env)) {
      return held->IsBool() ? held->AsBool() : Values::Truthy(*held);
    }
    Value value = general_->Eval(env);
    return value.IsBool() ? value.AsBool() : Values::Truthy(value);
  }

 private:
  const D& Self() const { return static_cast<const D&>(*this); }
  // The node's steps counted when no check is due (StepCount::Add's test alone).
  [[gnu::always_inline]] bool Clear() const { return !Steps.N || Steps.Owner->StepsClear(Steps.N); }
  // Eval past its read in place: the region's read; the checks due, then the read.
  [[gnu::noinline]] Value General(Env& env) const { return general_->Eval(env); }
  [[gnu::noinline]] Value Due(Env& env) const {
    Steps.Due();
    if (const Value* held = Self().Held(env)) return *held;
    return general_->Eval(env);
  }
  // Num past a number held in place: the value held or the region's read; the checks due, then
  // the read.
  [[gnu::noinline]] bool Other(Env& env, const Value* held, double& number, Value& value) const {
    value = held ? *held : general_->Eval(env);
    if (value.IsNumber()) {
      number = value.AsNumber();
      return true;
    }
    return false;
  }
  [[gnu::noinline]] bool Due(Env& env, double& number, Value& value) const {
    Steps.Due();
    const Value* held = Self().Held(env);
    if (held && held->IsNumber()) {
      number = held->AsNumber();
      return true;
    }
    return Other(env, held, number, value);
  }
  const Expr* general_;
};

// A variable with one slot here, while the slot holds it.
class SlotRead final : public HeldRead<SlotRead> {
 public:
  SlotRead(std::int32_t slot, const Expr* general) : HeldRead(general), slot_(slot) {
    own_slot_ = slot;
  }
  [[gnu::always_inline]] const Value* Held(Env& env) const {
    const Value& cell = env.Slots[slot_];
    return cell.IsUnset() ? nullptr : &cell;
  }

 private:
  std::int32_t slot_;
};

// $s = $s + a + b (ExprPlan::Spine): the tree's own sums while the variable's slot holds a
// number, else the region's spine, whose sums wait for its pieces so that the variable's text,
// list or map grows in place. Each counts its own steps.
class TreeSpine final : public TreeExpr {
 public:
  TreeSpine(const TreeExpr* sums, const Expr* spine, std::int32_t slot)
      : sums_(sums), spine_(spine), slot_(slot) {
    finishes_ = sums->Finishes();
  }
  Value Eval(Env& env) const override {
    return Numbers(env) ? sums_->Eval(env) : spine_->Eval(env);
  }
  bool Num(Env& env, double& number, Value& value) const override {
    if (Numbers(env)) return sums_->Num(env, number, value);
    value = spine_->Eval(env);
    if (!value.IsNumber()) return false;
    number = value.AsNumber();
    return true;
  }
  void Into(Env& env, Value& out) const override {
    if (Numbers(env)) {
      sums_->Into(env, out);
    } else {
      out = spine_->Eval(env);
    }
  }
  Completion Finish(Env& env, Value& out) const override {
    if (Numbers(env)) return sums_->Finish(env, out);
    out = spine_->Eval(env);
    return Completion::Normal;
  }

 private:
  bool Numbers(Env& env) const { return env.Slots[slot_].IsNumber(); }

  const TreeExpr* sums_;
  const Expr* spine_;
  std::int32_t slot_;
};

// A variable with no slot here (a top-level variable read from a function, say).
class ScopeRead final : public HeldRead<ScopeRead> {
 public:
  ScopeRead(const ExprPlan& node, const Expr* general) : HeldRead(general), node_(node) {}
  [[gnu::always_inline]] const Value* Held(Env& env) const {
    return env.In.PeekHinted(node_.Name, node_.SlotHint);
  }

 private:
  const ExprPlan& node_;
};

// A field of a method's receiver (a body compiled for its type's fields): the record's entry
// at the field's place, read in place while it holds the field's name as the process's one text
// of it (the key every plan gives its records), else while it holds the key of the type's plan
// now, else the region's read, which finds it by name or reports it.
class FieldRead final : public HeldRead<FieldRead> {
 public:
  FieldRead(std::int32_t self, std::int32_t place, NameId name, const Expr* general)
      : HeldRead(general),
        self_(self),
        place_(static_cast<std::size_t>(place)),
        key_text_(NameTable::Process().Get(Names::Text(name))),
        key_(key_text_.As<TextObject>()) {}
  [[gnu::always_inline]] const Value* Held(Env& env) const {
    const auto& record = *static_cast<const Record*>(env.Slots[self_].Object());
    if (const Value* item = record.PeekSame(place_, key_)) [[likely]]
      return item;
    return Planned(record);
  }

 private:
  // A record whose entry holds a text of its own (built from defaults), or a name the process's
  // table had no room for.
  [[gnu::noinline]] const Value* Planned(const Record& record) const {
    const RecordPlan& plan = record.Type().CurrentPlan();
    if (place_ >= plan.Count()) return nullptr;
    return record.PeekAt(place_, plan.KeyAt(place_));
  }

  std::int32_t self_;
  std::size_t place_;
  // Held: the process's table keeps its texts for the process, a text past its room is this
  // node's own.
  Value key_text_;
  const TextObject* key_;
};

// A number operator. Its fast path holds no value of its own: an operand that is not a number
// leaves it in the caller's `value` and the rest goes out of line, and an operand that is a
// variable of the frame holding a number is read here, its step counted, without the call.
template <BinOp Op>
class ArithmeticExpr final : public TreeExpr {
 public:
  ArithmeticExpr(const FastBlocks& blocks, const ExprPlan& node, const TreeExpr* left,
                 const TreeExpr* right, Lex& level)
      : blocks_(blocks),
        node_(node),
        left_(left),
        right_(right),
        left_slot_(left->OwnSlot()),
        right_slot_(right->OwnSlot()) {
    if (Op == BinOp::Add && node.AssignsBack) back_ = level.Candidates(node.A->Name);
    if (Op == BinOp::Add) entry_.Plan(node, &level);
    // Its own error (a division by zero, a text too long) ends as a completion through Finish.
    finishes_ = true;
    calls_ = left->Calls() || right->Calls();
  }
  const Expr* First() const override { return left_; }
  Value Eval(Env& env) const override {
    double number;
    Value value;
    if (Num(env, number, value)) return Value::Number(number);
    return value;
  }
  void Into(Env& env, Value& out) const override {
    double number;
    Value value;
    if (Num(env, number, value)) {
      out = Value::Number(number);
    } else {
      out = std::move(value);
    }
  }
  bool Num(Env& env, double& number, Value& value) const override {
    return Compute<false>(env, number, value);
  }
  // As Num, the operator's own error, and one an operand threw placed, ending as a completion.
  bool NumFinish(Env& env, double& number, Value& value) const override {
    if (calls_) return TreeExpr::NumFinish(env, number, value);
    try {
      return Compute<true>(env, number, value);
    } catch (WendrilException& error) {
      // One an operand left unplaced (a limit at its step) is placed by the statement.
      if (!error.HasLocation()) throw;
      TreeCompile::RaiseAt(error, blocks_.From(), node_.Offset);
      value = Value::Unset();
      return false;
    }
  }
  bool Test(Env& env) const override {
    double number;
    Value value;
    if (Num(env, number, value)) return number != 0 && number == number;
    return value.IsBool() ? value.AsBool() : Values::Truthy(value);
  }
  // As Into, but the operator's own error, and one an operand threw placed, end as a completion
  // here; over an operand that calls, its error completion ends this node's too.
  Completion Finish(Env& env, Value& out) const override {
    try {
      double number;
      Value value;
      if (!calls_) {
        if (Compute<true>(env, number, value)) {
          out = Value::Number(number);
          return Completion::Normal;
        }
      } else if (!Operands(env, number, value)) [[unlikely]] {
        return Completion::Error;
      }
      if (value.IsUnset()) [[unlikely]]
        return Completion::Error;
      out = std::move(value);
      return Completion::Normal;
    } catch (WendrilException& error) {
      // One an operand left unplaced (a limit at its step) is placed by the statement.
      if (!error.HasLocation()) throw;
      return TreeCompile::RaiseAt(error, blocks_.From(), node_.Offset);
    }
  }

 private:
  // `Raising`: an error of the operator is placed here and left waiting (for Finish), the value
  // unset, which no operator gives; else it is thrown on.
  template <bool Raising>
  [[gnu::always_inline]] bool Compute(Env& env, double& number, Value& value) const {
    Count();
    double a, b;
    if (!Operand(left_, left_slot_, env, a, value)) [[unlikely]]
      return LeftOther<Raising>(env, number, value);
    if (!Operand(right_, right_slot_, env, b, value)) [[unlikely]]
      return RightOther<Raising>(a, number, value);
    if (Arithmetic<Op>(a, b, number)) [[likely]]
      return true;
    return Numbers<Raising>(a, b, number, value);
  }
  // Over an operand that calls: the operands through Finish, then the operator, its result in
  // `value` (unset when it raised); false when an operand ended in an error completion.
  [[gnu::noinline]] bool Operands(Env& env, double& number, Value& value) const {
    Count();
    Value left;
    Value right;
    if (left_->Finish(env, left) == Completion::Error) [[unlikely]]
      return false;
    if (right_->Finish(env, right) == Completion::Error) [[unlikely]]
      return false;
    if (left.IsNumber() && right.IsNumber() &&
        Arithmetic<Op>(left.AsNumber(), right.AsNumber(), number)) {
      value = Value::Number(number);
      return true;
    }
    if (General<true>(left, right, number, value, left.IsNumber() ? nullptr : &env)) {
      value = Value::Number(number);
    }
    return true;
  }
  [[gnu::always_inline]] static bool Operand(const TreeExpr* operand, std::int32_t slot, Env& env,
                                             double& number, Value& value) {
    if (slot >= 0) {
      const Value& cell = env.Slots[slot];
      if (cell.IsNumber()) {
        number = cell.AsNumber();
        operand->Count();
        return true;
      }
    }
    return operand->Num(env, number, value);
  }
  // The left side not a number (in `value`): the right side, then the general operator.
  template <bool Raising>
  [[gnu::noinline]] bool LeftOther(Env& env, double& number, Value& value) const {
    const Value left = std::move(value);
    double b;
    Value right;
    if (Operand(right_, right_slot_, env, b, right)) right = Value::Number(b);
    return General<Raising>(left, right, number, value, &env);
  }
  // The right side not a number (in `value`).
  template <bool Raising>
  [[gnu::noinline]] bool RightOther(double a, double& number, Value& value) const {
    const Value right = std::move(value);
    return General<Raising>(Value::Number(a), right, number, value);
  }
  // Two numbers whose result the doubles do not give exactly (or a zero divisor, the one error
  // two numbers raise: made here without the throw for Finish).
  template <bool Raising>
  [[gnu::noinline]] bool Numbers(double a, double b, double& number, Value& value) const {
    if constexpr (Raising && PlainNumbers::Divides(Op)) {
      if (b == 0) {
        WendrilException error = blocks_.Owner().DivisionByZero(node_, blocks_.Context());
        TreeCompile::RaiseAt(error, blocks_.From(), node_.Offset);
        value = Value::Unset();
        return false;
      }
    }
    return General<Raising>(Value::Number(a), Value::Number(b), number, value);
  }
  // `env` given for a left side that is no number: `$s = $s + piece` may grow the variable's
  // own value then.
  template <bool Raising>
  bool General(const Value& left, const Value& right, double& number, Value& value,
               Env* env = nullptr) const {
    if constexpr (Raising) {
      // The operator's own errors are made without the throw for Finish.
      std::optional<WendrilException> failed;
      try {
        value = Made(left, right, env, &failed);
      } catch (WendrilException& error) {
        TreeCompile::RaiseAt(error, blocks_.From(), node_.Offset);
        value = Value::Unset();
        return false;
      } catch (...) {
        Placement::AtNode(node_, &blocks_.From());
      }
      if (failed) [[unlikely]] {
        TreeCompile::RaiseAt(*failed, blocks_.From(), node_.Offset);
        value = Value::Unset();
        return false;
      }
    } else {
      try {
        value = Made(left, right, env, nullptr);
      } catch (WendrilException& error) {
        Placement::Node(error, node_, &blocks_.From());
        throw;
      } catch (...) {
        Placement::AtNode(node_, &blocks_.From());
      }
    }
    if (value.IsNumber()) {
      number = value.AsNumber();
      return true;
    }
    return false;
  }
  [[gnu::always_inline]] Value Made(const Value& left, const Value& right, Env* env,
                                    std::optional<WendrilException>* failed) const {
    if (Op == BinOp::Add && node_.AssignsBack && env) {
      return blocks_.Owner().BinaryBack(node_, left, right, blocks_.BackCell(*env, back_, *node_.A),
                                        blocks_.Context(), failed);
    }
    if (Op == BinOp::Add && node_.AssignsBackEntry && env) {
      // $m.s = $m.s + piece: the sum may grow the entry's own value.
      return blocks_.Owner().BinaryBack(node_, left, right,
                                        blocks_.EntryBack(*env, entry_, node_, &right),
                                        blocks_.Context(), failed);
    }
    return blocks_.Owner().BinaryMade(node_, left, right, blocks_.Context(), failed);
  }

  const FastBlocks& blocks_;
  const ExprPlan& node_;
  const TreeExpr* left_;
  const TreeExpr* right_;
  std::int32_t left_slot_;
  std::int32_t right_slot_;
  // The slots of the variable a sum is stored back into (ExprPlan::AssignsBack).
  std::vector<std::int32_t> back_;
  // Those of the entry's holder and key, for a sum stored back into it (AssignsBackEntry).
  FastBlocks::EntrySlots entry_;
};

template <BinOp Op>
class CompareExpr final : public TreeExpr {
 public:
  CompareExpr(const FastBlocks& blocks, const ExprPlan& node, const TreeExpr* left,
              const TreeExpr* right)
      : blocks_(blocks), node_(node), left_(left), right_(right) {
    // Over an operand that calls, the callee's error completion ends this node's through Finish;
    // so does an operand's own error (NumFinish) over one that Finishes.
    calls_ = left->Calls() || right->Calls();
    finishes_ = calls_ || left->Finishes() || right->Finishes();
    // A variable or a constant on each side is looked at where it is held: reading the right
    // one changes nothing, so the left one's place stays as it was.
    auto read = [](const TreeExpr* side) {
      return side->OwnSlot() >= 0 || dynamic_cast<const Constant*>(side) != nullptr;
    };
    in_place_ = read(left) && read(right);
  }
  const Expr* First() const override { return left_; }
  Value Eval(Env& env) const override {
    Count();
    if (in_place_) {
      Value sa, sb;
      const Value& a = left_->Peek(env, sa);
      const Value& b = right_->Peek(env, sb);
      if (a.IsNumber() && b.IsNumber())
        return Value::Boolean(Compared<Op>(a.AsNumber(), b.AsNumber()));
      return Held(a, b);
    }
    double a, b;
    Value va, vb;
    const bool na = left_->Num(env, a, va);
    const bool nb = right_->Num(env, b, vb);
    if (na && nb) return Value::Boolean(Compared<Op>(a, b));
    return General(na, a, std::move(va), nb, b, std::move(vb));
  }
  Completion Finish(Env& env, Value& out) const override {
    if (calls_) return Operands(env, out);
    if (!finishes_) {
      out = Eval(env);
      return Completion::Normal;
    }
    Count();
    Taken operands;
    if (!Take(env, operands)) [[unlikely]]
      return Completion::Error;
    if (operands.na && operands.nb) {
      out = Value::Boolean(Compared<Op>(operands.a, operands.b));
    } else {
      out = General(operands.na, operands.a, std::move(operands.va), operands.nb, operands.b,
                    std::move(operands.vb));
    }
    return Completion::Normal;
  }
  // As Test, the operands' own errors ending as completions.
  bool Decide(Env& env, bool& truth) const override {
    if (calls_) return TreeExpr::Decide(env, truth);
    Count();
    Taken operands;
    if (!Take(env, operands)) [[unlikely]]
      return false;
    if (operands.na && operands.nb) {
      truth = Compared<Op>(operands.a, operands.b);
      return true;
    }
    const Value result = General(operands.na, operands.a, std::move(operands.va), operands.nb,
                                 operands.b, std::move(operands.vb));
    truth = result.IsBool() ? result.AsBool() : Values::Truthy(result);
    return true;
  }
  bool Test(Env& env) const override {
    Count();
    if (in_place_) {
      Value sa, sb;
      const Value& a = left_->Peek(env, sa);
      const Value& b = right_->Peek(env, sb);
      if (a.IsNumber() && b.IsNumber()) return Compared<Op>(a.AsNumber(), b.AsNumber());
      const Value result = Held(a, b);
      return result.IsBool() ? result.AsBool() : Values::Truthy(result);
    }
    double a, b;
    Value va, vb;
    const bool na = left_->Num(env, a, va);
    const bool nb = right_->Num(env, b, vb);
    if (na && nb) return Compared<Op>(a, b);
    const Value result = General(na, a, std::move(va), nb, b, std::move(vb));
    return result.IsBool() ? result.AsBool() : Values::Truthy(result);
  }
  bool Num(Env& env, double&, Value& value) const override {
    value = Eval(env);
    return false;
  }

 private:
  // The operands as Num gives them, for Decide and Finish.
  struct Taken {
    double a, b;
    Value va, vb;
    bool na, nb;
  };
  // The operands through NumFinish: false when one ended in an error completion.
  [[gnu::always_inline]] bool Take(Env& env, Taken& operands) const {
    operands.na = left_->NumFinish(env, operands.a, operands.va);
    if (!operands.na && operands.va.IsUnset()) [[unlikely]]
      return false;
    operands.nb = right_->NumFinish(env, operands.b, operands.vb);
    return operands.nb || !operands.vb.IsUnset();
  }
  // Eval over operands taken through Finish: Error when one ended in an error completion.
  [[gnu::noinline]] Completion Operands(Env& env, Value& out) const {
    Count();
    Value left;
    Value right;
    if (left_->Finish(env, left) == Completion::Error) [[unlikely]]
      return Completion::Error;
    if (right_->Finish(env, right) == Completion::Error) [[unlikely]]
      return Completion::Error;
    if (left.IsNumber() && right.IsNumber()) {
      out = Value::Boolean(Compared<Op>(left.AsNumber(), right.AsNumber()));
    } else {
      out = General(false, 0, std::move(left), false, 0, std::move(right));
    }
    return Completion::Normal;
  }
  Value General(bool na, double a, Value va, bool nb, double b, Value vb) const {
    if (na) va = Value::Number(a);
    if (nb) vb = Value::Number(b);
    try {
      if (va.IsText() && vb.IsText()) return Value::Boolean(Texts(va, vb));
      return blocks_.Owner().Binary(Op, va, vb, node_, blocks_.Context());
    } catch (...) {
      Placement::AtNode(node_, &blocks_.From());
    }
  }
  // Two operands looked at in place, not both numbers: texts compared there, the rest copied
  // for the general operator.
  Value Held(const Value& a, const Value& b) const {
    if (a.IsText() && b.IsText()) [[likely]]
      return Value::Boolean(Texts(a, b));
    return General(false, 0, a, false, 0, b);
  }
  // Two plain texts meet no native operator, and neither their equality nor their order fails:
  // compared at once.
  static bool Texts(const Value& va, const Value& vb) {
    if constexpr (Op == BinOp::Equal) return Values::LooseEquals(va, vb);
    if constexpr (Op == BinOp::NotEqual) return !Values::LooseEquals(va, vb);
    const std::int32_t order = *Values::Compare(va, vb, u"", true);
    if constexpr (Op == BinOp::Less) return order < 0;
    if constexpr (Op == BinOp::Greater) return order > 0;
    if constexpr (Op == BinOp::LessEqual) return order <= 0;
    return order >= 0;
  }

  const FastBlocks& blocks_;
  const ExprPlan& node_;
  const TreeExpr* left_;
  const TreeExpr* right_;
  bool in_place_ = false;
};

// $name op constant, the most common operands of all: the slot is read in
// place while it holds a number; anything else is the full node's.
// The three steps of the shortcut (the operator, the variable, the constant) are counted in one
// when no check is due; otherwise the full node counts them one by one. The full node's own step
// and its variable's are this node's to count.
template <BinOp Op>
class SlotConstantArithmetic final : public TreeExpr {
 public:
  SlotConstantArithmetic(Interpreter& owner, std::int32_t slot, double constant,
                         const TreeExpr* full, const Expr* first)
      : owner_(owner), slot_(slot), constant_(constant), full_(full), first_(first) {}
  const Expr* First() const override { return first_; }
  Value Eval(Env& env) const override {
    const Value& cell = env.Slots[slot_];
    double number;
    if (cell.IsNumber() && constant_.Apply<Op>(cell.AsNumber(), number) &&
        owner_.StepsClear(Steps.N + 1)) {
      return Value::Number(number);
    }
    Count();
    return full_->Eval(env);
  }
  void Into(Env& env, Value& out) const override {
    const Value& cell = env.Slots[slot_];
    double number;
    if (cell.IsNumber() && constant_.Apply<Op>(cell.AsNumber(), number) &&
        owner_.StepsClear(Steps.N + 1)) {
      out = Value::Number(number);
    } else {
      Count();
      full_->Into(env, out);
    }
  }
  bool Num(Env& env, double& number, Value& value) const override {
    const Value& cell = env.Slots[slot_];
    if (cell.IsNumber() && constant_.Apply<Op>(cell.AsNumber(), number) &&
        owner_.StepsClear(Steps.N + 1)) {
      return true;
    }
    Count();
    return full_->Num(env, number, value);
  }
  bool Test(Env& env) const override {
    Count();
    return full_->Test(env);
  }

 private:
  Interpreter& owner_;
  std::int32_t slot_;
  TreeCompile::ConstantOperand constant_;
  const TreeExpr* full_;
  const Expr* first_;
};

// A comparison answered in place while its operands allow (`D::Shortcut` says whether it was,
// counting its steps, and gives the truth), else by its full node, which counts them one by one.
template <class D>
class ShortcutCompare : public TreeExpr {
 public:
  ShortcutCompare(const TreeExpr* full, const Expr* first) : full_(full), first_(first) {}
  const Expr* First() const override { return first_; }
  Value Eval(Env& env) const override {
    bool result;
    if (static_cast<const D*>(this)->Shortcut(env, result)) return Value::Boolean(result);
    Count();
    return full_->Eval(env);
  }
  bool Test(Env& env) const override {
    bool result;
    if (static_cast<const D*>(this)->Shortcut(env, result)) return result;
    Count();
    return full_->Test(env);
  }
  bool Num(Env& env, double&, Value& value) const override {
    value = Eval(env);
    return false;
  }

 private:
  const TreeExpr* full_;
  const Expr* first_;
};

template <BinOp Op>
class SlotConstantCompare final : public ShortcutCompare<SlotConstantCompare<Op>> {
 public:
  SlotConstantCompare(Interpreter& owner, std::int32_t slot, double constant, const TreeExpr* full,
                      const Expr* first)
      : ShortcutCompare<SlotConstantCompare<Op>>(full, first),
        owner_(owner),
        slot_(slot),
        constant_(constant) {}
  [[gnu::always_inline]] bool Shortcut(Env& env, bool& result) const {
    const Value& cell = env.Slots[slot_];
    if (!cell.IsNumber() || !owner_.StepsClear(this->Steps.N + 1)) return false;
    result = Compared<Op>(cell.AsNumber(), constant_);
    return true;
  }

 private:
  Interpreter& owner_;
  std::int32_t slot_;
  double constant_;
};

// $name % divisor op constant, as a filter's test of a remainder (`$v % 2 == 0`): the slot is
// read in place and the remainder compared on doubles while the slot holds a number. The
// remainder's node and its variable are counted with this one; its two constants are counted
// here too when no check is due, else the full node counts them one by one.
template <BinOp Op>
class SlotRemainderCompare final : public ShortcutCompare<SlotRemainderCompare<Op>> {
 public:
  SlotRemainderCompare(Interpreter& owner, std::int32_t slot, double divisor, double constant,
                       const TreeExpr* full, const Expr* first)
      : ShortcutCompare<SlotRemainderCompare<Op>>(full, first),
        owner_(owner),
        slot_(slot),
        divisor_(divisor),
        constant_(constant) {}
  [[gnu::always_inline]] bool Shortcut(Env& env, bool& result) const {
    const Value& cell = env.Slots[slot_];
    double remainder;
    if (!cell.IsNumber() || !divisor_.Apply<BinOp::Modulo>(cell.AsNumber(), remainder) ||
        !owner_.StepsClear(this->Steps.N + 2)) {
      return false;
    }
    result = Compared<Op>(remainder, constant_);
    return true;
  }

 private:
  Interpreter& owner_;
  std::int32_t slot_;
  TreeCompile::ConstantOperand divisor_;
  double constant_;
};

class NegateExpr final : public TreeExpr {
 public:
  NegateExpr(const FastBlocks& blocks, const ExprPlan& node, const TreeExpr* operand)
      : blocks_(blocks), node_(node), operand_(operand) {}
  const Expr* First() const override { return operand_; }
  Value Eval(Env& env) const override {
    double number;
    Value value;
    if (Num(env, number, value)) return Value::Number(number);
    return value;
  }
  bool Num(Env& env, double& number, Value& value) const override {
    Count();
    double a;
    Value operand;
    if (operand_->Num(env, a, operand)) {
      number = -a;
      return true;
    }
    try {
      value = blocks_.Owner().Unary(node_, operand);
    } catch (...) {
      Placement::AtNode(node_, &blocks_.From());
    }
    if (value.IsNumber()) {
      number = value.AsNumber();
      return true;
    }
    return false;
  }

 private:
  const FastBlocks& blocks_;
  const ExprPlan& node_;
  const TreeExpr* operand_;
};

class NotExpr final : public TreeExpr {
 public:
  NotExpr(const FastBlocks& blocks, const ExprPlan& node, const TreeExpr* operand)
      : blocks_(blocks), node_(node), operand_(operand) {}
  const Expr* First() const override { return operand_; }
  Value Eval(Env& env) const override {
    Count();
    Value operand = operand_->Eval(env);
    if (operand.IsBool()) return Value::Boolean(!operand.AsBool());
    try {
      return blocks_.Owner().Unary(node_, operand);
    } catch (...) {
      Placement::AtNode(node_, &blocks_.From());
    }
  }

 private:
  const FastBlocks& blocks_;
  const ExprPlan& node_;
  const TreeExpr* operand_;
};

class AndExpr final : public TreeExpr {
 public:
  AndExpr(const TreeExpr* left, const TreeExpr* right) : left_(left), right_(right) {}
  const Expr* First() const override { return left_; }
  Value Eval(Env& env) const override { return Value::Boolean(Test(env)); }
  bool Test(Env& env) const override {
    Count();
    return left_->Test(env) && right_->Test(env);
  }

 private:
  const TreeExpr* left_;
  const TreeExpr* right_;
};

class OrExpr final : public TreeExpr {
 public:
  OrExpr(const TreeExpr* left, const TreeExpr* right) : left_(left), right_(right) {}
  const Expr* First() const override { return left_; }
  Value Eval(Env& env) const override { return Value::Boolean(Test(env)); }
  bool Test(Env& env) const override {
    Count();
    return left_->Test(env) || right_->Test(env);
  }

 private:
  const TreeExpr* left_;
  const TreeExpr* right_;
};

// name(...) with positional arguments, resolved as the region tier does; a
// user function whose body is already a tree is entered straight, with the
// interpreter's depth and stack checks but without its general call.
class CallExpr : public TreeExpr {
 public:
  CallExpr(const FastBlocks& blocks, const ExprPlan& node, std::vector<const TreeExpr*> arguments,
           const Lex* level = nullptr)
      : blocks_(blocks),
        node_(node),
        arguments_(std::move(arguments)),
        command_(blocks.From().FindCommand(node.Text)) {
    if (level) visible_ = level->VisibleFor(node);
  }

 protected:
  // A name that is no function and no command (a type given its data, an error type, an unknown
  // name's error): the interpreter's call, over the tree's values of the names it reads.
  Value Unfound(Env& env) const {
    ScopeRef scope = FastBlocks::Materialize(env, visible_);
    return blocks_.Owner().EvaluateCounted(node_, *scope, blocks_.Context());
  }

  // The tree a plain call of `user` with `count` arguments enters from
  // here, or null for the interpreter's call. What can't change for the
  // function is checked once and kept on it; what can (timings, tracing,
  // the interpreter calling) is checked on every call.
  [[gnu::always_inline]] const TreeMethod* Hot(const UserFunction& user, std::size_t count) const {
    const TreeMethod* method = user.Tree.load(std::memory_order_acquire);
    if (!method) [[unlikely]] {
      method = Settle(user);
      if (!method) return nullptr;
    }
    if (method == UserFunction::NoTree() ||
        static_cast<std::size_t>(method->Parameters()) != count ||
        user.Where->Owner != &blocks_.Owner() || Watched()) [[unlikely]] {
      return nullptr;
    }
    return method;
  }

  // Timings or dependency tracing watch calls, so each goes through the
  // interpreter's call (a debugger is the interpreter's for its whole life,
  // and so is its mode: `Settle` looks at those).
  [[gnu::always_inline]] static bool Watched() {
    return DependencyTrace::Ever() || TimingRecorder::Current();
  }

  [[gnu::noinline]] static const TreeMethod* Settle(const UserFunction& user) {
    return TreeCompile::Settle(user);
  }

  // Runs the tree of `user` on `arguments`, which become its frame,
  // leaving the result in `out`: one call deeper. An error completion of the callee's tree comes
  // back as one (Completion::Error); any other call gives Normal.
  // `Typed`: a callee whose shape Binds, given values it takes as they are; its tree is entered
  // as no function's own, so the calls of itself inside bind their values again.
  template <std::size_t N, bool Typed = false>
  [[gnu::always_inline]] Completion Enter(Env& env, const TreeMethod& method, UserFunction& user,
                                          Value* arguments, Value& out) const {
    // The depth is found once per frame: later calls from here reuse it.
    if (!env.Depth) [[unlikely]]
      env.Depth = &blocks_.Owner().Depth();
    std::int32_t& depth = *env.Depth;
    bool functions = false;
    for (std::size_t i = 0; i < N; ++i) functions |= arguments[i].IsFunction();
    if (depth >= max_depth_ || StackThread::StackLeft() < kStackReserve || functions) [[unlikely]] {
      return Framed<Typed>(method, user, std::span<const Value>(arguments, N), out, depth);
    }
    const bool framed = static_cast<std::size_t>(method.Slots()) != N;
    if (const NumberBody* numbers = method.Numbers()) {
      switch (TreeCompile::CallNumbers(*numbers, user, arguments, N, depth, max_depth_,
                                       blocks_.Owner(), out)) {
        case TreeCompile::NumberCall::Done:
          return Completion::Normal;
        case TreeCompile::NumberCall::Tree:
          break;
        case TreeCompile::NumberCall::TreeOnly: {
          const TreeCompile::NumbersOff off;
          if (framed) {
            return InFrameOf<Typed>(method, user, std::span<const Value>(arguments, N), out, depth);
          }
          return Descend<Typed>(method, user, arguments, out, depth);
        }
      }
    }
    // A body with locals of its own needs a frame larger than the arguments.
    if (framed) [[unlikely]] {
      return InFrameOf<Typed>(method, user, std::span<const Value>(arguments, N), out, depth);
    }
    return Descend<Typed>(method, user, arguments, out, depth);
  }

  // The tree of `user` over the frame of its arguments, one call deeper.
  template <bool Typed = false>
  [[gnu::always_inline]] Completion Descend(const TreeMethod& method, UserFunction& user,
                                            Value* arguments, Value& out,
                                            std::int32_t& depth) const {
    ++depth;
    struct Leave {
      std::int32_t& d;
      ~Leave() { --d; }
    } leave{depth};
    Env callee{nullptr, arguments, &out, Typed ? nullptr : &user, &depth};
    callee.In.Enter(user);
    return Returned(RunTree(method.Statements(), callee), user);
  }

  // How the callee's tree ended, as the call goes on: an error completion as it is, a break or
  // continue outside a loop as the interpreter reports it, anything else Normal.
  [[gnu::always_inline]] Completion Returned(Completion flow, const UserFunction& user) const {
    if (flow == Completion::Return || flow == Completion::Normal) [[likely]] {
      return Completion::Normal;
    }
    if (flow == Completion::Error) return flow;
    OutsideLoop(flow, user);
  }

  // The rest of Enter: a frame with more slots than arguments; the
  // interpreter's call when the call would pass the depth limit or the
  // stack reserve (it reports them), or when a bare-dot function is given
  // to a parameter (it becomes what the parameter takes).
  template <bool Typed = false>
  [[gnu::noinline]] Completion Framed(const TreeMethod& method, UserFunction& user,
                                      std::span<const Value> arguments, Value& out,
                                      std::int32_t& depth) const {
    Interpreter& interpreter = blocks_.Owner();
    bool functions = false;
    for (const Value& value : arguments) functions |= value.IsFunction();
    if (depth >= interpreter.Options().MaxDepth || StackThread::StackLeft() < kStackReserve ||
        (functions && !user.IsLambda)) {
      out = interpreter.CallUser(user, arguments, nullptr, &blocks_.From());
      return Completion::Normal;
    }
    return InFrame<Typed>(method, user, arguments, out, depth);
  }

  // InFrame out of line, for Enter once its checks passed.
  template <bool Typed = false>
  [[gnu::noinline]] Completion InFrameOf(const TreeMethod& method, UserFunction& user,
                                         std::span<const Value> arguments, Value& out,
                                         std::int32_t& depth) const {
    return InFrame<Typed>(method, user, arguments, out, depth);
  }

  // The tree of `user` over a frame of its slots, the first of them `arguments`, one call deeper.
  template <bool Typed>
  [[gnu::always_inline]] Completion InFrame(const TreeMethod& method, UserFunction& user,
                                            std::span<const Value> arguments, Value& out,
                                            std::int32_t& depth) const {
    ++depth;
    struct Leave {
      std::int32_t& d;
      ~Leave() { --d; }
    } leave{depth};
    SlotFrame frame(method.Slots(), arguments);
    Env callee{nullptr, frame.Cells(), &out, Typed ? nullptr : &user, &depth};
    callee.In.Enter(user);
    return Returned(RunTree(method.Statements(), callee), user);
  }

  // The tree of a callee over values bound already: on doubles alone, as a plain call's, when
  // its body has a number form and every value is a number.
  Completion BoundRun(const TreeMethod& method, UserFunction& user, std::span<const Value> bound,
                      Value& out, std::int32_t& depth) const {
    if (const NumberBody* numbers = method.Numbers()) {
      switch (TreeCompile::CallNumbers(*numbers, user, bound.data(), bound.size(), depth,
                                       max_depth_, blocks_.Owner(), out)) {
        case TreeCompile::NumberCall::Done:
          return Completion::Normal;
        case TreeCompile::NumberCall::Tree:
          break;
        case TreeCompile::NumberCall::TreeOnly: {
          const TreeCompile::NumbersOff off;
          return InFrame<true>(method, user, bound, out, depth);
        }
      }
    }
    return InFrame<true>(method, user, bound, out, depth);
  }

  // A callee whose shape Binds, given `N` values by position: bound in place as the general
  // call binds them, then its tree (or its compiled block) entered over them and the result
  // checked as declared. Numbers alone given to a function that takes numbers are a plain
  // call's values. Whatever a plain call would leave to the general call goes there before
  // anything is bound.
  template <std::size_t N>
  Completion Bound(Env& env, UserFunction& user, Value* given, Value& out) const {
    Interpreter& interpreter = blocks_.Owner();
    const FunctionShape& shape = *user.Shape;
    const std::size_t slots = shape.ParameterCount;
    bool functions = false;
    bool numbers = true;
    for (std::size_t i = 0; i < N; ++i) {
      functions |= given[i].IsFunction();
      numbers &= given[i].IsNumber();
    }
    if (!env.Depth) env.Depth = &interpreter.Depth();
    std::int32_t& depth = *env.Depth;
    const TreeMethod* method = nullptr;
    if ((N <= slots || !user.IsLambda) && (!functions || user.IsLambda) && depth < max_depth_ &&
        StackThread::StackLeft() >= kStackReserve) {
      method = Hot(user, slots);
    }
    const std::span<const Value> values(given, N);
    if (!method) {
      if (!blocks_.CallBound(env, user, values, out)) {
        out = interpreter.CallUser(user, values, nullptr, &blocks_.From());
      }
      return Completion::Normal;
    }
    Completion flow;
    if (N == slots && numbers && shape.TakesNumbers && interpreter.TypesPlain(user.Where)) {
      flow = Enter<N, true>(env, *method, user, given, out);
    } else {
      Interpreter::BoundValues bound(slots);
      {
        ++depth;
        struct Leave {
          std::int32_t& d;
          ~Leave() { --d; }
        } leave{depth};
        interpreter.BindPlaced(user, values, bound.data());
      }
      flow = BoundRun(*method, user, bound.Span(), out, depth);
    }
    if (flow != Completion::Normal || !shape.Returns) return flow;
    ++depth;
    struct Leave {
      std::int32_t& d;
      ~Leave() { --d; }
    } leave{depth};
    out = interpreter.DeclaredResult(user, std::move(out), *user.Defining());
    return flow;
  }

  // A plain callee without a tree: its compiled block (FastBlocks::CallCompiled).
  [[gnu::noinline]] bool Compiled(Env& env, UserFunction& user, std::span<const Value> arguments,
                                  Value& out) const {
    return blocks_.CallCompiled(env, user, arguments, out);
  }

  [[noreturn]] [[gnu::noinline]] void OutsideLoop(Completion flow, const UserFunction& user) const {
    RunState& state = RunState::Current();
    throw blocks_.Owner().OutsideLoop(flow, state.SignalAt,
                                      state.SignalModule ? *state.SignalModule : *user.Where);
  }

  // Every other callee: arguments evaluated in order, then the call.
  Value CallOther(Env& env, bool found, const Value& function) const {
    Interpreter& interpreter = blocks_.Owner();
    std::vector<Value> positional;
    positional.reserve(arguments_.size());
    for (const TreeExpr* argument : arguments_) positional.push_back(argument->Eval(env));
    if (found) return interpreter.Call(function, positional, nullptr, env.In, &blocks_.From());
    CallContext call(interpreter, command_->Name, positional, nullptr, env.In, &blocks_.From());
    call.Site = &node_;
    return interpreter.InvokeCommand(*command_, call);
  }

  const FastBlocks& blocks_;
  const ExprPlan& node_;
  std::vector<const TreeExpr*> arguments_;
  const CommandDefinition* command_;
  // The names the call reads whose values the tree holds.
  SlotNames visible_;
  // The interpreter's, fixed for its life.
  const std::int32_t max_depth_ = blocks_.Owner().Options().MaxDepth;
};

// A call whose whole work is its Self::Run(env, out), a completion: the tree's four entries
// over it, written once for every kind of call by name.
template <typename Self>
class RunCall : public CallExpr {
 public:
  template <class... Args>
  explicit RunCall(Args&&... args) : CallExpr(std::forward<Args>(args)...) {
    this->finishes_ = true;
    this->calls_ = true;
  }
  Value Eval(Env& env) const override {
    Value out;
    TreeCompile::Leaving(Call(env, out));
    return out;
  }
  bool Num(Env& env, double& number, Value& value) const override {
    TreeCompile::Leaving(Call(env, value));
    if (!value.IsNumber()) return false;
    number = value.AsNumber();
    return true;
  }
  void Into(Env& env, Value& out) const override { TreeCompile::Leaving(Call(env, out)); }
  Completion Finish(Env& env, Value& out) const override { return Call(env, out); }

 private:
  [[gnu::always_inline]] Completion Call(Env& env, Value& out) const {
    return static_cast<const Self&>(*this).Run(env, out);
  }
};

// A call of N arguments (at most four): a plain user function takes them
// from a small array on the stack. `Over`: an argument calls (TreeExpr::Calls), so the values
// are taken through Finish and a callee's error completion ends this call's, the call not made.
template <std::size_t N, bool Over = false>
class CallOf final : public RunCall<CallOf<N, Over>> {
 public:
  using RunCall<CallOf<N, Over>>::RunCall;

 private:
  friend class RunCall<CallOf<N, Over>>;
  // The call's own parts, named through the base the entries' template makes dependent.
  using CallExpr::arguments_, CallExpr::blocks_, CallExpr::command_, CallExpr::node_;
  using CallExpr::CallOther, CallExpr::Compiled, CallExpr::Count, CallExpr::Hot, CallExpr::Unfound,
      CallExpr::Watched;
  // The callee found by name, held while its arguments and its body run (they may store into
  // its variable), let go inline: every such call takes this path.
  class Held {
   public:
    explicit Held(const HeapObject& held) noexcept : held_(held) { held_.AddRef(); }
    ~Held() { held_.ReleaseInline(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

   private:
    const HeapObject& held_;
  };
  // The argument values, which become the callee's frame.
  struct Arguments {
    Value Items[N == 0 ? 1 : N];
    [[gnu::always_inline]] ~Arguments() = default;
    Value* data() { return Items; }
  };
  // The arguments in order, each made in its place; over calls, `raised` when one ended in an
  // error completion (the rest not made).
  template <std::size_t... I>
  Arguments Evaluated(Env& env, bool& raised, std::index_sequence<I...>) const {
    if constexpr (N == 0) {
      return Arguments{};
    } else if constexpr (Over) {
      Arguments made;
      raised = !((arguments_[I]->Finish(env, made.Items[I]) != Completion::Error) && ...);
      return made;
    } else {
      return Arguments{{arguments_[I]->Eval(env)...}};
    }
  }

  // The call, its value in `out`; Error when the callee's tree ended in an error completion.
  [[gnu::always_inline]] Completion Run(Env& env, Value& out) const {
    Count();
    if (const Value* held = env.In.PeekHinted(node_.Name, node_.SlotHint)) {
      if (held->IsFunction()) {
        UserFunction* user = static_cast<FunctionValue*>(held->Object())->User();
        // The body's own function called again, the way recursion goes:
        // its caller holds it, so it needs no reference while it runs, and
        // all that it was checked for when it was entered still holds.
        if (user && user == env.Self) {
          const TreeMethod* method = user->Tree.load(std::memory_order_acquire);
          if (static_cast<std::size_t>(method->Parameters()) == N && !Watched()) [[likely]] {
            try {
              bool raised = false;
              Arguments arguments = Evaluated(env, raised, std::make_index_sequence<N>());
              if (raised) [[unlikely]]
                return Completion::Error;
              return this->template Enter<N>(env, *method, *user, arguments.data(), out);
            } catch (WendrilException& error) {
              Placement::Node(error, node_, &blocks_.From());
              throw;
            } catch (...) {
              Placement::AtNode(node_, &blocks_.From());
            }
          }
        }
        if (user && user->Shape->Plain) {
          const Held keep(*user);
          return Plain(env, *user, out);
        }
        if (user && user->Shape->Binds) {
          const Held keep(*user);
          return Typed(env, *user, out);
        }
      }
    }
    out = General(env);
    return Completion::Normal;
  }

  // A user function whose shape Binds, found by name; the caller holds a reference while its
  // arguments and its body run.
  [[gnu::noinline]] Completion Typed(Env& env, UserFunction& user, Value& out) const {
    try {
      bool raised = false;
      Arguments arguments = Evaluated(env, raised, std::make_index_sequence<N>());
      if (raised) [[unlikely]]
        return Completion::Error;
      return this->template Bound<N>(env, user, arguments.data(), out);
    } catch (WendrilException& error) {
      Placement::Node(error, node_, &blocks_.From());
      throw;
    } catch (...) {
      Placement::AtNode(node_, &blocks_.From());
    }
  }

  // A plain user function found by name; the caller holds a reference
  // while its arguments and its body run.
  [[gnu::noinline]] Completion Plain(Env& env, UserFunction& user, Value& out) const {
    try {
      bool raised = false;
      Arguments arguments = Evaluated(env, raised, std::make_index_sequence<N>());
      if (raised) [[unlikely]]
        return Completion::Error;
      if (const TreeMethod* method = Hot(user, N)) {
        return this->template Enter<N>(env, *method, user, arguments.data(), out);
      }
      if (Compiled(env, user, std::span<const Value>(arguments.data(), N), out)) {
        return Completion::Normal;
      }
      out = blocks_.Owner().CallUser(user, std::span<const Value>(arguments.data(), N), nullptr,
                                     &blocks_.From());
      return Completion::Normal;
    } catch (WendrilException& error) {
      Placement::Node(error, node_, &blocks_.From());
      throw;
    } catch (...) {
      Placement::AtNode(node_, &blocks_.From());
    }
  }

  // Any other callee, found by name.
  [[gnu::noinline]] Value General(Env& env) const {
    try {
      Value function;
      const bool found =
          env.In.TryGetHinted(node_.Name, node_.SlotHint, function) && function.IsFunction();
      // Unknown names fail exactly as interpreted, before any argument runs.
      if (!found && !command_) return Unfound(env);
      if (found) {
        UserFunction* user = static_cast<FunctionValue*>(function.Object())->User();
        if (user && user->Shape->Plain) {
          Value out;
          TreeCompile::Leaving(Plain(env, *user, out));
          return out;
        }
        if (user && user->Shape->Binds) {
          Value out;
          TreeCompile::Leaving(Typed(env, *user, out));
          return out;
        }
      }
      return CallOther(env, found, function);
    } catch (WendrilException& error) {
      Placement::Node(error, node_, &blocks_.From());
      throw;
    } catch (...) {
      Placement::AtNode(node_, &blocks_.From());
    }
  }
};

// name(...) giving up to four values, some by name, to a function the module declares: a function
// with a parameter for each value, all of which the site places (NamedCall), takes them as a call
// of as many values by position would, its tree entered straight; any other call is
// FastBlocks::CallNamed's. One class for every count (each class more is relocated at every
// start).
class CallNamedOf final : public RunCall<CallNamedOf> {
 public:
  static constexpr std::size_t kMostValues = 4;
  CallNamedOf(const FastBlocks& blocks, const ExprPlan& node,
              std::vector<const TreeExpr*> arguments, const Lex* level)
      : RunCall(blocks, node, std::move(arguments), level),
        values_(arguments_.begin(), arguments_.end()),
        named_(node) {}

 private:
  friend class RunCall<CallNamedOf>;
  // The call, its value in `out`; Error when the callee's tree ended in an error completion.
  Completion Run(Env& env, Value& out) const {
    Count();
    const std::size_t count = values_.size();
    if (const Value* held = env.In.PeekHinted(node_.Name, node_.SlotHint);
        held && held->IsFunction()) {
      UserFunction* user = static_cast<FunctionValue*>(held->Object())->User();
      std::uint8_t scratch[kMostValues];
      if (user && user->Shape->ParameterCount == count) {
        if (const std::uint8_t* place = named_.Place(*user, scratch, Alone())) {
          const Ref<HeapObject> keep(user);
          switch (count) {
            case 1:
              return Placed<1>(env, *user, place, out);
            case 2:
              return Placed<2>(env, *user, place, out);
            case 3:
              return Placed<3>(env, *user, place, out);
            default:
              return Placed<4>(env, *user, place, out);
          }
        }
      }
    }
    out = General(env);
    return Completion::Normal;
  }

  // Each value into its parameter's slot, in written order, then the call by position.
  template <std::size_t N>
  [[gnu::noinline]] Completion Placed(Env& env, UserFunction& user, const std::uint8_t* place,
                                      Value& out) const {
    try {
      Value values[N];
      bool functions = false;
      for (std::size_t i = 0; i < N; ++i) {
        values[place[i]] = arguments_[i]->Eval(env);
        functions |= values[place[i]].IsFunction();
      }
      // A function given as a value is bound by its name, as the general call binds it.
      if (functions) [[unlikely]] {
        std::vector<Value> positional;
        std::vector<std::pair<std::u16string, Value>> named;
        named_.Split(values, place, positional, named);
        Interpreter& interpreter = blocks_.Owner();
        interpreter.EnterScript();
        out = interpreter.CallUser(user, positional, &named, &blocks_.From());
        return Completion::Normal;
      }
      if (!user.Shape->Plain) return this->template Bound<N>(env, user, values, out);
      if (const TreeMethod* method = Hot(user, N)) {
        return Enter<N>(env, *method, user, values, out);
      }
      const std::span<const Value> given(values, N);
      if (Compiled(env, user, given, out)) return Completion::Normal;
      out = blocks_.Owner().CallUser(user, given, nullptr, &blocks_.From());
      return Completion::Normal;
    } catch (WendrilException& error) {
      Placement::Node(error, node_, &blocks_.From());
      throw;
    } catch (...) {
      Placement::AtNode(node_, &blocks_.From());
    }
  }

  // Any other callee, found by name.
  [[gnu::noinline]] Value General(Env& env) const {
    try {
      Value function;
      if (!env.In.TryGetHinted(node_.Name, node_.SlotHint, function) || !function.IsFunction()) {
        return Unfound(env);
      }
      return blocks_.CallNamed(env, function, named_, values_);
    } catch (WendrilException& error) {
      Placement::Node(error, node_, &blocks_.From());
      throw;
    } catch (...) {
      Placement::AtNode(node_, &blocks_.From());
    }
  }

  // No thread runs, so the site may keep what it found.
  bool Alone() const { return !blocks_.Owner().ThreadedFlag()->load(std::memory_order_relaxed); }

  // The arguments as the region tier's calls take them.
  std::vector<const Expr*> values_;
  NamedCall named_;
};

// More than four arguments: a plain user function whose body is a tree takes up to eight (as
// many as a call binds on the stack) in its frame, one that binds them its compiled block;
// anything else as the region tier calls.
class CallMany final : public CallExpr {
 public:
  using CallExpr::CallExpr;
  Value Eval(Env& env) const override {
    Count();
    try {
      Value function;
      const bool found =
          env.In.TryGetHinted(node_.Name, node_.SlotHint, function) && function.IsFunction();
      if (!found && !command_) return Unfound(env);
      UserFunction* user = found ? static_cast<FunctionValue*>(function.Object())->User() : nullptr;
      const std::size_t count = arguments_.size();
      if (user && (user->Shape->Plain || user->Shape->Binds) && count <= Interpreter::kBoundSlots) {
        return Direct(env, *user, count);
      }
      return CallOther(env, found, function);
    } catch (WendrilException& error) {
      Placement::Node(error, node_, &blocks_.From());
      throw;
    } catch (...) {
      Placement::AtNode(node_, &blocks_.From());
    }
  }

 private:
  // The arguments on the stack, then the callee's tree or compiled block (the caller's `function`
  // holds the callee while they run).
  Value Direct(Env& env, UserFunction& user, std::size_t count) const {
    Interpreter& interpreter = blocks_.Owner();
    Interpreter::BoundValues arguments(count);
    for (std::size_t i = 0; i < count; ++i) arguments.data()[i] = arguments_[i]->Eval(env);
    const std::span<const Value> given = arguments.Span();
    Value out;
    if (!user.Shape->Plain) {
      if (!blocks_.CallBound(env, user, given, out)) {
        out = interpreter.CallUser(user, given, nullptr, &blocks_.From());
      }
      return out;
    }
    if (const TreeMethod* method = Hot(user, count)) {
      if (!env.Depth) env.Depth = &interpreter.Depth();
      TreeCompile::Leaving(Framed(*method, user, given, out, *env.Depth));
      return out;
    }
    if (Compiled(env, user, given, out)) return out;
    return interpreter.CallUser(user, given, nullptr, &blocks_.From());
  }
};

// callee(...) with N positional values (at most four), the callee an expression (a lambda held
// in a variable, say): a plain user function whose body is a tree is entered as a call by name
// enters it; everything else is the interpreter's evaluated call.
template <std::size_t N>
class ValueCallOf final : public CallExpr {
 public:
  ValueCallOf(const FastBlocks& blocks, const ExprPlan& node, const TreeExpr* callee,
              std::vector<const TreeExpr*> arguments)
      : CallExpr(blocks, node, std::move(arguments)), callee_(callee) {
    bool stores = false;
    for (const ArgumentPlan& argument : node.Arguments) stores |= MayStore(argument.Value);
    if (!stores) borrowed_ = callee->OwnSlot();
  }
  const Expr* First() const override { return callee_; }
  Value Eval(Env& env) const override {
    Value out;
    Run(env, out);
    return out;
  }
  bool Num(Env& env, double& number, Value& value) const override {
    Run(env, value);
    if (!value.IsNumber()) return false;
    number = value.AsNumber();
    return true;
  }
  void Into(Env& env, Value& out) const override { Run(env, out); }

 private:
  void Run(Env& env, Value& out) const {
    Count();
    if (borrowed_ >= 0) {
      const Value& cell = env.Slots[borrowed_];
      // The result goes elsewhere: storing it cannot let go of the function while it runs.
      if (!cell.IsUnset() && &cell != &out) {
        callee_->Count();
        Call(env, cell, out);
        return;
      }
    }
    Owned(env, out);
  }
  // The callee evaluated, and held while it runs.
  [[gnu::noinline]] void Owned(Env& env, Value& out) const {
    const Value function = callee_->Eval(env);
    Call(env, function, out);
  }
  // A plain function's tree entered here; every other callee out of line.
  [[gnu::always_inline]] void Call(Env& env, const Value& function, Value& out) const {
    try {
      Value arguments[N == 0 ? 1 : N];
      for (std::size_t i = 0; i < N; ++i) arguments[i] = arguments_[i]->Eval(env);
      if (function.IsFunction()) {
        UserFunction* user = static_cast<FunctionValue*>(function.Object())->User();
        if (user && user->Shape->Plain) {
          if (const TreeMethod* method = Hot(*user, N)) {
            TreeCompile::Leaving(Enter<N>(env, *method, *user, arguments, out));
            return;
          }
        }
      }
      Other(env, function, arguments, out);
    } catch (...) {
      Placement::AtNode(node_, &blocks_.From());
    }
  }
  // The rest of Call, past a plain function with a tree: its compiled block, a callee that
  // binds, or the interpreter's evaluated call.
  [[gnu::noinline]] void Other(Env& env, const Value& function, Value* arguments,
                               Value& out) const {
    if (function.IsFunction()) {
      UserFunction* user = static_cast<FunctionValue*>(function.Object())->User();
      if (user && user->Shape->Plain) {
        if (Compiled(env, *user, std::span<const Value>(arguments, N), out)) return;
      }
      if (user && user->Shape->Binds && N <= user->Shape->ParameterCount) {
        TreeCompile::Leaving(this->template Bound<N>(env, *user, arguments, out));
        return;
      }
    }
    std::vector<Value> positional(std::make_move_iterator(arguments),
                                  std::make_move_iterator(arguments + N));
    std::vector<std::pair<std::u16string, Value>> named;
    out = blocks_.Owner().CallEvaluated(function, node_, positional, named, *env.In,
                                        blocks_.Context());
  }

  // Whether evaluating the node may store into a variable (an assignment, a match's or a
  // catch's binding), which could be the callee's. Calls store into no slot of this frame.
  static bool MayStore(const ExprPlan* node) {
    if (!node) return false;
    switch (node->Op) {
      case ExprOp::Assign:
      case ExprOp::Match:
      case ExprOp::Catch:
      case ExprOp::TryEach:
      case ExprOp::ComponentBlock:
      case ExprOp::Invalid:
        return true;
      // Its body runs when called, over a scope of its own.
      case ExprOp::Lambda:
        return false;
      case ExprOp::Constant:
      case ExprOp::Variable:
      case ExprOp::Identifier:
      case ExprOp::List:
      case ExprOp::Map:
      case ExprOp::Member:
      case ExprOp::Index:
      case ExprOp::MethodCall:
      case ExprOp::CommandCall:
      case ExprOp::Call:
      case ExprOp::Pipe:
      case ExprOp::Cast:
      case ExprOp::Negate:
      case ExprOp::Plus:
      case ExprOp::Not:
      case ExprOp::Binary:
      case ExprOp::And:
      case ExprOp::Or:
      case ExprOp::Coalesce:
      case ExprOp::Dotted:
      case ExprOp::Chain:
      case ExprOp::Conditional:
      case ExprOp::Range:
      case ExprOp::Throw:
      case ExprOp::Template:
      case ExprOp::TypedLiteral:
        break;
    }
    if (MayStore(node->A) || MayStore(node->B) || MayStore(node->C)) return true;
    for (const ExprPlan* item : node->Items) {
      if (MayStore(item)) return true;
    }
    for (const ArgumentPlan& argument : node->Arguments) {
      if (MayStore(argument.Value)) return true;
    }
    return false;
  }

  const TreeExpr* callee_;
  // The frame's slot the callee is read from, when no argument may store into a variable: a set
  // slot keeps the function alive through the call, as nothing the callee runs reaches the
  // frame's slots, so the call reads it in place instead of holding a count of its own.
  std::int32_t borrowed_ = -1;
};

const TreeExpr* Full(Tree& tree, const ExprPlan& node, Lex& level);

// The fused form of $name op constant over the full node, or the full node.
template <template <BinOp> class Fused, BinOp Op>
const TreeExpr* Fuse(Tree& tree, const ExprPlan& node, Lex& level, const TreeExpr* full) {
  if (node.A->Op != ExprOp::Variable || node.B->Op != ExprOp::Constant ||
      !node.B->Constant.IsNumber()) {
    return full;
  }
  const std::vector<std::int32_t> slots = level.Candidates(node.A->Name);
  if (slots.size() != 1) return full;
  return tree.Blocks().Make<Fused<Op>>(tree.Blocks().Owner(), slots[0], node.B->Constant.AsNumber(),
                                       full, full->First());
}

// The fused form of $name % divisor op constant over the full comparison, or null.
template <BinOp Op>
const TreeExpr* FuseRemainder(Tree& tree, const ExprPlan& node, Lex& level, const TreeExpr* full) {
  const ExprPlan& left = *node.A;
  if (left.Op != ExprOp::Binary || left.Binary != BinOp::Modulo || left.A->Op != ExprOp::Variable ||
      left.B->Op != ExprOp::Constant || !left.B->Constant.IsNumber() ||
      node.B->Op != ExprOp::Constant || !node.B->Constant.IsNumber()) {
    return nullptr;
  }
  const std::vector<std::int32_t> slots = level.Candidates(left.A->Name);
  if (slots.size() != 1) return nullptr;
  return tree.Blocks().Make<SlotRemainderCompare<Op>>(
      tree.Blocks().Owner(), slots[0], left.B->Constant.AsNumber(), node.B->Constant.AsNumber(),
      full, full->First());
}

// A comparison: fused over a remainder or a variable, or the full node.
template <BinOp Op>
const TreeExpr* Comparison(Tree& tree, const ExprPlan& node, Lex& level, const TreeExpr* full) {
  if (const TreeExpr* fused = FuseRemainder<Op>(tree, node, level, full)) return fused;
  return Fuse<SlotConstantCompare, Op>(tree, node, level, full);
}

const TreeExpr* Binary(Tree& tree, const ExprPlan& node, Lex& level) {
  const TreeExpr* full = Full(tree, node, level);
  if (!full) return nullptr;
  return ForPlainBinary(
      node.Binary,
      [&]<BinOp Op>() -> const TreeExpr* {
        if constexpr (IsComparison(Op)) {
          return Comparison<Op>(tree, node, level, full);
        } else {
          return Fuse<SlotConstantArithmetic, Op>(tree, node, level, full);
        }
      },
      [&] { return full; });
}

const TreeExpr* Full(Tree& tree, const ExprPlan& node, Lex& level) {
  FastBlocks& blocks = tree.Blocks();
  return ForPlainBinary(
      node.Binary,
      [&]<BinOp Op>() -> const TreeExpr* {
        const TreeExpr* left = TreeCompile::Expression(tree, *node.A, level);
        const TreeExpr* right = TreeCompile::Expression(tree, *node.B, level);
        if constexpr (IsComparison(Op)) {
          return blocks.Make<CompareExpr<Op>>(blocks, node, left, right);
        } else {
          return blocks.Make<ArithmeticExpr<Op>>(blocks, node, left, right, level);
        }
      },
      []() -> const TreeExpr* { return nullptr; });
}

template <std::size_t N>
const TreeExpr* CallOver(FastBlocks& blocks, const ExprPlan& node,
                         std::vector<const TreeExpr*> arguments, Lex& level) {
  return blocks.Make<CallOf<N, true>>(blocks, node, std::move(arguments), &level);
}

const TreeExpr* Typed(Tree& tree, const ExprPlan& node, Lex& level) {
  FastBlocks& blocks = tree.Blocks();
  switch (node.Op) {
    case ExprOp::Constant:
      return blocks.Make<Constant>(node.Constant);
    case ExprOp::Variable: {
      const std::vector<std::int32_t> slots = level.Candidates(node.Name);
      if (const std::int32_t place = level.Owner().FieldAt(node.Name, level); place >= 0) {
        return blocks.Make<FieldRead>(level.Owner().ThisSlot, place, node.Name,
                                      blocks.Compile(node, &level));
      }
      if (slots.empty()) return blocks.Make<ScopeRead>(node, blocks.Compile(node, &level));
      if (slots.size() != 1) return nullptr;
      return blocks.Make<SlotRead>(slots[0], blocks.Compile(node, &level));
    }
    case ExprOp::Binary:
      return Binary(tree, node, level);
    case ExprOp::Member:
    case ExprOp::Index:
    case ExprOp::MethodCall:
      return TreeCompile::Member(tree, node, level);
    case ExprOp::Negate:
      return blocks.Make<NegateExpr>(blocks, node, TreeCompile::Expression(tree, *node.A, level));
    case ExprOp::Not:
      return blocks.Make<NotExpr>(blocks, node, TreeCompile::Expression(tree, *node.A, level));
    case ExprOp::And:
      return blocks.Make<AndExpr>(TreeCompile::Expression(tree, *node.A, level),
                                  TreeCompile::Expression(tree, *node.B, level));
    case ExprOp::Or:
      return blocks.Make<OrExpr>(TreeCompile::Expression(tree, *node.A, level),
                                 TreeCompile::Expression(tree, *node.B, level));
    case ExprOp::Call: {
      // Bare words are the binder's to read, as written.
      if (!node.A || !ArgumentBinder::WrittenPlain(node) || node.Arguments.size() > 4) {
        return nullptr;
      }
      for (const ArgumentPlan& argument : node.Arguments) {
        if (argument.Name || argument.IsFlag || !argument.Value) return nullptr;
      }
      const TreeExpr* callee = TreeCompile::Expression(tree, *node.A, level);
      std::vector<const TreeExpr*> arguments;
      for (const ArgumentPlan& argument : node.Arguments) {
        arguments.push_back(TreeCompile::Expression(tree, *argument.Value, level));
      }
      switch (arguments.size()) {
        case 0:
          return blocks.Make<ValueCallOf<0>>(blocks, node, callee, std::move(arguments));
        case 1:
          return blocks.Make<ValueCallOf<1>>(blocks, node, callee, std::move(arguments));
        case 2:
          return blocks.Make<ValueCallOf<2>>(blocks, node, callee, std::move(arguments));
        case 3:
          return blocks.Make<ValueCallOf<3>>(blocks, node, callee, std::move(arguments));
        default:
          return blocks.Make<ValueCallOf<4>>(blocks, node, callee, std::move(arguments));
      }
    }
    case ExprOp::CommandCall: {
      // Values given by name to a function the module declares.
      if (node.Inclusive && !level.Owner().Names.count(node.Name) && NamedCall::Fits(node) &&
          node.Arguments.size() <= CallNamedOf::kMostValues && blocks.Declared(node.Name)) {
        std::vector<const TreeExpr*> arguments;
        for (const ArgumentPlan& argument : node.Arguments) {
          arguments.push_back(TreeCompile::Expression(tree, *argument.Value, level));
        }
        return blocks.Make<CallNamedOf>(blocks, node, std::move(arguments), &level);
      }
      // A type's construction reads its values as tree expressions (fields and members in place).
      if (node.Inclusive && !level.Owner().Names.count(node.Name) &&
          FastBlocks::TypeCallFits(blocks, node)) {
        std::vector<const Expr*> arguments;
        for (const ArgumentPlan& argument : node.Arguments) {
          arguments.push_back(TreeCompile::Expression(tree, *argument.Value, level));
        }
        return TreeCompile::Wrap(tree, blocks.TypeCall(node, std::move(arguments), &level));
      }
      if (!TreeCompile::PlainCall(node, level)) return nullptr;
      std::vector<const TreeExpr*> arguments;
      for (const ArgumentPlan& argument : node.Arguments) {
        arguments.push_back(TreeCompile::Expression(tree, *argument.Value, level));
      }
      // A value that calls takes the argument path through Finish; the others keep theirs.
      const bool over = std::any_of(arguments.begin(), arguments.end(),
                                    [](const TreeExpr* argument) { return argument->Calls(); });
      switch (arguments.size()) {
        case 0:
          return blocks.Make<CallOf<0>>(blocks, node, std::move(arguments), &level);
        case 1:
          return over ? CallOver<1>(blocks, node, std::move(arguments), level)
                      : blocks.Make<CallOf<1>>(blocks, node, std::move(arguments), &level);
        case 2:
          return over ? CallOver<2>(blocks, node, std::move(arguments), level)
                      : blocks.Make<CallOf<2>>(blocks, node, std::move(arguments), &level);
        case 3:
          return over ? CallOver<3>(blocks, node, std::move(arguments), level)
                      : blocks.Make<CallOf<3>>(blocks, node, std::move(arguments), &level);
        case 4:
          return over ? CallOver<4>(blocks, node, std::move(arguments), level)
                      : blocks.Make<CallOf<4>>(blocks, node, std::move(arguments), &level);
        default:
          return blocks.Make<CallMany>(blocks, node, std::move(arguments), &level);
      }
    }
    default:
      return nullptr;
  }
}

// Runs a compiled body as a call one level deeper, its values made by `enter` inside the level;
// false at the depth or stack limit, where the general call reports it. The body's error
// completion is thrown on, or left waiting with `*raised` set when the caller takes it.
template <typename Enter>
bool RunDeeper(Env& env, Interpreter& interpreter, const CompiledBlock& block, UserFunction& user,
               Value& out, Completion* raised, Enter&& enter) {
  if (!env.Depth) env.Depth = &interpreter.Depth();
  std::int32_t& depth = *env.Depth;
  if (depth >= interpreter.Options().MaxDepth || StackThread::StackLeft() < kStackReserve) {
    return false;
  }
  ++depth;
  struct Leave {
    std::int32_t& d;
    ~Leave() { --d; }
  } leave{depth};
  const Completion flow = block.RunCall(*user.Defining(), enter(), out);
  if (flow == Completion::Error) [[unlikely]] {
    if (!raised) Interpreter::RaiseOn();
    *raised = flow;
  } else if (flow == Completion::Break || flow == Completion::Continue) {
    RunState& state = RunState::Current();
    throw interpreter.OutsideLoop(flow, state.SignalAt,
                                  state.SignalModule ? *state.SignalModule : *user.Where);
  }
  return true;
}

}  // namespace

bool FastBlocks::CallBound(Env& env, UserFunction& user, std::span<const Value> given, Value& out,
                           Completion* raised) const {
  Interpreter& interpreter = interpreter_;
  const FunctionShape& shape = *user.Shape;
  const std::size_t slots = shape.ParameterCount;
  if (DependencyTrace::Ever() || TimingRecorder::Current() || user.Where->Owner != &interpreter ||
      (user.IsLambda && given.size() > slots)) {
    return false;
  }
  if (!user.IsLambda) {
    for (const Value& value : given) {
      if (value.IsFunction()) return false;
    }
  }
  const CompiledBlock* block = interpreter.BoundBlock(user);
  if (!block) return false;
  Interpreter::BoundValues bound(slots);
  const bool ran = RunDeeper(env, interpreter, *block, user, out, raised, [&] {
    interpreter.BindPlaced(user, given, bound.data());
    return bound.Span();
  });
  if (!ran) return false;
  if (raised && *raised == Completion::Error) [[unlikely]]
    return true;
  if (shape.Returns) out = interpreter.DeclaredResult(user, std::move(out), *user.Defining());
  return true;
}

Value FastBlocks::CallNamed(Env& env, const Value& function, const NamedCall& site,
                            std::span<const Expr* const> arguments) const {
  Interpreter& interpreter = interpreter_;
  UserFunction* user = static_cast<FunctionValue*>(function.Object())->User();
  std::uint8_t scratch[NamedCall::kMost];
  const std::uint8_t* place = nullptr;
  if (user && user->Shape->ParameterCount <= Interpreter::kBoundSlots) {
    place =
        site.Place(*user, scratch, !interpreter.ThreadedFlag()->load(std::memory_order_relaxed));
  }
  std::vector<Value> positional;
  std::vector<std::pair<std::u16string, Value>> named;
  if (place) {
    const FunctionShape& shape = *user->Shape;
    const std::size_t slots = shape.ParameterCount;
    const std::size_t count = arguments.size();
    Interpreter::BoundValues values(slots);
    Value* bound = values.data();
    bool filled[Interpreter::kBoundSlots] = {};
    bool functions = false;
    for (std::size_t i = 0; i < count; ++i) {
      Value& value = bound[place[i]];
      value = arguments[i]->Eval(env);
      filled[place[i]] = true;
      functions |= value.IsFunction();
    }
    if (!functions) {
      Value out;
      // A value for each parameter of a plain function: the call by position it is the same as.
      if (count == slots && shape.Plain) {
        if (CallCompiled(env, *user, values.Span(), out)) return out;
        return interpreter.CallUser(*user, values.Span(), nullptr, &module_);
      }
      if (CallFilled(env, *user, bound, filled, out)) return out;
    }
    site.Split(bound, place, positional, named);
  } else {
    site.Evaluated([&](std::size_t i) { return arguments[i]->Eval(env); }, positional, named);
  }
  return interpreter.Call(function, positional, &named, env.In, &module_);
}

bool FastBlocks::CallFilled(Env& env, UserFunction& user, Value* bound, const bool* filled,
                            Value& out) const {
  Interpreter& interpreter = interpreter_;
  if (DependencyTrace::Ever() || TimingRecorder::Current() || user.Where->Owner != &interpreter) {
    return false;
  }
  const CompiledBlock* block = interpreter.BoundBlock(user);
  if (!block) return false;
  const std::span<const Value> values(bound, user.Shape->ParameterCount);
  const bool ran = RunDeeper(env, interpreter, *block, user, out, nullptr, [&] {
    interpreter.BindFilled(user, bound, filled);
    return values;
  });
  if (!ran) return false;
  if (user.Shape->Returns) {
    out = interpreter.DeclaredResult(user, std::move(out), *user.Defining());
  }
  return true;
}

bool FastBlocks::CallCompiled(Env& env, UserFunction& user, std::span<const Value> arguments,
                              Value& out, Completion* raised) const {
  Interpreter& interpreter = interpreter_;
  if (DependencyTrace::Ever() || TimingRecorder::Current() || user.Where->Owner != &interpreter) {
    return false;
  }
  if (!user.IsLambda) {
    for (const Value& value : arguments) {
      if (value.IsFunction()) return false;
    }
  }
  const CompiledBlock* block = interpreter.PlainBlock(user, arguments.size(), nullptr);
  if (!block) return false;
  return RunDeeper(env, interpreter, *block, user, out, raised, [&] { return arguments; });
}

namespace TreeCompile {

const TreeMethod* Settle(const UserFunction& user) {
  const FunctionShape& shape = *user.Shape;
  const TreeMethod* never = UserFunction::NoTree();
  // What is settled holds for every function of the shape: kept on both.
  auto settled = [&](const TreeMethod* method) {
    shape.Tree.store(method, std::memory_order_release);
    user.Tree.store(method, std::memory_order_release);
    return method;
  };
  const InterpreterOptions& options = user.Where->Owner->Options();
  // A shape that Binds is entered only by the calls that bind its values first.
  const bool bindable = shape.Plain || shape.Binds;
  if (shape.Expression && bindable && !options.Debugger && options.Mode != Compilation::Off) {
    // One expression: its compiled block's method, once a call compiled it (a component's
    // block and a declared fn that only makes a lambda never are).
    const ExprOp root = shape.Expression->Op;
    const void* entry = shape.Compiled.Entries[2].load(std::memory_order_acquire);
    if (!entry && root != ExprOp::ComponentBlock && (user.IsLambda || root != ExprOp::Lambda)) {
      return nullptr;
    }
    const TreeMethod* method =
        entry == BodyCompilers::NotCompiled()
            ? nullptr
            : FastBlocks::ExpressionMethod(static_cast<const CompiledBlock*>(entry));
    return settled(method ? method : never);
  }
  if (!shape.Body || shape.Expression || !bindable || !shape.Body->Compiled.Owned() ||
      options.Debugger || options.Mode == Compilation::Off) {
    return settled(never);
  }
  const CompiledBlock* block = BodyCompilers::FunctionBlock(shape.Compiled);
  if (!block) return nullptr;
  const auto* tiered = dynamic_cast<const TieredBlock*>(block);
  if (!tiered || tiered->Failed()) return settled(never);
  const TreeMethod* method = tiered->Method();
  return method ? settled(method) : nullptr;
}

bool PlainCall(const ExprPlan& node, Lex& level) {
  // Without brackets it is the function as a value.
  if (!node.Inclusive) return false;
  // A region variable of the command's name is seen only by a snapshot.
  if (level.Owner().Names.count(node.Name)) return false;
  // Bare words and bare lists are the binder's to read, as written.
  for (const ArgumentPlan& argument : node.Arguments) {
    if (argument.Name || argument.IsFlag || !argument.Value) return false;
  }
  return ArgumentBinder::WrittenPlain(node);
}

const TreeExpr* Wrap(Tree& tree, const Expr* expression) {
  if (const auto* typed = dynamic_cast<const TreeExpr*>(expression)) return typed;
  return tree.Blocks().Make<Wrapped>(expression);
}

bool IsWrapped(const TreeExpr* expression) {
  return dynamic_cast<const Wrapped*>(expression) != nullptr;
}

const Expr* Unwrapped(const TreeExpr* expression) {
  if (const auto* wrapped = dynamic_cast<const Wrapped*>(expression)) return wrapped->Inner();
  return expression;
}

const TreeExpr* Expression(Tree& tree, const ExprPlan& node, Lex& level) {
  FastBlocks& blocks = tree.Blocks();
  // The operands' steps are located at this node, as in the region tier.
  const std::int32_t place = blocks.Place();
  const TreeExpr* out = nullptr;
  blocks.SetPlace(node.Offset);
  try {
    out = Typed(tree, node, level);
  } catch (...) {
    out = nullptr;
  }
  blocks.SetPlace(place);
  if (out && node.Spine) {
    const ExprPlan* variable = node.A;
    while (variable->Op == ExprOp::Binary) variable = variable->A;
    if (const std::int32_t slot = SlotOf(variable, level); slot >= 0) {
      blocks.Counted(out, place);
      return blocks.Make<TreeSpine>(out, blocks.Compile(node, &level), slot);
    }
    out = nullptr;
  }
  if (out) {
    blocks.Counted(out, place);
    return out;
  }
  return Wrap(tree, blocks.Compile(node, &level));
}

std::int32_t SlotOf(const ExprPlan* node, Lex& level) {
  if (!node || node->Op != ExprOp::Variable) return -1;
  const std::vector<std::int32_t> slots = level.Candidates(node->Name);
  return slots.size() == 1 ? slots[0] : -1;
}

SlotTest SlotTestOf(const ExprPlan* node, Lex& level) {
  SlotTest test;
  if (!node || node->Op != ExprOp::Binary || node->B->Op != ExprOp::Constant ||
      !node->B->Constant.IsNumber()) {
    return test;
  }
  if (!IsComparison(node->Binary)) return test;
  const std::int32_t slot = SlotOf(node->A, level);
  if (slot < 0) return test;
  test.Slot = slot;
  test.Op = node->Binary;
  test.Constant = node->B->Constant.AsNumber();
  return test;
}

const TreeExpr* Attribute(Tree& tree, const AttributePlan* attribute, Lex& level) {
  if (attribute && attribute->Expression) return Expression(tree, *attribute->Expression, level);
  return Wrap(tree, tree.Blocks().Attribute(attribute, &level));
}

}  // namespace TreeCompile

}  // namespace Wendril::Core
