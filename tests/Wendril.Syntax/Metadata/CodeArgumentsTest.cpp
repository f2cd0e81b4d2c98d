/*
 * Checks how an argument's written text becomes the value for an attribute of a given kind, and
 * how that value keeps its link to the source. Rewrite is driven by a table of written and
 * expected text, while Quoted and Bare are called directly where single offsets or advice matter.
 * The results carry a DecodedText whose OffsetAt leads from a character of the new text back to a
 * file position. The last test covers small questions about names, bool words, lists and message
 * wording.
 */
#include <gtest/gtest.h>

#include "Wendril.Syntax/Metadata/AttributeInfo.h"
#include "Wendril.Syntax/Metadata/CodeArguments.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

// Messages stream into gtest and compare with plain literals as UTF-8, which UTF-16 strings can't
// do directly.
std::string U8(std::u16string_view text) { return Utf8::Encode(text); }

TEST(CodeArguments, RewritesByKind) {
  struct Case {
    AttributeKind kind;
    bool double_quoted;
    std::u16string written, value;
    // The two flags are independent: 'a {$b}' as template text sets both, while $name sets code
    // alone. Wrapping in braces doesn't by itself set code, since a Bool turns $ready into
    // {$ready} with both flags false.
    bool literal, code;
  };
  const Case cases[] = {
      {AttributeKind::Statements, false, u"{ echo 1 }", u" echo 1 ", false, false},
      {AttributeKind::Statements, false, u"{ a } { b }", u"{ a } { b }", false, false},
      {AttributeKind::Bool, false, u"yes", u"yes", false, false},
      {AttributeKind::Bool, false, u"true", u"true", false, false},
      {AttributeKind::Bool, false, u"Yes", u"{Yes}", false, false},
      {AttributeKind::Bool, false, u"$ready", u"{$ready}", false, false},
      {AttributeKind::Bool, false, u"{$ready}", u"{$ready}", false, false},
      {AttributeKind::String, false, u"'plain text'", u"plain text", true, false},
      {AttributeKind::TemplateText, false, u"'plain text'", u"plain text", true, false},
      {AttributeKind::TemplateText, false, u"'a {$b}'", u"{'a {$b}'}", true, true},
      {AttributeKind::TemplateText, false, u"'a {' +", u"'a {' +", false, false},
      {AttributeKind::TemplateText, false, u"'a {'", u"{'a {'}", true, true},
      {AttributeKind::TemplateText, false, u"$name", u"{$name}", false, true},
      {AttributeKind::TemplateText, false, u"hello", u"hello", false, false},
      {AttributeKind::Expressions, false, u"[1, 2]", u"1, 2", false, false},
      {AttributeKind::Expressions, false, u"one", u"one", false, false},
      {AttributeKind::Expression, false, u"'x'", u"'x'", false, false},
      {AttributeKind::Expression, true, u"say \"hi\"", u"\"say \\\"hi\\\"\"", true, false},
      {AttributeKind::TemplateText, true, u"as {it} is", u"as {it} is", false, false},
  };
  for (const Case& c : cases) {
    AttributeInfo info(u"x", c.kind, u"");
    // The written text of a double-quoted case comes without its outer quotes; the flag passed to
    // Rewrite tells the two forms apart.
    DecodedText written = DecodedText::Plain(c.written, 10);
    CodeArgumentValue out = CodeArguments::Rewrite(u"x", written, c.double_quoted, &info);
    EXPECT_EQ(U8(out.Value.Value()), U8(c.value)) << U8(c.written);
    EXPECT_EQ(out.Literal, c.literal) << U8(c.written);
    EXPECT_EQ(out.Code, c.code) << U8(c.written);
    EXPECT_FALSE(out.Problem) << U8(c.written);
  }
}

TEST(CodeArguments, OffsetsStayInTheFile) {
  // say "hi" written at offset 10: the escaped quote points where it was.
  DecodedText written = DecodedText::Plain(u"say \"hi\"", 10);
  CodeArgumentValue out = CodeArguments::Quoted(u"value", written, AttributeKind::Expression);
  std::u16string_view text = out.Value.Value();
  // Searching from 1 skips the added opening quote. The result is index 6, with the added
  // backslash at 5, and both map to 10 + 4 = 14.
  size_t escaped = text.find(u'"', 1);
  EXPECT_EQ(out.Value.OffsetAt(escaped), 14);
  EXPECT_EQ(out.Value.OffsetAt(escaped - 1), 14);
  // The added quotes map to where the written ones stood: one before the text (9) and one after
  // its 8 characters (18), with the end at 19.
  EXPECT_EQ(out.Value.OffsetAt(0), 9);
  EXPECT_EQ(out.Value.OffsetAt(text.size() - 1), 18);
  EXPECT_EQ(out.Value.OffsetAt(text.size()), 19);

  // Cutting the braces moves the start from 4 to 5, and the end of the cut text (index 3) lands on
  // the closing brace at 8.
  CodeArgumentValue cut =
      CodeArguments::Bare(DecodedText::Plain(u"{ a }", 4), AttributeKind::Statements, nullptr);
  EXPECT_EQ(cut.Value.OffsetAt(0), 5);
  EXPECT_EQ(cut.Value.OffsetAt(3), 8);

  // Added braces have no source character, so the opening one shares offset 20 with the $, and the
  // closing one shares 23 with the end.
  CodeArgumentValue wrapped =
      CodeArguments::Bare(DecodedText::Plain(u"$on", 20), AttributeKind::Bool, nullptr);
  EXPECT_EQ(wrapped.Value.OffsetAt(0), 20);
  EXPECT_EQ(wrapped.Value.OffsetAt(1), 20);
  EXPECT_EQ(wrapped.Value.OffsetAt(4), 23);
  EXPECT_EQ(wrapped.Value.OffsetAt(5), 23);
}

TEST(CodeArguments, StatementsInQuotesAdviseBraces) {
  // A problem doesn't discard the value: the text comes back unchanged beside the advice.
  CodeArgumentValue out =
      CodeArguments::Quoted(u"then", DecodedText::Plain(u" echo 1 ", 0), AttributeKind::Statements);
  EXPECT_EQ(U8(out.Value.Value()), " echo 1 ");
  EXPECT_EQ(U8(*out.Problem),
            "then takes statements, written in braces: then: { echo 1 }. Double quotes always make "
            "a string.");
}

TEST(CodeArguments, SmallTests) {
  // The flag adds @ to each name when true and strips it when false. Text that isn't a list of
  // names, such as "a b", is returned as it was.
  EXPECT_EQ(U8(CodeArguments::FunctionNames(u"a, b", true)), "[@a, @b]");
  EXPECT_EQ(U8(CodeArguments::FunctionNames(u"a", true)), "@a");
  EXPECT_EQ(U8(CodeArguments::FunctionNames(u"[a]", true)), "[@a]");
  EXPECT_EQ(U8(CodeArguments::FunctionNames(u"[@a, @b.c]", false)), "a, b.c");
  EXPECT_EQ(U8(CodeArguments::FunctionNames(u"a b", true)), "a b");
  EXPECT_EQ(U8(CodeArguments::FunctionNames(u"", true)), "");

  EXPECT_TRUE(CodeArguments::IsBoolWord(u"yes"));
  // Case counts here, in line with the table above, where Yes is wrapped as {Yes} but yes is left
  // bare.
  EXPECT_FALSE(CodeArguments::IsBoolWord(u"Yes"));
  EXPECT_FALSE(CodeArguments::IsBoolWord(u"maybe"));
  EXPECT_FALSE(CodeArguments::IsBoolWord(u""));

  EXPECT_EQ(U8(*CodeArguments::Positional(u"Wendril.expect")), "value");
  EXPECT_FALSE(CodeArguments::Positional(u"echo"));

  AttributeInfo functions(u"tools", AttributeKind::Functions, u"");
  EXPECT_TRUE(CodeArguments::TakesFunctions(u"llm", &functions));
  // The same attribute gives a different answer under another element name, so the kind alone
  // doesn't decide.
  EXPECT_FALSE(CodeArguments::TakesFunctions(u"import", &functions));
  EXPECT_FALSE(CodeArguments::TakesFunctions(u"llm", nullptr));
  EXPECT_TRUE(CodeArguments::IsList(AttributeKind::Fields, nullptr));
  EXPECT_TRUE(CodeArguments::IsList(AttributeKind::String, &functions));
  EXPECT_TRUE(CodeArguments::IsText(AttributeKind::Selector));
  EXPECT_FALSE(CodeArguments::IsText(AttributeKind::Bool));

  Wording needs = CodeArguments::TypeNeedsFields(u"User");
  EXPECT_TRUE(U8(needs.Xml()).starts_with("<type name=\"User\"> needs fields or methods."));
  EXPECT_TRUE(U8(needs.Code()).starts_with("type User needs fields or methods."));
}

}  // namespace
}  // namespace Wendril::Syntax
