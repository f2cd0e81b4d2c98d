// Text search eight units a step and texts built from pieces: both must give exactly what the
// plain standard forms give, at every alignment and across every block edge.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Values/CopyUnits.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/TextBuilder.h"
#include "Wendril.Core/Runtime/Values/TextSearch.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;

std::vector<std::size_t> StandardAll(std::u16string_view text, std::u16string_view part) {
  std::vector<std::size_t> all;
  for (std::size_t at = text.find(part); at != std::u16string_view::npos;
       at = text.find(part, at + part.size())) {
    all.push_back(at);
  }
  return all;
}

TEST(TextSearchTest, FindsWhatTheStandardSearchFinds) {
  // Texts over a small alphabet (so matches are dense and overlap), with units past ASCII and
  // surrogate halves, which compare as plain units.
  const std::u16string alphabet = u"ab,\u00e9\xD83D\xDE00";
  std::mt19937 random(28);
  for (int round = 0; round < 3000; ++round) {
    std::u16string text(random() % 90, u'a');
    for (char16_t& unit : text) unit = alphabet[random() % alphabet.size()];
    // Half the parts are cut from the text, up to 12 units (past the in-line comparison).
    std::u16string part(random() % 5, u'a');
    for (char16_t& unit : part) unit = alphabet[random() % alphabet.size()];
    if (round % 2 && !text.empty()) {
      const std::size_t start = random() % text.size();
      part = text.substr(start, random() % 13);
    }
    const std::size_t from = random() % (text.size() + 3);
    ASSERT_EQ(TextSearch::Find(text, part, from), std::u16string_view(text).find(part, from))
        << Encode(text) << " / " << Encode(part) << " from " << from;
    if (!part.empty()) {
      ASSERT_EQ(TextSearch::FindUnit(text, part[0], from), text.find(part[0], from));
      const std::vector<std::size_t> expected = StandardAll(text, part);
      ASSERT_EQ(TextSearch::Count(text, part), expected.size()) << Encode(text);
      std::vector<std::size_t> all;
      TextSearch::FindAll(text, part, all);
      ASSERT_EQ(all, expected) << Encode(text) << " / " << Encode(part);
      std::vector<std::size_t> each;
      TextSearch::ForEach(text, part, [&](std::size_t at) { each.push_back(at); });
      ASSERT_EQ(each, expected) << Encode(text) << " / " << Encode(part);
    }
  }
  EXPECT_EQ(TextSearch::Count(u"aaaa", u""), 0u);
  EXPECT_EQ(TextSearch::Count(u"aaaaa", u"aa"), 2u);
}

TEST(TextSearchTest, CountsPastWhatOneStepsLanesHold) {
  // A unit counted in lanes of 16 bits: texts where every lane matches more than 65,535 times,
  // with a tail past the last whole step, and a sparse one for contrast.
  const struct Case {
    std::u16string text;
    std::u16string part;
    std::size_t expected;
  } cases[] = {
      {std::u16string(8 * 70000 + 5, u','), u",", 8 * 70000 + 5},
      {std::u16string(8 * 65535, u','), u",", 8 * 65535},
      {std::u16string(8 * 65535 + 8, u','), u",", 8 * 65535 + 8},
      {std::u16string(8 * 70000, u','), u",,", 4 * 70000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextSearch::Count(c.text, c.part), c.expected) << c.text.size();
  }
  std::u16string sparse(600001, u'w');
  for (std::size_t at = 0; at < sparse.size(); at += 3) sparse[at] = u',';
  EXPECT_EQ(TextSearch::Count(sparse, u","), 200001u);
}

int Sign(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

TEST(TextSearchTest, OrdersByTheFirstDifferingUnit) {
  // Pairs sharing long prefixes, differing at every position of a four-unit step, by length
  // only, and in units whose bytes order differently from the units (0x0100 against 0x00FF).
  const std::u16string alphabet = u"a\u00ff\u0100\xD83D\xDE00z";
  std::mt19937 random(29);
  for (int round = 0; round < 3000; ++round) {
    std::u16string a(random() % 20, u'a');
    for (char16_t& unit : a) unit = alphabet[random() % alphabet.size()];
    std::u16string b = a.substr(0, random() % (a.size() + 1));
    for (std::size_t extra = random() % 4; extra > 0; --extra) {
      b.push_back(alphabet[random() % alphabet.size()]);
    }
    const int order = TextSearch::CompareOrdinal(a, b);
    ASSERT_EQ(Sign(order), Sign(std::u16string_view(a).compare(b)))
        << Encode(a) << " / " << Encode(b);
    // The difference itself: of the first differing units, else of the lengths.
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    const int expected = at < a.size() && at < b.size()
                             ? static_cast<int>(a[at]) - static_cast<int>(b[at])
                             : static_cast<int>(a.size()) - static_cast<int>(b.size());
    ASSERT_EQ(order, expected) << Encode(a) << " / " << Encode(b);
  }
}

TEST(TextSearchTest, CopiesEveryShortLengthExactly) {
  // Each length through the overlapping-word cases and past them, between guard units that
  // must stay untouched.
  std::u16string from;
  for (char16_t unit = 1; unit <= 24; ++unit) from.push_back(static_cast<char16_t>(unit * 977));
  for (std::size_t count = 0; count <= 20; ++count) {
    std::u16string to(count + 2, u'#');
    char16_t* const end = CopyUnits(from.data(), count, to.data() + 1);
    EXPECT_EQ(end, to.data() + 1 + count);
    EXPECT_EQ(to, u"#" + from.substr(0, count) + u"#") << count;
  }
}

TEST(TextSearchTest, TextBuilderMatchesTheTextForm) {
  // Pieces that cross the inline buffer's end on a literal, on a number and on a value whose
  // text form goes through the general writer.
  const std::u16string long_piece(117, u'x');
  const struct Case {
    std::vector<Value> parts;
  } cases[] = {
      {{Value::Text(u"w"), Value::Number(123), Value::Text(u",")}},
      {{Value::Text(long_piece), Value::Text(u"abcd")}},
      {{Value::Text(long_piece), Value::Number(-9007199254740991.0), Value::Text(u"!")}},
      {{Value::Text(long_piece), Value::Number(0.1 + 0.2)}},
      {{Value::Number(1.5), Value::Boolean(true), Value(), Value::Text(long_piece)}},
      {{Value::Text(long_piece), Value::Object(ListObject::Make({Value::Number(1)})),
        Value::Text(long_piece)}},
      {{Value::Text(std::u16string(120, u'y')), Value::Number(7)}},
  };
  for (const Case& c : cases) {
    TextBuilder built;
    std::u16string expected;
    for (const Value& part : c.parts) {
      built.AppendValue(part);
      Values::AppendStr(part, expected);
    }
    EXPECT_EQ(Encode(std::u16string(built.View())), Encode(expected));
    EXPECT_EQ(built.Take().TextView(), expected);
  }
}

}  // namespace
}  // namespace Wendril::Core
