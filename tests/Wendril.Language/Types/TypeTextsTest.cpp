// Written types as a person sees their reports: derived names that don't
// resolve, money rates that aren't a literal map, parameter defaults against
// their types, literal types that share a pattern, a type nested in a
// component of an imported file; and what the checker keeps for the editor
// (the choices a refined type allows, references to a derived name's parts).
#include <string>
#include <vector>

#include "TypesFixture.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"

namespace Wendril::Language::Testing {
namespace {

// Checks what written types lead to: the reports a person reads, and the choices, fixes and
// references kept for the editor. Most tests build FormsCase entries, each with one program in the
// code form and in the XML form, and hand them to ExpectReportsInBothForms with a single expected
// list for both. Where the wording differs by form, or something other than reports is checked, a
// test analyses one text and looks into the result. Files that a program imports have to be added
// to files_ before the analysis runs.
class TypeTextsTest : public TypesTest {
 protected:
  // Takes the first symbol that matches both name and kind, so a field and a constant that share a
  // name stay apart. Returns null when nothing matches, which is why callers assert on it before
  // use. The pointer comes out of analysis.Symbols, so keep the analysis in a local for as long as
  // the symbol is used.
  const Symbol* Named(const DocumentAnalysis& analysis, std::u16string_view name, SymbolKind kind) {
    for (const Symbol* symbol : analysis.Symbols) {
      if (symbol->Name == name && symbol->Kind == kind) return symbol;
    }
    return nullptr;
  }
};

// Field order matters here: the expected messages list Post's fields as "title, state". The
// closing newline lets the helpers append the next statement straight after it.
const std::u16string kPostCode = u"type Post {\n  title: string\n  state: string\n}\n";
// The same record as kPostCode, without the wendril root element, so each user wraps it. Change
// both together, since both forms are held to one list of reports.
const std::u16string kPostXml = u"<type name=\"Post\" fields=\"title: string, state: string\"/>";

// Declares v with the given type and value in both forms. Type Post.fields with value 'title'
// becomes $v: Post.fields = 'title' in code, and type="Post.fields" value="'title'" in XML. Both
// texts are pasted in unescaped, so a double quote in either would end the XML attribute early;
// string values therefore use single quotes.
FormsCase Typed(const char* name, const std::u16string& type, const std::u16string& value,
                std::vector<std::string> expected) {
  return {name, kPostCode + u"$v: " + type + u" = " + value + u"\necho $v\n",
          u"<wendril>" + kPostXml + u"<let name=\"v\" type=\"" + type + u"\" value=\"" + value +
              u"\"/><echo>{$v}</echo></wendril>",
          std::move(expected)};
}

// Pastes the whole parameter list, commas included, into both forms, so one case can hold several
// parameters and expect several reports. The function is never called: every report comes from its
// declaration alone. As in Typed, the text lands in a double-quoted XML attribute without
// escaping.
FormsCase Parameter(const char* name, const std::u16string& params,
                    std::vector<std::string> expected) {
  return {name, kPostCode + u"fn f(" + params + u") {\n  echo 'x'\n}\n",
          u"<wendril>" + kPostXml + u"<fn name=\"f\" params=\"" + params +
              u"\"><echo>x</echo></fn></wendril>",
          std::move(expected)};
}

// An expected line holds the code, a letter, the reported source text in single quotes, then the
// message. When the source text is itself a quoted string the quotes double up: ''zz'' means the
// report covers 'zz' with its own quotes. Faulty money rates are reported on the whole written
// type, not just on the rate at fault.
TEST_F(TypeTextsTest, DerivedNamesMoneyRatesAndDefaults) {
  const std::vector<FormsCase> cases = {
      Typed("a field name the type has", u"Post.fields", u"'title'", {}),
      Typed("a field the type doesn't have", u"Post.nope", u"'a'",
            {"WD3006 e 'Post.nope' Post has no field 'nope'. Its fields are: title, state."}),
      Parameter("a parameter of a field the type doesn't have", u"x: Post.nope = 'a'",
                {"WD3006 e 'Post.nope' Post has no field 'nope'. Its fields are: title, state."}),
      Parameter("a default the type's arguments refuse", u"w: int(min: 3) = 1",
                {"WD5012 e '1' This doesn't fit int(min: 3): it must be at least 3."}),
      Parameter("a default no field is named by", u"c: Post.fields = 'zz'",
                {"WD5012 e ''zz'' 'zz' isn't one of Post's fields. Use one of: title, state."}),
      Typed("literal rates", u"money(rates: { EUR: 0.8 })", u"USD1", {}),
      Typed("rates on the list", u"money[](rates: { EUR: 0.8 })", u"[]",
            {"WD3006 e 'money[](rates: { EUR: 0.8 })' Give rates to the money item type before "
             "[], as in money(rates: { EUR: 0.8 })[]."}),
      Typed("rates read from a variable", u"money(rates: { EUR: $r })", u"USD1",
            {"WD3006 e 'money(rates: { EUR: $r })' money rates need a literal map of currency "
             "codes to positive numbers, such as rates: { EUR: 0.8 }."}),
      Typed("a rate for no currency", u"money(rates: { XXQ: 0.8 })", u"USD1",
            {"WD3006 e 'money(rates: { XXQ: 0.8 })' 'XXQ' in money rates must be an ISO 4217 "
             "currency code."}),
  };
  ExpectReportsInBothForms(cases);
}

TEST_F(TypeTextsTest, ParameterTypesAndDefaults) {
  // The names the message offers: the built-in types, then the native ones.
  std::string kTypeList;
  // Built from the lists themselves rather than typed out, so a new type name doesn't break the
  // two unknown-type checks below. The order counts, as the whole message is compared.
  for (const std::u16string& name : Analyzer::BuiltInTypes()) {
    kTypeList += (kTypeList.empty() ? "" : ", ") + N(name);
  }
  // The separator is unconditional because the built-in names already stand in front.
  for (const std::u16string& name : Syntax::NativeTypes::Names()) kTypeList += ", " + N(name);
  // The reported text is the default alone: in "n: int(max: 5) =  7.5" the two spaces before 7.5
  // are not part of it, while the sign in -2.5 is. 7.5 against max 5 gives just the one report
  // about the bound. Within a case, expected lines follow the order of the parameters.
  const std::vector<FormsCase> cases = {
      Parameter("a declared type, a built-in one and a list of one", u"p: Post, n: int, ps: Post[]",
                {}),
      Parameter("a default that is no expression", u"n = 1 +",
                {"WD2001 e 'n' The default for 'n' isn't a valid expression: Expected an "
                 "expression after '+'."}),
      Parameter("a raw word where the type reads text", u"v: semver = 1.2.3", {}),
      // Literal defaults, judged against their types the way a typed let judges them.
      Parameter("numbers their types take", u"a: number = 2, b: int = 0, c: float = 2.5", {}),
      Parameter("a number past its type's bound",
                u"n: int(max: 5) =  7.5, m: number(min: 1)? = 0.5",
                {"WD5012 e '7.5' This doesn't fit int(max: 5): it must be at most 5.",
                 "WD5012 e '0.5' This doesn't fit number(min: 1): it must be at least 1."}),
      Parameter("a number for a record", u"p: Post = 3",
                {"WD5012 e '3' 3 isn't a Post: a Post is a record, made from its fields (Post(...) "
                 "or { ... })."}),
      Parameter("a number for text types", u"s: string = 7, e: email = 7, h: url = 10", {}),
      Parameter("a number for a port and a bool", u"p: port = 70000, b: bool = 2, n: int = 2.5",
                {}),
      Parameter("leading zeros and long digits", u"n: int = 007, m: int = 123456789012345678901",
                {}),
      Parameter("true, false and null", u"a: int = true, b: Post = false, c: email = null", {}),
      Parameter("a number next to more", u"a: int = 2.5.1, b: int = 2., c: int = 2x, d: int = 2s",
                {"WD2001 e 'b' The default for 'b' isn't a valid expression: Expected a field "
                 "name after '.'.",
                 "WD2001 e 'c' The default for 'c' isn't a valid expression: 2x isn't a number "
                 "or a length of time: a length of time ends in its unit, one of y, mo, w, d, h, "
                 "min, m, s, ms (30s, 1h30m, 5y10mo).",
                 "WD5012 e '2s' This value must be an int, but got the string '2s'."}),
      Parameter("a signed number", u"a: int(min: 0) = -2.5, b: int(max: 1) = +2.5",
                {"WD5012 e '-2.5' This doesn't fit int(min: 0): it must be at least 0."}),
  };
  ExpectReportsInBothForms(cases);
  // The advice names the declaration in each form's own words.
  const FormsCase unknown = Parameter("", u"p: Psot", {});
  // The shared helper holds both forms to one list, so a message that ends differently in each is
  // checked form by form. Parameter only supplies the two texts here; its empty name and expected
  // list go unused.
  EXPECT_EQ(
      Reports(unknown.Code, u"/project/main.wendril"),
      std::vector<std::string>{"WD3006 e 'Psot' Unknown type 'Psot'. Use one of: " + kTypeList +
                               ", or declare it with enum name: Psot, values: ...."});
  EXPECT_EQ(
      Reports(unknown.Xml, u"/project/main.wd.xml"),
      std::vector<std::string>{"WD3006 e 'Psot' Unknown type 'Psot'. Use one of: " + kTypeList +
                               ", or declare it with <enum name=\"Psot\" values=\"...\" />."});
  // A default written with a character reference is reported where it is written.
  EXPECT_EQ(Reports(u"<wendril>" + kPostXml +
                        u"<fn name=\"f\" params=\"p: Post = &#51;\"><echo>x</echo></fn></wendril>",
                    u"/project/main.wd.xml"),
            std::vector<std::string>{"WD5012 e '&#51;' 3 isn't a Post: a Post is a record, made "
                                     "from its fields (Post(...) or { ... })."});
}

TEST_F(TypeTextsTest, UnquotedListItemsAndFieldDefaults) {
  const std::vector<FormsCase> cases = {
      Typed("unquoted items the type reads", u"email[]", u"[ann@x.org, bob@y.org]", {}),
      Typed("an unquoted item the type refuses", u"email[]", u"[ann@x.org, bob]",
            {"WD5012 e 'bob' 'bob' isn't an email: it has no @."}),
      // Quoted items are literals, judged as such; a list of a type that reads
      // no text has no unquoted items.
      Typed("a quoted item the type refuses", u"email[]", u"['bob']",
            {"WD5012 e ''bob'' 'bob' isn't an email: it has no @."}),
      {"field defaults against their types",
       u"type P {\n  n: int = 'a'\n  e: email = bob\n  ok: email = ann@x.org\n}\n",
       u"<wendril><type name=\"P\"><field name=\"n\" type=\"int\" default=\"'a'\"/>"
       u"<field name=\"e\" type=\"email\" default=\"bob\"/>"
       u"<field name=\"ok\" type=\"email\" default=\"ann@x.org\"/></type></wendril>",
       {"WD5012 e ''a'' This value must be an int, but got the string 'a'.",
        "WD5012 e 'bob' 'bob' isn't an email: it has no @."}},
  };
  ExpectReportsInBothForms(cases);
  // An inline field list's defaults, in the XML form's fields attribute.
  EXPECT_EQ(
      ReportsOf("WD5012",
                u"<wendril><type name=\"Q\" fields=\"n: int = 'a', e: email = bob, "
                u"m: int = 2\"/></wendril>",
                u"/project/main.wd.xml"),
      (std::vector<std::string>{"WD5012 e ''a'' This value must be an int, but got the string 'a'.",
                                "WD5012 e 'bob' 'bob' isn't an email: it has no @."}));
}

// Types that share a pattern get one report together, not one each, and it names Code before Sku
// although Sku is declared first. Flags are part of the comparison: /^[a-z]+$/ and /^[a-z]+$/i
// count as different patterns.
TEST_F(TypeTextsTest, LiteralTypesSharingAPattern) {
  const std::vector<FormsCase> cases = {
      {"two types, one pattern",
       u"type Sku with [string] { pattern: /^[A-Z]+-\\d+$/ }\n"
       u"type Code with [string] { pattern: /^[A-Z]+-\\d+$/ }\n"
       u"type Other with [string] { pattern: /^[a-z]+$/ }\n",
       u"<wendril><type name=\"Sku\" with=\"string\" pattern=\"/^[A-Z]+-\\d+$/\"/>"
       u"<type name=\"Code\" with=\"string\" pattern=\"/^[A-Z]+-\\d+$/\"/>"
       u"<type name=\"Other\" with=\"string\" pattern=\"/^[a-z]+$/\"/></wendril>",
       {"WD5015 w '/^[A-Z]+-\\d+$/' The literal types Code, Sku declare the same pattern. Name "
        "the intended type when using a matching word."}},
      {"the same pattern with other flags",
       u"type Sku with [string] { pattern: /^[a-z]+$/ }\n"
       u"type Code with [string] { pattern: /^[a-z]+$/i }\n",
       u"<wendril><type name=\"Sku\" with=\"string\" pattern=\"/^[a-z]+$/\"/>"
       u"<type name=\"Code\" with=\"string\" pattern=\"/^[a-z]+$/i\"/></wendril>",
       {}},
  };
  ExpectReportsInBothForms(cases);
}

TEST_F(TypeTextsTest, GroupsAPatternCaptured) {
  // The closing hint common to both group errors. The pattern has two groups, so .group takes 0 to
  // 2 and 3 is the first number past the end.
  const std::string kRatio =
      "Ratio's pattern /^(?<num>\\d+)\\/(?<den>\\d+)$/ has 2 groups: .group(0) is the whole "
      "match, .group(1) to .group(2) the groups, and .group('num'), .group('den') by name.";
  // Ends with a newline so that each case can append its echo line.
  const std::u16string code =
      u"type Ratio with [string] {\n  pattern: /^(?<num>\\d+)\\/(?<den>\\d+)$/\n"
      u"  fn label() => 'r'\n}\n$r: Ratio = '1/2'\n";
  // Left open after the let: each case adds its echo and the closing wendril tag. The < of a named
  // group has to be written &lt; because a raw < isn't allowed in an XML attribute value.
  const std::u16string xml =
      u"<wendril><type name=\"Ratio\" with=\"string\" "
      u"pattern=\"/^(?&lt;num>\\d+)\\/(?&lt;den>\\d+)$/\"><fn name=\"label\" "
      u"value=\"'r'\"/></type><let name=\"r\" type=\"Ratio\" value=\"'1/2'\"/>";
  // Completes both forms with the same call on $r. The > of -> needs no escape in the XML text.
  // The lambda captures by reference, so code and xml must stay in scope while it is used.
  auto both = [&](const char* name, const std::u16string& call, std::vector<std::string> expected) {
    return FormsCase{name, code + u"echo $r->" + call + u"\n",
                     xml + u"<echo>{$r->" + call + u"}</echo></wendril>", std::move(expected)};
  };
  // A name is matched against the pattern's named groups and a number against their count, so the
  // two kinds of mistake get different messages. A near miss such as 'dem' also brings a
  // suggestion, and its line ends with the change offered.
  const std::vector<FormsCase> cases = {
      both("a named group it has", u"group('den')", {}),
      both("a numbered group it has", u"group(2)", {}),
      both("a misspelt group", u"group('dem')",
           {"WD5009 e ''dem'' There is no group named 'dem'. Did you mean 'den'? " + kRatio +
            " [Change to 'den': 'den']"}),
      both("a group past the last", u"group(3)",
           {"WD5009 e '3' .group(3) is past the last group. " + kRatio}),
  };
  ExpectReportsInBothForms(cases);

  // An empty group( offers the choices from just after ( to its first other character.
  const std::u16string empty = code + u"echo $r->group(  )\n";
  auto analysis = Code(empty);
  // The 6 is the length of "group(", which puts open at the offset just after the bracket.
  const int32_t open = static_cast<int32_t>(empty.find(u"group(")) + 6;
  // Numbers come first, from 0 for the whole match, then the names in pattern order. The names
  // carry their quotes, as they would be written in the call.
  const std::vector<std::u16string> choices = {u"0", u"1", u"2", u"'num'", u"'den'"};
  // In "group(  )" the offsets open and open + 1 are the two spaces and open + 2 is the closing
  // bracket; all three offer the choices.
  for (int32_t at = open; at <= open + 2; ++at) {
    const ExpectedType* expected = analysis->ExpectedTypeAt(at);
    ASSERT_NE(expected, nullptr) << at;
    EXPECT_EQ(expected->Type, u"group");
    EXPECT_EQ(expected->Values, choices);
  }
  // One further on is past the closing bracket, where no choices are offered.
  EXPECT_EQ(analysis->ExpectedTypeAt(open + 3), nullptr);
}

TEST_F(TypeTextsTest, ChoicesOfARefinedType) {
  struct Case {
    const char* Type;
    // No value means the type has no list of choices at all, as with Code; an empty list means it
    // has one but nothing in it can be offered. The comparison below tells the two apart.
    std::optional<std::vector<std::u16string>> Choices;
  };
  // Each of the first three types narrows the one before: Size has s, m and l, Small drops l, and
  // max: 0 in Short shuts out the one-letter s and m that remain. Pin lists two values but rests
  // on password, and is expected to offer none.
  const std::u16string code =
      u"type Size with [string] { one_of: ['s', 'm', 'l'] }\n"
      u"type Small with [Size] { not: ['l'] }\n"
      u"type Short with [Small] { max: 0 }\n"
      u"type Pin with [password] { one_of: ['1234', '0000'] }\n"
      u"type Code with [string] { max: 3 }\n";
  const std::vector<Case> cases = {
      {"Size", std::vector<std::u16string>{u"s", u"m", u"l"}},
      {"Small", std::vector<std::u16string>{u"s", u"m"}},
      // A rule beside the list judges each choice.
      {"Short", std::vector<std::u16string>{}},
      {"Pin", std::vector<std::u16string>{}},
      {"Code", std::nullopt},
  };
  auto analysis = Code(code);
  for (const Case& c : cases) {
    // A declared type's own symbol has the kind Constant. Case keeps the name as a plain char
    // string so it can be printed on failure, hence the decoding here.
    const Symbol* type = Named(*analysis, Syntax::Utf8::Decode(c.Type), SymbolKind::Constant);
    ASSERT_NE(type, nullptr) << c.Type;
    EXPECT_EQ(type->Shape->EnumValues(), c.Choices) << c.Type;
  }
}

TEST_F(TypeTextsTest, ATypeNestedInAnImportedComponent) {
  // The import in each case is resolved through files_, so the file has to be there before the
  // cases run.
  files_.AddFile(u"/project/card.wendril",
                 u"type Card extends Component {\n  title: string\n  type Badge {\n    label: "
                 u"string\n  }\n  fn render() => ```html\n<p>{ $title }</p>\n```\n}\n");
  // The pair shows where the line is drawn: importing the file makes Card usable as a type, but
  // not the Badge inside it, and the message names the component that holds it.
  const std::vector<FormsCase> cases = {
      {"a nested type used from another file",
       u"import \"card.wendril\"\n$b: Badge = 'x'\necho $b\n",
       u"<wendril><import path=\"card.wendril\"/><let name=\"b\" type=\"Badge\" value=\"'x'\"/>"
       u"<echo>{$b}</echo></wendril>",
       {"WD3006 e 'Badge' Unknown type 'Badge'. Badge is declared inside the component Card, so "
        "only that file can use it. To share it, move it to its own file and import that."}},
      {"the component itself",
       u"import \"card.wendril\"\n$c: Card = 'x'\necho $c\n",
       u"<wendril><import path=\"card.wendril\"/><let name=\"c\" type=\"Card\" value=\"'x'\"/>"
       u"<echo>{$c}</echo></wendril>",
       {}},
  };
  ExpectReportsInBothForms(cases);
}

TEST_F(TypeTextsTest, ANestedTypeMovesToAFileOfItsOwn) {
  // Kept in a variable because the expected spans further down are worked out by searching this
  // same text.
  const std::u16string card =
      u"type Card extends Component {\n  title: string\n  type Badge {\n    label: string\n  }\n"
      u"  fn render() => ```html\n<p>{ $title }</p>\n```\n}\n";
  files_.AddFile(u"/project/wendril.json", u"{}");
  files_.AddFile(u"/project/card.wendril", card);
  const std::u16string main = u"import \"card.wendril\"\n$b: Badge = 'x'\necho $b\n";
  // Returns the fixes of the first WD3006 report by value, since callers pass an analysis that is
  // destroyed at the end of the same statement. An empty result can mean a report without fixes or
  // no such report at all.
  auto fixes_of = [](const DocumentAnalysis& analysis) -> std::vector<Syntax::QuickFix> {
    for (const Syntax::Diagnostic& d : analysis.Diagnostics) {
      if (d.Code == u"WD3006") return d.Fixes;
    }
    return std::vector<Syntax::QuickFix>{};
  };
  const std::vector<Syntax::QuickFix> fixes = fixes_of(*Code(main));
  ASSERT_EQ(fixes.size(), 1u);
  const Syntax::QuickFix& fix = fixes[0];
  EXPECT_EQ(fix.Title, u"Move Badge to types/badge.wendril");
  EXPECT_EQ(fix.MovedName, u"Badge");
  // This file imports the new one; the component's file loses the declaration.
  ASSERT_EQ(fix.Changes.size(), 1u);
  // import "card.wendril" is 21 characters long, so the span is an empty one at the end of the
  // first line, before its newline. That is why the inserted text starts with a newline instead of
  // ending with one.
  EXPECT_EQ(fix.Changes[0].Span, Syntax::TextSpan(21, 0));
  EXPECT_EQ(fix.Changes[0].NewText, u"\nimport \"types/badge.wendril\"");
  // Changes holds edits to the analysed document and FileChanges those to other files. Seen from
  // main, that is one import, then the new file and the edit to card.wendril, in that order.
  ASSERT_EQ(fix.FileChanges.size(), 2u);
  EXPECT_EQ(fix.FileChanges[0].Kind, Syntax::FileChangeKind::Create);
  EXPECT_EQ(fix.FileChanges[0].Path, u"/project/types/badge.wendril");
  // The declaration loses the two spaces of indent it had inside Card, on every line, and ends
  // with a newline.
  EXPECT_EQ(fix.FileChanges[0].Contents, u"type Badge {\n  label: string\n}\n");
  EXPECT_EQ(fix.FileChanges[1].Kind, Syntax::FileChangeKind::Edit);
  EXPECT_EQ(fix.FileChanges[1].Path, u"/project/card.wendril");
  ASSERT_EQ(fix.FileChanges[1].Changes.size(), 1u);
  // Includes the leading indent and the final newline, so the edit covers whole lines.
  const std::u16string nested = u"  type Badge {\n    label: string\n  }\n";
  EXPECT_EQ(fix.FileChanges[1].Changes[0].Span,
            Syntax::TextSpan(static_cast<int32_t>(card.find(nested)),
                             static_cast<int32_t>(nested.size())));

  // The component's own file is offered the same move as a code action at the name.
  auto own = Analyzer::Analyze(card, u"/project/card.wendril", &files_, nullptr);
  ASSERT_EQ(own->CodeActions.size(), 1u);
  EXPECT_EQ(own->CodeActions[0].Fix.Title, u"Move Badge to types/badge.wendril");
  // The action sits on the five letters of the name, not on the whole declaration. The search
  // finds the declaration because Badge occurs nowhere earlier in the text.
  EXPECT_EQ(own->CodeActions[0].Span,
            Syntax::TextSpan(static_cast<int32_t>(card.find(u"Badge")), 5));
  // Here card.wendril is itself the analysed document, so its edit moves to Changes and just one
  // file change is left. No import is added, unlike the fix seen from main.
  EXPECT_TRUE(own->CodeActions[0].Fix.Changes.size() == 1u &&
              own->CodeActions[0].Fix.FileChanges.size() == 1u);

  // No move in the XML form, nor onto a file that is there already.
  EXPECT_TRUE(fixes_of(*Xml(u"<import path=\"card.wendril\"/><let name=\"b\" type=\"Badge\" "
                            u"value=\"'x'\"/>"))
                  .empty());
  // Must come after the checks above: once this file exists, the move is no longer offered. Empty
  // contents are enough to block it.
  files_.AddFile(u"/project/types/badge.wendril", u"");
  EXPECT_TRUE(fixes_of(*Code(main)).empty());
  EXPECT_TRUE(
      Analyzer::Analyze(card, u"/project/card.wendril", &files_, nullptr)->CodeActions.empty());
}

TEST_F(TypeTextsTest, ADerivedNamesPartsAreReferenced) {
  const std::u16string code = kPostCode + u"fn f(x: Post.title) {\n  echo $x\n}\nf('a')\n";
  auto analysis = Code(code);
  const Symbol* post = Named(*analysis, u"Post", SymbolKind::Constant);
  const Symbol* title = Named(*analysis, u"title", SymbolKind::Field);
  ASSERT_NE(post, nullptr);
  ASSERT_NE(title, nullptr);
  // Finds the parameter's type, since the declaration before it reads "type Post {" with no dot.
  const int32_t written = static_cast<int32_t>(code.find(u"Post.title"));
  // Collects where a symbol is used, leaving out its own declaration; otherwise the Post in "type
  // Post" would be counted too.
  auto uses = [&](const Symbol* symbol) {
    std::vector<int32_t> starts;
    for (const SymbolReference* reference : analysis->ReferencesTo(symbol)) {
      if (!reference->IsDeclaration) starts.push_back(reference->Span.Start);
    }
    return starts;
  };
  EXPECT_EQ(uses(post), std::vector<int32_t>{written});
  // "Post." takes five characters, so the title part starts at written + 5.
  EXPECT_EQ(uses(title), std::vector<int32_t>{written + 5});
  // Hover finds the field part and the field's declaration through its column record.
  const NamedColumn* column = analysis->NamedColumnAt(written + 6);
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(column->Name, u"title");
  EXPECT_EQ(column->What, u"field");
  EXPECT_EQ(column->Owner, u"Post");
  EXPECT_EQ(column->Type, u"string");
  EXPECT_EQ(column->Declaration, title->Span);
  // The Post part has no column record; only the field part after the dot does.
  EXPECT_EQ(analysis->NamedColumnAt(written), nullptr);
}

}  // namespace
}  // namespace Wendril::Language::Testing
