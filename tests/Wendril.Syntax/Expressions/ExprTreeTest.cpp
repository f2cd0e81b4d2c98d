/*
 * Checks what a parsed expression tree offers the code that reads it: which children a node hands
 * out, which nodes are shared, what names and spans they report, and who keeps the memory alive.
 * Small helpers parse a text and turn nodes into dumps, so most checks compare strings or
 * pointers. Nodes live in an arena that the parse result holds through a shared pointer, so a raw
 * node pointer lasts only as long as some holder of that arena.
 */
#include <gtest/gtest.h>

#include "Wendril.Syntax/Expressions/ExprDump.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Expressions/Template.h"
#include "Wendril.Syntax/Expressions/TemplateParser.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

std::string U8(std::u16string_view text) { return Utf8::Encode(text); }

// The root of a parse that stays held until the tests end.
ExprPtr Parse(std::u16string_view text) {
  // The list is static because callers get only a raw node pointer: dropping the result would drop
  // its arena and the nodes with it. Growth of the vector moves the results, not the nodes, so
  // roots handed out earlier stay valid.
  static std::vector<ParseResult> held;
  held.push_back(ExpressionParser::ParseExpression(text));
  EXPECT_TRUE(held.back().Errors.empty()) << U8(text);
  return held.back().Root();
}

// The direct children as the walk hands them over, nulls included.
std::vector<const ExprNode*> Children(const ExprNode& node) {
  std::vector<const ExprNode*> out;
  node.ForEachChild([&](const ExprNode* child) { out.push_back(child); });
  return out;
}

// The walk as a list of dumps of each node visited.
std::vector<std::string> Walk(const ExprNode& node) {
  std::vector<std::string> out;
  for (const auto* visited : node.DescendantsAndSelf()) out.push_back(U8(ExprDump::Dump(visited)));
  return out;
}

TEST(ExprTreeTest, ChildrenKeepNullsAndWalksSkipThem) {
  // With no step written, the third child is null: the slot keeps its place so that the parts can
  // be told apart by index. The walk drops it and yields three nodes: the range, 0 and 10.
  auto range = Parse(u"0..10");
  auto children = Children(*range);
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[2], nullptr);
  EXPECT_EQ(Walk(*range), (std::vector<std::string>{"(.. 0 10)", "0", "10"}));

  auto throw_node = Parse(u"throw");
  EXPECT_EQ(Children(*throw_node), (std::vector<const ExprNode*>{nullptr, nullptr}));
  EXPECT_EQ(Walk(*throw_node).size(), 1u);

  auto match = Parse(u"match $x { 1 => 2, _ => 1 }");
  const auto& arms = match->As<MatchNode>()->Arms;
  ASSERT_EQ(arms.size(), 2u);
  // An arm's children are its patterns, then the guard, then the body. 1 => 2 has one pattern and
  // no guard, so three children with null at index 1; the _ arm has no pattern, so its null guard
  // moves up to index 0.
  auto first = Children(*arms[0]);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[1], nullptr);
  auto wildcard = Children(*arms[1]);
  ASSERT_EQ(wildcard.size(), 2u);
  EXPECT_EQ(wildcard[0], nullptr);
}

TEST(ExprTreeTest, ChainSharesOperandsWithItsLinks) {
  auto root = Parse(u"0 <= $n < 10");
  const auto* chain = root->As<ChainNode>();
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(chain->Operands.size(), 3u);
  ASSERT_EQ(chain->Links.size(), 2u);
  // The two links are 0 <= $n and $n < 10, and both point at the same $n node. Comparing pointers
  // shows the sharing; two equal copies would fail here.
  EXPECT_EQ(chain->Links[0]->Right, chain->Operands[1]);
  EXPECT_EQ(chain->Links[1]->Left, chain->Operands[1]);
  // The walk goes through the operands and not the links, so the shared $n turns up once.
  EXPECT_EQ(Walk(*root), (std::vector<std::string>{"(chain 0 <= $n < 10)", "0", "$n", "10"}));
  EXPECT_EQ(chain->Span.Start, 0);
  EXPECT_EQ(chain->Span.Length, 12);
}

// A member chain has a dotted name when plain words are joined by plain dots. A ?. link, a
// variable at the root or a leading _ gives nullopt.
TEST(ExprTreeTest, DottedNames) {
  struct Case {
    const char16_t* text;
    std::optional<std::string> dotted;
  } cases[] = {
      {u"config.app.name", "config.app.name"},
      {u"config?.app.name", std::nullopt},
      {u"$config.app.name", std::nullopt},
      {u"_.name", std::nullopt},
  };
  for (const auto& c : cases) {
    auto root = Parse(c.text);
    const auto* member = root->As<MemberNode>();
    ASSERT_NE(member, nullptr) << U8(c.text);
    auto dotted = member->DottedName();
    EXPECT_EQ(dotted ? std::optional<std::string>(U8(*dotted)) : std::nullopt, c.dotted)
        << U8(c.text);
  }
}

TEST(ExprTreeTest, BareDotShorthand) {
  struct Case {
    const char16_t* text;
    bool bare_dot;
  } cases[] = {
      {u".name", true},
      {u".name.first", false},
      {u".name()", false},
      {u"->name()", false},
  };
  for (const auto& c : cases) {
    auto root = Parse(c.text);
    const auto* lambda = root->As<LambdaNode>();
    ASSERT_NE(lambda, nullptr) << U8(c.text);
    // A leading . or -> stands for a function of one item, so the parser supplies the single
    // parameter itself, under a reserved name. .name with nothing after it is the bare dot form: a
    // second field, a call or a leading arrow rules that out.
    EXPECT_TRUE(lambda->IsItemFunction);
    ASSERT_EQ(lambda->Parameters.size(), 1u);
    EXPECT_EQ(lambda->Parameters[0]->Name, ReservedItemName);
    EXPECT_EQ(lambda->IsBareDot(), c.bare_dot) << U8(c.text);
  }
}

TEST(ExprTreeTest, VariableNameSpanAndLiteralKinds) {
  auto root = Parse(u"  $.total");
  const auto* variable = root->As<VariableNode>();
  ASSERT_NE(variable, nullptr);
  EXPECT_EQ(variable->Name, u"total");
  // The name starts after both marks: two spaces, $ at 2 and . at 3 put total at 4, five
  // characters long.
  EXPECT_EQ(variable->NameSpan().Start, 4);
  EXPECT_EQ(variable->NameSpan().Length, 5);
  EXPECT_EQ(LiteralKinds::TypeName(LiteralKind::Null), u"null");
  EXPECT_EQ(LiteralKinds::TypeName(static_cast<LiteralKind>(99)), u"null");
  EXPECT_EQ(LiteralKinds::TypeName(LiteralKind::SlashPath), u"slash_path");
}

TEST(ExprTreeTest, SubtreesLiveAsLongAsTheirArena) {
  ExprPtr name = nullptr;
  std::shared_ptr<const NodeArena> arena;
  {
    auto result = ExpressionParser::ParseExpression(u"$customer_name->upper()");
    // The target is a node inside the tree, and copying the arena pointer is what keeps it
    // readable once result goes out of scope. Without that copy, the reads after the block would
    // touch freed memory.
    name = result.Root()->As<MethodCallNode>()->Target;
    arena = result.Arena;
  }
  EXPECT_EQ(name->As<VariableNode>()->Name, u"customer_name");
  EXPECT_EQ(*arena->Text(), u"$customer_name->upper()");
}

// The word on the opening line picks the tree. <Repo> and <json> wrap the text in a convert call,
// with as: for the type name alone; <text> and sql leave a plain string; no word and csv leave a
// string that the dump marks with #. The line breaks next to the backticks aren't part of the
// text.
TEST(ExprTreeTest, TypedTextBlocksBecomeConvertCalls) {
  struct Case {
    const char16_t* text;
    const char* tree;
  } cases[] = {
      {u"```<Repo>\n{}\n```", "(-> '{}' convert (from:json as:$Repo))"},
      {u"```<json>\n{}\n```", "(-> '{}' convert (from:json))"},
      {u"```<text>\nhi\n```", "'hi'"},
      {u"```\nhi\n```", "'hi'#"},
      {u"```sql\nselect\n```", "'select'"},
      {u"```csv\na,b\n```", "'a,b'#csv"},
  };
  for (const auto& c : cases) {
    auto result = ExpressionParser::ParseExpression(std::u16string_view(c.text));
    EXPECT_EQ(U8(ExprDump::Dump(result.Root())), c.tree) << U8(c.text);
  }
}

TEST(ExprTreeTest, ArenaStartsInsideItselfAndGrowsByDoubling) {
  // A short expression's nodes fit in the arena's own first block.
  auto small = ExpressionParser::ParseExpression(u"$a + $b * 2");
  EXPECT_EQ(small.Arena->BlockBytes(), 0u);
  // A long one takes blocks that double, so what it holds stays within about
  // twice what its nodes need (each item here is a literal of a few dozen
  // bytes and a list slot).
  std::u16string text = u"[";
  for (int i = 0; i < 20000; ++i) text += u"1,";
  text += u"1]";
  auto large = ExpressionParser::ParseExpression(text);
  ASSERT_TRUE(large.Errors.empty());
  EXPECT_EQ(large.Root()->As<ListNode>()->Items.size(), 20001u);
  EXPECT_GT(large.Arena->BlockBytes(), 20001u * sizeof(LiteralNode));
  EXPECT_LT(large.Arena->BlockBytes(), 2u * 20001u * (sizeof(LiteralNode) + 8u) + 64u * 1024u);
}

TEST(ExprTreeTest, AStringsPartsLiveInItsTreesArena) {
  const char16_t* texts[] = {u"\"Hi {$user.name}, {$n + 1} new\"", u"/users/{$id}/posts",
                             u"\"Hi $name\""};
  for (const char16_t* text : texts) {
    auto result = ExpressionParser::ParseExpression(std::u16string_view(text));
    ASSERT_TRUE(result.Errors.empty()) << U8(text);
    const auto* literal = result.Root()->As<LiteralNode>();
    ASSERT_NE(literal, nullptr);
    ASSERT_NE(literal->Template, nullptr);
    for (const auto* segment : literal->Template->Expressions()) {
      EXPECT_NE(segment->Expression.Root(), nullptr);
      // The tree's arena owns the part; the part holding the arena back
      // would keep the tree alive for ever.
      EXPECT_EQ(segment->Expression.Arena, nullptr);
    }
    // The result's text shares the arena's allocation; past it, nothing
    // holds the arena.
    result.Text.reset();
    // 1 leaves result as the sole holder; a copy of the pointer kept inside the tree would raise
    // the count.
    EXPECT_EQ(result.Arena.use_count(), 1) << U8(text);
  }
}

// Every root with spans, every error with its code, fix and comma mark, and the steps: what
// a caller of either form reads.
std::string Describe(const ParseResult& result) {
  std::string out;
  for (const ExprNode* root : result.Nodes) out += U8(ExprDump::Dump(root, true)) + "; ";
  for (const SyntaxError& error : result.Errors) {
    out += " !" + U8(error.ToString()) + " " + U8(error.Code) + (error.IsComma ? " comma" : "");
    if (error.Fix) out += " " + U8(error.Fix->ToString());
  }
  // The step count is part of the text, so two parses compare equal only if they also did the same
  // amount of reading.
  return out + " steps " + std::to_string(result.Steps);
}

std::string Describe(const Template& parsed) {
  std::string out;
  for (const TemplateSegment& segment : parsed.Segments) {
    out += std::to_string(static_cast<int>(segment.Kind)) + " " + U8(segment.Text) + " " +
           segment.Span.ToString() + " " + Describe(segment.Expression) + " | ";
  }
  return out;
}

TEST(ExprTreeTest, AViewParsedInPlaceReadsAsTheSharedTextDoes) {
  // Plain forms, strings whose parts need a shared text, every error path the entry points
  // report, and templates with { }, {! } and bare references.
  const char16_t* texts[] = {
      u"$a + $b * 2",
      u"$items->map(fn(x) => $x + 1)->join(', ')",
      u"\"Hi {$user.name}, {\"{$n}\" + 1} new\"",
      u"/users/{$id}/posts",
      u"$x = 1; $y += $x",
      u"1, 2, $three",
      u"$a ==",
      u"$a = 1",
      u"$n++",
      u"(1 +",
      u"\"open {$x\"",
      u"$a $b",
      u"Hello {$name}, {! $html } and $user.name and @now()",
      u"{ unclosed",
  };
  for (const char16_t* text : texts) {
    const std::u16string held(text);
    const auto shared = std::make_shared<const std::u16string>(held);
    // One arena takes the nodes of all the in-place parses of a text, the three forms and then the
    // template, so the comparison also covers an arena that is already in use.
    auto arena = std::make_shared<NodeArena>();
    for (int form = 0; form < 3; ++form) {
      using Entry = ParseResult (*)(std::u16string_view, const std::shared_ptr<NodeArena>&);
      using SharedEntry =
          ParseResult (*)(ExpressionParser::SharedText, const std::shared_ptr<NodeArena>&);
      // The entry points are overloaded; the array's element type picks the overload that takes a
      // view here, and the one that takes shared text below.
      const Entry in_place[] = {ExpressionParser::ParseExpression,
                                ExpressionParser::ParseExpressionList,
                                ExpressionParser::ParseStatements};
      const SharedEntry from_shared[] = {ExpressionParser::ParseExpression,
                                         ExpressionParser::ParseExpressionList,
                                         ExpressionParser::ParseStatements};
      ParseResult viewed = in_place[form](held, arena);
      EXPECT_EQ(Describe(viewed), Describe(from_shared[form](shared, nullptr)))
          << U8(text) << " form " << form;
      // The result holds neither text nor arena, so held and arena must outlive viewed.
      EXPECT_EQ(viewed.Text, nullptr);
      EXPECT_EQ(viewed.Arena, nullptr);
    }
    EXPECT_EQ(Describe(TemplateParser::Parse(std::u16string_view(held), true,
                                             TextLiterals::Interpolate, arena)),
              Describe(TemplateParser::Parse(shared, true, TextLiterals::Interpolate)))
        << U8(text);
  }

  // Names view the caller's text; a string's parts read a copy of it, which the arena keeps.
  const std::u16string held(u"$first + \"{$second}\"");
  auto arena = std::make_shared<NodeArena>();
  ParseResult viewed = ExpressionParser::ParseExpression(held, arena);
  const auto* sum = viewed.Root()->As<BinaryNode>();
  ASSERT_NE(sum, nullptr);
  const std::u16string_view first = sum->Left->As<VariableNode>()->Name;
  // A data pointer inside held's buffer proves that the name is a view and not a copy with equal
  // letters.
  EXPECT_TRUE(first.data() >= held.data() && first.data() < held.data() + held.size());
  const auto* literal = sum->Right->As<LiteralNode>();
  ASSERT_NE(literal->Template, nullptr);
  const TemplateSegment* part = literal->Template->Expressions().front();
  ASSERT_NE(part->Expression.Text, nullptr);
  EXPECT_EQ(*part->Expression.Text, held);
}

}  // namespace
}  // namespace Wendril::Syntax
