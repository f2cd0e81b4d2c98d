// Calls in fast loops: a call by name of a function of the module whose body runs on doubles
// (TreeNumbers.cpp), or of the lambda a variable holds, takes the loop's numbers as they are,
// without boxing them or writing the loop's locals back, since such a run reads and changes nothing
// but its own locals. The function is found at every call, as the tree finds it; one that is not
// the function the loop was planned for, or a run it can't finish on doubles, leaves the statement
// to its general form. The run's steps join the statement's, counted with them in one add.
// A built-in method of a list, a map or a text is called as its site found it, with the values
// the loop holds: nothing is written back around it, and should the built-in reach script code
// inside those values (a mask's symbol function, a type's default), the call stops before that
// code starts and the statement runs the general way.
#include <algorithm>
#include <array>

#include "Wendril.Core/Runtime/Compiler/FastLoopNumberSet.h"
#include "Wendril.Core/Runtime/Compiler/FastLoopRun.h"
#include "Wendril.Core/Runtime/Compiler/NamedCall.h"
#include "Wendril.Core/Runtime/Interpreter/DependencyTrace.h"
#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/StackThread.h"
#include "Wendril.Core/Runtime/Timing/TimingRecorder.h"

namespace Wendril::Core::FastLoops {
namespace {

// The call of the function `held` on `numbers`: its value, its steps added to the statement's;
// bails when it doesn't run on doubles.
[[gnu::noinline]] double OnDoubles(Frame& f, const Value* held, const FunctionShape& planned,
                                   double* numbers, std::size_t count, std::int32_t max_depth) {
  if (!held || !held->IsFunction()) Fail();
  const UserFunction* user = static_cast<FunctionValue*>(held->Object())->User();
  // Timings and tracing watch every call, through the interpreter's.
  if (!user || user->Shape.get() != &planned || DependencyTrace::Ever() ||
      TimingRecorder::Current()) {
    Fail();
  }
  const NumberBody* body = TreeCompile::NumbersOf(*user, count, *f.Owner);
  if (!body) Fail();
  Env& env = *f.E;
  if (!env.Depth) [[unlikely]]
    env.Depth = &f.Owner->Depth();
  const std::int32_t depth = *env.Depth;
  // The general call reports the limits.
  if (depth >= max_depth || StackThread::StackLeft() < TreeCompile::kStackReserve) Fail();
  double out;
  std::int64_t steps = 0;
  switch (TreeCompile::CallNumbersCollecting(*body, *user, numbers, depth, max_depth, f.Extra,
                                             *f.Owner, out, steps)) {
    case TreeCompile::NumberCall::Done:
      f.Extra += static_cast<std::int32_t>(steps);
      return out;
    case TreeCompile::NumberCall::Tree:
      f.Undone = Frame::kUndone;
      break;
    case TreeCompile::NumberCall::TreeOnly:
      f.Undone = Frame::kUndoneDeep;
      break;
  }
  Fail();
}

// name(...), the function read from the scopes; or, with `Held`, $name(...), the function the
// loop's local `var` holds.
template <std::size_t Count, bool Held>
class NCall final : public NNode<NCall<Count, Held>> {
 public:
  NCall(const ExprPlan& node, std::int32_t var, const FunctionShape& callee,
        std::array<const NExpr*, Count> arguments, std::int32_t max_depth)
      : node_(node), var_(var), callee_(callee), arguments_(arguments), max_depth_(max_depth) {}
  double N(Frame& f) const override {
    // Room for a callee's locals after its parameters.
    double numbers[8];
    for (std::size_t i = 0; i < Count; ++i) numbers[i] = arguments_[i]->N(f);
    const Value* held = Held ? &f.Locals[var_].O : f.E->In->PeekHinted(node_.Name, node_.SlotHint);
    return OnDoubles(f, held, callee_, numbers, Count, max_depth_);
  }

 private:
  const ExprPlan& node_;
  std::int32_t var_;
  const FunctionShape& callee_;
  std::array<const NExpr*, Count> arguments_;
  std::int32_t max_depth_;
};

// name(...) giving values by name, each evaluated in written order into its parameter's place:
// one class for every count (each class more is relocated at every start).
class NCallNamed final : public NNode<NCallNamed> {
 public:
  static constexpr std::size_t kMostValues = 4;
  NCallNamed(const ExprPlan& node, const FunctionShape& callee,
             const std::vector<const NExpr*>& arguments, const std::uint8_t* place,
             std::int32_t max_depth)
      : node_(node), callee_(callee), count_(arguments.size()), max_depth_(max_depth) {
    std::copy(arguments.begin(), arguments.end(), arguments_.begin());
    for (std::size_t i = 0; i < count_; ++i) place_ |= std::uint32_t{place[i]} << (8 * i);
  }
  double N(Frame& f) const override {
    double numbers[8];
    for (std::size_t i = 0; i < count_; ++i) {
      numbers[(place_ >> (8 * i)) & 0xff] = arguments_[i]->N(f);
    }
    return OnDoubles(f, f.E->In->PeekHinted(node_.Name, node_.SlotHint), callee_, numbers, count_,
                     max_depth_);
  }

 private:
  const ExprPlan& node_;
  const FunctionShape& callee_;
  std::size_t count_;
  std::int32_t max_depth_;
  std::array<const NExpr*, kMostValues> arguments_{};
  // The parameter of each value, a byte each from the lowest.
  std::uint32_t place_ = 0;
};

template <std::size_t Count>
const NExpr* Made(Plan& plan, const ExprPlan& node, std::int32_t var, const FunctionShape& callee,
                  const std::vector<const NExpr*>& arguments, std::int32_t max_depth) {
  std::array<const NExpr*, Count> items{};
  for (std::size_t i = 0; i < Count; ++i) items[i] = arguments[i];
  if (var >= 0) return plan.Make<NCall<Count, true>>(node, var, callee, items, max_depth);
  return plan.Make<NCall<Count, false>>(node, var, callee, items, max_depth);
}

// target->name(values...) of the built-in the site found for the receiver's kind, when that
// kind's method of the name was the core's at planning (`kinds`). It runs no script code (a
// value a callback could be bails before the call; code reached inside the values bails where it
// would start) and changes nothing its caller holds (the receiver is a copy, so never the only
// holder of a local's value); whatever the general call would decide otherwise (no method found
// yet, an error to report) bails, so the general statement runs it with its own messages, places
// and steps. The steps the built-in counts join the statement's, as a call's on doubles do.
// One class for every count of values (up to kMostValues): each class more is relocated at
// every start. A call whose result goes back into the entry its receiver is read from
// (ExprPlan::AssignsBackEntry) is given that entry, found in the holder's local (`holder`, its
// key `key` when it is an item), so that it may change a receiver the entry alone holds.
class OMethod final : public OExpr {
 public:
  static constexpr std::size_t kMostValues = 4;
  OMethod(const ExprPlan& node, Target target, std::vector<const OExpr*> arguments,
          std::uint32_t kinds, std::int32_t holder, const OExpr* key)
      : node_(node),
        target_(target),
        count_(arguments.size()),
        kinds_(kinds),
        holder_(holder),
        key_(key) {
    std::copy(arguments.begin(), arguments.end(), arguments_.begin());
  }
  Value O(Frame& f) const override {
    const Value target = target_.Var >= 0 ? f.Locals[target_.Var].O : target_.Of->O(f);
    if (!(kinds_ & KindBit(target.Kind()))) {
      if (target.Kind() == ValueKind::Record) MetRecord(f, node_);
      Fail();
    }
    std::array<Value, kMostValues> values;
    for (std::size_t i = 0; i < count_; ++i) {
      values[i] = arguments_[i]->O(f);
      if (!Plain(values[i])) Fail();
    }
    Interpreter& owner = *f.Owner;
    const FastLoop& loop = *f.Loop;
    const MethodDefinition* method = owner.CachedMethod(target, node_, &loop.From());
    if (!method) Fail();
    const Value* entry = nullptr;
    Value key;
    if (holder_ >= 0) {
      if (key_) key = key_->O(f);
      entry = Interpreter::EntryOf(&f.Locals[holder_].O, *node_.A, key_ ? &key : nullptr);
    }
    const std::int64_t steps = owner.StepsTaken();
    const std::int64_t clear = owner.StepsBeforeCheck();
    Value out;
    try {
      const Interpreter::HoldingValues holding(owner);
      HeldArguments held(std::span<Value>(values.data(), count_), *f.E->In);
      out = owner.CallCached(*method, target, node_, std::span<const Value>(values.data(), count_),
                             held, *f.E->In, loop.Context(), entry);
    } catch (...) {
      // Script code that would have run with the loop's values unwritten, an error, or a limit
      // reached: the general statement runs the built-in again and counts its steps again.
      TakeBack(owner, steps, clear);
      Fail();
    }
    const std::int64_t taken = owner.StepsTaken() - steps;
    if (taken == 0) [[likely]]
      return out;
    if (!TakeBack(owner, steps, clear)) Fail();
    f.Extra += static_cast<std::int32_t>(taken);
    return out;
  }

 private:
  // Takes back the steps the built-in counted since `steps`, so that they come after the
  // statement's steps before the call, as they do in the interpreter: true when they passed no
  // check (`clear` steps were left before one), so the statement counts them with its own. A
  // check among them ran short of those steps: the count is rewound so that the general
  // statement's steps meet it again where the interpreter does.
  static bool TakeBack(Interpreter& owner, std::int64_t steps, std::int64_t clear) {
    const std::int64_t taken = owner.StepsTaken() - steps;
    if (taken < clear) {
      owner.TakeBackSteps(static_cast<std::int32_t>(taken));
      return true;
    }
    owner.RewindSteps(steps);
    return false;
  }
  static bool Plain(const Value& value) {
    const ValueKind kind = value.Kind();
    return kind == ValueKind::Null || kind == ValueKind::Bool || kind == ValueKind::Number ||
           kind == ValueKind::Text || kind == ValueKind::List || kind == ValueKind::Map;
  }
  const ExprPlan& node_;
  Target target_;
  std::array<const OExpr*, kMostValues> arguments_{};
  std::size_t count_;
  std::uint32_t kinds_;
  std::int32_t holder_;
  const OExpr* key_;
};

}  // namespace

TV PlanBuilder::Method(const ExprPlan& node) {
  const Target target = TargetOf(node.A);
  std::vector<const OExpr*> arguments;
  for (const ArgumentPlan& argument : node.Arguments) {
    arguments.push_back(Box(Expression(argument.Value)));
  }
  if (arguments.size() > OMethod::kMostValues) throw NotFast{};
  // The entry's holder in a local of its own, and its key read again as it is a name or a
  // constant (ExprPlan::AssignsBackEntry).
  std::int32_t holder = -1;
  const OExpr* key = nullptr;
  if (node.AssignsBackEntry) {
    const Target of = TargetOf(node.A->A);
    holder = of.Var;
    if (holder >= 0 && node.A->Op == ExprOp::Index) key = Box(Expression(node.A->B));
  }
  TV out;
  out.T = tObject;
  out.O = plan_.Make<OMethod>(node, target, std::move(arguments), shape_.Methods.at(&node), holder,
                              key);
  return out;
}

TV PlanBuilder::Called(const ExprPlan& node, const FunctionShape& callee) {
  std::vector<const NExpr*> arguments;
  for (const ArgumentPlan& argument : node.Arguments) {
    arguments.push_back(Number(Expression(argument.Value)));
  }
  const std::int32_t max_depth = module_.Owner->Options().MaxDepth;
  const std::int32_t var = node.Op == ExprOp::Call ? shape_.VarOf.at(node.A) : -1;
  // A call giving values by name was planned for a callee it gives each parameter one.
  TV out;
  out.T = tNumber;
  if (node.Op == ExprOp::CommandCall && NamedCall::Fits(node)) {
    std::uint8_t place[NamedCall::kMost];
    if (arguments.size() > NCallNamed::kMostValues || !NamedCall(node).Places(callee, place)) {
      throw NotFast{};
    }
    out.N = plan_.Make<NCallNamed>(node, callee, arguments, place, max_depth);
    return out;
  }
  switch (arguments.size()) {
    case 0:
      out.N = Made<0>(plan_, node, var, callee, arguments, max_depth);
      break;
    case 1:
      out.N = Made<1>(plan_, node, var, callee, arguments, max_depth);
      break;
    case 2:
      out.N = Made<2>(plan_, node, var, callee, arguments, max_depth);
      break;
    case 3:
      out.N = Made<3>(plan_, node, var, callee, arguments, max_depth);
      break;
    case 4:
      out.N = Made<4>(plan_, node, var, callee, arguments, max_depth);
      break;
    default:
      throw NotFast{};
  }
  return out;
}

}  // namespace Wendril::Core::FastLoops
