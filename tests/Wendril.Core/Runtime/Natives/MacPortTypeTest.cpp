/*
 * Checks how mac and port texts are read through NativeTypeRegistry and what the syntax metadata
 * says about the two types. The tables send text through Read, which gives either the canonical
 * form or "!" and the problem, so good and bad input share one comparison. The port test also
 * covers Coerce, which starts from a value instead of text.
 */
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;

// The canonical text, or "!" and the problem.
std::string Read(std::u16string_view type, std::u16string_view text) {
  Value v;
  std::optional<std::u16string> problem;
  // The type must be a registered name, since the looked-up entry is used at once.
  if (!NativeTypeRegistry::Get(type)->Parse(text, v, problem)) {
    return "!" + Encode(problem.value_or(u""));
  }
  return Encode(Values::ToStr(v));
}

TEST(MacPortTypeTest, MacAddresses) {
  const std::string kProblem = "!it needs 12 hex digits, as in 00:1a:2b:3c:4d:5e";
  // Colons, hyphens and dots are dropped wherever they stand, so " 0:01a2b:3c-4d5.e " becomes
  // 001a2b3c4d5e and is regrouped in pairs. Spaces are accepted around the text but not inside it.
  struct Case {
    std::u16string text;
    std::string result;
  } cases[] = {
      {u"00-1A-2B-3C-4D-5E", "00:1a:2b:3c:4d:5e"},
      {u"001A.2B3C.4D5E", "00:1a:2b:3c:4d:5e"},
      {u"00:1a:2b:3c:4d:5e", "00:1a:2b:3c:4d:5e"},
      {u"001a2b3c4d5e", "00:1a:2b:3c:4d:5e"},
      {u" 0:01a2b:3c-4d5.e ", "00:1a:2b:3c:4d:5e"},
      {u"00:1a:2b:3c:4d", kProblem},
      {u"00 1a 2b 3c 4d 5e", kProblem},
      {u"", kProblem},
      {u"00:1a:2b:3c:4d:5g", kProblem},
      {u"00:1a:2b:3c:4d:5e:6f", kProblem},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(u"mac", c.text), c.result) << Encode(c.text);
  auto info = Syntax::NativeTypes::Get(u"mac");
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->HasStringMethod(u"upper"));
  EXPECT_EQ(Encode(info->Ordering), "text");
}

TEST(MacPortTypeTest, Ports) {
  // 0 and 65536 are read as whole numbers and then fail the range check, while 99999999999 already
  // gets the whole-number message. Leading zeros are dropped: "080" gives 80.
  const std::string kWhole = "!it must be a whole number from 1 to 65535";
  const std::string kRange = "!it must be from 1 to 65535";
  struct Case {
    std::u16string text;
    std::string result;
  } cases[] = {
      {u"0", kRange},    {u"65536", kRange}, {u"99999999999", kWhole},
      {u"-1", kWhole},   {u"+80", kWhole},   {u"80.0", kWhole},
      {u"8o", kWhole},   {u"", kWhole},      {u"080", "80"},
      {u" 443 ", "443"}, {u"1", "1"},        {u"65535", "65535"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(u"port", c.text), c.result) << Encode(c.text);
  // A port is a plain number once read.
  const NativeType* port = NativeTypeRegistry::Get(u"port");
  Value p = port->Coerce(Value::Number(8080));
  ASSERT_TRUE(p.IsNumber());
  EXPECT_EQ(p.AsNumber(), 8080);
  // A number that can't be a port comes back as an unset value, not as an exception.
  EXPECT_TRUE(port->Coerce(Value::Number(80.5)).IsUnset());
  auto info = Syntax::NativeTypes::Get(u"port");
  ASSERT_NE(info, nullptr);
  EXPECT_FALSE(info->HasStringMethod(u"contains"));
  EXPECT_FALSE(info->TakesBareWords);
}

}  // namespace
}  // namespace Wendril::Core
