// The editor's suggestions for the culture types: every country, currency,
// locale and time zone the culture data knows, in ordinal order, each one a
// value its type reads back as written.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;

struct Case {
  const char16_t* type;
  // Suggested, with the detail shown beside it ("-" for none).
  std::vector<std::pair<std::u16string, std::string>> present;
  std::vector<std::u16string> absent;
  std::size_t at_least;
};

TEST(CultureSuggestions, EveryKnownValueInOrdinalOrder) {
  const Case cases[] = {
      {u"country", {{u"GB", "United Kingdom"}, {u"FR", "France"}, {u"JP", "Japan"}}, {u"UK"}, 240},
      {u"currency",
       {{u"EUR", "Euro"}, {u"GBP", "British Pound"}, {u"JPY", "Japanese Yen"}},
       {},
       150},
      {u"locale",
       {{u"en", "-"}, {u"en-GB", "-"}, {u"pt-BR", "-"}, {u"zh-Hans", "-"}},
       {u"zh-Hans-CN", u"en_GB"},
       300},
      {u"timezone",
       {{u"UTC", "-"}, {u"Europe/London", "-"}, {u"America/Argentina/Buenos_Aires", "-"}},
       {u"Etc/GMT+1", u"EST"},
       350},
  };
  for (const Case& c : cases) {
    const NativeType* type = NativeTypeRegistry::Get(c.type);
    ASSERT_TRUE(type) << Encode(c.type);
    const std::vector<NativeValueSuggestion> suggestions = type->Suggest(NativeValueContext{});
    EXPECT_GE(suggestions.size(), c.at_least) << Encode(c.type);
    for (std::size_t i = 1; i < suggestions.size(); ++i) {
      // Ordinal order leaves no repeats.
      EXPECT_LT(suggestions[i - 1].Value, suggestions[i].Value)
          << Encode(c.type) << ": " << Encode(suggestions[i].Value);
    }
    for (const NativeValueSuggestion& s : suggestions) {
      EXPECT_FALSE(s.Documentation || s.SuggestAgain) << Encode(s.Value);
      // Each is read back as written.
      Value read;
      std::optional<std::u16string> problem;
      EXPECT_TRUE(type->Parse(s.Value, read, problem) && Values::ToStr(read) == s.Value)
          << Encode(c.type) << ": " << Encode(s.Value) << " " << Encode(problem.value_or(u""));
    }
    auto find = [&](const std::u16string& value) -> const NativeValueSuggestion* {
      for (const NativeValueSuggestion& s : suggestions) {
        if (s.Value == value) return &s;
      }
      return nullptr;
    };
    for (const auto& [value, detail] : c.present) {
      const NativeValueSuggestion* found = find(value);
      ASSERT_TRUE(found) << Encode(value);
      EXPECT_EQ(Encode(found->Detail.value_or(u"-")), detail) << Encode(value);
    }
    for (const std::u16string& value : c.absent) EXPECT_FALSE(find(value)) << Encode(value);
  }
}

}  // namespace
}  // namespace Wendril::Core
