/*
 * Checks the tables of retired names and the advice built from them. A table entry holds the
 * replacement text and perhaps a new name; the caller passes the subject, such as <def> or
 * @fetch(), and Message builds the sentence round it. Elements and commands are looked up by name
 * alone, renamed attributes also depend on what the element accepts, and members depend on the
 * type they are called on.
 */
#include <gtest/gtest.h>

#include "Wendril.Syntax/Metadata/ElementInfo.h"
#include "Wendril.Syntax/Metadata/Retired.h"
#include "Wendril.Syntax/Metadata/RetiredMembers.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

std::string U8(std::u16string_view text) { return Utf8::Encode(text); }

// Builds a description with just a name and its attributes, which is what the RenamedAttribute
// tests vary.
ElementInfo Element(std::u16string name, std::vector<std::u16string> attributes) {
  ElementInfo info;
  info.Name = std::move(name);
  for (std::u16string& a : attributes) info.Attributes.emplace_back(a, AttributeKind::String, u"");
  return info;
}

TEST(Retired, TablesHoldTheirEntries) {
  // These totals change with the tables, so adding or removing an entry means updating its number
  // here.
  EXPECT_EQ(Retired::Elements().size(), 46u);
  EXPECT_EQ(Retired::Attributes().size(), 12u);
  EXPECT_EQ(Retired::Commands().size(), 68u);
  EXPECT_EQ(Retired::RenamedElements().size(), 6u);
  EXPECT_EQ(Retired::RenamedAttributes().size(), 21u);
  EXPECT_EQ(RetiredMembers::Methods().size(), 76u);
  EXPECT_EQ(RetiredMembers::Arguments().size(), 1u);
  // ElementNames is not in alphabetical order: def comes first although anykey is in the same
  // table.
  EXPECT_EQ(U8(Retired::ElementNames().front()), "def");
  EXPECT_EQ(U8(Retired::CommandNames().back()), "log");
}

TEST(Retired, Advice) {
  struct Case {
    const Retired::Map* table;
    std::u16string name, subject;
    std::string message, new_name;
  };
  const Case cases[] = {
      {&Retired::Elements(), u"def", u"<def>",
       "<def> was removed in Wendril 2. Use <let name=\"...\" value=\"...\" /> instead.", "let"},
      {&Retired::Elements(), u"x", u"<x>", "<x> was removed in Wendril 2. Not part of Wendril 2.",
       "-"},
      {&Retired::Elements(), u"anykey", u"<anykey>",
       "<anykey> was removed in Wendril 2. Use <pause />.", "pause"},
      {&Retired::Attributes(), u"condition", u"condition",
       "condition was removed in Wendril 2. Use test=\"...\" with a Wendril 2 expression.", "test"},
      {&Retired::Commands(), u"ifnull", u"@ifnull()",
       "@ifnull() was removed in Wendril 2. Use ??: $value ?? 'fallback'.", "-"},
      {&Retired::Commands(), u"fetch", u"@fetch()",
       "@fetch() was removed in Wendril 2. Use @api(url), its new name (Wendril.Net).", "api"},
      {&Retired::RenamedElements(), u"expect-error", u"<expect-error>",
       "<expect-error> is now expect_error.", "expect_error"},
  };
  for (const Case& c : cases) {
    auto found = c.table->find(c.name);
    // Stops the test here if the name is missing, because the lines below read through the
    // iterator.
    ASSERT_NE(found, c.table->end()) << U8(c.name);
    EXPECT_EQ(U8(found->second.Message(c.subject)), c.message);
    EXPECT_EQ(found->second.NewName ? U8(*found->second.NewName) : "-", c.new_name);
  }
  // Just the old spelling is found; the current name and a missing name both give null.
  EXPECT_NE(Retired::RenamedElement(u"expect-error"), nullptr);
  EXPECT_EQ(Retired::RenamedElement(u"expect_error"), nullptr);
  EXPECT_EQ(Retired::RenamedElement(std::nullopt), nullptr);
}

TEST(Retired, RenamedAttributes) {
  // The advice for to holds because this element accepts into. An unknown name and one that is
  // already current give nothing.
  ElementInfo input = Element(u"input", {u"into", u"prompt"});
  auto to = Retired::RenamedAttribute(&input, u"to");
  ASSERT_TRUE(to);
  EXPECT_EQ(U8(to->Message(u"to")), "to is now into.");
  EXPECT_EQ(U8(*to->NewName), "into");
  EXPECT_FALSE(Retired::RenamedAttribute(&input, u"colour"));
  EXPECT_FALSE(Retired::RenamedAttribute(&input, u"into"));

  // A row whose new attribute the element lacks is skipped.
  ElementInfo bare_input = Element(u"input", {u"prompt"});
  EXPECT_FALSE(Retired::RenamedAttribute(&bare_input, u"to"));

  ElementInfo query = Element(u"query", {u"order_by"});
  auto hyphen = Retired::RenamedAttribute(&query, u"order-by");
  ASSERT_TRUE(hyphen);
  EXPECT_EQ(U8(hyphen->Message(u"order-by")),
            "order-by is now order_by: argument names use _ and never a hyphen.");

  // One loop replaces all three attributes together, so they share a replacement text and offer no
  // new name. With no new attribute to look for, these rows apply although the element accepts
  // just name.
  ElementInfo test = Element(u"test", {u"name"});
  auto each = Retired::RenamedAttribute(&test, u"each");
  auto in = Retired::RenamedAttribute(&test, u"in");
  auto index = Retired::RenamedAttribute(&test, u"index");
  ASSERT_TRUE(each && in && index);
  EXPECT_EQ(each->Replacement, in->Replacement);
  EXPECT_EQ(each->Replacement, index->Replacement);
  EXPECT_FALSE(each->NewName);
  EXPECT_TRUE(
      U8(each->Message(u"each")).starts_with("each was replaced by a for loop round the test"));
  // Without an element there are no attributes to compare with, so the result is empty.
  EXPECT_FALSE(Retired::RenamedAttribute(nullptr, u"to"));
}

TEST(RetiredMembers, Lookups) {
  // The table has no need of a row per type: json on a string is answered by the row any:json.
  // Comparing addresses proves that it is that very row.
  const RetiredInfo* json = RetiredMembers::Method(u"string", u"json");
  ASSERT_NE(json, nullptr);
  EXPECT_EQ(json, &RetiredMembers::Methods().at(u"any:json"));
  EXPECT_EQ(U8(*json->NewName), "convert(from: json");

  // Here the row belongs to the type itself, list:length.
  const RetiredInfo* length = RetiredMembers::Method(u"list", u"length");
  EXPECT_EQ(length, &RetiredMembers::Methods().at(u"list:length"));
  EXPECT_EQ(U8(length->Message(u"->length()")),
            "->length() was removed in Wendril 2. Use ->count().");

  const RetiredInfo* ok = RetiredMembers::Method(u"response", u"ok");
  // The leading dot tells that the replacement is read as a property, not called.
  EXPECT_EQ(U8(*ok->NewName), ".is_ok");
  EXPECT_FALSE(RetiredMembers::Method(u"number", u"pow")->NewName);
  // A missing type finds nothing, not even the any: rows, and a current method such as count has
  // no entry.
  EXPECT_EQ(RetiredMembers::Method(std::nullopt, u"json"), nullptr);
  EXPECT_EQ(RetiredMembers::Method(u"list", u"count"), nullptr);

  // Named searches by method name across types and returns pairs whose first part is the full
  // type:method key.
  auto named = RetiredMembers::Named(u"length");
  ASSERT_EQ(named.size(), 3u);
  EXPECT_EQ(U8(named[0].first), "list:length");
  EXPECT_EQ(U8(named[2].first), "string:length");

  // The call is given as written and the argument without its colon, which the message adds.
  EXPECT_EQ(U8(*RetiredMembers::Argument(u"->shapes()", u"like")),
            "like: was removed. Write the mask first: ->shapes(Tree), or ->shapes(Tree, rotated).");
  EXPECT_FALSE(RetiredMembers::Argument(u"->shapes()", u"unlike"));
}

}  // namespace
}  // namespace Wendril::Syntax
