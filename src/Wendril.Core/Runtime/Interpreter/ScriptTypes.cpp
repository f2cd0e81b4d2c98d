// The declared types' services of the interpreter: scopes and modules behind
// the type system's interfaces, expression texts parsed once per module and
// text, records made by calling their type, and the methods types declare.
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/CatchClauses.h"
#include "Wendril.Core/Runtime/Interpreter/DependencyTrace.h"
#include "Wendril.Core/Runtime/Interpreter/FieldBindings.h"
#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Lowering.h"
#include "Wendril.Core/Runtime/Shapes/Neighbours.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/RecordPlan.h"
#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Shapes/TypeScope.h"
#include "Wendril.Core/Runtime/Types/EnumType.h"
#include "Wendril.Core/Runtime/Types/RefinedType.h"
#include "Wendril.Core/Runtime/Types/RefinedTypeValue.h"
#include "Wendril.Core/Runtime/Types/TypeDefaults.h"
#include "Wendril.Core/Runtime/Types/TypeRef.h"
#include "Wendril.Core/Runtime/Values/ErrorTypes.h"
#include "Wendril.Core/Runtime/Values/ErrorValue.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Markup/DecodedText.h"
#include "Wendril.Syntax/Metadata/WType.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Core {
namespace {

// A method bound to its receiver and the receiver's scope hold each other.
// When the call leaves nothing else holding either (the function: its local
// and its declaration; the scope: the function and the interpreter's list),
// the cycle is cut, so a loop calling a method doesn't keep every call's scope.
// The scope goes on the interpreter's captured list only when the call leaves it held.
// A record method's pair that nothing else holds is kept for the method's next call instead
// (ScriptTypes::KeepBound).
struct BoundCycleCut {
  const Value& Function;
  Scope& Bound;
  Interpreter& Owner;
  ScriptTypes* Types = nullptr;
  const RecordType* Type = nullptr;
  const Syntax::MarkupElement* Method = nullptr;
  std::uint32_t Fields = 0;
  Module* From = nullptr;
  ~BoundCycleCut() {
    // The method's spare frames hold its receiver scope too, and only the method holds them.
    const UserFunction* user = static_cast<FunctionValue*>(Function.Object())->User();
    const std::uint32_t spares = user ? user->SpareCount() : 0;
    if (Function.Object()->RefCount() == 2 && Bound.RefCount() == 1 + spares) {
      if (!Types || !Types->KeepBound(*Type, *Method, Function, Bound, Fields, From)) Bound.Clear();
    } else {
      Owner.KeepCaptured(Bound);
    }
  }
};

Ref<MapObject> NamedMap(const std::vector<std::pair<std::u16string, Value>>* named) {
  auto map = MapObject::Make();
  if (named) {
    for (const auto& [name, value] : *named) map->Set(name, value);
  }
  return map;
}

ScriptTypes* TypesOf(const Module* module) {
  return module && module->Owner ? &module->Owner->Types() : nullptr;
}

// The record type a declared error keeps its fields in.
Value MapErrorFields(const ErrorType& type, const Ref<MapObject>& fields) {
  ScriptTypes* types = TypesOf(type.DeclaredIn());
  // Each declared type of the chain converts its own fields and fills their
  // defaults; the others' fields pass through it.
  Value mapped = Value::Object(fields);
  for (auto* t = const_cast<ErrorType*>(&type); t && types; t = t->Parent()) {
    if (const RecordType* record = types->ErrorRecord(*t)) {
      mapped = Shapes::MapAs(types, mapped, Value::Borrowed(const_cast<RecordType*>(record)),
                             type.Name(), record->Scope(), record->Module());
    }
  }
  return mapped;
}

std::u16string InterpolateError(const ErrorType& owner, std::u16string_view template_text,
                                const MapObject& fields) {
  ScriptTypes* types = TypesOf(owner.DeclaredIn());
  if (!types) return std::u16string(template_text);
  auto* scope = dynamic_cast<const ScriptTypeScope*>(owner.Scope().get());
  TypeScope inner(scope);
  for (const MapObject::Entry& entry : fields.Snapshot()) {
    inner.Declare(entry.Key.TextView(), entry.Item);
  }
  const auto to_text = std::function<std::u16string(const Value&)>(
      [](const Value& value) { return Values::ToStr(value); });
  return types->Interpolate(template_text, &inner,
                            types->ModuleFor(const_cast<Module&>(*owner.DeclaredIn())), nullptr,
                            to_text, false);
}

const ErrorTypeServices kErrorServices{&MapErrorFields, &InterpolateError};

}  // namespace

bool IsDeclaredType(const Value& value) {
  HeapObject* object = value.Object();
  // Record types, the types most often called, are told without the cross cast.
  return object && (AsRecordType(value) || dynamic_cast<IDeclaredType*>(object) ||
                    dynamic_cast<ErrorType*>(object));
}

// -- Adapters -------------------------------------------------------------------

bool ScriptTypeScope::TryGet(std::u16string_view name, Value& value) const {
  return scope_->TryGet(Names::Intern(name), value);
}

void ScriptTypeScope::ListNames(std::vector<std::pair<std::u16string, Value>>& names) const {
  for (const Scope* at = scope_.Get(); at; at = at->Parent()) {
    for (const auto& [name, value] : at->OwnVariables()) {
      const std::u16string& text = Names::Text(name);
      if (!text.empty() && text.front() != u' ') names.emplace_back(text, value);
    }
  }
}

ErrorType* ScriptTypeScope::FindErrorType(std::u16string_view name) const {
  Value value;
  if (!scope_->TryGet(Names::Intern(name), value)) return nullptr;
  HeapObject* object = Values::Unwrap(value).Object();
  return object ? dynamic_cast<ErrorType*>(object) : nullptr;
}

std::vector<std::u16string> ScriptTypeScope::ErrorTypeNames() const {
  std::vector<std::u16string> names;
  for (const std::u16string& name : scope_->VisibleNames()) {
    if (FindErrorType(name)) names.push_back(name);
  }
  return names;
}

std::optional<std::u16string> ScriptTypeModule::Text() const {
  if (!module_.Source) return std::nullopt;
  return std::u16string(module_.Source->Text());
}

// -- ScriptTypes ------------------------------------------------------------------

ScriptTypes::ScriptTypes(Interpreter& owner) : owner_(owner), threaded_(owner.ThreadedFlag()) {}

ScriptTypes::~ScriptTypes() { Clear(); }

void ScriptTypes::Clear() {
  std::vector<std::shared_ptr<ScriptTypeScope>> scopes;
  std::unordered_map<const ITypeScope*, ScopeRef> type_scopes;
  std::vector<KeptBound> kept_bound;
  std::unique_ptr<SiteMethod[]> site_methods;
  std::vector<std::unique_ptr<DirectMethod>> direct;
  std::unique_ptr<SiteBuild[]> site_builds;
  {
    std::lock_guard<std::mutex> guard(lock_);
    kept_bound.swap(kept_bound_);
    direct.swap(direct_);
    ++direct_generation_;
    direct_memo_.reset();
    site_methods.swap(site_methods_);
    site_builds.swap(site_builds_);
    for (auto& [scope, adapter] : scopes_) scopes.push_back(adapter);
    scopes_.clear();
    error_records_.clear();
    type_scopes.swap(type_scopes_);
  }
  for (KeptBound& kept : kept_bound) {
    static_cast<FunctionValue*>(kept.Function.Object())->AsUser()->Defining()->Clear();
  }
  kept_bound.clear();
  for (auto& method : direct) {
    method->ClearStands();
  }
  direct.clear();
  for (auto& [type_scope, scope] : type_scopes) scope->Clear();
  for (auto& adapter : scopes) adapter->Held().Clear();
}

std::shared_ptr<ScriptTypeScope> ScriptTypes::ScopeFor(Scope& scope) {
  std::lock_guard<std::mutex> guard(lock_);
  auto& slot = scopes_[&scope];
  if (!slot) slot = std::make_shared<ScriptTypeScope>(ScopeRef(&scope));
  return slot;
}

const ITypeModule* ScriptTypes::ModuleFor(Module& module) {
  // Only the owner's view is published on the module: another interpreter
  // reading the same module keeps its own in the map.
  const bool owned = module.Owner == &owner_;
  if (owned) {
    if (const ITypeModule* known = module.TypeModule.load(std::memory_order_acquire)) return known;
  }
  std::lock_guard<std::mutex> guard(lock_);
  auto& slot = modules_[&module];
  if (!slot) slot = std::make_unique<ScriptTypeModule>(module);
  if (owned) module.TypeModule.store(slot.get(), std::memory_order_release);
  return slot.get();
}

Module* ScriptTypes::ModuleOf(const ITypeModule* module) {
  auto* script = dynamic_cast<const ScriptTypeModule*>(module);
  return script ? &script->Held() : nullptr;
}

void ScriptTypes::KeepErrorRecord(const ErrorType& type, Ref<RecordType> record) {
  std::lock_guard<std::mutex> guard(lock_);
  error_records_[&type] = std::move(record);
}

const RecordType* ScriptTypes::ErrorRecord(const ErrorType& type) {
  std::lock_guard<std::mutex> guard(lock_);
  auto found = error_records_.find(&type);
  return found == error_records_.end() ? nullptr : found->second.Get();
}

ScopeRef ScriptTypes::RunScope(const ITypeScope* scope) {
  if (!scope) return Scope::Root(owner_.ThreadedFlag());
  const TypeScope* own = scope->AsTypeScope();
  if (!own) {
    if (const auto* script = dynamic_cast<const ScriptTypeScope*>(scope)) {
      return ScopeRef(&script->Held());
    }
  }
  if (own) {
    // An empty scope of one evaluation (a default's, a computed field's) under a type's own
    // scope: the type's run scope, which holds Self, is kept, so only this one is made.
    if (!own->Self() && own->OwnVariables().empty()) {
      return Scope::Child(ParentScope(own->Parent()).Get());
    }
    static const NameId kSelf = Names::Intern(u"Self");
    ScopeRef child = Scope::Child(RunScope(own->Parent()).Get());
    Value self;
    if (own->TryGet(u"Self", self)) child->Declare(kSelf, self);
    for (const auto& [name, value] : own->OwnVariables())
      child->Declare(Names::Intern(name), value);
    return child;
  }
  // A scope of another kind: its names, outermost first so inner ones win.
  std::vector<std::pair<std::u16string, Value>> names;
  scope->ListNames(names);
  ScopeRef root = Scope::Root(owner_.ThreadedFlag());
  for (auto at = names.rbegin(); at != names.rend(); ++at) {
    root->Declare(Names::Intern(at->first), at->second);
  }
  return root;
}

ScopeRef ScriptTypes::ParentScope(const ITypeScope* scope) {
  // Types declared in a loop or a function each get one; past this many the kept ones go.
  constexpr std::size_t kKept = 256;
  const TypeScope* own = scope ? scope->AsTypeScope() : nullptr;
  if (!own || !own->Self() || !own->OwnVariables().empty()) return RunScope(scope);
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = type_scopes_.find(scope);
    if (found != type_scopes_.end()) return found->second;
  }
  ScopeRef made = RunScope(scope);
  std::unordered_map<const ITypeScope*, ScopeRef> dropped;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (type_scopes_.size() >= kKept) dropped.swap(type_scopes_);
    type_scopes_.emplace(scope, made);
  }
  return made;
}

Module& ScriptTypes::AnyModule(const ITypeModule* module) {
  if (Module* script = ModuleOf(module)) return *script;
  // Texts without a script of their own are parsed into one spare module.
  std::lock_guard<std::mutex> guard(lock_);
  auto& slot = spare_[nullptr];
  if (!slot) {
    slot = std::make_unique<Module>();
    slot->Owner = &owner_;
  }
  return *slot;
}

const ExprPlan& ScriptTypes::Parsed(Module& module, std::u16string_view text, bool as_template) {
  std::lock_guard<std::mutex> guard(lock_);
  auto key = std::make_pair(&module, (as_template ? u"t" : u"e") + std::u16string(text));
  auto found = parsed_.find(key);
  if (found != parsed_.end()) return *found->second;
  // The plans view the text: the module keeps a copy alive.
  auto kept = std::make_shared<Syntax::DecodedText>(Syntax::DecodedText::Plain(text, 0));
  // Run-time texts of the module's elements lower into it under this lock
  // too, from any thread: both add to its plans.
  std::lock_guard<std::mutex> plans(module.RunPlansLock);
  module.KeepAlive(kept);
  Lowering lowering(owner_, module);
  const ExprPlan* plan = as_template ? lowering.Template(*kept, 0) : lowering.Expression(*kept);
  parsed_.emplace(std::move(key), plan);
  return *plan;
}

const ExprPlan& ScriptTypes::ParsedExpression(Module& module, std::u16string_view text) {
  if (threaded_->load(std::memory_order_relaxed)) return Parsed(module, text, false);
  RecentText& recent =
      recent_texts_[(reinterpret_cast<std::uintptr_t>(text.data()) >> 4) % kRecentTexts];
  if (recent.From != &module || recent.Text != text) {
    recent.Plan = &Parsed(module, text, false);
    recent.From = &module;
    recent.Text.assign(text);
  }
  return *recent.Plan;
}

Value ScriptTypes::Evaluate(std::u16string_view text, const ITypeScope* scope,
                            const ITypeModule* module) {
  owner_.EnterScript();
  Module& from = AnyModule(module);
  const ExprPlan& plan = ParsedExpression(from, text);
  // A constant is the same in any scope: its one step counted, no scope made for it (near a
  // check, the evaluator counts it).
  if (plan.Op == ExprOp::Constant && owner_.StepsClear(1)) return plan.Constant;
  ScopeRef run = RunScope(scope);
  return owner_.Evaluate(plan, *run, EvalContext{&from});
}

bool ScriptTypes::ConstantOf(std::u16string_view text, const ITypeModule* module, Value& constant) {
  const ExprPlan& plan = ParsedExpression(AnyModule(module), text);
  if (plan.Op != ExprOp::Constant) return false;
  constant = plan.Constant;
  return true;
}

bool ScriptTypes::CountConstant() {
  owner_.EnterScript();
  return owner_.StepsClear(1);
}

Value ScriptTypes::Call(const Value& function, const std::vector<Value>& arguments,
                        const ITypeScope* scope, const ITypeModule* module) {
  ScopeRef run = RunScope(scope);
  return owner_.Call(function, arguments, nullptr, run.Get(), ModuleOf(module));
}

Value ScriptTypes::RunFactory(const RefinedType& type, const Value& value) {
  for (const auto& [running, input] : factories_) {
    if (running == &type && Values::StrictEquals(input, value)) {
      throw WendrilException(u"The factory of " + type.Name() + u" gave a value it made again to " +
                                 type.Name() + u", so it would never end.",
                             u"Type");
    }
  }
  if (!type.Factory) return value;
  factories_.emplace_back(&type, value);
  struct Pop {
    std::vector<std::pair<const RefinedType*, Value>>& list;
    ~Pop() { list.pop_back(); }
  } pop{factories_};
  Value function = Evaluate(type.Factory->Value(), type.Scope, type.Module);
  std::vector<Value> arguments{value};
  return Call(function, arguments, type.Scope, type.Module);
}

bool ScriptTypes::FactoryChecked(const RefinedType& type, const Value& value) {
  return !factories_.empty() && factories_.back().first == &type &&
         Values::StrictEquals(factories_.back().second, value);
}

void ScriptTypes::RunConstruct(const Syntax::MarkupElement& block, const ITypeScope* scope,
                               const ITypeModule* module) {
  owner_.EnterScript();
  Module* from = ModuleOf(module);
  if (!from) return;
  auto found = from->Plans.find(&block);
  if (found == from->Plans.end()) return;
  ScopeRef run = Scope::Child(RunScope(scope).Get());
  StatementList body;
  for (ElementPlan* child : found->second->Children) {
    if (child->Name != u"field") body.push_back(child);
  }
  body.Hoists = found->second->Children.Hoists;
  body.Declares = true;
  owner_.ExecuteNodes(body, *run, *from);
}

std::u16string ScriptTypes::Interpolate(
    std::u16string_view text, const ITypeScope* scope, const ITypeModule* module,
    const std::function<std::u16string(std::u16string_view)>* escape,
    const std::function<std::u16string(const Value&)>& to_text, bool) {
  owner_.EnterScript();
  Module& from = AnyModule(module);
  const ExprPlan& plan = Parsed(from, text, true);
  ScopeRef run = RunScope(scope);
  const EvalContext context{&from};
  std::u16string out;
  const std::vector<const ExprPlan*> single{&plan};
  const auto& parts = plan.Op == ExprOp::Template ? plan.Items : single;
  for (const ExprPlan* part : parts) {
    if (part->Op == ExprOp::Constant && part->Constant.IsText()) {
      out += part->Constant.TextView();
      continue;
    }
    std::u16string piece = to_text(owner_.Evaluate(*part, *run, context));
    out += escape ? (*escape)(piece) : piece;
  }
  return out;
}

// -- Calls ------------------------------------------------------------------------

std::optional<Value> ScriptTypes::ConstructNamed(const Value& type,
                                                 std::span<const std::u16string* const> names,
                                                 std::span<const Value> values) {
  const Value& held = Values::Unwrap(type);
  RecordType* record = AsRecordType(held);
  if (!record) return std::nullopt;
  DependencyTrace::Reached(held);
  return BuildNamed(*record, record->CurrentPlan(), names, values);
}

bool ScriptTypes::PlaceNew(RecordType& record, std::span<const std::u16string* const> names,
                           const void* site, OwnPlacing* own, Placing& placing) {
  if (names.size() > RecordPlan::kPlaced || threaded_->load(std::memory_order_relaxed)) {
    return false;
  }
  const RecordPlan& plan = record.CurrentPlan();
  SiteBuild* memo = nullptr;
  if (!own) {
    if (!site_builds_) site_builds_ = std::make_unique<SiteBuild[]>(kSiteMethods);
    memo = &site_builds_[SiteSlot(site)];
    if (memo->Site == site && memo->Type.Get() == &record && memo->Placed.Plan == &plan) {
      // A copy: the values still to come may build records at other sites.
      placing = memo->Placed;
      return true;
    }
    // A name that is no field leaves the site to the general match each time.
    memo->Site = nullptr;
  }
  std::uint8_t placed[RecordPlan::kPlaced];
  if (!plan.Place(names, placed)) return false;
  Placing made;
  made.Plan = &plan;
  for (std::size_t k = 0; k < plan.Count(); ++k) {
    if (placed[k] == RecordPlan::kNotGiven) continue;
    made.FieldOf[placed[k]] = static_cast<std::uint8_t>(k);
    made.Given |= 1u << k;
  }
  placing = made;
  if (!own) {
    memo->Site = site;
    memo->Type = Ref<RecordType>(&record);
    memo->Placed = made;
    return true;
  }
  // Kept only for the plan it holds, which the type hands out as it is now.
  std::shared_ptr<const RecordPlan> held = record.Plan();
  if (held.get() == &plan) {
    own->Held = std::move(held);
    own->Placed = made;
  }
  return true;
}

Value ScriptTypes::BuildPlaced(const Value& type, RecordType& record, const Placing& placing,
                               Value* values, std::span<const std::u16string* const> names,
                               const ExprPlan& node, const EvalContext& context) {
  try {
    if (DependencyTrace::Ever()) DependencyTrace::Reached(type);
    const RecordPlan& plan = record.CurrentPlan();
    std::uint32_t made = 0;
    if (&plan == placing.Plan) {
      if (std::optional<Value> built =
              plan.TryBuildOrdered(this, record, values, placing.Given, made)) {
        return *std::move(built);
      }
    }
    return HandOver(record, plan, placing, values, names, made);
  } catch (WendrilException& error) {
    // Where the interpreter's call of a type places its errors.
    if (context.From) Interpreter::Located(error, *context.From, node.Offset);
    throw;
  }
}

Value ScriptTypes::BuildMade(const Value& type, RecordType& record, const Placing& placing,
                             Ref<Record> made, std::span<const std::u16string* const> names,
                             const ExprPlan& node, const EvalContext& context) {
  const RecordPlan& plan = *placing.Plan;
  const std::size_t fields = plan.Count();
  // The values may have changed the type's fields (its plan) or started a trace.
  if (&record.CurrentPlan() == &plan && !DependencyTrace::Ever()) {
    if (names.size() == fields) {
      if (plan.KeepsGiven(record, *made)) return Value::Object(std::move(made));
    } else {
      std::uint32_t defaults = 0;
      RecordPlan::Defaulted built;
      try {
        built = plan.KeepsDefaulted(this, record, *made, placing.Given, defaults);
      } catch (WendrilException& error) {
        // Where BuildPlaced places a default's errors.
        if (context.From) Interpreter::Located(error, *context.From, node.Offset);
        throw;
      }
      if (built == RecordPlan::Defaulted::Built) return Value::Object(std::move(made));
      if (built == RecordPlan::Defaulted::Refused) {
        FewValues values(fields);
        for (std::size_t k = 0; k < fields; ++k) values.Data()[k] = std::move(made->FreshItem(k));
        made = nullptr;
        try {
          return HandOver(record, plan, placing, values.Data(), names, defaults);
        } catch (WendrilException& error) {
          if (context.From) Interpreter::Located(error, *context.From, node.Offset);
          throw;
        }
      }
    }
  }
  FewValues values(fields);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::size_t k = placing.FieldOf[i];
    values.Data()[k] = std::move(made->FreshItem(k));
  }
  made = nullptr;
  return BuildPlaced(type, record, placing, values.Data(), names, node, context);
}

Value ScriptTypes::HandOver(RecordType& record, const RecordPlan& plan, const Placing& placing,
                            Value* values, std::span<const std::u16string* const> names,
                            std::uint32_t made) {
  // The type's fields changed while the values ran: by name, on the plan it has now.
  MadeDefaults defaults{&plan, values, made};
  Value given[RecordPlan::kPlaced];
  for (std::size_t i = 0; i < names.size(); ++i) given[i] = std::move(values[placing.FieldOf[i]]);
  const std::span<const Value> named(given, names.size());
  if (&plan == placing.Plan) return MapNamed(record, names, named, &defaults);
  return *BuildNamed(record, plan, names, named);
}

Value ScriptTypes::ByNameUnplaced(const Value& type, const ExprPlan& node,
                                  std::span<const std::u16string* const> names, Value* values,
                                  const EvalContext& context) {
  const std::span<const Value> given(values, names.size());
  std::optional<Value> made;
  try {
    made = ConstructNamed(type, names, given);
  } catch (WendrilException& error) {
    if (context.From) Interpreter::Located(error, *context.From, node.Offset);
    throw;
  }
  if (made) return *std::move(made);
  std::vector<std::pair<std::u16string, Value>> named;
  named.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i)
    named.emplace_back(*names[i], std::move(values[i]));
  return owner_.CallType(type, {}, &named, node, context);
}

std::optional<Value> ScriptTypes::BuildNamed(RecordType& record, const RecordPlan& plan,
                                             std::span<const std::u16string* const> names,
                                             std::span<const Value> values) {
  BuildRoom room(plan.Count());
  MadeDefaults defaults{&plan, room.Values(), 0};
  if (std::optional<Value> made =
          plan.TryBuild(this, record, names, values, defaults.Values, defaults.Has)) {
    return made;
  }
  return MapNamed(record, names, values, &defaults);
}

Value ScriptTypes::MapNamed(RecordType& record, std::span<const std::u16string* const> names,
                            std::span<const Value> values, const MadeDefaults* made) {
  // The mapper, without the plan again: its defaults would count their steps twice.
  auto named = MapObject::Make();
  for (std::size_t i = 0; i < names.size(); ++i) named->Set(*names[i], values[i]);
  std::vector<Value> none;
  return record.Construct(this, none, *named, made);
}

std::optional<Value> ScriptTypes::ConstructWritten(const Value& type, const ExprPlan& node,
                                                   Scope& scope, const EvalContext& context) {
  if (!node.NamedArguments) return std::nullopt;
  const std::size_t count = node.Arguments.size();
  const std::u16string* names[RecordPlan::kPlaced];
  for (std::size_t i = 0; i < count; ++i) names[i] = &*node.Arguments[i].Name;
  return ConstructByName(
      type, node, std::span<const std::u16string* const>(names, count), context,
      [&](std::size_t i) { return owner_.Evaluate(*node.Arguments[i].Value, scope, context); });
}

Value ScriptTypes::Construct(const Value& type, std::span<const Value> positional,
                             const std::vector<std::pair<std::u16string, Value>>* named) {
  const Value& held = Values::Unwrap(type);
  DependencyTrace::Reached(held);
  if (RecordType* record = AsRecordType(held)) {
    if (positional.empty()) {
      static const RecordPlan::NamedValues kNone;
      const RecordPlan& plan = record->CurrentPlan();
      BuildRoom room(plan.Count());
      MadeDefaults defaults{&plan, room.Values(), 0};
      if (std::optional<Value> made =
              plan.TryBuild(this, *record, named ? *named : kNone, defaults.Values, defaults.Has))
        return *std::move(made);
      return record->Construct(this, {}, *NamedMap(named), &defaults);
    }
    if (positional.size() == 1 && (!named || named->empty()) &&
        positional[0].Kind() == ValueKind::Map) {
      // The data as a map is the fields by name.
      const RecordPlan& plan = record->CurrentPlan();
      BuildRoom room(plan.Count());
      MadeDefaults defaults{&plan, room.Values(), 0};
      if (std::optional<Value> made = plan.TryBuild(this, *record, *positional[0].As<MapObject>(),
                                                    defaults.Values, defaults.Has))
        return *std::move(made);
      return record->Construct(this, {positional[0]}, *NamedMap(named), &defaults);
    }
    std::vector<Value> given(positional.begin(), positional.end());
    return record->Construct(this, given, *NamedMap(named));
  }
  if (auto* refined = dynamic_cast<RefinedType*>(held.Object())) {
    if (positional.size() != 1 || (named && !named->empty())) {
      throw WendrilException(refined->Name() + u"() takes one value to check, such as " +
                                 refined->Name() + u"($value).",
                             u"Argument");
    }
    return Shapes::MapAs(this, positional[0], held, refined->Name(), refined->Scope,
                         refined->Module);
  }
  if (auto* values = dynamic_cast<EnumType*>(held.Object())) {
    if (positional.size() != 1 || (named && !named->empty())) {
      throw WendrilException(
          values->Name() + u"() takes one value to check, such as " + values->Name() + u"('" +
              (values->Members().empty() ? u"" : values->Members().front()) + u"').",
          u"Argument");
    }
    return Value::Text(values->Check(positional[0], values->Name()));
  }
  return Value();
}

Value ScriptTypes::MakeError(ErrorType& type, std::span<const Value> positional,
                             const std::vector<std::pair<std::u16string, Value>>* named) {
  auto list = ListObject::Make();
  for (const Value& value : positional) list->Append(value);
  return type.Create(list, NamedMap(named)).ToValue();
}

Value ScriptTypes::BindMethod(const Syntax::MarkupElement& method, const ITypeModule* module,
                              const ITypeScope* closure, const Value& receiver, bool record_fields,
                              const ReceiverFields* fields, bool kept) {
  Module* from = ModuleOf(module);
  if (!from) return Value();
  auto found = from->Plans.find(&method);
  if (found == from->Plans.end() || !found->second->IsFunction) return Value();
  ScopeRef scope = ReceiverScope(closure, receiver, record_fields, fields);
  return Value::Borrowed(&owner_.DeclareFunction(*found->second, *scope, *from, kept));
}

ScriptTypes::ReceiverFields ScriptTypes::FieldsOf(const Record& record) {
  ReceiverFields fields;
  const RecordType& type = record.Type();
  const RecordPlan& plan = type.CurrentPlan();
  const MapObject::Entries entries = record.Walk();
  fields.Fields.reserve(entries.size());
  std::size_t i = 0;
  for (const MapObject::Entry& entry : entries) {
    const std::u16string_view key = entry.Key.TextView();
    // A record's entries follow its type's fields, whose numbers the plan holds.
    NameId id = 0;
    if (i < plan.Count() && plan.Name(i) == key && plan.NumberOf(i, id)) {
      const auto at = i < Scope::kNoPlace ? static_cast<std::uint8_t>(i) : Scope::kNoPlace;
      fields.Fields.push_back({entry, id, plan.IsComputed(i), at});
    } else {
      const FieldDefinition* field = type.Field(key);
      fields.Fields.push_back({entry, Names::Intern(key), field && field->IsComputed()});
    }
    ++i;
  }
  return fields;
}

ScopeRef ScriptTypes::ReceiverScope(const ITypeScope* closure, const Value& receiver,
                                    bool record_fields, const ReceiverFields* fields) {
  static const NameId kThis = Names::Intern(u"this");
  static const NameId kValue = Names::Intern(u"value");
  ScopeRef scope = Scope::Child(ParentScope(closure).Get());
  Record* record = record_fields ? AsRecord(receiver) : nullptr;
  if (record) {
    DeclareFields(*scope, *record, fields);
  } else if (!record_fields) {
    scope->Declare(kValue, Values::Unwrap(receiver));
  }
  scope->Declare(kThis, receiver);
  if (record) FieldBindings::Bind(*scope, *record, this);
  return scope;
}

void ScriptTypes::DeclareFields(Scope& scope, Record& record, const ReceiverFields* fields) {
  // Each field is a binding of the record's own field, a computed one its value now.
  const ReceiverFields own = fields ? ReceiverFields{} : FieldsOf(record);
  for (const ReceiverFields::Field& field : (fields ? fields : &own)->Fields) {
    if (field.Computed) {
      scope.Declare(field.Name, field.Entry.Item);
    } else {
      scope.DeclareField(field.Name, field.Entry.Item, field.At);
    }
  }
}

ScopeRef ScriptTypes::FieldScope(Scope& parent, Record& record) {
  ScopeRef scope = Scope::Child(&parent);
  DeclareFields(*scope, record, nullptr);
  FieldBindings::Bind(*scope, record, this);
  return scope;
}

bool ScriptTypes::HasRefinedMethod(const Value& refined, std::u16string_view name) {
  const auto* value = dynamic_cast<const RefinedTypeValue*>(refined.Object());
  return value && value->Type->HasMethods() && value->Type->TryFindMethod(name).has_value();
}

bool ScriptTypes::TryCallRefinedMethod(const Value& refined, std::u16string_view name,
                                       std::span<const Value> positional,
                                       const std::vector<std::pair<std::u16string, Value>>* named,
                                       Value& result) {
  const auto* value = dynamic_cast<const RefinedTypeValue*>(refined.Object());
  if (!value || !value->Type->HasMethods()) return false;
  auto found = value->Type->TryFindMethod(name);
  if (!found) return false;
  const RefinedType& owner = *found->first;
  const auto* element = dynamic_cast<const MethodElement*>(found->second.Object());
  if (!element) return false;
  Value function =
      BindMethod(*element->Element, owner.Module, owner.Scope, refined, false, nullptr, false);
  if (!function.IsFunction()) return false;
  if (!refined_ran_.load(std::memory_order_relaxed)) {
    refined_ran_.store(true, std::memory_order_relaxed);
  }
  Scope& bound = *static_cast<FunctionValue*>(function.Object())->AsUser()->Defining();
  // As for record methods: the bound method and its scope hold each other.
  const BoundCycleCut cut{function, bound, owner_, nullptr, nullptr, nullptr, 0};
  const RefinedType& type = *value->Type;
  if (type.Catches.empty()) {
    result = owner_.Call(function, positional, named, nullptr, ModuleOf(owner.Module));
    return true;
  }
  try {
    result = owner_.Call(function, positional, named, nullptr, ModuleOf(owner.Module));
  } catch (WendrilException& error) {
    // The type's handlers, own before inherited; the first that takes the error decides.
    for (const auto& [clause, declaring] : type.Catches) {
      Module* module = ModuleOf(declaring->Module);
      if (!module) continue;
      auto plan = module->Plans.find(clause);
      if (plan == module->Plans.end()) continue;
      ScopeRef scope = ReceiverScope(declaring->Scope, refined, false);
      const CatchOutcome outcome =
          CatchClauses::HandleDeclaration(owner_, *plan->second, *scope, *module, error, result);
      if (outcome == CatchOutcome::NoMatch) continue;
      if (outcome == CatchOutcome::Rethrow) throw;
      return true;
    }
    throw;
  }
  return true;
}

Value ScriptTypes::BindRefinedMethod(Scope& scope, std::u16string_view name) {
  static const NameId kThis = Names::Intern(u"this");
  Value receiver;
  if (!scope.TryGet(kThis, receiver)) return Value();
  const auto* value = dynamic_cast<const RefinedTypeValue*>(receiver.Object());
  if (!value || !value->Type->HasMethods()) return Value();
  auto found = value->Type->TryFindMethod(name);
  if (!found) return Value();
  const RefinedType& owner = *found->first;
  const auto* element = dynamic_cast<const MethodElement*>(found->second.Object());
  Module* from = ModuleOf(owner.Module);
  if (!element || !from) return Value();
  auto plan = from->Plans.find(element->Element);
  if (plan == from->Plans.end() || !plan->second->IsFunction || !plan->second->HasVariableName) {
    return Value();
  }
  // Made, not declared in its receiver's scope, so the two don't hold each other.
  ScopeRef bound = ReceiverScope(owner.Scope, receiver, false);
  auto function = MakeRef<UserFunction>(
      Names::Text(plan->second->VariableName),
      std::static_pointer_cast<const FunctionShape>(plan->second->Prepared), *bound, from, false);
  function->Declared = plan->second;
  return Value::Object(function);
}

// The receiver scope a method's call left and nothing else holds: its fields and `this`
// dropped, its names and the bound method kept, so the next call of the method on a record of
// the type fills the same slots instead of making and declaring a scope and a function.
bool ScriptTypes::KeepBound(const RecordType& type, const Syntax::MarkupElement& method,
                            const Value& function, Scope& bound, std::uint32_t fields,
                            Module* from) {
  // At most this many are kept, the oldest going first (types declared in a loop or a function
  // each get theirs); a method whose call is running again inside itself keeps one.
  constexpr std::size_t kKept = 32;
  if (owner_.ThreadedFlag()->load(std::memory_order_relaxed)) return false;
  if (bound.OwnCount() != fields + 2) return false;
  for (const KeptBound& kept : kept_bound_) {
    if (kept.Type.Get() == &type && kept.Method == &method) return false;
  }
  if (kept_bound_.size() >= kKept) {
    // The oldest whose call isn't running.
    std::size_t oldest = 0;
    while (oldest < kept_bound_.size() && kept_bound_[oldest].InUse) ++oldest;
    if (oldest == kept_bound_.size()) return false;
    const Value dropped = std::move(kept_bound_[oldest].Function);
    kept_bound_.erase(kept_bound_.begin() + static_cast<std::ptrdiff_t>(oldest));
    static_cast<FunctionValue*>(dropped.Object())->AsUser()->Defining()->Clear();
  }
  bound.EmptyFirst(fields + 1);
  UserFunction& user = *static_cast<FunctionValue*>(function.Object())->AsUser();
  kept_bound_.push_back({Ref<RecordType>(const_cast<RecordType*>(&type)), &method, function, from,
                         owner_.PlainBlock(user, user.Shape->Parameters.size(), nullptr)});
  return true;
}

void ScriptTypes::ReturnKept(const Value& function, Scope& scope, std::uint32_t fields,
                             std::size_t at) {
  if (at >= kept_bound_.size() || kept_bound_[at].Function.Object() != function.Object()) {
    at = 0;
    while (at < kept_bound_.size() && kept_bound_[at].Function.Object() != function.Object()) {
      ++at;
    }
  }
  const UserFunction& user = *static_cast<FunctionValue*>(function.Object())->User();
  const std::uint32_t spares = user.SpareCount();
  // Nothing but the pair holds the method (the kept entry, its declaration, the call) and the
  // scope (the method and its spare frames): emptied, it waits for the next call.
  if (at < kept_bound_.size() && function.Object()->RefCount() == 3 &&
      scope.RefCount() == 1 + spares && scope.OwnCount() == fields + 2 &&
      !owner_.ThreadedFlag()->load(std::memory_order_relaxed)) {
    scope.EmptyFirst(fields + 1);
    kept_bound_[at].InUse = false;
    return;
  }
  if (at < kept_bound_.size()) {
    const Value taken = std::move(kept_bound_[at].Function);
    if (at + 1 != kept_bound_.size()) kept_bound_[at] = std::move(kept_bound_.back());
    kept_bound_.pop_back();
  }
  // As for any bound method: cut when the call left nothing else holding either.
  if (function.Object()->RefCount() == 2 && scope.RefCount() == 1 + spares) {
    scope.Clear();
  } else {
    owner_.KeepCaptured(scope);
  }
}

Value ScriptTypes::Rebound(const RecordType& type, const Syntax::MarkupElement& method,
                           Record& record, const ReceiverFields& fields) {
  static const NameId kThis = Names::Intern(u"this");
  if (kept_bound_.empty() || owner_.ThreadedFlag()->load(std::memory_order_relaxed)) {
    return Value();
  }
  for (std::size_t i = 0; i < kept_bound_.size(); ++i) {
    KeptBound& kept = kept_bound_[i];
    if (kept.Type.Get() != &type || kept.Method != &method || kept.InUse) continue;
    Value function = std::move(kept.Function);
    if (i + 1 != kept_bound_.size()) kept_bound_[i] = std::move(kept_bound_.back());
    kept_bound_.pop_back();
    Scope& scope = *static_cast<FunctionValue*>(function.Object())->AsUser()->Defining();
    const auto count = static_cast<std::uint32_t>(fields.Fields.size());
    // A record with fields of its own beyond its type's gets a scope of its own.
    bool fits = scope.OwnCount() == count + 2;
    for (std::uint32_t at = 0; fits && at < count; ++at) {
      Value* slot = scope.OwnAt(at, fields.Fields[at].Name);
      if (slot) *slot = fields.Fields[at].Entry.Item;
      fits = slot != nullptr;
    }
    Value* self = fits ? scope.OwnAt(count, kThis) : nullptr;
    if (!self) {
      scope.Clear();
      return Value();
    }
    *self = Value::Borrowed(&record);
    FieldBindings::Bind(scope, record, this);
    return function;
  }
  return Value();
}

bool ScriptTypes::CallRebound(Record& record, const Syntax::MarkupElement& method,
                              std::span<const Value> positional,
                              const std::vector<std::pair<std::u16string, Value>>* named,
                              Value& result) {
  static const NameId kThis = Names::Intern(u"this");
  // Records of more fields take the general path.
  constexpr std::uint32_t kQuick = 8;
  if (kept_bound_.empty() || owner_.ThreadedFlag()->load(std::memory_order_relaxed)) return false;
  RecordType& type = record.Type();
  std::size_t at = 0;
  while (at < kept_bound_.size() && (kept_bound_[at].Type.Get() != &type ||
                                     kept_bound_[at].Method != &method || kept_bound_[at].InUse)) {
    ++at;
  }
  if (at == kept_bound_.size()) return false;
  const RecordPlan& plan = type.CurrentPlan();
  const MapObject::Entries entries = record.Walk();
  const auto count = static_cast<std::uint32_t>(entries.size());
  // A kept function is always a user function: found without the virtual call.
  Scope& scope =
      *static_cast<FunctionValue*>(kept_bound_[at].Function.Object())->User()->Defining();
  if (count > kQuick || count != plan.Count() || scope.OwnCount() != count + 2) return false;
  // A field the plan has no number for, or an entry out of the type's order, leaves the scope
  // to the general path. The scope's names stay as they are while the pair is kept, so they
  // are checked against a plan once.
  KeptBound& kept = kept_bound_[at];
  const bool checked = kept.Checked == &plan;
  std::uint32_t i = 0;
  for (const MapObject::Entry& entry : entries) {
    if (!plan.IsKeyAt(i, entry.Key)) return false;
    NameId id = 0;
    Value* slot = checked ? &scope.OwnItem(i) : plan.NumberOf(i, id) ? scope.OwnAt(i, id) : nullptr;
    if (!slot) return false;
    *slot = entry.Item;
    ++i;
  }
  Value* self = checked ? &scope.OwnItem(count) : scope.OwnAt(count, kThis);
  if (!self) return false;
  kept.Checked = &plan;
  *self = Value::Borrowed(&record);
  FieldBindings::Bind(scope, record, this);
  // The pair stays kept, marked running: a call of the same method inside this one binds a
  // scope of its own.
  kept.InUse = true;
  const Value function = kept.Function;
  Module* const from = kept.From;
  const CompiledBlock* const block = kept.Block;
  struct Returned {
    ScriptTypes& Types;
    const Value& Function;
    Scope& Bound;
    std::uint32_t Fields;
    std::size_t At;
    ~Returned() { Types.ReturnKept(Function, Bound, Fields, At); }
  } const returned{*this, function, scope, count, at};
  UserFunction& user = *static_cast<FunctionValue*>(function.Object())->User();
  if (block && !named && positional.size() == user.Shape->Parameters.size()) {
    result = owner_.CallBlock(user, *block, positional, from);
  } else {
    result = owner_.CallUser(user, positional, named, from);
  }
  return true;
}

const Syntax::MarkupElement* ScriptTypes::MethodFound(const ExprPlan& site, RecordType& type) {
  if (owner_.ThreadedFlag()->load(std::memory_order_relaxed)) return type.Method(site.Text);
  if (!site_methods_) site_methods_ = std::make_unique<SiteMethod[]>(kSiteMethods);
  SiteMethod& memo = site_methods_[SiteSlot(&site)];
  if (memo.Site == &site && memo.Type.Get() == &type) return memo.Method;
  const Syntax::MarkupElement* method = type.Method(site.Text);
  // A name the type lacks is asked again next time: the site may be a field's misspelling.
  if (!method) return nullptr;
  memo.Site = &site;
  memo.Type = Ref<RecordType>(&type);
  memo.Method = method;
  return method;
}

bool ScriptTypes::TryCallRecordMethod(Record& record, std::u16string_view name,
                                      std::span<const Value> positional,
                                      const std::vector<std::pair<std::u16string, Value>>* named,
                                      Value& result, const Syntax::MarkupElement* element,
                                      bool declined) {
  RecordType& type = record.Type();
  if (!element) element = type.Method(name);
  if (!element) return false;
  if (type.Catches.empty() && ((!declined && owner_.Compiles() &&
                                CallDirect(record, name, *element, positional, named, result)) ||
                               CallRebound(record, *element, positional, named, result))) {
    return true;
  }
  const RecordType* owner = type.MethodOwner(name, element);
  if (!owner) owner = &type;
  const ReceiverFields before = FieldsOf(record);
  Value function = Rebound(type, *element, record, before);
  if (!function.IsFunction()) {
    function = BindMethod(*element, owner->Module(), owner->Scope(), Value::Borrowed(&record), true,
                          &before, false);
  }
  if (!function.IsFunction()) return false;
  Scope& bound = *static_cast<FunctionValue*>(function.Object())->AsUser()->Defining();
  const BoundCycleCut cut{function,
                          bound,
                          owner_,
                          this,
                          &type,
                          element,
                          static_cast<std::uint32_t>(before.Fields.size()),
                          ModuleOf(owner->Module())};
  // The fields are bindings of the record's own in the method's scope and in a handler's: a
  // store through one reaches the record at once, so a handler sees them as the method left them.
  if (type.Catches.empty()) {
    result = owner_.Call(function, positional, named, nullptr, ModuleOf(owner->Module()));
    return true;
  }
  try {
    result = owner_.Call(function, positional, named, nullptr, ModuleOf(owner->Module()));
  } catch (WendrilException& error) {
    // The type's handlers, own before inherited; the first that takes the error decides.
    for (const auto& [clause, declaring] : type.Catches) {
      Module* module = ModuleOf(declaring->Module());
      if (!module) continue;
      auto plan = module->Plans.find(clause);
      if (plan == module->Plans.end()) continue;
      const ReceiverFields seen = FieldsOf(record);
      ScopeRef scope = ReceiverScope(declaring->Scope(), Value::Borrowed(&record), true, &seen);
      const CatchOutcome outcome =
          CatchClauses::HandleDeclaration(owner_, *plan->second, *scope, *module, error, result);
      if (outcome == CatchOutcome::NoMatch) continue;
      if (outcome == CatchOutcome::Rethrow) throw;
      return true;
    }
    throw;
  }
  return true;
}

// -- Throwing ---------------------------------------------------------------------

std::optional<std::u16string> ScriptTypes::NeedsFields(ErrorType& type) {
  if (type.BuiltIn()) return std::nullopt;
  std::u16string listed;
  for (ErrorType* t = &type; t && !t->BuiltIn(); t = t->Parent()) {
    const RecordType* record = ErrorRecord(*t);
    if (!record) continue;
    for (const FieldPtr& field : record->Fields()) {
      if (field->HasDefault() || field->IsComputed()) continue;
      listed += (listed.empty() ? u"" : u", ") + field->Name + u": ...";
    }
  }
  if (listed.empty()) return std::nullopt;
  return type.Name() + u" has fields, so throw it with them: " + type.Name() + u"(" + listed +
         u").";
}

WendrilException ScriptTypes::Thrown(const Value& thrown) {
  const Value& value = Values::Unwrap(thrown);
  if (value.Kind() == ValueKind::Error) return value.As<ErrorValue>()->Error();
  if (auto* type = dynamic_cast<ErrorType*>(value.Object())) {
    if (auto message = NeedsFields(*type)) return WendrilException(*message, u"Argument");
    return type->Create(nullptr, nullptr);
  }
  if (value.IsMap()) {
    Value message;
    if (value.As<MapObject>()->TryGet(u"message", message)) {
      return ErrorTypes::FromMap(*value.As<MapObject>());
    }
  }
  if (value.IsText()) return WendrilException(std::u16string(value.TextView()), u"Error");
  const std::u16string description = Values::Describe(value);
  return WendrilException(
      Syntax::Wording(u"<throw value> needs an error, such as NotFound(id: 42) or a caught $err, "
                      u"not " +
                          description + u".",
                      u"throw needs an error, such as NotFound(id: 42) or a caught $err, not " +
                          description + u"."),
      u"Type");
}

WendrilException ScriptTypes::NewError(Scope& scope, const std::optional<std::u16string>& type_name,
                                       std::optional<std::u16string> message, const Value& cause) {
  auto blank = [](const std::optional<std::u16string>& text) {
    if (!text) return true;
    for (char16_t c : *text) {
      if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') return false;
    }
    return true;
  };
  if (!type_name && blank(message) && cause.IsNull()) {
    // A bare throw inside a catch raises what it caught, unchanged.
    if (const WendrilException* handling = ErrorTypes::Handling()) return *handling;
  }
  // The scope is only asked for the type here, so its adapter lives on the stack: a throw from a
  // scope made for it (a call's, a method's receiver) leaves nothing kept after it.
  const ScriptTypeScope adapter{ScopeRef(&scope)};
  const std::u16string name = type_name.value_or(u"Error");
  if (ErrorType* type = ErrorTypes::Find(name, &adapter)) {
    // As the type called with the message and the cause by name, but without their map.
    const bool told = !blank(message);
    if (!told && cause.IsNull()) {
      if (auto needs = NeedsFields(*type)) return WendrilException(*needs, u"Argument");
    }
    return type->Made(told ? std::move(message) : std::nullopt, cause, nullptr);
  }
  if (auto renamed = ErrorTypes::RenamedMessage(name)) {
    return WendrilException(*renamed, u"Retired");
  }
  WendrilException error(blank(message) ? name : *message, name);
  if (cause.IsNull()) return error;
  const Value& reason = Values::Unwrap(cause);
  std::exception_ptr inner;
  if (reason.Kind() == ValueKind::Error) {
    inner = std::make_exception_ptr(reason.As<ErrorValue>()->Error());
  } else if (reason.IsMap()) {
    inner = std::make_exception_ptr(ErrorTypes::FromMap(*reason.As<MapObject>()));
  } else {
    return WendrilException(
        u"cause is the error that led to this one, such as $err in a catch, "
        u"not " +
            Values::Describe(reason) + u".",
        u"Argument");
  }
  return WendrilException(error.Message(), name, inner);
}

// -- Conversions ----------------------------------------------------------------

namespace {

// A type text made only of a built-in name ("int", "list of string"): the value rules convert
// to it without resolving names. An optional one ("int?") is the mapper's: it lets null stand.
bool OnlyBuiltIn(std::u16string_view type) {
  std::size_t at = 0;
  while (at < type.size()) {
    const char16_t c = type[at];
    if ((c >= u'a' && c <= u'z') || c == u'_') {
      const std::size_t start = at;
      while (at < type.size() && ((type[at] >= u'a' && type[at] <= u'z') || type[at] == u'_' ||
                                  (type[at] >= u'0' && type[at] <= u'9'))) {
        ++at;
      }
      if (!Syntax::WType::IsBuiltInName(type.substr(start, at - start))) return false;
      continue;
    }
    if (c != u' ') return false;
    ++at;
  }
  return true;
}

}  // namespace

Value Interpreter::ConvertTo(const Value& value, std::u16string_view type, std::u16string_view what,
                             Scope& scope, Module* module) {
  ScriptTypes& types = Types();
  const ITypeModule* typed = module ? types.ModuleFor(*module) : nullptr;
  // The project's "types" defaults hold for built-in types too; a project known to set none
  // takes the plain conversion.
  if (OnlyBuiltIn(type) && (!typed || TypeDefaults::NoneNow(typed))) {
    return Values::ConvertTo(value, type, what);
  }
  return Shapes::Convert(&types, value, type, what, types.ScopeFor(scope).get(), typed);
}

bool Interpreter::ConvertsPlainly(const Value& value, std::u16string_view type, Module* module,
                                  Value& result) {
  // A value given to an optional built-in type converts as to the type itself; null and any
  // value that fails are left to the mapper, which words their outcome.
  type = Syntax::Trimming::Trim(type);
  if (!type.empty() && type.back() == u'?') {
    if (value.IsNull()) return false;
    type.remove_suffix(1);
  }
  const ITypeModule* typed = module ? Types().ModuleFor(*module) : nullptr;
  if (typed && !TypeDefaults::NoneNow(typed)) return false;
  // A value already of the type, the commonest store into a typed variable, is itself.
  if (Values::AlreadyOfType(value, type)) {
    result = value;
    return true;
  }
  if (type == u"string" && Shapes::NotText(value)) return false;
  return OnlyBuiltIn(type) && Values::TryConvertTo(value, type, result);
}

Value Interpreter::ConvertDeclared(const Value& value, std::u16string_view type,
                                   std::u16string_view what, Scope& scope, Module* module) {
  // A number or a flag given where text is declared is refused, not written out.
  if (type == u"string") {
    if (TypeRefPtr parsed = TypeRef::Parse(type)) Shapes::CheckText(value, *parsed, what);
  }
  return ConvertTo(value, type, what, scope, module);
}

// -- Process hooks ----------------------------------------------------------------

IShapeEvaluator* ScriptTypes::EvaluatorOf(CallContext& context) { return &context.Owner.Types(); }

std::vector<Value> ScriptTypes::ArgumentsOf(CallContext& context) {
  std::vector<Value> values(context.Positional.begin(), context.Positional.end());
  if (context.Named) {
    for (const auto& [name, value] : *context.Named) values.push_back(value);
  }
  return values;
}

Shapes::CallParts ScriptTypes::CallPartsOf(CallContext& context) {
  Shapes::CallParts parts;
  parts.Positional.assign(context.Positional.begin(), context.Positional.end());
  parts.Named = NamedMap(context.Named);
  ScriptTypes& types = context.Owner.Types();
  parts.Evaluator = &types;
  if (context.CallScope) parts.Scope = types.ScopeFor(*context.CallScope).get();
  if (context.CallModule) parts.Module = types.ModuleFor(*context.CallModule);
  return parts;
}

const ErrorTypeServices* ScriptTypes::ErrorServices() { return &kErrorServices; }

}  // namespace Wendril::Core
