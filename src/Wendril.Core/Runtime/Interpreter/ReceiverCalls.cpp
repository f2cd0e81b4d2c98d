// Record methods called without a receiver scope: the body compiled for the record type's
// fields runs with `this` in its frame, over a kept scope holding `this` alone, so a call binds
// no field and registers nothing with the field watch.
#include <algorithm>

#include "Wendril.Core/Runtime/Interpreter/BodyCompiler.h"
#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/RecordPlan.h"
#include "Wendril.Core/Runtime/Shapes/RecordType.h"

namespace Wendril::Core {

namespace {

NameId ThisName() {
  static const NameId id = Names::Intern(u"this");
  return id;
}

constexpr std::size_t kFrame = ScriptTypes::kDirectFrame;

// The plan's fields as interned names, when each has one and none is computed (a computed
// field is a plain variable of the receiver scope, holding its value at the call).
bool LayoutOf(const RecordPlan& plan, std::vector<NameId>& fields) {
  fields.clear();
  for (std::size_t i = 0; i < plan.Count(); ++i) {
    NameId id = 0;
    if (plan.IsComputed(i) || !plan.NumberOf(i, id)) return false;
    fields.push_back(id);
  }
  return true;
}

// True when a call giving a value for each parameter binds them as given whenever their types
// take them as they are (plain parameters, or typed ones without a rest parameter or a declared
// result); `typed` then holds the parameters when one is typed.
bool Bound(const FunctionShape& shape, const std::vector<ParameterPlan>*& typed) {
  typed = nullptr;
  if (shape.Plain) return true;
  if (!shape.Binds || shape.Returns || shape.Guarded) return false;
  for (const ParameterPlan& parameter : shape.Parameters) {
    if (parameter.Rest) return false;
    if (parameter.Takes != PlainType::None) typed = &shape.Parameters;
  }
  return true;
}

// A parameter a direct call may leave out: its default is a constant (no money literal, which
// reads a scope) that its type takes as it is, so binding it evaluates one node and converts
// nothing.
bool ConstantDefault(const ParameterPlan& parameter) {
  const ExprPlan* made = parameter.Default;
  if (!made || made->Op != ExprOp::Constant || made->MoneyLiteral || parameter.Rest) return false;
  if (parameter.Takes == PlainType::None) return !parameter.Type;
  return TakenAsIs(parameter.Takes, made->Constant);
}

}  // namespace

bool ScriptTypes::TakenAsGiven(DirectMethod& direct, std::span<const Value> arguments) {
  const std::vector<ParameterPlan>& parameters = *direct.Typed;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const ParameterPlan& p = parameters[i];
    if (p.Takes == PlainType::None || TakenAsIs(p.Takes, arguments[i])) continue;
    if (!p.ByName || arguments[i].Kind() != ValueKind::Record) return false;
    // The general call finds the type's name over the receiver's scope: its fields, `this`,
    // the method itself, the parameters bound before, then the method's owner's scope.
    const NameId name = p.TypeName;
    if (name == ThisName() || name == direct.Named ||
        std::find(direct.Fields.begin(), direct.Fields.end(), name) != direct.Fields.end()) {
      return false;
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (parameters[j].Name == name) return false;
    }
    Value found;
    if (!direct.Parent || !direct.Parent->TryGet(name, found) || !found.IsHeap()) return false;
    const auto* type = dynamic_cast<const RecordType*>(found.Object());
    if (!type || !static_cast<const Record*>(arguments[i].Object())->Type().IsA(*type)) {
      return false;
    }
  }
  return owner_.TypesPlain(direct.From);
}

ScriptTypes::DirectMethod* ScriptTypes::FindDirect(RecordType& type, std::u16string_view name,
                                                   const Syntax::MarkupElement& method) {
  // The methods of record types called lately, up to this many (types declared in a loop each
  // make theirs): the oldest whose call isn't running goes first.
  constexpr std::size_t kMethods = 64;
  if (!direct_memo_) direct_memo_ = std::make_unique<DirectMethod*[]>(kDirectMemo);
  DirectMethod*& memo = direct_memo_[DirectSlot(type, method)];
  for (const auto& direct : direct_) {
    if (direct->Type.Get() == &type && direct->Method == &method) return memo = direct.get();
  }
  if (direct_.size() >= kMethods) {
    std::size_t oldest = 0;
    while (oldest < direct_.size() && direct_[oldest]->InUse) ++oldest;
    if (oldest == direct_.size()) return nullptr;
    for (std::size_t i = 0; i < kDirectMemo; ++i) {
      if (direct_memo_[i] == direct_[oldest].get()) direct_memo_[i] = nullptr;
    }
    direct_[oldest]->ClearStands();
    direct_.erase(direct_.begin() + static_cast<std::ptrdiff_t>(oldest));
    ++direct_generation_;
  }
  auto direct = std::make_unique<DirectMethod>();
  direct->Type = Ref<RecordType>(&type);
  direct->Method = &method;
  const RecordType* owner = type.MethodOwner(name, &method);
  if (!owner) owner = &type;
  Module* from = ModuleOf(owner->Module());
  const RecordPlan& plan = type.CurrentPlan();
  const ElementPlan* declared = nullptr;
  if (from) {
    auto found = from->Plans.find(&method);
    if (found != from->Plans.end()) declared = found->second;
  }
  if (declared && declared->IsFunction && declared->HasVariableName && declared->Prepared &&
      from->Owner == &owner_ && owner_.Compiles() && type.Catches.empty() &&
      LayoutOf(plan, direct->Fields)) {
    const auto& shape = *static_cast<const FunctionShape*>(declared->Prepared.get());
    BodyCompiler* compiler = owner_.CompilerFor(*from);
    if (compiler && shape.Parameters.size() < kFrame && Bound(shape, direct->Typed)) {
      direct->Block = compiler->GetMethod(shape, direct->Fields, declared->VariableName);
    }
    direct->Plan = &plan;
    direct->Shape = &shape;
    direct->Parameters = shape.Parameters.size();
    direct->Least = direct->Parameters;
    while (direct->Least > 0 && ConstantDefault(shape.Parameters[direct->Least - 1])) {
      --direct->Least;
    }
    for (std::size_t i = direct->Least; i < direct->Parameters; ++i) {
      direct->Defaults.push_back(shape.Parameters[i].Default->Constant);
    }
    direct->DefaultPlaces.assign(direct->Defaults.size(), -1);
    direct->Named = declared->VariableName;
    direct->From = from;
    if (direct->Block) direct->Parent = ParentScope(owner->Scope());
  }
  direct_.push_back(std::move(direct));
  return memo = direct_.back().get();
}

ScriptTypes::DirectMethod* ScriptTypes::Ready(Record& record, std::u16string_view name,
                                              const Syntax::MarkupElement& method,
                                              std::span<const Value> arguments) {
  if (owner_.ThreadedFlag()->load(std::memory_order_relaxed)) return nullptr;
  DirectMethod* direct = Direct(record.Type(), name, method);
  return direct && Takes(*direct, record, arguments) ? direct : nullptr;
}

bool ScriptTypes::Leave(DirectMethod*& known, Record& record, std::u16string_view name,
                        const Syntax::MarkupElement& method, Value* frame, std::size_t given,
                        std::int32_t& made, std::size_t& self) {
  self = given;
  const std::span<const Value> arguments(frame, given);
  if (!known) {
    if (owner_.ThreadedFlag()->load(std::memory_order_relaxed)) return false;
    DirectMethod* found = Direct(record.Type(), name, method);
    if (!found || !Leaves(*found, record, arguments)) return false;
    known = found;
  } else if (!Leaves(*known, record, arguments)) {
    return false;
  }
  const DirectMethod& direct = *known;
  Value receiver = std::move(frame[given]);
  frame[given].~Value();
  for (std::size_t i = given; i < direct.Parameters; ++i) {
    new (&frame[i]) Value(direct.Defaults[i - direct.Least]);
  }
  self = direct.Parameters;
  new (&frame[self]) Value(std::move(receiver));
  made = static_cast<std::int32_t>(self + 1);
  return true;
}

ScriptTypes::DirectMethod* ScriptTypes::PlacedNamed(Record& record, std::u16string_view name,
                                                    const Syntax::MarkupElement& method,
                                                    std::span<const ArgumentPlan> arguments,
                                                    std::uint8_t* place, std::uint32_t& left) {
  if (owner_.ThreadedFlag()->load(std::memory_order_relaxed)) return nullptr;
  DirectMethod* direct = Direct(record.Type(), name, method);
  if (!direct || !direct->Block || !direct->Shape || !direct->Shape->Places(arguments, place)) {
    return nullptr;
  }
  left = (std::uint32_t{1} << direct->Parameters) - 1;
  for (std::size_t i = 0; i < arguments.size(); ++i) left &= ~(std::uint32_t{1} << place[i]);
  // Each parameter left out has a constant default, which only those from Least on have.
  return (left & ((std::uint32_t{1} << direct->Least) - 1)) == 0 ? direct : nullptr;
}

std::size_t ScriptTypes::PutDefaults(const DirectMethod& direct, std::uint32_t left, Value* frame) {
  std::size_t put = 0;
  for (std::size_t i = direct.Least; i < direct.Parameters; ++i) {
    if (!(left >> i & 1)) continue;
    frame[i] = direct.Defaults[i - direct.Least];
    ++put;
  }
  return put;
}

bool ScriptTypes::Relaid(DirectMethod& direct, const RecordPlan& plan) {
  std::vector<NameId> fields;
  if (!LayoutOf(plan, fields) || fields != direct.Fields) return false;
  direct.Plan = &plan;
  return true;
}

void ScriptTypes::DirectRun::MakeStand(DirectMethod& direct) {
  direct.Stand = Scope::Child(direct.Parent.Get());
  direct.Stand->Declare(ThisName(), Value());
  direct.Self = direct.Stand->OwnAt(0, ThisName());
}

Scope* ScriptTypes::DirectRun::EnterDeeper(DirectMethod& direct, const Value& self) {
  const std::uint32_t level = direct.Deeper;
  if (level >= direct.DeeperStands.size()) direct.DeeperStands.resize(level + 1);
  ScopeRef& kept = direct.DeeperStands[level];
  if (!kept) {
    kept = Scope::Child(direct.Parent.Get());
    kept->Declare(ThisName(), Value());
  }
  *kept->OwnAt(0, ThisName()) = self;
  // Counted once nothing can fail: the run that leaves the level is made only now.
  ++direct.Deeper;
  return kept.Get();
}

void ScriptTypes::DirectRun::LeaveDeeper(DirectMethod& direct) {
  const std::uint32_t level = --direct.Deeper;
  ScopeRef& kept = direct.DeeperStands[level];
  // Past the kept levels, or held by something made during the call: let go.
  if (level >= DirectMethod::kKeptDeeper || kept->RefCount() != 1) {
    kept = ScopeRef();
    return;
  }
  *kept->OwnAt(0, ThisName()) = Value();
}

bool ScriptTypes::RunDirect(DirectMethod& direct, std::span<const Value> frame, Value& result,
                            std::size_t defaulted) {
  const DirectRun run(direct, frame.back());
  return owner_.CallMethodBlock(*direct.Block, run.Stand(), frame, *direct.From, result,
                                direct.DefaultPlaces.data(), static_cast<std::int32_t>(defaulted));
}

void ScriptTypes::CountDefaults(const DirectMethod& direct, std::size_t defaulted) {
  owner_.Steps(static_cast<std::int32_t>(defaulted), direct.DefaultPlaces.data(), direct.From);
}

bool ScriptTypes::CallDirect(Record& record, std::u16string_view name,
                             const Syntax::MarkupElement& method, std::span<const Value> positional,
                             const std::vector<std::pair<std::u16string, Value>>* named,
                             Value& result) {
  DirectMethod* direct = named ? nullptr : Ready(record, name, method, positional);
  if (!direct) return false;
  const std::size_t count = positional.size();
  // Only the values the call passes are made: the arguments, then `this`.
  alignas(Value) unsigned char storage[kFrame * sizeof(Value)];
  auto* frame = reinterpret_cast<Value*>(storage);
  for (std::size_t i = 0; i < count; ++i) new (&frame[i]) Value(positional[i]);
  new (&frame[count]) Value(Value::Borrowed(&record));
  struct Made {
    Value* Frame;
    std::size_t Count;
    ~Made() {
      for (std::size_t i = 0; i <= Count; ++i) Frame[i].~Value();
    }
  } const made{frame, count};
  return RunDirect(*direct, std::span<const Value>(frame, count + 1), result);
}

}  // namespace Wendril::Core
