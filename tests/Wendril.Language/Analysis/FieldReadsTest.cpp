// Field reads the catalogue judges, in both forms: a member an enum doesn't
// have (read as null by the run, so warned of), and a field a native type
// doesn't have or has as a method, and a caught error's field misspelt.
#include <string>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

class FieldReadsTest : public AnalysisTest {};

TEST_F(FieldReadsTest, BothForms) {
  const std::vector<FormsCase> cases = {
      {"a member an enum doesn't have, and one it has",
       u"enum Colour { red, green }\necho Colour.gren\necho Colour.red\n",
       u"<enum name=\"Colour\" values=\"red, green\"/><echo value=\"Colour.gren\"/>"
       u"<echo value=\"Colour.red\"/>",
       {"WD5012 w 'gren' Colour has no 'gren'. Use one of: red, green. [Change to green: green]"}},
      {"fields of native types",
       u"$e: email = 'a@b.co'\necho $e.domian\necho $e.domain\n$v: semver = '1.2.3'\n"
       u"echo $v.bump\necho $v?.bump\n",
       u"<let name=\"e\" type=\"email\" value=\"'a@b.co'\"/><echo value=\"$e.domian\"/>"
       u"<echo value=\"$e.domain\"/><let name=\"v\" type=\"semver\" value=\"'1.2.3'\"/>"
       u"<echo value=\"$v.bump\"/><echo value=\"$v?.bump\"/>",
       {"WD5010 e 'domian' An email has no field 'domian'. Its fields are: local, domain. [Change "
        "to domain: domain]",
        "WD5010 w '.bump' bump is a method of a semver, not a field. Call it with ->bump(). "
        "[Change to ->bump(): ->bump()]",
        "WD5010 w '.bump' bump is a method of a semver, not a field. Call it with ->bump()."}},
  };
  ExpectReportsInBothForms(cases, true);
}

TEST_F(FieldReadsTest, FieldsOfCaughtErrors) {
  const std::vector<FormsCase> cases = {
      {"a field near one the error has; one of a package's own; one read with ??",
       u"try {\n  throw \"x\"\n} catch e {\n  echo $e.mesage\n  echo $e.problems\n"
       u"  echo $e.mesage ?? ''\n  echo $e.message\n}\n",
       u"<try><throw>x</throw><catch as=\"e\"><echo value=\"$e.mesage\"/>"
       u"<echo value=\"$e.problems\"/><echo value=\"$e.mesage ?? ''\"/>"
       u"<echo value=\"$e.message\"/></catch></try>",
       {"WD5010 w 'mesage' An error has no field 'mesage'. Did you mean message? It has: type, "
        "message, line, column, file, status, cause. [Change to message: message]"}},
  };
  ExpectReportsInBothForms(cases, true);
}

}  // namespace
}  // namespace Wendril::Language::Testing
