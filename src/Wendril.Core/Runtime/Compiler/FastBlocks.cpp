// The body compiler's entry: the cache kept on each list, the block kinds,
// frames of slots, snapshots, and the error placement every compiled form
// shares with the interpreter.
#include "Wendril.Core/Runtime/Compiler/FastBlocks.h"

#include <stdexcept>

#include "Wendril.Core/Runtime/Compiler/FastLoop.h"
#include "Wendril.Core/Runtime/Compiler/TreeTier.h"
#include "Wendril.Core/Runtime/Interpreter/RunState.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Values/ControlSignal.h"
#include "Wendril.Core/Runtime/Values/ErrorReport.h"

namespace Wendril::Core {
namespace {

class ScopeBlock final : public CompiledBlock {
 public:
  explicit ScopeBlock(std::vector<const Statement*> statements)
      : statements_(std::move(statements)) {}
  Completion Run(Scope& scope) const override {
    Env env{&scope, nullptr};
    return RunStatements(statements_, env);
  }
  Completion RunCall(Scope&, std::span<const Value>, Value&) const override {
    throw std::logic_error("a scope block has no parameters");
  }

 private:
  std::vector<const Statement*> statements_;
};

class RegionBlock final : public CompiledBlock {
 public:
  RegionBlock(std::vector<const Statement*> statements, std::int32_t slots)
      : statements_(std::move(statements)), slots_(slots) {}
  Completion Run(Scope& scope) const override {
    // A region without variables of its own needs no frame.
    if (slots_ == 0) {
      Env env{&scope, nullptr};
      return RunStatements(statements_, env);
    }
    SlotFrame frame(slots_);
    Env env{&scope, frame.Cells()};
    return RunStatements(statements_, env);
  }
  // The parameters are the first slots.
  Completion RunCall(Scope& defining, std::span<const Value> arguments,
                     Value& result) const override {
    SlotFrame frame(slots_, arguments);
    Value* cells = frame.Cells();
    Env env{&defining, cells, &result};
    receiver_.Enter(env);
    return RunStatements(statements_, env);
  }
  void SetReceiver(const ReceiverSlot& receiver) { receiver_ = receiver; }
  Completion RunKept(Scope& defining, Value* slots, std::int32_t available, std::int32_t parameters,
                     Value& result) const override {
    if (slots_ > available) {
      return RunCall(defining, std::span<const Value>(slots, static_cast<std::size_t>(parameters)),
                     result);
    }
    for (std::int32_t i = parameters; i < slots_; ++i) slots[i] = Value::Unset();
    Env env{&defining, slots, &result};
    return RunStatements(statements_, env);
  }

 private:
  std::vector<const Statement*> statements_;
  std::int32_t slots_;
  ReceiverSlot receiver_;
};

static_assert(CompiledExpression::kOuters == TreeCompile::kOuterReads);

// A lambda written as one expression: the parameters take the first slots
// and the expression's value is the call's result. A tree expression in the
// full mode, a region expression otherwise.
class ExpressionBlock final : public CompiledExpression {
 public:
  ExpressionBlock(const Expr* body, const TreeExpr* tree, std::int32_t slots,
                  const TreeMethod* method, const NumberBody* numbers)
      : CompiledExpression(slots), body_(body), tree_(tree), method_(method), numbers_(numbers) {}
  // The body as a tree method, which a tree's call enters as it enters a body's (null outside
  // the full mode).
  const TreeMethod* Method() const { return method_; }
  Completion Run(Scope&) const override {
    throw std::logic_error("an expression body runs only as a call");
  }
  Completion RunCall(Scope& defining, std::span<const Value> arguments,
                     Value& result) const override {
    SlotFrame frame(Slots(), arguments);
    Env env{&defining, frame.Cells()};
    receiver_.Enter(env);
    // The value's own error, or a callee's, goes to the caller as an error completion.
    return tree_ ? tree_->Finish(env, result) : body_->Finish(env, result);
  }
  void SetReceiver(const ReceiverSlot& receiver) { receiver_ = receiver; }
  void Into(Scope& defining, Value* slots, Value& result) const override {
    Env env{&defining, slots};
    Evaluate(env, result);
  }
  bool Test(Scope& defining, Value* slots) const override {
    Env env{&defining, slots};
    return Truth(env);
  }
  void IntoHeld(const UserFunction& user, Value* slots, Value& result) const override {
    Env env{nullptr, slots};
    Enter(env, user);
    Evaluate(env, result);
  }
  bool TestHeld(const UserFunction& user, Value* slots) const override {
    Env env{nullptr, slots};
    Enter(env, user);
    return Truth(env);
  }
  bool OnNumbers(const UserFunction& user, double* outers) const override {
    return numbers_ && TreeCompile::OuterNumbers(*numbers_, user, outers);
  }
  bool Number(Interpreter& owner, double* arguments, const double* outers,
              Value& out) const override {
    return TreeCompile::RunAlone(*numbers_, arguments, outers, owner, out);
  }

 private:
  // A tree reads a closure's captured values where it holds them, as a tree's call enters it;
  // a region's expression runs over its scope.
  void Enter(Env& env, const UserFunction& user) const {
    if (tree_) {
      env.In.Enter(user);
    } else {
      env.In = user.Defining();
    }
  }
  void Evaluate(Env& env, Value& result) const {
    receiver_.Enter(env);
    if (tree_) {
      tree_->Into(env, result);
    } else {
      result = body_->Eval(env);
    }
  }
  bool Truth(Env& env) const {
    if (tree_) return tree_->Test(env);
    const Value value = body_->Eval(env);
    return value.IsBool() ? value.AsBool() : Values::Truthy(value);
  }

  const Expr* body_;
  const TreeExpr* tree_;
  const TreeMethod* method_;
  // The body on doubles for a callback: one expression that calls nothing.
  const NumberBody* numbers_;
  ReceiverSlot receiver_;
};

// An expression body as its tree method's one statement: the value is the call's result.
class ExpressionReturn final : public TreeStatement {
 public:
  explicit ExpressionReturn(const TreeExpr* value) : value_(value) {}
  Completion Exec(Env& env, ElementResult&) const override {
    if (value_->Finish(env, env.Result ? *env.Result : RunState::Current().Returned) ==
        Completion::Error) [[unlikely]] {
      return Completion::Error;
    }
    return Completion::Return;
  }

 private:
  const TreeExpr* value_;
};

// An element the interpreter dealt with before the body ran: passed over,
// closing any if chain, as the interpreter's own run of the list does.
class SkippedStatement final : public Statement {
 public:
  ElementResult Run(Env&, ElementResult) const override { return {}; }
};

std::unique_ptr<BodyCompiler> MakeCompiler(Interpreter& interpreter, Module& module) {
  return std::make_unique<FastBlocks>(interpreter, module);
}

// The entries of a list's slot.
enum Entry { kRegion = 0, kScope = 1, kFunction = 2, kScript = 3 };

// Operators in an expression, counted up to `cap`.
std::int32_t Operators(const ExprPlan* node, std::int32_t cap) {
  if (!node || cap <= 0) return 0;
  std::int32_t count = node->Op == ExprOp::Binary ? 1 : 0;
  if (node->Op == ExprOp::Chain) count += static_cast<std::int32_t>(node->Links.size());
  for (const ExprPlan* child : {node->A, node->B, node->C}) {
    count += Operators(child, cap - count);
  }
  return count;
}

// Whether a callback body pays for running on doubles: one that reads outer variables, or
// holds more than the tree fuses into one node (`$v op c`, `$v op c == d`).
bool PaysOnNumbers(const NumberBody& numbers, const ExprPlan& body) {
  return TreeCompile::ReadsOuter(numbers) || Operators(&body, 3) > 2;
}

}  // namespace

FastBlocks::FastBlocks(Interpreter& interpreter, Module& module)
    : interpreter_(interpreter), module_(module), context_{&module} {}

FastBlocks::~FastBlocks() = default;

const TreeMethod* FastBlocks::ExpressionMethod(const CompiledBlock* block) {
  const auto* expression = dynamic_cast<const ExpressionBlock*>(block);
  return expression ? expression->Method() : nullptr;
}

const TreeMethod* FastBlocks::MethodTree(const CompiledBlock* block, bool& settled) {
  if (const auto* tiered = dynamic_cast<const TieredBlock*>(block)) {
    const TreeMethod* method = tiered->Method();
    settled = method || tiered->Failed();
    return method;
  }
  settled = true;
  return ExpressionMethod(block);
}

const char* FastBlocks::KindOf(const CompiledBlock* block) {
  if (dynamic_cast<const TieredBlock*>(block)) return "tiered";
  if (dynamic_cast<const RegionBlock*>(block)) return "region";
  if (dynamic_cast<const ScopeBlock*>(block)) return "scope";
  return "none";
}

void FastBlocks::Install() {
  BodyCompilers::Install(&MakeCompiler);
  FastLoop::Install();
}

const CompiledBlock* FastBlocks::Get(const StatementList& body, bool regions) {
  const Compilation mode = interpreter_.Options().Mode;
  if (mode == Compilation::Off || !body.Compiled.Owned()) return nullptr;
  auto& entries = body.Compiled.Entries;
  if (regions && (mode == Compilation::Full || mode == Compilation::Regions)) {
    const void* found = entries[kRegion].load(std::memory_order_acquire);
    if (!found) {
      std::lock_guard<std::recursive_mutex> guard(lock_);
      found = entries[kRegion].load(std::memory_order_acquire);
      if (!found) {
        found = CompileRegion(body, nullptr);
        entries[kRegion].store(found, std::memory_order_release);
      }
    }
    if (found != BodyCompilers::NotCompiled()) return static_cast<const CompiledBlock*>(found);
  }
  const void* found = entries[kScope].load(std::memory_order_acquire);
  if (!found) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    found = entries[kScope].load(std::memory_order_acquire);
    if (!found) {
      const CompiledBlock* block = CompileBlock(body);
      found = block ? block : BodyCompilers::NotCompiled();
      entries[kScope].store(found, std::memory_order_release);
    }
  }
  return found == BodyCompilers::NotCompiled() ? nullptr : static_cast<const CompiledBlock*>(found);
}

namespace {

// The block compiled once for an entry, published for every thread: the
// first caller compiles under the lock, later ones read what it stored.
template <typename Compile>
const CompiledBlock* Published(std::atomic<const void*>& entry, std::recursive_mutex& lock,
                               Compile compile) {
  const void* found = entry.load(std::memory_order_acquire);
  if (!found) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    found = entry.load(std::memory_order_acquire);
    if (!found) {
      found = compile();
      entry.store(found, std::memory_order_release);
    }
  }
  return found == BodyCompilers::NotCompiled() ? nullptr : static_cast<const CompiledBlock*>(found);
}

}  // namespace

const CompiledBlock* FastBlocks::GetFunction(const FunctionShape& shape) {
  const Compilation mode = interpreter_.Options().Mode;
  if (mode != Compilation::Full && mode != Compilation::Regions) return nullptr;
  if (!shape.Body || shape.Expression || !shape.Body->Compiled.Owned()) return nullptr;
  auto& entry = shape.Compiled.Entries[kFunction];
  return Published(entry, lock_, [&] { return CompileRegion(*shape.Body, &shape); });
}

const CompiledBlock* FastBlocks::GetExpression(const FunctionShape& shape) {
  const Compilation mode = interpreter_.Options().Mode;
  if (mode != Compilation::Full && mode != Compilation::Regions) return nullptr;
  // A declared fn written with => keeps its element's children as its body too; only the
  // expression runs.
  if (!shape.Expression || shape.Expression->Op == ExprOp::ComponentBlock) return nullptr;
  auto& entry = shape.Compiled.Entries[kFunction];
  return Published(entry, lock_, [&] { return CompileExpression(shape); });
}

const CompiledBlock* FastBlocks::GetMethod(const FunctionShape& shape,
                                           std::span<const std::uint32_t> fields,
                                           std::uint32_t method) {
  // A few layouts per method: derived types and types declared again each get theirs.
  constexpr std::size_t kLayouts = 4;
  const Compilation mode = interpreter_.Options().Mode;
  // A typed method's calls come here only with values its types take as they are (the caller's
  // test, ScriptTypes::Takes).
  if ((mode != Compilation::Full && mode != Compilation::Regions) ||
      (!shape.Plain && !shape.Binds)) {
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> guard(lock_);
  std::size_t layouts = 0;
  for (const MethodBlock& made : methods_) {
    if (made.Shape != &shape) continue;
    if (made.Fields->Method == method &&
        std::equal(made.Fields->Fields.begin(), made.Fields->Fields.end(), fields.begin(),
                   fields.end())) {
      return made.Block;
    }
    ++layouts;
  }
  if (layouts >= kLayouts) return nullptr;
  auto receiver = std::make_unique<MethodFields>();
  receiver->Fields.assign(fields.begin(), fields.end());
  receiver->Method = method;
  const CompiledBlock* block = nullptr;
  if (shape.Expression && shape.Expression->Op != ExprOp::ComponentBlock &&
      shape.Expression->Op != ExprOp::Lambda) {
    block = CompileExpression(shape, receiver.get());
  } else if (shape.Body && !shape.Expression && shape.Body->Compiled.Owned()) {
    block = CompileRegion(*shape.Body, &shape, receiver.get());
  }
  if (block == BodyCompilers::NotCompiled()) block = nullptr;
  methods_.push_back({&shape, std::move(receiver), block});
  return block;
}

const CompiledBlock* FastBlocks::CompileExpression(const FunctionShape& shape,
                                                   const MethodFields* receiver) {
  // The body's root is evaluated by the call: a limit reached at its step is
  // located by what encloses the call, as for the interpreter's root node.
  const std::int32_t place = place_;
  place_ = -1;
  struct Restore {
    std::int32_t& at;
    std::int32_t was;
    ~Restore() { at = was; }
  } restore{place_, place};
  try {
    Region region;
    region.Receiver = receiver;
    Lex root(region, nullptr);
    for (const ParameterPlan& parameter : shape.Parameters) {
      if (root.Own(parameter.Name) >= 0) return BodyCompilers::NotCompiled();
      region.Count(parameter.Name);
      root.Declare(parameter.Name);
    }
    if (receiver && !DeclareReceiver(root, &shape, nullptr, shape.Expression)) {
      return BodyCompilers::NotCompiled();
    }
    Vet(shape.Expression, root);
    if (!SafeRegion(region)) return BodyCompilers::NotCompiled();
    const Expr* body = nullptr;
    const TreeExpr* tree = nullptr;
    const TreeMethod* method = nullptr;
    const NumberBody* alone = nullptr;
    if (interpreter_.Options().Mode == Compilation::Full) {
      Tree build(*this, root, &shape);
      tree = TreeCompile::Expression(build, *shape.Expression, root);
      body = tree;
      const NumberBody* numbers = nullptr;
      try {
        // A method's fields are no parameters: its body never runs on doubles alone.
        if (receiver) throw std::logic_error("a method body");
        numbers = TreeCompile::ExpressionNumbers(build, *shape.Expression, root);
        alone = numbers && TreeCompile::Alone(*numbers)
                    ? numbers
                    : TreeCompile::CallbackNumbers(build, *shape.Expression, root);
        if (alone && !PaysOnNumbers(*alone, *shape.Expression)) alone = nullptr;
      } catch (...) {
        // The tree alone serves.
      }
      method = Make<TreeMethod>(TreeList{Make<ExpressionReturn>(tree)}, region.NextSlot,
                                static_cast<std::int32_t>(shape.Parameters.size()), numbers);
      const_cast<TreeMethod*>(method)->SetReturned(tree);
    } else {
      body = Compile(*shape.Expression, &root);
    }
    if (region.Refused) return BodyCompilers::NotCompiled();
    auto block = std::make_unique<ExpressionBlock>(body, tree, region.NextSlot, method, alone);
    if (receiver) {
      block->SetReceiver({region.ThisSlot, &interpreter_.Types()});
      if (method)
        const_cast<TreeMethod*>(method)->SetReceiver({region.ThisSlot, &interpreter_.Types()});
    }
    const CompiledBlock* out = block.get();
    blocks_.push_back(std::move(block));
    return out;
  } catch (...) {
    return BodyCompilers::NotCompiled();
  }
}

const CompiledBlock* FastBlocks::GetScript(const StatementList& body) {
  if (interpreter_.Options().Mode == Compilation::Off || !body.Compiled.Owned()) return nullptr;
  auto& entry = body.Compiled.Entries[kScript];
  return Published(entry, lock_, [&] { return CompileScript(body); });
}

const CompiledBlock* FastBlocks::CompileScript(const StatementList& body) {
  try {
    if (interpreter_.Options().Mode == Compilation::Scopes) {
      // Scope blocks only: the same statements over the top scope.
      Region region;
      Lex root(region, nullptr);
      if (!DeclareTop(body, root)) return BodyCompilers::NotCompiled();
      std::vector<const Statement*> statements;
      statements.reserve(body.size());
      for (const ElementPlan* element : body) {
        statements.push_back(region.Skipped.count(element) ? Make<SkippedStatement>()
                                                           : CompileStatement(*element, nullptr));
      }
      auto block = std::make_unique<ScopeBlock>(std::move(statements));
      const CompiledBlock* out = block.get();
      blocks_.push_back(std::move(block));
      return out;
    }
    Region region;
    Lex root(region, nullptr);
    if (!DeclareTop(body, root)) return BodyCompilers::NotCompiled();
    std::vector<const Statement*> statements = CompileList(body, &root);
    if (region.Refused) return BodyCompilers::NotCompiled();
    auto block = std::make_unique<RegionBlock>(std::move(statements), region.NextSlot);
    const CompiledBlock* out = block.get();
    blocks_.push_back(std::move(block));
    if (interpreter_.Options().Mode == Compilation::Full) {
      auto tiered =
          std::make_unique<TieredBlock>(*this, *out, body, nullptr, HasLoop(body), /*top=*/true);
      out = tiered.get();
      blocks_.push_back(std::move(tiered));
    }
    return out;
  } catch (...) {
    return BodyCompilers::NotCompiled();
  }
}

bool FastBlocks::Plain(const StatementList& body) {
  static const std::u16string_view kDeclarations[] = {u"fn",    u"job",   u"enum",   u"type",
                                                      u"error", u"event", u"extend", u"import"};
  for (const ElementPlan* element : body) {
    if (element->IsFunction || element->IsTypeDeclaration) return false;
    if (element->Definition && element->Definition->DeclaresType) return false;
    for (std::u16string_view name : kDeclarations) {
      if (element->Name == name) return false;
    }
  }
  return true;
}

const CompiledBlock* FastBlocks::CompileBlock(const StatementList& body) {
  if (!Plain(body)) return nullptr;
  try {
    auto block = std::make_unique<ScopeBlock>(CompileList(body, nullptr));
    const CompiledBlock* out = block.get();
    blocks_.push_back(std::move(block));
    return out;
  } catch (...) {
    return nullptr;
  }
}

const CompiledBlock* FastBlocks::CompileRegion(const StatementList& body,
                                               const FunctionShape* function,
                                               const MethodFields* receiver) {
  // A body that begins by importing scripts runs its imports first.
  if (module_.ImportsScripts && (body.empty() || body.front()->Name == u"import")) {
    return BodyCompilers::NotCompiled();
  }
  if (!Plain(body)) return BodyCompilers::NotCompiled();
  try {
    Region region;
    region.Receiver = receiver;
    Lex root(region, nullptr);
    if (!Declare(body, root, function)) return BodyCompilers::NotCompiled();
    std::vector<const Statement*> statements = CompileList(body, &root);
    if (region.Refused) return BodyCompilers::NotCompiled();
    auto block = std::make_unique<RegionBlock>(std::move(statements), region.NextSlot);
    if (receiver) block->SetReceiver({region.ThisSlot, &interpreter_.Types()});
    const CompiledBlock* out = block.get();
    blocks_.push_back(std::move(block));
    // In the full mode the region chain waits for its body to prove hot.
    if (interpreter_.Options().Mode == Compilation::Full) {
      auto tiered = std::make_unique<TieredBlock>(*this, *out, body, function, HasLoop(body),
                                                  /*top=*/false, receiver);
      out = tiered.get();
      blocks_.push_back(std::move(tiered));
    }
    return out;
  } catch (...) {
    return BodyCompilers::NotCompiled();
  }
}

std::vector<const Statement*> FastBlocks::CompileList(const StatementList& body, Lex* level) {
  std::vector<const Statement*> out;
  out.reserve(body.size());
  if (level && level->Scoped()) {
    for (const ElementPlan* element : body) out.push_back(TopStatement(*element, *level));
    return out;
  }
  for (const ElementPlan* element : body) out.push_back(CompileStatement(*element, level));
  return out;
}

const Statement* FastBlocks::TopStatement(const ElementPlan& element, Lex& root) {
  Region& region = root.Owner();
  if (region.Skipped.count(&element)) return Make<SkippedStatement>();
  // An element that can't be planned, or would spoil the region, runs as a
  // scope block's statement over the top scope, which holds every name of
  // this level.
  if (region.Interpreted.count(&element)) return CompileStatement(element, nullptr);
  const bool refused = region.Refused;
  region.Refused = false;
  const Statement* statement = CompileStatement(element, &root);
  if (region.Refused) statement = CompileStatement(element, nullptr);
  region.Refused = refused;
  return statement;
}

ScopeRef FastBlocks::Materialize(const Env& env, const SlotNames& names) {
  ScopeRef scope;
  // A method run without its receiver scope: the snapshot sits on one made now, whose
  // variables are the record's fields bound as the general call binds them.
  ScopeRef fields;
  if (env.This) fields = env.Types->FieldScope(*env.In, *static_cast<Record*>(env.This->Object()));
  Scope* base = fields ? fields.Get() : env.In.Get();
  for (const auto& [name, slot] : names) {
    const Value& value = env.Slots[slot];
    if (value.IsUnset()) continue;
    if (!scope) scope = Scope::Child(base);
    // A fresh scope no one else reaches: an inner level's slot of a name takes its place.
    if (Value* own = scope->OwnSlot(name)) {
      *own = value;
    } else {
      scope->DeclareFresh(name, value);
    }
  }
  if (!scope) return fields ? fields : ScopeRef(env.In);
  return scope;
}

namespace Placement {

void AtNode(const ExprPlan& node, Module* from) {
  try {
    throw;
  } catch (WendrilException& error) {
    if (!error.HasLocation() && from) Interpreter::Located(error, *from, node.Offset);
    throw;
  } catch (const ControlSignal&) {
    throw;
  } catch (const WorkCancelled&) {
    throw;
  } catch (const RecursionTooDeep&) {
    throw;
  } catch (const std::exception&) {
    WendrilException error = ErrorReport::ToWendril(std::current_exception());
    if (error.Type() == u"Internal") throw;
    if (from) Interpreter::Located(error, *from, node.Offset);
    throw error;
  }
}

void Raise(WendrilException& error, Module& module, std::int32_t offset) {
  Element(error, module, offset);
  RunState::Raise(error);
}

ElementResult Raised() { return {0, 0, Completion::Error}; }

void AtElement(Interpreter& interpreter, Module& module, std::int32_t offset) {
  try {
    throw;
  } catch (WendrilException& error) {
    Interpreter::Located(error, module, offset);
    throw;
  } catch (const ControlSignal&) {
    throw;
  } catch (const WorkCancelled&) {
    if (interpreter.Options().Cancellation.IsCancelled()) {
      WendrilException error(u"The script was stopped.", u"Cancelled");
      Interpreter::Located(error, module, offset);
      throw error;
    }
    throw;
  } catch (const RecursionTooDeep&) {
    throw;
  } catch (const std::exception&) {
    WendrilException error = ErrorReport::ToWendril(std::current_exception());
    if (error.Type() == u"Internal") throw;
    Interpreter::Located(error, module, offset);
    throw error;
  }
}

}  // namespace Placement

}  // namespace Wendril::Core
