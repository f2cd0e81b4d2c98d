/*
 * Covers the diagnostic codes and the records built on them: diagnostics, their quick fixes and
 * file changes. The code tests check the whole set, a sample of the named constants, and the
 * helpers that take a code, including a missing one. The diagnostic tests cover printing,
 * comparing and the capped add, which turns the first problem past the limit into a closing note.
 * The list tests hold SmallList against a plain std::vector while it grows from empty to several
 * items, since its storage changes on the way.
 */
#include <map>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Syntax/Text/Diagnostic.h"
#include "Wendril.Syntax/Text/DiagnosticCodes.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

TEST(DiagnosticCodes, AllHoldsTheSeventyFiveCodes) {
  const auto& all = DiagnosticCodes::All();
  EXPECT_EQ(all.size(), 75u);
  // Per group: 6 shape, 6 values, 12 statements, 8 names, 20 calls, 23 style.
  std::map<char16_t, int> groups;
  for (auto code : all) {
    // The assertion ends the test on a code of another length, before code[2] could read past the
    // end of a short one.
    ASSERT_EQ(code.size(), 6u);
    EXPECT_EQ(code.substr(0, 2), u"WD");
    ++groups[code[2]];
  }
  // Equal maps also mean that no group outside 1 to 6 exists.
  EXPECT_EQ(groups, (std::map<char16_t, int>{
                        {u'1', 6}, {u'2', 6}, {u'3', 12}, {u'4', 8}, {u'5', 20}, {u'6', 23}}));
  // Numbers have gaps: group 6 runs up to WD6026 without 6015 to 6017, which fits its 23 codes (26
  // - 3). The lookup is also exact in case and prefix.
  for (const char16_t* absent :
       {u"WD6015", u"WD6016", u"WD6017", u"wd1001", u"WD0000", u"WD6027", u"PR1001"}) {
    EXPECT_FALSE(all.contains(absent)) << Utf8::Encode(absent);
  }
  EXPECT_TRUE(all.contains(u"WD1001"));
  EXPECT_TRUE(all.contains(u"WD6026"));
}

TEST(DiagnosticCodes, ConstantsNameTheirCodes) {
  struct Case {
    std::u16string_view constant;
    const char16_t* code;
  };
  const Case cases[] = {
      {DiagnosticCodes::MarkupSyntax, u"WD1001"},
      {DiagnosticCodes::InvalidToolingRule, u"WD1006"},
      {DiagnosticCodes::ExpressionSyntax, u"WD2001"},
      {DiagnosticCodes::ImportNotFound, u"WD3012"},
      {DiagnosticCodes::Deprecated, u"WD4008"},
      {DiagnosticCodes::UnprovenType, u"WD5020"},
      {DiagnosticCodes::TypeForm, u"WD6014"},
      {DiagnosticCodes::DurationUnit, u"WD6018"},
      {DiagnosticCodes::UnusedMaskSymbol, u"WD6026"},
  };
  // A string view against a char16_t pointer compares the text, not the address.
  for (const auto& c : cases) EXPECT_EQ(c.constant, c.code);
}

TEST(DiagnosticCodes, UnnecessaryCodesAreTheUnusedOnes) {
  struct Case {
    std::optional<std::u16string_view> code;
    bool unnecessary;
  };
  // The match is exact: lower case or a trailing blank makes a code unknown, and no code at all
  // gives false.
  const Case cases[] = {
      {u"WD6002", true},     {u"WD6003", true},  {u"WD6004", true},  {u"WD6005", true},
      {u"WD6026", true},     {u"WD6001", false}, {u"wd6002", false}, {u"WD6002 ", false},
      {std::nullopt, false}, {u"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code ? Utf8::Encode(*c.code) : "null");
    EXPECT_EQ(DiagnosticCodes::IsUnnecessary(c.code), c.unnecessary);
  }
}

TEST(DiagnosticCodes, HelpUrlAnchorsTheLowerCaseCode) {
  // The result without a code serves as the base for the checks below. A code outside the table,
  // such as MyRule, is lower-cased and appended just the same.
  const std::u16string bare = DiagnosticCodes::HelpUrl(std::nullopt);
  ASSERT_FALSE(bare.empty());
  EXPECT_EQ(bare.back(), u'#');
  EXPECT_EQ(DiagnosticCodes::HelpUrl(u"WD2001"), bare + u"wd2001");
  EXPECT_EQ(DiagnosticCodes::HelpUrl(u"MyRule"), bare + u"myrule");
}

TEST(Diagnostic, MadeWithoutFixesHasAnEmptyList) {
  const Diagnostic d(TextSpan(4, 1), DiagnosticSeverity::Error, u"WD2001", u"Expected a value.");
  EXPECT_TRUE(d.Fixes.empty());
  EXPECT_EQ(Utf8::Encode(d.ToString()), "Error WD2001 [4..5): Expected a value.");
}

TEST(Diagnostic, PrintsSeverityCodeSpanAndMessage) {
  struct Case {
    DiagnosticSeverity severity;
    int value;
    const char* printed;
  };
  const Case cases[] = {
      {DiagnosticSeverity::Error, 1, "Error WD6001 [0..3): m"},
      {DiagnosticSeverity::Warning, 2, "Warning WD6001 [0..3): m"},
      {DiagnosticSeverity::Information, 3, "Information WD6001 [0..3): m"},
      {DiagnosticSeverity::Hint, 4, "Hint WD6001 [0..3): m"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<int>(c.severity), c.value);
    EXPECT_EQ(Utf8::Encode(Diagnostic(TextSpan(0, 3), c.severity, u"WD6001", u"m").ToString()),
              c.printed);
  }
}

TEST(Diagnostic, AListStopsAtTheLimitWithOneNote) {
  std::vector<Diagnostic> list;
  auto add = [&list](int32_t at) {
    // Each problem carries a fix, so the empty fix list checked below shows that the note does not
    // take over the fix of the problem it replaces.
    const QuickFix fix = QuickFix::Replace(u"Close it", TextSpan(at, 1), u"}");
    Diagnostic::AddCapped(list, Diagnostic(TextSpan(at, 1), DiagnosticSeverity::Warning, u"WD1003",
                                           u"Unclosed.", {fix}));
  };
  for (int32_t i = 0; i < 1500; ++i) add(i);
  // Of 1,500 problems, those at 0 to 999 are kept, the one at 1000 becomes the note with its own
  // span, and 1001 to 1499 leave no trace.
  ASSERT_EQ(list.size(), Diagnostic::kLimit + 1);
  EXPECT_EQ(Utf8::Encode(list[999].ToString()), "Warning WD1003 [999..1000): Unclosed.");
  EXPECT_EQ(Utf8::Encode(list.back().ToString()),
            "Warning WD1003 [1000..1001): There are more problems from here on; only the first "
            "1,000 are listed. Fix these and check again.");
  EXPECT_TRUE(list.back().Fixes.empty());
  // A parser that reads a stretch again cuts its list back; the note goes too
  // and comes again at the next problem past the limit.
  list.resize(Diagnostic::kLimit);
  add(1400);
  ASSERT_EQ(list.size(), Diagnostic::kLimit + 1);
  EXPECT_EQ(list.back().Span, TextSpan(1400, 1));
}

TEST(Diagnostic, ComparesByValueIncludingFixes) {
  const QuickFix fix = QuickFix::Replace(u"Use true", TextSpan(2, 3), u"true");
  const Diagnostic a(TextSpan(2, 3), DiagnosticSeverity::Warning, u"WD6011", u"m", {fix});
  Diagnostic b = a;
  EXPECT_EQ(a, b);
  // The change must reach only the copy: if a and b shared their fixes, a would change too and the
  // two would still be equal.
  b.Fixes[0].Changes[0].NewText = u"false";
  EXPECT_NE(a, b);
}

// A fix list keeps its first fix in place and moves to the heap from the second: every count
// reads back in order, converts to and from a vector, and compares with one.
TEST(Diagnostic, FixListsOfEachSizeReadAsVectors) {
  for (int count = 0; count <= 3; ++count) {
    SCOPED_TRACE(count);
    std::vector<QuickFix> expected;
    SmallList<QuickFix> fixes;
    for (int i = 0; i < count; ++i) {
      // Start i and a text of i + 1 letters make each fix different, so a wrong order cannot pass.
      const QuickFix fix = QuickFix::Replace(u"Fix", TextSpan(i, 1), std::u16string(i + 1, u'x'));
      expected.push_back(fix);
      fixes.push_back(fix);
    }
    ASSERT_EQ(fixes.size(), expected.size());
    EXPECT_EQ(fixes.empty(), count == 0);
    EXPECT_EQ(fixes, expected);
    EXPECT_EQ(SmallList<QuickFix>(expected), fixes);
    EXPECT_EQ(std::vector<QuickFix>(fixes), expected);
    SmallList<QuickFix> copy = fixes;
    EXPECT_EQ(std::vector<QuickFix>(std::move(copy)), expected);
    int seen = 0;
    for (const QuickFix& fix : fixes) EXPECT_EQ(fix.Changes.at(0).Span.Start, seen++);
    EXPECT_EQ(seen, count);
    if (count > 0) {
      EXPECT_EQ(fixes.back().Changes.front().NewText.size(), std::size_t(count));
    }
    fixes.clear();
    EXPECT_TRUE(fixes.empty());
  }
}

// A list given one of its own items again keeps both, whether it held one item in place or
// several on the heap (the kept item moved before it was read).
TEST(Diagnostic, AFixListTakesOneOfItsOwnItemsAgain) {
  for (int count = 1; count <= 3; ++count) {
    SCOPED_TRACE(count);
    SmallList<QuickFix> fixes;
    for (int i = 0; i < count; ++i) {
      // Forty units exceed the in-place buffer of the common standard libraries' strings, so a
      // text read after its item was moved away would typically come back empty and fail the last
      // check.
      fixes.push_back(QuickFix::Replace(u"Fix", TextSpan(i, 1), std::u16string(40, u'x')));
    }
    fixes.push_back(fixes[0]);
    ASSERT_EQ(fixes.size(), std::size_t(count + 1));
    EXPECT_EQ(fixes.back(), fixes.front());
    EXPECT_EQ(fixes.back().Changes.at(0).NewText, std::u16string(40, u'x'));
  }
}

TEST(FileChange, PrintsKindAndPathAndTheNewPathOnlyForRename) {
  struct Case {
    FileChangeKind kind;
    const char* printed;
  };
  const Case cases[] = {
      {FileChangeKind::Create, "Create a.wendril"},
      {FileChangeKind::Edit, "Edit a.wendril"},
      {FileChangeKind::Rename, "Rename a.wendril -> b.wendril"},
  };
  for (const auto& c : cases) {
    FileChange change;
    change.Kind = c.kind;
    change.Path = u"a.wendril";
    // Set for each kind, so the Create and Edit rows show that it is left out there.
    change.NewPath = u"b.wendril";
    EXPECT_EQ(Utf8::Encode(change.ToString()), c.printed);
  }
  EXPECT_EQ(static_cast<int>(FileChangeKind::Create), 0);
  EXPECT_EQ(static_cast<int>(FileChangeKind::Rename), 2);
}

}  // namespace
}  // namespace Wendril::Syntax
