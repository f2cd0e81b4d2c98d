// The core statements that steer the run: branches, loops, match,
// functions, calls, spawn and error handling. Break, continue and return
// leave as completions.
#include "Wendril.Core/Runtime/CorePackage/CoreHandlers.h"
#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/CatchClauses.h"
#include "Wendril.Core/Runtime/Interpreter/DotMembers.h"
#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/Generics.h"
#include "Wendril.Core/Runtime/Interpreter/MatchCase.h"
#include "Wendril.Core/Runtime/Interpreter/ReturnedBlock.h"
#include "Wendril.Core/Runtime/Interpreter/RunState.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Types/EnumType.h"
#include "Wendril.Core/Runtime/Values/ControlSignal.h"
#include "Wendril.Core/Runtime/Values/ErrorType.h"
#include "Wendril.Core/Runtime/Values/ErrorTypes.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/NumberRange.h"
#include "Wendril.Core/Runtime/Values/SetValue.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Markup/MarkupAttribute.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/Spelling.h"

namespace Wendril::Core::CoreHandlers {
namespace {

struct LoopNaming {
  std::vector<NameId> Names;
  std::optional<NameId> Position;
};

bool Test(ElementRun& run) {
  const AttributePlan* test = run.Element.Test;
  if (!test) return false;
  if (test->Expression) return run.Owner.Truth(*test->Expression, run.In, run.Context());
  // A comparison gives a boolean: no call needed to tell its truth.
  const Value value = run.Eval(*test);
  return value.IsBool() ? value.AsBool() : Values::Truthy(value);
}

// A loop body's completion: true when the loop ends. A return and an error go on past it.
bool Ends(Completion flow, Completion& passed) {
  if (flow == Completion::Break) return true;
  if (flow == Completion::Return || flow == Completion::Error) {
    passed = flow;
    return true;
  }
  return false;
}

}  // namespace

ElementResult If(ElementRun& run) {
  const bool taken = Test(run);
  Completion flow = Completion::Normal;
  if (taken) flow = run.RunBlock();
  return {1, static_cast<std::uint8_t>(taken), flow};
}

ElementResult Elif(ElementRun& run) {
  if (!run.Previous.Chain) {
    throw run.Fail(u"<elif> must come right after an <if> or <elif>.", u"Syntax");
  }
  if (run.Previous.Taken) return {1, 1, Completion::Normal};
  return If(run);
}

ElementResult Else(ElementRun& run) {
  if (!run.Previous.Chain) {
    throw run.Fail(u"<else> must come right after an <if>, <elif> or <for>.", u"Syntax");
  }
  if (run.Previous.Taken) return {};
  return {0, 0, run.RunBlock()};
}

ElementResult Guard(ElementRun& run) {
  if (Test(run)) return {};
  const Completion flow = run.RunBlock();
  if (flow != Completion::Normal) return {0, 0, flow};
  WendrilException error = Interpreter::GuardFellThrough();
  Interpreter::Located(error, run.From, run.Element.Offset);
  throw error;
}

void PrepareFor(ElementPlan& plan, Lowering& lowering) {
  (void)lowering;
  auto naming = std::make_shared<LoopNaming>();
  if (const AttributePlan* each = plan.Attribute(u"each")) {
    std::u16string_view text = each->Text;
    size_t start = 0;
    while (start <= text.size()) {
      size_t comma = text.find(u',', start);
      if (comma == std::u16string_view::npos) comma = text.size();
      std::u16string part(text.substr(start, comma - start));
      while (!part.empty() && part.front() == u' ') part.erase(0, 1);
      while (!part.empty() && part.back() == u' ') part.pop_back();
      while (!part.empty() && part.front() == u'$') part.erase(0, 1);
      if (!part.empty()) naming->Names.push_back(Names::Intern(part));
      start = comma + 1;
    }
    if (naming->Names.empty() || naming->Names.size() > 2) {
      WendrilException error(
          u"each=\"...\" names the loop variable (each=\"item\"), or a key and value for a map "
          u"(each=\"key, value\").",
          u"Syntax");
      Interpreter::Located(error, lowering.From(), each->Offset);
      throw error;
    }
  }
  if (const AttributePlan* at = plan.Attribute(u"at")) {
    std::u16string name = at->Text;
    while (!name.empty() && name.front() == u'$') name.erase(0, 1);
    naming->Position = Names::Intern(name);
  }
  // The loop's own range; its plan is still being made, so it may be marked.
  if (const AttributePlan* in = plan.Attribute(u"in");
      in && in->Expression && in->Expression->Op == ExprOp::Range) {
    const_cast<ExprPlan*>(in->Expression)->LoopSource = true;
  }
  plan.Prepared = naming;
}

ElementResult For(ElementRun& run) {
  const auto& naming = *static_cast<const LoopNaming*>(run.Element.Prepared.get());
  const AttributePlan* in = run.Element.Attribute(u"in");
  Value source = Values::Unwrap(run.Eval(*in));
  Interpreter& interpreter = run.Owner;
  Module& module = run.From;
  const auto& body = run.Element.Children;
  const bool two = naming.Names.size() == 2;
  Completion passed = Completion::Normal;
  // A body that declares nothing and makes no closure cannot tell one
  // turn's scope from the next: one scope serves every turn.
  const bool reuse = !body.Declares && !body.Captures;
  ScopeRef shared, kept;
  Value* slots[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  static const NameId kLoop = Names::Intern(u"loop");
  std::size_t total_turns = 0;
  // The item a bare-dot member reads, chained to the enclosing loop's.
  const Value outer_item = body.ReadsDot ? DotMembers::Visible(run.In) : Value();
  // The loop variable, made only for a body that reads it.
  auto loop_map = [&](std::size_t i) {
    auto map = MapObject::Make(4);
    map->Set(u"index", Value::Number(static_cast<double>(i)));
    map->Set(u"first", Value::Boolean(i == 0));
    map->Set(u"last", Value::Boolean(i + 1 == total_turns));
    map->Set(u"count", Value::Number(static_cast<double>(total_turns)));
    return Value::Object(map);
  };
  // One turn in a fresh scope; true when the loop ends.
  auto turn = [&](const Value& key, const Value& item, std::size_t i) {
    if (reuse && shared) {
      if (two) {
        *slots[0] = key;
        *slots[1] = item;
      } else {
        *slots[0] = item;
      }
      if (naming.Position) *slots[2] = Value::Number(static_cast<double>(i));
      if (body.ReadsLoop) *slots[3] = loop_map(i);
      if (body.ReadsDot) *slots[4] = DotMembers::LoopItem(item, outer_item);
      return Ends(interpreter.RunNodes(body, *shared, module, true), passed);
    }
    // A turn's scope nothing held past its turn (no closure, no thread) serves the next one.
    ScopeRef scope = kept ? std::move(kept) : Scope::Child(&run.In);
    // A name written twice holds what was declared last: the item, then the position.
    if (two && naming.Names[0] != naming.Names[1]) scope->DeclareFresh(naming.Names[0], key);
    scope->DeclareFresh(naming.Names[two ? 1 : 0], item);
    if (naming.Position) {
      scope->Declare(*naming.Position, Value::Number(static_cast<double>(i)));
    }
    if (body.ReadsLoop) scope->Declare(kLoop, loop_map(i));
    if (body.ReadsDot)
      scope->Declare(DotMembers::LoopItemName(), DotMembers::LoopItem(item, outer_item));
    // The names may repeat (each="x, x", at="x"): then every turn declares.
    const bool distinct = !(two && naming.Names[0] == naming.Names[1]) &&
                          !(naming.Position && (*naming.Position == naming.Names[0] ||
                                                (two && *naming.Position == naming.Names[1])));
    if (reuse && distinct) {
      shared = scope;
      slots[0] = scope->OwnSlot(naming.Names[0]);
      if (two) slots[1] = scope->OwnSlot(naming.Names[1]);
      if (naming.Position) slots[2] = scope->OwnSlot(*naming.Position);
      if (body.ReadsLoop) slots[3] = scope->OwnSlot(kLoop);
      if (body.ReadsDot) slots[4] = scope->OwnSlot(DotMembers::LoopItemName());
    }
    const bool ends = Ends(interpreter.RunNodes(body, *scope, module, true), passed);
    if (!shared && scope->Recycle()) kept = std::move(scope);
    return ends;
  };
  std::size_t count = 0;
  if (source.IsNull()) {
    count = 0;
  } else if (NumberRange::Walk walk; NumberRange::WalkOf(source, walk)) {
    count = static_cast<std::size_t>(walk.Count);
    total_turns = count;
    for (std::int64_t i = 0; i < walk.Count; ++i) {
      Value item = Value::Number(walk.Start + static_cast<double>(i) * walk.Step);
      if (turn(Value::Number(static_cast<double>(i)), item, static_cast<std::size_t>(i))) break;
    }
  } else if (source.IsList()) {
    // The turns are the items as they were before the first turn, copied at once.
    const std::vector<Value> items = source.As<ListObject>()->Snapshot();
    count = items.size();
    total_turns = count;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (turn(Value::Number(static_cast<double>(i)), items[i], i)) break;
    }
  } else {
    std::vector<Value> keys, items;
    if (!CorePackage::ForTurns(source, two, keys, items)) {
      throw run.FailAt(in, u"<for> can't loop over " + Values::Describe(source) + u".", u"Type");
    }
    count = items.size();
    total_turns = count;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (turn(keys[i], items[i], i)) break;
    }
  }
  return {1, static_cast<std::uint8_t>(count > 0), passed};
}

ElementResult While(ElementRun& run) {
  Interpreter& interpreter = run.Owner;
  Completion passed = Completion::Normal;
  const StatementList& body = run.Element.Children;
  const bool reuse = !body.Declares && !body.Captures;
  // A turn's scope nothing held past its turn (no closure, no thread) serves the next one.
  ScopeRef kept;
  while (Test(run)) {
    if (reuse) {
      if (Ends(interpreter.RunNodes(body, run.In, run.From, true), passed)) break;
      continue;
    }
    ScopeRef scope = kept ? std::move(kept) : Scope::Child(&run.In);
    if (Ends(interpreter.RunNodes(body, *scope, run.From, true), passed)) break;
    if (scope->Recycle()) kept = std::move(scope);
  }
  return {0, 0, passed};
}

ElementResult Break(ElementRun& run) {
  RunState& state = RunState::Current();
  state.SignalAt = &run.Element;
  state.SignalModule = &run.From;
  return {0, 0, Completion::Break};
}

ElementResult Continue(ElementRun& run) {
  RunState& state = RunState::Current();
  state.SignalAt = &run.Element;
  state.SignalModule = &run.From;
  return {0, 0, Completion::Continue};
}

namespace {

// A match's arms as its runs read them, found once at load: each run compares
// the subject with the arms instead of looking their attributes up by name.
struct MatchArm {
  const ElementPlan* Element = nullptr;
  const AttributePlan* Is = nullptr;
  const AttributePlan* When = nullptr;
  bool Default = false;
};

struct MatchPlan {
  std::vector<MatchArm> Arms;
};

MatchPlan MatchArmsOf(const ElementPlan& element) {
  MatchPlan plan;
  for (const ElementPlan* child : element.Children) {
    MatchArm& arm = plan.Arms.emplace_back();
    arm.Element = child;
    arm.Default = child->Name == u"default";
    if (child->Name == u"case") {
      arm.Is = child->Attribute(u"is");
      arm.When = child->Attribute(u"when");
    }
  }
  return plan;
}

// The problem of an arm that is neither a default nor a case with a test, raised when the run
// reaches it.
[[noreturn]] void RefuseArm(ElementRun& run, const ElementPlan& child) {
  if (child.Name != u"case") {
    WendrilException error(u"Only <case> and <default> can go inside <match>, not <" +
                               std::u16string(child.Name) + u">.",
                           u"Syntax");
    Interpreter::Located(error, run.From, child.Offset);
    throw error;
  }
  WendrilException error(u"<case> needs is=\"...\" or when=\"...\".", u"Syntax");
  Interpreter::Located(error, run.From, child.Offset);
  throw error;
}

}  // namespace

void PrepareMatch(ElementPlan& plan, Lowering& lowering) {
  (void)lowering;
  plan.Prepared = std::make_shared<MatchPlan>(MatchArmsOf(plan));
}

ElementResult Match(ElementRun& run) {
  static const NameId kIt = Names::Intern(u"it");
  const MatchPlan* plan = static_cast<const MatchPlan*>(run.Element.Prepared.get());
  std::optional<MatchPlan> made;
  if (!plan) plan = &made.emplace(MatchArmsOf(run.Element));
  const AttributePlan* value = run.Element.ValueAttribute;
  Value subject = value && value->Expression
                      ? run.Owner.Evaluate(*value->Expression, run.In, run.Context())
                      : run.Eval(u"value");
  Interpreter::BriefScope scope(run.Owner, run.In);
  scope->DeclareFresh(kIt, subject);
  const EvalContext context = run.Context();
  const ElementPlan* chosen = nullptr;
  for (const MatchArm& arm : plan->Arms) {
    if (arm.Default) {
      chosen = arm.Element;
      break;
    }
    if (!arm.Is && !arm.When) RefuseArm(run, *arm.Element);
    bool matched = true;
    if (arm.Is && arm.Is->Expression) {
      matched = false;
      for (const ExprPlan* candidate_plan : arm.Is->Expression->Items) {
        matched = run.Owner.CaseFits(*candidate_plan, *scope, context, subject);
        if (matched) break;
      }
    }
    if (matched && arm.When && arm.When->Expression) {
      matched = Values::Truthy(run.Owner.Evaluate(*arm.When->Expression, *scope, context));
    }
    if (matched) {
      chosen = arm.Element;
      break;
    }
  }
  if (!chosen) return {};
  // An arm that declares nothing runs in the scope that holds `it`.
  if (!chosen->Children.Declares) {
    return {0, 0, run.Owner.RunNodes(chosen->Children, *scope, run.From)};
  }
  ScopeRef inner = Scope::Child(&*scope);
  return {0, 0, run.Owner.RunNodes(chosen->Children, *inner, run.From)};
}

void PrepareFn(ElementPlan& plan, Lowering& lowering) {
  auto shape = std::make_shared<FunctionShape>();
  const Syntax::MarkupAttribute* params = nullptr;
  if (const AttributePlan* p = plan.Attribute(u"params")) params = p->Attribute;
  lowering.Parameters(params, *shape);
  // Parameters typed by the function's type parameters take any value.
  Generics::Read generic_names;
  if (const AttributePlan* generics = plan.Attribute(u"generics")) {
    generic_names = Generics::Names(generics->Text);
    if (generic_names.Problem) {
      WendrilException error(*generic_names.Problem, u"Syntax");
      Interpreter::Located(error, lowering.From(), generics->Offset);
      throw error;
    }
    for (ParameterPlan& parameter : shape->Parameters) {
      if (!parameter.Type || generic_names.Names.empty()) continue;
      if (auto generic = Generics::Bare(*parameter.Type, generic_names.Names)) {
        parameter.Generic = std::move(generic);
        parameter.Type.reset();
        // Each call checks that one type parameter stands for one type.
        shape->Plain = false;
      } else {
        parameter.Type = Generics::Erase(*parameter.Type, generic_names.Names);
      }
    }
  }
  // A declared result is checked when each call ends, so those calls take the guarded run.
  if (const AttributePlan* returns = plan.Attribute(u"returns")) {
    std::u16string type = returns->Text;
    while (!type.empty() && Syntax::CharClass::IsWhiteSpace(type.back())) type.pop_back();
    std::size_t start = 0;
    while (start < type.size() && Syntax::CharClass::IsWhiteSpace(type[start])) ++start;
    type.erase(0, start);
    if (!generic_names.Names.empty() && !type.empty()) {
      if (auto generic = Generics::Bare(type, generic_names.Names)) {
        shape->GenericReturn = std::move(generic);
        shape->Guarded = true;
        shape->Plain = false;
        type.clear();
      } else {
        type = Generics::Erase(type, generic_names.Names);
      }
    }
    if (!type.empty()) {
      shape->Returns = std::move(type);
      shape->Guarded = true;
      shape->Plain = false;
    }
  }
  // A value that holds a component's block returns it as a template, style or source.
  ReturnedBlock::Lower(plan, *plan.Element, lowering.From());
  if (const AttributePlan* value = plan.Attribute(u"value"); value && value->Expression) {
    shape->Expression = value->Expression;
  }
  shape->Body = &plan.Children;
  for (const ElementPlan* child : plan.Children) {
    if (child->Name == u"catch") shape->Catches.push_back(child);
  }
  if (!shape->Catches.empty()) {
    shape->Guarded = true;
    shape->Plain = false;
  }
  Lowering::MarkBinding(*shape);
  plan.Prepared = shape;
}

void PrepareReturn(ElementPlan& plan, Lowering& lowering) {
  if (const Syntax::MarkupElement* function = ReturnedBlock::FunctionAround(*plan.Element)) {
    ReturnedBlock::Lower(plan, *function, lowering.From());
  }
}

ElementResult Fn(ElementRun& run) {
  run.Owner.DeclareFunction(run.Element, run.In, run.From);
  return {};
}

ElementResult Return(ElementRun& run) {
  RunState& state = RunState::Current();
  const AttributePlan* value = run.Element.ValueAttribute;
  state.Returned = value ? run.Eval(*value) : Value();
  return {0, 0, Completion::Return};
}

static Value FunctionOf(ElementRun& run, const AttributePlan* fn) {
  std::u16string name = fn->Text;
  while (!name.empty() && (name.front() == u'@' || name.front() == u'$' || name.front() == u' ')) {
    name.erase(0, 1);
  }
  const auto open = name.find(u'(');
  if (open != std::u16string::npos) name.resize(open);
  while (!name.empty() && name.back() == u' ') name.pop_back();
  Value function;
  if (run.In.TryGet(Names::Intern(name), function) && Values::Unwrap(function).IsFunction()) {
    return Values::Unwrap(function);
  }
  if (const CommandDefinition* command = run.From.FindCommand(name)) {
    return Value::Object(MakeRef<NativeFunction>(*command));
  }
  std::vector<std::u16string> functions;
  for (std::u16string& visible : run.In.VisibleNames()) {
    Value held;
    if (run.In.TryGet(Names::Intern(visible), held) && Values::Unwrap(held).IsFunction()) {
      functions.push_back(std::move(visible));
    }
  }
  std::u16string message = u"There is no function called " + name + u".";
  if (auto close = Syntax::Spelling::Closest(name, functions)) {
    message += u" Did you mean " + *close + u"?";
  } else {
    message += u" Declare it with <fn name=\"" + name + u"\">.";
  }
  throw run.FailAt(fn, message, u"Name");
}

static std::vector<Value> ArgumentsOf(ElementRun& run) {
  std::vector<Value> arguments;
  if (const AttributePlan* args = run.Element.Attribute(u"args"); args && args->Expression) {
    for (const ExprPlan* item : args->Expression->Items) {
      arguments.push_back(run.Owner.Evaluate(*item, run.In, run.Context()));
    }
  }
  return arguments;
}

ElementResult CallElement(ElementRun& run) {
  Value function = FunctionOf(run, run.Element.Attribute(u"fn"));
  std::vector<Value> arguments = ArgumentsOf(run);
  Value result = run.Owner.Call(function, arguments, nullptr, &run.In, &run.From);
  if (const AttributePlan* into = run.Element.Attribute(u"into")) {
    std::u16string name = into->Text;
    while (!name.empty() && name.front() == u'$') name.erase(0, 1);
    run.In.Declare(Names::Intern(name), std::move(result));
  }
  return {};
}

ElementResult Spawn(ElementRun& run) {
  Value function = FunctionOf(run, run.Element.Attribute(u"fn"));
  run.Owner.Spawn(function, ArgumentsOf(run), run.From);
  return {};
}

namespace {

// A try's parts, split once at load: the body, the catch clauses (and those naming a retired
// error type, which each run checks against the types declared where it runs) and finally.
struct TryPlan {
  StatementList Body;
  std::vector<const ElementPlan*> Handlers;
  std::vector<const ElementPlan*> NamingRetired;
  const ElementPlan* Finally = nullptr;
};

TryPlan TryPartsOf(const ElementPlan& element) {
  TryPlan plan;
  for (ElementPlan* child : element.Children) {
    if (child->Name == u"catch") {
      plan.Handlers.push_back(child);
      if (CatchClauses::NamesRetired(*child)) plan.NamingRetired.push_back(child);
    } else if (child->Name == u"finally") {
      plan.Finally = child;
    } else {
      plan.Body.push_back(child);
    }
  }
  plan.Body.Hoists = element.Children.Hoists;
  plan.Body.Declares = true;
  return plan;
}

}  // namespace

void PrepareTry(ElementPlan& plan, Lowering& lowering) {
  (void)lowering;
  plan.Prepared = std::make_shared<TryPlan>(TryPartsOf(plan));
}

ElementResult Try(ElementRun& run) {
  const TryPlan* plan = static_cast<const TryPlan*>(run.Element.Prepared.get());
  std::optional<TryPlan> made;
  if (!plan) plan = &made.emplace(TryPartsOf(run.Element));
  const StatementList& body = plan->Body;
  const std::vector<const ElementPlan*>& handlers = plan->Handlers;
  const ElementPlan* finally = plan->Finally;
  for (const ElementPlan* handler : plan->NamingRetired) {
    CatchClauses::RefuseRetired(run.Owner, *handler, run.In, run.From);
  }
  Completion flow = Completion::Normal;
  std::exception_ptr pending;
  // An error of the body that no clause takes, come as a completion: it goes on as one.
  std::optional<WendrilException> passing;
  // Each clause binds the error in a scope of its own, so a clause whose when
  // fails leaves nothing behind for the next one.
  auto handled = [&](const WendrilException& error) {
    for (const ElementPlan* handler : handlers) {
      if (CatchClauses::Handle(run.Owner, *handler, run.In, run.From, error, flow)) return true;
    }
    return false;
  };
  // Whether the body's error came thrown, so that a clause already ran for it.
  bool thrown = false;
  // An error raised by a when or a clause still runs finally.
  try {
    // A body that declares nothing runs in the scope around it.
    if (run.Element.Children.Declares) {
      ScopeRef scope = Scope::Child(&run.In);
      flow = run.Owner.RunNodes(body, *scope, run.From);
    } else {
      flow = run.Owner.RunNodes(body, run.In, run.From);
    }
  } catch (WendrilException& error) {
    thrown = true;
    try {
      if (!handled(error)) pending = std::current_exception();
    } catch (...) {
      pending = std::current_exception();
    }
  } catch (...) {
    pending = std::current_exception();
  }
  if (flow == Completion::Error && !thrown) [[unlikely]] {
    WendrilException error = RunState::TakeRaised();
    flow = Completion::Normal;
    try {
      if (!handled(error)) passing = std::move(error);
    } catch (...) {
      pending = std::current_exception();
    }
  }
  // A clause that raised (a bare throw, a new error) passes its error on, after finally.
  if (flow == Completion::Error) [[unlikely]] {
    passing = RunState::TakeRaised();
    flow = Completion::Normal;
  }
  if (finally) {
    ScopeRef scope = Scope::Child(&run.In);
    Value returned = RunState::Current().Returned;
    const Completion after = run.Owner.RunNodes(finally->Children, *scope, run.From);
    if (after != Completion::Normal) return {0, 0, after};
    RunState::Current().Returned = returned;
  }
  if (pending) std::rethrow_exception(pending);
  if (passing) return {0, 0, RunState::Raise(*passing)};
  return {0, 0, flow};
}

static bool IsBlankText(std::u16string_view text) {
  for (char16_t c : text) {
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return false;
  }
  return true;
}

// The error leaves as an error completion: the statements around pass it on to a try. A debugger
// hears of it as of a thrown one.
ElementResult Throw(ElementRun& run) {
  const WendrilException error = Thrown(run);
  run.Owner.DebugThrown(error);
  return {0, 0, RunState::Raise(error)};
}

WendrilException Thrown(ElementRun& run) {
  const ElementPlan& element = run.Element;
  ScriptTypes& types = run.Owner.Types();
  if (const AttributePlan* value = element.Attribute(u"value")) {
    if (element.Attribute(u"type") || element.Attribute(u"message") ||
        (element.Content && !IsBlankText(*element.Content))) {
      throw run.FailAt(value,
                       u"<throw value> throws the error it is given. Put its type and message "
                       u"there: value=\"Validation('Too short')\".",
                       u"Syntax");
    }
    WendrilException error = types.Thrown(run.Eval(*value));
    run.LocateAt(error, value);
    return error;
  }
  std::optional<std::u16string> message;
  if (auto text = run.Text(u"message")) {
    message = *text;
  } else {
    message = run.ContentText();
  }
  const AttributePlan* type = element.Attribute(u"type");
  std::optional<std::u16string> type_name;
  if (type) {
    std::u16string_view text = type->Text;
    while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
    if (!text.empty()) type_name = std::u16string(text);
  }
  const Value cause = run.Eval(u"cause");
  WendrilException error = types.NewError(run.In, type_name, message, cause);
  // A throw that cannot make its error is reported at its type.
  if (!error.HasLocation() && (error.Type() == u"Argument" || error.Type() == u"Retired") && type) {
    run.LocateAt(error, type);
  }
  Interpreter::Located(error, run.From, element.Offset);
  return error;
}

}  // namespace Wendril::Core::CoreHandlers

namespace Wendril::Core {

bool CorePackage::ForTurns(const Value& source, bool two, std::vector<Value>& keys,
                           std::vector<Value>& items) {
  auto positions = [&] {
    keys.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      keys.push_back(Value::Number(static_cast<double>(i)));
    }
  };
  if (source.IsMap()) {
    std::vector<MapObject::Entry> entries = source.As<MapObject>()->Snapshot();
    const bool is_enum = dynamic_cast<const EnumType*>(source.Object()) != nullptr;
    keys.reserve(entries.size());
    items.reserve(entries.size());
    for (MapObject::Entry& entry : entries) {
      keys.push_back(entry.Key);
      // An enum walks its members.
      if (two || is_enum) {
        items.push_back(std::move(entry.Item));
      } else {
        auto pair = MapObject::Make(2);
        pair->Set(u"key", entry.Key);
        pair->Set(u"value", entry.Item);
        items.push_back(Value::Object(pair));
      }
    }
    return true;
  }
  if (source.IsSet()) {
    items = source.As<SetValue>()->Items();
    positions();
    return true;
  }
  if (source.IsText()) {
    const std::u16string_view text = source.TextView();
    items.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) items.push_back(Value::Text(text.substr(i, 1)));
    positions();
    return true;
  }
  if (NativeTypeRegistry::Of(source)) {
    // A native value walks what its type gives, or its type refuses the walk.
    NativeTypeRegistry::TryItems(source, items);
    positions();
    return true;
  }
  return false;
}

}  // namespace Wendril::Core
