/*
 * Turns Markdown text into HTML through cmark-gfm and does the text work around that step.
 * SplitFrontMatter takes the settings block off the top of a page, and ParseScalar gives each
 * setting its type. Escape prepares a single value for insertion into Markdown source, so it has
 * to run before ToHtml reads that source. Dedent works on finished text that is about to be
 * inserted elsewhere. The only state kept between calls is the extension list, built on first use.
 */
#include "Wendril.Web/Pages/PageMarkdown.h"

#include <charconv>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Web/Pages/PageException.h"
#include "Wendril.Web/Pages/PageStrings.h"

namespace Wendril::Web {

namespace {

using Core::Value;
using PageStrings::Trim;

// The GitHub extensions cmark-gfm ships, registered once per process.
const std::vector<cmark_syntax_extension*>& Extensions() {
  // A function-local static is initialised once even when several threads arrive together.
  // Registration has to come before the lookup by name, and a name that is not found is left out,
  // so the list holds no null pointers.
  static const std::vector<cmark_syntax_extension*> list = [] {
    cmark_gfm_core_extensions_ensure_registered();
    std::vector<cmark_syntax_extension*> found;
    for (const char* name : {"table", "strikethrough", "tasklist", "autolink"}) {
      if (cmark_syntax_extension* e = cmark_find_syntax_extension(name)) found.push_back(e);
    }
    return found;
  }();
  return list;
}

bool IsNumberText(std::u16string_view text) {
  // Digits, one point, an exponent and signs only: no words such as inf or nan.
  bool digit = false;
  for (char16_t c : text) {
    if (c >= u'0' && c <= u'9') {
      digit = true;
    } else if (c != u'+' && c != u'-' && c != u'.' && c != u'e' && c != u'E') {
      return false;
    }
  }
  // At least one digit is needed, so "-" or "..." stays text. The order of characters is not
  // checked here: "1-2" passes and is turned down by the end check in ParseScalar.
  return digit;
}

}  // namespace

std::u16string PageMarkdown::ToHtml(std::u16string_view text) {
  const std::string source = Syntax::Utf8::Encode(text);
  // Template output already holds the page's own HTML, and every value in it is escaped.
  const int options = CMARK_OPT_UNSAFE | CMARK_OPT_FOOTNOTES;
  const auto& extensions = Extensions();
  cmark_parser* parser = cmark_parser_new(options);
  for (cmark_syntax_extension* e : extensions) cmark_parser_attach_syntax_extension(parser, e);
  cmark_parser_feed(parser, source.data(), source.size());
  cmark_node* document = cmark_parser_finish(parser);
  // The extension list belongs to the parser, so the parser must stay alive until rendering is
  // done.
  char* html = cmark_render_html(document, options, cmark_parser_get_syntax_extensions(parser));
  std::u16string out = Syntax::Utf8::Decode(html ? std::string_view(html) : std::string_view());
  // Decode has already copied the characters into a string of its own, so the C buffer can go.
  std::free(html);
  cmark_node_free(document);
  cmark_parser_free(parser);
  return out;
}

// For "---\ntitle: Hi\n---\nText" the closing mark is found at 13, the block is "title: Hi\n", the
// body is "Text" and BodyLine is 4, because three line breaks come before the body.
PageMarkdown::Split PageMarkdown::SplitFrontMatter(std::u16string_view text) {
  Split split;
  auto map = Core::MapObject::Make();
  split.FrontMatter = Value::Object(map);
  std::u16string work;
  work.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    work.push_back(text[i]);
  }
  // The search starts at 3, the line break that ends the opening line, so an empty block
  // "---\n---" is found as well, with close at 3.
  const size_t close = work.size() >= 4 && work.starts_with(u"---\n") ? work.find(u"\n---", 3)
                                                                      : std::u16string::npos;
  // Without a closed block the whole text is the body, with its original line ends, the map stays
  // empty and BodyLine stays 1.
  if (close == std::u16string::npos) {
    split.Body = std::u16string(text);
    return split;
  }
  const std::u16string block = close > 3 ? work.substr(4, close - 4 + 1) : std::u16string();
  const size_t line_end = work.find(u'\n', close + 1);
  split.Body = line_end == std::u16string::npos ? std::u16string() : work.substr(line_end + 1);
  std::int32_t newlines = 0;
  // Counts the line breaks through the end of the closing line, so that errors in the body can
  // name lines of the whole file.
  const size_t upto = line_end == std::u16string::npos ? work.size() : line_end + 1;
  for (size_t i = 0; i < upto; ++i) newlines += work[i] == u'\n';
  split.BodyLine = 1 + newlines;

  size_t at = 0;
  while (at < block.size()) {
    size_t nl = block.find(u'\n', at);
    if (nl == std::u16string::npos) nl = block.size();
    const std::u16string_view line = Trim(std::u16string_view(block).substr(at, nl - at));
    at = nl + 1;
    if (line.empty() || line.front() == u'#') continue;
    // Only the first colon splits the line: "time: 10:30" gives the key "time" and the text
    // "10:30".
    const size_t colon = line.find(u':');
    if (colon == std::u16string_view::npos || colon == 0) {
      throw PageException(u"Front matter lines must look like 'key: value', but got: " +
                          std::u16string(line));
    }
    map->Set(Trim(line.substr(0, colon)), ParseScalar(Trim(line.substr(colon + 1))));
  }
  return split;
}

// The order of the tests matters. Quotes come first, so a quoted "true" or "12" stays text, and
// the empty text is handled before the later front() and back() calls, which need at least one
// character.
Value PageMarkdown::ParseScalar(std::u16string_view text) {
  if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') &&
      text.back() == text.front()) {
    return Value::Text(text.substr(1, text.size() - 2));
  }
  if (text == u"true" || text == u"false") return Value::Boolean(text == u"true");
  if (text == u"null" || text == u"~" || text.empty()) return Value();
  if (IsNumberText(text)) {
    std::string ascii(text.begin(), text.end());
    const char* begin = ascii.data();
    // std::from_chars accepts a leading minus but no leading plus.
    if (*begin == '+') ++begin;
    double number = 0;
    const auto [end, error] = std::from_chars(begin, ascii.data() + ascii.size(), number);
    // The whole text must be used up and the value must fit a double; otherwise, as with "1-2" or
    // "1e999", it goes on and ends as plain text.
    if (error == std::errc() && end == ascii.data() + ascii.size()) return Value::Number(number);
  }
  if (text.front() == u'[' && text.back() == u']') {
    auto list = Core::ListObject::Make();
    std::u16string_view inside = text.substr(1, text.size() - 2);
    size_t at = 0;
    while (true) {
      const size_t comma = inside.find(u',', at);
      const std::u16string_view piece = inside.substr(
          at, comma == std::u16string_view::npos ? std::u16string_view::npos : comma - at);
      Value item = ParseScalar(Trim(piece));
      // Null pieces are dropped, so "[]" gives an empty list and "[1, , x]" gives the number 1 and
      // the text "x".
      if (!item.IsNull()) list->Append(std::move(item));
      if (comma == std::u16string_view::npos) break;
      at = comma + 1;
    }
    return Value::Object(list);
  }
  return Value::Text(text);
}

// Markdown punctuation becomes numeric character references, which cmark shows as plain characters
// and does not read as markup: "a*b" becomes "a&#42;b".
std::u16string PageMarkdown::Escape(std::u16string_view text) {
  static constexpr std::u16string_view kMarkdown = u"\\`*_[]#|~{}=^:!+-.()\"$@";
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'<') {
      out += u"&lt;";
    } else if (c == u'>') {
      out += u"&gt;";
    } else if (c == u'&') {
      out += u"&amp;";
    } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      // Only the CR of a CRLF pair is dropped; the LF that follows is written as a reference,
      // which keeps the value from starting a new Markdown line.
      continue;
    } else if (c == u'\t' || c == u'\n' || c == u'\r' || (c == u' ' && i == 0) ||
               kMarkdown.find(c) != std::u16string_view::npos) {
      out += u"&#" + PageStrings::Number(c) + u";";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Removes the smallest indentation found on the non-blank lines from every line: "    a\n      b"
// becomes "a\n  b".
std::u16string PageMarkdown::Dedent(std::u16string_view text) {
  std::u16string work;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    work.push_back(text[i]);
  }
  // These views point into `work`, which must not change from here on.
  std::vector<std::u16string_view> lines;
  size_t at = 0;
  while (true) {
    const size_t nl = work.find(u'\n', at);
    lines.push_back(std::u16string_view(work).substr(
        at, nl == std::u16string::npos ? std::u16string::npos : nl - at));
    if (nl == std::u16string::npos) break;
    at = nl + 1;
  }
  size_t indent = std::u16string::npos;
  for (std::u16string_view line : lines) {
    if (PageStrings::IsBlank(line)) continue;
    size_t n = 0;
    while (n < line.size() && (line[n] == u' ' || line[n] == u'\t')) ++n;
    indent = std::min(indent, n);
  }
  if (indent == std::u16string::npos) indent = 0;
  std::u16string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::u16string_view line = lines[i];
    // Only a blank line can be shorter than the common indentation, since blank lines had no part
    // in working it out.
    if (line.size() < indent) {
      size_t n = 0;
      while (n < line.size() && PageStrings::IsSpace(line[n])) ++n;
      line.remove_prefix(n);
    } else {
      line.remove_prefix(indent);
    }
    if (i) out.push_back(u'\n');
    out += line;
  }
  if (out.starts_with(u'\n') || out.ends_with(u'\n')) {
    size_t start = 0, end = out.size();
    while (start < end && out[start] == u'\n') ++start;
    while (end > start && out[end - 1] == u'\n') --end;
    out = out.substr(start, end - start);
  }
  return out;
}

}  // namespace Wendril::Web
