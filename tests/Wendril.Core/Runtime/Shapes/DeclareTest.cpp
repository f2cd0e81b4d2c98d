/*
 * Declares types from text and checks what the runtime makes of them: field lists, method keys,
 * refinement rules, derived types and the wording of errors. The tests run their text into a
 * Declarations, then fetch a type with Get or pass the same object's Evaluator, Scope and Module
 * on to Convert, Resolve or Problems, so that names declared by Run are found there. Many tests
 * are tables of cases that hold the expected text beside the input. Some install static hooks
 * before they declare or call; the two readers and the surface lookup are set back to null
 * afterwards.
 */
#include <gtest/gtest.h>

#include "ShapesTestSupport.h"
#include "Wendril.Core/Runtime/Shapes/DerivedFields.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Types/EnumType.h"
#include "Wendril.Core/Runtime/Types/RefinedType.h"
#include "Wendril.Core/Runtime/Types/TypeContext.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Testing::Declarations;

std::string U8(std::u16string_view text) { return Syntax::Utf8::Encode(text); }

// Flattens a record type into one string so a whole field list can be compared at once. A default
// isn't printed: stars?: int = 0 comes out as "stars?: int". The result of AsRecordType is used
// without a check, so the value must hold a record type.
std::string Fields(const Value& type) {
  std::string out;
  for (const FieldPtr& field : AsRecordType(type)->Fields())
    out += (out.empty() ? "" : ", ") + U8(field->Name) + (field->Optional ? "?" : "") + ": " +
           U8(field->Type->ToString());
  return out;
}

// The message of the error that declaring the text raises, or "".
std::string DeclareError(std::u16string_view text, bool code = false) {
  // A new Declarations for each call keeps the names of one case out of the next, so a table can
  // declare User or T again and again.
  Declarations d;
  try {
    d.Run(text, code);
  } catch (const WendrilException& error) {
    // The error's type comes first, as in "Syntax: ...", so callers can check the kind of error by
    // its prefix alone. Exceptions of other classes pass through and fail the test.
    return U8(error.Type()) + ": " + U8(error.Message());
  }
  return "";
}

TEST(Declare, BothFormsDeclareTheSameType) {
  // Two separate sets, because both texts declare the same three names. The checks below then run
  // over each in turn, so neither form can drift from the other.
  Declarations xml, code;
  xml.Run(
      uR"(<type name="Repo" fields="name: string, stars?: int = 0">
  <fn name="total" value="1" />
</type>
<type name="Age" with="int" min="0" />
<type name="Admin" with="Repo" fields="level: int" />)");
  code.Run(
      u"type Repo {\n  name: string\n  stars?: int = 0\n  fn total() => 1\n}\n"
      u"type Age with [int] { min: 0 }\n"
      u"type Admin with [Repo] {\n  level: int\n}\n",
      true);
  for (Declarations* d : {&xml, &code}) {
    EXPECT_EQ(Fields(d->Get(u"Repo")), "name: string, stars?: int");
    EXPECT_EQ(Fields(d->Get(u"Admin")), "name: string, stars?: int, level: int");
    EXPECT_NE(AsRecordType(d->Get(u"Repo"))->Method(u"total"), nullptr);
    // A type built on int with a rule is a RefinedType, not a record, and its root is the built-in
    // type underneath. The cast gives null for another kind of type, which the assertion catches
    // before age is used.
    auto* age = dynamic_cast<RefinedType*>(d->Get(u"Age").Object());
    ASSERT_NE(age, nullptr);
    EXPECT_EQ(U8(age->Root()), "int");
    // The data has no stars, so the conversion has to fill in the declared default: {"name": "a"}
    // becomes {"name":"a","stars":0}.
    Value repo = Shapes::Convert(&d->Evaluator, Values::ParseJson(u"{\"name\": \"a\"}"), u"Repo",
                                 u"The data", &d->Scope, &d->Module);
    EXPECT_EQ(U8(Values::ToJson(repo, false)), R"({"name":"a","stars":0})");
  }
}

// What a script's interpreter would be: the call context handed to `check`
// carries the evaluator and the arguments.
struct FakeCall {
  // Not owned: the evaluator has to outlive the call.
  IShapeEvaluator* Evaluator;
  std::vector<Value> Arguments;
};

// The context is only a carrier for a FakeCall. The readers installed by the test come back
// through this cast, so the object passed in must really be a FakeCall.
FakeCall& CallOf(CallContext& context) { return *reinterpret_cast<FakeCall*>(&context); }

// Validator tests evaluated by the literal evaluator, `value` in scope.
class LiteralRules final : public ITypeInterpreter {
 public:
  // Keeps a reference, so the evaluator must live as long as these rules do.
  explicit LiteralRules(IShapeEvaluator& evaluator) : evaluator_(evaluator) {}
  bool MatchesRefinement(const RegexValue&, std::u16string_view) override { return false; }
  Value EvaluateTest(std::u16string_view test, const ITypeScope* scope, const ITypeModule* module,
                     const Value& value, const Value*) override {
    // The value is declared in an inner scope made for this one test, so the caller's scope, which
    // is const here, stays as it was and nothing is left behind for the next evaluation.
    TypeScope inner(scope);
    inner.Declare(u"value", value);
    return evaluator_.Evaluate(test, &inner, module);
  }

 private:
  IShapeEvaluator& evaluator_;
};

TEST(Declare, RefinedCheckRunsRulesWithTheCallersInterpreter) {
  Declarations d;
  LiteralRules rules(d.Evaluator);
  // The rules must be in place before check is called, since the validate test is an expression
  // that is evaluated through them.
  d.Evaluator.RulesService = &rules;
  d.Run(
      uR"(<type name="Nick" with="string" min="3">
  <normalize value="value" />
  <validate test="false" message="is taken" />
</type>)");
  auto* nick = dynamic_cast<RefinedType*>(d.Get(u"Nick").Object());
  ASSERT_NE(nick, nullptr);
  DerivedFields::Install();
  // These two readers are how check gets at the call: one hands over the arguments, the other the
  // evaluator. Both must be installed before TryCallMethod below.
  RefinedType::SetArgumentReader([](CallContext& c) { return CallOf(c).Arguments; });
  RecordType::SetEvaluatorReader([](CallContext& c) { return CallOf(c).Evaluator; });
  // The order of the checks shows in the results. "ada" has three characters, so it passes min and
  // then meets the validate test, which is false; the full stop is added to its message. "ab"
  // would fail that test too, but only the min problem is listed. A list isn't a string at all, so
  // neither rule is reported, only the wrong kind of value.
  struct Case {
    const char16_t* Data;
    const char* Problems;
  } cases[] = {
      {u"\"ada\"", R"([{"path":"$","field":null,"message":"is taken."}])"},
      {u"\"ab\"", R"([{"path":"$","field":null,"message":"must be at least 3 characters."}])"},
      {u"[1]", R"([{"path":"$","field":null,"message":"needs a string, but got a list (1)."}])"},
  };
  for (const Case& c : cases) {
    FakeCall call{&d.Evaluator, {Values::ParseJson(c.Data)}};
    Value result;
    // Problems come back as a list in result and aren't thrown. The returned true says only that
    // the type has a method check, not that the data passed.
    ASSERT_TRUE(nick->TryCallMethod(*reinterpret_cast<CallContext*>(&call), u"check", result));
    EXPECT_EQ(U8(Values::ToJson(result, false)), c.Problems) << U8(c.Data);
  }
  // The readers are static and would otherwise stay for later tests, whose contexts needn't be a
  // FakeCall.
  RefinedType::SetArgumentReader(nullptr);
  RecordType::SetEvaluatorReader(nullptr);
}

// A scope of another kind than the library's own (as the interpreter's is),
// over the declarations' scope.
class OtherScope final : public ITypeScope {
 public:
  // Holds the parent by reference, so the parent must outlive this scope.
  explicit OtherScope(const ITypeScope& parent) : parent_(parent) {}
  // Own names are tried first and so hide a parent's name that is the same. The parent decides
  // about the rest.
  bool TryGet(std::u16string_view name, Value& value) const override {
    for (const auto& [own, held] : own_) {
      if (own == name) {
        value = held;
        return true;
      }
    }
    return parent_.TryGet(name, value);
  }
  std::shared_ptr<const PatternLiteralScope> PatternTypes() const override { return nullptr; }
  // Appends to the list and then lets the parent append too. Suggestions for unknown names depend
  // on this: without the parent's part Repository couldn't be proposed, and without the own part
  // Milestone couldn't.
  void ListNames(std::vector<std::pair<std::u16string, Value>>& names) const override {
    names.insert(names.end(), own_.begin(), own_.end());
    parent_.ListNames(names);
  }
  std::vector<std::pair<std::u16string, Value>> own_;

 private:
  const ITypeScope& parent_;
};

TEST(Declare, UnknownTypesSuggestNamesOfAnyKindOfScope) {
  Declarations d;
  d.Run(uR"(<type name="Repository" fields="name: string" />)");
  // Milestone is declared in a second set, so the first one can know it only through the
  // OtherScope it is added to below.
  Declarations inner;
  inner.Run(uR"(<type name="Milestone" fields="due: string" />)");
  OtherScope scope(d.Scope);
  scope.own_.emplace_back(u"Milestone", inner.Get(u"Milestone"));
  // A name that isn't a type. "cont" is one letter away from "count", yet its message must carry
  // no suggestion, because a number can't stand where a type is wanted.
  scope.own_.emplace_back(u"count", Value::Number(3));
  struct Case {
    const char16_t* Type;
    const char* Start;
  } cases[] = {
      {u"Repositry", "Unknown type 'Repositry'. Did you mean Repository? Declare it with"},
      {u"Milestne", "Unknown type 'Milestne'. Did you mean Milestone? Declare it with"},
      {u"cont", "Unknown type 'cont'. Declare it with"},
  };
  for (const Case& c : cases) {
    try {
      Shapes::Resolve(*TypeRef::Parse(c.Type), &scope, &d.Module);
      // Reached only when the name was resolved after all, which would otherwise pass unnoticed.
      ADD_FAILURE() << U8(c.Type);
    } catch (const WendrilException& error) {
      // rfind with position 0 matches only at the start, so this is a prefix check. The rest of
      // the message is left open.
      EXPECT_EQ(U8(error.Message()).rfind(c.Start, 0), 0u) << U8(error.Message());
    }
  }
}

TEST(Declare, ComponentRendersAreKeyedBySurface) {
  // A surface attribute is trimmed and becomes part of the key: " window " gives render(window).
  // Without one, the body decides: an echo, even inside an if, means the terminal, a markdown
  // fence the document, and an html fence or returns="Component" the plain key render. A value of
  // 1 or a css fence tells nothing and is refused. Two renders clash when their keys are equal,
  // even if one was named and the other worked out, as in the terminal case.
  struct Case {
    const char16_t* Text;
    const char* Result;  // the method keys, or the error
  } cases[] = {
      {uR"(<type name="Card" extends="Component">
  <fn name="render" returns="Component" value="1" />
  <fn name="render" surface="terminal"><echo>x</echo></fn>
  <fn name="render" surface=" window " value="1" />
  <fn name="title" value="1" />
</type>)",
       "render, render(terminal), render(window), title"},
      {uR"(<type name="Card" extends="Component">
  <fn name="render"><if test="true"><echo>x</echo></if></fn>
  <fn name="render" value="```html&#10;&lt;b&gt;x&lt;/b&gt;&#10;```" />
  <fn name="render"><return value="```markdown&#10;# x&#10;```" /></fn>
</type>)",
       "render(terminal), render, render(document)"},
      {uR"(<type name="Card" extends="Component">
  <fn name="render" returns="Component" value="1" />
  <fn name="render" value="```html&#10;x&#10;```" />
</type>)",
       "Card has two render methods for a page. Keep one."},
      {uR"(<type name="Card" extends="Component">
  <fn name="render" surface="terminal" value="1" />
  <fn name="render"><echo>x</echo></fn>
</type>)",
       "Card has two render methods for the terminal. Keep one."},
      {uR"(<type name="Card" extends="Component"><fn name="render" value="1" /></type>)",
       "Card's render doesn't show where it draws. Name it: fn render(window), fn "
       "render(terminal) or fn render(document)."},
      {uR"(<type name="Card" extends="Component">
  <fn name="render" value="```css&#10;x&#10;```" />
</type>)",
       "Card's render doesn't show where it draws. Name it: fn render(window), fn "
       "render(terminal) or fn render(document)."},
      // Outside a component, render is a method like any other.
      {uR"(<type name="Card" fields="a: int">
  <fn name="render" value="1" />
  <fn name="render" value="2" />
</type>)",
       "Card declares the method 'render' twice."},
  };
  for (const Case& c : cases) {
    Declarations d;
    std::string result;
    try {
      d.Run(c.Text);
      // The keys are joined in the order in which the methods were declared, as the second case
      // shows with render(terminal) first.
      for (const auto& [key, element] : AsRecordType(d.Get(u"Card"))->Methods)
        result += (result.empty() ? "" : ", ") + U8(key);
    } catch (const WendrilException& error) {
      // Errors go into the same string as the keys, so one table covers accepted and refused
      // types.
      result = U8(error.Message());
    }
    EXPECT_EQ(result, c.Result) << U8(c.Text);
  }
}

TEST(Declare, ComponentRenderSurfaceFromThePackageCatalogue) {
  // The lookup is asked for label although the text says Wendril.label, so the prefix is gone by
  // then. It knows nothing of echo, whose render must still come out as terminal.
  Shapes::SetElementSurfaces([](std::u16string_view element) -> std::optional<std::u16string> {
    if (element == u"label") return u"window";
    return std::nullopt;
  });
  Declarations d;
  d.Run(
      uR"(<type name="Card" extends="Component">
  <fn name="render"><Wendril.label text="x" /></fn>
  <fn name="render"><echo>x</echo></fn>
</type>)");
  // The surfaces are settled while Run declares the type, so the lookup can be removed before the
  // keys are read. It is static and would otherwise affect later tests.
  Shapes::SetElementSurfaces(nullptr);
  std::string keys;
  for (const auto& [key, element] : AsRecordType(d.Get(u"Card"))->Methods)
    keys += (keys.empty() ? "" : ", ") + U8(key);
  EXPECT_EQ(keys, "render(window), render(terminal)");
}

TEST(Declare, RefusesWhatCannotStand) {
  struct Case {
    const char16_t* Text;
    // The full text expected, type prefix included, or null where only the Syntax prefix is
    // checked.
    const char* Error;
  } cases[] = {
      {uR"(<type name="string" fields="a: int" />)",
       "Syntax: 'string' is a built-in type, so a <type> can't use it as its name."},
      {uR"(<type name="User" fields="id: int" /><type name="Admin" with="string, User" />)",
       "Type: <type name=\"Admin\" with=\"...\">: string isn't a type with fields, and a type "
       "made from one (string) can't join others. Use with=\"string\" on its own for rules on a "
       "string."},
      {uR"(<type name="User" fields="id: int" /><type name="Admin" with="User, User" />)",
       "Syntax: <type name=\"Admin\"> joins User twice."},
      {uR"(<type name="User" fields="id: int" /><type name="Admin" with="Usr" />)",
       "Type: Unknown type 'Usr' in with. Did you mean User? Build on a <type> declared before "
       "this one, or on a built-in type such as string, int or email."},
      {uR"(<type name="A" fields="id: int" /><type name="B" fields="id: string" />
<type name="C" with="A, B" />)",
       "Syntax: C gets 'id' from A (int) and B (string). Declare id in C to choose."},
      {uR"(<type name="T" fields="name: string, name: int" />)",
       "Syntax: <type name=\"T\"> lists the field 'name' twice."},
      {uR"(<type name="T" fields="2fa: bool" />)",
       "Syntax: '2fa' can't be a field name: use letters, digits and _, starting with a letter. "
       "To read a key like '2fa', use <field name=\"...\" from=\"2fa\" />."},
      {uR"(<type name="N" fields="age: number" /><type name="M" with="N" fields="age: int" />)",
       "Type: M declares 'age' as int, but it joins a type where it is number. Use number, or a "
       "type made from it."},
      {uR"(<type name="T"><bogus /></type>)",
       "Syntax: <type> can only hold <field>, <construct>, <validate>, <normalize>, <value> and "
       "<fn> elements, not <bogus>."},
      {uR"(<type name="T" fields="a: int" min="1" />)", nullptr},
      {uR"(<type name="T" fields="a: int"><field name="b" type="int" from="x." /></type>)",
       "Syntax: from=\"x.\" on the field 'b' isn't a path. Write keys joined by dots, with [0] "
       "for a list item: owner.login, items[0].name."},
  };
  for (const Case& c : cases) {
    // Each row is one complete text, so a type that a row builds on, such as User, has to be
    // declared in that same row and before its use.
    std::string error = DeclareError(c.Text);
    if (c.Error) {
      EXPECT_EQ(error, c.Error) << U8(c.Text);
    } else {
      EXPECT_EQ(error.rfind("Syntax: ", 0), 0u) << U8(c.Text) << " -> " << error;
    }
  }
}

TEST(Declare, ATypeWithNothingInItIsRefused) {
  std::string error = DeclareError(uR"(<type name="Blank" />)");
  // Only the kind of error and its central phrase are pinned, so the wording around them may
  // change.
  EXPECT_EQ(error.rfind("Syntax: ", 0), 0u) << error;
  EXPECT_NE(error.find("needs fields or methods"), std::string::npos) << error;
}

TEST(Declare, JoinedFieldsLayerRulesAndOptionality) {
  Declarations d;
  // C shows how joined fields combine. For id, int and int(min: 1) share a base, so the stricter
  // one is kept. A field stays optional only if it is optional in both: note is, while code is
  // required by A. D repeats id with the type it already has, which must be accepted, so for D it
  // is enough that Run doesn't throw.
  d.Run(
      uR"(<type name="A" fields="id: int, note?: string, code: string" />
<type name="B" fields="id: int(min: 1), note?: string, code?: string" />
<type name="C" with="A, B" />
<type name="D" with="A" fields="id: int" />)");
  EXPECT_EQ(Fields(d.Get(u"C")), "id: int(min: 1), note?: string, code: string");
  try {
    // An id of 0 is a valid int but below the min that C took over from B, so the conversion has
    // to fail, and the message has to name the path $.id.
    Shapes::Convert(&d.Evaluator, Values::ParseJson(u"{\"id\": 0, \"code\": \"x\"}"), u"C",
                    u"The data", &d.Scope, &d.Module);
    FAIL();
  } catch (const WendrilException& error) {
    EXPECT_NE(U8(error.Message()).find("$.id: "), std::string::npos) << U8(error.Message());
  }
}

TEST(Resolve, UnknownNamesSuggestANearOne) {
  Declarations d;
  d.Run(uR"(<type name="User" fields="id: int" />)");
  try {
    Shapes::Resolve(*TypeRef::Named(u"Usr"), &d.Scope, &d.Module);
    FAIL();
  } catch (const WendrilException& error) {
    std::string message = U8(error.Message());
    // The text is compared up to "int," only. The list of built-in types that follows can grow
    // without breaking this test.
    EXPECT_EQ(message.rfind("Unknown type 'Usr'. Did you mean User? Declare it with <type "
                            "name=\"Usr\" fields=\"...\" /> or <enum name=\"Usr\" values=\"...\" "
                            "/>, or use one of: string, int,",
                            0),
              0u)
        << message;
  }
}

TEST(DerivedFields, FieldNamesAndFieldTypes) {
  // Installed before the first Resolve, since the names below go through a type to its fields, as
  // in Post.fields.
  DerivedFields::Install();
  Declarations d;
  d.Run(uR"(<type name="Post" fields="title: string(min: 3), body: string, tags: string[]" />)");
  // Post.fields resolves to an enum whose members are the field names in declared order. With
  // except: [body] the others keep that order, leaving title and tags.
  Value fields = Shapes::Resolve(*TypeRef::Parse(u"Post.fields"), &d.Scope, &d.Module);
  auto* names = dynamic_cast<EnumType*>(fields.Object());
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(names->Members(), (std::vector<std::u16string>{u"title", u"body", u"tags"}));
  EXPECT_EQ(U8(names->Noun()), "one of Post's fields");
  Value only =
      Shapes::Resolve(*TypeRef::Parse(u"Post.fields(except: [body])"), &d.Scope, &d.Module);
  EXPECT_EQ(dynamic_cast<EnumType*>(only.Object())->Members(),
            (std::vector<std::u16string>{u"title", u"tags"}));
  // Each row breaks one step of a derived name: a field that doesn't exist, an option that .fields
  // doesn't take, .item on something that isn't a list, and a further name on a string. These
  // messages are compared in full.
  struct Case {
    const char16_t* Type;
    const char* Error;
  } cases[] = {
      {u"Post.fields(only: [titel])", "Post has no field 'titel'. Did you mean title?"},
      {u"Post.fields(include: [title])",
       "Post.fields(include: [title]): .fields takes only:, except: or relations:, not include:."},
      {u"Post.title.item",
       "Post.title.item: .item is one item of a list field, and Post.title isn't a list."},
      {u"Post.title.length",
       "Post.title.length: Post.title is string(min: 3), which has no fields."},
  };
  for (const Case& c : cases) {
    try {
      Shapes::Resolve(*TypeRef::Parse(c.Type), &d.Scope, &d.Module);
      ADD_FAILURE() << U8(c.Type);
    } catch (const WendrilException& error) {
      EXPECT_EQ(U8(error.Message()), c.Error);
    }
  }
  // A field's type reached by name keeps its rules: "ab" has two characters where title wants
  // three, so exactly one problem is found.
  EXPECT_EQ(Shapes::Problems(&d.Evaluator, Value::Text(u"ab"), TypeRef::Parse(u"Post.title"),
                             &d.Scope, &d.Module)
                .size(),
            1u);
}

}  // namespace
}  // namespace Wendril::Core

namespace Wendril::Core {
namespace {

TEST(Declare, RuleAttributesOnFieldsMakeARefinedType) {
  Testing::Declarations d;
  d.Run(uR"(<type name="User"><field name="nick" type="string?" min="3" /></type>)");
  const FieldDefinition* nick = AsRecordType(d.Get(u"User"))->Field(u"nick");
  ASSERT_NE(nick, nullptr);
  // The question mark in string? has to survive when min wraps the type in a refinement. Were it
  // lost, the null case below would be reported as a problem.
  EXPECT_TRUE(nick->Type->Optional);
  EXPECT_EQ(Shapes::Problems(&d.Evaluator, Values::ParseJson(u"{\"nick\": \"ab\"}"),
                             *AsRecordType(d.Get(u"User")))
                .size(),
            1u);
  // Null is accepted for an optional field before min is looked at, while "ab" above fails it.
  EXPECT_TRUE(Shapes::Problems(&d.Evaluator, Values::ParseJson(u"{\"nick\": null}"),
                               *AsRecordType(d.Get(u"User")))
                  .empty());
}

// A generated type with thousands of fields declares in linear time: each
// field is added and checked against the others once, whether the fields
// come in the attribute or as elements, and a field written twice is still
// found at the end.
TEST(Declare, ManyFieldsStayLinear) {
  // Indexed as steps[form][k]: form 0 lists the fields in the attribute and form 1 holds them as
  // elements, while k picks the size, 5000 fields or 10000.
  std::size_t steps[2][2] = {{0, 0}, {0, 0}};
  for (int k = 0; k < 2; ++k) {
    const int n = 5000 << k;
    std::u16string listed, elements;
    for (int i = 0; i < n; ++i) {
      const std::u16string name = Syntax::Utf8::Decode("f" + std::to_string(i));
      listed += (i ? u", " : u"") + name + u": int";
      elements += u"<field name=\"" + name + u"\" type=\"int\" />";
    }
    Declarations d;
    d.Run(u"<type name=\"Listed\" fields=\"" + listed + u"\" />");
    d.Run(u"<type name=\"Held\">" + elements + u"</type>");
    for (int form = 0; form < 2; ++form) {
      const RecordType* type = AsRecordType(d.Get(form == 0 ? u"Listed" : u"Held"));
      ASSERT_NE(type, nullptr);
      ASSERT_EQ(type->Fields().size(), static_cast<std::size_t>(n));
      EXPECT_NE(type->Field(Syntax::Utf8::Decode("f" + std::to_string(n - 1))), nullptr);
      // Counts work instead of time, so the result doesn't depend on the speed of the machine.
      steps[form][k] = type->SetSteps();
      EXPECT_LE(steps[form][k], static_cast<std::size_t>(4 * n));
    }
    // The repeated f0 comes last, as far as possible from the first one, so it is found only if
    // the check still covers all earlier names.
    const std::u16string twice = u"<type name=\"Twice\" fields=\"" + listed + u", f0: int\" />";
    EXPECT_NE(DeclareError(twice).find("lists the field 'f0' twice"), std::string::npos);
  }
  for (int form = 0; form < 2; ++form) {
    // Twice the fields may cost at most 2.2 times the steps: 5000 steps allow 11000 for the larger
    // size. Comparing every field with every other would come to about four times.
    EXPECT_LE(steps[form][1], 2 * steps[form][0] + steps[form][0] / 5);
  }
}

}  // namespace
}  // namespace Wendril::Core
