// The typed statements of fast loops (stores, updates, if chains, leaving
// and the boxed rest) and how a plan builds them, with the kinds of its
// variables and the steps the interpreter counts.
#include "Wendril.Core/Runtime/Compiler/FastLoopRun.h"
#include "Wendril.Core/Runtime/Compiler/PlanWalk.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/SpineSum.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/RecordPlan.h"
#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/TextBuilder.h"

namespace Wendril::Core::FastLoops {
namespace {

// A compound store's new value: the interpreter's operator on what the place holds (absent:
// the general statement decides) and the value given.
Value Changed(Frame& f, BinOp op, const Value* now, const Value& given, const ExprPlan& node,
              Module& module) {
  if (!now) Fail();
  return Operated(f, op, *now, given, node, module);
}

// A map or list item changed by a compound store: `*now`, found by `Borrow(key, scratch)` (or
// in place, with no `scratch`), given its new value. The item's own place takes it when the
// holder is unshared (the pointer is into it, not `scratch`) and two numbers were combined,
// which runs nothing that could change the holder; null when the store must set the key again.
// A `+=` that may grow the text, list or map the item alone holds (Interpreter::ItemGrows)
// leaves `given` as the piece and sets `grow`: Grow adds it once the statement's steps are
// counted, so that a general run in between finds the item as it was. In line at its three
// stores: the numbers' path is most of what they run.
[[gnu::always_inline]] inline Value* ChangedInPlace(Frame& f, BinOp op, const Value* now,
                                                    const Value* scratch, Value& given,
                                                    const Value& holder, bool& grow,
                                                    const ExprPlan& node, Module& module) {
  if (now && now != scratch && !now->IsNumber() &&
      f.Owner->ItemGrows(node, *now, now, given, holder)) {
    grow = true;
    return const_cast<Value*>(now);
  }
  const bool numbers = now && now->IsNumber() && given.IsNumber();
  given = Changed(f, op, now, given, node, module);
  return numbers && now != scratch ? const_cast<Value*>(now) : nullptr;
}

// The piece ChangedInPlace left in `given`, added to the item it grows.
void PutGrown(Value& place, const Value& given) {
  Value grown;
  Interpreter::AddInPlace(place, given, true, grown);
  place = std::move(grown);
}

// Stores what ChangedInPlace gave into `place`; in line, as the store of a number is most.
[[gnu::always_inline]] inline void PutChanged(Value& place, Value&& given, bool grow) {
  if (grow) [[unlikely]] {
    PutGrown(place, given);
    return;
  }
  place = std::move(given);
}

// ---- statements

template <class E>
auto Evaluate(const E* e, Frame& f) {
  if constexpr (std::is_base_of_v<WExpr, E>) {
    return e->W(f);
  } else if constexpr (std::is_base_of_v<NExpr, E>) {
    return e->N(f);
  } else if constexpr (std::is_base_of_v<FExpr, E>) {
    return e->F(f);
  } else if constexpr (std::is_base_of_v<DExpr, E>) {
    return e->D(f);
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
      return f.Around(S, [&] { return General(f); });
    }
    if (!f.Counted(Steps)) return f.Near(S, [&] { return General(f); });
    Local& local = f.Locals[var_];
    if constexpr (K == kWhole) {
      local.W = value;
    } else if constexpr (K == kNumber) {
      local.N = value;
    } else if constexpr (K == kDuration) {
      // The parts; a value the local kept from before is dropped.
      local.W = value.Months;
      local.N = value.Seconds;
      if (!local.O.IsNull()) local.O = Value();
    } else {
      local.O = std::move(value);
    }
    return Completion::Normal;
  }
  std::int32_t var_;
  const E* value_;
};

// list[index] = value on a plain list: an index inside the list replaces
// the item, the index just past its end appends; any other bails.
class ListStore final : public FStmt {
 public:
  ListStore(const Stmt& shape, Target target, const WExpr* whole, const NExpr* number,
            const OExpr* value, const OExpr* key, BinOp op, Module& module,
            const ExprPlan* sum = nullptr)
      : FStmt(shape),
        target_(target),
        whole_(whole),
        number_(number),
        value_(value),
        key_(key),
        op_(op),
        node_(sum ? *sum : *shape.Action),
        module_(module) {}
  Completion Run(Frame& f) const override {
    Value value;
    Value held;
    ListObject* list;
    std::int64_t at;
    std::int64_t count;
    Value* place = nullptr;
    bool grow = false;
    f.Extra = 0;
    try {
      value = value_->O(f);
      const Value& target = target_.Get(f, held);
      if (key_) {
        Value key = key_->O(f);
        // A text key into a plain map sets or adds its item.
        if (target.Kind() == ValueKind::Map && key.IsText()) {
          auto* map = const_cast<MapObject*>(target.As<MapObject>());
          Value* place = nullptr;
          bool grow = false;
          if (op_ != BinOp::Unknown) {
            Value scratch;
            place = ChangedInPlace(f, op_, map->Borrow(key, scratch), &scratch, value, target, grow,
                                   node_, module_);
          }
          if (!f.Counted(Steps)) return f.Near(S, [&] { return General(f); });
          if (place) {
            PutChanged(*place, std::move(value), grow);
          } else {
            map->Set(key, std::move(value));
          }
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
      if (op_ != BinOp::Unknown) {
        if (at == count) Fail();
        // The item itself, when the list is no thread's but this one's.
        const Value* item = list->FindItem(static_cast<std::size_t>(at));
        const Value now = item ? Value() : list->At(static_cast<std::size_t>(at));
        place =
            ChangedInPlace(f, op_, item ? item : &now, &now, value, target, grow, node_, module_);
      }
    } catch (const Bail&) {
      return f.Around(S, [&] { return General(f); });
    }
    if (!f.Counted(Steps)) return f.Near(S, [&] { return General(f); });
    if (place) {
      PutChanged(*place, std::move(value), grow);
    } else if (at == count) {
      list->Append(std::move(value));
    } else {
      list->Set(static_cast<std::size_t>(at), std::move(value));
    }
    return Completion::Normal;
  }

 private:
  Target target_;
  const WExpr* whole_;
  const NExpr* number_;
  const OExpr* value_;
  const OExpr* key_;
  BinOp op_;
  // The compound store, or the sum stored back into the item ($xs[1] = $xs[1] + piece).
  const ExprPlan& node_;
  Module& module_;
};

// $m[k] = $m->get(k, d) + e (or ($m->get(k) ?? d) + e) on a plain unshared map with a text key,
// k, d and e plain values: the item is found once, read by the get and replaced in place (added
// when absent). A key in a local is read where it is, and a number item counted up by a number
// `step` is changed in place without boxing the sum.
class MapBump final : public FStmt {
 public:
  MapBump(const Stmt& shape, std::int32_t var, std::int32_t key_var, const OExpr* key,
          const OExpr* value, const NExpr* step, const Module& module)
      : FStmt(shape),
        var_(var),
        key_var_(key_var),
        key_(key),
        value_(value),
        step_(step),
        module_(module) {}
  Completion Run(Frame& f) const override {
    Value value;
    Value held;
    const Value* key = &held;
    MapObject* map;
    double sum = 0;
    bool counted_up = false;
    f.Extra = 0;
    try {
      const Value& target = f.Locals[var_].O;
      if (key_var_ >= 0) {
        key = &f.Locals[key_var_].O;
      } else {
        held = key_->O(f);
      }
      if (target.Kind() != ValueKind::Map || !key->IsText() || target.Object()->IsShared() ||
          module_.ExtensionCount.load(std::memory_order_relaxed) != 0) {
        Fail();
      }
      map = target.As<MapObject>();
      f.Found = map->FindItem(*key);
      if (step_ && f.Found && f.Found->IsNumber()) {
        // Past 2^53 the general operator keeps whole numbers exact.
        counted_up = PlainNumbers::Arithmetic<BinOp::Add>(f.Found->AsNumber(), step_->N(f), sum);
      }
      if (!counted_up) value = value_->O(f);
    } catch (const Bail&) {
      return f.Around(S, [&] { return General(f); });
    }
    if (!f.Counted(Steps)) return f.Near(S, [&] { return General(f); });
    if (counted_up) {
      *f.Found = Value::Number(sum);
    } else if (f.Found) {
      *f.Found = std::move(value);
    } else {
      // Found absent just now, and the value's parts change no map.
      map->Insert(*key, std::move(value));
    }
    return Completion::Normal;
  }

 private:
  std::int32_t var_;
  // The local holding the key, or -1 when `key_` gives it.
  std::int32_t key_var_;
  const OExpr* key_;
  const OExpr* value_;
  const NExpr* step_;
  const Module& module_;
};

// map.name = value on a plain map (a record converts and checks its
// fields the general way).
// map.name = value (or op= value) on a plain map, held by a local or read from one's item (a
// record converts and checks its fields the general way).
class MemberStore final : public FStmt {
 public:
  MemberStore(const Stmt& shape, Target target, const OExpr* value, BinOp op, Module& module,
              const ExprPlan* sum = nullptr)
      : FStmt(shape),
        target_(target),
        value_(value),
        op_(op),
        node_(sum ? *sum : *shape.Action),
        module_(module) {}
  Completion Run(Frame& f) const override {
    Value value;
    Value held;
    MapObject* map = nullptr;
    Value* place = nullptr;
    bool grow = false;
    const ExprPlan& target = *S.Action->A;
    f.Extra = 0;
    try {
      value = value_->O(f);
      const Value& object = target_.Get(f, held);
      if (object.Kind() != ValueKind::Map) {
        if (object.Kind() != ValueKind::Record) Fail();
        return IntoRecord(f, object, std::move(value));
      }
      map = const_cast<MapObject*>(object.As<MapObject>());
      if (op_ != BinOp::Unknown) {
        Value scratch;
        const Value* now = target.NameText.IsText() ? map->Borrow(target.NameText, scratch)
                                                    : map->Borrow(target.Text, scratch);
        place = ChangedInPlace(f, op_, now, &scratch, value, object, grow, node_, module_);
      }
    } catch (const Bail&) {
      return f.Around(S, [&] { return General(f); });
    }
    if (!f.Counted(Steps)) return f.Near(S, [&] { return General(f); });
    if (place) {
      PutChanged(*place, std::move(value), grow);
    } else if (target.NameText.IsText()) {
      map->Set(target.NameText, std::move(value));
    } else {
      map->Set(target.Text, std::move(value));
    }
    return Completion::Normal;
  }

 private:
  // A field of a record, stored as the interpreter's StoreRecordField stores it when the field
  // keeps the value as it is. A record whose type converts, validates, watches or hides its
  // fields (or lacks the field) takes the general store, and so does the statement in the next
  // plan, so that such records don't bail at every run of the loop.
  [[gnu::noinline]] Completion IntoRecord(Frame& f, const Value& object, Value value) const {
    Value* item = nullptr;
    try {
      Record* record = AsRecord(object);
      if (!record || record->Watchers() || record->Type().HasPrivate()) MetRecord(f, *S.Action);
      const RecordType& type = record->Type();
      const RecordPlan& plan = type.CurrentPlan();
      const ExprPlan& target = *S.Action->A;
      const std::size_t at = plan.PlaceOfKey(target.NameText.Object(), target.ItemHint);
      if (at == plan.Count() || plan.IsComputed(at)) MetRecord(f, *S.Action);
      if (op_ != BinOp::Unknown) {
        value = Changed(f, op_, record->FindItemAt(at, plan.KeyAt(at)), value, node_, module_);
      }
      item = plan.PlaceFor(*record, type, at, value);
      if (!item) MetRecord(f, *S.Action);
    } catch (const Bail&) {
      return f.Around(S, [&] { return General(f); });
    }
    if (!f.Counted(Steps)) return f.Near(S, [&] { return General(f); });
    // Released after the store: freeing the old value may reach the record again.
    const Value old = std::exchange(*item, std::move(value));
    return Completion::Normal;
  }

  Target target_;
  const OExpr* value_;
  BinOp op_;
  // The compound store, or the sum stored back into the member ($m.s = $m.s + piece).
  const ExprPlan& node_;
  Module& module_;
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
    if (!Evaluated(f, item) || f.Locals[var_].O.Kind() != ValueKind::List ||
        module_.ExtensionCount.load(std::memory_order_relaxed) != 0) [[unlikely]] {
      return Bailed(f);
    }
    if (!f.Counted(Steps)) [[unlikely]]
      return Due(f);
    Value& local = f.Locals[var_].O;
    auto* list = local.As<ListObject>();
    const std::uint32_t refs = list->RefCount();
    const Value* cell = f.Cells[var_];
    if (refs == 1 || (refs == 2 && cell && cell->Object() == list &&
                      !f.Owner->ThreadedFlag()->load(std::memory_order_relaxed))) [[likely]] {
      list->Append(std::move(item));
      return Completion::Normal;
    }
    Copied(local, std::move(item));
    return Completion::Normal;
  }

 private:
  // The slow ways stay out of the statement's own code, which then keeps few registers.
  bool Evaluated(Frame& f, Value& item) const {
    try {
      item = item_->O(f);
      return true;
    } catch (const Bail&) {
      return false;
    }
  }
  [[gnu::noinline]] Completion Bailed(Frame& f) const {
    return f.Around(S, [&] { return General(f); });
  }
  [[gnu::noinline]] Completion Due(Frame& f) const {
    return f.Near(S, [&] { return General(f); });
  }
  [[gnu::noinline]] static void Copied(Value& local, Value item) {
    std::vector<Value> items = local.As<ListObject>()->Snapshot();
    items.push_back(std::move(item));
    local = Value::Object(ListObject::Make(std::move(items)));
  }

  std::int32_t var_;
  const OExpr* item_;
  const Module& module_;
};

// $name += piece, or $name = $name + piece with a piece that reads nothing it could change: a
// text, list or map held by the local and its variable alone grows in place (the push's rule),
// so building one a piece at a time stays linear; anything else is the operator's new value.
// $name = "{$name}..." likewise grows a text by its other parts' text, else joins them.
class AddBack final : public FStmt {
 public:
  // $s = $s + piece, $s += piece, and $s = "{$s}piece" (the piece the other parts' text).
  enum class Form : std::uint8_t { Sum, Update, Template };
  AddBack(const Stmt& shape, std::int32_t var, const OExpr* piece, const ExprPlan& node, Form form,
          Module& module)
      : FStmt(shape),
        var_(var),
        piece_(piece),
        node_(node),
        update_(form == Form::Update),
        template_(form == Form::Template),
        module_(module) {}
  Completion Run(Frame& f) const override {
    Value piece;
    f.Extra = 0;
    try {
      piece = piece_->O(f);
    } catch (const Bail&) {
      return f.Around(S, [&] { return General(f); });
    }
    Value& local = f.Locals[var_].O;
    // Grown only once the steps are counted, which may leave the statement to the general way.
    const bool grows = f.Owner->HeldBy(local, f.Cells[var_]) && (!template_ || local.IsText()) &&
                       Interpreter::Growable(local, piece, update_);
    Value sum;
    if (!grows) {
      try {
        sum = Summed(f, local, piece);
      } catch (const Bail&) {
        return f.Around(S, [&] { return General(f); });
      }
    }
    if (!f.Counted(Steps)) return f.Near(S, [&] { return General(f); });
    if (grows) Interpreter::AddInPlace(local, piece, update_, sum);
    local = std::move(sum);
    return Completion::Normal;
  }

 private:
  // The update's or the sum's general rule; an error is the general statement's to report.
  [[gnu::noinline]] Value Summed(Frame& f, const Value& local, const Value& piece) const {
    if (template_) {
      TextBuilder out;
      out.AppendValue(local);
      out.Append(piece.TextView());
      return out.Take();
    }
    if (!update_) return Operated(f, BinOp::Add, local, piece, node_, module_);
    try {
      return f.Owner->Combine(node_, local, piece, EvalContext{&module_});
    } catch (const WendrilException&) {
      Fail();
    }
  }

  std::int32_t var_;
  const OExpr* piece_;
  // The update, or the sum.
  const ExprPlan& node_;
  bool update_;
  bool template_;
  Module& module_;
};

// $name = $name + a + b with pieces that read nothing they could change: worked out first, they
// join the text, list or map held by the local and its variable alone in place when every sum
// is one that cannot fail (Interpreter::Joins, SpineSum's rule); else the sums, in order, make
// a new value.
class JoinBack final : public FStmt {
 public:
  JoinBack(const Stmt& shape, std::int32_t var, std::vector<const OExpr*> pieces,
           std::vector<const ExprPlan*> sums, Module& module)
      : FStmt(shape),
        var_(var),
        pieces_(std::move(pieces)),
        sums_(std::move(sums)),
        module_(module) {}
  Completion Run(Frame& f) const override {
    Value pieces[SpineSum::kPieces];
    f.Extra = 0;
    try {
      for (std::size_t i = 0; i < pieces_.size(); ++i) pieces[i] = pieces_[i]->O(f);
    } catch (const Bail&) {
      return f.Around(S, [&] { return General(f); });
    }
    Value& local = f.Locals[var_].O;
    std::size_t size = Interpreter::JoinedSize(local);
    bool joins = f.Owner->HeldBy(local, f.Cells[var_]);
    for (std::size_t i = 0; joins && i < pieces_.size(); ++i) {
      joins = Interpreter::Joins(local, size, pieces[i], false);
    }
    Value sum;
    if (!joins) {
      try {
        sum = Summed(f, local, pieces);
      } catch (const Bail&) {
        return f.Around(S, [&] { return General(f); });
      }
    }
    // Grown only once the steps are counted, which may leave the statement to the general way.
    if (!f.Counted(Steps)) return f.Near(S, [&] { return General(f); });
    if (joins) {
      for (std::size_t i = 0; i < pieces_.size(); ++i) {
        Interpreter::AddInPlace(local, pieces[i], false, sum);
        local = std::move(sum);
      }
      return Completion::Normal;
    }
    local = std::move(sum);
    return Completion::Normal;
  }

 private:
  // The sums' general rule, in order; an error is the general statement's to report.
  [[gnu::noinline]] Value Summed(Frame& f, const Value& local, const Value* pieces) const {
    Value sum = Operated(f, BinOp::Add, local, pieces[0], *sums_[0], module_);
    for (std::size_t i = 1; i < pieces_.size(); ++i) {
      sum = Operated(f, BinOp::Add, sum, pieces[i], *sums_[i], module_);
    }
    return sum;
  }

  std::int32_t var_;
  // The pieces and the sums that add them, from the one over the variable up.
  std::vector<const OExpr*> pieces_;
  std::vector<const ExprPlan*> sums_;
  Module& module_;
};

// A boxed statement the general way: its one statement, or its if chain's parts.
Completion RunGeneral(const Stmt& s, Frame& f) {
  if (s.Parts.empty()) return s.General->Run(*f.E, {}).Flow;
  ElementResult previous;
  for (const Part& part : s.Parts) {
    previous = part.General->Run(*f.E, previous);
    if (previous.Flow != Completion::Normal) return previous.Flow;
  }
  return Completion::Normal;
}

// A statement outside the fast language: the locals go back to the
// variables, the statement runs the general way, and they are taken up again.
class BoxedStmt final : public FStmt {
 public:
  explicit BoxedStmt(const Stmt& shape) : FStmt(shape) {}
  Completion Run(Frame& f) const override {
    f.WriteBack(&S);
    const Completion flow = General(f);
    f.Reload();
    return flow;
  }
  Completion General(Frame& f) const override;
};

// The general statement with only `takes` moved out of the loop's locals (the rest put back by
// the caller): they are taken up again after it, or, when that fails, every variable goes back
// and the loop turns general.
Completion RunNarrowly(const Stmt& s, Frame& f, const Moves& takes) {
  Completion flow;
  try {
    flow = RunGeneral(s, f);
  } catch (...) {
    f.WriteBackExcept(takes);
    throw;
  }
  if (!f.P || !f.TakeUp(takes, true)) {
    f.WriteBackExcept(takes);
    f.General = true;
  }
  return flow;
}

// A boxed statement that reaches the loop's slot variables only by the names it mentions
// (Stmt::Narrow): only those, and whatever a call may reach (scope variables, the receiver's
// fields) or a fresh turn leaves unset, go back and are taken up again; the rest stay in
// their locals.
class NarrowStmt final : public FStmt {
 public:
  NarrowStmt(const Stmt& shape, Moves takes, Moves backs)
      : FStmt(shape), takes_(std::move(takes)), backs_(std::move(backs)) {}
  Completion Run(Frame& f) const override {
    f.PutBack(backs_, &S);
    return RunNarrowly(S, f, takes_);
  }
  Completion General(Frame& f) const override { return RunGeneral(S, f); }

 private:
  Moves takes_;
  Moves backs_;
};

Completion BoxedStmt::General(Frame& f) const { return RunGeneral(S, f); }

// A quiet boxed statement (Stmt::Quiet): while the values its guards read have their kinds, it
// moves only the variables it names (and those a fresh turn leaves unset), scope variables
// included; otherwise every variable, as `wide_` (a narrow or a boxed statement) does.
class QuietStmt final : public FStmt {
 public:
  // A guard's variable: the loop's (whose cell holds it once the named ones are back), else
  // the region slot or the scopes, which the loop doesn't hold.
  struct Check {
    std::int32_t Var = -1;
    std::int32_t Slot = -1;
    NameId Name = 0;
    std::uint32_t Kinds = 0;
    Var::Hint Found;
  };
  QuietStmt(const Stmt& shape, Moves takes, Moves backs, std::vector<Check> checks,
            const FStmt& wide)
      : FStmt(shape),
        takes_(std::move(takes)),
        backs_(std::move(backs)),
        checks_(std::move(checks)),
        wide_(wide) {}
  Completion Run(Frame& f) const override {
    f.PutBack(backs_, &S);
    if (!Holds(f)) {
      // The rest go back too; the statement runs as a boxed one.
      f.WriteBackExcept(takes_);
      const Completion flow = RunGeneral(S, f);
      f.Reload();
      return flow;
    }
    return RunNarrowly(S, f, takes_);
  }
  Completion General(Frame& f) const override { return wide_.General(f); }

 private:
  bool Holds(Frame& f) const {
    if (f.Loop->From().ExtensionCount.load(std::memory_order_relaxed) != 0) return false;
    for (const Check& check : checks_) {
      Value read;
      const Value* value = &read;
      if (check.Var >= 0) {
        value = f.Cells[check.Var];
        if (!value) return false;
      } else if (check.Slot >= 0) {
        value = &f.E->Slots[check.Slot];
      } else if (!f.E->In->TryGetHinted(check.Name, check.Found.Place, read)) {
        return false;
      }
      const ValueKind kind = value->Kind();
      if ((check.Kinds & KindBit(kind)) == 0 && (check.Kinds != 0 || !HoldsNoCode(kind))) {
        return false;
      }
    }
    return true;
  }

  static bool HoldsNoCode(ValueKind kind) {
    return kind == ValueKind::Null || kind == ValueKind::Bool || kind == ValueKind::Number ||
           kind == ValueKind::Text || kind == ValueKind::Date;
  }

  Moves takes_;
  Moves backs_;
  std::vector<Check> checks_;
  const FStmt& wide_;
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
        return f.Around(S, [&] { return General(f); });
      }
    }
    if (!f.Counted(Steps)) return f.Near(S, [&] { return General(f); });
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
    return f.Around(S, [&] { return General(f); });
  }
};

class Chain final : public FStmt {
 public:
  struct Branch {
    const FExpr* Test = nullptr;
    // A guard's: taken when the test is false.
    bool Negated = false;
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
          taken = branch.Test->F(f) != branch.Negated;
        } catch (const Bail&) {
          return f.Around(S, [&] { return GeneralFrom(f, j); });
        }
      }
      if (!f.Counted(branch.Steps)) return f.Near(S, [&] { return GeneralFrom(f, j); });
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

}  // namespace

// ---- building a plan

// The kinds: each variable as narrow as every value stored into it allows.
void PlanBuilder::Infer(const std::vector<std::uint8_t>& least) {
  plan_.Kinds = least;
  least_ = least;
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
      if (Type d;
          !action->PlainStore && DurationResult(action->Binary, TypeOfKind(kind), type, d)) {
        type = d;
      } else if (!action->PlainStore) {
        type = least_[var] >= kObject || ValueOperand(action->B)
                   ? tObject
                   : ArithmeticType(action->Binary, TypeOfKind(kind), type);
      }
      const std::uint8_t need = KindOfType(type);
      const std::uint8_t now = kind == kList ? std::uint8_t{kObject} : kind;
      std::uint8_t next = Widen(need, now);
      // A loop sets its own variables to numbers.
      if (next == kDuration && shape_.Vars[var].LoopVar) next = kObject;
      if (next != kind) {
        kind = next;
        changed = true;
      }
    }
  }
}

void PlanBuilder::Collect(const Stmt* stmt) {
  if (stmt->What == Stmt::Of::Do && stmt->Action && stmt->Action->Op == ExprOp::Assign &&
      stmt->Action->A->Op != ExprOp::Index && stmt->Action->A->Op != ExprOp::Member) {
    stores_.push_back(stmt);
  }
  for (const Part& part : stmt->Parts) {
    for (const Stmt* inner : part.Body) Collect(inner);
  }
  for (const Stmt* inner : stmt->Body) Collect(inner);
}

void PlanBuilder::MarkListWalks(const Stmt* stmt) {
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

const FStmt* PlanBuilder::Build() {
  Collect(shape_.Root);
  return Loop(*shape_.Root, true);
}

void PlanBuilder::Start(const std::vector<std::uint8_t>& least) {
  Collect(shape_.Root);
  Infer(least);
}

// The steps the interpreter counts for an expression, but for those of the branches that may
// be skipped (the right side of and and or, the sides of the conditional), which count as they
// run.
std::int32_t PlanBuilder::Steps(const ExprPlan* node) {
  if (!node) return 0;
  if (node->Op == ExprOp::And || node->Op == ExprOp::Or || node->Op == ExprOp::Conditional ||
      node->Op == ExprOp::Coalesce) {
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

std::int32_t PlanBuilder::TestSteps(const AttributePlan* test) {
  return test && test->Expression ? Steps(test->Expression) : 0;
}

FList PlanBuilder::List(const StmtList& list) {
  FList out;
  for (const Stmt* stmt : list) out.push_back(Statement(*stmt));
  return out;
}

const FStmt* PlanBuilder::Statement(const Stmt& stmt) {
  switch (stmt.What) {
    case Stmt::Of::Do:
      if (Reboxed(stmt)) {
        ++boxed_calls_;
        return Boxed(stmt);
      }
      return Do(stmt);
    case Stmt::Of::Chain: {
      if (Reboxed(stmt)) {
        ++boxed_calls_;
        return Boxed(stmt);
      }
      std::vector<Chain::Branch> branches;
      for (const Part& part : stmt.Parts) {
        Chain::Branch branch;
        if (!part.Else) branch.Test = Test(part.Test);
        branch.Negated = part.Negated;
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
      return Boxed(stmt);
  }
  throw NotFast{};
}

const FStmt* PlanBuilder::Boxed(const Stmt& stmt) {
  const FStmt* wide = Wide(stmt);
  if (!stmt.Quiet) return wide;
  // The loop's variable of a name the statement reads or stores where the region reads it.
  auto var_of = [&](const Stmt::Guard& at, std::int32_t& var) {
    var = -1;
    for (size_t i = 0; i < shape_.Vars.size(); ++i) {
      const Var& v = shape_.Vars[i];
      if (v.Name != at.Name || v.Field >= 0) continue;
      if (at.Slot >= 0 ? v.Slot != at.Slot : v.Slot >= 0) continue;
      if (!v.Shadows.empty() || var >= 0) return false;
      var = static_cast<std::int32_t>(i);
    }
    return true;
  };
  std::vector<QuietStmt::Check> checks;
  for (const Stmt::Guard& guard : stmt.Guards) {
    QuietStmt::Check check;
    if (!var_of(guard, check.Var)) return wide;
    check.Slot = guard.Slot;
    check.Name = guard.Name;
    check.Kinds = guard.Kinds;
    checks.push_back(std::move(check));
  }
  // A store to a name the loop doesn't hold might declare it, moving the cells of a scope.
  for (const Stmt::Guard& store : stmt.Stores) {
    std::int32_t var = -1;
    if (store.Slot < 0 && (!var_of(store, var) || var < 0)) return wide;
  }
  // Every name it reads is the loop's, so none is missing when it runs and no message offers
  // another name instead: inner and loop variables it doesn't name stay in their locals too,
  // set or not.
  const bool all_held = std::all_of(stmt.Names.begin(), stmt.Names.end(), [&](NameId name) {
    return std::any_of(shape_.Vars.begin(), shape_.Vars.end(),
                       [&](const Var& v) { return v.Name == name; });
  });
  std::vector<std::int32_t> moved;
  for (size_t i = 0; i < shape_.Vars.size(); ++i) {
    const Var& v = shape_.Vars[i];
    if (v.Field >= 0 || v.TurnScope || (!all_held && (v.Inner || v.LoopVar)) ||
        std::find(stmt.Names.begin(), stmt.Names.end(), v.Name) != stmt.Names.end()) {
      moved.push_back(static_cast<std::int32_t>(i));
    }
  }
  if (moved.size() == shape_.Vars.size()) return wide;
  Moves takes;
  Moves backs;
  MovesOf(moved, takes, backs);
  return plan_.Make<QuietStmt>(stmt, std::move(takes), std::move(backs), std::move(checks), *wide);
}

const FStmt* PlanBuilder::Wide(const Stmt& stmt) {
  if (!stmt.Narrow) return plan_.Make<BoxedStmt>(stmt);
  // Scope variables and fields a call may reach; inner and loop variables a fresh turn
  // leaves unset, as the general way would see them.
  std::vector<std::int32_t> moved;
  for (size_t i = 0; i < shape_.Vars.size(); ++i) {
    const Var& v = shape_.Vars[i];
    if (v.Slot < 0 || v.Field >= 0 || v.TurnScope || v.Inner || v.LoopVar ||
        std::find(stmt.Names.begin(), stmt.Names.end(), v.Name) != stmt.Names.end()) {
      moved.push_back(static_cast<std::int32_t>(i));
    }
  }
  if (moved.size() == shape_.Vars.size()) return plan_.Make<BoxedStmt>(stmt);
  Moves takes;
  Moves backs;
  MovesOf(moved, takes, backs);
  return plan_.Make<NarrowStmt>(stmt, std::move(takes), std::move(backs));
}

bool PlanBuilder::Reboxed(const Stmt& stmt) const {
  if (!reboxed_ || reboxed_->empty()) return false;
  auto met = [&](const ExprPlan* node) {
    return PlanWalk::Any(node, [&](const ExprPlan& at) {
      return std::find(reboxed_->begin(), reboxed_->end(), &at) != reboxed_->end();
    });
  };
  if (stmt.What == Stmt::Of::Do) return met(stmt.Action);
  for (const Part& part : stmt.Parts) {
    if (part.Test && met(part.Test->Expression)) return true;
  }
  return false;
}

void PlanBuilder::MovesOf(const std::vector<std::int32_t>& vars, Moves& takes, Moves& backs) const {
  for (std::int32_t var : vars) {
    const Var& v = shape_.Vars[static_cast<size_t>(var)];
    Move m;
    m.Var = var;
    m.Kind = plan_.Kinds[static_cast<size_t>(var)];
    m.Assigned = v.Assigned;
    m.Plain =
        v.Slot >= 0 && v.Field < 0 && !v.TurnScope && !v.LoopVar && !v.Inner && v.Shadows.empty();
    if (m.Plain) m.Slot = v.Slot;
    takes.push_back(m);
    if (m.Assigned || m.Kind >= kObject) backs.push_back(m);
  }
}

void PlanBuilder::Lay() {
  std::vector<std::int32_t> all(shape_.Vars.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::int32_t>(i);
  MovesOf(all, plan_.Takes, plan_.Backs);
}

// A do's step, and those of its one statement: a plain store evaluates its value alone, every
// other assignment is a node of its own (and a store into an item evaluates the list and the
// index too).
const FStmt* PlanBuilder::Do(const Stmt& stmt) {
  FStmt* out = DoOf(stmt);
  const ExprPlan* action = stmt.Action;
  if (!action) return out;
  if (action->Op != ExprOp::Assign) {
    out->Steps = 1 + Steps(action);
  } else if (action->PlainStore) {
    out->Steps = 1 + Steps(action->B);
  } else if (action->A->Op == ExprOp::Index) {
    // A compound store reads the item first, evaluating the list and the index again.
    const std::int32_t place = Steps(action->A->A) + Steps(action->A->B);
    out->Steps = 2 + Steps(action->B) + (action->PlainAssign ? place : 2 * place);
  } else if (action->A->Op == ExprOp::Member) {
    const std::int32_t place = Steps(action->A->A);
    out->Steps = 2 + Steps(action->B) + (action->PlainAssign ? place : 2 * place);
  } else {
    out->Steps = 2 + Steps(action->B);
  }
  return out;
}

// A plain value the loop can read twice unseen: a constant or a local.
bool PlanBuilder::Plain(const ExprPlan* node) const {
  return node->Op == ExprOp::Constant ||
         (node->Op == ExprOp::Variable && shape_.VarOf.count(node) != 0);
}

// A constant, a local, or operators, templates and list literals over those (no script code
// runs for an operator): read before the variable it is added to, as a sum stored back reads
// them (AddBack), it sees and changes what reading it after would.
bool PlanBuilder::Quiet(const ExprPlan* node) const {
  if (node->Op == ExprOp::Binary) return Quiet(node->A) && Quiet(node->B);
  if (node->Op != ExprOp::List && (node->Op != ExprOp::Template || node->Inclusive)) {
    return Plain(node);
  }
  return std::all_of(node->Items.begin(), node->Items.end(),
                     [&](const ExprPlan* item) { return Quiet(item); });
}

bool PlanBuilder::Same(const ExprPlan* a, const ExprPlan* b) const {
  if (a->Op == ExprOp::Variable && b->Op == ExprOp::Variable) {
    return shape_.VarOf.count(a) != 0 && shape_.VarOf.count(b) != 0 &&
           shape_.VarOf.at(a) == shape_.VarOf.at(b);
  }
  return a->Op == ExprOp::Constant && b->Op == ExprOp::Constant && a->Constant.IsText() &&
         b->Constant.IsText() && a->Constant.TextView() == b->Constant.TextView();
}

// $m[k] = $m->get(k, d) + e, or ($m->get(k) ?? d) + e, with the get's item found by the store.
FStmt* PlanBuilder::Bump(const Stmt& stmt) {
  const ExprPlan* action = stmt.Action;
  const ExprPlan* sum = action->B;
  if (!action->PlainAssign || sum->Op != ExprOp::Binary || sum->Binary != BinOp::Add) {
    return nullptr;
  }
  const ExprPlan* get = sum->A;
  // The default either way: a number item is counted up by e, any other item or none is the
  // value's to work out.
  const bool coalesced = get->Op == ExprOp::Coalesce;
  if (coalesced) get = get->A;
  const ExprPlan* map = action->A->A;
  if (get->Op != ExprOp::MethodCall || get->Text != u"get" || shape_.Methods.count(get) ||
      get->Arguments.size() != (coalesced ? 1 : 2) || map->Op != ExprOp::Variable ||
      !Same(get->A, map) || !Plain(sum->B)) {
    return nullptr;
  }
  const ExprPlan* key = get->Arguments[0].Value;
  const ExprPlan* fallback = coalesced ? sum->A->B : get->Arguments[1].Value;
  if (get->Arguments[0].Name || (!coalesced && get->Arguments[1].Name) || !key || !fallback ||
      !Plain(fallback) || !Plain(key) || !Same(key, action->A->B)) {
    return nullptr;
  }
  const std::int32_t var = shape_.VarOf.at(map);
  if (plan_.Kinds[var] < kObject) return nullptr;
  found_get_ = get;
  const TV value = Expression(sum);
  found_get_ = nullptr;
  std::int32_t key_var = -1;
  if (key->Op == ExprOp::Variable && plan_.Kinds[shape_.VarOf.at(key)] >= kObject) {
    key_var = shape_.VarOf.at(key);
  }
  const TV step = Expression(sum->B);
  const NExpr* counted = step.T == tWhole || step.T == tNumber ? Number(step) : nullptr;
  return plan_.Make<MapBump>(stmt, var, key_var, Box(Expression(key)), Box(value), counted,
                             module_);
}

FStmt* PlanBuilder::DoOf(const Stmt& stmt) {
  const ExprPlan* action = stmt.Action;
  if (!action) return plan_.Make<Drop<FExpr>>(stmt, nullptr);
  if (action->Op != ExprOp::Assign) {
    const TV value = Expression(action);
    if (value.T == tWhole) return plan_.Make<Drop<WExpr>>(stmt, value.W);
    if (value.T == tNumber) return plan_.Make<Drop<NExpr>>(stmt, value.N);
    if (value.T == tFlag) return plan_.Make<Drop<FExpr>>(stmt, value.F);
    return plan_.Make<Drop<OExpr>>(stmt, Box(value));
  }
  // $xs[k] = $xs[k] + piece and $m.s = $m.s + piece, the piece reading nothing it could change:
  // the store adds the piece to the item as `+=` does, by the sum's rule.
  const ExprPlan* sum = action->B;
  if (!action->PlainAssign || sum->Op != ExprOp::Binary || !sum->AssignsBackEntry ||
      !Quiet(sum->B)) {
    sum = nullptr;
  }
  if (action->A->Op == ExprOp::Index) {
    if (FStmt* bump = Bump(stmt)) return bump;
    const TV item = Expression(sum ? sum->B : action->B);
    const ExprPlan* of = action->A->A;
    if (of->Op == ExprOp::Variable && plan_.Kinds[shape_.VarOf.at(of)] < kObject) {
      throw NotFast{};
    }
    const Target list = TargetOf(of);
    const TV index = Expression(action->A->B);
    const BinOp op = sum ? BinOp::Add : action->PlainAssign ? BinOp::Unknown : action->Binary;
    if (index.T == tWhole) {
      return plan_.Make<ListStore>(stmt, list, index.W, nullptr, Box(item), nullptr, op, module_,
                                   sum);
    }
    if (index.T == tObject) {
      return plan_.Make<ListStore>(stmt, list, nullptr, nullptr, Box(item), index.O, op, module_,
                                   sum);
    }
    return plan_.Make<ListStore>(stmt, list, nullptr, Number(index), Box(item), nullptr, op,
                                 module_, sum);
  }
  if (action->A->Op == ExprOp::Member) {
    const ExprPlan* of = action->A->A;
    if (of->Op == ExprOp::Variable && plan_.Kinds[shape_.VarOf.at(of)] < kObject) {
      throw NotFast{};
    }
    const BinOp op = sum ? BinOp::Add : action->PlainAssign ? BinOp::Unknown : action->Binary;
    return plan_.Make<MemberStore>(stmt, TargetOf(of), Box(Expression(sum ? sum->B : action->B)),
                                   op, module_, sum);
  }
  const std::int32_t var = shape_.VarOf.at(action->A);
  // A push back into the variable (a push into another is a method like the rest).
  if (action->B->Op == ExprOp::MethodCall && action->B->Text == u"push" &&
      !shape_.Methods.count(action->B)) {
    if (plan_.Kinds[var] != kObject) throw NotFast{};
    const TV item = Expression(action->B->Arguments[0].Value);
    return plan_.Make<PushBack>(stmt, var, Box(item), module_);
  }
  // $s = $s + piece and $s += piece: the variable's own value may grow (AddBack). A duration
  // added to a date keeps its typed form.
  auto grows = [](const TV& piece) { return piece.T != tDuration && piece.T != tFlag; };
  if (const ExprPlan* sum = action->B; plan_.Kinds[var] == kObject && action->PlainStore &&
                                       sum->Op == ExprOp::Binary && sum->AssignsBack &&
                                       Quiet(sum->B)) {
    if (const TV piece = Expression(sum->B); grows(piece)) {
      return plan_.Make<AddBack>(stmt, var, Box(piece), *sum, AddBack::Form::Sum, module_);
    }
  }
  // $s = $s + a + b likewise, every piece worked out first.
  if (const ExprPlan* top = action->B;
      plan_.Kinds[var] == kObject && action->PlainStore && top->Spine) {
    std::vector<const ExprPlan*> sums;
    for (const ExprPlan* sum = top; sum->Op == ExprOp::Binary; sum = sum->A) sums.push_back(sum);
    std::reverse(sums.begin(), sums.end());
    if (std::all_of(sums.begin(), sums.end(), [&](const ExprPlan* sum) { return Quiet(sum->B); })) {
      std::vector<const OExpr*> pieces;
      for (const ExprPlan* sum : sums) {
        const TV piece = Expression(sum->B);
        if (!grows(piece)) break;
        pieces.push_back(Box(piece));
      }
      if (pieces.size() == sums.size()) {
        return plan_.Make<JoinBack>(stmt, var, std::move(pieces), std::move(sums), module_);
      }
    }
  }
  // $s = "{$s}..." likewise, the other parts' text worked out first.
  if (const ExprPlan* text = action->B;
      plan_.Kinds[var] == kObject && action->PlainStore && text->Op == ExprOp::Template &&
      text->AssignsBack &&
      std::all_of(text->Items.begin() + 1, text->Items.end(),
                  [&](const ExprPlan* part) { return Quiet(part); })) {
    return plan_.Make<AddBack>(stmt, var, Template(*text, 1), *text, AddBack::Form::Template,
                               module_);
  }
  TV value = Expression(action->B);
  if (plan_.Kinds[var] == kObject && !action->PlainStore && action->AssignsBack && grows(value)) {
    return plan_.Make<AddBack>(stmt, var, Box(value), *action, AddBack::Form::Update, module_);
  }
  // The common counter and sum: a whole variable changed in place.
  if (!action->PlainStore && plan_.Kinds[var] == kWhole && value.T == tWhole &&
      (action->Binary == BinOp::Add || action->Binary == BinOp::Subtract)) {
    return value.W->SetOf(plan_, stmt, var,
                          action->Binary == BinOp::Add ? SetMode::Add : SetMode::Sub);
  }
  if (!action->PlainStore && (plan_.Kinds[var] == kDuration || value.T == tDuration)) {
    value = DurationBinary(action->Binary, *action, VarValue(var), value);
  } else if (!action->PlainStore && (least_[var] >= kObject || ValueOperand(action->B))) {
    value = Operator(action->Binary, *action, VarValue(var), value);
  } else if (!action->PlainStore) {
    value = Binary(action->Binary, VarValue(var), value);
  }
  switch (plan_.Kinds[var]) {
    case kWhole:
      if (value.T != tWhole) throw NotFast{};
      return value.W->SetOf(plan_, stmt, var, SetMode::Store);
    case kNumber:
      return Number(value)->SetOf(plan_, stmt, var);
    case kDuration:
      return plan_.Make<Store<DExpr, kDuration>>(stmt, var, Duration(value));
    case kObject:
      return plan_.Make<Store<OExpr, kObject>>(stmt, var, Box(value));
    default:
      throw NotFast{};
  }
}

}  // namespace Wendril::Core::FastLoops
