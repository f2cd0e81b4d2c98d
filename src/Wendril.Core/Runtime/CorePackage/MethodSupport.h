// What the method families share: reading a method's arguments by position
// or name, calling a function argument for an item, and the stable sort by
// the language's value order.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/Callback.h"
#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {
class RegexValue;
}

namespace Wendril::Core::Methods {

// "->name()", the call's display name in messages.
std::u16string Display(const CallContext& context);
// The argument at `index`, else the named one; null counts as given.
inline const Value* Arg(const CallContext& context, std::size_t index, std::u16string_view name) {
  return context.Argument(index, name);
}
// Given and not null.
const Value* ArgSet(const CallContext& context, std::size_t index, std::u16string_view name);
// A required argument: Argument error "->name() needs a value for <name>." when missing.
const Value& Need(const CallContext& context, std::size_t index, std::u16string_view name);
// A number argument (required).
double Num(const CallContext& context, std::size_t index, std::u16string_view name);
// A whole-number argument: truncated toward zero, outside 32 bits an Argument error.
std::int32_t Int(const CallContext& context, std::size_t index, std::u16string_view name);
// A function argument (required): "<display> needs a function like fn(x) => ... as argument
// <n>, but got <description>."
const Value& Fn(const CallContext& context, std::size_t index, std::u16string_view name);
// A flag: given and truthy.
bool Flag(const CallContext& context, std::size_t index, std::u16string_view name);
// The text form of an argument; null or missing gives empty text.
std::u16string Text(const CallContext& context, std::size_t index, std::u16string_view name);
// As Text, without a copy when the argument is a text: its own units, else its text form held in
// `scratch`. Valid while the call's arguments and `scratch` are.
std::u16string_view TextArg(const CallContext& context, std::size_t index, std::u16string_view name,
                            std::u16string& scratch);

// Calls `function` with the given arguments through the interpreter.
Value Call(CallContext& context, const Value& function, std::span<const Value> arguments);
inline Value Call1(CallContext& context, const Value& function, const Value& a) {
  return Call(context, function, std::span<const Value>(&a, 1));
}
// Calls `function` with as many of `arguments` as it declares parameters (all of them for
// functions that do not declare any), so a one-parameter lambda given (value, key) sees the value.
Value CallFitting(CallContext& context, const Value& function, std::span<const Value> arguments);
// Whether a list method passes the item's position: always to a lambda, never to a package
// command, to a declared fn when it has two or more parameters.
bool TakesIndex(const Value& function);
// The number of parameters a lambda or user function declares; none for other functions.
std::optional<std::size_t> ParameterCount(const Value& function);
// One list item through a `fn(item, index?)` argument; a pick of ->combinations() is spread
// over a function that declares one parameter for each of its items.
Value Apply(CallContext& context, const Value& function, bool with_index, const Value& item,
            std::size_t index);

// A function argument a method calls for item after item: what it takes (the index, a pick
// spread over its parameters) is looked at once, and so is how the interpreter calls it
// (Callback), so a plain lambda's compiled body runs straight for each item.
class ItemCall {
 public:
  ItemCall(CallContext& context, const Value& function);
  // One list item through a `fn(item, index?)` argument, as Apply gives it.
  [[gnu::always_inline]] Value operator()(const Value& item, std::size_t index) {
    if (spread_) [[unlikely]]
      return Spread(item, index, false);
    if (!index_) return call_.Call(item);
    const Value arguments[2] = {item, Value::Number(static_cast<double>(index))};
    return call_.Call(std::span<const Value>(arguments, 2));
  }
  // What that gives, stored into `out` (a new list's item).
  [[gnu::always_inline]] void Into(const Value& item, std::size_t index, Value& out) {
    if (spread_) [[unlikely]] {
      out = Spread(item, index, false);
      return;
    }
    if (!index_) return call_.Into(std::span<const Value>(&item, 1), out);
    const Value arguments[2] = {item, Value::Number(static_cast<double>(index))};
    call_.Into(std::span<const Value>(arguments, 2), out);
  }
  // The truth of what that gives (filter, find, any, ...).
  [[gnu::always_inline]] bool Test(const Value& item, std::size_t index) {
    if (spread_) [[unlikely]]
      return Values::Truthy(Spread(item, index, true));
    if (!index_) return call_.Test(std::span<const Value>(&item, 1));
    const Value arguments[2] = {item, Value::Number(static_cast<double>(index))};
    return call_.Test(std::span<const Value>(arguments, 2));
  }
  // With the item alone (`fn(item)`, `by: fn(item)`).
  Value One(const Value& item) { return call_.Call(item); }
  // With two values (`reduce`'s total and item, a compare fn's pair).
  Value Two(const Value& a, const Value& b) {
    const Value arguments[2] = {a, b};
    return call_.Call(std::span<const Value>(arguments, 2));
  }
  // With as many of `arguments` as the function declares parameters (all of them for
  // functions that do not declare any), as CallFitting.
  Value Fitting(std::span<const Value> arguments);

 private:
  Callback call_;
  // The index goes along: TakesIndex, and the function has a parameter for it.
  bool index_;
  // A pick of ->combinations() may be spread: the function declares two or more parameters.
  bool spread_;
  // The call for a function that may take a pick spread over its parameters.
  Value Spread(const Value& item, std::size_t index, bool test);
};

// Sorts `items` stably by `keys` (same length) with the value order under `op`; descending
// keeps equal keys in their order.
void SortByKeys(std::vector<Value>& items, std::vector<Value>& keys, bool descending,
                std::u16string_view op);
// "desc" in any ASCII case.
bool IsDescending(const Value* order);

// The grapheme clusters of a text, as (start, end) code-unit pairs; plain text without ICU.
std::vector<std::pair<std::size_t, std::size_t>> Clusters(std::u16string_view text);

// A pattern of the package's own (culture-invariant, under the regex limit), compiled once by the
// caller's static; a pattern that does not compile is a fault of the package.
Ref<RegexValue> OwnPattern(std::u16string_view pattern);
// The (start, length) of every match, left to right without overlaps; an empty match moves one
// code unit on. A match past the limit is the Timeout error.
std::vector<std::pair<std::size_t, std::size_t>> MatchSpans(const RegexValue& regex,
                                                            std::u16string_view text);

// A point of a grid: the map { row, column }.
Value PointOf(std::size_t row, std::size_t column);

// The items of a list value.
std::vector<Value> Items(const Value& list);
Value MakeList(std::vector<Value> items);

}  // namespace Wendril::Core::Methods
