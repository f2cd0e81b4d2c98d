/*
 * Checks how a type written as text is taken apart, both as a whole and by position within a
 * longer line. Read splits a text into head, suffixes and optional mark or refuses it, while the
 * smaller questions also answer for a text Read refuses, such as an empty one. The last test
 * covers the position scans, which return the index just past what they accept.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Syntax/Text/TypeText.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

std::string U8(std::u16string_view text) { return Utf8::Encode(text); }

TEST(TypeText, ReadSplitsHeadSuffixesAndOptional) {
  struct Case {
    const char16_t* text;
    bool reads;
    const char16_t* head = u"";
    std::vector<std::u16string> suffixes = {};
    bool optional = false;
    int32_t list_depth = 0;
    bool group = false;
  };
  // The question mark must come last, so int[]? reads as an optional list and int?[] is refused.
  // List depth counts only the [] suffixes: text(min: 1) [] [] has three suffixes but depth 2.
  const Case cases[] = {
      {u"int[]?", true, u"int", {u"[]"}, true, 1, false},
      {u"int?[]", false},
      {u"(draft|live)[]", true, u"(draft|live)", {u"[]"}, false, 1, true},
      {u"  text(min: 1) [] []  ", true, u"text", {u"(min: 1)", u"[]", u"[]"}, false, 2, false},
      {u"models.User", true, u"models.User", {}, false, 0, false},
      {u"'a b'?", true, u"'a b'", {}, true, 0, false},
      {u"set(of: email)", true, u"set", {u"(of: email)"}, false, 0, false},
      {u"int [] ?", true, u"int", {u"[]"}, true, 1, false},
      {u"int x", false},
      {u"", false},
      {u"[]", false},
      {u"(a|b", false},
      {u"text(min: 1", false},
      {u"'a\nb'", false},  // a quoted head ends on its line
      {u"()", true, u"()", {}, false, 0, true},
      {u"(", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.text));
    const auto read = TypeText::Read(c.text);
    // This has to be an ASSERT, because the checks below dereference the result.
    ASSERT_EQ(read.has_value(), c.reads);
    if (!read) continue;
    EXPECT_EQ(U8(read->Head), U8(c.head));
    EXPECT_EQ(read->Suffixes, c.suffixes);
    EXPECT_EQ(read->Optional, c.optional);
    EXPECT_EQ(read->ListDepth(), c.list_depth);
    EXPECT_EQ(read->IsGroup(), c.group);
  }
  EXPECT_EQ(TypeText::Read(u"  int[] ")->Text, u"int[]");
}

TEST(TypeText, Questions) {
  struct Case {
    const char16_t* text;
    const char* without_optional;
    const char* without_arguments;
    const char* bare;
    bool is_list;
    std::optional<std::u16string> item;
  };
  // For int(min: 1)[]? the three forms are int(min: 1)[], int[]? and int. WithoutArguments keeps
  // outer blanks where the other two trim them. ItemOf takes off one list level, so int?[] []
  // gives int?[].
  const Case cases[] = {
      {u"int[]?", "int[]", "int[]?", "int", true, u"int"},
      {u"int(min: 1)[]?", "int(min: 1)[]", "int[]?", "int", true, u"int(min: 1)"},
      {u"text(max: 5)", "text(max: 5)", "text", "text", false, std::nullopt},
      {u" text ? ", "text", " text ? ", "text", false, std::nullopt},
      {u"(a|b)[]", "(a|b)[]", "(a|b)[]", "(a|b)", true, u"(a|b)"},
      {u"int?[] []", "int?[] []", "int?[] []", "int?", true, u"int?[]"},
      {u"a | b", "a | b", "a | b", "a | b", false, std::nullopt},
      // Bare names, dotted and padded, and an empty text.
      {u"number", "number", "number", "number", false, std::nullopt},
      {u" Post.author_2 ", "Post.author_2", " Post.author_2 ", "Post.author_2", false,
       std::nullopt},
      {u"", "", "", "", false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.text));
    EXPECT_EQ(U8(TypeText::WithoutOptional(c.text)), c.without_optional);
    EXPECT_EQ(U8(TypeText::WithoutArguments(c.text)), c.without_arguments);
    EXPECT_EQ(U8(TypeText::Bare(c.text)), c.bare);
    EXPECT_EQ(TypeText::IsList(c.text), c.is_list);
    EXPECT_EQ(TypeText::ItemOf(c.text), c.item);
  }
}

TEST(TypeText, MembersAndSetItems) {
  // A bar inside quotes or parentheses doesn't split, so these four bars give three members.
  EXPECT_EQ(TypeText::Members(u" 'a|b' | (x | y)[] |int "),
            (std::vector<std::u16string>{u"'a|b'", u"(x | y)[]", u"int"}));
  struct Case {
    const char16_t* text;
    std::optional<std::u16string> item;
  };
  // An item needs the head set and a single argument list with a non-empty of: part. A trailing ?
  // is allowed, a [] is not.
  const Case cases[] = {
      {u"set(of: email)", u"email"}, {u"set(of : email)?", u"email"},
      {u"set(email)", std::nullopt}, {u"set(of:)", std::nullopt},
      {u"set", std::nullopt},        {u"set(of: a)(min: 1)", std::nullopt},
      {u"set[]", std::nullopt},      {u"list(of: email)", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(TypeText::SetItem(c.text), c.item) << U8(c.text);
}

TEST(TypeText, EndOfAnInlineUnion) {
  struct Case {
    const char16_t* text;
    int32_t start;
    int32_t end;
  };
  // The end is exclusive and -1 means failure. In x: int | text? = 1 the scan starts at 3, takes
  // the bar and the ?, and stops at 14, the blank before the equals sign.
  const Case cases[] = {
      {u"x: int = 1", 3, 6},
      {u"x: int | text? = 1", 3, 14},
      {u"x: 'a' | 'b'[] = 1", 3, 12},  // a quoted member takes nothing more
      {u"x: int[] | (a|b)[]", 3, 18},
      {u"int |> f", 0, 3},  // a pipe is no member
      {u"int || y", 0, 3},
      {u"int | = 1", 0, 3},  // an empty member ends the union before its bar
      {u"text(min: 1)? | int", 0, 19},
      {u"text(min:\n1)", 0, -1},  // a group broken by a line fails
      {u"(a|b", 0, -1},
  };
  for (const auto& c : cases) {
    const std::u16string_view text(c.text);
    EXPECT_EQ(TypeText::End(text, c.start, static_cast<int32_t>(text.size())), c.end) << U8(c.text);
  }
  // A group that closes beyond the end is left out.
  EXPECT_EQ(TypeText::MemberEnd(u"text(a) x", 0, 6), 4);
  EXPECT_EQ(TypeText::HeadEnd(u"'a' b", 0, 5), 3);
  EXPECT_EQ(TypeText::SkipSpaces(u"a \t b", 1, 5), 4);
}

}  // namespace
}  // namespace Wendril::Syntax
