// Generated input stays linear: long argument lists, many lambdas in one
// value and nested lookaheads on one line. The reader counts what its
// lookaheads and the block attachment examine; a rescan per item would make
// those counts grow with the square of the input.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Support/TreeOutline.h"
#include "Wendril.Syntax/Code/CodeParser.h"
#include "Wendril.Syntax/Code/CodeReader.h"

namespace Wendril::Syntax {
namespace {

// Feeds the code reader very long generated inputs and checks that its work grows in line with
// their length. Repeat and Numbered build the text, and ReadWithSteps returns the document
// together with the reader's own step count, so the limit doesn't depend on the speed of the
// machine. The other tests use inputs of 40000 items to check that function blocks and duplicate
// arguments still come out right at that size.
std::u16string Repeat(std::u16string_view unit, int times) {
  std::u16string out;
  out.reserve(unit.size() * times);
  for (int k = 0; k < times; ++k) out += unit;
  return out;
}

// Digits are ASCII, so widening each char is enough: Numbered(u"a", 7, u": 1, ") gives "a7: 1, ".
std::u16string Numbered(std::u16string_view before, int k, std::u16string_view after) {
  std::u16string out(before);
  for (char c : std::to_string(k)) out += static_cast<char16_t>(c);
  out += after;
  return out;
}

struct Read {
  MarkupDocument Document;
  int64_t Steps = 0;
};

// Uses CodeReader directly because the step count is read from the reader itself. ScanSteps is
// asked only after Run has finished, so it covers the whole text.
Read ReadWithSteps(std::u16string text) {
  CodeReader reader(std::make_shared<const SourceText>(std::move(text)));
  Read read{reader.Run(), 0};
  read.Steps = reader.ScanSteps();
  return read;
}

// Skips comments and text under the root and gives null when no element is there. The root must be
// the first node, so the text may not put a comment before an explicit wendril block.
const MarkupElement* FirstElement(const MarkupDocument& document) {
  const MarkupElement* root = AsElement(document.Nodes.at(0).get());
  for (const auto& child : root->Children) {
    if (const MarkupElement* e = AsElement(child.get())) return e;
  }
  return nullptr;
}

TEST(CodeParserLinear, LookaheadsReadEachCharacterABoundedNumberOfTimes) {
  // Large enough to tell linear from quadratic: the first case has 80005 characters and so a limit
  // of 320020 steps, while scanning from each fn( to its own closing bracket would take about 800
  // million.
  constexpr int kUnits = 20000;
  struct Case {
    const char* name;
    std::u16string text;
  };
  const Case cases[] = {
      // Each fn( asks where its parameters close, on the same line.
      {"nested fn( on one line", u"$x = " + Repeat(u"fn(", kUnits) + Repeat(u")", kUnits)},
      {"nested fn( never closed", u"$x = " + Repeat(u"fn(", kUnits)},
      // Each brace after a match asks whether it opens arms.
      {"maps in the arms of a match",
       u"$y = match $v { " + Repeat(u"1 => { a: 1 }, ", kUnits) + u"_ => 0 }"},
      {"nested match heads",
       u"$y = match $v {\n" + Repeat(u"  1 => match $w { 2 => { b: 3 } }\n", kUnits) + u"}"},
      {"lambdas in one list", u"$list = [" + Repeat(u"fn(x) { return $x }, ", kUnits) + u"]"},
      // Each "/" where a value may start asks whether a regex closes on the line.
      {"regex starts that never close", u"$x = [" + Repeat(u"(/[", kUnits) + u"]"},
      {"path groups that never close", u"$x = [" + Repeat(u"(/a/{", kUnits) + u"]"},
      {"match arms with bodies",
       u"$y = match $v {\n" + Repeat(u"  1 => { echo 1 }\n", kUnits) + u"  _ => 0\n}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Read read = ReadWithSteps(c.text);
    // Only the steps are checked, not the diagnostics, since some cases are broken on purpose,
    // such as the fn( that is never closed.
    EXPECT_LE(read.Steps, static_cast<int64_t>(4 * c.text.size()));
  }
}

TEST(CodeParserLinear, EveryLambdaOfALongListIsAttachedToItsStatement) {
  constexpr int kLambdas = 40000;
  std::u16string text = u"$list = [";
  for (int k = 0; k < kLambdas; ++k) text += Numbered(u"fn(x) { return ", k, u" }, ");
  text += u"]\necho 1";
  const Read read = ReadWithSteps(text);
  const MarkupElement* statement = FirstElement(read.Document);
  ASSERT_NE(statement, nullptr);
  ASSERT_EQ(statement->FunctionBlocks.size(), static_cast<size_t>(kLambdas));
  // The first, middle and last block are enough to show that the blocks are in source order, as
  // each body returns its own number. The size check above must stop the test on failure, or these
  // indexes could run past the end.
  for (int k : {0, kLambdas / 2, kLambdas - 1}) {
    const MarkupElement* block = statement->FunctionBlocks[k].get();
    EXPECT_EQ(block->Parent, statement);
    std::string printed;
    Testing::PrintNode(block, 0, false, printed, true);
    EXPECT_EQ(printed, "@fn params=\"x\"\n  return value=\"" + std::to_string(k) + "\"\n");
  }
  EXPECT_TRUE(read.Document.Diagnostics.empty());
}

TEST(CodeParserLinear, ADuplicateArgumentIsFoundInALongList) {
  constexpr int kArguments = 40000;
  struct Case {
    const char* name;
    std::u16string head;
    std::u16string tail;
  };
  const Case cases[] = {
      {"element arguments", u"Row(", u")"},
      {"type options", u"type T(", u") { }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string text = c.head;
    for (int k = 0; k < kArguments; ++k) text += Numbered(u"a", k, u": 1, ");
    // Taken before the repeated names are added, so it is the offset of the second a7. "a7: 2, "
    // is 7 characters long, which puts a39999 at duplicate_at + 7.
    const auto duplicate_at = static_cast<int32_t>(text.size());
    text += u"a7: 2, a39999: 3" + c.tail;
    const MarkupDocument document =
        CodeParser::Parse(std::make_shared<const SourceText>(std::move(text)));
    const MarkupElement* element = FirstElement(document);
    ASSERT_NE(element, nullptr);
    // The two repeated arguments are reported but still kept as attributes. The count is a lower
    // bound, so an element may carry further attributes besides its arguments.
    EXPECT_GE(element->Attributes.size(), static_cast<size_t>(kArguments + 2));
    const std::string expected = "WD1005 " + std::to_string(duplicate_at) +
                                 "+2 a7 is given twice.\nWD1005 " +
                                 std::to_string(duplicate_at + 7) + "+6 a39999 is given twice.\n";
    EXPECT_EQ(Testing::PrintProblems(document), expected);
  }
}

}  // namespace
}  // namespace Wendril::Syntax
