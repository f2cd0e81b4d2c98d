// Error types and enums a script declares, as a person sees the reports:
// declarations written wrongly, names of error types in catches and throws,
// calls that make errors, and what a catch's error variable holds.
#include <string>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

// Checks what is reported on declared error types and enums, and on the catches, throws and calls
// that name them. The first two tests run tables of scripts in both forms through ExpectBothForms,
// with the fixture's Reports as the callback, and compare whole report strings. The last two call
// the Analyzer directly and read its symbols instead of its diagnostics: the fields of a caught
// error, and the descriptions of declared types. The constructor fills left_out_ before a test
// body runs.
class ErrorTypesTest : public AnalysisTest {
 protected:
  // googletest makes a new fixture object for each test, so setting the list here puts it in place
  // before the first Reports call of every test in this class.
  ErrorTypesTest() { left_out_ = {u"WD6007", u"WD3007", u"WD6020"}; }
  // Takes the body alone and adds the root element, so a text that already has its own wendril
  // root doesn't belong here.
  std::vector<std::string> Xml(const std::u16string& body) {
    return Reports(u"<wendril>" + body + u"</wendril>", u"/project/main.wd.xml");
  }
};

using Case = FormsCase;

TEST_F(ErrorTypesTest, DeclarationsInBothForms) {
  // Names clash with built-in ones whatever their capitals, so NOTFOUND is refused because of
  // NotFound. Of the statuses, 700 lies outside 100 to 599 and 'tea' is no number, while 404
  // passes. In the cycle both declarations are reported, each at the name it extends: A's report
  // points at B and B's at A. The enum's repeated value gives one report, not one for each place
  // it stands.
  const std::vector<Case> cases = {
      {"a lower-case name, with the capitalised fix",
       u"error missing\n",
       u"<error name=\"missing\"/>",
       {"WD3006 e 'missing' Error type names start with a capital letter, so catch can tell them "
        "from variables: Missing. [Change to Missing: Missing]"}},
      {"a built-in name in other capitals",
       u"error NOTFOUND\n",
       u"<error name=\"NOTFOUND\"/>",
       {"WD3006 e 'NOTFOUND' NOTFOUND is a built-in error type. Give yours another name, and "
        "extend it: error MyNOTFOUND extends NOTFOUND."}},
      {"one name twice",
       u"error Gone\nerror Gone\n",
       u"<error name=\"Gone\"/><error name=\"Gone\"/>",
       {"WD4004 e 'Gone' An error type named 'Gone' is already declared."}},
      {"statuses",
       u"error Teapot(status: 700)\nerror Odd(status: 'tea')\nerror Fine(status: 404)\n",
       u"<error name=\"Teapot\" status=\"700\"/><error name=\"Odd\" status=\"tea\"/>"
       u"<error name=\"Fine\" status=\"404\"/>",
       {"WD3006 e '700' '700' isn't an HTTP status. Use a number from 100 to 599, such as 404.",
        "WD3006 e 'tea' 'tea' isn't an HTTP status. Use a number from 100 to 599, such as 404."}},
      {"a cycle of two errors",
       u"error A extends B\nerror B extends A\n",
       u"<error name=\"A\" extends=\"B\"/><error name=\"B\" extends=\"A\"/>",
       {"WD3006 e 'B' A extends itself through B. Each error type extends one that doesn't lead "
        "back to it.",
        "WD3006 e 'A' B extends itself through A. Each error type extends one that doesn't lead "
        "back to it."}},
      {"an enum value written twice",
       u"enum Size { small, large, small }\n",
       u"<enum name=\"Size\" values=\"small, large, small\"/>",
       {"WD3006 e 'small' 'small' is listed twice."}},
  };
  ExpectBothForms(
      cases,
      [this](const std::u16string& text, const std::u16string& path) {
        return Reports(text, path);
      },
      true);
}

TEST_F(ErrorTypesTest, NamesAndCallsInBothForms) {
  // The id field is required and reason is optional, as its type ends in a question mark. That is
  // why Missing(idd: 3) gives two reports, one for the unknown idd and one for the absent id, and
  // none for reason.
  const std::u16string declared = u"error Missing(fields: [id: number, reason: string?])\n";
  const std::u16string declared_xml =
      u"<error name=\"Missing\" fields=\"id: number, reason: string?\"/>";
  // The old name QueryError stands in two catches but is reported once, because the second try
  // sits inside another whose catch takes any error. One positional value would be the message, so
  // it takes two to be refused. The names message and cause are accepted although the declaration
  // doesn't list them. Calls go by exact capitals: notfound(1) calls the script's own function and
  // isn't checked as a NotFound error.
  const std::vector<Case> cases = {
      {"a renamed type, unless an outer try catches what it raises",
       u"try {\n  echo 1\n} catch QueryError {\n  echo 2\n}\ntry {\n  try {\n    echo 1\n  } "
       u"catch QueryError {\n    echo 2\n  }\n} catch {\n  echo 3\n}\n",
       u"<try><echo value=\"1\"/><catch type=\"QueryError\"><echo value=\"2\"/></catch></try>"
       u"<try><try><echo value=\"1\"/><catch type=\"QueryError\"><echo value=\"2\"/></catch>"
       u"</try><catch><echo value=\"3\"/></catch></try>",
       {"WD5011 e 'QueryError' The error type QueryError was renamed to Query. [Change to Query: "
        "Query]"}},
      {"a call with a misspelt field and a missing required one",
       declared + u"throw Missing(idd: 3)\n",
       declared_xml + u"<throw value=\"Missing(idd: 3)\"/>",
       {"WD5007 e 'idd' Missing has no field 'idd'. Did you mean id? [Change to id: id]",
        "WD5004 e 'Missing(idd: 3)' Missing() needs id: Missing(id: ...)."}},
      {"two positional values",
       declared + u"throw Missing('a', 'b', id: 1)\n",
       declared_xml + u"<throw value=\"Missing('a', 'b', id: 1)\"/>",
       {"WD5004 e 'Missing('a', 'b', id: 1)' Missing() takes its fields by name, such as "
        "Missing(id: 42), and at most one message."}},
      {"a type without fields, and a map as the message",
       u"error Plain\nthrow Plain(code: 1)\nthrow NotFound({ message: 'x' })\n",
       u"<error name=\"Plain\"/><throw value=\"Plain(code: 1)\"/>"
       u"<throw value=\"NotFound({ message: 'x' })\"/>",
       {"WD5007 e 'code' Plain has no field 'code'. Plain has no fields.",
        "WD5005 w '{ message: 'x' }' A map passed to NotFound() becomes its message text. Pass "
        "named arguments like NotFound(message: 'Oops', cause: $original) or throw the map "
        "directly."}},
      {"message and cause by name, and a lower-case call that is no error call",
       declared + u"throw Missing(id: 1, message: 'gone', cause: null)\nfn notfound(x) => $x\n"
                  u"echo notfound(1)\n",
       declared_xml + u"<throw value=\"Missing(id: 1, message: 'gone', cause: null)\"/>"
                      u"<fn name=\"notfound\" params=\"x\" value=\"$x\"/>"
                      u"<echo value=\"notfound(1)\"/>",
       {}},
  };
  ExpectBothForms(
      cases,
      [this](const std::u16string& text, const std::u16string& path) {
        return Reports(text, path);
      },
      true);
  // A lower-case word after catch is the code form's variable, so capitals
  // are asked for in the XML form only.
  EXPECT_EQ(Xml(declared_xml + u"<try><echo value=\"1\"/><catch type=\"Mising, notfound\">"
                               u"<echo value=\"2\"/></catch></try>"),
            (std::vector<std::string>{
                "WD5011 w 'Mising' Unknown error type 'Mising'. Did you mean Missing? Declare it "
                "with <error name=\"Mising\" />, or use a built-in one such as Validation, "
                "NotFound or IO. [Change to Missing: Missing]",
                "WD5011 w 'notfound' Write the error type as NotFound. [Change to NotFound: "
                "NotFound]"}));
}

// A catch's error variable has the caught type's fields, and a catch without
// a type the fields that this file passes to built-in errors (one run later).
TEST_F(ErrorTypesTest, CaughtErrorShapes) {
  // Gives the field names of the first built-in symbol called err, in the order its shape holds
  // them. The scripts name no variable in their catch, so err is the one the catch supplies.
  auto caught = [this](const std::u16string& text) {
    auto result = Analyzer::Analyze(text, u"/project/main.wendril", &files_, nullptr);
    for (const Symbol* symbol : result->Symbols) {
      // Name and kind must both match, so an err of another kind is passed over and the search
      // goes on.
      if (symbol->Name == u"err" && symbol->Kind == SymbolKind::BuiltIn) {
        std::string fields;
        // Each name is followed by a space, the last one too, which is why the expected strings
        // end in one.
        for (const auto& field : symbol->Shape->Fields) fields += N(field.Name) + " ";
        return fields;
      }
    }
    // Differs from the empty string that an err without fields would give, so a failing comparison
    // shows which of the two happened.
    return std::string("none");
  };
  // The seven fields common to both results come first, and the id declared by Missing is added
  // after them.
  EXPECT_EQ(caught(u"error Missing(fields: [id: number])\ntry {\n  echo 1\n} catch Missing {\n  "
                   u"echo $err.id\n}\n"),
            "type message line column file status cause id ");
  // No type is caught here, so path can't come from a declaration. It comes from the argument of
  // the throw, even though that throw stands in a function outside the try.
  EXPECT_EQ(caught(u"fn f() {\n  throw NotFound(path: '/x')\n}\ntry {\n  echo @f()\n} catch {\n"
                   u"  echo $err.path\n}\n"),
            "type message line column file status cause path ");
}

TEST_F(ErrorTypesTest, HoverTexts) {
  // Missing sets no status of its own. The 404 expected below comes from NotFound, which it
  // extends.
  auto analysis = Analyzer::Analyze(
      u"error Missing(fields: [id: number], description: 'Gone.') extends NotFound\n"
      u"enum Size { small, large }\n",
      u"/project/main.wendril", &files_, nullptr);
  std::vector<std::string> described;
  for (const Symbol* symbol : analysis->Symbols) {
    // Symbols without a description are skipped before the value is read, so a lost description
    // shows up as a shorter list in the comparison and not as a crash.
    if ((symbol->Name == u"Missing" || symbol->Name == u"Size") && symbol->Description()) {
      described.push_back(N(*symbol->Description()));
    }
  }
  // The order is that of the symbols, which here follows the declarations. An error type shows its
  // written description first and then its declaration as a code block, whereas an enum shows just
  // its values.
  EXPECT_EQ(described, (std::vector<std::string>{
                           "Gone.\n\n```wendril\nerror Missing extends NotFound (status 404) {\n"
                           "  id: number\n}\n```",
                           "enum: small, large"}));
}

}  // namespace
}  // namespace Wendril::Language::Testing
