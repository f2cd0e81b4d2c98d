/*
 * Finds the value a bare-dot member belongs to by walking a chain of loop items. Each link is a
 * two-element list, the loop's value and then the enclosing loop's link, and it ends at the first
 * value that isn't a list. Owner walks the chain twice with `this` tried in between, so an item
 * that can't tell is taken only after the surer owners fail.
 */
#include "Wendril.Core/Runtime/Interpreter/DotMembers.h"

#include "Wendril.Core/Runtime/Interpreter/Scope.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {
namespace {

// Searches depth first, a type's own members before its bases. It keeps no record of visited
// types, so it ends only if the bases form no cycle.
bool TypeHas(const RecordType& type, std::u16string_view member) {
  if (type.Field(member) || type.Method(member)) return true;
  for (const Ref<RecordType>& base : type.Bases) {
    if (TypeHas(*base, member)) return true;
  }
  return false;
}

// A loop item is a pair: the item, then the enclosing loop's pair or null.
Value ItemOf(const Value& pair) { return Values::ListAt(pair, 0); }
Value OuterOf(const Value& pair) { return Values::ListAt(pair, 1); }

}  // namespace

NameId DotMembers::LoopItemName() {
  static const NameId name = Names::Intern(u" loop item");
  return name;
}

Value DotMembers::LoopItem(const Value& item, const Value& outer) {
  auto pair = ListObject::Make();
  pair->Reserve(2);
  pair->Append(item);
  pair->Append(outer);
  return Value::Object(pair);
}

Value DotMembers::Visible(const Scope& scope) {
  Value pair;
  if (!scope.TryGet(LoopItemName(), pair) || !pair.IsList()) return Value();
  return pair;
}

bool DotMembers::HasMember(const Record& record, std::u16string_view member) {
  return record.Contains(member) || TypeHas(record.Type(), member);
}

DotMembers::Holding DotMembers::Holds(const Value& value_in, std::u16string_view member) {
  const Value& value = Values::Unwrap(value_in);
  // Null counts as surely lacking the member, so Owner's last pass skips a null item instead of
  // choosing it.
  if (value.IsNull()) return {true, false};
  if (const Record* record = AsRecord(value)) return {true, HasMember(*record, member)};
  if (value.IsMap()) return {true, value.As<MapObject>()->Contains(member)};
  return {};
}

bool DotMembers::Owner(const Scope& scope, std::u16string_view member, Value& owner) {
  const Value innermost = Visible(scope);
  // With a number as the inner item and a map holding "name" as the outer one, `.name` passes over
  // the number and gives the map.
  for (Value pair = innermost; pair.IsList(); pair = OuterOf(pair)) {
    const Value item = ItemOf(pair);
    const Holding holds = Holds(item, member);
    if (holds.CanTell && holds.Has) {
      owner = item;
      return true;
    }
  }
  static const NameId kThis = Names::Intern(u"this");
  if (Value self; scope.TryGet(kThis, self) && !self.IsNull()) {
    const Record* record = AsRecord(Values::Unwrap(self));
    // A `this` that is no record is taken unasked. A record without the member falls through to
    // the items that can't tell.
    if (!record || HasMember(*record, member)) {
      owner = self;
      return true;
    }
  }
  for (Value pair = innermost; pair.IsList(); pair = OuterOf(pair)) {
    const Value item = ItemOf(pair);
    if (!Holds(item, member).CanTell) {
      owner = item;
      return true;
    }
  }
  return false;
}

std::u16string DotMembers::NeedsType(std::u16string_view member) {
  const std::u16string name(member);
  return u"." + name + u" needs a type here: nothing around it says what " + name +
         u" belongs to. Write it on a value, such as $row." + name +
         u", or inside a for loop or a type's method.";
}

bool DotMembers::InnermostLoopItem(const Scope& scope, Value& item) {
  const Value pair = Visible(scope);
  if (!pair.IsList()) return false;
  item = ItemOf(pair);
  return true;
}

}  // namespace Wendril::Core
