/*
 * Exercises how expression text is divided: whether a line carries on into the next, what an
 * opening brace starts, and where parsing resumes after an error. The cast, line and brace tests
 * pass short UTF-16 snippets to static helpers, often with the index of the character in question,
 * while the later tests parse source text and look at the resulting nodes, errors or template
 * segments. Trees are compared through ExprDump, so those expected strings depend on its notation
 * as well as on the parser.
 */
#include <gtest/gtest.h>

#include "Wendril.Syntax/Expressions/BlockFunctions.h"
#include "Wendril.Syntax/Expressions/CastSyntax.h"
#include "Wendril.Syntax/Expressions/ExprDump.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Expressions/StatementLines.h"
#include "Wendril.Syntax/Expressions/Template.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

TEST(CastSyntaxTest, ContinuesAfter) {
  // A false decided means the cast rule has no opinion on the line, so continues is then only a
  // placeholder and isn't compared.
  struct Case {
    const char16_t* line;
    bool decided;
    bool continues;
  } cases[] = {
      {u"$value as", true, true},
      {u"($a + $b) as", true, true},
      {u"$a and as", true, false},
      {u"$a, as", true, false},
      {u"true as", true, true},
      {u"$v as int?", true, false},
      {u"$v ? $a as int?", true, false},
      {u"$x = 1", false, false},
      {u"as", false, false},
  };
  for (const auto& c : cases) {
    auto answer = CastSyntax::ContinuesAfter(c.line);
    EXPECT_EQ(answer.Decided, c.decided) << Utf8::Encode(c.line);
    if (c.decided) {
      EXPECT_EQ(answer.Continues, c.continues) << Utf8::Encode(c.line);
    }
  }
}

TEST(CastSyntaxTest, StartsLine) {
  EXPECT_TRUE(CastSyntax::StartsLine(u"as int", 0));
  // The offset points at the word itself, past the two spaces of indentation.
  EXPECT_TRUE(CastSyntax::StartsLine(u"  as Repo[]", 2));
  // A longer word, a digit where the type should be, and a missing type each keep "as" from
  // starting a cast line.
  EXPECT_FALSE(CastSyntax::StartsLine(u"asx int", 0));
  EXPECT_FALSE(CastSyntax::StartsLine(u"as 1", 0));
  EXPECT_FALSE(CastSyntax::StartsLine(u"as", 0));
}

TEST(CastSyntaxTest, CastsReachTheLineSplitter) {
  EXPECT_TRUE(StatementLines::EndsWithContinuation(u"$x = $value as"));
  EXPECT_FALSE(StatementLines::EndsWithContinuation(u"$x = $v as int?"));
  EXPECT_TRUE(StatementLines::StartsWithContinuation(u"  as int", 0));
  EXPECT_TRUE(StatementLines::StartsWithContinuation(u"catch => 0", 0));
}

TEST(BlockFunctionsTest, WhatABraceOpens) {
  // The offset is that of the brace: in "1 => {" it is 5. What follows the brace decides between a
  // body and an object, so a name or quoted key with a single colon is an object, while the double
  // colon in a::b() still reads as code.
  EXPECT_TRUE(BlockFunctions::OpensArmBody(u"1 => { echo 'one' }", 5));
  EXPECT_FALSE(BlockFunctions::OpensArmBody(u"1 => { name: 'one' }", 5));
  EXPECT_FALSE(BlockFunctions::OpensArmBody(u"1 => { 'name': 1 }", 5));
  EXPECT_TRUE(BlockFunctions::OpensArmBody(u"1 => { a::b() }", 5));
  EXPECT_FALSE(BlockFunctions::OpensArmBody(u"{", 0));
  // A brace after "=" isn't an arm body, even though the text inside it could be a statement.
  EXPECT_FALSE(BlockFunctions::OpensArmBody(u"x = { a }", 4));

  EXPECT_TRUE(BlockFunctions::OpensBody(u"fn(item) {", 9));
  EXPECT_TRUE(BlockFunctions::OpensBody(u"map(fn (a, b) {", 14));
  // "fn" opens a body only as a word of its own: as a variable or as a member after "." or "->" it
  // is an ordinary call.
  EXPECT_FALSE(BlockFunctions::OpensBody(u"$fn(item) {", 10));
  EXPECT_FALSE(BlockFunctions::OpensBody(u"$x.fn(item) {", 12));
  EXPECT_FALSE(BlockFunctions::OpensBody(u"$x->fn(item) {", 13));

  EXPECT_TRUE(BlockFunctions::OpensMatchArms(u"$r = match $x {", 0, 14));
  // Something more than the subject stands between match and the brace here, so the brace doesn't
  // belong to the match.
  EXPECT_FALSE(BlockFunctions::OpensMatchArms(u"match ($x) + f(1) {", 0, 18));
  EXPECT_FALSE(BlockFunctions::OpensMatchArms(u"$a.match {", 0, 9));
  EXPECT_FALSE(BlockFunctions::OpensMatchArms(u"match $x, {", 0, 10));
  EXPECT_FALSE(BlockFunctions::OpensMatchArms(u"'match' {", 0, 8));
}

TEST(BlockFunctionsTest, OneMatchArmsScanAnswersAtEveryBraceAsAFreshOne) {
  const char16_t* const texts[] = {
      u"$r = match $x { 1 => { a: 1 }, 2 => match $y { _ => { b } } }",
      u"$r = match 'a{' { \"}\\\"{\" => { } }",  // braces inside strings, an escaped quote
      u"match $x => { match $y\n{ } , match $z; { }",
      u"$a.match { } match { } (match) { }",
      u"$r = match $x { 'unclosed { } {",
  };
  for (const char16_t* text : texts) {
    const std::u16string_view view(text);
    SCOPED_TRACE(Utf8::Encode(view));
    // Start 5 lands on "match" in the texts that begin "$r = ", and inside the word in "$a.match",
    // so the scan is also tried from the middle of a token.
    for (int32_t start : {0, 5}) {
      // One scan serves all braces of the text and is asked in ascending order, carrying its state
      // from one brace to the next.
      MatchArmsScan scan(view, start);
      for (size_t i = 0; i < view.size(); ++i) {
        if (view[i] != u'{') continue;
        const auto at = static_cast<int32_t>(i);
        EXPECT_EQ(scan.OpensAt(at), BlockFunctions::OpensMatchArms(view, start, at)) << at;
      }
      // The bound covers all the questions together: a scan that went back to the start for each
      // brace would exceed it.
      EXPECT_LE(scan.Steps(), static_cast<int64_t>(view.size()) + 1);
    }
  }
}

TEST(DotMethodCallsTest, RewritesOnlyABracketedMemberOnTheItem) {
  // A tree the interpreter might build: the item's member called with ().
  auto result = ExpressionParser::ParseExpression(u".name(1).first");
  EXPECT_EQ(Utf8::Encode(ExprDump::Dump(result.Root())),
            "(item-fn name (. (-> $<item> name (1)) first))");
  auto plain = ExpressionParser::ParseExpression(u"f(1)");
  // This arena starts empty and is handed to both calls below, so its byte count shows whether
  // either of them built a node.
  NodeArena arena;
  // Pointers are compared, not dumps: a tree with nothing to rewrite must come back as the same
  // node, not as an equal copy.
  EXPECT_EQ(ExpressionParser::DotMethodCalls(plain.Root(), arena), plain.Root());
  // Applying it twice changes nothing more.
  const auto* lambda = result.Root()->As<LambdaNode>();
  EXPECT_EQ(ExpressionParser::DotMethodCalls(lambda->Body, arena), lambda->Body);
  EXPECT_EQ(arena.BlockBytes(), 0u);
}

TEST(StatementsTest, RecoveryReadsOnAfterTheNextSemicolon) {
  auto result = ExpressionParser::ParseStatements(u"$a = 1 $b; $c = 2");
  ASSERT_EQ(result.Errors.size(), 1u);
  // The stray $b takes a place in the list as an ErrorNode, which puts $c = 2 at index 2.
  ASSERT_EQ(result.Nodes.size(), 3u);
  EXPECT_TRUE(result.Nodes[1]->Is<ErrorNode>());
  EXPECT_EQ(Utf8::Encode(ExprDump::Dump(result.Nodes[2])), "(= c $c 2)");
  auto unit = ExpressionParser::ParseStatements(u"$a = 5kg");
  ASSERT_EQ(unit.Errors.size(), 1u);
  EXPECT_EQ(unit.Errors[0].Code, u"WD2001");
  EXPECT_EQ(Utf8::Encode(unit.Errors[0].Message()),
            "5kg isn't a number or a length of time: a length of time ends in its unit, one of "
            "y, mo, w, d, h, min, m, s, ms (30s, 1h30m, 5y10mo).");
}

TEST(PathLiteralTest, FilledInPartsAndRouteParameters) {
  auto result = ExpressionParser::ParseExpression(u"/users/{id}/posts/$post.slug");
  const auto* literal = result.Root()->As<LiteralNode>();
  ASSERT_NE(literal, nullptr);
  ASSERT_NE(literal->Template, nullptr);
  std::string shown;
  for (const auto& segment : literal->Template->Segments) {
    // Kinds are printed as their enum numbers, so reordering TemplateSegmentKind breaks the
    // expected string. The starts add up from the lengths: "/users/" is 7, "{id}" brings it to 11
    // and "/posts/" to 18.
    shown += std::to_string(static_cast<int>(segment.Kind)) + ":" +
             std::to_string(segment.Span.Start) + " ";
  }
  // Literal "/users/", the route parameter kept as text, literal "/posts/",
  // then the filled-in reference.
  EXPECT_EQ(shown, "0:0 0:7 0:11 3:18 ");
  EXPECT_EQ(literal->Template->Segments[1].Text, u"{id}");
}

}  // namespace
}  // namespace Wendril::Syntax
