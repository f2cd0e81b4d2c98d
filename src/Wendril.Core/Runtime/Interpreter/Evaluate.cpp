// The evaluator: one step per node, a dispatch on the plan's operation, and
// errors located at the innermost node they pass.
#include <algorithm>
#include <cmath>

#include "Wendril.Core/Runtime/Interpreter/DirectEvaluation.h"
#include "Wendril.Core/Runtime/Interpreter/DotMembers.h"
#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/ImportNamespace.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Lowering.h"
#include "Wendril.Core/Runtime/Interpreter/MatchCase.h"
#include "Wendril.Core/Runtime/Interpreter/NumberTrees.h"
#include "Wendril.Core/Runtime/Interpreter/PlainNumbers.h"
#include "Wendril.Core/Runtime/Interpreter/ReturnedBlock.h"
#include "Wendril.Core/Runtime/Interpreter/RunState.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Interpreter/SpineSum.h"
#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Types/TypeRef.h"
#include "Wendril.Core/Runtime/Values/ControlSignal.h"
#include "Wendril.Core/Runtime/Values/ErrorReport.h"
#include "Wendril.Core/Runtime/Values/ErrorType.h"
#include "Wendril.Core/Runtime/Values/ErrorTypes.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/MaskSymbols.h"
#include "Wendril.Core/Runtime/Values/NativeHooks.h"
#include "Wendril.Core/Runtime/Values/NumberRange.h"
#include "Wendril.Core/Runtime/Values/SetValue.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WholeNumbers.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Grammar/Lexer.h"
#include "Wendril.Syntax/Text/Spelling.h"

namespace Wendril::Core {

// An operator under a tree's root.
bool NumberTrees::Inner(const ExprPlan& node, const Scope& scope, double& out) {
  // Gives false as soon as Operand or Arithmetic declines, and the caller then evaluates the whole
  // node again the general way. Nothing done here may therefore leave an effect behind. For the
  // negation of 2 + 3 the operand gives 5 and out becomes -5.
  if (node.Op == ExprOp::Negate) {
    if (!Operand(*node.A, scope, out)) return false;
    out = -out;
    return true;
  }
  double a, b;
  return Operand(*node.A, scope, a) && Operand(*node.B, scope, b) &&
         PlainNumbers::Arithmetic(node.Binary, a, b, out);
}

// The innermost node is left first and sets the place; on the way out HasLocation keeps the outer
// nodes from replacing it. Without a module there is nothing to locate the error in, and it
// travels on as it is.
void Interpreter::NodeLeft(WendrilException& error, const ExprPlan& node,
                           const EvalContext& context) {
  if (!error.HasLocation() && context.From) Located(error, *context.From, node.Offset);
}

// What escapes a node's evaluation is located at the node: script errors
// without a place get this node's, host failures become script errors here.
// Control signals and errors already located pass untouched.
[[noreturn]] void Interpreter::Relocate(const ExprPlan& node, const EvalContext& context) {
  // Rethrows the exception being handled to find out its type, so this may be called only from
  // inside a catch block; with no exception active the bare throw would end the program. The
  // handlers for the signals stand before the one for std::exception so that none of them can be
  // turned into a script error there.
  try {
    throw;
  } catch (WendrilException& error) {
    NodeLeft(error, node, context);
    throw;
  } catch (const ControlSignal&) {
    throw;
  } catch (const WorkCancelled&) {
    throw;
  } catch (const RecursionTooDeep&) {
    throw;
  } catch (const std::exception&) {
    WendrilException error = ErrorReport::ToWendril(std::current_exception());
    // An error that converts to the type Internal goes on as the original host exception: the bare
    // throw passes on what was caught, not the converted error.
    if (error.Type() == u"Internal") throw;
    if (context.From) Located(error, *context.From, node.Offset);
    throw error;
  }
}

// When failed is given, the operator may leave its own error there instead of throwing it, and
// OperatorFinishing looks at it after the call. What the operands throw still leaves through the
// handlers at the end. The node's own step must already be counted, as no step is taken here for
// it.
[[gnu::always_inline]] inline Value Interpreter::BinaryOperandsIn(
    const ExprPlan& node, Scope& scope, const EvalContext& context,
    std::optional<WendrilException>* failed) {
  // Inside the node's handling, so that a limit reached at an operand's step is located
  // here, as at every other node.
  try {
    if (node.Spine) [[unlikely]]
      return SpineValue(node, scope, context);
    // These give a computed operand a place to live, while a leaf may be borrowed from where it
    // already is. Which of the two happened is told further down by comparing addresses. In $a +
    // f() the right side is no leaf, so $a is copied before f can change it.
    Value left_held, right_held;
    // The left operand is borrowed only when nothing runs between reading it and using it.
    const Value& left = IsLeaf(*node.B) ? Operand(*node.A, scope, context, left_held)
                                        : (left_held = EvaluateDirect(*node.A, scope, context));
    const Value& right = Operand(*node.B, scope, context, right_held);
    // Two numbers are tried before anything else, and the operator may still decline them; then
    // the general operator below decides.
    if (left.IsNumber() && right.IsNumber()) {
      Value result;
      if (PlainNumbers::Binary(node.Binary, left.AsNumber(), right.AsNumber(), result))
        return result;
    }
    // A duration times a number, a date moved by a duration: the type's own operator, which
    // runs no script code, on the operands where they are.
    if (IsNativeKind(left.Kind()) || IsNativeKind(right.Kind())) [[unlikely]] {
      if (Value made; NativeAtOnce(node.Binary, left, right, made)) return made;
    }
    // Held here: the operator may run code that changes the variables they came from.
    if (&left != &left_held) left_held = left;
    if (&right != &right_held) right_held = right;
    // The cell is looked up only after both operands have run, since running them can change the
    // scope or the entry it is found in. For an entry the right operand is handed to EntryIn as
    // well.
    if (node.AssignsBack || node.AssignsBackEntry) [[unlikely]] {
      return BinaryBack(
          node, left_held, right_held,
          node.AssignsBack ? BackCell(node, scope) : EntryIn(*node.A, scope, &right_held), context,
          failed);
    }
    return BinaryMade(node, left_held, right_held, context, failed);
  } catch (WendrilException& error) {
    NodeLeft(error, node, context);
    throw;
  } catch (...) {
    Relocate(node, context);
  }
}

Value Interpreter::BinaryOperands(const ExprPlan& node, Scope& scope, const EvalContext& context) {
  return BinaryOperandsIn(node, scope, context, nullptr);
}

Value Interpreter::Evaluate(const ExprPlan& node, Scope& scope, const EvalContext& context) {
  // Counted before any work, so even a constant takes a step. It stands outside the try blocks,
  // which means that a limit reached here is located by the node around this one.
  Step();
  // The nodes most programs spend their time in are done here, without the
  // general dispatch; operands locate their own errors.
  switch (node.Op) {
    case ExprOp::Constant:
      return node.Constant;
    case ExprOp::Variable: {
      // Copied once, from its slot into the result.
      if (const Value* held = scope.PeekHinted(node.Name, node.SlotHint)) return *held;
      // The peek at the hinted slot gave nothing, so the lookup that copies the value is tried. If
      // that misses too, the break leads to EvaluateCore, which ends in EvaluateVariable for
      // package variables and the error.
      Value value;
      if (scope.TryGetHinted(node.Name, node.SlotHint, value)) return value;
      break;
    }
    case ExprOp::Binary: {
      // A number tree in one pass, its other steps counted at once when no check is due
      // among them.
      if (node.NumberNodes != 0 && StepsClear(node.NumberNodes - 1)) {
        // Made in the result's place: this is the evaluator's hottest path.
        double a, b;
        // Comparisons give a boolean and the other operators a number. When Arithmetic declines
        // the operator or the operands, control falls through to the general path as it does for
        // an operand that is no number.
        if (NumberTrees::Operand(*node.A, scope, a) && NumberTrees::Operand(*node.B, scope, b)) {
          if (IsComparison(node.Binary)) {
            return Value::Boolean(PlainNumbers::Compared(node.Binary, a, b));
          }
          if (double r; PlainNumbers::Arithmetic(node.Binary, a, b, r)) return Value::Number(r);
        }
        // The root's step was counted on entry and the others by StepsClear. With NumberNodes at 5
        // that is 1 and 4; the 4 are taken back here because BinaryOperands makes each node count
        // its own step again. Without this a failed attempt would be counted twice.
        TakeBackSteps(node.NumberNodes - 1);
      }
      return BinaryOperands(node, scope, context);
    }
    case ExprOp::CommandCall:
      try {
        // Either attempt through the hint may decline by returning false, and the call is then
        // made from the start by EvaluateCommand. All three stand in one try so that their errors
        // are placed at this node alike.
        if (node.PlainArguments && node.Inclusive) {
          if (Value result; CallAtHint(node, scope, context, result)) return result;
        } else if (node.NamedArguments) {
          if (Value result; ConstructAtHint(node, scope, context, result)) return result;
        }
        return EvaluateCommand(node, scope, context);
      } catch (WendrilException& error) {
        NodeLeft(error, node, context);
        throw;
      } catch (...) {
        Relocate(node, context);
      }
    case ExprOp::MethodCall:
      // As EvaluateCore would call it, without its frame: method calls are most of a
      // record-heavy program's nodes.
      try {
        return EvaluateMethodCall(node, scope, context);
      } catch (WendrilException& error) {
        NodeLeft(error, node, context);
        throw;
      } catch (...) {
        Relocate(node, context);
      }
    default:
      break;
  }
  // Whatever the short paths did not answer goes through the full dispatch. Script errors are
  // placed and rethrown as the same object, and anything else is sorted out by Relocate.
  try {
    return EvaluateCore(node, scope, context);
  } catch (WendrilException& error) {
    NodeLeft(error, node, context);
    throw;
  } catch (...) {
    Relocate(node, context);
  }
}

// The caller counted the node's step: it is taken back and counted again by Evaluate, at the
// same count, so no check runs twice and the evaluator keeps one body.
Value Interpreter::EvaluateCounted(const ExprPlan& node, Scope& scope, const EvalContext& context) {
  TakeBackSteps(1);
  return Evaluate(node, scope, context);
}

// Answers a condition with a plain bool. It counts the same steps as Evaluate does for the same
// node, so that a limit is reached at the same point whichever of the two is called.
bool Interpreter::Truth(const ExprPlan& node, Scope& scope, const EvalContext& context) {
  // A comparison of two numbers decides the branch without a boolean value.
  if (node.Op == ExprOp::Binary && node.Binary >= BinOp::Less && node.Binary <= BinOp::NotEqual) {
    Step();
    if (node.NumberNodes != 0 && StepsClear(node.NumberNodes - 1)) {
      double a, b;
      if (NumberTrees::Operand(*node.A, scope, a) && NumberTrees::Operand(*node.B, scope, b)) {
        return PlainNumbers::Compared(node.Binary, a, b);
      }
      TakeBackSteps(node.NumberNodes - 1);
    }
    return Compare(node, scope, context);
  }
  // `and` and `or` decide on their operands' truths, as their values would; a limit reached
  // at an operand's step is located here, as in Evaluate.
  if (node.Op == ExprOp::And || node.Op == ExprOp::Or) {
    Step();
    try {
      const bool left = TruthDirect(*node.A, scope, context);
      // The left side settles the matter when it is true for `or` or false for `and`. With a false
      // left side in `and`, both sides of this test are false, so false is returned and the right
      // side is not run.
      if (left == (node.Op == ExprOp::Or)) return left;
      return TruthDirect(*node.B, scope, context);
    } catch (...) {
      Relocate(node, context);
    }
  }
  const Value value = Evaluate(node, scope, context);
  return value.IsBool() ? value.AsBool() : Values::Truthy(value);
}

// Expects the comparison's own step to be counted and its number tree to have been tried, as Truth
// does before calling; starting from here alone would leave the node out of the count.
bool Interpreter::Compare(const ExprPlan& node, Scope& scope, const EvalContext& context) {
  Value left_held, right_held;
  // A limit reached at an operand's step is located at the comparison, as in Evaluate.
  const Value* operands[2];
  // Pointers are used so that each operand can be chosen inside the try, borrowed or held, and
  // still be read after it. They may point at left_held and right_held, which is why those are
  // declared outside.
  try {
    operands[0] = IsLeaf(*node.B) ? &Operand(*node.A, scope, context, left_held)
                                  : &(left_held = Evaluate(*node.A, scope, context));
    operands[1] = &Operand(*node.B, scope, context, right_held);
  } catch (...) {
    Relocate(node, context);
  }
  return Compared(node, *operands[0], *operands[1], left_held, right_held, context);
}

// Sets taken only when the result is Normal. Error means that an operand ended in an error
// completion, and taken is then left as it was, so the caller must look at the completion first.
// Other failures still leave as exceptions.
Completion Interpreter::CompareFinishing(const ExprPlan& node, Scope& scope,
                                         const EvalContext& context, bool& taken) {
  // With no operand that can end in an error completion, Truth answers and counts the step itself.
  // This has to come before the Step below, or the node would be counted twice.
  if (!(node.Op == ExprOp::Binary && IsComparison(node.Binary) &&
        (OperandFinishes(*node.A) || OperandFinishes(*node.B)))) {
    taken = Truth(node, scope, context);
    return Completion::Normal;
  }
  // Truth's comparison, as far as Compare.
  Step();
  if (node.NumberNodes != 0 && StepsClear(node.NumberNodes - 1)) {
    double a, b;
    if (NumberTrees::Operand(*node.A, scope, a) && NumberTrees::Operand(*node.B, scope, b)) {
      taken = PlainNumbers::Compared(node.Binary, a, b);
      return Completion::Normal;
    }
    TakeBackSteps(node.NumberNodes - 1);
  }
  // Compare's operands, those that may end in their own error completion through FinishDirect,
  // which counts and places them as Evaluate and Operand do.
  Value left_held, right_held;
  const Value* operands[2];
  try {
    // Whichever way each operand is read, the left one is finished before the right one starts. An
    // error completion on the left therefore leaves the right side unrun.
    if (OperandFinishes(*node.A)) {
      if (FinishDirect(*node.A, scope, context, left_held) == Completion::Error) [[unlikely]]
        return Completion::Error;
      operands[0] = &left_held;
    } else {
      operands[0] = IsLeaf(*node.B) ? &Operand(*node.A, scope, context, left_held)
                                    : &(left_held = Evaluate(*node.A, scope, context));
    }
    if (OperandFinishes(*node.B)) {
      if (FinishDirect(*node.B, scope, context, right_held) == Completion::Error) [[unlikely]]
        return Completion::Error;
      operands[1] = &right_held;
    } else {
      operands[1] = &Operand(*node.B, scope, context, right_held);
    }
  } catch (...) {
    Relocate(node, context);
  }
  taken = Compared(node, *operands[0], *operands[1], left_held, right_held, context);
  return Completion::Normal;
}

// Goes from the narrowest case to the widest: two numbers, then a native type's own order on the
// operands in place, then the general operator on held copies. left and right may already be the
// held values, so the addresses are compared before copying. The copies are needed because the
// general operator may run script code that changes the variables the operands came from.
bool Interpreter::Compared(const ExprPlan& node, const Value& left, const Value& right,
                           Value& left_held, Value& right_held, const EvalContext& context) {
  if (left.IsNumber() && right.IsNumber()) {
    return PlainNumbers::Compared(node.Binary, left.AsNumber(), right.AsNumber());
  }
  Value result;
  try {
    // Two durations or versions in order: their type's own order, on the operands in place.
    if (IsNativeKind(left.Kind()) && NativeOrdered(node.Binary, left, right, result)) {
      return result.AsBool();
    }
  } catch (...) {
    Relocate(node, context);
  }
  if (&left != &left_held) left_held = left;
  if (&right != &right_held) right_held = right;
  try {
    result = Binary(node.Binary, left_held, right_held, node, context);
  } catch (...) {
    Relocate(node, context);
  }
  // The general operator may give something other than a boolean; its truth then decides.
  return result.IsBool() ? result.AsBool() : Values::Truthy(result);
}

// Returns the error instead of throwing it, so that the throw stands in the caller, where the
// compiler can see that the path ends.
WendrilException Interpreter::Fail(const ExprPlan& node, const EvalContext& context,
                                   std::u16string message, std::u16string_view type) {
  WendrilException error(std::move(message), type);
  if (context.From) Located(error, *context.From, node.Offset);
  return error;
}

// Makes the tail of a message: the source ' $a ' gives " in '$a'". An empty or all-blank source
// gives nothing, which leaves the message readable without it.
std::u16string Interpreter::Where(const ExprPlan& node) {
  if (node.Source.empty()) return u"";
  std::u16string_view source = node.Source;
  while (!source.empty() && source.front() == u' ') source.remove_prefix(1);
  while (!source.empty() && source.back() == u' ') source.remove_suffix(1);
  if (source.empty()) return u"";
  return u" in '" + std::u16string(source) + u"'";
}

std::u16string Interpreter::DottedNumberMessage(std::u16string_view source) {
  const std::u16string text = source.empty() ? u"It" : std::u16string(source);
  return text +
         u" isn't a number. Without quotes it works only where the type reads text, such as an "
         u"ip or a semver; anywhere else, put it in quotes: '" +
         text + u"'.";
}

// A bare word may stand for itself only when nothing else claims it: no reserved word, variable in
// scope, command, module variable, module alias or error type. The answer depends on the scope, so
// it is asked at each evaluation and not kept with the plan. Without a scope the answer is no.
bool Interpreter::CanBeLiteral(std::u16string_view word, Scope* scope, const Module* module) {
  if (!scope || word == u"_" || Syntax::Lexer::IsReservedWord(word)) return false;
  if (Value held; scope->TryGet(Names::Intern(word), held)) return false;
  if (module) {
    if (module->FindCommand(word) || module->FindVariable(word)) return false;
    if (module->ModuleAliases.count(std::u16string(word)) != 0) return false;
  }
  return ErrorTypes::FindExact(word) == nullptr;
}

// The full dispatch. It counts no step for the node and places only the errors it makes itself;
// Evaluate does both around it. Some operations that Evaluate answers earlier, such as Constant
// and Binary, have a case here too for callers that come in directly, as Assigned does.
Value Interpreter::EvaluateCore(const ExprPlan& node, Scope& scope, const EvalContext& context) {
  switch (node.Op) {
    case ExprOp::Constant:
      return node.Constant;
    case ExprOp::Variable: {
      Value value;
      if (scope.TryGet(node.Name, value)) return value;
      return EvaluateVariable(node, scope, context);
    }
    // The order of these tests settles what a word means when several meanings would fit. A
    // package alias goes before a module alias, a type declared in the script before an error type
    // of the same name, and a pattern literal comes last, before the error.
    case ExprOp::Identifier: {
      if (node.MoneyLiteral && CanBeLiteral(node.Text, &scope, context.From)) {
        return node.Constant;
      }
      if (context.From) {
        // An alias, whose commands, variables or exports are read as its members.
        if (auto package = context.From->PackageAliases.find(node.Text);
            package != context.From->PackageAliases.end() && package->second) {
          return ImportNamespace::Of(*package->second);
        }
        if (auto alias = context.From->ModuleAliases.find(node.Text);
            alias != context.From->ModuleAliases.end() && alias->second) {
          return ImportNamespace::Of(*alias->second);
        }
      }
      // A type declared in the script names itself, before the built-in ones.
      if (Value held; scope.TryGet(node.Name, held) && IsDeclaredType(held)) return held;
      if (ErrorType* type = ErrorTypes::FindExact(node.Text)) {
        return Value::Borrowed(type);
      }
      // The two words of mask symbols.
      if (node.Text == u"any") return AnySymbol::Get();
      if (node.Text == u"same") return SameSymbol::Plain();
      if (Value literal; CanBeLiteral(node.Text, &scope, context.From) &&
                         PatternLiteralValue(node.Text, scope, context, literal)) {
        return literal;
      }
      throw Fail(node, context,
                 u"Unknown name '" + node.Text + u"'. Variables start with $ ($" + node.Text +
                     u") and commands with @ (@" + node.Text + u"(...)).",
                 u"Name");
    }
    case ExprOp::List: {
      auto list = ListObject::Make();
      list->Reserve(node.Items.size());
      for (const ExprPlan* item : node.Items) list->Append(Evaluate(*item, scope, context));
      return Value::Object(list);
    }
    case ExprOp::Map: {
      // With distinct keys the map is made in one go, each value being evaluated when its index is
      // asked for. Otherwise the entries are set one by one: for the keys a, a both values are
      // evaluated and the second is set last. Spare is added to the number of entries the map is
      // made for.
      if (node.DistinctKeys) {
        return Value::Object(MapObject::MakeDistinct(
            node.KeyTexts.data(), node.Items.size(),
            [&](std::size_t i) { return Evaluate(*node.Items[i], scope, context); }, node.Spare));
      }
      auto map = MapObject::Make(node.Items.size() + node.Spare);
      for (size_t i = 0; i < node.Items.size(); ++i) {
        map->Set(node.KeyTexts[i], Evaluate(*node.Items[i], scope, context));
      }
      return Value::Object(map);
    }
    case ExprOp::Member: {
      // A null pointer means the read in place did not apply, and the target is evaluated here
      // instead. Null is then dealt with before the private check, so ?. on null gives null
      // whatever the member is called.
      if (const Value* item = MemberInPlace(node, scope, context)) return *item;
      Value target = Evaluate(*node.A, scope, context);
      if (target.IsNull()) {
        if (node.NullSafe) return Value();
        throw NullFieldError(node, context);
      }
      GuardPrivate(target, node.Text, false, scope, node, context);
      return GetMember(target, node, context);
    }
    case ExprOp::Index: {
      if (const Value* item = IndexInPlace(node, scope, context)) return *item;
      Value target = Evaluate(*node.A, scope, context);
      Value index = Evaluate(*node.B, scope, context);
      // A text index reads a field just as .name does and must pass the same private check;
      // otherwise the brackets would be a way round it. Other kinds of index name no field.
      if (index.IsText()) GuardPrivate(target, index.TextView(), false, scope, node, context);
      return GetIndex(target, index, node, context);
    }
    case ExprOp::MethodCall:
      return EvaluateMethodCall(node, scope, context);
    case ExprOp::CommandCall:
      return EvaluateCommand(node, scope, context);
    case ExprOp::Call:
      return EvaluateCall(node, scope, context);
    case ExprOp::Pipe:
      return EvaluatePipe(node, scope, context);
    case ExprOp::Cast:
      return EvaluateCast(node, scope, context);
    case ExprOp::Negate:
    case ExprOp::Plus:
    case ExprOp::Not:
      return EvaluateUnary(node, scope, context);
    case ExprOp::Binary: {
      if (node.Spine) return SpineValue(node, scope, context);
      Value left = Evaluate(*node.A, scope, context);
      Value right = Evaluate(*node.B, scope, context);
      if (left.IsNumber() && right.IsNumber()) {
        Value result;
        if (PlainNumbers::Binary(node.Binary, left.AsNumber(), right.AsNumber(), result))
          return result;
      }
      if (node.AssignsBack) return BinaryBack(node, left, right, BackCell(node, scope), context);
      if (node.AssignsBackEntry) {
        return BinaryBack(node, left, right, EntryIn(*node.A, scope, &right), context);
      }
      return BinaryMade(node, left, right, context);
    }
    // The result is a boolean and not the operand that decided, and the right side is evaluated
    // only when the left one is truthy.
    case ExprOp::And: {
      if (!Values::Truthy(Evaluate(*node.A, scope, context))) return Value::Boolean(false);
      return Value::Boolean(Values::Truthy(Evaluate(*node.B, scope, context)));
    }
    case ExprOp::Or: {
      if (Values::Truthy(Evaluate(*node.A, scope, context))) return Value::Boolean(true);
      return Value::Boolean(Values::Truthy(Evaluate(*node.B, scope, context)));
    }
    case ExprOp::Coalesce: {
      Value left;
      const ExprOp left_op = node.A->Op;
      // Only a variable or a member on the left may fail quietly, and only with a Name or Null
      // error. An undefined $x with the fallback 1 leaves left null and gives 1. For any other
      // left side each error goes on, so a mistake inside a call is not covered up by the
      // fallback.
      if (left_op == ExprOp::Variable || left_op == ExprOp::Member) {
        try {
          left = Evaluate(*node.A, scope, context);
        } catch (const WendrilException& error) {
          if (error.Type() != u"Name" && error.Type() != u"Null") throw;
        }
      } else {
        left = Evaluate(*node.A, scope, context);
      }
      if (!left.IsNull()) return left;
      return Evaluate(*node.B, scope, context);
    }
    case ExprOp::Dotted: {
      if (node.MoneyLiteral && CanBeLiteral(node.Keys[0], &scope, context.From)) {
        // With more than two keys, the third is the text of a problem with the literal. It is
        // raised only here, once the first word has turned out to be free to be a literal at all.
        if (node.Keys.size() > 2) throw Fail(node, context, node.Keys[2], u"Syntax");
        return node.Constant;
      }
      if (Value literal; CompoundLiteral(node, scope, context, literal)) return literal;
      // A word joined by - + or / that no pattern reads is what it says.
      if (node.Binary != BinOp::Unknown && node.Text != u".") {
        const Value left = Evaluate(*node.A, scope, context);
        const Value right = Evaluate(*node.B, scope, context);
        return Binary(node.Binary, left, right, node, context);
      }
      throw Fail(node, context, DottedNumberMessage(node.Source), u"Syntax");
    }
    // There is one more item than there are links. For 1 < 2 < 3 the 2 is evaluated once and kept
    // as previous for the second link. The first link that fails ends the chain, so in 5 < 2 < f()
    // the call is not made.
    case ExprOp::Chain: {
      Value previous = Evaluate(*node.Items[0], scope, context);
      for (size_t i = 0; i < node.Links.size(); ++i) {
        Value next = Evaluate(*node.Items[i + 1], scope, context);
        Value result = Binary(node.Links[i], previous, next, node, context);
        if (!Values::Truthy(result)) return Value::Boolean(false);
        previous = std::move(next);
      }
      return Value::Boolean(true);
    }
    case ExprOp::Conditional:
      return Values::Truthy(Evaluate(*node.A, scope, context)) ? Evaluate(*node.B, scope, context)
                                                               : Evaluate(*node.C, scope, context);
    case ExprOp::Catch:
      return EvaluateCatch(node, scope, context);
    case ExprOp::Lambda:
      return EvaluateLambda(node, scope, context);
    case ExprOp::Range:
      return EvaluateRange(node, scope, context);
    case ExprOp::Match:
      return EvaluateMatch(node, scope, context);
    case ExprOp::Throw:
      return EvaluateThrow(node, scope, context);
    case ExprOp::Assign:
      return EvaluateAssign(node, scope, context);
    case ExprOp::Template: {
      // Inclusive asks for the value of the template's part instead of text. AssignsBack marks a
      // template that goes on from its first part's own value. All others are built as fresh text.
      if (node.Inclusive) return EvaluateTemplateValue(node, scope, context);
      if (node.AssignsBack) return TemplateBackValue(node, scope, context);
      std::u16string out;
      AppendTemplate(node, scope, context, out);
      return Value::Text(out);
    }
    case ExprOp::TypedLiteral: {
      std::u16string text;
      AppendTemplate(*node.A, scope, context, text);
      Value value;
      std::u16string problem;
      // The parts are filled in first and the finished text is read as one literal. A failed read
      // explains itself in problem, which becomes the message of an error placed at this node.
      if (!Lowering::ReadTypedLiteral(node.Node->As<Syntax::LiteralNode>()->Kind, text, value,
                                      problem)) {
        throw Fail(node, context, std::move(problem), u"Syntax");
      }
      return value;
    }
    case ExprOp::TryEach:
      return EvaluateTryEach(node, scope, context);
    case ExprOp::ComponentBlock:
      return ReturnedBlock::Of(node).Make(scope, *context.From);
    case ExprOp::Invalid:
      throw Fail(node, context, node.Text, u"Syntax");
  }
  // Each case above returns or throws, so this null is left for an operation that has no case.
  return Value();
}

// Turns an error into an error completion once it has a place. One that is still without a place,
// because the context has no module, is thrown instead, so that the code around can locate it.
Completion Interpreter::ErrorLeft(WendrilException& error, const ExprPlan& node,
                                  const EvalContext& context) {
  NodeLeft(error, node, context);
  if (!error.HasLocation()) throw error;
  return RunState::Raise(error);
}

std::u16string Interpreter::NullFieldMessage(const ExprPlan& node) {
  // For .name read on a null $user the message ends with the corrected form, $user?.name, built
  // from the source of the target. Without a source the short message is used.
  std::u16string_view source = node.A->Source;
  if (!source.empty()) {
    return u"Can't read ." + node.Text + u" of null in '" + std::u16string(source) +
           u"'. Use ?. if it may be missing: " + std::u16string(source) + u"?." + node.Text;
  }
  return u"Can't read ." + node.Text + u" of null.";
}

Value Interpreter::EvaluateVariable(const ExprPlan& node, Scope& scope,
                                    const EvalContext& context) {
  // Reached when the scope holds no such name. The factory of a package variable is called for
  // each read that gets here, as nothing on this path stores the value it makes.
  if (context.From) {
    if (const VariableDefinition* variable = context.From->FindVariable(node.Text)) {
      return variable->Factory(*this, *context.From);
    }
  }
  std::u16string message = u"$" + node.Text + u" is not defined.";
  std::vector<std::u16string> visible = scope.VisibleNames();
  // Package variables declared only where named are still worth suggesting.
  if (context.From) {
    // Done only for the message, so a linear search for repeated names is acceptable. It keeps a
    // package variable that is also in scope from being listed twice.
    for (const WendrilPackage* package : context.From->Packages) {
      for (const VariableDefinition& variable : package->Variables()) {
        if (std::find(visible.begin(), visible.end(), variable.Name) == visible.end()) {
          visible.push_back(variable.Name);
        }
      }
    }
  }
  // If no visible name is close enough to suggest, the message shows how to declare the variable.
  if (auto close = Syntax::Spelling::Closest(node.Text, visible)) {
    message += u" Did you mean $" + *close + u"?";
  } else {
    message += u" Declare it with <let name=\"" + node.Text + u"\" value=\"...\" />.";
  }
  throw Fail(node, context, std::move(message), u"Name");
}

// Evaluates a row of operators that leans to the left, such as a + b + c, around one running value
// that the spine holds, and moves that value out at the end.
Value Interpreter::SpineValue(const ExprPlan& node, Scope& scope, const EvalContext& context) {
  SpineSum spine(*this, context);
  SpineSide(node, scope, context, spine);
  return std::move(spine.Made());
}

void Interpreter::SpineSide(const ExprPlan& sum, Scope& scope, const EvalContext& context,
                            SpineSum& spine) {
  // For (a + b) + c the call goes down to a + b first, where a starts the running value; b is
  // taken there and c after the return, so the parts run from left to right. Only the inner sums
  // count a step here, the outermost one having been counted by whoever evaluates it.
  const ExprPlan& left = *sum.A;
  if (left.Op == ExprOp::Binary) {
    // The sum below takes its step and locates its errors as Evaluate would.
    Step();
    try {
      SpineSide(left, scope, context, spine);
    } catch (WendrilException& error) {
      NodeLeft(error, left, context);
      throw;
    } catch (...) {
      Relocate(left, context);
    }
  } else {
    spine.Start(Evaluate(left, scope, context), BackCellOf(left, scope));
  }
  Value piece = Evaluate(*sum.B, scope, context);
  // True means the spine has taken the piece in. Otherwise the operator is applied here and its
  // result written back through the reference to the running value, so that the next piece goes on
  // from it.
  if (spine.Take(sum, piece)) return;
  Value& value = spine.Made();
  Value result;
  if (value.IsNumber() && piece.IsNumber() &&
      PlainNumbers::Binary(sum.Binary, value.AsNumber(), piece.AsNumber(), result)) {
    value = result;
    return;
  }
  value = Binary(sum.Binary, value, piece, sum, context);
}

Value Interpreter::TemplateBackValue(const ExprPlan& node, Scope& scope,
                                     const EvalContext& context) {
  // The first part is kept as a value and only the rest is built as text. For a template of $s
  // followed by 'ab', first is the value of $s and out is 'ab'. The cell of the first part is
  // looked up after the other parts have run, since they can change the scope.
  const Value first = Evaluate(*node.Items[0], scope, context);
  std::u16string out;
  AppendTemplate(node, scope, context, out, 1);
  return TemplateBack(first, out, BackCellOf(*node.Items[0], scope));
}

// Adds to out and does not clear it, so callers can build on text they already have. When a part
// throws, what was added before it stays in out. from skips leading parts that the caller has
// dealt with.
void Interpreter::AppendTemplate(const ExprPlan& node, Scope& scope, const EvalContext& context,
                                 std::u16string& out, std::size_t from) {
  // The parts are read once: nothing a part runs changes the plan.
  const auto end = node.Items.end();
  for (auto at = node.Items.begin() + static_cast<std::ptrdiff_t>(from); at != end; ++at) {
    const ExprPlan* part = *at;
    // Literal text is copied straight from the plan and, unlike the other parts, takes no step.
    if (part->Op == ExprOp::Constant && part->Constant.IsText()) {
      out += part->Constant.TextView();
      continue;
    }
    Values::AppendStr(Evaluate(*part, scope, context), out);
  }
}

Value Interpreter::EvaluateTemplateValue(const ExprPlan& node, Scope& scope,
                                         const EvalContext& context) {
  // Gives the first part that is not literal text, without turning it into text. A template that
  // holds only $n, with $n at 5, gives the number 5 here, where AppendTemplate would write '5'.
  // Without such a part the result is empty text.
  for (const ExprPlan* part : node.Items) {
    if (part->Op == ExprOp::Constant && part->Constant.IsText()) continue;
    return Evaluate(*part, scope, context);
  }
  return Value::Text(u"");
}

Value Interpreter::EvaluateUnary(const ExprPlan& node, Scope& scope, const EvalContext& context) {
  return Unary(node, Evaluate(*node.A, scope, context));
}

Value Interpreter::Unary(const ExprPlan& node, const Value& operand_in) {
  const Value& operand = Values::Unwrap(operand_in);
  if (node.Op == ExprOp::Not) return Value::Boolean(!Values::Truthy(operand));
  if (node.Op == ExprOp::Negate) {
    if (operand.IsNumber()) return Value::Number(-operand.AsNumber());
    // Native types are asked before the conversion to a number, so that a value with its own
    // negation keeps its type. Plain numbers were answered above and do not pay for the question.
    if (auto* negate = NativeHooks::Get().TryNegate) {
      Value negated;
      if (negate(operand, negated)) return negated;
    }
    // Worked out as 0 minus the operand by whole-number arithmetic, because going through ToNumber
    // would make a double of it and could lose digits.
    if (operand.IsBigInt()) {
      return WholeNumbers::Apply(ArithOp::Subtract, Value::Number(0), operand, u"'-'");
    }
    return Value::Number(-Values::ToNumber(operand, u"'-'" + Where(node)));
  }
  return Value::Number(Values::ToNumber(operand, u"'+'" + Where(node)));
}

Value Interpreter::EvaluateRange(const ExprPlan& node, Scope& scope, const EvalContext& context) {
  Value start = Evaluate(*node.A, scope, context);
  Value end = Evaluate(*node.B, scope, context);
  // A missing step is passed on as a null pointer and lets RangeNumbers choose the direction. A
  // step that is written but evaluates to null is still passed as a value, so it is not taken for
  // a missing one.
  Value step = node.C ? Evaluate(*node.C, scope, context) : Value();
  return LoopRange(start, end, node.C ? &step : nullptr, node.Inclusive, node, context);
}

Value Interpreter::LoopRange(const Value& start, const Value& end, const Value* step,
                             bool inclusive, const ExprPlan& node, const EvalContext& context) {
  // Native types are asked only when one of the ends is no number. If they decline, the
  // conversions below take over, each naming the part of the range it reads in its message.
  if (!start.IsNumber() || !end.IsNumber()) {
    // Dates stepped by durations and other ranges native types make.
    if (auto* range = NativeHooks::Get().TryRange) {
      Value made;
      try {
        if (range(start, end, step, inclusive, made)) return made;
      } catch (WendrilException& error) {
        if (context.From) Located(error, *context.From, node.Offset);
        throw;
      }
    }
  }
  const double from = Values::ToNumber(start, u"The start of a range");
  const double to = Values::ToNumber(end, u"The end of a range");
  double by = 0;
  if (step) by = Values::ToNumber(*step, u"The step of a range");
  const NumberRange::Walk walk =
      RangeNumbers(from, to, step ? &by : nullptr, inclusive, node, context);
  // The narrowing to 32 bits cannot overflow: RangeNumbers refuses any count above 2147483647 and
  // raises a negative one to 0.
  return Value::Object(
      NumberRange::Make(walk.Start, walk.Step, static_cast<std::int32_t>(walk.Count)));
}

NumberRange::Walk Interpreter::RangeNumbers(double from, double to, const double* step,
                                            bool inclusive, const ExprPlan& node,
                                            const EvalContext& context) {
  // Without a step the ends choose the direction: 1 to 5 goes by 1, 5 to 1 by -1, and equal ends
  // by 1. A given step is used with the sign it has.
  const double by = step ? *step : from <= to ? 1 : -1;
  if (by == 0) throw Fail(node, context, u"A range can't have a step of 0.", u"Argument");
  const double count = NumberRange::CountOf(from, to, by, inclusive);
  // A range that feeds a loop may be longer than one used elsewhere. Both limits are written as a
  // negated <= so that a count that is not a number is refused too; a plain > would let it through
  // to the conversion below.
  if (node.LoopSource) {
    if (!(count <= 2147483647)) {
      throw Fail(node, context, u"The range is too large (more than 2147483647 numbers).",
                 u"Limit");
    }
  } else if (!(count <= 10000000)) {
    throw Fail(node, context, u"The range is too large (more than 10 million numbers).", u"Limit");
  }
  // A range of fewer than no numbers has none.
  return {from, by, count > 0 ? static_cast<std::int64_t>(count) : 0};
}

Value Interpreter::EvaluateCast(const ExprPlan& node, Scope& scope, const EvalContext& context) {
  Value value = Evaluate(*node.A, scope, context);
  return ConvertTo(value, node.Text, u"The value", scope, context.From);
}

// Only script errors are caught. A host failure that Relocate has turned into one while the
// guarded node ran can be handled here as well, while the control signals go past.
Value Interpreter::EvaluateCatch(const ExprPlan& node, Scope& scope, const EvalContext& context) {
  try {
    return Evaluate(*node.A, scope, context);
  } catch (const WendrilException& error) {
    // The first key is the type the catch asks for. An error of another type is rethrown as it
    // came, before any scope is made for the fallback.
    if (!node.Keys.empty()) {
      if (!ErrorTypes::Matches(error, node.Keys.front())) throw;
    }
    // The error is declared in a scope of its own, so its name is seen by the fallback and hides
    // nothing once the expression is done.
    ScopeRef inner = Scope::Child(&scope);
    inner->Declare(node.Name, error.ToValue());
    Value fallback;
    {
      // A bare throw in the fallback rethrows this error.
      const ErrorTypes::Handled handling = ErrorTypes::Handle(error);
      fallback = Evaluate(*node.B, *inner, context);
    }
    // A fallback of null would hide the failure: the error goes on.
    if (Values::Unwrap(fallback).IsNull()) throw;
    return fallback;
  }
}

Value Interpreter::EvaluateThrow(const ExprPlan& node, Scope& scope, const EvalContext& context) {
  // Each form ends in a throw, so no value is returned; the return type is there to fit the
  // dispatch. With B the thrown thing is itself a value, and otherwise an error is made from an
  // optional message and an optional type.
  if (node.B) {
    WendrilException error = Types().Thrown(Evaluate(*node.B, scope, context));
    if (context.From) Located(error, *context.From, node.Offset);
    throw error;
  }
  std::optional<std::u16string> message;
  if (node.A) message = Values::ToStr(Evaluate(*node.A, scope, context));
  std::optional<std::u16string> type;
  if (!node.Text.empty()) type = node.Text;
  WendrilException error = Types().NewError(scope, type, message, Value());
  if (context.From) Located(error, *context.From, node.Offset);
  throw error;
}

Value Interpreter::EvaluateMatch(const ExprPlan& node, Scope& scope, const EvalContext& context) {
  static const NameId kIt = Names::Intern(u"it");
  Value subject = Evaluate(*node.A, scope, context);
  // The subject is evaluated once and shared by all arms as `it`, which patterns, guards and
  // bodies can read. It lives in a scope of its own, so an outer `it` is only hidden meanwhile.
  BriefScope inner(*this, scope);
  inner->Declare(kIt, subject);
  for (const MatchArmPlan& arm : node.Arms) {
    // An arm without patterns fits any subject, though its guard can still refuse it. Arms are
    // tried in order: for 5 against the arms 1, then 5 with a false guard, then one without
    // patterns, the third one's body is the result. When no arm fits, the match gives null.
    bool matched = arm.Patterns.empty();
    for (const ExprPlan* pattern : arm.Patterns) {
      matched = CaseFits(*pattern, *inner, context, subject);
      if (matched) break;
    }
    if (matched && arm.Guard) matched = Values::Truthy(Evaluate(*arm.Guard, *inner, context));
    if (matched) return Evaluate(*arm.Body, *inner, context);
  }
  return Value();
}

Value Interpreter::EvaluateLambda(const ExprPlan& node, Scope& scope, const EvalContext& context) {
  // A dot member is read at once and gives a value, not a function.
  if (node.DotMember) return ResolveDot(node, scope, context);
  // The function made next refers to the scope it was written in, and KeepCaptured is told of that
  // scope beforehand.
  KeepCaptured(scope);
  return Value::Object(MakeRef<UserFunction>(*node.Function, scope, context.From));
}

// Looks for the object that .name is read on in a fixed order: an owner found by DotMembers, then
// the bare name as text, then the innermost loop item, and last a Name error. The expression then
// runs with that object declared as the reserved item, in a child scope so that the declaration
// stays out of the surrounding one.
Value Interpreter::ResolveDot(const ExprPlan& node, Scope& scope, const EvalContext& context) {
  const std::u16string& name = node.Text;
  Value owner;
  if (!DotMembers::Owner(scope, name, owner)) {
    // A bare .name with nothing to read it on is the field name itself.
    if (node.Inclusive) return Value::Text(name);
    if (!DotMembers::InnermostLoopItem(scope, owner)) {
      throw Fail(node, context, DotMembers::NeedsType(name), u"Name");
    }
  }
  static const NameId kItem = Names::Intern(Syntax::ReservedItemName);
  ScopeRef inner = Scope::Child(&scope);
  inner->DeclareFresh(kItem, owner);
  return Evaluate(*node.Function->Expression, *inner, context);
}

// Does for a function value made earlier what ResolveDot does on the spot. The search and the
// expression use the scope the shorthand was written in, not the one it was passed to. A caller
// that has already found the owner hands it in; with null the search is made here.
Value Interpreter::ResolveShorthand(UserFunction& shorthand, const Value* owner_found) {
  const FunctionShape& shape = *shorthand.Shape;
  Scope& written = *shorthand.Defining();
  Value owner;
  if (owner_found) {
    owner = *owner_found;
  } else if (!DotMembers::Owner(written, shape.DotWord, owner)) {
    // A bare .name with nothing to read it on is the field name itself.
    if (shape.BareDot) return Value::Text(shape.DotWord);
    if (!DotMembers::InnermostLoopItem(written, owner)) {
      // There is no node at hand to locate this at, so it leaves without a place and gets one from
      // the evaluation around it.
      throw WendrilException(DotMembers::NeedsType(shape.DotWord), u"Name");
    }
  }
  static const NameId kItem = Names::Intern(Syntax::ReservedItemName);
  ScopeRef inner = Scope::Child(&written);
  inner->DeclareFresh(kItem, owner);
  return Evaluate(*shape.Expression, *inner, EvalContext{shorthand.Where});
}

namespace {

// The shorthand lambda a `.name` argument evaluated to, or null.
UserFunction* ShorthandOf(const Value& value) {
  // The kind is tested before the cast, which would be invalid for any other object. A lambda with
  // an empty DotWord is an ordinary one and is not taken for a shorthand.
  auto* callable = value.IsFunction() ? static_cast<FunctionValue*>(value.Object()) : nullptr;
  UserFunction* shorthand = callable ? callable->AsUser() : nullptr;
  if (!shorthand || !shorthand->IsLambda || shorthand->Shape->DotWord.empty()) return nullptr;
  return shorthand;
}

}  // namespace

Value Interpreter::DotForType(const Value& value, const std::optional<std::u16string>& type,
                              Scope* type_scope, Module* type_module) {
  // Anything that is not a .name shorthand passes through unchanged. For a shorthand the wanted
  // type chooses between three outcomes: the function itself, the field's name as text, or the
  // member read on its owner.
  UserFunction* shorthand = ShorthandOf(value);
  if (!shorthand) return value;
  const FunctionShape& shape = *shorthand->Shape;
  Value owner;
  const bool owned = DotMembers::Owner(*shorthand->Defining(), shape.DotWord, owner);
  std::u16string_view wanted = type ? std::u16string_view(*type) : std::u16string_view();
  // Takes one blank off per round, from the front while there is one and then from the back: ' any
  // ' becomes 'any ' and then 'any'.
  while (!wanted.empty() && (wanted.front() == u' ' || wanted.back() == u' ')) {
    wanted = wanted.front() == u' ' ? wanted.substr(1) : wanted.substr(0, wanted.size() - 1);
  }
  const bool list = wanted.size() >= 2 && wanted.substr(wanted.size() - 2) == u"[]";
  // Untyped or any: the member of its owner when it has one, else a function.
  if (wanted.empty() || (!list && wanted == u"any")) {
    if (!owned) return value;
    return ResolveShorthand(*shorthand, &owner);
  }
  // A type text that begins with fn wants the function as it is. One such as fn[] counts as a list
  // and goes on to be resolved.
  if (!list && wanted.substr(0, 2) == u"fn") return value;
  // A bare .N given where a record type with a field N is wanted names that field.
  if (shape.BareDot && !list && type_scope) {
    // Built-in types, lists and types with options cannot name a record here, so they are ruled
    // out before the more costly resolution by name. A type that resolves to no record, or to one
    // without such a field, falls through to an ordinary read.
    if (TypeRefPtr parsed = TypeRef::Parse(wanted);
        parsed && !parsed->IsBuiltIn() && !parsed->Options && parsed->ListDepth == 0) {
      ScriptTypes& types = Types();
      const Value resolved =
          Shapes::TryResolve(*parsed, types.ScopeFor(*type_scope).get(),
                             type_module ? types.ModuleFor(*type_module) : nullptr);
      if (const RecordType* record = AsRecordType(resolved);
          record && record->Field(shape.DotWord)) {
        return Value::Text(shape.DotWord);
      }
    }
  }
  // The owner found above is passed on so that it is not searched for twice; without one,
  // ResolveShorthand goes on to the bare name, the loop item or the error.
  return ResolveShorthand(*shorthand, owned ? &owner : nullptr);
}

Value Interpreter::DotForParameter(const Value& value, bool takes_function, bool words,
                                   bool anything) {
  // Makes the choice of DotForType from flags instead of a type text, and the order of the tests
  // matters. A parameter that takes a function gets it untouched. One that takes anything gets the
  // member only if an owner has it. Only after that may a bare .name become text.
  UserFunction* shorthand = ShorthandOf(value);
  if (!shorthand || takes_function) return value;
  const FunctionShape& shape = *shorthand->Shape;
  if (anything) {
    Value owner;
    if (!DotMembers::Owner(*shorthand->Defining(), shape.DotWord, owner)) return value;
    return ResolveShorthand(*shorthand, &owner);
  }
  if (words && shape.BareDot) return Value::Text(shape.DotWord);
  return ResolveShorthand(*shorthand, nullptr);
}

[[gnu::always_inline]] inline Value Interpreter::Assigned(const ExprPlan& node, Value value,
                                                          Scope& scope,
                                                          const EvalContext& context) {
  // A plain assignment does not read its target at all, so the target need not hold anything yet
  // for this step. The result is the value given, as it was before AssignValue stored it.
  if (node.PlainAssign) {
    AssignValue(*node.A, value, scope, context, false);
    return value;
  }
  // A compound operator reads the target first.
  Value current;
  const ExprPlan& target = *node.A;
  // The common counter ($n += 1) changes its slot in place.
  if (target.Op == ExprOp::Variable && node.Binary == BinOp::Add && value.IsNumber() &&
      !threaded_.load(std::memory_order_relaxed)) {
    // With $n at 4, += 1 leaves 5 in the slot and returns without a separate store. No slot, a
    // slot that holds no number, or a sum that Arithmetic declines falls through to the paths
    // below, and nothing has been changed by then. While threaded_ is set this way is not taken.
    if (Value* slot = scope.PlainSlotHinted(target.Name, target.SlotHint);
        slot && slot->IsNumber()) {
      if (double sum;
          PlainNumbers::Arithmetic<BinOp::Add>(slot->AsNumber(), value.AsNumber(), sum)) {
        *slot = Value::Number(sum);
        return *slot;
      }
    }
  }
  if (target.Op == ExprOp::Variable || target.Op == ExprOp::Identifier) {
    if (!scope.TryGetHinted(target.Name, target.SlotHint, current)) {
      throw Fail(target, context,
                 u"$" + target.Text + u" is not defined, so '" + node.Text + u"' can't update it.",
                 u"Name");
    }
  } else if (IsDotStore(target)) {
    // .count += 1: read and stored on the loop item or this.
    ScopeRef dot = DotAssignmentScope(target, scope);
    // The same scope serves the read and the store, so both reach the same object. Without a dot
    // scope the surrounding one is used.
    Scope& at = dot ? *dot : scope;
    current = AssignedThrough(target, at, context);
    Value combined = Combine(node, current, value, context);
    AssignValue(target, combined, at, context, false);
    return combined;
  } else if (target.Op == ExprOp::Member || target.Op == ExprOp::Index) {
    // Read as EvaluateCore reads it; a plain map's item is found once, for a store in place.
    Value object = Evaluate(*target.A, scope, context);
    Value* item = nullptr;
    if (target.Op == ExprOp::Index) {
      const Value key = Evaluate(*target.B, scope, context);
      if (key.IsText()) GuardPrivate(object, key.TextView(), false, scope, target, context);
      item = PlainItem(object, key);
      // A list its variable holds takes each item converted to the variable's declared type.
      if (item && object.Kind() == ValueKind::List &&
          (target.A->Op == ExprOp::Identifier ||
           (target.A->Op == ExprOp::Variable &&
            !scope.PlainSlotHinted(target.A->Name, target.A->SlotHint)))) {
        item = nullptr;
      }
      current = item ? *item : GetIndex(object, key, target, context);
    } else if (!object.IsNull()) {
      GuardPrivate(object, target.Text, false, scope, target, context);
      item = PlainItem(object, target.NameText);
      current = item ? *item : GetMember(object, target, context);
    } else if (!target.NullSafe) {
      // With ?. on a null object there is no error: current stays null and the operator goes on
      // from that.
      throw NullFieldError(target, context);
    }
    // True means the entry has been updated as well as combined, so returning here skips
    // AssignValue; storing again would do the work twice.
    if (Value combined; UpdateInPlace(node, item, current, value, object, scope, combined)) {
      return combined;
    }
  } else {
    current = EvaluateCore(target, scope, context);
  }
  // Catches the sums of two numbers that were not finished in place above, member and index
  // targets among them, before the general operator is asked.
  if (double sum; current.IsNumber() && value.IsNumber() && node.Binary == BinOp::Add &&
                  PlainNumbers::Arithmetic<BinOp::Add>(current.AsNumber(), value.AsNumber(), sum)) {
    Value combined = Value::Number(sum);
    // The common counter: store straight into the slot that holds it.
    if (target.Op == ExprOp::Variable && !threaded_.load(std::memory_order_relaxed)) {
      if (Value* slot = scope.PlainSlotHinted(target.Name, target.SlotHint)) {
        *slot = combined;
        return combined;
      }
    }
    AssignValue(target, combined, scope, context, false);
    return combined;
  }
  Value combined = node.AssignsBack
                       ? CombineBack(node, current, value, BackCell(node, scope), context)
                       : Combine(node, current, value, context);
  AssignValue(target, combined, scope, context, false);
  return combined;
}

Value Interpreter::EvaluateAssign(const ExprPlan& node, Scope& scope, const EvalContext& context) {
  // The right side runs before a compound operator reads its target. If $n is 1 and f sets $n to
  // 10 and returns 2, $n += f() gives 12 and not 3.
  return Assigned(node, Evaluate(*node.B, scope, context), scope, context);
}

Completion Interpreter::UpdateFinishing(const ExprPlan& node, Scope& scope,
                                        const EvalContext& context) {
  // As Evaluate runs the assignment: its step, then its value's, what leaves it placed at it.
  Step();
  try {
    Value value;
    // When the value ends in an error completion the target has not been touched, since Assigned
    // runs only after this. The assignment's own result is dropped; a caller that needs it has to
    // use Evaluate.
    if (CallDirect(*node.B, scope, context, value) == Completion::Error) return Completion::Error;
    Assigned(node, std::move(value), scope, context);
    return Completion::Normal;
  } catch (WendrilException& error) {
    NodeLeft(error, node, context);
    throw;
  } catch (...) {
    Relocate(node, context);
  }
}

Completion Interpreter::OperatorFinishing(const ExprPlan& node, Scope& scope,
                                          const EvalContext& context, Value& out) {
  // Evaluate's step; the number tree FinishDirect tried is not tried again.
  Step();
  std::optional<WendrilException> failed;
  // An operator that fails leaves its error in failed, and out then holds nothing to use. The
  // operands' errors do not come this way: they are thrown out of the call, already placed at the
  // node.
  out = BinaryOperandsIn(node, scope, context, &failed);
  if (!failed) [[likely]]
    return Completion::Normal;
  return ErrorLeft(*failed, node, context);
}

Completion Interpreter::MemberFinishing(const ExprPlan& node, Scope& scope,
                                        const EvalContext& context, Value& out) {
  // As Evaluate's member read, after its step: what the target's read leaves unplaced is
  // placed at this node, as Evaluate places it.
  Step();
  Value target;
  try {
    if (const Value* item = MemberInPlace(node, scope, context)) {
      out = *item;
      return Completion::Normal;
    }
    target = Evaluate(*node.A, scope, context);
  } catch (WendrilException& error) {
    NodeLeft(error, node, context);
    throw;
  } catch (...) {
    Relocate(node, context);
  }
  // Checked between the two try blocks because ?. on null is an ordinary result and must not
  // become an error.
  if (target.IsNull() && node.NullSafe) {
    out = Value();
    return Completion::Normal;
  }
  // From here on a script error belongs to this read itself and comes back as an error completion.
  // Errors from evaluating the target were thrown on above instead. Collecting the error first and
  // calling ErrorLeft after the handlers keeps that function's own throw from being caught here
  // again.
  std::optional<WendrilException> failed;
  try {
    if (target.IsNull()) {
      failed.emplace(NullFieldError(node, context));
    } else {
      GuardPrivate(target, node.Text, false, scope, node, context);
      out = GetMember(target, node, context);
      return Completion::Normal;
    }
  } catch (WendrilException& error) {
    failed.emplace(std::move(error));
  } catch (...) {
    Relocate(node, context);
  }
  return ErrorLeft(*failed, node, context);
}

Completion Interpreter::MethodFinishing(const ExprPlan& node, Scope& scope,
                                        const EvalContext& context, Value& out) {
  Step();
  try {
    // A script error from the call is turned into a completion whether it came from the target, an
    // argument or the method's body, provided it has a place.
    out = EvaluateMethodCall(node, scope, context);
    return Completion::Normal;
  } catch (WendrilException& error) {
    NodeLeft(error, node, context);
    // Placed by the statement around it when the evaluation has no module.
    if (!error.HasLocation()) throw;
    return RunState::Raise(error);
  } catch (...) {
    Relocate(node, context);
  }
}

Value Interpreter::Combine(const ExprPlan& node, const Value& current, const Value& value,
                           const EvalContext& context) {
  if (node.Text == u"?\?=") return current.IsNull() ? value : current;
  // Builds a new list, so others that hold the old one do not see the item: [1, 2] += 3 makes a
  // separate [1, 2, 3]. When the value is itself a list this is skipped and the operator decides.
  if (node.Binary == BinOp::Add && current.IsList() && !value.IsList()) {
    auto list = ListObject::Make();
    const std::size_t count = Values::ListCount(current);
    list->Reserve(count + 1);
    for (std::size_t i = 0; i < count; ++i) list->Append(Values::ListAt(current, i));
    list->Append(value);
    return Value::Object(list);
  }
  // A set takes one item in or out: $tags += 'new', $tags -= 'old'.
  if (const Value& set = Values::Unwrap(current);
      set.IsSet() && (node.Binary == BinOp::Add || node.Binary == BinOp::Subtract) &&
      SetValue::ItemsOf(value).IsNull()) {
    // Only a value for which ItemsOf gives null counts as a single item here; anything that has
    // items of its own goes on to the general operator.
    const SetValue& items = *set.As<SetValue>();
    return Value::Object(node.Binary == BinOp::Add ? items.Add(value) : items.Remove(value));
  }
  if (double r; current.IsNumber() && value.IsNumber() &&
                PlainNumbers::Arithmetic(node.Binary, current.AsNumber(), value.AsNumber(), r)) {
    return Value::Number(r);
  }
  // The last resort, reached by every pairing not settled above; it gets the node so that its
  // errors can name and locate the operator.
  return Binary(node.Binary, current, value, node, context);
}

}  // namespace Wendril::Core
