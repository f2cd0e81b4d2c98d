// Literal values given to a written type, as a person sees the reports: the
// same values in both forms, each refused with the run's reason, and values
// that fit (or that can't be judged without running) left alone.
#include <string>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

// Keeps only the WD5012 reports, so anything else the snippets cause doesn't disturb the
// comparison.
class TypedLiteralsTest : public AnalysisTest {
 protected:
  std::vector<std::string> Only(const std::u16string& text, const std::u16string& path) {
    return ReportsOf("WD5012", text, path);
  }
};

TEST_F(TypedLiteralsTest, ValuesAgainstTypesInBothForms) {
  // In the first table Type is just a label for the failure message. In the second it is also put
  // into the source as the variable's type, so there it must be a valid written type.
  struct Case {
    const char* Type;
    const char16_t* Code;
    const char16_t* Xml;
    std::vector<std::string> Expected;
  };
  // Quotes change only the span in the report, 'read' against ''read''; the word is judged the
  // same way. Capitals are ignored for a member, so 'RED' fits.
  const std::vector<Case> cases = {
      {"an enum word, unquoted",
       u"read",
       u"read",
       {"WD5012 e 'read' 'read' isn't a Colour. Did you mean red? Use one of: red, green."}},
      {"an enum word, quoted",
       u"'read'",
       u"'read'",
       {"WD5012 e ''read'' 'read' isn't a Colour. Did you mean red? Use one of: red, green."}},
      {"an enum word in other capitals", u"'RED'", u"'RED'", {}},
      {"an enum member", u"Colour.green", u"Colour.green", {}},
  };
  for (const Case& c : cases) {
    const std::u16string code =
        u"enum Colour { red, green }\n$c: Colour = " + std::u16string(c.Code) + u"\n";
    const std::u16string xml =
        u"<wendril><enum name=\"Colour\" values=\"red, green\"/><let "
        u"name=\"c\" type=\"Colour\" value=\"" +
        std::u16string(c.Xml) + u"\"/></wendril>";
    EXPECT_EQ(Only(code, u"/project/main.wendril"), c.Expected) << c.Type << " (code form)";
    EXPECT_EQ(Only(xml, u"/project/main.wd.xml"), c.Expected) << c.Type << " (XML form)";
  }
  // A value is reported only when it can't fit. For a union that means no part takes it: 'a' is
  // neither int nor bool, while true passes for int|string. For string[] a text with a line break
  // is refused, but the single-line 'a' is left alone.
  const std::vector<Case> built_in = {
      {"int|bool",
       u"'a'",
       u"'a'",
       {"WD5012 e ''a'' This doesn't fit int|bool: needs int or bool, but got the string 'a'."}},
      {"int|string", u"true", u"true", {}},
      {"int",
       u"'abc'",
       u"'abc'",
       {"WD5012 e ''abc'' This value must be an int, but got the string 'abc'."}},
      {"int", u"-3", u"-3", {}},
      {"int(min: 5)",
       u"3",
       u"3",
       {"WD5012 e '3' This doesn't fit int(min: 5): it must be at least 5."}},
      {"int(min: 5)", u"7", u"7", {}},
      {"string[]",
       u"'a\nb'",
       u"'a&#10;b'",
       {"WD5012 e ''a\nb'' This text block is one piece of text (2 lines), not a list of string. "
        "Read its rows into a list first."}},
      {"string[]", u"'a'", u"'a'", {}},
  };
  for (const Case& c : built_in) {
    const std::u16string type = Syntax::Utf8::Decode(c.Type);
    const std::u16string code = u"$v: " + type + u" = " + std::u16string(c.Code) + u"\n";
    const std::u16string xml = u"<wendril><let name=\"v\" type=\"" + type + u"\" value=\"" +
                               std::u16string(c.Xml) + u"\"/></wendril>";
    EXPECT_EQ(Only(code, u"/project/main.wendril"), c.Expected) << c.Type << " (code form)";
    // Copied because the code form above compares with the original, which has a real line break.
    std::vector<std::string> expected = c.Expected;
    // The XML form spans the value as written, the line break as a character reference.
    for (std::string& line : expected) {
      const std::size_t at = line.find("'a\nb'");
      // Swaps the five characters of 'a, line break, b' with its quotes for the XML spelling. Only
      // the first match in a line is changed, which is the span; lines without one stay as they
      // are.
      if (at != std::string::npos) line.replace(at, 5, "'a&#10;b'");
    }
    EXPECT_EQ(Only(xml, u"/project/main.wd.xml"), expected) << c.Type << " (XML form)";
  }
}

TEST_F(TypedLiteralsTest, WordsGivenToScriptParameters) {
  // Declares one function for each parameter type under test, and the same three are declared
  // again in XML below. They stand before the case's own text in both forms, so a case only has to
  // write the call.
  const std::u16string code_head =
      u"fn u(v: uuid) {\n  echo $v\n}\nfn e(v: email) {\n  echo $v\n}\n"
      u"fn t(s: string) {\n  echo $s\n}\n";
  const std::u16string xml_head =
      u"<fn name=\"u\" params=\"v: uuid\"><echo value=\"$v\"/></fn>"
      u"<fn name=\"e\" params=\"v: email\"><echo value=\"$v\"/></fn>"
      u"<fn name=\"t\" params=\"s: string\"><echo value=\"$s\"/></fn>";
  // The common end of both uuid messages. A case puts the span and the quoted word in front of it.
  const std::string uuid =
      " isn't a uuid: a UUID is 32 hex digits in groups of 8-4-4-4-12, such as "
      "3f2a8c1e-9b7d-4c2a-8e1f-0a9b8c7d6e5f.";
  // A word without quotes is judged as the text it spells, so hello and abc-def are refused for a
  // uuid, while a string parameter takes hello and dark-blue. Inside a try nothing is reported,
  // because the failure may be just what the catch is there for.
  const std::vector<FormsCase> cases = {
      {"a bare word, read as its text",
       u"@u(hello)\n",
       u"<do>@u(hello)</do>",
       {"WD5012 e 'hello' 'hello'" + uuid}},
      {"a raw word, read as written",
       u"@u(abc-def)\n",
       u"<do>@u(abc-def)</do>",
       {"WD5012 e 'abc-def' 'abc-def'" + uuid}},
      {"a named bare word",
       u"@e(v: ada)\n",
       u"<do>@e(v: ada)</do>",
       {"WD5012 e 'ada' 'ada' isn't an email: it has no @."}},
      {"words text takes as they are",
       u"@t(hello)\n@t(dark-blue)\n",
       u"<do>@t(hello)</do><do>@t(dark-blue)</do>",
       {}},
      {"inside a try the run decides",
       u"try {\n  @e(bob)\n} catch {\n  echo 'caught'\n}\n",
       u"<try><do>@e(bob)</do><catch><echo>caught</echo></catch></try>",
       {}},
  };
  for (const FormsCase& c : cases) {
    EXPECT_EQ(Only(code_head + c.Code, u"/project/main.wendril"), c.Expected) << c.Name;
    EXPECT_EQ(Only(u"<wendril>" + xml_head + c.Xml + u"</wendril>", u"/project/main.wd.xml"),
              c.Expected)
        << c.Name << " (XML form)";
  }
}

// An @word is taken as text only where the parameter is a handle. For a string parameter, or a
// method's parameter, it is still a command call, and an undeclared one is reported as WD5001. The
// long name has 31 letters, one more than the 30 a handle allows.
TEST_F(TypedLiteralsTest, AtWordsGivenToHandles) {
  const std::u16string code_head =
      u"fn hi(who: handle) {\n  echo $who\n}\nfn t(s: string) {\n  echo $s\n}\n";
  const std::u16string xml_head =
      u"<fn name=\"hi\" params=\"who: handle\"><echo value=\"$who\"/></fn>"
      u"<fn name=\"t\" params=\"s: string\"><echo value=\"$s\"/></fn>";
  const std::vector<FormsCase> cases = {
      {"a handle takes the word", u"@hi(@ada)\n", u"<do>@hi(@ada)</do>", {}},
      {"a handle too long for one",
       u"@hi(@abcdefghijklmnopqrstuvwxyzabcde)\n",
       u"<do>@hi(@abcdefghijklmnopqrstuvwxyzabcde)</do>",
       {"WD5012 e '@abcdefghijklmnopqrstuvwxyzabcde' '@abcdefghijklmnopqrstuvwxyzabcde' isn't a "
        "handle: the name is longer than 30 characters."}},
      {"text doesn't take an @word",
       u"@t(@ada)\n",
       u"<do>@t(@ada)</do>",
       {"WD5001 e '@ada' Unknown command @ada."}},
      {"nor a method's parameter",
       u"echo [1]->join(@ada)\n",
       u"<echo value=\"[1]->join(@ada)\"/>",
       {"WD5001 e '@ada' Unknown command @ada."}},
      {"inside a try the run decides",
       u"try {\n  @t(@ada)\n} catch {\n  echo 'caught'\n}\n",
       u"<try><do>@t(@ada)</do><catch><echo>caught</echo></catch></try>",
       {}},
  };
  // The declarations are added here, and the XML gets its root element, so the helper is handed
  // complete documents.
  std::vector<FormsCase> both;
  for (const FormsCase& c : cases) {
    both.push_back(
        {c.Name, code_head + c.Code, u"<wendril>" + xml_head + c.Xml + u"</wendril>", c.Expected});
  }
  // The unknown command's advice differs by form; its first sentence is what counts here.
  ExpectBothForms(both, [this](const std::u16string& text, const std::u16string& path) {
    std::vector<std::string> got;
    // Collects by code, WD5012 first and then WD5001, so the order does not follow the position in
    // the text. A case that expects both would have to list them that way.
    for (const char* code : {"WD5012", "WD5001"}) {
      for (std::string& line : ReportsOf(code, text, path)) {
        // When the advice is missing, find gives npos and substr keeps the whole line, so the same
        // cut works for WD5012 reports.
        got.push_back(line.substr(0, line.find(" Declare it")));
      }
    }
    return got;
  });
}

// The same assignment outside a try is reported in the table of built-in types above. Here a catch
// may handle the failure, so the analysis stays silent.
TEST_F(TypedLiteralsTest, InsideTryTheRunDecides) {
  EXPECT_TRUE(
      Only(u"try {\n  $v: int = 'abc'\n} catch {\n  echo 'caught'\n}\n", u"/project/main.wendril")
          .empty());
}

}  // namespace
}  // namespace Wendril::Language::Testing
