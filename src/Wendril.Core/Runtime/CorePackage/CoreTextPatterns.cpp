// Text methods that take a regular expression: tests, every match, and the regex forms of
// ->replace() and ->split(). Every match runs under the regex limit.
#include "Wendril.Core/Runtime/CorePackage/CoreTextPatterns.h"

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/CorePackage/MethodSupport.h"
#include "Wendril.Core/Runtime/Values/RegexValue.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {

namespace {

using namespace Methods;

std::u16string_view View(const Value& receiver) { return Values::Unwrap(receiver).TextView(); }

// Calls `each` for every match in order; an empty match moves one code unit on.
template <typename Each>
void ForEachMatch(const RegexValue& regex, std::u16string_view text, Each each) {
  // The whole loop, with the calls of `each`, happens inside one Run. The 0 at the end is only
  // there because Run hands back what its function returns.
  regex.Run([&](const CompiledRegex& matcher) {
    RegexMatch match;
    std::size_t at = 0;
    // The test is <= so that an empty match at the very end is still found. For a* on "ba" the
    // matches are empty at 0, "a" at 1 and empty at 2; then `at` is 3 and the loop ends.
    while (at <= text.size() && matcher.Match(text, at, match)) {
      const auto whole = *match.Groups[0];
      each(match);
      // Without the extra step an empty match would be found again at the same place for ever.
      at = whole.Start + whole.Length + (whole.Length == 0 ? 1 : 0);
    }
    return 0;
  });
}

Value Matches(const Value& receiver, CallContext& context) {
  const Ref<RegexValue> regex = RegexValue::From(Need(context, 0, u"pattern"), u"->matches()");
  const std::u16string_view text = View(receiver);
  return Value::Boolean(
      regex->Run([&](const CompiledRegex& matcher) { return matcher.IsMatch(text); }));
}

// Gives whole matches only and ignores the groups: (\d)\d on "12 34" gives "12" and "34".
Value FindAll(const Value& receiver, CallContext& context) {
  const Ref<RegexValue> regex = RegexValue::From(Need(context, 0, u"pattern"), u"->find_all()");
  const std::u16string_view text = View(receiver);
  std::vector<Value> out;
  ForEachMatch(*regex, text, [&](const RegexMatch& match) {
    out.push_back(Value::Text(text.substr(match.Groups[0]->Start, match.Groups[0]->Length)));
  });
  return MakeList(std::move(out));
}

// The text of group `name` (a number or a name) of a match; empty when it took no part.
std::u16string_view Group(const CompiledRegex& matcher, const RegexMatch& match,
                          std::u16string_view text, std::u16string_view name) {
  int number = -1;
  // A name of up to five digits is read as a group number; the limit keeps the sum well inside an
  // int. Anything else is looked up as a name.
  if (!name.empty() && name.find_first_not_of(u"0123456789") == std::u16string_view::npos &&
      name.size() < 6) {
    number = 0;
    for (char16_t c : name) number = number * 10 + (c - u'0');
  } else {
    number = RegexValue::EngineGroup(matcher, name);
  }
  // A name the pattern lacks, a number past its last group and a group that took no part all end
  // here, so a replacement gets an empty text for them and no error.
  if (number < 0 || static_cast<std::size_t>(number) >= match.Groups.size() ||
      !match.Groups[static_cast<std::size_t>(number)]) {
    return {};
  }
  const auto span = *match.Groups[static_cast<std::size_t>(number)];
  return text.substr(span.Start, span.Length);
}

}  // namespace

bool TextPatterns::IsRegex(const Value& value) {
  return Values::Unwrap(value).Kind() == ValueKind::Regex;
}

// Copies the text between matches as it is and reads the replacement afresh for each match. With
// (\w)-(\w) and "$2-$1", "a-b" becomes "b-a".
Value TextPatterns::Replace(std::u16string_view text, const Value& pattern,
                            std::u16string_view replacement) {
  const Ref<RegexValue> regex = RegexValue::From(Values::Unwrap(pattern), u"->replace()");
  std::u16string out;
  std::size_t from = 0;
  ForEachMatch(*regex, text, [&](const RegexMatch& match) {
    const auto whole = *match.Groups[0];
    out.append(text.substr(from, whole.Start - from));
    for (std::size_t i = 0; i < replacement.size(); ++i) {
      // A "$" at the very end has nothing to name and is copied like any other character.
      if (replacement[i] != u'$' || i + 1 >= replacement.size()) {
        out += replacement[i];
        continue;
      }
      std::size_t end = i + 1;
      std::u16string_view name;
      if (replacement[end] == u'{') {
        const std::size_t close = replacement.find(u'}', end);
        // With no closing brace only the "$" is copied here; the "{" and what follows come through
        // as plain characters in later rounds.
        if (close == std::u16string_view::npos) {
          out += replacement[i];
          continue;
        }
        name = replacement.substr(end + 1, close - end - 1);
        end = close + 1;
      } else if (replacement[end] >= u'0' && replacement[end] <= u'9') {
        // Takes two digits at most, so "$123" is group 12 followed by a "3"; ${123} reaches higher
        // numbers. There is no falling back to group 1 when group 12 doesn't exist.
        while (end < replacement.size() && replacement[end] >= u'0' && replacement[end] <= u'9' &&
               end - i < 3) {
          ++end;
        }
        name = replacement.substr(i + 1, end - i - 1);
      } else if (replacement[end] == u'$') {
        out += u'$';
        ++i;
        continue;
      } else {
        out += replacement[i];
        continue;
      }
      out.append(Group(regex->Matcher(), match, text, name));
      // The loop's own ++i then lands on the first character after the reference.
      i = end - 1;
    }
    from = whole.Start + whole.Length;
  });
  out.append(text.substr(std::min(from, text.size())));
  return Value::Text(out);
}

Value TextPatterns::Split(std::u16string_view text, const Value& pattern) {
  const Ref<RegexValue> regex = RegexValue::From(Values::Unwrap(pattern), u"->split()");
  std::vector<Value> parts;
  std::size_t from = 0;
  ForEachMatch(*regex, text, [&](const RegexMatch& match) {
    const auto whole = *match.Groups[0];
    // Empty matches at either end would add empty items. Skipping them lets an empty pattern split
    // "abc" into "a", "b" and "c".
    if (whole.Length == 0 && (whole.Start == 0 || whole.Start >= text.size())) return;
    parts.push_back(Value::Text(text.substr(from, whole.Start - from)));
    // With the pattern (,) "a,b" gives "a", "," and "b". A group that took no part adds no item,
    // so the number of items between two parts can vary.
    for (std::size_t g = 1; g < match.Groups.size(); ++g) {
      if (match.Groups[g]) {
        parts.push_back(Value::Text(text.substr(match.Groups[g]->Start, match.Groups[g]->Length)));
      }
    }
    from = whole.Start + whole.Length;
  });
  // The rest is added even when it is empty: no match gives a list of the whole text, and "a,"
  // split at a comma gives "a" and an empty text.
  parts.push_back(Value::Text(text.substr(std::min(from, text.size()))));
  return MakeList(std::move(parts));
}

void CorePackage::RegisterTextPatterns(PackageBuilder& builder) {
  builder.Method(u"string", u"matches", Matches, u"pattern: regex");
  builder.Method(u"string", u"find_all", FindAll, u"pattern: regex");
}

}  // namespace Wendril::Core
