/*
 * Checks how signature text is read into parameters and what follows from them: the rewritten
 * label, the argument limits, groups of alternatives, callback fitting and binding slots. The
 * tests begin with Signature::Parse or with parameters built by hand, then ask the result for
 * derived values, comparing text as UTF-8. Most cases stand alone, but the native table test
 * changes state shared by the whole process, so it resets that table at both ends.
 */
#include <limits>

#include <gtest/gtest.h>

#include "Wendril.Syntax/Metadata/BindingPlan.h"
#include "Wendril.Syntax/Metadata/CallableInfo.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Metadata/Signature.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

// The maximum reported when a rest parameter, or a callable without signatures, leaves the number
// of arguments open.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

std::string U8(std::u16string_view text) { return Utf8::Encode(text); }

TEST(Signature, LabelsReadBackAsWritten) {
  struct Case {
    std::u16string text, label;
    int32_t min, max;
  };
  // A rest parameter lifts the maximum to kMax and needs no argument itself. Group members raise
  // the maximum but not the minimum, so four alternatives plus invert? give 0 and 5, and
  // add|remove gives 0 and 2 even without a question mark. Spaces around the bars between words
  // are dropped, while those between bracketed alternatives stay.
  const Case cases[] = {
      {u"", u"", 0, 0},
      {u"   ", u"", 0, 0},
      {u"count: number, values...: Self", u"count: number, values...: Self", 1, kMax},
      {u"by: fn(value, key?), order?: asc|desc", u"by: fn(value, key?), order?: asc|desc", 1, 2},
      {u"and|or|xor|shift?: number, invert?: bool", u"and|or|xor|shift?: number, invert?: bool", 0,
       5},
      {u"(row: number | rows: bool)?, (column: number | columns: bool)?",
       u"(row: number | rows: bool)?, (column: number | columns: bool)?", 0, 4},
      {u"algorithm?: argon2id | bcrypt", u"algorithm?: argon2id|bcrypt", 0, 1},
      {u"fn(item, index?), last?: bool", u"fn(item, index?), last?: bool", 1, 2},
      {u"path: string, method?: string", u"path: string, method?: string", 1, 2},
      {u"add|remove: file", u"add|remove: file", 0, 2},
      {u"by?: fn(item)", u"by?: fn(item)", 0, 1},
  };
  for (const Case& c : cases) {
    Signature s = Signature::Parse(c.text);
    EXPECT_EQ(U8(s.Label()), U8(c.label)) << U8(c.text);
    EXPECT_EQ(s.MinArgs(), c.min) << U8(c.text);
    EXPECT_EQ(s.MaxArgs(), c.max) << U8(c.text);
  }
}

TEST(Signature, ParameterParts) {
  Signature rest = Signature::Parse(u"count: number, values...: Self");
  ASSERT_EQ(rest.Parameters.size(), 2u);
  EXPECT_TRUE(rest.Parameters[1].Rest);
  EXPECT_EQ(U8(rest.Parameters[1].Name), "values");
  EXPECT_EQ(U8(*rest.Parameters[1].Type), "Self");

  // The min rule is part of what is written after the type, and it is what makes this parameter
  // non-empty text. A rest parameter without a type keeps Type unset instead of getting a default.
  Signature text = Signature::Parse(u"name: string(min: 1), params...");
  EXPECT_TRUE(text.Parameters[0].IsNonEmptyText());
  EXPECT_TRUE(text.Parameters[1].Rest);
  EXPECT_FALSE(text.Parameters[1].Type.has_value());

  // Alternatives that aren't types are kept as Words and the type becomes string. In the next case
  // int|string are both types, so the union stays in Type and Words is empty.
  Signature words = Signature::Parse(u"algorithm?: argon2id | bcrypt");
  EXPECT_EQ(words.Parameters[0].Words, (std::vector<std::u16string>{u"argon2id", u"bcrypt"}));
  EXPECT_EQ(U8(*words.Parameters[0].Type), "string");

  Signature types = Signature::Parse(u"which: int|string, raw?: bool");
  EXPECT_TRUE(types.Parameters[0].Words.empty());
  EXPECT_EQ(U8(*types.Parameters[0].Type), "int|string");
  EXPECT_TRUE(types.Parameters[1].IsFlag());

  Signature callback = Signature::Parse(u"by: fn(value, key?), order?: asc|desc");
  ASSERT_EQ(callback.Parameters.size(), 2u);
  EXPECT_EQ(U8(*callback.Parameters[0].Type), "fn");
  // Callback is a pointer, so the test has to stop here when it is null, before the lines below
  // follow it.
  ASSERT_TRUE(callback.Parameters[0].Callback);
  EXPECT_EQ(callback.Parameters[0].Callback->Parameters.size(), 2u);
  EXPECT_TRUE(callback.Parameters[0].Callback->IsCallback());
  EXPECT_TRUE(callback.HasWordsOrGroups());

  // With no name in front, fn becomes the parameter's own name and the argument can only be given
  // by position.
  Signature bare = Signature::Parse(u"fn(item, index?), last?: bool");
  EXPECT_EQ(U8(bare.Parameters[0].Name), "fn");
  EXPECT_TRUE(bare.Parameters[0].PositionalOnly);
  EXPECT_FALSE(bare.Parameters[0].Optional);
  EXPECT_EQ(U8(bare.Parameters[0].Label()), "fn(item, index?)");

  Signature group = Signature::Parse(u"and|or|xor|shift?: number, invert?: bool");
  ASSERT_EQ(group.Parameters.size(), 5u);
  // The type is written once, after shift, yet all four names carry it and share one Group value.
  // The fifth parameter, invert, belongs to no group, which is why Groups() below holds a single
  // entry of four.
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(group.Parameters[i].Optional);
    EXPECT_TRUE(group.Parameters[i].GroupOptional);
    EXPECT_EQ(group.Parameters[i].Group, group.Parameters[0].Group);
    EXPECT_EQ(U8(*group.Parameters[i].Type), "number");
  }
  ASSERT_EQ(group.Groups().size(), 1u);
  EXPECT_EQ(group.Groups()[0].size(), 4u);

  Signature two =
      Signature::Parse(u"(row: number | rows: bool)?, (column: number | columns: bool)?");
  // Each bracketed pair is a group of its own: row and rows are parameters 0 and 1, so column, at
  // index 2, has to carry a different Group value.
  EXPECT_EQ(two.Groups().size(), 2u);
  EXPECT_NE(two.Parameters[0].Group, two.Parameters[2].Group);

  EXPECT_TRUE(Signature::Parse(u"table: model|string").Parameters[0].AcceptsModel());
}

TEST(Signature, PositionalCallsAndCallbacks) {
  // The target is the function being called, and the argument describes the values handed to it by
  // position. A date fits b because its type is any, an int doesn't fit a, three values exceed the
  // maximum of two, and one value is too few for a: int, b: int.
  Signature target = Signature::Parse(u"a: string, b?: any");
  EXPECT_TRUE(target.AcceptsPositionalCall(Signature::Parse(u"x: string")));
  EXPECT_TRUE(target.AcceptsPositionalCall(Signature::Parse(u"x: string, y: date")));
  EXPECT_FALSE(target.AcceptsPositionalCall(Signature::Parse(u"x: int")));
  EXPECT_FALSE(target.AcceptsPositionalCall(Signature::Parse(u"x: string, y: int, z: int")));
  EXPECT_FALSE(
      Signature::Parse(u"a: int, b: int").AcceptsPositionalCall(Signature::Parse(u"x: int")));
  // A fixed set of words is narrower than string, so a value known only to be a string isn't
  // accepted.
  EXPECT_FALSE(
      Signature::Parse(u"o: asc|desc").AcceptsPositionalCall(Signature::Parse(u"x: string")));

  // The function comes first and the callback second. With one value supplied, item, index? can
  // run, but a, b still lacks a required one.
  EXPECT_TRUE(
      ParameterInfo::FitsCallback(Signature::Parse(u"item, index?"), Signature::Parse(u"x")));
  EXPECT_FALSE(ParameterInfo::FitsCallback(Signature::Parse(u"a, b"), Signature::Parse(u"x")));
}

// A function of plain names fits a callback by its count alone: the same
// answer as the signature built from those names.
TEST(Signature, NamesOnlyFitAsTheirSignatureWould) {
  const std::u16string_view callbacks[] = {
      u"item, index?",        u"a, b",      u"x",         u"",         u"rest...",
      u"key, value, more...", u"x: string", u"x, y: int", u"fn(a, b)", u"pick: asc|desc"};
  for (std::u16string_view text : callbacks) {
    const Signature callback = Signature::Parse(text);
    for (std::size_t count = 0; count < 5; ++count) {
      // The names come out as pa, pb and so on, all required and untyped, so only their number can
      // decide the answer.
      std::vector<ParameterInfo> names;
      for (std::size_t i = 0; i < count; ++i)
        names.emplace_back(u"p" + std::u16string(1, static_cast<char16_t>(u'a' + i)));
      const Signature own(std::move(names));
      // TakesNamesOnly must agree with whichever full check applies to this signature, so a change
      // to either check has to be matched there.
      const bool built = callback.IsCallback() ? ParameterInfo::FitsCallback(own, callback)
                                               : own.AcceptsPositionalCall(callback);
      EXPECT_EQ(callback.TakesNamesOnly(count), built) << U8(text) << " with " << count;
    }
  }
}

TEST(CallableInfo, CountsAndLabels) {
  CallableInfo route(CallableKind::Command, u"route_match", u"",
                     {Signature::Parse(u"path: string, method?: string")});
  EXPECT_EQ(U8(route.Labels()[0]), "@route_match(path: string, method?: string)");
  EXPECT_TRUE(route.Planned());

  // The limits span both signatures: the lowest minimum is 0, from x?, y?, z?, and the highest
  // maximum is 3, where a, b? alone would give 1 and 2.
  CallableInfo method(CallableKind::Method, u"sort", u"",
                      {Signature::Parse(u"a, b?"), Signature::Parse(u"x?, y?, z?")});
  EXPECT_EQ(U8(method.Labels()[1]), "->sort(x?, y?, z?)");
  EXPECT_EQ(method.MinArgs(), 0);
  EXPECT_EQ(method.MaxArgs(), 3);

  // Without signatures the limits run from 0 to kMax, so no argument count falls outside them.
  CallableInfo none(CallableKind::Command, u"x", u"", {});
  EXPECT_EQ(none.MinArgs(), 0);
  EXPECT_EQ(none.MaxArgs(), kMax);
  CallableInfo other(CallableKind::Other, u"x", u"", {});
  EXPECT_FALSE(other.Planned());
}

// A package builds its parameters field by field, a record parameter with
// its own fields, and copies and moves them like any value.
TEST(Signature, ParametersAreBuiltAndCopiedOutsideTheParser) {
  ParameterInfo name(u"name");
  name.Type = u"string";
  ParameterInfo age(u"age");
  age.Type = u"int";
  age.Optional = true;
  ParameterInfo person(u"person");
  person.Type = u"map";
  person.Fields = {name, age};

  // The assignment is made before copy is moved away, so assigned must still have both fields
  // afterwards. From then on only assigned and moved are used.
  ParameterInfo copy = person;
  ParameterInfo assigned;
  assigned = copy;
  ParameterInfo moved = std::move(copy);
  ASSERT_EQ(assigned.Fields.size(), 2u);
  EXPECT_EQ(U8(assigned.Fields[1].Label()), "age?: int");
  EXPECT_EQ(U8(moved.Label()), "person: map");

  std::vector<ParameterInfo> parameters{moved, ParameterInfo(u"rest")};
  parameters[1].Rest = true;
  const Signature signature(std::move(parameters));
  const Signature again = signature;
  EXPECT_EQ(U8(again.Label()), "person: map, rest...");
  EXPECT_EQ(again.MinArgs(), 1);
  EXPECT_EQ(U8(again.Parameters[0].Fields[0].Label()), "name: string");
}

// Callbacks nest a level or two in real signatures; a generated text nested
// a hundred thousand deep is read to a fixed depth instead of exhausting the
// stack.
TEST(Signature, DeeplyNestedCallbacksStopAtAFixedDepth) {
  struct Case {
    std::u16string open, close;
  };
  // The nested callback stands alone, behind a name, or after another parameter with a question
  // mark on every closing bracket.
  const Case cases[] = {{u"fn(", u")"}, {u"by: fn(", u")"}, {u"fn(x, ", u")?"}};
  for (const Case& c : cases) {
    std::u16string text;
    for (int i = 0; i < 100000; ++i) text += c.open;
    for (int i = 0; i < 100000; ++i) text += c.close;
    const Signature signature = Signature::Parse(text);
    int32_t depth = 0;
    const Signature* level = &signature;
    // Follows the last parameter because in the third form the callback comes after x. The levels
    // are owned by signature, which must stay alive during the walk.
    while (!level->Parameters.empty() && level->Parameters.back().Callback) {
      level = level->Parameters.back().Callback.get();
      ++depth;
    }
    EXPECT_EQ(depth, 32) << U8(c.open);
    EXPECT_FALSE(signature.Label().empty());
    const Signature copy = signature;
    EXPECT_EQ(copy.MinArgs(), signature.MinArgs());
  }
  // Two levels read in full, as packages write them.
  EXPECT_EQ(U8(Signature::Parse(u"by: fn(item, fn(a, b?))").Label()), "by: fn(item, fn(a, b?))");
}

TEST(Signature, RawTextFollowsTheNativeTable) {
  NativeTypes::ResetForTests();
  Signature s = Signature::Parse(u"who: handlex, kind: word");
  // Straight after the reset word has a raw text, but handlex is unknown and has none.
  EXPECT_FALSE(s.BindingSlots()[0].RawText.has_value());
  EXPECT_EQ(U8(*s.BindingSlots()[1].RawText), "word");
  NativeTypeInfo handle;
  handle.Name = u"handlex";
  handle.RawText = u"handle";
  NativeTypes::Register(handle);
  // The same Signature is asked again without being parsed anew, so raw text has to be looked up
  // when the slots are requested and not fixed during parsing.
  EXPECT_EQ(U8(*s.BindingSlots()[0].RawText), "handle");
  EXPECT_EQ(U8(*s.BindingSlots()[0].Match(u"@ada")), "@ada");
  NativeTypes::ResetForTests();
}

}  // namespace
}  // namespace Wendril::Syntax
