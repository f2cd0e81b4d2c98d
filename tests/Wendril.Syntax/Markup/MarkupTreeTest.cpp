#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <gtest/gtest.h>

#include "Support/TreePrinter.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

MarkupDocument ParseScript(const std::string& text) {
  return MarkupParser::Parse(std::make_shared<SourceText>(Utf8::Decode(text)),
                             DocumentKind::Script);
}

TEST(DecodedText, OffsetsThroughAnEntity) {
  // "a&amp;b" at offset 10.
  DecodedText d(u"a&b", {10, 11, 16, 17});
  EXPECT_EQ(d.FromSource(13), 2);
  EXPECT_EQ(d.FromSource(18), -1);
  EXPECT_EQ(d.FromSource(9), -1);
  EXPECT_EQ(d.FromSource(11), 1);
  EXPECT_EQ(d.FromSource(17), 3);
  EXPECT_EQ(d.ToSource(99), 17);
  EXPECT_EQ(d.ToSource(-3), 10);
  EXPECT_EQ(d.ToSource(TextSpan{1, 1}), (TextSpan{11, 5}));
  EXPECT_EQ(d.SourceSpan(), (TextSpan{10, 7}));
}

TEST(DecodedText, Plain) {
  DecodedText empty = DecodedText::Plain(u"", 5);
  EXPECT_EQ(empty.Offsets(), std::vector<int32_t>{5});
  EXPECT_EQ(empty.SourceSpan(), (TextSpan{5, 0}));
  DecodedText abc = DecodedText::Plain(u"abc", 7);
  EXPECT_EQ(abc.Offsets(), (std::vector<int32_t>{7, 8, 9, 10}));
  EXPECT_EQ(abc.FromSource(9), 2);
  EXPECT_EQ(abc.FromSource(10), 3);
  EXPECT_EQ(abc.FromSource(11), -1);
  EXPECT_EQ(abc, DecodedText(u"abc", {7, 8, 9, 10}));
}

// Plain values are views into the parsed source; copies own their characters, so they may
// outlive the tree, and the arena keeps the source as long as the nodes it holds.
TEST(DecodedText, ViewsLiveAsLongAsTheirNodes) {
  std::optional<MarkupDocument> document =
      ParseScript("<wendril><let name=\"total\" value=\"a &amp; b\"/>plain words</wendril>");
  const std::u16string& source = document->Source->Text();
  const MarkupElement* root = AsElement(document->Nodes.front().get());
  const MarkupElement* let = root->ChildElements().front();
  const DecodedText& name = *let->GetAttribute(u"name")->Value;
  const DecodedText& value = *let->GetAttribute(u"value")->Value;
  const DecodedText& words = AsText(root->Children.back().get())->Text;
  EXPECT_EQ(name.OwnedValue(), nullptr);
  EXPECT_EQ(name.Value().data(), source.data() + source.find(u"total"));
  EXPECT_EQ(words.OwnedValue(), nullptr);
  // An entity is decoded into a text of its own.
  ASSERT_NE(value.OwnedValue(), nullptr);
  EXPECT_EQ(value.Value(), u"a & b");

  const DecodedText name_copy = name;
  const DecodedText value_copy = value;
  DecodedText words_moved = DecodedText(words);
  ASSERT_NE(name_copy.OwnedValue(), nullptr);
  DecodedText name_moved = DecodedText::View(name.Value(), name.OffsetAt(0));
  DecodedText name_target = std::move(name_moved);
  EXPECT_TRUE(name_moved.Value().empty());
  EXPECT_EQ(name_target.Value().data(), name.Value().data());

  // The arena alone keeps the nodes' source, as a detached element's does.
  std::unique_ptr<MarkupArena> arena = std::move(document->Arena);
  MarkupNodeList nodes = std::move(document->Nodes);
  document.reset();
  EXPECT_EQ(let->GetAttribute(u"name")->Value->Value(), u"total");
  EXPECT_EQ(AsText(root->Children.back().get())->Text.Value(), u"plain words");
  nodes.clear();
  arena.reset();

  EXPECT_EQ(name_copy, DecodedText(u"total", {20, 21, 22, 23, 24, 25}));
  EXPECT_EQ(value_copy.Value(), u"a & b");
  EXPECT_EQ(value_copy.ToSource(TextSpan{2, 1}), (TextSpan{36, 5}));
  EXPECT_EQ(words_moved.Value(), u"plain words");
  EXPECT_EQ(words_moved.SourceSpan(), (TextSpan{46, 11}));
}

TEST(MarkupComment, DocCommentsByHyphenCount) {
  struct Case {
    std::string source;
    bool doc;
    std::optional<std::u16string> text;
  };
  const Case cases[] = {
      {"<!---->", false, std::nullopt},
      {"<!----->", true, u""},
      {"<!------>", false, std::nullopt},
      {"<!--- First line\n      second\n        third\n-->", true, u"First line\nsecond\n  third"},
      {"<!--- a\r\n   b   \r\n\r\n   c -->", true, u"a\nb\n\nc"},
  };
  for (const Case& c : cases) {
    MarkupDocument doc = ParseScript(c.source);
    const MarkupComment* comment = AsComment(doc.Nodes.at(0).get());
    ASSERT_TRUE(comment) << c.source;
    EXPECT_EQ(comment->IsDoc(), c.doc) << c.source;
    EXPECT_EQ(comment->DocText(), c.text) << c.source;
  }
}

TEST(MarkupElement, DocumentationFromCommentOrAttribute) {
  MarkupDocument doc = ParseScript(
      "<w><!--- Adds.-->\n\n  <fn/><!--- Not mine.-->x<fn/>"
      "<fn description=\"Own.\"/><!-- plain --><fn/></w>");
  const MarkupElement* w = AsElement(doc.Nodes[0].get());
  std::vector<const MarkupElement*> fns = w->ChildElements();
  ASSERT_EQ(fns.size(), 4u);
  EXPECT_EQ(fns[0]->Documentation(), u"Adds.");
  EXPECT_EQ(fns[1]->Documentation(), std::nullopt);
  EXPECT_EQ(fns[2]->Documentation(), u"Own.");
  EXPECT_EQ(fns[3]->Documentation(), std::nullopt);
  // A node placed out of source order (a rewritten tree) is still found.
  const_cast<MarkupElement*>(fns[0])->Span.Start = 1000;
  EXPECT_EQ(fns[0]->Documentation(), u"Adds.");
  // A top-level element has only its attribute.
  MarkupDocument top = ParseScript("<!--- Doc. --><w/>");
  EXPECT_EQ(AsElement(top.Nodes[1].get())->Documentation(), std::nullopt);
}

TEST(MarkupElement, AttributesAndText) {
  MarkupDocument doc = ParseScript("<w name=\"x\" flag=\"\"><!--c--> hi <!--d--></w>");
  const MarkupElement* w = AsElement(doc.Nodes[0].get());
  ASSERT_TRUE(w->GetAttribute(u"NAME"));
  EXPECT_EQ(*w->GetAttributeValue(u"Name"), u"x");
  EXPECT_EQ(*w->GetAttributeValue(u"flag"), u"");
  EXPECT_EQ(w->GetAttributeValue(u"other"), nullptr);
  EXPECT_TRUE(w->HasOnlyText());
  ASSERT_TRUE(w->SingleText());
  EXPECT_EQ(w->SingleText()->Text.Value(), u" hi ");
  EXPECT_FALSE(w->SingleText()->IsWhitespace());
  EXPECT_EQ(w->ToString(), u"<w>");
  EXPECT_EQ(w->GetAttribute(u"name")->Owner, w);
}

// Several names asked at once find what GetAttribute finds for each: the first of that name,
// case ignored, or none.
TEST(MarkupElement, GetAttributesFindsWhatGetAttributeFinds) {
  MarkupDocument doc = ParseScript("<w Name=\"a\" value=\"1\" name=\"b\" VALUE=\"2\"/>");
  const MarkupElement* w = AsElement(doc.Nodes[0].get());
  const std::u16string_view names[] = {u"name", u"value", u"other", u"NAME"};
  const MarkupAttribute* found[4];
  w->GetAttributes(names, found);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(found[i], w->GetAttribute(names[i])) << i;
  EXPECT_EQ(found[0], &w->Attributes[0]);
  EXPECT_EQ(found[1], &w->Attributes[1]);
  EXPECT_EQ(found[2], nullptr);
}

TEST(MarkupElement, GetAttributeIgnoresCaseBeyondAscii) {
  MarkupDocument doc = ParseScript("<w gr\u00F6\u00DFe=\"1\" \u0131d=\"2\" K=\"3\"/>");
  const MarkupElement* w = AsElement(doc.Nodes[0].get());
  struct Case {
    const char16_t* Name;
    const char16_t* Value;
  } cases[] = {
      {u"GR\u00D6\u00DFE", u"1"},
      {u"Gr\u00F6\u00DFe", u"1"},
      // Dotless i maps to I, so it matches ID; the Kelvin sign maps to itself.
      {u"ID", u"2"},
      {u"\u212A", nullptr},
      {u"GROSSE", nullptr},
  };
  for (const Case& c : cases) {
    const std::u16string_view* value = w->GetAttributeValue(c.Name);
    if (c.Value == nullptr) {
      EXPECT_EQ(value, nullptr) << Utf8::Encode(c.Name);
    } else {
      ASSERT_NE(value, nullptr) << Utf8::Encode(c.Name);
      EXPECT_EQ(*value, c.Value);
    }
  }
}

TEST(MarkupDocument, WalksDepthFirstAndFindsElements) {
  std::string text = "<a><b>x</b><c/></a><d>";
  MarkupDocument doc = ParseScript(text);
  std::string order;
  for (MarkupNode* n : doc.DescendantNodes()) {
    if (const MarkupElement* e = AsElement(n)) {
      order += Testing::Narrow(e->Name);
    } else {
      order += "#";
    }
  }
  EXPECT_EQ(order, "ab#cd");
  EXPECT_EQ(doc.DescendantElements().size(), 4u);
  // On the "<" of b its parent is found; inside b, b; past the end, nothing
  // except the unclosed d that runs to the end of the text.
  EXPECT_EQ(doc.FindElementAt(3)->Name, u"a");
  EXPECT_EQ(doc.FindElementAt(4)->Name, u"b");
  EXPECT_EQ(doc.FindElementAt(0), nullptr);
  EXPECT_EQ(doc.FindElementAt(static_cast<int32_t>(text.size()))->Name, u"d");
  const MarkupElement* b = doc.FindElementAt(4);
  ASSERT_EQ(b->Ancestors().size(), 1u);
  EXPECT_EQ(b->Ancestors()[0]->Name, u"a");
}

std::unique_ptr<MarkupElement> Named(std::u16string name) {
  auto e = std::make_unique<MarkupElement>();
  e->Name = std::move(name);
  return e;
}

// A loaded document is read through const and shared between requests, so
// its walks hand out nodes that cannot be changed.
static_assert(std::is_same_v<decltype(std::declval<const MarkupDocument&>().DescendantElements()),
                             std::vector<const MarkupElement*>>);
static_assert(std::is_same_v<decltype(std::declval<const MarkupDocument&>().FindElementAt(0)),
                             const MarkupElement*>);
static_assert(std::is_same_v<decltype(std::declval<const MarkupElement&>().ChildElements()),
                             std::vector<const MarkupElement*>>);

TEST(MarkupDocument, ArenaStartsSmallAndGrowsByDoubling) {
  // A small template takes a block or two, not a large fixed one, so a
  // thousand of them stay small.
  MarkupDocument small = ParseScript("<a>x</a>");
  EXPECT_GT(small.Arena->Reserved(), 0u);
  EXPECT_LE(small.Arena->Reserved(), 4096u);
  // A large one takes blocks that double, so it holds at most about twice
  // what its nodes need plus one largest block.
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "<b/>";
  MarkupDocument large = ParseScript(text);
  EXPECT_GT(large.Arena->Reserved(), 5000u * sizeof(MarkupElement));
  EXPECT_LT(large.Arena->Reserved(), 2u * 5000u * (sizeof(MarkupElement) + 16u) + 64u * 1024u);
}

TEST(MarkupDocument, DescendantsIncludeFunctionBlocksAfterChildren) {
  MarkupDocument doc;
  auto root = Named(u"r");
  auto child = Named(u"c");
  child->Parent = root.get();
  auto block = Named(u"fn");
  block->IsFunctionBlock = true;
  block->Parent = root.get();
  root->Children.push_back(std::move(child));
  root->FunctionBlocks.push_back(std::move(block));
  doc.Nodes.push_back(std::move(root));
  std::string order;
  for (MarkupElement* e : doc.DescendantElements()) {
    order += Testing::Narrow(e->Name);
    order += ' ';
  }
  EXPECT_EQ(order, "r c fn ");
}

}  // namespace
}  // namespace Wendril::Syntax
