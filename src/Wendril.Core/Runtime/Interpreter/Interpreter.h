// One program run: loads scripts into modules (parse, imports, element
// checks, plans), then runs a module on its own big-stack thread. Everything
// that runs script code makes one. The operations below are separate
// functions, so that packages and the body compiler reach the same rules.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "Wendril.Core/Cancellation.h"
#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/MatchCase.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Interpreter/Plans.h"
#include "Wendril.Core/Runtime/Interpreter/Scope.h"
#include "Wendril.Core/Runtime/Values/NativeHooks.h"
#include "Wendril.Core/Runtime/Values/NumberRange.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Runtime::Debugging {
class IScriptDebugger;
}

namespace Wendril::Core {

class WendrilHost;
class FunctionValue;
class UserFunction;
class CallContext;
struct BoundArguments;
struct BuiltInCallee;
class StackThread;
class ScriptTypes;
class Record;
class ScriptCache;
struct ProjectExtensionSet;
class SpineSum;

struct InterpreterOptions {
  // Parsed scripts shared with other interpreters (request interpreters use
  // ScriptCache::Shared); none parses every script afresh.
  ScriptCache* Scripts = nullptr;
  std::vector<std::u16string> DefaultImports;
  std::int32_t MaxDepth = 1000;
  std::optional<std::int64_t> MaxSteps;
  std::optional<std::chrono::milliseconds> Timeout;
  CancellationToken Cancellation;
  Compilation Mode = BodyCompilers::DefaultMode();
  // Keeps hot loops out of the fast number loops in every compiled mode (tests compare
  // both ways in one process).
  bool NoLoops = BodyCompilers::NoLoops();
  // Told of each statement and of errors, with the run thread's call stack;
  // none when no debugger is attached.
  std::shared_ptr<Runtime::Debugging::IScriptDebugger> Debugger;
  // Whether the project's extension and native-type files are loaded for each module.
  bool ProjectExtensions = true;
};

// Where a compiled caller's positional arguments come from: filled when the
// interpreter would evaluate the node's own arguments.
class ArgumentSource {
 public:
  virtual void Fill(std::vector<Value>& positional) = 0;
  // As Fill into `out` when the values fit there: how many; else nothing is evaluated and the
  // answer is more than `out` holds.
  virtual std::size_t FillSome(std::span<Value> out) { return out.size() + 1; }
  // The scope to evaluate the node's own arguments in, for methods that
  // read some arguments as written.
  virtual Scope& Over() = 0;

 protected:
  ~ArgumentSource() = default;
};

// Positional values a caller evaluated already, handed on as they are (moved out once). Names
// the binder reads as written are read in `over`'s scope, else in `scope`.
class HeldArguments final : public ArgumentSource {
 public:
  HeldArguments(std::span<Value> values, Scope& scope, ArgumentSource* over = nullptr)
      : values_(values), scope_(scope), over_(over) {}
  void Fill(std::vector<Value>& positional) override {
    positional.reserve(values_.size());
    for (Value& value : values_) positional.push_back(std::move(value));
  }
  std::size_t FillSome(std::span<Value> out) override {
    if (values_.size() > out.size()) return out.size() + 1;
    for (std::size_t i = 0; i < values_.size(); ++i) out[i] = std::move(values_[i]);
    return values_.size();
  }
  Scope& Over() override { return over_ ? over_->Over() : scope_; }

 private:
  std::span<Value> values_;
  Scope& scope_;
  ArgumentSource* over_;
};

// The module and where an expression came from, for error locations.
struct EvalContext {
  Module* From = nullptr;
};

class Interpreter {
 public:
  Interpreter(std::shared_ptr<WendrilHost> host = nullptr, PackageRegistry* registry = nullptr,
              InterpreterOptions options = {});
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  WendrilHost& Host() const { return *host_; }
  // For host code that makes an interpreter of its own over the same host.
  const std::shared_ptr<WendrilHost>& SharedHost() const { return host_; }
  // The host of the interpreter evaluating a native operator on this thread,
  // or null: money addition looks up the run's exchange rates there.
  static WendrilHost* OperatorHost() noexcept;
  const InterpreterOptions& Options() const { return options_; }
  // The test runner gives each test its own time limit. Called only while no script code runs
  // (between a file's tests), so no step checkpoint reads it meanwhile.
  void SetCancellation(CancellationToken token) { options_.Cancellation = std::move(token); }
  PackageRegistry& Registry() const { return *registry_; }
  // What a package keeps for this interpreter (the data layer's open transactions, after-commit
  // callbacks and query log): made by `make` on first use, freed with the interpreter, shared
  // by the threads it spawns.
  std::shared_ptr<void> PackageState(std::u16string_view key, std::shared_ptr<void> (*make)());
  // The same state through a slot number that a package takes once per key for the process
  // (`PackageSlot`); a state already made is read without a lock, as statements do many times.
  static constexpr std::size_t kPackageSlots = 16;
  static std::size_t PackageSlot(std::u16string_view key);
  void* PackageState(std::size_t slot, std::shared_ptr<void> (*make)());

  // Loading (Interpreter.cpp, ElementChecks.cpp, Lowering.cpp).
  Module& Load(std::u16string_view path);
  Module& LoadText(std::u16string text, std::optional<std::u16string> path);

  // Running (RunLoop.cpp): the exit code.
  int Run(Module& module);
  int RunHere(Module& module);
  void RunModule(Module& module);
  // The extension set of the module's project (its wendril.json's extension and native-type
  // files, loaded and run on first need), or null outside a project or with the option off
  // (ProjectExtensionSet.cpp).
  ProjectExtensionSet* ProjectExtensionsFor(Module& module);
  // Runs the scripts the package ships and declares what they export into the target, for a
  // module importing the package; a project's own copy of a model replaces the package's
  // (PackageSources.cpp).
  void DeclarePackageSources(Module& module, WendrilPackage& package, Scope& target);
  // The model files of the folder's project, cached; empty outside a project.
  std::vector<std::u16string> ProjectModelFiles(const std::u16string& folder);
  // `regions`: the list is a function body or an element's own block, whose
  // variables may live in the compiler's numbered slots. `script`: the list
  // is a script's top level, whose own names stay in `scope`. A script error
  // raised inside leaves as a WendrilException.
  Completion ExecuteNodes(const StatementList& nodes, Scope& scope, Module& module,
                          bool regions = false, bool script = false) {
    const Completion flow = RunNodes(nodes, scope, module, regions, script);
    if (flow == Completion::Error) [[unlikely]]
      RaiseOn();
    return flow;
  }
  // ExecuteNodes giving a script error as an error completion (`Completion::Error`, the error
  // placed and waiting in `RunState::Raised`), for the statements that pass it on to a try
  // without the unwinder: the runners of lists, blocks, branches, loops, match and try.
  Completion RunNodes(const StatementList& nodes, Scope& scope, Module& module,
                      bool regions = false, bool script = false);
  // Throws the waiting error of an error completion on.
  [[noreturn, gnu::noinline, gnu::cold]] static void RaiseOn();
  // RunNodes for a list that imports, hoists or may run compiled; `tried`: the caller
  // asked the body compiler for the list's block already and got none.
  Completion ExecutePrepared(const StatementList& nodes, Scope& scope, Module& module, bool regions,
                             bool script, bool tried);
  // The module's body compiler, made on first need; null when none is
  // installed.
  BodyCompiler* CompilerFor(Module& module);
  // Whether bodies may run compiled: never with a debugger attached, so that
  // it stops on every statement. Options are fixed for the interpreter's life.
  bool Compiles() const { return options_.Mode != Compilation::Off && !options_.Debugger; }
  // Runs one statement; a script error leaves as a WendrilException.
  ElementResult ExecuteElement(const ElementPlan& element, Scope& scope, Module& module,
                               ElementResult previous) {
    const ElementResult result = RunElement(element, scope, module, previous);
    if (result.Flow == Completion::Error) [[unlikely]]
      RaiseOn();
    return result;
  }
  // ExecuteElement giving a script error as an error completion, placed (as RunNodes).
  ElementResult RunElement(const ElementPlan& element, Scope& scope, Module& module,
                           ElementResult previous);
  // Whether a list's statements run in turn, with nothing imported, hoisted or compiled first.
  bool RunsInTurn(const StatementList& nodes, const Module& module) const {
    return !module.ImportsScripts && !nodes.Hoists &&
           !(Compiles() && nodes.Compiled.Owned() && module.Owner == this);
  }
  // A list that runs in turn: its ifs, returns and dos run here, the rest through
  // RunElement. A return's value comes back in `result`; a script error as an error completion.
  Completion RunInTurn(const StatementList& nodes, Scope& scope, Module& module, Value& result);
  // Evaluate for a constant, a variable at its hint or a number tree without entering it, for the
  // values a call binds and a return gives (NumberTrees.h).
  Value EvaluateDirect(const ExprPlan& node, Scope& scope, const EvalContext& context);
  // The item of a member `$name.key` of a variable's map or record where the map holds it,
  // without a step or the guard (`record`: the variable's record, else null); null when the
  // general read must decide.
  static const Value* MemberFound(const ExprPlan& node, const Scope& scope, const Value*& record);
  // EvaluateDirect for a value a statement returns or stores whole: a call at its hint whose
  // callee's body ended in an error completion gives `Completion::Error`, the error waiting,
  // rather than throwing it; anything else gives Normal.
  Completion FinishDirect(const ExprPlan& node, Scope& scope, const EvalContext& context,
                          Value& out);
  // The call of FinishDirect and EvaluateDirect, after its step as Evaluate runs it.
  Completion CallDirect(const ExprPlan& node, Scope& scope, const EvalContext& context, Value& out);
  // FinishDirect's arithmetic that is no number tree of numbers: the operator's own error (an
  // operand no arithmetic takes, a division by zero) is made without the throw, its steps
  // counted and its place given as Evaluate counts and places them, and left waiting.
  [[gnu::noinline]] Completion OperatorFinishing(const ExprPlan& node, Scope& scope,
                                                 const EvalContext& context, Value& out);
  // FinishDirect's member read that is not read in place: a member of null is made without the
  // throw, and the error of the read itself is taken where it was thrown, each counted and placed
  // as Evaluate counts and places it, and left waiting.
  [[gnu::noinline]] Completion MemberFinishing(const ExprPlan& node, Scope& scope,
                                               const EvalContext& context, Value& out);
  // FinishDirect's method call: the method's error is taken where it was thrown, counted and
  // placed as Evaluate counts and places it, and left waiting.
  [[gnu::noinline]] Completion MethodFinishing(const ExprPlan& node, Scope& scope,
                                               const EvalContext& context, Value& out);
  // Evaluate's binary operator past its number tree, after its step (Binary's `failed`).
  // Out of line, as Evaluate takes it; in line in OperatorFinishing.
  [[gnu::noinline]] Value BinaryOperands(const ExprPlan& node, Scope& scope,
                                         const EvalContext& context);
  Value BinaryOperandsIn(const ExprPlan& node, Scope& scope, const EvalContext& context,
                         std::optional<WendrilException>* failed);
  // What a return statement gives, into `result`: Return, or the error completion of the call
  // it returns the value of.
  [[gnu::always_inline]] Completion ReturnValue(const ElementPlan& element, Scope& scope,
                                                const EvalContext& context, Value& result) {
    if (!element.ValueAttribute) {
      result = Value();
      return Completion::Return;
    }
    if (FinishDirect(*element.ValueAttribute->Expression, scope, context, result) ==
        Completion::Error) [[unlikely]] {
      return Completion::Error;
    }
    return Completion::Return;
  }
  // Any list, the value of a return in `result`.
  Completion RunList(const StatementList& nodes, Scope& scope, Module& module, Value& result) {
    if (RunsInTurn(nodes, module)) return RunInTurn(nodes, scope, module, result);
    return RunListPrepared(nodes, scope, module, result);
  }
  Completion RunListPrepared(const StatementList& nodes, Scope& scope, Module& module,
                             Value& result);
  // Called in a catch block: locates what escaped a statement at it, or wraps it, and rethrows.
  [[noreturn, gnu::noinline, gnu::cold]] void StatementFailed(const ElementPlan& element,
                                                              Module& module);
  // What that does to a script error, for the clause beside the catch-all: placed here, the
  // error goes on with one rethrow rather than a second one to sort it.
  [[gnu::noinline, gnu::cold]] void ErrorLeft(WendrilException& error, const ElementPlan& element,
                                              Module& module);
  // `keep` false: the caller puts the scope on the captured list itself if it outlives the call.
  UserFunction& DeclareFunction(const ElementPlan& element, Scope& scope, Module& module,
                                bool keep = true);
  // The error of a break or continue that left every loop.
  WendrilException OutsideLoop(Completion flow, const ElementPlan* at, Module& module);
  // The error of a guard whose failure block ended without leaving, not yet placed.
  static WendrilException GuardFellThrough();

  // Limits (Limits.cpp).
  // A relaxed load and store, not a read-modify-write: as cheap as a plain
  // field on one thread, and no data race with spawned threads (a count
  // lost between threads only delays a check). Counting down the steps left before the next
  // check, the subtraction itself says whether one is due. Inlined by force: the evaluator's
  // growth budget would otherwise make it a call at every node.
  [[gnu::always_inline]] void Step() {
    const std::int64_t left = left_.load(std::memory_order_relaxed) - 1;
    left_.store(left, std::memory_order_relaxed);
    if (left <= 0) StepCheck();
  }
  void StepCheck();
  // Counts `n` steps at once, for compiled code whose nodes run with nothing between their steps.
  // `places` holds, for each step, the source offset in `module` that a limit error raised there
  // is located at, or -1 when what encloses it locates it (as for Step). Near a check, the steps
  // are taken one at a time, so the error and the count are Step's.
  void Steps(std::int32_t n, const std::int32_t* places, Module* module) {
    const std::int64_t left = left_.load(std::memory_order_relaxed) - n;
    left_.store(left, std::memory_order_relaxed);
    if (left <= 0) StepsDue(n, places, module);
  }
  // Counts `n` steps when none of them is due for a check; otherwise counts nothing and is
  // false, so that the caller takes the path that counts node by node.
  bool StepsClear(std::int32_t n) {
    const std::int64_t left = left_.load(std::memory_order_relaxed) - n;
    if (left <= 0) return false;
    left_.store(left, std::memory_order_relaxed);
    return true;
  }
  // Takes back `n` steps counted at once (StepsClear) for work that is then done node by node.
  void TakeBackSteps(std::int32_t n) {
    left_.store(left_.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
  }
  // Counts `n` steps when the checks due among them (the step limit, the clock, cancellation)
  // would all pass: they run here, with the counters left as counting one step at a time leaves
  // them. False, counting nothing, when one would stop the run, so that the caller takes the
  // steps one at a time and the error comes at its step.
  bool StepsPassing(std::int32_t n) { return StepsClear(n) || StepsPassingDue(n); }
  // How many steps can be counted before one is due for a check: StepsClear(n) holds for every
  // n below it.
  std::int64_t StepsBeforeCheck() const { return left_.load(std::memory_order_relaxed); }
  // Runs the checks due among the next `n` steps, as counting them would, but counts nothing:
  // for compiled code that counts a run's steps later, in one add, and must read the clock and
  // cancellation meanwhile. False, changing nothing, when one would stop the run.
  bool ChecksPassing(std::int64_t n);
  // The steps counted so far.
  std::int64_t StepsTaken() const {
    return next_check_.load(std::memory_order_relaxed) - left_.load(std::memory_order_relaxed);
  }
  // Puts the count at `at` and the next check at step `check`.
  void SetSteps(std::int64_t at, std::int64_t check) {
    next_check_.store(check, std::memory_order_relaxed);
    left_.store(check - at, std::memory_order_relaxed);
  }
  // Takes the count back to `to`, for compiled code that undoes what it ran
  // (it had nothing else to undo) to run it again the general way; the next
  // step runs every check, so a limit or a stop found meanwhile is found
  // again there.
  void RewindSteps(std::int64_t to) {
    SetSteps(to, to + 1);
    next_checkpoint_.store(to + 1, std::memory_order_relaxed);
  }
  void Spawn(const Value& function, std::vector<Value> arguments, Module& module);
  void WaitForSpawned();
  // An exit ended the run: every spawned thread stops at its next step (or wait) and is
  // joined, so the run ends with the exit's code whatever the threads were doing.
  void StopSpawned();
  // For built-ins that wait: what a step's checkpoint would throw now (the run was cancelled,
  // or an exit stopped the spawned threads).
  void ThrowIfStopped() const;
  // Set once a thread was spawned: scopes and containers lock from then on.
  const std::atomic<bool>* ThreadedFlag() const { return &threaded_; }

  // Evaluation (Evaluate.cpp, Operators.cpp, Members.cpp, Calls.cpp).
  Value Evaluate(const ExprPlan& node, Scope& scope, const EvalContext& context);
  Value EvaluateCore(const ExprPlan& node, Scope& scope, const EvalContext& context);
  // Evaluate for a node whose step the caller has counted already.
  Value EvaluateCounted(const ExprPlan& node, Scope& scope, const EvalContext& context);
  // A lambda node's function (not a bare-dot one), capturing the scope it is made over;
  // `kept` is the scope the cycle collector is to start from (that one, or the scope above a
  // snapshot through which alone a cycle could pass).
  Value MakeLambda(const ExprPlan& node, Scope& scope, Scope& kept, const EvalContext& context);
  // A lambda node's function made in a compiled body over `scope`, to hold the values it
  // captures itself (no snapshot scope until one is needed): the maker fills them
  // (`UserFunction::Filling`), then hands it to KeepClosure.
  // Inline, as the tiers' closures are made in their hot paths.
  static Ref<UserFunction> MakeClosure(const ExprPlan& node, Scope& scope,
                                       const EvalContext& context) {
    return MakeRef<UserFunction>(*node.Function, scope, context.From);
  }
  Value KeepClosure(Ref<UserFunction> made);
  // A condition's truth: a comparison of two numbers makes no boolean value.
  bool Truth(const ExprPlan& node, Scope& scope, const EvalContext& context);
  // Truth for a comparison of two number trees without entering it, for an if's test
  // (NumberTrees.h).
  bool TruthDirect(const ExprPlan& node, Scope& scope, const EvalContext& context);
  // TruthDirect's number tree alone: false, nothing counted, when it can't decide.
  bool NumberTruth(const ExprPlan& node, Scope& scope, bool& taken);
  // TruthDirect for an if's test, the truth in `taken`: a comparison over an operator or a member
  // read gives their own errors as error completions (FinishDirect), left waiting.
  Completion TruthFinishing(const ExprPlan& node, Scope& scope, const EvalContext& context,
                            bool& taken);
  // With `failed`, an operand no arithmetic takes and a division by zero (the operator's own
  // errors, which most caught ones are) are made there without the throw, unplaced, and the
  // result is unset; every other error is thrown as without it.
  Value Binary(BinOp op, const Value& left, const Value& right, const ExprPlan& node,
               const EvalContext& context, std::optional<WendrilException>* failed = nullptr);
  // The error Binary raises for a division of any kind by zero, for a caller that makes it
  // without the throw.
  WendrilException DivisionByZero(const ExprPlan& node, const EvalContext& context);
  // A value converted to a type written in a script: a built-in type by the
  // value rules, a declared one (found from the scope) by its shape.
  Value ConvertTo(const Value& value, std::u16string_view type, std::u16string_view what,
                  Scope& scope, Module* module);
  // ConvertTo for a function's declared parameter or result, which also
  // refuses a number or a flag where text is declared.
  Value ConvertDeclared(const Value& value, std::u16string_view type, std::u16string_view what,
                        Scope& scope, Module* module);
  // ConvertDeclared's value when it converts without an error by the value rules alone (a
  // built-in type, no project defaults for types): false, nothing done, when the caller is to
  // convert it with the label an error would show, which is then made only for such values.
  bool ConvertsPlainly(const Value& value, std::u16string_view type, Module* module, Value& result);
  // An operator a native type declares: true with the result; a Type error
  // when a native type refuses the operands.
  bool NativeBinary(BinOp op, const Value& left, const Value& right, const ExprPlan& node,
                    const EvalContext& context, Value& result);
  // Binary for a native value's arithmetic, membership and order where its type decides alone:
  // true with the result; false where the general rules take over (refined operands, a type
  // declaring nothing for them, a password). Its errors are unlocated.
  bool NativeOperated(BinOp op, const Value& left, const Value& right, Value& result);
  // The operator's place among the ones native types declare (kNativeOperators), or -1.
  static int NativeIndex(BinOp op) noexcept;
  // The operator at `native_op` that a native type declares for exactly the kinds of these
  // operands (a duration and a number, a date and a duration), run with this interpreter as the
  // operator host: true with its result; false when no side is a native value, a kind is known
  // only to the registry (a refined value) or nothing is declared for the pair. What
  // NativeOperated tries first, inline for the compiled tiers' operator sites. Its errors are
  // the operator's own, unlocated.
  bool NativeExact(int native_op, const Value& left, const Value& right, Value& result) {
    const int left_kind = NativeSideKind(left), right_kind = NativeSideKind(right);
    if (left_kind < kNativeBasicKinds && right_kind < kNativeBasicKinds) return false;
    if (left_kind < 0 || right_kind < 0) return false;
    const NativeRunTable* table = NativeRuns();
    if (!table || static_cast<std::size_t>(left_kind) >= table->Kinds ||
        static_cast<std::size_t>(right_kind) >= table->Kinds) {
      return false;
    }
    const NativeBinaryRun run =
        table->Binary[(static_cast<std::size_t>(native_op) * table->Kinds + left_kind) *
                          table->Kinds +
                      right_kind];
    if (!run) return false;
    struct HostScope {
      WendrilHost* saved;
      ~HostScope() { operator_host_ = saved; }
    } scope{operator_host_};
    operator_host_ = host_.get();
    result = run(left, right);
    return true;
  }
  // `<`, `<=`, `>` or `>=` between two plain values of one native type that orders its own
  // values (durations, versions, addresses): true with the answer. What NativeOperated tries
  // first for an order, inline for the compiled tiers; errors are the type's own, unlocated.
  bool NativeOrdered(BinOp op, const Value& left, const Value& right, Value& result) {
    if (op != BinOp::Less && op != BinOp::Greater && op != BinOp::LessEqual &&
        op != BinOp::GreaterEqual) {
      return false;
    }
    const int kind = NativeSideKind(left);
    if (kind < kNativeBasicKinds || kind != NativeSideKind(right)) return false;
    const NativeRunTable* table = NativeRuns();
    if (!table || static_cast<std::size_t>(kind) >= table->Kinds) return false;
    const NativeOrderRun order = table->Order[kind];
    if (!order) return false;
    const int c = order(left, right);
    result = Value::Boolean(op == BinOp::Less        ? c < 0
                            : op == BinOp::Greater   ? c > 0
                            : op == BinOp::LessEqual ? c <= 0
                                                     : c >= 0);
    return true;
  }
  // The operator as the native types' table runs it for exactly these operands' kinds, its
  // arithmetic and membership (NativeExact) or its order (NativeOrdered): what Binary tries
  // first for such operands, without its general steps. Errors unlocated.
  bool NativeAtOnce(BinOp op, const Value& left, const Value& right, Value& result) {
    const int native = NativeIndex(op);
    return native >= 0 ? NativeExact(native, left, right, result)
                       : NativeOrdered(op, left, right, result);
  }
  // The registry's operator table, asked once (null without a registry).
  const NativeRunTable* NativeRuns() {
    const NativeRunTable* table = native_runs_.load(std::memory_order_relaxed);
    if (table) return table;
    const NativeHooks& hooks = NativeHooks::Get();
    table = hooks.RunTable ? hooks.RunTable() : nullptr;
    native_runs_.store(table, std::memory_order_relaxed);
    return table;
  }

  Value GetMember(const Value& target, const ExprPlan& node, const EvalContext& context);
  // A member read by a caller without a node (`->pluck()` reads each item's field this way):
  // read as `.name` reads it, its failures unlocated; a null value can't be read.
  Value GetMember(const Value& target, std::u16string_view name, Module* module);
  Value GetIndex(const Value& target, const Value& index, const ExprPlan& node,
                 const EvalContext& context);
  void SetKey(const Value& target, const Value& key, Value value, const ExprPlan& node,
              const EvalContext& context);
  // As SetKey, the key a name (a member store's, written in the code): no key value is made.
  void SetNamed(const Value& target, std::u16string_view name, Value value, const ExprPlan& node,
                const EvalContext& context);
  // Assignment to a variable, member or item target.
  void AssignValue(const ExprPlan& target, Value value, Scope& scope, const EvalContext& context,
                   bool declare);
  Value LoopRange(const Value& start, const Value& end, const Value* step, bool inclusive,
                  const ExprPlan& node, const EvalContext& context);
  // LoopRange's numbers when its ends (and step) are numbers, with its errors: a compiled loop
  // walks them without making the range.
  NumberRange::Walk RangeNumbers(double from, double to, const double* step, bool inclusive,
                                 const ExprPlan& node, const EvalContext& context);
  // A located error at a node.
  WendrilException Fail(const ExprPlan& node, const EvalContext& context, std::u16string message,
                        std::u16string_view type);
  // The source offset an error at a node points at.
  std::int32_t PointAt(const ExprPlan& node) const { return node.Offset; }
  // " in '...'" naming the node's source, or empty.
  static std::u16string Where(const ExprPlan& node);
  // The error of a dotted number such as 1.2.3 written without quotes; the
  // checker reports it with the same words.
  static std::u16string DottedNumberMessage(std::u16string_view text);
  // "This fn takes 2 arguments but was given 3.": a lambda called with more
  // values than it has parameters, worded the same by the run and the checker.
  static std::u16string TooManyArguments(std::u16string_view subject, std::size_t takes,
                                         std::size_t given);
  // Calls a function value: depth limit, then the callable.
  Value Call(const Value& function, std::span<const Value> positional,
             const std::vector<std::pair<std::u16string, Value>>* named, Scope* scope,
             Module* module);
  Value CallUser(UserFunction& function, std::span<const Value> positional,
                 const std::vector<std::pair<std::u16string, Value>>* named, Module* module);
  // A call by position of a function whose shape Binds, from CallUser: its own frame, so the
  // plain call's path keeps a small one.
  [[gnu::noinline]] Value CallUserBinding(UserFunction& function, std::span<const Value> positional,
                                          Module* module);
  // CallUser past its frame path: bare-dot arguments, a debugger's frame, compiled bodies,
  // names, defaults and types.
  [[gnu::noinline]] Value CallUserGeneral(
      UserFunction& function, std::span<const Value> positional,
      const std::vector<std::pair<std::u16string, Value>>* named, Module* module);
  // The compiled body a plain call of the function with `given` positional
  // arguments runs (the parameters bound straight into its slots), or null
  // when the call takes the interpreter's way.
  const CompiledBlock* PlainBlock(UserFunction& function, std::size_t given,
                                  const std::vector<std::pair<std::u16string, Value>>* named);
  // The compiled body a call of a function whose shape Binds (or BindsNames, for a call that
  // names values) runs over the values BindPlaced binds, or null when its calls take the
  // interpreter's way (a body that declares functions or types finds them in the call's scope).
  const CompiledBlock* BoundBlock(UserFunction& function);
  // The compiled body of the function (its block, or its expression's), compiled on first
  // need; null when it stays interpreted.
  const CompiledBlock* CompiledBody(UserFunction& function);
  // The most parameters a call binds on the stack; the general call binds more on the heap,
  // and the compiled calls leave a function with more to it.
  static constexpr std::size_t kBoundSlots = 8;
  // Room for a call's bound values, one per parameter, each null: on the stack for up to
  // kBoundSlots, only as many made (and let go) as the call binds, else on the heap.
  class BoundValues {
   public:
    [[gnu::always_inline]] explicit BoundValues(std::size_t count) : count_(count) {
      if (count > kBoundSlots) [[unlikely]] {
        cells_ = new Value[count];
        return;
      }
      for (std::size_t i = 0; i < count; ++i) new (&cells_[i]) Value();
    }
    [[gnu::always_inline]] ~BoundValues() {
      if (count_ > kBoundSlots) [[unlikely]] {
        delete[] cells_;
        return;
      }
      for (std::size_t i = 0; i < count_; ++i) cells_[i].~Value();
    }
    BoundValues(const BoundValues&) = delete;
    BoundValues& operator=(const BoundValues&) = delete;
    Value* data() { return cells_; }
    std::span<const Value> Span() const { return {cells_, count_}; }

   private:
    std::size_t count_;
    alignas(Value) unsigned char inline_[kBoundSlots * sizeof(Value)];
    Value* cells_ = reinterpret_cast<Value*>(inline_);
  };
  // The positional values of a call of a function whose shape Binds (at most as many as a
  // lambda's parameters), and the named ones of a call of one whose shape BindsNames, bound into
  // `bound`, one per parameter, null on entry, as CallUserGeneral binds them: too many or
  // missing values, unknown or repeated names, defaults, rest and optional parameters, and each
  // typed one converted, with the same errors. A value its type takes as it is costs one test;
  // defaults and conversions that may fail see a scope holding the parameters bound before
  // theirs, as the general call's scope does then.
  void BindPlaced(UserFunction& function, std::span<const Value> given, Value* bound,
                  const std::vector<std::pair<std::u16string, Value>>* named = nullptr);
  // The rest of BindPlaced once each value given is in its parameter's slot, `filled` marking
  // those given: defaults, rest and optional parameters, conversions, with its errors.
  void BindFilled(UserFunction& function, Value* bound, const bool* filled);
  // A typed parameter's value that its type does not take by the value rules alone, converted
  // as its declared type converts it, over `scope`; the error names the argument, or the word
  // the type refuses.
  Value ConvertArgument(UserFunction& function, std::size_t parameter, const Value& value,
                        Scope& scope);
  // A call's value checked and converted against the function's declared result, as its
  // guarded run does; `frame` is the scope types are found from.
  Value DeclaredResult(UserFunction& function, Value result, Scope& frame);
  // Whether the module's project sets no defaults for types now, so a value its built-in type
  // takes as it is needs no conversion (the project is read the first time, as a conversion
  // reads it).
  bool TypesPlain(Module* module);
  // A record given to a parameter typed by a declared type's bare name, when that name finds a
  // record type the record is of: the conversion would give it back as it is, so it is bound
  // without one (and without the scope a conversion is given).
  static bool RecordOfDeclared(const UserFunction& function, std::size_t parameter,
                               const Value& value);
  // Whether the module is known to set none for its whole life (it has no project file), for
  // what is decided once: false until TypesPlain or a conversion asked.
  bool TypesKnownPlain(const Module* module) const;
  // A plain call with as many positional values as the function has parameters, into the block
  // PlainBlock gave for it, for a caller that keeps the block (a record method kept bound): the
  // depth limit and the body; the general call when a debugger, tracing or timing watches calls
  // or a value given is a function (a bare-dot argument).
  Value CallBlock(UserFunction& function, const CompiledBlock& block,
                  std::span<const Value> positional, Module* module);
  // A record method's body compiled for its receiver (ScriptTypes::CallDirect), over `stand`
  // with the arguments and then `this` as its first slots: the depth limit and the body. False,
  // nothing run, when a debugger, tracing or timing watches calls. `bound` steps (at `places`
  // in `module`) are counted between the two: the defaults the caller put in the frame, as
  // binding them counts them.
  bool CallMethodBlock(const CompiledBlock& block, Scope& stand, std::span<const Value> frame,
                       Module& module, Value& result, const std::int32_t* places = nullptr,
                       std::int32_t bound = 0);
  // A user function's call in a scope its arguments are already bound in:
  // the depth limit, then the body, its value into `result`.
  void RunFrame(UserFunction& function, Scope& frame, Value& result);
  // RunFrame for a function whose shape is not guarded (every plain one); given `raised`, the
  // body's error completion is left waiting with it set, else thrown.
  void RunPlainFrame(UserFunction& function, Scope& frame, Value& result,
                     Completion* raised = nullptr);
  // The body of a plain call in its compiled block; a break or continue leaving it is an error.
  Value RunBlock(UserFunction& function, const CompiledBlock& block,
                 std::span<const Value> positional);
  // `given`: a compiled caller's positional arguments; else the node's
  // arguments are evaluated in the scope. `target` must be a value the caller
  // holds (a copy, never a reference into a variable): a method whose receiver
  // is held by nobody else may change it (CallContext::ReceiverUnique).
  // `stored_back`: for a call that AssignsBack, the compiled caller's cell the receiver was read
  // from and the result goes to; without one the variable is looked up in the scopes.
  Value InvokeMethod(const Value& target, const ExprPlan& node, Scope& scope,
                     const EvalContext& context, ArgumentSource* given = nullptr,
                     const Value* stored_back = nullptr);
  // A method a compiled caller already found for its receiver (the site's cache) that has a
  // parameter text: bound, checked and converted as InvokeMethod does. `target` is not refined.
  Value CallResolved(const MethodDefinition& method, const Value& target, const ExprPlan& node,
                     Scope& scope, const EvalContext& context, ArgumentSource* given,
                     const Value* stored_back) {
    return InvokeBound(method, target, true, node, scope, context, given, stored_back);
  }
  // The list's, map's or text's built-in method the site's cache holds for the receiver's kind,
  // when the site's own positional arguments are all it needs: no extension, native list type
  // or timing recorder could answer before it. Null otherwise (then InvokeMethod decides).
  const MethodDefinition* CachedMethod(const Value& target, const ExprPlan& node,
                                       const Module* from) const;
  // The method a record receiver's type declares for the site, when it answers before the rest
  // of InvokeMethod's search (no extend block could come first), with the record in `record`;
  // null otherwise.
  const Syntax::MarkupElement* OwnRecordMethod(const Value& target, const ExprPlan& node,
                                               const Module* from, Record*& record);
  // Calls what CachedMethod gave with its arguments evaluated already: straight into the
  // handler when its parameters take them as they are, else through the binder's checks and
  // messages with `held` giving the same values once more.
  Value CallCached(const MethodDefinition& method, const Value& target, const ExprPlan& node,
                   std::span<const Value> values, ArgumentSource& held, Scope& scope,
                   const EvalContext& context, const Value* stored_back);
  // Whether the site's CachedMethod is the method for values of `kind`: the kind it was found
  // for first, or one found to have it since (ExprPlan::CachedKinds).
  static bool CachedFor(const ExprPlan& node, std::uint8_t kind) {
    return node.CachedKind.load(std::memory_order_acquire) == kind ||
           (kind < 32 && (node.CachedKinds.load(std::memory_order_acquire) >> kind & 1) != 0);
  }
  // CallCached for a NamedValues call, its values evaluated in written order: put where the
  // site's places say and straight into the handler when its parameters take them as they
  // are, else bound, checked and converted from `held` as InvokeMethod does.
  Value CallCachedNamed(const MethodDefinition& method, const Value& target, const ExprPlan& node,
                        std::span<Value> written, ArgumentSource& held, Scope& scope,
                        const EvalContext& context, const Value* stored_back);
  // `callee(...)` once the callee and the arguments are evaluated: a function called, a type
  // made, or the error for any other value.
  Value CallEvaluated(const Value& function, const ExprPlan& node, std::vector<Value>& positional,
                      std::vector<std::pair<std::u16string, Value>>& named, Scope& scope,
                      const EvalContext& context);
  // A declared type, enum or error type called by name: makes a record or
  // an error value, or checks a value.
  Value CallType(const Value& type, std::span<const Value> positional,
                 const std::vector<std::pair<std::u16string, Value>>* named, const ExprPlan& node,
                 const EvalContext& context);
  // A unary operator applied to its evaluated operand.
  Value Unary(const ExprPlan& node, const Value& operand);
  // A compound assignment's new value from the target's current value.
  Value Combine(const ExprPlan& node, const Value& current, const Value& value,
                const EvalContext& context);
  // Combine, and Binary for a sum `$name = $name + value`, for a node that AssignsBack:
  // `current` (a copy the caller holds, never a reference into a variable) grows in place
  // when it and `cell`, the variable's place the result is stored into, are its only holders
  // (HeldBy), so a text, list or map built a piece at a time in a loop stays linear.
  Value CombineBack(const ExprPlan& node, const Value& current, const Value& value,
                    const Value* cell, const EvalContext& context);
  Value BinaryBack(const ExprPlan& node, const Value& left, const Value& right, const Value* cell,
                   const EvalContext& context, std::optional<WendrilException>* failed = nullptr);
  // Binary for a sum whose left side `left` the caller made by evaluating it (its own copy,
  // never a reference into a variable, list or map): a text, list or map that nothing else
  // holds grows in place, so a chain of joins `a + b + c` copies each piece once.
  Value BinaryMade(const ExprPlan& node, const Value& left, const Value& right,
                   const EvalContext& context, std::optional<WendrilException>* failed = nullptr) {
    return node.Binary == BinOp::Add ? BinaryBack(node, left, right, nullptr, context, failed)
                                     : Binary(node.Binary, left, right, node, context, failed);
  }
  // A template that AssignsBack, `first` its first part's value (a copy) and `rest` the text of
  // the others, worked out after it: `first` grows by `rest` when it is a text that only it and
  // `cell` hold (HeldBy), else the two are joined into a new text.
  Value TemplateBack(const Value& first, std::u16string_view rest, const Value* cell) const;
  // Whether `held`, a copy the caller holds, is held by it alone or by it and `cell`, the plain
  // variable its result replaces (null when none is known), while no thread was spawned.
  bool HeldBy(const Value& held, const Value* cell) const;
  // The map entry or list item `place` names (ExprPlan::AssignsBackEntry) in `holder`, the
  // value of the variable `place` reads, its key `key` (a member's is its name): where it is,
  // when `holder` is a plain map or list that no other thread reaches; else null. For a method
  // call's `stored_back`, found after its values were worked out.
  // With `added`, the value a sum adds to the entry (AssignsBackEntry on a sum), none when that
  // is the holder itself.
  static const Value* EntryOf(const Value* holder, const ExprPlan& place, const Value* key,
                              const Value* added = nullptr);
  // EntryOf for `place`, its holder and key found as the scopes see them.
  static const Value* EntryIn(const ExprPlan& place, Scope& scope, const Value* added);
  // The plain variable an AssignsBack node's result replaces, for CombineBack and BinaryBack:
  // null while threads share values.
  Value* BackCell(const ExprPlan& node, Scope& scope) { return BackCellOf(*node.A, scope); }
  Value* BackCellOf(const ExprPlan& variable, Scope& scope) {
    if (threaded_.load(std::memory_order_relaxed)) return nullptr;
    return scope.PlainSlotHinted(variable.Name, variable.SlotHint);
  }
  // `left + right` in `left`'s own object, for a caller that knows nobody else sees it: a text
  // grows at its end (TextObject::Append), a plain list takes the items, a plain map the
  // members; with `update`, a value that is no list is one more item of a list (`$xs += 4`).
  // False, `result` untouched, when the general operator must decide, as Growable tells
  // beforehand.
  static bool AddInPlace(const Value& left, const Value& right, bool update, Value& result);
  static bool Growable(const Value& left, const Value& right, bool update);
  // Whether `left + right` (with `update`, `left += right`) is a join that cannot fail, `size`
  // the units or items of `left` with the pieces joined to it before (JoinedSize at first),
  // which grows by `right`'s: the kinds AddInPlace takes, within the size limits.
  static bool Joins(const Value& left, std::size_t& size, const Value& right, bool update);
  static std::size_t JoinedSize(const Value& value);
  // The item of an unshared plain map under a text key, or of an unshared plain list at a whole
  // index, to read and change in place; null for any other object or key, or while threads
  // share values.
  Value* PlainItem(const Value& object, const Value& key);
  // A compound assignment of two numbers, or a `+=` that grows the item's own text, list or map
  // (AddInPlace, when the item and `current` alone hold it), into the item PlainItem found for
  // the target (its current value `current`), written there, with the steps that evaluating the
  // target's object and key once more would count. False, changing nothing, wherever that store
  // could differ from the general one (then it runs).
  bool UpdateInPlace(const ExprPlan& node, Value* item, const Value& current, const Value& value,
                     const Value& holder, Scope& scope, Value& combined);
  // Whether the `+=` `node` (or the sum stored back into the item, by the sum's rule) may grow
  // the text, list or map the item at `item` holds in place:
  // nothing but the item and `current` (the caller's copy of it, or the item itself) holds it,
  // and the value is not `holder`, the map or list the item is in, whose members would then
  // take the grown item itself instead of its old value. As Growable tells, the growth can't
  // fail then.
  bool ItemGrows(const ExprPlan& node, const Value& current, const Value* item, const Value& value,
                 const Value& holder) const {
    return node.Binary == BinOp::Add && value.Object() != holder.Object() &&
           HeldBy(current, item) && Growable(current, value, node.Op == ExprOp::Assign);
  }
  // A compiled `+=` into an item PlainItem found: grown in place when ItemGrows, after `count`
  // counted the steps the general store would; false, counting nothing, otherwise.
  template <class Count>
  bool GrowItem(const ExprPlan& node, Value& item, const Value& value, const Value& holder,
                Count&& count) {
    if (!ItemGrows(node, item, &item, value, holder)) return false;
    count();
    Value grown;
    AddInPlace(item, value, true, grown);
    item = std::move(grown);
    return true;
  }
  // Stores into a member (no index) or an item of an evaluated object.
  // The bare-dot store's implicit this (.done = true): its owner is the loop
  // item or the method's receiver; a store through it runs in a scope that
  // declares this as that owner. Null when the scope stays as it is.
  static bool ImplicitThis(const ExprPlan& node);
  static bool IsDotStore(const ExprPlan& target);
  ScopeRef DotAssignmentScope(const ExprPlan& target, Scope& scope);
  // The object a store goes through, with a bare name read as its variable.
  Value AssignedThrough(const ExprPlan& node, Scope& scope, const EvalContext& context);
  void StoreThrough(const ExprPlan& target, const Value& object, const Value* index, Value value,
                    Scope& scope, const EvalContext& context);
  // StoreThrough's member store into a record of a type without private members: the field
  // found at its place in the type's plan by the name's own text (where the site found it last),
  // then stored there as the record's SetFieldAt stores it. False, nothing done, when the name
  // is no field of the plan, for the general store.
  bool StoreRecordField(Record& record, const ExprPlan& target, Value& value,
                        const EvalContext& context);
  // Fails unless `name` may be used on `value` here: a private member of a record is for the
  // methods of its owner type and of the types made from it (the scope's this).
  // Maps, lists and the inline values hold neither private members nor neighbours: the
  // commonest member reads leave at the first test.
  void GuardPrivate(const Value& value, std::u16string_view name, bool is_method, Scope& scope,
                    const ExprPlan& node, const EvalContext& context) {
    if (value.Kind() < ValueKind::Record) return;
    GuardPrivateHeld(value, name, is_method, scope, node, context);
  }
  void GuardPrivateHeld(const Value& value, std::u16string_view name, bool is_method, Scope& scope,
                        const ExprPlan& node, const EvalContext& context);
  // The error of reading a member of null.
  static std::u16string NullFieldMessage(const ExprPlan& node);
  // That error, made and not thrown.
  WendrilException NullFieldError(const ExprPlan& node, const EvalContext& context) {
    return Fail(node, context, NullFieldMessage(node), u"Null");
  }
  // A spine stored back into its variable (ExprPlan::Spine), its sums waiting for its pieces
  // (SpineSum); SpineSide takes the pieces of `sum` and the sums below it, in order.
  Value SpineValue(const ExprPlan& node, Scope& scope, const EvalContext& context);
  void SpineSide(const ExprPlan& sum, Scope& scope, const EvalContext& context, SpineSum& spine);
  // A template that AssignsBack (TemplateBack), out of the common template's way.
  [[gnu::noinline]] Value TemplateBackValue(const ExprPlan& node, Scope& scope,
                                            const EvalContext& context);
  // Fills in a template plan's parts from `from` on into text.
  void AppendTemplate(const ExprPlan& node, Scope& scope, const EvalContext& context,
                      std::u16string& out, std::size_t from = 0);
  Value EvaluateTemplateValue(const ExprPlan& node, Scope& scope, const EvalContext& context);

  // Where an error without a location is located.
  static void Located(WendrilException& error, const Module& module, std::int32_t offset);

  // The debugger's hooks: the statement about to run, an error leaving one.
  void DebugStatement(const ElementPlan& element, Scope& scope, Module& module);
  void DebugThrown(const WendrilException& error);

  // The declared types' services: records, their methods, type evaluations.
  ScriptTypes& Types() const { return *types_; }
  // Runs a package command with arguments already evaluated (a pipe, a command used as a value,
  // a compiled call): bound to its signature by position and name, checked, converted and
  // counted, then its handler, timed.
  Value InvokeCommand(const CommandDefinition& command, CallContext& call);

  // Scopes captured by functions: candidates for the cycle collections that now and then free
  // the closures only the scopes they hold hold, and cleared when the interpreter goes.
  void KeepCaptured(Scope& scope);
  // A scope for one run of a statement or expression that names a value of its own (a match's
  // `it`): the one the last such run left, emptied, else a new one, as `Scope::Child(&parent)`
  // makes it. Kept for the next run when nothing else holds it, before any thread is spawned.
  class BriefScope {
   public:
    BriefScope(Interpreter& owner, Scope& parent) : owner_(owner) {
      if (!owner.threaded_.load(std::memory_order_relaxed) && owner.spare_scope_) {
        scope_ = std::move(owner.spare_scope_);
        scope_->Reparent(&parent);
      } else {
        scope_ = Scope::Child(&parent);
      }
    }
    ~BriefScope() {
      // Once a thread is spawned the spare is never touched again: another thread's run may be
      // taking it.
      if (!owner_.threaded_.load(std::memory_order_relaxed) && !owner_.spare_scope_ &&
          scope_->Recycle()) {
        scope_->Reparent(nullptr);
        owner_.spare_scope_ = std::move(scope_);
      }
    }
    BriefScope(const BriefScope&) = delete;
    BriefScope& operator=(const BriefScope&) = delete;
    Scope& operator*() const noexcept { return *scope_; }
    Scope* operator->() const noexcept { return scope_.Get(); }

   private:
    Interpreter& owner_;
    ScopeRef scope_;
  };
  // Whether a case's value fits a match's subject (`MatchCase::Fits`); a constant is read
  // without a call, with its step.
  bool CaseFits(const ExprPlan& candidate, Scope& scope, const EvalContext& context,
                const Value& subject) {
    if (candidate.Op == ExprOp::Constant) {
      Step();
      return MatchCase::Fits(candidate.Constant, subject);
    }
    return MatchCase::Fits(Evaluate(candidate, scope, context), subject);
  }
  // The calls inside each other on this thread of this interpreter; the
  // last one asked for is kept at hand. Inline in every call path, however large its file.
  [[gnu::always_inline]] std::int32_t& Depth() {
    if (depth_at_hand_.Serial == serial_) return *depth_at_hand_.Depth;
    return FindDepth();
  }

  // Thrown where script code would start while a compiled caller holds values it has not written
  // back to their scopes (`HoldingValues`): nothing of the script ran, and the caller runs its
  // statement the general way instead.
  struct ValuesHeld {};
  // While it lives, no script code of this interpreter may start on this thread: a fast loop
  // makes one around a built-in it calls with the values it holds, since a built-in given plain
  // values may still reach code inside them (a mask's symbol functions, a type's defaults).
  class HoldingValues {
   public:
    explicit HoldingValues(const Interpreter& owner) noexcept : saved_(held_by_) {
      held_by_ = &owner;
    }
    ~HoldingValues() { held_by_ = saved_; }
    HoldingValues(const HoldingValues&) = delete;
    HoldingValues& operator=(const HoldingValues&) = delete;

   private:
    const Interpreter* saved_;
  };
  // Each way into script code from outside the evaluator (a function value called, a callback
  // bound, a type's expression or block run) asks here first.
  void EnterScript() const {
    if (held_by_ == this) [[unlikely]]
      throw ValuesHeld{};
  }

 private:
  friend class Lowering;
  // The interpreter whose compiled caller holds values on this thread (HoldingValues), or null.
  static inline thread_local const Interpreter* held_by_ = nullptr;
  // `shared` is a tree from the script cache, finished by the load that
  // stored it: nothing may write it again.
  Module& LoadParsed(std::shared_ptr<const Syntax::SourceText> source,
                     std::shared_ptr<Syntax::MarkupDocument> document,
                     std::optional<std::u16string> path, bool shared = false);
  struct DepthAtHand {
    std::uint64_t Serial = 0;
    std::int32_t* Depth = nullptr;
  };
  static thread_local DepthAtHand depth_at_hand_;
  std::int32_t& FindDepth();
  // The member read of both `GetMember` forms; `node`, when given, places failures and holds
  // the name's hashed text.
  Value ReadMember(const Value& target, std::u16string_view name, const ExprPlan* node,
                   const EvalContext& context);
  void ResolveImports(Module& module);
  void CheckStrict(Module& module);
  Module& ImportScript(Module& from, const Syntax::MarkupElement& element,
                       std::u16string_view path);
  void CheckElement(Module& module, const Syntax::MarkupElement& element, bool is_root);
  void CheckStatements(Module& module, const Syntax::MarkupElement& element);
  const ElementDefinition& ResolveElement(Module& module, const Syntax::MarkupElement& element);
  static bool IsLeaf(const ExprPlan& node) {
    return node.Op == ExprOp::Constant || node.Op == ExprOp::Variable;
  }
  // An operand's value, borrowed when it is a constant or a variable found at
  // its hint (valid until the next step changes a variable), else evaluated
  // into `held`. One step either way.
  // Kept inline by force: the evaluator's file is large enough that the
  // compiler's growth budget would otherwise make every operand a call.
  [[gnu::always_inline]] const Value& Operand(const ExprPlan& node, Scope& scope,
                                              const EvalContext& context, Value& held) {
    if (const Value* value = Borrowed(node, scope)) return *value;
    if (node.Op == ExprOp::Member) {
      if (const Value* item = MemberDirect(node, scope, context)) return *item;
    } else if (node.Op == ExprOp::Index) {
      if (const Value* item = ListItemDirect(node, scope, true)) return *item;
    }
    held = EvaluateDirect(node, scope, context);
    return held;
  }
  // A constant's value, or a variable's found at its hint, borrowed as Operand borrows it, its
  // step counted; null, counting nothing, for any other node.
  [[gnu::always_inline]] const Value* Borrowed(const ExprPlan& node, const Scope& scope) {
    const Value* value = node.Op == ExprOp::Constant   ? &node.Constant
                         : node.Op == ExprOp::Variable ? scope.PeekHinted(node.Name, node.SlotHint)
                                                       : nullptr;
    if (value) Step();
    return value;
  }
  [[gnu::noinline]] void StepsDue(std::int32_t n, const std::int32_t* places, Module* module);
  [[gnu::noinline]] bool StepsPassingDue(std::int32_t n);
  // Whether a checkpoint the passing counters reached finds the run neither cancelled nor
  // past its time.
  bool CheckpointPasses() const;
  // Called in a catch block: locates or wraps what escaped a node, rethrows.
  [[noreturn]] static void Relocate(const ExprPlan& node, const EvalContext& context);
  // What Relocate does to a script error, for the clause beside its catch-all: placed here, the
  // error goes on with one rethrow rather than a second one to sort it.
  [[gnu::cold, gnu::noinline]] static void NodeLeft(WendrilException& error, const ExprPlan& node,
                                                    const EvalContext& context);
  // NodeLeft, then the error as an error completion: thrown on instead when the evaluation has
  // no module, to be placed by the statement around it.
  [[gnu::cold, gnu::noinline]] static Completion ErrorLeft(WendrilException& error,
                                                           const ExprPlan& node,
                                                           const EvalContext& context);
  // Truth's comparison whose step it counted, node by node: out of line, so that Truth's own
  // frame stays small.
  [[gnu::noinline]] bool Compare(const ExprPlan& node, Scope& scope, const EvalContext& context);
  // Compare's operands and decision, for Truth's comparison and CompareFinishing.
  bool Compared(const ExprPlan& node, const Value& left, const Value& right, Value& left_held,
                Value& right_held, const EvalContext& context);
  // An operand that FinishDirect may end in its own error completion.
  static bool OperandFinishes(const ExprPlan& node) {
    return node.Op == ExprOp::Member || (node.Op == ExprOp::Binary && IsArithmetic(node.Binary));
  }
  // TruthFinishing past its number tree: Truth, whose comparison (its step, its number tree,
  // Compare) over operands OperandFinishes takes them through FinishDirect: Error when one ended
  // in an error completion.
  [[gnu::noinline]] Completion CompareFinishing(const ExprPlan& node, Scope& scope,
                                                const EvalContext& context, bool& taken);
  // Runs a function's body; its own catch clauses, if any, take what it throws, and a
  // declared result checks the value.
  Value RunBody(UserFunction& function, Scope& frame);
  // The statements of a <do>: expressions, and assignments that declare in
  // the code form what no scope holds yet. Normal, or the error completion of a call whose
  // value a statement stores (FinishDirect), which stores nothing.
  [[gnu::always_inline]] Completion RunAssignments(const std::vector<const ExprPlan*>& statements,
                                                   Scope& scope, const EvalContext& context);
  // A compound store of a call's value as Evaluate runs it, the call's error completion given.
  [[gnu::noinline]] Completion UpdateFinishing(const ExprPlan& node, Scope& scope,
                                               const EvalContext& context);
  Value RunGuarded(UserFunction& function, Scope& frame);
  // The problem when the value given for a parameter typed by a type parameter is of another
  // type than the one an earlier parameter bound it to; none otherwise.
  static std::optional<std::u16string> OtherGenericType(const struct FunctionShape& shape,
                                                        std::size_t index, const Value& value,
                                                        const Scope& frame,
                                                        const std::u16string& function);
  Value RunCaught(UserFunction& function, Scope& frame);
  // A body's statements, the value they return into `result`; an error completion as
  // RunPlainFrame's.
  void RunStatements(UserFunction& function, Scope& frame, Value& result,
                     Completion* raised = nullptr);
  // A body run while dependencies are traced or timings recorded.
  [[gnu::noinline]] Value RunObserved(UserFunction& function, Scope& frame);
  Value EvaluateCommand(const ExprPlan& node, Scope& scope, const EvalContext& context);
  // The bound arguments of a command against signature `index`: checked, converted, counted,
  // then the handler, timed.
  Value RunCommand(const CommandDefinition& command, std::size_t index, BoundArguments& bound,
                   Scope* scope, Module* module, const ExprPlan* node,
                   const ExprPlan* site = nullptr);
  static BuiltInCallee CalleeOf(const CommandDefinition& command);
  // A user function or lambda called with bare words among its arguments: bound by the binder.
  Value CallUserBound(UserFunction& function, const ExprPlan& node, Scope& scope,
                      const EvalContext& context);
  // The error of an @name that nothing answers: the package that has it, or
  // the nearest command or function name.
  WendrilException UnknownCommand(const ExprPlan& node, Scope& scope, const EvalContext& context);
  // Nobody answers a method call: a retired method, a package not imported, or the plural
  // message with its did-you-mean and hint.
  WendrilException NoMethod(const Value& target, const ExprPlan& node, const EvalContext& context);
  // A registered method with a parameter text: its arguments bound, checked and converted.
  // `unwrapped_as_is`: the receiver was not a refined value, so it may be handed over.
  Value InvokeBound(const MethodDefinition& method, const Value& target, bool unwrapped_as_is,
                    const ExprPlan& node, Scope& scope, const EvalContext& context,
                    ArgumentSource* given, const Value* stored_back);
  Value EvaluateCall(const ExprPlan& node, Scope& scope, const EvalContext& context);
  // A call of a plain user function with as many positional arguments as it has parameters:
  // the arguments go straight into the slots of its new scope, or to its compiled body, and
  // nothing else is built. False, having run nothing, when the call needs the binder.
  // The plain call of the user function a call by name finds at its site's hint, held for the
  // call; false, having run nothing, when the hint finds none or the call needs more.
  // Given `raised`, an interpreted body's error completion is left waiting with it set.
  bool CallAtHint(const ExprPlan& node, Scope& scope, const EvalContext& context, Value& result,
                  Completion* raised = nullptr);
  // A record type at the site's hint given its fields by name, made as EvaluateCommand would
  // make it, without its lookups; false, nothing evaluated, for any other call.
  [[gnu::noinline]] bool ConstructAtHint(const ExprPlan& node, Scope& scope,
                                         const EvalContext& context, Value& result);
  // The call CallPlain does not take, given values alone: its arguments evaluated into the stack
  // and handed to CallUser, as the general call by name hands them; false, having run nothing,
  // for any other.
  [[gnu::noinline]] bool CallPlaced(UserFunction& user, const ExprPlan& node, Scope& scope,
                                    const EvalContext& context, Value& result);
  // CallPlaced for a NamedValues call: each value evaluated into the parameter its interned
  // name finds (FunctionShape::Places), then bound and run as the general call binds and runs
  // them; false, having run nothing, when the general call is to bind them.
  [[gnu::noinline]] bool CallPlacedNamed(UserFunction& user, const ExprPlan& node, Scope& scope,
                                         const EvalContext& context, Value& result);
  // The body of a call whose values are bound (one per parameter, moved out): `block` when
  // BoundBlock gave one, with the declared result checked, else a frame of them.
  Value RunBound(UserFunction& function, BoundValues& values, const CompiledBlock* block);
  // The caller keeps the function alive for the call.
  bool CallPlain(UserFunction& user, const ExprPlan& node, Scope& scope, const EvalContext& context,
                 Value& result, Completion* raised = nullptr);

 public:
  // Whether a bare word may stand for a literal (a money amount, a pattern
  // literal): nothing visible from the scope or the module has its name.
  static bool CanBeLiteral(std::u16string_view word, Scope* scope, const Module* module);
  // The value of a word that one pattern type visible from the scope reads,
  // when one does; several raise a Type error.
  bool PatternLiteralValue(std::u16string_view word, Scope& scope, const EvalContext& context,
                           Value& out);
  // The same for a compound word (SKU-44, 1.4.2) whose bare names all may be literal.
  bool CompoundLiteral(const ExprPlan& node, Scope& scope, const EvalContext& context, Value& out);
  // A bare-dot member read where it stands: on its owner (the loop item or
  // this), else a bare .name is the text of the name.
  Value ResolveDot(const ExprPlan& node, Scope& scope, const EvalContext& context);
  // A `.name` shorthand given to a parameter of that type: the text of a field name where a
  // record type with the field is wanted (resolved in `type_scope` and `type_module`), the
  // function where a function is, else the member read on its owner.
  Value DotForType(const Value& value, const std::optional<std::u16string>& type,
                   Scope* type_scope = nullptr, Module* type_module = nullptr);
  // The same for a built-in's parameter: kept for a callback, read on its owner (when it has
  // one) for an untyped one, the member's name for a parameter of words.
  Value DotForParameter(const Value& value, bool takes_function, bool words, bool anything);
  // Reads a shorthand's member on `owner`, else on the owner found around where it was written.
  Value ResolveShorthand(class UserFunction& shorthand, const Value* owner);
  // $name[i] or $name[i][j]... of a variable's list (and lists in it) under number keys a
  // variable or constant gives, within the lists: the item in place, with the steps of the nodes
  // below `node` added to `steps`. Null, counting nothing, when the general read must decide.
  // The item of a list shared between threads is copied into `scratch`; without it, null.
  static const Value* ListItemInPlace(const ExprPlan& node, const Scope& scope, std::int32_t& steps,
                                      Value* scratch);

 private:
  // A user function's arguments with their bare-dot functions bound to the
  // parameters; none when nothing changed.
  struct DotArguments {
    std::vector<Value> Positional;
    std::vector<std::pair<std::u16string, Value>> Named;
  };
  std::optional<DotArguments> BindDots(const UserFunction& function,
                                       std::span<const Value> positional,
                                       const std::vector<std::pair<std::u16string, Value>>* named);
  // A lambda called straight from a script with more positional values than
  // it has parameters fails at the first surplus one.
  void CheckLambdaCount(const Value& function, const ExprPlan& node, std::size_t given,
                        bool no_names, const EvalContext& context);
  Value EvaluateVariable(const ExprPlan& node, Scope& scope, const EvalContext& context);
  Value EvaluateMatch(const ExprPlan& node, Scope& scope, const EvalContext& context);
  Value EvaluateCatch(const ExprPlan& node, Scope& scope, const EvalContext& context);
  Value EvaluateLambda(const ExprPlan& node, Scope& scope, const EvalContext& context);
  Value EvaluateAssign(const ExprPlan& node, Scope& scope, const EvalContext& context);
  // EvaluateAssign past its value: the compound operator and the store.
  Value Assigned(const ExprPlan& node, Value value, Scope& scope, const EvalContext& context);
  Value EvaluateThrow(const ExprPlan& node, Scope& scope, const EvalContext& context);
  Value EvaluateTryEach(const ExprPlan& node, Scope& scope, const EvalContext& context);
  Value EvaluateCast(const ExprPlan& node, Scope& scope, const EvalContext& context);
  Value EvaluateRange(const ExprPlan& node, Scope& scope, const EvalContext& context);
  Value EvaluatePipe(const ExprPlan& node, Scope& scope, const EvalContext& context);
  Value EvaluateUnary(const ExprPlan& node, Scope& scope, const EvalContext& context);
  // target->name(...): a built-in the site already found, with a few positional values, is
  // called with them as they are; any other call is InvokeMethod's.
  Value EvaluateMethodCall(const ExprPlan& node, Scope& scope, const EvalContext& context);
  // A record receiver's call with at most four positional values, of the method its type
  // declares when InvokeMethod would call that one first: false, nothing evaluated, otherwise.
  // Inlined into its one caller, whose record receivers are most of its calls.
  [[gnu::always_inline]] bool CallRecordMethod(const Value& target, const ExprPlan& node,
                                               Scope& scope, const EvalContext& context,
                                               Value& result);
  // $name.member of a variable's map or record, read where the map holds it, with the
  // variable's step counted; null (counting nothing) when the general read must decide.
  const Value* MemberInPlace(const ExprPlan& node, Scope& scope, const EvalContext& context);
  // MemberInPlace for an operand or a value taken without entering Evaluate: the node's step
  // counted as Evaluate counts it, what the read raises located at the node; null (false),
  // counting nothing, when the general read must decide. The second copies the item into
  // `value`, so that the callers it is inlined into make no copy of their own.
  [[gnu::noinline]] const Value* MemberDirect(const ExprPlan& node, Scope& scope,
                                              const EvalContext& context);
  [[gnu::noinline]] bool MemberDirect(const ExprPlan& node, Scope& scope,
                                      const EvalContext& context, Value& value);
  // Both read their item through MemberFound, without a step or the guard.
  void MemberStepped(const ExprPlan& node, const Value* record, Scope& scope,
                     const EvalContext& context);
  // $name[key] of a variable's map or record under a text key a variable or constant gives,
  // read in place as MemberInPlace reads; null when the general read must decide.
  const Value* IndexInPlace(const ExprPlan& node, Scope& scope, const EvalContext& context);
  // ListItemInPlace with every step counted (the node's own too, with `own`), when no check is
  // due among them; else null, counting nothing.
  const Value* ListItemDirect(const ExprPlan& node, const Scope& scope, bool own) {
    std::int32_t steps = own ? 1 : 0;
    const Value* item = ListItemInPlace(node, scope, steps, nullptr);
    return item && StepsClear(steps) ? item : nullptr;
  }
  void EvaluateArguments(const ExprPlan& node, Scope& scope, const EvalContext& context,
                         std::vector<Value>& positional,
                         std::vector<std::pair<std::u16string, Value>>& named);
  // Whether a method's receiver is held by the call alone, or by it and the plain variable
  // that the call's result replaces (ExprPlan::AssignsBack).
  bool HeldOnlyHere(const Value& receiver, const ExprPlan& node, Scope& scope,
                    const Value* stored_back) const;
  // Whether the map entry or list item `place` names (ExprPlan::AssignsBackEntry) holds
  // `object`, its holder a plain variable of the scopes (EntryOf).
  static bool HeldInEntry(const HeapObject* object, const ExprPlan& place, Scope& scope);
  // Whether InvokeMethod finds a method of that name for the value without trying it (an
  // object that answers its own methods says so only when called): a piped bare name is a
  // method before it is a command.
  bool HasMethodFor(const Value& target_in, std::u16string_view name, Module* from);
  // As EvaluateArguments, with bare flag and word arguments bound to the method's parameters.
  void EvaluateMethodArguments(const MethodDefinition& method, const ExprPlan& node, Scope& scope,
                               const EvalContext& context, std::vector<Value>& positional,
                               std::vector<std::pair<std::u16string, Value>>& named);

  std::shared_ptr<WendrilHost> host_;
  // The host of the interpreter evaluating a native operator on this thread (OperatorHost).
  static inline thread_local WendrilHost* operator_host_ = nullptr;
  // The registry's operator table once asked (NativeRuns); every thread finds the same one.
  std::atomic<const NativeRunTable*> native_runs_{nullptr};
  PackageRegistry* registry_;
  InterpreterOptions options_;
  std::map<std::u16string, std::unique_ptr<Module>> modules_;
  std::set<std::u16string> loading_;
  std::vector<std::unique_ptr<Module>> text_modules_;
  const std::uint64_t serial_;

  // Step counters, shared by every thread of the run: the step the next check is due at and
  // the steps left before it, so the count so far is their difference.
  std::atomic<std::int64_t> next_check_{0};
  std::atomic<std::int64_t> left_{0};
  std::atomic<std::int64_t> next_checkpoint_{1024};
  std::chrono::steady_clock::time_point started_;

  std::atomic<bool> threaded_{false};
  // Set while StopSpawned waits for the threads: their next step stops them.
  std::atomic<bool> stopping_{false};
  std::mutex spawned_lock_;
  std::vector<std::unique_ptr<StackThread>> spawned_;
  std::mutex captured_lock_;
  std::mutex compiler_lock_;
  // Captured scopes, and closures holding values that may hold others (MakeClosure); null where
  // one went before the sweep (TryRecent).
  std::vector<Ref<HeapObject>> captured_;
  // TryRecent's listing and what it cut, kept for their room.
  std::vector<HeapObject*> recent_scratch_;
  std::vector<Ref<HeapObject>> recent_cut_;
  // The scope the last brief run left (`BriefScope`), emptied and under no scope, or null.
  ScopeRef spare_scope_;
  // Size of captured_ at which KeepCaptured next drops the scopes nothing else holds.
  void Kept(HeapObject& object, std::unique_lock<std::mutex>& guard);
  // A closure the list took kRecent closures ago, most often let go by now (a counter made on
  // each turn and dropped on the next): freed at once when only the list and what it captured
  // hold it, while it is still in the cache, rather than a thousand closures later by the
  // sweep. Each is tried once, single-threaded only.
  static constexpr std::size_t kRecent = 4;
  void TryRecent(Ref<HeapObject>& kept);
  std::size_t next_sweep_ = 1024;
  // Whether no spawned thread of this run is running, so that one thread alone reaches the
  // values no other interpreter shares.
  bool AloneInRun();
  std::unique_ptr<ScriptTypes> types_;
  // Folder to its project file (none outside a project), and project file to its extension
  // set; building a set runs the project's modules, which ask again.
  std::recursive_mutex project_lock_;
  std::map<std::u16string, std::optional<std::u16string>> project_files_;
  std::map<std::u16string, std::unique_ptr<ProjectExtensionSet>> project_sets_;
  std::map<std::u16string, std::vector<std::u16string>> model_files_;
  std::mutex package_state_lock_;
  std::map<std::u16string, std::shared_ptr<void>, std::less<>> package_state_;
  // Pointers into package_state_, which keeps the states until the interpreter goes.
  std::array<std::atomic<void*>, kPackageSlots> package_slots_{};
};

inline int Interpreter::NativeIndex(BinOp op) noexcept {
  switch (op) {
    case BinOp::Add:
      return 0;
    case BinOp::Subtract:
      return 1;
    case BinOp::Multiply:
      return 2;
    case BinOp::Divide:
      return 3;
    case BinOp::Modulo:
      return 4;
    case BinOp::FloorModulo:
      return 5;
    case BinOp::FloorDivide:
      return 6;
    case BinOp::Power:
      return 7;
    case BinOp::In:
      return 8;
    case BinOp::Less:
    case BinOp::Greater:
    case BinOp::LessEqual:
    case BinOp::GreaterEqual:
    case BinOp::Equal:
    case BinOp::NotEqual:
    case BinOp::Same:
    case BinOp::NotSame:
    case BinOp::Unknown:
      return -1;
  }
  return -1;
}

}  // namespace Wendril::Core
