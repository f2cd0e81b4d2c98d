/*
 * Checks the reading of parameter lists, from plain names and types to one-of groups such as
 * add|remove: file, along with the messages given for lists and calls that don't fit.
 * ParameterList::Read returns entries and, through optional pointers, fills in problems and a step
 * count. The parameterized cases flatten both results to strings by way of Show, so one table row
 * fixes names, offsets and wording at once. Later tests print entries back with Label, build group
 * and callback messages directly, and put limits on the work and the nesting depth for generated
 * input.
 */
#include <gtest/gtest.h>

#include "Wendril.Syntax/Expressions/ParameterList.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

std::string U8(std::u16string_view text) { return Utf8::Encode(text); }

// One entry printed as name[?]:type=default#group, with the offsets.
std::string Show(const ParameterEntry& e) {
  std::string out = U8(e.Name);
  auto add = [&out](std::initializer_list<std::string> parts) {
    for (const auto& part : parts) out += part;
  };
  if (e.IsOptional) add({"?"});
  // Type and Default may be absent, and their offsets are printed only along with them. A row
  // without "@" after the name therefore says that the entry has no type.
  if (e.Type) add({":", U8(*e.Type), "@", std::to_string(e.TypeStart)});
  if (e.Default) add({"=", U8(*e.Default), "@", std::to_string(e.DefaultStart)});
  // The item range covers the whole item as written, so the members of a group repeat it: add and
  // remove in the first case both show item[14+18], while their name offsets differ.
  add({" name@", std::to_string(e.NameStart), " item[", std::to_string(e.Start), "+",
       std::to_string(e.Length), "]"});
  // A negative Group marks an entry outside any group, so the two group flags are left out for it.
  if (e.Group >= 0) {
    add({" group", std::to_string(e.Group)});
    if (e.IsGroupOptional) add({" optional"});
    if (e.HasSharedType) add({" shared"});
  }
  return out;
}

// One row of the table: the text to read, the entries in the form Show prints, and the problems.
// Both lists are compared whole and in order, so an empty problems list also asserts that the text
// reads without complaint.
struct ReadCase {
  const char16_t* text;
  std::vector<std::string> entries;
  std::vector<std::string> problems;  // "start+length message"
};

class ParameterListReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ParameterListReadTest, ReadsEntriesAndProblems) {
  const ReadCase& c = GetParam();
  std::vector<ParameterProblem> problems;
  // Entries and problems don't exclude each other: "a, , b" gives both names and a complaint about
  // the second comma, at offset 3.
  auto entries = ParameterList::Read(c.text, &problems);
  std::vector<std::string> shown;
  for (const auto& e : entries) shown.push_back(Show(e));
  EXPECT_EQ(shown, c.entries);
  std::vector<std::string> said;
  for (const auto& p : problems) {
    std::string line = std::to_string(p.Start);
    line += "+";
    line += std::to_string(p.Length);
    line += " ";
    line += U8(p.Message);
    said.push_back(line);
  }
  EXPECT_EQ(said, c.problems);
}

// The rows pair accepted forms with near misses. A default on a group is reported at its "=" (17+3
// in "add|remove: file = 1") and the members are still returned, whereas a group that is never
// closed, or has text after its brackets, yields no entries at all. A trailing comma is a problem
// on one line but not in a list written one item per line. The dots of items... are part of the
// entry's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParameterListReadTest,
    ::testing::Values(
        ReadCase{
            u"note_id: int, add|remove: string, notify: bool = true",
            {"note_id:int@9 name@0 item[0+12]", "add:string@26 name@14 item[14+18] group0 shared",
             "remove:string@26 name@18 item[14+18] group0 shared",
             "notify:bool@42=true@49 name@34 item[34+19]"},
            {}},
        ReadCase{u"add|remove: file",
                 {"add:file@12 name@0 item[0+16] group0 shared",
                  "remove:file@12 name@4 item[0+16] group0 shared"},
                 {}},
        ReadCase{u"id|slug: int|uuid",
                 {"id:int|uuid@9 name@0 item[0+17] group0 shared",
                  "slug:int|uuid@9 name@3 item[0+17] group0 shared"},
                 {}},
        ReadCase{u"value: int|string", {"value:int|string@7 name@0 item[0+17]"}, {}},
        ReadCase{u"(text: string | template: Template)?",
                 {"text:string@7 name@1 item[0+36] group0 optional",
                  "template:Template@26 name@16 item[0+36] group0 optional"},
                 {}},
        ReadCase{u"x: int, (as: draft|live | template: Template)",
                 {"x:int@3 name@0 item[0+6]", "as:draft|live@13 name@9 item[8+37] group0",
                  "template:Template@36 name@26 item[8+37] group0"},
                 {}},
        ReadCase{u"x: int, text: string | template: Template",
                 {"x:int@3 name@0 item[0+6]", "text:string@14 name@8 item[8+33] group0",
                  "template:Template@33 name@23 item[8+33] group0"},
                 {"8+33 Put brackets around a group whose members have different types when "
                  "other parameters sit beside it: (text: string | template: Template)."}},
        ReadCase{u"at|after?: date",
                 {"at:date@11 name@0 item[0+15] group0 optional shared",
                  "after:date@11 name@3 item[0+15] group0 optional shared"},
                 {}},
        ReadCase{u"at?|after: date",
                 {"at:date@11 name@0 item[0+15] group0 shared",
                  "after:date@11 name@4 item[0+15] group0 shared"},
                 {"2+1 Put the ? once, after the last name: at|after?: date."}},
        ReadCase{u"a: int, b: int,",
                 {"a:int@3 name@0 item[0+6]", "b:int@11 name@8 item[8+6]"},
                 {"14+1 Nothing follows this comma. Remove it: a trailing comma only goes after "
                  "the last item of a list written one per line."}},
        ReadCase{
            u"a: int,\nb: int,\n", {"a:int@3 name@0 item[0+6]", "b:int@11 name@8 item[8+6]"}, {}},
        ReadCase{u"a, , b",
                 {"a name@0 item[0+1]", "b name@5 item[5+1]"},
                 {"3+1 Nothing comes before this comma. Remove it: each comma follows an item."}},
        ReadCase{u"(a: int|b: int",
                 {},
                 {"0+14 This group has no closing bracket: write (text: string | template: "
                  "Template)."}},
        ReadCase{u"(a: int | b: string) = 1",
                 {},
                 {"21+3 Nothing can follow a group's brackets except ? (at most one of them). A "
                  "group's members have no defaults."}},
        ReadCase{u"add|remove: file = 1",
                 {"add:file@12 name@0 item[0+20] group0 shared",
                  "remove:file@12 name@4 item[0+20] group0 shared"},
                 {"17+3 A member of a one-of group can't have a default: a caller passes one of "
                  "them, and the others are null."}},
        ReadCase{u"items...: any, name?: string",
                 {"items...:any@10 name@0 item[0+13]", "name?:string@22 name@15 item[15+13]"},
                 {}},
        ReadCase{u"   ", {}, {}}));

// Brackets alone make a group, even around a single name: the entry gets group 0, and the problem
// spans all 14 characters, brackets included.
TEST(ParameterListTest, GroupOfOneNameNeedsTwo) {
  std::vector<ParameterProblem> problems;
  auto entries = ParameterList::Read(u"(text: string)", &problems);
  // The sizes are asserted, not just expected, because the next lines index into the vectors.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Group, 0);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], (ParameterProblem{0, 14,
                                           u"A one-of group needs two or more names: "
                                           u"add|remove: file."}));
}

// Label has to rebuild brackets, shared types, question marks and defaults from the entries alone.
// The texts already use its spacing, so the round trip can be compared exactly.
TEST(ParameterListTest, LabelsPrintBackAsWritten) {
  const char16_t* texts[] = {
      u"note_id: int, add|remove: string, notify: bool = true",
      u"(text: string | template: Template)?",
      u"at|after?: date",
      u"x: int, (as: draft|live | template: Template), y?: string",
  };
  for (const char16_t* text : texts) {
    EXPECT_EQ(U8(ParameterList::Label(ParameterList::Read(text))), U8(text));
  }
}

// The last argument is how many of the names were given and the one before it whether the group is
// optional. Exactly one always fits, none fits only an optional group, and nullopt means there is
// nothing to report. Two names are worded with "not both", three with "one of".
TEST(ParameterListTest, GroupProblems) {
  std::vector<std::u16string> two{u"add", u"remove"};
  std::vector<std::u16string> three{u"a", u"b", u"c"};
  EXPECT_EQ(ParameterList::GroupProblem(u"@tag", two, false, 2),
            u"@tag takes add: or remove:, not both.");
  EXPECT_EQ(ParameterList::GroupProblem(u"@tag", two, false, 0), u"@tag needs add: or remove:.");
  EXPECT_EQ(ParameterList::GroupProblem(u"@tag", two, true, 0), std::nullopt);
  EXPECT_EQ(ParameterList::GroupProblem(u"@tag", two, false, 1), std::nullopt);
  EXPECT_EQ(ParameterList::GroupProblem(u"@tag", three, false, 3),
            u"@tag takes one of a:, b: or c:, not more than one.");
  EXPECT_EQ(ParameterList::GroupProblem(u"@tag", three, false, 0),
            u"@tag needs one of a:, b: or c:.");
  // An empty list gives an empty string and a single name gets its colon without any "or".
  EXPECT_EQ(ParameterList::Choices({}), u"");
  EXPECT_EQ(ParameterList::Choices({u"x"}), u"x:");
}

TEST(ParameterListTest, CallbackMessages) {
  // The two numbers are the fewest and the most arguments: item is required and index optional,
  // which gives 1 and 2.
  SignatureView one{{{u"item"}, {u"index", true}}, true, 1, 2, u"fn(item, index?)"};
  // The suggested call names only the required parameter, so index is left out of fn(item).
  EXPECT_EQ(ParameterList::CallbackByName(u"map()", &one),
            u"map() takes its function in its place, not by name: write map(fn(item) => ...).");
  // Without a signature the example falls back to a parameter called x.
  EXPECT_EQ(ParameterList::CallbackByName(u"sort", nullptr),
            u"sort takes its function in its place, not by name: write sort(fn(x) => ...).");
  SignatureView three{{{u"a"}, {u"b"}, {u"c"}}, true, 3, 3, u"fn(a, b, c)"};
  // The same caller signature fails in both directions: it passes at most 2 where three needs 3,
  // and at least 1 where none takes 0. A nullopt name words the message around the function being
  // called instead of a named argument.
  EXPECT_EQ(ParameterList::CallbackDoesNotFit(u"map()", u"by", one, three),
            u"The 'by' function is called as fn(item, index?), so it gets at most 2, but this one "
            u"takes 3 parameters.");
  SignatureView none{{}, true, 0, 0, u"fn()"};
  EXPECT_EQ(ParameterList::CallbackDoesNotFit(u"map()", std::nullopt, one, none),
            u"map()'s function is called as fn(item, index?), so it needs at least 1, but this "
            u"one takes 0 parameters.");
  SignatureView typed{{{u"n"}}, false, 1, 1, u"fn(n: int)"};
  // The counts clash here as well, 1 against 0, but for typed, whose flag is false, the message
  // quotes the signature instead of counting.
  EXPECT_EQ(ParameterList::CallbackDoesNotFit(u"f", u"g", typed, none),
            u"The 'g' argument must accept fn(n: int).");
}

std::u16string Repeat(std::u16string_view unit, int times) {
  std::u16string out;
  for (int k = 0; k < times; ++k) out += unit;
  return out;
}

// Generated lists stay linear: brackets nested around a group, and a group
// of many names. The scans' steps grow with the text, not its square, when
// the text doubles.
TEST(ParameterListTest, GeneratedListsStayLinear) {
  struct Case {
    const char* name;
    std::u16string (*make)(int n);
  };
  // The bracket case goes far past the depth limit tested below, so it measures the cost of giving
  // up, not of a full reading.
  const Case cases[] = {
      {"brackets around a group",
       [](int n) { return Repeat(u"(", n) + u"a|b: int" + Repeat(u")", n); }},
      {"a group of many names", [](int n) { return Repeat(u"a|", n) + u"b: int"; }},
      {"a group of many typed members",
       [](int n) { return u"(" + Repeat(u"a: int | ", n) + u"b: text)"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int64_t steps[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
      // The first round uses n = 10000 and the second 20000, which roughly doubles the text.
      const std::u16string text = c.make(10000 << k);
      std::vector<ParameterProblem> problems;
      ParameterList::Read(text, &problems, &steps[k]);
      // A generous ceiling per character; the comparison after the loop is what tells linear
      // growth from quadratic.
      EXPECT_LE(steps[k], static_cast<int64_t>(300 * text.size()));
    }
    // Twice the steps plus a tenth: 1000 steps may grow to 2200, while quadratic work would come
    // near 4000.
    EXPECT_LE(steps[1], 2 * steps[0] + 2 * steps[0] / 10);
  }
}

// Past 128 brackets the reading stops with its message instead of going
// deeper, as expressions do.
TEST(ParameterListTest, DeepBracketsStopAtTheLimit) {
  const std::u16string message =
      u"This parameter list nests too deeply to read: brackets go at most 128 levels deep.";
  // 129 is the first depth over the limit, and 50000 shows that the outcome doesn't change with
  // the excess.
  for (int depth : {129, 130, 50000}) {
    SCOPED_TRACE(depth);
    const std::u16string text = Repeat(u"(", depth) + u"a|b: int" + Repeat(u")", depth);
    std::vector<ParameterProblem> problems;
    EXPECT_TRUE(ParameterList::Read(text, &problems).empty());
    // A single problem is expected for the whole list, not one for each bracket too many.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].Message, message);
    // Offsets count from zero, so 128 is the 129th bracket, the first one refused, whatever the
    // full depth is.
    EXPECT_EQ(problems[0].Start, 128);
  }
  std::vector<ParameterProblem> problems;
  // At exactly 128 levels other problems may still be reported; only the depth message must not
  // appear.
  ParameterList::Read(Repeat(u"(", 128) + u"a|b: int" + Repeat(u")", 128), &problems);
  for (const ParameterProblem& problem : problems) EXPECT_NE(problem.Message, message);
}

}  // namespace
}  // namespace Wendril::Syntax
