/*
 * Checks that a record built by its type's RecordPlan, or changed by a field store, holds what the
 * slower general mapping makes of the same value. A row in each test's table declares a type with
 * one field f, runs the value through the mapper as the reference, then runs it through the plan
 * or SetField and compares the two results. The plan may also decline a value, and the first test
 * then checks that the value can still go to the mapper with the same outcome. Rows share one
 * Declarations object, so each row needs a type name of its own.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ShapesTestSupport.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/RecordPlan.h"
#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/NumberRange.h"
#include "Wendril.Core/Runtime/Values/SetValue.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Testing::Declarations;

// Runtime text is UTF-16. Encoding it lets the expectations compare and print ordinary strings.
std::string U8(std::u16string_view text) { return Syntax::Utf8::Encode(text); }

// What the mapper made of the data, or the message it raised.
struct Mapped {
  // Empty when the mapper threw; Error then holds its message.
  std::optional<Value> Made;
  std::string Error;
};

// Runs the reference path: Construct with the value under the given name. With no value the map
// stays empty, so a missing field and a field given null remain different inputs. A
// WendrilException becomes part of the result, because many rows expect a refusal.
Mapped ByMapper(Declarations& d, const RecordType& type, const std::u16string& name,
                const std::optional<Value>& given) {
  auto named = MapObject::Make();
  if (given) named->Set(name, *given);
  try {
    return {type.Construct(&d.Evaluator, {}, *named), ""};
  } catch (const WendrilException& error) {
    return {std::nullopt, U8(error.Message())};
  }
}

// A field's value as the plan made it must be the mapper's: the same text, the same kind, kept
// or copied alike, an empty list or a set tagged alike.
void ExpectSame(const Value& plan, const Value& mapper, const std::optional<Value>& given,
                const std::string& what) {
  // Equal text can't tell a copied list from the very same one, so kind, identity and item type
  // are compared separately below.
  EXPECT_EQ(U8(Values::ToJson(plan, false)), U8(Values::ToJson(mapper, false))) << what;
  const Value field = AsRecord(plan)->Get(u"f");
  const Value expected = AsRecord(mapper)->Get(u"f");
  EXPECT_EQ(field.Kind(), expected.Kind()) << what;
  if (given) {
    // Compares two identity answers, not two values. Keeping the given object is fine if the
    // mapper kept it too, and so is copying it if the mapper copied it.
    EXPECT_EQ(field.SameAs(*given), expected.SameAs(*given)) << what;
  }
  if (expected.Kind() == ValueKind::TypedList) {
    EXPECT_EQ(U8(field.As<TypedList>()->ItemType()), U8(expected.As<TypedList>()->ItemType()))
        << what;
  }
  // A list of lists: each inner list kept or copied, and tagged, alike.
  if (expected.IsList() && given && given->IsList() && field.IsList()) {
    const std::size_t count = Values::ListCount(expected);
    for (std::size_t i = 0; i < count && i < Values::ListCount(*given); ++i) {
      const Value inner = Values::ListAt(field, i);
      const Value mapped = Values::ListAt(expected, i);
      const Value came = Values::ListAt(*given, i);
      EXPECT_EQ(inner.Kind(), mapped.Kind()) << what << " [" << i << "]";
      // The same identity rule one level down: for int[][] given [[1], [2, 3]], each inner list is
      // checked against the inner list it came from.
      EXPECT_EQ(inner.SameAs(came), mapped.SameAs(came)) << what << " [" << i << "]";
      // Item types are read only when both inner values are typed lists. A difference in kind has
      // already been reported above, and that expectation doesn't stop the loop.
      if (mapped.Kind() == ValueKind::TypedList && inner.Kind() == ValueKind::TypedList) {
        EXPECT_EQ(U8(inner.As<TypedList>()->ItemType()), U8(mapped.As<TypedList>()->ItemType()))
            << what << " [" << i << "]";
      }
    }
  }
  if (expected.Kind() == ValueKind::Set) {
    const std::optional<std::u16string>& tag = expected.As<SetValue>()->ItemType();
    const std::optional<std::u16string>& made = field.As<SetValue>()->ItemType();
    // A set may carry no item type at all, so presence is compared first and the type's text only
    // when both sides have one.
    EXPECT_EQ(made.has_value(), tag.has_value()) << what;
    if (tag && made) {
      EXPECT_EQ(U8(*made), U8(*tag)) << what;
    }
  }
}

// For each row the plan builds twice, once from name and value pairs and once from values already
// in field order. Both must agree with PlanBuilds, and whatever they build must match the mapper's
// record.
TEST(RecordPlan, BuildsExactlyWhatTheMapperMakes) {
  Declarations d;
  d.Run(u"<type name=\"Pin\" fields=\"x: number\" />");
  // One Pin record is shared by all rows that need one, so the identity checks can tell whether
  // that very record was kept. It is converted here because the Pin type must be declared first.
  const Value pin = Shapes::Convert(&d.Evaluator, Values::ParseJson(u"{\"x\": 1}"), u"Pin",
                                    u"The data", &d.Scope, &d.Module);
  // The rows mark where the plan stops. int[][] is built but int[][][] is not, and string(min:
  // 1)[] is declined even for ["a"], which meets the rule. A default counts as well: int[] with
  // [4, 5] is built when the value is null, while int[] with ['4'] is declined when the value is
  // missing.
  struct Case {
    const char16_t* Type;
    // The field's default as written, or none.
    const char16_t* Default;
    // JSON, or one of: "pin" (a Pin), "pins", "range", "set", "ints" (a set of numbers),
    // "tagged" (the same tagged int), "pinset" (a set of a Pin), "pinlists" (a list of "pins"
    // and of an empty list), "typed" (a list typed number),
    // "missing" (not given).
    const char16_t* Given;
    // Whether both plan builds return a record. False says only that the plan declines; the mapper
    // may still convert the value or refuse it, and that outcome is compared separately.
    bool PlanBuilds;
  } cases[] = {
      {u"list", nullptr, u"[1, \"a\", null]", true},
      {u"list", nullptr, u"range", true},
      {u"list", nullptr, u"{}", false},
      {u"list", u"[]", u"missing", true},
      {u"list", u"[]", u"null", true},
      {u"map", nullptr, u"{\"a\": [1]}", true},
      {u"map", nullptr, u"pin", true},
      {u"map", nullptr, u"[1]", false},
      {u"set", nullptr, u"set", true},
      {u"set", nullptr, u"[1, 2]", false},
      {u"int[]", nullptr, u"[1, 2, 3]", true},
      {u"int[]", nullptr, u"[]", true},
      {u"int[]", nullptr, u"typed", true},
      {u"int[]", nullptr, u"[1.5]", false},
      {u"int[]", nullptr, u"[\"2\"]", false},
      {u"int[]", nullptr, u"[1, null]", false},
      {u"int[]", nullptr, u"range", false},
      {u"int[]", nullptr, u"7", false},
      {u"int[]", nullptr, u"null", false},
      {u"int[]", nullptr, u"missing", false},
      {u"int[]?", nullptr, u"null", true},
      {u"int[]", u"[]", u"missing", true},
      {u"int[]", u"[4, 5]", u"null", true},
      {u"int[]", u"['4']", u"missing", false},
      {u"number[]", nullptr, u"[1.5, -2]", true},
      {u"string[]", nullptr, u"[\"a\", \"b\"]", true},
      {u"string[]", nullptr, u"[\"a\", 1]", false},
      {u"bool[]", nullptr, u"[true]", true},
      {u"any[]", nullptr, u"[1, \"a\", [2], {}]", true},
      {u"any[]", nullptr, u"[1, null]", false},
      {u"list[]", nullptr, u"[[1], []]", true},
      {u"Pin[]", nullptr, u"pins", true},
      {u"Pin[]", nullptr, u"[{\"x\": 2}]", false},
      {u"Pin[]", nullptr, u"[]", true},
      {u"int[][]", nullptr, u"[[1], [2, 3]]", true},
      {u"int[][]", nullptr, u"[[], [1]]", true},
      {u"int[][]", nullptr, u"[]", true},
      {u"int[][]", u"[[4]]", u"missing", true},
      {u"int[][]", nullptr, u"[[1.5]]", false},
      {u"int[][]", nullptr, u"[1]", false},
      {u"int[][]", nullptr, u"[null]", false},
      {u"int[][]", nullptr, u"[[1, null]]", false},
      {u"int[][]", nullptr, u"[[1], {}]", false},
      {u"Pin[][]", nullptr, u"pinlists", true},
      {u"string[][]", nullptr, u"[[\"a\"], [1]]", false},
      {u"int[][][]", nullptr, u"[[[1]]]", false},
      {u"string(min: 1)[]", nullptr, u"[\"a\"]", false},
      {u"set(of: int)", nullptr, u"ints", true},
      {u"set(of: int)", nullptr, u"tagged", true},
      {u"set(of: int)", nullptr, u"[1, 2, 1]", true},
      {u"set(of: int)", nullptr, u"[]", true},
      {u"set(of: int)", nullptr, u"set", false},
      {u"set(of: int)", nullptr, u"[1.5]", false},
      {u"set(of: int)", nullptr, u"[1, null]", false},
      {u"set(of: int)", nullptr, u"range", false},
      {u"set(of: int)", nullptr, u"{}", false},
      {u"set(of: int)", nullptr, u"null", false},
      {u"set(of: int)", nullptr, u"missing", false},
      {u"set(of: int)?", nullptr, u"null", true},
      {u"set(of: int)", u"[3]", u"missing", true},
      {u"set(of: int)", u"['3']", u"missing", false},
      {u"set(of: string)", nullptr, u"[\"a\", \"b\"]", true},
      {u"set(of: string)", nullptr, u"ints", false},
      {u"set(of: any)", nullptr, u"set", true},
      {u"set(of: Pin)", nullptr, u"pinset", true},
      {u"set(of: Pin)", nullptr, u"[{\"x\": 2}]", false},
      {u"set(of: int?)", nullptr, u"[1, null]", false},
      {u"set(of: int[])", nullptr, u"[[1]]", false},
      {u"set(of: string(min: 1))", nullptr, u"[\"a\"]", false},
  };
  int index = 0;
  for (const Case& c : cases) {
    // Gives T0, T1 and so on, since every row declares into the same scope.
    const std::u16string name = u"T" + Values::FormatNumber(index++);
    std::u16string field = u"<field name=\"f\" type=\"" + std::u16string(c.Type) + u"\"";
    // The default goes between double quotes, so text inside a default in the table must use
    // single quotes, as ['4'] does. Row 3 becomes a type T3 with a field of type list and default
    // [].
    if (c.Default) field += u" default=\"" + std::u16string(c.Default) + u"\"";
    d.Run(u"<type name=\"" + name + u"\">" + field + u" /></type>");
    const RecordType* type = AsRecordType(d.Get(name));
    // Ends the whole test on failure, because the type is dereferenced from here on.
    ASSERT_NE(type, nullptr);
    const std::u16string_view text = c.Given;
    // Stays empty only for "missing". The text "null" goes through ParseJson and gives a null
    // value that is present, which the rows rely on: int[] with the default [] is tried both ways.
    std::optional<Value> given;
    if (text == u"pin") {
      given = pin;
    } else if (text == u"pins") {
      // Both items are the same record, which lets the check see whether the items were kept or
      // copied.
      given = Value::Object(ListObject::Make({pin, pin}));
    } else if (text == u"range") {
      given = Value::Object(NumberRange::Make(0, 1, 3));
    } else if (text == u"set") {
      // Holds a number and a text and has no item type, so set(of: int) must decline it while
      // set(of: any) takes it.
      given = Value::Object(SetValue::Of({Value::Number(1), Value::Text(u"a")}));
    } else if (text == u"pinlists") {
      given = Value::Object(ListObject::Make(
          {Value::Object(ListObject::Make({pin, pin})), Value::Object(ListObject::Make())}));
    } else if (text == u"ints") {
      given = Value::Object(SetValue::Of({Value::Number(1), Value::Number(2)}));
    } else if (text == u"tagged") {
      // Same numbers as "ints" but already typed int, so a set(of: int) field is tried with a set
      // that needs a tag and one that has it.
      given = Value::Object(SetValue::Of({Value::Number(1), Value::Number(2)})->WithType(u"int"));
    } else if (text == u"pinset") {
      given = Value::Object(SetValue::Of({pin}));
    } else if (text == u"typed") {
      // Typed number rather than int, though both items are whole. The plan must still build an
      // int[] field from it, and the item type of the result is compared with the mapper's.
      given = Value::Object(
          MakeRef<TypedList>(u"number", std::vector<Value>{Value::Number(1), Value::Number(2)}));
    } else if (text != u"missing") {
      given = Values::ParseJson(text);
    }
    const std::string what = U8(c.Type) + " given " + U8(text);
    // The mapper runs first and the plan afterwards on the same given value, so identity can be
    // compared against one object for both.
    const Mapped mapped = ByMapper(d, *type, u"f", given);
    const RecordPlan& plan = type->CurrentPlan();

    RecordPlan::NamedValues named;
    if (given) named.emplace_back(u"f", *given);
    // Sized by the plan's own count. TryBuild gets its values as working space, so the room has to
    // outlive the call.
    BuildRoom room(plan.Count());
    std::uint32_t made_named = 0;
    const std::optional<Value> built =
        plan.TryBuild(&d.Evaluator, *type, named, room.Values(), made_named);

    // The site's build, the value placed in the field's place.
    const std::u16string f = u"f";
    const std::u16string* names[] = {&f};
    std::uint8_t placed[RecordPlan::kPlaced];
    // The span is empty when no value is given, and placing no names must succeed too.
    ASSERT_TRUE(plan.Place(std::span<const std::u16string* const>(names, given ? 1 : 0), placed));
    Value values[1];
    // The type has a single field, so its place is 0.
    if (given) values[0] = *given;
    std::uint32_t made = 0;
    const std::optional<Value> ordered =
        plan.TryBuildOrdered(&d.Evaluator, *type, values, given ? 1u : 0u, made);

    EXPECT_EQ(built.has_value(), c.PlanBuilds) << what;
    EXPECT_EQ(ordered.has_value(), c.PlanBuilds) << what;
    // Declined builds are skipped here. If the plan built something the mapper refused, the
    // assertion fails and prints the mapper's message.
    for (const std::optional<Value>& result : {built, ordered}) {
      if (!result) continue;
      ASSERT_TRUE(mapped.Made.has_value()) << what << ": " << mapped.Error;
      ExpectSame(*result, *mapped.Made, given, what);
    }
    // Handed over, the value given is as it came or maps as it would have.
    if (!ordered && given) {
      auto again = MapObject::Make();
      // Takes the value back from the slot rather than from given. A declined ordered build must
      // leave something there that maps to the same result, otherwise a caller falling back to the
      // mapper would get a different record or message.
      again->Set(u"f", values[0]);
      Mapped handed;
      try {
        handed.Made = type->Construct(&d.Evaluator, {}, *again);
      } catch (const WendrilException& error) {
        handed.Error = U8(error.Message());
      }
      // Both strings are empty when neither mapping threw, so this also catches one side failing
      // alone.
      EXPECT_EQ(handed.Error, mapped.Error) << what;
      if (handed.Made && mapped.Made) {
        // Only the text is compared, not identity, because the slot may hold a value that differs
        // from the one given as long as it maps alike.
        EXPECT_EQ(U8(Values::ToJson(*handed.Made, false)), U8(Values::ToJson(*mapped.Made, false)))
            << what;
      }
    }
  }
}

// A store into a list or set field makes what the mapper makes of the value: copied alike,
// tagged alike, or refused with the same message.
TEST(RecordPlan, StoresExactlyWhatTheMapperMakes) {
  Declarations d;
  d.Run(u"<type name=\"Pin\" fields=\"x: number\" />");
  const Value pin = Shapes::Convert(&d.Evaluator, Values::ParseJson(u"{\"x\": 1}"), u"Pin",
                                    u"The data", &d.Scope, &d.Module);
  // Built once and shared by the rows, so the mapper and the store are handed the same object and
  // their keep or copy choices can be compared.
  const Value pins = Value::Object(ListObject::Make({pin, pin}));
  const Value ints = Value::Object(SetValue::Of({Value::Number(1), Value::Number(2)}));
  struct Case {
    const char16_t* Type;
    Value Given;
  } cases[] = {
      {u"int[]", Values::ParseJson(u"[1, 2]")},
      {u"int[]", Values::ParseJson(u"[]")},
      {u"int[]", Values::ParseJson(u"[1.5]")},
      {u"int[]", Values::ParseJson(u"[1, null]")},
      {u"int[]", Value::Object(NumberRange::Make(0, 1, 3))},
      {u"Pin[]", pins},
      {u"Pin[]", Values::ParseJson(u"[{\"x\": 2}]")},
      {u"int[][]", Values::ParseJson(u"[[1], []]")},
      {u"int[][]", Values::ParseJson(u"[[1], 2]")},
      {u"set(of: int)", ints},
      {u"set(of: int)", Values::ParseJson(u"[1, 1, 2]")},
      {u"set(of: int)", Values::ParseJson(u"[\"a\"]")},
  };
  int index = 0;
  for (const Case& c : cases) {
    // Gives S0, S1 and so on; the name also appears in the expected messages.
    const std::u16string name = u"S" + Values::FormatNumber(index++);
    // Makes the field optional, so that a record can first be constructed with no value for f and
    // then stored into.
    const std::u16string type_text = std::u16string(c.Type) + u"?";
    d.Run(u"<type name=\"" + name + u"\"><field name=\"f\" type=\"" + type_text + u"\" /></type>");
    const RecordType* type = AsRecordType(d.Get(name));
    ASSERT_NE(type, nullptr);
    const std::string what = U8(c.Type) + " stored " + U8(Values::ToJson(c.Given, false));
    Mapped mapped;
    try {
      // The label is the type and field name, such as S2.f. The messages are compared whole below,
      // so it has to match what SetField puts in its own.
      mapped.Made = Shapes::Convert(&d.Evaluator, c.Given, TypeRef::Parse(type_text), name + u".f",
                                    &d.Scope, &d.Module, true);
    } catch (const WendrilException& error) {
      mapped.Error = U8(error.Message());
    }
    // An empty map gives a record whose field has not been set, so what is read later comes from
    // the store.
    const Value made = type->Construct(&d.Evaluator, {}, *MapObject::Make());
    Record* record = AsRecord(made);
    ASSERT_NE(record, nullptr);
    std::string error;
    try {
      record->SetField(&d.Evaluator, u"f", c.Given);
    } catch (const WendrilException& raised) {
      error = U8(raised.Message());
    }
    // Equal also when both are empty, which means that both sides accepted the value.
    EXPECT_EQ(error, mapped.Error) << what;
    // A refused value leaves nothing more to compare; the messages were the whole check.
    if (!mapped.Made || !error.empty()) continue;
    auto expected = MapObject::Make();
    expected->Set(u"f", *mapped.Made);
    const Value expected_record = type->Construct(&d.Evaluator, {}, *expected);
    // The mapper's value built into a record, beside the one stored: compared as a build is.
    ExpectSame(made, expected_record, std::nullopt, what);
    const Value stored = record->Get(u"f");
    // Stored and converted must both be the given object or both be something else.
    EXPECT_EQ(stored.SameAs(c.Given), mapped.Made->SameAs(c.Given)) << what;
    EXPECT_EQ(stored.Kind(), mapped.Made->Kind()) << what;
    if (stored.Kind() == ValueKind::TypedList && mapped.Made->Kind() == ValueKind::TypedList) {
      EXPECT_EQ(U8(stored.As<TypedList>()->ItemType()),
                U8(mapped.Made->As<TypedList>()->ItemType()))
          << what;
    }
    if (stored.IsSet() && mapped.Made->IsSet()) {
      // Compares the optionals whole, so two sets without an item type count as equal.
      EXPECT_EQ(stored.As<SetValue>()->ItemType(), mapped.Made->As<SetValue>()->ItemType()) << what;
    }
  }
}

}  // namespace
}  // namespace Wendril::Core
