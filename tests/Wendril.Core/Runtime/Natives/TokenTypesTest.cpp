#include <string>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Natives/NativeTestSupport.h"
#include "Wendril.Core/Runtime/Natives/SlugType.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;
using Testing::Parse;
using Testing::Property;
using Testing::Read;

struct Case {
  std::u16string text;
  std::string result;
};

constexpr char16_t kHeader[] = u"eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9";
// {"sub":"42","exp":1000000000}, long past.
constexpr char16_t kPast[] = u"eyJzdWIiOiI0MiIsImV4cCI6MTAwMDAwMDAwMH0";
// {"sub":"42","exp":"soon"}
constexpr char16_t kTextExp[] = u"eyJzdWIiOiI0MiIsImV4cCI6InNvb24ifQ";
// {"exp":4102444800}, in 2100.
constexpr char16_t kFuture[] = u"eyJleHAiOjQxMDI0NDQ4MDB9";

std::u16string Token(std::u16string_view header, std::u16string_view payload,
                     std::u16string_view signature = u"c2ln") {
  return std::u16string(header) + u"." + std::u16string(payload) + u"." + std::u16string(signature);
}

TEST(TokenTypesTest, JwtReading) {
  const std::string kParts = "!it needs three parts separated by dots (header.payload.signature)";
  const std::string kNotJson = "!its header and payload must be base64url JSON";
  const std::string kObjects = "!its header and payload must be JSON objects";
  const std::string token = Encode(Token(kHeader, kPast));
  const Case cases[] = {
      {Token(kHeader, kPast), token},
      {u"  Bearer   " + Token(kHeader, kPast), token},
      {u"bEARER " + Token(kHeader, kPast), token},
      {u"Bearer\t" + Token(kHeader, kPast), kParts.substr(0, 1) + kNotJson.substr(1)},
      {Token(kHeader, kPast, u""), Encode(Token(kHeader, kPast, u""))},
      {u"a.b", kParts},
      {u"a.b.c.d", kParts},
      {Token(u"", kPast), kNotJson},
      {Token(kHeader, u"%%%"), kNotJson},
      {Token(u"WzEsMl0", kPast), kObjects},
      {Token(kHeader, u"WzEsMl0"), kObjects},
      // A trailing comma is JSON only to lenient readers.
      {Token(kHeader, u"eyJhIjoxLH0"), kNotJson},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(u"jwt", c.text), c.result) << Encode(c.text);
}

TEST(TokenTypesTest, JwtMembers) {
  EXPECT_EQ(Property(u"jwt", Token(kHeader, kPast), u"header"), R"({"alg":"HS256","typ":"JWT"})");
  EXPECT_EQ(Property(u"jwt", Token(kHeader, kPast), u"claims"), R"({"sub":"42","exp":1000000000})");
  EXPECT_EQ(Property(u"jwt", Token(kHeader, kPast), u"is_expired"), "true");
  EXPECT_EQ(Property(u"jwt", Token(kHeader, kFuture), u"is_expired"), "false");
  EXPECT_EQ(Property(u"jwt", Token(kHeader, kTextExp), u"expires"), "null");
  EXPECT_EQ(Property(u"jwt", Token(kHeader, kTextExp), u"is_expired"), "false");
  Value token = Parse(u"jwt", Token(kHeader, kFuture), nullptr);
  const NativeMember* expires =
      NativeTypeRegistry::Get(u"jwt")->MemberTable().Find(u"expires", true);
  Value when = expires->Getter(token);
  ASSERT_TRUE(when.IsDate());
  EXPECT_EQ(when.GetDateKind(), DateKind::Local);
}

TEST(TokenTypesTest, UuidSpellings) {
  const std::string canonical = "3f2a8c1e-9b7d-4c2a-8e1f-0a9b8c7d6e5f";
  const Case cases[] = {
      {u"3F2A8C1E-9B7D-4C2A-8E1F-0A9B8C7D6E5F", canonical},
      {u"{3f2a8c1e-9b7d-4c2a-8e1f-0a9b8c7d6e5f}", canonical},
      {u"urn:uuid:3f2a8c1e-9b7d-4c2a-8e1f-0a9b8c7d6e5f", canonical},
      {u" 3f2a8c1e9b7d4c2a8e1f0a9b8c7d6e5f ", canonical},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(u"uuid", c.text), c.result) << Encode(c.text);
  EXPECT_EQ(Read(u"uuid", u"nope").substr(0, 1), "!");
  EXPECT_EQ(Property(u"uuid", u"00000000-0000-0000-0000-000000000000", u"version"), "0");
  EXPECT_EQ(Property(u"uuid", u"ffffffff-ffff-ffff-ffff-ffffffffffff", u"version"), "15");
  EXPECT_EQ(Property(u"uuid", u"3f2a8c1e-9b7d-4c2a-8e1f-0a9b8c7d6e5f", u"timestamp"), "null");
  EXPECT_EQ(Property(u"uuid", u"017f22e2-79b0-7cc3-98c4-dc0c0c07398f", u"version"), "7");
  EXPECT_EQ(Property(u"uuid", u"017f22e2-79b0-7cc3-98c4-dc0c0c07398f", u"timestamp"),
            R"("2022-02-22T19:22:22.0000000Z")");
  EXPECT_EQ(Encode(NativeTypeRegistry::Get(u"uuid")->WithArticle()), "a uuid");
}

TEST(TokenTypesTest, Slugs) {
  const Case cases[] = {
      {u" my-first-post ", "my-first-post"},
      {u"a1", "a1"},
      {u"My-Post", "!use lowercase letters, digits and - (such as my-post)"},
      {u"hello world", "!use lowercase letters, digits and - (such as hello-world)"},
      {u"-post", "!it can't start or end with -"},
      {u"post-", "!it can't start or end with -"},
      {u"a--b", "!it can't have two dashes in a row"},
      {u"", "!it is empty"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(u"slug", c.text), c.result) << Encode(c.text);
  EXPECT_EQ(Property(u"slug", u"my-first-post", u"words"), R"(["my","first","post"])");

  const Case slugified[] = {
      {u"Hello, World!", "hello-world"},
      {u"Crème Brûlée recipes!", "creme-brulee-recipes"},
      {u"!!!", "post"},
      {u"", "post"},
      {u"  Ünïcödé  -- test ", "unicode-test"},
      {u"日本語 2024", "2024"},
  };
  for (const auto& c : slugified) {
    EXPECT_EQ(Encode(SlugType::Slugify(c.text)), c.result) << Encode(c.text);
  }
}

}  // namespace
}  // namespace Wendril::Core
