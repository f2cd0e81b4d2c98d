/*
 * Checks the path of a documentation comment from source text to fields, mentions and Markdown.
 * Parse turns the comment's text into a summary and tag fields; ToMarkdown and ThrowsMarkdown
 * render them, with an optional linker that gives a name its target. Mentions and MentionsIn
 * instead look for names in a line or a whole source and report their offsets. Expected strings
 * are compared exactly, so blanks and line breaks in them matter.
 */
#include <gtest/gtest.h>

#include "Support/TreePrinter.h"
#include "Wendril.Syntax/Markup/DocComment.h"

namespace Wendril::Syntax {
namespace {

TEST(DocComment, EmptyComments) {
  EXPECT_FALSE(DocComment::Parse(u""));
  EXPECT_FALSE(DocComment::Parse(u"  \n\t\n"));
  // Showing to agents leaves nothing to record, so this reads as no comment at all, while the
  // value HIDE below does count, even in capitals.
  EXPECT_FALSE(DocComment::Parse(u"@agent show"));
  auto pub = DocComment::Parse(u"@public");
  ASSERT_TRUE(pub);
  EXPECT_TRUE(pub->IsPublic);
  auto hide = DocComment::Parse(u"@agent HIDE");
  ASSERT_TRUE(hide);
  EXPECT_TRUE(hide->HideFromAgents);
}

TEST(DocComment, SummaryAndTags) {
  auto doc = DocComment::Parse(
      u"\n  Adds two numbers.\n  Second line.\n"
      u"  @param $a the first\n     and more\n"
      u"  @arg b\n"
      u"  @argument c   third\n"
      u"  @return the sum\n"
      u"  @throws Math when it overflows\n"
      u"  @throws\n"
      u"  @deprecated use plus\n"
      u"  @see @plus and more\n"
      u"  @llm adds\n   numbers\n"
      u"  @prefer a\n  @avoid b\n  @pitfall c\n"
      u"  @params not a tag\n");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->Summary, u"Adds two numbers.\nSecond line.");
  // The tags @arg and @argument fill the same list as @param, and a leading $ is dropped from the
  // name.
  ASSERT_EQ(doc->Params.size(), 3u);
  // A parameter's text keeps its line break, while the @llm and @pitfall texts below are joined
  // with a space.
  EXPECT_EQ(doc->Params[0], (DocComment::Pair{u"a", u"the first\nand more"}));
  EXPECT_EQ(doc->Params[1], (DocComment::Pair{u"b", u""}));
  EXPECT_EQ(doc->Params[2], (DocComment::Pair{u"c", u"third"}));
  EXPECT_EQ(doc->Returns, u"the sum");
  // The @throws line that names no type adds no entry.
  ASSERT_EQ(doc->Throws.size(), 1u);
  EXPECT_EQ(doc->Throws[0], (DocComment::Pair{u"Math", u"when it overflows"}));
  EXPECT_EQ(doc->Deprecated, u"use plus");
  EXPECT_EQ(doc->See, std::vector<std::u16string>{u"@plus and more"});
  EXPECT_EQ(doc->Llm, u"adds numbers");
  EXPECT_EQ(doc->Prefer, std::vector<std::u16string>{u"a"});
  EXPECT_EQ(doc->Avoid, std::vector<std::u16string>{u"b"});
  // "@params" is no tag, so its line is text of the pitfall.
  EXPECT_EQ(doc->Pitfalls, std::vector<std::u16string>{u"c @params not a tag"});
  // ParamText returns a pointer, null for a name with no entry, so only a name known to be there
  // is dereferenced.
  EXPECT_EQ(*doc->ParamText(u"c"), u"third");
  EXPECT_EQ(doc->ParamText(u"d"), nullptr);
}

TEST(DocComment, ReturnsWithoutText) {
  // Unlike @agent show, a bare @returns is enough for Parse to give a comment.
  auto doc = DocComment::Parse(u"@returns");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->Returns, u"");
}

TEST(DocComment, Examples) {
  auto inline_example = DocComment::Parse(u"@example add(1, 2)");
  ASSERT_TRUE(inline_example);
  EXPECT_EQ(inline_example->Examples, std::vector<std::u16string>{u"add(1, 2)"});
  auto below = DocComment::Parse(u"Doc.\n@example\n\n    if x {\n      y\n    }\n\n@see z");
  ASSERT_TRUE(below);
  // The blank lines around the example go, and so do the four blanks its lines share, so y keeps
  // two of its six.
  EXPECT_EQ(below->Examples, std::vector<std::u16string>{u"if x {\n  y\n}"});
}

TEST(DocComment, TagTable) {
  EXPECT_EQ(DocComment::Tags().size(), 15u);
  // Names are ordered longest first: deprecated has ten letters, llm three.
  EXPECT_EQ(DocComment::TagNamesByLength().front(), u"deprecated");
  EXPECT_EQ(DocComment::TagNamesByLength().back(), u"llm");
  EXPECT_TRUE(DocComment::IsParamTag(u"argument"));
  EXPECT_FALSE(DocComment::IsParamTag(u"returns"));
  ASSERT_TRUE(DocComment::FindTag(u"return"));
  EXPECT_EQ(DocComment::FindTag(u"return")->AliasOf, u"returns");
  // Tag names are matched with their case, unlike the value of @agent.
  EXPECT_EQ(DocComment::FindTag(u"Param"), nullptr);
  // AliasOf is empty here, which leaves two spaces before the closing brace.
  EXPECT_EQ(Testing::Narrow(DocComment::FindTag(u"public")->ToString()),
            "DocTag { Name = public, Takes = , Description = The function is used from outside "
            "the project, so it is never reported as unused (WD6002)., Repeats = False, AliasOf "
            "=  }");
}

TEST(DocComment, Mentions) {
  struct Case {
    std::u16string line;
    std::string mentions;
  };
  // Puts each mention on its own line, so that one comparison covers their number, order and
  // fields.
  auto print = [](const std::vector<DocMention>& ms) {
    std::string out;
    for (const DocMention& m : ms) out += Testing::Narrow(m.ToString()) + "\n";
    return out;
  };
  // Start points past the @: in the first row Math begins at 16 and max at 21, and the final dot
  // is left out. An @ right after a letter, dot, dollar sign, dash or another @ starts no mention.
  // Bare marks a name written without @ straight after @see or @throws; a web address or a call
  // there gives none, and neither does the parameter name after @param.
  const Case cases[] = {
      {u"Uses @plus and @Math.max.",
       "DocMention { Start = 6, Name = plus, Member = , MemberStart = -1, Bare = False }\n"
       "DocMention { Start = 16, Name = Math, Member = max, MemberStart = 21, Bare = False }\n"},
      {u"mail a@b.c, x.@y, $@z, -@w, @@v", ""},
      {u"  @see plus for more",
       "DocMention { Start = 7, Name = plus, Member = , MemberStart = -1, Bare = True }\n"},
      {u"@throws Net.Timeout when @slow",
       "DocMention { Start = 8, Name = Net, Member = Timeout, MemberStart = 12, Bare = True }\n"
       "DocMention { Start = 26, Name = slow, Member = , MemberStart = -1, Bare = False }\n"},
      {u"@see https://x.org", ""},
      {u"@see call(1)", ""},
      {u"@param name the @other",
       "DocMention { Start = 17, Name = other, Member = , MemberStart = -1, Bare = False }\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(print(DocComment::Mentions(c.line)), c.mentions) << Testing::Narrow(c.line);
  }
}

TEST(DocComment, MentionsInSource) {
  std::u16string code = u"let x = 1 // @no\n  /// see @a\r\nfn f() {}\n";
  std::vector<DocMention> m = DocComment::MentionsIn(code, false);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].Name, u"a");
  EXPECT_EQ(code.substr(m[0].Start, 1), u"a");

  // Three dashes open a documentation comment here, two or four don't, and one comment may run
  // over several lines.
  std::u16string xml = u"<!-- @no --><!--- x\n @b.c -->\n<!---- @no -->";
  m = DocComment::MentionsIn(xml, true);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(xml.substr(m[0].Start, 1), u"b");
  EXPECT_EQ(xml.substr(m[0].MemberStart, 1), u"c");
}

// The source is scanned several units a step: a comment's start may fall anywhere in a block,
// and only a line whose first units past blanks open one counts.
TEST(DocComment, MentionsInSourceAtEveryOffset) {
  struct Case {
    std::u16string line;  // put after a run of padding
    bool xml;
    std::vector<std::u16string> names;
  };
  // An extra slash still opens a documentation comment, but an extra dash doesn't. A carriage
  // return isn't a blank that may stand before the slashes. A markup comment left open still has
  // its names read.
  const std::vector<Case> cases = {
      {u"/// @a", false, {u"a"}},
      {u" \t /// @a", false, {u"a"}},
      {u"//// @a", false, {u"a"}},
      {u"x /// @a", false, {}},
      {u"/ /// @a", false, {}},
      {u"\r/// @a", false, {}},
      {u"// @a\n/// @b\r\n///@c", false, {u"b", u"c"}},
      {u"<!--- @a -->", true, {u"a"}},
      {u"<!---- @a --><!--- @b\n @c -->", true, {u"b", u"c"}},
      {u"<!-- @a --><!--- @b", true, {u"b"}},
  };
  for (const Case& c : cases) {
    // Puts the line at offsets 1 to 18, so its start meets every position of a block of up to 18
    // units.
    for (size_t pad = 0; pad <= 17; ++pad) {
      // Padding ends in a line break, so the case's line starts a line.
      std::u16string source = std::u16string(pad, u'q') + u"\n" + c.line + u"\nz";
      SCOPED_TRACE(Testing::Narrow(source));
      std::vector<std::u16string> names;
      for (const DocMention& m : DocComment::MentionsIn(source, c.xml)) {
        // Start must be an offset into the whole source, padding included, not into the line.
        EXPECT_EQ(source.substr(m.Start, m.Name.size()), m.Name);
        names.push_back(m.Name);
      }
      EXPECT_EQ(names, c.names);
    }
  }
}

TEST(DocComment, MarkdownWithLinks) {
  // Knows plus and Math in exactly this spelling; nullopt leaves a name unlinked, as with math, Io
  // and other in the expected text.
  DocLinker linker =
      [](std::u16string_view name,
         std::optional<std::u16string_view> member) -> std::optional<std::u16string> {
    if (name == u"plus" || name == u"Math") return u"#" + std::u16string(name);
    return std::nullopt;
  };
  auto doc = DocComment::Parse(
      u"Like @plus, not `@plus`.\n@param a first\n  line\n@returns @plus\n"
      u"@throws math bad\n@example f()\n@prefer x\n@prefer y\n@see plus\n@see other");
  ASSERT_TRUE(doc);
  // Math is already listed through @throws math, compared without case, so only Io is added, and
  // it has no text.
  std::vector<std::u16string> further = {u"Math", u"Io"};
  std::u16string md = DocComment::ToMarkdown(*doc, true, &further, &linker);
  // The mention inside code quotes stays as written, and the parameter's two lines become one.
  EXPECT_EQ(Testing::Narrow(md),
            "Like [@plus](#plus), not `@plus`.\n\n"
            "**Parameters**\n- `a`: first line\n\n"
            "**Returns** [@plus](#plus)\n\n"
            "**May throw**\n\n- `math` \xE2\x80\x94 bad\n- `Io`\n\n"
            "**Example**\n```wendril-code\nf()\n```\n\n"
            "**Prefer** x\n**Prefer** y\n\n"
            "**See also** [plus](#plus), other");
  auto deprecated = DocComment::Parse(u"@deprecated");
  EXPECT_EQ(Testing::Narrow(DocComment::ToMarkdown(*deprecated, false, nullptr, nullptr)),
            "**Deprecated.**");
}

TEST(DocComment, ThrowsMarkdownLinksTypes) {
  DocLinker linker = [](std::u16string_view name,
                        std::optional<std::u16string_view>) -> std::optional<std::u16string> {
    return name == u"Net" ? std::optional<std::u16string>(u"/net") : std::nullopt;
  };
  std::vector<DocComment::Pair> pairs = {{u"Net", u"first"}, {u"net", u"second"}};
  // Net and net count as one type: the first spelling stays, with the text of the last.
  EXPECT_EQ(Testing::Narrow(DocComment::ThrowsMarkdown(&pairs, nullptr, &linker)),
            "**May throw**\n\n- [`Net`](/net) \xE2\x80\x94 second");
  EXPECT_EQ(DocComment::ThrowsMarkdown(nullptr, nullptr, nullptr), u"");
}

TEST(DocComment, OneLineAndDedent) {
  EXPECT_EQ(DocComment::OneLine(u"  a \n\n b\n"), u"a b");
  // Blank lines don't count towards the shared indentation of four, and they come out empty.
  EXPECT_EQ(DocComment::Dedent({u"    a", u"      b", u"  ", u""}),
            (std::vector<std::u16string>{u"a", u"  b", u"", u""}));
  // Without a line of text there is no shared indentation, so the lines come back unchanged.
  EXPECT_EQ(DocComment::Dedent({u" ", u""}), (std::vector<std::u16string>{u" ", u""}));
}

}  // namespace
}  // namespace Wendril::Syntax
