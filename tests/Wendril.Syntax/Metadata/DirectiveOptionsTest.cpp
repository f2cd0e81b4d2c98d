/*
 * Checks the readers that turn the text inside a directive's parentheses into options, spans and
 * problems, for @bind, @class, @drag and @pending, along with the messages for yes/no flags. Each
 * reader gets raw text and returns a Reading; helpers here flatten it into short strings so that
 * one table row can state text, result and problems. Spans count from the start of the text as
 * passed in, including leading spaces. A problem doesn't stop the reading, so rows often expect
 * both a usable result and a message.
 */
#include <gtest/gtest.h>

#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Metadata/BindDirective.h"
#include "Wendril.Syntax/Metadata/ClassDirective.h"
#include "Wendril.Syntax/Metadata/DirectiveFlags.h"
#include "Wendril.Syntax/Metadata/DragDirective.h"
#include "Wendril.Syntax/Metadata/PendingDirective.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

std::string U8(std::u16string_view text) { return Utf8::Encode(text); }

// Each problem as "message @start+length", one per line.
std::string Problems(const std::vector<DirectiveProblem>& problems) {
  // No problems gives an empty string, so a row with "" demands a clean reading, and extra
  // problems fail the comparison as surely as missing ones.
  std::string out;
  for (const DirectiveProblem& p : problems) {
    if (!out.empty()) out += "\n";
    out +=
        U8(p.Message) + " @" + std::to_string(p.Span.Start) + "+" + std::to_string(p.Span.Length);
  }
  return out;
}

std::string Slice(std::u16string_view text, TextSpan span) {
  // A span that starts past the end makes substr throw, so a badly placed span fails the test
  // instead of passing as empty text.
  return U8(text.substr(span.Start, span.Length));
}

TEST(BindDirective, FieldsAndProblems) {
  struct Case {
    // Some rows hold several rules at once. In "$x, on: hover" the message points at the value
    // (8+5), while in "$x, on" there is no value and it points at the name (4+2). A repeated trim
    // is reported at its second place, 10+4.
    std::u16string_view text;
    std::string field;
    std::string problems;
  } cases[] = {
      {u"$title", "title", ""},
      {u" $draft.title , on: blur", "draft.title", ""},
      {u"'title'", "title", "@bind names its field with $: @bind($title). @0+7"},
      {u"title", "title", "@bind names its field with $: @bind($title). @0+5"},
      {u"\"$$x\"", "$x", "@bind names its field with $: @bind($x). @0+5"},
      {u"", "", ""},
      {u"$x, on: hover", "x", "on: takes input, change, blur or action. @8+5"},
      {u"$x, on", "x", "on isn't a yes/no option, so it needs a value: on: input. @4+2"},
      {u"$x, trim, trim", "x", "trim: is given twice. @10+4"},
      {u"$x, trim: 1", "x", "trim is a yes/no option: write trim on its own, or not trim. @10+1"},
      {u"$x, as: integer", "x", "as: takes string, int, number or bool. @8+7"},
      {u"$x, as: 'int', debounce: 300ms, not trim", "x", ""},
      {u"$x, debounce", "x",
       "debounce isn't a yes/no option, so it needs a value: debounce: 300ms. @4+8"},
      {u"$x, size: 3", "x",
       "@bind has no 'size:' option. It takes on:, debounce:, as:, trim. @4+4"},
      {u"$x, on: blur, $y", "x",
       "@bind takes the field, then options such as on: blur or trim. @14+2"},
  };
  for (const Case& c : cases) {
    const BindDirective::Reading r = BindDirective::Read(c.text);
    EXPECT_EQ(U8(r.FieldPath), c.field) << U8(c.text);
    // FieldSpan covers the path alone, without its $ or quotes, so the slice must equal the path.
    // For "$$x" in quotes one $ is taken off and the path keeps the other.
    EXPECT_EQ(Slice(c.text, r.FieldSpan), c.field) << U8(c.text);
    EXPECT_EQ(Problems(r.Problems), c.problems) << U8(c.text);
  }
  // WrongFieldSpan covers what was written, quotes included: 5 letters and 2 quotes make 7. It has
  // no value when the field is written with $.
  EXPECT_EQ(BindDirective::Read(u"'title'").WrongFieldSpan, TextSpan(0, 7));
  EXPECT_FALSE(BindDirective::Read(u"$title").WrongFieldSpan);
}

TEST(BindDirective, OptionReadings) {
  const BindDirective::Reading r = BindDirective::Read(u"$x, on: 'blur', as: int, trim");
  // The options are indexed below, so a wrong count has to end the test here.
  ASSERT_EQ(r.Options.size(), 3u);
  // Word gives the same kind of answer for quoted and bare values: 'blur' loses its quotes and int
  // is taken as written.
  EXPECT_EQ(r.Word(u"on"), u"blur");
  EXPECT_EQ(r.Word(u"as"), u"int");
  EXPECT_TRUE(r.Trim());
  EXPECT_EQ(r.Get(u"debounce"), nullptr);
  // The negated flag is a valid option, but it reads as false, just as a missing trim would leave
  // nothing to switch on.
  EXPECT_FALSE(BindDirective::Read(u"$x, not trim").Trim());
  // An option's span runs from its name to the end of its value, here with the quotes that Word
  // leaves out.
  EXPECT_EQ(Slice(u"$x, on: 'blur', as: int, trim", r.Options[0]->Span), "on: 'blur'");
  EXPECT_EQ(U8(BindDirective::Example(*BindDirective::GetOption(u"on"))), "on: input");
  EXPECT_EQ(U8(BindDirective::Example(*BindDirective::GetOption(u"debounce"))), "debounce: 300ms");
}

// Writes entries as "classes <- condition [name]", joined by bars. The bracketed part appears only
// when the entry has a ClassName, which the class-first form provides and the condition-first form
// doesn't.
std::string Entries(std::u16string_view text, const ClassDirective::Reading& r) {
  std::string out;
  for (const ClassDirective::Entry& e : r.Entries) {
    if (!out.empty()) out += " | ";
    out += Slice(text, e.Classes) + " <- " + Slice(text, e.Condition);
    if (e.ClassName) out += " [" + U8(*e.ClassName) + "]";
  }
  return out;
}

TEST(ClassDirective, EntriesAndProblems) {
  // Starts with the quote that closes the offending name, so a row supplies the opening quote and
  // the name in front of it.
  constexpr const char* kNotClass =
      "' isn't a class name. Quote a name with other characters ('is-open': $open), or put "
      "conditions first: @class({ $open: 'open' }).";
  struct Case {
    std::u16string_view text;
    std::string entries;
    std::string problems;
    // Defaults to false so that just the braces form has to set it.
    bool condition_first = false;
  } cases[] = {
      {u"", "", "@class needs classes and conditions, such as @class(done: $todo.done). @0+0"},
      {u"  ", "", "@class needs classes and conditions, such as @class(done: $todo.done). @0+2"},
      {u"{ $a: 'x'", "", "This { is never closed. @0+9"},
      {u"done: $a ? $b : $c", "done <- $a ? $b : $c [done]", ""},
      {u"done: $a,", "done <- $a [done]", ""},
      {u"'is-open': $open, done: $t.done", "'is-open' <- $open [is-open] | done <- $t.done [done]",
       ""},
      {u"2col: $a", "", std::string("'2col") + kNotClass + " @0+4"},
      {u"'a b': $x", "", std::string("'a b") + kNotClass + " @0+5"},
      {u"{ $open: 'open', $busy: ['a', 'b'] }", "'open' <- $open | ['a', 'b'] <- $busy", "", true},
      {u"done", "", "Each entry is a class and a condition, such as done: $todo.done. @0+4"},
      {u"done: , x: $y", "x <- $y [x]",
       "Each entry is a class and a condition, such as done: $todo.done. @0+5"},
      {u"on: $m[1, 2]", "on <- $m[1, 2] [on]", ""},
  };
  for (const Case& c : cases) {
    // The first colon divides class from condition, so the one in "$a ? $b : $c" stays in the
    // condition, and a comma inside brackets doesn't end an entry. A trailing comma is allowed.
    // After a bad entry such as "done: ," the reading goes on, so x: $y is still found.
    const ClassDirective::Reading r = ClassDirective::Read(c.text);
    EXPECT_EQ(Entries(c.text, r), c.entries) << U8(c.text);
    EXPECT_EQ(Problems(r.Problems), c.problems) << U8(c.text);
    EXPECT_EQ(r.ConditionFirst, c.condition_first) << U8(c.text);
  }
}

TEST(ClassDirective, ClassNames) {
  // Letters outside ASCII are accepted, as are a leading underscore and inner hyphens.
  for (auto name : {u"open", u"is-open", u"_x", u"\u00e9t\u00e9", u"a1"})
    EXPECT_TRUE(ClassDirective::IsClassName(name)) << U8(name);
  // A leading digit, a space or a dot is refused, and so are quotes, which have to be taken off
  // before asking.
  for (auto name : {u"", u"1a", u"a b", u"a.b", u"'a'"})
    EXPECT_FALSE(ClassDirective::IsClassName(name)) << U8(name);
}

TEST(DragDirective, OptionsAndProblems) {
  // The list of options is part of the unknown-option message, so adding an option to @drag
  // changes this text too.
  constexpr const char* kTakes = "front, scroll:, skip:, threshold:, copy, value:, ghost:";
  struct Case {
    std::u16string_view text;
    std::string options;
    std::string problems;
  } cases[] = {
      {u"", "", ""},
      {u"  ", "", ""},
      {u"front", "front", ""},
      {u"copy, value: $c", "copy value", ""},
      {u"not copy, value: $c", "copy value", ""},
      {u"value: $c", "value",
       "value: goes with copy, which drags a ghost copy onto an @on-drop target. @0+5"},
      {u"scroll", "", "scroll isn't a yes/no option, so it needs a value: scroll: '.board'. @0+6"},
      {u"threshold", "",
       "threshold isn't a yes/no option, so it needs a value: threshold: 8. @0+9"},
      {u"front, front", "front", "front: is given twice. @7+5"},
      {u"size: 3", "", std::string("@drag has no size: option. It takes ") + kTakes + ". @0+4"},
      {u"$x > 1", "",
       "@drag takes named options and flags, such as @drag(front) or @drag(copy, value: $color). "
       "@0+2"},
  };
  for (const Case& c : cases) {
    // An option that lacks its value, such as a bare scroll, is reported and left out. One that is
    // well formed but misplaced, such as value: without copy, is reported and kept. A repeated
    // flag is kept once.
    const DragDirective::Reading r = DragDirective::Read(c.text);
    std::string options;
    // Options come back in the order written, so the joined names also pin that order.
    for (const auto& [option, argument] : r.Options)
      options += (options.empty() ? "" : " ") + U8(option->Name);
    EXPECT_EQ(options, c.options) << U8(c.text);
    EXPECT_EQ(Problems(r.Problems), c.problems) << U8(c.text);
  }
  // Written adds a colon to an option that takes a value and leaves a flag bare.
  EXPECT_EQ(U8(DragDirective::Get(u"ghost")->Written()), "ghost:");
  EXPECT_EQ(U8(DragDirective::Get(u"copy")->Written()), "copy");
  EXPECT_EQ(DragDirective::Get(u"Front"), nullptr);
}

// Classes and For are optional spans that keep their quotes and brackets, and a dash in the table
// stands for one that is missing. The first valid part wins: a second class or a second for: is
// reported without replacing it. A class after for: isn't accepted, so "for: 'x', 'a'" has no
// classes and gets the advice about order instead of the one about a missing class.
TEST(PendingDirective, ClassesMethodsAndProblems) {
  struct Case {
    std::u16string_view text;
    std::string classes;
    std::string methods;
    std::string problems;
  } cases[] = {
      {u"'saving'", "'saving'", "-", ""},
      {u" ['busy', 'dim'] , for: ['save', 'delete'] ", "['busy', 'dim']", "['save', 'delete']", ""},
      {u"", "-", "-",
       "@pending needs a class, such as @pending('saving') or @pending('crumple', for: "
       "'delete'). @0+0"},
      {u"for: 'save'", "-", "'save'",
       "@pending needs a class before for:, such as @pending('crumple', for: 'delete'). @0+11"},
      {u"'a', 'b'", "'a'", "-",
       "@pending takes one class or a list of classes, then for: with the method: "
       "@pending(['busy', 'dim'], for: 'save'). @5+3"},
      {u"for: 'x', 'a'", "-", "'x'",
       "Put the class first: @pending('crumple', for: 'delete'). @10+3"},
      {u"'a', when: 'x'", "'a'", "-",
       "@pending has no when: option. Name the method whose action counts with for: 'delete'. "
       "@5+9"},
      {u"'a', for: 'x', for: 'y'", "'a'", "'x'",
       "Give for: once, with a list for several methods: for: ['save', 'delete']. @15+8"},
      {u"'a', for:", "'a'", "-", "for: needs a method name, such as for: 'delete'. @5+4"},
      {u"'a',,", "'a'", "-", ""},
  };
  for (const Case& c : cases) {
    const PendingDirective::Reading r = PendingDirective::Read(c.text);
    EXPECT_EQ(r.Classes ? Slice(c.text, *r.Classes) : "-", c.classes) << U8(c.text);
    EXPECT_EQ(r.For ? Slice(c.text, *r.For) : "-", c.methods) << U8(c.text);
    EXPECT_EQ(Problems(r.Problems), c.problems) << U8(c.text);
  }
}

// A handler can name the method as a bare $delete, after call:, or through $this->, with spaces
// allowed around the colon, arrow and parenthesis. The match is on the whole name and its case, so
// neither $deleted nor $Delete counts.
TEST(PendingDirective, HandlerCalls) {
  struct Case {
    std::u16string_view handler;
    bool calls;
  } cases[] = {
      {u"$delete", true},
      {u"  $delete  ", true},
      {u"call: $delete, with: [1]", true},
      {u"toggle: $open, call : $delete", true},
      {u"$this->delete($id)", true},
      {u"$x = 1; $this -> delete ()", true},
      {u"$deleted", false},
      {u"call: $deleteAll", false},
      {u"$Delete", false},
      {u"$this->deleteAll()", false},
      {u"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PendingDirective::HandlerCalls(c.handler, u"delete"), c.calls) << U8(c.handler);
  // An empty method name matches nothing, even when the handler has a variable in it.
  EXPECT_FALSE(PendingDirective::HandlerCalls(u"$x", u""));
}

TEST(DirectiveFlags, SpellingsMessagesAndExamples) {
  // The two literals join into one text, so offsets run on across them and trim starts at 13.
  const ParseResult parse = ExpressionParser::ParseNamedArguments(
      u"once: false, trim: true, "
      u"prevent, size: 3");
  ASSERT_EQ(parse.Nodes.size(), 4u);
  // Reads parse.Nodes at each call, so parse has to stay alive while the returned arguments are in
  // use.
  auto arg = [&](size_t i) { return parse.Nodes[i]->As<ArgumentNode>(); };
  // Only a name with a literal true or false has a flag spelling: false becomes not once, true
  // becomes trim. A bare prevent and a number get none, and neither does a null argument.
  EXPECT_EQ(DirectiveFlags::Spelling(arg(0)), u"not once");
  EXPECT_EQ(DirectiveFlags::Spelling(arg(1)), u"trim");
  EXPECT_EQ(DirectiveFlags::Spelling(arg(2)), std::nullopt);
  EXPECT_EQ(DirectiveFlags::Spelling(arg(3)), std::nullopt);
  EXPECT_EQ(DirectiveFlags::Spelling(nullptr), std::nullopt);
  EXPECT_EQ(U8(DirectiveFlags::Message(*arg(0))),
            "'once' is a yes/no option, so write it as a flag: not once. A flag on its own means "
            "true, and not in front means false.");
  EXPECT_EQ(DirectiveFlags::Span(*arg(1)), TextSpan(13, 10));

  // The example comes out of the description's own words. The last "name:" wins, so reset gives
  // its list form and on gives blur. It stops before " is " in the toggle text and loses one
  // closing full stop, but the two dots of "a.." stay. A description without "name:" falls back to
  // an ellipsis.
  struct Case {
    std::u16string_view name;
    std::u16string_view description;
    std::string example;
  } cases[] = {
      {u"toggle", u"Flips a bool field: toggle: $open is open = not $open.", "toggle: $open"},
      {u"reset",
       u"Puts a field (or a list of fields) back to its declared default: reset: $draft, or "
       u"reset: [$title, $done].",
       "reset: [$title, $done]"},
      {u"on", u"When: on: input, or on: blur.", "on: blur"},
      {u"x", u"Ends in dots: x: a..", "x: a.."},
      {u"trim", u"Trims spaces: trim.", "trim: \u2026"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(U8(DirectiveFlags::Example(c.name, c.description)), c.example) << U8(c.name);
}

}  // namespace
}  // namespace Wendril::Syntax
