/*
 * Helpers that read a call's arguments, run function arguments for list items and sort items by
 * keys. The argument readers all go through the context's Argument lookup, and those that demand a
 * kind throw a WendrilException built from Display and a one-based position. A function argument
 * then runs in one of two ways: Apply and CallFitting look at the function on each call, while
 * ItemCall settles the same questions once in its constructor and reuses one Callback. SortByKeys
 * sorts positions rather than values and moves the items only when the order is final. The rest
 * finds regex matches and builds or unpacks list and map values.
 */
#include "Wendril.Core/Runtime/CorePackage/MethodSupport.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "Wendril.Core/Runtime/CorePackage/Arrangement.h"
#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/NumberCast.h"
#include "Wendril.Core/Runtime/Values/RegexValue.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core::Methods {
namespace {

// Turns a zero-based argument index into the position shown in messages: index 0 gives "1".
std::u16string Ordinal(std::size_t index) { return Values::FormatNumber(double(index + 1)); }

}  // namespace

// A call made as a command shows as "@name()" instead of "->name()".
std::u16string Display(const CallContext& context) {
  return (context.IsCommand ? u"@" : u"->") + std::u16string(context.Name) + u"()";
}

// Folds a given null into "missing", so a caller has one pointer test for both. Need and Fn look
// at the raw argument instead.
const Value* ArgSet(const CallContext& context, std::size_t index, std::u16string_view name) {
  const Value* value = context.Argument(index, name);
  return value && !value->IsNull() ? value : nullptr;
}

// Only a missing argument throws here. A null that was given is returned like any other value, so
// the caller still has to check the kind.
const Value& Need(const CallContext& context, std::size_t index, std::u16string_view name) {
  if (const Value* value = context.Argument(index, name)) return *value;
  throw WendrilException(Display(context) + u" needs a value for '" + std::u16string(name) + u"'.",
                         u"Argument");
}

// TryNumber can also read texts, as SortByKeys uses it, so IsNumeric is asked first and decides
// whether the value is tried at all.
double Num(const CallContext& context, std::size_t index, std::u16string_view name) {
  const Value& value = Values::Unwrap(Need(context, index, name));
  double number;
  if (value.IsNumeric() && Values::TryNumber(value, number)) return number;
  throw WendrilException(u"Argument " + Ordinal(index) + u" of " + Display(context) +
                             u" needs a number, but got " + Values::Describe(value) + u".",
                         u"Type");
}

// Num runs first, so a missing argument or a non-number gets its error there. The throw below is
// left for numbers that TryTruncate cannot fit into 32 bits.
std::int32_t Int(const CallContext& context, std::size_t index, std::u16string_view name) {
  const double number = Num(context, index, name);
  if (auto whole = TryTruncate<std::int32_t>(number)) return *whole;
  throw WendrilException(u"Argument " + Ordinal(index) + u" of " + Display(context) +
                             u" is too large: it must be a whole number between -2147483648 and "
                             u"2147483647, but got " +
                             Values::FormatNumber(number) + u".",
                         u"Argument");
}

// A missing argument is described as null in the message. The result is already unwrapped, which
// CallFitting and TakesIndex count on when they cast its object straight to FunctionValue.
const Value& Fn(const CallContext& context, std::size_t index, std::u16string_view name) {
  const Value* value = context.Argument(index, name);
  if (value && Values::Unwrap(*value).IsFunction()) return Values::Unwrap(*value);
  throw WendrilException(Display(context) + u" needs a function like fn(x) => ... as argument " +
                             Ordinal(index) + u", but got " +
                             Values::Describe(value ? *value : Value()) + u".",
                         u"Error");
}

bool Flag(const CallContext& context, std::size_t index, std::u16string_view name) {
  const Value* value = context.Argument(index, name);
  return value && Values::Truthy(*value);
}

std::u16string Text(const CallContext& context, std::size_t index, std::u16string_view name) {
  const Value* value = context.Argument(index, name);
  return value ? Values::ToStr(*value) : std::u16string();
}

// `scratch` is written only when the argument is not a text. Otherwise the result may point into
// it, so reusing one `scratch` for a second argument would break the first view.
std::u16string_view TextArg(const CallContext& context, std::size_t index, std::u16string_view name,
                            std::u16string& scratch) {
  const Value* value = context.Argument(index, name);
  if (value && value->IsText()) return value->TextView();
  scratch = value ? Values::ToStr(*value) : std::u16string();
  return scratch;
}

// The scope and module of the call being served go along to the function.
Value Call(CallContext& context, const Value& function, std::span<const Value> arguments) {
  return context.Owner.Call(function, arguments, nullptr, context.CallScope, context.CallModule);
}

// `function` must be an unwrapped function value, since the cast is unchecked. Arguments are only
// ever cut, never padded: a function with three parameters given two arguments receives two.
Value CallFitting(CallContext& context, const Value& function, std::span<const Value> arguments) {
  auto* callable = static_cast<FunctionValue*>(function.Object());
  const UserFunction* user = callable ? callable->AsUser() : nullptr;
  if (user && user->Shape && user->Shape->Parameters.size() < arguments.size()) {
    arguments = arguments.first(user->Shape->Parameters.size());
  }
  return Call(context, function, arguments);
}

bool TakesIndex(const Value& function) {
  auto* callable = static_cast<FunctionValue*>(function.Object());
  if (!callable) return false;
  // A package command never takes it; lambdas and shorthands always get it
  // and ignore what they don't declare; a declared fn only with room for it.
  if (dynamic_cast<const NativeFunction*>(callable)) return false;
  const UserFunction* user = callable->AsUser();
  // A callable that is neither a user function nor a NativeFunction is treated like a lambda here.
  if (!user || user->IsLambda) return true;
  return user->Shape && user->Shape->Parameters.size() >= 2;
}

// Unwraps the value itself, unlike TakesIndex. A function declaring no parameters gives 0, which
// differs from the empty result for functions whose parameters are unknown.
std::optional<std::size_t> ParameterCount(const Value& function) {
  auto* callable = static_cast<FunctionValue*>(Values::Unwrap(function).Object());
  const UserFunction* user = callable ? callable->AsUser() : nullptr;
  if (!user || !user->Shape) return std::nullopt;
  return user->Shape->Parameters.size();
}

Value Apply(CallContext& context, const Value& function, bool with_index, const Value& item,
            std::size_t index) {
  // A pick of ->combinations() fills one parameter per item.
  if (const Arrangement* pick = Arrangement::Of(item)) {
    const std::vector<Value> items = pick->Snapshot();
    // A pick of two items given to fn(a, b) becomes a call with both items and no index, while
    // fn(a) receives the pick whole. An empty parameter count equals no size, so such functions
    // are not spread to. A one-item pick also stays whole.
    if (items.size() >= 2 && ParameterCount(function) == items.size()) {
      return Call(context, function, items);
    }
  }
  if (!with_index) return Call1(context, function, item);
  const Value arguments[2] = {item, Value::Number(static_cast<double>(index))};
  return Call(context, function, std::span<const Value>(arguments, 2));
}

// `call_` has to stay declared before `index_` and `spread_`, because members are initialized in
// declaration order and both read it. For the lambda fn(x), TakesIndex says yes but the count of 1
// is below 2, so `index_` is false and no argument pair is built per item.
ItemCall::ItemCall(CallContext& context, const Value& function)
    : call_(context.Owner, function, context.CallScope, context.CallModule),
      // A lambda drops what it has no parameter for, so it need not be given.
      index_(TakesIndex(function) && !(call_.IsLambda() && call_.Parameters() < 2)),
      spread_(call_.Parameters() >= 2) {}

// Reached only when `spread_` is set, so the parameter count is at least 2 and its cast to an
// unsigned size cannot meet a negative. `test` matters only for a spread pick; the other paths
// return the full result, whose truth ItemCall::Test takes afterwards.
Value ItemCall::Spread(const Value& item, std::size_t index, bool test) {
  if (const Arrangement* pick = Arrangement::Of(item)) {
    const std::vector<Value> items = pick->Snapshot();
    if (items.size() >= 2 && items.size() == static_cast<std::size_t>(call_.Parameters())) {
      return test ? Value::Boolean(call_.Test(items)) : call_.Call(items);
    }
  }
  if (!index_) return call_.Call(item);
  const Value arguments[2] = {item, Value::Number(static_cast<double>(index))};
  return call_.Call(std::span<const Value>(arguments, 2));
}

// A negative parameter count means the function declares none that can be counted, and the
// arguments then pass uncut. A count of 0 cuts them all away.
Value ItemCall::Fitting(std::span<const Value> arguments) {
  if (call_.Parameters() >= 0 && static_cast<std::size_t>(call_.Parameters()) < arguments.size()) {
    arguments = arguments.first(static_cast<std::size_t>(call_.Parameters()));
  }
  return call_.Call(arguments);
}

namespace {

// The first eight UTF-16 units of a text, four to a word, high units first and missing ones as
// zero: two heads that differ order their texts as the units do (a text that ends early is a
// zero beside a unit, and shorter comes first), so only texts with equal heads read on.
struct TextHead {
  std::uint64_t High;
  std::uint64_t Low;
  // The item's position in the caller's list: it fetches the full text when heads tie, and is what
  // gets written back to `order`.
  std::size_t At;
};

// Reads past the end count as zero, so `from` may lie beyond the text. "ab" from 0 gives
// 0x0061006200000000, and from 4 gives 0.
std::uint64_t PackUnits(std::u16string_view text, std::size_t from) {
  std::uint64_t word = 0;
  for (std::size_t i = from; i < from + 4; ++i) {
    word = (word << 16) | (i < text.size() ? static_cast<std::uint64_t>(text[i]) : 0);
  }
  return word;
}

// Stable sort of `order` (positions 0 .. count - 1) by ordinal text order, each comparison
// answering as a full compare of the texts would, so the order is that sort's to the item.
template <typename TextOf>
void SortTexts(std::vector<std::size_t>& order, std::size_t count, TextOf text_of,
               bool descending) {
  std::vector<TextHead> heads(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::u16string_view text = text_of(order[i]);
    heads[i] = {PackUnits(text, 0), PackUnits(text, 4), order[i]};
  }
  auto less = [&](const TextHead& l, const TextHead& r) {
    if (l.High != r.High) return l.High < r.High;
    if (l.Low != r.Low) return l.Low < r.Low;
    // Equal heads do not prove equal texts: they may differ after the eighth unit, or one may end
    // where the other holds a zero unit. The full compare settles both cases.
    return text_of(l.At).compare(text_of(r.At)) < 0;
  };
  // Swapping the operands reverses the order while equal texts still answer false both ways.
  // Negating `less` would call equal texts smaller than each other, which std::stable_sort does
  // not allow.
  if (descending) {
    std::stable_sort(heads.begin(), heads.end(),
                     [&](const TextHead& a, const TextHead& b) { return less(b, a); });
  } else {
    std::stable_sort(heads.begin(), heads.end(), less);
  }
  for (std::size_t i = 0; i < count; ++i) order[i] = heads[i].At;
}

}  // namespace

// Chooses the cheapest comparison that the kinds of the keys permit; `op` is used only by the
// general one at the end. `keys` must have one entry per item, since positions in `order` index
// both vectors.
void SortByKeys(std::vector<Value>& items, std::vector<Value>& keys, bool descending,
                std::u16string_view op) {
  std::vector<std::size_t> order(items.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  bool texts = true;
  for (const Value& key : keys) texts = texts && key.IsText();
  if (texts) {
    // Two texts compare as numbers when both read as one, else by their UTF-16 units: each
    // key is read once here instead of at every comparison, which gives the same order.
    struct TextKey {
      // A view into the key rather than a copy, so `keys` must stay unchanged until the sort is
      // done.
      std::u16string_view Text;
      double Number = 0;
      bool Numeric = false;
    };
    std::vector<TextKey> read(keys.size());
    bool any_numeric = false;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      read[i].Text = keys[i].TextView();
      read[i].Numeric = Values::TryNumber(keys[i], read[i].Number);
      any_numeric = any_numeric || read[i].Numeric;
    }
    // The head comparison knows only units, so it is usable only when no key reads as a number.
    // With "10" and "9" the numeric rule puts "9" first, whereas their units would put "10" first.
    if (!any_numeric) {
      SortTexts(
          order, read.size(), [&](std::size_t i) { return read[i].Text; }, descending);
    } else {
      std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const TextKey& l = read[a];
        const TextKey& r = read[b];
        const std::int32_t c = l.Numeric && r.Numeric
                                   ? Values::Detail::CompareFloats(l.Number, r.Number)
                                   : l.Text.compare(r.Text);
        return descending ? c > 0 : c < 0;
      });
    }
  } else if (std::all_of(keys.begin(), keys.end(),
                         [](const Value& key) { return key.IsNumber(); })) {
    // Number keys (a sort by a computed number): compared as the general order compares two
    // numbers, each read once and kept beside its item's place.
    std::vector<std::pair<double, std::size_t>> read(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) read[i] = {keys[i].AsNumber(), i};
    std::stable_sort(read.begin(), read.end(), [&](const auto& a, const auto& b) {
      const std::int32_t c = Values::Detail::CompareFloats(a.first, b.first);
      return descending ? c > 0 : c < 0;
    });
    for (std::size_t i = 0; i < read.size(); ++i) order[i] = read[i].second;
  } else {
    const Values::ValueComparer compare = Values::Comparer(op);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      const std::int32_t c = compare(keys[a], keys[b]);
      return descending ? c > 0 : c < 0;
    });
  }
  // Nothing has been moved up to here, so an exception from a comparison leaves `items` as it was.
  // `order` holds each position once, so no item is moved from twice.
  std::vector<Value> sorted;
  sorted.reserve(items.size());
  for (std::size_t i : order) sorted.push_back(std::move(items[i]));
  items = std::move(sorted);
}

// No argument, or any text other than the four letters, means ascending; "descending" fails the
// length check. Adding 32 maps an ASCII capital to its small letter, as 'D' (68) to 'd' (100).
bool IsDescending(const Value* order) {
  if (!order) return false;
  const std::u16string text = Values::ToStr(*order);
  if (text.size() != 4) return false;
  static constexpr char16_t kDesc[] = u"desc";
  for (std::size_t i = 0; i < 4; ++i) {
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c != kDesc[i]) return false;
  }
  return true;
}

Ref<RegexValue> OwnPattern(std::u16string_view pattern) {
  Ref<RegexValue> regex;
  std::u16string problem;
  if (!RegexValue::TryParse(pattern, regex, problem)) {
    throw std::logic_error("a pattern of the core package does not compile");
  }
  return regex;
}

std::vector<std::pair<std::size_t, std::size_t>> MatchSpans(const RegexValue& regex,
                                                            std::u16string_view text) {
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  regex.Run([&](const CompiledRegex& matcher) {
    RegexMatch match;
    std::size_t at = 0;
    // `at` may equal the text's length, so that an empty match at the very end is found too. For
    // "aaa" and the pattern a*, the spans are (0, 3) and then (3, 0).
    while (at <= text.size() && matcher.Match(text, at, match)) {
      const auto whole = *match.Groups[0];
      spans.emplace_back(whole.Start, whole.Length);
      // Without the extra step an empty match would be found at the same place forever.
      at = whole.Start + whole.Length + (whole.Length == 0 ? 1 : 0);
    }
    return 0;
  });
  return spans;
}

Value PointOf(std::size_t row, std::size_t column) {
  auto point = MapObject::Make(2);
  point->Set(u"row", Value::Number(static_cast<double>(row)));
  point->Set(u"column", Value::Number(static_cast<double>(column)));
  return Value::Object(point);
}

// The result is the caller's own vector, free to be reordered or moved from. Lists of other kinds
// are read item by item through ListCount and ListAt.
std::vector<Value> Items(const Value& list_in) {
  const Value& list = Values::Unwrap(list_in);
  if (list.Kind() == ValueKind::List || list.Kind() == ValueKind::TypedList) {
    return list.As<ListObject>()->Snapshot();
  }
  std::vector<Value> items;
  const std::size_t n = Values::ListCount(list);
  items.reserve(n);
  for (std::size_t i = 0; i < n; ++i) items.push_back(Values::ListAt(list, i));
  return items;
}

// Takes the vector by value, so a caller that moves its items in avoids copying them.
Value MakeList(std::vector<Value> items) {
  return Value::Object(ListObject::Make(std::move(items)));
}

}  // namespace Wendril::Core::Methods
