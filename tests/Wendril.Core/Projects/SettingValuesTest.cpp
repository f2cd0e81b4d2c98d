/*
 * Runs tables of inputs through the static ProjectConfig helpers that read a byte size, a duration
 * in seconds, a bool or an absolute address. In the first three, nullopt marks a value that is
 * refused. Bytes and AbsoluteUri are judged by their result alone, while Duration and Bool also
 * get a setting's key and a config, in which a refused value must leave exactly one warning that
 * names the key.
 */
#include <gtest/gtest.h>

#include "ProjectTestSupport.h"
#include "Wendril.Core/Projects/ProjectJson.h"

namespace Wendril::Core::Testing {
namespace {

// One JSON value, kept alive with its document.
struct Json {
  std::shared_ptr<const JsonDocument> doc;
  explicit Json(std::string_view text) : doc(ProjectConfig::ParseJson(U(text), u"test.json")) {}
  // The element is built from the document that doc holds, so use it only while this Json lives.
  JsonElement Element() const { return JsonElement{doc->Doc}; }
};

// Units step by 1024 with or without the "i", so "2.5 GB" is 2.5 * 1073741824 = 2684354560. A
// fraction is fine in text if the total is at least a byte: "1.5KB" is 1536, but "0.5B" is
// refused, and so is the bare number 1.5. "9999999999GB" comes to about 1.07e19, more than an
// int64_t can hold.
TEST(SettingValues, Bytes) {
  struct Case {
    const char* json;
    std::optional<int64_t> bytes;
  } cases[] = {
      {"1048576", 1048576},
      {"\"1MB\"", 1048576},
      {"\"1 mb\"", 1048576},
      {"\"1MiB\"", 1048576},
      {"\"1024KB\"", 1048576},
      {"\"2.5 GB\"", 2684354560},
      {"\"10\"", 10},
      {"\"1.0\"", 1},
      {"\"1.5KB\"", 1536},
      {"\" 8mb \"", 8388608},
      {"0", std::nullopt},
      {"-5", std::nullopt},
      {"1.5", std::nullopt},
      {"\"\"", std::nullopt},
      {"\"1 TB\"", std::nullopt},
      {"\"1,000\"", std::nullopt},
      {"\"MB\"", std::nullopt},
      {"\"0.5B\"", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
      {"[1]", std::nullopt},
      {"\"9999999999GB\"", std::nullopt},
  };
  for (const Case& c : cases) {
    // The temporary Json lasts until the end of the full expression, so its document outlives the
    // call.
    EXPECT_EQ(ProjectConfig::Bytes(Json(c.json).Element()), c.bytes) << c.json;
  }
}

// Bare numbers and digits in text are seconds, and "30d" is 30 * 86400 = 2592000. The result must
// be above zero, so "0s" is refused like 0 and -1; months and years are refused too.
TEST(SettingValues, Duration) {
  struct Case {
    const char* json;
    std::optional<double> seconds;
  } cases[] = {
      {"90", 90.0},
      {"\"90\"", 90.0},
      {"\"15m\"", 900.0},
      {"\"1h30m\"", 5400.0},
      {"\"2h\"", 7200.0},
      {"\"30d\"", 2592000.0},
      {"0.5", 0.5},
      {"\"PT1H30M\"", 5400.0},
      {"0", std::nullopt},
      {"-1", std::nullopt},
      {"\"0s\"", std::nullopt},
      {"\"1mo\"", std::nullopt},
      {"\"1y\"", std::nullopt},
      {"\"soon\"", std::nullopt},
      {"true", std::nullopt},
  };
  for (const Case& c : cases) {
    // A new config for each row keeps the warnings of earlier rows out of the count.
    ProjectConfig config;
    EXPECT_EQ(ProjectConfig::Duration(Json(c.json).Element(), u"http.auth.lifetime", config),
              c.seconds)
        << c.json;
    if (c.seconds) {
      EXPECT_TRUE(config.Warnings.empty()) << c.json;
    } else {
      // ASSERT, as the next check reads Warnings[0]; a failure here ends the whole test, not just
      // this row.
      ASSERT_EQ(config.Warnings.size(), 1u) << c.json;
      EXPECT_EQ(N(config.Warnings[0]),
                "http.auth.lifetime should be a number of seconds, or text such as \"15m\", "
                "\"2h\" or \"30d\".");
    }
  }
}

// Nothing is converted: the text "true" and the number 1 are refused like null.
TEST(SettingValues, Bool) {
  struct Case {
    const char* json;
    std::optional<bool> value;
  } cases[] = {{"true", true},
               {"false", false},
               {"\"true\"", std::nullopt},
               {"null", std::nullopt},
               {"1", std::nullopt}};
  for (const Case& c : cases) {
    ProjectConfig config;
    EXPECT_EQ(ProjectConfig::Bool(Json(c.json).Element(), u"serve.docs", config), c.value)
        << c.json;
    EXPECT_EQ(config.Warnings.size(), c.value ? 0u : 1u) << c.json;
    if (!c.value) {
      EXPECT_EQ(N(config.Warnings[0]), "serve.docs should be true or false.");
    }
  }
}

// The loopback flag only opens plain http to this machine's own hosts: localhost passes with it
// and fails without it, and example.com over http fails even with it. The https rows pass with
// either value, provided there is a host and no space.
TEST(SettingValues, AbsoluteUri) {
  struct Case {
    const char* text;
    bool loopback;
    bool accepted;
  } cases[] = {
      {"https://accounts.example.com", false, true},
      {"https://accounts.example.com/path?q=1", true, true},
      {"http://localhost:5000/callback", true, true},
      {"http://127.0.0.1:5000", true, true},
      {"http://localhost:5000", false, false},
      {"http://example.com", true, false},
      {"/auth/callback", true, false},
      {"ftp://example.com", true, false},
      {"https://", true, false},
      {"https://exa mple.com", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProjectConfig::AbsoluteUri(U(c.text), c.loopback), c.accepted) << c.text;
  }
  EXPECT_FALSE(ProjectConfig::AbsoluteUri(std::nullopt, true));
}

}  // namespace
}  // namespace Wendril::Core::Testing
