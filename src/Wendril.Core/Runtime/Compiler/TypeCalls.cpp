// Name(field: ..., ...): a declared type called by its bare name, which makes a record (or an
// error value) from arguments evaluated here. Both tiers make the same node, each over the
// arguments it compiled its own way (the tree's as tree expressions, which read fields and
// members in place); whatever else the name turns out to be (a function, a command, nothing)
// the interpreter's call evaluates, as written.
#include <optional>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Compiler/FastBlocks.h"
#include "Wendril.Core/Runtime/Compiler/NamedCall.h"
#include "Wendril.Core/Runtime/Compiler/PlanWalk.h"
#include "Wendril.Core/Runtime/Compiler/TreeTier.h"
#include "Wendril.Core/Runtime/Interpreter/DependencyTrace.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/RecordPlan.h"
#include "Wendril.Core/Runtime/Shapes/RecordType.h"

namespace Wendril::Core {
namespace {

class TypeCallExpr final : public TreeExpr {
 public:
  TypeCallExpr(const FastBlocks& blocks, const ExprPlan& node, std::vector<const Expr*> arguments,
               Lex* level)
      : blocks_(blocks), node_(node), arguments_(std::move(arguments)), region_(level != nullptr) {
    if (level) visible_ = level->VisibleFor(node);
    for (const ArgumentPlan& argument : node_.Arguments) {
      if (argument.Name) names_.push_back(&*argument.Name);
    }
    given_ = names_.size();
    if (level && blocks.Owner().Options().Mode != Compilation::Scopes && NamedCall::Fits(node)) {
      named_.emplace(node);
    }
  }
  Value Eval(Env& env) const override {
    Interpreter& interpreter = blocks_.Owner();
    Count();
    try {
      // The record type this site met before, still what its name finds here (the site keeps it
      // alive): every field given, each a value its field keeps, the plan fills the record.
      if (const Value* seen = env.In.PeekHinted(node_.Name, node_.SlotHint);
          seen && seen->IsHeap() && seen->Object() == met_type_ &&
          !interpreter.Types().RefinedMethodsRan()) {
        return Build(env, interpreter);
      }
      Value type;
      const bool held = env.In.TryGetHinted(node_.Name, node_.SlotHint, type);
      // A function of the name given values by name, in a region whose calls run compiled
      // bodies straight.
      if (held && type.IsFunction() && named_) {
        return blocks_.CallNamed(env, type, *named_, arguments_);
      }
      // A refined type's method may name a sibling method as a type is named.
      if (!held || (!AsRecordType(type) && (type.IsFunction() || !IsDeclaredType(type))) ||
          interpreter.Types().RefinedMethodsRan()) {
        if (!region_) return interpreter.EvaluateCounted(node_, *env.In, blocks_.Context());
        ScopeRef scope = FastBlocks::Materialize(env, visible_);
        return interpreter.EvaluateCounted(node_, *scope, blocks_.Context());
      }
      if (node_.NamedArguments && AsRecordType(type) &&
          !interpreter.ThreadedFlag()->load(std::memory_order_relaxed)) {
        met_ = type;
        met_type_ = met_.Object();
      }
      if (node_.NamedArguments) {
        // Every value given by name: bound to the type's fields beside the names written here.
        return interpreter.Types().ConstructByName(
            type, node_, names_, blocks_.Context(),
            [&](std::size_t i) { return arguments_[i]->Eval(env); }, &placing_);
      }
      std::vector<Value> positional;
      std::vector<std::pair<std::u16string, Value>> named;
      for (std::size_t i = 0; i < arguments_.size(); ++i) {
        const ArgumentPlan& argument = node_.Arguments[i];
        if (argument.Name) {
          named.emplace_back(*argument.Name, arguments_[i]->Eval(env));
        } else {
          positional.push_back(arguments_[i]->Eval(env));
        }
      }
      return interpreter.CallType(type, positional, named.empty() ? nullptr : &named, node_,
                                  blocks_.Context());
    } catch (...) {
      Placement::AtNode(node_, &blocks_.From());
    }
  }

 private:
  // ConstructByName for the type `met_`, with the commonest build tried first.
  Value Build(Env& env, Interpreter& interpreter) const {
    ScriptTypes& types = interpreter.Types();
    RecordType& record = *static_cast<RecordType*>(met_type_);
    // Every field given, placed for the plan the type has now: the values go straight into the
    // record the plan would fill with them.
    if (const RecordPlan* plan = placing_.Placed.Plan;
        plan == &record.CurrentPlan() && plan->Count() == given_ &&
        !interpreter.ThreadedFlag()->load(std::memory_order_relaxed)) [[likely]] {
      return BuildWhole(env, types, record, placing_.Placed);
    }
    // The other fields left to defaults written out as constants (or null): the same build, each
    // default then made in its place.
    if (const RecordPlan* plan = placing_.Placed.Plan;
        plan == &record.CurrentPlan() && plan->LeavesPlain(placing_.Placed.Given) &&
        !interpreter.ThreadedFlag()->load(std::memory_order_relaxed)) {
      return BuildDefaulted(env, types, record, placing_.Placed);
    }
    ScriptTypes::Placing placing;
    if (!types.Place(record, names_, &node_, &placing_, placing)) {
      return types.ConstructByName(
          met_, node_, names_, blocks_.Context(),
          [&](std::size_t i) { return arguments_[i]->Eval(env); }, &placing_);
    }
    const RecordPlan& plan = *placing.Plan;
    // Read once: the values run anything.
    const std::size_t fields = plan.Count();
    const std::size_t given = names_.size();
    const Expr* const* arguments = arguments_.data();
    ScriptTypes::FewValues values(fields);
    for (std::size_t i = 0; i < given; ++i) {
      values.Data()[placing.FieldOf[i]] = arguments[i]->Eval(env);
    }
    // Each name is a field of its own, so as many names as fields give every field. The values
    // may have changed the type's fields (its plan) or started a trace.
    if (given == fields && &record.CurrentPlan() == &plan && !DependencyTrace::Ever()) {
      if (Ref<Record> made = plan.BuildGiven(record, values.Data())) {
        return Value::Object(std::move(made));
      }
    }
    return types.BuildPlaced(met_, record, placing, values.Data(), names_, node_,
                             blocks_.Context());
  }

  // Build for a placing (copied: the values may place this site again) that gives every field.
  Value BuildWhole(Env& env, ScriptTypes& types, RecordType& record,
                   ScriptTypes::Placing placing) const {
    const RecordPlan& plan = *placing.Plan;
    const std::size_t fields = plan.Count();
    const Expr* const* arguments = arguments_.data();
    Ref<Record> made = plan.Blank(record);
    for (std::size_t i = 0; i < fields; ++i) {
      // FillPlaced, written out: the hottest construction.
      void* item = &made->FreshItem(placing.FieldOf[i]);
      try {
        ::new (item) Value(arguments[i]->Eval(env));
      } catch (...) {
        ::new (item) Value();
        throw;
      }
    }
    // The values may have changed the type's fields (its plan) or started a trace.
    if (&record.CurrentPlan() == &plan && !DependencyTrace::Ever() &&
        plan.KeepsGiven(record, *made)) [[likely]] {
      return Value::Object(std::move(made));
    }
    ScriptTypes::FewValues values(fields);
    for (std::size_t k = 0; k < fields; ++k) values.Data()[k] = std::move(made->FreshItem(k));
    made = nullptr;
    return types.BuildPlaced(met_, record, placing, values.Data(), names_, node_,
                             blocks_.Context());
  }

  // BuildWhole for a placing that leaves fields to their defaults (RecordPlan::LeavesPlain).
  Value BuildDefaulted(Env& env, ScriptTypes& types, RecordType& record,
                       ScriptTypes::Placing placing) const {
    const RecordPlan& plan = *placing.Plan;
    const Expr* const* arguments = arguments_.data();
    Ref<Record> made = plan.Blank(record);
    ScriptTypes::FillPlaced(*made, placing, given_,
                            [&](std::size_t i) { return arguments[i]->Eval(env); });
    return types.BuildMade(met_, record, placing, std::move(made), names_, node_,
                           blocks_.Context());
  }

  const FastBlocks& blocks_;
  const ExprPlan& node_;
  std::vector<const Expr*> arguments_;
  std::vector<const std::u16string*> names_;
  // How many values are given by name.
  std::size_t given_ = 0;
  bool region_;
  SlotNames visible_;
  // Where the names go in the plan of the type last met here; written only while no thread runs.
  mutable ScriptTypes::OwnPlacing placing_;
  // The record type last met here when its fields were given by name; kept, so that an object
  // at the same address is the same type. Written only while no thread runs.
  mutable Value met_;
  // Its object, read without the value's kind test.
  mutable HeapObject* met_type_ = nullptr;
  // The places of the values for a function of the name, when the site's call can take them.
  std::optional<NamedCall> named_;
};

}  // namespace

// A bare name with brackets, no command of that name, values written as expressions that write
// nothing (the interpreter may evaluate them over a snapshot), each name given once.
bool FastBlocks::TypeCallFits(const FastBlocks& blocks, const ExprPlan& node) {
  if (!node.Inclusive || !node.NullSafe || node.BareArguments ||
      node.Text.find(u'.') != std::u16string::npos || blocks.From().FindCommand(node.Text)) {
    return false;
  }
  bool named = false;
  for (std::size_t i = 0; i < node.Arguments.size(); ++i) {
    const ArgumentPlan& argument = node.Arguments[i];
    if (argument.IsFlag || !argument.Value) return false;
    if (PlanWalk::Any(argument.Value, [](const ExprPlan& n) {
          return n.Op == ExprOp::Assign || n.Op == ExprOp::Lambda;
        })) {
      return false;
    }
    if (!argument.Name) continue;
    named = true;
    for (std::size_t j = 0; j < i; ++j) {
      if (node.Arguments[j].Name == argument.Name) return false;
    }
  }
  // Positional values alone are the command call's.
  return named;
}

const Expr* FastBlocks::TypeCall(const ExprPlan& node, std::vector<const Expr*> arguments,
                                 Lex* level) {
  return Make<TypeCallExpr>(*this, node, std::move(arguments), level);
}

}  // namespace Wendril::Core
