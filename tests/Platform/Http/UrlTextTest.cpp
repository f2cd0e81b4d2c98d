/*
 * Checks how UrlText::ResolveOnSite turns a link's reference into a path of the site, through one
 * table of references and expected results. A null result in the table means the reference must be
 * refused, even when it names a local address.
 */
#include <gtest/gtest.h>

#include "Platform/Http/UrlText.h"

namespace Wendril::Platform::Http {
namespace {

TEST(UrlText, ResolvesPathsAsABrowserDoesOnTheSite) {
  struct Case {
    const char* Reference;
    const char* Resolved;  // null: not a page of the site
  };
  const Case cases[] = {
      {"/", "/"},
      {"/a/./b/../c", "/a/c"},
      {"/../../etc/passwd", "/etc/passwd"},
      {"/blog/hello world", "/blog/hello%20world"},
      {"/caf\xC3\xA9", "/caf%C3%A9"},
      {"/a?x=1&y=two words", "/a?x=1&y=two%20words"},
      {"/a#part", "/a"},
      {"/a%2Fb", "/a%2Fb"},
      {"//other.example/x", nullptr},
      {"http://other.example/", nullptr},
      {"http://127.0.0.1:8080/", nullptr},
  };
  for (const Case& c : cases) {
    auto resolved = UrlText::ResolveOnSite(c.Reference);
    if (c.Resolved) {
      // ASSERT_TRUE ends the test here on an empty result, because the next line dereferences it.
      ASSERT_TRUE(resolved) << c.Reference;
      EXPECT_EQ(*resolved, c.Resolved) << c.Reference;
    } else {
      // A wrongly accepted reference is printed with what it resolved to; value_or keeps the
      // message valid when the result is empty, as it should be.
      EXPECT_FALSE(resolved) << c.Reference << " gave " << resolved.value_or("");
    }
  }
}

}  // namespace
}  // namespace Wendril::Platform::Http
