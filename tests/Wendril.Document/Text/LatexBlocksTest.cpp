// What the LaTeX scan refuses, as the document reader would: unknown commands, escapes and
// environments, with their place; comments, maths and raw bodies are not read. Linear on
// generated text.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Document/Text/LatexBlocks.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Documents::Text {
namespace {

constexpr const char* kEnding =
    " isn't LaTeX a document part reads. Write that part with document elements, or leave it "
    "out.";

// Each problem as "start+length what", the message's ending checked once for all.
std::vector<std::string> Found(std::u16string_view text) {
  std::vector<std::string> out;
  for (const LatexProblem& p : LatexBlocks::Problems(text)) {
    std::string message = Syntax::Utf8::Encode(p.Message);
    const std::string ending = kEnding;
    EXPECT_TRUE(message.ends_with(ending)) << message;
    if (message.ends_with(ending)) message.resize(message.size() - ending.size());
    out.push_back(std::to_string(p.Start) + "+" + std::to_string(p.Length) + " " + message);
  }
  return out;
}

TEST(LatexBlocksTest, ProblemsAreWhatTheReaderRefuses) {
  struct Case {
    const char* Name;
    std::u16string Text;
    std::vector<std::string> Expected;
  };
  const std::vector<Case> cases = {
      {"the commands the reader knows",
       u"\\section{A}\\label{s:a} \\textbf{b} \\emph{c} \\LaTeX{} \\ldots \\medskip \\cite{k} "
       u"\\href{u}{t} \\footnote{f} \\tableofcontents \\documentclass[a4]{article}",
       {}},
      {"an unknown command covers its backslash and name",
       u"Dear \\title{X} and \\foo",
       {"5+6 \\title", "19+4 \\foo"}},
      {"a starred section is known, another starred command is not",
       u"\\section*{Intro} \\subsection*{B} \\foo* \\emph*{x}",
       {"33+5 \\foo*", "39+6 \\emph*"}},
      {"a name is a run of letters, any script's",
       u"\\é\\foo2 \\x_y",
       {"0+2 \\é", "2+4 \\foo", "8+2 \\x"}},
      {"an unknown environment covers the whole \\begin{...}",
       u"\\begin{tabular}{ll} a & b \\end{tabular}",
       {"0+15 \\begin{tabular}"}},
      {"known environments, their names trimmed and the brace after blanks",
       u"\\begin{ itemize }\\item A\\end{itemize}\\begin \t{center}x\\end{center}",
       {}},
      {"a \\begin without its name in braces is let go, and what follows read",
       u"\\begin x \\begin{ \\foo",
       {"17+4 \\foo"}},
      {"a starred \\begin is an unknown command", u"\\begin*{x}", {"0+7 \\begin*"}},
      {"the raw bodies of verbatim, figure and maths environments are not read",
       u"\\begin{verbatim}\\x\\end{verbatim}\\begin{figure}\\includegraphics{a.png}\\end{figure}"
       u"\\begin{equation*}\\frac{a}{b}\\end{equation*}\\bar",
       {"124+4 \\bar"}},
      {"a raw body never closed runs to the end", u"\\begin{align}\\frac{a}{b}", {}},
      {"maths is never read",
       u"$\\frac{1}{2}$ $$\\alpha$$ \\(\\beta\\) \\[\\sum\\] \\foo",
       {"44+4 \\foo"}},
      {"maths left open runs to the end", u"a $\\frac{1}{2} \\foo", {}},
      {"comments are not read", u"% \\foo\n\\bar % \\baz", {"7+4 \\bar"}},
      {"the escapes running text takes",
       u"\\% \\& \\# \\_ \\$ \\{ \\} \\\\[2pt] \\, \\; \\ a\\\nb\\) \\]",
       {}},
      {"other escapes are refused, two characters each",
       u"\\~a \\'e \\@",
       {"0+2 \\~", "4+2 \\'", "8+2 \\@"}},
      {"a backslash at a Windows line end is one at a line feed", u"a\\\r\nb\\\rc", {"5+2 \\\r"}},
      {"an escaped character outside the basic plane is whole",
       u"\\\U0001F600!",
       {"0+3 \\\U0001F600"}},
      {"a lone backslash at the end", u"text\\", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Found(c.Text), c.Expected) << c.Name;
}

TEST(LatexBlocksTest, MessagesAreTheReadersOwn) {
  const std::vector<LatexProblem> problems = LatexBlocks::Problems(u"\\begin{tabular}\\title");
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].Message,
            u"\\begin{tabular} isn't LaTeX a document part reads. Write that part with document "
            u"elements, or leave it out.");
  EXPECT_EQ(problems[1].Message,
            u"\\title isn't LaTeX a document part reads. Write that part with document "
            u"elements, or leave it out.");
}

// A "\begin{" never closed once searched the rest of the text for its "}" each time; every
// kind of skip must leave the scan looking at each character a bounded number of times.
TEST(LatexBlocksTest, TheScanStaysLinear) {
  constexpr int kUnits = 20000;
  for (const std::u16string_view unit :
       {u"\\begin{", u"\\begin {x", u"\\begin{x}", u"\\begin{verbatim}", u"$$", u"$ ", u"%\n",
        u"\\(", u"\\foo ", u"\\~", u"\\section*"}) {
    std::u16string text;
    for (int k = 0; k < kUnits; ++k) text += unit;
    int64_t steps = 0;
    LatexBlocks::Problems(text, &steps);
    EXPECT_LE(steps, static_cast<int64_t>(4 * text.size())) << Syntax::Utf8::Encode(unit);
  }
}

}  // namespace
}  // namespace Wendril::Documents::Text
