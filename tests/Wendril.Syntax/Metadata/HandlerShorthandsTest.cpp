/*
 * Checks the shorthand form of event handlers, such as toggle: $open or set: $tab, to: 'notes'.
 * Read splits the text into steps, which are actions with an optional companion, and modifiers,
 * which affect when or how they run, and it collects problems on the way. A step can then be
 * passed to Statement with the same text to get an ordinary statement and a source offset for each
 * of its characters. Keys and KeyMatches work on the parsed value of key:, and the last test fixes
 * the wording of messages.
 */
#include <gtest/gtest.h>

#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Metadata/HandlerShorthands.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

using HS = HandlerShorthands;

std::string U8(std::u16string_view text) { return Utf8::Encode(text); }

std::string Slice(std::u16string_view text, TextSpan span) {
  return U8(text.substr(span.Start, span.Length));
}

// Steps as "action(value)+companion", modifiers as their names.
std::string Shape(std::u16string_view text, const HS::Reading& r) {
  // A modifier is written with a space in front even when no step precedes it, so a text with only
  // key: gives " ~key" with a leading space.
  std::string out;
  for (const HS::Step& s : r.Steps) {
    if (!out.empty()) out += " ";
    // The outer Value is the argument and the inner one its expression, so the slice leaves out
    // the action's name and colon.
    out += U8(s.Action->Name) + "(" + Slice(text, s.Value->Value->Span) + ")";
    if (s.Companion) out += "+" + U8(*s.Companion->Name);
  }
  for (const auto& [modifier, argument] : r.Modifiers) out += " ~" + U8(modifier->Name);
  return out;
}

std::string Problems(const HS::Reading& r) {
  std::string out;
  for (const HS::Problem& p : r.Problems) {
    if (!out.empty()) out += "\n";
    out +=
        U8(p.Message) + " @" + std::to_string(p.Span.Start) + "+" + std::to_string(p.Span.Length);
    // A suggested replacement follows a question mark, which makes a missing or unexpected
    // suggestion fail the row too.
    if (p.Suggestion) out += " ?" + U8(*p.Suggestion);
  }
  return out;
}

TEST(HandlerShorthands, Tables) {
  // These counts and the word list below have to change along with the tables in
  // HandlerShorthands.
  EXPECT_EQ(HS::AllActions().size(), 13u);
  EXPECT_EQ(HS::AllModifiers().size(), 8u);
  std::string words;
  // Window words include the companions with, by, to, from and through but not emit or go. The
  // word to is listed once although both set and add take it.
  for (const auto& w : HS::WindowWords()) words += (words.empty() ? "" : " ") + U8(w);
  EXPECT_EQ(words,
            "toggle call with increment by decrement set to add remove from reset cycle through "
            "save delete");
  // This is the size of the two tables together: 13 actions and 8 modifiers.
  EXPECT_EQ(HS::ShorthandWords().size(), 21u);
  // Names map to the lower-case key value, and space to an actual space character. Lookup is
  // case-sensitive, so Up is unknown.
  EXPECT_EQ(HS::KeyName(u"esc"), u"escape");
  EXPECT_EQ(HS::KeyName(u"space"), u" ");
  EXPECT_EQ(HS::KeyName(u"Up"), std::nullopt);
  EXPECT_EQ(HS::Get(u"Toggle"), nullptr);
  EXPECT_EQ(U8(HS::GetModifier(u"key")->Written()), "key:");
  EXPECT_EQ(U8(HS::GetModifier(u"once")->Written()), "once");
}

TEST(HandlerShorthands, ReadsStepsModifiersAndProblems) {
  // Names every action and modifier in table order, so this text changes with the tables.
  const std::string unknown =
      "A handler has no 'togle:' shorthand. It takes toggle:, call:, increment:, decrement:, "
      "set:, add:, remove:, reset:, cycle:, save:, delete:, emit:, go: (with confirm:, key:, "
      "prevent, debounce:, throttle:, once, self, disable), a function to call, or statements.";
  const std::string key_word =
      "key: takes a key name (enter, escape, space, tab, up, down, left, right, a letter or a "
      "digit), or a list with ctrl, alt, shift or meta: key: [ctrl, s].";
  struct Case {
    std::u16string_view text;
    // A step stays in the shape even when its required companion is missing, as in "set: $tab". A
    // modifier with a bad value is dropped, while a lone key: is kept although there is no action
    // for it to affect.
    std::string shape;
    // Where the span falls depends on what is wrong. A misplaced companion is marked at its name,
    // so the second by: is at 22+2, while a bad key: is marked at its value: [ctrl, shift] is at
    // 15+13.
    std::string problems;
  } cases[] = {
      {u"add: $draft, to: $tags, set: $draft, to: ''", "add($draft)+to set($draft)+to", ""},
      {u"set: $tab", "set($tab)",
       "set: needs to: as well. Sets a field to a value: set: $tab, to: 'notes'. @0+3"},
      {u"by: 2", "", "by: goes straight after increment: or decrement:, and only once. @0+2"},
      {u"increment: $n, by: 1, by: 2", "increment($n)+by",
       "by: goes straight after increment: or decrement:, and only once. @22+2"},
      {u"to: $x", "", "to: goes straight after set: or add:, and only once. @0+2"},
      {u"togle: $open", "", unknown + " @0+5 ?toggle"},
      {u"with: 1", "", "with: goes straight after call:, and only once. @0+4"},
      {u"toggle: $a, prevent, not once", "toggle($a) ~prevent ~once", ""},
      {u"toggle: $a, once: $x", "toggle($a)",
       "once is a yes/no option: write once on its own, or not once. @18+2"},
      {u"delete: $n, confirm", "delete($n)",
       "confirm isn't a yes/no option, so it needs a value: confirm: 'Delete this note?'. @12+7"},
      {u"toggle: $a, frobnicate", "toggle($a)",
       "A handler has no 'frobnicate' flag. Its yes/no modifiers are prevent, once, self, "
       "disable. @12+10"},
      {u"toggle: $a, prevent, prevent", "toggle($a) ~prevent",
       "prevent: is given twice. A handler takes each modifier once. @21+7"},
      {u"key: escape", " ~key",
       "key: changes when an action runs, and this handler has no action. Add one, such as call: "
       "$save or toggle: $open. @0+3"},
      {u"save: $n, key: [ctrl, shift]", "save($n)",
       "key: needs a key as well as ctrl, alt, shift or meta: key: [ctrl, s]. @15+13"},
      {u"save: $n, key: [a, b]", "save($n)",
       "key: takes one key, with any of ctrl, alt, shift and meta: key: [ctrl, s]. @15+6"},
      {u"save: $n, key: f1", "save($n)", key_word + " @15+2"},
      {u"save: $n, key: 'Enter'", "save($n) ~key", ""},
      {u"save: $n, key: 7", "save($n) ~key", ""},
      {u"save: $n, key: [ctrl, S]", "save($n) ~key", ""},
      {u"cycle: $view, through: ['list', 'grid'], debounce: 300ms",
       "cycle($view)+through ~debounce", ""},
  };
  for (const Case& c : cases) {
    // A companion belongs to the action just before it and is used up once, which is why two set:
    // or add: steps can each have their own to: but a second by: is refused.
    const HS::Reading r = HS::Read(c.text);
    EXPECT_EQ(Shape(c.text, r), c.shape) << U8(c.text);
    EXPECT_EQ(Problems(r), c.problems) << U8(c.text);
  }
  const HS::Reading r = HS::Read(u"toggle: $a, key: enter");
  ASSERT_NE(r.ModifierArgument(u"key"), nullptr);
  EXPECT_EQ(r.ModifierArgument(u"once"), nullptr);
  // A step's span joins the action's name to its value, so "toggle: $a" covers 10 characters and
  // the modifier after it is left out.
  EXPECT_EQ(r.Steps[0].Span(), TextSpan(0, 10));
}

TEST(HandlerShorthands, StepsAsStatements) {
  struct Case {
    std::u16string_view text;
    std::string statement;
  } cases[] = {
      {u"increment: $count", "$count = $count + 1"},
      {u"increment: $count, by: 5", "$count = $count + 5"},
      {u"decrement: $stock", "$stock = $stock - 1"},
      {u"toggle: $.open", "$open = not $.open"},
      {u"toggle: $draft.done", "$draft.done = not $draft.done"},
      {u"set: $tab, to: 'notes'", "$tab = 'notes'"},
      {u"add: $draft, to: $tags", "$tags = $tags->push($draft)"},
      {u"remove: $tag, from: $tags", "$tags = $tags->remove($tag)"},
      {u"save: $note", "$note->save()"},
      {u"emit: 'changed'", "@emit_event('changed')"},
      {u"go: '/notes'", "@live_redirect('/notes')"},
  };
  for (const Case& c : cases) {
    const HS::Reading r = HS::Read(c.text);
    ASSERT_EQ(r.Steps.size(), 1u) << U8(c.text);
    // Statement needs the text that was read as well as the step, because the step refers to it by
    // spans.
    const HS::StatementText s = HS::Statement(r.Steps[0], c.text);
    EXPECT_TRUE(s.Found);
    EXPECT_EQ(U8(s.Text), c.statement) << U8(c.text);
    // The extra entry is for the position after the last character, so an error at the end of the
    // statement has a place in the source too.
    EXPECT_EQ(s.Offsets.size(), s.Text.size() + 1) << U8(c.text);
  }
  // These actions have no statement form, and callers have to look at Found before using the text.
  for (auto text : {u"call: $f", u"reset: $x", u"cycle: $v"}) {
    EXPECT_FALSE(HS::Statement(HS::Read(text).Steps[0], text).Found);
  }

  // The field's characters point at the field; template characters and the
  // default 1 at the step's name.
  const std::u16string_view text = u"  increment: $count";
  const HS::StatementText s = HS::Statement(HS::Read(text).Steps[0], text);
  // The text is "$count = $count + 1". Both copies of the field map to 13 to 18, and the 3
  // characters of " = " and the 4 of " + 1" map to 2, where increment starts. That makes 19
  // entries, and the last one, 3, is the end: one past the final character's 2.
  const std::vector<int32_t> offsets = {13, 14, 15, 16, 17, 18, 2, 2, 2, 13,
                                        14, 15, 16, 17, 18, 2,  2, 2, 2, 3};
  EXPECT_EQ(s.Offsets, offsets);
  const std::u16string_view dotted = u"toggle: $.open";
  const HS::StatementText d = HS::Statement(HS::Read(dotted).Steps[0], dotted);
  // The assigned field is written as $open, without the dot of $.open. The $ keeps offset 8 and
  // the o jumps to 10, passing over the dot at 9.
  EXPECT_EQ(std::vector<int32_t>(d.Offsets.begin(), d.Offsets.begin() + 5),
            (std::vector<int32_t>{8, 10, 11, 12, 13}));
}

TEST(HandlerShorthands, KeyMatching) {
  auto value = [](std::u16string_view text) { return ExpressionParser::ParseExpression(text); };
  // Each result is held in its own variable because the nodes reached through Root belong to it,
  // and the table below points at these variables.
  const ParseResult ctrl_s = value(u"[ctrl, s]");
  const ParseResult space = value(u"space");
  const ParseResult up = value(u"up");
  const ParseResult enter = value(u"'Enter'");
  // Keys gives the main key first and the held modifiers second.
  EXPECT_EQ(HS::Keys(*ctrl_s.Root()).first, u"s");
  EXPECT_EQ(HS::Keys(*ctrl_s.Root()).second, std::vector<std::u16string>{u"ctrl"});

  using E = HS::KeyEvent;
  // An event's parts may be unknown. An unknown modifier is harmless if the key: value doesn't ask
  // for it, but an unknown ctrl fails [ctrl, s]. A modifier known to be held that wasn't asked for
  // also fails. Letter case is ignored, and up matches the browser's ArrowUp. Without a key, or
  // without an event, nothing matches.
  struct Case {
    const ParseResult* key;
    std::optional<E> event;
    bool matches;
  } cases[] = {
      {&ctrl_s, E{u"s", true, false, false, false}, true},
      {&ctrl_s, E{u"S", true, std::nullopt, std::nullopt, std::nullopt}, true},
      {&ctrl_s, E{u"s", true, false, true, false}, false},
      {&ctrl_s, E{u"s", std::nullopt, false, false, false}, false},
      {&space, E{u" ", false, false, false, false}, true},
      {&up, E{u"ArrowUp", std::nullopt, std::nullopt, std::nullopt, std::nullopt}, true},
      {&enter, E{u"Enter", false, false, false, false}, true},
      {&enter, E{u"Escape", false, false, false, false}, false},
      {&enter, E{std::nullopt, false, false, false, false}, false},
      {&enter, std::nullopt, false},
  };
  // The rows hold pointers and no text, so a failure is identified by its index.
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(HS::KeyMatches(*cases[i].key->Root(), cases[i].event), cases[i].matches) << i;
}

TEST(HandlerShorthands, Messages) {
  EXPECT_EQ(U8(HS::FlagMessage(u"toggle")),
            "toggle isn't a yes/no option, so it needs a value: toggle: $open.");
  EXPECT_EQ(U8(HS::FlagMessage(u"key")),
            "key isn't a yes/no option, so it needs a value: key: [ctrl, s].");
  // The message ends with the action's own description, so editing that description changes this
  // text as well.
  EXPECT_EQ(U8(HS::FieldTypeMessage(*HS::Get(u"increment"), u"$name", u"the text 'x'")),
            "increment: works on a number field, and $name is the text 'x'. Adds 1 (or by:) to a "
            "number field: increment: $count, by: 5.");
  // The field is repeated in the suggested toggle:, which lets the reader copy the correction as
  // it stands.
  EXPECT_EQ(U8(HS::BareBoolMessage(u"$open")),
            "A handler's value is an action to run, and $open is a bool. Write toggle: $open to "
            "flip it.");
  EXPECT_EQ(U8(HS::WindowModifierMessage(u"key")),
            "key: works on pages, where the browser runs it. A window handler takes actions only, "
            "such as toggle: or call:.");
}

}  // namespace
}  // namespace Wendril::Syntax
