// What the converter writes is code form that the code parser reads without a
// problem.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Syntax/Code/CodeParser.h"
#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

// Goes from markup to code form and back into the code parser. Only problems are looked for, not
// whether the second document equals the first; CodeWriterTest pins the exact text.
TEST(CodeFormParsesTest, ConvertedScriptsReadBack) {
  // Each script groups related statements, such as loops, try with its catches, or match, so a new
  // short form belongs here as well as in CodeWriterTest.
  const char16_t* scripts[] = {
      u"<wendril><let name=\"n\" value=\"3\" /><set name=\"n\" op=\"+=\" value=\"1\" />"
      u"<if test=\"$n gt 3\"><echo>Big {$n}</echo></if><elif test=\"$n eq 3\"><break /></elif>"
      u"<else><echo value=\"$n\" /></else></wendril>",
      u"<wendril><for each=\"item\" at=\"i\" in=\"$items\"><continue /></for>"
      u"<while test=\"$go\"><exit code=\"1\" /></while></wendril>",
      u"<wendril><try><throw type=\"Validation\">Age must be positive</throw>"
      u"<catch type=\"Validation\" as=\"err\"><echo value=\"$err\" /></catch>"
      u"<finally><echo>done</echo></finally></try></wendril>",
      u"<wendril><match value=\"$n\"><case is=\"1\"><echo>one</echo></case>"
      u"<default><echo>many</echo></default></match></wendril>",
      u"<wendril><import path=\"lib/tools.wendril\" /><return value=\"$x\" /></wendril>",
      u"<wendril><if test=\"$age lt 0\"><throw /></if><wait duration=\"2s\" />"
      u"<call fn=\"greet\" args=\"'Ann'\" into=\"r\" /><do>total = $a + 1</do></wendril>",
      u"<wendril><Button variant=\"primary\">Save {$name}</Button><Spacer />"
      u"<Panel title=\"Totals\"><Field label=\"Sum\" /></Panel></wendril>",
      u"<wendril><try><break /><catch type=\"NotFound|Timeout\" as=\"e\" when=\"$strict\" />"
      u"</try><guard test=\"$ok\"><return /></guard></wendril>",
  };
  for (const char16_t* xml : scripts) {
    auto source = std::make_shared<const SourceText>(std::u16string(xml));
    const MarkupDocument document = MarkupParser::Parse(source, DocumentKind::Script, true);
    // Markup that doesn't parse would make the rest meaningless, so this stops the whole test, and
    // the scripts after it are not tried.
    ASSERT_TRUE(document.Diagnostics.empty()) << Utf8::Encode(xml);
    const ConversionResult result = ScriptConverter::ToCode(document);
    // A warning would mean that something was written in the generic form or kept as a comment,
    // and then the short form would not be the one read back.
    EXPECT_TRUE(result.Warnings.empty()) << Utf8::Encode(xml);
    auto code = std::make_shared<const SourceText>(result.Text);
    const MarkupDocument back = CodeParser::Parse(code);
    // Gathered into one string so that a failure shows the converted text together with everything
    // the code parser objected to.
    std::string problems;
    for (const Diagnostic& d : back.Diagnostics) problems += Utf8::Encode(d.ToString()) + "\n";
    EXPECT_TRUE(back.Diagnostics.empty()) << Utf8::Encode(result.Text) << problems;
  }
}

}  // namespace
}  // namespace Wendril::Syntax
