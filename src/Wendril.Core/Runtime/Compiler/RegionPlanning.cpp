// Planning a region: the walk that gives every variable a body declares a
// slot at its lexical level, counts the places that give each name a value,
// and records the lambdas that may be handed to the interpreter with a
// snapshot of the slots.
#include <algorithm>
#include <iterator>

#include "Wendril.Core/Runtime/Compiler/FastBlocks.h"
#include "Wendril.Core/Runtime/Compiler/PlanWalk.h"
#include "Wendril.Core/Runtime/Interpreter/CatchClauses.h"
#include "Wendril.Core/Runtime/Interpreter/DotMembers.h"

namespace Wendril::Core {
namespace {

bool IsCore(const ElementPlan& element) {
  return element.Handler && element.Definition &&
         element.Definition->Info.Package == u"Wendril.Core";
}

// An op attribute other than a plain "=": left to the interpreter.
bool Compound(const ElementPlan& element) {
  const AttributePlan* op = element.Attribute(u"op");
  return op && !op->Text.empty() && op->Text != u"=";
}

std::u16string Trimmed(std::u16string_view text) {
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  while (!text.empty() && text.front() == u'$') text.remove_prefix(1);
  return std::u16string(text);
}

// DeclareReceiver's walk of a method's body: plain statements, and loops over them, whose own
// names get slots of their levels (hiding a field of the name inside, as the loop's scope does
// in the general call), and throws (whose values read the fields through the snapshot, as
// interpreted statements do); false at any other statement.
template <class Visitor>
bool ReceiverStatements(const StatementList& body, Visitor& visit) {
  for (const ElementPlan* element : body) {
    const std::u16string_view name = element->Name;
    const bool taken =
        IsCore(*element) && (name == u"for" || name == u"while" || name == u"break" ||
                             name == u"continue" || name == u"throw");
    if (!taken && !PlanWalk::PlainStatement(*element)) return false;
    for (const AttributePlan& attribute : element->Attributes) {
      PlanWalk::Walk(attribute.Expression, visit);
    }
    PlanWalk::Walk(element->ContentExpression, visit);
    for (const ExprPlan* statement : element->ContentStatements) PlanWalk::Walk(statement, visit);
    if (!ReceiverStatements(element->Children, visit)) return false;
  }
  return true;
}

}  // namespace

namespace LoopNames {

// The names a for loop binds, as its handler reads them: the each names
// split at commas, then the at name.
std::vector<NameId> Each(const ElementPlan& element) {
  std::vector<NameId> out;
  const AttributePlan* each = element.Attribute(u"each");
  if (!each) return out;
  std::u16string_view text = each->Text;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(u',', start);
    if (comma == std::u16string_view::npos) comma = text.size();
    std::u16string part = Trimmed(text.substr(start, comma - start));
    if (!part.empty()) out.push_back(Names::Intern(part));
    start = comma + 1;
  }
  return out;
}

std::optional<NameId> At(const ElementPlan& element) {
  const AttributePlan* at = element.Attribute(u"at");
  if (!at) return std::nullopt;
  std::u16string name = at->Text;
  while (!name.empty() && name.front() == u'$') name.erase(0, 1);
  return Names::Intern(name);
}

}  // namespace LoopNames

bool PlanWalk::PlainStatement(const ElementPlan& element) {
  static const std::u16string_view kPlain[] = {u"do", u"echo", u"return", u"if", u"elif", u"else"};
  return IsCore(element) && !element.HasVariableName &&
         std::find(std::begin(kPlain), std::end(kPlain), element.Name) != std::end(kPlain);
}

bool FastBlocks::Declare(const StatementList& body, Lex& root, const FunctionShape* function) {
  Region& region = root.Owner();
  if (function) {
    for (const ParameterPlan& parameter : function->Parameters) {
      // Two parameters of one name bind like the interpreter's scope only
      // when interpreted.
      if (root.Own(parameter.Name) >= 0) return false;
      region.Count(parameter.Name);
      root.Declare(parameter.Name);
    }
  }
  if (region.Receiver && !DeclareReceiver(root, function, &body, nullptr)) return false;
  if (!Declarations(body, root)) return false;
  return SafeRegion(region);
}

bool FastBlocks::DeclareReceiver(Lex& root, const FunctionShape* function,
                                 const StatementList* body, const ExprPlan* expression) {
  static const NameId kThis = Names::Intern(u"this");
  Region& region = root.Owner();
  const MethodFields& receiver = *region.Receiver;
  if (!function || root.Own(kThis) >= 0) return false;
  region.Count(kThis);
  region.ThisSlot = root.Declare(kThis);
  // What the general call's receiver scope would answer by name: a field called as a command,
  // the method's own name, a store to `this`, a store through a field (`$pos.x = 1`).
  // Everything else reads fields at their places, or (interpreted) through a snapshot that
  // binds them.
  bool safe = true;
  auto root_of = [](const ExprPlan* node) {
    while (node && (node->Op == ExprOp::Member || node->Op == ExprOp::Index)) node = node->A;
    return node;
  };
  auto visit = [&](const ExprPlan& node) {
    if (node.Op == ExprOp::CommandCall || node.Op == ExprOp::Variable) {
      if (node.Name == receiver.Method) safe = false;
      if (node.Op == ExprOp::CommandCall && receiver.Place(node.Name) >= 0) safe = false;
    }
    if (node.Op == ExprOp::Assign && node.A) {
      const ExprPlan* target = root_of(node.A);
      if (!target || (target->Op != ExprOp::Variable && target->Op != ExprOp::Identifier)) {
        return safe;
      }
      if (target->Name == kThis && target == node.A) safe = false;
      if (receiver.Place(target->Name) >= 0 && target != node.A) safe = false;
    }
    return safe;
  };
  if (expression) PlanWalk::Walk(expression, visit);
  if (body && !ReceiverStatements(*body, visit)) return false;
  return safe;
}

bool FastBlocks::SafeRegion(Region& region) {
  for (const Region::LambdaRecord& record : region.Lambdas) {
    bool safe = true;
    // A value given to a region variable would go to the snapshot, not to its slot.
    for (NameId name : record.Writes) {
      if (region.Names.count(name)) safe = false;
    }
    for (NameId name : record.Reads) {
      if (!region.Names.count(name)) continue;
      const bool visible =
          std::find(record.Visible.begin(), record.Visible.end(), name) != record.Visible.end();
      auto count = region.Assignments.find(name);
      if (!visible || count == region.Assignments.end() || count->second != 1) safe = false;
    }
    if (!safe) continue;
    auto mark = [&](const ExprPlan& node) {
      if (node.Op == ExprOp::Lambda) region.SafeLambdas.insert(&node);
      return true;
    };
    PlanWalk::Walk(record.Lambda, mark);
  }
  return true;
}

void FastBlocks::Vet(const ExprPlan* node, Lex& level) {
  Region& region = level.Owner();
  auto visit = [&](const ExprPlan& at) {
    if (at.Op != ExprOp::Lambda || !at.Function) return true;
    const FunctionShape& shape = *at.Function;
    Region::LambdaRecord record;
    record.Lambda = &at;
    // A lambda inside with a block body, whose reads this walk doesn't see, is never safe.
    bool seen = true;
    auto reads = [&](const ExprPlan& n) {
      if (n.Op == ExprOp::Assign && n.A &&
          (n.A->Op == ExprOp::Variable || n.A->Op == ExprOp::Identifier)) {
        record.Writes.push_back(n.A->Name);
      }
      if (n.Op == ExprOp::Lambda && &n != &at && n.Function && n.Function->Body) seen = false;
      if (n.Op == ExprOp::Variable || n.Op == ExprOp::Identifier) {
        bool parameter = false;
        for (const ParameterPlan& p : shape.Parameters) parameter |= p.Name == n.Name;
        if (!parameter) record.Reads.push_back(n.Name);
      }
      // A command called by a region variable's name is a read of it too.
      if (n.Op == ExprOp::CommandCall) record.Reads.push_back(n.Name);
      // A bare-dot member reads the loop item.
      if (n.Op == ExprOp::Lambda && n.DotMember) record.Reads.push_back(DotMembers::LoopItemName());
      return true;
    };
    PlanWalk::Walk(shape.Expression, reads);
    for (const ParameterPlan& p : shape.Parameters) PlanWalk::Walk(p.Default, reads);
    // A block body of plain statements reads what its expressions read.
    if (shape.Body && !PlanWalk::WalkStatements(*shape.Body, reads)) return true;
    if (!seen) return true;
    record.Visible = level.VisibleNames();
    region.Lambdas.push_back(std::move(record));
    return true;
  };
  PlanWalk::Walk(node, visit);
}

bool FastBlocks::VetContent(const ElementPlan& element, Lex& level, bool is_let) {
  Region& region = level.Owner();
  for (const ExprPlan* statement : element.ContentStatements) {
    // A call of a bare name reads as a command the interpreter resolves.
    if (statement->Op == ExprOp::Call && statement->A && statement->A->Op == ExprOp::Identifier) {
      return false;
    }
    Vet(statement, level);
    auto count = [&](const ExprPlan& n) {
      if (n.Op == ExprOp::Assign && n.A &&
          (n.A->Op == ExprOp::Variable || n.A->Op == ExprOp::Identifier)) {
        region.Count(n.A->Name);
      }
      return true;
    };
    PlanWalk::Walk(statement, count);
    // A store to a field of a method's receiver is the field's store, not a declaration.
    if (statement->PlainStore && region.FieldAt(statement->A->Name, level) >= 0) continue;
    if (statement->PlainStore && (is_let || module_.IsCode)) {
      // A store inside a top-level block to a name the top scope already
      // holds changes that variable, as the interpreter's would: no slot.
      if (!is_let && region.Top && region.Known.count(statement->A->Name)) continue;
      level.Declare(statement->A->Name);
    }
  }
  return true;
}

bool FastBlocks::Declarations(const StatementList& nodes, Lex& level) {
  for (const ElementPlan* element : nodes) {
    if (!DeclareElement(*element, level)) return false;
  }
  return true;
}

bool FastBlocks::DeclareElement(const ElementPlan& element, Lex& level) {
  Region& region = level.Owner();
  if (!IsCore(element)) return false;
  const std::u16string_view name = element.Name;
  if (name == u"if" || name == u"elif" || name == u"else" || name == u"while") {
    if (element.Test && element.Test->Expression) Vet(element.Test->Expression, level);
    Lex& child = level.MakeChild(element);
    if (!Declarations(element.Children, child)) return false;
  } else if (name == u"for") {
    const AttributePlan* each = element.Attribute(u"each");
    const AttributePlan* in = element.Attribute(u"in");
    if (!each || !each->HasValue || !in) return false;
    if (in->Expression) Vet(in->Expression, level);
    std::vector<NameId> names = LoopNames::Each(element);
    const std::optional<NameId> at = LoopNames::At(element);
    if (at) names.push_back(*at);
    if (names.empty()) return false;
    // Repeated names bind in the order the interpreter's scope finds.
    for (size_t i = 0; i < names.size(); ++i) {
      for (size_t j = 0; j < i; ++j) {
        if (names[i] == names[j]) return false;
      }
    }
    Lex& child = level.MakeChild(element);
    for (NameId loop_name : names) {
      region.Count(loop_name);
      child.Declare(loop_name);
    }
    if (element.Children.ReadsLoop) {
      static const NameId kLoop = Names::Intern(u"loop");
      if (child.Own(kLoop) < 0) {
        region.Count(kLoop);
        child.Declare(kLoop);
      }
    }
    // The item bare-dot members read lives in a slot of the loop's level.
    if (element.Children.ReadsDot && child.Own(DotMembers::LoopItemName()) < 0) {
      region.Count(DotMembers::LoopItemName());
      child.Declare(DotMembers::LoopItemName());
    }
    if (!Declarations(element.Children, child)) return false;
  } else if ((name == u"let" || name == u"set") && element.Attribute(u"name")) {
    if (element.Attribute(u"type") || Compound(element)) return false;
    if (name == u"let" && element.Attribute(u"const")) return false;
    if (element.ValueAttribute && element.ValueAttribute->Expression) {
      Vet(element.ValueAttribute->Expression, level);
    }
    if (element.ContentExpression) Vet(element.ContentExpression, level);
    region.Count(element.VariableName);
    if (name == u"let") level.Declare(element.VariableName);
  } else if (name == u"do" || name == u"let" || name == u"set") {
    if (name != u"do" && (element.Attribute(u"type") || element.Attribute(u"const"))) {
      return false;
    }
    if (!VetContent(element, level, name == u"let")) return false;
  } else if (name == u"return") {
    if (element.ValueAttribute && element.ValueAttribute->Expression) {
      Vet(element.ValueAttribute->Expression, level);
    }
  } else if (name == u"guard") {
    if (element.Test && element.Test->Expression) Vet(element.Test->Expression, level);
    Lex& child = level.MakeChild(element);
    if (!Declarations(element.Children, child)) return false;
  } else if (name == u"match") {
    return DeclareMatch(element, level);
  } else if (name == u"try") {
    return DeclareTry(element, level);
  } else if (name == u"throw") {
    if (!OnlyReads(element)) return false;
    region.ReadOnly.insert(&element);
  } else if (name != u"break" && name != u"continue" && name != u"echo") {
    return false;
  }
  return true;
}

bool FastBlocks::OnlyReads(const ElementPlan& element) {
  static const std::u16string_view kFlow[] = {
      u"try", u"catch", u"finally", u"match", u"case", u"default", u"guard", u"throw",
      u"if",  u"elif",  u"else",    u"do",    u"echo", u"return",  u"break", u"continue"};
  if (!IsCore(element) ||
      std::find(std::begin(kFlow), std::end(kFlow), element.Name) == std::end(kFlow)) {
    return false;
  }
  auto writes = [](const ExprPlan& node) {
    return node.Op == ExprOp::Assign || node.Op == ExprOp::Lambda;
  };
  for (const AttributePlan& attribute : element.Attributes) {
    if (attribute.Expression && PlanWalk::Any(attribute.Expression, writes)) return false;
  }
  if (element.ContentExpression && PlanWalk::Any(element.ContentExpression, writes)) return false;
  for (const ExprPlan* statement : element.ContentStatements) {
    if (PlanWalk::Any(statement, writes)) return false;
  }
  for (const ElementPlan* child : element.Children) {
    if (!OnlyReads(*child)) return false;
  }
  return true;
}

bool FastBlocks::DeclareMatch(const ElementPlan& element, Lex& level) {
  Region& region = level.Owner();
  const AttributePlan* value = element.Attribute(u"value");
  if (!value || !value->Expression) return false;
  Vet(value->Expression, level);
  // The subject is `it` in a level of its own, as the handler's scope holds it.
  static const NameId kIt = Names::Intern(u"it");
  Lex& inside = level.MakeChild(element);
  region.Count(kIt);
  inside.Declare(kIt);
  for (const ElementPlan* arm : element.Children) {
    if (arm->Name == u"case") {
      const AttributePlan* is = arm->Attribute(u"is");
      const AttributePlan* when = arm->Attribute(u"when");
      // What the handler refuses, or reads another way, it reports itself.
      if ((!is && !when) || (is && !is->Expression) || (when && !when->Expression)) return false;
      if (is) Vet(is->Expression, inside);
      if (when) Vet(when->Expression, inside);
    } else if (arm->Name != u"default") {
      return false;
    }
    Lex& body = inside.MakeChild(*arm);
    if (!Declarations(arm->Children, body)) return false;
  }
  return true;
}

bool FastBlocks::DeclareTry(const ElementPlan& element, Lex& level) {
  Region& region = level.Owner();
  Lex& body = level.MakeChild(element);
  for (const ElementPlan* child : element.Children) {
    if (child->Name == u"catch") {
      // A retired type name is refused on every run, by the interpreter.
      if (CatchClauses::NamesRetired(*child)) return false;
      // Each clause binds the error in a level of its own beside the body, as the handler's
      // scope holds it.
      Lex& clause = level.MakeChild(*child);
      const NameId bound = CatchClauses::BoundName(*child);
      region.Count(bound);
      clause.Declare(bound);
      if (const AttributePlan* when = child->Attribute(u"when"); when && when->Expression) {
        Vet(when->Expression, clause);
      }
      if (!Declarations(child->Children, clause)) return false;
    } else if (child->Name == u"finally") {
      if (!Declarations(child->Children, level.MakeChild(*child))) return false;
    } else if (!DeclareElement(*child, body)) {
      return false;
    }
  }
  return true;
}

bool FastBlocks::DeclareTop(const StatementList& body, Lex& root) {
  Region& region = root.Owner();
  region.Top = true;
  // What the interpreter does before the body runs: the leading imports,
  // then the hoisted functions, types and extensions.
  size_t first = 0;
  if (module_.ImportsScripts) {
    while (first < body.size() && body[first]->Name == u"import") {
      region.Skipped.insert(body[first]);
      ++first;
    }
  }
  // As Interpreter::ExecuteNodes passes them over.
  for (size_t i = first; body.Hoists && i < body.size(); ++i) {
    const ElementPlan& element = *body[i];
    if (element.IsFunction || element.IsTypeDeclaration || element.IsExtension) {
      region.Skipped.insert(&element);
    }
    if (element.IsFunction) region.Known.insert(element.VariableName);
  }
  for (size_t i = first; i < body.size(); ++i) {
    const ElementPlan& element = *body[i];
    if (region.Skipped.count(&element)) continue;
    // The top level's own names live in its scope, so an element planned
    // no further runs over the top scope, as it would uncompiled.
    if (!DeclareElement(element, root)) region.Interpreted.insert(&element);
    // The names this element stores at the top level are in the top scope
    // whenever a later element runs.
    if (element.Name == u"do" || element.Name == u"let" || element.Name == u"set") {
      if (element.Attribute(u"name")) region.Known.insert(element.VariableName);
      for (const ExprPlan* statement : element.ContentStatements) {
        if (statement->PlainStore) region.Known.insert(statement->A->Name);
      }
    }
  }
  return SafeRegion(region);
}

}  // namespace Wendril::Core
