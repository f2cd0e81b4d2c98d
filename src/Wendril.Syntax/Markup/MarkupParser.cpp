/*
 * Sets up a parse and answers the small questions a parse asks. Parse fills in the document's
 * source, arena and kind, then hands it to a MarkupReader, which adds the nodes and diagnostics as
 * it runs. While it runs, the reader comes back here to decode entities, test names and look
 * elements up in the page tables. Apart from Parse, the functions work on their arguments and
 * constant tables alone and keep no state between calls.
 */
#include "Wendril.Syntax/Markup/MarkupParser.h"

#include <array>

#include "Wendril.Syntax/Markup/MarkupReader.h"
#include "Wendril.Syntax/Markup/ScriptFiles.h"
#include "Wendril.Syntax/Markup/TextBits.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Syntax {

namespace {

struct Entity {
  std::u16string_view Name;
  char16_t Char;
};

// Names are matched exactly, case included, so "LT" is not found. Each entry yields a single
// UTF-16 unit.
constexpr std::array<Entity, 18> kEntities = {{
    {u"lt", u'<'},
    {u"gt", u'>'},
    {u"amp", u'&'},
    {u"quot", u'"'},
    {u"apos", u'\''},
    {u"nbsp", u'\u00A0'},
    {u"copy", u'\u00A9'},
    {u"reg", u'\u00AE'},
    {u"trade", u'\u2122'},
    {u"hellip", u'\u2026'},
    {u"mdash", u'\u2014'},
    {u"ndash", u'\u2013'},
    {u"middot", u'\u00B7'},
    {u"laquo", u'\u00AB'},
    {u"raquo", u'\u00BB'},
    {u"times", u'\u00D7'},
    {u"euro", u'\u20AC'},
    {u"pound", u'\u00A3'},
}};

template <size_t N>
bool InTable(const std::array<std::u16string_view, N>& table, std::u16string_view name) {
  for (std::u16string_view entry : table) {
    if (TextCase::EqualsIgnoringCase(name, entry)) return true;
  }
  return false;
}

// A signed 32-bit number in the given base; false on no digits, a bad digit or overflow.
bool ReadNumber(std::u16string_view digits, int base, int64_t& value) {
  if (digits.empty()) return false;
  value = 0;
  for (char16_t c : digits) {
    int d;
    if (c >= u'0' && c <= u'9') {
      d = c - u'0';
    } else if (base == 16 && (c | 0x20) >= u'a' && (c | 0x20) <= u'f') {
      // Setting bit 0x20 folds A-F onto a-f: 'B' (0x42) becomes 'b' (0x62), giving 11.
      d = (c | 0x20) - u'a' + 10;
    } else {
      return false;
    }
    if (d >= base) return false;
    value = value * base + d;
    // Tested after each digit, so value is at most INT32_MAX before the next multiplication and
    // the 64-bit arithmetic cannot overflow, however many digits come.
    if (value > INT32_MAX) return false;
  }
  return true;
}

}  // namespace

bool MarkupParser::IsVoidElement(std::u16string_view name) { return InTable(VoidElements, name); }
bool MarkupParser::IsImpliedEndTag(std::u16string_view name) {
  return InTable(ImpliedEndTags, name);
}
bool MarkupParser::IsRawTextElement(std::u16string_view name) {
  return InTable(RawTextElements, name);
}

// Clears `out` first, so a caller can reuse one buffer; on failure it is left empty.
bool MarkupParser::DecodeEntity(std::u16string_view name, std::u16string& out) {
  out.clear();
  if (!name.empty() && name[0] == u'#') {
    int64_t cp = 0;
    bool ok = name.size() > 1 && (name[1] == u'x' || name[1] == u'X')
                  ? ReadNumber(name.substr(2), 16, cp)
                  : ReadNumber(name.substr(1), 10, cp);
    // Surrogate code points are refused because on their own they are not characters; 0x10FFFF is
    // the last Unicode code point.
    if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if (cp > 0xFFFF) {
      // Splits into a surrogate pair: 0x1F600 leaves 0xF600, whose upper bits give 0xD83D and
      // lower ten bits 0xDE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    return true;
  }
  for (const Entity& e : kEntities) {
    if (e.Name == name) {
      out += e.Char;
      return true;
    }
  }
  return false;
}

bool MarkupParser::IsValidXmlName(std::u16string_view name) {
  if (name.empty() || !IsNameStart(name[0])) return false;
  for (char16_t c : name) {
    if (!IsNameChar(c)) return false;
  }
  return true;
}

DocumentKind MarkupParser::KindFromPath(std::u16string_view path) {
  const std::u16string lower = TextCase::ToLowerInvariant(path);
  if (lower.ends_with(u".md") || lower.ends_with(u".markdown")) {
    return DocumentKind::MarkdownPage;
  }
  if (lower.ends_with(u".html") || lower.ends_with(u".htm")) {
    return DocumentKind::HtmlPage;
  }
  return DocumentKind::Script;
}

MarkupDocument MarkupParser::Parse(std::shared_ptr<const SourceText> source, DocumentKind kind,
                                   bool expand_directives) {
  // A null source is read as empty text, so the document's Source is set either way.
  if (!source) source = std::make_shared<const SourceText>(std::u16string());
  MarkupDocument document;
  document.Source = source;
  // Plain values are views into the source.
  document.Arena->Hold(source);
  document.Kind = kind;
  document.Syntax = SourceSyntax::Xml;
  MarkupReader reader(document, source->Text(), 0, kind, expand_directives);
  reader.Run();
  return document;
}

}  // namespace Wendril::Syntax
