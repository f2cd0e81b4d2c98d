// The owner of a bare-dot member (`.name`): the item of a running for loop,
// or `this` in a type's method. Loops that read a bare dot declare their item
// under an internal name, chained to the item of the enclosing loop, so the
// owner can be looked for from the innermost loop outward. Used by the
// evaluator, the for loop and the compiled loop.
#pragma once

#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class Scope;
class Record;

namespace DotMembers {

// The name a loop declares its item under: a leading space, so no script can
// write it and scope listings leave it out.
NameId LoopItemName();

// What a loop turn declares under that name: its item and the loop item of
// the enclosing loop (none when `outer` is null).
Value LoopItem(const Value& item, const Value& outer);
// The loop item visible from a scope, or null.
Value Visible(const Scope& scope);

// Whether a value can tell that it has the member, and whether it has it:
// null and maps can tell, records by their type's fields and methods too;
// anything else can't.
struct Holding {
  bool CanTell = false;
  bool Has = false;
};
Holding Holds(const Value& value, std::u16string_view member);
bool HasMember(const Record& record, std::u16string_view member);

// The owner of the member from a scope: a loop item that has it (innermost
// first), else a `this` that isn't a record lacking it, else the innermost
// loop item that can't tell.
bool Owner(const Scope& scope, std::u16string_view member, Value& owner);
// ".name needs a type here: ..." for a member nothing around it owns.
std::u16string NeedsType(std::u16string_view member);
// The innermost loop item's value.
bool InnermostLoopItem(const Scope& scope, Value& item);

}  // namespace DotMembers
}  // namespace Wendril::Core
