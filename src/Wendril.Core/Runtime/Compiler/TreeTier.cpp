// The tiered block, the tree method's frame, and the build of a tree.
#include "Wendril.Core/Runtime/Compiler/TreeTier.h"

#include <algorithm>

#include "Wendril.Core/Runtime/Compiler/FastBlocks.h"
#include "Wendril.Core/Runtime/Interpreter/RunState.h"

namespace Wendril::Core {

Completion TreeMethod::Run(Scope& scope) const {
  if (slots_ == 0) {
    Env env{&scope, nullptr};
    return TreeCompile::Leaving(RunTree(statements_, env));
  }
  SlotFrame frame(slots_);
  Env env{&scope, frame.Cells()};
  return TreeCompile::Leaving(RunTree(statements_, env));
}

Completion TreeMethod::Call(Scope& defining, std::span<const Value> arguments, Value& result,
                            const UserFunction* self) const {
  SlotFrame frame(slots_, arguments);
  Value* cells = frame.Cells();
  Env env{&defining, cells, &result, self};
  receiver_.Enter(env);
  // A call's callers take an error completion (the waiting error) from any compiled block, so
  // the error goes on without a throw to the caller that can take it: a region's statement
  // hands it to its try.
  return RunTree(statements_, env);
}

Completion TreeMethod::Kept(Scope& defining, Value* slots, std::int32_t available,
                            std::int32_t parameters, Value& result) const {
  if (slots_ > available) {
    return Call(defining, std::span<const Value>(slots, static_cast<std::size_t>(parameters)),
                result);
  }
  for (std::int32_t i = parameters; i < slots_; ++i) slots[i] = Value::Unset();
  Env env{&defining, slots, &result};
  return RunTree(statements_, env);
}

TieredBlock::TieredBlock(FastBlocks& blocks, const CompiledBlock& fallback,
                         const StatementList& body, const FunctionShape* function, bool loops,
                         bool top, const MethodFields* receiver)
    : blocks_(blocks),
      fallback_(fallback),
      body_(body),
      function_(function),
      top_(top),
      receiver_(receiver),
      runs_(loops ? kHot - 1 : 0) {}

const TreeMethod* TieredBlock::Tier() const {
  if (const TreeMethod* method = method_.load(std::memory_order_acquire)) return method;
  if (tried_.load(std::memory_order_relaxed)) return nullptr;
  if (runs_.fetch_add(1, std::memory_order_relaxed) + 1 < kHot) return nullptr;
  // One build per body, whichever thread gets here first; a failed one is
  // not tried again.
  if (tried_.exchange(true, std::memory_order_acq_rel)) {
    return method_.load(std::memory_order_acquire);
  }
  const TreeMethod* method = blocks_.BuildTree(body_, function_, top_, receiver_);
  method_.store(method, std::memory_order_release);
  if (!method) failed_.store(true, std::memory_order_release);
  return method;
}

const TreeMethod* TieredBlock::Ripe() const {
  std::int32_t runs = runs_.load(std::memory_order_relaxed);
  while (runs < kHot - 1 && !runs_.compare_exchange_weak(runs, kHot - 1)) {
  }
  if (const TreeMethod* method = Tier()) return method;
  return method_.load(std::memory_order_acquire);
}

Completion TieredBlock::Run(Scope& scope) const {
  if (const TreeMethod* method = Tier()) return method->Run(scope);
  return fallback_.Run(scope);
}

Completion TieredBlock::RunCall(Scope& defining, std::span<const Value> arguments,
                                Value& result) const {
  if (const TreeMethod* method = Tier()) return method->Call(defining, arguments, result);
  return fallback_.RunCall(defining, arguments, result);
}

Completion TieredBlock::RunKept(Scope& defining, Value* slots, std::int32_t available,
                                std::int32_t parameters, Value& result) const {
  if (const TreeMethod* method = Tier()) {
    return method->Kept(defining, slots, available, parameters, result);
  }
  return fallback_.RunKept(defining, slots, available, parameters, result);
}

const TreeMethod* FastBlocks::BuildTree(const StatementList& body, const FunctionShape* function,
                                        bool top, const MethodFields* receiver) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  try {
    Region region;
    region.Receiver = receiver;
    Lex root(region, nullptr);
    if (!(top ? DeclareTop(body, root) : Declare(body, root, function))) return nullptr;
    Tree tree(*this, root, function);
    TreeList statements = TreeCompile::Statements(tree, body, root);
    // A tree of region statements only would just add a layer.
    if (region.Refused || tree.Built == 0) return nullptr;
    const auto parameters = function ? static_cast<std::int32_t>(function->Parameters.size()) : 0;
    const NumberBody* numbers = nullptr;
    // A method's fields are no parameters: its body never runs on doubles alone.
    if (!top && !receiver) {
      try {
        numbers = TreeCompile::Numbers(tree, body, root);
      } catch (...) {
        // The tree alone serves.
      }
    }
    auto* method = const_cast<TreeMethod*>(
        Make<TreeMethod>(std::move(statements), region.NextSlot, parameters, numbers));
    if (receiver) method->SetReceiver({region.ThisSlot, &interpreter_.Types()});
    return method;
  } catch (...) {
    return nullptr;
  }
}

const FunctionShape* FastBlocks::Declared(NameId name) const {
  const ElementPlan* root = module_.RootPlan;
  if (!root) return nullptr;
  for (const ElementPlan* declared : root->Children) {
    if (declared->IsFunction && declared->HasVariableName && declared->VariableName == name) {
      return static_cast<const FunctionShape*>(declared->Prepared.get());
    }
  }
  return nullptr;
}

const NumberBody* FastBlocks::ReachNumbers(const FunctionShape& shape) {
  const InterpreterOptions& options = interpreter_.Options();
  if (options.Mode != Compilation::Full || options.Debugger) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // Each function once; a run on doubles reaches no more than a few.
  constexpr std::size_t kReach = 8;
  std::vector<const FunctionShape*> seen{&shape};
  const NumberBody* first = nullptr;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    const FunctionShape& at = *seen[i];
    // A loop never runs on doubles: its tree is left to be built when the body proves hot.
    const bool doubles = at.Plain || (at.TakesNumbers && interpreter_.TypesPlain(&From()) &&
                                      interpreter_.TypesKnownPlain(&From()));
    if (!doubles || (at.Body && !at.Expression && HasLoop(*at.Body))) return nullptr;
    // A build here may come in the middle of another's.
    const std::int32_t place = place_;
    const TreeMethod* method = nullptr;
    if (at.Expression) {
      method = ExpressionMethod(GetExpression(at));
    } else if (const auto* tiered = dynamic_cast<const TieredBlock*>(GetFunction(at))) {
      method = tiered->Ripe();
    }
    place_ = place;
    const NumberBody* numbers = method ? method->Numbers() : nullptr;
    // Only a run's first function reads outer variables (it calls nothing).
    if (!numbers || (i > 0 && TreeCompile::ReadsOuter(*numbers))) return nullptr;
    if (i == 0) first = numbers;
    for (const ExprPlan* site : TreeCompile::SitesOf(*numbers)) {
      const FunctionShape* callee = Declared(site->Name);
      if (!callee || callee->Parameters.size() != site->Arguments.size()) return nullptr;
      if (std::find(seen.begin(), seen.end(), callee) != seen.end()) continue;
      if (seen.size() == kReach) return nullptr;
      seen.push_back(callee);
    }
  }
  return first;
}

bool FastBlocks::HasLoop(const StatementList& nodes) {
  for (const ElementPlan* element : nodes) {
    if (element->Name == u"for" || element->Name == u"while") return true;
    if (HasLoop(element->Children)) return true;
  }
  return false;
}

namespace TreeCompile {
namespace {
std::atomic<FastLoopPlanner> g_planner{nullptr};
}  // namespace

Completion Raise(const WendrilException& error) { return RunState::Raise(error); }

Completion RaiseAt(WendrilException& error, const Module& from, std::int32_t offset) {
  Interpreter::Located(error, from, offset);
  return RunState::Raise(error);
}

WendrilException Raised() { return RunState::TakeRaised(); }

void RaiseOn() { throw Raised(); }

void InstallLoopPlanner(FastLoopPlanner planner) {
  g_planner.store(planner, std::memory_order_release);
}

FastLoopPlanner LoopPlanner() { return g_planner.load(std::memory_order_acquire); }
}  // namespace TreeCompile

}  // namespace Wendril::Core
