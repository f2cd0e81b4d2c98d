// The methods of text values. Positions and lengths are UTF-16 code units and never split a
// surrogate pair; "characters" are grapheme clusters.
#include <algorithm>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/CorePackage/CoreTextPatterns.h"
#include "Wendril.Core/Runtime/CorePackage/MethodSupport.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/NumberCast.h"
#include "Wendril.Core/Runtime/Values/TextObject.h"
#include "Wendril.Core/Runtime/Values/TextSearch.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Core/Runtime/Values/WholeNumbers.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Core {
namespace {

using namespace Methods;

using Syntax::CharClass::IsWhiteSpace;

// Gives script text its methods: each takes the receiver and the call's arguments, reads the text
// through View and returns a Value, and RegisterStringMethods binds them to their script names.
// Searching, slicing and counting work on code units, with Whole moving cuts off the middle of a
// surrogate pair. Methods that deal in characters take their ranges from Clusters, where IsPlain
// decides whether ICU is needed. Searches that ignore case run on lowered copies and use the
// positions found there in the original text, which holds only as long as lowering keeps the
// length.
bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A cut between the halves of a surrogate pair moves back by one.
std::size_t Whole(std::u16string_view text, std::size_t at) {
  // For "a" followed by one surrogate pair, a cut at 2 falls between the halves and moves to 1.
  // Cuts at 0 and at the end of the text stay as they are.
  if (at >= 1 && at < text.size() && IsLow(text[at]) && IsHigh(text[at - 1])) return at - 1;
  return at;
}

// Whether every code unit is a character of its own.
bool IsPlain(std::u16string_view text) {
  for (char16_t c : text) {
    if (c < 0x80) {
      // A carriage return followed by a line feed is one grapheme cluster, so any text with a
      // carriage return is left to the full rules.
      if (c == u'\r') return false;
      continue;
    }
    // Surrogates, the zero width joiner, variation selectors and Hangul Jamo can form one
    // character with their neighbours. Refusing too much costs only speed, since callers then take
    // the cluster route; accepting too much would split characters.
    if ((c >= 0xD800 && c <= 0xDFFF) || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) ||
        (c >= 0x1100 && c <= 0x11FF)) {
      return false;
    }
    const std::int8_t type = u_charType(c);
    if (type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK ||
        type == U_ENCLOSING_MARK || type == U_FORMAT_CHAR) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Returns half-open ranges in text order, each starting where the one before it ended. "e" with a
// combining accent and then "x" gives (0, 2) and (2, 3); an empty text gives no ranges, so callers
// that use front() or back() must rule it out first.
std::vector<std::pair<std::size_t, std::size_t>> Methods::Clusters(std::u16string_view text) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  if (IsPlain(text)) {
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) out.emplace_back(i, i + 1);
    return out;
  }
  // Setting a text changes the iterator's state, so each thread has its own. It is created on
  // first use and then kept, because creating one is costly.
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    return std::unique_ptr<icu::BreakIterator>(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  }();
  // This constructor refers to the caller's buffer instead of copying it, and `false` says that
  // the buffer need not end in a null. The text therefore has to stay alive through the loop; the
  // next call sets a new text before it reads anything.
  icu::UnicodeString copy(false, reinterpret_cast<const UChar*>(text.data()),
                          static_cast<std::int32_t>(text.size()));
  iterator->setText(copy);
  std::int32_t start = iterator->first();
  for (std::int32_t end = iterator->next(); end != icu::BreakIterator::DONE;
       start = end, end = iterator->next()) {
    out.emplace_back(static_cast<std::size_t>(start), static_cast<std::size_t>(end));
  }
  return out;
}

namespace {

// The view owns nothing, so it may be used only while the receiver's text is alive.
std::u16string_view View(const Value& receiver) { return Values::Unwrap(receiver).TextView(); }
Value Str(std::u16string_view text) { return Value::Text(text); }

bool EqualUnits(std::u16string_view a, std::u16string_view b, bool ignore_case) {
  // The length test also holds when case is ignored, since lowering does not change a text's
  // length; it spares the two lowered copies for most unequal lengths.
  if (a.size() != b.size()) return false;
  if (!ignore_case) return a == b;
  return Syntax::TextCase::ToLowerInvariant(a) == Syntax::TextCase::ToLowerInvariant(b);
}

// The first position of `needle` at or after `from`, ordinal or ignoring case.
std::size_t Search(std::u16string_view text, std::u16string_view needle, bool ignore_case,
                   std::size_t from = 0) {
  if (!ignore_case) return TextSearch::Find(text, needle, from);
  // Both sides are lowered and searched by code unit. The position returned is used on the
  // original text, so the mapping must not move anything.
  const std::u16string t = Syntax::TextCase::ToLowerInvariant(text);
  const std::u16string n = Syntax::TextCase::ToLowerInvariant(needle);
  return t.find(n, from);
}

Value Trim(const Value& receiver, CallContext& context) {
  const std::u16string_view text = View(receiver);
  const bool start_flag = Flag(context, 1, u"start"), end_flag = Flag(context, 2, u"end");
  // No flag or both flags trim both ends; a single flag limits the trim to its side. With start:
  // true alone, `start` is true and `end` becomes false || !true, which is false.
  const bool start = start_flag || !end_flag, end = end_flag || !start_flag;
  const Value* set_arg = ArgSet(context, 0, u"characters");
  std::size_t from = 0, to = text.size();
  if (!set_arg) {
    if (start)
      while (from < to && IsWhiteSpace(text[from])) ++from;
    if (end)
      while (to > from && IsWhiteSpace(text[to - 1])) --to;
    return Str(text.substr(from, to - from));
  }
  const std::u16string set = Values::ToStr(*set_arg);
  std::vector<char32_t> points;
  // The set is broken into code points so that a surrogate pair counts as one character. Unpaired
  // halves are left out and so are never trimmed.
  for (std::size_t i = 0; i < set.size(); ++i) {
    if (IsHigh(set[i]) && i + 1 < set.size() && IsLow(set[i + 1])) {
      // Joins the two halves into a code point: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
      // 0x1F600.
      points.push_back(0x10000 + ((char32_t(set[i]) - 0xD800) << 10) + (set[i + 1] - 0xDC00));
      ++i;
    } else if (!IsHigh(set[i]) && !IsLow(set[i])) {
      points.push_back(set[i]);
    }
  }
  auto in_set = [&](char32_t c) {
    return std::find(points.begin(), points.end(), c) != points.end();
  };
  if (start) {
    while (from < to) {
      const char16_t c = text[from];
      // A pair is taken off whole or not at all, and an unpaired half ends the trim. The bound is
      // `to` and not the text's size, so both halves must lie inside what is left.
      if (IsHigh(c) && from + 1 < to && IsLow(text[from + 1])) {
        if (!in_set(0x10000 + ((char32_t(c) - 0xD800) << 10) + (text[from + 1] - 0xDC00))) break;
        from += 2;
      } else if (!IsHigh(c) && !IsLow(c) && in_set(c)) {
        ++from;
      } else {
        break;
      }
    }
  }
  if (end) {
    while (to > from) {
      const char16_t c = text[to - 1];
      // Going backwards the low half comes first. The test against `from` keeps the loop from
      // reading a high half that lies before the part still in play.
      if (IsLow(c) && to - 1 > from && IsHigh(text[to - 2])) {
        if (!in_set(0x10000 + ((char32_t(text[to - 2]) - 0xD800) << 10) + (c - 0xDC00))) break;
        to -= 2;
      } else if (!IsHigh(c) && !IsLow(c) && in_set(c)) {
        --to;
      } else {
        break;
      }
    }
  }
  return Str(text.substr(from, to - from));
}

Value Count(const Value& receiver, CallContext& context) {
  if (!context.Positional.empty()) {
    throw WendrilException(
        u"->count() takes no arguments. To count how often text occurs, use ->count_of(text).",
        u"Argument");
  }
  // Counts code units, so a character made of a surrogate pair counts as 2, while ->chars() gives
  // it as one item.
  return Value::Number(static_cast<double>(View(receiver).size()));
}

Value CountOf(const Value& receiver, CallContext& context) {
  const std::u16string_view text = View(receiver);
  // Has to live as long as the view from TextArg, which may point into it.
  std::u16string scratch;
  const std::u16string_view match = TextArg(context, 0, u"match", scratch);
  return Value::Number(static_cast<double>(TextSearch::Count(text, match)));
}

Value IsEmpty(const Value& receiver, CallContext&) {
  return Value::Boolean(View(receiver).empty());
}

// Uses the language's own notion of white space; an empty text has nothing to object to and counts
// as blank.
Value IsBlank(const Value& receiver, CallContext&) {
  for (char16_t c : View(receiver))
    if (!IsWhiteSpace(c)) return Value::Boolean(false);
  return Value::Boolean(true);
}

Value Contains(const Value& receiver, CallContext& context) {
  std::u16string scratch;
  const std::u16string_view needle = TextArg(context, 0, u"text", scratch);
  return Value::Boolean(Search(View(receiver), needle, Flag(context, 1, u"ignore_case")) !=
                        std::u16string_view::npos);
}

Value StartsWith(const Value& receiver, CallContext& context) {
  const std::u16string_view text = View(receiver);
  std::u16string scratch;
  const std::u16string_view prefix = TextArg(context, 0, u"text", scratch);
  return Value::Boolean(
      prefix.size() <= text.size() &&
      EqualUnits(text.substr(0, prefix.size()), prefix, Flag(context, 1, u"ignore_case")));
}

Value EndsWith(const Value& receiver, CallContext& context) {
  const std::u16string_view text = View(receiver);
  std::u16string scratch;
  const std::u16string_view suffix = TextArg(context, 0, u"text", scratch);
  // The size test must come first: with a longer suffix the unsigned subtraction below would wrap
  // round.
  return Value::Boolean(suffix.size() <= text.size() &&
                        EqualUnits(text.substr(text.size() - suffix.size()), suffix,
                                   Flag(context, 1, u"ignore_case")));
}

Value Strip(const Value& receiver, CallContext& context) {
  const Value* prefix = Arg(context, 0, u"prefix");
  const Value* suffix = Arg(context, 1, u"suffix");
  if (!prefix && !suffix) {
    throw WendrilException(
        u"->strip() needs what to take off: prefix:, suffix: or both, such as ->strip(prefix: "
        u"'v').",
        u"Argument");
  }
  std::u16string_view text = View(receiver);
  // A null argument satisfies the check above but takes nothing off.
  if (prefix && !prefix->IsNull()) {
    const std::u16string p = Values::ToStr(*prefix);
    // substr stops at the end of the text, so a prefix longer than the text just compares unequal.
    // A prefix is taken off once, even if it repeats.
    if (text.substr(0, p.size()) == p) text.remove_prefix(p.size());
  }
  // The suffix is tested on what the prefix left. "aba" with prefix "ab" and suffix "ba" becomes
  // "a", which no longer ends in "ba".
  if (suffix && !suffix->IsNull()) {
    const std::u16string s = Values::ToStr(*suffix);
    if (s.size() <= text.size() && text.substr(text.size() - s.size()) == s) {
      text.remove_suffix(s.size());
    }
  }
  return Str(text);
}

Value Replace(const Value& receiver, CallContext& context) {
  const std::u16string_view text = View(receiver);
  const std::u16string replacement = Text(context, 1, u"new");
  // A regex takes its own route, and `ignore_case` is not read there.
  if (const Value* pattern = Arg(context, 0, u"old"); pattern && TextPatterns::IsRegex(*pattern)) {
    return TextPatterns::Replace(text, *pattern, replacement);
  }
  const std::u16string old = Text(context, 0, u"old");
  // An empty search text would never move `from` forward in the loop below, so the text is
  // returned unchanged.
  if (old.empty()) return Str(text);
  // Ignoring case, the text is lowered once and searched as such (the mapping keeps positions).
  const bool ignore_case = Flag(context, 2, u"ignore_case");
  const std::u16string lowered =
      ignore_case ? Syntax::TextCase::ToLowerInvariant(text) : std::u16string();
  const std::u16string_view searched = ignore_case ? std::u16string_view(lowered) : text;
  const std::u16string wanted = ignore_case ? Syntax::TextCase::ToLowerInvariant(old) : old;
  std::u16string out;
  std::size_t from = 0;
  for (std::size_t at = TextSearch::Find(searched, wanted); at != TextSearch::npos;
       at = TextSearch::Find(searched, wanted, from)) {
    // The pieces between matches come from the original text, so their case survives. Replacing
    // "hello" with "X" in "Hello hello", ignoring case, finds 0 and then 6, copies the space
    // between them and gives "X X". The replacement itself is not searched again.
    out.append(text.substr(from, at - from));
    out += replacement;
    from = at + old.size();
  }
  out.append(text.substr(from));
  return Value::Text(out);
}

Value Split(const Value& receiver, CallContext& context) {
  const std::u16string_view text = View(receiver);
  std::vector<Value> parts;
  const Value* separator_arg = Arg(context, 0, u"separator");
  // Without a separator, runs of white space divide the text and no empty parts arise: "  a  b "
  // gives "a" and "b", and a blank text gives an empty list.
  if (!separator_arg) {
    std::size_t at = 0;
    while (at < text.size()) {
      while (at < text.size() && IsWhiteSpace(text[at])) ++at;
      const std::size_t start = at;
      while (at < text.size() && !IsWhiteSpace(text[at])) ++at;
      if (at > start) parts.push_back(Str(text.substr(start, at - start)));
    }
    return MakeList(std::move(parts));
  }
  if (TextPatterns::IsRegex(*separator_arg)) return TextPatterns::Split(text, *separator_arg);
  const std::u16string separator = Values::ToStr(*separator_arg);
  if (separator.empty()) return MakeList({Str(text)});
  // The separators are counted first, so the list is made once at its size; a second pass
  // copies each piece once, into its own text, as its end is found.
  auto list = ListObject::Make();
  // There is one piece more than there are separators, the last being the tail added after the
  // scan.
  list->Reserve(TextSearch::Count(text, separator) + 1);
  const char16_t* const data = text.data();
  std::size_t from = 0;
  // In line at both of the scan's call sites: a piece costs its text and its place.
  TextSearch::ForEach(
      text, separator, [&](std::size_t at) __attribute__((always_inline)) {
        // Each piece runs from the end of the previous separator to the start of this one, and
        // empty pieces are kept. For "a,,b" the separators at 1 and 2 give "a" and "", and the
        // tail is "b".
        list->Append(
            Value::Object(TextObject::Make(std::u16string_view(data + from, at - from), 0)));
        from = at + separator.size();
      });
  list->Append(Str(text.substr(from)));
  return Value::Object(std::move(list));
}

Value Lines(const Value& receiver, CallContext&) {
  const std::u16string_view text = View(receiver);
  std::vector<Value> lines;
  std::u16string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a carriage return directly before a line feed is dropped; a lone one stays in its line.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    if (text[i] == u'\n') {
      lines.push_back(Value::Text(line));
      line.clear();
    } else {
      line += text[i];
    }
  }
  // The last line is added even when it is empty, so "a" with a line feed after it gives "a" and
  // "", and an empty text gives one empty line.
  lines.push_back(Value::Text(line));
  return MakeList(std::move(lines));
}

Value Chars(const Value& receiver, CallContext&) {
  const std::u16string_view text = View(receiver);
  std::vector<Value> out;
  // A plain text's characters are its units, each a shared text: no clusters to work out.
  if (IsPlain(text)) {
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
      out.push_back(Values::UnitText(text.substr(i, 1)));
    return MakeList(std::move(out));
  }
  for (auto [start, end] : Clusters(text)) {
    out.push_back(Values::UnitText(text.substr(start, end - start)));
  }
  return MakeList(std::move(out));
}

Value IndexOf(const Value& receiver, CallContext& context) {
  const std::u16string_view text = View(receiver);
  const std::u16string needle = Text(context, 0, u"text");
  const bool ignore_case = Flag(context, 1, u"ignore_case");
  std::size_t at;
  // The last match is found by searching backwards: "an" in "banana" is at 1, and at 3 with last:
  // true.
  if (Flag(context, 2, u"last")) {
    if (ignore_case) {
      at = Syntax::TextCase::ToLowerInvariant(text).rfind(
          Syntax::TextCase::ToLowerInvariant(needle));
    } else {
      at = text.rfind(needle);
    }
  } else {
    at = Search(text, needle, ignore_case);
  }
  return Value::Number(at == std::u16string_view::npos ? -1.0 : static_cast<double>(at));
}

Value Repeat(const Value& receiver, CallContext& context) {
  const std::u16string_view text = View(receiver);
  const std::int32_t count = Int(context, 0, u"count");
  if (count <= 0) return Value::Text(u"");
  // The product is worked out in floating point, so a huge count can't overflow before it is
  // compared with the limit.
  if (static_cast<double>(count) * static_cast<double>(text.size()) >
      static_cast<double>(TextObject::kMaxLength)) {
    throw WendrilException(
        u"Repeating the text " + Values::FormatNumber(count) + u" times would make it too long.",
        u"Limit");
  }
  // Once is the text itself; more are written straight into the new text.
  if (count == 1 && receiver.IsText()) return receiver;
  return Value::Object(
      TextObject::Build(text.size() * static_cast<std::size_t>(count), [&](char16_t* out) {
        for (std::int32_t i = 0; i < count; ++i) {
          std::copy(text.begin(), text.end(), out);
          out += text.size();
        }
      }));
}

Value Reverse(const Value& receiver, CallContext&) {
  const std::u16string_view text = View(receiver);
  const auto clusters = Clusters(text);
  std::u16string out;
  out.reserve(text.size());
  // The clusters are taken from last to first, but the units inside each keep their order, so an
  // accent stays behind its letter and surrogate pairs stay intact.
  for (auto it = clusters.rbegin(); it != clusters.rend(); ++it) {
    out.append(text.substr(it->first, it->second - it->first));
  }
  return Value::Text(out);
}

Value FirstChar(const Value& receiver, CallContext&) {
  const std::u16string_view text = View(receiver);
  if (text.empty()) return Value::Text(u"");
  // An ASCII unit followed by another one, or by nothing, is a character by itself, which saves
  // working out the clusters. A second unit from 0x80 up might be a combining mark, and a carriage
  // return might belong to a line feed.
  if (text[0] < 0x80 && text[0] != u'\r' && (text.size() == 1 || text[1] < 0x80)) {
    return Str(text.substr(0, 1));
  }
  const auto clusters = Clusters(text);
  return Str(text.substr(0, clusters.front().second));
}

Value LastChar(const Value& receiver, CallContext&) {
  const std::u16string_view text = View(receiver);
  if (text.empty()) return Value::Text(u"");
  // The clusters are worked out from the start of the text, so this costs a pass over all of it
  // unless the text is plain. back() needs at least one cluster, hence the return for empty text
  // above.
  const auto clusters = Clusters(text);
  return Str(text.substr(clusters.back().first));
}

// A position that counts from the end when negative, clamped to the text, whole pairs only.
std::size_t Position(std::u16string_view text, std::int64_t at) {
  const auto n = static_cast<std::int64_t>(text.size());
  // For a text of 5 units, -2 becomes 3; -9 becomes -4 and is clamped to 0, and 9 is clamped to 5.
  if (at < 0) at += n;
  return Whole(text, static_cast<std::size_t>(std::clamp<std::int64_t>(at, 0, n)));
}

Value Slice(const Value& receiver, CallContext& context) {
  const std::u16string_view text = View(receiver);
  const std::size_t start = Position(text, Int(context, 0, u"start"));
  const std::size_t end =
      ArgSet(context, 1, u"end") ? Position(text, Int(context, 1, u"end")) : text.size();
  // Positions that meet or cross give an empty text; without this the length below would wrap
  // round. "hello" with start 1 and end -1 has the positions 1 and 4 and gives "ell".
  if (end <= start) return Value::Text(u"");
  return Str(text.substr(start, end - start));
}

Value Truncate(const Value& receiver, CallContext& context) {
  const std::u16string_view text = View(receiver);
  const std::int32_t length = Int(context, 0, u"length");
  // A text that fits comes back without a suffix. The sign is tested before the cast, as a
  // negative length would turn into a huge unsigned one; further down it counts as 0.
  if (length >= 0 && static_cast<std::size_t>(length) >= text.size()) return Str(text);
  std::size_t cut = Whole(text, static_cast<std::size_t>(std::max<std::int32_t>(length, 0)));
  while (cut > 0 && IsWhiteSpace(text[cut - 1])) --cut;
  const Value* suffix = Arg(context, 1, u"suffix");
  // The suffix comes on top of the length and is not taken out of it. "hello world" cut at 6 loses
  // the space at its end, leaves 5 units and becomes "hello" with an ellipsis.
  std::u16string out(text.substr(0, cut));
  out += suffix ? Values::ToStr(*suffix) : std::u16string(u"\u2026");
  return Value::Text(out);
}

Value Pad(const Value& receiver, CallContext& context) {
  const std::u16string_view text = View(receiver);
  const std::int32_t width = Int(context, 0, u"width");
  std::u16string unit = Text(context, 1, u"char");
  if (unit.empty()) {
    unit = u" ";
  } else {
    // Only the first character of the given text is used for filling; it can be several code units
    // long.
    unit.resize(Clusters(unit).front().second);
  }
  // The gap is measured in code units and in 64 bits, so that a very negative width can't
  // overflow. "abc" padded to 5 has a gap of 2 and gets two fills.
  const std::int64_t count =
      static_cast<std::int64_t>(width) - static_cast<std::int64_t>(text.size());
  if (count <= 0) return Str(text);
  if (static_cast<double>(count) * static_cast<double>(unit.size()) >
      static_cast<double>(TextObject::kMaxLength)) {
    throw WendrilException(
        u"Padding to " + Values::FormatNumber(width) + u" would make the text too long.", u"Limit");
  }
  std::u16string padding;
  for (std::int64_t i = 0; i < count; ++i) padding += unit;
  const bool at_start = Flag(context, 2, u"start");
  return Value::Text(at_start ? padding + std::u16string(text) : std::u16string(text) + padding);
}

Value Capitalize(const Value& receiver, CallContext&) {
  const std::u16string_view text = View(receiver);
  if (text.empty()) return Str(text);
  std::u16string out = Syntax::TextCase::ToUpperInvariant(text.substr(0, 1));
  // The rest is copied as it stands, so "hELLO" becomes "HELLO" and not "Hello".
  out.append(text.substr(1));
  return Value::Text(out);
}

Value Escape(const Value& receiver, CallContext&) {
  return Value::Text(Values::HtmlEscape(View(receiver)));
}

Value ToNumberWith(const Value& receiver, CallContext& context, bool whole) {
  std::u16string_view text = View(receiver);
  while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
  // Digits alone (a count or an id read from a line) are their value at once: below 10^15 every
  // step of the sum is exact, and no big whole number is that short.
  if (!text.empty() && text.size() <= 15 &&
      std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
    double number = 0;
    for (const char16_t c : text) number = number * 10 + (c - u'0');
    return Value::Number(number);
  }
  Value big;
  // Big whole numbers are tried before the general parse, which goes through a double and could
  // round their digits.
  if (WholeNumbers::TryParseBig(text, big)) return big;
  double number;
  // Infinities and NaN don't count as numbers here and go on to the default or the error.
  if (Values::TryNumber(Value::Text(text), number) && std::isfinite(number)) {
    // Truncation goes toward zero, so "-3.7" gives -3 for ->to_int().
    return Value::Number(whole ? std::trunc(number) : number);
  }
  // The default is returned just as it was passed, without conversion or truncation, so it need
  // not be a number.
  if (const Value* fallback = Arg(context, 0, u"default")) return *fallback;
  throw WendrilException(u"'" + std::u16string(View(receiver)) +
                             u"' is not a number. Pass a default: ->" +
                             (whole ? u"to_int" : u"to_number") + u"(0).",
                         u"Type");
}
Value ToNumber(const Value& r, CallContext& c) { return ToNumberWith(r, c, false); }
Value ToInt(const Value& r, CallContext& c) { return ToNumberWith(r, c, true); }

// Case mapping keeps a text's length, so the result is written in place.
template <bool (*Into)(std::u16string_view, char16_t*),
          std::u16string (*Mapped)(std::u16string_view)>
Value CaseMapped(const Value& receiver) {
  const std::u16string_view text = View(receiver);
  // Set from inside the build. When Into returns false the text it was writing is given up, and
  // Mapped makes the result from the source again.
  bool kept = true;
  Ref<TextObject> made =
      TextObject::Build(text.size(), [&](char16_t* out) { kept = Into(text, out); });
  return kept ? Value::Object(std::move(made)) : Value::Text(Mapped(text));
}

Value Upper(const Value& receiver, CallContext&) {
  return CaseMapped<&Syntax::TextCase::UpperInto, &Syntax::TextCase::ToUpperInvariant>(receiver);
}

Value Lower(const Value& receiver, CallContext&) {
  return CaseMapped<&Syntax::TextCase::LowerInto, &Syntax::TextCase::ToLowerInvariant>(receiver);
}

}  // namespace

// The names in each signature and their order have to agree with the index and name that the
// method passes to Arg, Flag, Int or Text: `ignore_case` is third for replace and is read there
// with index 2. A question mark marks a parameter that may be left out.
void CorePackage::RegisterStringMethods(PackageBuilder& builder) {
  builder.Method(u"string", u"upper", Upper, u"");
  builder.Method(u"string", u"lower", Lower, u"");
  builder.Method(u"string", u"trim", Trim, u"characters?, start?: bool, end?: bool");
  // Goes together with the check in Count, which answers surplus arguments with a message of its
  // own that points to ->count_of().
  builder.Method(u"string", u"count", Count, u"").AnswersTooMany = true;
  builder.Method(u"string", u"count_of", CountOf, u"match");
  builder.Method(u"string", u"is_empty", IsEmpty, u"");
  builder.Method(u"string", u"is_blank", IsBlank, u"");
  builder.Method(u"string", u"contains", Contains, u"text, ignore_case?: bool");
  builder.Method(u"string", u"starts_with", StartsWith, u"text, ignore_case?: bool");
  builder.Method(u"string", u"ends_with", EndsWith, u"text, ignore_case?: bool");
  builder.Method(u"string", u"strip", Strip, u"prefix?: string, suffix?: string");
  builder.Method(u"string", u"replace", Replace, u"old, new, ignore_case?: bool");
  builder.Method(u"string", u"split", Split, u"separator?");
  builder.Method(u"string", u"lines", Lines, u"");
  builder.Method(u"string", u"chars", Chars, u"");
  builder.Method(u"string", u"index_of", IndexOf, u"text, ignore_case?: bool, last?: bool");
  builder.Method(u"string", u"repeat", Repeat, u"count: number");
  builder.Method(u"string", u"reverse", Reverse, u"");
  builder.Method(u"string", u"first", FirstChar, u"");
  builder.Method(u"string", u"last", LastChar, u"");
  builder.Method(u"string", u"slice", Slice, u"start: number, end?: number");
  builder.Method(u"string", u"truncate", Truncate, u"length: number, suffix?");
  builder.Method(u"string", u"pad", Pad, u"width: number, char?, start?: bool");
  builder.Method(u"string", u"capitalize", Capitalize, u"");
  builder.Method(u"string", u"escape", Escape, u"");
  builder.Method(u"string", u"to_number", ToNumber, u"default?");
  builder.Method(u"string", u"to_int", ToInt, u"default?");
  RegisterTextDates(builder);
  RegisterTextConversions(builder);
  RegisterTextMethods(builder);
  RegisterTextPatterns(builder);
}

}  // namespace Wendril::Core
