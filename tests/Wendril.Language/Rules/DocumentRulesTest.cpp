/*
 * Checks how the style, lint and format declarations of a rule file become settings, and how lint
 * rules are then applied to an analysed document. Most tests parse rule text directly and compare
 * the settings and messages that come out. The last one loads the rules of a project through a
 * fake file system and runs them over documents whose own diagnostics have been cleared. A
 * declaration that can't be used gives a message, and the usable ones beside it still count.
 */
#include <gtest/gtest.h>

#include "Support/FakeFileSystem.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Rules/DocumentRules.h"
#include "Wendril.Syntax/Code/CodeParser.h"

namespace Wendril::Language {
namespace {

using Syntax::DiagnosticSeverity;

// Goes straight from text to rules, with no project or file system in between.
DocumentRules Read(std::u16string text) {
  auto source = std::make_shared<const Syntax::SourceText>(std::move(text));
  return DocumentRules::Parse(Syntax::CodeParser::Parse(source));
}

// Leaves out codes, positions and severities, so a comparison covers the wording and order of the
// messages.
std::vector<std::u16string> Messages(const DocumentRules& rules) {
  std::vector<std::u16string> out;
  for (const auto& d : rules.Diagnostics) out.push_back(d.Message);
  return out;
}

// Names `indent_size`, so it doesn't fit a bad `print_width`; for that setting the test counts the
// messages instead.
const std::u16string kBadStyle =
    u"Invalid Style setting 'indent_size'. Use literal values and a recognized style name.";
const std::u16string kBadLint =
    u"Lint needs a unique WD9xxx code, element and one of check, missing_attribute or "
    u"forbidden_attribute. Literal attribute checks also need a message. Severity can be error, "
    u"warning, info or hint.";

TEST(DocumentRulesTest, StyleSettingsTakeLiteralsInRange) {
  DocumentRules rules = Read(u"Style(indent_size: 4, print_width: 100, spacing: false)\n");
  EXPECT_TRUE(rules.Diagnostics.empty());
  EXPECT_EQ(rules.Style.IndentWidth, 4);
  EXPECT_EQ(rules.Style.PrintWidth, 100);
  EXPECT_EQ(rules.Style.MaxBlankLines, std::nullopt);
  // Find gives a pointer: null would mean that the rule isn't set, while a pointer to false means
  // that it is switched off.
  ASSERT_NE(rules.Style.Rules.Find(u"spacing"), nullptr);
  EXPECT_FALSE(*rules.Style.Rules.Find(u"spacing"));
  // The quoted '4' is text and not a number, so it is refused. The 19 in the next check is a
  // number, but out of range.
  EXPECT_EQ(Messages(Read(u"Style(indent_size: '4')\n")), std::vector<std::u16string>{kBadStyle});
  EXPECT_EQ(Messages(Read(u"Style(print_width: 19)\n")).size(), 1u);
  EXPECT_EQ(DocumentRules::Base().Style.IndentWidth, 2);
  EXPECT_TRUE(DocumentRules::Base().Diagnostics.empty());
}

TEST(DocumentRulesTest, LintRulesNeedAUniqueCodeAnElementAndAnAttributeWithAMessage) {
  // Two of the five are kept. The second repeats WD9001, the fourth has no message for its
  // attribute check, and the code of the fifth has three digits where four are needed.
  DocumentRules rules = Read(
      u"Lint(code: 'WD9001', element: 'img', missing_attribute: 'alt', message: 'Add alt.')\n"
      u"Lint(code: 'WD9001', element: 'a', missing_attribute: 'href', message: 'Add href.')\n"
      u"Lint(code: 'WD9002', element: 'img', forbidden_attribute: 'align', message: 'No.', "
      u"severity: 'error')\n"
      u"Lint(code: 'WD9003', element: 'img', missing_attribute: 'alt')\n"
      u"Lint(code: 'WD903', element: 'img', missing_attribute: 'alt', message: 'm')\n");
  EXPECT_EQ(Messages(rules), (std::vector<std::u16string>{kBadLint, kBadLint, kBadLint}));
  ASSERT_EQ(rules.Lints.size(), 2u);
  // Index 1 is the third declaration, as a refused one leaves no gap in the list.
  EXPECT_EQ(rules.Lints[1], (DocumentRules::LintRule{u"WD9002", u"img", u"align", true, u"No.",
                                                     DiagnosticSeverity::Error}));
}

TEST(DocumentRulesTest, FormatFormsAndDeclarationsOnly) {
  // The third line is refused for its 'inline' and leaves the model's entry from the second line
  // in place. The assignment is no declaration and gives the other message.
  DocumentRules rules = Read(
      u"Format(element: 'img', attributes: 'one_per_line')\n"
      u"Format(model: 'Attachments', options: 'one_per_line')\n"
      u"Format(model: 'Attachments', options: 'inline')\n"
      u"$x = 1\n");
  EXPECT_EQ(rules.TagLayouts.at(u"img"), true);
  EXPECT_EQ(rules.OnePerLineModels.count(u"Attachments"), 1u);
  EXPECT_EQ(Messages(rules),
            (std::vector<std::u16string>{
                u"Format needs element and attributes, model and options, or statement and "
                u"arguments.",
                u"Write a Lint(...), Format(...) or Style(...) declaration. Rule files contain "
                u"declarations only."}));
}

TEST(DocumentRulesTest, CheckReportsAtEveryMatchingElementAndBrokenFilesOnce) {
  Testing::FakeFileSystem files;
  files.AddFile(u"/p/wendril.rules.wendril",
                u"Lint(code: 'WD9001', element: 'img', missing_attribute: 'alt', "
                u"message: 'Give this image alternative text.')\n");
  auto rules = DocumentRules::ForProject(u"/p", &files);
  auto page =
      Analyzer::Analyze(u"<p><IMG src=\"a\"><img alt=\"b\"></p>\n", u"/p/a.html", &files, nullptr);
  // Drops what the analysis itself reported, so the count below is that of the rules alone.
  page->Diagnostics.clear();
  rules->Check(*page);
  ASSERT_EQ(page->Diagnostics.size(), 1u);
  EXPECT_EQ(page->Diagnostics[0].Code, u"WD9001");
  // The bracket of the first image is at 3, after `<p>`, and its name starts at 4. The rule's
  // `img` matches `IMG`, and the second image has its `alt`.
  EXPECT_EQ(page->Diagnostics[0].Span.Start, 4);
  EXPECT_EQ(page->Diagnostics[0].Severity, DiagnosticSeverity::Warning);

  // The bracket isn't closed, so the file can't be read as rules. The rules are loaded again below
  // to pick up the new text.
  files.AddFile(u"/p/wendril.rules.wendril", u"Style(indent_size: 4\n");
  auto broken = DocumentRules::ForProject(u"/p", &files);
  auto script = Analyzer::Analyze(u"$x = 1\n", u"/p/a.wendril", &files, nullptr);
  script->Diagnostics.clear();
  broken->Check(*script);
  ASSERT_EQ(script->Diagnostics.size(), 1u);
  EXPECT_TRUE(script->Diagnostics[0].Message.starts_with(u"wendril.rules.wendril: "));
  // The fault lies in the rule file, so the message begins with that file's name and the span is
  // empty, at the start of the script.
  EXPECT_EQ(script->Diagnostics[0].Span, (Syntax::TextSpan{0, 0}));
  EXPECT_EQ(DocumentRules::ForProject(std::nullopt, &files).get(), &DocumentRules::Base());
  EXPECT_TRUE(DocumentRules::IsRuleFile(u"/p/Wendril.Rules.Wendril"));
}

}  // namespace
}  // namespace Wendril::Language
