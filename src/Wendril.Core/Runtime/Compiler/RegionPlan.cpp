#include "Wendril.Core/Runtime/Compiler/RegionPlan.h"

#include <algorithm>
#include <unordered_set>

#include "Wendril.Core/Runtime/Compiler/PlanWalk.h"
#include "Wendril.Core/Runtime/Interpreter/DotMembers.h"
#include "Wendril.Syntax/Text/Spelling.h"

namespace Wendril::Core {

std::int32_t Lex::Declare(NameId name) {
  if (Scoped()) return -1;
  if (const std::int32_t own = Own(name); own >= 0) return own;
  region_.Names.insert(name);
  const std::int32_t slot = region_.NextSlot++;
  names_.emplace_back(name, slot);
  return slot;
}

std::int32_t Lex::Own(NameId name) const {
  for (const auto& [n, slot] : names_) {
    if (n == name) return slot;
  }
  return -1;
}

std::vector<std::int32_t> Lex::Candidates(NameId name) const {
  std::vector<std::int32_t> out;
  for (const Lex* level = this; level; level = level->parent_) {
    if (const std::int32_t slot = level->Own(name); slot >= 0) out.push_back(slot);
  }
  return out;
}

std::int32_t Region::FieldAt(NameId name, const Lex& level) const {
  if (!Receiver) return -1;
  for (const Lex* at = &level; at; at = at->Parent()) {
    if (at->Own(name) >= 0) return -1;
  }
  return Receiver->Place(name);
}

std::vector<NameId> Lex::VisibleNames() const {
  std::vector<NameId> out;
  for (const Lex* level = this; level; level = level->parent_) {
    for (const auto& [name, slot] : level->names_) out.push_back(name);
  }
  return out;
}

SlotNames Lex::Visible() const {
  std::vector<const Lex*> levels;
  for (const Lex* level = this; level; level = level->parent_) levels.push_back(level);
  std::reverse(levels.begin(), levels.end());
  SlotNames out;
  for (const Lex* level : levels) {
    for (const auto& entry : level->names_) out.push_back(entry);
  }
  return out;
}

namespace {

// The names the interpreter may look up while it evaluates the nodes, lambdas made there
// included; false when one of them reads names some other way (then the snapshot keeps all).
struct ReadNames {
  std::unordered_set<NameId> Read;
  bool Lambda = false;
  bool Known = true;

  void Add(const ExprPlan* root) {
    auto visit = [this](const ExprPlan& node) { return Visit(node); };
    PlanWalk::Walk(root, visit);
  }

  bool Visit(const ExprPlan& node) {
    switch (node.Op) {
      case ExprOp::Lambda: {
        Lambda = true;
        const FunctionShape* shape = node.Function.get();
        // A bare-dot member, read where it stands or given as a function of the item.
        if (node.DotMember || (shape && !shape->DotWord.empty())) {
          static const NameId kThis = Names::Intern(u"this");
          Read.insert(DotMembers::LoopItemName());
          Read.insert(kThis);
        }
        if (!shape) break;
        // A block body of plain statements reads what its expressions read; other elements,
        // and catch clauses, may read names another way.
        if (!shape->Catches.empty()) Known = false;
        if (shape->Body) {
          auto visit = [this](const ExprPlan& inner) { return Visit(inner); };
          if (!PlanWalk::WalkStatements(*shape->Body, visit)) Known = false;
        }
        // Declared types are found by name.
        for (const ParameterPlan& parameter : shape->Parameters) {
          if (parameter.Type) Read.insert(Names::Intern(*parameter.Type));
        }
        if (shape->Returns) Read.insert(Names::Intern(*shape->Returns));
        break;
      }
      // Money literals, fenced blocks and casts find names of their own.
      case ExprOp::Dotted:
      case ExprOp::ComponentBlock:
      case ExprOp::Cast:
      case ExprOp::TryEach:
        Known = false;
        break;
      default:
        break;
    }
    // Arguments read as written (raw SQL's { } parts) find their names in the text.
    if (node.BareArguments) Known = false;
    Read.insert(node.Name);
    return Known;
  }

  // Whether a snapshot holding `name` is needed: read, or near enough to a name read that a
  // "Did you mean" may offer it.
  bool Wants(NameId name) const {
    if (Read.count(name)) return true;
    const std::u16string& text = Names::Text(name);
    for (NameId read : Read) {
      const std::u16string& read_text = Names::Text(read);
      if (Syntax::Spelling::Closest(read_text, std::vector<std::u16string_view>{text})) {
        return true;
      }
    }
    return false;
  }

  SlotNames Keep(SlotNames visible) const {
    if (!Lambda || !Known) return visible;
    std::erase_if(visible, [&](const auto& entry) { return !Wants(entry.first); });
    return visible;
  }
};

}  // namespace

SlotNames Lex::VisibleFor(const ExprPlan& node) const {
  ReadNames reads;
  reads.Add(&node);
  return reads.Keep(Visible());
}

SlotNames Lex::VisibleFor(const ElementPlan& element) const {
  ReadNames reads;
  // An element with a body of its own runs more than expressions.
  if (!element.Children.empty()) return Visible();
  for (const AttributePlan& attribute : element.Attributes) reads.Add(attribute.Expression);
  reads.Add(element.ContentExpression);
  for (const ExprPlan* statement : element.ContentStatements) reads.Add(statement);
  return reads.Keep(Visible());
}

std::vector<std::int32_t> Lex::OwnSlots() const {
  std::vector<std::int32_t> out;
  for (const auto& [name, slot] : names_) out.push_back(slot);
  return out;
}

Lex& Lex::MakeChild(const ElementPlan& element) {
  auto& child = children_[&element];
  if (!child) child = std::make_unique<Lex>(region_, this);
  return *child;
}

Lex* Lex::Child(const ElementPlan& element) const {
  auto found = children_.find(&element);
  return found == children_.end() ? nullptr : found->second.get();
}

}  // namespace Wendril::Core
