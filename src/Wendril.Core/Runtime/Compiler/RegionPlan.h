// The plan of a region: which variables of a body live in numbered slots, at
// which lexical level each is declared, how often each is given a value, and
// which lambdas may be evaluated over a snapshot of the slots. Made by
// `FastBlocks` while it compiles one body and dropped afterwards; compiled
// forms keep only slot numbers and name lists.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Compiler/Compiled.h"
#include "Wendril.Core/Runtime/Interpreter/Names.h"

namespace Wendril::Core {

struct ElementPlan;
struct ExprPlan;
class Lex;

// A method body compiled for records whose type lays its fields out as `Fields` (the names in
// the plan's order): `this` takes the slot after the parameters, and each field is read and
// stored at its place in the record, with no receiver scope made for the call.
struct MethodFields {
  std::vector<NameId> Fields;
  // The method's own name, which the general call's receiver scope holds too.
  NameId Method = 0;
  // The field's place, or -1 for a name that is no field.
  std::int32_t Place(NameId name) const {
    for (std::size_t i = 0; i < Fields.size(); ++i) {
      if (Fields[i] == name) return static_cast<std::int32_t>(i);
    }
    return -1;
  }
};

struct Region {
  struct LambdaRecord {
    const ExprPlan* Lambda = nullptr;
    std::vector<NameId> Reads;
    // The variables it gives values to (stores through a variable, `$m.k = v`, only read it).
    std::vector<NameId> Writes;
    std::vector<NameId> Visible;
  };
  std::unordered_set<NameId> Names;
  std::unordered_map<NameId, std::int32_t> Assignments;
  std::vector<LambdaRecord> Lambdas;
  std::unordered_set<const ExprPlan*> SafeLambdas;
  std::int32_t NextSlot = 0;
  // Set when a statement was refused in a way that spoils the region.
  bool Refused = false;
  // A method body's receiver (null for every other body) and the slot of its `this`.
  const MethodFields* Receiver = nullptr;
  std::int32_t ThisSlot = -1;
  // The receiver's field of the name when no slot of it is visible at `level`, or -1.
  std::int32_t FieldAt(NameId name, const Lex& level) const;
  // A script's top level: the names its own level gives values to stay in
  // the top scope, where functions, importers and everything else that
  // looks a name up find them; the blocks inside get slots as usual.
  bool Top = false;
  // Top level only: elements the interpreter hoisted or ran before the
  // body (passed over), and elements that run over the top scope whole.
  std::unordered_set<const ElementPlan*> Skipped;
  std::unordered_set<const ElementPlan*> Interpreted;
  // Elements that only read variables (a throw), which the interpreter
  // runs over a snapshot of the slots without spoiling the region.
  std::unordered_set<const ElementPlan*> ReadOnly;
  // Top level only: names the top scope holds by the time the element being
  // planned runs (hoisted functions, stores of earlier top-level elements).
  std::unordered_set<NameId> Known;

  void Count(NameId name) { ++Assignments[name]; }
};

// One lexical level: the body itself, or the block of an if, elif, else,
// while or for inside it.
class Lex {
 public:
  Lex(Region& region, Lex* parent) : region_(region), parent_(parent) {}

  Region& Owner() const { return region_; }
  Lex* Parent() const { return parent_; }
  // The level of a script's top level, whose names live in the top scope.
  bool Scoped() const { return region_.Top && !parent_; }
  // The slot of the name at this level, made on first need; a name declared
  // again in a nested level gets a second slot that hides the outer one.
  // -1 at a script's top level.
  std::int32_t Declare(NameId name);
  // The slot of the name at this level only, or -1.
  std::int32_t Own(NameId name) const;
  // The name's slots at this level and every enclosing one, innermost first.
  std::vector<std::int32_t> Candidates(NameId name) const;
  // Every name declared here or further out.
  std::vector<NameId> VisibleNames() const;
  // The slots visible here, outermost level first (for snapshots).
  SlotNames Visible() const;
  // The slots a snapshot made here for the interpreter to evaluate `node` (or run `element`)
  // holds. A lambda made there keeps its snapshot as long as it lives, so where one is made
  // the snapshot holds only the names read inside and those the interpreter could suggest in
  // place of one: a kept snapshot then holds no other variable's value, and a list the body
  // goes on pushing to has no second holder. Elsewhere, every visible slot.
  SlotNames VisibleFor(const ExprPlan& node) const;
  SlotNames VisibleFor(const ElementPlan& element) const;
  // This level's own slots, reset whenever its block is entered.
  std::vector<std::int32_t> OwnSlots() const;
  const std::vector<std::pair<NameId, std::int32_t>>& OwnNames() const { return names_; }
  Lex& MakeChild(const ElementPlan& element);
  Lex* Child(const ElementPlan& element) const;

 private:
  Region& region_;
  Lex* parent_;
  std::vector<std::pair<NameId, std::int32_t>> names_;
  std::unordered_map<const ElementPlan*, std::unique_ptr<Lex>> children_;
};

// The names a for loop binds, read as its handler reads them: the each
// names split at commas, and the at name.
namespace LoopNames {
std::vector<NameId> Each(const ElementPlan& element);
std::optional<NameId> At(const ElementPlan& element);
}  // namespace LoopNames

}  // namespace Wendril::Core
