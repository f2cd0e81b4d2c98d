/*
 * Checks how page templates become node trees, and how parsed trees are kept for reuse. Most tests
 * go through Tree, which parses a text, lets Draw turn the nodes into one line and compares that
 * line, so a wrong nesting shows up as a readable difference. Failure does the same for texts that
 * must be refused. The last test works on the PageParses store, which outlives a test, and so
 * clears it before and after use.
 */
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Web/Pages/PageException.h"
#include "Wendril.Web/Pages/PageParses.h"
#include "Wendril.Web/Pages/PageStrings.h"
#include "Wendril.Web/Pages/PageTemplate.h"

namespace Wendril::Web {
namespace {

// A compact picture of a tree: elements as name[attr=value,...](children), texts quoted,
// raw texts in square brackets.
void Draw(const PageNodeList& nodes, std::u16string& out) {
  // Siblings are separated by a space, and Draw calls itself for children, so the brackets follow
  // the depth of the tree.
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (i) out += u" ";
    if (const PageText* text = AsText(nodes[i].get())) {
      out += text->Raw ? u"[" + text->Text + u"]" : u"\"" + text->Text + u"\"";
      continue;
    }
    // A node that isn't text is taken to be an element without a check; a further kind of node
    // would need its own branch before this line.
    const PageElement* e = AsElement(nodes[i].get());
    out += e->Name;
    if (!e->Attributes.empty()) {
      out += u"[";
      for (size_t k = 0; k < e->Attributes.size(); ++k) {
        if (k) out += u",";
        out += e->Attributes[k].Name;
        // An attribute without a value prints its name alone, so hidden can be told from an
        // attribute set to empty text.
        if (e->Attributes[k].Value) out += u"=" + *e->Attributes[k].Value;
      }
      out += u"]";
    }
    if (!e->Children.empty()) {
      out += u"(";
      Draw(e->Children, out);
      out += u")";
    }
  }
}

std::string Tree(std::u16string_view text, bool markdown = false) {
  std::u16string out;
  Draw(PageTemplate::Parse(text, 1, markdown), out);
  return Syntax::Utf8::Encode(out);
}

std::string Failure(std::u16string_view text) {
  try {
    PageTemplate::Parse(text, 1, false);
  } catch (const PageException& e) {
    return Syntax::Utf8::Encode(e.Message);
  }
  // Reached when the parse succeeds, so a missing error fails the comparison with words instead of
  // passing unnoticed.
  return "(no error)";
}

TEST(PageTemplate, ReadsTreesAsHtmlDoes) {
  struct Case {
    std::u16string_view Text;
    const char* Tree;
  };
  const Case cases[] = {
      {u"", ""},
      {u"plain", "\"plain\""},
      {u"<p>one<p>two", "p(\"one\") p(\"two\")"},
      {u"<p>text<div>x</div>", "p(\"text\") div(\"x\")"},
      {u"<ul><li>a<li>b</ul>", "ul(li(\"a\") li(\"b\"))"},
      {u"<table><tr><td>a<tr><td>b</table>", "table(tr(td(\"a\")) tr(td(\"b\")))"},
      {u"<table><thead><tr><td>h<tbody><tr><td>b</table>",
       "table(thead(tr(td(\"h\"))) tbody(tr(td(\"b\"))))"},
      {u"a<br>b<br/>c</br>d", "\"a\" br \"b\" br \"c\" \"d\""},
      {u"<script>if (a < b) { x(); }</script>", "script([if (a < b) { x(); }])"},
      {u"<textarea>{ $note }</textarea>", "textarea(\"{ $note }\")"},
      {u"a<!-- kept -->b<!--- dropped -->c", "\"a\" [<!-- kept -->] \"b\" \"c\""},
      {u"<!DOCTYPE html><p>x</p>", "[<!DOCTYPE html>] p(\"x\")"},
      {u"x { $a } { {nested} } {{ y", "\"x { $a } { {nested} } {{ y\""},
      {u"a {<b>c</b>", "\"a {\" b(\"c\")"},
      {u"<img src=a.png/>", "img[src=a.png/]"},
      {u"<div onClick=\"go()\" hidden>", "div[onclick=go(),hidden]"},
      {u"<input value={ $a + \"}\" }>", "input[value={ $a + \"}\" }]"},
      {u"a < b", "\"a < b\""},
      {u"<span", "\"<span\""},
      {u"</stray>text", "\"text\""},
      {u"<if $count > 0>yes</if>", "if[test=$count > 0](\"yes\")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Tree(c.Text), c.Tree) << Syntax::Utf8::Encode(c.Text);
  }
}

TEST(PageTemplate, KeepsNamesAsWrittenBesideLowerCase) {
  PageNodeList nodes = PageTemplate::Parse(u"<Note-Card onClick=x>", 1, false);
  const PageElement* e = AsElement(nodes[0].get());
  EXPECT_EQ(e->Name, u"note-card");
  EXPECT_EQ(e->WrittenName, u"Note-Card");
  EXPECT_EQ(e->Attributes[0].WrittenName, u"onClick");
}

TEST(PageTemplate, RewritesIfAndEachDirectives) {
  // The directive written first ends up outermost. The loop thus surrounds the condition, which
  // can use $task.
  EXPECT_EQ(Tree(u"<li @each($tasks, as: task) @if(not $task.done)>x</li>"),
            "for[each=task,in=$tasks](if[test=not $task.done](li(\"x\")))");
}

TEST(PageTemplate, MarkdownCodeStaysRaw) {
  EXPECT_EQ(Tree(u"a `<b>{x}</b>` c", true), "\"a \" [`<b>{x}</b>`] \" c\"");
  // Without Markdown the backticks are plain text, so the b opens an element and, never being
  // closed, takes in the rest.
  EXPECT_EQ(Tree(u"a `<b>` c", false), "\"a `\" b(\"` c\")");
}

TEST(PageTemplate, CountsLines) {
  PageNodeList nodes = PageTemplate::Parse(u"one\ntwo\n<p>\n{ $a\n}</p><b>x</b>", 5, false);
  // The start line is 5, so the p on the third line is at 7. The line break inside the braces
  // counts too, which puts the b at 9.
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes[0]->Line, 5);
  EXPECT_EQ(nodes[1]->Line, 7);
  EXPECT_EQ(nodes[2]->Line, 9);
}

TEST(PageTemplate, ReportsAttributeErrorsWithTheirLine) {
  EXPECT_EQ(Failure(u"\n<div class=\"a>"), "Line 2: unclosed \" in attribute 'class' of <div>.");
  EXPECT_EQ(Failure(u"<input value={ $a >"), "Line 1: 'value' is missing its closing brace.");
  EXPECT_EQ(Failure(u"<b bind=\"a\" bind=\"b\">"),
            "Line 1: the attribute 'bind' is set more than once.");
}

TEST(PageTemplate, ControlElementsLeaveNoBlankLines) {
  // The if's own line and its indentation go; its body keeps its place relative to the if.
  EXPECT_EQ(Tree(u"<ul>\n  <if $a>\n    <li>x</li>\n  </if>\n</ul>"),
            "ul(\"\n\" if[test=$a](\"  \" li(\"x\") \"\n\") \"\")");
  // The line holding just the let vanishes with its line break: the text before keeps its own
  // break, and after follows directly.
  EXPECT_EQ(Tree(u"before\n<let name=\"a\" value=\"1\" />\nafter"),
            "\"before\n\" let[name=a,value=1] \"after\"");
}

}  // namespace
}  // namespace Wendril::Web

namespace Wendril::Web {
namespace {

TEST(PageParses, ParsesOnceAndStaysBounded) {
  PageParses::Clear();
  auto first = PageParses::Tree(u"/site/a.html", u"<p>{ $a }</p>", 1, false);
  EXPECT_EQ(PageParses::Tree(u"/site/a.html", u"<p>{ $a }</p>", 1, false), first);
  // A changed text is parsed again.
  EXPECT_NE(PageParses::Tree(u"/site/a.html", u"<p>{ $b }</p>", 1, false), first);
  // Starting from the current size fills the store exactly to its limit, as each number makes a
  // path not used before.
  for (std::size_t i = PageParses::Size(); i < PageParses::kMostFiles; ++i) {
    PageParses::Tree(u"/site/" + PageStrings::Number(static_cast<std::int64_t>(i)) + u".html", u"x",
                     1, false);
  }
  EXPECT_EQ(PageParses::Size(), PageParses::kMostFiles);
  PageParses::Tree(u"/site/one-more.html", u"x", 1, false);
  // One file past the limit empties the store first, so the new entry is the one left.
  EXPECT_EQ(PageParses::Size(), 1u);
  PageParses::Clear();
}

}  // namespace
}  // namespace Wendril::Web
