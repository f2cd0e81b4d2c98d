// The typed closures of fast loops (whole numbers, numbers, flags and
// values) and how a plan builds them from an expression's plan.
#include <algorithm>
#include <cstring>
#include <new>

#include "Wendril.Core/Runtime/Compiler/FastLoopNumberSet.h"
#include "Wendril.Core/Runtime/Compiler/FastLoopRun.h"
#include "Wendril.Core/Runtime/Compiler/FastLoopWholeSet.h"
#include "Wendril.Core/Runtime/Interpreter/EnvironmentMap.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/PlainNumbers.h"
#include "Wendril.Core/Runtime/Shapes/Neighbours.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/RecordPlan.h"
#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/TextBuilder.h"

namespace Wendril::Core::FastLoops {
namespace {

// ---- whole numbers

class WConst final : public WNode<WConst> {
 public:
  explicit WConst(std::int64_t value) : value_(value) {
    Bound = std::fabs(static_cast<double>(value));
  }
  std::int64_t W(Frame&) const override { return value_; }
  std::int64_t value_;
};

class WVar final : public WNode<WVar> {
 public:
  explicit WVar(std::int32_t var) : var_(var) {}
  std::int64_t W(Frame& f) const override { return f.Locals[var_].W; }
  std::int32_t var_;
};

// Where an operand of a whole operation comes from: another closure, a
// local read in place, or a constant; the common shapes need no call.
struct ExprArg {
  const WExpr* E;
  std::int64_t Get(Frame& f) const { return E->W(f); }
  __int128 Wide(Frame& f) const { return E->Wide(f); }
  // Get could bail where Wide would not, so the narrow try is left to Wide.
  static constexpr bool kReads = false;
};
struct VarArg {
  std::int32_t V;
  std::int64_t Get(Frame& f) const { return f.Locals[V].W; }
  __int128 Wide(Frame& f) const { return Get(f); }
  static constexpr bool kReads = true;
};
struct ConstArg {
  std::int64_t C;
  std::int64_t Get(Frame&) const { return C; }
  __int128 Wide(Frame&) const { return C; }
  static constexpr bool kReads = true;
};

// Whether a 128-bit whole is a double's whole number (at most 2^53): a general operation's zero
// result is then a negative zero as the doubles' is, where a big operand gives a plain zero.
inline bool FloatWhole(__int128 x) { return x >= -kExactWhole && x <= kExactWhole; }

template <Op O, bool Checked, class A, class B>
class WBinary final : public WNode<WBinary<O, Checked, A, B>> {
 public:
  WBinary(A a, B b) : a_(a), b_(b) {}
  std::int64_t W(Frame& f) const override { return Compute(f); }
  __int128 Wide(Frame& f) const override {
    if constexpr (Checked && (O == Op::Add || O == Op::Sub || O == Op::Mul)) {
      return WideCompute(f);
    } else {
      return Compute(f);
    }
  }
  // The sum or product unchecked, in 128 bits: the exact whole a big whole number would hold.
  __int128 WideCompute(Frame& f) const {
    const __int128 a = a_.Wide(f);
    const __int128 b = b_.Wide(f);
    if constexpr (O == Op::Add) {
      return a + b;
    } else if constexpr (O == Op::Sub) {
      return a - b;
    } else {
      const __int128 r = a * b;
      if (r == 0 && (a < 0 || b < 0) && FloatWhole(a) && FloatWhole(b)) {
        NotWhole(this->Loop, this->Site);
      }
      return r;
    }
  }
  // The sum or product where it stays within 2^53 - 1, as Compute gives it, or false where it
  // passes (WideCompute's then), without bailing: a remainder folding a product that may pass
  // 2^53 takes the 64-bit path on the turns it does not.
  bool Narrow(Frame& f, std::int64_t& out) const {
    if constexpr (!(Checked && A::kReads && B::kReads) || O == Op::Div || O == Op::Mod ||
                  O == Op::FloorMod) {
      return false;
    } else {
      const std::int64_t a = a_.Get(f);
      const std::int64_t b = b_.Get(f);
      std::int64_t r;
      if constexpr (O == Op::Add) {
        r = a + b;
      } else if constexpr (O == Op::Sub) {
        r = a - b;
      } else if (__builtin_mul_overflow(a, b, &r)) {
        return false;
      }
      if (r > kWholeLimit || r < -kWholeLimit) return false;
      if (O == Op::Mul && r == 0 && (a < 0 || b < 0)) NotWhole(this->Loop, this->Site);
      out = r;
      return true;
    }
  }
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
      if (r == 0 && (a < 0 || b < 0)) NotWhole(this->Loop, this->Site);
      return r;
    } else if constexpr (O == Op::Div) {
      if (b == 0) Fail();
      // A fraction, or zero over a negative number (a negative zero).
      if (a % b != 0 || (a == 0 && b < 0)) NotWhole(this->Loop, this->Site);
      return a / b;
    } else {
      if (b == 0) Fail();
      std::int64_t r = a % b;
      // A zero remainder of a negative number is a negative zero.
      if (r == 0 && a < 0) NotWhole(this->Loop, this->Site);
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
  __int128 Wide(Frame& f) const { return N.WideCompute(f); }
  bool Narrow(Frame& f, std::int64_t& out) const { return N.Narrow(f, out); }
};

// The remainder of a whole that may pass 2^53 on its way (a product folded back by `%`, as a
// random number generator's step is): worked out exactly in 128 bits, as the general operator's
// big whole numbers would, so that the loop neither bails nor leaves its typed locals.
template <bool Floor>
inline std::int64_t WideRemainder(__int128 a, std::int64_t b, const WExpr& node) {
  const std::int64_t r = a == static_cast<std::int64_t>(a)
                             ? static_cast<std::int64_t>(a) % b
                             : static_cast<std::int64_t>(a % static_cast<__int128>(b));
  if (r == 0) {
    if (a < 0 && FloatWhole(a)) NotWhole(node.Loop, node.Site);
    return 0;
  }
  if (Floor && (r < 0) != (b < 0)) return r + b;
  return r;
}

template <bool Floor>
class WModWide final : public WNode<WModWide<Floor>> {
 public:
  WModWide(const WExpr* a, const WExpr* b) : a_(a), b_(b) {}
  std::int64_t W(Frame& f) const override {
    const __int128 a = a_->Wide(f);
    const std::int64_t b = b_->W(f);
    if (b == 0) Fail();
    return WideRemainder<Floor>(a, b, *this);
  }

 private:
  const WExpr* a_;
  const WExpr* b_;
};

// The remainder by a constant from 2 to 2047, by a multiplication: for
// magnitudes below 2^53 the quotient it gives is exact. With `Wide`, `a` may pass 2^53 on the
// way: a turn it does not takes the checked 64-bit value (Narrow) where `a` has one, and only the
// others the 128-bit one (Wider), out of line so the common turn's code stays the plain one.
template <bool Floor, class A, bool Wide = false>
class WModConst final : public WNode<WModConst<Floor, A, Wide>> {
 public:
  WModConst(A a, std::int64_t c)
      : a_(std::move(a)), c_(c), magic_(~std::uint64_t{0} / static_cast<std::uint64_t>(c) + 1) {
    this->Bound = static_cast<double>(c - 1);
  }
  std::int64_t W(Frame& f) const override {
    std::int64_t a;
    if constexpr (!Wide) {
      a = a_.Get(f);
    } else if constexpr (requires { a_.Narrow(f, a); }) {
      if (!a_.Narrow(f, a)) [[unlikely]]
        return Wider(a_.Wide(f));
    } else {
      return Wider(a_.Wide(f));
    }
    return Of(a);
  }

 private:
  std::int64_t Of(std::int64_t a) const {
    const std::uint64_t m =
        a < 0 ? 0 - static_cast<std::uint64_t>(a) : static_cast<std::uint64_t>(a);
    const auto q = static_cast<std::uint64_t>((static_cast<unsigned __int128>(m) * magic_) >> 64);
    const auto u = static_cast<std::int64_t>(m - q * static_cast<std::uint64_t>(c_));
    if (u == 0) {
      if (a < 0) NotWhole(this->Loop, this->Site);
      return 0;
    }
    if (a >= 0) return u;
    return Floor ? c_ - u : -u;
  }
  // Inline: a call here would make the turn's code load the frame's parts again after it.
  std::int64_t Wider(__int128 exact) const {
    if (!(exact > -kExactWhole && exact < kExactWhole)) {
      return WideRemainder<Floor>(exact, c_, *this);
    }
    return Of(static_cast<std::int64_t>(exact));
  }

  A a_;
  std::int64_t c_;
  std::uint64_t magic_;
};

class WNegate final : public WNode<WNegate> {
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

class NConst final : public NNode<NConst> {
 public:
  explicit NConst(double value) : value_(value) {}
  double N(Frame&) const override { return value_; }
  double value_;
};

class NVar final : public NNode<NVar> {
 public:
  explicit NVar(std::int32_t var) : var_(var) {}
  double N(Frame& f) const override { return f.Locals[var_].N; }
  std::int32_t var_;
};

class NOfW final : public NNode<NOfW> {
 public:
  explicit NOfW(const WExpr* a) : a_(a) {}
  double N(Frame& f) const override { return static_cast<double>(a_->W(f)); }
  const WExpr* a_;
};

class NOfO final : public NNode<NOfO> {
 public:
  explicit NOfO(const OExpr* a) : a_(a) {}
  double N(Frame& f) const override { return a_->N(f); }
  const OExpr* a_;
};

// a op b on doubles, by the plain-number rules; past 2^53, or with a divisor of 0, the general
// operator answers.
template <BinOp Op>
class NBinary final : public NNode<NBinary<Op>> {
 public:
  NBinary(const NExpr* a, const NExpr* b) : a_(a), b_(b) {}
  double N(Frame& f) const override {
    const double a = a_->N(f);
    const double b = b_->N(f);
    double r;
    if (!PlainNumbers::Arithmetic<Op>(a, b, r)) Fail();
    return r;
  }
  const NExpr* a_;
  const NExpr* b_;
};

class NNegate final : public NNode<NNegate> {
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
  const Value* Ref(Frame& f, Value&) const override { return &f.Locals[var_].O; }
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
  // With `borrow`, the index runs no code (PlanBuilder::Inert): the target is read where it is
  // held, without a copy.
  OIndex(std::int32_t var, const OExpr* target, const WExpr* whole, const NExpr* number,
         const OExpr* key, bool borrow)
      : var_(var), target_(target), whole_(whole), number_(number), key_(key), borrow_(borrow) {}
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
  // An item of a local's list lent in place (`held` copies a shared list's item), for the read
  // of an item of it.
  const Value* Ref(Frame& f, Value& held) const override {
    if (var_ < 0) return OExpr::Ref(f, held);
    if (const Value* item = At(f, f.Locals[var_].O, held)) return item;
    held = Value();
    return &held;
  }

 private:
  const Value* Item(Frame& f, Value& held, Value& scratch) const {
    const Value* target;
    if (var_ >= 0) {
      target = &f.Locals[var_].O;
    } else if (borrow_) {
      target = target_->Ref(f, held);
    } else {
      held = target_->O(f);
      target = &held;
    }
    return At(f, *target, scratch);
  }
  // The item of `target` at this node's index (which `scratch` may hold), or null.
  const Value* At(Frame& f, const Value& held_target, Value& scratch) const {
    const Value* target = &held_target;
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
    // A character of a plain text, as the interpreter's index read gives it.
    if (target->Kind() == ValueKind::Text) {
      scratch = Values::TextItem(target->TextView(), at);
      return scratch.IsNull() ? nullptr : &scratch;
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
  bool borrow_;
};

// map.name on a plain map: the item, or null; anything else bails.
class OMember final : public OExpr {
 public:
  OMember(const ExprPlan& node, Target target, Module& module)
      : node_(node),
        module_(module),
        core_date_(CoreMethod(module, u"date", u"." + node.Text)),
        target_(target),
        key_(node.NameText.IsText() ? node.NameText.As<TextObject>() : nullptr),
        guess_var_(key_ != nullptr ? target.Var : -1) {}
  Value O(Frame& f) const override {
    if (const Value* item = Guess(f)) return *item;
    return Searched(f);
  }
  double N(Frame& f) const override {
    if (const Value* item = Guess(f); item && item->IsNumber()) return item->AsNumber();
    return SearchedNumber(f);
  }

 private:
  // Out of line, so that a guess that holds runs without saving registers. The place before
  // the last is guessed here, so that a site reading maps of two shapes in turn finds both
  // without a search.
  [[gnu::noinline]] Value Searched(Frame& f) const {
    if (const Value* item = GuessBefore(f)) return *item;
    Value scratch;
    const Value* item = Item(f, scratch);
    return item ? *item : Value();
  }
  [[gnu::noinline]] double SearchedNumber(Frame& f) const {
    if (const Value* item = GuessBefore(f); item && item->IsNumber()) {
      return item->AsNumber();
    }
    Value scratch;
    const Value* item = Item(f, scratch);
    if (!item || !item->IsNumber()) Fail();
    return item->AsNumber();
  }
  // The item in the slot where this site last found its name (or in `at`), when a local holds
  // the map: no copy of the map, no search.
  const Value* Guess(Frame& f) const { return Guess(f, places_.Last); }
  // Only once the site found its name in two places (a name never found under the site's own
  // key text leaves both at the first slot).
  const Value* GuessBefore(Frame& f) const {
    if (places_.Before.load(std::memory_order_relaxed) ==
        places_.Last.load(std::memory_order_relaxed)) {
      return nullptr;
    }
    return Guess(f, places_.Before);
  }
  const Value* Guess(Frame& f, const std::atomic<std::uint32_t>& at) const {
    if (guess_var_ < 0) return nullptr;
    const Value& target = f.Locals[guess_var_].O;
    const ValueKind kind = target.Kind();
    if (kind != ValueKind::Map && kind != ValueKind::Record) return nullptr;
    // A record of a type with a private member is read by the search, which guards it: no
    // call here, so the common read saves no registers.
    if (HasPrivateMembers(target)) return nullptr;
    return target.As<MapObject>()->Peek(key_, at);
  }
  [[gnu::always_inline]] const Value* Item(Frame& f, Value& scratch) const {
    Value held;
    const Value& target = target_.Get(f, held);
    const ValueKind kind = target.Kind();
    if (kind != ValueKind::Map && kind != ValueKind::Record) return Other(f, target, scratch);
    if (HasPrivateMembers(target)) Guard(f, target);
    const auto* map = target.As<MapObject>();
    // Both places were guessed already when a local holds the map; a search that finds the name
    // elsewhere keeps the last place as the one before.
    const Value* item = nullptr;
    if (key_ != nullptr) {
      const std::uint32_t last = places_.Last.load(std::memory_order_relaxed);
      item = map->BorrowGuessing(node_.NameText, places_.Last, scratch);
      if (places_.Last.load(std::memory_order_relaxed) != last) {
        places_.Before.store(last, std::memory_order_relaxed);
      }
    } else {
      item = map->Borrow(node_.Text, scratch);
    }
    // A record names the field it lacks; the environment's map finds names ignoring case.
    if (!item && (kind == ValueKind::Record || dynamic_cast<const EnvironmentMap*>(map))) Fail();
    // The item stays valid while the held target keeps the map.
    if (item && item != &scratch && &target == &held) {
      scratch = *item;
      return &scratch;
    }
    return item;
  }

  // A record of a type with a private member: its public fields are read here, the rest by the
  // general read, which guards them against the scope's this (and so does the statement in the
  // next plan, so that a loop in the type's own method doesn't bail at every run).
  [[gnu::noinline]] void Guard(Frame& f, const Value& target) const {
    if (!key_) Fail();
    const RecordPlan& plan = static_cast<const Record*>(target.Object())->Type().CurrentPlan();
    const std::size_t at = plan.PlaceOfKey(key_, field_hint_);
    if (at == plan.Count() || plan.DefinitionAt(at).Private) MetRecord(f, node_);
  }

  // A date's field as the core reads it, or a native value's (1h.seconds): the interpreter's
  // own read, which runs no script code. Anything else bails.
  [[gnu::noinline]] const Value* Other(Frame& f, const Value& target, Value& scratch) const {
    HeapObject* object = target.Object();
    if (!(target.IsDate() && core_date_) && !(object && object->AsSemanticText())) Fail();
    // Neighbours are guarded against the scope's this by the general read.
    if (Neighbours::IsName(node_.Text)) Fail();
    try {
      scratch = f.Owner->GetMember(target, node_, EvalContext{&module_});
    } catch (const WendrilException&) {
      Fail();
    }
    return &scratch;
  }

  const ExprPlan& node_;
  Module& module_;
  bool core_date_;
  Target target_;
  const TextObject* key_;
  // The local a guess reads, or -1 when there is no guess to make (no local, no key text).
  std::int32_t guess_var_;
  // Where the name was last found, and where before that (a site reading maps or records of
  // two shapes in turn).
  SitePlaces places_;
  // Where the type's plan last held the field, for a record of a type with a private member.
  mutable std::atomic<std::uint32_t> field_hint_{0};
};

// A text of literal parts and values: texts, numbers, truth values and null
// read as the interpreter writes them; any other value bails. Whole-number
// parts are written from the integer, without a value between.
class OTemplate final : public OExpr {
 public:
  // One part: literal text, a whole number, a number or a value.
  struct Piece {
    std::u16string_view Literal;
    const WExpr* W = nullptr;
    const NExpr* N = nullptr;
    const OExpr* O = nullptr;
  };
  OTemplate(const ExprPlan& node, std::vector<Piece> pieces)
      : node_(node), pieces_(std::move(pieces)) {
    // Literals and whole numbers alone have a longest text known here: such a template is
    // written on the stack without the builder's checks (keys, labels, numbered names).
    std::size_t longest = 0;
    bool bounded = !node_.Inclusive;
    for (const Piece& piece : pieces_) {
      if (piece.N || piece.O) {
        bounded = false;
        break;
      }
      longest += piece.W ? Values::kMaxWholeText : piece.Literal.size();
    }
    if (!bounded || longest > kBoundedUnits) return;
    for (const Piece& piece : pieces_) {
      Bounded part;
      part.W = piece.W;
      part.Size = piece.Literal.size();
      part.Long = piece.Literal.size() > kShortLiteral ? piece.Literal.data() : nullptr;
      if (!part.Long) CopyUnits(piece.Literal.data(), piece.Literal.size(), part.Short);
      bounded_.push_back(part);
    }
  }
  Value O(Frame& f) const override {
    if (!bounded_.empty()) return Write(f);
    if (node_.Inclusive) {
      for (const Piece& piece : pieces_) {
        if (piece.O) return piece.O->O(f);
      }
      return Value::Text(u"");
    }
    // The general template reports the memory running out at its node.
    try {
      return Join(f);
    } catch (const std::bad_alloc&) {
      Fail();
    }
  }

 private:
  Value Join(Frame& f) const {
    TextBuilder out;
    for (const Piece& piece : pieces_) {
      if (piece.W) {
        const std::int64_t whole = piece.W->W(f);
        if (whole > -kExactWhole && whole < kExactWhole) {
          out.AppendWhole(whole);
        } else {
          out.AppendNumber(static_cast<double>(whole));
        }
        continue;
      }
      if (piece.N) {
        out.AppendNumber(piece.N->N(f));
        continue;
      }
      if (!piece.O) {
        out.Append(piece.Literal);
        continue;
      }
      const Value part = piece.O->O(f);
      switch (part.Kind()) {
        case ValueKind::Null:
          break;
        case ValueKind::Bool:
          out.Append(part.AsBool() ? u"true" : u"false");
          break;
        case ValueKind::Number:
          out.AppendNumber(part.AsNumber());
          break;
        case ValueKind::Text:
          out.Append(part.TextView());
          break;
        default:
          Fail();
      }
    }
    return out.Take();
  }

  // Literals up to eight units are kept padded to eight, so each copies as one 16-byte move
  // into a buffer with that much room to spare.
  static constexpr std::size_t kShortLiteral = 8;
  // The stack buffer's size: well above most keys and labels, under 256 bytes.
  static constexpr std::size_t kBoundedUnits = 112;

  // A piece of a template of literals and whole numbers: the number, or a literal (`Short`
  // when it fits, else `Long`).
  struct Bounded {
    const WExpr* W = nullptr;
    const char16_t* Long = nullptr;
    std::size_t Size = 0;
    char16_t Short[kShortLiteral] = {};
  };

  Value Write(Frame& f) const {
    char16_t units[kBoundedUnits + kShortLiteral];
    char16_t* at = units;
    for (const Bounded& piece : bounded_) {
      if (piece.W) {
        const std::int64_t whole = piece.W->W(f);
        // Past 2^53 the number text of a 64-bit whole is still at most a sign and 19 digits.
        at += whole > -kExactWhole && whole < kExactWhole
                  ? Values::WriteWhole(whole, at)
                  : Values::WriteNumber(static_cast<double>(whole), at);
      } else if (!piece.Long) {
        std::memcpy(at, piece.Short, sizeof piece.Short);
        at += piece.Size;
      } else {
        at = CopyUnits(piece.Long, piece.Size, at);
      }
    }
    return Value::Object(
        TextObject::Make(std::u16string_view(units, static_cast<std::size_t>(at - units)), 0));
  }

  const ExprPlan& node_;
  std::vector<Piece> pieces_;
  std::vector<Bounded> bounded_;
};

}  // namespace

Value Operated(Frame& f, BinOp op, const Value& a, const Value& b, const ExprPlan& node,
               Module& module) {
  Value out;
  if (a.IsNumber() && b.IsNumber() && PlainNumbers::Binary(op, a.AsNumber(), b.AsNumber(), out)) {
    return out;
  }
  try {
    // A duration times a number, a date moved by a duration, two versions in order: the
    // native type's own operator for exactly these kinds, without the general rules' layers.
    if (f.Owner->NativeAtOnce(op, a, b, out)) return out;
    if (f.Owner->NativeOperated(op, a, b, out)) return out;
    return f.Owner->Binary(op, a, b, node, EvalContext{&module});
  } catch (const WendrilException&) {
    Fail();
  }
}

namespace {

// The operands and the place of an operator the interpreter computes.
struct Operands {
  BinOp Op;
  const ExprPlan& Node;
  const OExpr* A;
  const OExpr* B;
  Module& From;
  Value Apply(Frame& f) const {
    const Value a = A->O(f);
    const Value b = B->O(f);
    return Operated(f, Op, a, b, Node, From);
  }
};

class OOperator final : public OExpr {
 public:
  explicit OOperator(Operands operands) : operands_(operands) {}
  Value O(Frame& f) const override { return operands_.Apply(f); }

 private:
  Operands operands_;
};

class FOperator final : public FExpr {
 public:
  explicit FOperator(Operands operands) : operands_(operands) {}
  bool F(Frame& f) const override { return Truth(operands_.Apply(f)); }

 private:
  Operands operands_;
};

// a + b inside a sum that holds a text, or of two values: two texts joined, two numbers
// added (while the sum stays exact), anything else added by the interpreter's operator.
class OJoin final : public OExpr {
 public:
  OJoin(const ExprPlan& node, const OExpr* a, const OExpr* b, Module& module)
      : node_(node), a_(a), b_(b), module_(module) {}
  Value O(Frame& f) const override {
    const Value a = a_->O(f);
    const Value b = b_->O(f);
    if (a.IsNumber() && b.IsNumber()) {
      double r;
      if (!PlainNumbers::Arithmetic<BinOp::Add>(a.AsNumber(), b.AsNumber(), r)) Fail();
      return Value::Number(r);
    }
    if (!a.IsText() || !b.IsText()) return Operated(f, BinOp::Add, a, b, node_, module_);
    const std::u16string_view x = a.TextView();
    const std::u16string_view y = b.TextView();
    // The general `+` reports a text past the limit, or the memory running out, at its node.
    if (x.size() + y.size() > TextObject::kMaxLength) Fail();
    try {
      return Value::Object(TextObject::Build(x.size() + y.size(), [&](char16_t* out) {
        std::copy(y.begin(), y.end(), std::copy(x.begin(), x.end(), out));
      }));
    } catch (const std::bad_alloc&) {
      Fail();
    }
  }

 private:
  const ExprPlan& node_;
  const OExpr* a_;
  const OExpr* b_;
  Module& module_;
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
    if (node_.DistinctKeys) {
      // A bail in an item drops the map before anything saw it.
      return Value::Object(MapObject::MakeDistinct(
          node_.KeyTexts.data(), items_.size(), [&](std::size_t i) { return items_[i]->O(f); },
          node_.Spare));
    }
    // Each item first, so that a bail leaves nothing made.
    Value values[8];
    std::vector<Value> more;
    Value* held = values;
    if (items_.size() > 8) {
      more.resize(items_.size());
      held = more.data();
    }
    for (size_t i = 0; i < items_.size(); ++i) held[i] = items_[i]->O(f);
    auto map = MapObject::Make(items_.size() + node_.Spare);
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
  OMapGet(const ExprPlan& node, Target target, const OExpr* key, const OExpr* fallback,
          const Module& module)
      : node_(node), target_(target), key_(key), fallback_(fallback), module_(module) {}
  Value O(Frame& f) const override {
    Value held;
    const Value& target = target_.Get(f, held);
    if (target.Kind() == ValueKind::Record) MetRecord(f, node_);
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
  const ExprPlan& node_;
  Target target_;
  const OExpr* key_;
  const OExpr* fallback_;
  const Module& module_;
};

// map->has(key) on a plain map with a text key, as the core's has tells; anything else bails.
class FMapHas final : public FExpr {
 public:
  FMapHas(const ExprPlan& node, Target target, const OExpr* key, const Module& module)
      : node_(node), target_(target), key_(key), module_(module) {}
  bool F(Frame& f) const override {
    Value held;
    const Value& target = target_.Get(f, held);
    if (target.Kind() == ValueKind::Record) MetRecord(f, node_);
    const Value key = key_->O(f);
    if (target.Kind() != ValueKind::Map || !key.IsText() ||
        module_.ExtensionCount.load(std::memory_order_relaxed) != 0) {
      Fail();
    }
    return target.As<MapObject>()->Contains(key);
  }

 private:
  const ExprPlan& node_;
  Target target_;
  const OExpr* key_;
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
class WBest final : public WNode<WBest<Max>> {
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
class NBest final : public NNode<NBest<Max>> {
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
class WChoice final : public WNode<WChoice> {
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

class NChoice final : public NNode<NChoice> {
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

// a ?? b: b, its steps added as it runs, when a is null.
class OCoalesce final : public OExpr {
 public:
  OCoalesce(const OExpr* a, const OExpr* b, std::int32_t b_steps)
      : a_(a), b_(b), b_steps_(b_steps) {}
  Value O(Frame& f) const override {
    Value a = a_->O(f);
    if (!a.IsNull()) return a;
    f.Extra += b_steps_;
    return b_->O(f);
  }
  const OExpr* a_;
  const OExpr* b_;
  std::int32_t b_steps_;
};

// ->count() of a plain list, a map or a text, as a whole number (a map's
// and a text's only while no extension may answer first).
class WCount final : public WNode<WCount> {
 public:
  WCount(const ExprPlan& node, std::int32_t var, const OExpr* target, const Module& module)
      : node_(node), var_(var), target_(target), module_(module) {
    Bound = 2147483647.0;
  }
  std::int64_t W(Frame& f) const override;

 private:
  const ExprPlan& node_;
  std::int32_t var_;
  const OExpr* target_;
  const Module& module_;
};

bool WholeConstant(const Value& constant, std::int64_t& out) {
  return constant.IsNumber() && IsWhole(constant.AsNumber(), out);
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
  if (a == b) return a == tDuration ? tObject : a;
  if ((a == tWhole && b == tNumber) || (a == tNumber && b == tWhole)) return tNumber;
  return tObject;
}

}  // namespace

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
    if (target->Kind() == ValueKind::Record) MetRecord(f, node_);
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

Type PlanBuilder::TypeOf(const ExprPlan* node) const {
  switch (node->Op) {
    case ExprOp::Constant: {
      std::int64_t w;
      if (WholeConstant(node->Constant, w)) return tWhole;
      if (node->Constant.IsNumber()) return tNumber;
      if (node->Constant.IsBool()) return tFlag;
      return IsDuration(node->Constant) ? tDuration : tObject;
    }
    case ExprOp::Variable:
      return TypeOfKind(plan_.Kinds[shape_.VarOf.at(node)]);
    case ExprOp::Negate: {
      const Type a = TypeOf(node->A);
      return a == tWhole ? tWhole : a == tDuration ? tDuration : tNumber;
    }
    case ExprOp::Not:
    case ExprOp::And:
    case ExprOp::Or:
      return tFlag;
    case ExprOp::Binary:
      if (IsComparison(node->Binary)) return tFlag;
      if (IsTextNode(node) || ObjectSum(node)) return tObject;
      if (Type d; DurationResult(node->Binary, TypeOf(node->A), TypeOf(node->B), d)) return d;
      if (ByOperator(node)) return tObject;
      if (OnDoubles(node)) return tNumber;
      return ArithmeticType(node->Binary, TypeOf(node->A), TypeOf(node->B), true);
    case ExprOp::MethodCall:
      if (shape_.Methods.count(node)) return tObject;
      return node->Text == u"count" ? tWhole : node->Text == u"has" ? tFlag : tObject;
    case ExprOp::CommandCall: {
      if (shape_.Calls.count(node)) return tNumber;
      Type type = tWhole;
      for (const ArgumentPlan& argument : node->Arguments) {
        if (TypeOf(argument.Value) != tWhole) type = tNumber;
      }
      return type;
    }
    case ExprOp::Conditional:
      return Common(TypeOf(node->B), TypeOf(node->C));
    case ExprOp::Call:
      return shape_.Calls.count(node) ? tNumber : tObject;
    default:
      return tObject;
  }
}

bool PlanBuilder::Inert(const ExprPlan* node) const {
  const Type type = TypeOf(node);
  if (type != tWhole && type != tNumber && type != tFlag) return false;
  switch (node->Op) {
    case ExprOp::Constant:
    case ExprOp::Variable:
      return true;
    case ExprOp::Negate:
    case ExprOp::Not:
      return Inert(node->A);
    case ExprOp::Binary:
    case ExprOp::And:
    case ExprOp::Or:
      return Inert(node->A) && Inert(node->B);
    case ExprOp::Conditional:
      return Inert(node->A) && Inert(node->B) && Inert(node->C);
    default:
      return false;
  }
}

const FExpr* PlanBuilder::Test(const AttributePlan* test) {
  if (!test) return plan_.Make<FConst>(false);
  if (test->Expression) return Flag(Expression(test->Expression));
  if (!test->HasValue) return plan_.Make<FConst>(false);
  return plan_.Make<FConst>(Truth(Value::Text(test->Text)));
}

TV PlanBuilder::VarValue(std::int32_t var) {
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
    case kDuration:
      return DurationVar(var);
    default:
      out.T = tObject;
      out.O = plan_.Make<OVar>(var);
      return out;
  }
}

// What an object read by a node comes from: the local of a variable that
// holds objects, else the node's boxed value.
Target PlanBuilder::TargetOf(const ExprPlan* node) {
  Target target;
  const std::int32_t var = node->Op == ExprOp::Variable ? shape_.VarOf.at(node) : std::int32_t{-1};
  if (var >= 0 && plan_.Kinds[var] >= kObject) {
    target.Var = var;
  } else {
    target.Of = Box(Expression(node));
  }
  return target;
}

const OExpr* PlanBuilder::Template(const ExprPlan& node, std::size_t from) {
  std::vector<OTemplate::Piece> pieces;
  for (std::size_t i = from; i < node.Items.size(); ++i) {
    const ExprPlan* part = node.Items[i];
    OTemplate::Piece piece;
    if (part->Op == ExprOp::Constant && part->Constant.IsText()) {
      piece.Literal = part->Constant.TextView();
    } else if (const TV value = Expression(part); value.T == tWhole && !node.Inclusive) {
      piece.W = value.W;
    } else if (value.T == tNumber && !node.Inclusive) {
      piece.N = value.N;
    } else {
      piece.O = Box(value);
    }
    pieces.push_back(piece);
  }
  return plan_.Make<OTemplate>(node, std::move(pieces));
}

// The sums inside a sum that holds a text add texts too.
const OExpr* PlanBuilder::Joined(const ExprPlan* node) {
  if (node->Op != ExprOp::Binary || node->Binary != BinOp::Add) return Box(Expression(node));
  return plan_.Make<OJoin>(*node, Joined(node->A), Joined(node->B), module_);
}

// A sum of two values that may be texts as well as numbers: it adds or joins them.
bool PlanBuilder::ObjectSum(const ExprPlan* node) const {
  if (node->Op != ExprOp::Binary || node->Binary != BinOp::Add) return false;
  auto object = [&](const ExprPlan* side) {
    return TypeOf(side) == tObject && side->Op != ExprOp::Constant;
  };
  return object(node->A) && object(node->B);
}

bool PlanBuilder::ValueOperand(const ExprPlan* node) const {
  if (node->Op == ExprOp::Constant) {
    const Value& value = node->Constant;
    return !(value.IsNumber() || value.IsText() || value.IsBool() || value.IsNull());
  }
  return node->Op == ExprOp::Variable && least_[shape_.VarOf.at(node)] >= kObject;
}

bool PlanBuilder::ByOperator(const ExprPlan* node) const {
  return node->Op == ExprOp::Binary && (ValueOperand(node->A) || ValueOperand(node->B));
}

TV PlanBuilder::Operator(BinOp op, const ExprPlan& node, const TV& a, const TV& b) {
  TV out;
  if (IsComparison(op)) {
    out.T = tFlag;
    out.F = plan_.Make<FOperator>(Operands{op, node, Box(a), Box(b), module_});
  } else {
    out.T = tObject;
    out.O = plan_.Make<OOperator>(Operands{op, node, Box(a), Box(b), module_});
  }
  return out;
}

TV PlanBuilder::Expression(const ExprPlan* node) {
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
        DurationConstant(node->Constant, out);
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
      } else if (a.T == tDuration) {
        return DurationNegate(a);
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
      // Equality with null keeps its own test; with a variable it compares as values do.
      const bool equality = node->Binary == BinOp::Equal || node->Binary == BinOp::NotEqual;
      if ((a.T == tDuration || b.T == tDuration) && !(equality && (a.Null || b.Null))) {
        return DurationBinary(node->Binary, *node, a, b);
      }
      if (ByOperator(node) && !a.Null && !b.Null &&
          (!equality || node->A->Op == ExprOp::Constant || node->B->Op == ExprOp::Constant)) {
        return Operator(node->Binary, *node, a, b);
      }
      if (IsComparison(node->Binary)) {
        out.T = tFlag;
        out.F = Compare(node->Binary, a, b);
        return out;
      }
      return Binary(node->Binary, a, b, node);
    }
    case ExprOp::Call:
    case ExprOp::CommandCall: {
      if (auto call = shape_.Calls.find(node); call != shape_.Calls.end()) {
        return Called(*node, *call->second);
      }
      if (node->Op == ExprOp::Call) throw NotFast{};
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
    case ExprOp::Coalesce:
      out.T = tObject;
      out.O =
          plan_.Make<OCoalesce>(Box(Expression(node->A)), Box(Expression(node->B)), Steps(node->B));
      return out;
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
      if (shape_.Methods.count(node)) return Method(*node);
      const Target target = TargetOf(node->A);
      if (node->Text == u"get") {
        if (node == found_get_) {
          out.T = tObject;
          out.O = plan_.Make<OFoundGet>(
              node->Arguments.size() > 1 ? Box(Expression(node->Arguments[1].Value)) : nullptr);
          return out;
        }
        const OExpr* key = Box(Expression(node->Arguments[0].Value));
        const OExpr* fallback =
            node->Arguments.size() > 1 ? Box(Expression(node->Arguments[1].Value)) : nullptr;
        out.T = tObject;
        out.O = plan_.Make<OMapGet>(*node, target, key, fallback, module_);
        return out;
      }
      if (node->Text == u"has") {
        out.T = tFlag;
        out.F =
            plan_.Make<FMapHas>(*node, target, Box(Expression(node->Arguments[0].Value)), module_);
        return out;
      }
      out.T = tWhole;
      out.W = plan_.Make<WCount>(*node, target.Var, target.Of, module_);
      return out;
    }
    case ExprOp::Member:
      out.T = tObject;
      out.O = plan_.Make<OMember>(*node, TargetOf(node->A), module_);
      return out;
    case ExprOp::Template:
      out.T = tObject;
      out.O = Template(*node, 0);
      return out;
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
      const bool borrow = Inert(node->B);
      const std::int32_t at = local ? var : -1;
      out.T = tObject;
      if (index.T == tWhole) {
        out.O = plan_.Make<OIndex>(at, target, index.W, nullptr, nullptr, borrow);
      } else if (index.T == tObject) {
        out.O = plan_.Make<OIndex>(at, target, nullptr, nullptr, index.O, borrow);
      } else {
        out.O = plan_.Make<OIndex>(at, target, nullptr, Number(index), nullptr, borrow);
      }
      return out;
    }
    default:
      throw NotFast{};
  }
}

template <Op O, bool Checked, class A>
WExpr* PlanBuilder::WholeWith(A a, const WExpr* b) {
  if (const auto* v = dynamic_cast<const WVar*>(b)) {
    return plan_.Make<WBinary<O, Checked, A, VarArg>>(a, VarArg{v->var_});
  }
  if (const auto* c = dynamic_cast<const WConst*>(b)) {
    return plan_.Make<WBinary<O, Checked, A, ConstArg>>(a, ConstArg{c->value_});
  }
  return plan_.Make<WBinary<O, Checked, A, ExprArg>>(a, ExprArg{b});
}

template <Op O, bool Checked>
WExpr* PlanBuilder::Whole(const WExpr* a, const WExpr* b) {
  if (const auto* v = dynamic_cast<const WVar*>(a))
    return WholeWith<O, Checked>(VarArg{v->var_}, b);
  return WholeWith<O, Checked>(ExprArg{a}, b);
}

template <Op O>
WExpr* PlanBuilder::Whole(const WExpr* a, const WExpr* b, double bound) {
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
WExpr* PlanBuilder::Remainder(const WExpr* a, const WExpr* b, double bound) {
  const auto* c = dynamic_cast<const WConst*>(b);
  // A dividend that may pass 2^53 is worked out exactly in 128 bits when it stays far below
  // their end.
  const bool wide = a->Raw > kMaxWhole && a->Raw < kWideLimit;
  WExpr* out;
  if (c && c->value_ > 1 && c->value_ < 2048) {
    using MulVV = WBinary<Op::Mul, true, VarArg, VarArg>;
    using MulVC = WBinary<Op::Mul, true, VarArg, ConstArg>;
    const std::int64_t by = c->value_;
    const auto mod = [&]<class Arg>(Arg arg) -> WExpr* {
      if (wide) return plan_.Make<WModConst<Floor, Arg, true>>(std::move(arg), by);
      return plan_.Make<WModConst<Floor, Arg>>(std::move(arg), by);
    };
    if (const auto* m = dynamic_cast<const MulVV*>(a)) {
      out = mod(InlineArg<MulVV>{*m});
    } else if (const auto* mc = dynamic_cast<const MulVC*>(a)) {
      out = mod(InlineArg<MulVC>{*mc});
    } else if (const auto* v = dynamic_cast<const WVar*>(a)) {
      out = plan_.Make<WModConst<Floor, VarArg>>(VarArg{v->var_}, by);
    } else {
      out = mod(ExprArg{a});
    }
  } else if (wide) {
    out = plan_.Make<WModWide<Floor>>(a, b);
  } else {
    out = Whole < Floor ? Op::FloorMod : Op::Mod, false > (a, b);
  }
  out->Bound = std::min(out->Bound, bound);
  return out;
}

TV PlanBuilder::Binary(BinOp op, const TV& a, const TV& b, const ExprPlan* site) {
  TV out;
  if (a.T == tFlag || b.T == tFlag) throw NotFast{};
  if ((a.T == tObject && a.Constant) || (b.T == tObject && b.Constant)) throw NotFast{};
  if (ArithmeticType(op, a.T, b.T, true) == tWhole && !OnDoubles(site)) {
    out.T = tWhole;
    const double A = a.W->Bound, B = b.W->Bound;
    // The exact result's magnitude, for a remainder over it (Wide); every value inside stays
    // under it too.
    const double RA = a.W->WideBound(), RB = b.W->WideBound();
    WExpr* whole = nullptr;
    switch (op) {
      case BinOp::Add:
        whole = Whole<Op::Add>(a.W, b.W, A + B);
        whole->Raw = std::max({RA + RB, RA, RB});
        break;
      case BinOp::Subtract:
        whole = Whole<Op::Sub>(a.W, b.W, A + B);
        whole->Raw = std::max({RA + RB, RA, RB});
        break;
      case BinOp::Multiply:
        whole = Whole<Op::Mul>(a.W, b.W, A * B);
        whole->Raw = std::max({RA * RB, RA, RB});
        break;
      case BinOp::Divide:
        // A whole quotient is no larger than its dividend.
        whole = Whole<Op::Div>(a.W, b.W, A);
        break;
      case BinOp::Modulo:
        whole = Remainder<false>(a.W, b.W, std::min(A, B));
        break;
      case BinOp::FloorModulo:
        whole = Remainder<true>(a.W, b.W, B);
        break;
      default:
        throw NotFast{};
    }
    whole->Site = site;
    whole->Loop = loop_;
    out.W = whole;
    return out;
  }
  const NExpr* x = Number(a);
  const NExpr* y = Number(b);
  out.T = tNumber;
  switch (op) {
    case BinOp::Add:
      out.N = plan_.Make<NBinary<BinOp::Add>>(x, y);
      break;
    case BinOp::Subtract:
      out.N = plan_.Make<NBinary<BinOp::Subtract>>(x, y);
      break;
    case BinOp::Multiply:
      out.N = plan_.Make<NBinary<BinOp::Multiply>>(x, y);
      break;
    case BinOp::Divide:
      out.N = plan_.Make<NBinary<BinOp::Divide>>(x, y);
      break;
    case BinOp::Modulo:
      out.N = plan_.Make<NBinary<BinOp::Modulo>>(x, y);
      break;
    case BinOp::FloorModulo:
      out.N = plan_.Make<NBinary<BinOp::FloorModulo>>(x, y);
      break;
    case BinOp::FloorDivide:
      out.N = plan_.Make<NBinary<BinOp::FloorDivide>>(x, y);
      break;
    case BinOp::Power:
      out.N = plan_.Make<NBinary<BinOp::Power>>(x, y);
      break;
    default:
      throw NotFast{};
  }
  return out;
}

template <template <Cmp> class T, class E>
const FExpr* PlanBuilder::Compared(BinOp op, const E* a, const E* b) {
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

const FExpr* PlanBuilder::Compare(BinOp op, const TV& a, const TV& b) {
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

const NExpr* PlanBuilder::Number(const TV& value) {
  switch (value.T) {
    case tWhole: {
      // A constant is read as a double at once.
      if (const auto* c = dynamic_cast<const WConst*>(value.W)) {
        return plan_.Make<NConst>(static_cast<double>(c->value_));
      }
      return plan_.Make<NOfW>(value.W);
    }
    case tNumber:
      return value.N;
    case tObject:
      if (value.Constant) throw NotFast{};
      return plan_.Make<NOfO>(value.O);
    case tDuration:
      return plan_.Make<NOfO>(Box(value));
    default:
      throw NotFast{};
  }
}

const FExpr* PlanBuilder::Flag(const TV& value) {
  switch (value.T) {
    case tWhole:
      return plan_.Make<FOfW>(value.W);
    case tNumber:
      return plan_.Make<FOfN>(value.N);
    case tFlag:
      return value.F;
    case tDuration:
      // Truth is the type's (0s is false): the general test tells it.
      return plan_.Make<FOfO>(Box(value));
    default:
      if (value.Constant) {
        if (value.Null) return plan_.Make<FConst>(false);
        throw NotFast{};
      }
      return plan_.Make<FOfO>(value.O);
  }
}

const OExpr* PlanBuilder::Box(const TV& value) {
  switch (value.T) {
    case tWhole:
      return plan_.Make<OOfW>(value.W);
    case tNumber:
      return plan_.Make<OOfN>(value.N);
    case tFlag:
      return plan_.Make<OOfF>(value.F);
    case tDuration:
      return value.O ? value.O : DurationBox(value.D);
    default:
      return value.O;
  }
}

}  // namespace Wendril::Core::FastLoops
