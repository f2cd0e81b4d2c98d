// Command calls and their arguments as the checker reports them, in both
// forms: unknown and retired commands, counts, names given twice, unknown
// named arguments, flags, enum words and one-of groups.
#include <string>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

using Syntax::DiagnosticSeverity;

class CommandsTest : public AnalysisTest {
 protected:
  // Each error and warning as "CODE 'spanned text' message [fix title: new texts]".
  std::vector<std::string> Reports(const std::u16string& text, const std::u16string& path) {
    auto analysis = Analyzer::Analyze(text, path, &files_, nullptr);
    std::vector<std::string> out;
    for (const Syntax::Diagnostic& d : analysis->Diagnostics) {
      if (d.Code == u"WD6020" || d.Code == u"WD6007" || d.Severity > DiagnosticSeverity::Warning)
        continue;
      out.push_back(Described(text, d));
    }
    return out;
  }
};

// One call written in both forms, and what either form reports.
struct Case {
  const char* Name;
  std::u16string Prelude;  // code-form declarations before the call
  std::u16string PreludeXml;
  std::u16string Call;
  std::vector<std::string> Expected;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"an unknown command with the nearest name",
       u"",
       u"",
       u"@chr_of(65)",
       {"WD5001 '@chr_of' Unknown command @chr_of. Did you mean @char_of? [Change to @char_of: "
        "char_of]"}},
      {"a method called as a command",
       u"",
       u"",
       u"@upper('x')",
       {"WD5001 '@upper' Wendril has no @upper. Use the upper method: $text->upper()."}},
      {"an unknown command near no name",
       u"",
       u"",
       u"@qqqqqqqq()",
       {"WD5001 '@qqqqqqqq' Unknown command @qqqqqqqq. Declare it with {hint}."}},
      {"a retired command",
       u"",
       u"",
       u"@iftrue(true, 1, 2)",
       {"WD5002 '@iftrue' @iftrue was removed in Wendril 2. Use the conditional expression: $ok "
        "? 'yes' : 'no'."}},
      {"too few arguments for a built-in",
       u"",
       u"",
       u"@char_of()",
       {"WD5004 '@char_of' @char_of doesn't take 0 arguments. Use @char_of(code: number)."}},
      {"the piped value counts",
       u"",
       u"",
       u"3 |> @char_of(4)",
       {"WD5004 '@char_of' @char_of doesn't take 2 arguments (including the piped value). Use "
        "@char_of(code: number)."}},
      {"a misspelt named argument",
       u"",
       u"",
       u"@range(1, ende: 5)",
       {"WD5007 'ende' @range() has no parameter named 'ende'. Did you mean 'end'? Its "
        "parameters are: start, end, step. [Change to end: end]"}},
      {"a named argument for a command without parameters",
       u"",
       u"",
       u"@now(soon: 1)",
       {"WD5007 'soon' @now() has no parameter named 'soon'. @now() takes no named arguments."}},
      {"a name given after its value in place",
       u"",
       u"",
       u"@range(1, start: 2)",
       {"WD5008 'start' 'start' is already given as argument 1."}},
      {"a name given twice",
       u"",
       u"",
       u"@range(end: 1, end: 2)",
       {"WD5008 'end' 'end' is given twice.",
        "WD5004 '@range' @range() needs a value for 'start'."}},
      {"a bare word near a flag",
       u"",
       u"",
       u"@format_bytes(1, binry)",
       {"WD5007 'binry' @format_bytes() has no flag 'binry'. Did you mean 'binary'? [Change to "
        "binary: binary]"}},
      {"a word the enum lacks",
       u"",
       u"",
       u"@format_list(['a'], style: nor)",
       {"WD5009 'nor' 'nor' isn't a valid style for @format_list(). Did you mean or? Use one of: "
        "and, or. [Change to or: or]"}},
      {"too many arguments for a script function",
       u"fn paint(c, loud: bool = false) {\n}\n",
       u"<fn name=\"paint\" params=\"c, loud: bool = false\"></fn>",
       u"@paint(1, true, 3)",
       {"WD5004 '@paint' @paint(c, loud: bool = false) takes 1 to 2 arguments, but 3 were "
        "given."}},
      {"values in place bound past the listed parameters to the rest, each typed",
       u"fn total(label: string, nums...: number) {\n}\n",
       u"<fn name=\"total\" params=\"label: string, nums...: number\"></fn>",
       u"@total(5, 1, 'x')",
       {"WD5005 '5' The 'label' argument needs string, but this value is a number, not text. "
        "[Write '5': '5']",
        "WD5005 ''x'' The 'nums' argument needs a number, but 'x' is text."}},
      {"a flag of a script function given twice",
       u"fn paint(c, loud: bool = false) {\n}\n",
       u"<fn name=\"paint\" params=\"c, loud: bool = false\"></fn>",
       u"@paint(1, loud, loud: true)",
       {"WD5008 'loud' 'loud' is given twice."}},
      {"a flag after a value in its place",
       u"fn paint(c, loud: bool = false) {\n}\n",
       u"<fn name=\"paint\" params=\"c, loud: bool = false\"></fn>",
       u"@paint(1, loud, 3)",
       {"WD5008 'loud' 'loud' is already given as argument 2."}},
      {"a one-of group given both",
       u"fn fetch(url, id|slug: string) {\n}\n",
       u"<fn name=\"fetch\" params=\"url, id|slug: string\"></fn>",
       u"@fetch('u', id: 'a', slug: 'b')",
       {"WD5008 'slug' @fetch() takes id: or slug:, not both. [Remove slug: ]"}},
      {"a one-of group left out",
       u"fn fetch(url, id|slug: string) {\n}\n",
       u"<fn name=\"fetch\" params=\"url, id|slug: string\"></fn>",
       u"@fetch('u')",
       {"WD5004 '@fetch' @fetch() needs id: or slug:."}},
      {"a one-of member given in place",
       u"fn fetch(url, id|slug: string) {\n}\n",
       u"<fn name=\"fetch\" params=\"url, id|slug: string\"></fn>",
       u"@fetch('u', 'x')",
       {"WD5008 ''x'' @fetch() takes 'id' by name, as one of a group: write id: and the value."}},
      {"an optional group left out, a member given as null",
       u"fn get(url, (id|slug: string)?) {\n}\n",
       u"<fn name=\"get\" params=\"url, (id|slug: string)?\"></fn>",
       u"[@get('u'), @get('u', id: 'a', slug: null)]",
       {}},
      {"a number for a text parameter",
       u"fn label(s: string) {\n}\n",
       u"<fn name=\"label\" params=\"s: string\"></fn>",
       u"[@label(42), @label(1 + 2)]",
       {"WD5005 '42' The 's' argument needs string, but this value is a number, not text. [Write "
        "'42': '42']",
        "WD5005 '1 + 2' The 's' argument needs string, but this value is a number, not text. [Add "
        "->to_string(): (1 + 2)->to_string()]"}},
      {"text for a number parameter of a built-in",
       u"",
       u"",
       u"@char_of('x')",
       {"WD5005 ''x'' The 'code' argument needs a number, but 'x' is text."}},
      {"a type written in quotes",
       u"",
       u"",
       u"1->convert(to: json, as: 'User')",
       {"WD5005 ''User'' A type is written without quotes: as: User. [Change to User: User]"}},
      {"functions given where a function and where a number is taken, one after another",
       u"",
       u"",
       u"[[1]->map(fn(x) => $x), @char_of(fn(y) => $y), [2]->map(fn(z) => $z), "
       u"@char_of(fn(w) => $w)]",
       {"WD5005 'fn(y) => $y' The 'code' argument needs a number, but this is a function.",
        "WD5005 'fn(w) => $w' The 'code' argument needs a number, but this is a function."}},
      {"labels of names too long for the room a label has on the stack",
       u"fn fetch_the_record_by_its_identifier_or_by_its_slug_from_the_remote_store(url, id|slug: "
       u"string) {\n}\n",
       u"<fn name=\"fetch_the_record_by_its_identifier_or_by_its_slug_from_the_remote_store\" "
       u"params=\"url, id|slug: string\"></fn>",
       u"[@fetch_the_record_by_its_identifier_or_by_its_slug_from_the_remote_store('u', id: 'a', "
       u"slug: 'b'), "
       u"[1]->fetch_the_record_by_its_identifier_or_by_its_slug_from_the_remote_store()]",
       {"WD5008 'slug' @fetch_the_record_by_its_identifier_or_by_its_slug_from_the_remote_store() "
        "takes id: or slug:, not both. [Remove slug: ]",
        "WD5003 'fetch_the_record_by_its_identifier_or_by_its_slug_from_the_remote_store' Unknown "
        "method ->fetch_the_record_by_its_identifier_or_by_its_slug_from_the_remote_store()."}},
      {"calls that bind cleanly",
       u"fn paint(c, loud: bool = false) {\n}\n",
       u"<fn name=\"paint\" params=\"c, loud: bool = false\"></fn>",
       u"[@paint(1, loud), @paint(c: 2, not loud), @range(1, 5), @format_list(['a'], 'or'), "
       u"@format_bytes(1, binary), 65 |> @char_of()]",
       {}},
  };
  return cases;
}

std::string WithHint(const std::vector<std::string>& expected, const std::string& hint) {
  std::string out;
  for (std::string line : expected) {
    if (size_t at = line.find("{hint}"); at != std::string::npos) line.replace(at, 6, hint);
    out += line + "\n";
  }
  return out;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

TEST_F(CommandsTest, CodeForm) {
  for (const Case& c : Cases()) {
    const std::u16string text = c.Prelude + u"echo " + c.Call + u"\n";
    EXPECT_EQ(Joined(Reports(text, u"/project/main.wendril")),
              WithHint(c.Expected, "fn qqqqqqqq() { }"))
        << c.Name;
  }
}

TEST_F(CommandsTest, XmlForm) {
  for (const Case& c : Cases()) {
    const std::u16string text =
        u"<wendril>" + c.PreludeXml + u"<echo>{ " + c.Call + u" }</echo></wendril>";
    EXPECT_EQ(Joined(Reports(text, u"/project/main.wd.xml")),
              WithHint(c.Expected, "<fn name=\"qqqqqqqq\">"))
        << c.Name;
  }
}

TEST_F(CommandsTest, FunctionsCalledByTheirBareName) {
  const std::u16string declared = u"fn paint(c, loud: bool = false) {\n}\n";
  EXPECT_EQ(
      Joined(Reports(declared + u"echo paint(1, lod)\n", u"/project/main.wendril")),
      "WD5007 'lod' @paint() has no flag 'lod'. Did you mean 'loud'? [Change to loud: loud]\n");
  EXPECT_EQ(Joined(Reports(declared + u"echo paint(1, 2, 3)\n", u"/project/main.wendril")),
            "WD5004 'paint' @paint(c, loud: bool = false) takes 1 to 2 arguments, but 3 "
            "were given.\n");
  EXPECT_EQ(Joined(Reports(declared + u"echo paint(1, not loud)\n", u"/project/main.wendril")), "");
}

TEST_F(CommandsTest, FlagsGivenTrueOrFalse) {
  EXPECT_EQ(Joined(Reports(u"echo @format_bytes(1, binary: true)\n", u"/project/main.wendril")),
            "WD6024 'binary: true' 'binary' is a yes/no option, so write it as a flag: binary. A "
            "flag on its own means true, and not in front means false. [Write binary: binary]\n");
  EXPECT_EQ(Joined(Reports(u"echo @format_bytes(1, binary: false)\n", u"/project/main.wendril")),
            "WD6024 'binary: false' 'binary' is a yes/no option, so write it as a flag: not "
            "binary. A flag on its own means true, and not in front means false. [Write not "
            "binary: not binary]\n");
  EXPECT_EQ(Joined(Reports(u"<wendril><echo>{ @format_bytes(1, binary: true) }</echo></wendril>",
                           u"/project/main.wd.xml")),
            "");
}

}  // namespace
}  // namespace Wendril::Language::Testing
