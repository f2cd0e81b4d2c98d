/*
 * Reads capture groups out of a refined value's text and words the errors for groups that don't
 * exist. The Call that takes a CallContext unpacks the script arguments for the other Call, which
 * raises what Problem finds as a Value error before Read matches the text. Problem and Read both
 * number groups by RegexValue::GroupOrder, so they agree on what a number means. Read runs the
 * pattern afresh each time and gives null when nothing matches or the group took no part.
 */
#include "Wendril.Core/Runtime/Types/PatternGroups.h"

#include <cmath>
#include <vector>

#include "Wendril.Core/Runtime/Types/RefinedType.h"
#include "Wendril.Core/Runtime/Types/RefinedTypeValue.h"
#include "Wendril.Core/Runtime/Values/RegexValue.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Metadata/CallableInfo.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/Spelling.h"

namespace Wendril::Core {

namespace {

using Syntax::CharClass::IsAsciiDigits;

// Builds the closing sentence that Problem adds to its messages. `order` has one entry for each
// group without the whole match, so its size is also the highest number allowed. With two groups,
// one named divisor, the text ends `has 2 groups: .group(0) is the whole match, .group(1) to
// .group(2) the groups, and .group('divisor') by name.`
std::u16string Describe(const RegexValue& pattern, std::u16string_view type_name,
                        const std::vector<std::u16string>& order) {
  const std::u16string head =
      std::u16string(type_name) + u"'s pattern " + pattern.Canonical() + u" has ";
  const std::size_t n = order.size();
  if (n == 0) {
    return head +
           u"no groups, so only .group(0), the whole match, can be read. Add ( ) around "
           u"the part to read.";
  }
  const std::u16string count = Values::FormatNumber(static_cast<double>(n));
  std::u16string text =
      head + (n == 1 ? u"1 group" : count + u" groups") + u": .group(0) is the whole match, " +
      (n == 1 ? u".group(1) the group" : u".group(1) to .group(" + count + u") the groups");
  const std::vector<std::u16string> named = PatternGroups::NamedGroups(order);
  if (named.empty()) return text + u".";
  text += u", and ";
  for (std::size_t i = 0; i < named.size(); ++i) {
    text += (i ? u", " : u"") + (u".group('" + named[i] + u"')");
  }
  return text + u" by name.";
}

// The number a `which` value stands for, when it is one.
std::optional<double> NumberOf(const Value& which) {
  if (which.IsNumber()) return which.AsNumber();
  // Text made of digits counts as a number: '12' goes from 1 to 1 * 10 + 2 = 12. A sign or a
  // decimal point leaves it a name.
  if (which.IsText() && IsAsciiDigits(which.TextView())) {
    double number = 0;
    for (char16_t c : which.TextView()) number = number * 10 + (c - u'0');
    return number;
  }
  return std::nullopt;
}

}  // namespace

const std::u16string& PatternGroups::Doc() {
  static const std::u16string doc =
      u"A part of the value its pattern captured: ->group(1) for the first group, "
      u"->group('divisor') for a named one, ->group(0) for the whole match. raw reads the text "
      u"as it was given, before normalize changed it. Null when the group took no part in the "
      u"match.";
  return doc;
}

const Syntax::CallableInfo& PatternGroups::Callable() {
  // Built on the first call and then shared; C++ lets only one thread initialise a local static.
  static const Syntax::CallableInfo callable = [] {
    Syntax::CallableInfo info(Syntax::CallableKind::Method, u"group", Doc(),
                              {Syntax::Signature::Parse(Signature)});
    info.ReceiverType = u"any";
    info.Returns = std::u16string(ResultType);
    return info;
  }();
  return callable;
}

const RegexValue* PatternGroups::PatternOf(const RefinedType& type) {
  // Climbs from the type itself through its parents, so the nearest pattern wins. The pointer
  // returned is borrowed from that type's rules and is valid only as long as they hold the
  // pattern.
  for (const RefinedType* t = &type; t; t = t->Parent.Get()) {
    if (t->Rules->Pattern) return t->Rules->Pattern.Get();
  }
  return nullptr;
}

std::optional<std::u16string> PatternGroups::Problem(const RegexValue& pattern,
                                                     std::u16string_view type_name,
                                                     const Value& given) {
  const Value& which = Values::Unwrap(given);
  const std::vector<std::u16string> order = RegexValue::GroupOrder(pattern.Matcher());
  if (auto number = NumberOf(which)) {
    const std::u16string text = Values::FormatNumber(*number);
    // Refuses -1 and 1.5, and NaN too, since NaN never equals itself. Infinity passes here and is
    // caught by the size test below.
    if (*number < 0 || std::floor(*number) != *number) {
      return u".group(" + text + u") needs a whole number from 0 up. " +
             Describe(pattern, type_name, order);
    }
    // Group 0 is not in `order`, so with two groups 0, 1 and 2 pass and 3 is refused.
    if (*number > static_cast<double>(order.size())) {
      return u".group(" + text + u") is past the last group. " +
             Describe(pattern, type_name, order);
    }
    return std::nullopt;
  }
  if (!which.IsText()) {
    return u".group() takes a group's number or name, not " + Values::Describe(which) + u". " +
           Describe(pattern, type_name, order);
  }
  const std::u16string name(which.TextView());
  for (const std::u16string& named : PatternGroups::NamedGroups(order)) {
    // Names must match exactly, case included; Closest only supplies the hint in the message.
    if (named == name) return std::nullopt;
  }
  std::u16string message = u"There is no group named '" + name + u"'.";
  if (auto near = Closest(pattern, name)) message += u" Did you mean '" + *near + u"'?";
  return message + u" " + Describe(pattern, type_name, order);
}

std::optional<std::u16string> PatternGroups::Closest(const RegexValue& pattern,
                                                     std::u16string_view name) {
  return Syntax::Spelling::Closest(
      name, PatternGroups::NamedGroups(RegexValue::GroupOrder(pattern.Matcher())));
}

Value PatternGroups::Read(const RegexValue& pattern, std::u16string_view text, const Value& given) {
  const Value& which = Values::Unwrap(given);
  RegexMatch match;
  bool found = false;
  try {
    found = pattern.Matcher().Match(text, 0, match);
  } catch (const RegexLimitExceeded&) {
    // The matcher's limit becomes a Timeout script error, so running out of time isn't mistaken
    // for a text that doesn't match, which gives null.
    throw WendrilException(Syntax::Wording::Prose(u"Matching " + pattern.Canonical() +
                                                  u" took longer than a second, so its groups "
                                                  u"can't be read."),
                           u"Timeout");
  }
  if (!found) return Value();
  // Stays -1 when no group is found. Read tests the number itself as well, so 1.5, or 9 out of 2
  // groups, ends as null here even without a call to Problem.
  int group = -1;
  if (auto number = NumberOf(which)) {
    if (*number == 0) {
      group = 0;
    } else if (*number >= 1 && std::floor(*number) == *number) {
      const std::vector<std::u16string> order = RegexValue::GroupOrder(pattern.Matcher());
      if (*number <= static_cast<double>(order.size())) {
        // Script numbers start at 1 and `order` at 0, so 2 takes order[1]; EngineGroup turns that
        // entry into an index for match.Groups.
        group = RegexValue::EngineGroup(pattern.Matcher(),
                                        order[static_cast<std::size_t>(*number) - 1]);
      }
    }
  } else if (which.IsText()) {
    group = RegexValue::EngineGroup(pattern.Matcher(), which.TextView());
  }
  // The bounds come before the lookup, and a slot without a span means the group took no part in
  // the match.
  if (group < 0 || static_cast<std::size_t>(group) >= match.Groups.size() ||
      !match.Groups[static_cast<std::size_t>(group)]) {
    return Value();
  }
  const RegexMatch::Span span = *match.Groups[static_cast<std::size_t>(group)];
  return Value::Text(text.substr(span.Start, span.Length));
}

Value PatternGroups::Call(const RefinedTypeValue& value, const RegexValue& pattern,
                          const Value& given, bool raw) {
  const Value& which = Values::Unwrap(given);
  // Runs before the match, so a group the pattern lacks raises an error, and a null result is left
  // for a group that exists but captured nothing or a text that doesn't match.
  if (auto problem = Problem(pattern, value.Type->Name(), which)) {
    throw WendrilException(*problem, u"Value");
  }
  // The pattern runs over the text chosen here, so raw text that fits only once normalized gives
  // null.
  if (raw) return Read(pattern, value.RawText, which);
  return Read(pattern, TypeRules::TextOf(value.Checked), which);
}

Value PatternGroups::Call(const RefinedTypeValue& value, const RegexValue& pattern,
                          CallContext& context) {
  RefinedType::ArgumentReader reader = RefinedType::GetArgumentReader();
  std::vector<Value> arguments = reader ? reader(context) : std::vector<Value>{};
  // With no reader installed or no argument given, `which` is a null value, which Problem refuses
  // as neither number nor text. A missing second argument means raw is off.
  const Value which = arguments.empty() ? Value() : arguments[0];
  const bool raw = arguments.size() > 1 && Values::Truthy(arguments[1]);
  return Call(value, pattern, which, raw);
}

std::vector<std::u16string> PatternGroups::NamedGroups(const std::vector<std::u16string>& order) {
  std::vector<std::u16string> named;
  for (const std::u16string& entry : order) {
    // Unnamed groups stand in `order` as digits, so an order of `1`, `divisor` leaves just
    // `divisor`.
    if (!IsAsciiDigits(entry)) named.push_back(entry);
  }
  return named;
}

}  // namespace Wendril::Core
