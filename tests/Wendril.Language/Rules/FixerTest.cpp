/*
 * Checks the automatic fixing of scripts: the text that comes out, the number of fixes, and how
 * single text changes are put in. The tests of whole scripts go through Apply, and one of them
 * also compares the parse trees before and after. The others use hand-made diagnostics and
 * changes, a change being a start and a length with the text that replaces that stretch.
 */
#include <memory>

#include <gtest/gtest.h>

#include "Support/TreeOutline.h"
#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Language/Rules/Fixer.h"
#include "Wendril.Syntax/Code/CodeParser.h"
#include "Wendril.Syntax/Text/SourceText.h"

namespace Wendril::Language {
namespace {

using Syntax::Diagnostic;
using Syntax::DiagnosticSeverity;
using Syntax::QuickFix;
using Syntax::TextChange;

std::string Outline(std::u16string text) {
  auto document =
      Syntax::CodeParser::Parse(std::make_shared<const Syntax::SourceText>(std::move(text)));
  return Syntax::Testing::PrintOutline(document, true);
}

TEST(FixerTest, CleanTextIsReturnedAsItIs) {
  auto [text, count] = Fixer::Apply(u"$n = 1\n", u"/p/a.wendril", nullptr);
  EXPECT_EQ(text, u"$n = 1\n");
  EXPECT_EQ(count, 0);
}

TEST(FixerTest, RetiredSpellingsAreFixedAndTheTreeStaysTheSame) {
  const std::u16string old =
      u"$a = true\nif $a {\n  $n = 1\n} else if $a {\n  $n = 2\n}\nRow(gap = 8)\n";
  auto [fixed, count] = Fixer::Apply(old, u"/p/a.wendril", nullptr);
  EXPECT_EQ(fixed, u"$a = true\nif $a {\n  $n = 1\n} elif $a {\n  $n = 2\n}\nRow(gap: 8)\n");
  // One for `else if` written as `elif`, and one for `gap =` written as `gap:`.
  EXPECT_EQ(count, 2);
  // The fix changes the spelling only: what the script does is parsed the same.
  EXPECT_EQ(Outline(old), Outline(fixed));
}

TEST(FixerTest, ProjectsThatSwitchStyleOffStillFixRetiredSpellingErrors) {
  Core::ProjectConfig config;
  config.Root = u"/p";
  config.Lint.Rules.Set(u"WD6*", u"off");
  auto [fixed, count] = Fixer::Apply(u"Row(gap = 8)\n", u"/p/a.wendril", &config);
  EXPECT_EQ(fixed, u"Row(gap: 8)\n");
  EXPECT_EQ(count, 1);
}

TEST(FixerTest, RenamesAreJudgedByTheirFirstFix) {
  // Makes an error with a single quick fix. The span and the replacement are the same throughout,
  // so a different answer comes from the code, title or message.
  auto with = [](std::u16string code, std::u16string title, std::u16string message = u"m") {
    return Diagnostic({0, 1}, DiagnosticSeverity::Error, std::move(code), std::move(message),
                      {QuickFix::Replace(std::move(title), {0, 1}, u"x")});
  };
  // With WD3002 the title decides, as these two checks differ in nothing else. For WD5003 below,
  // the message does.
  EXPECT_TRUE(Fixer::IsRename(with(u"WD3002", u"Rename to total")));
  EXPECT_FALSE(Fixer::IsRename(with(u"WD3002", u"Remove 'let'")));
  EXPECT_TRUE(Fixer::IsRename(with(u"WD3006", u"Write it in braces")));
  EXPECT_TRUE(Fixer::IsRename(with(u"WD5003", u"t", u"@x is no longer part of Wendril.")));
  EXPECT_FALSE(Fixer::IsRename(with(u"WD5003", u"t")));
  // This one carries no fix, so there is nothing to judge and the answer is no.
  EXPECT_FALSE(Fixer::IsRename(Diagnostic({0, 1}, DiagnosticSeverity::Error, u"WD3002", u"m")));
}

TEST(FixerTest, ChangesApplyFromTheEndSoEarlierPositionsHold) {
  // From the end: the insertion at 4 gives `abcd+ef`, removing two characters at 2 gives `ab+ef`,
  // and replacing the first gives `AAAb+ef`. In the other direction the longer `AAA` would shift
  // the later positions.
  std::vector<TextChange> changes = {{{0, 1}, u"AAA"}, {{4, 0}, u"+"}, {{2, 2}, u""}};
  EXPECT_EQ(Fixer::ApplyChanges(u"abcdef", changes), u"AAAb+ef");
}

TEST(FixerTest, OverlappingChangesAreRefused) {
  struct Case {
    const char* Name;
    std::vector<TextChange> Changes;
    bool Overlapping;
    std::u16string Result;
  };
  const std::vector<Case> cases = {
      {"two insertions at one place keep their order",
       {{{4, 0}, u"+"}, {{4, 0}, u"-"}},
       false,
       u"abcd+-ef"},
      {"edits side by side", {{{0, 2}, u"X"}, {{2, 2}, u"Y"}}, false, u"XYef"},
      {"an edit inside another's text", {{{1, 4}, u"X"}, {{2, 1}, u"Y"}}, true, u"abYdef"},
      {"an insertion inside a replacement", {{{1, 3}, u"X"}, {{2, 0}, u"+"}}, true, u"ab+cdef"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Fixer::Overlapping(c.Changes), c.Overlapping) << c.Name;
    // When changes overlap, the one that starts later is made and the other dropped. With {1, 4}
    // and {2, 1}, only the `c` at 2 is replaced, which gives `abYdef`.
    EXPECT_EQ(Fixer::ApplyChanges(u"abcdef", c.Changes), c.Result) << c.Name;
  }
}

}  // namespace
}  // namespace Wendril::Language
