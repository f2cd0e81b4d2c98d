/*
 * Checks how a directive such as @on-click(...) is read from raw markup, and how the catalogue of
 * live attributes is searched by name. The catalogue gives a name its form of argument, and the
 * rows of the reading test show such forms at work: code, quoted text, either of them, optional
 * text or nothing. A reading can succeed and still carry a problem, so both are compared.
 */
#include <gtest/gtest.h>

#include "Wendril.Syntax/Markup/LiveAttributeDirective.h"
#include "Wendril.Syntax/Markup/LiveAttributes.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

// One directive and its expected reading. A missing value and an empty one differ: @focus() has
// none and is fine, while @on-click() has an empty one and a problem.
struct Case {
  std::u16string text;  // the directive starts at offset 0
  bool read;
  std::u16string name;
  std::string value;  // "-" when there is none
  int32_t end;
  // The character that opened the value, or 0 when it isn't quoted.
  char16_t quote;
  std::string problem;  // empty when there is none
};

TEST(LiveAttributeDirective, TryRead) {
  // Nested brackets are matched and quoted ones skipped, so the handler f(')') ends the directive
  // at 17. Without a closing bracket, reading stops before the next < or >: @class( takes 7 units
  // and its value 8, so End is 15. A name without brackets isn't read, nor is an unknown one. The
  // name is given in the catalogue's form, so @Bind becomes bind and @class becomes class-if,
  // though the messages still say @class.
  const Case cases[] = {
      {u"@on-click($count += 1)>", true, u"on-click", "$count += 1", 22, 0, ""},
      {u"@on-click(call: $f, with: [fn(x) => ($x)]) x", true, u"on-click",
       "call: $f, with: [fn(x) => ($x)]", 42, 0, ""},
      {u"@on-click(f(')'))", true, u"on-click", "f(')')", 17, 0, ""},
      {u"@on-click()", true, u"on-click", "", 11, 0, "@on-click needs a handler."},
      {u"@show( )", true, u"show", " ", 8, 0, "@show needs a condition, such as @show($open)."},
      {u"@live-disable()", true, u"live-disable", "-", 15, 0, ""},
      {u"@live-disable(while: $saving)", true, u"live-disable", "while: $saving", 29, 0, ""},
      {u"@focus()", true, u"focus", "-", 8, 0, ""},
      {u"@focus($editing)", true, u"focus", "$editing", 16, 0, ""},
      {u"@class(done: $a>x", true, u"class-if", "done: $a", 15, 0,
       "@class is missing its closing ')'."},
      {u"@class(done: $a</p>", true, u"class-if", "done: $a", 15, 0,
       "@class is missing its closing ')'."},
      {u"@live-action('save')", true, u"live-action", "save", 20, u'\'', ""},
      {u"@live-action(\"  \")", true, u"live-action", "  ", 18, u'"',
       "@live-action needs a nonempty action name."},
      {u"@live-action(save)", true, u"live-action", "save", 18, 0,
       "Expected a quoted action name, e.g. @live-action('save')."},
      {u"@live-action('save'>", true, u"live-action", "save", 19, u'\'',
       "@live-action is missing its closing ')'."},
      {u"@live-action('save>", true, u"live-action", "save", 18, u'\'',
       "@live-action is missing its closing '."},
      {u"@live-portal()", true, u"live-portal", "", 14, 0, "@live-portal needs a quoted value."},
      {u"@live-loading('x')", true, u"live-loading", "x", 18, u'\'',
       "@live-loading takes no arguments."},
      {u"@live-loading()", true, u"live-loading", "-", 15, 0, ""},
      {u"@live-use-autosize()", true, u"live-use-autosize", "-", 20, 0, ""},
      {u"@Bind($x)", true, u"bind", "$x", 9, 0, ""},
      {u"@bind('title')", true, u"bind", "title", 14, u'\'', ""},
      {u"@bind()", true, u"bind", "", 7, 0, "@bind needs a quoted value."},
      {u"@show", false, u"", "-", 0, 0, ""},
      {u"@nothing(1)", false, u"", "-", 0, 0, ""},
      {u"@live-use(1)", false, u"", "-", 0, 0, ""},
      {u"x", false, u"", "-", 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8::Encode(c.text));
    LiveAttributeDirective::Reading r;
    ASSERT_EQ(LiveAttributeDirective::TryRead(c.text, 0, r), c.read);
    // The reading is compared only after a successful read.
    if (!c.read) continue;
    EXPECT_EQ(r.Name, c.name);
    // The span begins at the @ itself, not at the name's first letter.
    EXPECT_EQ(r.NameSpan.Start, 0);
    EXPECT_EQ(r.End, c.end);
    EXPECT_EQ(r.Quote, c.quote);
    if (c.value == "-") {
      EXPECT_FALSE(r.HasValue);
    } else {
      EXPECT_TRUE(r.HasValue);
      // The value's span leaves out the brackets and any quotes: for @live-action('save') it
      // covers 14 to 17.
      EXPECT_EQ(Utf8::Encode(c.text.substr(r.ValueSpan.Start, r.ValueSpan.Length)), c.value);
    }
    EXPECT_EQ(r.Problem ? Utf8::Encode(*r.Problem) : "", c.problem);
  }
}

// The catalogue's own name for a name, or none.
std::optional<std::u16string_view> EntryName(std::u16string_view name) {
  // Find gives null for an unknown name; turning that into nullopt lets one comparison cover both
  // outcomes.
  const LiveAttributes::Row* row = LiveAttributes::Find(name);
  if (!row) return std::nullopt;
  return row->Name;
}

TEST(LiveAttributes, ArgumentForms) {
  EXPECT_EQ(LiveAttributes::ArgumentFor(u"on-click"), LiveDirectiveArgument::Code);
  EXPECT_EQ(LiveAttributes::ArgumentFor(u"ON-SORT"), LiveDirectiveArgument::Code);
  EXPECT_EQ(LiveAttributes::ArgumentFor(u"live-loading"), LiveDirectiveArgument::NoArgument);
  EXPECT_EQ(LiveAttributes::ArgumentFor(u"live-portal"), LiveDirectiveArgument::QuotedText);
  // One row serves the names that begin with live-use-, whatever follows the prefix.
  EXPECT_EQ(LiveAttributes::ArgumentFor(u"Live-Use-x"), LiveDirectiveArgument::OptionalText);
  EXPECT_EQ(LiveAttributes::ArgumentFor(u"drag"), LiveDirectiveArgument::CodeOrWords);
  EXPECT_EQ(LiveAttributes::ArgumentFor(u"bind-on"), LiveDirectiveArgument::QuotedText);
  // Without its final dash the name doesn't match that prefix, so there is no row for it.
  EXPECT_EQ(LiveAttributes::ArgumentFor(u"live-use"), std::nullopt);
  // The row's own name comes back, which is the prefix and not the full name asked for.
  EXPECT_EQ(EntryName(u"LIVE-USE-FOO"), u"live-use-");
}

TEST(LiveAttributes, NamesIgnoreCaseTheUsePrefixOnlyAsciiCase) {
  // Hides the file's other Case within this test. The part after live-use- isn't compared, so a
  // letter outside ASCII does no harm there. Long s has S as its capital in Unicode, so a
  // comparison by full case mapping would accept the last row.
  struct Case {
    const char16_t* Name;
    std::optional<std::u16string_view> Entry;
  } cases[] = {
      {u"LIVE-PORTAL", u"live-portal"},
      // Dotless i maps to I as i does; dotted capital I maps to itself.
      {u"l\u0131ve-portal", u"live-portal"},
      {u"l\u0130ve-portal", std::nullopt},
      {u"Live-Use-\u00DCbung", u"live-use-"},
      // The prefix ignores ASCII case only: long s is not s there.
      {u"live-u\u017Fe-x", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(EntryName(c.Name), c.Entry) << Utf8::Encode(c.Name);
}

}  // namespace
}  // namespace Wendril::Syntax
