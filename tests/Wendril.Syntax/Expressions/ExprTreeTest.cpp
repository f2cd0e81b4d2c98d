#include <gtest/gtest.h>

#include "Wendril.Syntax/Expressions/ExprDump.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

std::string U8(std::u16string_view text) { return Utf8::Encode(text); }

ExprPtr Parse(std::u16string_view text) {
  auto result = ExpressionParser::ParseExpression(text);
  EXPECT_TRUE(result.Errors.empty()) << U8(text);
  return result.Root();
}

// The walk as a list of dumps of each node visited.
std::vector<std::string> Walk(const ExprNode& node) {
  std::vector<std::string> out;
  for (const auto* visited : node.DescendantsAndSelf()) out.push_back(U8(ExprDump::Dump(visited)));
  return out;
}

TEST(ExprTreeTest, ChildrenKeepNullsAndWalksSkipThem) {
  auto range = Parse(u"0..10");
  auto children = range->Children();
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[2], nullptr);
  EXPECT_EQ(Walk(*range), (std::vector<std::string>{"(.. 0 10)", "0", "10"}));

  auto throw_node = Parse(u"throw");
  EXPECT_EQ(throw_node->Children(), (std::vector<const ExprNode*>{nullptr, nullptr}));
  EXPECT_EQ(Walk(*throw_node).size(), 1u);

  auto match = Parse(u"match $x { 1 => 2, _ => 1 }");
  const auto& arms = match->As<MatchNode>()->Arms;
  ASSERT_EQ(arms.size(), 2u);
  auto first = arms[0]->Children();
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[1], nullptr);
  auto wildcard = arms[1]->Children();
  ASSERT_EQ(wildcard.size(), 2u);
  EXPECT_EQ(wildcard[0], nullptr);
}

TEST(ExprTreeTest, ChainSharesOperandsWithItsLinks) {
  auto root = Parse(u"0 <= $n < 10");
  const auto* chain = root->As<ChainNode>();
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(chain->Operands.size(), 3u);
  ASSERT_EQ(chain->Links.size(), 2u);
  EXPECT_EQ(chain->Links[0]->Right.get(), chain->Operands[1].get());
  EXPECT_EQ(chain->Links[1]->Left.get(), chain->Operands[1].get());
  EXPECT_EQ(Walk(*root), (std::vector<std::string>{"(chain 0 <= $n < 10)", "0", "$n", "10"}));
  EXPECT_EQ(chain->Span.Start, 0);
  EXPECT_EQ(chain->Span.Length, 12);
}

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
  EXPECT_EQ(variable->NameSpan().Start, 4);
  EXPECT_EQ(variable->NameSpan().Length, 5);
  EXPECT_EQ(LiteralKinds::TypeName(LiteralKind::Null), u"null");
  EXPECT_EQ(LiteralKinds::TypeName(static_cast<LiteralKind>(99)), u"null");
  EXPECT_EQ(LiteralKinds::TypeName(LiteralKind::SlashPath), u"slash_path");
}

TEST(ExprTreeTest, SubtreesOutliveTheirParse) {
  ExprPtr name;
  {
    auto result = ExpressionParser::ParseExpression(u"$customer_name->upper()");
    name = result.Root()->As<MethodCallNode>()->Target;
  }
  EXPECT_EQ(name->As<VariableNode>()->Name, u"customer_name");
}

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
    EXPECT_EQ(U8(ExprDump::Dump(result.Root().get())), c.tree) << U8(c.text);
  }
}

}  // namespace
}  // namespace Wendril::Syntax
