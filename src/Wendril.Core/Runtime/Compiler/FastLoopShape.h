// The shape of a fast loop: its statements and expressions with every
// variable resolved to a slot or a scope name, and beside each statement the
// general form the region tier compiled for it. Made once while the region
// is compiled (the levels exist only then); the typed plans are built from
// it, again after each demotion.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Wendril.Core/Runtime/Compiler/Compiled.h"
#include "Wendril.Core/Runtime/Interpreter/Plans.h"

namespace Wendril::Core::FastLoops {

// What a variable's local holds, widest last (a list is an object that the
// loop never assigns; a duration is held as its months and seconds).
enum Kind : std::uint8_t { kWhole = 0, kNumber = 1, kDuration = 2, kObject = 3, kList = 4 };

// The kind that holds what both kinds hold: the wider one, except that a number and a duration
// need an object (a variable not yet seen holding anything is whole).
inline std::uint8_t Widen(std::uint8_t a, std::uint8_t b) {
  if (a == b) return a;
  if (a == kDuration || b == kDuration) {
    const std::uint8_t other = a == kDuration ? b : a;
    return other == kWhole ? std::uint8_t{kDuration} : std::uint8_t{kObject};
  }
  return a > b ? a : b;
}

// The type of an expression's value.
enum Type : std::uint8_t { tWhole = 0, tNumber = 1, tFlag = 2, tObject = 3, tDuration = 4 };

// Thrown by planning for anything outside the fast language.
struct NotFast {};

// A boxed call writes every local back, takes the general call and reloads them: it costs about
// what five typed statements save over the tree's, so a loop in a tree with fewer is left to it.
constexpr std::int32_t kTypedPerCall = 5;

// Whether the module's first package that has the method (or `.field`) for the type is the core.
bool CoreMethod(Module& module, std::u16string_view type, std::u16string_view name);

// A value kind's bit in a set of kinds.
constexpr std::uint32_t KindBit(ValueKind kind) { return 1u << static_cast<unsigned>(kind); }

struct Var {
  NameId Name = 0;
  // The region slot, or -1 for a name the scopes hold.
  std::int32_t Slot = -1;
  // The receiver's field at this place in its type's plan (a method body compiled for the
  // type's fields, `Shape::ThisSlot`), or -1: read when the loop takes its variables up, never
  // stored by a typed statement.
  std::int32_t Field = -1;
  // Declared at a level inside the loop: given a value before each read.
  bool Inner = false;
  // An inner variable first stored without let: a scope holding the name
  // would take that store, so none may hold it.
  bool Undeclared = false;
  bool Assigned = false;
  bool UsedAsList = false;
  // Read as a map or a record (a member, ->get()): never a number.
  bool UsedAsObject = false;
  // The loop variable of a for of the loop (its loop sets it every turn).
  bool LoopVar = false;
  // The loop variable of a loop over a scope block, held in the loop's own scope.
  bool TurnScope = false;
  // A loop variable that the body also stores into.
  bool CounterWritten = false;
  // A list the loop stores items into: over the scopes it must be a plain
  // variable (not a constant).
  bool StoredThrough = false;
  // Slots of the same name that code-form stores declared inside the loop:
  // unset while this variable is set, so every read and store passes them by.
  std::vector<std::int32_t> Shadows;
  // Where the scopes held the name when a run last took it up (see Scope::TryGetHinted): a
  // loop whose boxed statements take the variables up again after each finds them by one
  // compare. A copy starts without one.
  struct Hint {
    mutable std::atomic<std::uint32_t> Place{0xffffffffu};
    Hint() = default;
    Hint(const Hint&) {}
    Hint& operator=(const Hint&) { return *this; }
  };
  Hint Found;
};

struct Stmt;
using StmtList = std::vector<Stmt*>;

struct Part {
  const ElementPlan* Element = nullptr;
  // Null for an else.
  const AttributePlan* Test = nullptr;
  bool Else = false;
  // A guard's one part: its body runs when the test is false.
  bool Negated = false;
  StmtList Body;
  const Statement* General = nullptr;
};

struct Stmt {
  // Boxed: a statement outside the fast language, run the general way with
  // the locals written back before it and taken up again after it.
  enum class Of { Do, Chain, While, For, Break, Continue, Return, Boxed };
  Of What = Of::Do;
  const ElementPlan* Element = nullptr;
  const Statement* General = nullptr;
  // Do: one statement of the content, or null for an empty do. Boxed: the
  // content's one plain store, when it is one.
  const ExprPlan* Action = nullptr;
  // Chain, and a boxed if chain (each part's general form).
  std::vector<Part> Parts;
  // Boxed (and a typed do or if chain): every variable name it mentions, so that a mention is
  // seen without resolving it.
  std::vector<NameId> Names;
  // Boxed, and a typed do or if chain a later plan may box: the statement reaches the loop's
  // slot variables only by the names it mentions, so those it doesn't name may stay in their
  // locals while it runs (NamesReach).
  bool Narrow = false;
  // A boxed do, let, set or echo whose run calls no script code while its guards hold: its calls
  // are core methods of lists, maps and texts (none taking a function) on receivers whose kinds
  // have them, with values no function can be, and every name it stores is a loop variable
  // (so it declares none). Nothing it runs reads a scope by a name it doesn't mention, so the
  // loop's scope variables it doesn't name stay in their locals as well.
  bool Quiet = false;
  // A value a quiet statement reads whose kind is checked before it runs (the statement stores
  // no name it checks): a receiver must be of a kind among `Kinds` (KindBit bits), a value
  // given to a method (`Kinds` 0) one that holds no function (null, a flag, a number, a text, a
  // date).
  struct Guard {
    NameId Name = 0;
    // The region slot the name reads, or -1 for a scope variable.
    std::int32_t Slot = -1;
    std::uint32_t Kinds = 0;
  };
  std::vector<Guard> Guards;
  // The variables a quiet statement stores (Kinds unused): loop variables, so none is declared
  // and no scope's cells move.
  std::vector<Guard> Stores;
  // While and For.
  const AttributePlan* Test = nullptr;
  StmtList Body;
  std::vector<std::int32_t> Reset;
  const Expr* GeneralTest = nullptr;
  std::vector<const Statement*> GeneralBody;
  // For: the item's variable, the key's (a second name) and the position's (at).
  std::int32_t LoopVar = -1;
  std::int32_t KeyVar = -1;
  std::int32_t AtVar = -1;
  // The slots of names declared inside the loop that have no value yet in
  // this turn when this statement starts: a general run from here sees them
  // unset, as a fresh turn's scope would.
  std::vector<std::int32_t> Ungiven;
  // The range node, or the variable node of a list walk.
  const ExprPlan* Source = nullptr;
  bool ListWalk = false;
  const AttributePlan* In = nullptr;
  std::int32_t Depth = 0;
};

struct Shape {
  std::vector<Var> Vars;
  std::unordered_map<const ExprPlan*, std::int32_t> VarOf;
  Stmt* Root = nullptr;
  std::vector<std::unique_ptr<Stmt>> Owned;
  // Over a scope block: the loop variable lives in the loop's scope.
  bool ScopeForm = false;
  // The slot of `this` in a method body compiled for its type's fields, or -1.
  std::int32_t ThisSlot = -1;
  // Something in the loop may change a list in place (an item store, a
  // boxed statement): list walks copy the items first.
  bool Changes = false;
  // Some count() reads a list's size directly: no extension may add count.
  bool Counts = false;
  // The index of each read or store through a variable used as a list: one
  // that is no number makes the variable a map or a list.
  std::vector<std::pair<std::int32_t, const ExprPlan*>> Keys;
  // Commands computed in place (min, max): no function of the name may hide them.
  std::vector<NameId> Commands;
  // Calls by name of the module's functions that run on doubles, with the function each was
  // planned for: a call finding another runs the general way.
  std::unordered_map<const ExprPlan*, const FunctionShape*> Calls;
  // Calls of any other built-in of a list, a map or a text with values by position: called
  // as the site found the method (Interpreter::CallCached), each with the receiver kinds (bits
  // of KindBit) whose method of the name is the core's; another kind's may be a package's.
  std::unordered_map<const ExprPlan*, std::uint32_t> Methods;
  // The general source of the outermost for.
  const Expr* GeneralSource = nullptr;
  // In a tree, the statements that run typed (assignments and if chains) and the boxed ones
  // calling a script function: a plan boxing more of them may leave the loop to the tree.
  bool InTree = false;
  std::int32_t Typed = 0;
  std::int32_t BoxedCalls = 0;
  Stmt* New() {
    Owned.push_back(std::make_unique<Stmt>());
    return Owned.back().get();
  }
};

}  // namespace Wendril::Core::FastLoops
