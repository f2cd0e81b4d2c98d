/*
 * Checks the shape the analyser works out for an expression or a written type. A test analyses a
 * few statements, then asks for the shape of a separate expression as if it stood at a given
 * offset of that document, so the offset decides which variables it can see. Results are compared
 * as display text where the content matters and by pointer where a shared shape is expected.
 * Written types and hand-built regions go to a TypeInference made over the analysis, which must
 * stay alive while it is used.
 */
#include <optional>

#include "AnalysisFixture.h"
#include "Wendril.Language/Analysis/TypeInference.h"

namespace Wendril::Language::Testing {
namespace {

using TypeInferenceTest = AnalysisTest;

// A list shows an element type only when its items agree: [1, 2, 3] is number[], but [1, 2, 'x']
// is a plain list. Items that are maps are merged instead, so [{a: 1}, {b: 'x'}] has elements with
// both fields. A key written twice keeps its first shape, and a choice between a number and a text
// is any.
TEST_F(TypeInferenceTest, ExpressionTable) {
  // Gives the table its $n and $s. Nothing declares $missing, which is why that row expects any.
  const std::u16string statements = u"$n = 1\n$s = 'a'\n";
  auto analysis = Code(Padded(statements));
  // The offset just past the last statement, where both variables are already declared.
  const auto end = static_cast<int32_t>(statements.size());
  struct Case {
    const char16_t* Expression;
    const char* Shape;
  } cases[] = {
      {u"[1, 2, 3]", "number[]"},
      {u"[1, 2, 'x']", "list"},
      {u"[]", "list"},
      {u"[{a: 1}, {b: 'x'}]", "{ a: number, b: string }[]"},
      {u"{a: 1, a: 'x'}", "{ a: number }"},
      {u"'a' + 1", "string"},
      {u"1 + 2", "number"},
      {u"'ab' * 3", "string"},
      {u"null ?? 3", "number"},
      {u"$n > 1", "bool"},
      {u"not $n", "bool"},
      {u"-$n", "number"},
      {u"1..5", "number[]"},
      {u"[1, 2] as set", "set(of: number)"},
      {u"$n", "number"},
      {u"$s", "string"},
      {u"$missing", "any"},
      {u"$n > 1 ? 1 : 'x'", "any"},
      {u"$n > 1 ? 1 : 2", "number"},
      {u"fn(a, b) => $a", "fn"},
      {u"[1, 2]->first()", "number"},
      {u"[1, 2]->filter(fn(x) => $x > 1)", "number[]"},
      {u"[1, 2]->chunk(2)", "number[][]"},
      {u"[1, 2]->map(fn(x) => 'a')", "string[]"},
      {u"[{a: 1}]->pluck(a)", "number[]"},
      {u"[{a: 1, b: 'x'}]->pluck([a, b])", "{ a: number, b: string }[]"},
      {u"[[1]]->positions_of(1)", "{ row: number, column: number }[]"},
      {u"{a: {b: 'x'}}.a.b", "string"},
      {u"{a: 1}['a']", "number"},
      {u"[1][0]", "number"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShapeAt(*analysis, c.Expression, end), c.Shape) << N(c.Expression);
  }
}

// What each match of `shapes` holds: "kind [words] | point name, closed | point fields".
TEST_F(TypeInferenceTest, ShapesFoundInAGrid) {
  // Block is a mask and Plain is not, which the mixed [Block, Plain] case depends on. The values
  // differ in depth: $row has one level, $grid two and $cube three, and only the cube's points
  // gain a layer field. The shape of $anything isn't known, so calling shapes on it gives no list
  // of matches.
  const std::u16string statements =
      u"type Block extends Mask {\n  layout: '##'\n}\ntype Plain {\n  a: int\n}\n"
      u"$grid = [[1, 2], [3, 4]]\n$cube = [[[1]]]\n$row = [1, 2]\n$anything = @load()\n";
  auto analysis = Code(Padded(statements));
  const auto end = static_cast<int32_t>(statements.size());
  // Flattens the parts of a match worth checking into one line. For $grid->shapes(square, line)
  // that is the words "square line", then the point's name and closedness, then its field names in
  // the order they are held.
  auto describe = [&](const char16_t* expression) {
    const TypeShape* list = InferAt(*analysis, expression, end);
    const TypeShape* match = list->Element();
    // Leaves before the fields are read, because match may be null when the list has no known
    // element.
    if (list->Type() != u"list" || !match) return std::string("not a list of matches");
    std::u16string out = u"kind";
    // A kind without known words adds nothing, so the rotated case reads "kind" alone.
    if (const auto& words = match->Fields.Find(u"kind")->Shape->EnumValues()) {
      for (const std::u16string& word : *words) out += u" " + word;
    }
    // The `kind` and `points` lookups are used unchecked, so a match shape without either field
    // would crash the test instead of failing it.
    const TypeShape* point = match->Fields.Find(u"points")->Shape->Element();
    out += u" | " + point->Name.value_or(u"-") + (point->Closed ? u", closed" : u"") + u" |";
    for (const auto& field : point->Fields) out += u" " + field.Name;
    return N(out);
  };
  struct Case {
    const char16_t* Expression;
    const char* Match;
  } cases[] = {
      {u"$grid->shapes(Block)",
       "kind Block | A point of a match, closed | row column value symbol"},
      {u"$grid->shapes(square, line)",
       "kind square line | A point of a match, closed | row column value"},
      {u"$grid->shapes(rotated)", "kind | A point of a match, closed | row column value"},
      {u"$cube->shapes(square)",
       "kind square | A point of a match, closed | layer row column value"},
      {u"$row->shapes(line)", "kind line | - |"},
      {u"'ab'->shapes(mask: Block)",
       "kind Block | A point of a match, closed | row column value symbol"},
      // A name that is no mask: nothing is certain about the matches.
      {u"$grid->shapes([Block, Plain])", "kind | - | row column value symbol"},
      {u"$anything->shapes(square)", "not a list of matches"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(c.Expression), c.Match) << N(c.Expression);
  }
  // In a flat row a point is a plain number and not a record, which is also why its line above
  // shows "-" for the name and no fields.
  EXPECT_EQ(ShapeAt(*analysis, u"$row->shapes(line)->first().points", end), "number[]");
}

// One analysis is asked twice about the same variable. At offset 0 its declaration is still to
// come and the answer is any; at the end of the text it is string.
TEST_F(TypeInferenceTest, VariablesAreSeenFromTheirDeclaration) {
  const std::u16string statements = u"$early = 1\n$late = 'x'\n";
  auto analysis = Code(Padded(statements));
  EXPECT_EQ(ShapeAt(*analysis, u"$late", 0), "any");
  EXPECT_EQ(ShapeAt(*analysis, u"$late", static_cast<int32_t>(statements.size())), "string");
}

TEST_F(TypeInferenceTest, ArityOfLambdas) {
  auto analysis = Code(u"");
  // The document is empty, so the region is filled in by hand. Its source and its parse are made
  // from the same text and have to stay the same when the lambda is changed.
  auto* region = analysis->New<ExpressionRegion>();
  region->Source =
      *analysis->New<Syntax::DecodedText>(Syntax::DecodedText::Plain(u"fn(a, b) => $a", 0));
  region->Parse = *analysis->New<Syntax::ParseResult>(
      Syntax::ExpressionParser::ParseExpression(u"fn(a, b) => $a"));
  TypeInference inference(Catalog::LanguageCatalog::Default(), *analysis);
  EXPECT_EQ(inference.Infer(region->Parse->Root(), *region)->Arity, 2);
  // A missing expression is allowed and answers the shared Unknown shape, so the result needs no
  // null check.
  EXPECT_EQ(inference.Infer(nullptr, *region), TypeShape::Unknown());
}

// Capitals don't matter (INT reads as int) and a trailing ? is not part of the shape, so string?
// shows as string. Declared is a separate answer from the display: it is true for int and set, but
// false for string[], date, map and list.
TEST_F(TypeInferenceTest, WrittenTypes) {
  auto analysis = Code(u"fn pick(items: T[]) generics: \"T\" {\n  return $items\n}\n");
  TypeInference inference(Catalog::LanguageCatalog::Default(), *analysis);
  struct Case {
    const char16_t* Written;
    const char* Display;
    bool Declared;
  } cases[] = {
      {u"int", "int", true},
      {u"INT", "int", true},
      {u"float", "float", true},
      {u"string", "string", true},
      {u"string[]", "string[]", false},
      {u"date", "date", false},
      {u"bool", "bool", true},
      {u"set", "set", true},
      {u"set(of: number)", "set(of: number)", true},
      {u"string?", "string", true},
      {u"map", "map", false},
      {u"list", "list", false},
  };
  for (const Case& c : cases) {
    TypeShape* shape = inference.TypeNamed(c.Written, 0);
    // TypeNamed answers null for a name it can't find, as NoSuchType shows below, so the test
    // stops here before the shape is used.
    ASSERT_NE(shape, nullptr) << N(c.Written);
    EXPECT_EQ(N(shape->Display(0)), c.Display) << N(c.Written);
    EXPECT_EQ(shape->Declared, c.Declared) << N(c.Written);
  }
  // A written any is its own shared shape, compared by pointer, and not the Unknown that stands
  // for a failed inference.
  EXPECT_EQ(inference.TypeNamed(u"any", 0), TypeShape::DeclaredAny());
  EXPECT_EQ(inference.TypeNamed(u"NoSuchType", 0), nullptr);
  EXPECT_EQ(N(inference.TypeNamed(u"string[]", 0)->Element()->Type()), "string");
  EXPECT_FALSE(inference.TypeNamed(u"string[]", 0)->Element()->Declared);
}

// An int counts as number when it is an operand, while a function has no operand type at all. The
// operators `in` and + are native, but == is not.
TEST_F(TypeInferenceTest, ShapeOfTypeNameAndOperandTypes) {
  auto analysis = Code(u"");
  EXPECT_EQ(N(TypeInference::ShapeOfTypeName(*analysis, u"number[][]")->Display(0)), "number[][]");
  TypeShape number(u"int");
  EXPECT_EQ(N(*TypeInference::OperandType(&number)), "number");
  TypeShape fn(u"fn");
  EXPECT_FALSE(TypeInference::OperandType(&fn));
  EXPECT_TRUE(TypeInference::IsNativeOperator(u"in"));
  EXPECT_TRUE(TypeInference::IsNativeOperator(u"+"));
  EXPECT_FALSE(TypeInference::IsNativeOperator(u"=="));
}

// Literals, comparisons and sums answer the shared frozen shape of their kind; a shape that
// is filled in afterwards (a list, a map, a tagged block's text) is made fresh.
TEST_F(TypeInferenceTest, PlainAnswersAreSharedShapes) {
  auto analysis = Code(Padded(u"$n = 1\n"));
  using Plain = TypeShape::Plain;
  // A case with a Shared kind must answer that very object; one with nullopt must answer a shape
  // that can still be changed. 'abc' and '12' are told apart because the second could be read as a
  // number, so only the first is PlainText.
  const struct {
    const char16_t* Expression;
    std::optional<Plain> Shared;
  } cases[] = {
      {u"1", Plain::Number},
      {u"$n + 2", Plain::Number},
      {u"-$n", Plain::Number},
      {u"$n > 1", Plain::Bool},
      {u"not $n", Plain::Bool},
      {u"true", Plain::Bool},
      {u"null", Plain::Null},
      {u"'abc'", Plain::PlainText},
      {u"'12'", Plain::String},
      {u"'a' + $n", Plain::String},
      {u"[1, 2]", std::nullopt},
      {u"{a: 1}", std::nullopt},
      {u"```md\n# a\n```", std::nullopt},
  };
  for (const auto& c : cases) {
    // The 7 is the length of "$n = 1" with its line break, so $n is declared by then.
    TypeShape* shape = InferAt(*analysis, c.Expression, 7);
    if (c.Shared) {
      // Compares pointers, because a fresh shape with the same display text would otherwise pass.
      EXPECT_EQ(shape, TypeShape::Shared(*c.Shared)) << N(c.Expression);
    } else {
      EXPECT_FALSE(shape->IsFrozen()) << N(c.Expression);
    }
  }
  // A list of numbers holds the shared shape as its element; the list is its own.
  EXPECT_EQ(InferAt(*analysis, u"[1, 2]", 7)->Element(), TypeShape::Shared(Plain::Number));
  EXPECT_EQ(ShapeAt(*analysis, u"```md\n# a\n```", 7), "markdown");
}

// An N-term sum is inferred in N steps.
TEST_F(TypeInferenceTest, LongChainsStayLinear) {
  auto analysis = Code(Padded(u"$n = 1\n"));
  // Deep enough to show the growth, shallow enough for a sanitizer build's stack.
  for (int n : {250, 1000}) {
    // Starts with one term and adds n - 1 more, so 250 gives a sum of 250 terms with 249 plus
    // signs.
    std::u16string expression = u"$n";
    for (int i = 1; i < n; ++i) expression += u" + $n";
    // Steps keeps counting over the life of the analysis, so the cost of one expression is the
    // difference between two readings.
    const int64_t before = analysis->Steps;
    EXPECT_EQ(ShapeAt(*analysis, expression, 7), "number");
    // Allows six steps a term: under 1500 for 250 terms and under 6000 for 1000. Inferring the
    // left side again at every plus would grow with the square of the length and go far past that.
    EXPECT_LT(analysis->Steps - before, int64_t{n} * 6) << n;
  }
}

// What a type with a value rule reads as: the shape its rule works out from the value the type
// is made from ("-" when the type has no value shape).
TEST_F(TypeInferenceTest, ValueRuleResults) {
  // The rule is put in as the value of a type made from string[], so $value and $this read as a
  // list and taking the first item reads as string. A lambda gets the value through its own
  // parameter; one that names $value instead reads as any.
  struct Case {
    const char16_t* Rule;
    const char* Reads;
  } cases[] = {
      {u"$value", "list"},
      {u"$value->first()", "string"},
      {u"$value |> first()", "string"},
      {u"fn(v) => $v->first()", "string"},
      {u".first()", "string"},
      {u"fn(v) => $value", "any"},
      {u"$this", "list"},
      {u"1 + 2", "number"},
  };
  for (const Case& c : cases) {
    auto analysis =
        Code(u"type Words with string[] {\n  value: " + std::u16string(c.Rule) + u"\n}\n");
    const Symbol* word = analysis->RootScope->Lookup(u"Words", 0, false);
    // A failed lookup or a type without an instance leaves reads at "-", so the case fails with a
    // readable difference and not a crash.
    const TypeShape* instance = word ? word->Shape->Instance : nullptr;
    std::string reads = "-";
    // The "(not read)" mark makes a case fail when the instance has the expected type but wasn't
    // worked out from a source value.
    if (instance)
      reads = N(instance->ReadFrom() ? instance->Type() : u"(not read) " + instance->Type());
    EXPECT_EQ(reads, c.Reads) << N(c.Rule);
  }
}

}  // namespace
}  // namespace Wendril::Language::Testing
