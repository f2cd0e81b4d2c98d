// The LaTeX subset a document reads. `LatexBlocks::Problems` scans LaTeX text without building
// anything and lists every command and environment the document reader would refuse, so that
// the checker can show them before a script runs (a component's LaTeX block).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Documents::Text {

// One refused command, escape or environment: where its backslash stands in the scanned text
// (UTF-16 units), how many characters it covers, and what to tell the author.
struct LatexProblem {
  int32_t Start = 0;
  int32_t Length = 0;
  std::u16string Message;
};

struct LatexBlocks {
  // Section commands with their level, and "\section*" and the like as unnumbered ones.
  static constexpr std::u16string_view Sections[] = {u"section", u"subsection", u"subsubsection"};
  static constexpr std::u16string_view Skips[] = {u"smallskip", u"medskip", u"bigskip"};
  // Commands that stand for text.
  static constexpr std::u16string_view Words[] = {u"LaTeX", u"TeX",           u"ldots",
                                                  u"dots",  u"textbackslash", u"quad",
                                                  u"qquad", u"noindent",      u"centering"};
  static constexpr std::u16string_view MathsEnvironments[] = {u"equation", u"equation*",
                                                              u"displaymath", u"align", u"align*"};
  // Beside the sections, skips and words.
  static constexpr std::u16string_view OtherCommands[] = {
      u"label",     u"begin",         u"end",
      u"item",      u"par",           u"newpage",
      u"clearpage", u"pagebreak",     u"tableofcontents",
      u"hrule",     u"documentclass", u"usepackage",
      u"textbf",    u"textit",        u"emph",
      u"texttt",    u"underline",     u"textrm",
      u"textsf",    u"mbox",          u"href",
      u"url",       u"cite",          u"citep",
      u"citet",     u"ref",           u"eqref",
      u"autoref",   u"footnote"};
  // Beside the maths environments.
  static constexpr std::u16string_view OtherEnvironments[] = {
      u"document",  u"itemize", u"enumerate", u"quote",
      u"quotation", u"center",  u"verbatim",  u"figure"};

  static bool IsKnownCommand(std::u16string_view name);
  static bool IsKnownEnvironment(std::u16string_view name);

  // What the reader would refuse, in text order; a lenient prediction: braces, "\item"
  // placement, environment ends and maths are the reader's to judge. Never throws. `steps`,
  // when given, counts the characters the scan examines.
  static std::vector<LatexProblem> Problems(std::u16string_view text, int64_t* steps = nullptr);
};

}  // namespace Wendril::Documents::Text
