// The arms of a match statement as both tiers build and try them: the subject is `it` at a
// level of its own, each case's values and when are evaluated there in order, and the first arm
// that takes the subject runs its block at its level below.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Compiler/FastBlocks.h"
#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Interpreter/Plans.h"

namespace Wendril::Core {

template <class Block>
struct MatchArms {
  struct Arm {
    bool Default = false;
    std::vector<FastBlocks::ArmValue> Values;
    bool Listed = false;
    const Expr* When = nullptr;
    Block Body;
  };
  // `value(node, level)`, `when(attribute, level)` and `block(element, level)` build in the
  // tier's own way.
  template <class ValueOf, class WhenOf, class BlockOf>
  MatchArms(const ElementPlan& element, Lex& level, ValueOf value, WhenOf when, BlockOf block) {
    static const NameId kIt = Names::Intern(u"it");
    Lex* inside = level.Child(element);
    if (!inside) throw std::logic_error("A match the region didn't see.");
    It = inside->Own(kIt);
    Reset = inside->OwnSlots();
    for (const ElementPlan* child : element.Children) {
      Arm arm;
      arm.Default = child->Name == u"default";
      if (const AttributePlan* is = child->Attribute(u"is")) {
        arm.Listed = true;
        for (const ExprPlan* item : is->Expression->Items) {
          // A constant's node counts its step and gives the plan's own value.
          const Value* fixed = item->Op == ExprOp::Constant ? &item->Constant : nullptr;
          arm.Values.push_back({value(*item, *inside), fixed});
        }
      }
      if (const AttributePlan* test = child->Attribute(u"when")) arm.When = when(test, *inside);
      arm.Body = block(*child, *inside);
      Arms.push_back(std::move(arm));
    }
  }
  // The subject given to `it`, then the first arm that takes it, or null.
  const Arm* Take(Env& env, const Value& given) const {
    for (std::int32_t slot : Reset) env.Slots[slot] = Value::Unset();
    env.Slots[It] = given;
    for (const Arm& arm : Arms) {
      if (arm.Default || FastBlocks::ArmTakes(arm.Values, arm.Listed, arm.When, env, given)) {
        return &arm;
      }
    }
    return nullptr;
  }

  std::int32_t It = -1;
  std::vector<std::int32_t> Reset;
  std::vector<Arm> Arms;
};

}  // namespace Wendril::Core
