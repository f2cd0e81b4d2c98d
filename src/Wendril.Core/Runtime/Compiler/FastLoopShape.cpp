// Planning a fast loop: checks that every statement and expression of the
// loop is in the fast language, resolves each variable to a slot or a scope
// name as the region's compiled forms would, and compiles the general form
// of every statement beside it.
#include "Wendril.Core/Runtime/Compiler/FastLoopShape.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "Wendril.Core/Runtime/Compiler/FastBlocks.h"
#include "Wendril.Core/Runtime/Compiler/FastLoop.h"
#include "Wendril.Core/Runtime/Compiler/NamedCall.h"
#include "Wendril.Core/Runtime/Compiler/PlanWalk.h"
#include "Wendril.Core/Runtime/Compiler/TreeTier.h"
#include "Wendril.Core/Runtime/Interpreter/ArgumentBinder.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Values/NativeHooks.h"
#include "Wendril.Syntax/Metadata/Signature.h"

namespace Wendril::Core {
namespace FastLoops {

bool CoreMethod(Module& module, std::u16string_view type, std::u16string_view name) {
  for (const WendrilPackage* package : module.Packages) {
    if (package->FindMethod(type, name)) return package->Name == u"Wendril.Core";
  }
  return false;
}

namespace {

// The receiver kinds whose method `name` is the core's (CoreMethod), as KindBit bits.
std::uint32_t CoreKinds(Module& module, std::u16string_view name) {
  return (CoreMethod(module, u"list", name) ? KindBit(ValueKind::List) : 0) |
         (CoreMethod(module, u"map", name) ? KindBit(ValueKind::Map) : 0) |
         (CoreMethod(module, u"string", name) ? KindBit(ValueKind::Text) : 0);
}

bool IsCore(const ElementPlan& element) {
  return element.Handler && element.Definition &&
         element.Definition->Info.Package == u"Wendril.Core";
}

// A statement that was boxed after the shape was begun: the build starts
// again with it boxed from the start, so nothing of the failed attempt stays.
struct Restart {};

// Loops inside a loop being planned get their general forms only (the outer
// plan covers them), except inside a boxed statement, which runs as the
// region would run it.
thread_local bool planning = false;

struct PlanningAs {
  explicit PlanningAs(bool on) : was(planning) { planning = on; }
  ~PlanningAs() { planning = was; }
  PlanningAs(const PlanningAs&) = delete;
  PlanningAs& operator=(const PlanningAs&) = delete;
  bool was;
};

// What stays from one attempt at a shape to the next: the statements to box
// and the general forms already compiled (compiling one again would only
// add nodes to the module's compiler).
struct Boxing {
  std::unordered_set<const ElementPlan*> Boxed;
  std::unordered_map<const ElementPlan*, const Statement*> Statements;
  std::unordered_map<const ElementPlan*, const Statement*> BoxedStatements;
  std::unordered_map<const StatementList*, std::vector<const Statement*>> Lists;
  std::unordered_map<const AttributePlan*, const Expr*> Attributes;
};

bool PlainArguments(const ExprPlan& node, size_t least, size_t most) {
  if (node.NullSafe || node.Arguments.size() < least || node.Arguments.size() > most) {
    return false;
  }
  for (const ArgumentPlan& argument : node.Arguments) {
    if (argument.Name || argument.IsFlag || !argument.Value) return false;
  }
  return true;
}

// $xs = $xs->push(item): the list appended to in place when nothing else holds it.
bool IsPushBack(const ExprPlan& action) {
  const ExprPlan* call = action.B;
  return action.PlainStore && action.A->Op == ExprOp::Variable && call &&
         call->Op == ExprOp::MethodCall && call->Text == u"push" && call->AssignsBack && call->A &&
         call->A->Op == ExprOp::Variable && call->A->Name == action.A->Name &&
         PlainArguments(*call, 1, 1);
}

// Whether every name the nodes reach is a node of its own: no lambda (a block body's names are
// not walked), bare dot, cast, raw text or block that finds names another way.
bool NamedOnly(const ExprPlan* node) {
  return !PlanWalk::Any(node, [](const ExprPlan& at) {
    if (at.BareArguments || at.DotMember) return true;
    switch (at.Op) {
      case ExprOp::Constant:
      case ExprOp::Variable:
      case ExprOp::Identifier:
      case ExprOp::List:
      case ExprOp::Map:
      case ExprOp::Member:
      case ExprOp::Index:
      case ExprOp::MethodCall:
      case ExprOp::CommandCall:
      case ExprOp::Call:
      case ExprOp::Negate:
      case ExprOp::Plus:
      case ExprOp::Not:
      case ExprOp::Binary:
      case ExprOp::And:
      case ExprOp::Or:
      case ExprOp::Coalesce:
      case ExprOp::Conditional:
      case ExprOp::Range:
      case ExprOp::Assign:
      case ExprOp::Template:
        return false;
      default:
        return true;
    }
  });
}

// Whether a statement reads and stores a region's variables only through the names its
// expressions mention: core statements that find names no other way. The functions it calls
// see the scopes, never the region's slots.
bool NamesReach(const ElementPlan& element) {
  static constexpr std::u16string_view kPlain[] = {u"do",    u"let",   u"set",      u"echo",
                                                   u"if",    u"elif",  u"else",     u"for",
                                                   u"while", u"break", u"continue", u"guard"};
  if (!IsCore(element) ||
      std::find(std::begin(kPlain), std::end(kPlain), element.Name) == std::end(kPlain)) {
    return false;
  }
  for (const AttributePlan& attribute : element.Attributes) {
    if (!NamedOnly(attribute.Expression)) return false;
  }
  if (!NamedOnly(element.ContentExpression)) return false;
  for (const ExprPlan* action : element.ContentStatements) {
    if (!NamedOnly(action)) return false;
  }
  for (const ElementPlan* child : element.Children) {
    if (!NamesReach(*child)) return false;
  }
  return true;
}

// Whether a boxed statement's run calls no script code while the kinds its guards check hold
// (Stmt::Quiet), collecting the guards: operators, literals, templates, items, and core methods
// of lists, maps and texts that take no function, whose receivers are literals or checked
// variables and whose values can hold no function. Any other node may call a script function,
// which reads the scopes by whatever names it likes.
class QuietCheck {
 public:
  QuietCheck(Module& module, const Lex& level, Stmt& stmt)
      : module_(module), level_(level), stmt_(stmt) {}

  // A content statement: a store to a variable, or an expression.
  bool Statement(const ExprPlan* action) {
    if (!action) return false;
    if (action->Op != ExprOp::Assign) return Any(action);
    if (!action->A || action->A->Op != ExprOp::Variable || !action->B) return false;
    Stmt::Guard target;
    if (!Place(*action->A, target)) return false;
    stores_.push_back(target);
    return Any(action->B);
  }

  // No name checked is stored (a check holds when the statement starts).
  bool Finish() {
    for (const Stmt::Guard& store : stores_) {
      for (const Stmt::Guard& guard : stmt_.Guards) {
        if (guard.Name == store.Name) return false;
      }
      stmt_.Stores.push_back(store);
    }
    return true;
  }

 private:
  // Where the region reads a variable: its one slot, or the scopes (not a receiver's field,
  // nor a name declared again inside the loop).
  bool Place(const ExprPlan& variable, Stmt::Guard& out) const {
    const std::vector<std::int32_t> slots = level_.Candidates(variable.Name);
    if (slots.size() > 1) return false;
    if (slots.empty() && level_.Owner().FieldAt(variable.Name, level_) >= 0) return false;
    out.Name = variable.Name;
    out.Slot = slots.empty() ? -1 : slots.front();
    return true;
  }

  bool Checked(const ExprPlan& variable, std::uint32_t kinds) {
    Stmt::Guard guard;
    if (!Place(variable, guard)) return false;
    guard.Kinds = kinds;
    stmt_.Guards.push_back(guard);
    return true;
  }

  bool All(const std::vector<const ExprPlan*>& nodes, bool plain) {
    return std::all_of(nodes.begin(), nodes.end(),
                       [&](const ExprPlan* node) { return plain ? Plain(node) : Any(node); });
  }

  // Any value, computed without script code.
  bool Any(const ExprPlan* node) {
    if (!node) return true;
    switch (node->Op) {
      case ExprOp::Constant:
        return !node->Constant.IsFunction();
      case ExprOp::Variable:
        return true;
      case ExprOp::List:
      case ExprOp::Template:
        return All(node->Items, false);
      case ExprOp::Map:
        return All(node->Items, false) && Any(node->A) && Any(node->B);
      case ExprOp::Index:
      case ExprOp::Negate:
      case ExprOp::Plus:
      case ExprOp::Not:
      case ExprOp::Binary:
      case ExprOp::And:
      case ExprOp::Or:
      case ExprOp::Coalesce:
      case ExprOp::Conditional:
      case ExprOp::Range:
        return Any(node->A) && Any(node->B) && Any(node->C) && All(node->Items, false);
      case ExprOp::MethodCall:
        return Method(*node);
      default:
        return false;
    }
  }

  // A value that holds no function: a flag, a number, a text, a date or null.
  bool Plain(const ExprPlan* node) {
    if (!node) return true;
    switch (node->Op) {
      case ExprOp::Constant:
        return node->Constant.IsNumber() || node->Constant.IsBool() || node->Constant.IsNull() ||
               node->Constant.IsText();
      case ExprOp::Variable:
        return Checked(*node, 0);
      case ExprOp::Template:
        return node->Inclusive ? All(node->Items, true) : All(node->Items, false);
      case ExprOp::Negate:
      case ExprOp::Plus:
      case ExprOp::Not:
        return Any(node->A);
      case ExprOp::Binary:
        // A sum of lists or maps holds their items.
        return Plain(node->A) && Plain(node->B);
      case ExprOp::And:
      case ExprOp::Or:
      case ExprOp::Coalesce:
        return Plain(node->A) && Plain(node->B);
      case ExprOp::Conditional:
        return Any(node->A) && Plain(node->B) && Plain(node->C);
      default:
        return false;
    }
  }

  bool Method(const ExprPlan& node) {
    if (!node.A || node.BareArguments || node.DotMember) return false;
    std::uint32_t kinds = 0;
    for (auto [type, kind] :
         {std::pair{u"list", ValueKind::List}, std::pair{u"map", ValueKind::Map},
          std::pair{u"string", ValueKind::Text}}) {
      if (!CoreMethod(module_, type, node.Text)) continue;
      const MethodDefinition* method = nullptr;
      for (const WendrilPackage* package : module_.Packages) {
        if ((method = package->FindMethod(type, node.Text))) break;
      }
      if (method && TakesPlain(*method)) kinds |= KindBit(kind);
    }
    if (kinds == 0) return false;
    const ExprPlan& receiver = *node.A;
    switch (receiver.Op) {
      case ExprOp::Constant:
        if (!receiver.Constant.IsText() || !(kinds & KindBit(ValueKind::Text))) return false;
        break;
      case ExprOp::Template:
        if (receiver.Inclusive || !(kinds & KindBit(ValueKind::Text)) || !Any(&receiver)) {
          return false;
        }
        break;
      case ExprOp::List:
        if (!(kinds & KindBit(ValueKind::List)) || !Any(&receiver)) return false;
        break;
      case ExprOp::Variable:
        if (!Checked(receiver, kinds)) return false;
        break;
      default:
        return false;
    }
    for (const ArgumentPlan& argument : node.Arguments) {
      if (argument.IsFlag || !argument.Value || !Plain(argument.Value)) return false;
    }
    return true;
  }

  // Whether each parameter takes a number, a flag, a text, one of its words or anything untyped:
  // a function (`fn`), a type, a mask or anything else a script may declare could run its code.
  static bool TakesPlain(const MethodDefinition& method) {
    const Syntax::Signature* signature = method.Parsed.get();
    if (!signature) return true;
    for (const Syntax::ParameterInfo& parameter : signature->Parameters) {
      if (parameter.Callback) return false;
      if (!parameter.Words.empty() || !parameter.Type) continue;
      const std::u16string& type = *parameter.Type;
      if (type != u"number" && type != u"bool" && type != u"string") return false;
    }
    return true;
  }

  Module& module_;
  const Lex& level_;
  Stmt& stmt_;
  std::vector<Stmt::Guard> stores_;
};

bool TextKey(const ExprPlan* node) {
  return node && ((node->Op == ExprOp::Constant && node->Constant.IsText()) ||
                  node->Op == ExprOp::Template);
}

class Builder {
 public:
  Builder(FastBlocks& blocks, Shape& shape, Boxing& boxing)
      : blocks_(blocks), shape_(shape), boxing_(boxing) {}

  void Loop(const ElementPlan& element, Lex* level) {
    shape_.ScopeForm = level == nullptr;
    Stmt* root = shape_.New();
    if (element.Name == u"while") {
      if (shape_.ScopeForm) throw NotFast{};
      While(*root, element, level);
    } else {
      For(*root, element, level, true);
    }
    shape_.Root = root;
    CheckInner();
    MarkBoxedNames();
    // A call's name, and the names the functions it reaches on doubles call or read, are read
    // from the scopes, where a variable the loop holds is not kept.
    for (const auto& [call, callee] : shape_.Calls) {
      std::vector<NameId> names;
      if (call->Op == ExprOp::CommandCall) names.push_back(call->Name);
      Reached(*callee, names);
      for (const Var& var : shape_.Vars) {
        if (std::find(names.begin(), names.end(), var.Name) != names.end()) throw NotFast{};
      }
    }
  }

 private:
  std::int32_t VarOfSlot(std::int32_t slot, NameId name) {
    auto found = slots_.find(slot);
    if (found != slots_.end()) return found->second;
    Var var;
    var.Name = name;
    var.Slot = slot;
    shape_.Vars.push_back(var);
    const auto index = static_cast<std::int32_t>(shape_.Vars.size() - 1);
    slots_[slot] = index;
    return index;
  }

  // A receiver's field: its own variable, apart from a scope variable of the name.
  std::int32_t VarOfField(NameId name, std::int32_t place, std::int32_t self) {
    auto found = fields_.find(name);
    if (found != fields_.end()) return found->second;
    Var var;
    var.Name = name;
    var.Field = place;
    shape_.ThisSlot = self;
    shape_.Vars.push_back(var);
    const auto index = static_cast<std::int32_t>(shape_.Vars.size() - 1);
    fields_[name] = index;
    return index;
  }

  std::int32_t VarOfName(NameId name) {
    auto found = names_.find(name);
    if (found != names_.end()) return found->second;
    Var var;
    var.Name = name;
    shape_.Vars.push_back(var);
    const auto index = static_cast<std::int32_t>(shape_.Vars.size() - 1);
    names_[name] = index;
    return index;
  }

  // The variable a name at a level reads and writes.
  std::int32_t Resolve(NameId name, Lex* level) {
    if (shape_.ScopeForm) {
      if (turn_var_ >= 0 && name == turn_name_) return turn_var_;
      return VarOfName(name);
    }
    const std::vector<std::int32_t> slots = level->Candidates(name);
    if (slots.empty()) {
      if (const std::int32_t place = level->Owner().FieldAt(name, *level); place >= 0) {
        return VarOfField(name, place, level->Owner().ThisSlot);
      }
      return VarOfName(name);
    }
    // A for loop's own name is set through its body, hiding any outer one.
    if (auto own = slots_.find(slots.front());
        own != slots_.end() && shape_.Vars[own->second].LoopVar) {
      return own->second;
    }
    // A name a code-form store declared again inside the loop reads and
    // stores its first set slot, the outermost one while that is set.
    const std::int32_t base = slots.back();
    const std::int32_t var = VarOfSlot(base, name);
    for (size_t k = 0; k + 1 < slots.size(); ++k) {
      if (!inner_.count(DeclaringLevel(level, name, slots[k]))) throw NotFast{};
      std::vector<std::int32_t>& shadows = shape_.Vars[var].Shadows;
      if (std::find(shadows.begin(), shadows.end(), slots[k]) == shadows.end()) {
        shadows.push_back(slots[k]);
      }
    }
    for (Lex* at = level; at; at = at->Parent()) {
      if (at->Own(name) != base) continue;
      if (inner_.count(at)) {
        shape_.Vars[var].Inner = true;
        declared_at_[var] = at;
      }
      break;
    }
    return var;
  }

  static const Lex* DeclaringLevel(Lex* level, NameId name, std::int32_t slot) {
    for (Lex* at = level; at; at = at->Parent()) {
      if (at->Own(name) == slot) return at;
    }
    return nullptr;
  }

  void Expression(const ExprPlan* node, Lex* level) {
    if (!node) throw NotFast{};
    switch (node->Op) {
      case ExprOp::Constant:
        if (!(node->Constant.IsNumber() || node->Constant.IsBool() || node->Constant.IsNull() ||
              node->Constant.IsText())) {
          throw NotFast{};
        }
        return;
      case ExprOp::Variable:
        shape_.VarOf[node] = Resolve(node->Name, level);
        return;
      case ExprOp::Negate:
      case ExprOp::Not:
        Expression(node->A, level);
        return;
      case ExprOp::Binary:
        if (!IsArithmetic(node->Binary) && !IsComparison(node->Binary)) throw NotFast{};
        // Texts are only joined and compared for equality here.
        if ((TextKey(node->A) || TextKey(node->B)) && node->Binary != BinOp::Add &&
            node->Binary != BinOp::Equal && node->Binary != BinOp::NotEqual) {
          throw NotFast{};
        }
        // A constant of another kind (1h, a date) is the interpreter operator's to compute.
        for (const ExprPlan* side : {node->A, node->B}) {
          if (side && side->Op == ExprOp::Constant) continue;
          Expression(side, level);
        }
        return;
      case ExprOp::And:
      case ExprOp::Or:
        Expression(node->A, level);
        Expression(node->B, level);
        return;
      case ExprOp::Coalesce:
        // A variable on the left may be one never set, which `??` forgives: the general way's.
        if (node->A->Op == ExprOp::Variable) throw NotFast{};
        Expression(node->A, level);
        Expression(node->B, level);
        return;
      case ExprOp::Index:
        Expression(node->A, level);
        Expression(node->B, level);
        // A text key reads a map.
        if (node->A->Op == ExprOp::Variable && !TextKey(node->B)) {
          const std::int32_t var = shape_.VarOf[node->A];
          shape_.Vars[var].UsedAsList = true;
          shape_.Keys.emplace_back(var, node->B);
        }
        return;
      case ExprOp::Member:
        // A bare-dot member reads the loop item or this, which the loop doesn't hold.
        if (node->DotMember || !node->A) throw NotFast{};
        Expression(node->A, level);
        if (node->A->Op == ExprOp::Variable) shape_.Vars[shape_.VarOf[node->A]].UsedAsObject = true;
        return;
      case ExprOp::Template:
        for (const ExprPlan* part : node->Items) {
          if (!part) throw NotFast{};
          if (part->Op == ExprOp::Constant && part->Constant.IsText()) continue;
          Expression(part, level);
        }
        return;
      case ExprOp::List:
        for (const ExprPlan* item : node->Items) Expression(item, level);
        return;
      case ExprOp::Map:
        if (node->KeyTexts.size() != node->Items.size()) throw NotFast{};
        for (const ExprPlan* item : node->Items) Expression(item, level);
        return;
      case ExprOp::Conditional:
        Expression(node->A, level);
        Expression(node->B, level);
        Expression(node->C, level);
        return;
      case ExprOp::Call: {
        const FunctionShape* callee = HeldOnDoubles(*node, level);
        if (!callee) throw NotFast{};
        Expression(node->A, level);
        shape_.Vars[shape_.VarOf[node->A]].UsedAsObject = true;
        for (const ArgumentPlan& argument : node->Arguments) Expression(argument.Value, level);
        shape_.Calls[node] = callee;
        return;
      }
      case ExprOp::CommandCall: {
        if (const FunctionShape* callee = OnDoubles(*node, level)) {
          for (const ArgumentPlan& argument : node->Arguments) Expression(argument.Value, level);
          shape_.Calls[node] = callee;
          return;
        }
        // min and max of two or more numbers, when they are the core's.
        if (!node->Inclusive || (node->Text != u"min" && node->Text != u"max") ||
            node->Arguments.size() < 2) {
          throw NotFast{};
        }
        if (level && level->Owner().Names.count(node->Name)) throw NotFast{};
        const CommandDefinition* command = blocks_.From().FindCommand(node->Text);
        if (!command || command->Name != node->Text || !command->Package ||
            command->Package->Name != u"Wendril.Core") {
          throw NotFast{};
        }
        for (const ArgumentPlan& argument : node->Arguments) {
          if (argument.Name || argument.IsFlag || !argument.Value) throw NotFast{};
          Expression(argument.Value, level);
        }
        if (std::find(shape_.Commands.begin(), shape_.Commands.end(), node->Name) ==
            shape_.Commands.end()) {
          shape_.Commands.push_back(node->Name);
        }
        return;
      }
      case ExprOp::MethodCall:
        if (!node->A) throw NotFast{};
        // The size of a list, a map or a text, as the core's count gives it.
        if (node->Text == u"count" && PlainArguments(*node, 0, 0)) {
          Expression(node->A, level);
          if (node->A->Op == ExprOp::Variable) {
            shape_.Vars[shape_.VarOf[node->A]].UsedAsList = true;
          }
          shape_.Counts = true;
          return;
        }
        // Whether a map holds a key, as the core's has tells.
        if (node->Text == u"has" && PlainArguments(*node, 1, 1) &&
            CoreMethod(blocks_.From(), u"map", u"has")) {
          Expression(node->A, level);
          if (node->A->Op == ExprOp::Variable) {
            shape_.Vars[shape_.VarOf[node->A]].UsedAsObject = true;
          }
          Expression(node->Arguments[0].Value, level);
          return;
        }
        // A map's item or a default, as the core's get gives it.
        if (node->Text == u"get" && PlainArguments(*node, 1, 2) &&
            CoreMethod(blocks_.From(), u"map", u"get")) {
          Expression(node->A, level);
          if (node->A->Op == ExprOp::Variable) {
            shape_.Vars[shape_.VarOf[node->A]].UsedAsObject = true;
          }
          for (const ArgumentPlan& argument : node->Arguments) Expression(argument.Value, level);
          return;
        }
        // Any other core built-in of a list, a map or a text, its values by position: the
        // site's method called with them as the loop holds them. A store back into the
        // receiver's variable may change it in place, which the general statement does.
        if (PlainArguments(*node, 0, 4) && !node->BareArguments && !node->AssignsBack) {
          const std::uint32_t kinds = CoreKinds(blocks_.From(), node->Text);
          if (kinds == 0) throw NotFast{};
          Expression(node->A, level);
          if (node->A->Op == ExprOp::Variable) {
            shape_.Vars[shape_.VarOf[node->A]].UsedAsObject = true;
          }
          for (const ArgumentPlan& argument : node->Arguments) Expression(argument.Value, level);
          shape_.Methods.emplace(node, kinds);
          return;
        }
        throw NotFast{};
      default:
        throw NotFast{};
    }
  }

  // The module's function a plain call names, when it and every function its calls name run
  // on doubles (the trees are built now for that), so the loop calls it with its numbers.
  const FunctionShape* OnDoubles(const ExprPlan& node, Lex* level) {
    if (!level) return nullptr;
    const bool named = NamedCall::Fits(node) && !level->Owner().Names.count(node.Name);
    if (!named && !TreeCompile::PlainCall(node, *level)) return nullptr;
    const FunctionShape* callee = blocks_.Declared(node.Name);
    if (!callee || callee->Parameters.size() != node.Arguments.size()) return nullptr;
    // Values given by name: one for each parameter.
    std::uint8_t place[NamedCall::kMost];
    if (named && !NamedCall(node).Places(*callee, place)) return nullptr;
    // The trees built for it plan their own loops as any tree does.
    PlanningAs outside(false);
    return blocks_.ReachNumbers(*callee) ? callee : nullptr;
  }

  // The names the functions a call of `callee` on doubles reaches call by name, and the outer
  // variables they read.
  void Reached(const FunctionShape& callee, std::vector<NameId>& names) {
    PlanningAs outside(false);
    std::vector<const FunctionShape*> seen{&callee};
    for (std::size_t i = 0; i < seen.size(); ++i) {
      const NumberBody* numbers = blocks_.ReachNumbers(*seen[i]);
      if (!numbers) continue;
      for (const ExprPlan* read : TreeCompile::OutersOf(*numbers)) names.push_back(read->Name);
      for (const ExprPlan* site : TreeCompile::SitesOf(*numbers)) {
        names.push_back(site->Name);
        const FunctionShape* next = blocks_.Declared(site->Name);
        if (next && std::find(seen.begin(), seen.end(), next) == seen.end()) seen.push_back(next);
      }
    }
  }

  // The lambda a variable holds, for `$name(...)` with positional values: the one a statement
  // of the top level stores into it, when it runs on doubles (a call finding another function
  // there runs the general way).
  const FunctionShape* HeldOnDoubles(const ExprPlan& node, Lex* level) {
    if (!level || !node.A || node.A->Op != ExprOp::Variable || node.Arguments.size() > 4 ||
        !ArgumentBinder::WrittenPlain(node)) {
      return nullptr;
    }
    for (const ArgumentPlan& argument : node.Arguments) {
      if (argument.Name || argument.IsFlag || !argument.Value) return nullptr;
    }
    const ElementPlan* root = blocks_.From().RootPlan;
    if (!root) return nullptr;
    const FunctionShape* stored = nullptr;
    for (const ElementPlan* element : root->Children) {
      for (const ExprPlan* action : element->ContentStatements) {
        if (action->Op != ExprOp::Assign || !action->A || action->A->Op != ExprOp::Variable ||
            action->A->Name != node.A->Name) {
          continue;
        }
        // One store of one lambda.
        if (stored || !action->PlainStore || !action->B || action->B->Op != ExprOp::Lambda ||
            !action->B->Function) {
          return nullptr;
        }
        stored = action->B->Function.get();
      }
    }
    if (!stored || stored->Parameters.size() != node.Arguments.size()) return nullptr;
    PlanningAs outside(false);
    return blocks_.ReachNumbers(*stored) ? stored : nullptr;
  }

  void Test(const AttributePlan* test, Lex* level) {
    if (test && test->Expression) Expression(test->Expression, level);
  }

  const Statement* General(const ElementPlan& element, Lex* level) {
    return GeneralOf(element, level);
  }

  const Statement* GeneralOf(const ElementPlan& element, Lex* level) {
    auto found = boxing_.Statements.find(&element);
    if (found != boxing_.Statements.end()) return found->second;
    const Statement* general = blocks_.CompileStatement(element, level);
    if (!general) throw NotFast{};
    boxing_.Statements.emplace(&element, general);
    return general;
  }

  const Statement* BoxedOf(const ElementPlan& element, Lex* level) {
    auto found = boxing_.BoxedStatements.find(&element);
    if (found != boxing_.BoxedStatements.end()) return found->second;
    const Statement* general = blocks_.CompileStatement(element, level);
    if (!general) throw NotFast{};
    boxing_.BoxedStatements.emplace(&element, general);
    return general;
  }

  const std::vector<const Statement*>& GeneralList(const StatementList& body, Lex* level) {
    auto found = boxing_.Lists.find(&body);
    if (found != boxing_.Lists.end()) return found->second;
    return boxing_.Lists.emplace(&body, blocks_.CompileList(body, level)).first->second;
  }

  const Expr* GeneralAttribute(const AttributePlan* attribute, Lex* level) {
    auto found = boxing_.Attributes.find(attribute);
    if (found != boxing_.Attributes.end()) return found->second;
    return boxing_.Attributes.emplace(attribute, blocks_.Attribute(attribute, level)).first->second;
  }

  Lex* ChildOf(const ElementPlan& element, Lex* level) {
    if (shape_.ScopeForm) {
      // Over the scopes a block that declares gets a scope of its own.
      if (element.Children.Declares || element.Children.Captures) throw NotFast{};
      return nullptr;
    }
    Lex* child = level->Child(element);
    if (!child) throw NotFast{};
    inner_.insert(child);
    return child;
  }

  void Do(Stmt& stmt, const ElementPlan& element, Lex* level) {
    stmt.What = Stmt::Of::Do;
    if (element.Attribute(u"name")) throw NotFast{};
    if (element.Name != u"do" && (element.Attribute(u"type") || element.Attribute(u"const"))) {
      throw NotFast{};
    }
    const bool declaring = element.Name == u"let";
    if (declaring && shape_.ScopeForm) throw NotFast{};
    if (element.ContentStatements.empty()) {
      if (element.Name != u"do") throw NotFast{};
      return;
    }
    // One statement per element, so that a statement either happens or not.
    if (element.ContentStatements.size() != 1) throw NotFast{};
    const ExprPlan* action = element.ContentStatements[0];
    stmt.Action = action;
    if (action->Op != ExprOp::Assign) {
      Expression(action, level);
      return;
    }
    const ExprPlan* target = action->A;
    if (!target || !action->B) throw NotFast{};
    // A compound store (+=, -=, ...) reads the item or field it changes.
    const bool compound = !action->PlainAssign && IsArithmetic(action->Binary);
    // list[index] = value (or op=) into a list or map variable, or into the list or map a
    // variable's item is ($grid[$y][$x] = value).
    if (target->Op == ExprOp::Index && (action->PlainAssign || compound) && target->A &&
        (target->A->Op == ExprOp::Variable || (target->A->Op == ExprOp::Index && target->A->A &&
                                               target->A->A->Op == ExprOp::Variable))) {
      Expression(action->B, level);
      Expression(target, level);
      const bool direct = target->A->Op == ExprOp::Variable;
      Var& list = shape_.Vars[shape_.VarOf.at(direct ? target->A : target->A->A)];
      list.StoredThrough = true;
      shape_.Changes = true;
      return;
    }
    // map.name = value (or op=) into a map variable, or into the map a variable's item is.
    if (target->Op == ExprOp::Member && (action->PlainAssign || compound) && !target->DotMember &&
        !target->NullSafe && target->A &&
        (target->A->Op == ExprOp::Variable || (target->A->Op == ExprOp::Index && target->A->A &&
                                               target->A->A->Op == ExprOp::Variable))) {
      Expression(action->B, level);
      Expression(target->A, level);
      const bool direct = target->A->Op == ExprOp::Variable;
      Var& map = shape_.Vars[shape_.VarOf.at(direct ? target->A : target->A->A)];
      map.StoredThrough = true;
      if (direct) map.UsedAsObject = true;
      return;
    }
    if (target->Op != ExprOp::Variable && target->Op != ExprOp::Identifier) throw NotFast{};
    if (!action->PlainStore && !IsArithmetic(action->Binary)) throw NotFast{};
    if (IsPushBack(*action)) {
      // A native list type that declares push would answer it first.
      const NativeHooks& hooks = NativeHooks::Get();
      if (declaring || (hooks.IsListMethodName && hooks.IsListMethodName(u"push")) ||
          !CoreMethod(blocks_.From(), u"list", u"push")) {
        throw NotFast{};
      }
      Expression(action->B->A, level);
      Expression(action->B->Arguments[0].Value, level);
    } else {
      Expression(action->B, level);
    }
    const std::int32_t var = Resolve(target->Name, level);
    // A store to a receiver's field is the record's own store, converted and checked where it
    // stands: the statement is boxed.
    if (shape_.Vars[var].Field >= 0) throw NotFast{};
    // A let declares its own slot, hiding any outer one.
    if (declaring && (level->Own(target->Name) < 0 || level->Candidates(target->Name).size() > 1)) {
      throw NotFast{};
    }
    shape_.VarOf[target] = var;
    Var& v = shape_.Vars[var];
    v.Assigned = true;
    if (v.LoopVar) v.CounterWritten = true;
    if (action->PlainStore && !declaring) first_plain_[&stmt] = true;
  }

  StmtList List(const StatementList& children, Lex* level) {
    StmtList out;
    for (size_t i = 0; i < children.size(); ++i) {
      const ElementPlan& element = *children[i];
      if (boxing_.Boxed.count(&element)) {
        out.push_back(Boxed(children, i, level));
        continue;
      }
      try {
        out.push_back(Typed(children, i, level));
      } catch (const NotFast&) {
        boxing_.Boxed.insert(&element);
        throw Restart{};
      }
    }
    lists_.emplace_back(level, out);
    return out;
  }

  // The statement at i (with the elif and else parts of an if) as a boxed
  // statement; i ends at its last element.
  Stmt* Boxed(const StatementList& children, size_t& i, Lex* level) {
    const ElementPlan& element = *children[i];
    Stmt* stmt = shape_.New();
    stmt->What = Stmt::Of::Boxed;
    stmt->Element = &element;
    // Its own loops may be fast loops of their own.
    PlanningAs outside(false);
    const bool loop = element.Name == u"for";
    bool narrow = level != nullptr;
    if (element.Name == u"if" ||
        (loop && i + 1 < children.size() && children[i + 1]->Name == u"else")) {
      for (size_t j = i; j < children.size(); ++j) {
        const ElementPlan& part_element = *children[j];
        if (j > i && part_element.Name != u"else" && (loop || part_element.Name != u"elif")) {
          break;
        }
        Part part;
        part.Element = &part_element;
        part.General = BoxedOf(part_element, level);
        stmt->Parts.push_back(std::move(part));
        NamesOf(part_element, stmt->Names);
        narrow = narrow && NamesReach(part_element);
        i = j;
        if (part_element.Name == u"else") break;
      }
    } else {
      stmt->General = BoxedOf(element, level);
      NamesOf(element, stmt->Names);
      narrow = narrow && NamesReach(element);
      const bool simple = element.Name == u"do" || element.Name == u"let" || element.Name == u"set";
      if (narrow && (simple || element.Name == u"echo") && element.Children.empty() &&
          element.Attributes.empty() && !element.HasVariableName) {
        stmt->Quiet = Quiet(element, *level, *stmt);
      }
      if (simple && level && CallsFunction(element, *level)) ++calls_;
      if (simple && element.ContentStatements.size() == 1 && !element.Attribute(u"name")) {
        const ExprPlan* action = element.ContentStatements[0];
        if (action->Op == ExprOp::Assign && action->PlainStore && action->A &&
            action->A->Op == ExprOp::Variable) {
          stmt->Action = action;
        }
      }
    }
    stmt->Narrow = narrow;
    ++boxed_;
    shape_.Changes = true;
    return stmt;
  }

  bool Quiet(const ElementPlan& element, const Lex& level, Stmt& stmt) const {
    QuietCheck check(blocks_.From(), level, stmt);
    bool quiet = !element.ContentStatements.empty() || element.ContentExpression;
    if (element.ContentExpression) {
      quiet = quiet && check.Statement(element.ContentExpression);
    }
    for (const ExprPlan* action : element.ContentStatements) {
      quiet = quiet && check.Statement(action);
    }
    if (quiet && check.Finish()) return true;
    stmt.Guards.clear();
    stmt.Stores.clear();
    return false;
  }

  // Whether the statement calls a function of the module whose body becomes
  // a tree, or a function held in a value (a lambda), which the tree tier
  // calls through its own call node.
  bool CallsFunction(const ElementPlan& element, Lex& level) const {
    bool found = false;
    auto visit = [&](const ExprPlan& at) {
      if (at.Op == ExprOp::Call && at.A) found = true;
      // A method no list, map or text has in the core is a record's (or a package's): boxed,
      // its call costs what a function's does.
      if (at.Op == ExprOp::MethodCall && at.A && CoreKinds(blocks_.From(), at.Text) == 0) {
        found = true;
      }
      if (found || at.Op != ExprOp::CommandCall ||
          !(TreeCompile::PlainCall(at, level) ||
            (NamedCall::Fits(at) && !level.Owner().Names.count(at.Name)))) {
        return true;
      }
      const FunctionShape* shape = blocks_.Declared(at.Name);
      found = shape && shape->Body && !shape->Expression && (shape->Plain || shape->Binds);
      return true;
    };
    for (const AttributePlan& attribute : element.Attributes) {
      PlanWalk::Walk(attribute.Expression, visit);
    }
    PlanWalk::Walk(element.ContentExpression, visit);
    for (const ExprPlan* action : element.ContentStatements) PlanWalk::Walk(action, visit);
    return found;
  }

  static void NamesOf(const ExprPlan* node, std::vector<NameId>& names) {
    auto visit = [&](const ExprPlan& at) {
      if (at.Op == ExprOp::Variable || at.Op == ExprOp::Identifier) names.push_back(at.Name);
      return true;
    };
    PlanWalk::Walk(node, visit);
  }

  static void NamesOf(const ElementPlan& element, std::vector<NameId>& names) {
    for (const AttributePlan& attribute : element.Attributes) NamesOf(attribute.Expression, names);
    NamesOf(element.ContentExpression, names);
    for (const ExprPlan* action : element.ContentStatements) NamesOf(action, names);
    if (element.HasVariableName) names.push_back(element.VariableName);
    for (const ElementPlan* child : element.Children) NamesOf(*child, names);
  }

  Stmt* Typed(const StatementList& children, size_t& i, Lex* level) {
    {
      const ElementPlan& element = *children[i];
      if (!IsCore(element)) throw NotFast{};
      const std::u16string_view name = element.Name;
      Stmt* stmt = shape_.New();
      stmt->Element = &element;
      if (name == u"do" || name == u"let" || name == u"set") {
        Do(*stmt, element, level);
        stmt->General = General(element, level);
        // A plan may box it later (a built-in call that meets a record).
        NamesOf(element, stmt->Names);
        stmt->Narrow = level && NamesReach(element);
      } else if (name == u"if") {
        stmt->What = Stmt::Of::Chain;
        bool narrow = level != nullptr;
        size_t j = i;
        while (true) {
          const ElementPlan& part_element = *children[j];
          if (!IsCore(part_element)) throw NotFast{};
          Part part;
          part.Element = &part_element;
          part.Else = part_element.Name == u"else";
          part.Test = part.Else ? nullptr : part_element.Test;
          if (!part.Else) Test(part.Test, level);
          Lex* child = ChildOf(part_element, level);
          part.Body = List(part_element.Children, child);
          part.General = General(part_element, level);
          stmt->Parts.push_back(std::move(part));
          NamesOf(part_element, stmt->Names);
          narrow = narrow && NamesReach(part_element);
          if (part_element.Name == u"else" || j + 1 >= children.size()) break;
          const std::u16string_view next = children[j + 1]->Name;
          if (next != u"elif" && next != u"else") break;
          ++j;
        }
        stmt->Narrow = narrow;
        i = j;
      } else if (name == u"guard" && Leaves(element.Children)) {
        // A guard whose body always leaves is an if of the negated test: its body can't fall
        // through, so it never reaches the guard's own error.
        stmt->What = Stmt::Of::Chain;
        Part part;
        part.Element = &element;
        part.Negated = true;
        part.Test = element.Test;
        Test(part.Test, level);
        part.Body = List(element.Children, ChildOf(element, level));
        part.General = General(element, level);
        stmt->Parts.push_back(std::move(part));
        NamesOf(element, stmt->Names);
        stmt->Narrow = level && NamesReach(element);
      } else if (name == u"while") {
        While(*stmt, element, level);
        stmt->General = General(element, level);
      } else if (name == u"for") {
        // A for with an else answers whether it turned: the boxed form
        // keeps that chain.
        if (i + 1 < children.size() && children[i + 1]->Name == u"else") throw NotFast{};
        For(*stmt, element, level, false);
        stmt->General = General(element, level);
      } else if (name == u"break" || name == u"continue") {
        stmt->What = name == u"break" ? Stmt::Of::Break : Stmt::Of::Continue;
        stmt->General = General(element, level);
      } else if (name == u"return") {
        stmt->What = Stmt::Of::Return;
        stmt->General = General(element, level);
      } else {
        throw NotFast{};
      }
      if (stmt->What == Stmt::Of::Do || stmt->What == Stmt::Of::Chain) ++typed_;
      return stmt;
    }
  }

  // Whether a list's last statement leaves it whenever it is reached.
  static bool Leaves(const StatementList& body) {
    if (body.empty()) return false;
    const std::u16string_view last = body[body.size() - 1]->Name;
    return last == u"break" || last == u"continue" || last == u"return" || last == u"throw";
  }

  void While(Stmt& stmt, const ElementPlan& element, Lex* level) {
    stmt.What = Stmt::Of::While;
    stmt.Element = &element;
    stmt.Test = element.Test;
    Test(stmt.Test, level);
    Lex* child = ChildOf(element, level);
    stmt.Depth = loops_++;
    stmt.Body = List(element.Children, child);
    if (child) stmt.Reset = child->OwnSlots();
    stmt.GeneralTest = GeneralAttribute(element.Test, level);
    stmt.GeneralBody = GeneralList(element.Children, child);
  }

  void For(Stmt& stmt, const ElementPlan& element, Lex* level, bool outermost) {
    stmt.What = Stmt::Of::For;
    stmt.Element = &element;
    const AttributePlan* in = element.Attribute(u"in");
    if (!in || !in->Expression || element.Children.ReadsLoop) throw NotFast{};
    const std::vector<NameId> names = LoopNames::Each(element);
    const std::optional<NameId> position = LoopNames::At(element);
    if (names.empty() || names.size() > 2) throw NotFast{};
    // Over the scopes each inner loop's turns get scopes of their own, and
    // a turn's second name or position a scope of its own.
    if (shape_.ScopeForm && (!outermost || names.size() > 1 || position)) throw NotFast{};
    // Each name is one variable.
    if ((names.size() == 2 && names[0] == names[1]) ||
        (position && std::find(names.begin(), names.end(), *position) != names.end())) {
      throw NotFast{};
    }
    stmt.In = in;
    const ExprPlan* source = in->Expression;
    if (source->Op == ExprOp::Range && source->A && source->B) {
      try {
        Expression(source->A, level);
        Expression(source->B, level);
        if (source->C) Expression(source->C, level);
      } catch (const NotFast&) {
        // The outermost loop's range is worked out the general way before its turns start, so
        // one the loop can't type (a record's method, say) leaves the turns typed.
        if (!outermost) throw;
      }
    } else if (source->Op == ExprOp::Variable) {
      Expression(source, level);
      // Two names mostly walk a map.
      Var& walked = shape_.Vars[shape_.VarOf.at(source)];
      (names.size() == 2 ? walked.UsedAsObject : walked.UsedAsList) = true;
      stmt.ListWalk = true;
    } else if (!outermost) {
      throw NotFast{};
    }
    stmt.Source = source;
    if (outermost) shape_.GeneralSource = GeneralAttribute(in, level);
    Lex* child = ChildOf(element, level);
    std::int32_t var;
    if (shape_.ScopeForm) {
      Var turn;
      turn.Name = names[0];
      turn.TurnScope = true;
      shape_.Vars.push_back(turn);
      var = static_cast<std::int32_t>(shape_.Vars.size() - 1);
      turn_name_ = names[0];
      turn_var_ = var;
    } else {
      // With two names the first is the key (a position or a map's key).
      auto own = [&](NameId name) {
        const std::int32_t slot = child->Own(name);
        if (slot < 0) throw NotFast{};
        const std::int32_t at = VarOfSlot(slot, name);
        shape_.Vars[at].LoopVar = true;
        shape_.Vars[at].Assigned = true;
        return at;
      };
      var = own(names.back());
      if (names.size() == 2) stmt.KeyVar = own(names[0]);
      if (position) stmt.AtVar = own(*position);
      stmt.Reset = child->OwnSlots();
    }
    shape_.Vars[var].LoopVar = true;
    shape_.Vars[var].Assigned = true;
    stmt.LoopVar = var;
    stmt.Depth = loops_++;
    stmt.Body = List(element.Children, child);
    stmt.GeneralBody = GeneralList(element.Children, child);
  }

  bool Mentions(const ExprPlan* node, std::int32_t var) const {
    return PlanWalk::Any(node, [&](const ExprPlan& at) {
      auto found = shape_.VarOf.find(&at);
      return found != shape_.VarOf.end() && found->second == var;
    });
  }

  bool Mentions(const Stmt& stmt, std::int32_t var) const {
    if (stmt.What == Stmt::Of::Boxed) {
      return std::find(stmt.Names.begin(), stmt.Names.end(), shape_.Vars[var].Name) !=
             stmt.Names.end();
    }
    if (stmt.Action && Mentions(stmt.Action, var)) return true;
    if (stmt.Test && stmt.Test->Expression && Mentions(stmt.Test->Expression, var)) return true;
    if (stmt.Source && Mentions(stmt.Source, var)) return true;
    if (stmt.LoopVar == var || stmt.KeyVar == var || stmt.AtVar == var) return true;
    for (const Part& part : stmt.Parts) {
      if (part.Test && part.Test->Expression && Mentions(part.Test->Expression, var)) return true;
      for (const Stmt* inner : part.Body) {
        if (Mentions(*inner, var)) return true;
      }
    }
    for (const Stmt* inner : stmt.Body) {
      if (Mentions(*inner, var)) return true;
    }
    return false;
  }

  static void MarkUngiven(Stmt& stmt, std::int32_t slot) {
    stmt.Ungiven.push_back(slot);
    for (Part& part : stmt.Parts) {
      for (Stmt* inner : part.Body) MarkUngiven(*inner, slot);
    }
    for (Stmt* inner : stmt.Body) MarkUngiven(*inner, slot);
  }

  // Whether a statement's boxed parts mention a name that no variable of
  // the loop holds (typed statements mention variables only).
  static bool MentionsName(const Stmt& stmt, NameId name) {
    if (stmt.What == Stmt::Of::Boxed) {
      return std::find(stmt.Names.begin(), stmt.Names.end(), name) != stmt.Names.end();
    }
    for (const Part& part : stmt.Parts) {
      for (const Stmt* inner : part.Body) {
        if (MentionsName(*inner, name)) return true;
      }
    }
    for (const Stmt* inner : stmt.Body) {
      if (MentionsName(*inner, name)) return true;
    }
    return false;
  }

  // Names declared inside the loop that only boxed statements give values
  // to: the statements up to the first that mentions one see it unset.
  void MarkBoxedNames() {
    for (const Lex* level : inner_) {
      const StmtList* list = nullptr;
      for (const auto& [at, statements] : lists_) {
        if (at == level) list = &statements;
      }
      if (!list) continue;
      for (const auto& [name, slot] : level->OwnNames()) {
        if (slots_.count(slot)) continue;
        for (Stmt* stmt : *list) {
          MarkUngiven(*stmt, slot);
          if (MentionsName(*stmt, name)) break;
        }
      }
    }
  }

  // A variable declared inside the loop starts unset at every entry of its
  // block: its first mention there must be the store that gives it a value.
  void CheckInner() {
    for (const auto& [var, level] : declared_at_) {
      if (shape_.Vars[var].LoopVar) continue;
      const StmtList* list = nullptr;
      for (const auto& [at, statements] : lists_) {
        if (at == level) list = &statements;
      }
      if (!list) throw NotFast{};
      const Stmt* first = nullptr;
      for (Stmt* stmt : *list) {
        MarkUngiven(*stmt, shape_.Vars[var].Slot);
        if (Mentions(*stmt, var)) {
          first = stmt;
          break;
        }
      }
      if (first && first->What == Stmt::Of::Boxed) {
        // A boxed store of the variable's first value, that doesn't read it.
        const NameId name = shape_.Vars[var].Name;
        const ExprPlan* action = first->Action;
        if (!action || action->A->Name != name || PlanWalk::Any(action->B, [&](const ExprPlan& at) {
              return (at.Op == ExprOp::Variable || at.Op == ExprOp::Identifier) && at.Name == name;
            })) {
          throw NotFast{};
        }
        if (first->Element->Name != u"let") shape_.Vars[var].Undeclared = true;
        continue;
      }
      if (!first || first->What != Stmt::Of::Do || !first->Action ||
          first->Action->Op != ExprOp::Assign || !first->Action->PlainStore ||
          shape_.VarOf.at(first->Action->A) != var || Mentions(first->Action->B, var)) {
        throw NotFast{};
      }
      if (first_plain_.count(first)) shape_.Vars[var].Undeclared = true;
    }
  }

  FastBlocks& blocks_;
  Shape& shape_;
  Boxing& boxing_;
  std::unordered_map<std::int32_t, std::int32_t> slots_;
  std::unordered_map<NameId, std::int32_t> names_;
  std::unordered_map<NameId, std::int32_t> fields_;
  std::unordered_set<const Lex*> inner_;
  std::unordered_map<std::int32_t, const Lex*> declared_at_;
  std::vector<std::pair<const Lex*, StmtList>> lists_;
  std::unordered_map<const Stmt*, bool> first_plain_;
  NameId turn_name_ = 0;
  std::int32_t turn_var_ = -1;
  std::int32_t loops_ = 0;

 public:
  // Statements that run typed (assignments and if chains), and boxed ones.
  std::int32_t typed_ = 0;
  std::int32_t boxed_ = 0;
  // Boxed statements that call a script function.
  std::int32_t calls_ = 0;
};

}  // namespace

}  // namespace FastLoops

const FastLoop* FastLoop::Make(FastBlocks& blocks, const ElementPlan& element, Lex* level,
                               bool in_tree) {
  using FastLoops::planning;
  if (blocks.Owner().Options().NoLoops || planning) return nullptr;
  FastLoops::PlanningAs inside(true);
  FastLoops::Boxing boxing;
  // Each restart boxes one more statement, so there are at most as many as statements.
  while (true) {
    auto shape = std::make_unique<FastLoops::Shape>();
    try {
      FastLoops::Builder builder(blocks, *shape, boxing);
      builder.Loop(element, level);
      // A loop of boxed statements only would just add the write-backs to each.
      if (builder.typed_ == 0) return nullptr;
      // A boxed call writes every local back, takes the general call and
      // reloads them: it costs about what five typed statements save over
      // the tree's, so a loop with fewer is left to the tree.
      if (in_tree && builder.calls_ > 0 &&
          builder.typed_ < FastLoops::kTypedPerCall * builder.calls_) {
        return nullptr;
      }
      shape->InTree = in_tree;
      shape->Typed = builder.typed_;
      shape->BoxedCalls = builder.calls_;
    } catch (const FastLoops::Restart&) {
      continue;
    } catch (const FastLoops::NotFast&) {
      return nullptr;
    }
    return blocks.Make<FastLoop>(blocks, std::move(shape));
  }
}

}  // namespace Wendril::Core
