/*
 * Checks the reader of env files, which turns text into name and value pairs in file order. A
 * value may be bare, single-quoted or double-quoted, and the quoting decides how comments, escapes
 * and ${NAME} references are treated. References look first at names set earlier in the same text
 * and then at the lookup that was passed in. Errors carry the file's name and a line number, and
 * the last tests call the scanning helpers directly.
 */
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Services/DotEnv.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Decode;
using Syntax::Utf8::Encode;

// The pairs as "NAME=value" lines, each value in brackets so spaces show.
std::string Read(const std::string& text, const DotEnv::Lookup& lookup = nullptr) {
  std::string out;
  // Repeated names stay as separate pairs, so nothing is hidden by a later assignment.
  for (const auto& [name, value] : DotEnv::Parse(Decode(text), lookup)) {
    out += Encode(name) + "=[" + Encode(value) + "]\n";
  }
  return out;
}

std::string ErrorOf(const std::function<void()>& f, std::u16string* type = nullptr) {
  try {
    f();
  } catch (const WendrilException& e) {
    if (type) *type = e.Type();
    return Encode(e.Message());
  }
  return "(no error)";
}

TEST(DotEnv, Lines) {
  // In a bare value a # starts a comment only after a space; after a letter, a tab or the = it is
  // kept. Single quotes keep backslashes and references as written. Double quotes decode escapes,
  // and an unknown one such as \q just loses its backslash. Text after the closing quote is
  // ignored, which is why 'it''s' gives "it". The word export is dropped only when a name follows
  // it.
  struct Case {
    std::string text;
    std::string pairs;
  } cases[] = {
      {"", ""},
      {"# comment\n\n   \n  # indented comment\n", ""},
      {"export NAME=1", "NAME=[1]\n"},
      {"  export\tNAME  =  1  ", "NAME=[1]\n"},
      {"export=1", "export=[1]\n"},
      {"export = 2", "export=[2]\n"},
      {"NAME = value # note", "NAME=[value]\n"},
      {"LINK=page#top", "LINK=[page#top]\n"},
      {"HASH=#not a comment", "HASH=[#not a comment]\n"},
      {"TAB=a\t#b", "TAB=[a\t#b]\n"},
      {"EMPTY=", "EMPTY=[]\n"},
      {"a.b-c_D9=x", "a.b-c_D9=[x]\n"},
      {"S='single ${X} \\n' trailing text", "S=[single ${X} \\n]\n"},
      {"S='it''s'", "S=[it]\n"},
      {"D=\"one\n   two # kept\"", "D=[one\n   two # kept]\n"},
      {"D=\"a\\tb\\qc\\\\d\\\"e\\$f\\n\\r\" ignored", "D=[a\tbqc\\d\"e$f\n\r]\n"},
      {"A=1\r\nB=2\r\n", "A=[1]\nB=[2]\n"},
      {"A=1\nA=2", "A=[1]\nA=[2]\n"},
      // A reference between two assignments of a name sees the first.
      {"A=1\nB=${A}\nA=2\nC=${A}", "A=[1]\nB=[1]\nA=[2]\nC=[2]\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.text), c.pairs) << c.text;
}

TEST(DotEnv, References) {
  DotEnv::Lookup env = [](std::u16string_view name) -> std::optional<std::u16string> {
    if (name == u"HOME") return u"/home/ann";
    if (name == u"SHADOWED") return u"from outside";
    // Set but empty, which is a different case from the missing name below.
    if (name == u"BLANK") return u"";
    return std::nullopt;
  };
  // An empty value counts as missing for both :- and -, so A and B are both d in the first case. A
  // missing name without a default becomes empty text. Malformed references stay as written, and a
  // backslash before $ in double quotes does not stop the reference from being replaced.
  struct Case {
    std::string text;
    std::string pairs;
  } cases[] = {
      {"EMPTY=\nA=${EMPTY:-d}\nB=${EMPTY-d}", "EMPTY=[]\nA=[d]\nB=[d]\n"},
      {"A=${MISSING}|${MISSING:-}|${MISSING-x}", "A=[||x]\n"},
      {"A=${HOME}/app", "A=[/home/ann/app]\n"},
      {"SHADOWED=mine\nA=${SHADOWED}", "SHADOWED=[mine]\nA=[mine]\n"},
      {"A=${BLANK:-fallback}", "A=[fallback]\n"},
      {"A=${1X} $HOME ${HOME ${HOME:x} ${HOME-", "A=[${1X} $HOME ${HOME ${HOME:x} ${HOME-]\n"},
      {"A=\"${HOME}\\${HOME}\"", "A=[/home/ann/home/ann]\n"},
      {"A=$${HOME}}", "A=[$/home/ann}]\n"},
      {"A=${HOME:-a b}", "A=[/home/ann]\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.text, env), c.pairs) << c.text;
}

TEST(DotEnv, Errors) {
  // Blank lines are counted, and an open quote is reported at the line where it started, not where
  // the text ends. The faulty line is shown trimmed. The text with the NUL has its length given,
  // 9, because a plain literal would end at the NUL.
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"1BAD=x", ".env line 1: expected NAME=value, but got: 1BAD=x"},
      {"OK=1\n  =x  ", ".env line 2: expected NAME=value, but got: =x"},
      {"ONLYNAME", ".env line 1: expected NAME=value, but got: ONLYNAME"},
      {"export NAME", ".env line 1: expected NAME=value, but got: export NAME"},
      {"A B=1", ".env line 1: expected NAME=value, but got: A B=1"},
      {"\n\nS='open\n'", ".env line 3: the ' quote around S's value isn't closed."},
      {"A=1\nD=\"open\nstill\nopen", ".env line 2: the \" quote around D's value isn't closed."},
      {"D=\"escaped \\\"", ".env line 1: the \" quote around D's value isn't closed."},
      {std::string("A=1\nB=x\0y", 9),
       ".env line 2: a NUL character can't stand in an environment file."},
      {"A=1\n\nB=" + std::string(70000, 'x'),
       ".env line 3: the line is longer than 65536 characters."},
  };
  for (const auto& c : cases) {
    std::u16string type;
    EXPECT_EQ(ErrorOf([&] { DotEnv::Parse(Decode(c.text)); }, &type), c.message)
        << c.text.substr(0, 40);
    EXPECT_EQ(type, u"Format");
  }
  // The third argument replaces .env as the name shown in messages.
  EXPECT_EQ(ErrorOf([] { DotEnv::Parse(u"x", nullptr, u".env.staging"); }),
            ".env.staging line 1: expected NAME=value, but got: x");
  // Missing text is read as a file without lines.
  EXPECT_TRUE(DotEnv::Parse(std::nullopt).empty());
  // A line at the limit is still read.
  EXPECT_EQ(DotEnv::Parse(u"A=" + std::u16string(DotEnv::kMaxLine - 2, u'v'))[0].second.size(),
            DotEnv::kMaxLine - 2);
}

TEST(DotEnv, LongOpenQuote) {
  // An open double quote over 200,000 lines is scanned once, not once per line added.
  std::u16string text = u"A=\"start";
  // Each line holds an escaped quote, so the scan meets 200,000 candidates and none of them closes
  // the value.
  for (int i = 0; i < 200000; ++i) text += u"\nline \\\" still open";
  EXPECT_EQ(ErrorOf([&] { DotEnv::Parse(text); }),
            ".env line 1: the \" quote around A's value isn't closed.");
  // A backslash at a line's end escapes the line feed, not the next line's quote.
  EXPECT_EQ(DotEnv::Parse(u"A=\"one\\\n\"two\"")[0].second, u"one\n");
}

TEST(DotEnv, Helpers) {
  // The text begins after the opening quote, and the result is the index of the first quote that
  // isn't escaped, or -1.
  EXPECT_EQ(DotEnv::ClosingQuote(u"abc\"def"), 3);
  EXPECT_EQ(DotEnv::ClosingQuote(u"a\\\"b\""), 4);
  // The two backslashes form an escape of their own, so the quote at index 3 is free to close.
  EXPECT_EQ(DotEnv::ClosingQuote(u"a\\\\\"b"), 3);
  EXPECT_EQ(DotEnv::ClosingQuote(u"none\\"), -1);
  // A lone backslash at the end has nothing to escape and is kept.
  EXPECT_EQ(DotEnv::Unescape(u"\\n\\x\\"), u"\nx\\");
  // Without braces $X is no reference, so no lookup is needed.
  EXPECT_EQ(DotEnv::Expand(u"no refs $X", nullptr), u"no refs $X");
}

}  // namespace
}  // namespace Wendril::Core
