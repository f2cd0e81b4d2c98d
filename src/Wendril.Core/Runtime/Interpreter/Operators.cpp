// The one Binary of every operator on every kind of value: the table of
// special cases, then exact whole-number arithmetic for the rest.
#include <typeinfo>

#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Values/DateTicks.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/NativeHooks.h"
#include "Wendril.Core/Runtime/Values/SetValue.h"
#include "Wendril.Core/Runtime/Values/TextBuilder.h"
#include "Wendril.Core/Runtime/Values/TextObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WholeNumbers.h"

namespace Wendril::Core {
namespace {

// The text goes into error messages and into the comparison calls, which take the operator as
// text.
std::u16string_view OperatorText(BinOp op) {
  switch (op) {
    case BinOp::Add:
      return u"+";
    case BinOp::Subtract:
      return u"-";
    case BinOp::Multiply:
      return u"*";
    case BinOp::Divide:
      return u"/";
    case BinOp::Modulo:
      return u"%";
    case BinOp::FloorModulo:
      return u"%%";
    case BinOp::FloorDivide:
      return u"~/";
    case BinOp::Power:
      return u"**";
    case BinOp::Less:
      return u"<";
    case BinOp::Greater:
      return u">";
    case BinOp::LessEqual:
      return u"<=";
    case BinOp::GreaterEqual:
      return u">=";
    case BinOp::Equal:
      return u"==";
    case BinOp::NotEqual:
      return u"!=";
    case BinOp::Same:
      return u"===";
    case BinOp::NotSame:
      return u"!==";
    case BinOp::In:
      return u"in";
    case BinOp::Unknown:
      return u"?";
  }
  return u"?";
}

// The names cross over here: % is BinOp::Modulo but ArithOp::Remainder, and %% is
// BinOp::FloorModulo but ArithOp::Modulo. The default also takes in operators that are no
// arithmetic at all, so callers must pass only arithmetic ones.
ArithOp ArithOf(BinOp op) {
  switch (op) {
    case BinOp::Add:
      return ArithOp::Add;
    case BinOp::Subtract:
      return ArithOp::Subtract;
    case BinOp::Multiply:
      return ArithOp::Multiply;
    case BinOp::Divide:
      return ArithOp::Divide;
    case BinOp::Modulo:
      return ArithOp::Remainder;
    case BinOp::FloorModulo:
      return ArithOp::Modulo;
    case BinOp::FloorDivide:
      return ArithOp::FloorDivide;
    default:
      return ArithOp::Power;
  }
}

// Reads through ListCount and ListAt, so a range works as well as a stored list.
std::vector<Value> ItemsOfList(const Value& list) {
  std::vector<Value> items;
  const std::size_t count = Values::ListCount(list);
  items.reserve(count);
  for (std::size_t i = 0; i < count; ++i) items.push_back(Values::ListAt(list, i));
  return items;
}

// The items of a list, or the numbers of a range, appended to `list`.
void AppendItems(ListObject& list, const Value& items) {
  // A range is not read as a ListObject, so its numbers are fetched one by one below.
  if (!items.IsRange()) return list.AppendItemsOf(*items.As<ListObject>());
  const std::size_t count = Values::ListCount(items);
  list.Reserve(list.Count() + count);
  for (std::size_t i = 0; i < count; ++i) list.Append(Values::ListAt(items, i));
}

// Anything that is not a set must be a list or a range by now; Binary passes only what
// SetValue::ItemsOf returned, after testing it for null.
std::vector<Value> ItemsOfAny(const Value& value) {
  if (value.IsSet()) return value.As<SetValue>()->Items();
  return ItemsOfList(value);
}

// The most items `+` joins into one list: far past any real list, well under what a machine
// holds.
constexpr std::size_t kMaxJoinedItems = 50'000'000;

}  // namespace

// The host of the interpreter whose native operator is running, put in place by NativeBinary and
// NativeOperated just for the length of the hook calls.
WendrilHost* Interpreter::OperatorHost() noexcept { return operator_host_; }

// Tries the exact native operation first, then the general hook, and returns true once one has
// filled the result. If both decline, BinaryProblem may turn the case into a Type error; otherwise
// false lets Binary go on with its general rules.
bool Interpreter::NativeBinary(BinOp op, const Value& left, const Value& right,
                               const ExprPlan& node, const EvalContext& context, Value& result) {
  const NativeHooks& hooks = NativeHooks::Get();
  const int index = NativeIndex(op);
  if (!hooks.TryBinary || index < 0) return false;
  // Restores the previous host on every way out, exceptions included, so an operator run inside
  // another one's hook leaves the outer host in place.
  struct HostScope {
    WendrilHost* saved;
    ~HostScope() { operator_host_ = saved; }
  } scope{operator_host_};
  operator_host_ = host_.get();
  try {
    if (NativeExact(index, left, right, result)) return true;
    if (hooks.TryBinary(index, left, right, result)) return true;
  } catch (WendrilException& error) {
    // The hooks know nothing of the script, so the error is given the node's place here before it
    // travels on. Without a module in the context it passes unchanged.
    if (context.From) Located(error, *context.From, node.Offset);
    throw;
  }
  if (hooks.BinaryProblem) {
    if (auto problem = hooks.BinaryProblem(kNativeOperators[index], left, right)) {
      throw Fail(node, context, std::move(*problem), u"Type");
    }
  }
  return false;
}

// The native path for callers that have no node at hand. Unlike NativeBinary it neither places
// errors nor asks BinaryProblem, so false means only that the operands need the general rules,
// which may still refuse them.
bool Interpreter::NativeOperated(BinOp op, const Value& left, const Value& right, Value& result) {
  // Refined values and the operands of no native type take the general rules.
  if (!(IsNativeKind(left.Kind()) || IsNativeKind(right.Kind())) || left.IsRefined() ||
      right.IsRefined()) {
    return false;
  }
  const int index = NativeIndex(op);
  // Tried before the hooks are looked at, so exact operations work even when no TryBinary is
  // installed.
  if (index >= 0 && NativeExact(index, left, right, result)) return true;
  const NativeHooks& hooks = NativeHooks::Get();
  if (index >= 0) {
    if (!hooks.TryBinary) return false;
    struct HostScope {
      WendrilHost* saved;
      ~HostScope() { operator_host_ = saved; }
    } scope{operator_host_};
    operator_host_ = host_.get();
    return hooks.TryBinary(index, left, right, result);
  }
  // Of the operators without a native index, only the four orderings go on; equality and the rest
  // are left to the general rules.
  if (op != BinOp::Less && op != BinOp::Greater && op != BinOp::LessEqual &&
      op != BinOp::GreaterEqual) {
    return false;
  }
  // Two values of one type that orders its own (never a password's) compare at once.
  if (NativeOrdered(op, left, right, result)) return true;
  // As the comparison of values orders them: a password refuses, the type's order decides.
  if (!hooks.TryCompare || hooks.EitherPassword(left, right)) return false;
  int order = 0;
  if (!hooks.TryCompare(left, right, OperatorText(op), order)) return false;
  // The order's sign decides: for order 0, <= and >= are true while < and > are false.
  result = Value::Boolean(op == BinOp::Less        ? order < 0
                          : op == BinOp::Greater   ? order > 0
                          : op == BinOp::LessEqual ? order <= 0
                                                   : order >= 0);
  return true;
}

// Returns the error instead of throwing it, so that Binary can either throw it or store it in
// `failed`.
WendrilException Interpreter::DivisionByZero(const ExprPlan& node, const EvalContext& context) {
  // Placed at the divisor.
  const ExprPlan* blame = node.B ? node.B : &node;
  return Fail(*blame, context, u"Division by zero" + Where(node) + u".", u"Math");
}

namespace {

// For Binary's `failed`: the Type error of the operand the arithmetic would refuse first, as it
// converts them in order, made without the throw; false when both convert. Out of line, so that
// the operator's own path keeps its size.
// A null `left` is no operand: a divisor is converted before the dividend.
template <typename Label>
[[gnu::cold, gnu::noinline]] bool Refused(const Value* left, const Value& right, const Label& label,
                                          std::optional<WendrilException>& failed) {
  double unused;
  const bool left_converts = !left || Values::TryNumber(*left, unused);
  if (left_converts && Values::TryNumber(right, unused)) return false;
  // The right operand is named only when the left one converts, or when there is no left to check.
  // With two bad operands of a subtraction the message is about the left one.
  failed.emplace(Values::NumberNeeded(label(), left_converts ? right : *left));
  return true;
}

}  // namespace

// Computes one operator for unwrapped operands: native types first, then the special cases of each
// operator, then number arithmetic. When `failed` is given, an operand that is no number, or a
// zero divisor caught early, is stored there and an unset value returned, which spares the cost of
// a throw. Other errors are thrown either way, so a caller that passes `failed` must check it and
// still expect exceptions.
Value Interpreter::Binary(BinOp op, const Value& left_in, const Value& right_in,
                          const ExprPlan& node, const EvalContext& context,
                          std::optional<WendrilException>* failed) {
  const Value& left = Values::Unwrap(left_in);
  const Value& right = Values::Unwrap(right_in);
  const std::u16string_view text = OperatorText(op);
  auto label = [&] { return u"'" + std::u16string(text) + u"'" + Where(node); };
  // The label names the operator and the expression in a conversion's error, which two numbers
  // never raise: it is built only for operands of other kinds.
  auto arithmetic = [&](ArithOp arith) {
    if (left.IsNumeric() && right.IsNumeric()) return WholeNumbers::Apply(arith, left, right, {});
    // Refused only tests the conversions; when both succeed, the arithmetic below converts the
    // operands again and computes.
    if (failed && Refused(&left, right, label, *failed)) return Value::Unset();
    return WholeNumbers::Apply(arith, left, right, label());
  };
  // Native types declare arithmetic and membership (an ip in a cidr); their
  // equality and order go through the comparisons of values.
  if (NativeIndex(op) >= 0 && (IsNativeKind(left.Kind()) || IsNativeKind(right.Kind()))) {
    Value result;
    if (NativeBinary(op, left, right, node, context, result)) return result;
  }
  switch (op) {
    // The order of these cases is part of the language: lists, sets and maps are tried before
    // text, and text before dates. So a text plus a date joins as text, while a date plus a number
    // is refused.
    case BinOp::Add: {
      Value exact;
      if (WholeNumbers::TryExact(ArithOp::Add, left, right, exact)) return exact;
      // Two plain numbers that TryExact declined are added as doubles.
      if (left.IsNumber() && right.IsNumber()) {
        return Value::Number(left.AsNumber() + right.AsNumber());
      }
      if (left.IsList() && right.IsList()) {
        // Counted before anything is allocated: 30,000,000 and 25,000,000 items make 55,000,000,
        // which is over the limit and fails at once.
        const std::size_t total = Values::ListCount(left) + Values::ListCount(right);
        if (total > kMaxJoinedItems) {
          throw Fail(node, context,
                     u"Joining these lists would make one of more than 50000000 items" +
                         Where(node) + u".",
                     u"Limit");
        }
        // The result is a new list, so neither operand changes; AddInPlace is the path that grows
        // the left one.
        auto joined = MakeRef<ListObject>();
        joined->Reserve(total);
        AppendItems(*joined, left);
        AppendItems(*joined, right);
        return Value::Object(std::move(joined));
      }
      if (left.IsSet()) {
        Value items = SetValue::ItemsOf(right);
        // Null means that the right side can't be read as a collection of items.
        if (items.IsNull()) {
          throw Fail(node, context,
                     SetValue::OperatorNeedsItems(u"+") + u" Got " + Values::Describe(right) +
                         Where(node) + u".",
                     u"Type");
        }
        return Value::Object(left.As<SetValue>()->AddAll(ItemsOfAny(items)));
      }
      if (left.IsList() && right.IsSet()) {
        throw Fail(node, context,
                   u"A list can't add a set with '+'. Make the left side a set first: ($list as "
                   u"set) + $set" +
                       Where(node) + u".",
                   u"Type");
      }
      if (left.IsMap() && right.IsMap()) {
        auto map = MapObject::Make();
        // The left map goes in first and the right one second, so for a key in both the right
        // side's entry is set last.
        map->SetAll(*left.As<MapObject>());
        map->SetAll(*right.As<MapObject>());
        return Value::Object(map);
      }
      if (left.IsText() || right.IsText()) {
        // Two texts are measured before anything is built.
        const bool over = left.IsText() && right.IsText() &&
                          left.TextView().size() + right.TextView().size() > TextObject::kMaxLength;
        std::u16string joined;
        if (!over) {
          // Only one side needs to be text: the other is written as text, so 1 + "a" gives "1a".
          joined = Values::ToStr(left);
          Values::AppendStr(right, joined);
        }
        // When one side is not text its length is unknown until it has been written, so the result
        // is measured again here.
        if (over || joined.size() > TextObject::kMaxLength) {
          throw Fail(node, context,
                     u"Joining this text would make it longer than 100000000 characters" +
                         Where(node) + u".",
                     u"Limit");
        }
        return Value::Text(joined);
      }
      if (left.IsDate()) {
        throw Fail(node, context,
                   right.IsNumber()
                       ? u"A date moves by a duration ($date + 1d, $date - 2h) or by calendar "
                         u"units ($date->add(days: 1)), not by a plain number."
                       : Values::DateMovesOnlyByDuration(Values::Describe(right)),
                   u"Type");
      }
      return arithmetic(ArithOp::Add);
    }
    case BinOp::Subtract:
      // Needs the DurationOf hook, as the result is a native duration.
      if (left.IsDate() && right.IsDate() && NativeHooks::Get().DurationOf) {
        // The time between two instants: both dates in universal time.
        auto universal = [](const Value& date) {
          const std::int64_t ticks = date.Ticks();
          // A date not marked as universal is read as local time and loses its offset: 14:00 at
          // two hours ahead becomes 12:00. Without this, a universal and a local date would differ
          // by the offset as well.
          return date.GetDateKind() == DateKind::Utc ? ticks
                                                     : ticks - DateTicks::LocalOffsetAtLocal(ticks);
        };
        const std::int64_t between = universal(left) - universal(right);
        // Whole seconds apart from the fraction, so long spans keep their last tick.
        const double seconds =
            static_cast<double>(between / DateTicks::kPerSecond) +
            static_cast<double>(between % DateTicks::kPerSecond) / DateTicks::kPerSecond;
        return NativeHooks::Get().DurationOf(0, seconds);
      }
      // A native duration on the right was already offered to NativeBinary above, so what gets
      // this far is refused with a hint at what does move a date.
      if (left.IsDate() && !right.IsDate()) {
        throw Fail(node, context,
                   right.IsNumber()
                       ? u"A date moves by a duration ($date + 1d, $date - 2h) or by calendar "
                         u"units ($date->add(days: 1)), not by a plain number."
                       : Values::DateMovesOnlyByDuration(Values::Describe(right)),
                   u"Type");
      }
      if (left.IsSet()) {
        Value items = SetValue::ItemsOf(right);
        if (items.IsNull()) {
          throw Fail(node, context,
                     SetValue::OperatorNeedsItems(u"-") + u" Got " + Values::Describe(right) +
                         Where(node) + u".",
                     u"Type");
        }
        return Value::Object(left.As<SetValue>()->RemoveAll(ItemsOfAny(items)));
      }
      return arithmetic(ArithOp::Subtract);
    case BinOp::Multiply:
      if (left.IsText() && right.IsNumber()) {
        const double count = right.AsNumber();
        const std::u16string_view piece = left.TextView();
        // The product is taken in doubles, so a large count can't wrap round as an integer product
        // could.
        if (static_cast<double>(piece.size()) * count >
            static_cast<double>(TextObject::kMaxLength)) {
          throw Fail(node, context,
                     u"Repeating the text " + Values::FormatNumber(count) +
                         u" times would make it too long.",
                     u"Limit");
        }
        // Written as a negation so that NaN lands here too, along with 0, 0.5 and negative counts.
        // From 1 up the fraction is dropped: "ab" * 2.9 repeats twice and gives "abab".
        if (!(count >= 1)) return Value::Text(u"");
        std::u16string out;
        const auto times = static_cast<std::size_t>(count);
        out.reserve(piece.size() * times);
        for (std::size_t i = 0; i < times; ++i) out += piece;
        return Value::Text(out);
      }
      return arithmetic(ArithOp::Multiply);
    case BinOp::Divide:
    case BinOp::Modulo:
    case BinOp::FloorModulo:
    case BinOp::FloorDivide: {
      // Only suspicious divisors enter this block: a plain zero, or a value of a non-numeric kind
      // that may not convert or may convert to zero. An ordinary division pays for one test.
      if (failed && (right.IsNumber() ? right.AsNumber() == 0 : !right.IsNumeric())) [[unlikely]] {
        // The divisor is checked alone, because it is converted before the dividend: "x" / 0
        // reports a division by zero, not the text on its left.
        if (Refused(nullptr, right, label, *failed)) return Value::Unset();
        if (Values::ToNumber(right, {}) == 0) {
          failed->emplace(DivisionByZero(node, context));
          return Value::Unset();
        }
      }
      const double divisor = right.IsNumber() ? right.AsNumber() : Values::ToNumber(right, label());
      // Reached by zeros when `failed` is null, and by a zero of a numeric kind other than the
      // plain number, which the block above lets through.
      if (divisor == 0) throw DivisionByZero(node, context);
      return arithmetic(ArithOf(op));
    }
    case BinOp::Power:
      return arithmetic(ArithOp::Power);
    case BinOp::Less:
    case BinOp::Greater:
    case BinOp::LessEqual:
    case BinOp::GreaterEqual: {
      // Two values of one type that orders its own (durations, versions) compare at once.
      if (Value ordered; IsNativeKind(left.Kind()) && NativeOrdered(op, left, right, ordered)) {
        return ordered;
      }
      std::optional<std::int32_t> order = Values::Compare(left, right, text, true);
      // Values without an order make all four comparisons false, so a < b being false does not
      // imply a >= b.
      if (!order) return Value::Boolean(false);
      if (op == BinOp::Less) return Value::Boolean(*order < 0);
      if (op == BinOp::Greater) return Value::Boolean(*order > 0);
      if (op == BinOp::LessEqual) return Value::Boolean(*order <= 0);
      return Value::Boolean(*order >= 0);
    }
    case BinOp::Equal:
      return Value::Boolean(Values::LooseEquals(left, right));
    case BinOp::NotEqual:
      return Value::Boolean(!Values::LooseEquals(left, right));
    case BinOp::Same:
      return Value::Boolean(Values::StrictEquals(left, right));
    case BinOp::NotSame:
      return Value::Boolean(!Values::StrictEquals(left, right));
    case BinOp::In: {
      if (right.IsList()) {
        const std::size_t count = Values::ListCount(right);
        for (std::size_t i = 0; i < count; ++i) {
          // Loose equality, as with ==, over each item in turn until one matches; the cost grows
          // with the list.
          if (Values::LooseEquals(Values::ListAt(right, i), left)) return Value::Boolean(true);
        }
        return Value::Boolean(false);
      }
      // A set answers through its own lookup, not through the loose comparison used for lists.
      if (right.IsSet()) return Value::Boolean(right.As<SetValue>()->Contains(left));
      if (right.IsMap())
        return Value::Boolean(right.As<MapObject>()->Contains(Values::ToStr(left)));
      // Nothing is in null, so a missing collection reads as false instead of raising the error
      // below.
      if (right.IsNull()) return Value::Boolean(false);
      if (right.IsText()) {
        // The left side is searched for as text, so 5 in "a5" is true, and an empty text is found
        // in every text.
        return Value::Boolean(right.TextView().find(Values::ToStr(left)) !=
                              std::u16string_view::npos);
      }
      throw Fail(node, context,
                 u"'in' needs a list, set, map or text on the right, but got " +
                     Values::Describe(right) + Where(node) + u".",
                 u"Type");
    }
    case BinOp::Unknown:
      break;
  }
  throw Fail(node, context, u"Unknown operator '" + node.Text + u"'.", u"Syntax");
}

namespace {

// Counts characters for text and items for a list; anything else is 0, as JoinsWith sets no size
// limit on maps.
std::size_t SizeOf(const Value& value) {
  if (value.IsText()) return value.TextView().size();
  return value.IsList() ? Values::ListCount(value) : 0;
}

// Interpreter::Joins, in line where Growable asks it: a text growing a piece at a time asks it
// on every turn.
[[gnu::always_inline]] inline bool JoinsWith(const Value& left, std::size_t& size,
                                             const Value& right, bool update) {
  // `size` comes in as the length so far and goes out with the right side added, so a caller can
  // check a chain of operands against the limit before joining any of them.
  const ValueKind kind = left.Kind();
  if (kind == ValueKind::Text) {
    if (right.IsText()) {
      size += right.TextView().size();
      return size <= TextObject::kMaxLength;
    }
    // A number's text (309 digits at most, as no exponent is written) or a truth's is short;
    // near the limit the general `+` measures it.
    size += 400;
    return (right.IsNumber() || right.IsBool()) && size <= TextObject::kMaxLength;
  }
  if (kind == ValueKind::List) {
    // A value that is no list joins a list only as an update's one more item.
    if (!right.IsList()) return update;
    size += Values::ListCount(right);
    return size <= kMaxJoinedItems;
  }
  // A plain map only: a record or a map of a native type keeps its own rules.
  const HeapObject* const object = left.Object();
  return kind == ValueKind::Map && right.IsMap() && object && typeid(*object) == typeid(MapObject);
}

}  // namespace

// A shared object must not grow in place, since its other holders would see the change. A value
// without a heap object has nothing to grow.
bool Interpreter::Growable(const Value& left, const Value& right, bool update) {
  const HeapObject* const object = left.Object();
  if (!object || object->IsShared()) return false;
  std::size_t size = SizeOf(left);
  return JoinsWith(left, size, right, update);
}

// The starting `size` for a chain of Joins calls.
std::size_t Interpreter::JoinedSize(const Value& value) { return SizeOf(value); }

bool Interpreter::Joins(const Value& left, std::size_t& size, const Value& right, bool update) {
  return JoinsWith(left, size, right, update);
}

// Grows the left object itself when Growable allows it, which avoids copying all of it on each
// turn of a loop. On false nothing has changed, so the caller can still run the general operator
// on the same operands.
bool Interpreter::AddInPlace(const Value& left, const Value& right, bool update, Value& result) {
  if (!Growable(left, right, update)) return false;
  HeapObject* const object = left.Object();
  if (left.IsText()) {
    auto& text = *static_cast<TextObject*>(object);
    if (right.IsText()) {
      result = Value::Object(TextObject::Append(text, right.TextView()));
    } else {
      // Growable let only a number or a truth through here, so the piece is short.
      TextBuilder piece;
      piece.AppendValue(right);
      result = Value::Object(TextObject::Append(text, piece.View()));
    }
    return true;
  }
  if (left.Kind() == ValueKind::List) {
    auto& list = *static_cast<ListObject*>(object);
    // A single item gets here only with `update` set: $list += 5 appends 5, while $list + 5 is
    // left to Binary, which refuses it.
    if (!right.IsList()) {
      list.Append(right);
    } else {
      AppendItems(list, right);
    }
  } else {
    // The cast and the direct change hold because JoinsWith accepted only an exact MapObject on
    // the left.
    static_cast<MapObject*>(object)->SetAll(*right.As<MapObject>());
  }
  // The result is the same object as the left operand, now grown.
  result = left;
  return true;
}

// AddInPlace adds without looking at node.Binary, so only + nodes may be passed in. It gets false
// for `update`, which keeps a list plus a single value an error here.
Value Interpreter::BinaryBack(const ExprPlan& node, const Value& left, const Value& right,
                              const Value* cell, const EvalContext& context,
                              std::optional<WendrilException>* failed) {
  // HeldBy is asked first, because AddInPlace changes the object as soon as it succeeds.
  if (Value grown; HeldBy(left, cell) && AddInPlace(left, right, false, grown)) return grown;
  return Binary(node.Binary, left, right, node, context, failed);
}

Value Interpreter::TemplateBack(const Value& first, std::u16string_view rest,
                                const Value* cell) const {
  if (first.IsText() && HeldBy(first, cell)) {
    auto& text = *static_cast<TextObject*>(first.Object());
    // Append may return null; the text is then built anew below, as it is when `first` is no text
    // or isn't held by the cell.
    if (Ref<TextObject> grown = TextObject::Append(text, rest)) return Value::Object(grown);
  }
  TextBuilder out;
  out.AppendValue(first);
  out.Append(rest);
  return out.Take();
}

Value Interpreter::CombineBack(const ExprPlan& node, const Value& current, const Value& value,
                               const Value* cell, const EvalContext& context) {
  // The operator is checked here since other updates come this way too. Passing true for `update`
  // lets a list take a value that is no list as one more item; whatever can't grow in place goes
  // to Combine.
  if (Value grown; node.Binary == BinOp::Add && HeldBy(current, cell) &&
                   AddInPlace(current, value, true, grown)) {
    return grown;
  }
  return Combine(node, current, value, context);
}

}  // namespace Wendril::Core
