// Planning a fast loop: checks that every statement and expression of the
// loop is in the fast language, resolves each variable to a slot or a scope
// name as the region's compiled forms would, and compiles the general form
// of every statement beside it.
#include "Wendril.Core/Runtime/Compiler/FastLoopShape.h"

#include <algorithm>
#include <unordered_set>

#include "Wendril.Core/Runtime/Compiler/FastBlocks.h"
#include "Wendril.Core/Runtime/Compiler/FastLoop.h"
#include "Wendril.Core/Runtime/Compiler/PlanWalk.h"

namespace Wendril::Core {
namespace FastLoops {
namespace {

bool IsCore(const ElementPlan& element) {
  return element.Handler && element.Definition &&
         element.Definition->Info.Package == u"Wendril.Core";
}

bool Arithmetic(BinOp op) {
  switch (op) {
    case BinOp::Add:
    case BinOp::Subtract:
    case BinOp::Multiply:
    case BinOp::Divide:
    case BinOp::Modulo:
    case BinOp::FloorModulo:
    case BinOp::FloorDivide:
      return true;
    default:
      return false;
  }
}

bool Comparison(BinOp op) {
  switch (op) {
    case BinOp::Less:
    case BinOp::Greater:
    case BinOp::LessEqual:
    case BinOp::GreaterEqual:
    case BinOp::Equal:
    case BinOp::NotEqual:
      return true;
    default:
      return false;
  }
}

class Builder {
 public:
  Builder(FastBlocks& blocks, Shape& shape) : blocks_(blocks), shape_(shape) {}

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
      if (name == turn_name_) return turn_var_;
      return VarOfName(name);
    }
    const std::vector<std::int32_t> slots = level->Candidates(name);
    if (slots.empty()) return VarOfName(name);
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
        if (!Arithmetic(node->Binary) && !Comparison(node->Binary)) throw NotFast{};
        Expression(node->A, level);
        Expression(node->B, level);
        return;
      case ExprOp::And:
      case ExprOp::Or:
        Expression(node->A, level);
        Expression(node->B, level);
        return;
      case ExprOp::Index:
        Expression(node->A, level);
        Expression(node->B, level);
        if (node->A->Op == ExprOp::Variable) shape_.Vars[shape_.VarOf[node->A]].UsedAsList = true;
        return;
      case ExprOp::Conditional:
        Expression(node->A, level);
        Expression(node->B, level);
        Expression(node->C, level);
        return;
      case ExprOp::CommandCall: {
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
        // The size of a list, as the core's count gives it.
        if (node->Text != u"count" || !node->Arguments.empty() || node->NullSafe) throw NotFast{};
        Expression(node->A, level);
        if (node->A->Op == ExprOp::Variable) shape_.Vars[shape_.VarOf[node->A]].UsedAsList = true;
        shape_.Counts = true;
        return;
      default:
        throw NotFast{};
    }
  }

  void Test(const AttributePlan* test, Lex* level) {
    if (test && test->Expression) Expression(test->Expression, level);
  }

  const Statement* General(const ElementPlan& element, Lex* level) {
    return blocks_.CompileStatement(element, level);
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
    // list[index] = value into a list variable.
    if (target->Op == ExprOp::Index && action->PlainAssign && target->A &&
        target->A->Op == ExprOp::Variable) {
      Expression(action->B, level);
      Expression(target, level);
      Var& list = shape_.Vars[shape_.VarOf.at(target->A)];
      list.StoredThrough = true;
      return;
    }
    if (target->Op != ExprOp::Variable && target->Op != ExprOp::Identifier) throw NotFast{};
    if (!action->PlainStore && !Arithmetic(action->Binary)) throw NotFast{};
    Expression(action->B, level);
    const std::int32_t var = Resolve(target->Name, level);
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
      if (!IsCore(element)) throw NotFast{};
      const std::u16string_view name = element.Name;
      Stmt* stmt = shape_.New();
      stmt->Element = &element;
      if (name == u"do" || name == u"let" || name == u"set") {
        Do(*stmt, element, level);
        stmt->General = General(element, level);
      } else if (name == u"if") {
        stmt->What = Stmt::Of::Chain;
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
          if (part_element.Name == u"else" || j + 1 >= children.size()) break;
          const std::u16string_view next = children[j + 1]->Name;
          if (next != u"elif" && next != u"else") break;
          ++j;
        }
        i = j;
      } else if (name == u"while") {
        While(*stmt, element, level);
        stmt->General = General(element, level);
      } else if (name == u"for") {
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
      out.push_back(stmt);
    }
    lists_.emplace_back(level, out);
    return out;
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
    stmt.GeneralTest = blocks_.Attribute(element.Test, level);
    stmt.GeneralBody = blocks_.CompileList(element.Children, child);
  }

  void For(Stmt& stmt, const ElementPlan& element, Lex* level, bool outermost) {
    stmt.What = Stmt::Of::For;
    stmt.Element = &element;
    const AttributePlan* in = element.Attribute(u"in");
    if (!in || !in->Expression || element.Attribute(u"at") || element.Children.ReadsLoop) {
      throw NotFast{};
    }
    const std::vector<NameId> names = LoopNames::Each(element);
    if (names.size() != 1) throw NotFast{};
    // Over the scopes each inner loop's turns get scopes of their own.
    if (shape_.ScopeForm && !outermost) throw NotFast{};
    stmt.In = in;
    const ExprPlan* source = in->Expression;
    if (source->Op == ExprOp::Range && source->A && source->B) {
      Expression(source->A, level);
      Expression(source->B, level);
      if (source->C) Expression(source->C, level);
    } else if (source->Op == ExprOp::Variable) {
      Expression(source, level);
      stmt.ListWalk = true;
    } else if (!outermost) {
      throw NotFast{};
    }
    stmt.Source = source;
    if (outermost) shape_.GeneralSource = blocks_.Attribute(in, level);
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
      const std::int32_t slot = child->Own(names[0]);
      if (slot < 0) throw NotFast{};
      var = VarOfSlot(slot, names[0]);
      stmt.Reset = child->OwnSlots();
    }
    shape_.Vars[var].LoopVar = true;
    shape_.Vars[var].Assigned = true;
    stmt.LoopVar = var;
    stmt.Depth = loops_++;
    stmt.Body = List(element.Children, child);
    stmt.GeneralBody = blocks_.CompileList(element.Children, child);
  }

  bool Mentions(const ExprPlan* node, std::int32_t var) const {
    return PlanWalk::Any(node, [&](const ExprPlan& at) {
      auto found = shape_.VarOf.find(&at);
      return found != shape_.VarOf.end() && found->second == var;
    });
  }

  bool Mentions(const Stmt& stmt, std::int32_t var) const {
    if (stmt.Action && Mentions(stmt.Action, var)) return true;
    if (stmt.Test && stmt.Test->Expression && Mentions(stmt.Test->Expression, var)) return true;
    if (stmt.Source && Mentions(stmt.Source, var)) return true;
    if (stmt.LoopVar == var) return true;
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
      for (const Stmt* stmt : *list) {
        if (Mentions(*stmt, var)) {
          first = stmt;
          break;
        }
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
  std::unordered_map<std::int32_t, std::int32_t> slots_;
  std::unordered_map<NameId, std::int32_t> names_;
  std::unordered_set<const Lex*> inner_;
  std::unordered_map<std::int32_t, const Lex*> declared_at_;
  std::vector<std::pair<const Lex*, StmtList>> lists_;
  std::unordered_map<const Stmt*, bool> first_plain_;
  NameId turn_name_ = 0;
  std::int32_t turn_var_ = -1;
  std::int32_t loops_ = 0;
};

}  // namespace

bool Enabled() { return !BodyCompilers::NoLoops(); }

}  // namespace FastLoops

const FastLoop* FastLoop::Make(FastBlocks& blocks, const ElementPlan& element, Lex* level) {
  // Loops inside a loop being planned get their general forms only: the
  // outer plan covers them.
  thread_local bool planning = false;
  if (!FastLoops::Enabled() || planning) return nullptr;
  struct Planning {
    Planning() { planning = true; }
    ~Planning() { planning = false; }
    Planning(const Planning&) = delete;
    Planning& operator=(const Planning&) = delete;
  } guard;
  auto shape = std::make_unique<FastLoops::Shape>();
  try {
    FastLoops::Builder builder(blocks, *shape);
    builder.Loop(element, level);
  } catch (const FastLoops::NotFast&) {
    return nullptr;
  }
  return blocks.Make<FastLoop>(blocks, std::move(shape));
}

}  // namespace Wendril::Core
