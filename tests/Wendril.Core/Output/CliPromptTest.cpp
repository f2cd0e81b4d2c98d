// Terminal questions driven without a console: a reader of typed lines, a key function and a
// string writer. Each case shows what the user sees and what the question gives back.
#include <deque>

#include <gtest/gtest.h>

#include "Wendril.Core/Output/CliArgs.h"
#include "Wendril.Core/Output/CliOutput.h"
#include "Wendril.Core/Output/CliPrompt.h"
#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Output {
namespace {

// Stands in for the keyboard. Once the lines are used up ReadLine returns false, which the prompt
// treats as the end of the input.
class Lines final : public TextReader {
 public:
  explicit Lines(std::vector<std::u16string> lines) : lines_(lines.begin(), lines.end()) {}
  bool ReadLine(std::u16string& line) override {
    if (lines_.empty()) return false;
    line = lines_.front();
    lines_.pop_front();
    return true;
  }

 private:
  std::deque<std::u16string> lines_;
};

// Lets the results be compared with narrow literals, non-ASCII signs included.
std::string U8(const std::u16string& text) { return Syntax::Utf8::Encode(text); }

// The order of the members matters: they are built from top to bottom, and output needs the
// address of writer, while prompt needs both output and input. The object must stay in place,
// since those addresses point into it.
struct Fixture {
  explicit Fixture(std::vector<std::u16string> typed, bool interactive = true, bool colour = false)
      : input(std::move(typed)), output(&writer, colour, 80), prompt(output, &input, interactive) {}
  StringWriter writer;
  Lines input;
  CliOutput output;
  CliPrompt prompt;
};

// Parsed without tables, so a value has to be joined with "=" and a bare option is stored as
// "true".
CliArgs Args(std::vector<std::u16string> words) { return CliArgs::Parse(words); }

TEST(CliPrompt, WithoutTerminalDefaultsOrNamesTheOption) {
  // The false makes the session non-interactive: each question is answered by its default, or by
  // an empty text, and nothing is written.
  Fixture f({}, false);
  EXPECT_EQ(U8(f.prompt.Text(u"Name?", u"app")), "app");
  EXPECT_EQ(U8(f.prompt.Text(u"Note?")), "");
  EXPECT_TRUE(f.prompt.Confirm(u"Go on?", true));
  EXPECT_EQ(U8(f.prompt.Select(u"Kind?", {u"web", u"api"}, u"api")), "api");
  EXPECT_EQ(U8(f.writer.Text()), "");
  try {
    // The last argument makes an answer necessary. With no default and nobody to ask, the only way
    // out is an exception that names the option to pass.
    f.prompt.Text(u"What should the project folder be called?", std::nullopt, nullptr, u"name",
                  nullptr, true);
    FAIL();
  } catch (const CliPromptException& error) {
    EXPECT_EQ(U8(error.Message()),
              "What should the project folder be called? Pass --name=<value>.");
  }
}

TEST(CliPrompt, OptionsAnswerAhead) {
  // No line is typed, so every answer taken from this fixture has to come from the options.
  Fixture f({}, true);
  const CliArgs args = Args({u"--name=shop", u"--template", u"--kind=API", u"--force=no"});
  auto not_x = [](const std::u16string& answer) -> std::optional<std::u16string> {
    if (answer == u"x") return u"x is taken.";
    return std::nullopt;
  };
  EXPECT_EQ(U8(f.prompt.Text(u"Name?", std::nullopt, not_x, u"name", &args)), "shop");
  // The choice is matched without case, but the result is spelled as in the list: API gives api.
  EXPECT_EQ(U8(f.prompt.Select(u"Kind?", {u"web", u"api"}, std::nullopt, u"kind", &args)), "api");
  // The option wins over the default, which is true here.
  EXPECT_FALSE(f.prompt.Confirm(u"Force?", true, u"force", &args));
  // A bare flag answers yes, but no text or choice.
  EXPECT_TRUE(f.prompt.Confirm(u"Template?", false, u"template", &args));
  // The bare --template holds no text, so the question is asked after all and the typed line
  // answers it.
  Fixture g({u"typed"}, true);
  EXPECT_EQ(U8(g.prompt.Text(u"Template?", std::nullopt, nullptr, u"template", &args)), "typed");
  // Both values are wrong, one by the check and one by the list. A bad option raises an error
  // instead of asking again, since the same option would give the same answer.
  const CliArgs bad = Args({u"--name=x", u"--kind=cli"});
  struct Case {
    std::function<void()> Ask;
    const char* Message;
  };
  const Case cases[] = {
      {[&] { f.prompt.Text(u"Name?", std::nullopt, not_x, u"name", &bad); }, "--name: x is taken."},
      {[&] {
         f.prompt.Select(u"Kind?", {u"web", u"api"}, std::nullopt, u"kind", &bad);
       },
       "--kind should be one of: web, api."},
  };
  for (const Case& c : cases) {
    try {
      c.Ask();
      ADD_FAILURE() << c.Message;
    } catch (const CliPromptException& error) {
      EXPECT_EQ(U8(error.Message()), c.Message);
    }
  }
}

TEST(CliPrompt, TextAsksUntilAnAnswerFits) {
  // The empty line is refused because an answer is needed, "  x " is trimmed to x and refused by
  // the check, and " shop " passes as shop.
  Fixture f({u"", u"  x ", u" shop "});
  auto not_x = [](const std::u16string& answer) -> std::optional<std::u16string> {
    if (answer == u"x") return u"x is taken.";
    return std::nullopt;
  };
  EXPECT_EQ(U8(f.prompt.Text(u"Name?", std::nullopt, not_x, std::nullopt, nullptr, true)), "shop");
  // The user's own Enter is echoed by a terminal and not by the writer, so in this text each
  // complaint directly follows its question.
  EXPECT_EQ(U8(f.writer.Text()),
            "  ? Name? "
            "    \u2717 An answer is needed.\n"
            "  ? Name? "
            "    \u2717 x is taken.\n"
            "  ? Name? ");
  // Without a default and without the need for an answer, an empty line is accepted, and the
  // question says so.
  Fixture skip({u""});
  EXPECT_EQ(U8(skip.prompt.Text(u"Note?")), "");
  EXPECT_EQ(U8(skip.writer.Text()), "  ? Note? (Enter to skip) ");
  // No lines at all is not the same as an empty line: it ends the question with an exception.
  Fixture ended({});
  try {
    ended.prompt.Text(u"Name?");
    FAIL();
  } catch (const CliPromptException& error) {
    EXPECT_EQ(U8(error.Message()), "The input ended before the question was answered.");
  }
}

TEST(CliPrompt, ConfirmReadsYesAndNo) {
  struct Case {
    std::vector<std::u16string> Typed;
    bool Default;
    bool Answer;
  };
  // Answers are trimmed and read without case, and an empty line takes the default. Any other word
  // asks again, so "maybe" is followed by a second line.
  const Case cases[] = {
      {{u""}, true, true},
      {{u" YES "}, false, true},
      {{u"n"}, true, false},
      {{u"maybe", u"y"}, false, true},
  };
  for (const Case& c : cases) {
    Fixture f(c.Typed);
    EXPECT_EQ(f.prompt.Confirm(u"Go on?", c.Default), c.Answer);
  }
  Fixture f({u"maybe", u"no"});
  // The capital letter in (y/N) marks the default, here no.
  f.prompt.Confirm(u"Go on?", false);
  EXPECT_EQ(U8(f.writer.Text()),
            "  ? Go on? (y/N)     \u2717 Answer yes or no.\n  ? Go on? (y/N) ");
  // A hundred other answers give the default.
  Fixture tired(std::vector<std::u16string>(100, u"what"));
  EXPECT_TRUE(tired.prompt.Confirm(u"Go on?", true));
}

TEST(CliPrompt, NumberedChoice) {
  struct Case {
    std::vector<std::u16string> Typed;
    const char* Chosen;
  };
  // Both the number and the name pick a choice. Numbers run from 1, so with two choices 0 and 3
  // are refused and the third answer counts.
  const Case cases[] = {
      {{u"2"}, "api"},
      {{u" API "}, "api"},
      {{u""}, "web"},
      {{u"0", u"3", u"1"}, "web"},
  };
  for (const Case& c : cases) {
    Fixture f(c.Typed);
    // The default "Web" differs from the list in case. It is matched all the same, and an empty
    // line returns the list's own "web".
    EXPECT_EQ(U8(f.prompt.Select(u"Kind?", {u"web", u"api"}, u"Web")), c.Chosen);
  }
  Fixture f({u"0", u"api"});
  f.prompt.Select(u"Kind?", {u"web", u"api"}, u"Web");
  EXPECT_EQ(U8(f.writer.Text()),
            "  ? Kind?\n"
            "    1) web (default)\n"
            "    2) api\n"
            "    \u203a     \u2717 Pick 1 to 2, or type a name.\n"
            "    \u203a ");
  // A question with no choices is a mistake in the calling code, so it raises invalid_argument and
  // not the exception meant for the user.
  EXPECT_THROW(f.prompt.Select(u"Kind?", {}), std::invalid_argument);
}

TEST(CliPrompt, ArrowKeysMoveAndWrap) {
  StringWriter writer;
  CliOutput output(&writer, false, 80);
  // The marker starts at 0 and goes to 2 with Up, stays there on x, goes to 0 with j, ignores 9
  // because there are only three choices, and goes to 1 with 2. Enter then takes api.
  std::deque<KeyPress> keys = {{KeyPress::Key::Up, 0},       {KeyPress::Key::Other, u'x'},
                               {KeyPress::Key::Other, u'j'}, {KeyPress::Key::Other, u'9'},
                               {KeyPress::Key::Other, u'2'}, {KeyPress::Key::Enter, 0}};
  std::vector<std::size_t> seen;
  CliPrompt prompt(output, nullptr, true, [&] {
    // Enter has to be the last key of the list: reading the front of an empty deque is undefined.
    KeyPress key = keys.front();
    keys.pop_front();
    return key;
  });
  const std::vector<std::u16string> choices = {u"web", u"api", u"cli"};
  // Up from the first wraps to the last, j from the last to the first, 2 picks the second.
  EXPECT_EQ(U8(prompt.SelectWithKeys(u"Kind?", choices, 0)), "api");
  const std::string shown = U8(writer.Text());
  // Searching backwards from position 0 can match only at the start, so this checks the first
  // drawing, with the marker on web.
  EXPECT_EQ(
      shown.rfind("  ? Kind? (\u2191/\u2193 and Enter)\n    \u203a web\n      api\n      cli\n", 0),
      0u);
  // Each redraw first moves the cursor up three lines, one for each choice, and writes over the
  // old list. This is the picture after the first Up.
  EXPECT_NE(shown.find("\x1b[3A      web\n      api\n    \u203a cli\n"), std::string::npos);
  EXPECT_TRUE(shown.ends_with("\x1b[3A      web\n    \u203a api\n      cli\n"));
}

}  // namespace
}  // namespace Wendril::Output
