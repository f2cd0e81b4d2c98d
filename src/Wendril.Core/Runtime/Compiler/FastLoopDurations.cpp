// Durations in fast loops: a duration local holds its calendar months and seconds (in
// Local::W and Local::N), so a duration made from a constant times a number, sums and
// differences, orders and a date moved by one are computed in place; a duration value is made
// only where one leaves the typed nodes (a text, a list, a general statement, the loop's end),
// once per value. What these nodes can't compute as the duration type does (months past their
// bound, an order between months and seconds, a date leaving the calendar, anything refined)
// goes to the interpreter's operator or bails to the general statement.
#include <cmath>
#include <limits>
#include <utility>

#include "Wendril.Core/Runtime/Compiler/FastLoopRun.h"
#include "Wendril.Core/Runtime/Values/DateTicks.h"
#include "Wendril.Core/Runtime/Values/NativeHooks.h"

namespace Wendril::Core::FastLoops {
namespace {

// The parts of a plain duration; false for any other value (a refined duration stays a value).
bool PartsOf(const Value& value, Span& out) {
  if (value.Kind() != ValueKind::Object) return false;
  const auto parts = NativeHooks::Get().DurationParts;
  std::int32_t months = 0;
  double seconds = 0;
  if (!parts || !parts(value, months, seconds)) return false;
  out.Months = months;
  out.Seconds = seconds;
  return true;
}

Value Made(const Span& d) {
  return NativeHooks::Get().DurationOf(static_cast<std::int32_t>(d.Months), d.Seconds);
}

// As the duration type writes its parts: months that fit 32 bits, no negative zero.
Span Parts(std::int64_t months, double seconds) {
  if (months > std::numeric_limits<std::int32_t>::max() ||
      months < std::numeric_limits<std::int32_t>::min()) {
    Fail();
  }
  if (seconds == 0) seconds = 0;
  return {months, seconds};
}

class DConst final : public DExpr {
 public:
  explicit DConst(Span value) : value_(value) {}
  Span D(Frame&) const override { return value_; }

 private:
  Span value_;
};

class DVar final : public DExpr {
 public:
  explicit DVar(std::int32_t var) : var_(var) {}
  Span D(Frame& f) const override {
    const Local& local = f.Locals[var_];
    return {local.W, local.N};
  }

 private:
  std::int32_t var_;
};

// A duration local's value: the one it keeps, else one made and kept.
class OOfDVar final : public OExpr {
 public:
  explicit OOfDVar(std::int32_t var) : var_(var) {}
  Value O(Frame& f) const override { return DurationValue(f.Locals[var_]); }

 private:
  std::int32_t var_;
};

class OOfD final : public OExpr {
 public:
  explicit OOfD(const DExpr* a) : a_(a) {}
  Value O(Frame& f) const override { return Made(a_->D(f)); }

 private:
  const DExpr* a_;
};

// A value that must be a plain duration: the parts of one, else a bail.
class DOfO final : public DExpr {
 public:
  explicit DOfO(const OExpr* a) : a_(a) {}
  Span D(Frame& f) const override {
    Span out;
    if (!PartsOf(a_->O(f), out)) Fail();
    return out;
  }

 private:
  const OExpr* a_;
};

template <int Sign>
class DSum final : public DExpr {
 public:
  DSum(const DExpr* a, const DExpr* b) : a_(a), b_(b) {}
  Span D(Frame& f) const override {
    const Span x = a_->D(f);
    const Span y = b_->D(f);
    if constexpr (Sign > 0) return Parts(x.Months + y.Months, x.Seconds + y.Seconds);
    return Parts(x.Months - y.Months, x.Seconds - y.Seconds);
  }

 private:
  const DExpr* a_;
  const DExpr* b_;
};

// A duration times a number (either side first): months that come out not whole or past 9999
// years are the type's errors, so they bail.
template <bool DurationFirst>
class DTimes final : public DExpr {
 public:
  DTimes(const DExpr* d, const NExpr* n) : d_(d), n_(n) {}
  Span D(Frame& f) const override {
    Span d;
    double factor;
    if constexpr (DurationFirst) {
      d = d_->D(f);
      factor = n_->N(f);
    } else {
      factor = n_->N(f);
      d = d_->D(f);
    }
    const double months = static_cast<double>(d.Months) * factor;
    if (months != std::floor(months) || !std::isfinite(months) ||
        std::fabs(months) > NativeHooks::kDurationMaxMonths) {
      Fail();
    }
    return Parts(static_cast<std::int64_t>(months), d.Seconds * factor);
  }

 private:
  const DExpr* d_;
  const NExpr* n_;
};

class DNegate final : public DExpr {
 public:
  explicit DNegate(const DExpr* a) : a_(a) {}
  Span D(Frame& f) const override {
    const Span x = a_->D(f);
    return Parts(-x.Months, -x.Seconds);
  }

 private:
  const DExpr* a_;
};

// The order of two durations as the type puts them: by seconds when the months agree, by
// months when neither has seconds; months against seconds have no order (the type's error)
// and a NaN is the type's to place, so both bail.
template <Cmp C>
class FDurationOrder final : public FExpr {
 public:
  FDurationOrder(const DExpr* a, const DExpr* b) : a_(a), b_(b) {}
  bool F(Frame& f) const override {
    const Span x = a_->D(f);
    const Span y = b_->D(f);
    int c;
    if (x.Months == y.Months) {
      if (std::isnan(x.Seconds) || std::isnan(y.Seconds)) Fail();
      c = x.Seconds < y.Seconds ? -1 : x.Seconds > y.Seconds ? 1 : 0;
    } else if (x.Seconds == 0 && y.Seconds == 0) {
      c = x.Months < y.Months ? -1 : 1;
    } else {
      Fail();
    }
    if constexpr (C == Cmp::Less) return c < 0;
    if constexpr (C == Cmp::Greater) return c > 0;
    if constexpr (C == Cmp::LessEqual) return c <= 0;
    return c >= 0;
  }

 private:
  const DExpr* a_;
  const DExpr* b_;
};

// Equal parts write one text, so they are equal; parts that differ may still write one text
// (seconds agree to the millisecond), which the interpreter's equality decides.
class FDurationEqual final : public FExpr {
 public:
  FDurationEqual(BinOp op, const ExprPlan& node, const DExpr* a, const DExpr* b, Module& module)
      : op_(op), node_(node), a_(a), b_(b), module_(module) {}
  bool F(Frame& f) const override {
    const Span x = a_->D(f);
    const Span y = b_->D(f);
    if (x.Months == y.Months && x.Seconds == y.Seconds) return op_ == BinOp::Equal;
    return Truth(Operated(f, op_, Made(x), Made(y), node_, module_));
  }

 private:
  BinOp op_;
  const ExprPlan& node_;
  const DExpr* a_;
  const DExpr* b_;
  Module& module_;
};

// A date moved by a duration of seconds, on its ticks; a duration with months, a value that
// isn't a plain date, or a date leaving the calendar take the interpreter's operator.
class ODateMove final : public OExpr {
 public:
  ODateMove(BinOp op, const ExprPlan& node, const OExpr* date, const DExpr* d, bool date_first,
            Module& module)
      : op_(op), node_(node), date_(date), d_(d), date_first_(date_first), module_(module) {}
  Value O(Frame& f) const override {
    Value date;
    Span d;
    if (date_first_) {
      date = date_->O(f);
      d = d_->D(f);
    } else {
      d = d_->D(f);
      date = date_->O(f);
    }
    if (date.IsDate() && d.Months == 0) {
      std::int64_t moved;
      const double seconds = op_ == BinOp::Subtract ? -d.Seconds : d.Seconds;
      if (DateTicks::MovedBySeconds(date.Ticks(), seconds, moved)) {
        return Value::Date(moved, date.GetDateKind());
      }
    }
    if (date_first_) return Operated(f, op_, date, Made(d), node_, module_);
    return Operated(f, op_, Made(d), date, node_, module_);
  }

 private:
  BinOp op_;
  const ExprPlan& node_;
  const OExpr* date_;
  const DExpr* d_;
  bool date_first_;
  Module& module_;
};

bool NumberType(Type type) { return type == tWhole || type == tNumber; }

}  // namespace

bool TakeDuration(const Value& value, Local& local) {
  Span d;
  if (!PartsOf(value, d)) return false;
  local.W = d.Months;
  local.N = d.Seconds;
  local.O = value;
  return true;
}

Value DurationValue(Local& local) {
  if (local.O.IsNull()) local.O = Made({local.W, local.N});
  return local.O;
}

Value DurationBack(Local& local) {
  if (local.O.IsNull()) return Made({local.W, local.N});
  return std::exchange(local.O, Value());
}

bool PlanBuilder::DurationResult(BinOp op, Type a, Type b, Type& out) {
  if (a != tDuration && b != tDuration) return false;
  if (IsComparison(op)) {
    out = tFlag;
    return true;
  }
  const bool both = a == tDuration && b == tDuration;
  // A number beside a duration is taken for a variable the loop hasn't seen holding one yet:
  // its runs then say what it holds.
  const bool with_number = NumberType(a) || NumberType(b);
  switch (op) {
    case BinOp::Add:
    case BinOp::Subtract:
      out = both || with_number ? tDuration : tObject;
      return true;
    case BinOp::Multiply:
      out = with_number ? tDuration : tObject;
      return true;
    default:
      out = tObject;
      return true;
  }
}

bool PlanBuilder::IsDuration(const Value& value) {
  Span d;
  return PartsOf(value, d);
}

const OExpr* PlanBuilder::DurationBox(const DExpr* value) { return plan_.Make<OOfD>(value); }

bool PlanBuilder::DurationConstant(const Value& constant, TV& out) {
  Span d;
  if (!PartsOf(constant, d)) return false;
  out.T = tDuration;
  out.D = plan_.Make<DConst>(d);
  return true;
}

TV PlanBuilder::DurationVar(std::int32_t var) {
  TV out;
  out.T = tDuration;
  out.D = plan_.Make<DVar>(var);
  out.O = plan_.Make<OOfDVar>(var);
  return out;
}

TV PlanBuilder::DurationNegate(const TV& a) {
  TV out;
  out.T = tDuration;
  out.D = plan_.Make<DNegate>(a.D);
  return out;
}

TV PlanBuilder::DurationBinary(BinOp op, const ExprPlan& node, const TV& a, const TV& b) {
  TV out;
  const bool both = a.T == tDuration && b.T == tDuration;
  if (IsComparison(op)) {
    if (!both) return Operator(op, node, a, b);
    out.T = tFlag;
    switch (op) {
      case BinOp::Less:
        out.F = plan_.Make<FDurationOrder<Cmp::Less>>(a.D, b.D);
        break;
      case BinOp::Greater:
        out.F = plan_.Make<FDurationOrder<Cmp::Greater>>(a.D, b.D);
        break;
      case BinOp::LessEqual:
        out.F = plan_.Make<FDurationOrder<Cmp::LessEqual>>(a.D, b.D);
        break;
      case BinOp::GreaterEqual:
        out.F = plan_.Make<FDurationOrder<Cmp::GreaterEqual>>(a.D, b.D);
        break;
      default:
        out.F = plan_.Make<FDurationEqual>(op, node, a.D, b.D, module_);
        break;
    }
    return out;
  }
  if (both && (op == BinOp::Add || op == BinOp::Subtract)) {
    out.T = tDuration;
    if (op == BinOp::Add) {
      out.D = plan_.Make<DSum<1>>(a.D, b.D);
    } else {
      out.D = plan_.Make<DSum<-1>>(a.D, b.D);
    }
    return out;
  }
  if (op == BinOp::Multiply && a.T == tDuration && NumberType(b.T)) {
    out.T = tDuration;
    out.D = plan_.Make<DTimes<true>>(a.D, Number(b));
    return out;
  }
  if (op == BinOp::Multiply && NumberType(a.T) && b.T == tDuration) {
    out.T = tDuration;
    out.D = plan_.Make<DTimes<false>>(b.D, Number(a));
    return out;
  }
  if ((op == BinOp::Add || op == BinOp::Subtract) && a.T == tObject && b.T == tDuration) {
    out.T = tObject;
    out.O = plan_.Make<ODateMove>(op, node, a.O, b.D, true, module_);
    return out;
  }
  if (op == BinOp::Add && a.T == tDuration && b.T == tObject) {
    out.T = tObject;
    out.O = plan_.Make<ODateMove>(op, node, b.O, a.D, false, module_);
    return out;
  }
  // The rest is the interpreter's operator; a result the plan takes for a duration must be one.
  out = Operator(op, node, a, b);
  Type type = tObject;
  DurationResult(op, a.T, b.T, type);
  if (type == tDuration) {
    out.D = plan_.Make<DOfO>(out.O);
    out.T = tDuration;
  }
  return out;
}

const DExpr* PlanBuilder::Duration(const TV& value) {
  return value.T == tDuration ? value.D : plan_.Make<DOfO>(Box(value));
}

}  // namespace Wendril::Core::FastLoops
