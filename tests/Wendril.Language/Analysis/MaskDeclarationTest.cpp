/*
 * Builds small XML scripts around a mask type, parses them and checks what MaskDeclaration::Read
 * makes of the layout and symbols fields. A layout becomes cells grouped in layers, or a regex
 * with no cells; symbols give the cells their meanings; Picture and Describe turn both back into
 * text. The fixture keeps the latest parsed document, so spans can be looked up in its source
 * after a read.
 */
#include <gtest/gtest.h>

#include "Wendril.Language/Analysis/MaskDeclaration.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Language {
namespace {

using namespace Wendril::Syntax;

// UTF-8 text lets the results be compared with plain literals and printed in failure messages.
std::string N(std::u16string_view text) { return Utf8::Encode(text); }

// Parses the XML-form script and reads its first `type` element as a mask.
class MaskTest : public ::testing::Test {
 protected:
  // Null comes back both when no type element is found and when the declaration isn't read as a
  // mask, so tests check for it before using the result.
  std::unique_ptr<MaskDeclaration> Read(const std::u16string& fields) {
    auto source = std::make_shared<const SourceText>(
        u"<wendril><type name=\"Shape\" extends=\"Mask\">" + fields + u"</type></wendril>");
    // The document is stored before the walk, as the elements belong to it. The next Read replaces
    // it, so offsets must be looked up in the source of the latest one.
    document_ = std::make_unique<MarkupDocument>(MarkupParser::Parse(source, DocumentKind::Script));
    for (const MarkupElement* element : document_->DescendantElements()) {
      if (element->Name == u"type") return MaskDeclaration::Read(element);
    }
    return nullptr;
  }
  // The picture goes into a double-quoted attribute as it stands, so it must not hold a double
  // quote; single quotes are fine.
  static std::u16string Layout(const std::u16string& picture) {
    return u"<field name=\"layout\" default=\"" + picture + u"\"/>";
  }
  std::unique_ptr<MarkupDocument> document_;
};

// The layer count is 1 even with no cells to put in it, and Picture gives nothing.
TEST_F(MaskTest, NoLayoutGivesOneEmptyLayer) {
  auto mask = Read(u"");
  ASSERT_NE(mask, nullptr);
  EXPECT_TRUE(mask->Cells.empty());
  EXPECT_EQ(mask->Layers, 1);
  EXPECT_FALSE(mask->Regex);
  EXPECT_FALSE(mask->Picture());
}

TEST_F(MaskTest, OnlyMasksAreRead) {
  // The fixture's Read always writes extends="Mask", so this script is parsed by hand.
  auto source = std::make_shared<const SourceText>(
      std::u16string(u"<wendril><type name=\"P\" extends=\"Thing\"/></wendril>"));
  MarkupDocument document = MarkupParser::Parse(source, DocumentKind::Script);
  for (const MarkupElement* element : document.DescendantElements()) {
    if (element->Name == u"type") {
      EXPECT_EQ(MaskDeclaration::Read(element), nullptr);
    }
  }
}

TEST_F(MaskTest, LayersRowsAndColumns) {
  struct Case {
    std::u16string Picture;
    int32_t Layers;
    std::vector<int32_t> Rows;
    std::size_t Cells;
  } cases[] = {
      {u"```\n##\n##\n\n##\n##\n```", 2, {2, 2}, 8},
      {u"```\n##\n##\n\n\n\n##\n##\n```", 2, {2, 2}, 8},
      {u"```text\n```", 1, {}, 0},
      {u"```\n#.\n.#", 1, {2}, 4},
      {u"'#..#'", 1, {1}, 4},
  };
  for (const Case& c : cases) {
    auto mask = Read(Layout(c.Picture));
    ASSERT_NE(mask, nullptr) << N(c.Picture);
    EXPECT_EQ(mask->Layers, c.Layers) << N(c.Picture);
    std::vector<int32_t> rows;
    for (const auto& layer : mask->LayerList) rows.push_back(layer.Rows);
    EXPECT_EQ(rows, c.Rows) << N(c.Picture);
    EXPECT_EQ(mask->Cells.size(), c.Cells) << N(c.Picture);
  }
}

TEST_F(MaskTest, SharedIndentationAndSpans) {
  // The rows share four spaces, which are taken off, leaving "#." and "  #". That makes 2 + 3 = 5
  // cells: rows aren't padded to one width, and the spaces left over are cells of their own, so
  // Cells[2] is a space at the start of row 1.
  auto mask = Read(Layout(u"```\n    #.\n      #\n```"));
  ASSERT_NE(mask, nullptr);
  ASSERT_EQ(mask->Cells.size(), 5u);
  EXPECT_EQ(mask->Cells[0].Column, 0);
  EXPECT_EQ(mask->Cells[2].Row, 1);
  EXPECT_EQ(mask->Cells[2].Column, 0);
  EXPECT_EQ(mask->Cells[2].Symbol, u" ");
  // The quoted one-liner's cells point inside the quotes.
  auto quoted = Read(Layout(u"'ab'"));
  ASSERT_EQ(quoted->Cells.size(), 2u);
  // Cell spans count from the start of the whole script, not of the picture.
  const std::u16string& text = document_->Source->Text();
  EXPECT_EQ(text.substr(quoted->Cells[0].Span.Start, 1), u"a");
  EXPECT_EQ(text.substr(quoted->Cells[1].Span.Start, 1), u"b");
  EXPECT_EQ(N(quoted->CellCharacters[0]), "a");
}

TEST_F(MaskTest, SymbolsAndTheirMeanings) {
  // '#' is given twice. SymbolList keeps all five entries, while Symbols holds four, and the first
  // meaning, any, wins over 1.
  auto mask = Read(Layout(u"'#.x?'") +
                   u"<field name=\"symbols\" default=\"{ '#': any, '#': 1, '.': same, 'x': fn(c) "
                   u"=> $c > 1, '?': /a+/ }\"/>");
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->SymbolList.size(), 5u);
  EXPECT_EQ(mask->Symbols.size(), 4u);
  EXPECT_TRUE(mask->SymbolsMapSpan);
  EXPECT_TRUE(mask->IsAny(u"#"));
  EXPECT_EQ(mask->MeaningOf(u"."), MaskMeaning::Same);
  EXPECT_EQ(mask->MeaningOf(u"x"), MaskMeaning::Test);
  EXPECT_EQ(mask->MeaningOf(u"?"), MaskMeaning::Pattern);
  // A character the map doesn't mention stands for itself.
  EXPECT_EQ(mask->MeaningOf(u"z"), MaskMeaning::Itself);
  EXPECT_FALSE(mask->IsAny(u"z"));
  EXPECT_EQ(N(mask->Describe(u"z")), "'z' matches a cell holding 'z'.");
  EXPECT_EQ(N(mask->Describe(u".")),
            "'.' is same: every '.' cell holds one value, and another same character holds a "
            "different one.");
  EXPECT_EQ(N(mask->Describe(u"?")), "'?' matches a cell whose text fits `/a+/`.");
  // The quoted layout is shown as a fenced block, and the legend has one entry for each distinct
  // symbol. The bytes C2 B7 are the middle dot in UTF-8.
  EXPECT_EQ(N(*mask->Picture()),
            "```text\n#.x?\n```\n'#' any \xC2\xB7 '.' same \xC2\xB7 'x' fn(c) => $c > 1 \xC2\xB7 "
            "'?' /a+/");
}

TEST_F(MaskTest, SymbolsThatAreNotAMapMeanNothing) {
  // A list where a map belongs leaves no symbols and no span, yet the mask is still read and '#'
  // matches literally.
  auto mask = Read(Layout(u"'#'") + u"<field name=\"symbols\" default=\"['#']\"/>");
  ASSERT_NE(mask, nullptr);
  EXPECT_TRUE(mask->SymbolList.empty());
  EXPECT_FALSE(mask->SymbolsMapSpan);
  EXPECT_EQ(mask->MeaningOf(u"#"), MaskMeaning::Itself);
}

TEST_F(MaskTest, RegexLayouts) {
  auto mask = Read(Layout(u"/ab+/"));
  ASSERT_NE(mask, nullptr);
  ASSERT_TRUE(mask->Regex);
  EXPECT_TRUE(mask->Cells.empty());
  // A regex has no grid to draw, so its picture is the pattern and a sentence in place of the
  // legend.
  EXPECT_EQ(N(*mask->Picture()),
            "```wendril-code\n/ab+/\n```\nA regex: it reads cells along a row, any length.");
}

}  // namespace
}  // namespace Wendril::Language
