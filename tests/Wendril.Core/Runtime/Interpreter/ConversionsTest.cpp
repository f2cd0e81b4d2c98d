// The writers that packages add to ->convert(to:): a package's second writer for a format
// replaces its first, a writer that gives null leaves the value to the built-in conversions,
// and a format outside the known ones is refused at registration.
#include <stdexcept>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/CorePackage/Conversions.h"
#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

std::string RunScript(const std::u16string& script) {
  Syntax::ScriptConverter::Install();
  PackageRegistry::InstallFactories(&CorePackage::Factories());
  auto host = WendrilHost::Text();
  Interpreter interpreter(host);
  try {
    interpreter.Run(interpreter.LoadText(script, u"/t/case.wendril"));
  } catch (const WendrilException& error) {
    return Syntax::Utf8::Encode(host->OutText() + error.ToString());
  }
  std::string out = Syntax::Utf8::Encode(host->OutText());
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(Conversions, WritersReplaceTheirOwnAndMayPass) {
  // Every script imports the core package, so its writers answer in every module.
  Conversions::AddWriter(
      u"Wendril.Core", u"latex", [](CallContext&, const Value&) { return Value::Text(u"first"); },
      0);
  Conversions::AddWriter(
      u"Wendril.Core", u"latex",
      [](CallContext&, const Value& value) {
        return value.IsText() ? Value::Text(u"second") : Value();
      },
      0);
  EXPECT_EQ(RunScript(u"echo 'x'->convert(to: latex)"), "second");
  EXPECT_NE(RunScript(u"echo 3->convert(to: latex)")
                .find("Only Markdown, LaTeX and documents can be written as latex. This is a "
                      "number (3)."),
            std::string::npos);
  // A package that a script does not import has no say.
  Conversions::AddWriter(
      u"Wendril.Nowhere", u"markdown",
      [](CallContext&, const Value&) { return Value::Text(u"never"); }, 5);
  EXPECT_NE(RunScript(u"echo 3->convert(to: markdown)").find("can be written as markdown"),
            std::string::npos);
}

TEST(Conversions, UnknownWriterFormatIsRefused) {
  try {
    Conversions::AddWriter(
        u"Wendril.Core", u"xml", [](CallContext&, const Value&) { return Value(); }, 0);
    FAIL() << "xml was accepted";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(),
                 "xml isn't a format ->convert(to:) knows. Add it to Conversions.To.");
  }
}

TEST(Conversions, FormatWordsAndDisplayNames) {
  EXPECT_EQ(Syntax::Utf8::Encode(Conversions::Words(Conversions::From())),
            "'json'|'yaml'|'csv'|'markdown'|'latex'");
  EXPECT_EQ(Syntax::Utf8::Encode(Conversions::Display(u"latex")), "LaTeX");
  EXPECT_EQ(Syntax::Utf8::Encode(Conversions::Display(u"markdown")), "Markdown");
  EXPECT_EQ(Syntax::Utf8::Encode(Conversions::Display(u"json")), "JSON");
}

}  // namespace
}  // namespace Wendril::Core
