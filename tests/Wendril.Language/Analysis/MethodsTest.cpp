// Methods called on a value they don't work on, in both forms: the kind they
// work on with a hint to reach them through the value's text, a near name of
// the value's own kind, and retired calls rewritten with their arguments.
#include <string>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

// Checks what is reported when a method is called on a value of the wrong kind, or by a name that
// is retired or close to a real one. A case pairs a code text with its XML twin and holds one list
// of expected reports for both. The reports are compared as text, with severity, quoted source and
// fix included, so a reworded message or a changed replacement has to be changed here too.
class MethodsTest : public AnalysisTest {};

TEST_F(MethodsTest, MethodsOfOtherKinds) {
  // Kinds are judged per call: with $s a string and $n a number, trim on $s, $n and $s again gives
  // one report, for $n, so an answer found for one kind must not be reused for another. The fixes
  // for json leave their bracket open, because the script's own closing bracket ends the call:
  // json() becomes convert(from: json), while json( 1) gets a comma after json so that its
  // argument still follows. A list is refused without the to_string hint that numbers, bools and
  // dates get. A retired csv without brackets gives the retired report alone, not the one about
  // missing parentheses.
  const std::vector<FormsCase> cases = {
      {"a method of text on a number, a bool, a date and a list",
       u"$n = 5\necho $n->trim()\necho true->upper()\n$d = '2024-01-01' as date\n"
       u"echo $d->upper()\necho [1, 2]->upper()\n",
       u"<let name=\"n\" value=\"5\"/><echo value=\"$n->trim()\"/><echo value=\"true->upper()\"/>"
       u"<let name=\"d\" value=\"'2024-01-01' as date\"/><echo value=\"$d->upper()\"/>"
       u"<echo value=\"[1, 2]->upper()\"/>",
       {"WD5005 w 'trim' ->trim() works on strings, but this value is a number. Use "
        "->to_string()->trim() to work on its text.",
        "WD5005 e 'upper' ->upper() works on strings, but this value is a bool. Use "
        "->to_string()->upper() to work on its text.",
        "WD5005 e 'upper' ->upper() works on strings, but this value is a date. Use "
        "->to_string()->upper() to work on its text.",
        "WD5005 e 'upper' ->upper() works on strings, but this value is a list."}},
      {"a method of numbers on text, and a near name of the list's own",
       u"echo 'abc'->floor()\necho [1, 2]->replace(1, 2)\n",
       u"<echo value=\"'abc'->floor()\"/><echo value=\"[1, 2]->replace(1, 2)\"/>",
       {"WD5005 w 'floor' ->floor() works on numbers, but this value is a string.",
        "WD5003 e 'replace' A list has no ->replace(). Did you mean ->replace_at()? [Change to "
        "replace_at: replace_at]"}},
      {"a list whose items aren't known may be of a type with its own methods",
       u"$items = [1, 'two']->only('semver')\necho $items->upper()\n",
       u"<let name=\"items\" value=\"[1, 'two']->only('semver')\"/>"
       u"<echo value=\"$items->upper()\"/>",
       {}},
      {"one method asked of a string, a number and the string again: each its own answer",
       u"$s = 'a'\n$n = 5\necho $s->trim()\necho $n->trim()\necho $s->trim()\n",
       u"<let name=\"s\" value=\"'a'\"/><let name=\"n\" value=\"5\"/>"
       u"<echo value=\"$s->trim()\"/><echo value=\"$n->trim()\"/><echo value=\"$s->trim()\"/>",
       {"WD5005 w 'trim' ->trim() works on strings, but this value is a number. Use "
        "->to_string()->trim() to work on its text."}},
      {"retired calls whose replacement opens its own brackets",
       u"$s = '{}'\necho $s->json()\necho $s->json( 1)\necho $s->cells()\n",
       u"<let name=\"s\" value=\"'{}'\"/><echo value=\"$s->json()\"/>"
       u"<echo value=\"$s->json( 1)\"/><echo value=\"$s->cells()\"/>",
       {"WD5003 e 'json' ->json() is no longer part of Wendril. Use ->convert(from: json), or "
        "->convert(from: json, as: Repo). [Change to ->convert(from: json): convert(from: json]",
        "WD5003 e 'json' ->json() is no longer part of Wendril. Use ->convert(from: json), or "
        "->convert(from: json, as: Repo). [Change to ->convert(from: json, ...): convert(from: "
        "json, ]",
        "WD5005 w 'cells' ->cells() works on lists, but this value is a string."}},
      {"a method without brackets: a retired one is reported once, as retired",
       u"$s = 'a'\necho $s->upper\necho $s->csv\n$t = $s->csv\n",
       u"<let name=\"s\" value=\"'a'\"/><echo value=\"$s->upper\"/><echo value=\"$s->csv\"/>"
       u"<let name=\"t\" value=\"$s->csv\"/>",
       {"WD2001 e 'upper' Expected '(' after ->upper. Methods are always called with "
        "parentheses: ->upper().",
        "WD5003 e 'csv' ->csv() is no longer part of Wendril. Use ->convert(from: csv).",
        "WD5003 e 'csv' ->csv() is no longer part of Wendril. Use ->convert(from: csv)."}},
  };
  // Each case carries a single expected list, so a message that differed between code and XML
  // would need separate lists, as the mask cases in MasksNamedTest have.
  ExpectReportsInBothForms(cases, true);
}

}  // namespace
}  // namespace Wendril::Language::Testing
