/*
 * Splits written types by scanning characters, with no knowledge of which types exist. Read takes
 * a whole text holding one type and returns its parts, while End and MemberEnd walk forward inside
 * a longer text to find where a type stops; both routes start from HeadEnd. Several of the other
 * questions answer a bare name directly and then ask Read, and some fall back to the end of the
 * text when Read fails, as it does for a union. No state is shared, and positions are UTF-16 unit
 * offsets into the view that was passed.
 */
#include "Wendril.Syntax/Text/TypeText.h"

#include <algorithm>

#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/Quotes.h"
#include "Wendril.Syntax/Text/TopLevel.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Syntax {

namespace {

// The dot counts as a name character, so "a.b" is one head. A digit may also come first, since no
// position is treated specially.
bool IsNameChar(char16_t c) {
  return CharClass::IsLetter(c) || CharClass::IsDigit(c) || c == u'_' || c == u'.';
}

std::u16string_view TrimBlanksEnd(std::u16string_view text) {
  while (!text.empty() && Trimming::IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A bare type name ("number", "Post", "a.b"): it reads as its own head with
// no suffixes, which most written types are, so it is told without reading.
bool IsPlainName(std::u16string_view trimmed) {
  if (trimmed.empty()) return false;
  for (char16_t c : trimmed) {
    if (!IsNameChar(c)) return false;
  }
  return true;
}

// A negative or too large `end` means the end of the text: with five units, -1 and 9 both give 5,
// and 3 stays 3. Clamping an end twice changes nothing, so the scanners can call one another
// freely.
int32_t Clamp(std::u16string_view text, int32_t end) {
  const auto size = static_cast<int32_t>(text.size());
  return end < 0 || end > size ? size : end;
}

}  // namespace

// Argument groups are passed over: "int(min: 1)[][]" has three suffixes but depth 2.
int32_t TypeText::ListDepth() const {
  return static_cast<int32_t>(std::count(Suffixes.begin(), Suffixes.end(), u"[]"));
}

int32_t TypeText::SkipSpaces(std::u16string_view text, int32_t start, int32_t end) {
  end = Clamp(text, end);
  while (start < end && Trimming::IsBlank(text[start])) ++start;
  return start;
}

// The first unit alone decides the kind of head: a quote, an opening bracket, or else a run of
// name characters, which may be empty and then gives `start` back.
int32_t TypeText::HeadEnd(std::u16string_view text, int32_t start, int32_t end) {
  end = Clamp(text, end);
  if (start >= end) return start;
  const char16_t first = text[start];
  if (first == u'"' || first == u'\'') {
    const int32_t close = Quotes::Close(text, start, end);
    if (close < 0) return start;
    // A literal may not run over a line break, so a stray quote does not swallow the lines after
    // it up to the next quote.
    if (text.substr(start, close - start).find(u'\n') != std::u16string_view::npos) return start;
    return close + 1;
  }
  if (first == u'(') {
    const int32_t close = TopLevel::MatchingClose(text, start, true);
    return close < 0 ? -1 : close + 1;
  }
  int32_t i = start;
  while (i < end && IsNameChar(text[i])) ++i;
  return i;
}

// For "int(min: 1)[]?" the head ends at 3, the group moves `i` to 11, "[]" to 13 and the mark to
// 14, which is the end; the suffixes are "(min: 1)" and "[]".
std::optional<TypeText> TypeText::Read(std::u16string_view text) {
  const std::u16string_view t = Trimming::Trim(text);
  const auto end = static_cast<int32_t>(t.size());
  const int32_t head_end = HeadEnd(t, 0, end);
  if (head_end <= 0) return std::nullopt;
  TypeText out;
  out.Text = std::u16string(t);
  out.Head = std::u16string(t.substr(0, head_end));
  int32_t i = head_end;
  for (;;) {
    // Blanks may stand before each suffix and before the mark, so "int []" splits like "int[]".
    i = SkipSpaces(t, i, end);
    if (t.substr(i, 2) == u"[]") {
      out.Suffixes.emplace_back(u"[]");
      i += 2;
    } else if (i < end && t[i] == u'(') {
      const int32_t close = TopLevel::MatchingClose(t, i, false);
      if (close < 0) return std::nullopt;
      out.Suffixes.emplace_back(t.substr(i, close + 1 - i));
      i = close + 1;
    } else {
      break;
    }
  }
  if (i < end && t[i] == u'?') {
    out.Optional = true;
    ++i;
  }
  // Only blanks may be left. This turns a union down: in "a | b" the head ends at 1 and the bar at
  // 2 is not the end.
  if (SkipSpaces(t, i, end) != end) return std::nullopt;
  return out;
}

std::u16string TypeText::WithoutOptional(std::u16string_view text) {
  std::u16string_view t = Trimming::Trim(text);
  if (!t.empty() && t.back() == u'?') t = TrimBlanksEnd(t.substr(0, t.size() - 1));
  return std::u16string(t);
}

std::u16string TypeText::WithoutArguments(std::u16string_view text) {
  if (IsPlainName(Trimming::Trim(text))) return std::u16string(text);
  const auto read = Read(text);
  // These early returns hand back the text with its outer white space; only the rebuilt form below
  // is trimmed.
  if (!read || read->IsGroup()) return std::u16string(text);
  const bool has_arguments = std::any_of(read->Suffixes.begin(), read->Suffixes.end(),
                                         [](const std::u16string& s) { return s != u"[]"; });
  if (!has_arguments) return std::u16string(text);
  std::u16string out = read->Head;
  for (int32_t i = 0; i < read->ListDepth(); ++i) out += u"[]";
  if (read->Optional) out += u'?';
  return out;
}

std::u16string TypeText::Bare(std::u16string_view text) {
  if (const std::u16string_view t = Trimming::Trim(text); IsPlainName(t)) return std::u16string(t);
  const auto read = Read(text);
  if (read && !read->IsGroup()) return read->Head;
  // Groups and unions land here: "(draft|live)[]?" loses its mark, then its list brackets, leaving
  // "(draft|live)". The view `t` looks into `without`, which must outlive it.
  const std::u16string without = WithoutOptional(text);
  std::u16string_view t = TrimBlanksEnd(without);
  while (t.size() >= 2 && t.substr(t.size() - 2) == u"[]") {
    t = TrimBlanksEnd(t.substr(0, t.size() - 2));
  }
  return std::u16string(t);
}

bool TypeText::IsList(std::u16string_view text) {
  if (IsPlainName(Trimming::Trim(text))) return false;
  if (const auto read = Read(text)) return read->ListDepth() > 0;
  const std::u16string without = WithoutOptional(text);
  return std::u16string_view(without).ends_with(u"[]");
}

std::optional<std::u16string> TypeText::ItemOf(std::u16string_view text) {
  // Most types asked are of no list, and their text holds no bracket.
  if (text.find(u']') == std::u16string_view::npos) return std::nullopt;
  // One list level comes off and arguments stay: "int[][]?" gives "int[]", and "int(min: 1)[]"
  // gives "int(min: 1)".
  const std::u16string without = WithoutOptional(text);
  const std::u16string_view t(without);
  if (!t.ends_with(u"[]")) return std::nullopt;
  return std::u16string(Trimming::TrimEnd(t.substr(0, t.size() - 2)));
}

std::vector<std::u16string> TypeText::Members(std::u16string_view text) {
  std::vector<std::u16string> out;
  for (const auto& part : TopLevel::Parts(Trimming::Trim(text), u'|')) {
    out.emplace_back(Trimming::Trim(part.Text));
  }
  return out;
}

std::optional<std::u16string> TypeText::SetItem(std::u16string_view text) {
  // A set's item is written in its brackets: a bare name has none.
  if (IsPlainName(Trimming::Trim(text))) return std::nullopt;
  const auto read = Read(WithoutOptional(text));
  // Exactly one suffix is allowed, so "set(of: email)[]", a list of sets, has no set item of its
  // own.
  if (!read || read->Head != u"set" || read->IsGroup() || read->Suffixes.size() != 1) {
    return std::nullopt;
  }
  const std::u16string& group = read->Suffixes.front();
  if (group.size() < 2 || group.front() != u'(') return std::nullopt;
  return SetItemInside(std::u16string_view(group).substr(1, group.size() - 2));
}

std::optional<std::u16string> TypeText::SetItemInside(std::u16string_view inside) {
  if (!inside.starts_with(u"of")) return std::nullopt;
  size_t i = 2;
  while (i < inside.size() && Trimming::IsBlank(inside[i])) ++i;
  // The colon must follow "of" after blanks at most, which keeps a longer word such as "offer:"
  // from matching.
  if (i >= inside.size() || inside[i] != u':') return std::nullopt;
  const std::u16string_view rest = Trimming::Trim(inside.substr(i + 1));
  if (rest.empty()) return std::nullopt;
  return std::u16string(rest);
}

int32_t TypeText::MemberEnd(std::u16string_view text, int32_t start, int32_t end) {
  end = Clamp(text, end);
  const int32_t head_end = HeadEnd(text, start, end);
  if (head_end < 0) return -1;
  // A quoted literal takes no suffix or mark here. The first test also makes sure a head was found
  // before `text[start]` is read.
  if (head_end > start && (text[start] == u'"' || text[start] == u'\'')) return head_end;
  int32_t i = head_end;
  for (;;) {
    // Unlike Read, this skips no blanks, so in "int []" the member ends at 3. The view may reach
    // past `end`, hence the second test.
    if (text.substr(i, 2) == u"[]" && i + 2 <= end) {
      i += 2;
    } else if (i < end && text[i] == u'(') {
      const int32_t close = TopLevel::MatchingClose(text, i, true);
      if (close < 0) return -1;
      if (close >= end) break;
      i = close + 1;
    } else {
      break;
    }
  }
  if (i < end && text[i] == u'?') ++i;
  return i;
}

int32_t TypeText::End(std::u16string_view text, int32_t start, int32_t end) {
  end = Clamp(text, end);
  int32_t i = MemberEnd(text, start, end);
  if (i < 0) return -1;
  for (;;) {
    const int32_t bar = SkipSpaces(text, i, end);
    if (bar >= end || text[bar] != u'|') break;
    // "|>" pipes and "||" is an operator, not another member.
    if (bar + 1 < end && (text[bar + 1] == u'>' || text[bar + 1] == u'|')) break;
    const int32_t member = SkipSpaces(text, bar + 1, end);
    const int32_t member_end = MemberEnd(text, member, end);
    if (member_end < 0) return -1;
    // A bar with no member after it is left out: "a | " gives 1, the end of "a", because `i` moves
    // only once a member is found.
    if (member_end == member) break;
    i = member_end;
  }
  return i;
}

}  // namespace Wendril::Syntax
