/*
 * Pins down the expression parser from the outside: the tree that each piece of syntax gives, the
 * first error for bad input, the spans of nodes, and the limits on depth and work. Most cases are
 * table rows fed to two parameterized tests, one comparing a dump of the tree and the other the
 * first error with its place and suggested change. The dump puts the operator first and writes _
 * for a part that is absent. The tests after the tables also call the entry points for statements,
 * named arguments, lists and expressions embedded in text.
 */
#include <gtest/gtest.h>

#include "Wendril.Syntax/Expressions/ExprDump.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

std::string U8(std::u16string_view text) { return Utf8::Encode(text); }

std::string Errors(const ParseResult& result) {
  std::string out;
  for (const auto& error : result.Errors) out += U8(error.ToString()) + "\n";
  return out;
}

struct TreeCase {
  const char16_t* text;
  const char* tree;
};

class ParsesTo : public ::testing::TestWithParam<TreeCase> {};

TEST_P(ParsesTo, Tree) {
  const TreeCase& c = GetParam();
  ParseResult result = ExpressionParser::ParseExpression(std::u16string_view(c.text));
  // Comparing the joined messages with an empty string, before the tree, makes a failing row print
  // the parser's own errors next to the wrong dump.
  EXPECT_EQ(Errors(result), "") << U8(c.text);
  ASSERT_EQ(result.Nodes.size(), 1u);
  EXPECT_EQ(U8(ExprDump::Dump(result.Root())), c.tree) << U8(c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Precedence, ParsesTo,
    ::testing::Values(
        TreeCase{u"2 + 3 * 4", "(+ 2 (* 3 4))"}, TreeCase{u"10 - 4 - 3", "(- (- 10 4) 3)"},
        TreeCase{u"7 ~/ 2 %% 3", "(%% (~/ 7 2) 3)"}, TreeCase{u"2 ** 3 ** 2", "(** 2 (** 3 2))"},
        TreeCase{u"-2 ** 2", "(- (** 2 2))"}, TreeCase{u"2 ** -1", "(** 2 (- 1))"},
        TreeCase{u"-5->abs()", "(-> (- 5) abs ())"}, TreeCase{u"not $ready", "(not $ready)"},
        TreeCase{u"!$ready", "(not $ready)"}, TreeCase{u"not not $x", "(not (not $x))"},
        TreeCase{u"not $a == $b", "(not (== $a $b))"},
        TreeCase{u"$x eq 1 and $y ne 2 or $z", "(or (and (== $x 1) (!= $y 2)) $z)"},
        TreeCase{u"$post.summary ?? 'no summary'", "(?? (. $post summary) 'no summary')"},
        TreeCase{u"$a ?? $b or $c", "(?? $a (or $b $c))"},
        TreeCase{u"$ok ? 'yes' : 'no'", "(? $ok 'yes' 'no')"},
        TreeCase{u"$a ? $b : $c ? $d : $e", "(? $a $b (? $c $d $e))"},
        TreeCase{u"$a === 1", "(=== $a 1)"}));

// A single comparison is an ordinary binary node; two or more in a row become one flat chain, so
// 10 > 7 >= 7 > 1 has four operands and three operators. Brackets end a chain: (1 < $n) < 3
// compares the result of the inner comparison with 3. in doesn't join a chain; it takes what
// stands to its left as one value.
INSTANTIATE_TEST_SUITE_P(Comparisons, ParsesTo,
                         ::testing::Values(TreeCase{u"0 <= $n < 10", "(chain 0 <= $n < 10)"},
                                           TreeCase{u"10 > 7 >= 7 > 1", "(chain 10 > 7 >= 7 > 1)"},
                                           TreeCase{u"1 le $n lt 10", "(chain 1 <= $n < 10)"},
                                           TreeCase{u"(1 < $n) == true", "(== (< 1 $n) true)"},
                                           TreeCase{u"(1 < $n) < 3", "(< (< 1 $n) 3)"},
                                           TreeCase{u"$a in $list", "(in $a $list)"},
                                           TreeCase{u"$a in $b < 3", "(< (in $a $b) 3)"},
                                           TreeCase{u"0 <= $n < 10 in $ok",
                                                    "(in (chain 0 <= $n < 10) $ok)"}));

// Pipes group to the left, and a trailing as applies to the result of the whole pipe. A range is
// looser than + and *, so both sides of .. are read as full sums. catch is looser still: it covers
// the whole sum or conditional before it, not just the last call. Without an as name, the caught
// error is called err.
INSTANTIATE_TEST_SUITE_P(
    PipesRangesCatch, ParsesTo,
    ::testing::Values(TreeCase{u"$people |> sort(by: .name) |> first()",
                               "(|> (|> $people (call sort (by:(item-fn name (. $<item> name))))) "
                               "(call first ()))"},
                      TreeCase{u"$a |> f() as int", "(as (|> $a (call f ())) int)"},
                      TreeCase{u"0..100 step 5", "(.. 0 100 5)"}, TreeCase{u"1..=10", "(..= 1 10)"},
                      TreeCase{u"$a + 1..$b * 2", "(.. (+ $a 1) (* $b 2))"},
                      TreeCase{u"@a() + @b() catch => 0", "(catch (+ (@a ()) (@b ())) _ err 0)"},
                      TreeCase{u"@load() catch Validation as problem => $problem.message",
                               "(catch (@load ()) Validation problem (. $problem message))"},
                      TreeCase{u"@load() catch => throw", "(catch (@load ()) _ err (throw _ _ _))"},
                      TreeCase{u"$a ? 1 : 2 catch => 3", "(catch (? $a 1 2) _ err 3)"}));

// A shorthand function takes in the whole run of links after it, so .name->upper() is one function
// whose body calls upper on the field. The item-fn label is the first name, or _ when the text
// starts with an arrow. A block body dumps as {block}, so that row shows that a block was read but
// not what is in it.
INSTANTIATE_TEST_SUITE_P(
    Lambdas, ParsesTo,
    ::testing::Values(
        TreeCase{u"fn(s: string) => $s->upper()", "(fn (s:string) (-> $s upper ()))"},
        TreeCase{u"fn(a, b: map<string, int>) => $a", "(fn (a b:map<string, int>) $a)"},
        TreeCase{u"fn(x) { return $x }", "(fn (x) {block})"},
        TreeCase{u"$items->map(.name)", "(-> $items map ((item-fn name (. $<item> name))))"},
        TreeCase{u"$items->filter(.is_empty())",
                 "(-> $items filter ((item-fn is_empty (-> $<item> is_empty ()))))"},
        TreeCase{u".name.first", "(item-fn name (. (. $<item> name) first))"},
        TreeCase{u".tags[0]", "(item-fn tags ([] (. $<item> tags) 0))"},
        TreeCase{u".name->upper()", "(item-fn name (-> (. $<item> name) upper ()))"},
        TreeCase{u"->upper()", "(item-fn _ (-> $<item> upper ()))"}));

// An arm dumps as its patterns, guard and body, with [] for the _ arm. A line break separates arms
// as a comma does. After =>, { echo 'one' } is a block but { a: 1 } is a map. A throw has three
// places: a bare type name, a double-quoted message, and any other value, which is where a call
// such as Error(...) goes.
INSTANTIATE_TEST_SUITE_P(
    MatchTryThrow, ParsesTo,
    ::testing::Values(
        TreeCase{u"match $choice { 1 => 'one', 2, 3 => 'a few', _ => 'many' }",
                 "(match $choice (arm [1] _ 'one') (arm [2 3] _ 'a few') (arm [] _ 'many'))"},
        TreeCase{u"match $n { _ when $n > 9 => 'big', _ => 'small' }",
                 "(match $n (arm [] (> $n 9) 'big') (arm [] _ 'small'))"},
        TreeCase{u"match $x {\n  1 => 'a'\n  2 => 'b'\n}",
                 "(match $x (arm [1] _ 'a') (arm [2] _ 'b'))"},
        TreeCase{u"match $x { 1 => { echo 'one' }, _ => { a: 1 } }",
                 "(match $x (arm [1] _ {block}) (arm [] _ {a:1}))"},
        TreeCase{u"try each 'many' |> @digits, @word, _ => 0",
                 "(try-each 'many' [(@digits) (@word)] 0)"},
        TreeCase{u"throw Validation \"Age must be positive, got {$age}\"",
                 "(throw Validation 'Age must be positive, got {$age}'{$age} _)"},
        TreeCase{u"throw", "(throw _ _ _)"}, TreeCase{u"throw \"Nope\"", "(throw _ 'Nope' _)"},
        TreeCase{u"throw NotFound", "(throw NotFound _ _)"},
        TreeCase{u"throw Error(message: 'x', cause: $e)",
                 "(throw _ _ (call Error (message:'x' cause:$e)))"},
        TreeCase{u"throw $problem", "(throw _ _ $problem)"}));

INSTANTIATE_TEST_SUITE_P(
    PostfixAndLiterals, ParsesTo,
    ::testing::Values(
        TreeCase{u"$user?.name", "(?. $user name)"}, TreeCase{u"$a[0].b", "(. ([] $a 0) b)"},
        TreeCase{u"config.app.name", "(. (. config app) name)"},
        TreeCase{u"NumberEntry($label)", "(call NumberEntry ($label))"},
        TreeCase{u"string[]", "string[]"}, TreeCase{u"$text as int", "(as $text int)"},
        TreeCase{u"$name as string(min: 2)", "(as $name string(min: 2))"},
        TreeCase{u"$x as Key?", "(as $x Key?)"},
        TreeCase{u"$x as Key? ? 1 : 2", "(? (as $x Key?) 1 2)"},
        TreeCase{u"$x as int?-1 : 2", "(? (as $x int) (- 1) 2)"},
        TreeCase{u"$c ? $x as int?-1 : 2", "(? $c (- (as $x int?) 1) 2)"},
        TreeCase{u"$x as int? + 1", "(+ (as $x int?) 1)"},
        TreeCase{u"$x as Repo[]", "(as $x Repo[])"}, TreeCase{u"1.4.2", "(. 1.4 2)"},
        TreeCase{u"1.4.2.7", "(. 1.4 2.7)"}, TreeCase{u"v.1.2", "(. v 1.2)"},
        TreeCase{u"null->!is_null()", "(not (-> null is_null ()))"},
        TreeCase{u"30s + 1h30m", "(+ <duration 30s> <duration 1h30m>)"},
        TreeCase{u"{ fruit: 'apple', count: 3 }", "{fruit:'apple' count:3}"},
        TreeCase{u"{\n  a: 1\n  b: 2\n}", "{a:1 b:2}"}, TreeCase{u"[1, 2,\n]", "[1 2]"},
        // A lone CR and CR LF end lines as LF does.
        TreeCase{u"{\r  a: 1\r  b: 2\r}", "{a:1 b:2}"},
        TreeCase{u"{\r\n  a: 1\r\n  b: 2\r\n}", "{a:1 b:2}"}, TreeCase{u"[1, 2,\r]", "[1 2]"},
        TreeCase{u"f(1,\r)", "(call f (1))"}, TreeCase{u"[1, // one\r 2]", "[1 2]"},
        TreeCase{u"[1, // one\r\n 2]", "[1 2]"},
        TreeCase{u"@tag(name: 'x', 3)", "(@tag (name:'x' 3))"}, TreeCase{u"@now", "(@now)"},
        TreeCase{u"@math.sqrt(2)", "(@math.sqrt (2))"},
        TreeCase{u"f(bits(invert))", "(call f ((call bits (invert))))"},
        TreeCase{u"/users/{id}", "<slash_path /users/{id}>"},
        TreeCase{u"\"Hi {$name}!\"", "'Hi {$name}!'{$name}"},
        TreeCase{u"'Hi {$name}'", "'Hi {$name}'"},
        TreeCase{u"a@example.com", "<email a@example.com>"}, TreeCase{u"(1 + 2)", "(+ 1 2)"}));

TEST(ExpressionParserTest, AssignmentInsideAnExpressionIsReportedButParsed) {
  // The regex after "=" is read and dropped; one error is kept.
  auto result = ExpressionParser::ParseExpression(u"$x = /a+/i");
  ASSERT_EQ(result.Errors.size(), 1u);
  EXPECT_EQ(result.Errors[0].Code, u"WD2002");
  // The root is the left side alone: the refused assignment leaves no node of its own.
  EXPECT_EQ(U8(ExprDump::Dump(result.Root())), "$x");
}

// One row of the error tables. start and length are offsets into text, counted from 0. A null
// fix_title claims that the error offers no change, so leaving it out of a row is a check too and
// not a gap.
struct ErrorCase {
  const char16_t* text;
  const char16_t* code;
  int32_t start;
  int32_t length;
  const char* message;
  const char* fix_title = nullptr;
  const char* fix_text = nullptr;
  bool comma = false;
};

class ReportsError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ReportsError, FirstError) {
  const ErrorCase& c = GetParam();
  ParseResult result = ExpressionParser::ParseExpression(std::u16string_view(c.text));
  ASSERT_FALSE(result.Errors.empty()) << U8(c.text);
  const SyntaxError& error = result.Errors.front();
  EXPECT_EQ(U8(error.Message()), c.message) << U8(c.text);
  EXPECT_EQ(U8(error.Code), U8(c.code)) << U8(c.text);
  EXPECT_EQ(error.Span.Start, c.start) << U8(c.text);
  EXPECT_EQ(error.Span.Length, c.length) << U8(c.text);
  EXPECT_EQ(error.IsComma, c.comma) << U8(c.text);
  if (c.fix_title) {
    ASSERT_TRUE(error.Fix.has_value()) << U8(c.text);
    // Title and text are compared, but not the place where the change would go.
    EXPECT_EQ(U8(error.Fix->Title), c.fix_title);
    EXPECT_EQ(U8(error.Fix->Text), c.fix_text);
  } else {
    EXPECT_FALSE(error.Fix.has_value()) << U8(c.text);
  }
  // Whatever went wrong, the tree is complete.
  ASSERT_NE(result.Root(), nullptr);
}

// Spans and replacement texts are meant to fit together. $i++ marks the two characters at 2, and
// putting " += 1" there gives $i += 1. $a&$b needs " and " with its own spaces, or the words would
// run together, while $a & $b needs only "and". In f(x = 1) the span takes in the spaces round =,
// three characters from 3, so ": " gives f(x: 1). In a bad run of comparisons the second operator
// is marked: == at 9 in $a == $b == $c.
INSTANTIATE_TEST_SUITE_P(
    HabitsFromOtherLanguages, ReportsError,
    ::testing::Values(
        ErrorCase{u"$i++", u"WD2001", 2, 2, "Wendril has no ++. Write $i += 1.",
                  "Change to $i += 1", " += 1"},
        ErrorCase{u"$count--", u"WD2001", 6, 2, "Wendril has no --. Write $count -= 1.",
                  "Change to $count -= 1", " -= 1"},
        ErrorCase{u"2 * * 10", u"WD2001", 2, 3, "Write '**' without the space inside it.",
                  "Remove the space", "**"},
        ErrorCase{u"$a & $b", u"WD2001", 3, 1,
                  "'&' isn't an operator in Wendril. Join two conditions with and, or keep the "
                  "bits both numbers have with $a->bits(and: $b).",
                  "Change to and", "and"},
        ErrorCase{u"$a&$b", u"WD2001", 2, 1,
                  "'&' isn't an operator in Wendril. Join two conditions with and, or keep the "
                  "bits both numbers have with $a->bits(and: $b).",
                  "Change to and", " and "},
        ErrorCase{u"$a | $b", u"WD2001", 3, 1,
                  "'|' isn't an operator between two values. Join two conditions with or, or "
                  "keep the bits either number has with $a->bits(or: $b).",
                  "Change to or", "or"},
        ErrorCase{u"2 ^ 10", u"WD2001", 2, 1,
                  "'^' isn't power in Wendril. Use **, as in 2 ** 10 (1024). For the bits only "
                  "one side has, use $a->bits(xor: $b).",
                  "Change to **", "**"},
        ErrorCase{u"1 << 2", u"WD2001", 2, 2,
                  "'<<' isn't an operator in Wendril. Move the bits left with $a->bits(shift: 2)."},
        ErrorCase{u"$a || $b", u"WD2001", 3, 2, "Use 'or' instead of '||'."},
        ErrorCase{u"$a && $b", u"WD2001", 3, 2, "Use 'and' instead of '&&'."},
        ErrorCase{u"5kg", u"WD2001", 0, 3,
                  "5kg isn't a number or a length of time: a length of time ends in its unit, "
                  "one of y, mo, w, d, h, min, m, s, ms (30s, 1h30m, 5y10mo)."},
        ErrorCase{u"$a = 1", u"WD2002", 3, 1,
                  "Assignment isn't allowed here. Use == (or ===) to compare; assign with <let>, "
                  "<set> or <do>."},
        ErrorCase{u"$a += 1", u"WD2002", 3, 2,
                  "'+=' assigns, which isn't allowed here. Assign with <set> or <do>."},
        ErrorCase{u"f(x = 1)", u"WD6012", 3, 3,
                  "Write x: ...: an argument is named with a colon, not =.", "Change to x:", ": "},
        ErrorCase{u"$a == $b == $c", u"WD2001", 9, 2,
                  "'==' can't follow another comparison: '==' gives true or false, and '==' "
                  "would compare that with the next value. Join two comparisons with and."},
        ErrorCase{u"1 < $n > 0", u"WD2001", 7, 1,
                  "A chain of comparisons goes one way, as in 1 <= $n < 10. '>' turns it round, "
                  "so join two comparisons with and."}));

// Where something is missing at the end of the text, the span is often empty and sits there: (1 +
// gives 4 with length 0. An unclosed bracket is marked where it opens instead, as f(1 is at 1. A
// needless comma is marked with the space after it, 5 and 6 in [1, 2, ], so that removing the span
// leaves [1, 2]; its row also expects IsComma. In strings, spans count from the start of the whole
// text, quote included: the 2 in {1 2} is at 6.
INSTANTIATE_TEST_SUITE_P(
    Structure, ReportsError,
    ::testing::Values(
        ErrorCase{u"", u"WD2001", 0, 0, "Expected an expression."},
        ErrorCase{u"1 2", u"WD2001", 2, 1, "Unexpected '2' after the end of the expression."},
        ErrorCase{u"$f(1)(2)", u"WD2001", 5, 1, "Unexpected '(' after the end of the expression."},
        ErrorCase{u"Repo []", u"WD2001", 6, 1, "Expected a value, found ']'."},
        ErrorCase{u"(1 +", u"WD2001", 4, 0, "Expected an expression after '+'."},
        ErrorCase{u"and", u"WD2001", 0, 3, "Expected a value, found the operator 'and'."},
        ErrorCase{u"f(x =)", u"WD2001", 4, 1, "Expected ',' or ')' in the arguments, found '='."},
        ErrorCase{u"f(1", u"WD2001", 1, 1, "This '(' is never closed."},
        ErrorCase{u"f(1 2)", u"WD2001", 4, 1, "Expected ',' or ')' in the arguments, found '2'."},
        ErrorCase{u"[1, 2, ]", u"WD2001", 5, 2,
                  "Nothing follows this comma. Remove it: a trailing comma only goes after the "
                  "last item of a list written one per line.",
                  nullptr, nullptr, true},
        ErrorCase{u"{ a: 1 b: 2 }", u"WD2001", 7, 1, "Expected '}' to close the map, found 'b'."},
        ErrorCase{u"{ , }", u"WD2001", 2, 1,
                  "Nothing comes before this comma. Remove it: each comma follows an item.",
                  nullptr, nullptr, true},
        ErrorCase{u"{ 1 + 2: 3 }", u"WD2001", 4, 1, "Expected ':' after the key '1', found '+'."},
        ErrorCase{u"fn(s:) => 1", u"WD2001", 4, 1,
                  "Write a type after the colon, such as fn(n: int) => $n * 2."},
        ErrorCase{u"fn(and) => 1", u"WD2001", 3, 3,
                  "Expected a parameter name such as x, found 'and'."},
        ErrorCase{u"fn(x) { 1", u"WD2001", 6, 1, "This fn block is missing its closing }."},
        ErrorCase{u"match $x { }", u"WD2001", 0, 12,
                  "This match has no arms, so it never matches anything. Write one arm for each "
                  "case: match $x { 1 => 'one', _ => 'other' }."},
        ErrorCase{u"match $x { default => 1 }", u"WD2001", 11, 7,
                  "Write _ for the arm that matches anything: _ => ..."},
        ErrorCase{u"try each $v @a", u"WD2001", 12, 2,
                  "Write |> after the value to try: try each $v |> NumberEntry, MultiplierEntry."},
        ErrorCase{u"try each $v |> @a, _ => 0, @b", u"WD2001", 25, 1,
                  "The _ => line comes last in a try each: nothing after it is ever tried."},
        ErrorCase{u"throw Validation 'oops'", u"WD2001", 17, 6,
                  "Write the message in double quotes: throw Validation \"Age must be "
                  "positive\"."},
        ErrorCase{u"$x->upper", u"WD2001", 4, 5,
                  "Expected '(' after ->upper. Methods are always called with parentheses: "
                  "->upper()."},
        ErrorCase{u"$x->", u"WD2001", 2, 2, "Expected a method name after '->'."},
        ErrorCase{u"$user.", u"WD2001", 5, 1, "Expected a field name after '.'."},
        ErrorCase{u"$v.1", u"WD2001", 3, 1, "Expected a field name after '.'."},
        ErrorCase{u"$x as", u"WD2001", 5, 0,
                  "Expected a type name after 'as', such as string or ProductName."},
        ErrorCase{u"@a() catch as => 0", u"WD2001", 14, 2, "Write a name after as."},
        ErrorCase{u"$a ? 1", u"WD2001", 6, 0, "Expected ':' in a ? b : c conditional."},
        ErrorCase{u"~list", u"WD4006", 0, 5, "'~' is no longer used for arrays. Write $list."},
        ErrorCase{u"1 /* note", u"WD2001", 2, 7, "This comment is missing its closing */."},
        ErrorCase{u"'abc", u"WD2001", 0, 4, "This string is missing its closing '."},
        ErrorCase{u"\"x {1 2} y\"", u"WD2001", 6, 1,
                  "Expected '}' to end the expression, found '2'. In double quotes, { } holds an "
                  "expression: write {{ and }} for braces, or use 'single quotes', which keep "
                  "the text as written."}));

// One error carries two wordings. Message(), checked in the table above, points to tags such as
// <set>; Wording.Code() points to a statement on a line of its own and repeats the operator that
// was used, = or +=.
TEST(ExpressionParserTest, AssignmentWordingsDifferByForm) {
  auto result = ExpressionParser::ParseExpression(u"$a = 1");
  ASSERT_EQ(result.Errors.size(), 1u);
  EXPECT_EQ(U8(result.Errors[0].Wording.Code()),
            "Assignment isn't allowed here. Use == (or ===) to compare; assign on a line of its "
            "own: $x = 1.");
  auto compound = ExpressionParser::ParseExpression(u"$a += 1");
  EXPECT_EQ(U8(compound.Errors[0].Wording.Code()),
            "'+=' assigns, which isn't allowed here. Assign on a line of its own: $x += 1.");
}

// Each text goes far past a limit, 128 levels of nesting or 10000 operators or links in a row, and
// must still come back with an error and a root instead of running out of stack.
TEST(ExpressionParserTest, DeepNestingAndLongChainsStopWithAnError) {
  struct Case {
    std::u16string text;
    const char* message;
  } cases[] = {
      {std::u16string(20000, u'(') + u"1",
       "This expression nests too deeply to read: brackets, signs and conditionals go at most "
       "128 levels deep."},
      {std::u16string(20000, u'-') + u"1",
       "This expression nests too deeply to read: brackets, signs and conditionals go at most "
       "128 levels deep."},
      {[] {
         // Each conditional sits in the last place of the one before, so the text nests to the
         // right without a single bracket.
         std::u16string text;
         for (int i = 0; i < 20000; ++i) text += u"$a ? 1 : ";
         return text + u"2";
       }(),
       "This expression nests too deeply to read: brackets, signs and conditionals go at most "
       "128 levels deep."},
      {std::u16string(5000, u'[') + std::u16string(5000, u'{'),
       "This expression nests too deeply to read: brackets, signs and conditionals go at most "
       "128 levels deep."},
      {[] {
         // Each round opens a call, a type's arguments and an index, so different kinds of bracket
         // have to count towards the same limit.
         std::u16string text;
         for (int i = 0; i < 5000; ++i) text += u"f($x as T(a: $a[";
         return text;
       }(),
       "This expression nests too deeply to read: brackets, signs and conditionals go at most "
       "128 levels deep."},
      // Fallbacks and the middle of conditionals nest too, 100,000 deep here.
      {[] {
         std::u16string text;
         for (int i = 0; i < 100000; ++i) text += u"$a catch => ";
         return text + u"$b";
       }(),
       "This expression nests too deeply to read: brackets, signs and conditionals go at most "
       "128 levels deep."},
      {[] {
         // Here the nesting is in the middle places; the second loop supplies one colon for each
         // ?, so depth is the only thing wrong with the text.
         std::u16string text;
         for (int i = 0; i < 100000; ++i) text += u"$a ? ";
         text += u"$b";
         for (int i = 0; i < 100000; ++i) text += u" : $c";
         return text;
       }(),
       "This expression nests too deeply to read: brackets, signs and conditionals go at most "
       "128 levels deep."},
      {[] {
         // A plain sum opens no brackets, but it groups to the left, so its tree would be as deep
         // as the row is long. That is why rows have a limit of their own.
         std::u16string text = u"$a";
         for (int i = 0; i < 20000; ++i) text += u" + $a";
         return text;
       }(),
       "This expression is too long to read: at most 10000 operators or links follow each "
       "other. Split it into steps."},
      {[] {
         std::u16string text = u"$a";
         for (int i = 0; i < 20000; ++i) text += u".b";
         return text;
       }(),
       "This expression is too long to read: at most 10000 operators or links follow each "
       "other. Split it into steps."},
  };
  for (const auto& c : cases) {
    auto result = ExpressionParser::ParseExpression(c.text);
    ASSERT_FALSE(result.Errors.empty());
    bool found = false;
    // The limit's message may stand anywhere among the errors, so all of them are searched.
    for (const auto& error : result.Errors) found = found || U8(error.Message()) == c.message;
    EXPECT_TRUE(found) << U8(result.Errors[0].Message());
    EXPECT_NE(result.Root(), nullptr);
  }
}

// Generated input that once made the parser read the same text again and
// again: nested braces in path literals (also inside a string), brackets
// and paths on one long line, nested lambdas, fallbacks. Each is read in a
// number of token steps bounded by its length.
TEST(ExpressionParserTest, GeneratedInputIsReadOnce) {
  // Each text is head, then 20000 copies of unit, then tail. Only the work is checked, not the
  // errors.
  struct Case {
    const char16_t* head;
    const char16_t* unit;
    const char16_t* tail;
  } cases[] = {
      {u"", u"/a/{", u""},  {u"\"", u"/a/{", u"\""}, {u"", u"(/a/{", u""},
      {u"", u"(/[", u""},   {u"", u"fn(", u""},      {u"", u"$a catch => ", u"$b"},
      {u"\"", u"{", u"\""}, {u"", u"[", u""},        {u"", u"{a: ", u""},
      {u"", u"f(", u""},    {u"\"", u"{$a ", u"\""},
  };
  constexpr int kUnits = 20000;
  for (const auto& c : cases) {
    std::u16string text = c.head;
    for (int i = 0; i < kUnits; ++i) text += c.unit;
    text += c.tail;
    auto result = ExpressionParser::ParseExpression(text);
    // A counter stuck at 0 would pass the upper bound below, so it has to have moved.
    EXPECT_GT(result.Steps, 0) << U8(c.unit);
    // The bound grows with the length by at most one step per character, so reading any stretch
    // again for each unit would break it.
    EXPECT_LE(result.Steps, static_cast<int64_t>(text.size()) + 2) << U8(c.unit);
  }
  // A plain long list reads each of its tokens once.
  std::u16string list = u"[";
  for (int i = 0; i < kUnits; ++i) list += u"1,";
  list += u"1]";
  // The list has 40003 tokens: the opening bracket, 20000 pairs of 1 and a comma, then the last 1
  // and the closing bracket. The expected count, 40004, is one more than that.
  EXPECT_EQ(ExpressionParser::ParseExpression(list).Steps, 2 * kUnits + 4);
}

// Closed groups nested in a path literal, bare and in a string: each group
// once looked for its "}" over the rest of the path, so this size took
// minutes. It must be refused at the nesting limit after one read.
TEST(ExpressionParserTest, NestedPathGroupsAreReadOnce) {
  constexpr int kLevels = 60000;
  std::u16string path;
  // The groups are balanced, 60000 openings here and as many closings below, so nesting is the
  // reason for refusal and not a missing brace.
  for (int i = 0; i < kLevels; ++i) path += u"/a/{";
  path += u"$b";
  path += std::u16string(kLevels, u'}');
  for (const std::u16string& text : {path, u"\"" + path + u"\""}) {
    auto result = ExpressionParser::ParseExpression(text);
    ASSERT_FALSE(result.Errors.empty());
    // Here the nesting error has to be the first one; finding it further down the list isn't
    // enough.
    EXPECT_NE(U8(result.Errors[0].Message()).find("nests too deeply"), std::string::npos)
        << U8(result.Errors[0].Message());
    EXPECT_NE(result.Root(), nullptr);
  }
}

// A default SharedText is a null pointer. It reads as an empty text, with the usual error and an
// ErrorNode as root, and the result's Text stays null instead of pointing to a new empty string.
TEST(ExpressionParserTest, NullTextParsesAsEmptyAndStaysNull) {
  auto result = ExpressionParser::ParseExpression(ExpressionParser::SharedText());
  EXPECT_EQ(result.Text, nullptr);
  ASSERT_EQ(result.Errors.size(), 1u);
  EXPECT_EQ(U8(result.Errors[0].Message()), "Expected an expression.");
  ASSERT_NE(result.Root(), nullptr);
  EXPECT_TRUE(result.Root()->Is<ErrorNode>());
}

// This text lacks both an operand after + and the closing bracket. The operand is missed first,
// and the unclosed bracket adds no second error.
TEST(ExpressionParserTest, OnlyTheFirstOwnErrorIsKept) {
  auto result = ExpressionParser::ParseExpression(u"(1 + ");
  ASSERT_EQ(result.Errors.size(), 1u);
  EXPECT_EQ(U8(result.Errors[0].Message()), "Expected an expression after '+'.");
}

// In these dumps @start:length follows a node. Outer brackets count towards the node they enclose,
// so (1 + 2) is 0:7 while its operands are at 1 and 5. An argument prints two spans, its value's
// and its own: in f(x: 1) these are 5:1 and 2:4, and without a name they are equal. The item in
// .name isn't written in the text, so it gets the empty span 0:0.
TEST(ExpressionParserTest, SpansOfEveryNode) {
  struct Case {
    const char16_t* text;
    const char* tree;
  } cases[] = {
      {u"(1 + 2)", "(+ 1@1:1 2@5:1)@0:7"},
      {u"$a.b->c(1)", "(-> (. $a@0:2 b)@0:4 c (1@8:1@8:1))@0:10"},
      {u"f(x: 1)", "(call f@0:1 (x:1@5:1@2:4))@0:7"},
      {u"0..10", "(.. 0@0:1 10@3:2)@0:5"},
      {u"$x as int?", "(as $x@0:2 int?)@0:10"},
      {u".name", "(item-fn name (. $<item>@0:0 name)@0:5)@0:5"},
  };
  for (const auto& c : cases) {
    auto result = ExpressionParser::ParseExpression(std::u16string_view(c.text));
    EXPECT_EQ(U8(ExprDump::Dump(result.Root(), true)), c.tree) << U8(c.text);
  }
}

TEST(ExpressionParserTest, Statements) {
  auto result = ExpressionParser::ParseStatements(u"$a = 1; $b += 2; .total += 1");
  EXPECT_EQ(Errors(result), "");
  ASSERT_EQ(result.Nodes.size(), 3u);
  // An assignment dumps the name of the variable at its root, then the full target, then the
  // value. A target that starts with a dot hangs from this.
  EXPECT_EQ(U8(ExprDump::Dump(result.Nodes[0])), "(= a $a 1)");
  EXPECT_EQ(U8(ExprDump::Dump(result.Nodes[1])), "(+= b $b 2)");
  EXPECT_EQ(U8(ExprDump::Dump(result.Nodes[2])), "(+= this (. this total) 1)");

  auto missing = ExpressionParser::ParseStatements(u"$a = 1 $b = 2");
  ASSERT_EQ(missing.Errors.size(), 1u);
  EXPECT_EQ(U8(missing.Errors[0].Message()), "Expected ';' between statements, found '$b'.");
  EXPECT_EQ(missing.Errors[0].Code, u"WD2003");

  auto call = ExpressionParser::ParseStatements(u"@x() = 1");
  ASSERT_EQ(call.Errors.size(), 1u);
  EXPECT_EQ(U8(call.Errors[0].Message()),
            "Only a variable can be assigned to, as in $x = 3 or $x.total += 1.");
  // The error marks the target @x(), four characters from 0, and not the = after it.
  EXPECT_EQ(call.Errors[0].Span.Start, 0);
  EXPECT_EQ(call.Errors[0].Span.Length, 4);
}

// A word without a value is a flag: focus alone is true, and not sticky is false.
TEST(ExpressionParserTest, NamedArguments) {
  auto result = ExpressionParser::ParseNamedArguments(u"toggle: $open, not sticky, focus");
  EXPECT_EQ(Errors(result), "");
  ASSERT_EQ(result.Nodes.size(), 3u);
  EXPECT_EQ(U8(ExprDump::Dump(result.Nodes[0])), "toggle:$open");
  EXPECT_EQ(U8(ExprDump::Dump(result.Nodes[1])), "(flag sticky false)");
  EXPECT_EQ(U8(ExprDump::Dump(result.Nodes[2])), "(flag focus true)");

  // Text that isn't a named argument gives one error but still yields a node.
  auto mixed = ExpressionParser::ParseNamedArguments(u"@save()");
  ASSERT_EQ(mixed.Errors.size(), 1u);
  EXPECT_EQ(mixed.Errors[0].Code, u"WD2003");
  EXPECT_EQ(mixed.Nodes.size(), 1u);

  EXPECT_TRUE(ExpressionParser::StartsWithNamedArgument(u"toggle: $open"));
  EXPECT_TRUE(ExpressionParser::StartsWithNamedArgument(u"sticky, focus"));
  // A lone word could just as well be an expression, so it takes a colon or a comma after the word
  // to count as a named argument.
  EXPECT_FALSE(ExpressionParser::StartsWithNamedArgument(u"sticky"));
  EXPECT_FALSE(ExpressionParser::StartsWithNamedArgument(u"$x + 1"));
}

TEST(ExpressionParserTest, ListsAndEmbedded) {
  auto list = ExpressionParser::ParseExpressionList(u"1, $a, 'b'");
  EXPECT_EQ(list.Nodes.size(), 3u);
  // An empty list is allowed and gives no nodes, whereas ParseExpression reports an error for
  // empty text.
  EXPECT_TRUE(ExpressionParser::ParseExpressionList(u"").Nodes.empty());

  int32_t end = 0;
  // Parsing starts just after the opening brace, at 4, and end receives the index of the closing
  // brace itself, 11, not the one past it.
  auto embedded = ExpressionParser::ParseEmbedded(u"Hi { $name } there", 4, end);
  EXPECT_EQ(end, 11);
  EXPECT_TRUE(embedded.Errors.empty());
  auto open = ExpressionParser::ParseEmbedded(u"{ $name", 1, end);
  // Without a closing brace, end is -1, and the error marks the opening brace, one before the
  // start that was passed in.
  EXPECT_EQ(end, -1);
  ASSERT_EQ(open.Errors.size(), 1u);
  EXPECT_EQ(U8(open.Errors[0].Message()), "This '{' is never closed with '}'.");
  EXPECT_EQ(open.Errors[0].Span.Start, 0);
  EXPECT_EQ(open.Errors[0].Span.Length, 1);

  // The reference starts at its $, at 6, and end is the index just past it. The dot at 16 is
  // followed by a space, so it stays with the sentence and isn't read as a link.
  auto bare = ExpressionParser::ParseBareReference(u"Hello $user.name. Bye", 6, end);
  EXPECT_EQ(end, 16);
  EXPECT_EQ(U8(ExprDump::Dump(bare.Root())), "(. $user name)");
  auto spaced = ExpressionParser::ParseBareReference(u"$a ->x()", 0, end);
  // A space ends a bare reference, so the arrow after it is left as text.
  EXPECT_EQ(end, 2);
}

// The second argument is the offset of the word catch. The => has to stand on the same line as
// catch, so a line break before it gives false, as does the form with a block.
TEST(ExpressionParserTest, ArrowCatchAndCastLines) {
  EXPECT_TRUE(ExpressionParser::StartsArrowCatch(u"catch NotFound as e => 0", 0));
  EXPECT_TRUE(ExpressionParser::StartsArrowCatch(u"x catch => 0", 2));
  EXPECT_FALSE(ExpressionParser::StartsArrowCatch(u"catch NotFound\n=> 0", 0));
  EXPECT_FALSE(ExpressionParser::StartsArrowCatch(u"catch {", 0));
}

}  // namespace
}  // namespace Wendril::Syntax
