// The body compiler of one module: turns statement lists and function bodies
// into chains of compiled statements once, keeps what it made on the lists
// themselves, and leaves to the interpreter whatever it does not handle. A
// region keeps the body's own variables in numbered slots of a per-run
// frame; a scope block runs compiled statements over the named scopes.
// Made by the interpreter on first need (Interpreter::CompilerFor) through
// the factory `Install` registers.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "Wendril.Core/Runtime/Compiler/Compiled.h"
#include "Wendril.Core/Runtime/Compiler/RegionPlan.h"
#include "Wendril.Core/Runtime/Interpreter/BodyCompiler.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {

class TreeMethod;
class NumberBody;
class NamedCall;

class FastBlocks final : public BodyCompiler {
 public:
  FastBlocks(Interpreter& interpreter, Module& module);
  ~FastBlocks() override;

  // Makes every new interpreter's modules compile their bodies.
  static void Install();

  const CompiledBlock* Get(const StatementList& body, bool regions) override;
  const CompiledBlock* GetFunction(const FunctionShape& shape) override;
  const CompiledBlock* GetExpression(const FunctionShape& shape) override;
  const CompiledBlock* GetScript(const StatementList& body) override;
  const CompiledBlock* GetMethod(const FunctionShape& shape, std::span<const std::uint32_t> fields,
                                 std::uint32_t method) override;

  // How many compiled forms this compiler holds: bounded by the module's
  // size, however long it runs.
  std::size_t Size() const { return nodes_.size() + blocks_.size(); }
  // The tree method of a compiled expression body, or null (another block, or not the full
  // mode).
  static const TreeMethod* ExpressionMethod(const CompiledBlock* block);
  // The tree a call entering a method's compiled body (GetMethod's) runs, or null while its body
  // runs on its region chain; `settled` when the answer stays as it is from now on.
  static const TreeMethod* MethodTree(const CompiledBlock* block, bool& settled);
  // "region", "scope" or "none" (for a null block): what a block is.
  static const char* KindOf(const CompiledBlock* block);

  Interpreter& Owner() const { return interpreter_; }
  Module& From() const { return module_; }
  const EvalContext& Context() const { return context_; }
  // A member read past the item a map holds under the name: the environment's
  // map by its case-blind names, null for another map, the interpreter's read
  // (with its errors placed at the node, a record's private members guarded
  // for the scope) for anything else.
  Value MemberPast(const ExprPlan& node, const Value& target, Scope& scope) const;

  // The place a compiled update of `variable` reads it from and stores into: its innermost
  // set slot among `candidates`, else its plain scope variable while no thread was spawned;
  // null when neither holds it plainly. For Interpreter::CombineBack and BinaryBack.
  Value* BackCell(Env& env, const std::vector<std::int32_t>& candidates,
                  const ExprPlan& variable) const;
  // The map entry or list item a method call's result goes back into (ExprPlan::
  // AssignsBackEntry), as Interpreter::EntryOf finds it, its holder and key read where the
  // body keeps them: their slots among the candidates `Holder` and `Key`, else the scopes.
  struct EntrySlots {
    std::vector<std::int32_t> Holder;
    std::vector<std::int32_t> Key;
    void Plan(const ExprPlan& call, Lex* level);
  };
  const Value* EntryBack(Env& env, const EntrySlots& slots, const ExprPlan& call,
                         const Value* added = nullptr) const;

  // A field of a method's receiver in a body compiled for its type's fields (GetMethod): read
  // at its place in the record the `self` slot holds, else by name; stored as the record's own
  // store, converted and checked there, in place when nothing else watches the record. Errors
  // are placed at `node`.
  Value ReadField(const Env& env, std::int32_t self, std::int32_t place,
                  const ExprPlan& node) const;
  void StoreField(const Env& env, std::int32_t self, std::int32_t place, const ExprPlan& node,
                  Value&& value) const;

  // Whether a list may be compiled at all: it declares nothing that the
  // interpreter hoists.
  static bool Plain(const StatementList& body);
  // The region plan of a body (with the function's parameters in the first
  // slots when one is given); false when the body cannot be a region.
  bool Declare(const StatementList& body, Lex& root, const FunctionShape* function);
  // The plan of a script's top level: its own names stay in the top scope,
  // what can't be planned is left to the interpreter element by element.
  bool DeclareTop(const StatementList& body, Lex& root);

  // Statements (StatementCompiler.cpp). `level` is null in a scope block.
  const Statement* CompileStatement(const ElementPlan& element, Lex* level);
  const Statement* Interpreted(const ElementPlan& element, Lex* level);
  const Statement* Refuse(const ElementPlan& element, Lex* level);
  std::vector<const Statement*> CompileList(const StatementList& body, Lex* level);
  // One element of a script's top level (`root` is that level): passed
  // over, interpreted, or compiled, never spoiling the region.
  const Statement* TopStatement(const ElementPlan& element, Lex& root);

  // Expressions (ExpressionCompiler.cpp); never fail.
  const Expr* Compile(const ExprPlan& node, Lex* level);
  const Expr* Attribute(const AttributePlan* attribute, Lex* level);
  const Expr* Constant(Value value);
  // Name(field: ..., ...): a declared type called by its bare name (TypeCalls.cpp). Whether a
  // call is one, and the node both tiers make of it over the arguments each compiled its own
  // way; the node is a tree expression, so a tree holds it as it is.
  static bool TypeCallFits(const FastBlocks& blocks, const ExprPlan& node);
  const Expr* TypeCall(const ExprPlan& node, std::vector<const Expr*> arguments, Lex* level);
  // Where a limit error at the step of the node being compiled is located:
  // the offset of the node whose evaluation encloses it, or -1 for a root.
  std::int32_t Place() const { return place_; }
  void SetPlace(std::int32_t place) { place_ = place; }
  // Gives a node compiled for a plan node the interpreter's step for it, at
  // `place`, taking in the steps of its first operand.
  void Counted(const Expr* node, std::int32_t place);
  // The node counts nothing: another node counts its steps.
  static void Uncounted(const Expr* node);
  // A statement's own step, with the steps its first expression counts when
  // nothing comes between: those are located at the statement's element.
  StepCount Leading(std::int32_t element, const Expr* lead);

  // Assignments (AssignmentCompiler.cpp): the statements of an element
  // written as content, and let or set with a name; null to refuse.
  const Statement* Statements(const ElementPlan& element, Lex* level, bool declaring);
  const Statement* LetOrSet(const ElementPlan& element, Lex* level, bool is_let);
  // Compiles the value an assignment stores its own way (the tree tier's expressions).
  class ValueCompiler {
   public:
    virtual const Expr* Value(const ExprPlan& node) const = 0;

   protected:
    ~ValueCompiler() = default;
  };
  // One statement of such content as an action; null when the element
  // must be interpreted as a whole. An assignment's value is compiled by
  // `values` when given.
  const Expr* Action(const ExprPlan& statement, Lex* level, bool declaring,
                     const ValueCompiler* values = nullptr);
  // For `$m.x = $m.x op v` with v a variable or a constant: v compiled alone, so the store can
  // update the item in place; null for any other assignment.
  const Expr* UpdateRight(const ExprPlan& statement, Lex* level, const ValueCompiler* values);

  // A call of a plain user function by both tiers: its compiled block run straight over the
  // arguments, with the interpreter's depth and stack checks but without its general call;
  // false, having done nothing, where the interpreter's call must run (timings, tracing, a
  // bare-dot function given to a parameter, the limits, a body that does not compile). The
  // body's error is thrown, or, given `raised`, left waiting as an error completion there.
  bool CallCompiled(Env& env, UserFunction& user, std::span<const Value> arguments, Value& out,
                    Completion* raised = nullptr) const;
  // CallCompiled for a function whose shape Binds (typed, defaulted, optional or rest
  // parameters, a declared result): the values bound in place as the general call binds them
  // (`Interpreter::BindPlaced`), the block run over them, the result checked as declared.
  bool CallBound(Env& env, UserFunction& user, std::span<const Value> given, Value& out,
                 Completion* raised = nullptr) const;
  // A call of `function`, found by name at a site that gives values by name (`site`), its values
  // compiled as `arguments` (in written order): a user function takes them in the parameters'
  // slots the site places them in, bound as the general call binds them, its compiled block run
  // over them; what the site can't place (a lambda, an unknown name, a value given twice) or a
  // value that is a function goes to the general call, as the interpreter would call it.
  Value CallNamed(Env& env, const Value& function, const NamedCall& site,
                  std::span<const Expr* const> arguments) const;
  // CallBound for a call that named its values, each already in its parameter's slot of
  // `bound` (one per parameter), `filled` marking those given (`Interpreter::BindFilled`).
  bool CallFilled(Env& env, UserFunction& user, Value* bound, const bool* filled, Value& out) const;

  // The tree tier (TreeTier.cpp): the tree of a body the region tier
  // accepted, planned afresh; null when it cannot be built.
  const TreeMethod* BuildTree(const StatementList& body, const FunctionShape* function,
                              bool top = false, const MethodFields* receiver = nullptr);
  // The function the module's top level declares under `name`, or null.
  const FunctionShape* Declared(NameId name) const;
  // The numbers-only form of a function of the module, its tree built now if it has none yet;
  // null when it has none, or when a function its calls name (as the module declares them) has
  // none. For fast loops, which must know before they run whether a call of it runs on doubles.
  const NumberBody* ReachNumbers(const FunctionShape& shape);
  // Whether a for or a while stands anywhere among the nodes.
  static bool HasLoop(const StatementList& nodes);

  // A scope holding the current values of the given slots, above the
  // env's scope; the env's scope itself when no slot has a value.
  static ScopeRef Materialize(const Env& env, const SlotNames& names);
  // What Materialize would declare, as a closure's captured values (at most kCaptures names).
  // Inline, beside the closure's making in the tiers' hot paths.
  static void Capture(const Env& env, const SlotNames& names, UserFunction::Captures& out) {
    for (const auto& [name, slot] : names) {
      const Value& value = env.Slots[slot];
      if (value.IsUnset()) continue;
      out.Holding |= MayHoldValues(value.Kind());
      out.Set(name, value);
    }
  }
  // What both tiers' guard, match and try share (StatementCompiler.cpp). A guard whose
  // failure block ended normally:
  [[noreturn]] static void GuardFellThrough();
  // A value a match arm lists: its node, and the constant it gives when it is one, which the
  // arm compares in place after counting the node's step as its Eval would.
  struct ArmValue {
    const Expr* Node = nullptr;
    const Value* Fixed = nullptr;
  };
  // Whether a match arm takes the subject: one of its values fits (when it lists any) and
  // its when holds.
  static bool ArmTakes(std::span<const ArmValue> values, bool listed, const Expr* when, Env& env,
                       const Value& subject);
  // A try's level, its body (`body`: what is no catch or finally) and the slots its level owns.
  static Lex& TryParts(const ElementPlan& element, Lex& level, StatementList& body,
                       std::vector<std::int32_t>& reset);
  // Whether the element and everything inside it only read variables: no assignment, no
  // lambda, only flow, echo and do elements. The interpreter may run it over a snapshot.
  static bool OnlyReads(const ElementPlan& element);

  template <class T, class... Args>
  const T* Make(Args&&... args) {
    auto node = std::make_unique<T>(std::forward<Args>(args)...);
    const T* out = node.get();
    nodes_.push_back(std::move(node));
    return out;
  }

 private:
  const CompiledBlock* CompileBlock(const StatementList& body);
  const CompiledBlock* CompileRegion(const StatementList& body, const FunctionShape* function,
                                     const MethodFields* receiver = nullptr);
  const CompiledBlock* CompileScript(const StatementList& body);
  const CompiledBlock* CompileExpression(const FunctionShape& shape,
                                         const MethodFields* receiver = nullptr);
  bool Declarations(const StatementList& nodes, Lex& level);
  bool DeclareElement(const ElementPlan& element, Lex& level);
  bool DeclareMatch(const ElementPlan& element, Lex& level);
  bool DeclareTry(const ElementPlan& element, Lex& level);
  bool VetContent(const ElementPlan& element, Lex& level, bool is_let);
  void Vet(const ExprPlan* node, Lex& level);
  bool SafeRegion(Region& region);
  // A method body's `this` slot, after its parameters, and whether nothing in the body (its
  // statements or its one expression) asks the receiver scope for a name.
  bool DeclareReceiver(Lex& root, const FunctionShape* function, const StatementList* body,
                       const ExprPlan* expression);

  Interpreter& interpreter_;
  Module& module_;
  EvalContext context_;
  std::int32_t place_ = -1;
  // Compilation runs under the lock; runs only read published blocks.
  std::recursive_mutex lock_;
  std::vector<std::unique_ptr<CompiledNode>> nodes_;
  std::vector<std::unique_ptr<CompiledBlock>> blocks_;
  // GetMethod's blocks, a few field layouts per method at most (types declared in a loop share
  // one), so bounded by the module's size.
  struct MethodBlock {
    const FunctionShape* Shape = nullptr;
    std::unique_ptr<MethodFields> Fields;
    const CompiledBlock* Block = nullptr;
  };
  std::vector<MethodBlock> methods_;
};

// Error placement shared by the compiled forms: what the interpreter does
// to an error leaving a node or an element (to be called inside a catch).
namespace Placement {
[[noreturn]] void AtNode(const ExprPlan& node, Module* from);
[[noreturn]] void AtElement(Interpreter& interpreter, Module& module, std::int32_t offset);
// What those do to an error of the script's own, for a hot node's clause beside its catch-all:
// placed there, the error goes on with one rethrow rather than a second one to sort it.
inline void Element(WendrilException& error, Module& module, std::int32_t offset) {
  Interpreter::Located(error, module, offset);
}
inline void Node(WendrilException& error, const ExprPlan& node, Module* from) {
  if (!error.HasLocation() && from) Interpreter::Located(error, *from, node.Offset);
}
// An error of the script's own leaving a region statement: placed at its element, it waits for
// the error completion the statement gives. Out of line, and the statement gives the completion
// itself, so that its own path stays as short.
[[gnu::cold, gnu::noinline]] void Raise(WendrilException& error, Module& module,
                                        std::int32_t offset);
// The completion of a statement whose error Raise keeps: called last, out of line, so that the
// statement's own return needs no merging with it.
[[gnu::cold, gnu::noinline]] ElementResult Raised();
}  // namespace Placement

// Runs compiled statements in order until one does not end normally.
inline Completion RunStatements(const std::vector<const Statement*>& statements, Env& env) {
  ElementResult previous;
  for (const Statement* statement : statements) {
    previous = statement->Run(env, previous);
    if (previous.Flow != Completion::Normal) return previous.Flow;
  }
  return Completion::Normal;
}

}  // namespace Wendril::Core
