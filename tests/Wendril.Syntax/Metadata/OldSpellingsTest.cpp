// Retired spellings: what each recogniser finds in a parsed script, and the messages.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Syntax/Code/CodeParser.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Metadata/AttributeInfo.h"
#include "Wendril.Syntax/Metadata/OldSpellings.h"
#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

std::string U8(const std::optional<std::u16string>& text) {
  return text ? Utf8::Encode(*text) : std::string("<none>");
}

// "CODE start+length message | fix title: change", one line per spelling.
std::string Print(const std::vector<OldSpelling>& found) {
  std::string out;
  for (const OldSpelling& s : found) {
    out += Utf8::Encode(s.Code) + " " + std::to_string(s.Span.Start) + "+" +
           std::to_string(s.Span.Length) + " " + Utf8::Encode(s.Message);
    // Only the first change of a fix is printed, so a fix with several changes would need more
    // than this line to be checked. Without a fix the line ends after the message.
    if (s.Fix && !s.Fix->Changes.empty()) {
      const TextChange& c = s.Fix->Changes[0];
      out += " | " + Utf8::Encode(s.Fix->Title) + ": " + std::to_string(c.Span.Start) + "+" +
             std::to_string(c.Span.Length) + " '" + Utf8::Encode(c.NewText) + "'";
    }
    out += "\n";
  }
  return out;
}

// Parses the text as statements and prints what the recogniser finds. The roots are plain pointers
// taken from the parse result, which therefore stays in scope until the findings have become a
// string.
std::string InExpression(std::u16string_view text, bool code_form) {
  const ParseResult parsed = ExpressionParser::ParseStatements(text);
  std::vector<const ExprNode*> roots(parsed.Nodes.begin(), parsed.Nodes.end());
  return Print(OldSpellings::InExpression(roots, text, code_form));
}

TEST(OldSpellingsTest, InExpressions) {
  // CodeForm decides whether lt is reported, since the word is the right spelling in markup. The $
  // on a parameter is reported in both forms. Offsets show what a fix touches: 3+1 '' deletes just
  // the $ of $n, while 0+0 '$' inserts one before total. A member set on this needs no $.
  const struct {
    const char16_t* Text;
    bool CodeForm;
    const char* Want;
  } cases[] = {
      {u"$n lt 10", true,
       "WD6012 3+2 Write <: in a .wendril file comparisons are symbols ('lt' is the XML "
       "spelling). | Change to <: 3+2 '<'\n"},
      {u"$n < 10", true, ""},
      {u"$n lt 10", false, ""},
      {u"fn($n) => $n * 2", true,
       "WD6010 3+2 Declare the parameter as n: a name is declared without $, and read with it "
       "(fn(n) => $n). | Change to n: 3+1 ''\n"},
      {u"fn($n) => $n * 2", false,
       "WD6010 3+2 Declare the parameter as n: a name is declared without $, and read with it "
       "(fn(n) => $n). | Change to n: 3+1 ''\n"},
      {u"fn(n) => $n * 2", true, ""},
      {u"total = 3", true,
       "WD6010 0+5 Write $total = ...: a variable has its $ where it is set, as well as where it "
       "is read. | Change to $total: 0+0 '$'\n"},
      {u"point.x = 3", true,
       "WD6010 0+5 Write $point = ...: a variable has its $ where it is set, as well as where it "
       "is read. | Change to $point: 0+0 '$'\n"},
      {u"this.x = 3", true, ""},
      {u"$s = \"Hello $name\"", true,
       "WD6019 12+5 Wrap an interpolated value in { } inside a double-quoted string. | Wrap in "
       "interpolation braces: 12+5 '{ $name }'\n"},
      {u"$s = \"Hello { $name }\"", true, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InExpression(c.Text, c.CodeForm), c.Want) << Utf8::Encode(c.Text);
  }
}

TEST(OldSpellingsTest, Parameters) {
  // x is declared the right way and sits between two old spellings, which shows that each
  // parameter is judged by itself. The $ signs are at 10 and 17.
  MarkupDocument document = CodeParser::Parse(
      std::make_shared<const SourceText>(std::u16string(u"fn double($n, x, $y) => $n * 2")));
  // Index 1, not 0, is the fn element here; the next line confirms it before the element is used.
  const MarkupElement* fn = document.DescendantElements().at(1);
  ASSERT_EQ(fn->Name, u"fn");
  // The example in each message is built round the reported parameter, so the second one shows $y
  // * 2 although the body reads $n * 2.
  EXPECT_EQ(Print(OldSpellings::InParameters(*fn)),
            "WD6010 10+2 Declare the parameter as n: a name is declared without $, and read with "
            "it (fn double(n) => $n * 2). | Change to n: 10+1 ''\n"
            "WD6010 17+2 Declare the parameter as y: a name is declared without $, and read with "
            "it (fn double(y) => $y * 2). | Change to y: 17+1 ''\n");
}

// The arguments of Show(...) read against a description with one attribute
// of each kind the recognisers tell apart.
std::string InArgument(std::u16string_view arguments, const AttributeInfo& info) {
  // The added "Show(" is 5 characters long, so the expected offsets are 5 more than in the
  // argument text: Results is at 7 in "title: Results" and is reported at 12.
  const std::u16string text = u"Show(" + std::u16string(arguments) + u")";
  MarkupDocument document = CodeParser::Parse(std::make_shared<const SourceText>(text));
  const MarkupElement* element = document.DescendantElements().at(1);
  std::vector<OldSpelling> found;
  // The same description is used for each argument, so a call should pass arguments that info
  // really describes.
  for (const auto& attribute : element->Attributes) {
    for (auto& s : OldSpellings::InArgument(element, &attribute, &info, text)) {
      found.push_back(std::move(s));
    }
  }
  return Print(found);
}

TEST(OldSpellingsTest, Arguments) {
  // Text without a list of allowed values: a bare word is reported, while a quoted text, a
  // variable, a number and null pass.
  const AttributeInfo title(u"title", AttributeKind::TemplateText, u"");
  EXPECT_EQ(InArgument(u"title: Results", title),
            "WD6009 12+7 Write text in quotes: title: 'Results'. A bare word names a variable, a "
            "function or a type. | Write 'Results': 12+7 ''Results''\n");
  for (auto plain : {u"title: 'Results'", u"title: $name", u"title: 3", u"title: null"}) {
    EXPECT_EQ(InArgument(plain, title), "") << Utf8::Encode(plain);
  }
  // The allowed values make the difference: small is one of them, so it may stand bare where
  // Results could not.
  const AttributeInfo size(u"size", AttributeKind::TemplateText, u"", false, {u"small", u"big"});
  EXPECT_EQ(InArgument(u"size: small", size), "");

  // The word no is reported with false as its replacement; a real boolean has nothing to report.
  const AttributeInfo numbered(u"numbered", AttributeKind::Bool, u"");
  EXPECT_EQ(InArgument(u"numbered: no", numbered),
            "WD6011 15+2 Write false: booleans are true and false everywhere in .wendril. | Write "
            "false: 15+2 'false'\n");
  EXPECT_EQ(InArgument(u"numbered: false", numbered), "");

  // The NameList flag, not the kind, makes a quoted comma list an old spelling. The report covers
  // the 14 characters inside the quotes (13+14), but the change also takes the quotes (12+16), or
  // they would be left round the new array. A single name in quotes passes.
  AttributeInfo files(u"files", AttributeKind::TemplateText, u"");
  files.NameList = true;
  EXPECT_EQ(InArgument(u"files: \"settings, .env\"", files),
            "WD6006 13+14 Write the list as an array: files: ['settings', '.env']. | Write "
            "['settings', '.env']: 12+16 '['settings', '.env']'\n");
  EXPECT_EQ(InArgument(u"files: \"settings\"", files), "");
}

TEST(OldSpellingsTest, PlainValues) {
  // Literals, variables, calls, and bracketed or quoted values all count as plain. A bare word
  // such as Results does not, which is the value that Arguments above wants in quotes.
  for (auto plain : {u"true", u"null", u"$x", u"'a'", u"(1)", u"@f()", u"[1]", u"{a: 1}", u"3.5"}) {
    EXPECT_TRUE(OldSpellings::IsPlainValue(plain)) << Utf8::Encode(plain);
  }
  EXPECT_FALSE(OldSpellings::IsPlainValue(u"Results"));
}

TEST(OldSpellingsTest, Messages) {
  EXPECT_EQ(
      Utf8::Encode(OldSpellings::AssignBare(u"total", u"=")),
      "Write $total = ...: a variable has its $ where it is set, as well as where it is read.");
  EXPECT_EQ(Utf8::Encode(OldSpellings::TypeIsBare(u"Person")),
            "Write Person, without $: a type is named bare. $ reads a variable.");
  // The last argument picks the form of the advice, code for true and markup for false. In both
  // the ? moves from the type to the name, so int? becomes age? with int.
  EXPECT_EQ(U8(OldSpellings::OptionalIsOnName(u"age", u"int?", true)),
            "Mark an optional field on its name: age?: int.");
  EXPECT_EQ(U8(OldSpellings::OptionalIsOnName(u"age", u"int?", false)),
            "Mark an optional field on its name: name=\"age?\" type=\"int\".");
  // No advice when the type has no ?, nor when the ? stands alone and no type would be left after
  // moving it.
  EXPECT_EQ(U8(OldSpellings::OptionalIsOnName(u"age", u"int", true)), "<none>");
  EXPECT_EQ(U8(OldSpellings::OptionalIsOnName(u"age", u"?", true)), "<none>");
  // The options go into the brackets as written, in the order given, with a comma and a space
  // between them.
  EXPECT_EQ(Utf8::Encode(OldSpellings::ModelOptionsInBrackets(
                u"Post", {u"table: \"posts\"", u"timestamps: false"})),
            "Write a model's options in its brackets: model Post(table: \"posts\", timestamps: "
            "false). The block holds its fields, rules and fn.");
  // Membership is not a plain range of numbers: WD6013 is refused although the tests above report
  // codes on both sides of it, WD6012 and WD6019.
  EXPECT_TRUE(OldSpellings::IsOldSpelling(u"WD6014"));
  EXPECT_FALSE(OldSpellings::IsOldSpelling(u"WD6013"));
}

}  // namespace
}  // namespace Wendril::Syntax
