// What the printed trees do not show: spans, decoded offsets, the fixes of
// the one-spelling and retired-spelling reports, where function blocks are
// attached, and the code form's element flags.
#include <gtest/gtest.h>

#include "Wendril.Syntax/Code/CodeParser.h"
#include "Wendril.Syntax/Code/CodeReader.h"
#include "Wendril.Syntax/Grammar/Lexicon.h"

namespace Wendril::Syntax {
namespace {

// Pins down the source positions and flags that the code parser records in its tree, and the exact
// edits its fixes propose. Each test parses a short text with ParseText, walks to an element
// through Root and Child, and compares spans given as start and length. Those numbers are offsets
// into the literal, so a changed character in a test text shifts the spans after it.
MarkupDocument ParseText(std::u16string_view text) {
  return CodeParser::Parse(std::make_shared<SourceText>(std::u16string(text)));
}

// Works only when the root element is the first node. The reference points into the document,
// which must outlive it.
const MarkupElement& Root(const MarkupDocument& d) { return *AsElement(d.Nodes.at(0).get()); }

// Counts elements only, so comments and text don't shift the index as they do in Children. A
// missing child throws through at() instead of reading past the end.
const MarkupElement& Child(const MarkupElement& e, size_t i) { return *e.ChildElements().at(i); }

// Even empty text gets a wendril root, so callers can rely on a first node.
TEST(CodeParserSpans, EmptyTextGivesAnEmptyRoot) {
  const MarkupDocument d = ParseText(u"");
  ASSERT_EQ(d.Nodes.size(), 1u);
  const MarkupElement& root = Root(d);
  EXPECT_EQ(root.Name, u"wendril");
  EXPECT_EQ(root.Span, TextSpan(0, 0));
  EXPECT_TRUE(root.IsStartTagClosed);
  EXPECT_TRUE(d.Diagnostics.empty());
  EXPECT_EQ(d.Kind, DocumentKind::Script);
}

TEST(CodeParserSpans, OneLineIf) {
  const MarkupDocument d = ParseText(u"if $done => return");
  const MarkupElement& branch = Child(Root(d), 0);
  EXPECT_EQ(branch.Span, TextSpan(0, 18));
  EXPECT_EQ(branch.NameSpan, TextSpan(0, 2));
  // The start tag runs up to the body, arrow and following space included: 0 to 12, where return
  // begins.
  EXPECT_EQ(branch.StartTagSpan, TextSpan(0, 12));
  EXPECT_EQ(branch.ContentSpan, TextSpan(12, 6));
  EXPECT_TRUE(branch.IsOneLine);
  const MarkupElement& ret = Child(branch, 0);
  EXPECT_TRUE(ret.IsSelfClosing);
  EXPECT_EQ(ret.Parent, &branch);
  const MarkupAttribute& test = branch.Attributes.at(0);
  EXPECT_EQ(test.Span, TextSpan(3, 5));
  // The condition has no written name, so its name span is empty and sits where the value starts.
  EXPECT_EQ(test.NameSpan, TextSpan(3, 0));
  EXPECT_EQ(test.Owner, &branch);
}

TEST(CodeParserSpans, ExpressionStatement) {
  const MarkupDocument d = ParseText(u"  $x = 3 // set");
  const MarkupElement& statement = Child(Root(d), 0);
  // An expression statement is stored as a do element. The word isn't in the source, hence the
  // empty name span at 2, after the indentation.
  EXPECT_EQ(statement.Name, u"do");
  EXPECT_EQ(statement.NameSpan, TextSpan(2, 0));
  EXPECT_EQ(statement.ContentSpan, TextSpan(2, 6));
  const MarkupText* text = statement.SingleText();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Span, TextSpan(2, 6));
  EXPECT_EQ(text->Text.ToSource(0), 2);
  const MarkupComment* comment = AsComment(Root(d).Children.at(1).get());
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(comment->Span, TextSpan(9, 6));
  EXPECT_TRUE(comment->IsCodeComment);
  EXPECT_FALSE(comment->IsBlock);
}

TEST(CodeParserSpans, StringEscapesKeepTheirOffsets) {
  const MarkupDocument d = ParseText(u"echo \"a\\\"b\"");
  const MarkupText* text = Child(Root(d), 0).SingleText();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Text.Value(), u"a\"b");
  // One offset for each decoded character and one for the end. The escaped quote maps to its
  // backslash at 7, b to 9, and the end to the closing quote at 10.
  EXPECT_EQ(text->Text.Offsets(), (std::vector<int32_t>{6, 7, 9, 10}));
  EXPECT_EQ(text->Span, TextSpan(5, 6));
  EXPECT_FALSE(text->IsVerbatim);
}

TEST(CodeParserSpans, DocCommentOffsetsAndSpan) {
  const MarkupDocument d = ParseText(u"/// Greets.\nfn greet() { }");
  const MarkupElement& fn = Child(Root(d), 0);
  const MarkupAttribute* description = fn.GetAttribute(u"description");
  ASSERT_NE(description, nullptr);
  // The value maps back into the comment, right after the three slashes, while the attribute
  // itself has an empty span at 12, where fn starts.
  EXPECT_EQ(description->Value->ToSource(0), 3);
  EXPECT_EQ(description->Span, TextSpan(12, 0));
  EXPECT_EQ(description->NameSpan, TextSpan(12, 0));
}

TEST(CodeParserSpans, ArgumentAttributes) {
  const MarkupDocument d = ParseText(u"Row(gap: 8, wrap, label: \"x\")");
  const MarkupElement& row = Child(Root(d), 0);
  ASSERT_EQ(row.Attributes.size(), 3u);
  const MarkupAttribute& gap = row.Attributes[0];
  EXPECT_TRUE(gap.IsArgument);
  EXPECT_EQ(gap.NameSpan, TextSpan(4, 3));
  EXPECT_EQ(gap.Span, TextSpan(4, 6));
  EXPECT_EQ(gap.Quote, 0);
  const MarkupAttribute& wrap = row.Attributes[1];
  // A bare word is a switch with the value yes, not a named argument, and its span is just the
  // word.
  EXPECT_FALSE(wrap.IsArgument);
  EXPECT_EQ(wrap.Span, TextSpan(12, 4));
  EXPECT_EQ(*wrap.ValueText(), u"yes");
  EXPECT_EQ(row.Attributes[2].Quote, u'"');
  EXPECT_TRUE(row.IsSelfClosing);
}

// The fix of a one-spelling or retired-spelling report, as (title, start,
// length, new text) of its one change.
struct FixCase {
  const char16_t* Source;
  const char16_t* Code;
  const char16_t* Title;
  // Start and Length are offsets into Source. A Length of 0 inserts NewText, and an empty NewText
  // deletes the range.
  int32_t Start;
  int32_t Length;
  const char16_t* NewText;
};

TEST(CodeParserFixes, OneChangePerFix) {
  // In the first case else starts at 10 and "else if" is 7 characters long, so the edit gives "if
  // $a { } elif $b { }". In the catch case the comma and its space, 15 to 17, become " | ", which
  // gives "A | B".
  const FixCase cases[] = {
      {u"if $a { } else if $b { }", u"WD6012", u"Change to elif", 10, 7, u"elif"},
      {u"let $x = 1", u"WD3002", u"Remove 'let'", 0, 4, u""},
      {u"total: int = 3", u"WD6010", u"Change to $total", 0, 0, u"$"},
      {u"function greet(who) { }", u"WD3001", u"Change to fn", 0, 8, u"fn"},
      {u"try { } catch A, B { }", u"WD6012", u"Change to |", 15, 2, u" | "},
      {u"Row(gap = 8)", u"WD6012", u"Change to :", 7, 3, u": "},
      {u"expect(value: $x)", u"WD6012", u"Remove value:", 7, 7, u""},
      {u"Row(a: 1, )", u"WD1001", u"Remove the comma", 8, 2, u""},
      {u"if $a => { }", u"WD1001", u"Remove =>", 6, 3, u""},
      {u"type T { min: 0, max: 1 }", u"WD1001", u"Replace comma with semicolon", 15, 1, u";"},
      {u"type T { min: 0, }", u"WD1001", u"Remove trailing comma", 15, 1, u""},
      {u"type T { pattern: ^/[a-z]+$/ }", u"WD1001", u"Move ^ inside the opening slash", 18, 2,
       u"/^"},
      {u"match $x { default => 1 }", u"WD3002", u"Write it as an arm", 11, 7, u"_"},
      {u"Wendril.Window()", u"WD1001", u"Write Window", 0, 8, u""},
  };
  for (const auto& c : cases) {
    // The trace shows the length of Source, not its text, and a length can fit more than one case:
    // 12 is both Row(gap = 8) and if $a => { }.
    SCOPED_TRACE(std::u16string(c.Source).size());
    const MarkupDocument d = ParseText(c.Source);
    // Exactly one report is allowed, so an old spelling must not set off further errors behind it.
    // This also guards the index on the next line.
    ASSERT_EQ(d.Diagnostics.size(), 1u);
    const Diagnostic& diagnostic = d.Diagnostics[0];
    EXPECT_EQ(diagnostic.Code, c.Code);
    ASSERT_EQ(diagnostic.Fixes.size(), 1u);
    EXPECT_EQ(diagnostic.Fixes[0].Title, c.Title);
    ASSERT_EQ(diagnostic.Fixes[0].Changes.size(), 1u);
    EXPECT_EQ(diagnostic.Fixes[0].Changes[0].Span, TextSpan(c.Start, c.Length));
    EXPECT_EQ(diagnostic.Fixes[0].Changes[0].NewText, c.NewText);
  }
}

TEST(CodeParserFixes, RetiredArmsAreRewrittenAsArms) {
  const MarkupDocument d = ParseText(u"match $x {\n  case 1 { }\n  default { }\n}");
  ASSERT_EQ(d.Diagnostics.size(), 2u);
  ASSERT_TRUE(CodeParser::IsArmFix(d.Diagnostics[0]));
  const auto& changes = d.Diagnostics[0].Fixes[0].Changes;
  // Two edits make one arm: "case " is removed at 13 and "=> " inserted before the brace at 20, so
  // "case 1 { }" becomes "1 => { }".
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].Span, TextSpan(13, 5));
  EXPECT_EQ(changes[0].NewText, u"");
  EXPECT_EQ(changes[1].Span, TextSpan(20, 0));
  EXPECT_EQ(changes[1].NewText, u"=> ");
  ASSERT_TRUE(CodeParser::IsArmFix(d.Diagnostics[1]));
  EXPECT_EQ(d.Diagnostics[1].Fixes[0].Changes.at(0).Span, TextSpan(26, 7));
  // The arrow is part of the new text because this default has none. In the one-change cases
  // default => 1 already has its arrow, and only the word is replaced.
  EXPECT_EQ(d.Diagnostics[1].Fixes[0].Changes.at(0).NewText, u"_ =>");
  // A fix for another retired spelling must not pass as an arm fix.
  EXPECT_FALSE(CodeParser::IsArmFix(ParseText(u"if $a { } else if $b { }").Diagnostics.at(0)));
}

TEST(CodeParserFunctionBlocks, AttachedToTheElementHoldingTheirBrace) {
  const std::u16string_view text = u"const $f = fn(x) { $g = fn(y) { return $y } }";
  const MarkupDocument d = ParseText(text);
  const MarkupElement& constant = Child(Root(d), 0);
  ASSERT_EQ(constant.FunctionBlocks.size(), 1u);
  const MarkupElement& outer = *constant.FunctionBlocks[0];
  EXPECT_EQ(outer.Parent, &constant);
  EXPECT_TRUE(outer.IsFunctionBlock);
  EXPECT_FALSE(outer.IsArmBody);
  EXPECT_EQ(outer.NameSpan, TextSpan(11, 2));
  // The inner block is attached to the statement inside the outer block.
  const MarkupElement& statement = Child(outer, 0);
  ASSERT_EQ(statement.FunctionBlocks.size(), 1u);
  EXPECT_EQ(statement.FunctionBlocks[0]->Parent, &statement);
  ASSERT_EQ(d.FunctionBlocks.size(), 2u);
  // The document also indexes function blocks by the offset of their opening brace, nested ones
  // included; the outer brace is at 17.
  EXPECT_EQ(d.FunctionBlocks.at(static_cast<int32_t>(text.find(u'{'))), &outer);
  EXPECT_TRUE(Root(d).FunctionBlocks.empty());
  // Function blocks count as descendants although they aren't ordinary children: the root, const,
  // the outer fn, the $g statement, the inner fn and return make six.
  EXPECT_EQ(d.DescendantElements().size(), 6u);
}

TEST(CodeParserFunctionBlocks, ArmBodyIsAnArmBlock) {
  const MarkupDocument d = ParseText(u"$y = match $x { 1 => { return 2 } }");
  const MarkupElement& statement = Child(Root(d), 0);
  ASSERT_EQ(statement.FunctionBlocks.size(), 1u);
  const MarkupElement& body = *statement.FunctionBlocks[0];
  EXPECT_TRUE(body.IsArmBody);
  // An arm body has no fn word to point at, so its opening brace at 21 serves as both name and
  // start tag.
  EXPECT_EQ(body.NameSpan, TextSpan(21, 1));
  EXPECT_EQ(body.StartTagSpan, TextSpan(21, 1));
}

TEST(CodeParserElements, MembersStartAtTheirModifier) {
  const MarkupDocument d = ParseText(
      u"type Card extends Component {\n  override fn render(page) { }\n  private x: int\n}");
  const MarkupElement& type = Child(Root(d), 0);
  const MarkupElement& render = Child(type, 0);
  // The member starts at override, at 32, but its name span is the fn keyword at 41, so the two
  // starts differ once a modifier is present.
  EXPECT_EQ(render.Span.Start, 32);
  EXPECT_EQ(render.NameSpan, TextSpan(41, 2));
  const MarkupElement& field = Child(type, 1);
  EXPECT_EQ(field.Span.Start, 63);
  EXPECT_EQ(*field.GetAttributeValue(u"private"), u"yes");
  // The modifier is also kept as an attribute with the value yes, and its span covers the word
  // private.
  EXPECT_EQ(field.GetAttribute(u"private")->Span, TextSpan(63, 7));
}

TEST(CodeParserElements, ExplicitRootBecomesTheTopLevelNode) {
  const MarkupDocument d = ParseText(u"// app\nwendril {\n  echo 1\n}\n");
  // The comment before an explicit root stays a top-level node of its own, so the root is at index
  // 1 and the Root helper can't be used here.
  ASSERT_EQ(d.Nodes.size(), 2u);
  EXPECT_TRUE(d.Nodes[0]->IsComment());
  const MarkupElement* root = AsElement(d.Nodes[1].get());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->NameSpan, TextSpan(7, 7));
  EXPECT_EQ(root->Parent, nullptr);
  EXPECT_EQ(root->ChildElements().at(0)->Name, u"echo");
}

TEST(CodeParserElements, BlockContentSpans) {
  const MarkupDocument d = ParseText(u"while $go {\n  break\n}");
  const MarkupElement& loop = Child(Root(d), 0);
  EXPECT_EQ(loop.StartTagSpan, TextSpan(0, 10));
  // The content lies strictly between the braces, from 11 up to the closing brace at 20, line
  // breaks included. The start tag stops before the opening brace.
  EXPECT_EQ(loop.ContentSpan, TextSpan(11, 9));
  EXPECT_EQ(loop.Span, TextSpan(0, 21));
  EXPECT_FALSE(loop.IsSelfClosing);
  // A closing brace repeats no name, so there is no end name to point at.
  EXPECT_FALSE(loop.EndNameSpan.has_value());
}

TEST(CodeParserWords, TheStatementTablesAgreeWithTheLexicon) {
  // The fixed sizes make a word added or dropped show up here, so update them with the tables. The
  // loop checks one direction only: the code form may have words that the lexicon's statements
  // lack.
  EXPECT_EQ(CodeStatementWords().size(), 40u);
  EXPECT_EQ(CodeCompoundWords().size(), 21u);
  for (const auto& statement : Lexicon::Statements()) {
    EXPECT_TRUE(CodeStatementWords().Contains(statement.Word));
  }
}

// Returning at all is the main point, since a parser that recursed without a limit could run out
// of stack at 5000 levels. The second text nests through => bodies on one line, which is another
// way to get as deep without braces.
TEST(CodeParserDepth, DeepNestingIsReportedNotCrashed) {
  std::u16string text;
  for (int i = 0; i < 5000; ++i) text += u"if $a {\n";
  const MarkupDocument d = ParseText(text);
  EXPECT_FALSE(d.Diagnostics.empty());
  std::u16string one_line;
  for (int i = 0; i < 5000; ++i) one_line += u"if $a => ";
  EXPECT_FALSE(ParseText(one_line).Diagnostics.empty());
}

}  // namespace
}  // namespace Wendril::Syntax
