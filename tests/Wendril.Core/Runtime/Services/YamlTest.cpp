/*
 * Checks reading YAML into values and writing values back as YAML. Reading tests mostly compare
 * the parsed value as compact JSON, while writing tests build values with short helpers and
 * compare the exact text. Both directions stop at a nesting limit, and reading also has a budget
 * for what aliases expand to. The last test joins the two: it parses text in the writer's own
 * layout and expects the same text back.
 */
#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Services/Yaml.h"
#include "Wendril.Core/Runtime/Values/BigInt.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/RefinedValue.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Core/Runtime/Values/WholeNumbers.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Decode;
using Syntax::Utf8::Encode;

// The value read, as compact JSON (texts and numbers stay apart: "8080" vs 8080).
std::string Read(const std::string& yaml) {
  return Encode(Values::ToJson(Yaml::ParseUtf8(yaml), false));
}

// Runs f and returns the message of what it throws, or "(no error)", so success and failure can
// both be checked with one comparison. The type is written only when a WendrilException is caught,
// so a caller that reads it should start with an empty text. Other exceptions pass through and
// fail the test.
std::string ErrorOf(const std::function<void()>& f, std::u16string* type = nullptr) {
  try {
    f();
  } catch (const WendrilException& e) {
    if (type) *type = e.Type();
    return Encode(e.Message());
  }
  return "(no error)";
}

// Entries are set in the order given, and the layout cases depend on it, since the written text is
// compared as a whole.
Value Map(std::initializer_list<std::pair<std::u16string, Value>> entries) {
  auto map = MapObject::Make();
  for (const auto& [key, item] : entries) map->Set(key, item);
  return Value::Object(std::move(map));
}

Value List(std::vector<Value> items) { return Value::Object(ListObject::Make(std::move(items))); }

Value N(double d) { return Value::Number(d); }
Value T(const char16_t* t) { return Value::Text(t); }

TEST(YamlRead, Documents) {
  // Rules that are easy to miss: two documents become a list, while a single one is returned bare
  // and an empty input is null. A plain yes is text, not a boolean. Keys turn into texts, a null
  // key into the empty one, and the last of two equal keys wins. The !!str tag has no effect, so
  // 12 stays a number.
  struct Case {
    std::string yaml;
    std::string json;
  } cases[] = {
      {"", "null"},
      {"# only a comment\n\n", "null"},
      {"a: 1\n---\nb: 2", R"([{"a":1},{"b":2}])"},
      {"port: 8080", R"({"port":8080})"},
      {"port: '8080'", R"({"port":"8080"})"},
      {"port: \"8080\"", R"({"port":"8080"})"},
      {"ok: yes", R"({"ok":"yes"})"},
      {"n: ~", R"({"n":null})"},
      {"x: 0x1F", R"({"x":31})"},
      {"v: 1_000.5", R"({"v":1000.5})"},
      {"1: a", R"({"1":"a"})"},
      {"true: a", R"({"true":"a"})"},
      {"? \n: a", R"({"":"a"})"},
      {"- a\n- [1, 2]\n- {k: v}", R"(["a",[1,2],{"k":"v"}])"},
      {"a: 1\na: 2", R"({"a":2})"},
      {"text: |\n  one\n  two\n", R"({"text":"one\ntwo\n"})"},
      {"text: >\n  one\n  two\n", R"({"text":"one two\n"})"},
      {"lit: |\n  123\n", R"({"lit":"123\n"})"},
      {"t: !!str 12", R"({"t":12})"},
      {"d: 2024-01-31", R"({"d":"2024-01-31"})"},
      {"s: \"caf\\u00e9\"", R"({"s":"café"})"},
      {"a: &x [1, 2]\nb: *x", R"({"a":[1,2],"b":[1,2]})"},
  };
  // Quoted and block scalars stay text even when they look like numbers, which is why 123 in a
  // literal block comes out in quotes and with its newline.
  for (const auto& c : cases) EXPECT_EQ(Read(c.yaml), c.json) << c.yaml;
}

TEST(YamlRead, MergeKeys) {
  // The expected JSON also fixes the order of keys. In the second case port comes before host
  // because it was already there when the merge added the rest.
  struct Case {
    std::string yaml;
    std::string json;
  } cases[] = {
      // The map's own keys after the merge key replace the merged ones.
      {"base: &b {host: a, port: 1}\nsite:\n  <<: *b\n  port: 2",
       R"({"base":{"host":"a","port":1},"site":{"host":"a","port":2}})"},
      // Keys written before the merge key win over it.
      {"base: &b {host: a, port: 1}\nsite:\n  port: 2\n  <<: *b",
       R"({"base":{"host":"a","port":1},"site":{"port":2,"host":"a"}})"},
      // Among several merged maps the first that gives a key wins; non-maps are ignored.
      {"a: &a {k: 1}\nb: &b {k: 2, j: 3}\nc:\n  <<: [*a, *b, 7]",
       R"({"a":{"k":1},"b":{"k":2,"j":3},"c":{"k":1,"j":3}})"},
      {"c:\n  <<: 5\n  x: 1", R"({"c":{"x":1}})"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.yaml), c.json) << c.yaml;
}

TEST(YamlRead, PlainScalars) {
  // Only certain casings count: null, Null and NULL are null, but nULL is text. Underscores within
  // a number are dropped, so 1_000 is 1000, while a leading one makes it text. Hex needs a
  // lower-case 0x and at least one valid digit, and 0o17 isn't read as octal.
  struct Case {
    std::u16string text;
    std::string json;  // the value as JSON, or the text itself quoted
  } cases[] = {
      {u"", "null"},       {u"~", "null"},          {u"null", "null"},
      {u"Null", "null"},   {u"NULL", "null"},       {u"nULL", "\"nULL\""},
      {u"true", "true"},   {u"True", "true"},       {u"TRUE", "true"},
      {u"false", "false"}, {u"False", "false"},     {u"FALSE", "false"},
      {u"yes", "\"yes\""}, {u"on", "\"on\""},       {u"0o17", "\"0o17\""},
      {u"0x", "\"0x\""},   {u"0X1F", "\"0X1F\""},   {u"0xff", "255"},
      {u"0xG", "\"0xG\""}, {u"1_000", "1000"},      {u".5", "0.5"},
      {u"1.", "1"},        {u"1e3", "1000"},        {u"-2.5E-1", "-0.25"},
      {u"+7", "7"},        {u"_1", "\"_1\""},       {u"1e", "\"1e\""},
      {u".", "\".\""},     {u"1.2.3", "\"1.2.3\""}, {u"12abc", "\"12abc\""},
      {u"-", "\"-\""},     {u"1e999", "null"},      {u"2024-01-31", "\"2024-01-31\""},
  };
  for (const auto& c : cases) {
    Value v = Yaml::PlainScalar(c.text);
    // 1e999 is beyond the range of a double and becomes infinity, so the value itself is checked
    // and the "null" in its row is never compared. The assertion stops the test before AsNumber
    // could be called on something that isn't a number.
    if (c.text == u"1e999") {
      ASSERT_TRUE(v.IsNumber());
      EXPECT_TRUE(std::isinf(v.AsNumber()));
      continue;
    }
    EXPECT_EQ(Encode(Values::ToJson(v, false)), c.json) << Encode(c.text);
  }
  struct Special {
    std::u16string text;
    double number;  // NaN for not-a-number
  } specials[] = {
      {u".inf", INFINITY},   {u".Inf", INFINITY}, {u"+.inf", INFINITY}, {u"-.inf", -INFINITY},
      {u"-.Inf", -INFINITY}, {u".nan", NAN},      {u".NaN", NAN},
  };
  for (const auto& s : specials) {
    Value v = Yaml::PlainScalar(s.text);
    ASSERT_TRUE(v.IsNumber()) << Encode(s.text);
    // NaN doesn't equal even itself, so an equality check could never pass for it.
    if (std::isnan(s.number)) {
      EXPECT_TRUE(std::isnan(v.AsNumber()));
    } else {
      EXPECT_EQ(v.AsNumber(), s.number);
    }
  }
  // The casings differ by sign and word: .Inf and +.inf are numbers, but +.Inf and the all-capital
  // forms stay text.
  for (const char16_t* stays : {u".INF", u"+.Inf", u".NAN"}) {
    EXPECT_TRUE(Yaml::PlainScalar(stays).IsText()) << Encode(stays);
  }
}

TEST(YamlRead, Errors) {
  struct Case {
    std::string yaml;
    std::string message;
  } cases[] = {
      {"[a, b]: c", "YAML keys must be text, numbers or true/false."},
      {"{a: 1}: c", "YAML keys must be text, numbers or true/false."},
      {"a: [1, 2", "Not valid YAML (line 2): did not find expected ',' or ']'"},
      {"a: 1\nb: 2\n  c: 3",
       "Not valid YAML (line 3): mapping values are not allowed in this context"},
      {"a: *nothing", "Not valid YAML (line 1): found undefined alias"},
      {"a: \"open", "Not valid YAML (line 1): found unexpected end of stream"},
      // An alias to its own ancestor: nesting, not a loop.
      {"a: &x\n  b: *x", "The YAML is nested too deeply (or refers to itself)."},
      {"&x [*x]", "The YAML is nested too deeply (or refers to itself)."},
      {"a: &x\n  <<: *x", "The YAML is nested too deeply (or refers to itself)."},
  };
  for (const auto& c : cases) {
    std::u16string type;
    EXPECT_EQ(ErrorOf([&] { Yaml::ParseUtf8(c.yaml); }, &type), c.message) << c.yaml;
    // The type starts empty for each case, so a parse that threw nothing would fail here as well.
    EXPECT_EQ(type, u"Yaml") << c.yaml;
  }
  // A source name, when given, goes before the line number in the message.
  EXPECT_EQ(ErrorOf([] { Yaml::ParseUtf8("a: [1", u"site.yaml"); }),
            "Not valid YAML (site.yaml, line 2): did not find expected ',' or ']'");
  EXPECT_EQ(ErrorOf([] { Yaml::Parse(u"x: \"a\\qb\"", u"t.yml"); }),
            "Not valid YAML (t.yml, line 1): found unknown escape character");
  // The line is cut at the newline and trimmed at both ends.
  EXPECT_EQ(Yaml::FirstLine("  first  \nsecond"), u"first");
}

TEST(YamlRead, HostileInput) {
  // Nesting: the root is level 0, so 201 lists read (the innermost at 200) and 202 do not,
  // nor does a scalar inside 201.
  EXPECT_EQ(Read(std::string(201, '[') + std::string(201, ']')).size(), 402u);
  EXPECT_EQ(ErrorOf([] { Yaml::ParseUtf8(std::string(201, '[') + "1" + std::string(201, ']')); }),
            "The YAML is nested too deeply (or refers to itself).");
  EXPECT_EQ(ErrorOf([] { Yaml::ParseUtf8(std::string(202, '[') + std::string(202, ']')); }),
            "The YAML is nested too deeply (or refers to itself).");
  // Very deep input stops at the limit, before the scanner has read it all.
  EXPECT_EQ(ErrorOf([] { Yaml::ParseUtf8(std::string(100000, '[')); }),
            "The YAML is nested too deeply (or refers to itself).");
  // The brackets balance here, so depth is the only reason to refuse this input.
  EXPECT_EQ(ErrorOf([] { Yaml::ParseUtf8(std::string(100000, '[') + std::string(100000, ']')); }),
            "The YAML is nested too deeply (or refers to itself).");
  // Nine levels of ten aliases each would expand to a billion values.
  std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  // Each line from b to i lists the anchor before it ten times. The first holds 10 texts, b stands
  // for 100, c for 1000, and so on up to i, all from fewer than 500 bytes of YAML. Nesting stays
  // shallow, so the depth limit can't catch this and the budget for aliases has to.
  for (char level = 'b'; level <= 'i'; ++level) {
    std::string prev(1, static_cast<char>(level - 1));
    bomb += std::string(1, level) + ": &" + level + " [";
    for (int i = 0; i < 10; ++i) bomb += (i ? ", *" : "*") + prev;
    bomb += "]\n";
  }
  std::u16string type;
  EXPECT_EQ(ErrorOf([&] { Yaml::ParseUtf8(bomb); }, &type),
            "The YAML's aliases expand to too many values (more than 1000000 beyond its own).");
  EXPECT_EQ(type, u"Yaml");
  // A few aliases of a small anchor stay well inside the budget.
  EXPECT_EQ(Read("a: &a [1, 2]\nb: [*a, *a, *a]"), R"({"a":[1,2],"b":[[1,2],[1,2],[1,2]]})");
  // Bytes that are not UTF-8 are the parser's error, with their line.
  EXPECT_EQ(ErrorOf([] { Yaml::ParseUtf8("a: 1\nb: \xff\n"); }).substr(0, 24),
            "Not valid YAML (line 2):");
  // Each alias read gives its own copy: changing one leaves the other.
  Value v = Yaml::ParseUtf8("a: &x [1]\nb: *x");
  // Append has to reach the list inside the parsed map, not a copy of it, or the check below would
  // see [1] under both keys.
  v.As<MapObject>()->Get(u"a").As<ListObject>()->Append(N(2));
  EXPECT_EQ(Encode(Values::ToJson(v, false)), R"({"a":[1,2],"b":[1]})");
}

TEST(YamlWrite, Layout) {
  // A map inside a list starts on the dash's own line, while a list inside a list begins below a
  // bare dash. Empty maps and lists are written inline as {} and []. Keys are quoted when they are
  // empty, hold a space, spell true or start with a digit, but a dot inside a key needs no quotes.
  // A refined value is written as the value it wraps.
  struct Case {
    Value value;
    std::string yaml;
  } cases[] = {
      {Map({{u"name", T(u"Shop")},
            {u"port", N(8080)},
            {u"tags", List({T(u"a"), T(u"b")})},
            {u"empty", List({})}}),
       "name: Shop\nport: 8080\ntags:\n  - a\n  - b\nempty: []\n"},
      {List({Map({{u"a", N(1)}, {u"b", N(2)}})}), "- a: 1\n  b: 2\n"},
      {List({List({N(1), N(2)})}), "-\n  - 1\n  - 2\n"},
      {T(u"hi"), "hi\n"},
      {Value(), "null\n"},
      {Map({}), "{}\n"},
      {List({}), "[]\n"},
      {Map({{u"first name", T(u"Ann")},
            {u"true", Value::Boolean(true)},
            {u"server.port", N(1)},
            {u"", N(2)},
            {u"9lives", N(3)}}),
       "\"first name\": Ann\n\"true\": true\nserver.port: 1\n\"\": 2\n\"9lives\": 3\n"},
      {Map({{u"m", Map({{u"in", Map({{u"deep", N(0.5)}})}, {u"e", Map({})}})}}),
       "m:\n  in:\n    deep: 0.5\n  e: {}\n"},
      {List({List({Map({{u"a", N(1)}, {u"b", List({N(2)})}})})}),
       "-\n  - a: 1\n    b:\n      - 2\n"},
      {List({N(INFINITY), N(-INFINITY), N(NAN), N(-1.5), Value::Boolean(false), Value()}),
       "- .inf\n- -.inf\n- .nan\n- -1.5\n- false\n- null\n"},
      {Value::Object(MakeRef<RefinedValue>(Map({{u"r", N(1)}}))), "r: 1\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Encode(Yaml::Write(c.value)), c.yaml) << c.yaml;
}

TEST(YamlWrite, Quoting) {
  // Quotes appear where bare text would be read as another type or as YAML syntax, and for edge
  // spaces and control characters. A date stays bare because the reader gives it back as text
  // anyway. A backslash is doubled only inside quotes: back\slash is written as it is, but the
  // colon in a\b: c forces quotes, where a single backslash would start an escape.
  struct Case {
    std::u16string text;
    std::string written;
  } cases[] = {
      {u"123", "\"123\""},
      {u"true", "\"true\""},
      {u"null", "\"null\""},
      {u" padded", "\" padded\""},
      {u"padded ", "\"padded \""},
      {u"a: b", "\"a: b\""},
      {u"#x", "\"#x\""},
      {u"-x", "\"-x\""},
      {u"", "\"\""},
      {u"plain text", "plain text"},
      {u"2024-01-31", "2024-01-31"},
      {u"~", "\"~\""},
      {u"it's", "\"it's\""},
      {u"tab\there", "\"tab\\there\""},
      {u"two\nlines", "\"two\\nlines\""},
      {u"say \"hi\"", "\"say \\\"hi\\\"\""},
      {u"back\\slash", "back\\slash"},
      {u"a\\b: c", "\"a\\\\b: c\""},
      {u"cr\rhere", "\"cr\\rhere\""},
      {u"@home", "\"@home\""},
      {u"`cmd`", "\"`cmd`\""},
      {u"%", "\"%\""},
      {u"a-b", "a-b"},
      {u"café", "café"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encode(Yaml::Scalar(T(c.text.c_str()))), c.written) << Encode(c.text);
  }
  // A big whole number is neither a double nor a machine whole number: its digits are quoted.
  Value big = WholeNumbers::Settle(*BigInt::Parse(u"123456789012345678901234567890"));
  EXPECT_EQ(Encode(Yaml::Scalar(big)), "\"123456789012345678901234567890\"");
}

TEST(YamlWrite, ValuesThatContainThemselves) {
  auto list = ListObject::Make();
  list->Append(N(1));
  // The second item is the list itself, so a walk through it has no end and only the depth limit
  // stops the writer.
  list->Append(Value::Borrowed(list.Get()));
  Value self = Value::Object(list);
  std::u16string type;
  EXPECT_EQ(ErrorOf([&] { Yaml::Write(self); }, &type),
            "The value is nested too deeply (or contains itself) to turn into YAML.");
  // Writing fails with the general type Error, while the reading errors carry Yaml.
  EXPECT_EQ(type, u"Error");
  list->Set(1, Value());  // break the cycle so the test frees it

  Value deep = N(1);
  // The outermost list is level 0, so after 201 wraps the innermost list is at 200 and the number
  // inside it is still written. One more wrap goes over the limit.
  for (int i = 0; i < 201; ++i) deep = List({deep});
  EXPECT_EQ(ErrorOf([&] { Yaml::Write(deep); }), "(no error)");
  deep = List({deep});
  EXPECT_EQ(ErrorOf([&] { Yaml::Write(deep); }),
            "The value is nested too deeply (or contains itself) to turn into YAML.");
}

TEST(YamlWrite, RoundTrips) {
  // Only text already in the writer's layout can come back unchanged; needless quotes or another
  // indent would be lost, since the parsed value doesn't hold them. The quoted "1" and "true" show
  // that a text which looks like another type gets its quotes back and so keeps its type.
  const char* texts[] = {
      "name: Shop\nport: 8080\ntags:\n  - a\n  - b\nempty: []\n",
      "- a: 1\n  b:\n    - x\n    - \"1\"\n-\n  - 1\n  - 2\n- {}\n",
      "\"first name\": \"a: b\"\nnote: \"two\\nlines\"\nq: \"\\\"\"\nn: null\nf: -0.25\n",
      "deep:\n  deeper:\n    deepest: \"true\"\n",
      "cr: \"a\\rb\"\n",
  };
  for (const char* text : texts) {
    EXPECT_EQ(Encode(Yaml::Write(Yaml::ParseUtf8(text))), text) << text;
  }
}

}  // namespace
}  // namespace Wendril::Core
