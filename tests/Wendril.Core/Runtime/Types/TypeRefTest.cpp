/*
 * Covers type references from text to use: what parses and what does not, the parsed shape,
 * printing, options, and the names a reference resolves to. Later tests turn references with
 * options into refined types and check that derived copies carry over the right fields. The last
 * ones watch the process-wide parse cache, comparing pointers to tell a cached parse from a new
 * one. Parse answers null for a text it cannot read, so most tests assert the pointer before they
 * use it.
 */
#include <map>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Support/FakeScope.h"
#include "Wendril.Core/Runtime/Types/RefinedType.h"
#include "Wendril.Core/Runtime/Types/TypeContext.h"
#include "Wendril.Core/Runtime/Types/TypeRef.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

std::string U8(const std::u16string& text) { return Syntax::Utf8::Encode(text); }

using Testing::FakeScope;

TEST(TypeRefTest, TextsReadAndPrintBackUnchanged) {
  // These texts are already in the printed form. Others change on the way: extra spaces go and
  // double quotes become single ones.
  const char16_t* texts[] = {
      u"(draft|live)[]",
      u"number[][]",
      u"int[]?",
      u"string(min: 1)",
      u"string(min: 1)?",
      u"set(of: email)",
      u"string(min: 1)[]",
      u"Post.title",
      u"int|uuid",
      u"Post.fields",
      u"map",
  };
  for (const char16_t* text : texts) {
    TypeRefPtr reference = TypeRef::Parse(text);
    ASSERT_TRUE(reference) << U8(text);
    EXPECT_EQ(U8(reference->ToString()), U8(text));
  }
}

// A "?" stands only at the end: an optional marks the whole reference.
TEST(TypeRefTest, OptionalBeforeListSuffixDoesNotRead) {
  EXPECT_FALSE(TypeRef::Parse(u"int?[]"));
  // The brackets are not kept. They group the list before the mark, which is the meaning int[]?
  // already has.
  EXPECT_EQ(U8(TypeRef::Parse(u"(int[])?")->ToString()), "int[]?");
}

TEST(TypeRefTest, ShapeOfParsedReferences) {
  struct Case {
    const char16_t* Text;
    const char* Name;
    int Depth;
    bool Optional;
  };
  // Brackets around a single name or a list leave no trace in the shape: (int)[] equals int[],
  // with depth 1. Built-in names are lowered, as INT shows, and a union becomes one name without
  // spaces around its bars. The list depth and the optional mark sit on the same reference, so
  // int[]? has depth 1 and is optional.
  const Case cases[] = {
      {u"int[]?", "int", 1, true},
      {u"(draft|live)[]", "draft|live", 1, false},
      {u"(int)[]", "int", 1, false},
      {u"(int[])?", "int", 1, true},
      {u"INT", "int", 0, false},
      {u"  string  ", "string", 0, false},
      {u"draft | live", "draft|live", 0, false},
      {u"'a' | \"b\"", "'a'|'b'", 0, false},
  };
  for (const Case& c : cases) {
    TypeRefPtr r = TypeRef::Parse(c.Text);
    ASSERT_TRUE(r) << U8(c.Text);
    EXPECT_EQ(U8(r->Name), c.Name) << U8(c.Text);
    EXPECT_EQ(r->ListDepth, c.Depth) << U8(c.Text);
    EXPECT_EQ(r->Optional, c.Optional) << U8(c.Text);
  }
}

TEST(TypeRefTest, TextsThatDoNotRead) {
  // Some of these are near misses of texts that read: (int[])? is fine but (int[])[] is not, and
  // set needs the colon after of. Option values must be plain, which rules out $n. A key given
  // twice inside a map value spoils the whole text, unlike an option given twice, where the last
  // one wins.
  const char16_t* texts[] = {u"",
                             u"   ",
                             u"int[",
                             u"set(of int)",
                             u"string(min: $n)",
                             u"(int[])[]",
                             u"money(rates: {EUR: 1, EUR: 2})",
                             u"1x",
                             u"Post..fields",
                             u"Post."};
  for (const char16_t* text : texts) EXPECT_FALSE(TypeRef::Parse(text)) << U8(text);
  EXPECT_FALSE(TypeRef::Parse(std::nullopt));
}

// Generated texts nested past the limit do not read, and reading them stays
// shallow and linear; at the limit they still read.
TEST(TypeRefTest, NestingIsBoundedByTheParsersLimit) {
  // Repeats the opening part, puts the inner text once, then repeats the closing part: "(", "int",
  // ")" at depth 2 gives ((int)).
  auto nested = [](const std::u16string& open, const std::u16string& inner,
                   const std::u16string& close, int depth) {
    std::u16string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
  };
  std::u16string lists = u"int";
  for (int i = 0; i < 50000; ++i) lists += u"[]";
  // The exact edge is shown with list suffixes: 128 read and 129 do not. The very deep rows would
  // exhaust the stack of a reader that recursed once per level without a limit.
  struct Case {
    std::u16string text;
    bool reads;
  } cases[] = {
      {nested(u"set(of: ", u"int", u")", 20000), false},
      {nested(u"(bool|", u"int", u")", 10000), false},
      {nested(u"(", u"int", u")", 20000), false},
      {lists, false},
      {nested(u"set(of: ", u"int", u")", 100), true},
      {nested(u"(bool|", u"int", u")", 100), true},
      {u"int" + nested(u"", u"", u"[]", 128), true},
      {u"int" + nested(u"", u"", u"[]", 129), false},
      // Brackets inside quoted option texts do not count.
      {u"string(pattern: '" + std::u16string(300, u'(') + u"')", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TypeRef::Parse(c.text) != nullptr, c.reads) << U8(c.text.substr(0, 40));
    // Both calls must agree on each row, which ties a refusal to the depth and not to some other
    // fault in the text. Labels are cut to 40 characters because some of the texts are huge.
    EXPECT_EQ(TypeRef::NestsTooDeeply(c.text), !c.reads) << U8(c.text.substr(0, 40));
  }
  EXPECT_EQ(TypeRef::Parse(u"int" + nested(u"", u"", u"[]", 128))->ListDepth, 128);
  // Many list members side by side are no nesting.
  std::u16string wide = u"int[]";
  // Gives 301 members, each a list of depth 1. Suffixes are not summed across the bars, or this
  // would pass the limit of 128.
  for (int i = 0; i < 300; ++i) wide += u"|string[]";
  EXPECT_FALSE(TypeRef::NestsTooDeeply(wide));
}

TEST(TypeRefTest, OptionsAndBase) {
  TypeRefPtr r = TypeRef::Parse(u"string(min: 1)");
  ASSERT_TRUE(r);
  EXPECT_EQ(U8(r->Name), "string");
  ASSERT_TRUE(r->Base);
  EXPECT_EQ(U8(r->Base->Name), "string");
  // Options make an outer reference around a plain one. Both are named string, but only the inner
  // Base counts as built in.
  EXPECT_FALSE(r->IsBuiltIn());
  EXPECT_TRUE(r->Base->IsBuiltIn());
  EXPECT_EQ(r->Options->Get(u"min").AsNumber(), 1);
  EXPECT_EQ(U8(r->Root(nullptr)), "string");

  // A repeated option is no error: one entry remains, with the later value.
  TypeRefPtr twice = TypeRef::Parse(u"x(min: 1, min: 2)");
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->Options->Count(), 1u);
  EXPECT_EQ(twice->Options->Get(u"min").AsNumber(), 2);

  TypeRefPtr set = TypeRef::Parse(u"set(of: email)");
  // The of option is lifted out into SetItem, a parsed reference of its own.
  ASSERT_TRUE(set && set->SetItem);
  EXPECT_EQ(U8(set->Name), "set");
  EXPECT_EQ(U8(set->SetItem->Name), "email");

  TypeRefPtr rates = TypeRef::Parse(u"money(rates: {EUR: 1, USD: 1.1})");
  ASSERT_TRUE(rates);
  EXPECT_TRUE(rates->Options->Get(u"rates").IsMap());
}

TEST(TypeRefTest, PlainOptionValues) {
  // One option for each form a plain value can take. A bare word, a dotted path and @admin all
  // become text, with the sign kept, while slashes make a regex.
  TypeRefPtr r = TypeRef::Parse(
      u"x(a: -2, b: 'q', c: word, d: @admin, e: true, f: null, "
      u"g: [1, two], h: a.b.c, i: /x+/i)");
  ASSERT_TRUE(r);
  const MapObject& o = *r->Options;
  EXPECT_EQ(o.Get(u"a").AsNumber(), -2);
  EXPECT_EQ(U8(Values::ToStr(o.Get(u"b"))), "q");
  EXPECT_EQ(U8(Values::ToStr(o.Get(u"c"))), "word");
  EXPECT_EQ(U8(Values::ToStr(o.Get(u"d"))), "@admin");
  EXPECT_TRUE(o.Get(u"e").IsBool() && o.Get(u"e").AsBool());
  // Contains is asked too, since a null value alone would not prove that the key was stored.
  EXPECT_TRUE(o.Contains(u"f") && o.Get(u"f").IsNull());
  EXPECT_EQ(Values::ListCount(o.Get(u"g")), 2u);
  EXPECT_EQ(U8(Values::ToStr(o.Get(u"h"))), "a.b.c");
  EXPECT_EQ(o.Get(u"i").Kind(), ValueKind::Regex);
}

TEST(TypeRefTest, RootAndRuntimeNames) {
  struct Case {
    const char16_t* Text;
    const char* Root;
    const char* Runtime;
  };
  // Root answers list for each list, whatever its items, while RuntimeName keeps the item and the
  // depth. The runtime name folds int and float into number, writes a bare list as any[], and
  // drops options and the optional mark.
  const Case cases[] = {
      {u"int[]", "list", "number[]"},
      {u"int[][]", "list", "number[][]"},
      {u"list", "list", "any[]"},
      {u"float", "float", "number"},
      {u"string", "string", "string"},
      {u"Repo[]", "list", "Repo[]"},
      {u"string(min: 1)", "string", "string"},
      {u"int?", "int", "number"},
  };
  for (const Case& c : cases) {
    TypeRefPtr r = TypeRef::Parse(c.Text);
    ASSERT_TRUE(r) << U8(c.Text);
    EXPECT_EQ(U8(r->Root(nullptr)), c.Root) << U8(c.Text);
    EXPECT_EQ(U8(r->RuntimeName(nullptr)), c.Runtime) << U8(c.Text);
  }
}

TEST(TypeRefTest, DeclaredRefinedTypeRootFollowsTheScope) {
  FakeScope scope;
  // Slug is made from string and then entered in the scope under its name. With the scope, the
  // root follows the declaration to string; with none, the name cannot be resolved and stands for
  // itself.
  auto slug = MakeRef<RefinedType>(u"Slug", TypeRef::Parse(u"string"), nullptr, std::nullopt,
                                   &scope, nullptr, nullptr);
  scope.names[u"Slug"] = Value::Object(slug);
  TypeRefPtr r = TypeRef::Parse(u"Slug");
  EXPECT_EQ(U8(r->Root(&scope)), "string");
  EXPECT_EQ(U8(r->Root(nullptr)), "Slug");
  EXPECT_EQ(U8(r->RuntimeName(&scope)), "string");
}

TEST(TypeRefTest, RefinedFromOptions) {
  TypeRefPtr r = TypeRef::Parse(u"string(min: 3)");
  Ref<RefinedType> type = r->Refined(nullptr, nullptr);
  ASSERT_TRUE(type);
  EXPECT_EQ(U8(type->Name()), "string(min: 3)");
  EXPECT_EQ(U8(type->Root()), "string");
  EXPECT_TRUE(type->Base->SkipsDefaults);
  // Comparing addresses is sound because type still holds the first object, so a second one could
  // not take its place in memory.
  EXPECT_EQ(type.Get(), r->Refined(nullptr, nullptr).Get()) << "cached for the same scope";
  // The text has 2 characters against a min of 3, which gives exactly one message.
  auto messages = type->Rules->CheckPlain(Value::Text(u"ab"), nullptr, nullptr, true);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(U8(messages[0]), "must be at least 3 characters");
}

TEST(TypeRefTest, RefinedRaisesRuleProblems) {
  struct Case {
    const char16_t* Text;
    const char* Message;
  };
  // The second message stops at the colon, because the regex engine's own explanation follows it.
  const Case cases[] = {
      {u"string(maxx: 3)",
       "string(maxx: 3) has no rule or option 'maxx'. Use min, max, pattern, one_of, not."},
      {u"string(pattern: '[')", "string(pattern: '['): pattern [ isn't a regular expression: "},
  };
  for (const Case& c : cases) {
    try {
      TypeRef::Parse(c.Text)->Refined(nullptr, nullptr);
      // Reached only when Refined did not throw.
      ADD_FAILURE() << U8(c.Text);
    } catch (const WendrilException& error) {
      EXPECT_EQ(U8(error.Type()), "Type");
      // A search backwards from position 0 can match only at the start, so this tests for a
      // prefix.
      EXPECT_EQ(U8(error.Message()).rfind(c.Message, 0), 0u) << U8(error.Message());
    }
  }
}

TEST(TypeRefTest, CopiesKeepFieldsAndStartClean) {
  TypeRefPtr r = TypeRef::Parse(u"string(min: 1)");
  TypeRefPtr same = r->WithOptional(false);
  // Nothing changes, so the same object comes back instead of a copy.
  EXPECT_EQ(same.get(), r.get());
  TypeRefPtr maybe = r->WithOptional(true);
  EXPECT_EQ(U8(maybe->ToString()), "string(min: 1)?");
  EXPECT_EQ(U8(r->ListOf()->ToString()), "string(min: 1)[]");
  // Item takes off one list level and the optional mark with it: int[][]? becomes int[].
  EXPECT_EQ(U8(TypeRef::Parse(u"int[][]?")->Item()->ToString()), "int[]");
  TypeRefPtr without = r->WithoutDefaults();
  EXPECT_TRUE(without->SkipsDefaults);
  // The flag belongs to the one copy it was set on; a list made from that copy starts without it.
  EXPECT_FALSE(without->ListOf()->SkipsDefaults);
  EXPECT_EQ(U8(TypeRef::Any(true)->ToString()), "any?");
}

}  // namespace
}  // namespace Wendril::Core

namespace Wendril::Core {
namespace {

TEST(TypeRefCacheTest, ParsedAgainAfterANativeTypeRegisters) {
  TypeRefPtr before = TypeRef::Parse(u"zipcode");
  ASSERT_TRUE(before);
  // An unknown name still reads, since it may be declared elsewhere; it just is not built in.
  EXPECT_FALSE(before->IsBuiltIn());
  EXPECT_EQ(TypeRef::Parse(u"zipcode").get(), before.get())
      << "a repeat is answered from the cache";
  Syntax::NativeTypeInfo info;
  info.Name = u"zipcode";
  Syntax::NativeTypes::Register(info);
  TypeRefPtr after = TypeRef::Parse(u"zipcode");
  // Registering the type must make the cached parse stale, or zipcode would stay unknown. The old
  // reference is still held, so the new one cannot share its address.
  EXPECT_NE(after.get(), before.get());
  EXPECT_TRUE(after->IsBuiltIn());
  // Puts the table back so that later tests do not find zipcode built in.
  Syntax::NativeTypes::ResetForTests();
}

TEST(TypeRefCacheTest, BoundedAndSafeFromManyThreads) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 3000; ++i) {
        // Each thread has its own range: thread 0 uses 0 to 2999, thread 3 uses 9000 to 11999.
        // That makes 12000 different texts, well over the bound of 4096, so entries are dropped
        // while other threads read and add.
        std::u16string text = u"string(max: " + Values::FormatNumber(t * 3000 + i) + u")";
        TypeRefPtr r = TypeRef::Parse(text);
        // A failed assertion here returns from this thread's lambda, not from the test.
        ASSERT_TRUE(r);
        ASSERT_EQ(r->ToString(), text);
      }
    });
  }
  // The size is read after the joins, when no thread adds entries any more.
  for (std::thread& thread : threads) thread.join();
  EXPECT_LE(TypeRef::CacheSize(), 4096u);
}

// Ten thousand new texts pass through the bounded table; a text asked for
// all along keeps its one parse instead of losing it when the table fills.
TEST(TypeRefCacheTest, TextsInUseSurviveAFloodOfNewOnes) {
  // Held for the whole test, so an equal address later means the same parse and not a new object
  // in reused memory.
  const TypeRefPtr first = TypeRef::Parse(u"string(min: 2)");
  for (int i = 0; i < 10000; ++i) {
    // Starting at 100000 keeps these texts clear of the numbers used by the thread test, so each
    // one is new to the table.
    TypeRef::Parse(u"string(max: " + Values::FormatNumber(100000 + i) + u")");
    // At most 100 new texts pass between two requests, far fewer than the table holds, so the
    // entry is always recently used when room is needed.
    if (i % 100 == 0) {
      EXPECT_EQ(TypeRef::Parse(u"string(min: 2)").get(), first.get()) << i;
    }
  }
  EXPECT_EQ(TypeRef::Parse(u"string(min: 2)").get(), first.get());
  EXPECT_LE(TypeRef::CacheSize(), 4096u);
}

}  // namespace
}  // namespace Wendril::Core
