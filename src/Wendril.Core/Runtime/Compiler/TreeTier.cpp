// The tiered block, the tree method's frame, and the build of a tree.
#include "Wendril.Core/Runtime/Compiler/TreeTier.h"

#include "Wendril.Core/Runtime/Compiler/FastBlocks.h"

namespace Wendril::Core {

Completion TreeMethod::Run(Scope& scope) const {
  if (slots_ == 0) {
    Env env{&scope, nullptr};
    return RunTree(statements_, env);
  }
  SlotFrame frame(slots_);
  Env env{&scope, frame.Cells()};
  return RunTree(statements_, env);
}

Completion TreeMethod::Call(Scope& defining, std::span<const Value> arguments, Value& result,
                            const UserFunction* self) const {
  SlotFrame frame(slots_, arguments);
  Value* cells = frame.Cells();
  Env env{&defining, cells, &result, self};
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
                         bool top)
    : blocks_(blocks),
      fallback_(fallback),
      body_(body),
      function_(function),
      top_(top),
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
  const TreeMethod* method = blocks_.BuildTree(body_, function_, top_);
  method_.store(method, std::memory_order_release);
  if (!method) failed_.store(true, std::memory_order_release);
  return method;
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
                                        bool top) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  try {
    Region region;
    Lex root(region, nullptr);
    if (!(top ? DeclareTop(body, root) : Declare(body, root, function))) return nullptr;
    Tree tree(*this, root, function);
    TreeList statements = TreeCompile::Statements(tree, body, root);
    // A tree of region statements only would just add a layer.
    if (region.Refused || tree.Built == 0) return nullptr;
    const auto parameters = function ? static_cast<std::int32_t>(function->Parameters.size()) : 0;
    const NumberBody* numbers = nullptr;
    if (!top) {
      try {
        numbers = TreeCompile::Numbers(tree, body, root);
      } catch (...) {
        // The tree alone serves.
      }
    }
    return Make<TreeMethod>(std::move(statements), region.NextSlot, parameters, numbers);
  } catch (...) {
    return nullptr;
  }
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

void InstallLoopPlanner(FastLoopPlanner planner) {
  g_planner.store(planner, std::memory_order_release);
}

FastLoopPlanner LoopPlanner() { return g_planner.load(std::memory_order_acquire); }
}  // namespace TreeCompile

}  // namespace Wendril::Core
