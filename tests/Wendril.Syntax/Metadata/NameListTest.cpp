/*
 * Checks the small readers and message builders for name lists, word unions, enum values,
 * field-name types and content rules. Most of the tests run tables of short texts through one
 * reader and compare the joined result, with "-" standing for no result where a reader can refuse
 * its input. Offsets are tested along with the names, because problems are reported at a place in
 * the source. Messages come as a Wording with a markup form and a code form, so several tests
 * check both.
 */
#include <gtest/gtest.h>

#include "Wendril.Syntax/Metadata/BindingPlan.h"
#include "Wendril.Syntax/Metadata/ContentRules.h"
#include "Wendril.Syntax/Metadata/ElementInfo.h"
#include "Wendril.Syntax/Metadata/EnumValues.h"
#include "Wendril.Syntax/Metadata/FieldNameType.h"
#include "Wendril.Syntax/Metadata/NameList.h"
#include "Wendril.Syntax/Metadata/WordUnion.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

std::string U8(std::u16string_view text) { return Utf8::Encode(text); }

// The bar doubles as the separator here, so a result "a|b" can be two names or one name with a bar
// in it. Where that matters the number of names is checked separately.
std::string Joined(const std::vector<std::u16string>& names) {
  std::string out;
  for (const std::u16string& n : names) {
    if (!out.empty()) out += '|';
    out += U8(n);
  }
  return out;
}

TEST(NameList, Names) {
  // Brackets and nested groups are flattened, a comma separates with or without a space after it,
  // and a space alone does not. An empty quoted name is dropped: "'', x" gives just x.
  struct Case {
    std::u16string text;
    bool word_union;
    std::string names;
  };
  const Case cases[] = {
      {u"[a, b]", false, "a|b"},
      {u"a, b", false, "a|b"},
      {u"a,b", false, "a|b"},
      {EnumValues::OnePerLine(u"a\nb"), false, "a|b"},
      {u"a b", false, "a b"},
      {u"a|b", false, "a|b"},
      {u"a|b", true, "a|b"},
      {u"a | b, c", true, "a|b|c"},
      {u"'', x", false, "x"},
      {u"", false, ""},
      {u"[[team_id, slug], email]", false, "team_id|slug|email"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Joined(NameList::Names(c.text, c.word_union)), c.names) << U8(c.text);
  // Without the flag a bar is part of the name.
  EXPECT_EQ(NameList::Names(u"a|b").size(), 1u);
}

TEST(NameList, QuotedNamesAndOffsets) {
  std::vector<NameEntry> entries = NameList::Split(u"\"x, y\", z");
  // Start points at the name itself, past an opening quote: in "x, y", z the x is at 1 and the z
  // at 8. The quoted comma does not split the name.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (NameEntry{u"x, y", 1}));
  EXPECT_EQ(entries[1], (NameEntry{u"z", 8}));
  // A backslash keeps the quote after it inside the name, and is itself removed.
  EXPECT_EQ(NameList::Split(u"\"a\\\"b\"")[0].Name, u"a\"b");
}

TEST(NameList, SingleReadsAsSplitDoes) {
  // A text of one piece gives Split's one entry (or none, blank); one with a separator or a
  // quote is Split's to read.
  for (std::u16string_view text : {u"item", u"  $item ", u"a b", u"\titem\n", u"", u"   "}) {
    // A blank text still gives an entry, one with an empty name. No entry at all is reserved for
    // texts that need Split, so the two results must not be confused.
    const std::optional<NameEntry> single = NameList::Single(text);
    ASSERT_TRUE(single) << U8(text);
    const std::vector<NameEntry> split = NameList::Split(text);
    if (split.empty()) {
      EXPECT_EQ(single->Name, u"") << U8(text);
    } else {
      ASSERT_EQ(split.size(), 1u) << U8(text);
      EXPECT_EQ(*single, split.front()) << U8(text);
    }
  }
  // One bracket or quote is enough to hand the text over, even the stray ] of "a]", which IsArray
  // does not count as an array.
  for (std::u16string_view text : {u"key, value", u"[item]", u"'item'", u"\"a\"", u"a]"})
    EXPECT_FALSE(NameList::Single(text)) << U8(text);
}

TEST(NameList, GroupsAndEmptySlots) {
  // The outer brackets are the list and each inner pair is one group; a bare name becomes a group
  // of one. Offsets count from the start of the whole text, so team_id is at 9 and slug at 18.
  auto groups = NameList::Groups(u"[email, [team_id, slug]]");
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0], (std::vector<NameEntry>{{u"email", 1}}));
  EXPECT_EQ(groups[1], (std::vector<NameEntry>{{u"team_id", 9}, {u"slug", 18}}));
  EXPECT_TRUE(NameList::Groups(u"").empty());
  EXPECT_EQ(NameList::Groups(u"a, b").size(), 2u);

  // The offset is that of the comma with no name before it: 0 in ",a", 2 in "a,,b", 1 in "[, a]".
  // A comma after the last name leaves no empty slot.
  EXPECT_EQ(NameList::EmptySlots(u",a"), (std::vector<int32_t>{0}));
  EXPECT_EQ(NameList::EmptySlots(u"a,,b"), (std::vector<int32_t>{2}));
  EXPECT_EQ(NameList::EmptySlots(u"[a, ]"), (std::vector<int32_t>{}));
  EXPECT_EQ(NameList::EmptySlots(u"a,"), (std::vector<int32_t>{}));
  EXPECT_EQ(NameList::EmptySlots(u"[, a]"), (std::vector<int32_t>{1}));
  EXPECT_TRUE(NameList::IsArray(u" [a] "));
  EXPECT_FALSE(NameList::IsArray(u"a]"));
}

TEST(WordUnion, Words) {
  struct Case {
    std::u16string text;
    std::string words;  // "-" for not a word union
  };
  // A union needs at least two words, and a blank piece spoils it, as in "asc|". Bare string and
  // int are read as types, so they count as words only in quotes.
  const Case cases[] = {
      {u"drop|keep|error", "drop|keep|error"},
      {u"argon2id | bcrypt", "argon2id|bcrypt"},
      {u"string|int", "-"},
      {u"'string'|'int'", "string|int"},
      {u"asc", "-"},
      {u"asc|", "-"},
      {u"", "-"},
      {u"a b|c", "-"},
      {u"x-large|small", "x-large|small"},
  };
  for (const Case& c : cases) {
    auto words = WordUnion::Words(c.text);
    EXPECT_EQ(words ? Joined(*words) : "-", c.words) << U8(c.text);
  }
  // ListWords wants the brackets after the parentheses: a plain union is not a list of words.
  EXPECT_EQ(Joined(*WordUnion::ListWords(u"(get|post)[]")), "get|post");
  EXPECT_FALSE(WordUnion::ListWords(u"get|post").has_value());
  // Write puts quotes round the words that Words would not read back bare: a type name such as
  // string, or a word with a space.
  EXPECT_EQ(U8(WordUnion::Write({u"string", u"keep", u"a b"})), "'string'|keep|'a b'");
  EXPECT_FALSE(WordUnion::QuotedWord(u"''").has_value());
  EXPECT_FALSE(WordUnion::QuotedWord(u"'a|b'").has_value());
  EXPECT_EQ(U8(*WordUnion::QuotedWord(u" \"int\" ")), "int");
}

TEST(EnumValues, CheckAndMessages) {
  // Check keeps an entry for each written value, good or bad, with its own problem. The second
  // large is reported at offset 14, and the first spelling, Large, stays clean of problems.
  auto values = EnumValues::Check(u"small, Large, large, 9lives");
  ASSERT_EQ(values.size(), 4u);
  EXPECT_TRUE(values[0].Problem.IsNull());
  EXPECT_TRUE(values[1].Problem.IsNull());
  EXPECT_EQ(U8(values[2].Problem.Xml()), "'large' is listed twice.");
  EXPECT_EQ(values[2].Start, 14);
  EXPECT_EQ(U8(values[3].Problem.Xml()),
            "'9lives' can't be an enum value: use letters, digits and _, starting with a letter.");
  // Read returns just the usable values: the repeated large and the malformed 9lives are left out.
  EXPECT_EQ(Joined(EnumValues::Read(u"small, Large, large, 9lives")), "small|Large");

  // Problem sums up the whole list: blank text asks for values, a good list gives a null Wording,
  // and otherwise a value's own problem comes back.
  Wording missing = EnumValues::Problem(u"Size", u"  ");
  EXPECT_EQ(U8(missing.Xml()), "<enum name=\"Size\"> needs its values: values=\"a, b, c\".");
  EXPECT_EQ(U8(missing.Code()), "enum Size needs at least one value: enum Size { small, large }.");
  EXPECT_TRUE(EnumValues::Problem(u"Size", u"a, b").IsNull());
  EXPECT_EQ(U8(EnumValues::Problem(u"Size", u"a, a").Xml()), "'a' is listed twice.");

  // A line end becomes a comma unless a comma or an opening bracket stands before it, and \r
  // becomes a space. One character replaces one character, so the 11 characters stay 11 and
  // offsets still fit the source.
  EXPECT_EQ(U8(EnumValues::OnePerLine(u"a\nb,\nc\r\n[\nd")), "a,b,\nc ,[\nd");
  EXPECT_EQ(U8(EnumValues::OnePerLine(u"a, b")), "a, b");
}

// A generated enum of 200,000 values: linear, it is checked at once; with
// each value compared to every earlier one it would take minutes.
TEST(EnumValues, ManyValuesAreCheckedInOnePass) {
  std::u16string text;
  constexpr int kValues = 200000;
  for (int i = 0; i < kValues; ++i) {
    text += u"v";
    for (char c : std::to_string(i)) text += static_cast<char16_t>(c);
    text += u", ";
  }
  // V17 repeats v17 in another letter case, so the last of the 200,001 values has to be the one
  // problem found.
  text += u"V17";
  const std::vector<EnumValues::Written> values = EnumValues::Check(text);
  ASSERT_EQ(values.size(), static_cast<size_t>(kValues + 1));
  size_t problems = 0;
  for (const EnumValues::Written& w : values) problems += w.Problem.IsNull() ? 0 : 1;
  EXPECT_EQ(problems, 1u);
  EXPECT_EQ(U8(values.back().Problem.Xml()), "'V17' is listed twice.");
}

// Enum values, element attributes, step parents and slot words all compare
// names ignoring case by the simple upper-case mapping, beyond ASCII too.
TEST(EnumValues, NamesIgnoreCaseBeyondAscii) {
  auto values = EnumValues::Check(u"\u00DCber, \u00FCber, \u0131d, ID, stra\u00DFe, STRASSE");
  ASSERT_EQ(values.size(), 6u);
  std::string problems;
  for (const auto& v : values) problems += (v.Problem.IsNull() ? "-" : U8(v.Problem.Xml())) + "|";
  EXPECT_EQ(problems, "-|'\u00FCber' is listed twice.|-|'ID' is listed twice.|-|-|");

  ElementInfo info;
  info.Attributes.emplace_back(u"gr\u00F6\u00DFe", AttributeKind::String, u"");
  EXPECT_EQ(info.GetAttribute(u"GR\u00D6\u00DFE"), &info.Attributes[0]);
  EXPECT_EQ(info.GetAttribute(u"GROSSE"), nullptr);

  ElementInfo holder, step;
  // The step names its parent without the Wendril. part and in another letter case, and still
  // matches. Ubung fails because accents are not folded.
  holder.Name = u"Wendril.\u00DCbung";
  step.Name = u"Satz";
  step.Parents = std::vector<std::u16string>{u"\u00FCBUNG"};
  EXPECT_TRUE(ContentRules::IsStepOf(step, holder));
  step.Parents = std::vector<std::u16string>{u"Ubung"};
  EXPECT_FALSE(ContentRules::IsStepOf(step, holder));

  BindingSlot slot;
  slot.Values = std::vector<std::u16string>{u"\u00C9t\u00E9", u"hiver"};
  // Match trims blanks and returns the spelling the slot declares, not the one it was given.
  EXPECT_EQ(slot.Match(u" \u00E9T\u00C9 "), u"\u00C9t\u00E9");
  EXPECT_EQ(slot.Match(u"ete"), std::nullopt);
}

TEST(FieldNameType, Parse) {
  struct Case {
    std::u16string text;
    std::string source;  // "-" for none
    FieldNameShape shape;
  };
  // The source is what stands before .fields, dots included, as in rows.item. The trailing []
  // selects List, and the union form selects Groups only when written without spaces. A refused
  // text has no shape to compare, so the One in those rows is filler.
  const Case cases[] = {
      {u"Self.fields", "Self", FieldNameShape::One},
      {u"table.fields[]", "table", FieldNameShape::List},
      {u"(Self.fields|Self.fields[])[]", "Self", FieldNameShape::Groups},
      {u"rows.item.fields[]", "rows.item", FieldNameShape::List},
      {u"(Self.fields | Self.fields[])[]", "-", FieldNameShape::One},
      {u"Self.field", "-", FieldNameShape::One},
      {u"", "-", FieldNameShape::One},
  };
  for (const Case& c : cases) {
    auto parsed = FieldNameType::Parse(c.text);
    EXPECT_EQ(parsed ? U8(parsed->Source) : "-", c.source) << U8(c.text);
    if (parsed) {
      EXPECT_EQ(parsed->Shape, c.shape) << U8(c.text);
    }
  }
  // ItemsOf takes off the .item ending: the fields of rows.item belong to the items of rows.
  EXPECT_EQ(U8(*FieldNameType::Parse(u"rows.item.fields[]")->ItemsOf()), "rows");
  EXPECT_TRUE(FieldNameType::Parse(u"Self.fields")->IsSelf());

  AttributeInfo table(u"from", AttributeKind::String, u"");
  table.Type = u"table";
  EXPECT_TRUE(TableNameType::Is(&table));
  // The type alone is not enough: with the type still table, an attribute of kind TemplateText is
  // not a table name.
  table.Kind = AttributeKind::TemplateText;
  EXPECT_FALSE(TableNameType::Is(&table));
}

TEST(ContentRules, Messages) {
  EXPECT_EQ(U8(ContentRules::Or({})), "");
  EXPECT_EQ(U8(ContentRules::Or({u"a"})), "a");
  EXPECT_EQ(U8(ContentRules::Or({u"a", u"b", u"c"})), "a, b or c");

  Wording inside = ContentRules::MustBeInside(u"case", {u"match", u"switch"});
  EXPECT_EQ(U8(inside.Xml()), "<case> must be inside <match> or <switch>.");
  EXPECT_EQ(U8(inside.Code()), "'case' only works inside match or switch.");
  EXPECT_EQ(U8(ContentRules::NoContent(u"break").Code()),
            "break doesn't take a body; remove the { } after it.");
  EXPECT_EQ(U8(ContentRules::OutsideLoop(u"break").Xml()),
            "<break/> must be inside a loop (<for> or <while>).");

  // Steps are found through their Parents, ignoring letter case, and one matching parent is
  // enough. up is passed twice but named once, and echo has no parents, so it is skipped. CodeStep
  // supplies the Run of the closing advice.
  ElementInfo migration;
  migration.Name = u"Migration";
  migration.CodeStep = u"Run";
  migration.HoldsSteps = true;
  ElementInfo up, run, other;
  up.Name = u"Up";
  up.Parents = std::vector<std::u16string>{u"migration"};
  run.Name = u"Run";
  run.Parents = std::vector<std::u16string>{u"Migration", u"Down"};
  other.Name = u"echo";
  std::vector<const ElementInfo*> all = {&up, &other, &run, &up};
  Wording steps = ContentRules::OnlySteps(migration, all);
  EXPECT_EQ(U8(steps.Xml()),
            "<Migration> holds only its steps: <Up>, <Run>. Put other code in a <Run> step.");
  EXPECT_EQ(U8(steps.Code()),
            "Migration holds only its steps: Up, Run. Put other code in a Run { } step.");

  EXPECT_EQ(ContentRules::StepsHolder(&migration), &migration);
  EXPECT_EQ(ContentRules::StepsHolder(&other), nullptr);
  EXPECT_EQ(ContentRules::StepsHolder(nullptr), nullptr);

  // The brace may stand at the position or just before it: it is at 5, so 5 and 6 both find it.
  // Position 7 is past the end of the 6 characters and gives nothing, as does 0, which has no
  // brace beside it.
  EXPECT_EQ(ContentRules::OpeningBrace(u"if x {", 5), 5);
  EXPECT_EQ(ContentRules::OpeningBrace(u"if x {", 6), 5);
  EXPECT_EQ(ContentRules::OpeningBrace(u"if x {", 7), std::nullopt);
  EXPECT_EQ(ContentRules::OpeningBrace(u"if x {", 0), std::nullopt);
}

}  // namespace
}  // namespace Wendril::Syntax
