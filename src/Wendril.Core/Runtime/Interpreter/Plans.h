// What a run reads instead of the shared syntax trees: each expression and
// each element, lowered once when its module loads into a plan with its
// names interned, its literals made values and its error offsets mapped to
// the source. Plans belong to their module and never change after loading,
// so every thread of every interpreter that shares the module reads them
// without locks.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Wendril.Core/Runtime/Interpreter/BodyCompiler.h"
#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Syntax {
class ExprNode;
class MarkupElement;
class MarkupAttribute;
}  // namespace Wendril::Syntax

namespace Wendril::Core {

class Module;
class TreeMethod;
struct ElementPlan;

enum class ExprOp : std::uint8_t {
  Constant,
  Variable,
  Identifier,
  List,
  Map,
  Member,
  Index,
  MethodCall,
  CommandCall,
  Call,
  Pipe,
  Cast,
  Negate,
  Plus,
  Not,
  Binary,
  And,
  Or,
  Coalesce,
  Dotted,
  Chain,
  Conditional,
  Catch,
  Lambda,
  Range,
  Match,
  Throw,
  Assign,
  Template,
  // A typed literal with { } parts (./files/{ $name }): A fills the text in, Text names the type.
  TypedLiteral,
  TryEach,
  // A fenced block that a function returns as a template, style or source
  // (ReturnedBlock, kept in Constant).
  ComponentBlock,
  Invalid,
};

// The binary operators, decided once from the operator text.
enum class BinOp : std::uint8_t {
  Add,
  Subtract,
  Multiply,
  Divide,
  Modulo,
  FloorModulo,
  FloorDivide,
  Power,
  Less,
  Greater,
  LessEqual,
  GreaterEqual,
  Equal,
  NotEqual,
  Same,
  NotSame,
  In,
  Unknown,
};

// The six that order or compare two values (not the strict pair `===`/`!==`).
constexpr bool IsComparison(BinOp op) {
  return op == BinOp::Less || op == BinOp::Greater || op == BinOp::LessEqual ||
         op == BinOp::GreaterEqual || op == BinOp::Equal || op == BinOp::NotEqual;
}

// The eight that a number tree runs on doubles.
constexpr bool IsArithmetic(BinOp op) { return op <= BinOp::Power; }

struct ExprPlan;

// What an argument given by position has for its interned name: no interned name is this large.
constexpr NameId kPositional = ~NameId{0};

struct ArgumentPlan {
  // Named arguments carry their name; positional ones none.
  std::optional<std::u16string> Name;
  // The name interned (kPositional for a value given by position).
  NameId Key = kPositional;
  const ExprPlan* Value = nullptr;
  bool IsFlag = false;
};

// What a declared type takes as it is, for a compiled call's one test of a value (a number for
// "number" or "float", a whole number for "int", text for "string", a flag for "bool");
// anything else, and any value that fails the test, goes through the type's conversion as the
// general call converts it.
enum class PlainType : std::uint8_t { None, Number, Whole, Text, Flag, Other };

// The one test: true when the type takes the value as it is (a whole number is what "int"
// truncates it to); false for None and Other, whose values go through the conversion.
inline bool TakenAsIs(PlainType type, const Value& value) {
  switch (type) {
    case PlainType::Number:
      return value.IsNumber();
    case PlainType::Whole:
      return value.IsNumber() && std::trunc(value.AsNumber()) == value.AsNumber();
    case PlainType::Text:
      return value.IsText();
    case PlainType::Flag:
      return value.IsBool();
    case PlainType::None:
    case PlainType::Other:
      return false;
  }
  return false;
}

struct ParameterPlan {
  NameId Name = 0;
  std::u16string Text;
  std::optional<std::u16string> Type;
  // The function's type parameter the parameter's type is (T or T?); each call binds it to the
  // type of the first value given for it.
  std::optional<std::u16string> Generic;
  const ExprPlan* Default = nullptr;
  bool Rest = false;
  bool Optional = false;
  // What its type takes as it is (None when untyped).
  PlainType Takes = PlainType::None;
  // Its type is written as a declared type's bare name (no list, option or built-in type),
  // TypeName: a record of the type that name finds converts to itself.
  bool ByName = false;
  NameId TypeName = 0;
  // The one-of group the parameter belongs to (numbered from 0), or -1: a member is given by
  // name only, and exactly one of its group is given unless the group may be left out.
  std::int32_t Group = -1;
  bool GroupOptional = false;
};

// The statements of a block, with what the run may skip: hoisting passes
// when nothing is declared to hoist, and a fresh scope when nothing in it
// declares a name or makes a closure.
struct StatementList : std::vector<ElementPlan*> {
  bool Hoists = false;
  bool Declares = false;
  bool Captures = false;
  // Something in it reads $loop, so a loop declares it for each turn.
  bool ReadsLoop = false;
  // Something in it reads a bare-dot member, so a loop declares its item.
  bool ReadsDot = false;
  // What the body compiler made of it.
  CompiledSlot Compiled;
};

struct FunctionShape {
  // Added through AddParameter, which keeps ParameterCount.
  std::vector<ParameterPlan> Parameters;
  // Parameters' size, kept beside it for the plain call's test (no division by the entry size).
  std::uint32_t ParameterCount = 0;
  void AddParameter(ParameterPlan parameter) {
    Parameters.push_back(std::move(parameter));
    ParameterCount = static_cast<std::uint32_t>(Parameters.size());
  }
  // The parameter each value of a call goes to, in written order into `place` (values by
  // position first, then by name): false when the call binds the general way, which words what
  // is wrong: a shape whose named calls do (or with a rest parameter), too many values by
  // position, a name no parameter has, or a parameter given by position and by name.
  bool Places(std::span<const ArgumentPlan> arguments, std::uint8_t* place) const {
    const std::size_t slots = ParameterCount;
    if (!BindsNames || (slots > 0 && Parameters[slots - 1].Rest)) return false;
    std::size_t positional = 0;
    for (const ArgumentPlan& argument : arguments) positional += argument.Key == kPositional;
    if (positional > slots) return false;
    std::size_t next = 0;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      if (arguments[i].Key == kPositional) {
        place[i] = static_cast<std::uint8_t>(next++);
        continue;
      }
      std::size_t at = slots;
      for (std::size_t p = positional; p < slots; ++p) {
        if (Parameters[p].Name == arguments[i].Key) at = p;
      }
      if (at == slots) return false;
      place[i] = static_cast<std::uint8_t>(at);
    }
    return true;
  }
  // The statements of a block body, null for a lambda's expression body (a declared fn with
  // an expression keeps its element's children here too; the expression is what runs).
  const StatementList* Body = nullptr;
  const ExprPlan* Expression = nullptr;
  // Every parameter is plain: positional, untyped, no default, no rest; and the function has no
  // catch clauses of its own and no declared result (those calls take the full path).
  bool Plain = true;
  // The run goes through its guard: the function's own catch clauses (its direct children
  // named catch, in element order), or a declared result to check.
  bool Guarded = false;
  // Not plain, but bound by position alone: typed, defaulted (by a constant or a variable),
  // optional or rest parameters and a declared result; no one-of group, type parameter or catch
  // clause of its own. A compiled call binds the values in place (`Interpreter::BindPlaced`)
  // and checks the result (`Interpreter::DeclaredResult`), as the general call does.
  bool Binds = false;
  // Binds, with every parameter untyped or a number, none defaulted, optional or rest, and the
  // result undeclared or a number: a call given numbers alone is a plain call.
  bool TakesNumbers = false;
  // Binds, with every parameter untyped or a number, none optional or rest, and the result
  // undeclared or a number: the first parameter from which each has a number constant for its
  // default (ParameterCount when the last has none; past it when the shape is not so). A call
  // given numbers for the ones before it, and maybe some after, has the rest's constants for
  // its bound values.
  std::uint32_t NumbersFilledFrom = ~std::uint32_t{0};
  // Plain or Binds, its parameters' names all different: a call that names values binds them
  // in place too.
  bool BindsNames = false;
  // What the declared result takes as it is.
  PlainType Result = PlainType::None;
  // Some parameter is in a one-of group.
  bool Groups = false;
  // The member of the item shorthand (.name), empty for every other function;
  // BareDot when nothing follows the name.
  std::u16string DotWord;
  bool BareDot = false;
  // The block of a lambda written as statements (fn(x) { ... }), for the check that a method's
  // callback gives a value; null for every other function.
  const Syntax::MarkupElement* Block = nullptr;
  std::vector<const struct ElementPlan*> Catches;
  // The declared result (`returns`, generic names erased) each call's value is checked and
  // converted to; none when nothing is declared or it is a bare generic name.
  std::optional<std::u16string> Returns;
  // The type parameter the declared result is, when it is one: the value must be of the type
  // the call bound it to.
  std::optional<std::u16string> GenericReturn;
  // What the body compiler made of the body, for plain calls.
  CompiledSlot Compiled;
  // The tree a plain call of any function of this shape enters, once settled (or
  // `UserFunction::NoTree()`): a lambda is made afresh each time its expression runs, and each
  // new one starts from here instead of settling again.
  mutable std::atomic<const TreeMethod*> Tree{nullptr};
  // Set once a closure of this lambda holding its captured values had to make its snapshot
  // after all (its body reads its scope, a callback runs over it): the later ones are made over
  // a snapshot straight away.
  mutable std::atomic<bool> WantsScope{false};
};

struct MatchArmPlan {
  std::vector<const ExprPlan*> Patterns;
  const ExprPlan* Guard = nullptr;
  const ExprPlan* Body = nullptr;
};

struct ExprPlan {
  ExprOp Op = ExprOp::Invalid;
  BinOp Binary = BinOp::Unknown;
  bool NullSafe = false;
  bool Inclusive = false;
  // An assignment with a plain "=" to a variable or a bare name.
  bool PlainStore = false;
  // An assignment with "=" (any target).
  bool PlainAssign = false;
  // A bare name or dotted name that reads as money (GBP9.50): the amount is
  // the constant, unless the run sees something of that name.
  bool MoneyLiteral = false;
  // A method call whose result is stored straight back into the variable its
  // receiver is read from ($xs = $xs->push(1)), a sum stored back into the
  // variable its left side reads ($s = $s + "a"), or an update of a variable by
  // `+=`, outside a declaring element: when that variable holds the only other
  // reference, the method or the sum may reuse the value instead of copying it. So may a
  // template stored back into the variable its first part reads ($s = "{$s}, {$x}").
  bool AssignsBack = false;
  // The top sum of a spine stored back into the variable at its left end
  // ($s = $s + a + b, at most SpineSum::kPieces pieces), outside a declaring element: its sums
  // may wait for its pieces (SpineSum), so the variable's own value grows in place.
  bool Spine = false;
  // A method call whose result is stored straight back into the map entry or list item its
  // receiver is read from ($m.xs = $m.xs->push(1), $m[$k] = $m[$k]->push(1)), the holder a
  // variable and the key a name or a constant: when that entry holds the only other reference,
  // the method may reuse the receiver.
  bool AssignsBackEntry = false;
  // A bare-dot member (.name, .name->upper()) read where it stands, on the
  // loop item or this; Text is the member, Inclusive marks a bare .name.
  // Passed as an argument it stays a function of the item.
  bool DotMember = false;
  // A call some of whose arguments are written as bare names (`red`, `not loud`, `[a, b]`),
  // which the binder may read as words instead of evaluating them.
  bool BareArguments = false;
  // A template's literal text, as written between its values (a quoted
  // constant in braces is a value).
  bool TemplateLiteral = false;
  // A range that a for loop walks: its numbers are made one at a time, so the
  // size limit of a list doesn't apply.
  bool LoopSource = false;
  // A call with brackets whose arguments are at most a frame's inline slots, all by position,
  // none a flag, a lambda or a word the binder may read: a plain user function takes them
  // straight into its frame.
  bool PlainArguments = false;
  // Arguments' size, when PlainArguments: the plain call's count without a division.
  std::uint8_t ArgumentCount = 0;
  // A call whose arguments are all by position and none a word the binder may read (lambdas
  // and flags allowed, any count): a built-in method the site found takes their values as
  // they are.
  bool PositionalArguments = false;
  // A call with at least one argument and at most eight, all by name, each name once, none a
  // flag: a record type it calls takes them by its fields' names.
  bool NamedArguments = false;
  // A call of at most eight values, some by name, each name once and none before a value by
  // position, none a flag, a `.name` shorthand or a word the binder may read: a built-in's
  // parameters take them by the places its site keeps (ArgumentBinder::PlaceNamed).
  bool NamedValues = false;
  // The nodes of a number tree rooted here: number operators (and `-`) over variables, number
  // constants and members of variables' maps and records alone (a member counts its variable's
  // node), which runs in one pass on doubles while every operand holds a number; 0 for any other
  // node, and for a lone operand.
  std::uint8_t NumberNodes = 0;
  NameId Name = 0;
  const Syntax::ExprNode* Node = nullptr;
  // The source offset an error here points at, and the node's own source
  // text for messages (" in '...'").
  std::int32_t Offset = 0;
  std::u16string_view Source;
  std::u16string Text;
  Value Constant;
  const ExprPlan* A = nullptr;
  const ExprPlan* B = nullptr;
  const ExprPlan* C = nullptr;
  std::vector<const ExprPlan*> Items;
  std::vector<ArgumentPlan> Arguments;
  std::vector<std::u16string> Keys;
  // A map literal's keys, and a member read's name, as texts made and hashed
  // once: every map built or read here shares them.
  std::vector<Value> KeyTexts;
  // A map literal whose keys are all different: its maps are built without looking keys up.
  bool DistinctKeys = false;
  // A map literal's room for the members the statements after it give its variable by name
  // (`$m = {...}` then `$m.name = ...`): its maps are made with them in their own block.
  std::uint8_t Spare = 0;
  Value NameText;
  std::vector<MatchArmPlan> Arms;
  std::shared_ptr<FunctionShape> Function;
  // Chain links: the operator of each link after the first operand.
  std::vector<BinOp> Links;
  std::vector<std::int32_t> LinkOffsets;
  // The method a call site found last, for values of one kind: published
  // once with an atomic, so threads that share the plan only read it.
  mutable std::atomic<const MethodDefinition*> CachedMethod{nullptr};
  mutable std::atomic<std::uint8_t> CachedKind{0xff};
  // The other kinds (one bit each) the site found that same method for since: a method every
  // kind has (`->type()`) is found once per kind, not on each call of a site of mixed kinds.
  mutable std::atomic<std::uint32_t> CachedKinds{0};
  // Whether a native list type may answer this method name: 0 not asked yet,
  // 1 some type declares it, 2 none does.
  mutable std::atomic<std::uint8_t> ListMethodName{0};
  // Where a variable read found its name last: scopes up and slot, a hint
  // that every read checks before it trusts it.
  mutable std::atomic<std::uint32_t> SlotHint{0xffffffff};
  // Where a member read found its name in a map last: the slot it looks in first.
  mutable std::atomic<std::uint32_t> ItemHint{0};
  // The module in which a command call's name was found to be no command: its packages are
  // fixed once it is loaded, so the answer holds for every later call there.
  mutable std::atomic<const void*> NoCommandIn{nullptr};
  // Where a NamedValues call's values go under the built-in signature the site met first:
  // published once, the places (ArgumentBinder packs them) before the signature they are for.
  mutable std::atomic<const void*> PlacedFor{nullptr};
  mutable std::atomic<std::uint64_t> Placed{0};
};

// One attribute as a run reads it.
struct AttributePlan {
  std::u16string Name;
  const Syntax::MarkupAttribute* Attribute = nullptr;
  // The raw text; empty when the attribute has no value.
  std::u16string Text;
  bool HasValue = false;
  // The parsed expression or template, when the attribute holds one.
  const ExprPlan* Expression = nullptr;
  std::int32_t Offset = 0;
};

// Core statements the run loop executes itself, without a handler call:
// the ones every function body is made of.
enum class DirectStatement : std::uint8_t { None, If, Return, Do, Guard };

struct ElementPlan {
  const Syntax::MarkupElement* Element = nullptr;
  const ElementDefinition* Definition = nullptr;
  ElementHandler Handler = nullptr;
  std::u16string_view Name;
  std::int32_t Offset = 0;
  std::vector<AttributePlan> Attributes;
  StatementList Children;
  // The element's text content and its plan by content kind: one
  // expression, a template, or statements.
  std::optional<std::u16string> Content;
  std::int32_t ContentOffset = 0;
  const ExprPlan* ContentExpression = nullptr;
  std::vector<const ExprPlan*> ContentStatements;
  // Names the handler reads often, interned at load.
  NameId VariableName = 0;
  bool HasVariableName = false;
  // What the handler prepared at load (a loop's names, a function's shape).
  std::shared_ptr<void> Prepared;
  // A function declaration, type declaration or extend block: hoisted.
  bool IsFunction = false;
  bool IsTypeDeclaration = false;
  bool IsExtension = false;
  // Set only on an element that has a handler.
  DirectStatement Direct = DirectStatement::None;
  // Often read attributes, found once at load.
  const AttributePlan* Test = nullptr;
  const AttributePlan* ValueAttribute = nullptr;

  const AttributePlan* Attribute(std::u16string_view name) const;
  const ElementPlan* ChildNamed(std::u16string_view name) const;
};

}  // namespace Wendril::Core
