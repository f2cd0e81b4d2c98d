// Entry and exit of a fast loop's typed locals (taken up from the
// variables, written back to them), the plans of a loop and the demotions
// that lead to new ones.
#include "Wendril.Core/Runtime/Compiler/FastLoopRun.h"

#include <algorithm>

#include "Wendril.Core/Runtime/Compiler/FastBlocks.h"
#include "Wendril.Core/Runtime/Interpreter/Extensions.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/RecordPlan.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"

namespace Wendril::Core {
namespace FastLoops {

std::atomic<std::int64_t> entries{0}, bails{0}, demotions{0};

namespace {

// The receiver's field at `place` where the record holds it under its plan's key, as the body's
// field reads find it first; null sends the loop to its general statements, whose reads find it
// by name or report it.
const Value* FieldOf(const Value& self, std::int32_t place) {
  const auto& record = *static_cast<const Record*>(self.Object());
  const RecordPlan& plan = record.Type().CurrentPlan();
  const auto at = static_cast<std::size_t>(place);
  return at < plan.Count() ? record.PeekAt(at, plan.KeyAt(at)) : nullptr;
}

}  // namespace

bool Frame::StillAbsent() const {
  if (AbsentLevels < 0) return false;
  std::int32_t i = 0;
  for (const Scope* at = E->In; at; at = at->Parent(), ++i) {
    if (i >= AbsentLevels || AbsentAt[i] != at || AbsentCount[i] != at->OwnCount()) return false;
  }
  return i == AbsentLevels;
}

void Frame::RememberAbsent() {
  std::int32_t i = 0;
  for (const Scope* at = E->In; at; at = at->Parent(), ++i) {
    if (i >= kChain) {
      AbsentLevels = -1;
      return;
    }
    AbsentAt[i] = at;
    AbsentCount[i] = at->OwnCount();
  }
  AbsentLevels = i;
}

namespace {

// A variable's value into its local of the plan's kind; false (after widening the variable)
// when it doesn't fit.
inline bool Taken(Frame& f, const Move& m, const Value& value) {
  Local& local = f.Locals[m.Var];
  switch (m.Kind) {
    case kWhole:
      if (value.IsNumber() && IsWhole(value.AsNumber(), local.W)) return true;
      f.Loop->Demote(
          m.Var, value.IsNumber() ? kNumber
                 : !f.Of->Vars[static_cast<size_t>(m.Var)].LoopVar && PlanBuilder::IsDuration(value)
                     ? kDuration
                     : kObject);
      return false;
    case kDuration:
      if (TakeDuration(value, local)) return true;
      f.Loop->Demote(m.Var, kObject);
      return false;
    case kNumber:
      if (value.IsNumber()) {
        local.N = value.AsNumber();
        return true;
      }
      f.Loop->Demote(m.Var, kObject);
      return false;
    case kList:
      if (value.Kind() != ValueKind::List) {
        f.Loop->Demote(m.Var, kObject);
        return false;
      }
      local.O = value;
      return true;
    default:
      local.O = value;
      return true;
  }
}

}  // namespace

bool Frame::TakeUp(const Moves& takes, bool resume) {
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
  bool absent = false;
  bool asked = false;
  bool undeclared = false;
  for (const Move& m : takes) {
    if (m.Plain) {
      // A region slot of a variable set before the loop.
      Value* cell = &E->Slots[m.Slot];
      Cells[m.Var] = cell;
      if (cell->IsUnset() || !Taken(*this, m, *cell)) return false;
      continue;
    }
    const Var& v = Of->Vars[static_cast<size_t>(m.Var)];
    Value* cell = nullptr;
    Value read;
    if (v.TurnScope) {
      cell = TurnCell;
    } else if (v.Field >= 0) {
      // Read in place, which needs a run of one thread; stored only by boxed statements.
      if (threaded) return false;
      const Value* field = FieldOf(E->Slots[Of->ThisSlot], v.Field);
      if (!field) return false;
      read = *field;
    } else if (v.Slot >= 0) {
      cell = &E->Slots[v.Slot];
      for (std::int32_t shadow : v.Shadows) {
        if (!E->Slots[shadow].IsUnset()) return false;
      }
    } else {
      // Scope variables are reached in place, which needs a run of one thread.
      if (threaded) return false;
      if (v.Assigned || v.StoredThrough) {
        cell = E->In->PlainSlotHinted(v.Name, v.Found.Place);
        if (!cell) return false;
      } else if (!E->In->TryGetHinted(v.Name, v.Found.Place, read)) {
        return false;
      }
    }
    Cells[m.Var] = cell;
    if (v.LoopVar || v.Inner) {
      if (v.Undeclared) {
        undeclared = true;
        if (!asked) {
          absent = !threaded && StillAbsent();
          asked = true;
        }
        if (!absent && E->In->TryGet(v.Name, read)) return false;
      }
      // Not given a value yet in this block: its first mention gives it one.
      if (!resume || !cell || cell->IsUnset()) continue;
    }
    const Value& value = cell ? *cell : read;
    if (value.IsUnset() || !Taken(*this, m, value)) return false;
  }
  if (undeclared && !absent && !threaded) RememberAbsent();
  Live = true;
  entries.fetch_add(1, std::memory_order_relaxed);
  return true;
}

void Frame::WriteBack(const Stmt* at) {
  if (!Live) return;
  Live = false;
  PutBack(P->Backs, at);
}

void Frame::PutBack(const Moves& backs, const Stmt* at) {
  for (const Move& m : backs) PutBack(m);
  if (!at) return;
  for (std::int32_t slot : at->Ungiven) E->Slots[slot] = Value::Unset();
}

void Frame::WriteBackExcept(const Moves& moved) {
  if (!Live) return;
  Live = false;
  for (const Move& m : P->Backs) {
    if (std::none_of(moved.begin(), moved.end(),
                     [&](const Move& out) { return out.Var == m.Var; })) {
      PutBack(m);
    } else if (m.Kind >= kObject) {
      // The variable holds what the general way left; the local's copy goes.
      Locals[m.Var].O = Value();
    }
  }
}

void MetRecord(Frame& f, const ExprPlan& node) {
  f.Loop->Rebox(node);
  Fail();
}

void NotWhole(const FastLoop* loop, const ExprPlan* site) {
  if (site) loop->Renumber(*site);
  Fail();
}

void Frame::Attempt() {
  if (Bails >= kMaxBails) return;
  P = Loop->Current();
  if (!P) return;
  // A plan that boxed the calls typed before may leave the loop to the general way.
  if (Loop->Yielded()) {
    Bails = kMaxBails;
    return;
  }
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

const FastLoops::Plan* FastLoop::Built() const {
  std::lock_guard<std::mutex> guard(lock_);
  if (const FastLoops::Plan* plan = plan_.load(std::memory_order_acquire)) return plan;
  if (failed_) return nullptr;
  auto plan = std::make_unique<FastLoops::Plan>();
  std::int32_t builder_boxed = 0;
  try {
    FastLoops::PlanBuilder builder(*shape_, *plan, blocks_.From());
    builder.Reboxing(reboxed_);
    builder.Numbering(numbered_, *this);
    builder.Start(least_);
    plan->Root = builder.Loop(*shape_->Root, true);
    builder.Lay();
    builder_boxed = builder.BoxedCalls();
  } catch (const FastLoops::NotFast&) {
    failed_ = true;
    return nullptr;
  }
  ++builds_;
  // Each statement boxed for a call takes a typed statement and adds a boxed call: a loop left
  // with no typed statement, or in a tree with fewer than its boxed calls are worth, runs the
  // general way (in a tree, as the tree's statements).
  if (const std::int32_t boxed = builder_boxed; boxed > 0) {
    const std::int32_t typed = shape_->Typed - boxed;
    const std::int32_t calls = shape_->BoxedCalls + boxed;
    if (typed <= 0 || (shape_->InTree && typed < FastLoops::kTypedPerCall * calls)) {
      yielded_.store(true, std::memory_order_relaxed);
    }
  }
  const FastLoops::Plan* out = plan.get();
  plans_.push_back(std::move(plan));
  plan_.store(out, std::memory_order_release);
  return out;
}

void FastLoop::Rebox(const ExprPlan& node) const {
  std::lock_guard<std::mutex> guard(lock_);
  if (std::find(reboxed_.begin(), reboxed_.end(), &node) != reboxed_.end()) return;
  reboxed_.push_back(&node);
  FastLoops::demotions.fetch_add(1, std::memory_order_relaxed);
  plan_.store(nullptr, std::memory_order_release);
}

void FastLoop::Renumber(const ExprPlan& node) const {
  std::lock_guard<std::mutex> guard(lock_);
  if (std::find(numbered_.begin(), numbered_.end(), &node) != numbered_.end()) return;
  numbered_.push_back(&node);
  FastLoops::demotions.fetch_add(1, std::memory_order_relaxed);
  plan_.store(nullptr, std::memory_order_release);
}

void FastLoop::Demote(std::int32_t var, std::uint8_t kind) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto& least = least_[static_cast<size_t>(var)];
  const std::uint8_t wider = FastLoops::Widen(least, kind);
  if (wider == least) return;
  least = wider;
  FastLoops::demotions.fetch_add(1, std::memory_order_relaxed);
  plan_.store(nullptr, std::memory_order_release);
}

}  // namespace Wendril::Core
