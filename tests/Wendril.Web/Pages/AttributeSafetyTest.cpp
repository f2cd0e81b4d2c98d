/*
 * Checks the rules a page applies to values that end up in attributes, and the naming rules for
 * components, props and model forms. The address and CSS checks look through case, white space,
 * entities and comments, since a browser may read the same code from text that looks different.
 * Most checks are tables of input and expected answer, so a new spelling is one more row.
 */
#include <gtest/gtest.h>

#include "Wendril.Syntax/Markup/TemplateContract.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Web/Pages/AttributeSafety.h"
#include "Wendril.Web/Pages/ModelFormPath.h"
#include "Wendril.Web/Pages/PageElementNames.h"

namespace Wendril::Web {
namespace {

using Syntax::TemplateContract;

TEST(AttributeSafety, FindsAddressesThatRunCode) {
  // Character 106, or 6A in hexadecimal, is j, so the entities spell javascript with or without
  // their semicolon. Tabs, line feeds and leading control characters don't hide the scheme either.
  // It has to stand at the start and match whole: a query that mentions it and a longer name like
  // javascripts are no match.
  struct Case {
    std::u16string_view Address;
    bool Runs;
  };
  const Case cases[] = {
      {u"javascript:alert(1)", true},  {u"JaVaScRiPt:x", true},
      {u"  javascript:x", true},       {u"\x01javascript:x", true},
      {u"java\tscript:x", true},       {u"java\nscript:x", true},
      {u"&#106;avascript:x", true},    {u"&#x6A;avascript:x", true},
      {u"&#106avascript:x", true},     {u"javascript&colon;x", true},
      {u"vbscript:x", true},           {u"/page?javascript:x", false},
      {u"https://example.com", false}, {u"javascripts:x", false},
      {u"data:text/html,x", false},    {u"#top", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AttributeSafety::RunsCode(c.Address), c.Runs) << Syntax::Utf8::Encode(c.Address);
  }
}

TEST(AttributeSafety, KeepsCssValuesInsideTheirDeclaration) {
  // The two answers are separate. A value with a semicolon or an open quote isn't safe because it
  // could leave its declaration, yet it loads nothing. A url written with a comment or spaces
  // inside still counts as loading, and so does one with a CSS escape, where 75 is the hexadecimal
  // code of u.
  struct Case {
    std::u16string_view Css;
    bool Safe;
    bool Loads;
  };
  const Case cases[] = {
      {u"red", true, false},
      {u"#c0ffee", true, false},
      {u"rgb(1, 2, 3)", true, false},
      {u"calc(100% - 2px)", true, false},
      {u"var(--x)", true, false},
      {u"red; background: blue", false, false},
      {u"url(x)", false, true},
      {u"u/**/rl(x)", false, true},
      {u"U R L (x)", false, true},
      {u"image-set(a)", false, true},
      {u"expression(alert(1))", false, true},
      {u"\\75rl(x)", false, true},
      {u"</style>", false, true},
      {u"a\"b", false, false},
      {u"a /* b", false, false},
      {u"@import 'x'", false, true},
      {u"-moz-binding:x", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AttributeSafety::IsSafeCssValue(c.Css), c.Safe) << Syntax::Utf8::Encode(c.Css);
    EXPECT_EQ(AttributeSafety::LoadsSomething(c.Css), c.Loads) << Syntax::Utf8::Encode(c.Css);
  }
}

TEST(AttributeSafety, NamesCodeAttributesAndAddressStarts) {
  EXPECT_TRUE(AttributeSafety::IsCodeAttribute(u"onclick"));
  EXPECT_TRUE(AttributeSafety::IsCodeAttribute(u"onLoad"));
  EXPECT_TRUE(AttributeSafety::IsCodeAttribute(u"SRCDOC"));
  // The hyphen makes this a different name from onclick, so it may hold a value. The bare word on
  // names no event.
  EXPECT_FALSE(AttributeSafety::IsCodeAttribute(u"on-click"));
  EXPECT_FALSE(AttributeSafety::IsCodeAttribute(u"on"));
  // Compares the first 36 characters only, so the rest of the message can be reworded. The
  // attribute keeps the case it was written in.
  EXPECT_EQ(AttributeSafety::CodeAttributeError(u"onClick").Message.substr(0, 36),
            u"onClick can't hold { } values: the b");
  // The question is whether the inserted value can still decide the scheme. After "java" it could
  // complete one, while after "/find?q=" or "https:" the start is already settled.
  EXPECT_TRUE(AttributeSafety::ValueStartsUrl(u"{ $u }"));
  EXPECT_TRUE(AttributeSafety::ValueStartsUrl(u" java{ $u }"));
  EXPECT_FALSE(AttributeSafety::ValueStartsUrl(u"/find?q={ $u }"));
  EXPECT_FALSE(AttributeSafety::ValueStartsUrl(u"https:{ $u }"));
  EXPECT_FALSE(AttributeSafety::ValueStartsUrl(u"plain"));
}

TEST(TemplateContract, ReadsNamesAndFlags) {
  EXPECT_TRUE(TemplateContract::IsPropName(u"_hidden"));
  EXPECT_TRUE(TemplateContract::IsPropName(u"max-width"));
  EXPECT_FALSE(TemplateContract::IsPropName(u"2col"));
  EXPECT_FALSE(TemplateContract::IsPropName(u"-x"));
  EXPECT_FALSE(TemplateContract::IsPropName(u""));
  // An attribute without a value counts as yes, but one with an empty value counts as no, so the
  // two must not be merged.
  EXPECT_TRUE(TemplateContract::IsRequired(true, std::nullopt));
  EXPECT_TRUE(TemplateContract::IsRequired(true, u"TRUE"));
  EXPECT_TRUE(TemplateContract::IsRequired(true, u"yes"));
  EXPECT_FALSE(TemplateContract::IsRequired(true, u""));
  EXPECT_FALSE(TemplateContract::IsRequired(true, u"1"));
  EXPECT_FALSE(TemplateContract::IsRequired(false, std::nullopt));
  EXPECT_EQ(ModelFormPath::For(u"user_profile"), u"/_forms/user_profile");
  // An underscore is accepted and a hyphen is refused with an exception, so no path is made from
  // such a name.
  EXPECT_THROW(ModelFormPath::For(u"user-profile"), PageException);
  // The extension is swapped for a page part below _components. Elsewhere there is no companion,
  // and the answer is empty.
  EXPECT_EQ(TemplateContract::CompanionPath(u"_components/card.html"), u"_components/card.wendril");
  EXPECT_EQ(TemplateContract::CompanionPath(u"parts/card.html"), std::nullopt);
  EXPECT_TRUE(PageElementNames::CanBeComponent(u"note-card"));
  EXPECT_TRUE(PageElementNames::CanBeComponent(u"redirect"));
  // Names of standard elements are refused whatever their case, and so are state and live, which
  // have no hyphen either.
  EXPECT_FALSE(PageElementNames::CanBeComponent(u"DIV"));
  EXPECT_FALSE(PageElementNames::CanBeComponent(u"svg"));
  EXPECT_FALSE(PageElementNames::CanBeComponent(u"state"));
  EXPECT_FALSE(PageElementNames::CanBeComponent(u"live"));
}

}  // namespace
}  // namespace Wendril::Web
