// Numbers-only calls. A function whose body is guards (`if test { return
// value }`, `guard test else { ... }`), stores to its own locals and a last
// return, match over a number whose arms return, or try around such a body, over its
// parameters and locals, number constants, arithmetic, comparisons and
// calls by name, runs a second way once its tree is built: on plain doubles
// on the C++ stack, calling such functions straight with doubles, without a
// `Value`, a frame of slots or a reference count.
//
// Such a run can change nothing but the step count and its own locals: it
// reads only its parameters, its locals and the functions its calls name,
// and every name it calls is found once, when the run starts (nothing in it
// can give a name another value). So is every name a local's first store
// would give to an outer variable of that name: a function whose defining
// scopes hold one is left to the tree. Whatever it can't finish on doubles (an arguments that is
// not a number, a sum past 2^53, a name that holds no such function, the depth, an error raised by
// a step's checks) undoes it: the count goes back to where the call started and the tree runs the
// call, with its values, errors, locations and steps. An error, the depth or an undo inside a
// nested call keeps the calls inside that rerun off doubles, so each is
// found once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Compiler/FastBlocks.h"
#include "Wendril.Core/Runtime/Compiler/OperatorSwitch.h"
#include "Wendril.Core/Runtime/Compiler/TreeTier.h"
#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Interpreter/StackThread.h"

namespace Wendril::Core {

struct NumberRun;
struct NumberTable;

namespace {

constexpr std::size_t kArguments = 4;
// The parameters and locals of one body.
constexpr std::size_t kSlots = 8;
// Call sites of one body, and functions one run may reach.
constexpr std::size_t kSites = 8;
constexpr std::size_t kFunctions = 8;
// Outer variables one callback's body may read.
constexpr std::size_t kOuters = TreeCompile::kOuterReads;
// What one call on doubles may take of the C++ stack, at most.
constexpr std::size_t kFrameBytes = 1024;

thread_local std::int32_t t_off = 0;

}  // namespace

// One function of a run: its body and the table of each of its call sites'
// callee, found when the run started.
struct NumberTable {
  const UserFunction* User;
  const NumberBody* Body;
  const NumberTable* Callees[kSites];
};

// The functions a run rooted at one body reaches, each with its table: found when a run starts,
// and kept on the body, so that the next run rooted there finds its callees once more only when
// a site names another function than before.
struct NumberTables {
  // The function they were found for; null while they are not whole.
  const UserFunction* Root = nullptr;
  std::size_t Used = 0;
  // Left uninitialised: only the first `Used` are ever read.
  NumberTable Tables[kFunctions];
};

struct NumberRun {
  NumberRun(Interpreter& owner, std::int32_t depth, std::int32_t limit)
      : Owner(owner), Depth(depth), Limit(limit) {}
  Interpreter& Owner;
  std::int32_t Depth;
  std::int32_t Limit;
  // What can't finish on doubles undoes the run without unwinding: the node marks the run
  // undone and gives 0, and the rest of the body runs on to its end with no call entered (the
  // depth limit, set below any depth, now stops each), which can change nothing the caller
  // keeps. `UndoneAt`: the depth it was undone at (past any, when it was the depth's own), set
  // only then, so that a run that finishes pays for none of it.
  static constexpr std::int32_t kUndone = std::numeric_limits<std::int32_t>::min();
  std::int32_t UndoneAt;
  bool Undone() const { return Limit == kUndone; }
  [[gnu::noinline]] double Undo(bool deep = false) {
    if (!Undone()) {
      UndoneAt = deep ? std::numeric_limits<std::int32_t>::max() : Depth;
      Limit = kUndone;
      Budget = std::numeric_limits<std::int64_t>::max();
    }
    return 0;
  }
  // The values of the outer variables the body reads (`Outer`), read when the run started (a
  // callback's when its method did).
  const double* Outers = nullptr;
  // The run's steps add up in `Collected`, `Budget` of them at most before a check is due, and
  // go into the interpreter's count at its end (`Counting`), or are left to a caller that counts
  // them later (a fast loop's statement, whose count is `Pending` short of its own before it).
  std::int64_t Budget = 0;
  std::int64_t Collected = 0;
  std::int64_t Pending = 0;
  bool Counting = true;
  void Collect(std::int32_t steps) {
    Collected += steps;
    if (Collected >= Budget) [[unlikely]]
      Renew();
  }
  // The checks due among the steps collected and the next ones are run now (none stops the
  // run), so that the clock and cancellation are read as often as counting each step reads them.
  [[gnu::noinline]] void Renew();
};

struct NumberFrame {
  // The parameters, then the locals; room for kSlots.
  double* Slots;
  NumberRun& Run;
  const NumberTable& Table;
  // The steps the interpreter counts in this call, outside its callees.
  std::int32_t Steps;
};

// A number or a test over doubles. `Static` is the steps the interpreter
// counts when it evaluates the node, one per node, but for those of a
// branch that may not run (the right side of `and` and `or`), which the
// node adds when it runs it.
class NumberExpr : public CompiledNode {
 public:
  explicit NumberExpr(std::int32_t steps) : Static(steps) {}
  virtual double Num(NumberFrame& frame) const = 0;
  virtual bool Test(NumberFrame& frame) const = 0;
  const std::int32_t Static;
};

class NumberBody final : public CompiledNode {
 public:
  enum class Kind : std::uint8_t {
    // `$local = value`: `Value` into the local `Slot`.
    Store,
    // `if test { return value }`.
    Return,
    // `guard test else { return value }`.
    ReturnUnless,
    // `guard test else { ... }` with any other block: when the test fails the tree runs it.
    Require,
  };
  // One step of the body, counting `Steps` before its test's or value's: its element's (on a
  // store, the element's first), and those of the elements around it that come first (a try).
  struct Item {
    Kind Is;
    const NumberExpr* Test;
    const NumberExpr* Value;
    std::int32_t Slot;
    std::int32_t Steps;
    // Set when the body is made: with the test's (or a store's value's) steps added to `Steps`,
    // and the return's step and its value's in `Taken`.
    std::int32_t Taken;
  };
  // `elements`: the steps of the elements around the last value (a return, or an else and its
  // return). `fresh`: the names of the locals whose first store would change an outer variable
  // of the name if the defining scopes held one.
  NumberBody(std::vector<Item> items, const NumberExpr* last, std::int32_t elements,
             std::vector<const ExprPlan*> sites, std::vector<NameId> fresh,
             std::vector<const ExprPlan*> outers = {}, bool test = false)
      : items_(std::move(items)),
        last_(last),
        last_steps_(elements + last->Static),
        sites_(std::move(sites)),
        fresh_(std::move(fresh)),
        outers_(std::move(outers)),
        test_(test) {
    for (Item& item : items_) {
      item.Steps += item.Is == Kind::Store ? item.Value->Static : item.Test->Static;
      if (item.Is != Kind::Store && item.Value) item.Taken = 1 + item.Value->Static;
    }
  }

  // `slots`: the arguments first, room for kSlots.
  double Run(double* slots, NumberRun& run, const NumberTable& table) const {
    NumberFrame frame{slots, run, table, 0};
    double result;
    const Item* item = items_.data();
    const Item* end = item + items_.size();
    for (;; ++item) {
      if (item == end) {
        frame.Steps += last_steps_;
        result = last_->Num(frame);
        break;
      }
      // The element's step and its test's, or a store's value's.
      frame.Steps += item->Steps;
      if (item->Is == Kind::Return) [[likely]] {
        if (item->Test->Test(frame)) {
          frame.Steps += item->Taken;
          result = item->Value->Num(frame);
          break;
        }
        continue;
      }
      if (item->Is == Kind::Store) {
        slots[item->Slot] = item->Value->Num(frame);
        continue;
      }
      const bool passed = item->Test->Test(frame);
      if (item->Is == Kind::Require) {
        if (!passed) [[unlikely]] {
          result = run.Undo();
          break;
        }
        continue;
      }
      if (!passed) {
        frame.Steps += item->Taken;
        result = item->Value->Num(frame);
        break;
      }
    }
    run.Collect(frame.Steps);
    return result;
  }
  // A body of one expression that calls nothing: its value, its steps counted.
  Value RunAlone(double* slots, NumberRun& run, const NumberTable& table) const {
    NumberFrame frame{slots, run, table, last_steps_};
    const Value result =
        test_ ? Value::Boolean(last_->Test(frame)) : Value::Number(last_->Num(frame));
    // Undone: the caller runs it the tree's way, which counts its steps.
    if (run.Undone()) [[unlikely]]
      return result;
    run.Owner.Steps(frame.Steps, nullptr, nullptr);
    return result;
  }
  bool Expression() const { return items_.empty(); }
  // Each call site's node, by site number.
  const std::vector<const ExprPlan*>& Sites() const { return sites_; }
  const std::vector<NameId>& Fresh() const { return fresh_; }
  // The outer variables a callback's body reads, by their `Outer` number.
  const std::vector<const ExprPlan*>& Outers() const { return outers_; }
  // The tables the last run rooted here found. Runs are the only readers and writers, and none
  // runs once the interpreter has spawned a thread.
  NumberTables& Found() const { return found_; }

 private:
  mutable NumberTables found_;
  std::vector<Item> items_;
  const NumberExpr* last_;
  std::int32_t last_steps_;
  std::vector<const ExprPlan*> sites_;
  std::vector<NameId> fresh_;
  std::vector<const ExprPlan*> outers_;
  // The last value is a truth value (a callback's test), not a number.
  bool test_;
};

namespace {

// What one renewal lets a collecting run take before the next, and the most it collects (a
// caller adds them up in 32 bits).
constexpr std::int64_t kRenewal = 1024;
constexpr std::int64_t kMostCollected = std::int64_t{1} << 30;

// A number node: tested only where a number is a number.
class NumberNode : public NumberExpr {
 public:
  using NumberExpr::NumberExpr;
  bool Test(NumberFrame& frame) const override { return frame.Run.Undo() != 0; }
};

// A test node: read only where a test stands.
class TestNode : public NumberExpr {
 public:
  using NumberExpr::NumberExpr;
  double Num(NumberFrame& frame) const override { return frame.Run.Undo(); }
};

// A parameter, or a local a store before gave its value.
class Local final : public NumberNode {
 public:
  explicit Local(std::int32_t slot) : NumberNode(1), slot_(slot) {}
  double Num(NumberFrame& frame) const override { return frame.Slots[slot_]; }

 private:
  std::int32_t slot_;
};

// An outer variable of a body that calls nothing, as it was when the run started (a callback's
// when its method did): nothing the body runs can store to it, and nothing else runs meanwhile.
class Outer final : public NumberNode {
 public:
  explicit Outer(std::size_t at) : NumberNode(1), at_(at) {}
  double Num(NumberFrame& frame) const override { return frame.Run.Outers[at_]; }

 private:
  std::size_t at_;
};

class Constant final : public NumberNode {
 public:
  explicit Constant(double value) : NumberNode(1), value_(value) {}
  double Num(NumberFrame&) const override { return value_; }

 private:
  double value_;
};

template <BinOp Op>
class Arithmetic final : public NumberNode {
 public:
  Arithmetic(const NumberExpr* left, const NumberExpr* right)
      : NumberNode(1 + left->Static + right->Static), left_(left), right_(right) {}
  double Num(NumberFrame& frame) const override {
    const double a = left_->Num(frame);
    const double b = right_->Num(frame);
    double out;
    if (!PlainNumbers::Arithmetic<Op>(a, b, out)) [[unlikely]]
      return frame.Run.Undo();
    return out;
  }

 private:
  const NumberExpr* left_;
  const NumberExpr* right_;
};

// $parameter op constant, the commonest operands of all.
template <BinOp Op>
class LocalArithmetic final : public NumberNode {
 public:
  LocalArithmetic(std::int32_t slot, double constant)
      : NumberNode(3), slot_(slot), constant_(constant) {}
  double Num(NumberFrame& frame) const override {
    double out;
    if (!constant_.Apply<Op>(frame.Slots[slot_], out)) [[unlikely]]
      return frame.Run.Undo();
    return out;
  }

 private:
  std::int32_t slot_;
  TreeCompile::ConstantOperand constant_;
};

class Negate final : public NumberNode {
 public:
  explicit Negate(const NumberExpr* operand) : NumberNode(1 + operand->Static), operand_(operand) {}
  double Num(NumberFrame& frame) const override { return -operand_->Num(frame); }

 private:
  const NumberExpr* operand_;
};

template <BinOp Op>
class Comparison final : public TestNode {
 public:
  Comparison(const NumberExpr* left, const NumberExpr* right)
      : TestNode(1 + left->Static + right->Static), left_(left), right_(right) {}
  bool Test(NumberFrame& frame) const override {
    const double a = left_->Num(frame);
    return PlainNumbers::Compared<Op>(a, right_->Num(frame));
  }

 private:
  const NumberExpr* left_;
  const NumberExpr* right_;
};

template <BinOp Op>
class LocalComparison final : public TestNode {
 public:
  LocalComparison(std::int32_t slot, double constant)
      : TestNode(3), slot_(slot), constant_(constant) {}
  bool Test(NumberFrame& frame) const override {
    return PlainNumbers::Compared<Op>(frame.Slots[slot_], constant_);
  }

 private:
  std::int32_t slot_;
  double constant_;
};

class Not final : public TestNode {
 public:
  explicit Not(const NumberExpr* operand) : TestNode(1 + operand->Static), operand_(operand) {}
  bool Test(NumberFrame& frame) const override { return !operand_->Test(frame); }

 private:
  const NumberExpr* operand_;
};

// `and` (`Or` false) and `or`: the right side counts its steps when it runs.
template <bool Or>
class Logical final : public TestNode {
 public:
  Logical(const NumberExpr* left, const NumberExpr* right)
      : TestNode(1 + left->Static), left_(left), right_(right) {}
  bool Test(NumberFrame& frame) const override {
    if (left_->Test(frame) == Or) return Or;
    frame.Steps += right_->Static;
    return right_->Test(frame);
  }

 private:
  const NumberExpr* left_;
  const NumberExpr* right_;
};

// test ? a : b: the branch taken counts its steps when it runs.
class Conditional final : public NumberNode {
 public:
  Conditional(const NumberExpr* test, const NumberExpr* then, const NumberExpr* otherwise)
      : NumberNode(1 + test->Static), test_(test), then_(then), otherwise_(otherwise) {}
  double Num(NumberFrame& frame) const override {
    const NumberExpr* taken = test_->Test(frame) ? then_ : otherwise_;
    frame.Steps += taken->Static;
    return taken->Num(frame);
  }

 private:
  const NumberExpr* test_;
  const NumberExpr* then_;
  const NumberExpr* otherwise_;
};

// name(...): the function the run found for the site, entered on doubles.
template <std::size_t N>
class Call final : public NumberNode {
 public:
  Call(std::size_t site, std::vector<const NumberExpr*> arguments)
      : NumberNode(Counted(arguments)), site_(site) {
    std::copy(arguments.begin(), arguments.end(), arguments_);
  }
  double Num(NumberFrame& frame) const override {
    double slots[kSlots];
    for (std::size_t i = 0; i < N; ++i) slots[i] = arguments_[i]->Num(frame);
    const NumberTable& callee = *frame.Table.Callees[site_];
    NumberRun& run = frame.Run;
    // The interpreter's depth limit and the stack's, in one compare.
    if (run.Depth >= run.Limit) [[unlikely]]
      return run.Undo(true);
    ++run.Depth;
    const double result = callee.Body->Run(slots, run, callee);
    --run.Depth;
    return result;
  }

 private:
  static std::int32_t Counted(const std::vector<const NumberExpr*>& arguments) {
    std::int32_t steps = 1;
    for (const NumberExpr* argument : arguments) steps += argument->Static;
    return steps;
  }
  std::size_t site_;
  const NumberExpr* arguments_[N];
};

// A match over a number whose every arm returns, as the body's last value: `it` takes the
// subject in its slot, each arm's values are compared with it in order (a number matches a
// number it equals), its when tested, and the first arm that takes it gives the value. `Static`
// is the match element's step and its subject's; the arms count theirs as they run. No arm
// taking it leaves the match without a value: the tree runs it.
class MatchValue final : public NumberNode {
 public:
  struct Arm {
    std::vector<const NumberExpr*> Values;
    const NumberExpr* When;
    // The arm's return.
    const NumberExpr* Value;
  };
  MatchValue(const NumberExpr* subject, std::int32_t it, std::vector<Arm> arms)
      : NumberNode(1 + subject->Static), subject_(subject), it_(it), arms_(std::move(arms)) {}
  double Num(NumberFrame& frame) const override {
    const double subject = subject_->Num(frame);
    frame.Slots[it_] = subject;
    for (const Arm& arm : arms_) {
      bool taken = arm.Values.empty();
      for (const NumberExpr* value : arm.Values) {
        frame.Steps += value->Static;
        if (value->Num(frame) == subject) {
          taken = true;
          break;
        }
      }
      if (taken && arm.When) {
        frame.Steps += arm.When->Static;
        taken = arm.When->Test(frame);
      }
      if (taken) {
        frame.Steps += 1 + arm.Value->Static;
        return arm.Value->Num(frame);
      }
    }
    return frame.Run.Undo();
  }

 private:
  const NumberExpr* subject_;
  std::int32_t it_;
  std::vector<Arm> arms_;
};

// The build of one body's numbers-only form.
struct Builder {
  FastBlocks& Blocks;
  std::int32_t Parameters;
  std::vector<const ExprPlan*> Sites;
  // Per slot: whether it holds a number where the build is (the parameters, and the locals
  // stored to before).
  std::vector<bool> Set;
  // Whether variables outside the body may be read (`Outer`), and the ones read.
  bool ReadsOuter = false;
  std::vector<const ExprPlan*> OuterReads;

  // The slot of a parameter or a stored local `node` reads, or -1.
  std::int32_t LocalOf(const ExprPlan& node, Lex& level) const {
    if (node.Op != ExprOp::Variable) return -1;
    const std::vector<std::int32_t> slots = level.Candidates(node.Name);
    if (slots.size() != 1 || slots[0] >= static_cast<std::int32_t>(Set.size()) ||
        !Set[static_cast<std::size_t>(slots[0])]) {
      return -1;
    }
    return slots[0];
  }
  static bool IsNumber(const ExprPlan& node) {
    return node.Op == ExprOp::Constant && node.Constant.IsNumber();
  }

  template <BinOp Op>
  const NumberExpr* Arithmetic(const ExprPlan& node, Lex& level) {
    const std::int32_t slot = LocalOf(*node.A, level);
    if (slot >= 0 && IsNumber(*node.B)) {
      return Blocks.Make<LocalArithmetic<Op>>(slot, node.B->Constant.AsNumber());
    }
    const NumberExpr* left = Number(node.A, level);
    const NumberExpr* right = left ? Number(node.B, level) : nullptr;
    if (!right) return nullptr;
    return Blocks.Make<::Wendril::Core::Arithmetic<Op>>(left, right);
  }

  template <BinOp Op>
  const NumberExpr* Comparison(const ExprPlan& node, Lex& level) {
    const std::int32_t slot = LocalOf(*node.A, level);
    if (slot >= 0 && IsNumber(*node.B)) {
      return Blocks.Make<LocalComparison<Op>>(slot, node.B->Constant.AsNumber());
    }
    const NumberExpr* left = Number(node.A, level);
    const NumberExpr* right = left ? Number(node.B, level) : nullptr;
    if (!right) return nullptr;
    return Blocks.Make<::Wendril::Core::Comparison<Op>>(left, right);
  }

  const NumberExpr* Called(const ExprPlan& node, Lex& level) {
    if (!TreeCompile::PlainCall(node, level) || node.Arguments.size() > kArguments) {
      return nullptr;
    }
    std::vector<const NumberExpr*> arguments;
    for (const ArgumentPlan& argument : node.Arguments) {
      const NumberExpr* value = Number(argument.Value, level);
      if (!value) return nullptr;
      arguments.push_back(value);
    }
    // The arguments' own calls took their sites first.
    if (Sites.size() >= kSites) return nullptr;
    const std::size_t site = Sites.size();
    Sites.push_back(&node);
    switch (arguments.size()) {
      case 0:
        return Blocks.Make<Call<0>>(site, std::move(arguments));
      case 1:
        return Blocks.Make<Call<1>>(site, std::move(arguments));
      case 2:
        return Blocks.Make<Call<2>>(site, std::move(arguments));
      case 3:
        return Blocks.Make<Call<3>>(site, std::move(arguments));
      default:
        return Blocks.Make<Call<4>>(site, std::move(arguments));
    }
  }

  // A node that gives a number, or null.
  const NumberExpr* Number(const ExprPlan* node, Lex& level) {
    if (!node) return nullptr;
    switch (node->Op) {
      case ExprOp::Constant:
        return IsNumber(*node) ? Blocks.Make<Constant>(node->Constant.AsNumber()) : nullptr;
      case ExprOp::Variable: {
        const std::int32_t slot = LocalOf(*node, level);
        if (slot >= 0) return Blocks.Make<Local>(slot);
        if (!ReadsOuter || !level.Candidates(node->Name).empty() || OuterReads.size() >= kOuters) {
          return nullptr;
        }
        OuterReads.push_back(node);
        return Blocks.Make<Outer>(OuterReads.size() - 1);
      }
      case ExprOp::Negate: {
        const NumberExpr* operand = Number(node->A, level);
        return operand ? Blocks.Make<Negate>(operand) : nullptr;
      }
      case ExprOp::Binary:
        return ForArithmetic(
            node->Binary, [&]<BinOp Op>() { return Arithmetic<Op>(*node, level); },
            []() -> const NumberExpr* { return nullptr; });
      case ExprOp::CommandCall:
        return Called(*node, level);
      case ExprOp::Conditional: {
        const NumberExpr* test = Truth(node->A, level);
        const NumberExpr* then = test ? Number(node->B, level) : nullptr;
        const NumberExpr* otherwise = then ? Number(node->C, level) : nullptr;
        return otherwise ? Blocks.Make<Conditional>(test, then, otherwise) : nullptr;
      }
      default:
        return nullptr;
    }
  }

  // A node that gives a truth value, or null.
  const NumberExpr* Truth(const ExprPlan* node, Lex& level) {
    if (!node) return nullptr;
    switch (node->Op) {
      case ExprOp::Binary:
        return ForComparison(
            node->Binary, [&]<BinOp Op>() { return Comparison<Op>(*node, level); },
            []() -> const NumberExpr* { return nullptr; });
      case ExprOp::Not: {
        const NumberExpr* operand = Truth(node->A, level);
        return operand ? Blocks.Make<Not>(operand) : nullptr;
      }
      case ExprOp::And:
      case ExprOp::Or: {
        const NumberExpr* left = Truth(node->A, level);
        const NumberExpr* right = left ? Truth(node->B, level) : nullptr;
        if (!right) return nullptr;
        if (node->Op == ExprOp::And) return Blocks.Make<Logical<false>>(left, right);
        return Blocks.Make<Logical<true>>(left, right);
      }
      default:
        return nullptr;
    }
  }

  // A return's value, or null.
  const NumberExpr* Returned(const ElementPlan& element, Lex& level) {
    if (!element.ValueAttribute) return nullptr;
    return Number(element.ValueAttribute->Expression, level);
  }

  // `$local = value` statements of a do, let or set element of the body's own level, as the
  // tree's slot stores run them: appended to `items`, the first counting `lead` steps before
  // its element's; false for any other element.
  bool Stores(const ElementPlan& element, Lex& root, std::vector<NumberBody::Item>& items,
              std::vector<NameId>& fresh, std::int32_t lead) {
    const bool declaring = element.Name == u"let";
    if (!declaring && element.Name != u"do" && element.Name != u"set") return false;
    if (element.Attribute(u"name") || element.Attribute(u"type") || element.Attribute(u"const") ||
        element.ContentStatements.empty()) {
      return false;
    }
    std::int32_t steps = 1 + lead;
    for (const ExprPlan* statement : element.ContentStatements) {
      if (statement->Op != ExprOp::Assign || !statement->PlainStore || !statement->A ||
          statement->A->Op != ExprOp::Variable || !statement->B) {
        return false;
      }
      const NameId name = statement->A->Name;
      const std::int32_t slot = root.Own(name);
      if (slot < 0 || slot >= static_cast<std::int32_t>(Set.size())) return false;
      const NumberExpr* value = Number(statement->B, root);
      if (!value) return false;
      const auto at = static_cast<std::size_t>(slot);
      if (!Set[at]) {
        // A first store declares the local, or, in the code form, changes an outer variable of
        // the name; elsewhere it is the interpreter's to refuse.
        if (!declaring && !Blocks.From().IsCode) return false;
        if (!declaring) fresh.push_back(name);
        Set[at] = true;
      }
      items.push_back({NumberBody::Kind::Store, nullptr, value, slot, steps, 0});
      steps = 0;
    }
    return true;
  }

  // A match whose subject is a number, whose arms' values are numbers and whose every arm is
  // `{ return value }`, or null.
  const NumberExpr* Match(const ElementPlan& element, Lex& level) {
    static const NameId kIt = Names::Intern(u"it");
    const AttributePlan* given = element.Attribute(u"value");
    Lex* inside = level.Child(element);
    if (!given || !given->Expression || !inside || inside->OwnSlots().size() != 1) return nullptr;
    const std::int32_t it = inside->Own(kIt);
    if (it < 0 || it >= static_cast<std::int32_t>(Set.size())) return nullptr;
    const NumberExpr* subject = Number(given->Expression, level);
    if (!subject) return nullptr;
    Set[static_cast<std::size_t>(it)] = true;
    std::vector<MatchValue::Arm> arms;
    for (const ElementPlan* child : element.Children) {
      MatchValue::Arm arm{{}, nullptr, nullptr};
      const AttributePlan* is = child->Attribute(u"is");
      const AttributePlan* when = child->Attribute(u"when");
      if (child->Name == u"default") {
        if (is || when) return nullptr;
      } else if (child->Name != u"case" || (!is && !when)) {
        return nullptr;
      }
      if (is) {
        if (!is->Expression || is->Expression->Items.empty()) return nullptr;
        for (const ExprPlan* item : is->Expression->Items) {
          // Another kind of pattern matches a number by other rules.
          if (!IsNumber(*item)) return nullptr;
          arm.Values.push_back(Number(item, *inside));
        }
      }
      if (when && !(arm.When = Truth(when->Expression, *inside))) return nullptr;
      Lex* body = inside->Child(*child);
      if (!body || !body->OwnSlots().empty() || child->Children.size() != 1) return nullptr;
      const ElementPlan& leave = *child->Children[0];
      if (leave.Name != u"return" || !TreeCompile::IsCore(leave) ||
          !(arm.Value = Returned(leave, *body))) {
        return nullptr;
      }
      arms.push_back(std::move(arm));
    }
    if (arms.empty()) return nullptr;
    return Blocks.Make<MatchValue>(subject, it, std::move(arms));
  }

  // The elements of `body` at `level` as items and a last value, the first counting `lead`
  // steps of the elements around them: guards and stores, then a return (or an else's after a
  // guard, a match whose arms return, or a try around such a list). False for any other list.
  bool List(std::span<const ElementPlan* const> body, Lex& level, bool own,
            std::vector<NumberBody::Item>& items, std::vector<NameId>& fresh, std::int32_t lead,
            const NumberExpr*& value, std::int32_t& elements) {
    if (body.empty()) return false;
    bool guarded = false;
    for (std::size_t i = 0; i + 1 < body.size(); ++i) {
      const ElementPlan& element = *body[i];
      if (!TreeCompile::IsCore(element)) return false;
      if (element.Name == u"guard") {
        if (!element.Test || !element.Test->Expression) return false;
        const NumberExpr* test = Truth(element.Test->Expression, level);
        if (!test) return false;
        // A guard that returns is an if of the opposite test; any other block is the tree's.
        NumberBody::Item item{NumberBody::Kind::Require, test, nullptr, -1, 1 + lead, 0};
        if (const ElementPlan* leave = TreeCompile::LoneReturn(element, level)) {
          item.Is = NumberBody::Kind::ReturnUnless;
          if (!(item.Value = Returned(*leave, *level.Child(element)))) return false;
        }
        items.push_back(item);
        lead = 0;
        guarded = false;
        continue;
      }
      if (element.Name != u"if" && element.Name != u"elif") {
        if (!own || !Stores(element, level, items, fresh, lead)) return false;
        lead = 0;
        guarded = false;
        continue;
      }
      // An if, or an elif right after a guard: when the ones before it returned, it isn't reached.
      if (element.Name == u"elif" && !guarded) return false;
      const ElementPlan* leave = TreeCompile::LoneReturn(element, level);
      if (!leave || !element.Test->Expression) return false;
      const NumberExpr* test = Truth(element.Test->Expression, level);
      const NumberExpr* returned = test ? Returned(*leave, *level.Child(element)) : nullptr;
      if (!returned) return false;
      items.push_back({NumberBody::Kind::Return, test, returned, -1, 1 + lead, 0});
      lead = 0;
      guarded = true;
    }
    const ElementPlan& last = *body.back();
    if (!TreeCompile::IsCore(last)) return false;
    elements = lead;
    value = nullptr;
    if (last.Name == u"return") {
      elements += 1;
      value = Returned(last, level);
    } else if (last.Name == u"else" && guarded && last.Children.size() == 1 &&
               last.Children[0]->Name == u"return" && TreeCompile::IsCore(*last.Children[0]) &&
               level.Child(last) && level.Child(last)->OwnSlots().empty()) {
      // The else's step, then its return's.
      elements += 2;
      value = Returned(*last.Children[0], *level.Child(last));
    } else if (last.Name == u"match") {
      value = Match(last, level);
    } else if (last.Name == u"try") {
      // No error comes from a run on doubles (what would fail undoes it), so the clauses are
      // never reached; the try's step comes before its body's.
      Lex* inside = level.Child(last);
      if (!inside) return false;
      std::vector<const ElementPlan*> inner;
      for (const ElementPlan* child : last.Children) {
        if (child->Name == u"finally") return false;
        if (child->Name != u"catch") inner.push_back(child);
      }
      return List(inner, *inside, false, items, fresh, lead + 1, value, elements);
    }
    return value != nullptr;
  }
};

// The build of a function's numbers-only form, its parameters set; none for a function with
// more parameters, or a body with more slots, than a run on doubles holds. `outer`: whether the
// body may read variables from outside it.
std::optional<Builder> Start(Tree& tree, Lex& root, bool outer) {
  const FunctionShape* function = tree.Function();
  if (!function) return std::nullopt;
  const auto parameters = static_cast<std::int32_t>(function->Parameters.size());
  const std::int32_t slots = root.Owner().NextSlot;
  if (parameters > static_cast<std::int32_t>(kArguments) ||
      slots > static_cast<std::int32_t>(kSlots)) {
    return std::nullopt;
  }
  std::optional<Builder> builder(std::in_place,
                                 Builder{tree.Blocks(),
                                         parameters,
                                         {},
                                         std::vector<bool>(static_cast<std::size_t>(slots)),
                                         outer,
                                         {}});
  for (std::int32_t i = 0; i < parameters; ++i) builder->Set[static_cast<std::size_t>(i)] = true;
  return builder;
}

// Whether a scope `user` was defined in holds a variable a first store of its body would
// change. Most bodies store to no local, so that is asked inline.
[[gnu::noinline]] bool OuterHolds(const UserFunction& user, const NumberBody& body) {
  for (NameId name : body.Fresh()) {
    Value held;
    if (user.Defining()->TryGet(name, held)) return true;
  }
  return false;
}
inline bool StoresOuter(const UserFunction& user, const NumberBody& body) {
  return !body.Fresh().empty() && OuterHolds(user, body);
}

// The numbers-only form of a function's settled tree, when its call can run on it.
inline const NumberBody* NumbersIn(const TreeMethod* method, const UserFunction& user,
                                   std::size_t count, const Interpreter& owner) {
  if (!method || method == UserFunction::NoTree() ||
      static_cast<std::size_t>(method->Parameters()) != count || user.Where->Owner != &owner) {
    return nullptr;
  }
  return method->Numbers();
}

// NumbersOf for a function not settled yet or not plain: numbers are what a function that
// takes numbers binds them to. Out of line, so that a plain function's call pays nothing for it.
[[gnu::noinline]] const NumberBody* NumbersSlowly(const UserFunction& user, std::size_t count,
                                                  const Interpreter& owner) {
  if (!user.Shape->Plain && !(user.Shape->TakesNumbers && owner.TypesKnownPlain(user.Where))) {
    return nullptr;
  }
  const TreeMethod* method = user.Tree.load(std::memory_order_acquire);
  if (!method) method = TreeCompile::Settle(user);
  return NumbersIn(method, user, count, owner);
}

}  // namespace

namespace TreeCompile {
const NumberBody* NumbersOf(const UserFunction& user, std::size_t count, const Interpreter& owner) {
  const TreeMethod* method = user.Tree.load(std::memory_order_acquire);
  if (!user.Shape->Plain || !method) [[unlikely]]
    return NumbersSlowly(user, count, owner);
  return NumbersIn(method, user, count, owner);
}
}  // namespace TreeCompile

namespace {
using TreeCompile::NumberCall;
using TreeCompile::NumbersOf;

// The table of `user` among `tables`, its call sites' callees found in the
// scope it was defined in; null when one is not a function with a
// numbers-only form, or the run would reach too many.
const NumberTable* Find(NumberTables& tables, const Interpreter& owner, const UserFunction& user,
                        const NumberBody& body) {
  for (std::size_t i = 0; i < tables.Used; ++i) {
    if (tables.Tables[i].User == &user) return &tables.Tables[i];
  }
  if (tables.Used == kFunctions || StoresOuter(user, body)) return nullptr;
  NumberTable& table = tables.Tables[tables.Used++];
  table.User = &user;
  table.Body = &body;
  const std::vector<const ExprPlan*>& sites = body.Sites();
  for (std::size_t i = 0; i < sites.size(); ++i) {
    const ExprPlan& node = *sites[i];
    // Read in place where the site's hint holds: the scope keeps the function alive.
    const Value* held = user.Defining()->PeekHinted(node.Name, node.SlotHint);
    Value looked_up;
    if (!held) {
      if (!user.Defining()->TryGetHinted(node.Name, node.SlotHint, looked_up)) return nullptr;
      held = &looked_up;
    }
    if (!held->IsFunction()) return nullptr;
    const UserFunction* callee = static_cast<FunctionValue*>(held->Object())->User();
    if (!callee) return nullptr;
    const NumberTable* found = nullptr;
    if (callee == &user) {
      found = &table;
    } else if (const NumberBody* numbers = NumbersOf(*callee, node.Arguments.size(), owner);
               numbers && numbers->Outers().empty()) {
      // A callee's outer variables are read only where a run starts at it.
      found = Find(tables, owner, *callee, *numbers);
    }
    if (!found) return nullptr;
    table.Callees[i] = found;
  }
  return &table;
}

// Whether tables found earlier still serve: every site of every function they reach names the
// function found for it, with the same numbers-only form, and no function would store to an
// outer variable.
bool Hold(const NumberTables& tables, const Interpreter& owner) {
  for (std::size_t k = 0; k < tables.Used; ++k) {
    const NumberTable& table = tables.Tables[k];
    if (StoresOuter(*table.User, *table.Body)) return false;
    const std::vector<const ExprPlan*>& sites = table.Body->Sites();
    for (std::size_t i = 0; i < sites.size(); ++i) {
      const ExprPlan& node = *sites[i];
      const Value* held = table.User->Defining()->PeekHinted(node.Name, node.SlotHint);
      if (!held || !held->IsFunction()) return false;
      const UserFunction* callee = static_cast<FunctionValue*>(held->Object())->User();
      const NumberTable& found = *table.Callees[i];
      if (callee != found.User) return false;
      if (callee != table.User && NumbersOf(*callee, node.Arguments.size(), owner) != found.Body) {
        return false;
      }
    }
  }
  return true;
}

// The table of a run rooted at `user`: the tables its body kept from the last such run while
// they hold, else found afresh (and kept); null as Find gives it.
const NumberTable* Resolve(NumberRun& run, const UserFunction& user, const NumberBody& body) {
  NumberTables& tables = body.Found();
  if (tables.Root == &user && tables.Tables[0].Body == &body && Hold(tables, run.Owner)) {
    return &tables.Tables[0];
  }
  tables.Root = nullptr;
  tables.Used = 0;
  const NumberTable* found = Find(tables, run.Owner, user, body);
  if (found) tables.Root = &user;
  return found;
}

// The outer numbers a body that calls nothing reads: a closure's captured ones read in place,
// inline, as such a closure mostly reads no others; anything else as OuterNumbers reads it.
[[gnu::always_inline]] inline bool ReadOuters(const NumberBody& body, const UserFunction& user,
                                              double* outers) {
  if (user.HoldsCaptures()) {
    const std::vector<const ExprPlan*>& reads = body.Outers();
    std::size_t i = 0;
    for (; i < reads.size(); ++i) {
      const Value* captured = user.Captured(reads[i]->Name);
      if (!captured || !captured->IsNumber()) break;
      outers[i] = captured->AsNumber();
    }
    if (i == reads.size()) return true;
  }
  return TreeCompile::OuterNumbers(body, user, outers);
}

// Runs `user`'s body on `numbers`, its steps counted (`counting`) or left in `collected`; the
// caller rewinds the count when it is not done.
[[gnu::always_inline]] inline NumberCall Entered(const NumberBody& body, const UserFunction& user,
                                                 double* numbers, std::int32_t depth,
                                                 std::int32_t max_depth, Interpreter& owner,
                                                 bool counting, std::int64_t pending, double& out,
                                                 std::int64_t& collected) {
  const std::int64_t room_steps = owner.StepsBeforeCheck() - pending;
  const std::int64_t budget = room_steps < 1 ? 1 : room_steps;
  if (body.Sites().empty()) {
    // A body that calls nothing goes no deeper and finds no callees. Nothing else runs while it
    // does and it stores to no outer variable, so those it reads (a closure's captured numbers)
    // are read as it starts.
    if (StoresOuter(user, body)) return NumberCall::Tree;
    double outers[kOuters];
    if (!body.Outers().empty() && !ReadOuters(body, user, outers)) {
      return NumberCall::Tree;
    }
    NumberRun run(owner, depth + 1, depth + 1);
    run.Outers = outers;
    run.Budget = budget;
    run.Pending = pending;
    run.Counting = counting;
    NumberTable table;
    table.User = &user;
    table.Body = &body;
    try {
      out = body.Run(numbers, run, table);
    } catch (...) {
      return NumberCall::Tree;
    }
    if (run.Undone()) [[unlikely]]
      return NumberCall::Tree;
    collected = run.Collected;
    return NumberCall::Done;
  }
  // The deepest call the stack left takes, reserve kept, as one depth.
  const std::size_t room = (StackThread::StackLeft() - TreeCompile::kStackReserve) / kFrameBytes;
  const std::int32_t limit = static_cast<std::int32_t>(
      std::min<std::size_t>(static_cast<std::size_t>(max_depth), depth + 1 + room));
  NumberRun run(owner, depth + 1, limit);
  run.Budget = budget;
  run.Pending = pending;
  run.Counting = counting;
  const NumberTable* table = Resolve(run, user, body);
  if (!table) return NumberCall::Tree;
  try {
    out = body.Run(numbers, run, *table);
  } catch (...) {
    return NumberCall::TreeOnly;
  }
  // Undone inside a call it made: the tree's rerun would make that call
  // again and undo again, once per level, so the rerun stays off doubles.
  if (run.Undone()) [[unlikely]]
    return run.UndoneAt > depth + 1 ? NumberCall::TreeOnly : NumberCall::Tree;
  collected = run.Collected;
  return NumberCall::Done;
}

}  // namespace

void NumberRun::Renew() {
  if (!Owner.ChecksPassing(Pending + Collected + kRenewal)) {
    Undo();
    return;
  }
  if (Counting) {
    // Passed: they count now without a check.
    Owner.StepsClear(static_cast<std::int32_t>(Collected));
    Collected = 0;
  } else if (Collected >= kMostCollected) {
    Undo();
    return;
  }
  Budget = Owner.StepsBeforeCheck() - Pending;
}

namespace {

// A function's numbers-only form, reading outer variables only when it calls nothing (a run
// reads those where it starts): built again without them when it would do both.
template <class Build>
const NumberBody* FunctionNumbers(Tree& tree, Lex& root, Build build) {
  for (const bool outer : {true, false}) {
    std::optional<Builder> builder = Start(tree, root, outer);
    if (!builder) return nullptr;
    const NumberBody* body = build(*builder);
    if (!body || body->Sites().empty() || body->Outers().empty()) return body;
  }
  return nullptr;
}

}  // namespace

namespace TreeCompile {

const NumberBody* Numbers(Tree& tree, const StatementList& body, Lex& root) {
  if (body.empty()) return nullptr;
  return FunctionNumbers(tree, root, [&](Builder& builder) -> const NumberBody* {
    std::vector<NumberBody::Item> items;
    std::vector<NameId> fresh;
    const NumberExpr* value = nullptr;
    std::int32_t elements = 0;
    if (!builder.List(std::span<const ElementPlan* const>(body.data(), body.size()), root, true,
                      items, fresh, 0, value, elements)) {
      return nullptr;
    }
    return tree.Blocks().Make<NumberBody>(std::move(items), value, elements,
                                          std::move(builder.Sites), std::move(fresh),
                                          std::move(builder.OuterReads));
  });
}

const NumberBody* ExpressionNumbers(Tree& tree, const ExprPlan& body, Lex& root) {
  return FunctionNumbers(tree, root, [&](Builder& builder) -> const NumberBody* {
    const NumberExpr* value = builder.Number(&body, root);
    if (!value) return nullptr;
    // No element around the value: its nodes count all the call's steps.
    return tree.Blocks().Make<NumberBody>(std::vector<NumberBody::Item>{}, value, 0,
                                          std::move(builder.Sites), std::vector<NameId>{},
                                          std::move(builder.OuterReads));
  });
}

const NumberBody* CallbackNumbers(Tree& tree, const ExprPlan& body, Lex& root) {
  std::optional<Builder> builder = Start(tree, root, true);
  if (!builder) return nullptr;
  const NumberExpr* value = builder->Number(&body, root);
  const bool test = !value;
  if (test) {
    builder->OuterReads.clear();
    value = builder->Truth(&body, root);
  }
  if (!value || !builder->Sites.empty()) return nullptr;
  return tree.Blocks().Make<NumberBody>(std::vector<NumberBody::Item>{}, value, 0,
                                        std::vector<const ExprPlan*>{}, std::vector<NameId>{},
                                        std::move(builder->OuterReads), test);
}

bool OuterNumbers(const NumberBody& body, const Scope& defining, double* outers) {
  const std::vector<const ExprPlan*>& reads = body.Outers();
  for (std::size_t i = 0; i < reads.size(); ++i) {
    Value held;
    if (!defining.TryGetHinted(reads[i]->Name, reads[i]->SlotHint, held) || !held.IsNumber()) {
      return false;
    }
    outers[i] = held.AsNumber();
  }
  return true;
}

bool OuterNumbers(const NumberBody& body, const UserFunction& user, double* outers) {
  if (!user.HoldsCaptures()) [[likely]]
    return OuterNumbers(body, *user.Defining(), outers);
  const std::vector<const ExprPlan*>& reads = body.Outers();
  for (std::size_t i = 0; i < reads.size(); ++i) {
    // A captured value is read where it is held, without a copy.
    if (const Value* captured = user.Captured(reads[i]->Name)) {
      if (!captured->IsNumber()) return false;
      outers[i] = captured->AsNumber();
      continue;
    }
    Value held;
    if (!user.Outer()->TryGetHinted(reads[i]->Name, reads[i]->SlotHint, held) || !held.IsNumber()) {
      return false;
    }
    outers[i] = held.AsNumber();
  }
  return true;
}

NumberCall CallNumbers(const NumberBody& body, const UserFunction& user, const Value* arguments,
                       std::size_t count, std::int32_t depth, std::int32_t max_depth,
                       Interpreter& owner, Value& out) {
  // With spawned threads, names may change while a run lasts and the step count is shared.
  if (t_off || owner.ThreadedFlag()->load(std::memory_order_relaxed)) [[unlikely]]
    return NumberCall::Tree;
  double numbers[kSlots];
  for (std::size_t i = 0; i < count; ++i) {
    if (!arguments[i].IsNumber()) return NumberCall::Tree;
    numbers[i] = arguments[i].AsNumber();
  }
  const std::int64_t mark = owner.StepsTaken();
  double result;
  std::int64_t collected = 0;
  const NumberCall done =
      Entered(body, user, numbers, depth, max_depth, owner, true, 0, result, collected);
  if (done == NumberCall::Done) {
    // Below the next check: Renew counted what would have reached it.
    owner.StepsClear(static_cast<std::int32_t>(collected));
    out = Value::Number(result);
  } else {
    owner.RewindSteps(mark);
  }
  return done;
}

NumberCall CallNumbersCollecting(const NumberBody& body, const UserFunction& user,
                                 double* arguments, std::int32_t depth, std::int32_t max_depth,
                                 std::int64_t pending, Interpreter& owner, double& out,
                                 std::int64_t& steps) {
  if (t_off || owner.ThreadedFlag()->load(std::memory_order_relaxed)) [[unlikely]]
    return NumberCall::Tree;
  return Entered(body, user, arguments, depth, max_depth, owner, false, pending, out, steps);
}

const std::vector<const ExprPlan*>& SitesOf(const NumberBody& body) { return body.Sites(); }

bool Alone(const NumberBody& body) {
  return body.Expression() && body.Sites().empty() && body.Fresh().empty();
}

bool ReadsOuter(const NumberBody& body) { return !body.Outers().empty(); }

const std::vector<const ExprPlan*>& OutersOf(const NumberBody& body) { return body.Outers(); }

bool RunAlone(const NumberBody& body, double* slots, const double* outers, Interpreter& owner,
              Value& out) {
  // With spawned threads the step count is shared.
  if (t_off || owner.ThreadedFlag()->load(std::memory_order_relaxed)) [[unlikely]]
    return false;
  const std::int64_t mark = owner.StepsTaken();
  // Nothing is called, so the run needs no depth and no callees.
  NumberRun run(owner, 0, 0);
  run.Outers = outers;
  NumberTable table;
  table.User = nullptr;
  table.Body = &body;
  try {
    out = body.RunAlone(slots, run, table);
  } catch (...) {
    owner.RewindSteps(mark);
    return false;
  }
  if (run.Undone()) [[unlikely]] {
    owner.RewindSteps(mark);
    return false;
  }
  return true;
}

NumbersOff::NumbersOff() { ++t_off; }
NumbersOff::~NumbersOff() { --t_off; }

}  // namespace TreeCompile

}  // namespace Wendril::Core
