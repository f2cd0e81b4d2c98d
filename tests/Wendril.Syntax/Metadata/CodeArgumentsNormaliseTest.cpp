// Code-form arguments stored back on the tree: the rewritten value and the
// literal / code / problem marks, once per attribute, and only for the code
// form.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Syntax/Markup/DecodedText.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/CodeArguments.h"
#include "Wendril.Syntax/Metadata/ElementInfo.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

MarkupAttribute Argument(std::u16string_view name, std::u16string_view written, char16_t quote) {
  MarkupAttribute a;
  a.Name = std::u16string(name);
  // The text is placed at offset 10 of an imagined file, which the offset checks further down
  // count from.
  a.Value = DecodedText::Plain(written, 10);
  a.Quote = quote;
  // This mark is what makes Normalise treat the attribute as written in code form; tests clear it
  // to get one that must be left alone.
  a.IsArgument = true;
  return a;
}

class NormaliseTest : public ::testing::Test {
 protected:
  NormaliseTest() {
    // One attribute for each kind of rewrite under test. The name note is left out on purpose, so
    // that it takes the path for attributes without a description.
    chart_.Name = u"Chart";
    chart_.Attributes.emplace_back(u"when", AttributeKind::Bool, u"");
    chart_.Attributes.emplace_back(u"then", AttributeKind::Statements, u"");
    chart_.Attributes.emplace_back(u"series", AttributeKind::Expressions, u"");
    chart_.Attributes.emplace_back(u"data", AttributeKind::Expression, u"");
    chart_.Attributes.emplace_back(u"path", AttributeKind::Path, u"");
  }
  ElementInfo chart_;
};

TEST_F(NormaliseTest, StoresTheRewriteOnTheAttribute) {
  struct Case {
    const char16_t* name;
    const char16_t* written;
    char16_t quote;
    const char* value;
    bool literal;
    bool code;
    const char* problem;
  };
  // Statements lose their braces, a list its brackets and a path its quotes, while a quoted
  // expression is turned into a string literal with its inner quotes escaped. Quoted statements
  // keep their text and get a problem instead. When carries no code mark, unlike note, so it was
  // matched to the description of when despite the capital.
  const Case cases[] = {
      {u"when", u"yes", 0, "yes", false, false, nullptr},
      {u"When", u"Yes", 0, "{Yes}", false, false, nullptr},
      {u"then", u" echo 1 ", u'"', " echo 1 ", false, false,
       "then takes statements, written in braces: then: { echo 1 }. Double quotes always make a "
       "string."},
      {u"then", u"{ echo 1 }", 0, " echo 1 ", false, false, nullptr},
      {u"series", u"[$a, $b]", 0, "$a, $b", false, false, nullptr},
      {u"data", u"say \"hi\"", u'"', "\"say \\\"hi\\\"\"", true, false, nullptr},
      {u"path", u"'a/b.txt'", 0, "a/b.txt", true, false, nullptr},
      // Not described: text with { } parts.
      {u"note", u"$name", 0, "{$name}", false, true, nullptr},
      {u"note", u"'{x}'", 0, "{'{x}'}", true, true, nullptr},
  };
  for (const Case& c : cases) {
    // Each row gets a fresh element, since a rewritten attribute is marked and not rewritten
    // again.
    MarkupElement element;
    element.Attributes.push_back(Argument(c.name, c.written, c.quote));
    CodeArguments::Normalise(element, &chart_);
    const MarkupAttribute& a = element.Attributes[0];
    const std::string label = Utf8::Encode(c.name) + " = " + Utf8::Encode(c.written);
    // The value is dereferenced on the next line, so the test stops here if it is gone.
    ASSERT_TRUE(a.Value.has_value()) << label;
    EXPECT_EQ(Utf8::Encode(a.Value->Value()), c.value) << label;
    EXPECT_TRUE(a.IsNormalised) << label;
    EXPECT_EQ(a.IsLiteral, c.literal) << label;
    EXPECT_EQ(a.IsCode, c.code) << label;
    // A missing problem prints as "(none)", which keeps it apart from a problem with empty text.
    EXPECT_EQ(a.Problem ? Utf8::Encode(*a.Problem) : std::string("(none)"),
              c.problem ? c.problem : "(none)")
        << label;
  }
}

TEST_F(NormaliseTest, RewritesOnceAndOnlyCodeFormArguments) {
  MarkupElement element;
  element.Attributes.push_back(Argument(u"when", u"$ready", 0));
  MarkupAttribute xml = Argument(u"data", u"$x", 0);
  xml.IsArgument = false;
  element.Attributes.push_back(xml);
  // A bare flag has a name but no value, and the rewrite must not invent one.
  MarkupAttribute flag;
  flag.Name = u"when";
  flag.IsArgument = true;
  element.Attributes.push_back(flag);

  CodeArguments::Normalise(element, &chart_);
  // The second pass must find the mark left by the first and keep {$ready} as it is, without
  // another pair of braces.
  CodeArguments::Normalise(element, &chart_);
  EXPECT_EQ(Utf8::Encode(element.Attributes[0].Value->Value()), "{$ready}");
  EXPECT_FALSE(element.Attributes[1].IsNormalised);
  EXPECT_EQ(Utf8::Encode(element.Attributes[1].Value->Value()), "$x");
  EXPECT_FALSE(element.Attributes[2].Value.has_value());
  // The braces the rewrite added keep pointing into the file.
  EXPECT_EQ(element.Attributes[0].Value->OffsetAt(0), 10);
  // Index 8 is the end of {$ready}. The six characters of $ready start at 10, so the end maps to
  // 16 and the added braces do not shift it.
  EXPECT_EQ(element.Attributes[0].Value->OffsetAt(8), 16);
}

TEST_F(NormaliseTest, DocumentsByFormWithPrefixedNamesLookedUpBare) {
  for (SourceSyntax syntax : {SourceSyntax::Code, SourceSyntax::Xml}) {
    MarkupDocument document;
    // The document's syntax decides whether anything happens: for Xml the value stays $ready
    // although the attribute is marked as an argument.
    document.Syntax = syntax;
    auto root = std::make_unique<MarkupElement>();
    root->Name = u"wendril";
    auto child = std::make_unique<MarkupElement>();
    child->Name = u"Wendril.Chart";
    child->Parent = root.get();
    child->Attributes.push_back(Argument(u"when", u"$ready", 0));
    // Taken before the move. Moving a unique_ptr leaves the element where it is, so the pointer
    // stays valid while the document lives.
    MarkupElement* chart = child.get();
    root->Children.push_back(std::move(child));
    document.Nodes.push_back(std::move(root));

    std::u16string asked;
    // Records each name asked for, which shows that Wendril.Chart is looked up as Chart and that
    // Xml documents cause no lookup.
    CodeArguments::Normalise(document, [&](std::u16string_view name) -> const ElementInfo* {
      asked += std::u16string(name) + u";";
      return name == u"Chart" ? &chart_ : nullptr;
    });
    const bool code = syntax == SourceSyntax::Code;
    // The root holds no argument, so only the chart's description is asked for.
    EXPECT_EQ(Utf8::Encode(asked), code ? "Chart;" : "");
    EXPECT_EQ(Utf8::Encode(chart->Attributes[0].Value->Value()), code ? "{$ready}" : "$ready");
  }
}

}  // namespace
}  // namespace Wendril::Syntax
