// Which parameters of a method a bare word can fill, read from its parameter text.
#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

// Feeds parameter texts to BareWordParameters::Read and compares its two results, the flags and
// the word parameters, with expected strings. Each case joins both results with commas, so one
// loop can check plain, union, grouped, function and rest parameters alike. A failed case prints
// its parameter text.
struct Case {
  const char16_t* Parameters;
  // Flags joined by ","; word parameters as "position=name" joined by ",".
  const char* Flags;
  const char* Words;
};

// The comma depends on whether anything has been written yet, so an empty list gives "", which is
// what the cases without flags or words expect.
std::string Join(const std::vector<std::u16string>& names) {
  std::string out;
  for (const auto& name : names) out += (out.empty() ? "" : ",") + Syntax::Utf8::Encode(name);
  return out;
}

TEST(BareWordParametersTest, ReadsFlagsAndWordParameters) {
  const Case cases[] = {
      {u"", "", ""},
      {u"text: string, last?: bool", "last", ""},
      {u"style: snake|kebab|camel|pascal", "", "0=style"},
      {u"other: set|list, symmetric?: bool", "symmetric", ""},
      {u"from?: 'json'|'yaml'|'csv', to?: 'json'|'html', header?: bool, as?: type", "header",
       "0=from,1=to"},
      {u"(row: number | rows: bool)?, (column: number | columns: bool)?", "rows,columns", ""},
      {u"fn(total, item), initial?", "", ""},
      {u"compare?: fn(a, b), by?: fn(item), order?: asc|desc", "", "2=order"},
      {u"items...", "", ""},
  };
  for (const Case& c : cases) {
    const BareWordParameters bare = BareWordParameters::Read(c.Parameters);
    std::vector<std::u16string> words;
    // Positions count from 0 over the whole parameter text. In the compare, by, order case the
    // comma inside fn(a, b) doesn't split a parameter, so order is at 2 and shows as "2=order".
    for (const auto& [at, name] : bare.Words) {
      words.push_back(Syntax::Utf8::Decode(std::to_string(at)) + u"=" + name);
    }
    EXPECT_EQ(Join(bare.Flags), c.Flags) << Syntax::Utf8::Encode(c.Parameters);
    EXPECT_EQ(Join(words), c.Words) << Syntax::Utf8::Encode(c.Parameters);
  }
}

}  // namespace
}  // namespace Wendril::Core
