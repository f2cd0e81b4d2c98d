/*
 * Checks the conversion between UTF-8 and UTF-16 in both directions, including what becomes of
 * malformed input. Decode and Encode repair it with U+FFFD, whereas DecodeValidTo returns null for
 * it. The buffer forms write into memory the caller has sized and return a pointer past the last
 * unit written, which is then compared with the string forms.
 */
#include <gtest/gtest.h>

#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::u16string text;
};

TEST(Utf8, DecodesAndReplacesInvalidInput) {
  // The number of U+FFFD marks matters. A sequence cut short after a valid start gives one, as E2
  // 82 does, but bytes that can't begin or continue a sequence give one each, so ED A0 80 gives
  // three. The nul row passes a length because a plain literal would end at the nul.
  const DecodeCase cases[] = {
      {"ascii", "abc", u"abc"},
      {"two-byte", "\xC3\xA9", u"\u00E9"},
      {"three-byte", "\xE2\x82\xAC", u"\u20AC"},
      {"four-byte is a surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"lone continuation byte", "a\x80z", u"a\uFFFDz"},
      {"overlong form", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"truncated at the end", "a\xE2\x82", u"a\uFFFD"},
      {"truncated before ascii", "\xE2\x82z", u"\uFFFDz"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"byte-order mark is kept", "\xEF\xBB\xBFx", u"\uFEFFx"},
      {"nul is a character", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8::Decode(c.bytes), c.text) << c.name;
  }
}

TEST(Utf8, EncodesAndReplacesLoneSurrogates) {
  EXPECT_EQ(Utf8::Encode(u"h\u00E9\u20AC\U0001F600"), "h\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8::Encode(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  // The expected literal is split because a is a hex digit and would otherwise be read as part of
  // the \xBD escape.
  EXPECT_EQ(Utf8::Encode(std::u16string{char16_t(0xDC00), u'a'}),
            "\xEF\xBF\xBD"
            "a");
  // A high surrogate followed by another high surrogate: both lone.
  EXPECT_EQ(Utf8::Encode(std::u16string{char16_t(0xD800), char16_t(0xD801)}),
            "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Utf8, RoundTripsEveryBmpCharacterAndAPair) {
  std::u16string all;
  // The counter is wider than char16_t, which would wrap at 0xFFFF and never end the loop.
  // Surrogates are skipped since a lone one comes back as U+FFFD.
  for (char32_t c = 1; c < 0x10000; ++c) {
    if (c < 0xD800 || c > 0xDFFF) all.push_back(static_cast<char16_t>(c));
  }
  all += u"\U0010FFFF";
  EXPECT_EQ(Utf8::Decode(Utf8::Encode(all)), all);
}

// The buffer forms give what the string forms give, on both sides of the sixteen-byte blocks the
// ASCII runs are copied in; the strict decoder refuses exactly the inputs `Decode` repairs.
TEST(Utf8, BufferFormsMatchTheStringForms) {
  const std::string runs[] = {"",
                              "a",
                              std::string(15, 'x'),
                              std::string(16, 'x'),
                              std::string(17, 'x'),
                              std::string(40, 'y')};
  const std::string tails[] = {"", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80z",
                               std::string("\0", 1)};
  for (const std::string& run : runs) {
    for (const std::string& tail : tails) {
      const std::string bytes = run + tail + run;
      // One unit per byte is enough room: four bytes give at most two units.
      std::u16string out(bytes.size(), u'?');
      const char16_t* end = Utf8::DecodeValidTo(bytes, out.data());
      ASSERT_NE(end, nullptr) << bytes;
      EXPECT_EQ(std::u16string_view(out.data(), static_cast<size_t>(end - out.data())),
                Utf8::Decode(bytes))
          << bytes;
      const std::u16string text = Utf8::Decode(bytes);
      // A unit needs at most three bytes, and a surrogate pair takes four for its two units.
      std::string encoded(text.size() * 3, '?');
      const char* stop = Utf8::EncodeTo(text, encoded.data());
      EXPECT_EQ(std::string_view(encoded.data(), static_cast<size_t>(stop - encoded.data())),
                Utf8::Encode(text));
    }
  }
  const std::string broken[] = {"\x80",
                                "\xC0\xAF",
                                "\xC3",
                                "\xE2\x82",
                                "\xE0\x80\x80",
                                "\xED\xA0\x80",
                                "\xF4\x90\x80\x80",
                                "\xF5\x80\x80\x80",
                                "\xC3z",
                                "\xFF"};
  // The runs are plain ASCII, so the text after a broken sequence can't complete it. The longer
  // runs place the fault after whole blocks have been copied.
  for (const std::string& bad : broken) {
    for (const std::string& run : runs) {
      const std::string bytes = run + bad + run;
      std::u16string out(bytes.size(), u'?');
      EXPECT_EQ(Utf8::DecodeValidTo(bytes, out.data()), nullptr) << run.size() << " " << bad;
    }
  }
  // Lone surrogates are written as U+FFFD by the buffer form too.
  const std::u16string lone{char16_t(0xD800), u'a', char16_t(0xDC00)};
  std::string encoded(lone.size() * 3, '?');
  const char* stop = Utf8::EncodeTo(lone, encoded.data());
  EXPECT_EQ(std::string_view(encoded.data(), static_cast<size_t>(stop - encoded.data())),
            "\xEF\xBF\xBD"
            "a"
            "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace Wendril::Syntax
