/*
 * Pins the operator table and the statement lexicon to their exact contents, so that a change to
 * either shows up as a failed comparison. The operator tests look up spellings, compare kinds,
 * levels and derived lists, and join two halves into one operator. The lexicon tests do the same
 * for statements, the word lists drawn from them, units, model settings and header words. Lists
 * are compared in order, and lookups are probed with wrong case and empty text to show that
 * matching is exact.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Syntax/Grammar/Lexicon.h"
#include "Wendril.Syntax/Grammar/OperatorTable.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

// Copies the views in iteration order, so a comparison with an expected vector checks order as
// well as membership.
std::vector<std::u16string_view> Words(const WordSet& set) { return {set.begin(), set.end()}; }

TEST(OperatorTableTest, SymbolsAreTheLexersSpellingsLongestFirst) {
  // A scanner that takes the first match needs "**=" before "**" and "**" before "*". The
  // backslash in "?\?=" keeps the compiler from reading a trigraph, which would turn the spelling
  // into "#".
  const std::vector<std::u16string_view> expected = {
      u"===", u"!==", u"%%=", u"~/=", u"**=", u"?\?=", u"..=", u"%%", u"~/", u"**",
      u"<=",  u">=",  u"==",  u"!=",  u"&&",  u"||",   u"+=",  u"-=", u"*=", u"/=",
      u"%=",  u"??",  u"?.",  u"|>",  u"->",  u"=>",   u"..",  u"+",  u"-",  u"*",
      u"/",   u"%",   u"<",   u">",   u"!",   u"=",    u"?",   u":",  u"(",  u")",
      u"[",   u"]",   u"{",   u"}",   u",",   u";",    u".",   u"|",  u"&"};
  // The table holds more entries than the symbol list, because word operators such as "lt" and
  // "in" have entries but are not symbols.
  EXPECT_EQ(OperatorTable::Operators().size(), 60u);
  EXPECT_EQ(Words(OperatorTable::Symbols()), expected);
}

TEST(OperatorTableTest, CompoundAssignmentsAndWhatTheyApply) {
  // The order is the one these spellings have in Symbols, and "..=" is left out although it stands
  // among them there.
  EXPECT_EQ(Words(OperatorTable::CompoundAssignments()),
            (std::vector<std::u16string_view>{u"%%=", u"~/=", u"**=", u"?\?=", u"+=", u"-=", u"*=",
                                              u"/=", u"%="}));
  struct Case {
    std::u16string_view text;
    std::optional<std::u16string_view> applies;
  };
  // Applies gives the operator in front of the "=", so "**=" yields "**". A trailing "=" alone is
  // not enough: "==" and "..=" have table entries but apply nothing.
  const Case cases[] = {
      {u"=", std::nullopt}, {u"**=", u"**"},       {u"?\?=", u"??"},
      {u"+=", u"+"},        {u"==", std::nullopt}, {u"..=", std::nullopt},
  };
  for (const auto& c : cases) {
    const OperatorInfo* info = OperatorTable::Find(c.text);
    // The fatal assertion ends the test here, before a null entry is dereferenced below.
    ASSERT_NE(info, nullptr) << Utf8::Encode(c.text);
    EXPECT_EQ(info->Applies(), c.applies) << Utf8::Encode(c.text);
  }
}

TEST(OperatorTableTest, FindKindsAndLevels) {
  struct Case {
    std::u16string_view text;
    OperatorKind kind;
    // Among the arithmetic rows the number falls as binding gets tighter: 5 for "+", 4 for "~/", 2
    // for "**". The other kinds listed here have 0.
    int32_t level;
    // True for operators spelled with letters, whatever their kind: "ne" and "===" are both
    // Equality but differ here.
    bool word;
  };
  const Case cases[] = {
      {u"+", OperatorKind::Arithmetic, 5, false},  {u"-", OperatorKind::Arithmetic, 5, false},
      {u"~/", OperatorKind::Arithmetic, 4, false}, {u"**", OperatorKind::Arithmetic, 2, false},
      {u"lt", OperatorKind::Comparison, 0, true},  {u"in", OperatorKind::Comparison, 0, true},
      {u"===", OperatorKind::Equality, 0, false},  {u"ne", OperatorKind::Equality, 0, true},
      {u"||", OperatorKind::Logic, 0, false},      {u"%%=", OperatorKind::Assignment, 0, false},
      {u"step", OperatorKind::Other, 0, true},     {u"..=", OperatorKind::Other, 0, false},
      {u"&", OperatorKind::Punctuation, 0, false},
  };
  for (const auto& c : cases) {
    const OperatorInfo* info = OperatorTable::Find(c.text);
    ASSERT_NE(info, nullptr) << Utf8::Encode(c.text);
    EXPECT_EQ(info->Kind, c.kind) << Utf8::Encode(c.text);
    EXPECT_EQ(info->Level, c.level) << Utf8::Encode(c.text);
    EXPECT_EQ(info->Word, c.word) << Utf8::Encode(c.text);
  }
  // Find returns null for an unknown symbol, for the wrong case of a known word, and for empty
  // text.
  EXPECT_EQ(OperatorTable::Find(u"^"), nullptr);
  EXPECT_EQ(OperatorTable::Find(u"AND"), nullptr);
  EXPECT_EQ(OperatorTable::Find(u""), nullptr);
  // Every spelling is arithmetic exactly when its entry says so; near spellings are not.
  for (const OperatorInfo& info : OperatorTable::Operators()) {
    EXPECT_EQ(OperatorTable::IsArithmetic(info.Text), info.Kind == OperatorKind::Arithmetic)
        << Utf8::Encode(info.Text);
  }
  // "%%%" and "+ " begin with arithmetic spellings, so a prefix match would wrongly accept them.
  // "**=" is a real operator, but its kind is Assignment.
  for (std::u16string_view text : {u"", u"^", u"++", u"*/", u"%%%", u"+ ", u"**="}) {
    EXPECT_FALSE(OperatorTable::IsArithmetic(text)) << Utf8::Encode(text);
  }
  EXPECT_TRUE(OperatorTable::AssignmentTexts().Contains(u"?\?="));
  // Of keeps the table's order, words before symbols here, and lists "not" and "!" as separate
  // entries.
  EXPECT_EQ(Words(OperatorTable::Of(OperatorKind::Logic)),
            (std::vector<std::u16string_view>{u"and", u"or", u"not", u"!", u"&&", u"||"}));
  EXPECT_EQ(OperatorTable::Of(OperatorKind::Punctuation).size(), 11u);
}

TEST(OperatorTableTest, JoinedSpellsOnlyRealOperators) {
  struct Case {
    std::u16string_view left, right;
    std::optional<std::u16string_view> joined;
  };
  // Being in the table is not enough for a join: "&&" and "||" are symbols, yet their halves give
  // nothing, and neither do "l" and "t" although "lt" is an operator. An empty half is allowed, so
  // "" and "=" give "=".
  const Case cases[] = {
      {u"*", u"*", u"**"},        {u"=", u"=", u"=="},        {u"=", u"==", u"==="},
      {u"?", u".", u"?."},        {u"-", u">", u"->"},        {u"+", u"=", u"+="},
      {u"&", u"&", std::nullopt}, {u"|", u"|", std::nullopt}, {u"(", u")", std::nullopt},
      {u"l", u"t", std::nullopt}, {u"+", u"+", std::nullopt}, {u"", u"=", u"="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OperatorTable::Joined(c.left, c.right), c.joined)
        << Utf8::Encode(c.left) << " " << Utf8::Encode(c.right);
  }
}

TEST(OperatorTableTest, InfoPrintsEveryMember) {
  EXPECT_EQ(Utf8::Encode(OperatorTable::Find(u"**=")->ToString()),
            "OperatorInfo { Text = **=, Kind = Assignment, Summary = Raises a variable to a power: "
            "`$area **= 2` is `$area = $area ** 2`., Word = False, Level = 0, Applies = ** }");
  // An empty Summary and an absent Applies both print as nothing, which leaves the two spaces
  // before the closing brace.
  EXPECT_EQ(Utf8::Encode(OperatorTable::Find(u"(")->ToString()),
            "OperatorInfo { Text = (, Kind = Punctuation, Summary = , Word = False, Level = 0, "
            "Applies =  }");
  EXPECT_EQ(*OperatorTable::Find(u"-"), *OperatorTable::Find(u"-"));
  // "-" and "+" share kind, level and word flag, so equality must also look at the other members.
  EXPECT_FALSE(*OperatorTable::Find(u"-") == *OperatorTable::Find(u"+"));
}

TEST(LexiconTest, StatementLookupIsOrdinal) {
  EXPECT_EQ(Lexicon::Statements().size(), 31u);
  // Wrong case, empty text and a word that is no Wendril statement all give null.
  EXPECT_EQ(Lexicon::Statement(u"Echo"), nullptr);
  EXPECT_EQ(Lexicon::Statement(u""), nullptr);
  EXPECT_EQ(Lexicon::Statement(u"let"), nullptr);
  const Statement* elif = Lexicon::Statement(u"elif");
  ASSERT_NE(elif, nullptr);
  // A continuation names the statement it belongs to in Continues, here "if".
  EXPECT_EQ(elif->Kind, StatementKind::Continuation);
  EXPECT_EQ(elif->Follows, StatementFollows::Condition);
  EXPECT_EQ(elif->Continues, u"if");
  const Statement* constant = Lexicon::Statement(u"const");
  ASSERT_NE(constant, nullptr);
  // In snippet syntax "\$" is a literal dollar sign, "${1:name}" a placeholder to fill in and "$0"
  // the final cursor position. Usage is the same line as plain text.
  EXPECT_EQ(constant->Snippet, u"const \\$${1:name} = $0");
  EXPECT_EQ(constant->Usage, u"const $name = value");
  const Statement* wait = Lexicon::Statement(u"wait");
  ASSERT_NE(wait, nullptr);
  // A statement without documentation has no Doc at all, rather than an empty one.
  EXPECT_EQ(wait->Doc, std::nullopt);
  EXPECT_EQ(wait->Follows, StatementFollows::Value);
  // The placeholder "${1:Post}" appears twice with the same number, so an editor fills in both
  // places together.
  EXPECT_EQ(Lexicon::Statement(u"policy")->Snippet,
            u"policy for ${1:Post} {\n\tfn ${2:update}(user: User, ${3:post}: ${1:Post}) => $0\n}");
  EXPECT_EQ(Lexicon::Statement(u"import")->Doc,
            u"Imports a package with `import Wendril.IO`, or another script with `import "
            u"\"./helpers.wendril\"`.");

  std::vector<std::u16string_view> type_like;
  for (const auto& s : Lexicon::Statements()) {
    if (s.TypeLike) type_like.push_back(s.Word);
  }
  EXPECT_EQ(type_like,
            (std::vector<std::u16string_view>{u"type", u"model", u"enum", u"error", u"job",
                                              u"extend", u"event", u"listener", u"policy"}));
}

TEST(LexiconTest, DerivedWordLists) {
  EXPECT_EQ(Words(Lexicon::ContinuationWords()),
            (std::vector<std::u16string_view>{u"elif", u"else", u"catch", u"finally"}));
  // This list is the one below plus "if", "elif", "guard", "while" and "match". Those words
  // introduce a value without being in the follow list: "elif" is followed by a Condition, while
  // "wait", found in both lists, is followed by a Value.
  EXPECT_EQ(Words(Lexicon::ValueStartWords()),
            (std::vector<std::u16string_view>{
                u"and",   u"or",    u"not",   u"in",     u"step", u"is",    u"when", u"eq",
                u"ne",    u"lt",    u"le",    u"gt",     u"ge",   u"echo",  u"if",   u"elif",
                u"guard", u"while", u"match", u"return", u"exit", u"throw", u"wait"}));
  EXPECT_EQ(Words(Lexicon::ValueFollowWords()),
            (std::vector<std::u16string_view>{u"and", u"or", u"not", u"in", u"step", u"is", u"when",
                                              u"eq", u"ne", u"lt", u"le", u"gt", u"ge", u"echo",
                                              u"return", u"exit", u"throw", u"wait"}));
  EXPECT_FALSE(Lexicon::ValueStartWords().Contains(u"for"));
  EXPECT_FALSE(Lexicon::ValueStartWords().Contains(u"Return"));
  // The order is not longest first: "m" stands before "ms", so a scan that took the first matching
  // prefix would read "250ms" wrongly.
  EXPECT_EQ(
      Words(Lexicon::UnitNames()),
      (std::vector<std::u16string_view>{u"y", u"mo", u"w", u"d", u"h", u"min", u"m", u"s", u"ms"}));
  EXPECT_EQ(
      Words(Lexicon::TypeBodyWords()),
      (std::vector<std::u16string_view>{u"min", u"max", u"pattern", u"one_of", u"not", u"factory",
                                        u"validate", u"normalize", u"value", u"parse"}));
  EXPECT_EQ(Lexicon::BlockLanguages().size(), 24u);
  // Language names may contain a dot, and the lookup is case-sensitive.
  EXPECT_TRUE(Lexicon::BlockLanguages().Contains(u"wd.scss"));
  EXPECT_FALSE(Lexicon::BlockLanguages().Contains(u"SQL"));
  EXPECT_EQ(Lexicon::LineEndOperators().size(), 20u);
  EXPECT_TRUE(Lexicon::LineEndOperators().Contains(u"|>"));
  EXPECT_TRUE(Lexicon::LineStartOperators().Contains(u"?."));
}

TEST(LexiconTest, UnitsSettingsAndHeaderWords) {
  // Starting from zero makes a missing "ms" entry fail the comparison with 0.001.
  double seconds = 0;
  for (const auto& unit : Lexicon::DurationUnitSeconds()) {
    if (unit.Unit == u"ms") seconds = unit.Length;
  }
  EXPECT_DOUBLE_EQ(seconds, 0.001);
  EXPECT_EQ(Lexicon::CalendarUnits().front().Unit, u"y");
  // Calendar lengths count months, so a year is 12, unlike the lengths in seconds above.
  EXPECT_DOUBLE_EQ(Lexicon::CalendarUnits().front().Length, 12);

  struct Case {
    std::u16string_view word;
    ModelSettingForm form;
    // Merging does not follow from the form: "soft_deletes" and "auto_create" are both flags, but
    // just the first merges.
    bool merges;
  };
  const Case cases[] = {{u"table", ModelSettingForm::Text, false},
                        {u"key", ModelSettingForm::Text, true},
                        {u"soft_deletes", ModelSettingForm::Flag, true},
                        {u"guarded", ModelSettingForm::List, true},
                        {u"auto_create", ModelSettingForm::Flag, false}};
  for (const auto& c : cases) {
    const ModelSetting* setting = Lexicon::ModelSetting(c.word);
    ASSERT_NE(setting, nullptr) << Utf8::Encode(c.word);
    EXPECT_EQ(setting->Form, c.form);
    EXPECT_EQ(setting->Merges, c.merges);
  }
  EXPECT_EQ(Lexicon::ModelSetting(u"Table"), nullptr);
  EXPECT_EQ(Lexicon::ModelSettingWords().size(), 11u);

  const HeaderWord* at = Lexicon::HeaderWords().Find(u"at");
  ASSERT_NE(at, nullptr);
  // Statement names the statement whose header takes the word.
  EXPECT_EQ(at->Statement, u"for");
  EXPECT_EQ(Lexicon::HeaderWords().Find(u"override")->Statement, u"extend");
  // "when" is a joiner and not a header word, so the two sets must be asked separately.
  EXPECT_EQ(Lexicon::HeaderWords().Find(u"when"), nullptr);
  EXPECT_TRUE(Lexicon::HeaderJoiners().Contains(u"when"));
}

TEST(LexiconTest, RegexCanFollow) {
  // The set holds the line feed, opening brackets and operator characters. Closing brackets,
  // letters and digits are absent, since a slash after a value divides.
  const std::u16string_view yes = u"\n!%&(*+,-:;<=>?[{|";
  // The loop covers all of ASCII. The null character is expected to fail, because the view built
  // from the literal leaves out its terminator.
  for (char16_t c = 0; c < 128; ++c) {
    EXPECT_EQ(Lexicon::RegexCanFollow(c), yes.find(c) != std::u16string_view::npos)
        << static_cast<int>(c);
  }
  EXPECT_FALSE(Lexicon::RegexCanFollow(u'\u00D7'));
}

}  // namespace
}  // namespace Wendril::Syntax
