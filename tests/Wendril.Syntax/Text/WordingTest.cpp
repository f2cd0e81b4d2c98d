/*
 * Checks messages that carry two readings, an XML form and a code form. A Wording made from one
 * plain text reads the same in both, while Prose, Snippet and Format derive the code form by
 * rewriting tags, name="value" pairs and element words, with the help of a converter if one is
 * set. That converter is shared by the whole class, so the fixture clears it after each of its
 * tests. The WordingRewrite tests at the end call the rewriting steps directly, without the
 * fixture.
 */
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Syntax/Text/Wording.h"
#include "Wendril.Syntax/Text/WordingRewrite.h"

namespace Wendril::Syntax {
namespace {

std::string U8(std::u16string_view text) { return Utf8::Encode(text); }

// A stand-in for the script form converter: the wrapped scripts it knows,
// with what the real one would give; anything else fails to parse.
std::optional<CodeConversion> FakeConverter(std::u16string_view script) {
  // The keys must match the script exactly as it is handed over: wrapped in a wendril element,
  // with a lone tag closed by a blank and a slash. Each answer pairs the code, or no code, with a
  // flag for a warning. The map is constant after its first use, so several threads may read it.
  static const std::map<std::u16string, CodeConversion> known = {
      {u"<wendril><set name=\"total\" value=\"0\" /></wendril>", {u"$total = 0\n", false}},
      {u"<wendril><if test=\"$a\" /></wendril>", {u"if $a {\n}", false}},
      {u"<wendril><if test=\"$a &amp; &lt;b&quot;\" /></wendril>", {u"if $a & <b\" { }", false}},
      {u"<wendril><log value=\"x\" /></wendril>", {u"log x", true}},
      {u"<wendril><log>hello</log></wendril>", {u"  log \"hello\"  ", false}},
      {u"<wendril><each in=\"$xs\"><log /></each></wendril>", {u"each $xs {\r\n  log\r\n}", false}},
      {u"<wendril><p>x</p></wendril>", {u"<p>x</p>", false}},
      {u"<wendril><note>empty</note></wendril>", {std::nullopt, false}},
  };
  const auto it = known.find(std::u16string(script));
  if (it == known.end()) return std::nullopt;
  return it->second;
}

class WordingTest : public testing::Test {
 protected:
  // A converter left in place would change the tests that expect the plain rewriting.
  void TearDown() override { Wording::SetCodeConverter(nullptr); }
  static void UseConverter() { Wording::SetCodeConverter(&FakeConverter); }
};

TEST_F(WordingTest, PlainTextReadsTheSameInBothForms) {
  UseConverter();
  // Even with a converter set, a text given to the constructor keeps its tag and its pair in the
  // code form.
  const Wording plain(u"Use <set> to give it a name=\"x\" attribute.");
  EXPECT_EQ(plain.Xml(), plain.Code());
  EXPECT_EQ(U8(plain.Code()), "Use <set> to give it a name=\"x\" attribute.");
  EXPECT_TRUE(Wording(static_cast<const char16_t*>(nullptr)).IsNull());
  EXPECT_TRUE(Wording().IsNull());
  EXPECT_EQ(Wording().Xml(), u"");
}

TEST_F(WordingTest, TwoTextsKeepTheirOwnForms) {
  const Wording w(u"the <set> element", u"the $x = statement");
  EXPECT_EQ(w.Xml(), u"the <set> element");
  EXPECT_EQ(w.Code(), u"the $x = statement");
  EXPECT_EQ(w.For(true), w.Code());
  EXPECT_EQ(w.For(false), w.Xml());
  EXPECT_EQ(w.ToString(), w.Xml());
}

// Taking a form gives what For gives; a copy held elsewhere keeps its text.
TEST_F(WordingTest, TakingAFormLeavesOtherHoldersTheirText) {
  EXPECT_EQ(U8(Wording(u"plain <set> text").TakeFor(true)), "plain <set> text");
  const Wording kept(u"shared text");
  // The copy is taken apart as an rvalue on the next line, and the original must still read in
  // full afterwards.
  Wording copy = kept;
  EXPECT_EQ(U8(std::move(copy).TakeFor(false)), "shared text");
  EXPECT_EQ(U8(kept.Xml()), "shared text");
  const Wording prose = Wording::Prose(u"The <set> element needs a name attribute.");
  Wording other = prose;
  EXPECT_EQ(std::move(other).TakeFor(true), prose.Code());
  EXPECT_EQ(Wording::Prose(u"Set the value attribute.").TakeFor(false),
            u"Set the value attribute.");
  EXPECT_EQ(Wording().TakeFor(true), u"");
}

// Without a converter only tags, pairs, words and notes are rewritten.
TEST_F(WordingTest, ProseInTheCodeFormWithoutAConverter) {
  struct Case {
    const char16_t* xml;
    const char* code;
  };
  // A tag loses its brackets and its pairs become arguments, so <log value="a b" level="2"/> gives
  // log value: "a b", level: 2, with quotes only where the value needs them. A name without a
  // value keeps its colon and a ... is dropped. Words change only when whole, which leaves
  // Elementary alone, and the article follows: an element becomes a statement. Nothing is put
  // between a tag and its content, hence loghellolog.
  const Case cases[] = {
      {u"The <set> element needs a name attribute.", "The set statement needs a name argument."},
      {u"Set the value attribute.", "Set the value argument."},
      {u"Write name=\"total\" here.", "Write name: total here."},
      {u"Write label=\"two words\" here.", "Write label: \"two words\" here."},
      {u"Use lt (in an XML attribute: lt, le, gt, ge) instead.", "Use lt instead."},
      {u"Write <= (in XML, &lt;=) instead.", "Write <= instead."},
      {u"An element can't hold elements or Attributes.",
       "A statement can't hold statements or Arguments."},
      {u"Give an attribute, not an element.", "Give an argument, not a statement."},
      {u"A <each in as> tag.", "A each in: as: tag."},
      {u"Write <log value=\"a b\" level=\"2\"/>.", "Write log value: \"a b\", level: 2."},
      {u"Close it with </if>.", "Close it with if."},
      {u"Write <set name=\"x\" value />.", "Write set name: x, value:."},
      {u"Write <set name=\"x\" ... />.", "Write set name: x."},
      {u"Elementary, attributes.", "Elementary, arguments."},
      {u"Write <log>hello</log> now.", "Write loghellolog now."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.xml));
    const Wording w = Wording::Prose(c.xml);
    EXPECT_EQ(U8(w.Xml()), U8(c.xml));
    EXPECT_EQ(U8(w.Code()), c.code);
  }
}

TEST_F(WordingTest, ProseThroughTheConverter) {
  UseConverter();
  struct Case {
    const char16_t* xml;
    const char* code;
  };
  // An answer from the converter is used only if it has text, carries no warning, holds no < and
  // fits on one line. Otherwise the tag is rewritten as it would be without a converter, so <if
  // test="$a"> ends as if test: $a.
  const Case cases[] = {
      // A whole element converted as a unit, trimmed.
      {u"Write <log>hello</log> now.", "Write log \"hello\" now."},
      // A tag converted as an element; the trailing empty block goes.
      {u"Use <set name=\"total\" value=\"0\"> first.", "Use $total = 0 first."},
      {u"Use <if test=\"$a\"> here.", "Use if test: $a here."},  // many lines: not taken
      // The value is escaped for the converter; a "<" in its answer is refused.
      {u"Use <if test='$a & <b\"'>.", "Use if test: $a & <b\"."},
      // The converter warned: the arguments are written out.
      {u"Use <log value=\"x\"/>.", "Use log value: x."},
      // Code with "<" in it, or no text at all, is no code form.
      {u"See <p>x</p>.", "See pxp."},
      {u"See <note>empty</note>.", "See noteemptynote."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.xml));
    EXPECT_EQ(U8(Wording::Prose(c.xml).Code()), c.code);
  }
}

TEST_F(WordingTest, SnippetConvertsAsAUnitOrFallsBackToProse) {
  const char16_t* each = u"<each in=\"$xs\"><log /></each>";
  // This must run before the converter is set. Each of the three tags is rewritten alone and the
  // results are joined without blanks: each in: $xs, log and each.
  EXPECT_EQ(U8(Wording::Snippet(each).Code()), "each in: $xslogeach");
  EXPECT_EQ(Wording::Snippet(each).Xml(), each);
  UseConverter();
  // Many lines read as one.
  EXPECT_EQ(U8(Wording::Snippet(each).Code()), "each $xs {   log }");
  EXPECT_EQ(Wording::Snippet(each).SnippetText(), std::u16string_view(each));
  EXPECT_TRUE(Wording::Snippet(std::nullopt).IsNull());
  EXPECT_TRUE(Wording::Prose(std::nullopt).IsNull());
}

TEST_F(WordingTest, InterpolatedValuesFillEachForm) {
  Wording::Builder b;
  // Null values and a null Wording add no text but still count as values: the prose, line, 12,
  // nullptr and the empty Wording make five. Literals are not counted.
  b.AppendLiteral(u"Unknown ")
      .AppendFormatted(Wording::Prose(u"<set> element"))
      .AppendLiteral(u" in ")
      .AppendFormatted(u"line")
      .AppendLiteral(u" ")
      .AppendFormatted(12)
      .AppendFormatted(nullptr)
      .AppendFormatted(Wording())
      .AppendLiteral(u".");
  const Wording w = std::move(b).Build();
  EXPECT_EQ(U8(w.Xml()), "Unknown <set> element in line 12.");
  EXPECT_EQ(U8(w.Code()), "Unknown set statement in line 12.");
  EXPECT_EQ(w.Values().size(), 5u);
}

TEST_F(WordingTest, InterpolatedTextIsRewrittenWhereItStands) {
  // A value is filled into the tag it stands in before the tag is rewritten.
  const Wording w = Wording::Format(u"The <", std::u16string(u"log"), u" level=\"",
                                    std::u16string(u"two words"), u"\"> element.");
  EXPECT_EQ(U8(w.Xml()), "The <log level=\"two words\"> element.");
  EXPECT_EQ(U8(w.Code()), "The log level: \"two words\" statement.");
}

TEST_F(WordingTest, ValuesFormatInvariantly) {
  struct Case {
    Wording w;
    const char* text;
  };
  // N groups thousands, P multiplies by 100 before rounding, so 0.1234 gives 12.3 %, and D and X
  // pad with zeros to the given width. In 0.## a missing decimal is left out, while 0.00 writes
  // it. A double without a format is written out without an exponent, even 1e21.
  const Case cases[] = {
      {Wording::Builder().AppendFormatted(3.14159, u"F2").Build(), "3.14"},
      {Wording::Builder().AppendFormatted(int64_t{1234567}, u"N0").Build(), "1,234,567"},
      {Wording::Builder().AppendFormatted(-1234.5, u"N1").Build(), "-1,234.5"},
      {Wording::Builder().AppendFormatted(0.1234, u"P1").Build(), "12.3 %"},
      {Wording::Builder().AppendFormatted(int32_t{7}, u"D3").Build(), "007"},
      {Wording::Builder().AppendFormatted(int32_t{255}, u"X4").Build(), "00FF"},
      {Wording::Builder().AppendFormatted(2.5, u"0.##").Build(), "2.5"},
      {Wording::Builder().AppendFormatted(2.0, u"0.00").Build(), "2.00"},
      {Wording::Builder().AppendFormatted(0.1).Build(), "0.1"},
      {Wording::Builder().AppendFormatted(1e21).Build(), "1000000000000000000000"},
      {Wording::Builder().AppendFormatted(u'x').Build(), "x"},
      {Wording::Builder().AppendFormatted(true).Build(), "True"},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(c.w.Xml()), c.text);
}

TEST_F(WordingTest, JoiningKeepsEachForm) {
  const Wording a = Wording::Prose(u"Set the name attribute. ");
  const Wording b(u"<x> stays.");
  // The sum isn't rewritten as one text: attribute changes in the prose half, while <x> from the
  // plain half stays in the code form. A null Wording on either side adds nothing.
  const Wording both = a + b;
  EXPECT_EQ(U8(both.Xml()), "Set the name attribute. <x> stays.");
  EXPECT_EQ(U8(both.Code()), "Set the name argument. <x> stays.");
  EXPECT_TRUE((Wording() + b).SameAs(b));
  EXPECT_TRUE((a + Wording()).SameAs(a));
  EXPECT_TRUE(Wording::Of(a).SameAs(a));
}

TEST_F(WordingTest, ReadersOnSeveralThreadsSeeOneText) {
  UseConverter();
  const Wording w = Wording::Format(u"Use <set name=\"total\" value=\"0\"> in the ",
                                    Wording::Prose(u"<each> element"), u".");
  // The vector gets its full size before the threads start, so it never reallocates and each
  // thread writes only its own element. The results are read after the joins.
  std::vector<std::u16string> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&w, &seen, i] { seen[i] = w.Code(); });
  }
  for (auto& t : threads) t.join();
  for (const auto& code : seen) EXPECT_EQ(U8(code), "Use $total = 0 in the each statement.");
}

TEST(WordingRewrite, ValueAsCode) {
  struct Case {
    const char16_t* value;
    const char* code;
  };
  // Blanks around a value go first, and an empty rest becomes a pair of quotes. Names, numbers,
  // calls and values opening with a mark such as $, @ or a bracket stand as they are. Other text
  // is quoted, with backslashes and double quotes escaped, so a\b c becomes "a\\b c". A call with
  // more after it, as in max(1) + 2, is quoted too.
  const Case cases[] = {
      {u"42", "42"},
      {u"green", "green"},  // a plain name, as total in name="total"
      {u"say \"hi\"", "\"say \\\"hi\\\"\""},
      {u"a\\b c", "\"a\\\\b c\""},
      {u"", "\"\""},
      {u"  ", "\"\""},
      {u" total ", "total"},
      {u"$x + 1", "$x + 1"},
      {u"'single'", "'single'"},
      {u"(1, 2)", "(1, 2)"},
      {u"-3", "-3"},
      {u"@now", "@now"},
      {u"[1]", "[1]"},
      {u"{a: 1}", "{a: 1}"},
      {u"...", "..."},
      {u"\u2026", "\u2026"},
      {u"true", "true"},
      {u"null", "null"},
      {u"True", "True"},  // a plain name
      {u"user.name", "user.name"},
      {u"math.max(1, 2)", "math.max(1, 2)"},
      {u"_x", "_x"},
      {u"max(1) + 2", "\"max(1) + 2\""},
      {u"two words", "\"two words\""},
      {u"9lives", "9lives"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.value));
    EXPECT_EQ(U8(WordingRewrite::ValueAsCode(c.value)), c.code);
  }
}

TEST(WordingRewrite, PlaceholdersFillFromTheirIndex) {
  const std::vector<Wording::Value> values = {std::u16string(u"a"), int64_t{2}, std::monostate()};
  const std::u16string text = std::u16string(u"x\uE0001\uE001y\uE0000\uE001z\uE0002\uE001");
  EXPECT_EQ(WordingRewrite::Fill(text, values, false), u"x2yaz");
}

// Placeholders are read by hand: only an opening mark, one or more ASCII digits and a closing
// mark make one; anything else stays as written, and an index past the values fills nothing.
TEST(WordingRewrite, OnlyWholePlaceholdersFill) {
  // An opening mark that starts no placeholder stays, and reading goes on behind it: two opening
  // marks, 1 and a closing mark give the first mark and then b. U+0661 is a digit outside ASCII
  // and doesn't count as an index.
  const std::vector<Wording::Value> values = {std::u16string(u"a"), std::u16string(u"b")};
  // A text and what it fills to.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"\uE000\uE001", u"\uE000\uE001"},
      {u"x\uE0001", u"x\uE0001"},
      {u"\uE0001y\uE001", u"\uE0001y\uE001"},
      {u"\uE000\uE0001\uE001", u"\uE000b"},
      {u"\uE0000\uE001\uE0001\uE001", u"ab"},
      {u"\uE000k0\uE001", u"\uE000k0\uE001"},
      {u"[\uE0007\uE001]", u"[]"},
      {u"\uE0000000000001\uE001", u""},
      {u"\uE000\u0661\uE001", u"\uE000\u0661\uE001"},
  };
  for (const auto& [text, filled] : cases) {
    EXPECT_EQ(WordingRewrite::Fill(text, values, false), filled) << U8(text);
  }
}

// A message with no tag, pair, note or element word is only filled in the code form; one with
// them is still rewritten.
TEST(WordingRewrite, ForCodePassesOverWhatAMessageLacks) {
  const std::vector<Wording::Value> values = {std::u16string(u"$cuont")};
  EXPECT_EQ(WordingRewrite::ForCode(u"\uE0000\uE001 is not defined.", values),
            u"$cuont is not defined.");
  // The element word attribute is enough to start the rewriting, and the filled value $cuont comes
  // through unchanged.
  EXPECT_EQ(WordingRewrite::ForCode(u"An attribute of \uE0000\uE001", values),
            u"An argument of $cuont");
}

}  // namespace
}  // namespace Wendril::Syntax
