/*
 * Turns script text into compiled regex values and turns matches back into script maps. `From` and
 * `TryParse` split the text into pattern and flags and compile it; the group functions then
 * translate between the engine's numbering, which counts every group, and the script's, which
 * counts only the unnamed ones. `MatchMap` relies on that translation to fill its lists.
 * Whole-text matching uses a second, anchored pattern that is compiled on first use and kept with
 * the value.
 */
#include "Wendril.Core/Runtime/Values/RegexValue.h"

#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/TextHash.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {

namespace {

std::u16string Number(size_t n) { return Syntax::Utf8::Decode(std::to_string(n)); }

// Zero doubles as "not a flag": `TryParse` rejects a letter on that answer, so a new option needs
// a nonzero bit.
uint32_t OptionOf(char16_t flag) {
  switch (flag) {
    case u'i':
      return CompiledRegex::IgnoreCase;
    case u'm':
      return CompiledRegex::Multiline;
    case u's':
      return CompiledRegex::Singleline;
    case u'x':
      return CompiledRegex::IgnoreWhiteSpace;
    default:
      return 0;
  }
}

// The reason becomes a sentence of its own, so its first letter is raised. Full stops at the end
// are dropped because `From` puts the problem inside a sentence and adds the stop itself.
std::u16string CompileProblem(const CompiledRegex::CompileError& error) {
  std::u16string reason = error.Message;
  if (!reason.empty()) reason[0] = Syntax::TextCase::UpperAscii(reason[0]);
  std::u16string problem = u"the pattern is invalid at character " + Number(error.Offset);
  if (!reason.empty()) problem += u". " + reason;
  while (!problem.empty() && problem.back() == u'.') problem.pop_back();
  return problem;
}

// Tells the script's names for unnamed groups ("1", "2") from written names; an empty name is not
// a number.
bool IsNumberName(std::u16string_view name) {
  if (name.empty()) return false;
  for (char16_t c : name)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// The engine numbers every group as written; scripts number the unnamed groups first (1, 2,
// ...) and know named groups by name. This is the k-th unnamed group's engine number.
int UnnamedGroup(const CompiledRegex& m, size_t k) {
  size_t seen = 0;
  for (uint32_t g = 1; g <= m.GroupCount(); ++g) {
    bool named = false;
    for (const auto& n : m.Names()) named = named || n.Number == g;
    // `seen` moves only on unnamed groups, as the test stops early on a named one. In
    // `(a)(?<y>b)(c)` the second unnamed group is engine group 3. Fewer than k unnamed groups
    // gives -1.
    if (!named && ++seen == k) return static_cast<int>(g);
  }
  return -1;
}

// The group names the matcher knows, in script numbering: unnamed groups as "1", "2", ...,
// then the named ones in the order they are written.
std::vector<std::u16string> MatcherNames(const CompiledRegex& m) {
  std::vector<std::u16string> names;
  size_t unnamed = 0;
  for (uint32_t g = 1; g <= m.GroupCount(); ++g) {
    bool named = false;
    for (const auto& n : m.Names()) named = named || n.Number == g;
    if (!named) names.push_back(Number(++unnamed));
  }
  // Sorting pairs by number first gives the written order, whatever order `Names()` has.
  std::vector<std::pair<uint32_t, std::u16string>> by_number;
  for (const auto& n : m.Names()) by_number.emplace_back(n.Number, n.Name);
  std::sort(by_number.begin(), by_number.end());
  for (auto& [number, name] : by_number) names.push_back(name);
  return names;
}

}  // namespace

// `text_` is built from the members, since the parameters have been moved from by then. That needs
// `pattern_` and `flags_` to stay declared before `text_` in the class, because members are
// initialized in declaration order.
RegexValue::RegexValue(std::u16string pattern, std::u16string flags,
                       std::shared_ptr<const CompiledRegex> matcher) noexcept
    : HeapObject(ValueKind::Regex),
      pattern_(std::move(pattern)),
      flags_(std::move(flags)),
      text_(u"/" + pattern_ + u"/" + flags_),
      matcher_(std::move(matcher)) {}

// `regex` is set only on success and `problem` only on failure. A bare `a` and `/a/` end up with
// the same text and so are equal, while flags keep their written order: `/a/im` and `/a/mi`
// differ.
bool RegexValue::TryParse(std::u16string_view text, Ref<RegexValue>& regex,
                          std::u16string& problem) {
  std::u16string_view pattern = text;
  std::u16string_view flags;
  size_t last = text.rfind(u'/');
  // The last slash ends the pattern, so slashes inside it need no escape: `/a/b/i` is pattern
  // `a/b` with flag `i`. If something other than lowercase letters follows that slash, as in
  // `/a/B`, the whole text is taken as a bare pattern. No letters at all is fine and means no
  // flags.
  if (text.size() > 1 && text[0] == u'/' && last != std::u16string_view::npos && last > 0) {
    bool letters = true;
    for (char16_t c : text.substr(last + 1)) letters = letters && c >= u'a' && c <= u'z';
    if (letters) {
      pattern = text.substr(1, last - 1);
      flags = text.substr(last + 1);
    }
  }
  uint32_t options = 0;
  // Unknown letters are looked for before doubled ones, so `/a/iiz` reports the `z`.
  for (char16_t f : flags) {
    if (OptionOf(f) == 0) {
      problem = u"'" + std::u16string(1, f) + u"' isn't a regex flag (use i, m, s and x)";
      return false;
    }
  }
  for (size_t i = 0; i < flags.size(); ++i) {
    if (flags.find(flags[i], i + 1) != std::u16string_view::npos) {
      problem = u"a flag is given twice";
      return false;
    }
    options |= OptionOf(flags[i]);
  }
  CompiledRegex::CompileError error;
  auto matcher = CompiledRegex::Compile(pattern, options, error);
  if (!matcher) {
    problem = CompileProblem(error);
    return false;
  }
  regex = MakeRef<RegexValue>(std::u16string(pattern), std::u16string(flags), std::move(matcher));
  return true;
}

// Unwraps first, so a refined regex is returned as the regex it holds, without compiling again.
Ref<RegexValue> RegexValue::From(const Value& value, std::u16string_view what) {
  const Value& v = Values::Unwrap(value);
  if (v.Kind() == ValueKind::Regex) return Ref<RegexValue>(v.As<RegexValue>());
  std::u16string text = Values::ToStr(v);
  Ref<RegexValue> regex;
  std::u16string problem;
  if (!TryParse(text, regex, problem))
    throw WendrilException(u"'" + text + u"' isn't a regular expression for " +
                               std::u16string(what) + u": " + problem + u".",
                           u"Value");
  return regex;
}

// Scans the pattern's text for opening brackets, then checks the findings against the matcher,
// which has the last word on which groups exist. `(a)(?<y>b)(c)` gives "1", "y", "2".
std::vector<std::u16string> RegexValue::GroupOrder(const CompiledRegex& matcher) {
  std::u16string_view p = matcher.Pattern();
  std::vector<std::u16string> order;
  size_t unnamed = 0;
  bool in_class = false;
  for (size_t i = 0; i < p.size(); ++i) {
    char16_t c = p[i];
    // An escaped character is passed over whole, so `\(` opens no group and `\[` no class.
    if (c == u'\\') {
      ++i;
      continue;
    }
    // Inside a class a bracket is a plain character, so `[(]` adds no group.
    if (in_class) {
      in_class = c != u']';
      continue;
    }
    if (c == u'[') {
      in_class = true;
      continue;
    }
    if (c != u'(') continue;
    // After `(?` only `<name>` and `'name'` capture. `(?<=` and `(?<!` begin like a name but are
    // lookbehinds, so they are left out.
    if (i + 1 < p.size() && p[i + 1] == u'?') {
      if (i + 2 < p.size() && (p[i + 2] == u'<' || p[i + 2] == u'\'')) {
        char16_t close = p[i + 2] == u'<' ? u'>' : u'\'';
        if (i + 3 < p.size() && (p[i + 3] == u'=' || p[i + 3] == u'!')) continue;
        size_t end = p.find(close, i + 3);
        if (end != std::u16string_view::npos && end > i + 3)
          order.emplace_back(p.substr(i + 3, end - i - 3));
      }
      continue;
    }
    order.push_back(Number(++unnamed));
  }
  std::vector<std::u16string> known = MatcherNames(matcher);
  std::vector<std::u16string> result;
  // Drops names the matcher doesn't know, such as a number counted for a bracket in a comment, and
  // keeps a repeated name once, at its first place.
  for (auto& name : order)
    if (std::find(known.begin(), known.end(), name) != known.end() &&
        std::find(result.begin(), result.end(), name) == result.end())
      result.push_back(std::move(name));
  // Unnamed groups the scan missed go at the end, so each still has its place among the captures.
  for (auto& name : known)
    if (IsNumberName(name) && std::find(result.begin(), result.end(), name) == result.end())
      result.push_back(name);
  return result;
}

// "0" is the whole match; other digits count unnamed groups, so the result can be a higher number
// than the name.
int RegexValue::EngineGroup(const CompiledRegex& matcher, std::u16string_view name) {
  if (IsNumberName(name)) {
    size_t k = 0;
    for (char16_t c : name) k = k * 10 + static_cast<size_t>(c - u'0');
    return k == 0 ? 0 : UnnamedGroup(matcher, k);
  }
  for (const auto& n : matcher.Names())
    if (n.Name == name) return static_cast<int>(n.Number);
  return -1;
}

Value RegexValue::MatchMap(const CompiledRegex& matcher, const RegexMatch& match,
                           std::u16string_view subject) {
  // A group that took no part in the match, or that the matcher lacks (-1), becomes the empty
  // `Value()`. Spans are offsets into `subject`, so it must be the text that was matched.
  auto captured = [&](int group) -> Value {
    if (group < 0 || static_cast<size_t>(group) >= match.Groups.size() || !match.Groups[group])
      return Value();
    const auto& span = *match.Groups[static_cast<size_t>(group)];
    return Value::Text(subject.substr(span.Start, span.Length));
  };
  auto map = MapObject::Make();
  map->Set(u"text", captured(0));
  map->Set(u"index", Value::Number(match.Groups.empty() || !match.Groups[0]
                                       ? 0.0
                                       : static_cast<double>(match.Groups[0]->Start)));
  auto groups = MapObject::Make();
  for (const auto& name : MatcherNames(matcher))
    if (!IsNumberName(name)) groups->Set(name, captured(EngineGroup(matcher, name)));
  map->Set(u"groups", Value::Object(std::move(groups)));
  auto captures = ListObject::Make();
  // Named groups appear here too: for `(a)(?<y>b)` on "ab", `groups` holds only `y`, while
  // `captures` holds "a" and "b".
  for (const auto& name : GroupOrder(matcher))
    captures->Append(captured(EngineGroup(matcher, name)));
  map->Set(u"captures", Value::Object(std::move(captures)));
  return Value::Object(std::move(map));
}

std::shared_ptr<const CompiledRegex> RegexValue::WholeWordPattern(const CompiledRegex& matcher) {
  CompiledRegex::CompileError error;
  // The inner group keeps alternatives together: `a|b` would otherwise become `\Aa|b\z`, with each
  // anchor on one side only. It doesn't capture, so group numbers stay the same.
  std::u16string pattern = u"\\A(?:" + std::u16string(matcher.Pattern()) + u")\\z";
  auto whole = CompiledRegex::Compile(pattern, matcher.Options(), error);
  if (!whole && error.MissingClosingParenthesis) {
    // A `#` comment under the x flag ran to the end and swallowed the closing bracket.
    pattern = u"\\A(?:" + std::u16string(matcher.Pattern()) + u"\n)\\z";
    // The line break is tried only now because without the x flag it would be a character to
    // match.
    whole = CompiledRegex::Compile(pattern, matcher.Options(), error);
  }
  return whole;
}

bool RegexValue::MatchesWholeWord(const RegexValue& regex, std::u16string_view text) {
  // `call_once` lets threads share one value: one compiles, the others wait. A null result is kept
  // too, so a failed compile isn't repeated and the answer stays false.
  std::call_once(regex.whole_once_, [&] { regex.whole_ = WholeWordPattern(*regex.matcher_); });
  if (!regex.whole_) return false;
  const CompiledRegex& whole = *regex.whole_;
  // `Run` is here for its `Timeout` error alone; the matcher it hands over is ignored in favour of
  // the anchored one.
  return regex.Run([&](const CompiledRegex&) { return whole.IsMatch(text); });
}

void RegexValue::ThrowTimeout() const {
  throw WendrilException(u"The regular expression " + text_ +
                             u" took longer than a second to match, so it was stopped. Simplify "
                             u"it, such as by removing nested repeats like (a+)+.",
                         u"Timeout");
}

bool RegexValue::OwnEquals(const HeapObject& other) const {
  return other.Kind() == ValueKind::Regex && static_cast<const RegexValue&>(other).text_ == text_;
}

// Hashes the same text that `OwnEquals` compares, so equal regexes hash alike.
std::size_t RegexValue::OwnHash() const { return TextHash(text_); }

}  // namespace Wendril::Core
