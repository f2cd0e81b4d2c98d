/*
 * Pins the exact code form that ScriptConverter::ToCode writes for a markup script, together with
 * its warnings. Tables of Case go through Check, which converts each one and compares text and
 * warnings; the tests on deep nesting build their markup in loops and call Convert themselves. No
 * element lookup is passed, so values are written without knowledge of their attribute's kind.
 * Spaces, blank lines and the final line break are all part of what is compared.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

// One conversion and everything it must produce. An empty Warnings list means that no warning may
// appear, not that warnings go unchecked.
struct Case {
  const char* Name;
  const char16_t* Xml;
  // The whole output with its closing line break; even an empty document gives one.
  const char16_t* Code;
  // In the order the converter reports them, since the lists are compared item by item.
  std::vector<std::u16string> Warnings;
};

// Shared by the tables and the nesting tests. A parse problem is reported but the conversion still
// runs, because a function that returns a value can't use a fatal assertion.
ConversionResult Convert(std::u16string_view xml) {
  // The view is copied into a source of its own, which the document can share after the caller's
  // text is gone.
  auto source = std::make_shared<const SourceText>(std::u16string(xml));
  const MarkupDocument document = MarkupParser::Parse(source, DocumentKind::Script, true);
  EXPECT_TRUE(document.Diagnostics.empty()) << Utf8::Encode(xml);
  return ScriptConverter::ToCode(document);
}

// Uses only EXPECT, so one wrong case doesn't hide the ones after it; the case's name says which
// failed.
void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const ConversionResult result = Convert(c.Xml);
    EXPECT_EQ(Utf8::Encode(result.Text), Utf8::Encode(c.Code)) << c.Name;
    // Turned into UTF-8 so that a mismatch prints as readable text.
    std::vector<std::string> got, want;
    for (const auto& w : result.Warnings) got.push_back(Utf8::Encode(w));
    for (const auto& w : c.Warnings) want.push_back(Utf8::Encode(w));
    EXPECT_EQ(got, want) << c.Name;
  }
}

// Covers what surrounds the statements: imports, blank lines, comments and indentation. A package
// element loses its Wendril prefix and needs an import on top, written once however many elements
// use it. An import of that package anywhere in the script, even inside an if and with or without
// the prefix, is enough to leave it out. With an unknown package there is nothing to import, so a
// warning asks for it instead.
TEST(CodeWriterTest, Frame) {
  // Blank lines shrink to one and vanish next to a brace or after a comment on its own line. A
  // value over several lines moves as a whole: the list in the nested let goes from 8 and 6 spaces
  // to 6 and 4, so its shape is kept. In a do, total gains a $ but this.x doesn't. A statement
  // that starts with a name and a bracket would read as an element, so noisy gets an @ and
  // Counter(1) is bracketed, while Counter(2) followed by an arrow needs nothing.
  Check({
      {"empty document", u"<wendril></wendril>", u"\n", {}},
      {"window gets its package imported",
       u"<wendril><Wendril.Window title=\"Hi\" /></wendril>",
       u"import Wendril.UI\n\nWindow(title: Hi)\n",
       {}},
      {"an import of the package anywhere counts",
       u"<wendril><Wendril.Window /><if test=\"$a\"><import package=\"UI\" /></if></wendril>",
       u"Window\nif $a {\n  import UI\n}\n",
       {}},
      {"the import may name the package with its prefix",
       u"<wendril><import package=\"Wendril.UI\" /><Wendril.Window /></wendril>",
       u"import Wendril.UI\nWindow\n",
       {}},
      {"two windows, one import",
       u"<wendril><Wendril.Window /><Wendril.Window /></wendril>",
       u"import Wendril.UI\n\nWindow\nWindow\n",
       {}},
      {"unknown package warns",
       u"<wendril>\n<Wendril.Gadget />\n</wendril>",
       u"Gadget\n",
       {u"<Wendril.Gadget> on line 2 was written as Gadget: add the import of its package at the "
        u"top."}},
      {"blank lines collapse and never follow a brace",
       u"<wendril>\n<if test=\"$a\">\n\n<break />\n\n</if>\n\n\n\n<continue />\n</wendril>",
       u"if $a {\n  break\n}\n\ncontinue\n",
       {}},
      {"a blank line after a standalone comment is dropped",
       u"<wendril><break />\n\n<!-- c -->\n\n<continue />\n\n</wendril>",
       u"break\n\n// c\ncontinue\n",
       {}},
      {"else joins the closing brace",
       u"<wendril><if test=\"$a\"><break /></if>\n<elif test=\"$b\"><continue /></elif>"
       u"<else><exit /></else></wendril>",
       u"if $a {\n  break\n} elif $b {\n  continue\n} else {\n  exit\n}\n",
       {}},
      {"a comment between if and else keeps else on its own line",
       u"<wendril><if test=\"$a\"><break /></if>\n<!-- no -->\n<else><exit /></else></wendril>",
       u"if $a {\n  break\n}\n// no\nelse {\n  exit\n}\n",
       {}},
      {"for followed by else joins",
       u"<wendril><for each=\"x\" in=\"$xs\"><echo value=\"$x\" /></for><else><exit /></else>"
       u"</wendril>",
       u"for x in $xs {\n  echo $x\n} else {\n  exit\n}\n",
       {}},
      {"a trailing comment stays on its line",
       u"<wendril><break /> <!-- out --></wendril>",
       u"break // out\n",
       {}},
      {"a comment holding a tag shows its code form",
       u"<wendril><!-- <echo value=\"$x\" /> --></wendril>",
       u"// echo $x\n",
       {}},
      {"a tag that does not parse stays",
       u"<wendril><!-- <echo value=\"$x\" -->\n</wendril>",
       u"// <echo value=\"$x\"\n",
       {}},
      {"text in a body becomes a comment",
       u"<wendril>hello there<break /></wendril>",
       u"// hello there\nbreak\n",
       {u"Text outside an element was kept as a comment: \"hello there\"."}},
      {"a package element as the root, its imports above it",
       u"<Wendril.Window title=\"T\">\n  <import path=\"lib.wd.xml\" />\n  <echo>hi</echo>\n"
       u"</Wendril.Window>",
       u"import Wendril.UI\nimport \"lib.wd.xml\"\n\nWindow(title: T) {\n  echo 'hi'\n}\n",
       {}},
      {"a doc comment goes with its let, is dropped before other elements",
       u"<wendril>\n<!--- The count. -->\n<let name=\"n\" value=\"1\" />\n<!--- Gone. -->\n"
       u"<break />\n</wendril>",
       u"/// The count.\n$n = 1\nbreak\n",
       {}},
      {"a description attribute is the documentation",
       u"<wendril><let name=\"n\" value=\"1\" description=\"First.\" /></wendril>",
       u"/// First.\n$n = 1\n",
       {}},
      {"a many-line comment is dedented",
       u"<wendril><!--\n    one\n      two\n  --></wendril>",
       u"// one\n//   two\n",
       {}},
      {"a tag whose code form takes several lines stays in the comment",
       u"<wendril><!-- see <echo value=\"$x\" /> and <try /> --></wendril>",
       u"// see echo $x and <try />\n",
       {}},
      {"nested blocks indent by two",
       u"<wendril><if test=\"$a\"><for each=\"x\" in=\"$xs\"><let name=\"y\" value=\"[\n"
       u"        1,\n        2\n      ]\" /></for></if></wendril>",
       u"if $a {\n  for x in $xs {\n    $y = [\n      1,\n      2\n    ]\n  }\n}\n",
       {}},
      {"a do with two statements",
       u"<wendril><do>$a = 1; total = 2; this.x = 3</do></wendril>",
       u"$a = 1\n$total = 2\nthis.x = 3\n",
       {}},
      // A name and "(" starting a code-form statement read as an element.
      {"a call by a bare name becomes a command call",
       u"<wendril><do>noisy($x); log_it(1)->trim() + 'x'; $o->run()</do></wendril>",
       u"@noisy($x)\n@log_it(1)->trim() + 'x'\n$o->run()\n",
       {}},
      {"a type's call is bracketed unless an arrow follows it",
       u"<wendril><do>Counter(1); Counter(2)->bump(); (noisy(3))</do></wendril>",
       u"(Counter(1))\nCounter(2)->bump()\n(noisy(3))\n",
       {}},
  });
}

// Short forms of the statements. Where a statement has something its short form can't express,
// such as a break with text inside, it is written like any other element and a warning names its
// line. The let in an inner block is a change of meaning: markup declares a second $n there, but
// the code form assigns to the outer one, so this warns. Two lets in the same block don't.
TEST(CodeWriterTest, Statements) {
  // A catch name with a capital would stand where a type is expected, so Err is written after an
  // explicit Error, and the lower-case type io goes into brackets for the same reason. An arm with
  // one simple statement stays on its line; an echo of two values or a pair of statements gets a
  // block. An if that holds only a throw becomes throw if, but not when an else follows, which
  // would have nothing to attach to. Comparison words turn into signs: lt becomes <.
  Check({
      {"let", u"<wendril><let name=\"n\" value=\"3\" /></wendril>", u"$n = 3\n", {}},
      {"typed let",
       u"<wendril><let name=\"n\" type=\"int\" value=\"3\" /></wendril>",
       u"$n: int = 3\n",
       {}},
      {"const", u"<wendril><const name=\"n\" value=\"3\" /></wendril>", u"const $n = 3\n", {}},
      {"let with const yes",
       u"<wendril><let name=\"n\" const=\"yes\" value=\"3\" /></wendril>",
       u"const $n = 3\n",
       {}},
      {"let without value", u"<wendril><let name=\"n\" /></wendril>", u"$n = null\n", {}},
      {"let from text",
       u"<wendril><let name=\"n\">\n  1 + 2\n</let></wendril>",
       u"$n = 1 + 2\n",
       {}},
      {"let hiding an outer one",
       u"<wendril><let name=\"n\" value=\"1\" />\n<if test=\"$a\"><let name=\"n\" value=\"2\" />"
       u"</if></wendril>",
       u"$n = 1\nif $a {\n  $n = 2\n}\n",
       {u"<let name=\"n\"> declared a new $n inside a block, hiding the outer one. In .wendril, "
        u"$n = ... changes the outer $n instead."}},
      {"let twice in one block",
       u"<wendril><let name=\"n\" value=\"1\" /><let name=\"n\" value=\"2\" /></wendril>",
       u"$n = 1\n$n = 2\n",
       {}},
      {"set with op",
       u"<wendril><set name=\"total\" op=\"+=\" value=\"1\" /></wendril>",
       u"$total += 1\n",
       {}},
      {"set without op",
       u"<wendril><set name=\"$total\" value=\"1\" /></wendril>",
       u"$total = 1\n",
       {}},
      {"echo greeting",
       u"<wendril><echo>Hello {$name}!</echo></wendril>",
       u"echo \"Hello {$name}!\"\n",
       {}},
      {"echo one expression", u"<wendril><echo>{ $a + 1 }</echo></wendril>", u"echo $a + 1\n", {}},
      {"echo value", u"<wendril><echo value=\"$x\" /></wendril>", u"echo $x\n", {}},
      {"echo plain words", u"<wendril><echo>Hi there</echo></wendril>", u"echo 'Hi there'\n", {}},
      {"echo format",
       u"<wendril><echo format=\"json\" value=\"$x\" /></wendril>",
       u"echo(format: json) $x\n",
       {}},
      {"bare echo", u"<wendril><echo /></wendril>", u"echo\n", {}},
      {"empty if", u"<wendril><if test=\"$a\"></if></wendril>", u"if $a { }\n", {}},
      {"while",
       u"<wendril><while test=\"$a\"><break /></while></wendril>",
       u"while $a {\n  break\n}\n",
       {}},
      {"guard",
       u"<wendril><guard test=\"$a\"><return /></guard></wendril>",
       u"guard $a else {\n  return\n}\n",
       {}},
      {"for two names and at",
       u"<wendril><for each=\"$k, v\" at=\"i\" in=\"$map\"><break /></for></wendril>",
       u"for k, v at i in $map {\n  break\n}\n",
       {}},
      {"match arms",
       u"<wendril><match value=\"$n\"><case is=\"1\"><echo>one</echo></case>"
       u"<case is=\"2\" when=\"$x\"><echo value=\"$a, $b\" /></case><default><break /><break />"
       u"</default></match></wendril>",
       u"match $n {\n  1 => echo 'one'\n  2 when $x => {\n    echo $a, $b\n  }\n  _ => {\n"
       u"    break\n    break\n  }\n}\n",
       {}},
      {"try with catches",
       u"<wendril><try><break /><catch type=\"NotFound\" as=\"err\"><exit /></catch>"
       u"<finally></finally></try></wendril>",
       u"try {\n  break\n} catch NotFound as err {\n  exit\n} finally { }\n",
       {}},
      {"catch as only",
       u"<wendril><try><catch as=\"err\" /></try></wendril>",
       u"try {\n} catch err { }\n",
       {}},
      {"catch as capital",
       u"<wendril><try><catch as=\"Err\" /></try></wendril>",
       u"try {\n} catch Error as Err { }\n",
       {}},
      {"catch lower-case type",
       u"<wendril><try><catch type=\"io\" as=\"e\" /></try></wendril>",
       u"try {\n} catch(type: io) e { }\n",
       {}},
      {"catch union",
       u"<wendril><try><catch type=\"A|B\" when=\"$x\" /></try></wendril>",
       u"try {\n} catch A | B when $x { }\n",
       {}},
      {"return exit wait",
       u"<wendril><return value=\"$x\" /><exit code=\"2\" /><wait duration=\"1s\" /></wendril>",
       u"return $x\nexit 2\nwait(duration: 1s)\n",
       {}},
      {"call into",
       u"<wendril><call fn=\"@greet\" args=\"1, 2\" into=\"r\" /></wendril>",
       u"$r = @greet(1, 2)\n",
       {}},
      {"throw forms",
       u"<wendril><throw value=\"$e\" /><throw /><throw type=\"Validation\">Age {$a} bad</throw>"
       u"</wendril>",
       u"throw $e\nthrow\nthrow Validation \"Age {$a} bad\"\n",
       {}},
      {"throw if",
       u"<wendril><if test=\"$n lt 0\"><throw /></if></wendril>",
       u"throw if $n < 0\n",
       {}},
      {"a comment inside a match is written at the arms' depth",
       u"<wendril><match value=\"$n\"><!-- first --><default><break /></default></match></wendril>",
       u"match $n {\n  // first\n  _ => break\n}\n",
       {}},
      {"throw if with a map",
       u"<wendril><if test=\"$bad\"><throw value=\"{ code: 1 }\" /></if></wendril>",
       u"throw if $bad { code: 1 }\n",
       {}},
      {"if with throw and else is no shorthand",
       u"<wendril><if test=\"$a\"><throw /></if><else><break /></else></wendril>",
       u"if $a {\n  throw\n} else {\n  break\n}\n",
       {}},
      {"imports",
       u"<wendril><import path=\"lib/a.wd.xml\" names=\"f, g\" /><import path=\"b.wd.xml\" "
       u"as=\"b\" />"
       u"<import package=\"Wendril.IO\" /></wendril>",
       u"import f, g from \"lib/a.wd.xml\"\nimport \"b.wd.xml\" as b\nimport Wendril.IO\n",
       {}},
      {"break with a child is generic",
       u"<wendril>\n<break>x</break></wendril>",
       u"break \"x\"\n",
       {u"<break> on line 2 has a shape the short form can't hold, so it was written as "
        u"break(...)."}},
      {"call without fn is generic",
       u"<wendril><call args=\"1\" /></wendril>",
       u"call(args: 1)\n",
       {u"<call> on line 1 has a shape the short form can't hold, so it was written as "
        u"call(...)."}},
  });
}

// Elements without a short form of their own are written as a name, arguments in brackets, and
// then text or a block. These cases also settle when a value may stand bare and when it has to be
// quoted.
TEST(CodeWriterTest, GenericElements) {
  // Only the exact value yes shrinks to the bare name; Yes is kept as a value. A comma or two
  // slashes would end the value early, so such text is quoted, and an apostrophe switches to
  // double quotes, but a bracketed (1, 2) can stand. expect puts its value first and unnamed
  // although the markup has it second. Text beside child elements can't be an argument, so it is
  // kept as a comment and two warnings follow, the one for the element first.
  Check({
      {"button with text",
       u"<wendril><Button variant=\"primary\">Save {$name}</Button></wendril>",
       u"Button(variant: primary) \"Save {$name}\"\n",
       {}},
      {"bare name for yes",
       u"<wendril><Field required=\"yes\" shown=\"Yes\" /></wendril>",
       u"Field(required, shown: Yes)\n",
       {}},
      {"values that need quotes",
       u"<wendril><Field a=\"x, y\" b=\"a // b\" c=\"it's\" d=\"$x\" e=\"(1, 2)\" /></wendril>",
       u"Field(a: 'x, y', b: 'a // b', c: \"it's\", d: $x, e: (1, 2))\n",
       {}},
      {"element with children and text",
       u"<wendril>\n<Panel>note<Field /></Panel></wendril>",
       u"Panel {\n  // note\n  Field\n}\n",
       {u"<Panel> on line 2 mixes text and elements; the text was kept as comments.",
        u"Text outside an element was kept as a comment: \"note\"."}},
      {"echo with a child element",
       u"<wendril><echo><Field /></echo></wendril>",
       u"echo {\n  Field\n}\n",
       {u"<echo> on line 1 has a shape the short form can't hold, so it was written as "
        u"echo(...)."}},
      {"bare element", u"<wendril><Spacer /></wendril>", u"Spacer\n", {}},
      {"the positional attribute comes first, unnamed",
       u"<wendril><expect to_be=\"3\" value=\"$n\" /></wendril>",
       u"expect($n, to_be: 3)\n",
       {}},
      {"without a catalogue a plain value stays bare",
       u"<wendril><Button on_click=\"$n += 1\">Add</Button></wendril>",
       u"Button(on_click: $n += 1) \"Add\"\n",
       {}},
  });
}

// The markup parser takes nesting of any depth; the writer recurses once per
// level, so past a fixed depth it leaves the rest out and says so, instead of
// exhausting the stack (a hundred thousand levels would).
TEST(CodeWriterTest, NestingDeeperThanTheLimitIsLeftOutWithAWarning) {
  // Open and Close are repeated once per level, and Left is the element that the warning must
  // name.
  struct Deep {
    const char* Name;
    std::u16string Open, Close, Left;
  };
  // A round of match adds two elements, the match and its case, and the cut must still fall on a
  // match.
  const Deep cases[] = {
      {"if", u"<if test=\"$a\">", u"</if>", u"if"},
      {"generic", u"<Panel>", u"</Panel>", u"Panel"},
      {"match", u"<match value=\"$a\"><case is=\"1\">", u"</case></match>", u"match"},
  };
  // Far beyond the limit of 256, so a writer that followed every level would run out of stack
  // rather than merely fail a comparison.
  constexpr int kLevels = 100000;
  for (const Deep& c : cases) {
    std::u16string xml = u"<wendril>\n";
    for (int i = 0; i < kLevels; ++i) xml += c.Open;
    xml += u"<break />";
    for (int i = 0; i < kLevels; ++i) xml += c.Close;
    // A second break after the nesting, to show that writing goes on once the deep part has been
    // left out.
    xml += u"\n<break /></wendril>";
    const ConversionResult result = Convert(xml);
    // One warning for the whole part, not one per level. It must be fatal, because the next check
    // reads the first entry.
    ASSERT_EQ(result.Warnings.size(), 1u) << c.Name;
    EXPECT_EQ(Utf8::Encode(result.Warnings[0]),
              "<" + Utf8::Encode(c.Left) +
                  "> on line 2 is nested more than 256 elements deep, so it was left out with "
                  "everything in it. Move part of it into a function.")
        << c.Name;
    // The gap is marked in the code itself too, at the place where the element would have been.
    EXPECT_NE(result.Text.find(u"// <" + c.Left + u"> on line 2 was left out: nested too deep\n"),
              std::u16string::npos)
        << c.Name;
    // The blocks that were written are closed again down to the outermost, and the break after
    // them is there at the left edge.
    EXPECT_TRUE(result.Text.ends_with(u"}\nbreak\n")) << c.Name;
  }
}

// Arms that each hold one element are written once: nested forty deep, they
// convert at once, where trying each arm's one-line form by writing it and
// then writing it again as a block would take 2^40 steps.
TEST(CodeWriterTest, NestedMatchArmsAreWrittenOnce) {
  // Two elements per level make 80, well under the depth limit, so nothing may be left out.
  constexpr int kLevels = 40;
  std::u16string xml = u"<wendril>";
  std::u16string code;
  for (int i = 0; i < kLevels; ++i) {
    xml += u"<match value=\"$v\"><case is=\"1\">";
    // A level adds four spaces, two for the match's body and two for the arm's block: the second
    // match stands at column 4 and its arm at 6.
    code += std::u16string(4 * i, u' ') + u"match $v {\n";
    // Only the innermost arm holds a plain statement and fits on one line; the others hold a match
    // and open a block.
    code += std::u16string(4 * i + 2, u' ') + (i + 1 < kLevels ? u"1 => {\n" : u"1 => break\n");
  }
  xml += u"<break />";
  // Runs from the innermost level outwards: i is tested and then lowered, so the body sees 39
  // first and 0 last.
  for (int i = kLevels; i-- > 0;) {
    xml += u"</case></match>";
    // The innermost arm opened no brace, so it has none to close; the match's own brace follows at
    // every level.
    if (i + 1 < kLevels) code += std::u16string(4 * i + 2, u' ') + u"}\n";
    code += std::u16string(4 * i, u' ') + u"}\n";
  }
  xml += u"</wendril>";
  const ConversionResult result = Convert(xml);
  EXPECT_EQ(Utf8::Encode(result.Text), Utf8::Encode(code));
  EXPECT_TRUE(result.Warnings.empty());
}

// Covers functions, types, models, enums, jobs, errors and extensions. A function with a value
// takes one line, one with statements a block, and a signature ends in a semicolon with no body. A
// catch joins the closing brace when there is one and otherwise starts its own line. override has
// a short form only inside an extend, so elsewhere the function is written generically, with a
// warning.
TEST(CodeWriterTest, Declarations) {
  // Two rules share a line, separated by semicolons, while four take a line each. A type puts even
  // a single base from with in square brackets, but a model does so only from two on. The empty
  // body of Admin has two spaces where an enum's has one, and the comparison is exact. A field
  // with a default but no type is just n: 0, and a from path is quoted only when it holds
  // something like a space. The job's fields text is split at its commas into lines of the body. A
  // rule with a line break inside makes the type generic, this time without a warning.
  Check({
      {"fn with a value is one line",
       u"<wendril><fn name=\"double\" params=\"n\" value=\"$n * 2\" /></wendril>",
       u"fn double(n) => $n * 2\n",
       {}},
      {"fn with statements is a block",
       u"<wendril><fn name=\"f\" params=\"a, b\" returns=\"int\"><return value=\"$a\" "
       u"/></fn></wendril>",
       u"fn f(a, b): int {\n  return $a\n}\n",
       {}},
      {"a signature has no body",
       u"<wendril><fn name=\"area\" returns=\"number\" signature=\"yes\" /></wendril>",
       u"fn area(): number;\n",
       {}},
      {"a value and a catch: the catch on the next line",
       u"<wendril><fn name=\"f\" value=\"@risky()\"><catch as=\"e\"><return value=\"0\" "
       u"/></catch></fn></wendril>",
       u"fn f() => @risky()\ncatch e {\n  return 0\n}\n",
       {}},
      {"a block and a catch: } catch on one line",
       u"<wendril><fn name=\"f\"><break /><catch as=\"e\" /></fn></wendril>",
       u"fn f() {\n  break\n} catch e { }\n",
       {}},
      {"override outside an extend is generic",
       u"<wendril><fn name=\"f\" override=\"yes\" value=\"1\" /></wendril>",
       u"fn(name: f, override, value: 1)\n",
       {u"<fn> on line 1 has a shape the short form can't hold, so it was written as fn(...)."}},
      {"an enum",
       u"<wendril><enum name=\"Size\" values=\"small, medium, large\" /></wendril>",
       u"enum Size { small, medium, large }\n",
       {}},
      {"an enum without values",
       u"<wendril><enum name=\"Empty\" /></wendril>",
       u"enum Empty { }\n",
       {}},
      {"a type with a base and rules on one line",
       u"<wendril><type name=\"Age\" with=\"int\" min=\"0\" max=\"150\" /></wendril>",
       u"type Age with [int] { min: 0; max: 150 }\n",
       {}},
      {"four rules go on their own lines",
       u"<wendril><type name=\"Code\" with=\"string\" min=\"1\" max=\"9\" pattern=\"[a-z]+\" "
       u"one_of=\"ab, cd\" /></wendril>",
       u"type Code with [string] {\n  min: 1\n  max: 9\n  pattern: '[a-z]+'\n  one_of: [ab, "
       u"cd]\n}\n",
       {}},
      {"only an extends: two spaces between the braces",
       u"<wendril><type name=\"Admin\" extends=\"User\" /></wendril>",
       u"type Admin extends User {  }\n",
       {}},
      {"a model with two bases",
       u"<wendril><model name=\"Post\" with=\"A, B\" /></wendril>",
       u"model Post extends [A, B]\n",
       {}},
      {"a model with one base",
       u"<wendril><model name=\"Post\" with=\"A\" /></wendril>",
       u"model Post extends A\n",
       {}},
      {"fields: a literal default without a type, a typed default, a from path",
       u"<wendril><type name=\"T\"><field name=\"n\" default=\"0\" /><field name=\"m\" "
       u"type=\"int\" default=\"0\" /><field name=\"p\" from=\"a b\" /><field name=\"q\" "
       u"from=\"a.b\" /></type></wendril>",
       u"type T {\n  n: 0\n  m: int = 0\n  p from \"a b\"\n  q from a.b\n}\n",
       {}},
      {"a short construct is one line",
       u"<wendril><type name=\"P\"><construct><field name=\"x\" type=\"int\" /><field "
       u"name=\"y\" type=\"int\" /></construct></type></wendril>",
       u"type P {\n  construct({ x: int, y: int })\n}\n",
       {}},
      {"a job's field lines stay out of its arguments",
       u"<wendril><job name=\"Send\" queue=\"mail\" fields=\"to: string, n: int = 1\" "
       u"/></wendril>",
       u"job Send(queue: mail) {\n  to: string\n  n: int = 1\n}\n",
       {}},
      {"an error type with fields",
       u"<wendril><error name=\"Missing\" extends=\"AppError\"><field name=\"what\" "
       u"type=\"string\" /></error></wendril>",
       u"error Missing extends AppError {\n  what: string\n}\n",
       {}},
      {"extend holds functions",
       u"<wendril><extend type=\"string\"><fn name=\"shout\" value=\"$this->upper()\" "
       u"/></extend></wendril>",
       u"extend string {\n  fn shout() => $this->upper()\n}\n",
       {}},
      {"a rule over two lines makes the declaration generic",
       u"<wendril><type name=\"T\" min=\"1&#10;2\" /></wendril>",
       u"type(name: T, min: \"1\n2\")\n",
       {}},
  });
}

}  // namespace
}  // namespace Wendril::Syntax
