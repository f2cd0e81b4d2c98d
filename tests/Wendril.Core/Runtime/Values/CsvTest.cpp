/*
 * Pins down how CSV text becomes values and how values become CSV text. Most read cases go through
 * Csv::ReadText and then Values::ToJson, so one expected string checks the row shape and whether
 * each cell became a number or stayed text. Failing calls run inside ErrorOf, which turns the
 * exception into a message and a type to compare. The tests share no state and can run in any
 * order.
 */
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Values/Csv.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Decode;
using Syntax::Utf8::Encode;

std::string Read(const std::u16string& text, bool header, bool numbers) {
  return Encode(Values::ToJson(Csv::ReadText(nullptr, text, header, numbers), false));
}

// Catches only WendrilException, so anything else escapes and fails the test. When nothing is
// thrown, `type` keeps its old value and the returned text matches no expected message.
std::string ErrorOf(const std::function<void()>& f, std::u16string* type = nullptr) {
  try {
    f();
  } catch (const WendrilException& e) {
    if (type) *type = e.Type();
    return Encode(e.Message());
  }
  return "(no error)";
}

// A space separates cells only where numbers back it up: "x y" over "1 2" and "3 4" splits, while
// "a b" over "c d" falls back to the comma, as do empty and single-column text.
TEST(CsvSeparator, Sniffing) {
  struct Case {
    std::u16string text;
    std::u16string separator;
  } cases[] = {
      {u"", u","},        {u"a,b", u","},           {u"a\tb", u"\t"},
      {u"a;b", u";"},     {u"x y\n1 2\n3 4", u" "}, {u"1 2\n3 4", u" "},
      {u"1\n2\n3", u","}, {u"a b\nc d", u","},      {u"1 2", u" "},
      {u"one two", u","},
  };
  for (const Case& c : cases) EXPECT_EQ(Csv::Separator(c.text), c.separator) << Encode(c.text);
}

// Blank lines vanish, and without a header rows may differ in length and repeat a cell. Conversion
// takes only plain decimals: 007 stays text and keeps its zeros, 3.50 becomes 3.5, and a 20-digit
// integer must come back digit for digit. Spaces outside quotes are dropped around a quoted cell
// but kept in an unquoted one.
TEST(CsvRead, Rows) {
  struct Case {
    std::u16string text;
    bool header;
    bool numbers;
    const char* json;
  } cases[] = {
      {u"1 2 3\n4 5\n\n6", false, true, "[[1,2,3],[4,5],[6]]"},
      {u"1 2 3\r\n4 5\r\n", false, true, "[[1,2,3],[4,5]]"},
      {u"fruit,price\napple,3", true, true, R"([{"fruit":"apple","price":3}])"},
      {u"fruit,price\napple,3", true, false, R"([{"fruit":"apple","price":"3"}])"},
      {u"a,b\n007,3.50", true, true, R"([{"a":"007","b":3.5}])"},
      {u"n\n12345678901234567890", true, true, R"([{"n":12345678901234567890}])"},
      {u"x\n\"a, b\nc \"\"d\"\"\"", true, false, R"([{"x":"a, b\nc \"d\""}])"},
      {u"a,a\n1,2", false, false, R"([["a","a"],["1","2"]])"},
      {u" a , b \n\n   \n c,d", false, false, R"([[" a "," b "],[" c","d"]])"},
      {u"  \"q\"  ,x", false, false, R"([["q","x"]])"},
      {u"a;b\n1;2", false, true, "[[\"a\",\"b\"],[1,2]]"},
      {u"1e5,+3,1.,-0", false, true, R"([["1e5","+3","1.",0]])"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Read(c.text, c.header, c.numbers), c.json) << Encode(c.text);
}

TEST(CsvRead, LineNumbersOfRows) {
  auto rows = Csv::Lines(nullptr, u"a,b\n\n\"x\ny\",2\nc,d");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Line, 1);
  EXPECT_EQ(rows[1].Line, 3);
  EXPECT_EQ(rows[2].Line, 5);
}

// A short row is an error only under a header; the Rows test accepts uneven rows without one.
TEST(CsvRead, Failures) {
  struct Case {
    std::u16string text;
    bool header;
    const char* message;
  } cases[] = {
      {u"a,b\nc,d\n\"e,f", false, "Malformed CSV near line 3."},
      {u"a,b\n\"c\"x,d", false, "Malformed CSV near line 2."},
      {u"a,a\n1,2", true, "CSV headers must be nonempty and unique."},
      {u"a,,b\n1,2,3", true, "CSV headers must be nonempty and unique."},
      {u"a,b\n1,2\n3", true, "CSV row on line 3 has 1 fields and the header has 2."},
  };
  for (const Case& c : cases) {
    std::u16string type;
    EXPECT_EQ(ErrorOf([&] { Csv::ReadText(nullptr, c.text, c.header, false); }, &type), c.message);
    EXPECT_EQ(type, u"Format");
  }
}

TEST(CsvRead, ProblemAndHeaderGuess) {
  int line = 0;
  EXPECT_EQ(Csv::Problem(u"a,b\nc,d\n\"e,f", line), u"it is malformed CSV near line 3");
  EXPECT_EQ(line, 3);
  EXPECT_EQ(Csv::Problem(u"  \n", line), u"it has no lines");
  EXPECT_EQ(line, 1);
  EXPECT_FALSE(Csv::Problem(u"a,b\n1,2", line));
  EXPECT_FALSE(Csv::Problem(u"1 2\n3 4", line));
  EXPECT_TRUE(Csv::HasHeader(u"name,age\nann,3"));
  // Padded numbers still count as numbers for this guess, though IsNumber refuses " 1".
  EXPECT_FALSE(Csv::HasHeader(u" 1 , 2\n3,4"));
  EXPECT_FALSE(Csv::HasHeader(u""));
  // Malformed text yields a guess here instead of an exception.
  EXPECT_TRUE(Csv::HasHeader(u"\"unclosed"));
}

TEST(CsvRead, FromAStream) {
  // A hex escape takes in every hex digit after it, so the character following \xa9 must not be
  // 0-9 or a-f.
  std::istringstream in("a,b\r\n\xc3\xa9,2\r\n");
  EXPECT_EQ(Encode(Values::ToJson(Csv::Read(nullptr, in, true, true), false)),
            "[{\"a\":\"\xc3\xa9\",\"b\":2}]");
}

TEST(CsvNumbers, IsNumber) {
  for (auto t : {u"0", u"-12", u"3.50", u"10"}) EXPECT_TRUE(Csv::IsNumber(t)) << Encode(t);
  for (auto t : {u"007", u"1e5", u"+3", u"1.", u"", u"-", u".5", u" 1"})
    EXPECT_FALSE(Csv::IsNumber(t)) << Encode(t);
}

TEST(CsvWrite, QuotedCellsAndCrLf) {
  auto row = [](std::vector<Value> cells) {
    return Value::Object(ListObject::Make(std::move(cells)));
  };
  // The same lambda builds a row and the list of rows, since both are lists.
  Value rows = row({row({Value::Number(1), Value::Text(u"a\"b")})});
  EXPECT_EQ(Encode(Csv::Write(nullptr, rows, Value())), "\"1\",\"a\"\"b\"\r\n");
  EXPECT_EQ(Csv::Write(nullptr, row({}), Value()), u"");

  auto map = MapObject::Make();
  map->Set(u"fruit", Value::Text(u"apple"));
  map->Set(u"price", Value::Number(3));
  auto second = MapObject::Make();
  // This map has no fruit, so its row must get an empty quoted cell to keep the price in its
  // column.
  second->Set(u"price", Value::Number(4.5));
  Value maps = row({Value::Object(map), Value::Object(second)});
  EXPECT_EQ(Encode(Csv::Write(nullptr, maps, Value())),
            "\"fruit\",\"price\"\r\n\"apple\",\"3\"\r\n\"\",\"4.5\"\r\n");
  // Explicit headers select the columns: fruit is left out without an error.
  Value headers = row({Value::Text(u"price")});
  EXPECT_EQ(Encode(Csv::Write(nullptr, maps, headers)), "\"price\"\r\n\"3\"\r\n\"4.5\"\r\n");
}

TEST(CsvWrite, Refusals) {
  auto row = [](std::vector<Value> cells) {
    return Value::Object(ListObject::Make(std::move(cells)));
  };
  // An empty header list is refused, unlike a null one, which lets the rows decide. Headers are
  // checked before rows: with a,a over a one-cell row both are wrong, and the header message wins.
  struct Case {
    Value rows;
    Value headers;
    const char* message;
  } cases[] = {
      {row({row({Value::Number(1)})}), row({}), "CSV headers must be nonempty and unique."},
      {row({row({Value::Number(1)})}), row({Value::Text(u"a"), Value::Text(u"a")}),
       "CSV headers must be nonempty and unique."},
      {row({row({Value::Number(1)})}), row({Value::Text(u"a"), Value::Text(u"b")}),
       "Each CSV row must match the header or be a list of cells."},
      {row({row({Value::Number(1)}), Value::Object(MapObject::Make())}), Value(),
       "Each CSV row must match the header or be a list of cells."},
      {row({Value::Text(u"x")}), Value(),
       "Each CSV row must match the header or be a list of cells."},
  };
  for (const Case& c : cases) {
    std::u16string type;
    EXPECT_EQ(ErrorOf([&] { Csv::Write(nullptr, c.rows, c.headers); }, &type), c.message);
    EXPECT_EQ(type, u"Argument");
  }
}

}  // namespace
}  // namespace Wendril::Core
