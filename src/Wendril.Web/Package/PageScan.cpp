/*
 * Reads HTML by searching the text itself. `TagAt` recognises one opening tag, `Tags` repeats it
 * over the string, and `ElementEnd` finds where an element stops by counting tags of the same
 * name; `Inside`, `OwnedBy` and `EnclosingLabel` combine those two. A `PageTag` holds offsets and
 * views into the string it was read from, so that string must stay alive and unchanged while the
 * tag is used, and the same string must be passed along with the tag.
 */
#include "Wendril.Web/Package/PageScan.h"

#include <algorithm>

#include <unicode/uchar.h>

#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Web/Pages/AttributeSafety.h"

namespace Wendril::Web {
namespace {

using Syntax::TextCase::EqualsIgnoringCase;
using Syntax::TextCase::FindIgnoringCase;

// ASCII only. Requiring a letter after "<" is what makes `TagAt` turn down "</p>", "<!--" and the
// "<" of "1 < 2".
bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsWord(char16_t c) { return c == u'_' || u_isalnum(c); }
bool IsSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

// The end of a run of attribute text starting at `at` (characters other than ">" and quotes, or
// quoted strings), at its ">"; none when a quote is left open or no ">" comes.
std::optional<std::size_t> AttributeTextEnd(std::u16string_view html, std::size_t at) {
  while (at < html.size()) {
    char16_t c = html[at];
    if (c == u'>') return at;
    if (c == u'"' || c == u'\'') {
      // The quote closes at the next one of the same kind, so in `title="it's > 3">` neither the
      // apostrophe nor the first ">" ends the run.
      std::size_t close = html.find(c, at + 1);
      if (close == std::u16string_view::npos) return std::nullopt;
      at = close + 1;
      continue;
    }
    ++at;
  }
  return std::nullopt;
}

}  // namespace

std::optional<PageTag> PageScan::TagAt(std::u16string_view html, std::size_t at) {
  if (at >= html.size() || html[at] != u'<') return std::nullopt;
  std::size_t name_end = at + 1;
  if (name_end >= html.size() || !IsLetter(html[name_end])) return std::nullopt;
  while (name_end < html.size() && (IsWord(html[name_end]) || html[name_end] == u'-')) ++name_end;
  auto close = AttributeTextEnd(html, name_end);
  if (!close) return std::nullopt;
  PageTag tag;
  tag.Start = at;
  // For `<a href="/x">` at index 5 the ">" is at 17, so the length is 17 + 1 - 5 = 13 and the name
  // is "a". The attribute text keeps its leading space and a final "/", which `SelfClosed` looks
  // for.
  tag.Length = *close + 1 - at;
  tag.Name = html.substr(at + 1, name_end - at - 1);
  tag.Attributes = html.substr(name_end, *close - name_end);
  return tag;
}

bool PageScan::IsVoid(std::u16string_view name) {
  static constexpr std::u16string_view kVoid[] = {u"area",   u"base",  u"br",    u"col",  u"embed",
                                                  u"hr",     u"img",   u"input", u"link", u"meta",
                                                  u"source", u"track", u"wbr"};
  return std::any_of(std::begin(kVoid), std::end(kVoid),
                     [&](std::u16string_view known) { return EqualsIgnoringCase(name, known); });
}

std::vector<PageTag> PageScan::Tags(std::u16string_view html) {
  std::vector<PageTag> tags;
  for (std::size_t at = html.find(u'<'); at != std::u16string_view::npos;) {
    if (auto tag = TagAt(html, at)) {
      tags.push_back(*tag);
      // Going on from the tag's end keeps a "<" inside a quoted attribute value from being read as
      // another tag. Where no tag starts, the search moves on by one character.
      at = html.find(u'<', tag->End());
    } else {
      at = html.find(u'<', at + 1);
    }
  }
  return tags;
}

std::optional<std::u16string_view> PageScan::Attribute(const PageTag& tag,
                                                       std::u16string_view name) {
  std::u16string_view text = tag.Attributes;
  for (std::size_t at = text.find(name); at != std::u16string_view::npos;
       at = text.find(name, at + 1)) {
    // The name must open the text or follow white space, so asking for `name` passes over
    // `data-name="x"`. The match is case-sensitive and takes double-quoted values with no space
    // around "=". The result points into the scanned HTML, and an empty value is distinct from
    // none.
    if (at > 0 && !IsSpace(text[at - 1])) continue;
    std::size_t value = at + name.size();
    if (text.substr(value, 2) != u"=\"") continue;
    value += 2;
    std::size_t close = text.find(u'"', value);
    if (close == std::u16string_view::npos) return std::nullopt;
    return text.substr(value, close - value);
  }
  return std::nullopt;
}

std::optional<std::u16string> PageScan::Decoded(const PageTag& tag, std::u16string_view name) {
  auto raw = Attribute(tag, name);
  if (!raw) return std::nullopt;
  return Decode(*raw);
}

// Openings of the same name add one to the depth and closings take one off; other elements are
// ignored. In `<div><div></div></div>` the depth goes 1, 2, 1, 0 and the result is 22. An element
// that isn't closed reaches to the end of the HTML.
std::size_t PageScan::ElementEnd(std::u16string_view html, const PageTag& tag) {
  if (IsVoid(tag.Name) || tag.SelfClosed()) return tag.End();
  int depth = 1;
  for (std::size_t at = html.find(u'<', tag.End()); at != std::u16string_view::npos;
       at = html.find(u'<', at + 1)) {
    std::size_t name = at + 1;
    bool closing = name < html.size() && html[name] == u'/';
    if (closing) ++name;
    if (name + tag.Name.size() > html.size() ||
        !EqualsIgnoringCase(html.substr(name, tag.Name.size()), tag.Name)) {
      continue;
    }
    std::size_t after = name + tag.Name.size();
    // The name as a whole word.
    if (after < html.size() && IsWord(html[after])) continue;
    auto close = AttributeTextEnd(html, after);
    if (!close) continue;
    if (closing) {
      if (--depth == 0) return *close + 1;
    } else if (html[*close - 1] != u'/') {
      // A self-closed opening has no closing tag to wait for, so it leaves the depth alone.
      ++depth;
    }
    // Resumes after this tag's ">", so a "<" in its quoted values can't change the depth.
    at = *close;
  }
  return html.size();
}

std::u16string PageScan::Decode(std::u16string_view text) {
  return AttributeSafety::DecodeEntities(text);
}

// Works in two passes: tags become spaces, then references are decoded and white space is
// collapsed. Decoding last keeps an escaped "&lt;b&gt;" as visible words; decoded first, it would
// be stripped as a tag.
std::u16string PageScan::Text(std::u16string_view html) {
  std::u16string spaced;
  spaced.reserve(html.size());
  for (std::size_t at = 0; at < html.size();) {
    if (html[at] != u'<') {
      spaced += html[at++];
      continue;
    }
    // A script or style element goes whole, its code included.
    bool cut = false;
    for (std::u16string_view name :
         {std::u16string_view(u"script"), std::u16string_view(u"style")}) {
      std::size_t after = at + 1 + name.size();
      if (after > html.size() || !EqualsIgnoringCase(html.substr(at + 1, name.size()), name))
        continue;
      if (after < html.size() && IsWord(html[after])) continue;
      std::u16string closing = u"</" + std::u16string(name) + u">";
      std::size_t end = FindIgnoringCase(html, closing, after);
      // Without its closing tag the element is handled as an ordinary tag, and what follows it
      // stays in the text.
      if (end == std::u16string_view::npos) continue;
      spaced += u' ';
      at = end + closing.size();
      cut = true;
      break;
    }
    if (cut) continue;
    std::size_t close = html.find(u'>', at + 1);
    if (close == std::u16string_view::npos) {
      spaced += html.substr(at);
      break;
    }
    // The space keeps neighbouring cells apart: `<td>A</td><td>B</td>` reads "A B". It also splits
    // a word with markup inside, so `<b>A</b>dd` reads "A dd".
    spaced += u' ';
    at = close + 1;
  }
  std::u16string decoded = Decode(spaced);
  std::u16string words;
  words.reserve(decoded.size());
  bool space = false;
  for (char16_t c : decoded) {
    if (IsSpace(c) || c == 0xA0 || u_isUWhiteSpace(c)) {
      space = true;
      continue;
    }
    // A space is written just before the next visible character, and not before the first one, so
    // the result has none at either end.
    if (space && !words.empty()) words += u' ';
    space = false;
    words += c;
  }
  return words;
}

std::vector<PageTag> PageScan::Inside(std::u16string_view html, const PageTag& tag) {
  std::size_t end = ElementEnd(html, tag);
  std::vector<PageTag> inside;
  for (const PageTag& other : Tags(html)) {
    // Both bounds are offsets into the whole HTML; the strict lower one leaves out the tag itself.
    if (other.Start > tag.Start && other.Start < end) inside.push_back(other);
  }
  return inside;
}

bool PageScan::IsBlock(const PageTag& tag) {
  return tag.Attributes.find(u"data-wd-live=\"") != std::u16string_view::npos;
}

std::vector<PageTag> PageScan::OwnedBy(std::u16string_view html, const PageTag& block) {
  std::vector<std::pair<std::size_t, std::size_t>> nested;
  std::vector<PageTag> owned;
  for (const PageTag& tag : Inside(html, block)) {
    bool in_nested = std::any_of(nested.begin(), nested.end(), [&](const auto& range) {
      return tag.Start >= range.first && tag.Start < range.second;
    });
    if (in_nested) continue;
    if (IsBlock(tag)) {
      // Tags come in document order, so a nested block's range is recorded before the tags in it
      // are tested. The nested root is left out as well, and blocks deeper down fall inside the
      // recorded range.
      nested.emplace_back(tag.Start, ElementEnd(html, tag));
      continue;
    }
    owned.push_back(tag);
  }
  return owned;
}

std::optional<std::u16string> PageScan::EnclosingLabel(std::u16string_view html,
                                                       std::size_t index) {
  std::optional<std::u16string> words;
  for (const PageTag& tag : Tags(html)) {
    if (tag.Start >= index) break;
    if (!EqualsIgnoringCase(tag.Name, u"label")) continue;
    std::size_t end = ElementEnd(html, tag);
    // A later label that also reaches past the index replaces an earlier one, which leaves the
    // innermost.
    if (end > index) words = Text(html.substr(tag.Start, end - tag.Start));
  }
  return words;
}

}  // namespace Wendril::Web
