// Reads XML-form scripts, HTML pages and Markdown pages into the markup tree.
// Forgiving and single-pass: it never stops at an error, reports each problem
// as an error Diagnostic, and always returns a document with exact spans.
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Text/CharClass.h"

namespace Wendril::Syntax {

struct MarkupParser {
  // `expand_directives` turns a page's "@if" / "@each" into "if" / "for" elements.
  static MarkupDocument Parse(std::shared_ptr<const SourceText> source, DocumentKind kind,
                              bool expand_directives = true);
  // ".md" / ".markdown" are Markdown pages, ".html" / ".htm" HTML pages, anything else a script.
  static DocumentKind KindFromPath(std::u16string_view path);
  // The window of a block's decoded text parsed as an HTML page, every span
  // mapped back into `file` (the HTML template of a code-form component).
  static MarkupDocument ParsePageFragment(std::shared_ptr<const SourceText> file,
                                          const DecodedText& block, TextSpan window);

  // The fixed tables of pages (names compared ignoring case).
  static constexpr std::array<std::u16string_view, 13> VoidElements = {
      u"area",  u"base", u"br",   u"col",    u"embed", u"hr", u"img",
      u"input", u"link", u"meta", u"source", u"track", u"wbr"};
  // Elements whose end tag a page may leave out without a report.
  static constexpr std::array<std::u16string_view, 19> ImpliedEndTags = {
      u"html",   u"head",     u"body", u"p",  u"li",     u"dt",    u"dd",
      u"option", u"optgroup", u"tr",   u"td", u"th",     u"thead", u"tbody",
      u"tfoot",  u"colgroup", u"rp",   u"rt", u"caption"};
  // Elements of a page whose content is not markup.
  static constexpr std::array<std::u16string_view, 4> RawTextElements = {u"script", u"style",
                                                                         u"textarea", u"title"};

  static bool IsVoidElement(std::u16string_view name);
  static bool IsImpliedEndTag(std::u16string_view name);
  static bool IsRawTextElement(std::u16string_view name);
  // The characters an entity name (between "&" and ";") stands for, or false.
  static bool DecodeEntity(std::u16string_view name, std::u16string& out);

  static bool IsNameStart(char16_t c) {
    if (c < 0x80) return c == u'_' || c == u':' || CharClass::IsAsciiLetter(c);
    return CharClass::IsLetter(c);
  }
  static bool IsNameChar(char16_t c) {
    if (c < 0x80) {
      return CharClass::IsAsciiLetter(c) || CharClass::IsAsciiDigit(c) || c == u'-' || c == u':' ||
             c == u'_' || c == u'.';
    }
    return CharClass::IsLetter(c) || CharClass::IsDigit(c);
  }
  static bool IsValidXmlName(std::u16string_view name);
};

}  // namespace Wendril::Syntax
