// Reading what a refined type's pattern captured: .group(1) or
// .group('unit') inside the type's methods and rules, ->group(...) from
// outside, with messages that describe the pattern's groups when a group is
// asked for that does not exist. The interpreter calls it for `group`.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Syntax {
class CallableInfo;
}

namespace Wendril::Core {

class CallContext;
class RefinedType;
class RefinedTypeValue;
class RegexValue;

struct PatternGroups {
  // The one signature and doc text the editor and argument binding show.
  static constexpr std::u16string_view Signature = u"which: int|string, raw?: bool";
  static constexpr std::u16string_view ResultType = u"string";
  static const std::u16string& Doc();
  // The `group` method as the editor and argument binding see it, made once.
  static const Syntax::CallableInfo& Callable();

  // The pattern the type reads groups from: its own, else the nearest below.
  static const RegexValue* PatternOf(const RefinedType& type);
  // A group call with its arguments already bound; raises Value and Timeout errors.
  static Value Call(const RefinedTypeValue& value, const RegexValue& pattern, const Value& which,
                    bool raw);
  // The same, reading `which` and `raw` from the call's positional arguments.
  static Value Call(const RefinedTypeValue& value, const RegexValue& pattern, CallContext& context);
  // What is wrong with `which` for the pattern, or none.
  static std::optional<std::u16string> Problem(const RegexValue& pattern,
                                               std::u16string_view type_name, const Value& which);
  // The group's text, or null when there is no match or the group took no part.
  static Value Read(const RegexValue& pattern, std::u16string_view text, const Value& which);
  // The named groups among a pattern's groups in order (the rest are numbered).
  static std::vector<std::u16string> NamedGroups(const std::vector<std::u16string>& order);
  static std::optional<std::u16string> Closest(const RegexValue& pattern, std::u16string_view name);
};

}  // namespace Wendril::Core
