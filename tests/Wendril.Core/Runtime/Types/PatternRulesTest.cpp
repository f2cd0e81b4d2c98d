/*
 * Checks how a type's text pattern gives access to its groups and lets a bare word stand for a
 * typed value. The group tests read captures by number or name and fix the wording for a wrong
 * choice. The literal tests lead from a word to the type whose pattern it matches, and from there
 * to a conversion that is kept. The last test resolves words from several threads through one
 * shared scope, so lookups there must work concurrently.
 */
#include <map>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Types/PatternGroups.h"
#include "Wendril.Core/Runtime/Types/PatternLiterals.h"
#include "Wendril.Core/Runtime/Types/RefinedType.h"
#include "Wendril.Core/Runtime/Types/RefinedTypeValue.h"
#include "Wendril.Core/Runtime/Values/RegexValue.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Metadata/CallableInfo.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

std::string U8(const std::u16string& text) { return Syntax::Utf8::Encode(text); }

// The helper returns a value, so it cannot use ASSERT, which needs a void function. A bad pattern
// is recorded but the test goes on, so callers must pass one that parses.
Ref<RegexValue> Regex(std::u16string_view text) {
  Ref<RegexValue> regex;
  std::u16string problem;
  EXPECT_TRUE(RegexValue::TryParse(text, regex, problem)) << U8(problem);
  return regex;
}

// The type gets no scope, which is enough here because its base is the built-in string.
Ref<RefinedType> PatternType(std::u16string name, std::u16string_view pattern) {
  std::u16string problem;
  TypeRulesPtr rules =
      TypeRules::FromOptions({{u"pattern", Value::Object(Regex(pattern))}}, problem);
  return MakeRef<RefinedType>(std::move(name), TypeRef::Parse(u"string"), rules, std::nullopt,
                              nullptr, nullptr, nullptr);
}

// In "12 cm" group 1 (amount) is "12" and group 2 (unit) is "cm"; the spaces between belong to
// neither. The anchors make the whole text count.
const char16_t kMeasure[] = u"/^(?<amount>[0-9]+) *(?<unit>cm|mm|m)$/";
// Each refusal about Measure ends with this text, so the rows below add only their own first
// sentence.
const char kMeasureText[] =
    "Measure's pattern /^(?<amount>[0-9]+) *(?<unit>cm|mm|m)$/ has 2 groups: .group(0) is the "
    "whole match, .group(1) to .group(2) the groups, and .group('amount'), .group('unit') by "
    "name.";

TEST(PatternGroupsTest, ProblemsOfWhich) {
  Ref<RegexValue> measure = Regex(kMeasure);
  Ref<RegexValue> plain = Regex(u"/^[a-z]+$/");
  Ref<RegexValue> one = Regex(u"/^(a)b$/");
  const std::string no_groups =
      "Word's pattern /^[a-z]+$/ has no groups, so only .group(0), the whole match, can be read. "
      "Add ( ) around the part to read.";
  struct Case {
    // A borrowed pointer: the Refs declared above keep the patterns alive while the table is in
    // use.
    const RegexValue* Pattern;
    const char16_t* Type;
    Value Which;
    // Empty when the choice is acceptable and no problem is expected.
    std::optional<std::string> Message;
  };
  // The text "2" counts as group number 2, not as a name. "amont" is one letter short of amount
  // and gets a suggestion, while "zzzzzz" is near nothing. Group 0 is valid even for a pattern
  // without groups. With a single group the wording turns singular, and without names the part
  // about names is left out.
  const Case cases[] = {
      {measure.Get(), u"Measure", Value::Number(3),
       ".group(3) is past the last group. " + std::string(kMeasureText)},
      {measure.Get(), u"Measure", Value::Number(2), std::nullopt},
      {measure.Get(), u"Measure", Value::Text(u"2"), std::nullopt},
      {measure.Get(), u"Measure", Value::Text(u"unit"), std::nullopt},
      {measure.Get(), u"Measure", Value::Number(1.5),
       ".group(1.5) needs a whole number from 0 up. " + std::string(kMeasureText)},
      {measure.Get(), u"Measure", Value::Number(-1),
       ".group(-1) needs a whole number from 0 up. " + std::string(kMeasureText)},
      {measure.Get(), u"Measure", Value::Text(u"amont"),
       "There is no group named 'amont'. Did you mean 'amount'? " + std::string(kMeasureText)},
      {measure.Get(), u"Measure", Value::Text(u"zzzzzz"),
       "There is no group named 'zzzzzz'. " + std::string(kMeasureText)},
      {measure.Get(), u"Measure", Value::Boolean(true),
       ".group() takes a group's number or name, not " +
           U8(Values::Describe(Value::Boolean(true))) + ". " + kMeasureText},
      {plain.Get(), u"Word", Value::Number(0), std::nullopt},
      {plain.Get(), u"Word", Value::Number(1), ".group(1) is past the last group. " + no_groups},
      {one.Get(), u"One", Value::Number(2),
       ".group(2) is past the last group. One's pattern /^(a)b$/ has 1 group: .group(0) is the "
       "whole match, .group(1) the group."},
  };
  for (const Case& c : cases) {
    auto problem = PatternGroups::Problem(*c.Pattern, c.Type, c.Which);
    if (c.Message) {
      ASSERT_TRUE(problem) << *c.Message;
      EXPECT_EQ(U8(*problem), *c.Message);
    } else {
      // The streamed text is evaluated only when the check fails, that is when `problem` holds a
      // message, so the empty optional is not read.
      EXPECT_FALSE(problem) << U8(*problem);
    }
  }
}

TEST(PatternGroupsTest, ReadingGroups) {
  Ref<RegexValue> measure = Regex(kMeasure);
  struct Case {
    const char16_t* Text;
    Value Which;
    const char* Expected;  // null for a null result
  };
  // Read has no errors for these cases: text that does not match and an unknown group name both
  // give null. The wording for a wrong name comes from Problem instead.
  const Case cases[] = {
      {u"12 cm", Value::Number(0), "12 cm"},  {u"12 cm", Value::Number(1), "12"},
      {u"12 cm", Value::Text(u"2"), "cm"},    {u"12 cm", Value::Text(u"unit"), "cm"},
      {u"twelve", Value::Number(1), nullptr}, {u"12 cm", Value::Text(u"nope"), nullptr},
  };
  for (const Case& c : cases) {
    Value got = PatternGroups::Read(*measure, c.Text, c.Which);
    if (c.Expected) {
      EXPECT_EQ(U8(Values::ToStr(got)), c.Expected);
    } else {
      EXPECT_TRUE(got.IsNull());
    }
  }
  Ref<RegexValue> optional = Regex(u"/^a(b)?$/");
  // The pattern matches "a" as a whole, but (b)? captured nothing. That gives null, so it can be
  // told apart from a group that matched empty text.
  EXPECT_TRUE(PatternGroups::Read(*optional, u"a", Value::Number(1)).IsNull())
      << "a group that took no part";
}

TEST(PatternGroupsTest, CallReadsCheckedOrRawText) {
  Ref<RefinedType> type = PatternType(u"Measure", kMeasure);
  ASSERT_EQ(PatternGroups::PatternOf(*type), type->Rules->Pattern.Get());
  // The value carries both its checked text, "12 cm", and the raw text it came from, "12 CM ".
  RefinedTypeValue value(type, Value::Text(u"12 cm"), std::nullopt, std::u16string(u"12 CM "));
  const RegexValue& pattern = *PatternGroups::PatternOf(*type);
  EXPECT_EQ(U8(Values::ToStr(PatternGroups::Call(value, pattern, Value::Number(2), false))), "cm");
  // The last argument selects the raw text. "12 CM " fails on its capitals and on the space before
  // the end, so the result is null and not an error.
  EXPECT_TRUE(PatternGroups::Call(value, pattern, Value::Number(2), true).IsNull())
      << "the raw text does not match";
  try {
    // Unlike Read, Call throws when the group does not exist: the pattern has two groups and 3 is
    // asked for.
    PatternGroups::Call(value, pattern, Value::Number(3), false);
    ADD_FAILURE();
  } catch (const WendrilException& error) {
    EXPECT_EQ(U8(error.Type()), "Value");
  }
  // A type without a pattern of its own reads the nearest one below it.
  auto child = MakeRef<RefinedType>(u"Short", TypeRef::To(Value::Object(type), u"Measure"), nullptr,
                                    std::nullopt, nullptr, nullptr, nullptr);
  // Comparing pointers shows that the child uses the parent's own pattern object.
  EXPECT_EQ(PatternGroups::PatternOf(*child), type->Rules->Pattern.Get());
}

TEST(PatternGroupsTest, TheGroupMethodsDescription) {
  const Syntax::CallableInfo& group = PatternGroups::Callable();
  EXPECT_EQ(U8(group.Name), "group");
  EXPECT_EQ(U8(group.Returns), "string");
  // One argument is required and a second is optional.
  EXPECT_EQ(group.MinArgs(), 1);
  EXPECT_EQ(group.MaxArgs(), 2);
}

TEST(PatternLiteralsTest, AmbiguousWordsNameEveryType) {
  Ref<RegexValue> a = Regex(u"/^[a-z_]+$/");
  Ref<RegexValue> b = Regex(u"/^passkey_[a-z]+$/");
  Ref<RegexValue> c = Regex(u"/^[0-9]+$/");
  std::vector<PatternLiterals::Candidate> candidates = {
      {u"SessionKey", a.Get()}, {u"PasskeySessionKey", b.Get()}, {u"Count", c.Get()}};
  // The result is an index into `candidates`: "42" fits only Count, the third entry, hence 2.
  // "X-1" fits none, because of its capital and its hyphen, and gives no index.
  EXPECT_EQ(PatternLiterals::Resolve(u"42", candidates), std::optional<std::size_t>(2));
  EXPECT_FALSE(PatternLiterals::Resolve(u"X-1", candidates));
  try {
    // The word fits both the general and the narrower pattern, and neither wins by being more
    // specific or by coming first. The message names the two matching types alphabetically, not in
    // candidate order, and leaves out Count.
    PatternLiterals::Resolve(u"passkey_login", candidates);
    ADD_FAILURE();
  } catch (const WendrilException& error) {
    EXPECT_EQ(U8(error.Type()), "Type");
    EXPECT_EQ(U8(error.Message()),
              "'passkey_login' matches more than one literal type: PasskeySessionKey, "
              "SessionKey. Choose a type explicitly, for example 'passkey_login' as "
              "PasskeySessionKey.");
  }
}

TEST(PatternLiteralsTest, ScopesAddAndHideTypes) {
  Ref<RefinedType> size = PatternType(u"Size", u"/^[0-9]+x[0-9]+$/");
  const auto& empty = PatternLiteralScope::Empty();
  auto outer = empty->With({{u"Size", Value::Object(size)}});
  ASSERT_EQ(outer->Types.size(), 1u);
  auto literal = outer->Resolve(u"1920x1080");
  ASSERT_TRUE(literal);
  EXPECT_EQ(literal->Type.Get(), size.Get());
  // It has to be the same object and not just an equal one, since a PatternLiteral holds on to its
  // converted value.
  EXPECT_EQ(outer->Resolve(u"1920x1080").get(), literal.get()) << "a repeated word is remembered";
  EXPECT_FALSE(outer->Resolve(u"big"));
  // A variable that neither is a literal type nor shares a name with one changes nothing, so With
  // returns the very same scope and pointers can be compared.
  EXPECT_EQ(outer->With({{u"other", Value::Number(1)}}).get(), outer.get()) << "no change";
  // Hiding the only type leaves nothing, and the result is the shared empty scope again rather
  // than another empty one.
  EXPECT_EQ(outer->With({{u"Size", Value::Number(1)}}).get(), empty.get())
      << "a variable named like the type hides it";
  // A type declared under another name is not a literal type.
  EXPECT_EQ(empty->With({{u"Other", Value::Object(size)}}).get(), empty.get());
}

TEST(PatternLiteralsTest, CompoundWords) {
  // `raw` accepts each node and `free` each name, so the table shows what the shape of the text
  // alone decides.
  auto raw = [](const Syntax::ExprNode*) { return true; };
  auto free = [](std::u16string_view) { return true; };
  struct Case {
    const char16_t* Text;
    const char* Word;
  };
  // A text such as my-first-post also parses as an expression, yet should be read as one word.
  // Spaces around the minus or a plus sign keep it an expression, and a single name is not a
  // compound.
  const Case cases[] = {
      {u"my-first-post", "my-first-post"},
      {u"1.4.2", "1.4.2"},
      {u"1+2", nullptr},
      {u"a - b", nullptr},
      {u"name", nullptr},
      {u"a.b.c", "a.b.c"},
  };
  for (const Case& c : cases) {
    Syntax::ParseResult parse = Syntax::ExpressionParser::ParseExpression(c.Text);
    ASSERT_TRUE(parse.Root()) << U8(c.Text);
    // The tree and the text must belong together, so the text passed here is the one just parsed.
    auto word = PatternLiterals::WordOf(parse.Root(), c.Text, raw, free);
    if (c.Word) {
      ASSERT_TRUE(word) << U8(c.Text);
      EXPECT_EQ(U8(*word), c.Word);
    } else {
      EXPECT_FALSE(word) << U8(c.Text);
    }
  }
  Syntax::ParseResult parse = Syntax::ExpressionParser::ParseExpression(u"my-post");
  // Only "post" counts as taken. One part that is already in use is enough to keep my-post from
  // being read as a word.
  auto taken = [](std::u16string_view name) { return name != u"post"; };
  EXPECT_FALSE(PatternLiterals::WordOf(parse.Root(), u"my-post", raw, taken));
  EXPECT_TRUE(PatternLiterals::ReadsWords(u"string"));
}

TEST(PatternLiteralsTest, StaticConversionsAreDoneOnce) {
  Ref<RefinedType> slug = PatternType(u"Slug", u"/^[a-z-]+$/");
  // Slug adds just a pattern to string and is its own static root. The single conversion expected
  // below is tested for this kind of type.
  ASSERT_EQ(slug->StaticTextRoot(), slug.Get());
  PatternLiteral literal(u"my-post", slug);
  int calls = 0;
  // Counts its calls and returns the word unchanged, so the second Convert can give the right text
  // only from the kept result.
  auto convert = [&](const TypeRefPtr& type, const Value& word) {
    ++calls;
    EXPECT_EQ(U8(type->Name), "Slug");
    return word;
  };
  EXPECT_EQ(U8(Values::ToStr(literal.Convert(convert))), "my-post");
  EXPECT_EQ(U8(Values::ToStr(literal.Convert(convert))), "my-post");
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace Wendril::Core

namespace Wendril::Core {
namespace {

TEST(PatternLiteralScopeTest, ManyThreadsShareOneBoundedCache) {
  Ref<RefinedType> code = PatternType(u"Code", u"/^c[0-9]+$/");
  auto scope = PatternLiteralScope::Empty()->With({{u"Code", Value::Object(code)}});
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // `t` is copied because the loop changes it while the threads run. The rest is captured by
    // reference, which holds because the threads are joined before the test ends.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        std::u16string word(1, u'c');
        // Each thread has its own range, 0 to 1999 for the first and 6000 to 7999 for the last.
        // That makes 8000 different words, so the cache keeps meeting new ones.
        word += Values::FormatNumber(t * 2000 + i);
        auto literal = scope->Resolve(word);
        ASSERT_TRUE(literal);
        // A failed ASSERT inside the lambda ends only this thread's work; the other threads
        // continue.
        ASSERT_EQ(literal->Word, word);
        // With x in front the same digits no longer fit the pattern, so failed lookups run
        // alongside successful ones.
        word.front() = u'x';
        ASSERT_FALSE(scope->Resolve(word));
      }
    });
  }
  // Each thread must be joined before the vector is destroyed, as destroying a joinable
  // std::thread ends the program.
  for (std::thread& thread : threads) thread.join();
  // A word past 256 characters is resolved without being remembered.
  EXPECT_TRUE(scope->Resolve(u"c" + std::u16string(300, u'1')));
}

}  // namespace
}  // namespace Wendril::Core
