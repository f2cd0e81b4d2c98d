// The walk's checks of type declarations as a person sees them: what a body
// may hold, fields (inline and elements), options, bases and contracts, and
// written type names; each case with every diagnostic it gives.
#include <string>
#include <vector>

#include "TypesFixture.h"

namespace Wendril::Language::Testing {
namespace {

// Runs short declarations through the analyser and compares what it says about them, mostly as
// whole lists of reports. Xml and Code wrap a fragment in what a full file needs and pass it to
// Reports, and the table tests loop over Case entries through Xml. Where a test needs symbols,
// references, shapes or fixes, it calls Analyzer::Analyze on its own text and inspects the result.
// The InheritedTest cases further down do the same, and apply the offered fixes to the text to
// check what a person would end up with.
class TypeChecksTest : public TypesTest {
 protected:
  // The lists are compared whole, so one extra report fails a case. These two codes are left out
  // for every test of this fixture, and none of the expected lists names them.
  TypeChecksTest() { left_out_ = {u"WD6007", u"WD6020"}; }
  // The body is only the elements inside the root. The import is there for every case, so a case
  // can declare a model without adding its own.
  std::vector<std::string> Xml(const std::u16string& body) {
    return Reports(u"<wendril><import package=\"Wendril.Data\"/>" + body + u"</wendril>",
                   u"/project/main.wd.xml");
  }
  // The import takes the first line, so positions in the analysed text are not positions in the
  // text a test passed in. Tests that work with offsets analyse their own text directly.
  std::vector<std::string> Code(const std::u16string& text) {
    return Reports(u"import Wendril.Data\n" + text, u"/project/main.wendril");
  }
};

// Text is an XML body without its root, as Xml adds that. Expected holds the reports in the order
// they are given, and a different order fails the case.
struct Case {
  const char* Name;
  std::u16string Text;
  std::vector<std::string> Expected;
};

TEST_F(TypeChecksTest, WhatABodyHolds) {
  // Two reports on one type need not follow the text. In the case of an option written as a field,
  // 'extra' is reported first and the lack of fields after it, though the type's name stands
  // earlier; an option isn't counted as a field, so O has none. In the case of a field listed
  // twice, the second name is " x " with spaces around it and still counts as x.
  const std::vector<Case> cases = {
      {"a value rule in a record type",
       u"<type name=\"R\" fields=\"a\"><value value=\"1\"/></type>",
       {"WD3007 e 'value' value: only goes in a type made from one other type, such as type "
        "MultiplierEntry with [string] { value: .group(1)->to_int() }. A type with fields reads "
        "as its record."}},
      {"a second value rule",
       u"<type name=\"S\" with=\"string\"><value value=\"$value\"/><value "
       u"value=\"$value\"/></type>",
       {"WD4004 e 'value' A type can only have one value: rule."}},
      {"construct twice, and a worked-out field in it",
       u"<type name=\"P\"><construct><field name=\"a\" type=\"int\"/><field name=\"w\" "
       u"type=\"int\" value=\"2\"/></construct><construct/></type>",
       {"WD3007 e 'field' construct lists what a caller may pass, so 'w' can't be worked out "
        "with =>. Declare it below construct.",
        "WD4004 e 'construct' P has two construct blocks. Keep one."}},
      {"construct in a model",
       u"<model name=\"M\"><construct/><field name=\"x\" type=\"int\"/></model>",
       {"WD3007 e 'construct' <type> can only hold <field>, <construct>, <validate>, "
        "<normalize>, <value>, <fn> and <catch> elements, not <construct>."}},
      {"a field in a refinement type",
       u"<type name=\"S\" with=\"string\"><field name=\"x\" type=\"int\"/></type>",
       {"WD3007 e 'field' S refines string, so it has no fields. Use with [...] with record "
        "types to add fields."}},
      {"a field twice and another element",
       u"<type name=\"D\"><field name=\"x\" type=\"int\"/><field name=\" x \" type=\"int\"/>"
       u"<echo>x</echo></type>",
       {"WD4004 e 'x' The field 'x' is listed twice.",
        "WD3007 e 'echo' <type> can only hold <field>, <construct>, <validate>, <normalize>, "
        "<value>, <fn> and <catch> elements, not <echo>."}},
      {"a type without fields; methods, a mixin and a base are enough",
       u"<type name=\"E\"/><type name=\"F\"><fn name=\"f\" value=\"1\"/></type>"
       u"<model name=\"Mix\" mixin=\"true\"/><type name=\"G\" with=\"[F]\"/>",
       {"WD3005 e 'E' <type name=\"E\"> needs fields or methods. Declare <field> or <fn> "
        "elements, give fields=\"name: string, age?: int\", or use path=\"sample.json\"."}},
      {"an option written as a field still needs fields",
       u"<type name=\"O\"><field name=\"extra\" type=\"keep\"/></type>",
       {"WD3007 e 'field' extra is an option of the type, not a field. Write it in brackets after "
        "the name: type O(extra: keep) { ... }. [Move to type O(extra: keep): (extra: keep) ]",
        "WD3005 e 'O' <type name=\"O\"> needs fields or methods. Declare <field> or <fn> "
        "elements, give fields=\"name: string, age?: int\", or use path=\"sample.json\"."}},
      {"a type inside a type",
       u"<type name=\"N\" fields=\"a\"><enum name=\"X\" values=\"a\"/></type>",
       {"WD3007 e 'enum' Only a component can hold its own types, so enum X can't sit inside "
        "type N. Give it its own file."}},
  };
  // The trace adds the case's name to a failure, and EXPECT_EQ lets the remaining cases run after
  // one fails.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Xml(c.Text), c.Expected);
  }
}

TEST_F(TypeChecksTest, Fields) {
  // One bad part of an inline list doesn't stop the rest from being checked: the list has seven
  // parts, and all but the first a give a report of their own. In the last case A names B before B
  // is declared, which is fine, and the unknown Nope goes unreported because its type sits inside
  // a try with a catch.
  const std::vector<Case> cases = {
      {"inline parts",
       u"<type name=\"I\" fields=\"a, a, 1x, b: int = 1 +, c: strng, d: int?, = 5\"/>",
       {"WD4004 e 'a' The field 'a' is listed twice.",
        "WD3006 e '1x' '1x' isn't a field. Write name, name: type or name?: type.",
        "WD2001 e 'b: int = 1 +' The default of 'b' isn't a valid expression: Expected an "
        "expression after '+'.",
        "WD3006 e 'strng' Unknown type 'strng'. Did you mean string? [Change to string: string]",
        "WD6014 w 'int?' Mark an optional field on its name: name=\"d?\" type=\"int\". [Write d?: "
        "int:  ?]",
        "WD3006 e '=' '= 5' isn't a field. Write name, name: type or name?: type."}},
      {"field elements",
       u"<type name=\"G\"><field name=\"first name\" type=\"string\"/><field name=\"k\" "
       u"type=\"int\" from=\"a..b\"/><field name=\"v\" type=\"int\" value=\"1\" default=\"2\"/>"
       u"<field name=\"owner\" type=\"Usr\"/></type>",
       {"WD3006 e 'first name' 'first name' can't be a field name: use letters, digits and _, "
        "starting with a letter. To read a key like 'first name', use from=\"first name\".",
        "WD3006 e 'a..b' 'a..b' isn't a path. Write keys joined by dots, with [0] for a list "
        "item: owner.login, items[0].name.",
        "WD1004 e 'value=\"1\"' A field with a value is worked out from the others, so it can't "
        "also have from or default.",
        "WD3006 e 'Usr' Unknown type 'Usr'. Declare it with <type name=\"Usr\" fields=\"...\" /> "
        "or <enum name=\"Usr\" values=\"...\" />, or import the file that declares it."}},
      {"types declared anywhere in the file, and inside a try the run's fault is caught",
       u"<type name=\"A\"><field name=\"b\" type=\"B[]\"/></type><type name=\"B\" fields=\"a\"/>"
       u"<try><type name=\"C\"><field name=\"x\" type=\"Nope\"/></type><catch/></try>",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Xml(c.Text), c.Expected);
  }
  // The same slip has a different weight in each form: int? on a field is an error here, while the
  // inline XML list above gives WD6014 as a warning.
  EXPECT_EQ(Code(u"type User {\n  name: strng\n  age: int?\n}\n"),
            (std::vector<std::string>{
                "WD3006 e 'strng' Unknown type 'strng'. Did you mean string? [Change to string: "
                "string]",
                "WD6014 e 'int?' Mark an optional field on its name: age?: int. [Write age?: int:  "
                "?]"}));
}

TEST_F(TypeChecksTest, FieldsAClosedRecordDoesntHave) {
  // U refuses unknown fields wherever its type is known: through $this in a method, through a
  // typed parameter and through a variable made by calling U. Open keeps extra fields, so $o.b
  // gives no report. The advice depends on the name: nmae and nam are close to name and get a
  // suggestion with a fix, while zzz is close to nothing and gets the list of fields instead.
  EXPECT_EQ(Code(u"type U {\n  name: string\n  fn hi() => $this.nmae\n}\n"
                 u"type Open(extra: keep) {\n  a: int\n}\n"
                 u"fn show(u: U, o: Open) {\n  echo $u.zzz\n  echo $u.name\n  echo $o.b\n}\n"
                 u"$u = U(name: 'a')\necho $u.nam\n"),
            (std::vector<std::string>{
                "WD5010 e 'nmae' U has no field 'nmae'. Did you mean name? [Change to name: name]",
                "WD5010 e 'zzz' U has no field 'zzz'. Its fields are: name.",
                "WD5010 e 'nam' U has no field 'nam'. Did you mean name? [Change to name: name]"}));
  // A read of a written field is a reference to its symbol.
  auto analysis =
      Analyzer::Analyze(u"type U {\n  name: string\n}\n$u = U(name: 'a')\necho $u.name\n",
                        u"/project/main.wendril", &files_, nullptr);
  const Symbol* field = nullptr;
  // The loop keeps the last field it meets, which is enough because the text declares just one. A
  // second field in the text would make the choice depend on the order of the symbols.
  for (const Symbol* symbol : analysis->Symbols) {
    if (symbol->Kind == SymbolKind::Field) field = symbol;
  }
  // ASSERT ends the test here, so a null field is not handed on to ReferencesTo.
  ASSERT_NE(field, nullptr);
  // The word name stands three times in that text: in the declaration, in the call U(name: 'a')
  // and in the read $u.name. Two of the three are expected to count as references.
  EXPECT_EQ(analysis->ReferencesTo(field).size(), 2u);
}

TEST_F(TypeChecksTest, TypeCalls) {
  // Three calls are right and give nothing: 'x' |> S() gets its one value from the pipe, P() can
  // fall back on the default of x, and $r fills a, b and c. What $r is reported for is the extra
  // d, as an error because Q is declared with extra: error. Fields left out share one report for
  // each call, so Q(a: 1) names b and c together, and Q(a: 1, b: 2) names c in the singular.
  EXPECT_EQ(
      Code(
          u"type P {\n  x: number = 0\n}\ntype Q(extra: error) {\n  a: int\n  b: int\n  c: int\n}\n"
          u"type S with [string]\n"
          u"$p = P(1, x: 2)\n$s = S()\n$t = 'x' |> S()\n$q = Q(a: 1)\n$r = Q(d: 1, a: 1, b: 2, c: "
          u"3)\n"
          u"$w = P(y: 1)\n$v = P()\n$z = Q(a: 1, b: 2)\necho [$p, $s, $t, $q, $r, $w, $v, $z]\n"),
      (std::vector<std::string>{
          "WD5004 e 'P(1, x: 2)' P() takes the data to check (P($data)) or its fields by name "
          "(P(field: value)).",
          "WD5004 e 'S()' S() takes one value to check: S($value).",
          "WD5004 e 'Q' Q() needs b and c: they have no default and aren't optional. Give them "
          "here (b: ...), or give the field a default or a ? (b?: ...).",
          "WD5007 e 'd' Q has no field 'd'. Did you mean a? [Change to a: a]",
          // The run drops a field a record doesn't refuse: a warning only.
          "WD5007 w 'y' P has no field 'y'. Did you mean x? [Change to x: x]",
          "WD5004 e 'Q' Q() needs c: it has no default and isn't optional. Give it here (c: ...), "
          "or give the field a default or a ? (c?: ...)."}));
  // The private field exists and has a default, so leaving it out would be fine. The report is for
  // passing it, and its wording differs from the one for a field the type doesn't have.
  EXPECT_EQ(
      Xml(u"<type name=\"K\"><field name=\"a\" type=\"int\"/><field name=\"key\" "
          u"type=\"string\" private=\"true\" default=\"'k'\"/></type>"
          u"<let name=\"k\" value=\"K(a: 1, key: 'x')\"/><echo value=\"$k\"/>"),
      (std::vector<std::string>{"WD5007 e 'key' 'key' is private to K and can't be passed in."}));
}

TEST_F(TypeChecksTest, FactoriesAndGenericCalls) {
  // Num is made from Button, and Mul from Num, so both may come out of Button's factory; a base
  // reached through another type is enough. For pair, the argument written first settles T,
  // whatever the order of the parameters: in @pair(b: 2, a: [1]) it is b that makes T a number, so
  // the list given to a is reported. @pair(1, 2) agrees on a number and passes.
  EXPECT_EQ(Code(u"type Button with [string] {\n  factory(v) => try each $v |> Num, Mul, Button, "
                 u"Other\n}\n"
                 u"type Num with [Button]\ntype Mul with [Num]\ntype Other with [string]\n"
                 u"type Flat with [string] {\n  factory(v) => 5\n}\n"
                 u"fn pair<T>(a: T, b: T?) => $a\necho @pair(1, 'x')\necho @pair(b: 2, a: [1])\n"
                 u"echo @pair(1, 2)\n"),
            (std::vector<std::string>{
                "WD3006 e 'Button' Button's factory calls Button, which runs the factory again, "
                "forever. Call the types made from Button instead.",
                "WD3006 e 'Other' Other is made from string, not Button, so Button's factory can't "
                "give it back. Declare it as type Other with [Button] { ... }.",
                "WD5005 e '5' Flat's factory gave back a number, but it must give a value of Flat "
                "or of a type made from it (type NumberEntry with [Flat]).",
                "WD5005 e ''x'' @pair() takes one type for T: 'a' is a number, so 'b' must be too, "
                "but this is text.",
                "WD5005 e '[1]' @pair() takes one type for T: 'b' is a number, so 'a' must be too, "
                "but this is a list."}));
}

TEST_F(TypeChecksTest, FieldPaths) {
  // These paths are the edges of what is accepted: spaces inside the brackets, a plus sign before
  // the index, and one index straight after another.
  for (const char16_t* path : {u"owner.login", u"items[0].name", u"a[ 2 ][1]", u"x[+3]", u"k"}) {
    EXPECT_TRUE(Analyzer::IsFieldPath(path)) << N(path);
  }
  // Each of these breaks one rule: a path can't be empty, start with a dot or an index, hold an
  // empty key, use a negative or non-numeric index, leave a bracket unpaired, or go on after an
  // index without a dot. The Fields test shows what a person sees for a..b when it is given as a
  // field's from.
  for (const char16_t* path :
       {u"", u".a", u"[0]", u"a.", u"a..b", u"a[-1]", u"a]", u"a[0]b", u"a[x]", u"a[0"}) {
    EXPECT_FALSE(Analyzer::IsFieldPath(path)) << N(path);
  }
}

TEST_F(TypeChecksTest, OptionsBasesAndContracts) {
  // Whether path is an option or a field depends on what follows it: 'data.json' in quotes makes
  // it the option, and the type string makes it an ordinary field. Order matters for extends, so
  // Area declared after Shape2 is reported, and the signature is compared all the same: fn area
  // takes x where area() takes nothing, which gives the second report. A with list may name a type
  // declared later, as W2 does with F.
  const std::vector<Case> cases = {
      {"a refinement option on a record, a record option on a refinement",
       u"<type name=\"O\" fields=\"a\" min=\"1\"/><type name=\"S\" with=\"string\" fields=\"a\"/>",
       {"WD3007 e '1' min is a rule for a type made from one built-in type, such as type Slug "
        "with [string] { min: 3 }. O has fields, so put min on a field instead: name: "
        "string(min: 3).",
        "WD3006 e 'a' fields is for types with fields, and S is made from string, so it has no "
        "fields. Give S rules instead (min, max, pattern, one_of, not, validate), or use extra on "
        "a record: type Repo(extra: error) { name: string }."}},
      {"path written as a quoted field, and an unquoted one is a field",
       u"<type name=\"P\"><field name=\"path\" type=\"'data.json'\"/><field name=\"a\" "
       u"type=\"int\"/></type><type name=\"Q\"><field name=\"path\" type=\"string\"/></type>",
       {"WD3007 e 'field' path is an option of the type, not a field. Write it in brackets after "
        "the name: type P(path: \"data.json\") { ... }. [Move to type P(path: \"data.json\"): "
        "(path: \"data.json\") ]"}},
      {"with lists",
       u"<type name=\"W1\" with=\"[]\"/><type name=\"W2\" with=\"[string, F]\"/>"
       u"<type name=\"W3\" with=\"[Usr]\" fields=\"a\"/><type name=\"F\" fields=\"a\"/>",
       {"WD3006 e '[]' Name the types to build on: with [User, Auditable], or with [int] for a "
        "refinement type.",
        "WD3006 e '[string, F]' A type built on string refines it, so string must be the only "
        "type in with [...].",
        "WD3006 e 'Usr' Unknown type 'Usr'. Build on a <type> declared in this file or a built-in "
        "type such as string, int or email."}},
      {"extends",
       u"<type name=\"K\" extends=\"Mask\" fields=\"a\"/><type name=\"K2\" extends=\"Compnent\" "
       u"fields=\"a\"/><type name=\"K3\" extends=\"Component\" fields=\"a\"/>"
       u"<type name=\"K4\" extends=\"F\" fields=\"a\"/><type name=\"F\" fields=\"a\"/>",
       {"WD3005 e 'Mask' K extends Mask, so it needs a layout: layout: ```text ... ``` draws the "
        "shape, one character a cell, or layout: /#+/ reads cells along a row.",
        "WD3006 e 'Compnent' Unknown type 'Compnent'. Did you mean Component? [Change to "
        "Component: Component]",
        "WD3006 e 'Component' K3 must implement fn render(): Component to extend Component.",
        "WD3006 e 'F' 'F' does not declare method signatures."}},
      {"a base with signatures declared after the type",
       u"<type name=\"Shape2\" extends=\"Area\" fields=\"a\"><fn name=\"area\" params=\"x\" "
       u"value=\"1\"/></type>"
       u"<type name=\"Area\"><fn name=\"area\" signature=\"area(): number\"/></type>",
       {"WD3006 e 'Area' Declare Area before Shape2.",
        "WD3006 e 'area' Shape2 must match the signature fn area() to extend Area."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Xml(c.Text), c.Expected);
  }
}

TEST_F(TypeChecksTest, ScopesOfTheBody) {
  // Fields and this inside methods and worked-out fields, value in rules (this too, but not in
  // normalize); a default sees only what is outside the type.
  const std::u16string text =
      u"type T {\n  a: int\n  fn f() => $this.a + $a\n}\n"
      u"type S with [string] {\n  validate: $value != $this\n  normalize: $value\n}\n";
  // The text goes in as it stands, without the line Code adds, so offsets found in it are also
  // offsets in the analysed source.
  auto analysis = Analyzer::Analyze(text, u"/project/main.wendril", &files_, nullptr);
  // Asks for the shape an expression has at the place where needle first occurs; the expression
  // itself needn't be written there. The needle has to be specific enough to pick the right line.
  // EXPECT_NE is used because ASSERT_NE only works in functions that return nothing, and this
  // lambda returns the shape.
  auto shape_at = [&](std::u16string_view needle, std::u16string expression) {
    const std::size_t at = text.find(needle);
    EXPECT_NE(at, std::u16string::npos);
    return ShapeAt(*analysis, std::move(expression), static_cast<int32_t>(at));
  };
  EXPECT_EQ(shape_at(u"$this.a", u"$this"), "T");
  // Inside a method the field can be read without this, and has its declared type.
  EXPECT_EQ(shape_at(u"$a\n", u"$a"), "int");
  EXPECT_EQ(shape_at(u"$value !=", u"$value"), "string");
  // The line break keeps the search away from $this.a in T, so the place found is the end of S's
  // validate line.
  EXPECT_EQ(shape_at(u"$this\n", u"$this"), "S");
  // The break and brace pick the normalize line, as $value in validate is followed by an operator.
  // $this is asked for there, and any shows that it isn't known as S in that rule.
  EXPECT_EQ(shape_at(u"$value\n}", u"$this"), "any");
}

}  // namespace
}  // namespace Wendril::Language::Testing

namespace Wendril::Language::Testing {
namespace {

// The text with the fix's changes made, last first.
std::u16string Applied(std::u16string text, const Syntax::QuickFix& fix) {
  // The spans all refer to the text before any change, so the changes are made from the end
  // backwards. With changes at 5 and 20, adding three characters at 5 first would move the second
  // place to 23, while starting at 20 leaves 5 where it was. Two changes that start at the same
  // place have no fixed order here, because std::sort isn't stable.
  std::vector<Syntax::TextChange> changes = fix.Changes;
  std::sort(changes.begin(), changes.end(),
            [](const auto& a, const auto& b) { return a.Span.Start > b.Span.Start; });
  for (const Syntax::TextChange& change : changes) {
    text.replace(change.Span.Start, change.Span.Length, change.NewText);
  }
  return text;
}

// Groups the tests of methods a type gets from its bases and of the stubs offered for them and for
// model hooks.
class InheritedTest : public TypesTest {};

TEST_F(InheritedTest, TwoBasesWithOneMethodName) {
  // C reaches A's label twice, directly and through B, while D gets two different ones, from A and
  // from X. D is indented by two spaces on purpose for the checks below, which expect its stub to
  // be indented from there and not from the margin.
  const std::u16string code =
      u"type A {\n  a: int\n  fn label() => 'a'\n}\ntype B with [A] {\n  b: int\n}\n"
      u"type X {\n  x: int\n  fn label(n) => 'x'\n}\n"
      u"type C with [A, B]\n"
      u"  type D with [A, X] {\n  }\n";
  auto analysis = Analyzer::Analyze(code, u"/project/main.wendril", &files_, nullptr);
  // The pointers go into the analysis's own list, so they are good only as long as analysis is.
  std::vector<const Syntax::Diagnostic*> found;
  for (const Syntax::Diagnostic& d : analysis->Diagnostics) {
    if (d.Code == u"WD4004") found.push_back(&d);
  }
  // One label reached through both of C's bases is no conflict.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(N(found[0]->Message),
            "D gets the method 'label' from A and X. Declare fn label in D to choose.");
  // The next check reads the first fix, so the test has to stop here if there isn't exactly one.
  ASSERT_EQ(found[0]->Fixes.size(), 1u);
  // The offset is looked up in the original text but used on the changed one. That works because
  // the fix only touches text after the start of D.
  EXPECT_EQ(N(Applied(code, found[0]->Fixes[0]).substr(code.find(u"  type D"))),
            "  type D with [A, X] {\n    fn label() {\n      // A and X both have label: write the "
            "one D uses.\n    }\n  }\n");
  // C is offered A's label as an override, once, and its stub gets braces.
  int offers = 0;
  for (const CodeAction& action : analysis->CodeActions) {
    if (action.Fix.Title != u"Override fn label() from A") continue;
    // B is built on A as well, so the title alone doesn't tell whose offer this is. The action's
    // span starts at its type, and the six characters there settle it.
    if (code.substr(action.Span.Start, 6) != u"type C") continue;
    ++offers;
    const std::u16string applied = Applied(code, action.Fix);
    const std::size_t at = applied.find(u"type C");
    // Both ends are looked up in the changed text, since the stub pushes D further down. C had no
    // body, so the fix has to add the braces along with the method.
    EXPECT_EQ(N(applied.substr(at, applied.find(u"  type D") - at)),
              "type C with [A, B] {\n  fn label() {\n    // Replaces A's label in C.\n  }\n}\n");
  }
  // The checks inside the loop run only if an offer matches, so the count also proves that they
  // ran. One is expected even though A is reached by two routes.
  EXPECT_EQ(offers, 1);
}

TEST_F(InheritedTest, StubsInTheXmlFormAndModelHooks) {
  const std::u16string xml =
      u"<wendril>\n  <import package=\"Wendril.Data\"/>\n"
      u"  <type name=\"A\" fields=\"a\"><fn name=\"label\" params=\"n\" value=\"1\"/></type>\n"
      u"  <type name=\"C\" with=\"[A]\" />\n"
      u"  <model name=\"Post\" fields=\"title: string\">\n"
      u"    <fn name=\"saving\" params=\"x\"><echo>x</echo></fn>\n  </model>\n</wendril>";
  auto analysis = Analyzer::Analyze(xml, u"/project/main.wd.xml", &files_, nullptr);
  std::vector<std::string> titles;
  for (const CodeAction& action : analysis->CodeActions) {
    titles.push_back(N(action.Fix.Title));
    if (action.Fix.Title == u"Override fn label(n) from A") {
      const std::u16string applied = Applied(xml, action.Fix);
      // The closed tag has to be opened and given an end tag to hold the stub. The length of 130
      // reaches just into the following model element, so it must be counted again if the expected
      // text changes.
      EXPECT_EQ(
          N(applied.substr(applied.find(u"  <type name=\"C\""), 130)),
          "  <type name=\"C\" with=\"[A]\">\n    <fn name=\"label\" params=\"n\">\n      <!-- "
          "Replaces A's label in C. -->\n    </fn>\n  </type>\n  <model");
    }
    if (action.Fix.Title == u"Add the saved hook: fn saved()") {
      const std::u16string applied = Applied(xml, action.Fix);
      // A body with content keeps a blank line before the stub.
      EXPECT_NE(applied.find(u"</fn>\n\n    <fn name=\"saved\">\n      <!-- Runs after a record is "
                             u"inserted or updated"),
                std::u16string::npos)
          << N(applied);
    }
  }
  // The full list shows that saving isn't offered, because Post already declares it, and that both
  // branches in the loop above were reached.
  EXPECT_EQ(titles,
            (std::vector<std::string>{
                "Override fn label(n) from A", "Add the saved hook: fn saved()",
                "Add the creating hook: fn creating()", "Add the created hook: fn created()",
                "Add the deleting hook: fn deleting()", "Add the deleted hook: fn deleted()"}));
  // Post's saving takes a parameter x, which a hook may not have. One matching report is enough,
  // and other reports in the list don't matter.
  bool hook = false;
  for (const Syntax::Diagnostic& d : analysis->Diagnostics) {
    hook = hook || (d.Code == u"WD5004" &&
                    d.Message ==
                        u"fn saving() is a model hook, and hooks take no parameters: the "
                        u"record's fields and $this are its variables.");
  }
  EXPECT_TRUE(hook);
}

}  // namespace
}  // namespace Wendril::Language::Testing
