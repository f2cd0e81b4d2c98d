#include <string>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

// An example in the XML form runs inside <wendril>; one in the code form runs as a code script.
std::string RunExample(const std::u16string& example) {
  auto host = WendrilHost::Text();
  Interpreter interpreter(host);
  const bool xml = !example.empty() && example.front() == u'<';
  try {
    if (xml) {
      interpreter.Run(
          interpreter.LoadText(u"<wendril>\n" + example + u"\n</wendril>\n", u"/t/example.wd.xml"));
    } else {
      interpreter.Run(interpreter.LoadText(example + u"\n", u"/t/example.wendril"));
    }
  } catch (const WendrilException& error) {
    return "failed: " + Syntax::Utf8::Encode(error.ToString());
  }
  return Syntax::Utf8::Encode(host->OutText());
}

// Examples that wait for a language feature: regex literals (still text), fenced csv blocks (still
// text) and @uuid(). Listed so that every other example is held to running.
bool Waiting(std::u16string_view target) {
  static const std::u16string_view kWaiting[] = {
      u"uuid.timestamp", u"regex->test", u"regex->match", u"regex->match_all",
      u"regex.pattern",  u"regex.flags", u"csv.headers",  u"csv->cells"};
  for (std::u16string_view waiting : kWaiting) {
    if (target == waiting) return true;
  }
  return false;
}

TEST(NativeExamples, EveryMemberExampleRuns) {
  Syntax::ScriptConverter::Install();
  PackageRegistry::InstallFactories(&CorePackage::Factories());
  PackageRegistry::Shared().Core();
  std::size_t examples = 0;
  for (const NativeType* type : NativeTypeRegistry::All()) {
    for (const NativeMember& member : type->MemberTable().All()) {
      // csv->save writes a file; the host file tests cover it.
      if (member.Example.empty() || member.Name == u"save" || Waiting(member.ExampleTarget)) {
        continue;
      }
      ++examples;
      const std::string out = RunExample(member.Example);
      EXPECT_EQ(out.rfind("failed: ", 0), std::string::npos)
          << Syntax::Utf8::Encode(member.ExampleTarget) << ": " << out;
    }
  }
  EXPECT_GE(examples, 100u);
}

}  // namespace
}  // namespace Wendril::Core
