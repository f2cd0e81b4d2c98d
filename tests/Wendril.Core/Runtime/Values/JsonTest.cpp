/*
 * Checks how runtime values are read from JSON and written back to it. Most reading tests send a
 * UTF-8 document through a small helper that decodes it and parses the text, then compare the
 * compact JSON of the result with expected bytes; others feed the raw bytes to the second entry
 * point and ask for the same values or the same error. Writing tests build values by hand and
 * compare compact, indented and streamed output, with its size and nesting limits. The last group
 * covers the display side: the pretty layout, fields left out of it, strict validity and terminal
 * colours. Failures are compared as text, since a helper turns a thrown error into its message and
 * type.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Values/BigInt.h"
#include "Wendril.Core/Runtime/Values/DateTicks.h"
#include "Wendril.Core/Runtime/Values/JsonText.h"
#include "Wendril.Core/Runtime/Values/JsonWriter.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Decode;
using Syntax::Utf8::Encode;

std::string Compact(const Value& v) { return Encode(Values::ToJson(v, false)); }
std::string Indented(const Value& v) { return Encode(Values::ToJson(v, true)); }
// Decodes first, so this takes the UTF-16 road. Tests of the byte reader call
// Values::ParseJsonUtf8 themselves.
Value Parse(const std::string& json) { return Values::ParseJson(Decode(json)); }

Value List(std::vector<Value> items) { return Value::Object(ListObject::Make(std::move(items))); }
Value Map(std::vector<std::pair<std::u16string, Value>> entries) {
  auto map = MapObject::Make();
  for (auto& [k, v] : entries) map->Set(k, std::move(v));
  return Value::Object(std::move(map));
}

// Only WendrilException is caught; another exception escapes and fails the test. When nothing is
// thrown the result is "(no error)" and `type` keeps what it held, so a test that expects a type
// must start from a different string.
std::string ErrorOf(const std::function<void()>& f, std::string* type = nullptr) {
  try {
    f();
  } catch (const WendrilException& e) {
    if (type) *type = Encode(e.Type());
    return Encode(e.Message());
  }
  return "(no error)";
}

// Reading: the document, then the compact JSON of what it reads as.
TEST(JsonRead, DocumentsReadAsValues) {
  // A repeated key keeps its first place and takes its last value: "a", "b", "a" with 1, 2, 3
  // gives a = 3 and then b = 2. Comments and trailing commas are accepted. 1e400 overflows to
  // infinity, which JSON cannot hold and which is written as null, while 1e-400 underflows to 0.
  struct Case {
    const char* json;
    const char* written;
  } cases[] = {
      {R"({"a":1,"a":2})", R"({"a":2})"},
      {R"({"a":1,"b":2,"a":3})", R"({"a":3,"b":2})"},
      {"[1,2,]", "[1,2]"},
      {R"({"a":[1,],})", R"({"a":[1]})"},
      {"// a note\n{}", "{}"},
      {"/* block */ [true, /* inside */ false, null]", "[true,false,null]"},
      {"1.5e3", "1500"},
      {"123", "123"},
      {"-0.25", "-0.25"},
      {R"("tab\tquote\" \u00e9 \ud83d\ude00")", "\"tab\\tquote\\\" \xc3\xa9 \xf0\x9f\x98\x80\""},
      {"  [ ]  ", "[]"},
      {"[1e400, -1e400, 1e-400, 2]", "[null,null,0,2]"},
      {"12345678901234567890", "12345678901234567890"},
      {"-98765432109876543210", "-98765432109876543210"},
  };
  for (const Case& c : cases) EXPECT_EQ(Compact(Parse(c.json)), c.written) << c.json;
}

TEST(JsonRead, AnyNumberOfNumbersPastTheFloatRange) {
  // A 1 and 400 zeros, which is 10^400, far past the largest double of about 1.8e308. Written out
  // in digits it has to stay exact, while the same size written as 1e400 becomes infinity.
  std::string huge(401, '0');
  huge[0] = '1';
  // Strings and comments that look like numbers stay what they are.
  std::string json = "/* 1e999 */ [\"1e999\", // 2e999\n";
  std::string expected = "[\"1e999\",";
  for (int i = 0; i < 1000; ++i) {
    json += huge + ", -" + huge + ", 1e400, 0.5, ";
    expected += huge + ",-" + huge + ",null,0.5,";
  }
  json += "7]";
  expected += "7]";
  const Value v = Parse(json);
  EXPECT_EQ(Compact(v), expected);
  // Item 0 is the string "1e999", so the first round fills items 1 to 4: the big number, its
  // negative, 1e400 and 0.5. Item 3 is therefore the infinity.
  EXPECT_EQ(Values::ListAt(v, 1).Kind(), ValueKind::BigInt);
  EXPECT_TRUE(std::isinf(Values::ListAt(v, 3).AsNumber()));
  EXPECT_EQ(Compact(Values::ParseJsonUtf8(json)), expected);
  // A map of them, keys that are digits included.
  EXPECT_EQ(Compact(Parse("{\"1e999\": 1e999, \"n\": " + huge + "}")),
            "{\"1e999\":null,\"n\":" + huge + "}");
}

TEST(JsonRead, NumbersKeepTheirNormalForm) {
  // A whole number that a double cannot hold exactly becomes a BigInt. A fraction or an exponent
  // gives a Number even when digits are lost, as with the 24 digits before ".5".
  struct Case {
    const char* json;
    ValueKind kind;
  } cases[] = {
      {"12345678901234567890", ValueKind::BigInt},
      {"9007199254740993", ValueKind::BigInt},  // 2^53 + 1 has no exact float
      {"9007199254740992", ValueKind::Number},  // 2^53 itself is a float
      {"123", ValueKind::Number},
      {"1.5e3", ValueKind::Number},
      {"123456789012345678901234.5", ValueKind::Number},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.json).Kind(), c.kind) << c.json;
  // The kind alone would not show that the last digit survived; rounding to a double would give
  // ...992.
  EXPECT_EQ(Parse("9007199254740993").As<BigIntObject>()->Get().ToDecimal8(), "9007199254740993");
  // Past what a float holds: still exact, as a big whole number.
  std::string huge(401, '0');
  huge[0] = '1';
  Value big = Parse("{\"n\": " + huge + ", \"m\": -" + huge + "}");
  EXPECT_EQ(Compact(big), "{\"n\":" + huge + ",\"m\":-" + huge + "}");
  EXPECT_TRUE(std::isinf(Parse("1e400").AsNumber()));
  // Past the value layer's size of whole numbers the document is refused, not rounded.
  std::string type;
  // The message is ignored and only the type matters. It stays empty if nothing is thrown, so an
  // accepted document fails the next line.
  ErrorOf([&] { Parse("[" + std::string(40'000, '7') + "]"); }, &type);
  EXPECT_EQ(type, "Limit");
  EXPECT_EQ(Compact(Values::ParseJsonUtf8("[\"\xc3\xa9\", " + huge + "]")),
            "[\"\xc3\xa9\"," + huge + "]");
  EXPECT_EQ(Parse("1.5e3").AsNumber(), 1500.0);
  EXPECT_EQ(Parse("0.1").AsNumber(), 0.1);
  // The smallest normal double, where a slightly wrong rounding would fall among the subnormals.
  EXPECT_EQ(Parse("2.2250738585072014e-308").AsNumber(), 2.2250738585072014e-308);
}

TEST(JsonRead, FloatsRoundTripExactly) {
  // The fixed seed gives the same numbers on every run, so a failure can be repeated.
  std::mt19937_64 random(20261122);
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = random();
    double d;
    // Random bits taken as a double cover the whole range of exponents and both signs, which
    // random decimal values would not. NaN and the infinities come up too and are skipped, as JSON
    // has no number for them.
    std::memcpy(&d, &bits, sizeof d);
    if (!std::isfinite(d)) continue;
    std::string text;
    JsonWriter::AppendNumber(d, text);
    Value back = Parse("[" + text + "]");
    Value item = back.As<ListObject>()->At(0);
    if (item.IsBigInt()) continue;  // a whole number beyond 2^53 stays exact as a big number
    ASSERT_TRUE(item.IsNumber()) << text;
    EXPECT_EQ(item.AsNumber(), d) << text;
  }
  // Short fractions and exponents take a fast path; it must give the same nearest float.
  for (int i = 0; i < 20000; ++i) {
    // Below 10^15, so it has at most 15 digits and a double holds it exactly.
    int64_t m = static_cast<int64_t>(random() % 1'000'000'000'000'000ULL);
    // Runs from -22 to 22. Powers of ten up to 10^22 are exact doubles, so one multiplication or
    // division of two exact values already gives the nearest float.
    int scale = static_cast<int>(random() % 45) - 22;
    std::string text = std::to_string(m);
    if (i % 2 == 0) {
      text += 'e';
      text += std::to_string(scale);
    } else if (scale < 0 && static_cast<size_t>(-scale) < text.size()) {
      // Puts the point in so that -scale digits follow it: "1234" with scale -2 is cut at 2 and
      // becomes "12.34". The condition above leaves at least one digit before the point; odd
      // rounds that do not meet it test the plain whole number.
      size_t cut = text.size() - static_cast<size_t>(-scale);
      std::string pointed = text.substr(0, cut);
      pointed.push_back('.');
      pointed.append(text, cut, std::string::npos);
      text = pointed;
    }
    // The C library's conversion serves as the reference for the nearest double.
    EXPECT_EQ(Parse(text).AsNumber(), std::strtod(text.c_str(), nullptr)) << text;
  }
  for (const char* text :
       {"1.7976931348623157e308", "5e-324", "0.30000000000000004", "123456.789e-3",
        "9007199254740993.5", "-1.5E-07", "0e300", "0.0e-400", "-0e5"}) {
    double expected = std::strtod(text, nullptr);
    // This comparison treats 0 and -0 as equal, so "-0e5" is checked for its value only.
    // Utf8AndTextReadNumbersAlike compares the sign of zero.
    EXPECT_EQ(Parse(text).AsNumber(), expected) << text;
  }
}

TEST(JsonRead, MalformedTextNamesLineAndPosition) {
  // Lines and positions count from 1, and positions start again on each line. Text that ends too
  // early is reported one past its last character: "[1,2" has four, so the place is 5. In "01" the
  // zero is already a whole number, so the fault is at the 1.
  struct Case {
    const char* json;
    const char* where;
  } cases[] = {
      {"[1,2", "(line 1, position 5)"},
      {"{\"a\": 1,\n  \"b\": }", "(line 2, position 8)"},
      {"", "(line 1, position 1)"},
      {"{\"a\" 1}", "(line 1, position 6)"},
      {"[1] [2]", "(line 1, position 5)"},
      {"tru", "(line 1, position 4)"},
      {"\"unterminated", "(line 1, position 14)"},
      {"[\n\n  01]", "(line 3, position 4)"},
  };
  for (const Case& c : cases) {
    std::string type;
    std::string message = ErrorOf([&] { Parse(c.json); }, &type);
    EXPECT_EQ(type, "Json") << c.json;
    // Searching backwards from place 0 can match only at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(message.rfind("Not valid JSON: ", 0), 0u) << message;
    EXPECT_NE(message.find(c.where), std::string::npos) << c.json << " -> " << message;
  }
}

TEST(JsonRead, Utf8BytesReadLikeText) {
  struct Case {
    std::string bytes;
    const char* written;  // null: refused
  } cases[] = {
      {"{\"caf\xc3\xa9\": \"\xe4\xb8\xad\"}", "{\"caf\xc3\xa9\":\"\xe4\xb8\xad\"}"},
      {"[\"a\xff\"]", "[\"a\xef\xbf\xbd\"]"},  // not UTF-8: U+FFFD
      {"[1, // note\n 2]", "[1,2]"},
      {"[12345678901234567890, 0.5]", "[12345678901234567890,0.5]"},
      {"[\"\xc3\xa9\", x]", nullptr},
  };
  for (const Case& c : cases) {
    if (c.written == nullptr) {
      // Bracket, quote, letter, quote, comma and space come before the x, which puts it at 7; a
      // count of bytes would say 8.
      std::string message = ErrorOf([&] { Values::ParseJsonUtf8(c.bytes); });
      // Positions count UTF-16 units: the letter before is one unit though two bytes.
      EXPECT_NE(message.find("(line 1, position 7)"), std::string::npos) << message;
    } else {
      EXPECT_EQ(Compact(Values::ParseJsonUtf8(c.bytes)), c.written) << c.bytes;
      // The byte 0xff has to give the same U+FFFD whether the parser replaces it or the decoding
      // before the parse does.
      EXPECT_EQ(Compact(Parse(c.bytes)), c.written) << c.bytes;
    }
  }
}

// Read from UTF-8 bytes, numbers come out as they do read from text: same kind, same bits, the
// sign of zero included.
TEST(JsonRead, Utf8AndTextReadNumbersAlike) {
  // Chosen around the places where the result may change form: 15 and 16 digits, 2^53 and the
  // whole number after it, overflow, the smallest normal double and a fraction with more digits
  // than a double keeps.
  const char* numbers[] = {"0",
                           "-0",
                           "-0.0",
                           "7",
                           "-7",
                           "123456789012345",
                           "-123456789012345",
                           "1234567890123456",
                           "9007199254740992",
                           "9007199254740993",
                           "-9007199254740993",
                           "12345678901234567890",
                           "0.5",
                           "-1.25e-3",
                           "1E+300",
                           "1e400",
                           "2.2250738585072014e-308",
                           "0.1000000000000000055511151231257827"};
  for (const char* number : numbers) {
    std::string json = "[";
    json += number;
    json += ']';
    const Value from_bytes = Values::ParseJsonUtf8(json).As<ListObject>()->At(0);
    const Value from_text = Parse(json).As<ListObject>()->At(0);
    ASSERT_EQ(from_bytes.Kind(), from_text.Kind()) << number;
    if (from_text.IsNumber()) {
      const double a = from_bytes.AsNumber();
      const double b = from_text.AsNumber();
      // Compares the bits, because == would accept 0 in place of -0.
      EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << number << ": " << a << " " << b;
    } else {
      // Big whole numbers are compared by their digits.
      EXPECT_EQ(Compact(from_bytes), Compact(from_text)) << number;
    }
  }
}

// Read from UTF-8 bytes, any document reads as it does from its decoded text: the same values
// (numbers to the bit, strings to the unit), or the same error. Plain documents take a shorter
// road than those with comments, trailing commas or text that is not UTF-8, so both kinds are
// here, with strings of every length around the sixteen-byte blocks they are read in.
TEST(JsonRead, Utf8BytesAndTextReadAlike) {
  // No document here states its result; the test asks only that both roads agree, so a new one can
  // be added without an expected text. Some are refused, such as "[01]" and "[tru]". Others hold
  // bytes that are not valid UTF-8, such as a surrogate encoded on its own, or start with a byte
  // order mark.
  std::vector<std::string> documents = {
      "{}",
      "[]",
      " \t\r\n[ 1 , 2 ]\n",
      R"({"a":1,"b":{"c":[true,false,null]},"a":2})",
      R"(["\"\\\/\b\f\n\r\t", "\u0041\u00e9\u4e2d\uffff", "\ud83d\ude00"])",
      "[\"caf\xc3\xa9\", \"\xe4\xb8\xad\xe6\x96\x87\", \"\xf0\x9f\x98\x80\"]",
      "[\"\xff\"]",
      "[\"a\xc3\"]",
      "[\"\xed\xa0\x80\"]",
      "[\"tab\there\"]",
      "[1,]",
      "{\"a\":1,}",
      "[1 /* note */, 2] // end",
      "[01]",
      "[1.]",
      "[-]",
      "[+1]",
      "[.5]",
      "[1e]",
      "[tru]",
      "[true false]",
      "{\"a\" 1}",
      "{\"a\":1 \"b\":2}",
      "{1:2}",
      "\"root\"",
      "42",
      "-0",
      "[1] x",
      "",
      "   ",
      "\xef\xbb\xbf[1]",
      "[0, -0, -0.0, 1e5, 1E-5, 2.5e+10, 1e99, 1e-99, 1e100, 1e400, 123456789012345678, "
      "12345678901234567890123, 0.1000000000000000055511151231257827]",
  };
  // One below the nesting limit, the limit itself and one above: the first two read and the third
  // has to give the same error on both roads.
  for (int depth : {63, 64, 65}) {
    documents.push_back(std::string(static_cast<size_t>(depth), '[') +
                        std::string(static_cast<size_t>(depth), ']'));
  }
  // Lengths 0 to 34 go past two blocks of sixteen. Counted from the first byte of the string, 15
  // letters put the first byte of a two-byte letter at the end of one block and its second byte in
  // the next. The second string holds the same number of plain letters and no tail.
  for (size_t before = 0; before <= 34; ++before) {
    for (const char* tail : {"", "\\n", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\\\""}) {
      std::string doc = "[\"";
      doc.append(before, 'x');
      doc += tail;
      doc += "y\",\"";
      doc.append(before, 'z');
      doc += "\"]";
      documents.push_back(doc);
    }
  }
  for (const std::string& doc : documents) {
    // Both roads are first tried for their errors. If only one fails, its message stands against
    // "(no error)" and the last comparison reports it; the values are read again only when both
    // succeed.
    std::string from_bytes = ErrorOf([&] { Values::ParseJsonUtf8(doc); });
    std::string from_text = ErrorOf([&] { Parse(doc); });
    if (from_bytes == "(no error)" && from_text == "(no error)") {
      const Value a = Values::ParseJsonUtf8(doc);
      const Value b = Parse(doc);
      from_bytes = Compact(a);
      from_text = Compact(b);
      // The compact text alone is too weak, as infinity and null are both written as null.
      EXPECT_TRUE(Values::StrictEquals(a, b)) << doc;
    }
    EXPECT_EQ(from_bytes, from_text) << doc;
  }
}

TEST(JsonRead, TextAfterANulIsRefused) {
  std::u16string text = u"[1]";
  // Added by itself because a NUL inside the literal would end it there. A reader that stopped at
  // the NUL would see a complete "[1]" and accept it, so the full length has to count.
  text.push_back(u'\0');
  text += u"x";
  EXPECT_NE(ErrorOf([&] { Values::ParseJson(text); }).find("Not valid JSON: "), std::string::npos);
}

TEST(JsonRead, NestingIsLimited) {
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // The limit is inclusive: 64 levels read and 65 are refused.
  EXPECT_EQ(Compact(Parse(nested(64))), nested(64));
  std::string deep = ErrorOf([&] { Parse(nested(65)); });
  EXPECT_NE(deep.find("nested deeper than 64 levels"), std::string::npos) << deep;
  // Far deeper input must be refused without exhausting the stack.
  EXPECT_NE(ErrorOf([&] { Parse(std::string(1'000'000, '[')); }), "(no error)");
  EXPECT_NE(ErrorOf([&] { Parse(std::string(200'000, '{').insert(1, "\"a\":")); }), "(no error)");
}

TEST(JsonRead, ManyKeysReadInOrder) {
  std::string json = "{";
  for (int i = 0; i < 1000; ++i)
    json += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
  json += "}";
  Value v = Parse(json);
  auto entries = v.As<MapObject>()->Snapshot();
  ASSERT_EQ(entries.size(), 1000u);
  // The snapshot lists entries in the order they were read, so the last is k999. The lookup of
  // k500 below checks that finding by key works among as many entries.
  EXPECT_EQ(Encode(entries[999].Key.TextView()), "k999");
  Value item;
  ASSERT_TRUE(v.As<MapObject>()->TryGet(u"k500", item));
  EXPECT_EQ(item.AsNumber(), 500);
}

TEST(JsonWrite, NumbersText) {
  // The shortest digits that read back as the same double. Small numbers change to an exponent
  // between 0.0001 and 0.00001, and large ones between 2^53 - 1, written in full, and 2^53. The
  // exponent carries a sign and at least two digits. Negative zero loses its sign, and NaN and the
  // infinities become null.
  struct Case {
    double number;
    const char* json;
  } cases[] = {
      {3.0, "3"},
      {0.1, "0.1"},
      {1e300, "1E+300"},
      {-2.5, "-2.5"},
      {123456.789, "123456.789"},
      {0.0001, "0.0001"},
      {0.00001, "1E-05"},
      {-1.5e-7, "-1.5E-07"},
      {1e21, "1E+21"},
      {9007199254740991.0, "9007199254740991"},
      {9007199254740992.0, "9.007199254740992E+15"},
      {123456789012345.6, "123456789012345.6"},
      {-0.0, "0"},
      {std::nan(""), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(Compact(Value::Number(c.number)), c.json) << c.number;
}

TEST(JsonWrite, StringsAreEscapedOnlyWhereJsonNeedsIt) {
  // Quotes, backslashes and control characters are escaped, with lower-case hex where there is no
  // short form. Markup characters and non-ASCII letters are written as they are.
  struct Case {
    std::u16string text;
    const char* json;
  } cases[] = {
      {u"<b>", "\"<b>\""},
      {u"&'", "\"&'\""},
      {u"line\nbreak", "\"line\\nbreak\""},
      {u"q\"b\\", "\"q\\\"b\\\\\""},
      {std::u16string(1, u'\x01') + u"\x1f", "\"\\u0001\\u001f\""},
      {u"\u00e9\u4e2d", "\"\xc3\xa9\xe4\xb8\xad\""},
  };
  for (const Case& c : cases) EXPECT_EQ(Compact(Value::Text(c.text)), c.json) << c.json;
}

// Plain runs are copied in blocks and long texts in slices: escapes, non-ASCII text and a
// surrogate pair at every place relative to those bounds come out as they do one by one.
TEST(JsonWrite, LongAndMixedStringsAtEveryBlockBound) {
  const std::u16string specials[] = {u"\"",     u"\\",         u"\n",  std::u16string(1, u'\x01'),
                                     u"\u00e9", u"\U0001F600", u"\x7f"};
  // Runs in step with `specials`: entry k is the written form of special k. The loop counts
  // `specials` alone, so an entry added there needs its partner here, or the loop reads past the
  // end.
  const char* escaped[] = {"\\\"", "\\\\", "\\n", "\\u0001", "\xc3\xa9", "\xf0\x9f\x98\x80",
                           "\x7f"};
  for (size_t k = 0; k < std::size(specials); ++k) {
    // Lengths on each side of 8, 16 and 4096. The emoji takes two UTF-16 units, so after 4095
    // letters its halves are units 4095 and 4096, one on each side of a bound at 4096.
    for (size_t before : {0, 1, 7, 8, 9, 15, 16, 17, 4094, 4095, 4096}) {
      const std::u16string text = std::u16string(before, u'a') + specials[k] + u"bc";
      std::string json = "\"";
      json.append(before, 'a');
      json += escaped[k];
      json += "bc\"";
      EXPECT_EQ(Compact(Value::Text(text)), json) << k << " after " << before;
      std::string appended;
      // The same text through the direct call, which adds the quoted form to a string without a
      // Value around it.
      JsonWriter::AppendString(text, appended);
      EXPECT_EQ(appended, json) << k << " after " << before;
    }
  }
}

// Member names repeat in documents: once many have been written their written forms are reused,
// which must give the same text, compact and indented, for names that need escapes too.
TEST(JsonWrite, RepeatedMemberNames) {
  std::vector<Value> rows;
  // The expected texts grow row by row beside the values, so they stay in step with the number of
  // rows.
  std::string compact = "[";
  std::string indented = "[";
  // One text value serves as the key in all hundred rows, while the other names are given anew as
  // literals. Reuse has to work for both.
  const Value shared_key = Value::Text(u"id");
  for (int i = 0; i < 100; ++i) {
    auto row = MapObject::Make();
    row->Set(shared_key, Value::Number(i));
    row->Set(u"q\"k", Value::Boolean(true));
    row->Set(u"caf\u00e9", Value());
    row->Set(u"a very long member name past the kept ones", Value::Number(1));
    rows.push_back(Value::Object(row));
    const std::string n = std::to_string(i);
    if (i > 0) {
      compact += ',';
      indented += ',';
    }
    compact += "{\"id\":";
    compact += n;
    compact +=
        ",\"q\\\"k\":true,\"caf\xc3\xa9\":null,\"a very long member name past the kept ones\":1}";
    indented += "\n  {\n    \"id\": ";
    indented += n;
    indented +=
        ",\n    \"q\\\"k\": true,\n    \"caf\xc3\xa9\": null,\n    \"a very long member name past "
        "the kept ones\": 1\n  }";
  }
  compact += "]";
  indented += "\n]";
  const Value list = List(std::move(rows));
  EXPECT_EQ(Compact(list), compact);
  EXPECT_EQ(Indented(list), indented);
}

TEST(JsonWrite, CompactAndIndentedLayouts) {
  Value v = Map({{u"a", Value::Number(1)},
                 {u"b", List({Value::Boolean(true), Value()})},
                 {u"c", Map({})},
                 {u"d", List({})}});
  EXPECT_EQ(Compact(v), R"({"a":1,"b":[true,null],"c":{},"d":[]})");
  // Two spaces for each level and one after the colon. Empty maps and lists stay on one line as {}
  // and [].
  EXPECT_EQ(Indented(v),
            "{\n  \"a\": 1,\n  \"b\": [\n    true,\n    null\n  ],\n  \"c\": {},\n  \"d\": []\n}");
}

TEST(JsonWrite, DatesAndBigNumbers) {
  // The last part counts ten-millionths of a second, so 1234567 is written as .1234567. The Z
  // comes from the UTC kind; the unspecified kind has no suffix.
  auto ticks = DateTicks::FromParts({2026, 11, 22, 16, 30, 5, 1234567});
  ASSERT_TRUE(ticks);
  EXPECT_EQ(Compact(Value::Date(*ticks, DateKind::Utc)), "\"2026-11-22T16:30:05.1234567Z\"");
  EXPECT_EQ(Compact(Value::Date(*ticks, DateKind::Unspecified)), "\"2026-11-22T16:30:05.1234567\"");
  EXPECT_EQ(Compact(Parse("[123456789012345678901234567890]")), "[123456789012345678901234567890]");
}

TEST(JsonWrite, AListThatContainsItselfFails) {
  auto list = ListObject::Make();
  Value v = Value::Object(list);
  // The list now holds a counted reference to itself, so its count cannot reach zero until the
  // Clear at the end.
  list->Append(v);
  const std::string expected =
      "The value is nested too deeply (or contains itself) to turn into JSON.";
  std::string type;
  // Keep these checks as EXPECT: a failed ASSERT would return before the Clear and leave the cycle
  // alive. The compact writer and the pretty layout have to give the same message.
  EXPECT_EQ(ErrorOf([&] { Values::ToJson(v, false); }, &type), expected);
  EXPECT_EQ(type, "Error");
  EXPECT_EQ(ErrorOf([&] { JsonText::Pretty(v); }), expected);
  list->Clear();  // cut the cycle so the list is freed
}

TEST(JsonWrite, SizeLimit) {
  std::ostringstream out;
  // Twenty letters, two quotes and two brackets make 24 bytes, the number that the limits below
  // are set around.
  Value v = List({Value::Text(u"abcdefghijklmnopqrst")});
  std::string type;
  EXPECT_EQ(ErrorOf([&] { Values::WriteJson(out, v, false, 10); }, &type),
            "The JSON value exceeds 10 bytes.");
  EXPECT_EQ(type, "Argument");
  // The text was refused before it was written.
  EXPECT_EQ(out.str(), "[");
  std::ostringstream fits;
  // The limit is inclusive: exactly 24 bytes pass, and 23 are refused below.
  Values::WriteJson(fits, v, false, 24);
  EXPECT_EQ(fits.str(), "[\"abcdefghijklmnopqrst\"]");
  std::ostringstream over;
  EXPECT_NE(ErrorOf([&] { Values::WriteJson(over, v, false, 23); }), "(no error)");
}

TEST(JsonWrite, LargeDocumentsStream) {
  std::vector<Value> items;
  for (int i = 0; i < 50'000; ++i) items.push_back(Value::Text(u"item"));
  std::ostringstream out;
  Values::WriteJson(out, List(std::move(items)), false);
  // Each "item" takes six bytes with its quotes and one for its comma, except that the last has no
  // comma. With the two brackets that is 1 + 350,000 - 1 + 1 = 350,001.
  EXPECT_EQ(out.str().size(), 1 + 50'000 * 7 - 1 + 1);
}

TEST(JsonTextLayout, Pretty) {
  // Thirty texts of 18 letters take 600 bytes with their quotes alone, enough to make the layout
  // break a list that would otherwise stay on one line.
  std::vector<Value> long_texts;
  for (int i = 0; i < 30; ++i) long_texts.push_back(Value::Text(u"a fairly long text"));
  // A short list of plain values stays on one line, also inside a map. A list that holds lists is
  // broken, and so is a map with entries, while empty containers are not.
  struct Case {
    Value value;
    const char* pretty;
  } cases[] = {
      {List({Value::Number(1), Value::Number(2), Value::Number(3)}), "[1, 2, 3]"},
      {List({}), "[]"},
      {Map({}), "{}"},
      {Map({{u"item", Value::Text(u"tea")},
            {u"tags", List({Value::Text(u"a"), Value::Text(u"b")})}}),
       "{\n  \"item\": \"tea\",\n  \"tags\": [\"a\", \"b\"]\n}"},
      {List({List({Value::Number(1)}), List({Value::Number(2)})}), "[\n  [1],\n  [2]\n]"},
      {Value::Text(u"x"), "\"x\""},
  };
  for (const Case& c : cases) EXPECT_EQ(Encode(JsonText::Pretty(c.value)), c.pretty);
  std::string broken = Encode(JsonText::Pretty(List(long_texts)));
  EXPECT_EQ(broken.rfind("[\n  \"a fairly long text\",\n", 0), 0u);
  // One line break before each of the 30 items and one before the closing bracket.
  EXPECT_EQ(std::count(broken.begin(), broken.end(), '\n'), 31);
}

// A record whose type leaves `password_hash` out of JSON and the console.
class UserRecord final : public MapObject {
 public:
  UserRecord() noexcept : MapObject(ValueKind::Record) {}
  // Matches this exact name only. The hook belongs to the record's own type, so another map that
  // holds such a record need not know of it.
  bool IsUnlisted(std::u16string_view key) const override { return key == u"password_hash"; }
};

// Does what Map does but fills a UserRecord, so the fields go through the rule above.
Value User(std::vector<std::pair<std::u16string, Value>> fields) {
  auto user = MakeRef<UserRecord>();
  for (auto& [k, v] : fields) user->Set(k, std::move(v));
  return Value::Object(std::move(user));
}

TEST(JsonTextLayout, PrettyLeavesOutUnlistedFields) {
  const Value ada =
      User({{u"name", Value::Text(u"Ada")}, {u"password_hash", Value::Text(u"$2b$x")}});
  // A field left out leaves no trace: its neighbours get no stray comma, and a record with nothing
  // else prints as {}. The rule holds at any place the record appears here, in a list or under a
  // key.
  struct Case {
    Value value;
    const char* pretty;
  } cases[] = {
      {ada, "{\n  \"name\": \"Ada\"\n}"},
      {User({{u"password_hash", Value::Text(u"$2b$x")}}), "{}"},
      {List({ada, ada}), "[\n  {\n    \"name\": \"Ada\"\n  },\n  {\n    \"name\": \"Ada\"\n  }\n]"},
      {Map({{u"owner", ada}}), "{\n  \"owner\": {\n    \"name\": \"Ada\"\n  }\n}"},
      // A plain map keeps every key, whatever its name.
      {Map({{u"password_hash", Value::Text(u"h")}}), "{\n  \"password_hash\": \"h\"\n}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Encode(JsonText::Pretty(c.value)), c.pretty);
    // Runs for each case, which is why the plain map holds "h": its value is printed, and one with
    // this prefix would fail here.
    EXPECT_EQ(Encode(JsonText::Pretty(c.value)).find("$2b$"), std::string::npos);
  }
}

TEST(JsonTextLayout, IsValidAndIsStructured) {
  // Stricter than the parser: comments and trailing commas, which Parse accepts, are refused, and
  // so is a root that is not a list or a map.
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"  [1, 2]  ", true}, {"{\"a\": {}}", true},  {"\"text\"", false},
      {"12", false},        {"{\"a\": 1,}", false}, {"// c\n{}", false},
      {"", false},          {"[1", false},          {"{} x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonText::IsValid(Decode(c.text)), c.valid) << c.text;
  // Balanced brackets are not enough; 100 levels are too deep.
  EXPECT_FALSE(JsonText::IsValid(Decode(std::string(100, '[') + std::string(100, ']'))));
  EXPECT_TRUE(JsonText::IsStructured(Map({})));
  // A list counts as structured when it holds another container, here an empty list. A list of
  // plain values does not count, while a map does even when empty.
  EXPECT_TRUE(JsonText::IsStructured(List({Value::Number(1), List({})})));
  EXPECT_FALSE(JsonText::IsStructured(List({Value::Number(1)})));
  EXPECT_FALSE(JsonText::IsStructured(Value::Text(u"a")));
}

// Works on JSON text, not on a value. Keys come out bold blue, strings green, numbers cyan,
// booleans yellow and null grey; each ends with a reset, and punctuation and spaces keep the
// terminal's own colour.
TEST(JsonTextLayout, Colourize) {
  std::string c =
      Encode(JsonText::Colourize(u"{\"a\": \"b\", \"n\": -1.5e3, \"t\": true, \"x\": null}"));
  EXPECT_EQ(c,
            "{\x1b[1;34m\"a\"\x1b[0m: \x1b[32m\"b\"\x1b[0m, \x1b[1;34m\"n\"\x1b[0m: "
            "\x1b[36m-1.5e3\x1b[0m, \x1b[1;34m\"t\"\x1b[0m: \x1b[33mtrue\x1b[0m, "
            "\x1b[1;34m\"x\"\x1b[0m: \x1b[90mnull\x1b[0m}");
  // A word that only begins with "true" is not a boolean and passes through unchanged.
  EXPECT_EQ(Encode(JsonText::Colourize(u"truest")), "truest");
  // The escaped quote does not end the string, so one colour covers it whole. With no colon after
  // it, it is coloured as a value and not as a key.
  EXPECT_EQ(Encode(JsonText::Colourize(u"\"a\\\"b\"")), "\x1b[32m\"a\\\"b\"\x1b[0m");
  EXPECT_EQ(JsonText::Colourize(u""), u"");
}

}  // namespace
}  // namespace Wendril::Core
