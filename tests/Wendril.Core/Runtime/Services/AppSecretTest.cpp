/*
 * Checks the signing and the encryption that hang on one secret text. A signature is tied to the
 * secret, the purpose and the signed text, and Verify must turn down a change in any of the three.
 * Encrypted values are compared as JSON after a round trip through Decrypt. Damaged or foreign
 * text must end in one fixed message of type Format, whatever the cause.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Services/AppSecret.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;

constexpr const char* kCannot =
    "This text can't be decrypted: it was changed, cut short, or encrypted with another "
    "WENDRIL_SECRET.";

// Turns the outcome into text that can be compared. Another kind of exception passes through and
// fails the test, and type stays as it was when nothing is thrown.
std::string ErrorOf(const std::function<void()>& f, std::u16string* type = nullptr) {
  try {
    f();
  } catch (const WendrilException& e) {
    if (type) *type = e.Type();
    return Encode(e.Message());
  }
  return "(no error)";
}

std::string Json(const Value& v) { return Encode(Values::ToJson(v, false)); }

TEST(AppSecret, Signatures) {
  auto keys = AppSecret::Keys::FromSecret(u"shared secret");
  auto same = AppSecret::Keys::FromSecret(u"shared secret");
  std::u16string signature = keys.Sign(u"urls", u"/pay?id=7");
  // 64 hex digits of four bits each carry 256 bits.
  ASSERT_EQ(signature.size(), 64u);
  for (char16_t c : signature) {
    EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'));
  }
  // Same secret, purpose and text: the same signature (another process sharing the secret).
  EXPECT_EQ(same.Sign(u"urls", u"/pay?id=7"), signature);
  EXPECT_NE(keys.Sign(u"sessions", u"/pay?id=7"), signature);
  // The trailing space counts: the secret is not trimmed before keys are made from it.
  EXPECT_NE(AppSecret::Keys::FromSecret(u"shared secret ").Sign(u"urls", u"/pay?id=7"), signature);

  std::u16string upper = signature;
  for (char16_t& c : upper) {
    // In this range lower and upper case lie 32 apart, so 'a' (97) becomes 'A' (65). Verify has to
    // accept both cases.
    if (c >= u'a' && c <= u'f') c = static_cast<char16_t>(c - 32);
  }
  std::u16string changed = signature;
  // The new digit depends on the old one, so the text is sure to differ even if it already held a
  // '0' here.
  changed[10] = changed[10] == u'0' ? u'1' : u'0';
  struct Case {
    std::optional<std::u16string> signature;
    bool valid;
  } cases[] = {
      {signature, true},         {upper, true}, {changed, false},      {signature.substr(1), false},
      {signature + u"0", false}, {u"", false},  {std::nullopt, false},
  };
  for (const auto& c : cases) {
    // Keeps a missing signature apart from an empty one; both must be refused.
    std::optional<std::u16string_view> given;
    if (c.signature) given = *c.signature;
    EXPECT_EQ(keys.Verify(u"urls", u"/pay?id=7", given), c.valid);
  }
  EXPECT_FALSE(keys.Verify(u"urls", u"/pay?id=8", signature));
  EXPECT_FALSE(AppSecret::Keys::FromSecret(u"other").Verify(u"urls", u"/pay?id=7", signature));
}

TEST(AppSecret, EncryptsAndDecrypts) {
  auto keys = AppSecret::Keys::FromSecret(u"k");
  Value value = Values::ParseJson(u"{\"user\": 7, \"roles\": [\"a\", \"b\"], \"note\": \"é\"}");
  std::u16string one = keys.Encrypt(value);
  std::u16string two = keys.Encrypt(value);
  // Equal values give different texts, so callers can't compare encrypted texts to find equal
  // values.
  EXPECT_NE(one, two);
  for (char16_t c : one) {
    EXPECT_TRUE((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                c == u'-' || c == u'_');
  }
  EXPECT_EQ(Json(keys.Decrypt(one)), Json(value));
  EXPECT_EQ(Json(keys.Decrypt(two)), Json(value));
  EXPECT_EQ(Json(keys.Decrypt(u"  " + one + u"\n")), Json(value));
  // Encrypt leaves the base64 padding off, but Decrypt also takes text that was padded to a
  // multiple of four.
  std::u16string padded = one;
  while (padded.size() % 4) padded += u'=';
  EXPECT_EQ(Json(keys.Decrypt(padded)), Json(value));
  EXPECT_EQ(Json(keys.Decrypt(keys.Encrypt(Value()))), "null");
  EXPECT_EQ(Json(AppSecret::Keys::FromSecret(u"k").Decrypt(one)), Json(value));
  // The process's own secret works the same way.
  EXPECT_EQ(Json(AppSecret::Decrypt(AppSecret::Encrypt(value))), Json(value));
}

TEST(AppSecret, RefusesEveryAlteredText) {
  auto keys = AppSecret::Keys::FromSecret(u"k");
  std::u16string good = keys.Encrypt(Values::ParseJson(u"{\"secret\": \"hunter2\"}"));
  std::vector<std::u16string> bad = {
      u"",
      u"   ",
      u"not base64!",
      u"AAAA",
      u"@@@@",
      good.substr(0, 38),
      good + u"A=A",
      AppSecret::Keys::FromSecret(u"another").Encrypt(Value::Text(u"x")),
  };
  // Every character changed, and every shorter prefix.
  for (std::size_t i = 0; i < good.size(); ++i) {
    std::u16string changed = good;
    changed[i] = changed[i] == u'A' ? u'B' : u'A';
    bad.push_back(changed);
    // With i at 0 this is the empty text, and the longest prefix lacks just the last character.
    bad.push_back(good.substr(0, i));
  }
  // Another version byte ("AQ" begins the text of version 1).
  std::u16string version = good;
  // In base64 'Q' is 16 and 'g' is 32, so the first byte goes from 1 to 2.
  version[1] = u'g';
  bad.push_back(version);
  for (const auto& text : bad) {
    std::u16string type;
    // One message for every cause keeps a caller from learning which check failed.
    std::string message = ErrorOf([&] { keys.Decrypt(text); }, &type);
    EXPECT_EQ(message, kCannot) << Encode(text);
    EXPECT_EQ(type, u"Format");
  }
  EXPECT_EQ(ErrorOf([&] { keys.Decrypt(std::nullopt); }), kCannot);
  EXPECT_EQ(ErrorOf([&] { AppSecret::Decrypt(good); }), kCannot);
}

}  // namespace
}  // namespace Wendril::Core
