// The Cache-Control directive language, entity tags and If-None-Match matching.
#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Http/HttpCaching.h"

namespace Wendril::Http {
namespace {

const std::u16string kList =
    u"Use a number of seconds (300), public, private, no-cache, no-store, no-transform, "
    u"must-revalidate, proxy-revalidate, must-understand, immutable, or max-age=seconds, "
    u"s-maxage=seconds, stale-while-revalidate=seconds, stale-if-error=seconds.";

TEST(HttpCaching, NormalisesDirectives) {
  struct Case {
    std::u16string Text, Normal;
  } cases[] = {
      {u"300", u"public, max-age=300"},
      {u"no-store, 60", u"no-store, max-age=60"},
      {u"private;60", u"private, max-age=60"},
      {u"public;public", u"public"},
      {u"MAX_AGE = 60", u"max-age=60"},
      {u" Immutable ; s-maxage=5 ", u"immutable, s-maxage=5"},
  };
  for (const auto& c : cases) {
    std::u16string normal = HttpCaching::CacheControl(c.Text);
    EXPECT_EQ(normal, c.Normal);
    EXPECT_EQ(HttpCaching::CacheControl(normal), normal);
  }
}

TEST(HttpCaching, RefusesWhatIsNoDirective) {
  struct Case {
    std::u16string Text, Message;
  } cases[] = {
      {u",", u"Cache-Control needs at least one directive, such as 300 or no-store."},
      {u"", u"Cache-Control needs at least one directive, such as 300 or no-store."},
      {u"public, Max-Age=", u"'Max-Age=' isn't a Cache-Control directive. " + kList},
      {u"=5", u"'=5' isn't a Cache-Control directive. " + kList},
      {u"foo=1", u"'foo=1' isn't a Cache-Control directive. " + kList},
      {u"forever", u"'forever' isn't a Cache-Control directive. " + kList},
  };
  for (const auto& c : cases) {
    try {
      HttpCaching::CacheControl(c.Text);
      ADD_FAILURE() << "no error";
    } catch (const Core::WendrilException& error) {
      EXPECT_EQ(error.Message(), c.Message);
      EXPECT_EQ(error.Type(), u"Http");
    }
  }
}

TEST(HttpCaching, TagsAreTheDigestsFirst27Base64UrlCharacters) {
  // SHA-256 of "the same text" in base64url begins pwtmN23P0vp1UbRoAs0_7Lj_qG0.
  EXPECT_EQ(HttpCaching::Tag("the same text", false), u"\"pwtmN23P0vp1UbRoAs0_7Lj_qG0\"");
  EXPECT_EQ(HttpCaching::Tag("the same text", true), u"W/\"pwtmN23P0vp1UbRoAs0_7Lj_qG0\"");
  EXPECT_EQ(HttpCaching::TagFor(Core::Value::Text(u"the same text"), false),
            u"\"pwtmN23P0vp1UbRoAs0_7Lj_qG0\"");
}

TEST(HttpCaching, MatchesIfNoneMatchWeakly) {
  const std::u16string tag = u"\"abc\"";
  struct Case {
    std::optional<std::u16string> Header;
    bool Matches;
  } cases[] = {
      {std::nullopt, false},
      {u"  ", false},
      {u"*", true},
      {u"W/\"abc\"", true},
      {u"\"x\", \"abc\"", true},
      {u"\"x\",,\"y\"", false},
      {u"\"abcd\"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HttpCaching::Matches(c.Header, tag), c.Matches)
        << (c.Header ? std::string(c.Header->begin(), c.Header->end()) : "none");
  }
  EXPECT_TRUE(HttpCaching::Matches(u"\"abc\"", u"W/\"abc\""));
  EXPECT_FALSE(HttpCaching::Matches(u"*", u""));
}

}  // namespace
}  // namespace Wendril::Http
