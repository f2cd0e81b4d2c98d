// Code-form text to the printed tree and its diagnostics, construct by
// construct: the frame, statements, branches, match, try, elements with
// argument lists, declarations and declaration blocks.
#include <gtest/gtest.h>

#include "Support/TreeOutline.h"
#include "Wendril.Syntax/Code/CodeParser.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

// Feeds short code-form snippets to CodeParser and compares the printed document and its
// diagnostics with expected text. Rows of this struct sit in tables grouped by construct; a loop
// in the matching test hands them to Check, which parses the source through ParseText and compares
// tree, problems and syntax kind. A last test stands apart from the tables and generates its
// input, to count diagnostics at their limit. The tables are constant and no parser state is kept
// between rows, so rows and tests can run in any order.
struct Case {
  // Goes into the failure trace. The loops report no index, so this text is what tells one row
  // from another in a failing run.
  const char* Name;
  // Must be a non-null, zero-terminated literal: it becomes a string view whose length is found by
  // looking for the terminator, so a zero character inside the text would cut the source short.
  const char16_t* Source;
  // The complete outline, with the root line "wendril", two spaces of indent per level and a
  // newline after the last line. A line feed inside a value is printed as backslash and n, and a
  // double quote gets a backslash, so those appear doubly escaped in the literals below.
  const char* Tree;
  // Empty when no problem is expected. Otherwise one line per problem: code, start+length,
  // message, newline. The start counts characters from the beginning of the text, not of the line,
  // and a length of 0 marks a point where something is absent. In "break echo 1" the leftover
  // "echo 1" begins after six characters and is six long, hence 6+6.
  const char* Diagnostics;
};

// Copies the view into a string owned by the shared SourceText, so the returned document doesn't
// depend on the caller's buffer staying alive.
MarkupDocument ParseText(std::u16string_view text) {
  return CodeParser::Parse(std::make_shared<SourceText>(std::u16string(text)));
}

// Uses EXPECT rather than ASSERT, so a wrong tree doesn't hide wrong diagnostics, and the calling
// loop goes on to the next row after a failure.
void Check(const Case& c) {
  // The trace lasts until this function returns, so the name is attached to failures of this row
  // and not to those of the next.
  SCOPED_TRACE(c.Name);
  const MarkupDocument document = ParseText(c.Source);
  EXPECT_EQ(Testing::PrintOutline(document), c.Tree);
  EXPECT_EQ(Testing::PrintProblems(document), c.Diagnostics);
  // Holds for broken and empty sources as well: the document is marked as code form whatever the
  // parse ran into.
  EXPECT_EQ(document.Syntax, SourceSyntax::Code);
}

// Comments are kept as nodes, except doc lines: those directly above a fn turn into its
// description, joined by a line feed, and a blank line between the two makes the text vanish from
// the tree. In a starred block comment the star and one space after it are removed, so " *   two"
// keeps two of its three spaces. A lambda appears twice, as raw text in the value and as a parsed
// @fn child. An unclosed block is reported at the end of the text: "if $x {" is seven characters
// long, so the problem is at 7+0.
const Case kFrame[] = {
    {"empty text", u"", "wendril\n", ""},
    {"stray brace", u"}", "wendril\n", "WD1001 0+1 This } doesn't close anything.\n"},
    {"unclosed block", u"if $x {", "wendril\n  if test=\"$x\"\n",
     "WD1003 7+0 This if block is missing its closing }.\n"},
    {"two statements on a line", u"break echo 1", "wendril\n  break\n",
     "WD1001 6+6 Put the next statement on a new line (or after ';').\n"},
    {"semicolon between statements", u"break; echo 1", "wendril\n  break\n  echo value=\"1\"\n",
     ""},
    {"blank line and trailing comment", u"$a = 1\n\n$b = 2 // note",
     "wendril\n  do\n    #text \"$a = 1\"\n  #blank\n  do\n    #text \"$b = 2\"\n  #comment "
     "\"note\"\n",
     ""},
    {"doc lines before fn", u"/// Greets\n/// people.\nfn greet() { }",
     "wendril\n  fn name=\"greet\" description=\"Greets\\npeople.\"\n", ""},
    {"blank line drops the doc", u"/// Greets.\n\nfn greet() { }",
     "wendril\n  #blank\n  fn name=\"greet\"\n", ""},
    {"block comment with stars", u"/**\n * One\n *   two\n */\n$x = 1",
     "wendril\n  #block \"One\\n  two\"\n  do\n    #text \"$x = 1\"\n", ""},
    {"unclosed block comment", u"/* open", "wendril\n  #block \"open\"\n",
     "WD1001 0+2 This comment is missing its closing */.\n"},
    {"explicit root followed by a statement", u"wendril { }\necho 1",
     "wendril\n  wendril\n  echo value=\"1\"\n", ""},
    {"lambda block attached to its const", u"const $f = fn(x) { return $x }",
     "wendril\n  const name=\"f\" value=\"fn(x) { return $x }\"\n    @fn params=\"x\"\n      "
     "return "
     "value=\"$x\"\n",
     ""},
};

// A retired or foreign spelling still gives the node of the right one, plus a diagnostic: "let $x
// = 1" prints the same tree as "$x = 1". A statement continues on the next line after a dangling
// operator, or when that line opens with |>, as or catch; but "$x = 1 +" followed by "echo 2"
// stays two statements, because echo starts one. Echo has two shapes: a lone double-quoted text
// becomes a #text child, while "a" + $b is an expression and goes into value with its quotes. With
// "import A, B" the first package is kept and the problem points at B, 10+1.
const Case kStatements[] = {
    {"bare assignment", u"total = 3", "wendril\n  do\n    #text \"total = 3\"\n", ""},
    {"typed declaration", u"$count: int = $raw",
     "wendril\n  let name=\"count\" type=\"int\" value=\"$raw\"\n", ""},
    {"typed declaration without $", u"total: int = 3",
     "wendril\n  let name=\"total\" type=\"int\" value=\"3\"\n",
     "WD6010 0+5 Write $total = ...: a variable has its $ where it is set, as well as where it is "
     "read.\n"},
    {"const", u"const $tax = 0.2", "wendril\n  const name=\"tax\" value=\"0.2\"\n", ""},
    {"const without a name", u"const", "wendril\n  const\n",
     "WD3005 5+0 Write the constant's name after 'const'.\n"},
    {"retired let", u"let $x = 1", "wendril\n  do\n    #text \"$x = 1\"\n",
     "WD3002 0+3 Drop 'let': in a .wendril file, $x = 3 declares $x the first time and changes it "
     "after that.\n"},
    {"compound assignment", u"$total += 1", "wendril\n  do\n    #text \"$total += 1\"\n", ""},
    {"constructor call then member", u"Point(1, 2)->x",
     "wendril\n  do\n    #text \"Point(1, 2)->x\"\n", ""},
    {"command call", u"@greet('Hi')", "wendril\n  do\n    #text \"@greet('Hi')\"\n", ""},
    {"unexpected character", u")", "wendril\n  do\n", "WD1001 0+1 Unexpected ')'.\n"},
    {"echo text", u"echo \"Hello, { $name }\"", "wendril\n  echo\n    #text \"Hello, { $name }\"\n",
     ""},
    {"echo text and more", u"echo \"a\" + $b", "wendril\n  echo value=\"\\\"a\\\" + $b\"\n", ""},
    {"echo with options", u"echo(format: json) $data",
     "wendril\n  echo format=\"json\" value=\"$data\"\n", ""},
    {"return alone", u"return", "wendril\n  return\n", ""},
    {"exit code", u"exit 1", "wendril\n  exit code=\"1\"\n", ""},
    {"wait positional", u"wait(2s)", "wendril\n  wait duration=\"2s\"\n", ""},
    {"wait named", u"wait(duration: 2s)", "wendril\n  wait duration=\"2s\"\n", ""},
    {"import package", u"import Wendril.Math as math",
     "wendril\n  import package=\"Wendril.Math\" as=\"math\"\n", ""},
    {"import two packages", u"import A, B", "wendril\n  import package=\"A\"\n",
     "WD1001 10+1 Import one package per line, or write `import a, b from \"file\"` for functions "
     "from a script.\n"},
    {"import names from a file", u"import slugify, clean from \"lib/s.wendril\"",
     "wendril\n  import names=\"slugify, clean\" path=\"lib/s.wendril\"\n", ""},
    {"import a file", u"import \"lib/s.wendril\" as s",
     "wendril\n  import path=\"lib/s.wendril\" as=\"s\"\n", ""},
    {"import nothing", u"import", "wendril\n  import\n",
     "WD3005 6+0 Write a package (import Wendril.IO) or a file in quotes (import "
     "\"lib/x.wendril\").\n"},
    {"stray else", u"else { }", "wendril\n  else\n",
     "WD3007 0+4 'else' goes straight after the } of an if (or for).\n"},
    {"stray case", u"case 1 { }", "wendril\n  case is=\"1\"\n",
     "WD3007 0+4 'case' isn't a statement. The branches of a match are arms inside its { }: 1, 2 "
     "=> ... and _ => ... for anything else.\n"},
    {"rethrow", u"throw", "wendril\n  throw\n", ""},
    {"throw a value", u"throw $err", "wendril\n  throw value=\"$err\"\n", ""},
    {"throw a typed message", u"throw Validation \"Bad {$x}\"",
     "wendril\n  throw type=\"Validation\"\n    #text \"Bad {$x}\"\n", ""},
    {"conditional throw", u"throw if $bad { code: 1 }",
     "wendril\n  if test=\"$bad\"\n    throw value=\"{ code: 1 }\"\n", ""},
    {"throw without quotes", u"throw Validation oops", "wendril\n  throw type=\"Validation\"\n",
     "WD1001 17+0 Write the message in double quotes: throw Validation \"Age must be "
     "positive\".\n"},
    {"foreign function keyword", u"function greet(who) { }",
     "wendril\n  fn name=\"greet\" params=\"who\"\n",
     "WD3001 0+8 Functions start with fn, not function: fn greet(who) { }.\n"},
    {"continued line", u"$x = 1 +\n  2", "wendril\n  do\n    #text \"$x = 1 +\\n  2\"\n", ""},
    {"dangling operator before a statement", u"$x = 1 +\necho 2",
     "wendril\n  do\n    #text \"$x = 1 +\"\n  echo value=\"2\"\n", ""},
    {"pipe on the next line", u"$x = $a\n  |> f()",
     "wendril\n  do\n    #text \"$x = $a\\n  |> f()\"\n", ""},
    // The expression parser decides casts, in every program that links the
    // code parser (its tests, fuzzer and benchmark too).
    {"cast on the next line", u"$x = $y\n  as int",
     "wendril\n  do\n    #text \"$x = $y\\n  as int\"\n", ""},
    {"one-line catch on the next line", u"$x = f()\n  catch => 0",
     "wendril\n  do\n    #text \"$x = f()\\n  catch => 0\"\n", ""},
    {"comment inside a list", u"$x = [1, /* first */ 2]",
     "wendril\n  do\n    #text \"$x = [1, /* first */ 2]\"\n", ""},
    {"unclosed string", u"echo \"abc\n\"next\"",
     "wendril\n  echo\n    #text \"abc\"\n  do\n    #text \"\\\"next\\\"\"\n",
     "WD1001 5+1 This text is missing its closing \".\n"},
};

// The arrow that starts a one-line branch is the one outside parentheses: in "if $l->any(fn(x) =>
// $x) => return" the first => belongs to the lambda and stays in the test. A condition may stand
// on the line after if, yet "if" followed by "echo 1" has no condition, since echo begins a
// statement of its own. Branches such as elif and else are printed as siblings of the if or for,
// not as children. The body of a guard's else hangs directly under guard. A stray => before a
// block is marked with the space after it, so 6+3 rather than 6+2.
const Case kBranches[] = {
    {"one-line if", u"if $done => return", "wendril\n  if test=\"$done\" [one-line]\n    return\n",
     ""},
    {"if elif else", u"if a { } elif b { } else { }",
     "wendril\n  if test=\"a\"\n  elif test=\"b\"\n  else\n", ""},
    {"else if", u"if $a { } else if $b { }", "wendril\n  if test=\"$a\"\n  elif test=\"$b\"\n",
     "WD6012 10+7 Write elif: 'else if' is spelled elif in a .wendril file.\n"},
    {"condition on the next line", u"if\n  $ready {\n}", "wendril\n  if test=\"$ready\"\n", ""},
    {"if without a condition", u"if\necho 1", "wendril\n  if\n  echo value=\"1\"\n",
     "WD1001 0+2 Write a condition after if, then its block: if $ready { } or if $ready => "
     "@start().\n"},
    {"arrow before a block", u"if $a => { }", "wendril\n  if test=\"$a\"\n",
     "WD1001 6+3 Drop the =>: a block follows the if straight away (if $done => return for one "
     "statement, if $done { } for a block).\n"},
    {"nothing after the arrow", u"if $a =>", "wendril\n  if test=\"$a\" [one-line]\n",
     "WD1001 6+2 Write what to do after =>, on the same line (if $done => return for one "
     "statement, if $done { } for a block).\n"},
    {"compound statement after the arrow", u"if $a => for x in $l { }",
     "wendril\n  if test=\"$a\" [one-line]\n    for each=\"x\" in=\"$l\"\n",
     "WD1001 9+3 A one-line if does one simple statement. Use a block for for: if ... { for ... "
     "}.\n"},
    {"else on the one-line branch's line", u"if $a => echo 1 else echo 2",
     "wendril\n  if test=\"$a\" [one-line]\n    echo value=\"1 else echo 2\"\n",
     "WD1001 16+4 Put else on a new line: a one-line if ends with its line (if $done => return "
     "for one statement, if $done { } for a block).\n"},
    {"lambda arrow in a one-line condition", u"if $l->any(fn(x) => $x) => return",
     "wendril\n  if test=\"$l->any(fn(x) => $x)\" [one-line]\n    return\n", ""},
    {"for with two names", u"for key, value in $map { }",
     "wendril\n  for each=\"key, value\" in=\"$map\"\n", ""},
    {"for with an index", u"for item at i in $list { }",
     "wendril\n  for each=\"item\" at=\"i\" in=\"$list\"\n", ""},
    {"for without in", u"for x { }", "wendril\n  for each=\"x\"\n",
     "WD3005 6+0 Write 'in' and what to loop over: for item in $list { }.\n"},
    {"for with else", u"for x in $l { } else { }", "wendril\n  for each=\"x\" in=\"$l\"\n  else\n",
     ""},
    {"guard", u"guard $ok else { return }", "wendril\n  guard test=\"$ok\"\n    return\n", ""},
    {"guard without else", u"guard $ok { }", "wendril\n  guard test=\"$ok\"\n",
     "WD1001 10+0 Write else before the guard's failure block.\n"},
    {"while", u"while $n > 0 { $n -= 1 }",
     "wendril\n  while test=\"$n > 0\"\n    do\n      #text \"$n -= 1\"\n", ""},
    {"while without a condition", u"while { }", "wendril\n  while\n",
     "WD3005 6+0 Write the condition after while: while $count > 0 { }.\n"},
};

// A comma has two roles here. Before the => it joins values, so "1, 2 => { }" is one case with
// is="1, 2"; after a one-line result it separates arms, so "1 => echo 'one', 2 => echo 'two'"
// gives two cases. A lone _ becomes default, and _ with when becomes a case that has a test and no
// values. A match with braces but no arm gets WD2001 over its whole length, comments inside or
// not; without braces only the missing { is reported. When match is used as a value, its text is
// kept whole and an arm's block becomes an @fn [arm] child.
const Case kMatch[] = {
    {"arms with values, a test and the default",
     u"match $x { 1, 2 => { }, _ when $x > 9 => { }, _ => { } }",
     "wendril\n  match value=\"$x\"\n    case is=\"1, 2\"\n    case when=\"$x > 9\"\n    default\n",
     ""},
    {"two one-line arms on one line", u"match $x { 1 => echo 'one', 2 => echo 'two' }",
     "wendril\n  match value=\"$x\"\n    case is=\"1\"\n      echo value=\"'one'\"\n    case "
     "is=\"2\"\n      echo value=\"'two'\"\n",
     ""},
    {"empty match", u"match $x { }", "wendril\n  match value=\"$x\"\n",
     "WD2001 0+12 This match has no arms, so it never matches anything. Write one arm for each "
     "case: match $x { 1 => 'one', _ => 'other' }.\n"},
    {"match of comments only", u"match $x {\n  // only\n}",
     "wendril\n  match value=\"$x\"\n    #comment \"only\"\n",
     "WD2001 0+22 This match has no arms, so it never matches anything. Write one arm for each "
     "case: match $x { 1 => 'one', _ => 'other' }.\n"},
    {"match without braces", u"match $x", "wendril\n  match value=\"$x\"\n",
     "WD1001 8+0 Write { after the value, then the arms: match $x { 1 => ... _ => ... }.\n"},
    {"retired case block", u"match $x {\n  case 1 { }\n}",
     "wendril\n  match value=\"$x\"\n    case is=\"1\"\n",
     "WD3002 13+4 'case' is the XML form. In a .wendril file an arm starts with its values: 1, 2 "
     "=> { }.\n"},
    {"retired default block", u"match $x {\n  default { }\n}",
     "wendril\n  match value=\"$x\"\n    default\n",
     "WD3002 13+7 'default' is the XML form. In a .wendril file the arm that matches anything is "
     "_ => { }.\n"},
    {"default written as an arm", u"match $x { default => 1 }",
     "wendril\n  match value=\"$x\"\n    default\n      do\n        #text \"1\"\n",
     "WD3002 11+7 Write _ for the arm that matches anything: _ => ...\n"},
    {"case written in an arm", u"match $x { case 1 => 2 }",
     "wendril\n  match value=\"$x\"\n    case is=\"1\"\n      do\n        #text \"2\"\n",
     "WD3002 11+4 Drop 'case': an arm starts with its values, as in 1, 2 => ...\n"},
    {"test without a pattern", u"match $x { when $x > 1 => 2 }",
     "wendril\n  match value=\"$x\"\n    case when=\"$x > 1\"\n      do\n        #text \"2\"\n",
     "WD1001 11+4 Write the test after a pattern: _ when $n > 9 => ...\n"},
    {"arm without values", u"match $x { => 1 }",
     "wendril\n  match value=\"$x\"\n    default\n      do\n        #text \"1\"\n",
     "WD3005 11+2 Write what this arm matches before =>: 1, 2 => ... for values, _ when $n > 9 "
     "=> ... for a test, and _ => ... for anything else.\n"},
    {"arm without a result", u"match $x { 1 => }",
     "wendril\n  match value=\"$x\"\n    case is=\"1\"\n",
     "WD1001 13+2 Write what this arm does after =>, on the same line: 1 => echo 'one', or 1 => "
     "{ } for several statements.\n"},
    {"not an arm", u"match $x { echo 1 }", "wendril\n  match value=\"$x\"\n",
     "WD3007 11+7 Inside match, write arms: 1, 2 => ... for values, _ when $n > 9 => ... for a "
     "test, and _ => ... for anything else.\nWD2001 0+19 This match has no arms, so it never "
     "matches anything. Write one arm for each case: match $x { 1 => 'one', _ => 'other' }.\n"},
    {"arm body inside an expression", u"$y = match $x { 1 => { return 2 } }",
     "wendril\n  do\n    #text \"$y = match $x { 1 => { return 2 } }\"\n    @fn [arm]\n      "
     "return value=\"2\"\n",
     ""},
};

// Handlers are children of the try and come after the statements of its block, without a node in
// between for the block. In "catch err" the single word is the error's name, while in "catch
// NotFound" it is the type. Types joined by a comma are accepted with a warning and kept as
// written, so type="NotFound, Conflict"; the problem at 22+2 covers the comma and its space. A
// finally alone counts as a handler according to the message for a bare try.
const Case kTry[] = {
    {"try with handlers", u"try { } catch NotFound as err { } catch err { } finally { }",
     "wendril\n  try\n    catch type=\"NotFound\" as=\"err\"\n    catch as=\"err\"\n    finally\n",
     ""},
    {"try without a handler", u"try { }", "wendril\n  try\n",
     "WD3005 0+3 This try has no catch or finally, so an error in it still stops the script. Add "
     "one after its }: try { ... } catch NotFound as e { ... }.\n"},
    {"error types joined by a comma", u"try { } catch NotFound, Conflict as e { }",
     "wendril\n  try\n    catch type=\"NotFound, Conflict\" as=\"e\"\n",
     "WD6012 22+2 Join error types with |: catch NotFound | Conflict as e.\n"},
    {"error types joined by a bar", u"try { } catch NotFound | Conflict when $e.code > 1 { }",
     "wendril\n  try\n    catch type=\"NotFound | Conflict\" when=\"$e.code > 1\"\n", ""},
    {"catch without a name after as", u"try { } catch NotFound as { }",
     "wendril\n  try\n    catch type=\"NotFound\"\n",
     "WD3005 26+0 Write a name for the error after 'as', such as catch NotFound as e.\n"},
    {"statements of the try block come first", u"try {\n  @risky()\n} catch err { }",
     "wendril\n  try\n    do\n      #text \"@risky()\"\n    catch as=\"err\"\n", ""},
};

// An argument without a value is a flag and gets "yes", as wrap does in "Row(gap: 8, wrap)".
// Double-quoted values are decoded, so the outer quotes are gone from the tree, whereas
// single-quoted ones stay source text: equals keeps 'hello-world' with its quotes. A repeated name
// is reported but both values stay, in order. The trailing comma in "Row(a: 1, )" is a problem and
// the same comma before a line break isn't. An unclosed [ ends at the ) of the argument list, so
// model keeps "[a, b" and the parenthesis isn't reported too.
const Case kElements[] = {
    {"arguments, a flag and a block", u"Row(gap: 8, wrap) {\n  Text \"hi\"\n}",
     "wendril\n  Row gap=\"8\" wrap=\"yes\"\n    Text\n      #text \"hi\"\n", ""},
    {"element with text", u"input(into: old_dir) \"Move files from: \"",
     "wendril\n  input into=\"old_dir\"\n    #text \"Move files from: \"\n", ""},
    {"template text kept",
     u"Button(variant: primary, on_click: $playing) \"{ $playing ? 'Pause' : 'Play' }\"",
     "wendril\n  Button variant=\"primary\" on_click=\"$playing\"\n    #text \"{ $playing ? "
     "'Pause' : "
     "'Play' }\"\n",
     ""},
    {"positional argument of expect", u"expect(@slugify('Hello World'), equals: 'hello-world')",
     "wendril\n  expect value=\"@slugify('Hello World')\" equals=\"'hello-world'\"\n", ""},
    {"positional argument written with its name", u"expect(value: $x, equals: 3)",
     "wendril\n  expect value=\"$x\" equals=\"3\"\n",
     "WD6012 7+7 expect takes the value first, without its name: expect($total, equals: 3).\n"},
    {"equals sign after a name", u"Row(gap = 8)", "wendril\n  Row gap=\"8\"\n",
     "WD6012 7+3 Write gap: value. An argument's name and value are joined by a colon.\n"},
    {"name given twice", u"Row(a: 1, a: 2)", "wendril\n  Row a=\"1\" a=\"2\"\n",
     "WD1005 10+1 a is given twice.\n"},
    {"trailing comma on the line", u"Row(a: 1, )", "wendril\n  Row a=\"1\"\n",
     "WD1001 8+1 Nothing follows this comma. Remove it: a trailing comma only goes after the last "
     "item of a list written one per line.\n"},
    {"trailing comma before a line break", u"Row(\n  a: 1,\n)", "wendril\n  Row a=\"1\"\n", ""},
    {"leading comma", u"Row(, a: 1)", "wendril\n  Row a=\"1\"\n",
     "WD1001 4+1 Nothing comes before this comma. Remove it: each comma follows an item.\n"},
    {"empty value", u"Row(a: )", "wendril\n  Row a=\"\"\n",
     "WD1004 4+1 Write a value for a, or remove the colon if a is a flag.\n"},
    {"argument without a name", u"Row(1)", "wendril\n  Row\n",
     "WD1004 4+1 Expected an argument's name, such as into: name, not '1'.\n"},
    {"unclosed argument list", u"Row(a: 1", "wendril\n  Row a=\"1\"\n",
     "WD1001 3+1 This ( is missing its closing ).\n"},
    {"quoted argument decoded", u"Text(label: \"a \\\"b\\\"\")",
     "wendril\n  Text label=\"a \\\"b\\\"\"\n", ""},
    {"package prefix on a statement", u"Wendril.Window(title: 'x')",
     "wendril\n  Window title=\"'x'\"\n",
     "WD1001 0+14 Write Window, not Wendril.Window: a package is named only in an import at the "
     "top of the file (import Wendril...), never on a statement.\n"},
    {"unclosed list of a model setting", u"model(unique: [a, b)",
     "wendril\n  model unique=\"[a, b\"\n", "WD1003 14+1 This [ is missing its closing ].\n"},
};

// Parameter lists are stored as text, defaults included, not as child nodes. The word extends
// lands in different places: type and error print it as extends, but "model Post extends
// Timestamps" prints with="Timestamps". Inside a model, "table: posts" is a setting and becomes an
// attribute, while "title: string" becomes a field. The parameter of a component's render is
// printed as surface instead of params. In "fn f() => $a catch err { }" the value stops before
// catch, which becomes a child. An error may lack a body; an enum without braces is a problem.
const Case kDeclarations[] = {
    {"function with parameters", u"fn greet(who: string, hi = 'Hello') { }",
     "wendril\n  fn name=\"greet\" params=\"who: string, hi = 'Hello'\"\n", ""},
    {"function with a value", u"fn double(x: int) => $x * 2",
     "wendril\n  fn name=\"double\" params=\"x: int\" value=\"$x * 2\"\n", ""},
    {"function with a return type", u"fn count(): int { }",
     "wendril\n  fn name=\"count\" returns=\"int\"\n", ""},
    {"function value then catch", u"fn f() => $a catch err { }",
     "wendril\n  fn name=\"f\" value=\"$a\"\n    catch as=\"err\"\n", ""},
    {"function without a name", u"fn () { }", "wendril\n  fn\n",
     "WD3005 3+0 Write the function's name: fn greet(who) { }.\n"},
    {"unclosed type parameters", u"fn f<T(x) { }", "wendril\n  fn name=\"f\" params=\"x\"\n",
     "WD1001 4+1 This < starts the type parameters, and needs a > after the last of them.\n"},
    {"generic function", u"fn first<T>(items: T[]) => $items[0]",
     "wendril\n  fn name=\"first\" generics=\"T\" params=\"items: T[]\" value=\"$items[0]\"\n", ""},
    {"render of a component", u"type Card extends Component {\n  override fn render(window) { }\n}",
     "wendril\n  type name=\"Card\" extends=\"Component\"\n    fn name=\"render\" override=\"yes\" "
     "surface=\"window\"\n",
     ""},
    {"method signature in a type", u"type Shape {\n  fn area?(): float;\n}",
     "wendril\n  type name=\"Shape\"\n    fn name=\"area\" optional=\"?\" returns=\"float\" "
     "signature=\";\"\n",
     ""},
    {"type options", u"type Repo(extra: error) { }",
     "wendril\n  type name=\"Repo\" extra=\"error\"\n", ""},
    {"type with a list", u"type Admin with [User, Auditable] { }",
     "wendril\n  type name=\"Admin\" with=\"User, Auditable\"\n", ""},
    {"model extends", u"model Post extends Timestamps {\n  table: posts\n  title: string\n}",
     "wendril\n  model name=\"Post\" with=\"Timestamps\" table=\"posts\"\n    field name=\"title\" "
     "type=\"string\"\n",
     ""},
    {"enum", u"enum Size { small, medium, large }",
     "wendril\n  enum name=\"Size\" values=\"small, medium, large\"\n", ""},
    {"enum without braces", u"enum Size", "wendril\n  enum name=\"Size\"\n",
     "WD1001 9+0 Write the values in braces: enum Size { small, medium, large }.\n"},
    {"error without a body", u"error NotFound extends Validation",
     "wendril\n  error name=\"NotFound\" extends=\"Validation\"\n", ""},
    {"error with fields", u"error Failed { code: int }",
     "wendril\n  error name=\"Failed\"\n    field name=\"code\" type=\"int\"\n", ""},
    {"job", u"job Send(queue: mail) {\n  to: string\n  fn handle() { }\n}",
     "wendril\n  job name=\"Send\" queue=\"mail\"\n    field name=\"to\" type=\"string\"\n    fn "
     "name=\"handle\"\n",
     ""},
    {"policy", u"policy for Post {\n  fn update(user) => true\n}",
     "wendril\n  policy for=\"Post\"\n    fn name=\"update\" params=\"user\" value=\"true\"\n", ""},
    {"listener", u"listener for Signup { }", "wendril\n  listener for=\"Signup\"\n", ""},
    {"extend", u"extend string { fn shout() => $this }",
     "wendril\n  extend type=\"string\"\n    fn name=\"shout\" value=\"$this\"\n", ""},
};

// The value helps decide what a member is: "min: 0" is a rule and becomes an attribute of the
// type, but "max: int" has a type after the colon and becomes a field named max. For a name that
// isn't a rule, a literal is a default, so "count: 0" gives default="0" and no type. A second min
// is reported and dropped, unlike a repeated argument of an element, which is kept. The ? of an
// optional field stays in its name, as in "topics?", while a method's goes to a separate optional
// attribute.
const Case kBlocks[] = {
    {"refined type rules", u"type Age with [int] { min: 0; max: 150 }",
     "wendril\n  type name=\"Age\" with=\"int\" min=\"0\" max=\"150\"\n", ""},
    {"comma between rules", u"type Age with [int] { min: 0, max: 100 }",
     "wendril\n  type name=\"Age\" with=\"int\" min=\"0\" max=\"100\"\n",
     "WD1001 28+1 Separate type rules with a newline or a semicolon.\n"},
    {"field named like a rule", u"type T { max: int }",
     "wendril\n  type name=\"T\"\n    field name=\"max\" type=\"int\"\n", ""},
    {"pattern literal", u"type Slug { pattern: /^[a-z]+$/ }",
     "wendril\n  type name=\"Slug\" pattern=\"/^[a-z]+$/\"\n", ""},
    {"anchor before the slash", u"type Slug { pattern: ^/[a-z]+$/ }",
     "wendril\n  type name=\"Slug\" pattern=\"^/[a-z]+$/\"\n",
     "WD1001 21+2 Place the ^ anchor inside the regex literal. Start the pattern with /^.\n"},
    {"second rule of a kind", u"type T {\n  min: 1\n  min: 2\n}",
     "wendril\n  type name=\"T\" min=\"1\"\n", "WD1001 20+3 This type already has a min rule.\n"},
    {"rule without a value", u"type T {\n  min:\n}", "wendril\n  type name=\"T\"\n",
     "WD3005 15+0 Write the value of min, such as min: 0.\n"},
    {"fields",
     u"type Repo {\n  stars: int from stargazers_count\n  topics?: string[] = []\n  label => $name "
     u"+ '!'\n}",
     "wendril\n  type name=\"Repo\"\n    field name=\"stars\" type=\"int\" "
     "from=\"stargazers_count\"\n"
     "    field name=\"topics?\" type=\"string[]\" default=\"[]\"\n    field name=\"label\" "
     "value=\"$name + '!'\"\n",
     ""},
    {"field with a literal default", u"type T { count: 0 }",
     "wendril\n  type name=\"T\"\n    field name=\"count\" default=\"0\"\n", ""},
    {"validate with a message", u"type T { validate: $value > 0, 'too small' }",
     "wendril\n  type name=\"T\"\n    validate test=\"$value > 0\" message=\"too small\"\n", ""},
    {"value rule", u"type T { value: .group(1)->to_int() }",
     "wendril\n  type name=\"T\"\n    value value=\".group(1)->to_int()\"\n", ""},
    {"one_of names", u"type Color with [string] { one_of: red, green, blue }",
     "wendril\n  type name=\"Color\" with=\"string\" one_of=\"red, green, blue\"\n", ""},
    {"statement in a type", u"type T {\n  echo 1\n  x: int\n}",
     "wendril\n  type name=\"T\"\n    field name=\"x\" type=\"int\"\n",
     "WD3007 11+4 echo is a statement, and a type's block holds only its fields (x: int), its "
     "rules (pattern:, parse:, validate:), construct and fn methods. Put code inside a fn.\n"},
    {"not a member", u"type T { 1 }", "wendril\n  type name=\"T\"\n",
     "WD1001 9+1 A type's block holds only its fields (x: int), its rules (pattern:, parse:, "
     "validate:), construct and fn methods, one per line. Put code inside a fn.\n"},
    {"retired variants", u"type T { variants: [A, B] }", "wendril\n  type name=\"T\"\n",
     "WD3006 9+8 variants was replaced by factory: write factory(value) => try each $value |> A, "
     "B.\n"},
    {"private method", u"type T {\n  private fn f() { }\n}",
     "wendril\n  type name=\"T\"\n    fn name=\"f\" private=\"yes\"\n", ""},
    {"construct", u"type T {\n  construct({ name: string, done: bool = false }) { }\n}",
     "wendril\n  type name=\"T\"\n    construct\n      field name=\"name\" type=\"string\"\n      "
     "field name=\"done\" type=\"bool\" default=\"false\"\n",
     ""},
    {"factory function", u"type T { factory(label) => try each $label |> A, B }",
     "wendril\n  type name=\"T\" factory=\"fn(label) => try each $label |> A, B\"\n", ""},
    {"nested declaration", u"type Card extends Component {\n  enum Size { s, m }\n}",
     "wendril\n  type name=\"Card\" extends=\"Component\"\n    enum name=\"Size\" values=\"s, "
     "m\"\n",
     ""},
    {"field doc comment", u"type T {\n  /// How many.\n  count: int\n}",
     "wendril\n  type name=\"T\"\n    field name=\"count\" type=\"int\" description=\"How "
     "many.\"\n",
     ""},
};

// Shared by the CR and the CR LF row, so both are held to the very same tree. The statement after
// the comment matters: if the break failed to end "// note", "$c = 3" would be swallowed into the
// comment and its node would be absent.
constexpr const char* kBlankAndComment =
    "wendril\n  do\n    #text \"$a = 1\"\n  #blank\n  do\n    #text \"$b = 2\"\n  #comment "
    "\"note\"\n  do\n    #text \"$c = 3\"\n";

// Every line break ends a line comment and counts for blank lines: CR, LF
// and CR LF give the same tree.
// Every line break ends a line comment and counts for blank lines: CR, LF
// and CR LF give the same tree.
const Case kLineBreaks[] = {
    {"comment then statement, LF", u"// note\n$a = 1",
     "wendril\n  #comment \"note\"\n  do\n    #text \"$a = 1\"\n", ""},
    {"comment then statement, CR", u"// note\r$a = 1",
     "wendril\n  #comment \"note\"\n  do\n    #text \"$a = 1\"\n", ""},
    {"comment then statement, CR LF", u"// note\r\n$a = 1",
     "wendril\n  #comment \"note\"\n  do\n    #text \"$a = 1\"\n", ""},
    {"blank line, CR", u"$a = 1\r\r$b = 2 // note\r$c = 3", kBlankAndComment, ""},
    {"blank line, CR LF", u"$a = 1\r\n\r\n$b = 2 // note\r\n$c = 3", kBlankAndComment, ""},
    {"blank line after LF, lone CR", u"$a = 1\n  \r$b = 2",
     "wendril\n  do\n    #text \"$a = 1\"\n  #blank\n  do\n    #text \"$b = 2\"\n", ""},
    {"comment in a value, CR", u"$a = [1, // one\r 2]\r$b = 2",
     "wendril\n  do\n    #text \"$a = [1, // one\r 2]\"\n  do\n    #text \"$b = 2\"\n", ""},
    {"unclosed string, CR", u"$a = \"open\r$b = 2",
     "wendril\n  do\n    #text \"$a = \\\"open\"\n  do\n    #text \"$b = 2\"\n",
     "WD1001 5+1 This string is missing its closing \".\n"},
    {"unclosed text, CR", u"echo \"open\recho 2",
     "wendril\n  echo\n    #text \"open\"\n  echo value=\"2\"\n",
     "WD1001 5+1 This text is missing its closing \".\n"},
    {"bad argument, CR", u"Row(%x\ry: 1)", "wendril\n  Row y=\"1\"\n",
     "WD1004 4+1 Expected an argument's name, such as into: name, not '%'.\n"},
    {"crowded line, CR", u"break echo 1\recho 2", "wendril\n  break\n  echo value=\"2\"\n",
     "WD1001 6+6 Put the next statement on a new line (or after ';').\n"},
};

// One typo does not re-nest the rest of the file: the skip of a crowded line
// stops at the brace that closes its block, and a parameter list that is never
// closed ends with its line.
const Case kRecovery[] = {
    {"crowded one-line block", u"if $x { break now }\necho 1",
     "wendril\n  if test=\"$x\"\n    break\n  echo value=\"1\"\n",
     "WD1001 14+3 Put the next statement on a new line (or after ';').\n"},
    {"crowded one-line block, then more", u"for x in $list { continue x }\n$a = 1\n$b = 2",
     "wendril\n  for each=\"x\" in=\"$list\"\n    continue\n  do\n    #text \"$a = 1\"\n  do\n"
     "    #text \"$b = 2\"\n",
     "WD1001 26+1 Put the next statement on a new line (or after ';').\n"},
    {"crowded lambda body", u"$f = fn() { Spacer x }\necho 1",
     "wendril\n  do\n    #text \"$f = fn() { Spacer x }\"\n    @fn\n      Spacer\n  echo "
     "value=\"1\"\n",
     "WD1001 19+1 Put the next statement on a new line (or after ';').\n"},
    {"braces of the skipped text", u"if $x { break { a } b }\necho 1",
     "wendril\n  if test=\"$x\"\n    break\n      a\n  echo value=\"1\"\n",
     "WD1001 20+1 Put the next statement on a new line (or after ';').\n"},
    {"quoted brace in the skipped text", u"if $x { break \"}\" }\necho 1",
     "wendril\n  if test=\"$x\"\n    break\n  echo value=\"1\"\n",
     "WD1001 14+3 Put the next statement on a new line (or after ';').\n"},
    {"crowded line at the top keeps going", u"break x } y\necho 1",
     "wendril\n  break\n  echo value=\"1\"\n",
     "WD1001 6+5 Put the next statement on a new line (or after ';').\n"},
    {"unclosed parameters before the body", u"fn f( {\n  echo 1\n}\necho 2",
     "wendril\n  fn name=\"f\"\n    echo value=\"1\"\n  echo value=\"2\"\n",
     "WD1001 4+1 This ( is missing its closing ).\n"},
    {"unclosed parameters on their line", u"fn f(a, b\necho 2",
     "wendril\n  fn name=\"f\" params=\"a, b\"\n  echo value=\"2\"\n",
     "WD1001 4+1 This ( is missing its closing ).\nWD1001 9+0 Write { to start the body of this "
     "fn.\n"},
};

// Holds no state and no set-up; it gathers the table tests under one suite name, so they can be
// selected together.
class CodeParserCases : public ::testing::Test {};

// The rows run only through a loop like this one, so a new table needs its own test here; a new
// row in an existing table needs nothing more.
TEST_F(CodeParserCases, Frame) {
  for (const auto& c : kFrame) Check(c);
}
TEST_F(CodeParserCases, Statements) {
  for (const auto& c : kStatements) Check(c);
}
TEST_F(CodeParserCases, Branches) {
  for (const auto& c : kBranches) Check(c);
}
// Rows that leave an arm out can give two problems, and their order isn't by position: "match $x {
// echo 1 }" lists the rejected statement at 11 first and the empty match at 0 after it. The
// expected text has to keep that order.
TEST_F(CodeParserCases, Match) {
  for (const auto& c : kMatch) Check(c);
}
TEST_F(CodeParserCases, Try) {
  for (const auto& c : kTry) Check(c);
}
// Problems with arguments don't discard the element: "Row(1)" still gives a Row, and "Row(a: )"
// keeps a with an empty value, so the tree and the diagnostics both have to be checked.
TEST_F(CodeParserCases, Elements) {
  for (const auto& c : kElements) Check(c);
}
TEST_F(CodeParserCases, Declarations) {
  for (const auto& c : kDeclarations) Check(c);
}
// A member that is rejected doesn't end the block: after "echo 1" inside a type, the field x on
// the next line is still read. Rejected members leave no node, so the diagnostic is their sole
// trace.
TEST_F(CodeParserCases, DeclarationBlocks) {
  for (const auto& c : kBlocks) Check(c);
}
// CR LF has to count as one break: two of them in a row give one #blank, not three. A line holding
// just spaces is blank as well, even when it starts after LF and ends in a lone CR. Unlike a line
// feed, a CR inside a kept value is expected raw in the outline, which is why the list row has a
// real CR in its tree.
TEST_F(CodeParserCases, LineBreaks) {
  for (const auto& c : kLineBreaks) Check(c);
}
// The skip has to know quotes and depth: in if $x { break "}" } the quoted brace is skipped, 14+3,
// and the next one closes the if. At the top there is no block to close, so "x } y" is skipped to
// the end of the line as one problem, 6+5. A block after break isn't skipped but parsed, so a
// becomes a child and only b is left over, at 20+1.
TEST_F(CodeParserCases, Recovery) {
  for (const auto& c : kRecovery) Check(c);
}

// Eighty thousand blocks left open would give as many diagnostics; the list
// stops at its limit with one note, placed where the next would have been.
TEST(CodeParser, DiagnosticsStopAtTheLimitWithOneNote) {
  // Must stay above Diagnostic::kLimit, or the list would never be cut and the size check below
  // would fail.
  constexpr int kOpen = 80000;
  std::u16string text;
  // No block is closed, so each if sits inside the one before it and the nesting grows with the
  // count. The short run at the end shows that one open block gives one problem.
  for (int i = 0; i < kOpen; ++i) text += u"if $a {\n";
  const MarkupDocument doc = ParseText(text);
  // An ASSERT, because the lines below read the last element and the one at kLimit - 1; on a
  // shorter list those reads would go out of bounds. The listed problems fill indexes 0 to kLimit
  // - 1, and the note sits at kLimit.
  ASSERT_EQ(doc.Diagnostics.size(), Diagnostic::kLimit + 1);
  const Diagnostic& last = doc.Diagnostics.back();
  // The message is turned into UTF-8 to compare it with a narrow literal. The number is written
  // out in that literal and not taken from kLimit, so the two have to be kept in step by hand.
  EXPECT_EQ(Utf8::Encode(last.Message),
            "There are more problems from here on; only the first 1,000 are listed. Fix these and "
            "check again.");
  // The note has no code of its own: it is expected to carry the code of the last problem listed
  // before it.
  EXPECT_EQ(last.Code, doc.Diagnostics[Diagnostic::kLimit - 1].Code);
  // The note describes the list and not a place in the source, so there is no edit for it to
  // offer.
  EXPECT_TRUE(last.Fixes.empty());
  // Fewer problems than the limit are all listed, with no note.
  std::u16string few;
  for (int i = 0; i < 10; ++i) few += u"if $a {\n";
  // An exact count also catches a note added too early, which would make eleven.
  EXPECT_EQ(ParseText(few).Diagnostics.size(), 10u);
}

}  // namespace
}  // namespace Wendril::Syntax
