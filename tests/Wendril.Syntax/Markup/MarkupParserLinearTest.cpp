// Generated pages and scripts stay linear: long attribute lists, many braced
// values and long runs of Markdown backticks. The reader counts what its
// lookaheads examine; a rescan per item would make the count grow with the
// square of the input.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Support/TreePrinter.h"
#include "Wendril.Syntax/Markup/MarkdownCode.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Markup/MarkupReader.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

std::u16string Repeat(std::u16string_view unit, int times) {
  std::u16string out;
  out.reserve(unit.size() * times);
  for (int k = 0; k < times; ++k) out += unit;
  return out;
}

std::u16string Number(int k) { return Utf8::Decode(std::to_string(k)); }

MarkupDocument Parse(std::u16string text, DocumentKind kind) {
  return MarkupParser::Parse(std::make_shared<const SourceText>(std::move(text)), kind, true);
}

TEST(MarkupParserLinear, ADuplicateAttributeIsFoundInALongList) {
  constexpr int kAttributes = 40000;
  struct Case {
    const char* name;
    DocumentKind kind;
    const char16_t* again;  // the first attribute, written again
    bool duplicate;
  };
  const Case cases[] = {
      {"script, same name", DocumentKind::Script, u"a7", true},
      {"script, other case", DocumentKind::Script, u"A7", false},
      {"page, other case", DocumentKind::HtmlPage, u"A7", true},
      {"page, new name", DocumentKind::HtmlPage, u"b7", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string text = u"<e";
    for (int k = 0; k < kAttributes; ++k) text += u" a" + Number(k) + u"=\"1\"";
    const auto again_at = static_cast<int32_t>(text.size()) + 1;
    text += u" " + std::u16string(c.again) + u"=\"2\" />";
    const MarkupDocument document = Parse(std::move(text), c.kind);
    const MarkupElement* e = AsElement(document.Nodes.at(0).get());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Attributes.size(), static_cast<size_t>(kAttributes + 1));
    const std::string expected =
        c.duplicate ? "WD1005 " + std::to_string(again_at) + ".." + std::to_string(again_at + 2) +
                          " The attribute '" + Utf8::Encode(c.again) + "' is set more than once.\n"
                    : "";
    EXPECT_EQ(Testing::PrintDiagnostics(document), expected);
  }
}

TEST(MarkupParserLinear, LookaheadsReadEachCharacterABoundedNumberOfTimes) {
  constexpr int kUnits = 20000;
  struct Case {
    const char* name;
    DocumentKind kind;
    std::u16string text;
  };
  // Runs of 1, 2, 3, ... backticks that nothing closes: each search reads on
  // to the end of the page.
  std::u16string lengths;
  for (int k = 1; k < 700; ++k) lengths += std::u16string(k, u'`') + u" a ";
  std::u16string falling;  // longest first, with tags between
  for (int k = 700; k > 0; --k) falling += std::u16string(k, u'`') + u" <i>a</i> ";
  const Case cases[] = {
      {"unclosed braced values", DocumentKind::HtmlPage,
       u"<a " + Repeat(u"x={(1 + 2 ", kUnits) + u">"},
      {"braced values on many tags", DocumentKind::HtmlPage, Repeat(u"<a x={ $y + 1 ", kUnits)},
      {"backtick runs of every length", DocumentKind::MarkdownPage, lengths},
      {"single backticks with a double one", DocumentKind::MarkdownPage,
       u"``" + Repeat(u"` x ", kUnits)},
      {"backtick runs longest first", DocumentKind::MarkdownPage, falling},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MarkupDocument document;
    document.Source = std::make_shared<const SourceText>(c.text);
    document.Kind = c.kind;
    MarkupReader reader(document, c.text, 0, c.kind, true);
    reader.Run();
    EXPECT_LE(reader.ScanSteps(), static_cast<int64_t>(4 * c.text.size()));
  }
}

TEST(MarkupParserLinear, RememberedCodeSearchesAnswerAsFreshOnes) {
  const char16_t* const texts[] = {
      u"`a` ``b`` ` c `` d ``` e",
      u"`` a ` b ``` c `` d",         // runs of other lengths are skipped
      u"` a\n b ` c\n\n` d `",        // a blank line ends a search
      u"` a\n  \n` b ` \\` c `",      // a line of blanks is blank; an escaped opener
      u"```\ncode\n```\n` x `` y `",  // a fence, then inline code
      u"~~~ a `` b\n~~~\n`` c",       // a tilde fence holds backticks
      u"a `` b ` c ``` d ` e `` f",
  };
  for (const char16_t* text : texts) {
    const std::u16string_view view(text);
    SCOPED_TRACE(Utf8::Encode(view));
    MarkdownCodeScan scan(view);
    for (int32_t i = 0; i <= static_cast<int32_t>(view.size()); ++i) {
      EXPECT_EQ(scan.EndAt(i), MarkdownCode::EndAt(view, i)) << i;
    }
  }
}

}  // namespace
}  // namespace Wendril::Syntax
