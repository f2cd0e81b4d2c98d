/*
 * Checks the base64, hex and json types, which hold text that stands for something else. Reading
 * trims blanks at the ends and otherwise refuses what doesn't fit, while equality looks at the
 * content behind the text, so different spellings can be equal. The tests read values through the
 * shared helpers and then query properties, options and ordering, or encode and decode bytes with
 * Base64Type directly.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Natives/Base64Type.h"
#include "Wendril.Core/Runtime/Natives/NativeTestSupport.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;
using Testing::Parse;
using Testing::Property;
using Testing::Read;

// A text to read and what comes of it: the value's text, or ! and the problem.
struct Case {
  std::u16string text;
  std::string result;
};

// The text is kept as written, with or without padding and in either alphabet. A blank inside
// counts as a wrong character. In aGVsbG9= the 9 has the value 61, binary 111101, and its last two
// bits belong to no byte, so they must be zero; the 8 of aGVsbG8= is 60, 111100, and passes.
TEST(EncodedTextTypesTest, Base64Reading) {
  const std::string kChars = "!it can only use letters, digits, + / - _ and =";
  const std::string kIncomplete = "!it isn't complete base64 (check its length and = padding)";
  const Case cases[] = {
      {u"  aGVsbG8=\n", "aGVsbG8="}, {u"aGVsbG8", "aGVsbG8"},    {u"-_-_", "-_-_"},
      {u"a", kIncomplete},           {u"aGVs bG8=", kChars},     {u"aGVsbG8==", kIncomplete},
      {u"aG=VsbG8", kIncomplete},    {u"aGVsbG9=", kIncomplete},  // bits set beyond the last byte
      {u"aGVs*G8=", kChars},         {u"", "!it is empty"},      {u" \t ", "!it is empty"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(u"base64", c.text), c.result) << Encode(c.text);
}

TEST(EncodedTextTypesTest, Base64BytesAndEquality) {
  // 16 characters make 4 groups of 3 bytes, less one for the single =, which gives 11.
  EXPECT_EQ(Property(u"base64", u"aGVsbG8gd29ybGQ=", u"bytes"), "11");
  Value padded = Parse(u"base64", u"aGVsbG8=", nullptr);
  Value bare = Parse(u"base64", u"aGVsbG8", nullptr);
  // The two alphabets differ in two characters, - for + and _ for /, so both texts decode to the
  // bytes FB FF.
  Value url = Parse(u"base64", u"-_8", nullptr);
  Value standard = Parse(u"base64", u"+/8=", nullptr);
  EXPECT_TRUE(Values::LooseEquals(padded, bare));
  EXPECT_TRUE(Values::LooseEquals(url, standard));
  EXPECT_FALSE(Values::LooseEquals(padded, standard));

  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(Base64Type::TryDecodeBytes(bare, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hello");
  // Plain text isn't a base64 value even when its characters would decode. The call also empties
  // the vector, which still held hello from the call before.
  EXPECT_FALSE(Base64Type::TryDecodeBytes(Value::Text(u"aGVsbG8="), bytes));
  EXPECT_TRUE(bytes.empty());

  // Every length of remainder, and bytes above 127, round-trip.
  for (std::size_t n = 0; n < 7; ++n) {
    std::vector<std::uint8_t> in;
    // Gives 250, 213, 176, 139, 102 and 65, which fit a byte and lie on both sides of 127.
    for (std::size_t i = 0; i < n; ++i) in.push_back(static_cast<std::uint8_t>(250 - 37 * i));
    Value encoded = Base64Type::EncodeBytes(in);
    // Encoded text is padded, so its length is a multiple of 4, zero included.
    EXPECT_EQ(Values::ToStr(encoded).size() % 4, 0u);
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(Base64Type::TryDecodeBytes(encoded, out));
    EXPECT_EQ(out, in) << n;
  }
  EXPECT_EQ(Encode(Values::ToStr(Base64Type::EncodeBytes({'h', 'i'}))), "aGk=");
}

// One 0x prefix is dropped and letters become lower case, while an odd number of digits is kept as
// it is. In 0x0x1 the second x is no longer a prefix and is refused as a digit.
TEST(EncodedTextTypesTest, HexReading) {
  const Case cases[] = {
      {u" 0xFF80 ", "ff80"},
      {u"0XaB", "ab"},
      {u"a3f", "a3f"},
      {u"0", "0"},
      {u"0x", "!it is empty"},
      {u"", "!it is empty"},
      {u"x", "!'x' isn't a hex digit (0-9, a-f)"},
      {u"12g4", "!'g' isn't a hex digit (0-9, a-f)"},
      {u"0x0x1", "!'x' isn't a hex digit (0-9, a-f)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(u"hex", c.text), c.result) << Encode(c.text);
}

TEST(EncodedTextTypesTest, HexMembersOptionsAndOrder) {
  EXPECT_EQ(Property(u"hex", u"0xFF80", u"bytes"), "2");
  // Half a byte counts as a whole one: 3 digits are 2 bytes.
  EXPECT_EQ(Property(u"hex", u"a3f", u"bytes"), "2");
  const NativeType* hex = NativeTypeRegistry::Get(u"hex");
  auto options = MapObject::Make();
  options->Set(u"bytes", Value::Number(4));
  // The bytes option asks for an exact length at two digits a byte, so 4 needs 8 digits and abcdef
  // has 6. An empty list means the option is met.
  auto problems = hex->OptionProblems(Parse(u"hex", u"abcdef", nullptr), *options);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(Encode(problems[0]), "must be 4 bytes (8 hex digits), but it has 6 digits");
  EXPECT_TRUE(hex->OptionProblems(Parse(u"hex", u"abcdef01", nullptr), *options).empty());

  EXPECT_TRUE(Values::LooseEquals(Parse(u"hex", u"FF", nullptr), Parse(u"hex", u"ff", nullptr)));
  int order = 0;
  ASSERT_TRUE(NativeTypeRegistry::TryCompare(Parse(u"hex", u"a", nullptr),
                                             Parse(u"hex", u"9", nullptr), u"gt", order));
  EXPECT_GT(order, 0);
}

// Blanks inside the JSON stay in the text but don't count in equality.
TEST(EncodedTextTypesTest, JsonReading) {
  Value spaced = Parse(u"json", u"{ \"a\" : 1 }", nullptr);
  Value tight = Parse(u"json", u"{\"a\":1}", nullptr);
  ASSERT_FALSE(spaced.IsUnset());
  EXPECT_EQ(Encode(Values::ToStr(spaced)), "{ \"a\" : 1 }");
  EXPECT_TRUE(Values::LooseEquals(spaced, tight));
  EXPECT_FALSE(Values::LooseEquals(tight, Parse(u"json", u"{\"a\":2}", nullptr)));
  EXPECT_EQ(Read(u"json", u"  [1, 2]\n"), "[1, 2]");

  // Positions count characters from 1: in [1, 2,] the closing bracket, found where a value should
  // be, is the 7th.
  const Case faults[] = {
      {u"[1, 2,]", "!it isn't valid JSON: invalid value (at character 7)"},
      {u"{\"a\": 1} // note",
       "!it isn't valid JSON: the document root must not be followed by other values (at "
       "character 10)"},
      {u"", "!it isn't valid JSON: the document is empty (at character 1)"},
      {u"{'a': 1}", "!it isn't valid JSON: missing a name for object member (at character 2)"},
  };
  for (const auto& c : faults) EXPECT_EQ(Read(u"json", c.text), c.result) << Encode(c.text);

  // 64 levels are a document; 65 are not.
  std::u16string deep(64, u'['), deeper(65, u'[');
  deep += std::u16string(64, u']');
  deeper += std::u16string(65, u']');
  EXPECT_EQ(Read(u"json", deep).substr(0, 2), "[[");
  // The position is that of the 65th bracket, the first one past the limit.
  EXPECT_EQ(Read(u"json", deeper),
            "!it isn't valid JSON: it nests more than 64 levels deep (at character 65)");
}

}  // namespace
}  // namespace Wendril::Core
