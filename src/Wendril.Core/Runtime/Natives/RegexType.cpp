/*
 * Implements parsing and the members of regex values: testing, matching, replacing and splitting
 * text. Each text member fetches its regex and its text argument, then hands the engine work to
 * RegexValue::Run through a callback. Finding all matches goes through ForEachMatch, which
 * match_all, replace and split share, so they agree on what counts as a match. Replace differs in
 * gathering the matches first and building its output afterwards, with GroupText and Expand
 * filling in group references. DeclareMembers binds these functions to their names in the
 * language.
 */
#include "Wendril.Core/Runtime/Natives/RegexType.h"

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/RegexValue.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {

namespace {

// Dereferences the cast without a check, so self must hold a regex value.
const RegexValue& Of(const Value& self) { return *self.As<RegexValue>(); }

// A missing argument reads as empty text; any other value is converted to text first.
std::u16string TextArgument(CallContext& context, std::size_t index, std::u16string_view name) {
  const Value* argument = context.Argument(index, name);
  return argument ? Values::ToStr(*argument) : std::u16string();
}

// Calls `each` for every match, left to right without overlap; an empty match
// moves one character on, so the walk always ends.
template <typename Each>
void ForEachMatch(const RegexValue& regex, std::u16string_view text, Each each) {
  regex.Run([&](const CompiledRegex& matcher) {
    // One match object is reused for the whole walk, so a callback that keeps a match must copy
    // it, as Replace does.
    RegexMatch match;
    std::size_t at = 0;
    // The <= lets a search start at the very end of the text, where a pattern such as /$/ still
    // has an empty match.
    while (at <= text.size() && matcher.Match(text, at, match)) {
      const auto whole = *match.Groups[0];
      each(match);
      at = whole.Start + whole.Length;
      if (whole.Length == 0) {
        // After an empty match, step over both halves of a surrogate pair, so that the next search
        // doesn't start in the middle of a character.
        const bool pair = at + 1 < text.size() && text[at] >= 0xD800 && text[at] <= 0xDBFF &&
                          text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF;
        at += pair ? 2 : 1;
      }
    }
    // Gives Run a value to return; the result is not used.
    return 0;
  });
}

// The text of a group given by number or by name, as a view into `text`, which must outlive it. An
// unknown group and one that took no part in the match both give an empty view.
std::u16string_view GroupText(const CompiledRegex& matcher, const RegexMatch& match,
                              std::u16string_view text, std::u16string_view name) {
  int number = -1;
  // Up to five digits are read as a group number, a length that can't overflow an int. Anything
  // else that isn't empty is looked up as a name.
  if (!name.empty() && name.size() < 6 &&
      name.find_first_not_of(u"0123456789") == std::u16string_view::npos) {
    number = 0;
    for (char16_t c : name) number = number * 10 + (c - u'0');
  } else if (!name.empty()) {
    number = RegexValue::EngineGroup(matcher, name);
  }
  if (number < 0 || static_cast<std::size_t>(number) >= match.Groups.size() ||
      !match.Groups[static_cast<std::size_t>(number)]) {
    return {};
  }
  const auto span = *match.Groups[static_cast<std::size_t>(number)];
  return text.substr(span.Start, span.Length);
}

// `replacement` with $1, ${name} and $$ filled in from one match.
void Expand(std::u16string& out, std::u16string_view replacement, const CompiledRegex& matcher,
            const RegexMatch& match, std::u16string_view text) {
  for (std::size_t i = 0; i < replacement.size(); ++i) {
    const char16_t c = replacement[i];
    // A $ at the very end has nothing to refer to and is kept as it is.
    if (c != u'$' || i + 1 >= replacement.size()) {
      out += c;
      continue;
    }
    const char16_t next = replacement[i + 1];
    if (next == u'$') {
      out += u'$';
      ++i;
    } else if (next == u'{') {
      const std::size_t close = replacement.find(u'}', i + 2);
      // Without a closing brace the $ is plain text, and the loop goes on to copy the { and what
      // follows.
      if (close == std::u16string_view::npos) {
        out += c;
        continue;
      }
      out.append(GroupText(matcher, match, text, replacement.substr(i + 2, close - i - 2)));
      i = close;
    } else if (next >= u'0' && next <= u'9') {
      // Takes at most two digits, so $123 is group 12 followed by a 3, and $0 is the whole match.
      // With groups 2026 and 11, '$2/$1' becomes 11/2026.
      std::size_t end = i + 1;
      while (end < replacement.size() && end - i <= 2 && replacement[end] >= u'0' &&
             replacement[end] <= u'9') {
        ++end;
      }
      out.append(GroupText(matcher, match, text, replacement.substr(i + 1, end - i - 1)));
      // The loop's own ++i then moves to the first character after the digits.
      i = end - 1;
    } else {
      out += c;
    }
  }
}

Value Test(const Value& self, CallContext& context) {
  const RegexValue& regex = Of(self);
  const std::u16string text = TextArgument(context, 0, u"text");
  return Value::Boolean(
      regex.Run([&](const CompiledRegex& matcher) { return matcher.IsMatch(text); }));
}

// Only the first match from the start of the text is wanted, so this calls the matcher directly.
// No match gives a null value, not an empty map.
Value Match(const Value& self, CallContext& context) {
  const RegexValue& regex = Of(self);
  const std::u16string text = TextArgument(context, 0, u"text");
  return regex.Run([&](const CompiledRegex& matcher) {
    RegexMatch match;
    return matcher.Match(text, 0, match) ? RegexValue::MatchMap(matcher, match, text) : Value();
  });
}

// Each map is built inside the callback, while the reused match still holds that result. No match
// gives an empty list.
Value MatchAll(const Value& self, CallContext& context) {
  const RegexValue& regex = Of(self);
  const std::u16string text = TextArgument(context, 0, u"text");
  std::vector<Value> maps;
  ForEachMatch(regex, text, [&](const RegexMatch& match) {
    maps.push_back(RegexValue::MatchMap(regex.Matcher(), match, text));
  });
  return Value::Object(ListObject::Make(std::move(maps)));
}

// `with` is either a function called once for each match or text expanded by Expand. Function
// results are inserted as they are, so a $1 in one is not expanded. If `with` is missing, the
// matches are removed.
Value Replace(const Value& self, CallContext& context) {
  const RegexValue& regex = Of(self);
  const std::u16string text = TextArgument(context, 0, u"text");
  const Value* with = context.Argument(1, u"with");
  const bool call = with && with->IsFunction();
  const std::u16string replacement = with && !call ? Values::ToStr(*with) : std::u16string();
  // Matches first, so that a function runs outside the engine's limit.
  std::vector<RegexMatch> matches;
  ForEachMatch(regex, text, [&](const RegexMatch& match) { matches.push_back(match); });
  std::u16string out;
  // The end of the last match copied. Text between it and the next match goes out unchanged, which
  // also keeps the characters stepped over after empty matches.
  std::size_t from = 0;
  for (const RegexMatch& match : matches) {
    const auto whole = *match.Groups[0];
    out.append(std::u16string_view(text).substr(from, whole.Start - from));
    if (call) {
      const Value argument = RegexValue::MatchMap(regex.Matcher(), match, text);
      const Value result = context.Owner.Call(*with, std::span<const Value>(&argument, 1), nullptr,
                                              context.CallScope, context.CallModule);
      out += Values::ToStr(result);
    } else {
      Expand(out, replacement, regex.Matcher(), match, text);
    }
    from = whole.Start + whole.Length;
  }
  // Copies what follows the last match; with no matches that is the whole text.
  out.append(std::u16string_view(text).substr(std::min(from, text.size())));
  return Value::Text(out);
}

Value Split(const Value& self, CallContext& context) {
  const RegexValue& regex = Of(self);
  const std::u16string text = TextArgument(context, 0, u"text");
  const std::u16string_view view = text;
  std::vector<Value> pieces;
  std::size_t from = 0;
  ForEachMatch(regex, view, [&](const RegexMatch& match) {
    const auto whole = *match.Groups[0];
    pieces.push_back(Value::Text(view.substr(from, whole.Start - from)));
    // Captured separators are kept as pieces of their own: /(,)/ splits 'a,b' into a, the comma
    // and b. Groups that took no part add nothing.
    for (std::size_t g = 1; g < match.Groups.size(); ++g) {
      if (match.Groups[g]) {
        pieces.push_back(Value::Text(view.substr(match.Groups[g]->Start, match.Groups[g]->Length)));
      }
    }
    from = whole.Start + whole.Length;
  });
  // The tail is added even when empty, so text without a match gives a list of one piece.
  pieces.push_back(Value::Text(view.substr(std::min(from, view.size()))));
  return Value::Object(ListObject::Make(std::move(pieces)));
}

Value PatternOf(const Value& self) { return Value::Text(Of(self).Pattern()); }
Value FlagsOf(const Value& self) { return Value::Text(Of(self).Flags()); }

}  // namespace

// Sets result only on success and problem only on failure, where it carries the reason TryParse
// gave.
bool RegexType::Parse(std::u16string_view text, Value& result,
                      std::optional<std::u16string>& problem) const {
  Ref<RegexValue> regex;
  std::u16string why;
  if (!RegexValue::TryParse(text, regex, why)) {
    problem = std::move(why);
    return false;
  }
  result = Value::Object(std::move(regex));
  return true;
}

// RefusesMissing and Examples follow the member they belong to in the chain, so a new member must
// bring its own calls directly behind it.
void RegexType::DeclareMembers(NativeMembers& members) const {
  members
      .Method(u"test", u"text: string",
              u"True when the text matches somewhere (use ^ and $ to match all of it).", u"bool",
              &Test)
      .RefusesMissing()
      .Examples(u"regex->test", u"/^[a-z]+$/i->test('Hello')")
      .Method(u"match", u"text: string",
              u"The first match: { text, index, groups, captures }, where groups holds named "
              u"groups (?<name>...) and captures numbered ones. null if none.",
              u"map", &Match)
      .RefusesMissing()
      .Examples(u"regex->match", u"/(\\d{4})-(\\d\\d)/->match('Due 2026-11').groups")
      .Method(u"match_all", u"text: string",
              u"Every match, as { text, index, groups, captures } maps.", u"list", &MatchAll)
      .RefusesMissing()
      .Examples(u"regex->match_all", u"/\\d+/->match_all('3 cats, 12 dogs')->map(fn(m) => $m.text)")
      .Method(u"replace", u"text: string, with",
              u"The text with every match replaced. with is text, where $1 and ${name} are "
              u"groups, or fn(match) returning text.",
              u"string", &Replace)
      .RefusesMissing()
      .Examples(u"regex->replace", u"/(\\d{4})-(\\d\\d)/->replace('2026-11', '$2/$1')")
      .Method(u"split", u"text: string", u"The text split at every match.", u"list", &Split)
      .RefusesMissing()
      .Examples(u"regex->split", u"/\\s*[,;]\\s*/->split('tea, coffee;milk')")
      .Field(u"pattern", u"string", u"The pattern, without slashes or flags.", &PatternOf)
      .Examples(u"regex.pattern", u"/^[a-z]+$/i.pattern")
      .Field(u"flags", u"string", u"The flags, such as i.", &FlagsOf)
      .Examples(u"regex.flags", u"/^[a-z]+$/i.flags");
}

}  // namespace Wendril::Core
