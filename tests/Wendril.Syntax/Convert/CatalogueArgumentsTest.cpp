// Attribute values written by their kind, with an element lookup standing in
// for the language catalogue.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Metadata/AttributeInfo.h"
#include "Wendril.Syntax/Metadata/ElementInfo.h"
#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

// Gives the converter a made-up Chart element with attributes of different kinds, so that each
// kind's way of writing a value can be seen by itself.
class CatalogueArgumentsTest : public ::testing::Test {
 protected:
  CatalogueArgumentsTest() {
    chart_.Name = u"Chart";
    chart_.Package = u"Wendril.Charts";
    chart_.Attributes.emplace_back(u"data", AttributeKind::Expression, u"");
    chart_.Attributes.emplace_back(u"series", AttributeKind::Expressions, u"");
    chart_.Attributes.emplace_back(u"title", AttributeKind::TemplateText, u"");
    chart_.Attributes.emplace_back(u"legend", AttributeKind::Bool, u"");
    chart_.Attributes.emplace_back(u"on_pick", AttributeKind::Statements, u"");
    chart_.Attributes.emplace_back(u"theme", AttributeKind::String, u"");
    // back() is the attribute added just before, so a flag must be set before the next
    // emplace_back; here it goes to theme, and NameList below to labels.
    chart_.Attributes.back().WrittenBare = true;
    chart_.Attributes.emplace_back(u"labels", AttributeKind::TemplateText, u"");
    chart_.Attributes.back().NameList = true;
    chart_.Attributes.emplace_back(u"format", AttributeKind::Function, u"");
    chart_.Attributes.emplace_back(u"hooks", AttributeKind::Functions, u"");
    chart_.Attributes.emplace_back(u"keep", AttributeKind::Parameters, u"");
  }

  // With knows_chart false the converter still gets a lookup, but one that answers null for every
  // name. That is not the same as passing no lookup: CodeWriterTest passes none and gets plain
  // values written bare, where this lookup makes them quoted.
  std::string Convert(std::u16string_view xml, bool knows_chart = true) {
    auto source = std::make_shared<const SourceText>(std::u16string(xml));
    const MarkupDocument document = MarkupParser::Parse(source, DocumentKind::Script, true);
    // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that returns
    // a value.
    EXPECT_TRUE(document.Diagnostics.empty());
    const ElementInfo* chart = knows_chart ? &chart_ : nullptr;
    ScriptConverter::ElementLookup lookup = [chart](std::u16string_view name) {
      return name == u"Chart" ? chart : nullptr;
    };
    const ConversionResult result = ScriptConverter::ToCode(document, nullptr, nullptr, lookup);
    return Utf8::Encode(result.Text);
  }

  ElementInfo chart_;
};

TEST_F(CatalogueArgumentsTest, ValuesByKind) {
  // Several values become a list, a single one stays as it is, and a lone Expression with a comma
  // is put in brackets so that it remains one argument. For a Bool, yes gives the bare name, On
  // gives true, no in any case gives false, and an unknown word is quoted. Function names get
  // exactly one @, however many they had, but a value that is no list of names, like a b-c, is
  // left alone. The import for Wendril.Chart comes from the Package set in the fixture.
  const std::pair<const char16_t*, const char*> cases[] = {
      {u"<wendril><Chart data=\"$rows\" series=\"$a, $b\" /></wendril>",
       "Chart(data: $rows, series: [$a, $b])\n"},
      {u"<wendril><Chart data=\"f(1), 2\" series=\"$a\" /></wendril>",
       "Chart(data: (f(1), 2), series: $a)\n"},
      {u"<wendril><Chart title=\"Sales\" /></wendril>", "Chart(title: 'Sales')\n"},
      {u"<wendril><Chart title=\"12\" /></wendril>", "Chart(title: 12)\n"},
      {u"<wendril><Chart title=\"{$name}\" /></wendril>", "Chart(title: \"{$name}\")\n"},
      {u"<wendril><Chart legend=\"yes\" /></wendril>", "Chart(legend)\n"},
      {u"<wendril><Chart legend=\"On\" /></wendril>", "Chart(legend: true)\n"},
      {u"<wendril><Chart legend=\"no\" /></wendril>", "Chart(legend: false)\n"},
      {u"<wendril><Chart legend=\"{ $show }\" /></wendril>", "Chart(legend: $show)\n"},
      {u"<wendril><Chart legend=\"maybe\" /></wendril>", "Chart(legend: 'maybe')\n"},
      {u"<wendril><Chart on_pick=\"$n += 1\" /></wendril>", "Chart(on_pick: { $n += 1 })\n"},
      {u"<wendril><Chart theme=\"dark\" /></wendril>", "Chart(theme: dark)\n"},
      {u"<wendril><Chart labels=\"north, south\" /></wendril>",
       "Chart(labels: ['north', 'south'])\n"},
      {u"<wendril><Chart labels=\"north\" /></wendril>", "Chart(labels: 'north')\n"},
      {u"<wendril><Wendril.Chart /></wendril>", "import Wendril.Charts\n\nChart\n"},
      {u"<wendril><Chart format=\"money\" /></wendril>", "Chart(format: @money)\n"},
      {u"<wendril><Chart hooks=\"a, @b\" /></wendril>", "Chart(hooks: [@a, @b])\n"},
      {u"<wendril><Chart hooks=\"a b-c\" /></wendril>", "Chart(hooks: a b-c)\n"},
      // A single name written as a list stays a list; dotted names are names.
      {u"<wendril><Chart hooks=\"[a]\" /></wendril>", "Chart(hooks: [@a])\n"},
      {u"<wendril><Chart format=\"@@fmt.money\" /></wendril>", "Chart(format: @fmt.money)\n"},
      {u"<wendril><Chart legend=\"NO\" /></wendril>", "Chart(legend: false)\n"},
      {u"<wendril><Chart keep=\"a, b\" /></wendril>", "Chart(keep: [a, b])\n"},
      {u"<wendril><Chart keep=\"a\" /></wendril>", "Chart(keep: a)\n"},
  };
  for (const auto& [xml, code] : cases) EXPECT_EQ(Convert(xml), code) << Utf8::Encode(xml);
}

TEST_F(CatalogueArgumentsTest, UnknownAttributesReadByTheirShape) {
  // With no kind to go by, the value's form decides: one expression in braces loses them, text
  // mixed with an expression becomes a double-quoted template, and plain text is single-quoted.
  // The assignment in on_hover becomes a block of statements.
  const std::pair<const char16_t*, const char*> cases[] = {
      {u"<wendril><Chart on_hover=\"$n += 1\" /></wendril>", "Chart(on_hover: { $n += 1 })\n"},
      {u"<wendril><Chart note=\"{ $who }\" /></wendril>", "Chart(note: $who)\n"},
      {u"<wendril><Chart note=\"{ @now() }\" /></wendril>", "Chart(note: @now())\n"},
      {u"<wendril><Chart note=\"Hi {$who}\" /></wendril>", "Chart(note: \"Hi {$who}\")\n"},
      {u"<wendril><Chart note=\"plain\" /></wendril>", "Chart(note: 'plain')\n"},
  };
  for (const auto& [xml, code] : cases) {
    EXPECT_EQ(Convert(xml, false), code) << Utf8::Encode(xml);
  }
}

}  // namespace
}  // namespace Wendril::Syntax
