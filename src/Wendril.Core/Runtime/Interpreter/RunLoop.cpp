// Running a module: the run thread, the top level, the entry function, and
// statement lists element by element with hoisted declarations and the
// if/elif/else chain state.
#include <filesystem>

#include "Wendril.Core/Runtime/Interpreter/DebugStack.h"
#include "Wendril.Core/Runtime/Interpreter/DirectEvaluation.h"
#include "Wendril.Core/Runtime/Interpreter/ElementRun.h"
#include "Wendril.Core/Runtime/Interpreter/EntryScript.h"
#include "Wendril.Core/Runtime/Interpreter/Extensions.h"
#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/ProjectExtensionSet.h"
#include "Wendril.Core/Runtime/Interpreter/RunState.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptExports.h"
#include "Wendril.Core/Runtime/Interpreter/StackThread.h"
#include "Wendril.Core/Runtime/Interpreter/TimingNames.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Values/ControlSignal.h"
#include "Wendril.Core/Runtime/Values/ErrorReport.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/WholeNumbers.h"
#include "Wendril.Syntax/Metadata/ContentRules.h"

namespace Wendril::Core {

int Interpreter::Run(Module& module) {
  if (RunState::Current().RunThread) return RunHere(module);
  int code = 0;
  StackThread::RunAndWait(StackThread::kRunStack, [&] {
    RunState::Current().RunThread = true;
    code = RunHere(module);
  });
  return code;
}

int Interpreter::RunHere(Module& module) {
  TimingRecorder::Frame timing = TimingNames::Phase(u"run", module.Path);
  // With a debugger attached the run thread keeps a call stack for it.
  std::unique_ptr<Runtime::Debugging::DebugStack> stack;
  struct Unset {
    Runtime::Debugging::DebugStack*& slot;
    bool set;
    ~Unset() {
      if (set) slot = nullptr;
    }
  } unset{RunState::Current().Debug, false};
  if (options_.Debugger && !RunState::Current().Debug) {
    stack = std::make_unique<Runtime::Debugging::DebugStack>(module);
    RunState::Current().Debug = stack.get();
    unset.set = true;
  }
  try {
    RunModule(module);
    int code = 0;
    const std::u16string name = EntryScript::FunctionName(module.Directory);
    Value entry;
    if (module.TopScope && module.TopScope->HasOwn(Names::Intern(name)) &&
        module.TopScope->TryGet(Names::Intern(name), entry) && entry.IsFunction()) {
      auto* function = static_cast<FunctionValue*>(entry.Object())->AsUser();
      if (function && !function->IsLambda && function->Where == &module) {
        int required = 0;
        for (const ParameterPlan& p : function->Shape->Parameters) {
          if (!p.Default && !p.Optional && !p.Rest) ++required;
        }
        if (required > 1) {
          WendrilException error(EntryScript::TooManyParameters(name), u"Argument");
          Located(error, module, function->Declared ? function->Declared->Offset : 0);
          throw error;
        }
        std::vector<Value> arguments;
        if (!function->Shape->Parameters.empty()) {
          auto list = ListObject::Make();
          for (const std::u16string& a : host_->ScriptArguments()) list->Append(Value::Text(a));
          arguments.push_back(Value::Object(list));
        }
        Value result = Call(entry, arguments, nullptr, nullptr, &module);
        double number = 0;
        if (result.IsNumber()) {
          number = result.AsNumber();
          if (number == static_cast<double>(static_cast<std::int64_t>(number)) &&
              number >= -2147483648.0 && number <= 2147483647.0) {
            code = static_cast<int>(number);
          }
        }
      }
    }
    WaitForSpawned();
    // Ctrl+C while the run waited for its threads stops the run too.
    if (options_.Cancellation.IsCancelled()) throw WorkCancelled();
    host_->FlushLogs();
    host_->Flush();
    return code;
  } catch (const ExitSignal& exit) {
    StopSpawned();
    host_->Flush();
    return exit.Code();
  } catch (...) {
    host_->Flush();
    throw;
  }
}

void Interpreter::RunModule(Module& module) {
  if (module.Ran || module.Running) return;
  module.Running = true;
  TimingRecorder::Frame timing;
  if (TimingRecorder* recorder = TimingRecorder::Current()) {
    timing = TimingNames::Enter(*recorder, TimingKind::Script, module.DisplayName, module.Path);
  }
  struct Done {
    Module& m;
    ~Done() {
      m.Running = false;
      m.Ran = true;
    }
  } done{module};
  // The project's native types are visible to every module of the project, its extension
  // files' methods too (the module's own extensions, hoisted below, replace them).
  module.Project = ProjectExtensionsFor(module);
  ScopeRef outer;
  if (module.Project) {
    outer = module.Project->Scope;
    for (Module* extension : module.Project->Modules) {
      if (extension != &module) Extensions::Import(module, *extension);
    }
  }
  // The scripts imported packages ship live in a scope of their own between the two, made only
  // when a package ships any.
  bool ships = false;
  for (WendrilPackage* package : module.Packages) ships = ships || !package->Sources().empty();
  if (ships) {
    ScopeRef sources = outer ? Scope::Child(outer.Get()) : Scope::Root(&threaded_);
    module.TopScope = Scope::Child(sources.Get());
    for (WendrilPackage* package : module.Packages) {
      DeclarePackageSources(module, *package, *sources);
    }
  } else {
    module.TopScope = outer ? Scope::Child(outer.Get()) : Scope::Root(&threaded_);
  }
  Scope& scope = *module.TopScope;
  for (WendrilPackage* package : module.Packages) {
    for (const VariableDefinition& variable : package->Variables()) {
      if (variable.OnlyWhereNamed && module.Source &&
          module.Source->Text().find(variable.Name) == std::u16string_view::npos) {
        continue;
      }
      scope.Declare(Names::Intern(variable.Name), variable.Factory(*this, module));
    }
  }
  Completion flow;
  if (module.PackageRooted) {
    ElementResult result = ExecuteElement(*module.RootPlan, scope, module, {});
    flow = result.Flow;
  } else {
    flow = ExecuteNodes(module.RootPlan->Children, scope, module, false, true);
  }
  if (flow == Completion::Break || flow == Completion::Continue) {
    RunState& state = RunState::Current();
    throw OutsideLoop(flow, state.SignalAt, state.SignalModule ? *state.SignalModule : module);
  }
  if (flow == Completion::Return) RunState::Current().Returned = Value();
  ScriptExports::CollectExports(module);
}

WendrilException Interpreter::GuardFellThrough() {
  return WendrilException(
      u"The guard's failure block must leave with return, throw, break, continue or exit.",
      u"Syntax");
}

WendrilException Interpreter::OutsideLoop(Completion flow, const ElementPlan* at, Module& module) {
  WendrilException error(
      Syntax::ContentRules::OutsideLoop(flow == Completion::Break ? u"break" : u"continue"),
      u"Syntax");
  Located(error, module, at ? at->Offset : 0);
  return error;
}

BodyCompiler* Interpreter::CompilerFor(Module& module) {
  if (BodyCompiler* compiler = module.Compiler.load(std::memory_order_acquire)) return compiler;
  const BodyCompilerFactory factory = BodyCompilers::Installed();
  if (!factory) return nullptr;
  std::lock_guard<std::mutex> guard(compiler_lock_);
  if (BodyCompiler* compiler = module.Compiler.load(std::memory_order_acquire)) return compiler;
  module.OwnedCompiler = factory(*this, module);
  module.Compiler.store(module.OwnedCompiler.get(), std::memory_order_release);
  return module.OwnedCompiler.get();
}

void Interpreter::RaiseOn() { throw RunState::TakeRaised(); }

Completion Interpreter::RunNodes(const StatementList& nodes, Scope& scope, Module& module,
                                 bool regions, bool script) {
  // Most lists import nothing, hoist nothing and are not compiled: their statements run in
  // turn, in a frame small enough for a call's every block.
  const bool compiles = Compiles() && nodes.Compiled.Owned() && module.Owner == this;
  if (module.ImportsScripts || nodes.Hoists || compiles) {
    // A list the body compiler made a block of runs that block instead.
    const bool tried = compiles && !module.ImportsScripts && !script;
    if (tried) {
      // Every call runs its body's lists: in the scopes mode a list's block, once made, is
      // found without asking the compiler.
      if (options_.Mode == Compilation::Scopes) {
        if (const CompiledBlock* block = BodyCompilers::ScopeBlock(nodes.Compiled)) {
          return block->Run(scope);
        }
      }
      if (BodyCompiler* compiler = CompilerFor(module)) {
        if (const CompiledBlock* block = compiler->Get(nodes, regions)) return block->Run(scope);
      }
    }
    return ExecutePrepared(nodes, scope, module, regions, script, tried);
  }
  Value returned;
  const Completion flow = RunInTurn(nodes, scope, module, returned);
  if (flow == Completion::Return) RunState::Current().Returned = std::move(returned);
  return flow;
}

Completion Interpreter::RunListPrepared(const StatementList& nodes, Scope& scope, Module& module,
                                        Value& result) {
  const Completion flow = RunNodes(nodes, scope, module, true);
  if (flow == Completion::Return) result = std::move(RunState::Current().Returned);
  return flow;
}

[[gnu::always_inline]] inline Completion Interpreter::RunAssignments(
    const std::vector<const ExprPlan*>& statements, Scope& scope, const EvalContext& context) {
  for (const ExprPlan* statement : statements) {
    if (statement->PlainStore) {
      Value value;
      if (FinishDirect(*statement->B, scope, context, value) == Completion::Error) [[unlikely]]
        return Completion::Error;
      const ExprPlan& target = *statement->A;
      // A variable already visible and plain takes the value in place.
      if (target.Op == ExprOp::Variable && !threaded_.load(std::memory_order_relaxed)) {
        // A local's first store: its hint names this scope's next slot, where the last run
        // declared it, and no scope has the name's bit, so it is declared without a lookup.
        const bool code = context.From->IsCode;
        if (target.SlotHint.load(std::memory_order_relaxed) == scope.OwnCount() && code &&
            scope.HeldNowhere(target.Name) && !scope.IsShared()) {
          scope.DeclareFresh(target.Name, std::move(value));
          continue;
        }
        bool plain = false;
        if (Value* slot = scope.SlotHinted(target.Name, target.SlotHint, plain)) {
          if (plain) {
            *slot = std::move(value);
            continue;
          }
          // Visible, so nothing is declared: a method's field, the record's own store (its
          // refusal placed as AssignValue places it), or a typed variable.
          try {
            if (scope.StoreFoundField(target.Name, target.SlotHint, *slot, value)) continue;
          } catch (WendrilException& error) {
            if (context.From) Located(error, *context.From, target.Offset);
            throw;
          }
          AssignValue(target, std::move(value), scope, context, false);
          continue;
        } else if (code && !scope.IsShared()) {
          // No scope holds the name (one walk said so): the code form declares it here, and
          // the hint names its slot for the next run's first store and for this run's stores.
          target.SlotHint.store(scope.OwnCount(), std::memory_order_relaxed);
          scope.DeclareFresh(target.Name, std::move(value));
          continue;
        }
      }
      // The code form declares a name that nothing holds yet.
      Value existing;
      const bool declares = context.From->IsCode && !scope.TryGet(target.Name, existing);
      AssignValue(target, std::move(value), scope, context, declares);
      continue;
    }
    if (const ExprPlan* value = statement->B; value && statement->Op == ExprOp::Assign &&
                                              value->Op == ExprOp::CommandCall &&
                                              value->PlainArguments && value->Inclusive) {
      if (UpdateFinishing(*statement, scope, context) == Completion::Error) [[unlikely]]
        return Completion::Error;
      continue;
    }
    Evaluate(*statement, scope, context);
  }
  return Completion::Normal;
}

Completion Interpreter::RunInTurn(const StatementList& nodes, Scope& scope, Module& module,
                                  Value& result) {
  ElementResult chain;
  // A debugger is set for the interpreter's life and a timing recorder for the command's:
  // asked once per list. Watched, every statement goes through RunElement, which gives a timed
  // <do> and guard their handlers' entries.
  const bool watched = options_.Debugger != nullptr || TimingRecorder::Current();
  for (const ElementPlan* node : nodes) {
    const ElementPlan& element = *node;
    // What ExecuteElement does for an if, a return or a do, without its frame (a direct
    // statement has a handler).
    if (element.Direct == DirectStatement::None || watched) [[unlikely]] {
      chain = RunElement(element, scope, module, chain);
      if (chain.Flow == Completion::Normal) continue;
      if (chain.Flow == Completion::Return) result = std::move(RunState::Current().Returned);
      return chain.Flow;
    }
    Step();
    try {
      const EvalContext context{&module};
      switch (element.Direct) {
        case DirectStatement::If: {
          bool taken;
          if (TruthFinishing(*element.Test->Expression, scope, context, taken) == Completion::Error)
              [[unlikely]]
            return Completion::Error;
          Completion flow = Completion::Normal;
          if (taken) {
            // A block that declares nothing runs in the scope around it.
            const StatementList& body = element.Children;
            if (body.Declares) {
              ScopeRef inner = Scope::Child(&scope);
              flow = RunList(body, *inner, module, result);
            } else if (body.size() == 1 && body[0]->Direct == DirectStatement::Return &&
                       RunsInTurn(body, module)) {
              // A guard's one return: its step and its value as its list runs them, without
              // the list's frame.
              const ElementPlan& only = *body[0];
              Step();
              try {
                return ReturnValue(only, scope, context, result);
              } catch (...) {
                StatementFailed(only, module);
              }
            } else {
              flow = RunList(body, scope, module, result);
            }
          }
          if (flow != Completion::Normal) return flow;
          chain = {1, static_cast<std::uint8_t>(taken), flow};
          break;
        }
        case DirectStatement::Return:
          return ReturnValue(element, scope, context, result);
        case DirectStatement::Guard: {
          if (Truth(*element.Test->Expression, scope, context)) {
            chain = {};
            break;
          }
          const StatementList& body = element.Children;
          Completion flow;
          if (body.Declares) {
            ScopeRef inner = Scope::Child(&scope);
            flow = RunList(body, *inner, module, result);
          } else {
            flow = RunList(body, scope, module, result);
          }
          if (flow != Completion::Normal) return flow;
          throw GuardFellThrough();
        }
        default:
          if (RunAssignments(element.ContentStatements, scope, context) == Completion::Error)
              [[unlikely]] {
            return Completion::Error;
          }
          chain = {};
          break;
      }
    } catch (WendrilException& error) {
      ErrorLeft(error, element, module);
      return RunState::Raise(error);
    } catch (...) {
      StatementFailed(element, module);
    }
  }
  return Completion::Normal;
}

Completion Interpreter::ExecutePrepared(const StatementList& nodes, Scope& scope, Module& module,
                                        bool regions, bool script, bool tried) {
  size_t first = 0;
  if (module.ImportsScripts) {
    while (first < nodes.size() && nodes[first]->Name == u"import") {
      ExecuteElement(*nodes[first], scope, module, {});
      ++first;
    }
  }
  // A script's top level compiles with what the interpreter does first (the
  // imports above, the hoisting below) passed over; a debugger sees each
  // statement of it in the interpreter.
  const CompiledBlock* top = nullptr;
  const bool compiles = Compiles() && nodes.Compiled.Owned() && module.Owner == this;
  if (script && compiles) {
    if (BodyCompiler* compiler = CompilerFor(module)) top = compiler->GetScript(nodes);
  }
  // A list the body compiler made a block of runs that block instead.
  if (!top && first == 0 && compiles && !tried) {
    if (BodyCompiler* compiler = CompilerFor(module)) {
      if (const CompiledBlock* block = compiler->Get(nodes, regions)) return block->Run(scope);
    }
  }
  const bool hoisted = nodes.Hoists;
  if (hoisted) {
    for (size_t i = first; i < nodes.size(); ++i) {
      const ElementPlan& node = *nodes[i];
      if (!node.IsFunction) continue;
      // A second function of one name in one list is refused.
      for (size_t j = first; j < i; ++j) {
        if (nodes[j]->IsFunction && nodes[j]->VariableName == node.VariableName) {
          const AttributePlan* name = node.Attribute(u"name");
          WendrilException error(
              u"A function named '" + Names::Text(node.VariableName) + u"' is already declared.",
              u"Syntax");
          Located(error, module, name ? name->Offset : node.Offset);
          throw error;
        }
      }
      try {
        DeclareFunction(node, scope, module);
      } catch (WendrilException& error) {
        Located(error, module, node.Offset);
        throw;
      }
    }
    for (size_t i = first; i < nodes.size(); ++i) {
      const ElementPlan& node = *nodes[i];
      if (node.IsTypeDeclaration) ExecuteElement(node, scope, module, {});
    }
    // Extensions after the types, since they may extend a type declared below them.
    for (size_t i = first; i < nodes.size(); ++i) {
      const ElementPlan& node = *nodes[i];
      if (node.IsExtension) ExecuteElement(node, scope, module, {});
    }
  }
  if (top) return top->Run(scope);
  ElementResult chain;
  for (size_t i = first; i < nodes.size(); ++i) {
    const ElementPlan& node = *nodes[i];
    if (hoisted && (node.IsFunction || node.IsTypeDeclaration || node.IsExtension)) {
      chain = {};
      continue;
    }
    chain = RunElement(node, scope, module, chain);
    if (chain.Flow != Completion::Normal) return chain.Flow;
  }
  return Completion::Normal;
}

ElementResult Interpreter::RunElement(const ElementPlan& element, Scope& scope, Module& module,
                                      ElementResult previous) {
  Step();
  if (!element.Handler) {
    WendrilException error(
        u"<" + std::u16string(element.Name) + u"> only works in web pages served by wendril serve.",
        u"Syntax");
    Located(error, module, element.Offset);
    throw error;
  }
  if (options_.Debugger) [[unlikely]] {
    DebugStatement(element, scope, module);
  }
  try {
    const EvalContext context{&module};
    switch (element.Direct) {
      case DirectStatement::If: {
        bool taken;
        if (TruthFinishing(*element.Test->Expression, scope, context, taken) == Completion::Error)
            [[unlikely]]
          return {0, 0, Completion::Error};
        Completion flow = Completion::Normal;
        if (taken) {
          // A block that declares nothing runs in the scope around it.
          if (element.Children.Declares) {
            ScopeRef inner = Scope::Child(&scope);
            flow = RunNodes(element.Children, *inner, module, true);
          } else {
            flow = RunNodes(element.Children, scope, module, true);
          }
        }
        return {1, static_cast<std::uint8_t>(taken), flow};
      }
      case DirectStatement::Return: {
        Value value;
        if (element.ValueAttribute)
          value = Evaluate(*element.ValueAttribute->Expression, scope, context);
        RunState::Current().Returned = std::move(value);
        return {0, 0, Completion::Return};
      }
      case DirectStatement::Do:
        // Timed runs go through the handler, so each <do> keeps its own entry.
        if (TimingRecorder::Current()) break;
        return {0, 0, RunAssignments(element.ContentStatements, scope, context)};
      case DirectStatement::Guard:
      case DirectStatement::None:
        break;
    }
    ElementRun run(*this, module, element, scope, previous);
    if (TimingRecorder* recorder = TimingRecorder::Current()) [[unlikely]] {
      TimingRecorder::Frame timing = TimingNames::Element(*recorder, element.Name);
      return element.Handler(run);
    }
    return element.Handler(run);
  } catch (WendrilException& error) {
    ErrorLeft(error, element, module);
    return {0, 0, RunState::Raise(error)};
  } catch (...) {
    StatementFailed(element, module);
  }
}

void Interpreter::ErrorLeft(WendrilException& error, const ElementPlan& element, Module& module) {
  Located(error, module, element.Offset);
  if (options_.Debugger) DebugThrown(error);
}

void Interpreter::StatementFailed(const ElementPlan& element, Module& module) {
  try {
    throw;
  } catch (WendrilException& error) {
    ErrorLeft(error, element, module);
    throw;
  } catch (const ControlSignal&) {
    throw;
  } catch (const WorkCancelled&) {
    if (options_.Cancellation.IsCancelled()) {
      WendrilException error(u"The script was stopped.", u"Cancelled");
      Located(error, module, element.Offset);
      throw error;
    }
    throw;
  } catch (const RecursionTooDeep&) {
    throw;
  } catch (const std::exception&) {
    WendrilException error = ErrorReport::ToWendril(std::current_exception());
    if (error.Type() == u"Internal") throw;
    Located(error, module, element.Offset);
    throw error;
  }
}

void Interpreter::DebugStatement(const ElementPlan& element, Scope& scope, Module& module) {
  Runtime::Debugging::DebugStack* stack = RunState::Current().Debug;
  if (!stack) return;
  const Runtime::Debugging::FramePtr top = stack->Top();
  top->Module = &module;
  top->Element = element.Element;
  top->Scope = ScopeRef(&scope);
  options_.Debugger->Statement(*this, *stack);
}

void Interpreter::DebugThrown(const WendrilException& error) {
  Runtime::Debugging::DebugStack* stack = RunState::Current().Debug;
  if (!stack) return;
  // An error passing up through several elements is reported once.
  if (stack->LastThrown && stack->LastThrown->SameError(error)) return;
  stack->LastThrown = error;
  options_.Debugger->Thrown(*this, *stack, error);
}

UserFunction& Interpreter::DeclareFunction(const ElementPlan& element, Scope& scope, Module& module,
                                           bool keep) {
  auto shape = std::static_pointer_cast<const FunctionShape>(element.Prepared);
  if (!element.HasVariableName || Names::Text(element.VariableName).empty()) {
    WendrilException error(u"<fn> needs a name, such as <fn name=\"greet\" params=\"who\">.",
                           u"Syntax");
    Located(error, module, element.Offset);
    throw error;
  }
  auto function =
      MakeRef<UserFunction>(Names::Text(element.VariableName), shape, scope, &module, false);
  function->Declared = &element;
  UserFunction& result = *function;
  if (keep) KeepCaptured(scope);
  scope.Declare(element.VariableName, Value::Object(function));
  return result;
}

}  // namespace Wendril::Core
