/*
 * Checks how text and data are laid out and moved between shapes: templates filled from a scope,
 * records built from named fields or JSON text, field defaults, and list values that know their
 * neighbours. The tests declare what they need in a Declarations and hand its Evaluator, Scope and
 * Module to the call under test. Expected results are compared as UTF-8 text, mostly JSON, so a
 * difference in key order or spacing counts as a failure.
 */
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "ShapesTestSupport.h"
#include "Wendril.Core/Runtime/Shapes/DerivedFields.h"
#include "Wendril.Core/Runtime/Shapes/Neighbours.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Shapes/TextLayout.h"
#include "Wendril.Core/Runtime/Types/RefinedType.h"
#include "Wendril.Core/Runtime/Types/RefinedTypeValue.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Testing::Declarations;

std::string U8(std::u16string_view text) { return Syntax::Utf8::Encode(text); }

TEST(TextLayout, ValuesKeepTheirLinesWhileLiteralTextIsTidied) {
  Declarations d;
  // The two spaces before "two" belong to the value and must survive, although the indentation of
  // the template around it is removed.
  d.Scope.Declare(u"poem", Value::Text(u"one\n  two"));
  d.Scope.Declare(u"tag", Value::Text(u"<b>"));
  d.Scope.Declare(u"empty", Value::Text(u""));
  TextLayout::Escape html = [](std::u16string_view text) { return Values::HtmlEscape(text); };
  // In the first case the outer blank space and the common indentation go, but the poem's second
  // line keeps its own. In the second, {tag} is escaped, {!tag} is not, and the <i> written in the
  // template stays as it is. In the third, an empty value leaves nothing between x and y.
  struct Case {
    const char16_t* Text;
    bool Escape;
    const char* Result;
  } cases[] = {
      {u"\n    Verse: {poem}\n    end\n  ", false, "Verse: one\n  two\nend"},
      {u"a {tag} <i> {!tag}", true, "a &lt;b&gt; <i> <b>"},
      {u"  x{empty}y  ", true, "xy"},
  };
  for (const Case& c : cases) {
    // A null escape means that values are put in unchanged.
    EXPECT_EQ(U8(TextLayout::Fill(d.Evaluator, std::u16string_view(c.Text), &d.Scope, &d.Module,
                                  c.Escape ? &html : nullptr)),
              c.Result)
        << U8(c.Text);
  }
  // With this path the template text is kept as written: the same kind of outer newlines and
  // indentation that were trimmed above now stay. The spaces before "two" are the poem's own, not
  // added to match the placeholder.
  d.Module.PathText = u"page.wendril";
  EXPECT_EQ(
      U8(TextLayout::Fill(d.Evaluator, std::u16string_view(u"\n  {poem}\n"), &d.Scope, &d.Module)),
      "\n  one\n  two\n");
}

TEST(RecordCall, FieldsByNameFollowFromPaths) {
  Declarations d;
  d.Run(
      uR"(<type name="Repo">
  <field name="name" type="string" />
  <field name="stars" type="int" from="stargazers_count" />
  <field name="owner" type="string" from="owner.login" />
</type>
<type name="Empty" extra="keep"><fn name="x" /></type>)");
  const RecordType& repo = *AsRecordType(d.Get(u"Repo"));
  auto named = MapObject::Make();
  named->Set(u"name", Value::Text(u"a"));
  named->Set(u"stars", Value::Number(12));
  named->Set(u"owner", Value::Text(u"pemra"));
  // NamedFields turns field names into the places that from gives: stars moves to
  // stargazers_count, and owner.login becomes an object inside an object. Construct can then read
  // named fields by the same paths as outside data, and its result is back under the field names.
  EXPECT_EQ(U8(Values::ToJson(Value::Object(repo.NamedFields(*named)), false)),
            R"({"name":"a","stargazers_count":12,"owner":{"login":"pemra"}})");
  Value record = repo.Construct(&d.Evaluator, {}, *named);
  EXPECT_EQ(U8(Values::ToJson(record, false)), R"({"name":"a","stars":12,"owner":"pemra"})");
  // Two positional values are one too many. The message names the first two fields as an example
  // and leaves out the third, owner; a type without fields shows only the dots.
  struct Case {
    const RecordType* Type;
    std::vector<Value> Positional;
    const char* Message;
  } cases[] = {
      {&repo,
       {Value(), Value()},
       "Repo() takes the data to check (Repo($data)) or its fields by name (Repo(name: ..., "
       "stars: ..."
       "))."},
      {AsRecordType(d.Get(u"Empty")),
       {Value(), Value()},
       "Empty() takes the data to check (Empty($data)) or its fields by name (Empty(...))."},
  };
  for (const Case& c : cases) {
    try {
      c.Type->Construct(&d.Evaluator, c.Positional, *MapObject::Make());
      ADD_FAILURE();
    } catch (const WendrilException& error) {
      EXPECT_EQ(U8(error.Type()), "Argument");
      EXPECT_EQ(U8(error.Message()), c.Message);
    }
  }
  // A single text is parsed as JSON and read by the from paths, so it must say stargazers_count,
  // not stars.
  Value from_text = repo.Construct(&d.Evaluator,
                                   {Value::Text(u"{\"name\": \"b\", \"stargazers_count\": 1, "
                                                u"\"owner\": {\"login\": \"x\"}}")},
                                   *MapObject::Make());
  EXPECT_EQ(U8(Values::ToJson(from_text, false)), R"({"name":"b","stars":1,"owner":"x"})");
}

TEST(RecordType, StoredDefaultsAreWrittenOutConstants) {
  Declarations d;
  d.Run(uR"(<type name="T" fields="a: int = 3, b: int = a, c: string = 5, d: int" />)");
  const RecordType& type = *AsRecordType(d.Get(u"T"));
  Value value;
  EXPECT_TRUE(type.TryStoredDefault(&d.Evaluator, u"a", value));
  EXPECT_EQ(value.AsNumber(), 3);
  EXPECT_FALSE(type.TryStoredDefault(&d.Evaluator, u"d", value));
  // An unknown field gives false, just like a field without a default, and doesn't throw.
  EXPECT_FALSE(type.TryStoredDefault(&d.Evaluator, u"nope", value));
  Value empty;
  // TryDefault goes further than TryStoredDefault: for d, which declares no default, it still
  // succeeds and gives 0 for the int.
  EXPECT_TRUE(type.TryDefault(&d.Evaluator, u"d", empty));
  EXPECT_EQ(empty.AsNumber(), 0);
}

TEST(Neighbours, MentionsAndMessages) {
#if defined(__SANITIZE_ADDRESS__)
  // Placed values hold the array that holds them (a neighbour knows its own
  // neighbours), a cycle only the interpreter's teardown cuts.
  __lsan::ScopedDisabler cycle_of_neighbours;
#endif
  DerivedFields::Install();
  // Only a .ahead that stands on its own counts. After $x it is a member of x, and in .aheadness
  // it is just the start of a longer name.
  EXPECT_TRUE(Neighbours::Mentions(u"fn next() => .ahead"));
  EXPECT_FALSE(Neighbours::Mentions(u"$x.ahead"));
  EXPECT_FALSE(Neighbours::Mentions(u".aheadness"));
  EXPECT_EQ(U8(Neighbours::MadeAlone(u"next", u"Key", u"Key", u"behind")),
            "->next() reads .behind, but this Key was made on its own, not read into a typed "
            "list, so it has no neighbours. A value knows its neighbours when its list is typed, "
            "such as $labels as Key[], or a Key[] parameter, field or variable.");
  Declarations d;
  d.Run(uR"(<type name="Key" with="string"><fn name="next" value=".ahead" /></type>)");
  auto* key = dynamic_cast<RefinedType*>(d.Get(u"Key").Object());
  ASSERT_NE(key, nullptr);
  // Reading the data as Key[] is what gives each item its neighbours.
  Value list = Shapes::Convert(&d.Evaluator, Values::ParseJson(u"[\"a\", \"b\", \"c\"]"), u"Key[]",
                               u"keys", &d.Scope, &d.Module);
  Value first = Values::ListAt(list, 0), middle = Values::ListAt(list, 1),
        last = Values::ListAt(list, 2);
  // The ends of the list answer null and don't throw, unlike a value that was never in a typed
  // list, as at the end of this test.
  EXPECT_TRUE(Neighbours::Read(first, u"behind").IsNull());
  EXPECT_TRUE(Neighbours::Read(last, u"ahead").IsNull());
  // One step back from b and one ahead gives b again, so a neighbour that was read knows its own
  // neighbours too.
  Value back = Neighbours::Read(Neighbours::Read(middle, u"behind"), u"ahead");
  EXPECT_EQ(U8(Values::ToStr(back)), "b");
  try {
    // Guard refuses by where the read happens, not by the value: middle has a neighbour ahead, but
    // this scope isn't that of one of Key's methods.
    Neighbours::Guard(middle, u"ahead", &d.Scope);
    FAIL();
  } catch (const WendrilException& error) {
    EXPECT_EQ(U8(error.Message()),
              ".ahead is read inside Key's own methods, such as fn next(): Key? => .ahead, where "
              "a value knows the list it was read into.");
  }
  // Converted as Key and not as part of a Key[], so there is no list to look in and the read
  // throws.
  Value alone =
      Shapes::Convert(&d.Evaluator, Value::Text(u"x"), u"Key", u"key", &d.Scope, &d.Module);
  EXPECT_THROW(Neighbours::Read(alone, u"ahead"), WendrilException);
}

}  // namespace
}  // namespace Wendril::Core
