// Running a fast loop: the typed closures (whole numbers, numbers, flags and
// values), the typed statements, entry and write-back of the locals, bails
// to the general statements and the demotions they lead to.
#include <atomic>
#include <cmath>
#include <optional>

#include "Wendril.Core/Runtime/Compiler/FastBlocks.h"
#include "Wendril.Core/Runtime/Compiler/FastLoop.h"
#include "Wendril.Core/Runtime/Compiler/FastLoopShape.h"
#include "Wendril.Core/Runtime/Compiler/LoopSource.h"
#include "Wendril.Core/Runtime/Interpreter/EnvironmentMap.h"
#include "Wendril.Core/Runtime/Interpreter/Extensions.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/PlainNumbers.h"
#include "Wendril.Core/Runtime/Interpreter/RunState.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/NumberRange.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {
namespace FastLoops {
namespace {

constexpr double kMaxWhole = 9007199254740991.0;
constexpr double kExact = 9007199254740992.0;
constexpr std::int64_t kWholeLimit = 9007199254740991;
// After this many bails in one run the loop stays on its general statements.
constexpr std::int32_t kMaxBails = 8;

// A typed assumption that failed: the statement runs the general way.
struct Bail {};

[[noreturn]] [[gnu::noinline]] void Fail() { throw Bail{}; }

// A double that a whole local can hold: integral, within 2^53 - 1, not -0.
inline bool IsWhole(double x, std::int64_t& out) {
  if (!(x >= -kMaxWhole && x <= kMaxWhole)) return false;
  const auto w = static_cast<std::int64_t>(x);
  if (static_cast<double>(w) != x) return false;
  if (w == 0 && std::signbit(x)) return false;
  out = w;
  return true;
}

inline bool Truth(const Value& value) {
  return value.IsBool() ? value.AsBool() : Values::Truthy(value);
}

std::atomic<std::int64_t> entries{0}, bails{0}, demotions{0};

struct Local {
  std::int64_t W = 0;
  double N = 0;
  Value O;
};

}  // namespace

struct Frame;

class Node {
 public:
  virtual ~Node() = default;
};

namespace {

class WExpr : public Node {
 public:
  double Bound = kMaxWhole;
  virtual std::int64_t W(Frame& f) const = 0;
};
class NExpr : public Node {
 public:
  virtual double N(Frame& f) const = 0;
};
class FExpr : public Node {
 public:
  virtual bool F(Frame& f) const = 0;
};
class OExpr : public Node {
 public:
  virtual Value O(Frame& f) const = 0;
  // The number the value is; bails when it is not one.
  virtual double N(Frame& f) const {
    const Value value = O(f);
    if (!value.IsNumber()) Fail();
    return value.AsNumber();
  }
};

class FStmt : public Node {
 public:
  explicit FStmt(const Stmt& shape) : S(shape) {}
  virtual Completion Run(Frame& f) const = 0;
  // The statement from its start, the general way.
  virtual Completion General(Frame& f) const;
  const Stmt& S;
  // The interpreter's steps for the statement: its element's and its expression's nodes (those
  // of branches not always taken are added as they run, in Frame::Extra).
  std::int32_t Steps = 1;
};
using FList = std::vector<const FStmt*>;

}  // namespace

// The kinds of one plan and the typed statements built for them.
class Plan {
 public:
  std::vector<std::uint8_t> Kinds;
  std::vector<std::unique_ptr<Node>> Nodes;
  const FStmt* Root = nullptr;
  template <class T, class... Args>
  T* Make(Args&&... args) {
    auto node = std::make_unique<T>(std::forward<Args>(args)...);
    T* out = node.get();
    Nodes.push_back(std::move(node));
    return out;
  }
};

// One run of a fast loop.
struct Frame {
  const FastLoop* Loop = nullptr;
  const Shape* Of = nullptr;
  const Plan* P = nullptr;
  Env* E = nullptr;
  Interpreter* Owner = nullptr;
  Local* Locals = nullptr;
  Value** Cells = nullptr;
  Value* TurnCell = nullptr;
  // The item a counting store found before its value was worked out (null: absent).
  Value* Found = nullptr;
  // The locals hold the variables' values (else the slots and scopes do).
  bool Live = false;
  // The rest of this run takes the general statements.
  bool General = true;
  std::int32_t Bails = 0;
  // Steps of the branches taken (and, or, the conditional) since the
  // expression being counted started.
  std::int32_t Extra = 0;

  // Takes the variables up into typed locals; false (after widening a
  // variable that does not fit its kind) when the typed plan cannot run.
  // At a turn start the loop's own variables get their values as the turn
  // goes; in the middle of one (`resume`) those that have one are taken too.
  bool Import(bool resume = false);
  void WriteBack();
  // A bail at a statement: the statement runs the general way in between.
  template <class Run>
  Completion Around(Run&& run) {
    WriteBack();
    ++Bails;
    bails.fetch_add(1, std::memory_order_relaxed);
    const Completion flow = run();
    Resume();
    return flow;
  }
  // The statement the general way because a step check is due, so that
  // the check, and any error, come at the interpreter's step: not a bail.
  template <class Run>
  Completion Near(Run&& run) {
    WriteBack();
    const Completion flow = run();
    Resume();
    return flow;
  }
  // The typed statement's steps; false, counting nothing, when a check is
  // due among them, so that the statement is run the general way.
  bool Counted(std::int32_t steps) { return Owner->StepsClear(steps + Extra); }
  // Errors leaving the statements inside an element are located at it, as
  // the interpreter locates them.
  template <class Run>
  Completion Within(const ElementPlan& element, Run&& run);
  void Resume() {
    if (Bails >= kMaxBails || !P) {
      General = true;
      return;
    }
    General = !Import(true);
  }
  // After a boxed statement: the locals taken up again (no bail).
  void Reload() {
    if (!P) {
      General = true;
      return;
    }
    General = !Import(true);
  }
  // At an outermost turn: the typed plan again, when the run may still try.
  void Attempt();
};

template <class Run>
Completion Frame::Within(const ElementPlan& element, Run&& run) {
  try {
    return run();
  } catch (const Bail&) {
    throw;
  } catch (...) {
    Placement::AtElement(*Owner, Loop->From(), element.Offset);
  }
}

namespace {

Completion FStmt::General(Frame& f) const { return S.General->Run(*f.E, {}).Flow; }

// Runs a list of typed statements; once the run turns general the rest of
// the list takes the general statements.
[[gnu::noinline]] Completion RunGeneralFrom(Frame& f, const FList& list, size_t k) {
  for (size_t j = k; j < list.size(); ++j) {
    const Completion flow = list[j]->General(f);
    if (flow != Completion::Normal) return flow;
  }
  return Completion::Normal;
}

inline Completion RunList(Frame& f, const FList& list) {
  const FStmt* const* items = list.data();
  const size_t n = list.size();
  for (size_t k = 0; k < n; ++k) {
    if (f.General) [[unlikely]] {
      return RunGeneralFrom(f, list, k);
    }
    const Completion flow = items[k]->Run(f);
    if (flow != Completion::Normal) return flow;
  }
  return Completion::Normal;
}

// ---- whole numbers

class WConst final : public WExpr {
 public:
  explicit WConst(std::int64_t value) : value_(value) {
    Bound = std::fabs(static_cast<double>(value));
  }
  std::int64_t W(Frame&) const override { return value_; }
  std::int64_t value_;
};

class WVar final : public WExpr {
 public:
  explicit WVar(std::int32_t var) : var_(var) {}
  std::int64_t W(Frame& f) const override { return f.Locals[var_].W; }
  std::int32_t var_;
};

enum class Op { Add, Sub, Mul, Mod, FloorMod };

// Where an operand of a whole operation comes from: another closure, a
// local read in place, or a constant; the common shapes need no call.
struct ExprArg {
  const WExpr* E;
  std::int64_t Get(Frame& f) const { return E->W(f); }
};
struct VarArg {
  std::int32_t V;
  std::int64_t Get(Frame& f) const { return f.Locals[V].W; }
};
struct ConstArg {
  std::int64_t C;
  std::int64_t Get(Frame&) const { return C; }
};

template <Op O, bool Checked, class A, class B>
class WBinary final : public WExpr {
 public:
  WBinary(A a, B b) : a_(a), b_(b) {}
  std::int64_t W(Frame& f) const override { return Compute(f); }
  std::int64_t Compute(Frame& f) const {
    const std::int64_t a = a_.Get(f);
    const std::int64_t b = b_.Get(f);
    if constexpr (O == Op::Add || O == Op::Sub) {
      const std::int64_t r = O == Op::Add ? a + b : a - b;
      if (Checked && (r > kWholeLimit || r < -kWholeLimit)) Fail();
      return r;
    } else if constexpr (O == Op::Mul) {
      std::int64_t r;
      if constexpr (Checked) {
        // Exact products within 2^53 - 1 are what the doubles give too.
        if (__builtin_mul_overflow(a, b, &r) || r > kWholeLimit || r < -kWholeLimit) Fail();
      } else {
        r = a * b;
      }
      // A negative number times zero is a negative zero.
      if (r == 0 && (a < 0 || b < 0)) Fail();
      return r;
    } else {
      if (b == 0) Fail();
      std::int64_t r = a % b;
      // A zero remainder of a negative number is a negative zero.
      if (r == 0 && a < 0) Fail();
      if constexpr (O == Op::FloorMod) {
        if (r != 0 && ((r < 0) != (b < 0))) r += b;
      }
      return r;
    }
  }

 private:
  A a_;
  B b_;
};

// A whole operation inlined as the operand of another.
template <class Node>
struct InlineArg {
  Node N;
  std::int64_t Get(Frame& f) const { return N.Compute(f); }
};

// The remainder by a constant from 2 to 2047, by a multiplication: for
// magnitudes below 2^53 the quotient it gives is exact.
template <bool Floor, class A>
class WModConst final : public WExpr {
 public:
  WModConst(A a, std::int64_t c)
      : a_(std::move(a)), c_(c), magic_(~std::uint64_t{0} / static_cast<std::uint64_t>(c) + 1) {
    Bound = static_cast<double>(c - 1);
  }
  std::int64_t W(Frame& f) const override {
    const std::int64_t a = a_.Get(f);
    const std::uint64_t m =
        a < 0 ? 0 - static_cast<std::uint64_t>(a) : static_cast<std::uint64_t>(a);
    const auto q = static_cast<std::uint64_t>((static_cast<unsigned __int128>(m) * magic_) >> 64);
    const auto u = static_cast<std::int64_t>(m - q * static_cast<std::uint64_t>(c_));
    if (u == 0) {
      if (a < 0) Fail();
      return 0;
    }
    if (a >= 0) return u;
    return Floor ? c_ - u : -u;
  }

 private:
  A a_;
  std::int64_t c_;
  std::uint64_t magic_;
};

class WNegate final : public WExpr {
 public:
  explicit WNegate(const WExpr* a) : a_(a) { Bound = a->Bound; }
  std::int64_t W(Frame& f) const override {
    const std::int64_t a = a_->W(f);
    if (a == 0) Fail();
    return -a;
  }
  const WExpr* a_;
};

// ---- numbers

class NConst final : public NExpr {
 public:
  explicit NConst(double value) : value_(value) {}
  double N(Frame&) const override { return value_; }
  double value_;
};

class NVar final : public NExpr {
 public:
  explicit NVar(std::int32_t var) : var_(var) {}
  double N(Frame& f) const override { return f.Locals[var_].N; }
  std::int32_t var_;
};

class NOfW final : public NExpr {
 public:
  explicit NOfW(const WExpr* a) : a_(a) {}
  double N(Frame& f) const override { return static_cast<double>(a_->W(f)); }
  const WExpr* a_;
};

class NOfO final : public NExpr {
 public:
  explicit NOfO(const OExpr* a) : a_(a) {}
  double N(Frame& f) const override { return a_->N(f); }
  const OExpr* a_;
};

enum class NOp { Add, Sub, Mul, Div, Mod, FloorMod, FloorDiv };

template <NOp O>
class NBinary final : public NExpr {
 public:
  NBinary(const NExpr* a, const NExpr* b) : a_(a), b_(b) {}
  double N(Frame& f) const override {
    const double a = a_->N(f);
    const double b = b_->N(f);
    if constexpr (O == NOp::Add || O == NOp::Sub || O == NOp::Mul) {
      const double r = O == NOp::Add ? a + b : O == NOp::Sub ? a - b : a * b;
      // Past 2^53 the general operator keeps whole numbers exact.
      if (!(r > -kExact && r < kExact)) Fail();
      return r;
    } else {
      // Division by zero is the general operator's to report.
      if (b == 0) Fail();
      if constexpr (O == NOp::Div) return a / b;
      if constexpr (O == NOp::FloorDiv) return std::floor(a / b);
      double r = PlainNumbers::Remainder(a, b);
      if constexpr (O == NOp::FloorMod) {
        if (r != 0 && ((r < 0) != (b < 0))) r += b;
      }
      return r;
    }
  }
  const NExpr* a_;
  const NExpr* b_;
};

class NNegate final : public NExpr {
 public:
  explicit NNegate(const NExpr* a) : a_(a) {}
  double N(Frame& f) const override { return -a_->N(f); }
  const NExpr* a_;
};

// ---- flags

class FConst final : public FExpr {
 public:
  explicit FConst(bool value) : value_(value) {}
  bool F(Frame&) const override { return value_; }
  bool value_;
};

enum class Cmp { Less, Greater, LessEqual, GreaterEqual, Equal, NotEqual };

template <Cmp C>
class WCompare final : public FExpr {
 public:
  WCompare(const WExpr* a, const WExpr* b) : a_(a), b_(b) {}
  bool F(Frame& f) const override {
    const std::int64_t a = a_->W(f);
    const std::int64_t b = b_->W(f);
    if constexpr (C == Cmp::Less) return a < b;
    if constexpr (C == Cmp::Greater) return a > b;
    if constexpr (C == Cmp::LessEqual) return a <= b;
    if constexpr (C == Cmp::GreaterEqual) return a >= b;
    if constexpr (C == Cmp::Equal) return a == b;
    if constexpr (C == Cmp::NotEqual) return a != b;
  }
  const WExpr* a_;
  const WExpr* b_;
};

template <Cmp C>
class NCompare final : public FExpr {
 public:
  NCompare(const NExpr* a, const NExpr* b) : a_(a), b_(b) {}
  bool F(Frame& f) const override {
    const double a = a_->N(f);
    const double b = b_->N(f);
    // Ordered with NaN below every number, as the interpreter orders them.
    if constexpr (C == Cmp::Less) return Values::Detail::CompareFloats(a, b) < 0;
    if constexpr (C == Cmp::Greater) return Values::Detail::CompareFloats(a, b) > 0;
    if constexpr (C == Cmp::LessEqual) return Values::Detail::CompareFloats(a, b) <= 0;
    if constexpr (C == Cmp::GreaterEqual) return Values::Detail::CompareFloats(a, b) >= 0;
    if constexpr (C == Cmp::Equal) return a == b;
    if constexpr (C == Cmp::NotEqual) return a != b;
  }
  const NExpr* a_;
  const NExpr* b_;
};

class FFlagsEqual final : public FExpr {
 public:
  FFlagsEqual(const FExpr* a, const FExpr* b, bool equal) : a_(a), b_(b), equal_(equal) {}
  bool F(Frame& f) const override {
    const bool a = a_->F(f);
    const bool b = b_->F(f);
    return (a == b) == equal_;
  }
  const FExpr* a_;
  const FExpr* b_;
  bool equal_;
};

class FIsNull final : public FExpr {
 public:
  FIsNull(const OExpr* a, bool equal) : a_(a), equal_(equal) {}
  bool F(Frame& f) const override { return a_->O(f).IsNull() == equal_; }
  const OExpr* a_;
  bool equal_;
};

// a == b and a != b where a side is an object: null, truth values, numbers
// and texts compare as the interpreter compares them; anything else bails.
class FEquals final : public FExpr {
 public:
  FEquals(const OExpr* a, const OExpr* b, bool equal) : a_(a), b_(b), equal_(equal) {}
  bool F(Frame& f) const override {
    const Value a = a_->O(f);
    const Value b = b_->O(f);
    if (!Simple(a) || !Simple(b)) Fail();
    return Values::LooseEquals(a, b) == equal_;
  }

 private:
  static bool Simple(const Value& value) {
    switch (value.Kind()) {
      case ValueKind::Null:
      case ValueKind::Bool:
      case ValueKind::Number:
      case ValueKind::Text:
        return true;
      default:
        return false;
    }
  }
  const OExpr* a_;
  const OExpr* b_;
  bool equal_;
};

class FNot final : public FExpr {
 public:
  explicit FNot(const FExpr* a) : a_(a) {}
  bool F(Frame& f) const override { return !a_->F(f); }
  const FExpr* a_;
};

// The right side's steps count when it runs.
template <bool And>
class FLogic final : public FExpr {
 public:
  FLogic(const FExpr* a, const FExpr* b, std::int32_t b_steps) : a_(a), b_(b), b_steps_(b_steps) {}
  bool F(Frame& f) const override {
    if constexpr (And) {
      return a_->F(f) && (f.Extra += b_steps_, b_->F(f));
    } else {
      return a_->F(f) || (f.Extra += b_steps_, b_->F(f));
    }
  }
  const FExpr* a_;
  const FExpr* b_;
  std::int32_t b_steps_;
};

class FOfW final : public FExpr {
 public:
  explicit FOfW(const WExpr* a) : a_(a) {}
  bool F(Frame& f) const override { return a_->W(f) != 0; }
  const WExpr* a_;
};

class FOfN final : public FExpr {
 public:
  explicit FOfN(const NExpr* a) : a_(a) {}
  bool F(Frame& f) const override {
    const double d = a_->N(f);
    return d != 0 && !std::isnan(d);
  }
  const NExpr* a_;
};

class FOfO final : public FExpr {
 public:
  explicit FOfO(const OExpr* a) : a_(a) {}
  bool F(Frame& f) const override {
    const Value value = a_->O(f);
    if (value.IsBool()) return value.AsBool();
    if (value.IsNull()) return false;
    if (value.IsNumber()) {
      const double d = value.AsNumber();
      return d != 0 && !std::isnan(d);
    }
    // Texts, lists and the rest are truthy by rules the general test knows.
    Fail();
  }
  const OExpr* a_;
};

// ---- values

class OConst final : public OExpr {
 public:
  explicit OConst(Value value) : value_(std::move(value)) {}
  Value O(Frame&) const override { return value_; }
  Value value_;
};

class OVar final : public OExpr {
 public:
  explicit OVar(std::int32_t var) : var_(var) {}
  Value O(Frame& f) const override { return f.Locals[var_].O; }
  double N(Frame& f) const override {
    const Value& value = f.Locals[var_].O;
    if (!value.IsNumber()) Fail();
    return value.AsNumber();
  }
  std::int32_t var_;
};

class OOfW final : public OExpr {
 public:
  explicit OOfW(const WExpr* a) : a_(a) {}
  Value O(Frame& f) const override { return Value::Number(static_cast<double>(a_->W(f))); }
  double N(Frame& f) const override { return static_cast<double>(a_->W(f)); }
  const WExpr* a_;
};

class OOfN final : public OExpr {
 public:
  explicit OOfN(const NExpr* a) : a_(a) {}
  Value O(Frame& f) const override { return Value::Number(a_->N(f)); }
  double N(Frame& f) const override { return a_->N(f); }
  const NExpr* a_;
};

class OOfF final : public OExpr {
 public:
  explicit OOfF(const FExpr* a) : a_(a) {}
  Value O(Frame& f) const override { return Value::Boolean(a_->F(f)); }
  const FExpr* a_;
};

// list[index] on a plain list with a whole index of 32 bits: the item,
// counting from the end for a negative index, null past either end; any
// other target or index bails to the interpreter's index read.
class OIndex final : public OExpr {
 public:
  OIndex(std::int32_t var, const OExpr* target, const WExpr* whole, const NExpr* number,
         const OExpr* key = nullptr)
      : var_(var), target_(target), whole_(whole), number_(number), key_(key) {}
  Value O(Frame& f) const override {
    Value held, scratch;
    const Value* item = Item(f, held, scratch);
    return item ? *item : Value();
  }
  double N(Frame& f) const override {
    Value held, scratch;
    const Value* item = Item(f, held, scratch);
    if (!item || !item->IsNumber()) Fail();
    return item->AsNumber();
  }

 private:
  const Value* Item(Frame& f, Value& held, Value& scratch) const {
    const Value* target;
    if (var_ >= 0) {
      target = &f.Locals[var_].O;
    } else {
      held = target_->O(f);
      target = &held;
    }
    std::int64_t at;
    if (key_) {
      const Value key = key_->O(f);
      // A text key into a plain map: its item, or null.
      if (target->Kind() == ValueKind::Map && key.IsText()) {
        const auto* map = target->As<MapObject>();
        if (const Value* item = map->Borrow(key, scratch)) return item;
        // The environment's map reads names it doesn't hold as well.
        if (dynamic_cast<const EnvironmentMap*>(map)) Fail();
        return nullptr;
      }
      if (!key.IsNumber()) Fail();
      const double d = key.AsNumber();
      if (!(d > -2147483648.0 && d < 2147483648.0)) Fail();
      at = static_cast<std::int64_t>(d);
      if (static_cast<double>(at) != d) Fail();
    } else if (whole_) {
      at = whole_->W(f);
    } else {
      const double d = number_->N(f);
      if (!(d > -2147483648.0 && d < 2147483648.0)) Fail();
      at = static_cast<std::int64_t>(d);
      if (static_cast<double>(at) != d) Fail();
    }
    if (target->Kind() != ValueKind::List) Fail();
    if (at <= -2147483648LL || at >= 2147483648LL) Fail();
    const auto* list = target->As<ListObject>();
    if (at < 0) at += static_cast<std::int64_t>(list->Count());
    if (at < 0) return nullptr;
    return list->Borrow(static_cast<std::size_t>(at), scratch);
  }

  std::int32_t var_;
  const OExpr* target_;
  const WExpr* whole_;
  const NExpr* number_;
  const OExpr* key_;
};

// The value a node reads from: a local holding an object, or another node.
struct Target {
  std::int32_t Var = -1;
  const OExpr* Of = nullptr;
  const Value& Get(Frame& f, Value& held) const;
};

// map.name on a plain map: the item, or null; anything else bails.
class OMember final : public OExpr {
 public:
  OMember(const ExprPlan& node, Target target) : node_(node), target_(target) {}
  Value O(Frame& f) const override {
    Value scratch;
    const Value* item = Item(f, scratch);
    return item ? *item : Value();
  }
  double N(Frame& f) const override {
    Value scratch;
    const Value* item = Item(f, scratch);
    if (!item || !item->IsNumber()) Fail();
    return item->AsNumber();
  }

 private:
  const Value* Item(Frame& f, Value& scratch) const {
    Value held;
    const Value& target = target_.Get(f, held);
    const ValueKind kind = target.Kind();
    if (kind != ValueKind::Map && kind != ValueKind::Record) Fail();
    const auto* map = target.As<MapObject>();
    const Value* item = node_.NameText.IsText() ? map->Borrow(node_.NameText, scratch)
                                                : map->Borrow(node_.Text, scratch);
    // A record names the field it lacks; the environment's map finds names ignoring case.
    if (!item && (kind == ValueKind::Record || dynamic_cast<const EnvironmentMap*>(map))) Fail();
    // The item stays valid while the held target keeps the map.
    if (item && item != &scratch && &target == &held) {
      scratch = *item;
      return &scratch;
    }
    return item;
  }

  const ExprPlan& node_;
  Target target_;
};

// A text of literal parts and values: texts, numbers, truth values and null
// read as the interpreter writes them; any other value bails.
class OTemplate final : public OExpr {
 public:
  // Parts: null for the node's literal text part at the same place.
  OTemplate(const ExprPlan& node, std::vector<const OExpr*> parts)
      : node_(node), parts_(std::move(parts)) {}
  Value O(Frame& f) const override {
    if (node_.Inclusive) {
      for (const OExpr* part : parts_) {
        if (part) return part->O(f);
      }
      return Value::Text(u"");
    }
    std::u16string out;
    for (size_t i = 0; i < parts_.size(); ++i) {
      if (!parts_[i]) {
        out += node_.Items[i]->Constant.TextView();
        continue;
      }
      const Value part = parts_[i]->O(f);
      switch (part.Kind()) {
        case ValueKind::Null:
        case ValueKind::Bool:
        case ValueKind::Number:
        case ValueKind::Text:
          Values::AppendStr(part, out);
          break;
        default:
          Fail();
      }
    }
    return Value::Text(out);
  }

 private:
  const ExprPlan& node_;
  std::vector<const OExpr*> parts_;
};

// a + b inside a sum that holds a text: two texts joined, two numbers
// added (while the sum stays exact); anything else bails.
class OJoin final : public OExpr {
 public:
  OJoin(const OExpr* a, const OExpr* b) : a_(a), b_(b) {}
  Value O(Frame& f) const override {
    const Value a = a_->O(f);
    const Value b = b_->O(f);
    if (a.IsNumber() && b.IsNumber()) {
      const double r = a.AsNumber() + b.AsNumber();
      if (!(r > -kExact && r < kExact)) Fail();
      return Value::Number(r);
    }
    if (!a.IsText() || !b.IsText()) Fail();
    std::u16string out;
    const std::u16string_view x = a.TextView();
    const std::u16string_view y = b.TextView();
    out.reserve(x.size() + y.size());
    out += x;
    out += y;
    return Value::Text(out);
  }

 private:
  const OExpr* a_;
  const OExpr* b_;
};

// [a, b] and {name: a}: a new list or map of the values.
class OListOf final : public OExpr {
 public:
  explicit OListOf(std::vector<const OExpr*> items) : items_(std::move(items)) {}
  Value O(Frame& f) const override {
    auto list = ListObject::Make();
    list->Reserve(items_.size());
    for (const OExpr* item : items_) list->Append(item->O(f));
    return Value::Object(list);
  }

 private:
  std::vector<const OExpr*> items_;
};

class OMapOf final : public OExpr {
 public:
  OMapOf(const ExprPlan& node, std::vector<const OExpr*> items)
      : node_(node), items_(std::move(items)) {}
  Value O(Frame& f) const override {
    // Each item first, so that a bail leaves nothing made.
    Value values[8];
    std::vector<Value> more;
    Value* held = values;
    if (items_.size() > 8) {
      more.resize(items_.size());
      held = more.data();
    }
    for (size_t i = 0; i < items_.size(); ++i) held[i] = items_[i]->O(f);
    auto map = MapObject::Make(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) map->Set(node_.KeyTexts[i], std::move(held[i]));
    return Value::Object(map);
  }

 private:
  const ExprPlan& node_;
  std::vector<const OExpr*> items_;
};

// map->get(key) and map->get(key, default) on a plain map with a text key,
// when no extension may answer first.
class OMapGet final : public OExpr {
 public:
  OMapGet(Target target, const OExpr* key, const OExpr* fallback, const Module& module)
      : target_(target), key_(key), fallback_(fallback), module_(module) {}
  Value O(Frame& f) const override {
    Value held;
    const Value& target = target_.Get(f, held);
    const Value key = key_->O(f);
    Value fallback = fallback_ ? fallback_->O(f) : Value();
    if (target.Kind() != ValueKind::Map || !key.IsText() ||
        module_.ExtensionCount.load(std::memory_order_relaxed) != 0) {
      Fail();
    }
    Value scratch;
    if (const Value* item = target.As<MapObject>()->Borrow(key, scratch)) return *item;
    return fallback;
  }

 private:
  Target target_;
  const OExpr* key_;
  const OExpr* fallback_;
  const Module& module_;
};

// The map->get(key, default) of a counting store, whose item the store already found.
class OFoundGet final : public OExpr {
 public:
  explicit OFoundGet(const OExpr* fallback) : fallback_(fallback) {}
  Value O(Frame& f) const override {
    Value fallback = fallback_ ? fallback_->O(f) : Value();
    return f.Found ? *f.Found : fallback;
  }

 private:
  const OExpr* fallback_;
};

// min and max, which keep the first of equal values (and, on numbers, let
// NaN win a min and lose a max, as the numbers' order has it).
template <bool Max>
class WBest final : public WExpr {
 public:
  explicit WBest(std::vector<const WExpr*> items) : items_(std::move(items)) {}
  std::int64_t W(Frame& f) const override {
    std::int64_t best = items_[0]->W(f);
    for (size_t i = 1; i < items_.size(); ++i) {
      const std::int64_t x = items_[i]->W(f);
      if (Max ? x > best : x < best) best = x;
    }
    return best;
  }
  std::vector<const WExpr*> items_;
};

template <bool Max>
class NBest final : public NExpr {
 public:
  explicit NBest(std::vector<const NExpr*> items) : items_(std::move(items)) {}
  double N(Frame& f) const override {
    double best = items_[0]->N(f);
    for (size_t i = 1; i < items_.size(); ++i) {
      const double x = items_[i]->N(f);
      const std::int32_t order = Values::Detail::CompareFloats(x, best);
      if (Max ? order > 0 : order < 0) best = x;
    }
    return best;
  }
  std::vector<const NExpr*> items_;
};

// test ? a : b, both sides of one type.
class WChoice final : public WExpr {
 public:
  WChoice(const FExpr* test, const WExpr* a, const WExpr* b, const std::int32_t* steps)
      : test_(test), a_(a), b_(b), a_steps_(steps[0]), b_steps_(steps[1]) {
    Bound = std::max(a->Bound, b->Bound);
  }
  std::int64_t W(Frame& f) const override {
    return test_->F(f) ? (f.Extra += a_steps_, a_->W(f)) : (f.Extra += b_steps_, b_->W(f));
  }
  const FExpr* test_;
  const WExpr* a_;
  const WExpr* b_;
  std::int32_t a_steps_, b_steps_;
};

class NChoice final : public NExpr {
 public:
  NChoice(const FExpr* test, const NExpr* a, const NExpr* b, const std::int32_t* steps)
      : test_(test), a_(a), b_(b), a_steps_(steps[0]), b_steps_(steps[1]) {}
  double N(Frame& f) const override {
    return test_->F(f) ? (f.Extra += a_steps_, a_->N(f)) : (f.Extra += b_steps_, b_->N(f));
  }
  const FExpr* test_;
  const NExpr* a_;
  const NExpr* b_;
  std::int32_t a_steps_, b_steps_;
};

class FChoice final : public FExpr {
 public:
  FChoice(const FExpr* test, const FExpr* a, const FExpr* b, const std::int32_t* steps)
      : test_(test), a_(a), b_(b), a_steps_(steps[0]), b_steps_(steps[1]) {}
  bool F(Frame& f) const override {
    return test_->F(f) ? (f.Extra += a_steps_, a_->F(f)) : (f.Extra += b_steps_, b_->F(f));
  }
  const FExpr* test_;
  const FExpr* a_;
  const FExpr* b_;
  std::int32_t a_steps_, b_steps_;
};

class OChoice final : public OExpr {
 public:
  OChoice(const FExpr* test, const OExpr* a, const OExpr* b, const std::int32_t* steps)
      : test_(test), a_(a), b_(b), a_steps_(steps[0]), b_steps_(steps[1]) {}
  Value O(Frame& f) const override {
    return test_->F(f) ? (f.Extra += a_steps_, a_->O(f)) : (f.Extra += b_steps_, b_->O(f));
  }
  double N(Frame& f) const override {
    return test_->F(f) ? (f.Extra += a_steps_, a_->N(f)) : (f.Extra += b_steps_, b_->N(f));
  }
  const FExpr* test_;
  const OExpr* a_;
  const OExpr* b_;
  std::int32_t a_steps_, b_steps_;
};

// ->count() of a plain list, a map or a text, as a whole number (a map's
// and a text's only while no extension may answer first).
class WCount final : public WExpr {
 public:
  WCount(std::int32_t var, const OExpr* target, const Module& module)
      : var_(var), target_(target), module_(module) {
    Bound = 2147483647.0;
  }
  std::int64_t W(Frame& f) const override;

 private:
  std::int32_t var_;
  const OExpr* target_;
  const Module& module_;
};

// ---- statements

template <class E>
auto Evaluate(const E* e, Frame& f) {
  if constexpr (std::is_base_of_v<WExpr, E>) {
    return e->W(f);
  } else if constexpr (std::is_base_of_v<NExpr, E>) {
    return e->N(f);
  } else if constexpr (std::is_base_of_v<FExpr, E>) {
    return e->F(f);
  } else {
    return e->O(f);
  }
}

// var = value, for a local of one kind: the value first (it may bail),
// then the statement's step, then the store.
template <class E, int K>
class Store final : public FStmt {
 public:
  Store(const Stmt& shape, std::int32_t var, const E* value)
      : FStmt(shape), var_(var), value_(value) {}
  Completion Run(Frame& f) const override {
    decltype(Evaluate(value_, f)) value;
    f.Extra = 0;
    try {
      value = Evaluate(value_, f);
    } catch (const Bail&) {
      return f.Around([&] { return General(f); });
    }
    if (!f.Counted(Steps)) return f.Near([&] { return General(f); });
    Local& local = f.Locals[var_];
    if constexpr (K == kWhole) {
      local.W = value;
    } else if constexpr (K == kNumber) {
      local.N = value;
    } else {
      local.O = std::move(value);
    }
    return Completion::Normal;
  }
  std::int32_t var_;
  const E* value_;
};

// var += value and var -= value on a whole local, checked against 2^53.
template <bool Add>
class Update final : public FStmt {
 public:
  Update(const Stmt& shape, std::int32_t var, const WExpr* value)
      : FStmt(shape), var_(var), value_(value) {}
  Completion Run(Frame& f) const override {
    std::int64_t r;
    f.Extra = 0;
    try {
      const std::int64_t value = value_->W(f);
      r = Add ? f.Locals[var_].W + value : f.Locals[var_].W - value;
      if (r > kWholeLimit || r < -kWholeLimit) Fail();
    } catch (const Bail&) {
      return f.Around([&] { return General(f); });
    }
    if (!f.Counted(Steps)) return f.Near([&] { return General(f); });
    f.Locals[var_].W = r;
    return Completion::Normal;
  }
  std::int32_t var_;
  const WExpr* value_;
};

// list[index] = value on a plain list: an index inside the list replaces
// the item, the index just past its end appends; any other bails.
class ListStore final : public FStmt {
 public:
  ListStore(const Stmt& shape, std::int32_t var, const WExpr* whole, const NExpr* number,
            const OExpr* value, const OExpr* key = nullptr)
      : FStmt(shape), var_(var), whole_(whole), number_(number), value_(value), key_(key) {}
  Completion Run(Frame& f) const override {
    Value value;
    ListObject* list;
    std::int64_t at;
    std::int64_t count;
    f.Extra = 0;
    try {
      value = value_->O(f);
      const Value& target = f.Locals[var_].O;
      if (key_) {
        Value key = key_->O(f);
        // A text key into a plain map sets or adds its item.
        if (target.Kind() == ValueKind::Map && key.IsText()) {
          if (!f.Counted(Steps)) return f.Near([&] { return General(f); });
          target.As<MapObject>()->Set(key, std::move(value));
          return Completion::Normal;
        }
        if (!key.IsNumber()) Fail();
        const double d = key.AsNumber();
        if (!(d >= 0 && d < 2147483648.0)) Fail();
        at = static_cast<std::int64_t>(d);
        if (static_cast<double>(at) != d) Fail();
      } else if (whole_) {
        at = whole_->W(f);
      } else {
        const double d = number_->N(f);
        if (!(d >= 0 && d < 2147483648.0)) Fail();
        at = static_cast<std::int64_t>(d);
        if (static_cast<double>(at) != d) Fail();
      }
      if (target.Kind() != ValueKind::List) Fail();
      list = target.As<ListObject>();
      count = static_cast<std::int64_t>(list->Count());
      if (at < 0 || at > count) Fail();
    } catch (const Bail&) {
      return f.Around([&] { return General(f); });
    }
    if (!f.Counted(Steps)) return f.Near([&] { return General(f); });
    if (at == count) {
      list->Append(std::move(value));
    } else {
      list->Set(static_cast<std::size_t>(at), std::move(value));
    }
    return Completion::Normal;
  }

 private:
  std::int32_t var_;
  const WExpr* whole_;
  const NExpr* number_;
  const OExpr* value_;
  const OExpr* key_;
};

// $m[k] = $m->get(k, d) + e on a plain unshared map with a text key, k, d and e plain
// values: the item is found once, read by the get and replaced in place (added when absent).
class MapBump final : public FStmt {
 public:
  MapBump(const Stmt& shape, std::int32_t var, const OExpr* key, const OExpr* value,
          const Module& module)
      : FStmt(shape), var_(var), key_(key), value_(value), module_(module) {}
  Completion Run(Frame& f) const override {
    Value value;
    Value key;
    MapObject* map;
    f.Extra = 0;
    try {
      const Value& target = f.Locals[var_].O;
      key = key_->O(f);
      if (target.Kind() != ValueKind::Map || !key.IsText() || target.Object()->IsShared() ||
          module_.ExtensionCount.load(std::memory_order_relaxed) != 0) {
        Fail();
      }
      map = target.As<MapObject>();
      f.Found = map->FindItem(key);
      value = value_->O(f);
    } catch (const Bail&) {
      return f.Around([&] { return General(f); });
    }
    if (!f.Counted(Steps)) return f.Near([&] { return General(f); });
    if (f.Found) {
      *f.Found = std::move(value);
    } else {
      map->Set(key, std::move(value));
    }
    return Completion::Normal;
  }

 private:
  std::int32_t var_;
  const OExpr* key_;
  const OExpr* value_;
  const Module& module_;
};

// map.name = value on a plain map (a record converts and checks its
// fields the general way).
class MemberStore final : public FStmt {
 public:
  MemberStore(const Stmt& shape, std::int32_t var, const OExpr* value)
      : FStmt(shape), var_(var), value_(value) {}
  Completion Run(Frame& f) const override {
    Value value;
    f.Extra = 0;
    try {
      value = value_->O(f);
      if (f.Locals[var_].O.Kind() != ValueKind::Map) Fail();
    } catch (const Bail&) {
      return f.Around([&] { return General(f); });
    }
    if (!f.Counted(Steps)) return f.Near([&] { return General(f); });
    const ExprPlan& target = *S.Action->A;
    auto* map = f.Locals[var_].O.As<MapObject>();
    if (target.NameText.IsText()) {
      map->Set(target.NameText, std::move(value));
    } else {
      map->Set(target.Text, std::move(value));
    }
    return Completion::Normal;
  }

 private:
  std::int32_t var_;
  const OExpr* value_;
};

// $xs = $xs->push(item) on a plain list: appended in place when the local
// (and the variable it came from) are all that hold the list, as the core's
// push does for a receiver held only there; else a new list.
class PushBack final : public FStmt {
 public:
  PushBack(const Stmt& shape, std::int32_t var, const OExpr* item, const Module& module)
      : FStmt(shape), var_(var), item_(item), module_(module) {}
  Completion Run(Frame& f) const override {
    Value item;
    f.Extra = 0;
    try {
      item = item_->O(f);
      if (f.Locals[var_].O.Kind() != ValueKind::List ||
          module_.ExtensionCount.load(std::memory_order_relaxed) != 0) {
        Fail();
      }
    } catch (const Bail&) {
      return f.Around([&] { return General(f); });
    }
    if (!f.Counted(Steps)) return f.Near([&] { return General(f); });
    Value& local = f.Locals[var_].O;
    auto* list = local.As<ListObject>();
    const std::uint32_t refs = list->RefCount();
    const Value* cell = f.Cells[var_];
    if (refs == 1 || (refs == 2 && cell && cell->Object() == list &&
                      !f.Owner->ThreadedFlag()->load(std::memory_order_relaxed))) {
      list->Append(std::move(item));
      return Completion::Normal;
    }
    std::vector<Value> items = list->Snapshot();
    items.push_back(std::move(item));
    local = Value::Object(ListObject::Make(std::move(items)));
    return Completion::Normal;
  }

 private:
  std::int32_t var_;
  const OExpr* item_;
  const Module& module_;
};

// A statement outside the fast language: the locals go back to the
// variables, the statement runs the general way, and they are taken up again.
class BoxedStmt final : public FStmt {
 public:
  explicit BoxedStmt(const Stmt& shape) : FStmt(shape) {}
  Completion Run(Frame& f) const override {
    f.WriteBack();
    const Completion flow = General(f);
    f.Reload();
    return flow;
  }
  Completion General(Frame& f) const override {
    if (S.Parts.empty()) return S.General->Run(*f.E, {}).Flow;
    ElementResult previous;
    for (const Part& part : S.Parts) {
      previous = part.General->Run(*f.E, previous);
      if (previous.Flow != Completion::Normal) return previous.Flow;
    }
    return Completion::Normal;
  }
};

// An expression whose value is dropped, or an empty do.
template <class E>
class Drop final : public FStmt {
 public:
  Drop(const Stmt& shape, const E* value) : FStmt(shape), value_(value) {}
  Completion Run(Frame& f) const override {
    f.Extra = 0;
    if (value_) {
      try {
        (void)Evaluate(value_, f);
      } catch (const Bail&) {
        return f.Around([&] { return General(f); });
      }
    }
    if (!f.Counted(Steps)) return f.Near([&] { return General(f); });
    return Completion::Normal;
  }
  const E* value_;
};

class Leave final : public FStmt {
 public:
  Leave(const Stmt& shape, Completion flow, Module& module)
      : FStmt(shape), flow_(flow), module_(module) {}
  Completion Run(Frame& f) const override {
    f.Owner->Step();
    RunState& state = RunState::Current();
    state.SignalAt = S.Element;
    state.SignalModule = &module_;
    return flow_;
  }
  Completion flow_;
  Module& module_;
};

// A return always takes the general way: it sets the body's result.
class Back final : public FStmt {
 public:
  explicit Back(const Stmt& shape) : FStmt(shape) {}
  Completion Run(Frame& f) const override {
    return f.Around([&] { return General(f); });
  }
};

class Chain final : public FStmt {
 public:
  struct Branch {
    const FExpr* Test = nullptr;
    FList Body;
    // The element's step and its test's.
    std::int32_t Steps = 1;
  };
  Chain(const Stmt& shape, std::vector<Branch> branches)
      : FStmt(shape), branches_(std::move(branches)) {}
  Completion Run(Frame& f) const override {
    for (size_t j = 0; j < branches_.size(); ++j) {
      const Branch& branch = branches_[j];
      bool taken = true;
      f.Extra = 0;
      if (branch.Test) {
        try {
          taken = branch.Test->F(f);
        } catch (const Bail&) {
          return f.Around([&] { return GeneralFrom(f, j); });
        }
      }
      if (!f.Counted(branch.Steps)) return f.Near([&] { return GeneralFrom(f, j); });
      if (!taken) continue;
      const Completion flow =
          f.Within(*S.Parts[j].Element, [&] { return RunList(f, branch.Body); });
      if (flow != Completion::Normal) return flow;
      // Each element after the taken one counts its step.
      for (size_t k = j + 1; k < branches_.size(); ++k) f.Owner->Step();
      return Completion::Normal;
    }
    return Completion::Normal;
  }
  Completion General(Frame& f) const override { return GeneralFrom(f, 0); }

 private:
  Completion GeneralFrom(Frame& f, size_t j) const {
    ElementResult previous;
    if (j > 0) previous = {1, 0, Completion::Normal};
    for (size_t k = j; k < S.Parts.size(); ++k) {
      previous = S.Parts[k].General->Run(*f.E, previous);
      if (previous.Flow != Completion::Normal) return previous.Flow;
    }
    return Completion::Normal;
  }
  std::vector<Branch> branches_;
};

using LoopSource::Ends;

inline void ResetSlots(const Stmt& s, Env& env) {
  for (std::int32_t slot : s.Reset) env.Slots[slot] = Value::Unset();
}

class While final : public FStmt {
 public:
  While(const Stmt& shape, const FExpr* test, FList body, std::int32_t test_steps)
      : FStmt(shape), test_(test), body_(std::move(body)), test_steps_(test_steps) {}
  Completion Run(Frame& f) const override {
    f.Owner->Step();
    return f.Within(*S.Element, [&] { return Turns(f); });
  }
  const FExpr* Test() const { return test_; }
  const FList& Body() const { return body_; }
  // The test's steps, as the interpreter counts them.
  std::int32_t TestSteps() const { return test_steps_; }

  // The rest of the loop from its next test, the general way.
  static Completion Rest(const Stmt& s, Frame& f, Completion passed) {
    Env& env = *f.E;
    while (true) {
      if (!Truth(s.GeneralTest->Eval(env))) return passed;
      if (env.Slots) ResetSlots(s, env);
      if (Ends(RunStatements(s.GeneralBody, env), passed)) return passed;
    }
  }

 private:
  Completion Turns(Frame& f) const {
    Completion passed = Completion::Normal;
    while (true) {
      if (f.General) return Rest(f, passed);
      bool go;
      f.Extra = 0;
      try {
        go = test_->F(f);
      } catch (const Bail&) {
        return f.Around([&] { return Rest(f, passed); });
      }
      // A check due in the test: the test the general way, then on typed again.
      if (!f.Counted(test_steps_)) {
        f.WriteBack();
        go = Truth(S.GeneralTest->Eval(*f.E));
        f.Resume();
      }
      if (!go) return passed;
      if (Ends(RunList(f, body_), passed)) return passed;
    }
  }
  Completion Rest(Frame& f, Completion passed) const { return Rest(S, f, passed); }
  const FExpr* test_;
  FList body_;
  std::int32_t test_steps_;
};

// Where a for loop stands: counted (from, by) or over a copy of a list's items.
struct Walk {
  std::int64_t Count = 0;
  double From = 0;
  double By = 1;
  std::int64_t WholeFrom = 0;
  std::int64_t WholeBy = 0;
  std::vector<Value> Items;
  bool Listed = false;
  // The list's own items, when nothing in the loop can change a list in
  // place: the copy would hold the same values.
  Value Held;
  std::optional<ListObject::Items> Lent;
  std::vector<Value> Keys;
  bool Keyed = false;

  // The turns of a list: its items as they are before the first turn.
  void Take(const Value& source, bool lend) {
    const std::size_t n = Values::ListCount(source);
    Count = static_cast<std::int64_t>(n);
    Listed = true;
    if (lend && (source.Kind() == ValueKind::List || source.Kind() == ValueKind::TypedList)) {
      Held = source;
      Lent.emplace(source.As<ListObject>()->Walk());
      return;
    }
    Items.reserve(n);
    for (std::size_t k = 0; k < n; ++k) Items.push_back(Values::ListAt(source, k));
  }

  // The turns of a map (its keys and items, or key-and-value pairs for one name).
  void TakeMap(const Value& source, bool two) {
    CorePackage::ForTurns(source, two, Keys, Items);
    Count = static_cast<std::int64_t>(Items.size());
    Listed = true;
    Keyed = true;
  }

  // A turn's key: a map's key, else its position.
  Value Key(std::int64_t i) const {
    if (Keyed) return Keys[static_cast<size_t>(i)];
    return Value::Number(static_cast<double>(i));
  }

  Value Item(std::int64_t i) const {
    if (Lent) return (*Lent)[static_cast<size_t>(i)];
    if (Listed) return Items[static_cast<size_t>(i)];
    return Value::Number(From + static_cast<double>(i) * By);
  }
};

// Whether every number a counted walk reaches fits a whole local.
bool WholeWalk(Walk& walk) {
  if (!IsWhole(walk.From, walk.WholeFrom) || !IsWhole(walk.By, walk.WholeBy)) return false;
  const double last = walk.From + static_cast<double>(walk.Count) * walk.By;
  return std::fabs(walk.From) < 2147483648.0 && std::fabs(last) < 2147483648.0;
}

// Sets turn i's loop variable where the general statements read it.
inline void SetGeneralTurn(Frame& f, const Stmt& s, const Walk& walk, std::int64_t i) {
  Value item = walk.Item(i);
  if (f.TurnCell) {
    *f.TurnCell = std::move(item);
    return;
  }
  ResetSlots(s, *f.E);
  f.E->Slots[f.Of->Vars[s.LoopVar].Slot] = std::move(item);
  if (s.KeyVar >= 0) f.E->Slots[f.Of->Vars[s.KeyVar].Slot] = walk.Key(i);
  if (s.AtVar >= 0) {
    f.E->Slots[f.Of->Vars[s.AtVar].Slot] = Value::Number(static_cast<double>(i));
  }
}

// A turn's key or position into a local of the kind its plan gives it.
inline void SetTurnName(Frame& f, std::int32_t var, std::uint8_t kind, const Walk& walk,
                        std::int64_t i, bool key) {
  Local& local = f.Locals[var];
  if (kind == kWhole) {
    local.W = i;
  } else if (kind == kNumber) {
    local.N = static_cast<double>(i);
  } else {
    local.O = key ? walk.Key(i) : Value::Number(static_cast<double>(i));
  }
}

class For final : public FStmt {
 public:
  For(const Stmt& shape, std::uint8_t kind, const NExpr* from, const NExpr* to, const NExpr* by,
      const OExpr* list, FList body, Module& module)
      : FStmt(shape),
        kind_(kind),
        from_(from),
        to_(to),
        by_(by),
        list_(list),
        body_(std::move(body)),
        context_{&module} {}

  Completion Run(Frame& f) const override {
    Walk walk;
    f.Extra = 0;
    try {
      Start(f, walk);
    } catch (const Bail&) {
      return f.Around([&] { return General(f); });
    }
    if (!Fits(walk)) {
      f.Loop->Demote(S.LoopVar, kNumber);
      return f.Around([&] { return General(f); });
    }
    if (!f.Counted(Steps)) return f.Near([&] { return General(f); });
    return f.Within(*S.Element, [&] {
      Completion passed = Completion::Normal;
      std::int64_t i = 0;
      if (Turns(f, walk, i, passed)) return passed;
      return Rest(f, walk, i, passed);
    });
  }

  // Runs turns from i on the typed locals: true when the loop ended, false
  // (with i the next turn) when the run turned general.
  bool Turns(Frame& f, const Walk& walk, std::int64_t& i, Completion& passed) const {
    Local& local = f.Locals[S.LoopVar];
    const std::int64_t count = walk.Count;
    if (S.KeyVar >= 0 || S.AtVar >= 0) return NamedTurns(f, walk, i, passed);
    switch (kind_) {
      case kWhole:
        // A body of one statement needs no list walk.
        if (body_.size() == 1) {
          const FStmt* only = body_[0];
          for (; i < count;) {
            local.W = walk.WholeFrom + i * walk.WholeBy;
            const Completion flow = only->Run(f);
            ++i;
            if (flow != Completion::Normal && Ends(flow, passed)) return true;
            if (f.General) [[unlikely]] {
              return i >= count;
            }
          }
          return true;
        }
        for (; i < count;) {
          local.W = walk.WholeFrom + i * walk.WholeBy;
          const Completion flow = RunList(f, body_);
          ++i;
          if (flow != Completion::Normal && Ends(flow, passed)) return true;
          if (f.General) [[unlikely]] {
            return i >= count;
          }
        }
        return true;
      case kNumber:
        for (; i < count;) {
          local.N = walk.From + static_cast<double>(i) * walk.By;
          const Completion flow = RunList(f, body_);
          ++i;
          if (flow != Completion::Normal && Ends(flow, passed)) return true;
          if (f.General) return i >= count;
        }
        return true;
      default:
        for (; i < count;) {
          local.O = walk.Item(i);
          const Completion flow = RunList(f, body_);
          ++i;
          if (flow != Completion::Normal && Ends(flow, passed)) return true;
          if (f.General) return i >= count;
        }
        return true;
    }
  }

  // Turns with a key or a position besides the item.
  bool NamedTurns(Frame& f, const Walk& walk, std::int64_t& i, Completion& passed) const {
    Local& local = f.Locals[S.LoopVar];
    for (; i < walk.Count;) {
      switch (kind_) {
        case kWhole:
          local.W = walk.WholeFrom + i * walk.WholeBy;
          break;
        case kNumber:
          local.N = walk.From + static_cast<double>(i) * walk.By;
          break;
        default:
          local.O = walk.Item(i);
          break;
      }
      if (S.KeyVar >= 0) SetTurnName(f, S.KeyVar, f.P->Kinds[S.KeyVar], walk, i, true);
      if (S.AtVar >= 0) SetTurnName(f, S.AtVar, f.P->Kinds[S.AtVar], walk, i, false);
      const Completion flow = RunList(f, body_);
      ++i;
      if (flow != Completion::Normal && Ends(flow, passed)) return true;
      if (f.General) return i >= walk.Count;
    }
    return true;
  }

  // Whether the typed loop variable can hold every turn of this walk.
  bool Fits(Walk& walk) const { return kind_ != kWhole || walk.Listed || WholeWalk(walk); }
  std::uint8_t Kind() const { return kind_; }
  const FList& Body() const { return body_; }

 private:
  void Start(Frame& f, Walk& walk) const {
    if (list_) {
      const Value source = list_->O(f);
      if (source.Kind() == ValueKind::Map) {
        walk.TakeMap(source, S.KeyVar >= 0);
        return;
      }
      if (source.Kind() != ValueKind::List) Fail();
      walk.Take(source, !f.Of->Changes);
      return;
    }
    const double from = from_->N(f);
    const double to = to_->N(f);
    Value step_value;
    if (by_) step_value = Value::Number(by_->N(f));
    Value range;
    try {
      range =
          f.Owner->LoopRange(Value::Number(from), Value::Number(to), by_ ? &step_value : nullptr,
                             S.Source->Inclusive, *S.Source, context_);
    } catch (const WendrilException&) {
      // The general loop raises it, located as it locates it.
      Fail();
    }
    if (!range.IsRange()) Fail();
    const auto* r = range.As<NumberRange>();
    walk.From = r->Start();
    walk.By = r->Step();
    walk.Count = r->Count();
  }

  // The rest of the loop from turn i, the general way.
  Completion Rest(Frame& f, const Walk& walk, std::int64_t i, Completion passed) const {
    for (; i < walk.Count; ++i) {
      SetGeneralTurn(f, S, walk, i);
      if (Ends(RunStatements(S.GeneralBody, *f.E), passed)) return passed;
    }
    return passed;
  }

  std::uint8_t kind_;
  const NExpr* from_;
  const NExpr* to_;
  const NExpr* by_;
  const OExpr* list_;
  FList body_;
  EvalContext context_;
};

std::int64_t WCount::W(Frame& f) const {
  Value held;
  const Value* target = &held;
  if (var_ >= 0) {
    target = &f.Locals[var_].O;
  } else {
    held = target_->O(f);
  }
  if (target->Kind() == ValueKind::List) {
    return static_cast<std::int64_t>(target->As<ListObject>()->Count());
  }
  if (module_.ExtensionCount.load(std::memory_order_relaxed) != 0) Fail();
  std::size_t count;
  if (target->Kind() == ValueKind::Map) {
    count = target->As<MapObject>()->Count();
  } else if (target->IsText()) {
    count = target->TextView().size();
  } else {
    Fail();
  }
  if (count > 2147483647) Fail();
  return static_cast<std::int64_t>(count);
}

const Value& Target::Get(Frame& f, Value& held) const {
  if (Var >= 0) return f.Locals[Var].O;
  held = Of->O(f);
  return held;
}

// ---- building a plan

Type TypeOfKind(std::uint8_t kind) {
  if (kind == kWhole) return tWhole;
  if (kind == kNumber) return tNumber;
  return tObject;
}

std::uint8_t KindOfType(Type type) {
  if (type == tWhole) return kWhole;
  if (type == tNumber) return kNumber;
  return kObject;
}

bool WholeConstant(const Value& constant, std::int64_t& out) {
  return constant.IsNumber() && IsWhole(constant.AsNumber(), out);
}

bool IsComparison(BinOp op) {
  return op == BinOp::Less || op == BinOp::Greater || op == BinOp::LessEqual ||
         op == BinOp::GreaterEqual || op == BinOp::Equal || op == BinOp::NotEqual;
}

// Whether a node's value is a text whatever its parts hold (or it bails).
bool IsTextNode(const ExprPlan* node) {
  if (node->Op == ExprOp::Constant) return node->Constant.IsText();
  if (node->Op == ExprOp::Template) return !node->Inclusive;
  if (node->Op == ExprOp::Binary && node->Binary == BinOp::Add) {
    return IsTextNode(node->A) || IsTextNode(node->B);
  }
  return false;
}

// The type both sides of a conditional convert to.
Type Common(Type a, Type b) {
  if (a == b) return a;
  if ((a == tWhole && b == tNumber) || (a == tNumber && b == tWhole)) return tNumber;
  return tObject;
}

Type ArithmeticType(BinOp op, Type a, Type b) {
  if (op == BinOp::Divide || op == BinOp::FloorDivide) return tNumber;
  return a == tWhole && b == tWhole ? tWhole : tNumber;
}

// A typed value while a plan is built.
struct TV {
  Type T = tObject;
  const WExpr* W = nullptr;
  const NExpr* N = nullptr;
  const FExpr* F = nullptr;
  const OExpr* O = nullptr;
  bool Null = false;
  bool Constant = false;
};

class PlanBuilder {
 public:
  PlanBuilder(const Shape& shape, Plan& plan, Module& module)
      : shape_(shape), plan_(plan), module_(module) {}

  Type TypeOf(const ExprPlan* node) const {
    switch (node->Op) {
      case ExprOp::Constant: {
        std::int64_t w;
        if (WholeConstant(node->Constant, w)) return tWhole;
        if (node->Constant.IsNumber()) return tNumber;
        if (node->Constant.IsBool()) return tFlag;
        return tObject;
      }
      case ExprOp::Variable:
        return TypeOfKind(plan_.Kinds[shape_.VarOf.at(node)]);
      case ExprOp::Negate:
        return TypeOf(node->A) == tWhole ? tWhole : tNumber;
      case ExprOp::Not:
      case ExprOp::And:
      case ExprOp::Or:
        return tFlag;
      case ExprOp::Binary:
        if (IsComparison(node->Binary)) return tFlag;
        if (IsTextNode(node) || ObjectSum(node)) return tObject;
        return ArithmeticType(node->Binary, TypeOf(node->A), TypeOf(node->B));
      case ExprOp::MethodCall:
        return node->Text == u"count" ? tWhole : tObject;
      case ExprOp::CommandCall: {
        Type type = tWhole;
        for (const ArgumentPlan& argument : node->Arguments) {
          if (TypeOf(argument.Value) != tWhole) type = tNumber;
        }
        return type;
      }
      case ExprOp::Conditional:
        return Common(TypeOf(node->B), TypeOf(node->C));
      default:
        return tObject;
    }
  }

  // The kinds: each variable as narrow as every value stored into it allows.
  void Infer(const std::vector<std::uint8_t>& least) {
    plan_.Kinds = least;
    for (size_t i = 0; i < shape_.Vars.size(); ++i) {
      const Var& v = shape_.Vars[i];
      if (v.UsedAsList && !v.Assigned && plan_.Kinds[i] < kObject) plan_.Kinds[i] = kList;
      if (v.UsedAsList && v.Assigned && plan_.Kinds[i] < kObject) plan_.Kinds[i] = kObject;
      if (v.UsedAsObject && plan_.Kinds[i] != kObject) plan_.Kinds[i] = kObject;
    }
    MarkListWalks(shape_.Root);
    for (bool changed = true; changed;) {
      changed = false;
      // A variable indexed by a value that is no number holds a map or a list.
      for (const auto& [var, key] : shape_.Keys) {
        if (plan_.Kinds[var] == kList && TypeOf(key) == tObject) {
          plan_.Kinds[var] = kObject;
          changed = true;
        }
      }
      for (const Stmt* stmt : stores_) {
        const ExprPlan* action = stmt->Action;
        const std::int32_t var = shape_.VarOf.at(action->A);
        std::uint8_t& kind = plan_.Kinds[var];
        Type type = TypeOf(action->B);
        if (!action->PlainStore) type = ArithmeticType(action->Binary, TypeOfKind(kind), type);
        const std::uint8_t need = KindOfType(type);
        const std::uint8_t now = kind == kList ? std::uint8_t{kObject} : kind;
        const std::uint8_t next = std::max(need, now);
        if (next != kind) {
          kind = next;
          changed = true;
        }
      }
    }
  }

  void Collect(const Stmt* stmt) {
    if (stmt->What == Stmt::Of::Do && stmt->Action && stmt->Action->Op == ExprOp::Assign &&
        stmt->Action->A->Op != ExprOp::Index && stmt->Action->A->Op != ExprOp::Member) {
      stores_.push_back(stmt);
    }
    for (const Part& part : stmt->Parts) {
      for (const Stmt* inner : part.Body) Collect(inner);
    }
    for (const Stmt* inner : stmt->Body) Collect(inner);
  }

  void MarkListWalks(const Stmt* stmt) {
    if (stmt->What == Stmt::Of::For && (stmt->ListWalk || stmt->Source->Op != ExprOp::Range)) {
      plan_.Kinds[stmt->LoopVar] = kObject;
      // A key may be a map's.
      if (stmt->KeyVar >= 0) plan_.Kinds[stmt->KeyVar] = kObject;
    }
    for (const Part& part : stmt->Parts) {
      for (const Stmt* inner : part.Body) MarkListWalks(inner);
    }
    for (const Stmt* inner : stmt->Body) MarkListWalks(inner);
  }

  const FStmt* Build() {
    Collect(shape_.Root);
    return Loop(*shape_.Root, true);
  }

  void Start(const std::vector<std::uint8_t>& least) {
    Collect(shape_.Root);
    Infer(least);
  }

  // The steps the interpreter counts for an expression, but for those of the branches that may
  // be skipped (the right side of and and or, the sides of the conditional), which count as they
  // run.
  static std::int32_t Steps(const ExprPlan* node) {
    if (!node) return 0;
    if (node->Op == ExprOp::And || node->Op == ExprOp::Or || node->Op == ExprOp::Conditional) {
      return 1 + Steps(node->A);
    }
    // A template's literal texts are no nodes the evaluator counts; a template that is one
    // whole value evaluates its first other part alone.
    if (node->Op == ExprOp::Template) {
      std::int32_t n = 1;
      for (const ExprPlan* part : node->Items) {
        if (part->Op == ExprOp::Constant && part->Constant.IsText()) continue;
        n += Steps(part);
        if (node->Inclusive) break;
      }
      return n;
    }
    std::int32_t n = 1 + Steps(node->A) + Steps(node->B) + Steps(node->C);
    for (const ExprPlan* item : node->Items) n += Steps(item);
    for (const ArgumentPlan& argument : node->Arguments) n += Steps(argument.Value);
    return n;
  }
  static std::int32_t TestSteps(const AttributePlan* test) {
    return test && test->Expression ? Steps(test->Expression) : 0;
  }

  const FStmt* Loop(const Stmt& stmt, bool outermost) {
    if (stmt.What == Stmt::Of::While) {
      return plan_.Make<While>(stmt, Test(stmt.Test), List(stmt.Body), TestSteps(stmt.Test));
    }
    const NExpr* from = nullptr;
    const NExpr* to = nullptr;
    const NExpr* by = nullptr;
    const OExpr* list = nullptr;
    if (!outermost) {
      if (stmt.ListWalk) {
        list = Box(Expression(stmt.Source));
      } else {
        from = Number(Expression(stmt.Source->A));
        to = Number(Expression(stmt.Source->B));
        if (stmt.Source->C) by = Number(Expression(stmt.Source->C));
      }
    }
    FStmt* out = plan_.Make<For>(stmt, plan_.Kinds[stmt.LoopVar], from, to, by, list,
                                 List(stmt.Body), module_);
    out->Steps = 1 + Steps(stmt.Source);
    return out;
  }

  FList List(const StmtList& list) {
    FList out;
    for (const Stmt* stmt : list) out.push_back(Statement(*stmt));
    return out;
  }

  const FStmt* Statement(const Stmt& stmt) {
    switch (stmt.What) {
      case Stmt::Of::Do:
        return Do(stmt);
      case Stmt::Of::Chain: {
        std::vector<Chain::Branch> branches;
        for (const Part& part : stmt.Parts) {
          Chain::Branch branch;
          if (!part.Else) branch.Test = Test(part.Test);
          if (!part.Else) branch.Steps = 1 + TestSteps(part.Test);
          branch.Body = List(part.Body);
          branches.push_back(std::move(branch));
        }
        return plan_.Make<Chain>(stmt, std::move(branches));
      }
      case Stmt::Of::While:
      case Stmt::Of::For:
        return Loop(stmt, false);
      case Stmt::Of::Break:
        return plan_.Make<Leave>(stmt, Completion::Break, module_);
      case Stmt::Of::Continue:
        return plan_.Make<Leave>(stmt, Completion::Continue, module_);
      case Stmt::Of::Return:
        return plan_.Make<Back>(stmt);
      case Stmt::Of::Boxed:
        return plan_.Make<BoxedStmt>(stmt);
    }
    throw NotFast{};
  }

  // A do's step, and those of its one statement: a plain store evaluates its value alone, every
  // other assignment is a node of its own (and a store into an item evaluates the list and the
  // index too).
  const FStmt* Do(const Stmt& stmt) {
    FStmt* out = DoOf(stmt);
    const ExprPlan* action = stmt.Action;
    if (!action) return out;
    if (action->Op != ExprOp::Assign) {
      out->Steps = 1 + Steps(action);
    } else if (action->PlainStore) {
      out->Steps = 1 + Steps(action->B);
    } else if (action->A->Op == ExprOp::Index) {
      out->Steps = 2 + Steps(action->B) + Steps(action->A->A) + Steps(action->A->B);
    } else if (action->A->Op == ExprOp::Member) {
      out->Steps = 2 + Steps(action->B) + Steps(action->A->A);
    } else {
      out->Steps = 2 + Steps(action->B);
    }
    return out;
  }

  // A plain value the loop can read twice unseen: a constant or a local.
  bool Plain(const ExprPlan* node) const {
    return node->Op == ExprOp::Constant ||
           (node->Op == ExprOp::Variable && shape_.VarOf.count(node) != 0);
  }
  bool Same(const ExprPlan* a, const ExprPlan* b) const {
    if (a->Op == ExprOp::Variable && b->Op == ExprOp::Variable) {
      return shape_.VarOf.count(a) != 0 && shape_.VarOf.count(b) != 0 &&
             shape_.VarOf.at(a) == shape_.VarOf.at(b);
    }
    return a->Op == ExprOp::Constant && b->Op == ExprOp::Constant && a->Constant.IsText() &&
           b->Constant.IsText() && a->Constant.TextView() == b->Constant.TextView();
  }
  // $m[k] = $m->get(k, d) + e, with the get's item found by the store.
  FStmt* Bump(const Stmt& stmt) {
    const ExprPlan* action = stmt.Action;
    const ExprPlan* sum = action->B;
    if (!action->PlainAssign || sum->Op != ExprOp::Binary || sum->Binary != BinOp::Add) {
      return nullptr;
    }
    const ExprPlan* get = sum->A;
    const ExprPlan* map = action->A->A;
    if (get->Op != ExprOp::MethodCall || get->Text != u"get" || get->Arguments.size() != 2 ||
        map->Op != ExprOp::Variable || !Same(get->A, map) || !Plain(sum->B)) {
      return nullptr;
    }
    const ExprPlan* key = get->Arguments[0].Value;
    const ExprPlan* fallback = get->Arguments[1].Value;
    if (get->Arguments[0].Name || get->Arguments[1].Name || !key || !fallback || !Plain(fallback) ||
        !Plain(key) || !Same(key, action->A->B)) {
      return nullptr;
    }
    const std::int32_t var = shape_.VarOf.at(map);
    if (plan_.Kinds[var] < kObject) return nullptr;
    found_get_ = get;
    const TV value = Expression(sum);
    found_get_ = nullptr;
    return plan_.Make<MapBump>(stmt, var, Box(Expression(key)), Box(value), module_);
  }

  FStmt* DoOf(const Stmt& stmt) {
    const ExprPlan* action = stmt.Action;
    if (!action) return plan_.Make<Drop<FExpr>>(stmt, nullptr);
    if (action->Op != ExprOp::Assign) {
      const TV value = Expression(action);
      if (value.T == tWhole) return plan_.Make<Drop<WExpr>>(stmt, value.W);
      if (value.T == tNumber) return plan_.Make<Drop<NExpr>>(stmt, value.N);
      if (value.T == tFlag) return plan_.Make<Drop<FExpr>>(stmt, value.F);
      return plan_.Make<Drop<OExpr>>(stmt, value.O);
    }
    if (action->A->Op == ExprOp::Index) {
      if (FStmt* bump = Bump(stmt)) return bump;
      const TV item = Expression(action->B);
      const std::int32_t list = shape_.VarOf.at(action->A->A);
      if (plan_.Kinds[list] < kObject) throw NotFast{};
      const TV index = Expression(action->A->B);
      if (index.T == tWhole) return plan_.Make<ListStore>(stmt, list, index.W, nullptr, Box(item));
      if (index.T == tObject) {
        return plan_.Make<ListStore>(stmt, list, nullptr, nullptr, Box(item), index.O);
      }
      return plan_.Make<ListStore>(stmt, list, nullptr, Number(index), Box(item));
    }
    if (action->A->Op == ExprOp::Member) {
      const std::int32_t map = shape_.VarOf.at(action->A->A);
      if (plan_.Kinds[map] < kObject) throw NotFast{};
      return plan_.Make<MemberStore>(stmt, map, Box(Expression(action->B)));
    }
    const std::int32_t var = shape_.VarOf.at(action->A);
    if (action->B->Op == ExprOp::MethodCall && action->B->Text == u"push") {
      if (plan_.Kinds[var] != kObject) throw NotFast{};
      const TV item = Expression(action->B->Arguments[0].Value);
      return plan_.Make<PushBack>(stmt, var, Box(item), module_);
    }
    TV value = Expression(action->B);
    // The common counter and sum: a whole variable changed in place.
    if (!action->PlainStore && plan_.Kinds[var] == kWhole && value.T == tWhole &&
        (action->Binary == BinOp::Add || action->Binary == BinOp::Subtract)) {
      if (action->Binary == BinOp::Add) return plan_.Make<Update<true>>(stmt, var, value.W);
      return plan_.Make<Update<false>>(stmt, var, value.W);
    }
    if (!action->PlainStore) value = Binary(action->Binary, VarValue(var), value);
    switch (plan_.Kinds[var]) {
      case kWhole:
        if (value.T != tWhole) throw NotFast{};
        return plan_.Make<Store<WExpr, kWhole>>(stmt, var, value.W);
      case kNumber:
        return plan_.Make<Store<NExpr, kNumber>>(stmt, var, Number(value));
      case kObject:
        return plan_.Make<Store<OExpr, kObject>>(stmt, var, Box(value));
      default:
        throw NotFast{};
    }
  }

  const FExpr* Test(const AttributePlan* test) {
    if (!test) return plan_.Make<FConst>(false);
    if (test->Expression) return Flag(Expression(test->Expression));
    if (!test->HasValue) return plan_.Make<FConst>(false);
    return plan_.Make<FConst>(Truth(Value::Text(test->Text)));
  }

  TV VarValue(std::int32_t var) {
    TV out;
    switch (plan_.Kinds[var]) {
      case kWhole: {
        out.T = tWhole;
        auto* w = plan_.Make<WVar>(var);
        const Var& v = shape_.Vars[var];
        // A counted walk's whole numbers fit 32 bits.
        if (v.LoopVar && !v.CounterWritten) w->Bound = 2147483647.0;
        out.W = w;
        return out;
      }
      case kNumber:
        out.T = tNumber;
        out.N = plan_.Make<NVar>(var);
        return out;
      default:
        out.T = tObject;
        out.O = plan_.Make<OVar>(var);
        return out;
    }
  }

  // What an object read by a node comes from: the local of a variable that
  // holds objects, else the node's boxed value.
  Target TargetOf(const ExprPlan* node) {
    Target target;
    const std::int32_t var =
        node->Op == ExprOp::Variable ? shape_.VarOf.at(node) : std::int32_t{-1};
    if (var >= 0 && plan_.Kinds[var] >= kObject) {
      target.Var = var;
    } else {
      target.Of = Box(Expression(node));
    }
    return target;
  }

  // The sums inside a sum that holds a text add texts too.
  const OExpr* Joined(const ExprPlan* node) {
    if (node->Op != ExprOp::Binary || node->Binary != BinOp::Add) return Box(Expression(node));
    return plan_.Make<OJoin>(Joined(node->A), Joined(node->B));
  }

  // A sum of two values that may be texts as well as numbers: it adds or joins them.
  bool ObjectSum(const ExprPlan* node) const {
    if (node->Op != ExprOp::Binary || node->Binary != BinOp::Add) return false;
    auto object = [&](const ExprPlan* side) {
      return TypeOf(side) == tObject && side->Op != ExprOp::Constant;
    };
    return object(node->A) && object(node->B);
  }

  TV Expression(const ExprPlan* node) {
    TV out;
    switch (node->Op) {
      case ExprOp::Constant: {
        std::int64_t w;
        out.Constant = true;
        if (WholeConstant(node->Constant, w)) {
          out.T = tWhole;
          out.W = plan_.Make<WConst>(w);
        } else if (node->Constant.IsNumber()) {
          out.T = tNumber;
          out.N = plan_.Make<NConst>(node->Constant.AsNumber());
        } else if (node->Constant.IsBool()) {
          out.T = tFlag;
          out.F = plan_.Make<FConst>(node->Constant.AsBool());
        } else {
          out.T = tObject;
          out.Null = node->Constant.IsNull();
          out.O = plan_.Make<OConst>(node->Constant);
        }
        return out;
      }
      case ExprOp::Variable:
        return VarValue(shape_.VarOf.at(node));
      case ExprOp::Negate: {
        const TV a = Expression(node->A);
        if (a.T == tWhole) {
          out.T = tWhole;
          out.W = plan_.Make<WNegate>(a.W);
        } else {
          out.T = tNumber;
          out.N = plan_.Make<NNegate>(Number(a));
        }
        return out;
      }
      case ExprOp::Not:
        out.T = tFlag;
        out.F = plan_.Make<FNot>(Flag(Expression(node->A)));
        return out;
      case ExprOp::And:
      case ExprOp::Or: {
        const FExpr* a = Flag(Expression(node->A));
        const FExpr* b = Flag(Expression(node->B));
        out.T = tFlag;
        if (node->Op == ExprOp::And) {
          out.F = plan_.Make<FLogic<true>>(a, b, Steps(node->B));
        } else {
          out.F = plan_.Make<FLogic<false>>(a, b, Steps(node->B));
        }
        return out;
      }
      case ExprOp::Binary: {
        if (IsTextNode(node) || ObjectSum(node)) {
          out.T = tObject;
          out.O = Joined(node);
          return out;
        }
        const TV a = Expression(node->A);
        const TV b = Expression(node->B);
        if (IsComparison(node->Binary)) {
          out.T = tFlag;
          out.F = Compare(node->Binary, a, b);
          return out;
        }
        return Binary(node->Binary, a, b);
      }
      case ExprOp::CommandCall: {
        std::vector<TV> items;
        bool whole = true;
        for (const ArgumentPlan& argument : node->Arguments) {
          items.push_back(Expression(argument.Value));
          if (items.back().T != tWhole) whole = false;
        }
        const bool max = node->Text == u"max";
        if (whole) {
          std::vector<const WExpr*> ws;
          double bound = 0;
          for (const TV& item : items) {
            ws.push_back(item.W);
            bound = std::max(bound, item.W->Bound);
          }
          WExpr* w = max ? static_cast<WExpr*>(plan_.Make<WBest<true>>(std::move(ws)))
                         : static_cast<WExpr*>(plan_.Make<WBest<false>>(std::move(ws)));
          w->Bound = bound;
          out.T = tWhole;
          out.W = w;
          return out;
        }
        std::vector<const NExpr*> ns;
        ns.reserve(items.size());
        for (const TV& item : items) ns.push_back(Number(item));
        out.T = tNumber;
        if (max) {
          out.N = plan_.Make<NBest<true>>(std::move(ns));
        } else {
          out.N = plan_.Make<NBest<false>>(std::move(ns));
        }
        return out;
      }
      case ExprOp::Conditional: {
        const FExpr* test = Flag(Expression(node->A));
        const TV a = Expression(node->B);
        const TV b = Expression(node->C);
        const std::int32_t steps[2] = {Steps(node->B), Steps(node->C)};
        out.T = Common(a.T, b.T);
        switch (out.T) {
          case tWhole:
            out.W = plan_.Make<WChoice>(test, a.W, b.W, steps);
            break;
          case tNumber:
            out.N = plan_.Make<NChoice>(test, Number(a), Number(b), steps);
            break;
          case tFlag:
            out.F = plan_.Make<FChoice>(test, a.F, b.F, steps);
            break;
          default:
            out.O = plan_.Make<OChoice>(test, Box(a), Box(b), steps);
            break;
        }
        return out;
      }
      case ExprOp::MethodCall: {
        const Target target = TargetOf(node->A);
        if (node->Text == u"get") {
          if (node == found_get_) {
            out.T = tObject;
            out.O = plan_.Make<OFoundGet>(Box(Expression(node->Arguments[1].Value)));
            return out;
          }
          const OExpr* key = Box(Expression(node->Arguments[0].Value));
          const OExpr* fallback =
              node->Arguments.size() > 1 ? Box(Expression(node->Arguments[1].Value)) : nullptr;
          out.T = tObject;
          out.O = plan_.Make<OMapGet>(target, key, fallback, module_);
          return out;
        }
        out.T = tWhole;
        out.W = plan_.Make<WCount>(target.Var, target.Of, module_);
        return out;
      }
      case ExprOp::Member:
        out.T = tObject;
        out.O = plan_.Make<OMember>(*node, TargetOf(node->A));
        return out;
      case ExprOp::Template: {
        std::vector<const OExpr*> parts;
        for (const ExprPlan* part : node->Items) {
          const bool literal = part->Op == ExprOp::Constant && part->Constant.IsText();
          parts.push_back(literal ? nullptr : Box(Expression(part)));
        }
        out.T = tObject;
        out.O = plan_.Make<OTemplate>(*node, std::move(parts));
        return out;
      }
      case ExprOp::List: {
        std::vector<const OExpr*> items;
        for (const ExprPlan* item : node->Items) items.push_back(Box(Expression(item)));
        out.T = tObject;
        out.O = plan_.Make<OListOf>(std::move(items));
        return out;
      }
      case ExprOp::Map: {
        std::vector<const OExpr*> items;
        for (const ExprPlan* item : node->Items) items.push_back(Box(Expression(item)));
        out.T = tObject;
        out.O = plan_.Make<OMapOf>(*node, std::move(items));
        return out;
      }
      case ExprOp::Index: {
        const std::int32_t var =
            node->A->Op == ExprOp::Variable ? shape_.VarOf.at(node->A) : std::int32_t{-1};
        const bool local = var >= 0 && plan_.Kinds[var] >= kObject;
        const OExpr* target = local ? nullptr : Box(Expression(node->A));
        const TV index = Expression(node->B);
        out.T = tObject;
        if (index.T == tWhole) {
          out.O = plan_.Make<OIndex>(local ? var : -1, target, index.W, nullptr);
        } else if (index.T == tObject) {
          out.O = plan_.Make<OIndex>(local ? var : -1, target, nullptr, nullptr, index.O);
        } else {
          out.O = plan_.Make<OIndex>(local ? var : -1, target, nullptr, Number(index));
        }
        return out;
      }
      default:
        throw NotFast{};
    }
  }

  template <Op O, bool Checked, class A>
  WExpr* WholeWith(A a, const WExpr* b) {
    if (const auto* v = dynamic_cast<const WVar*>(b)) {
      return plan_.Make<WBinary<O, Checked, A, VarArg>>(a, VarArg{v->var_});
    }
    if (const auto* c = dynamic_cast<const WConst*>(b)) {
      return plan_.Make<WBinary<O, Checked, A, ConstArg>>(a, ConstArg{c->value_});
    }
    return plan_.Make<WBinary<O, Checked, A, ExprArg>>(a, ExprArg{b});
  }

  template <Op O, bool Checked>
  WExpr* Whole(const WExpr* a, const WExpr* b) {
    if (const auto* v = dynamic_cast<const WVar*>(a))
      return WholeWith<O, Checked>(VarArg{v->var_}, b);
    return WholeWith<O, Checked>(ExprArg{a}, b);
  }

  template <Op O>
  const WExpr* Whole(const WExpr* a, const WExpr* b, double bound) {
    WExpr* out;
    if (bound <= kMaxWhole) {
      out = Whole<O, false>(a, b);
      out->Bound = bound;
    } else {
      out = Whole<O, true>(a, b);
    }
    return out;
  }

  // A remainder, by a small positive constant without a division.
  template <bool Floor>
  const WExpr* Remainder(const WExpr* a, const WExpr* b, double bound) {
    const auto* c = dynamic_cast<const WConst*>(b);
    WExpr* out;
    if (c && c->value_ > 1 && c->value_ < 2048) {
      using MulVV = WBinary<Op::Mul, true, VarArg, VarArg>;
      using MulVC = WBinary<Op::Mul, true, VarArg, ConstArg>;
      if (const auto* m = dynamic_cast<const MulVV*>(a)) {
        out = plan_.Make<WModConst<Floor, InlineArg<MulVV>>>(InlineArg<MulVV>{*m}, c->value_);
      } else if (const auto* mc = dynamic_cast<const MulVC*>(a)) {
        out = plan_.Make<WModConst<Floor, InlineArg<MulVC>>>(InlineArg<MulVC>{*mc}, c->value_);
      } else if (const auto* v = dynamic_cast<const WVar*>(a)) {
        out = plan_.Make<WModConst<Floor, VarArg>>(VarArg{v->var_}, c->value_);
      } else {
        out = plan_.Make<WModConst<Floor, ExprArg>>(ExprArg{a}, c->value_);
      }
    } else {
      out = Whole < Floor ? Op::FloorMod : Op::Mod, false > (a, b);
    }
    out->Bound = std::min(out->Bound, bound);
    return out;
  }

  TV Binary(BinOp op, const TV& a, const TV& b) {
    TV out;
    if (a.T == tFlag || b.T == tFlag) throw NotFast{};
    if ((a.T == tObject && a.Constant) || (b.T == tObject && b.Constant)) throw NotFast{};
    if (ArithmeticType(op, a.T, b.T) == tWhole) {
      out.T = tWhole;
      const double A = a.W->Bound, B = b.W->Bound;
      switch (op) {
        case BinOp::Add:
          out.W = Whole<Op::Add>(a.W, b.W, A + B);
          break;
        case BinOp::Subtract:
          out.W = Whole<Op::Sub>(a.W, b.W, A + B);
          break;
        case BinOp::Multiply:
          out.W = Whole<Op::Mul>(a.W, b.W, A * B);
          break;
        case BinOp::Modulo:
          out.W = Remainder<false>(a.W, b.W, std::min(A, B));
          break;
        case BinOp::FloorModulo:
          out.W = Remainder<true>(a.W, b.W, B);
          break;
        default:
          throw NotFast{};
      }
      return out;
    }
    const NExpr* x = Number(a);
    const NExpr* y = Number(b);
    out.T = tNumber;
    switch (op) {
      case BinOp::Add:
        out.N = plan_.Make<NBinary<NOp::Add>>(x, y);
        break;
      case BinOp::Subtract:
        out.N = plan_.Make<NBinary<NOp::Sub>>(x, y);
        break;
      case BinOp::Multiply:
        out.N = plan_.Make<NBinary<NOp::Mul>>(x, y);
        break;
      case BinOp::Divide:
        out.N = plan_.Make<NBinary<NOp::Div>>(x, y);
        break;
      case BinOp::Modulo:
        out.N = plan_.Make<NBinary<NOp::Mod>>(x, y);
        break;
      case BinOp::FloorModulo:
        out.N = plan_.Make<NBinary<NOp::FloorMod>>(x, y);
        break;
      case BinOp::FloorDivide:
        out.N = plan_.Make<NBinary<NOp::FloorDiv>>(x, y);
        break;
      default:
        throw NotFast{};
    }
    return out;
  }

  template <template <Cmp> class T, class E>
  const FExpr* Compared(BinOp op, const E* a, const E* b) {
    switch (op) {
      case BinOp::Less:
        return plan_.Make<T<Cmp::Less>>(a, b);
      case BinOp::Greater:
        return plan_.Make<T<Cmp::Greater>>(a, b);
      case BinOp::LessEqual:
        return plan_.Make<T<Cmp::LessEqual>>(a, b);
      case BinOp::GreaterEqual:
        return plan_.Make<T<Cmp::GreaterEqual>>(a, b);
      case BinOp::Equal:
        return plan_.Make<T<Cmp::Equal>>(a, b);
      case BinOp::NotEqual:
        return plan_.Make<T<Cmp::NotEqual>>(a, b);
      default:
        throw NotFast{};
    }
  }

  const FExpr* Compare(BinOp op, const TV& a, const TV& b) {
    const bool equality = op == BinOp::Equal || op == BinOp::NotEqual;
    const bool equal = op == BinOp::Equal;
    if (equality && (a.Null || b.Null)) {
      const TV& other = a.Null ? b : a;
      if (other.Null) return plan_.Make<FConst>(equal);
      // A number or a flag is never null.
      if (other.T != tObject) return plan_.Make<FConst>(!equal);
      return plan_.Make<FIsNull>(other.O, equal);
    }
    if (a.T == tFlag || b.T == tFlag) {
      if (equality && a.T == tFlag && b.T == tFlag) {
        return plan_.Make<FFlagsEqual>(a.F, b.F, equal);
      }
      throw NotFast{};
    }
    if (equality && (a.T == tObject || b.T == tObject)) {
      return plan_.Make<FEquals>(Box(a), Box(b), equal);
    }
    if ((a.T == tObject && a.Constant) || (b.T == tObject && b.Constant)) throw NotFast{};
    if (a.T == tWhole && b.T == tWhole) return Compared<WCompare>(op, a.W, b.W);
    return Compared<NCompare>(op, Number(a), Number(b));
  }

  const NExpr* Number(const TV& value) {
    switch (value.T) {
      case tWhole: {
        return plan_.Make<NOfW>(value.W);
      }
      case tNumber:
        return value.N;
      case tObject:
        if (value.Constant) throw NotFast{};
        return plan_.Make<NOfO>(value.O);
      default:
        throw NotFast{};
    }
  }

  const FExpr* Flag(const TV& value) {
    switch (value.T) {
      case tWhole:
        return plan_.Make<FOfW>(value.W);
      case tNumber:
        return plan_.Make<FOfN>(value.N);
      case tFlag:
        return value.F;
      default:
        if (value.Constant) {
          if (value.Null) return plan_.Make<FConst>(false);
          throw NotFast{};
        }
        return plan_.Make<FOfO>(value.O);
    }
  }

  const OExpr* Box(const TV& value) {
    switch (value.T) {
      case tWhole:
        return plan_.Make<OOfW>(value.W);
      case tNumber:
        return plan_.Make<OOfN>(value.N);
      case tFlag:
        return plan_.Make<OOfF>(value.F);
      default:
        return value.O;
    }
  }

 private:
  const Shape& shape_;
  Plan& plan_;
  Module& module_;
  // The get whose item the counting store being built finds.
  const ExprPlan* found_get_ = nullptr;
  std::vector<const Stmt*> stores_;
};

Value Boxed(std::uint8_t kind, const Local& local) {
  if (kind == kWhole) return Value::Number(static_cast<double>(local.W));
  if (kind == kNumber) return Value::Number(local.N);
  return local.O;
}

}  // namespace

bool Frame::Import(bool resume) {
  const std::vector<Var>& vars = Of->Vars;
  // A function of a command's name is what a call of that name calls.
  for (NameId name : Of->Commands) {
    Value found;
    if (E->In->TryGet(name, found) && found.IsFunction()) return false;
  }
  // A script's own count for lists takes the place of the core's.
  if (Of->Counts) {
    static const Value probe = Value::Object(ListObject::Make());
    if (Extensions::TryFind(&Loop->From(), probe, u"count")) return false;
  }
  const bool threaded = Owner->ThreadedFlag()->load(std::memory_order_relaxed);
  for (size_t i = 0; i < vars.size(); ++i) {
    const Var& v = vars[i];
    const std::uint8_t kind = P->Kinds[i];
    Value* cell = nullptr;
    Value read;
    if (v.TurnScope) {
      cell = TurnCell;
    } else if (v.Slot >= 0) {
      cell = &E->Slots[v.Slot];
      for (std::int32_t shadow : v.Shadows) {
        if (!E->Slots[shadow].IsUnset()) return false;
      }
    } else {
      // Scope variables are reached in place, which needs a run of one thread.
      if (threaded) return false;
      if (v.Assigned || v.StoredThrough) {
        cell = E->In->PlainSlot(v.Name);
        if (!cell) return false;
      } else if (!E->In->TryGet(v.Name, read)) {
        return false;
      }
    }
    Cells[i] = cell;
    if (v.LoopVar || v.Inner) {
      if (v.Undeclared && E->In->TryGet(v.Name, read)) return false;
      // Not given a value yet in this block: its first mention gives it one.
      if (!resume || !cell || cell->IsUnset()) continue;
    }
    const Value& value = cell ? *cell : read;
    if (value.IsUnset()) return false;
    Local& local = Locals[i];
    switch (kind) {
      case kWhole:
        if (value.IsNumber() && IsWhole(value.AsNumber(), local.W)) continue;
        Loop->Demote(static_cast<std::int32_t>(i), value.IsNumber() ? kNumber : kObject);
        return false;
      case kNumber:
        if (value.IsNumber()) {
          local.N = value.AsNumber();
          continue;
        }
        Loop->Demote(static_cast<std::int32_t>(i), kObject);
        return false;
      case kList:
        if (value.Kind() != ValueKind::List) {
          Loop->Demote(static_cast<std::int32_t>(i), kObject);
          return false;
        }
        local.O = value;
        continue;
      default:
        local.O = value;
        continue;
    }
  }
  Live = true;
  entries.fetch_add(1, std::memory_order_relaxed);
  return true;
}

void Frame::WriteBack() {
  if (!Live) return;
  Live = false;
  const std::vector<Var>& vars = Of->Vars;
  for (size_t i = 0; i < vars.size(); ++i) {
    const std::uint8_t kind = P->Kinds[i];
    if (vars[i].Assigned && Cells[i]) {
      if (kind >= kObject) {
        *Cells[i] = std::move(Locals[i].O);
      } else {
        *Cells[i] = Boxed(kind, Locals[i]);
      }
    } else if (kind >= kObject) {
      // A copy held here would make the general statements copy what they
      // may change in place.
      Locals[i].O = Value();
    }
  }
}

void Frame::Attempt() {
  if (Bails >= kMaxBails) return;
  P = Loop->Current();
  if (!P) return;
  if (Import()) {
    General = false;
  } else {
    ++Bails;
  }
}

Counts Counted() {
  return {entries.load(std::memory_order_relaxed), bails.load(std::memory_order_relaxed),
          demotions.load(std::memory_order_relaxed)};
}

}  // namespace FastLoops

using FastLoops::Frame;

FastLoop::FastLoop(FastBlocks& blocks, std::unique_ptr<FastLoops::Shape> shape)
    : blocks_(blocks), shape_(std::move(shape)) {
  least_.assign(shape_->Vars.size(), FastLoops::kWhole);
}

FastLoop::~FastLoop() = default;

std::int32_t FastLoop::Builds() const {
  std::lock_guard<std::mutex> guard(lock_);
  return builds_;
}

const FastLoops::Plan* FastLoop::Current() const {
  if (const FastLoops::Plan* plan = plan_.load(std::memory_order_acquire)) return plan;
  std::lock_guard<std::mutex> guard(lock_);
  if (const FastLoops::Plan* plan = plan_.load(std::memory_order_acquire)) return plan;
  if (failed_) return nullptr;
  auto plan = std::make_unique<FastLoops::Plan>();
  try {
    FastLoops::PlanBuilder builder(*shape_, *plan, blocks_.From());
    builder.Start(least_);
    plan->Root = builder.Loop(*shape_->Root, true);
  } catch (const FastLoops::NotFast&) {
    failed_ = true;
    return nullptr;
  }
  ++builds_;
  const FastLoops::Plan* out = plan.get();
  plans_.push_back(std::move(plan));
  plan_.store(out, std::memory_order_release);
  return out;
}

void FastLoop::Demote(std::int32_t var, std::uint8_t kind) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto& least = least_[static_cast<size_t>(var)];
  if (kind <= least) return;
  least = kind;
  FastLoops::demotions.fetch_add(1, std::memory_order_relaxed);
  plan_.store(nullptr, std::memory_order_release);
}

namespace {

// Sets a frame up for one run and writes its locals back however it ends.
template <class Body>
auto WithFrame(const FastLoop& loop, const FastLoops::Shape& shape, Env& env, Interpreter& owner,
               Body&& body) {
  Frame f;
  f.Loop = &loop;
  f.Of = &shape;
  f.E = &env;
  f.Owner = &owner;
  // Most loops have a handful of variables: their locals stay on the stack.
  constexpr size_t kInline = 8;
  const size_t n = shape.Vars.size();
  FastLoops::Local inline_locals[kInline];
  Value* inline_cells[kInline] = {};
  std::unique_ptr<FastLoops::Local[]> locals;
  std::unique_ptr<Value*[]> cells;
  if (n <= kInline) {
    f.Locals = inline_locals;
    f.Cells = inline_cells;
  } else {
    locals = std::make_unique<FastLoops::Local[]>(n);
    cells = std::make_unique<Value*[]>(n);
    f.Locals = locals.get();
    f.Cells = cells.get();
  }
  try {
    return body(f);
  } catch (...) {
    f.WriteBack();
    throw;
  }
}

}  // namespace

bool FastLoop::RunWhile(Env& env, Completion& passed, bool always) const {
  const FastLoops::Plan* plan = Current();
  if (!plan && !always) return false;
  passed = WithFrame(*this, *shape_, env, blocks_.Owner(), [&](Frame& f) {
    using FastLoops::While;
    Completion out = Completion::Normal;
    const FastLoops::Stmt& s = *shape_->Root;
    while (true) {
      if (f.General) f.Attempt();
      if (!f.General) {
        const auto* root = static_cast<const While*>(f.P->Root);
        bool go = false;
        bool bailed = false;
        f.Extra = 0;
        try {
          go = root->Test()->F(f);
        } catch (const FastLoops::Bail&) {
          f.WriteBack();
          ++f.Bails;
          FastLoops::bails.fetch_add(1, std::memory_order_relaxed);
          f.General = true;
          bailed = true;
        }
        if (!bailed) {
          if (f.Counted(root->TestSteps())) {
            if (!go) break;
            if (FastLoops::Ends(FastLoops::RunList(f, root->Body()), out)) break;
            continue;
          }
          // A check due in the test: this turn the general way, then typed again.
          f.WriteBack();
          f.General = true;
        }
      }
      // One turn the general way.
      if (!FastLoops::Truth(s.GeneralTest->Eval(env))) break;
      FastLoops::ResetSlots(s, env);
      if (FastLoops::Ends(RunStatements(s.GeneralBody, env), out)) break;
    }
    f.WriteBack();
    return out;
  });
  return true;
}

bool FastLoop::Reachable(const Env& env) const {
  if (blocks_.Owner().ThreadedFlag()->load(std::memory_order_relaxed)) return false;
  for (const FastLoops::Var& v : shape_->Vars) {
    if (v.TurnScope || v.Slot >= 0) continue;
    Value value;
    if (v.Assigned ? !env.In->PlainSlot(v.Name) : !env.In->TryGet(v.Name, value)) return false;
  }
  return true;
}

bool FastLoop::RunFor(Env& env, const Value& source, Completion& passed, std::size_t& turns,
                      bool always) const {
  using FastLoops::Walk;
  Walk walk;
  // What the typed loop does not walk (maps, texts, null) the general one does.
  auto general = [&] {
    const FastLoops::Stmt& s = *shape_->Root;
    const std::int32_t slot = shape_->Vars[s.LoopVar].Slot;
    const std::int32_t key = s.KeyVar >= 0 ? shape_->Vars[s.KeyVar].Slot : -1;
    const std::int32_t at = s.AtVar >= 0 ? shape_->Vars[s.AtVar].Slot : -1;
    Value* slots = env.Slots;
    passed = Completion::Normal;
    LoopSource::WalkSource(source, key >= 0, blocks_, s.In, turns,
                           [&](const Value& k, const Value& item, std::size_t i) {
                             for (std::int32_t reset : s.Reset) slots[reset] = Value::Unset();
                             slots[slot] = item;
                             if (key >= 0) slots[key] = k;
                             if (at >= 0) slots[at] = Value::Number(static_cast<double>(i));
                             return LoopSource::Ends(RunStatements(s.GeneralBody, env), passed);
                           });
    return true;
  };
  if (source.IsRange()) {
    const auto* range = source.As<NumberRange>();
    walk.From = range->Start();
    walk.By = range->Step();
    walk.Count = range->Count();
  } else if (source.IsNumber()) {
    const double n = source.AsNumber();
    walk.Count = !(n > 0) ? 0 : n > 2147483647.0 ? 2147483647 : static_cast<std::int64_t>(n);
  } else if (source.IsList()) {
    // The turns are the items as they were before the first turn.
    walk.Take(source, !shape_->Changes);
  } else if (source.Kind() == ValueKind::Map && !shape_->ScopeForm) {
    walk.TakeMap(source, shape_->Root->KeyVar >= 0);
  } else {
    return always && !shape_->ScopeForm ? general() : false;
  }
  const FastLoops::Plan* plan = Current();
  if (!plan && !always) return false;
  if (shape_->ScopeForm && !Reachable(env)) return false;
  turns = static_cast<std::size_t>(walk.Count);
  const FastLoops::Stmt& s = *shape_->Root;
  const std::int32_t var = s.LoopVar;
  // Over a scope block the loop variable lives in one scope for every turn.
  ScopeRef shared;
  Env inner = env;
  if (shape_->ScopeForm && walk.Count > 0) {
    shared = Scope::Child(env.In);
    shared->DeclareFresh(shape_->Vars[var].Name, walk.Item(0));
    inner.In = shared.Get();
  }
  passed = WithFrame(*this, *shape_, inner, blocks_.Owner(), [&](Frame& f) {
    using FastLoops::For;
    if (shared) f.TurnCell = shared->OwnSlot(shape_->Vars[var].Name);
    auto enter = [&] {
      for (int tries = 0; tries < 2 && f.General; ++tries) {
        f.Attempt();
        if (f.General) return;
        const auto* root = static_cast<const For*>(f.P->Root);
        if (root->Fits(walk)) return;
        // The walk leaves 32-bit whole numbers: a number loop variable.
        f.Live = false;
        f.General = true;
        Demote(var, FastLoops::kNumber);
      }
    };
    Completion out = Completion::Normal;
    for (std::int64_t i = 0; i < walk.Count;) {
      if (f.General) enter();
      if (!f.General) {
        const auto* root = static_cast<const For*>(f.P->Root);
        if (root->Turns(f, walk, i, out)) break;
        continue;
      }
      FastLoops::SetGeneralTurn(f, s, walk, i);
      const Completion flow = RunStatements(s.GeneralBody, *f.E);
      ++i;
      if (FastLoops::Ends(flow, out)) break;
    }
    f.WriteBack();
    return out;
  });
  return true;
}

}  // namespace Wendril::Core
