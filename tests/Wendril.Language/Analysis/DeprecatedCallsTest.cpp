// Deprecated commands, methods, parameters and flags as a package marks them: the warnings
// where a script calls them, in both forms. No package marks one yet, so the tests mark some
// in a catalogue of their own.
#include <string>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

// Hands out a command for changing: the catalogue is const, but the entries its list points to are
// not. An unknown name throws, so no test runs on a catalogue that lacks its mark.
Syntax::CallableInfo& Command(const Catalog::LanguageCatalog& catalog, std::u16string_view name) {
  for (const auto& command : catalog.Commands()) {
    if (command->Name == name) return *command;
  }
  throw std::logic_error("no such command");
}

// Looks in the first signature alone, so the callable must have at least one, and a parameter of a
// later signature isn't found.
Syntax::ParameterInfo& Parameter(Syntax::CallableInfo& callable, std::u16string_view name) {
  for (Syntax::ParameterInfo& parameter : callable.Signatures.front().Parameters) {
    if (parameter.Name == name) return parameter;
  }
  throw std::logic_error("no such parameter");
}

class DeprecatedCallsTest : public AnalysisTest {
 protected:
  void SetUp() override {
    // The static's initializer runs once, for the first test, and the catalogue is kept for the
    // rest of the run.
    static Catalog::LanguageCatalog* marked = [] {
      auto* catalog = new Catalog::LanguageCatalog();
      Syntax::CallableInfo& bytes = Command(*catalog, u"format_bytes");
      Parameter(bytes, u"binary").Deprecated =
          Syntax::Deprecation{u"Sizes are always in powers of 1024 now.", std::nullopt};
      Parameter(bytes, u"bytes").Deprecated =
          Syntax::Deprecation{u"Pass the size as size.", std::nullopt};
      Syntax::CallableInfo& today = Command(*catalog, u"today");
      // The second value names a replacement, which adds "Use now instead." and a rename fix to
      // the report. The two parameters above name none, so their reports end with the message.
      today.Deprecated = Syntax::Deprecation{u"", u"now"};
      // Goes on after a match, so each method named reverse gets the mark.
      for (const auto& method : catalog->Methods()) {
        if (method->Name == u"reverse") {
          method->Deprecated = Syntax::Deprecation{u"It turned surrogate pairs round.", u"chars"};
        }
      }
      return catalog;
    }();
    catalog_ = marked;
    // Flags written with a value are another check's.
    left_out_ = {u"WD6024"};
  }
};

TEST_F(DeprecatedCallsTest, BothForms) {
  // A bare binary is reported as a flag, but binary: true as a parameter. An argument given by
  // position has no name to point at, so the report quotes its value, 2048. In the last case
  // locale and upper stay silent, while 2048 still fills the marked bytes parameter and warns.
  const std::vector<FormsCase> cases = {
      {"a deprecated command with a one-name replacement",
       u"echo @today()\n",
       u"<echo value=\"@today()\"/>",
       {"WD4008 w 'today' @today is deprecated. Use now instead. [Change to now: now]"}},
      {"a deprecated parameter given by position, a deprecated flag",
       u"echo @format_bytes(2048, binary)\n",
       u"<echo value=\"@format_bytes(2048, binary)\"/>",
       {"WD4008 w '2048' The 'bytes' parameter of @format_bytes is deprecated. Pass the size as "
        "size.",
        "WD4008 w 'binary' The 'binary' flag of @format_bytes is deprecated. Sizes are always in "
        "powers of 1024 now."}},
      {"deprecated parameters given by name",
       u"echo @format_bytes(binary: true, bytes: 2048)\n",
       u"<echo value=\"@format_bytes(binary: true, bytes: 2048)\"/>",
       {"WD4008 w 'binary' The 'binary' parameter of @format_bytes is deprecated. Sizes are "
        "always in powers of 1024 now.",
        "WD4008 w 'bytes' The 'bytes' parameter of @format_bytes is deprecated. Pass the size as "
        "size."}},
      {"a deprecated method",
       u"echo 'ab'->reverse()\n",
       u"<echo value=\"'ab'->reverse()\"/>",
       {"WD4008 w 'reverse' ->reverse() is deprecated. It turned surrogate pairs round. Use "
        "chars instead. [Change to chars: chars]"}},
      {"what isn't marked says nothing",
       u"echo @format_bytes(2048, locale: 'en')->upper()\n",
       u"<echo value=\"@format_bytes(2048, locale: 'en')->upper()\"/>",
       {"WD4008 w '2048' The 'bytes' parameter of @format_bytes is deprecated. Pass the size as "
        "size."}},
  };
  ExpectReportsInBothForms(cases, true);
}

}  // namespace
}  // namespace Wendril::Language::Testing
