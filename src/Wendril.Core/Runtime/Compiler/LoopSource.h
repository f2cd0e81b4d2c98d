// What the compiled loops of both tiers share with the for handler: how a
// loop's source is walked, the loop map, how a body's completion ends a
// loop, and the truth of a test.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "Wendril.Core/Runtime/Compiler/FastBlocks.h"
#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/DotMembers.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/NumberRange.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core::LoopSource {

inline bool Truth(const Value& value) {
  return value.IsBool() ? value.AsBool() : Values::Truthy(value);
}

// A loop body's completion: true when the loop ends. A return, or a tree's error, goes on past
// the loop.
inline bool Ends(Completion flow, Completion& passed) {
  if (flow == Completion::Normal || flow == Completion::Continue) return false;
  if (flow != Completion::Break) passed = flow;
  return true;
}

// The range a source's numbers (Expr::Walk) stand for, for a walk that needs its value.
inline Value RangeOf(const NumberRange::Walk& numbers) {
  return Value::Object(
      NumberRange::Make(numbers.Start, numbers.Step, static_cast<std::int32_t>(numbers.Count)));
}

inline Value LoopMap(std::size_t i, std::size_t total) {
  auto map = MapObject::Make(4);
  map->Set(u"index", Value::Number(static_cast<double>(i)));
  map->Set(u"first", Value::Boolean(i == 0));
  map->Set(u"last", Value::Boolean(i + 1 == total));
  map->Set(u"count", Value::Number(static_cast<double>(total)));
  return Value::Object(map);
}

// The slots one turn of a for loop in a region fills: its names, its
// position, the loop map and the bare-dot item, in the loop's own level.
struct ForSlots {
  // Takes the slots of `element`'s names in `child`, its own level, and the
  // enclosing loop's bare-dot item in `level`.
  void Own(const ElementPlan& element, Lex& child, Lex& level) {
    const std::vector<NameId> names = LoopNames::Each(element);
    if (names.empty() || names.size() > 2) throw std::logic_error("loop names");
    // A name written twice is one slot, holding what is written last: the
    // item after the key, the position after both.
    first = child.Own(names[0]);
    if (names.size() == 2) second = names[1] == names[0] ? first : child.Own(names[1]);
    if (auto position = LoopNames::At(element)) {
      at = *position == names[0]                        ? first
           : names.size() == 2 && *position == names[1] ? second
                                                        : child.Own(*position);
    }
    if (element.Children.ReadsLoop) loop = child.Own(Names::Intern(u"loop"));
    if (element.Children.ReadsDot) {
      dot = child.Own(DotMembers::LoopItemName());
      const std::vector<std::int32_t> outer = level.Candidates(DotMembers::LoopItemName());
      outer_dot = outer.empty() ? -1 : outer.front();
    }
    reset = child.OwnSlots();
  }
  // The item bare-dot members fall back to: the enclosing loop's.
  Value OuterItem(const Env& env) const {
    if (dot < 0) return Value();
    return outer_dot >= 0 ? env.Slots[outer_dot] : env.In ? DotMembers::Visible(*env.In) : Value();
  }
  void Turn(Value* slots, const Value& key, const Value& item, std::size_t i, std::size_t total,
            const Value& outer_item) const {
    for (std::int32_t slot : reset) slots[slot] = Value::Unset();
    if (second >= 0) {
      slots[first] = key;
      slots[second] = item;
    } else {
      slots[first] = item;
    }
    if (at >= 0) slots[at] = Value::Number(static_cast<double>(i));
    if (loop >= 0) slots[loop] = LoopMap(i, total);
    if (dot >= 0) slots[dot] = DotMembers::LoopItem(item, outer_item);
  }

  std::int32_t first = -1, second = -1, at = -1, loop = -1;
  // The loop item of bare-dot members, and the enclosing loop's in the region.
  std::int32_t dot = -1, outer_dot = -1;
  std::vector<std::int32_t> reset;
};

// Walks a loop's source as the for handler does (the kinds other than
// ranges, numbers and lists through the core package), calling the turn with
// (key, item, position) until it answers that the loop ends; the number
// of turns the source has.
template <class Turn>
std::size_t WalkSource(const Value& s, bool two, const FastBlocks& blocks, const AttributePlan* in,
                       std::size_t& total, Turn&& turn) {
  total = 0;
  if (s.IsNull()) return 0;
  if (NumberRange::Walk walk; NumberRange::WalkOf(s, walk)) {
    total = static_cast<std::size_t>(walk.Count);
    for (std::int64_t i = 0; i < walk.Count; ++i) {
      const Value item = Value::Number(walk.Start + static_cast<double>(i) * walk.Step);
      if (turn(Value::Number(static_cast<double>(i)), item, static_cast<std::size_t>(i))) break;
    }
    return total;
  }
  if (s.IsList()) {
    // The turns are the items as they were before the first turn, copied at once (every range
    // walked above, so the source is a list), as the for handler copies them.
    const std::vector<Value> items = s.As<ListObject>()->Snapshot();
    total = items.size();
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (turn(Value::Number(static_cast<double>(i)), items[i], i)) break;
    }
    return total;
  }
  std::vector<Value> keys, items;
  if (CorePackage::ForTurns(s, two, keys, items)) {
    total = items.size();
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (turn(keys[i], items[i], i)) break;
    }
    return total;
  }
  WendrilException error(u"<for> can't loop over " + Values::Describe(s) + u".", u"Type");
  Interpreter::Located(error, blocks.From(), in->Offset);
  throw error;
}

}  // namespace Wendril::Core::LoopSource
