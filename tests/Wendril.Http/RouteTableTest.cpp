// Matching a method and path over the table, names and URLs, and signed links.
#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Http/BuiltInMiddleware.h"
#include "Wendril.Http/RouteTable.h"
#include "Wendril.Http/SignedUrls.h"

namespace Wendril::Http {
namespace {

// Exercises three parts that work on a request's address: the route table, signed links and the
// client's address. Routes are tried in the order they were added, so the tests identify an answer
// by its position in Routes(). A signed link is made by Sign and then checked by IsValid against a
// time passed in as a number, so no test waits on a clock. The address tests use a small lambda in
// place of request headers.
std::shared_ptr<Route> Make(std::vector<std::u16string> methods, const char16_t* path,
                            std::optional<std::u16string> name = std::nullopt) {
  auto route = std::make_shared<Route>();
  route->Methods = std::move(methods);
  route->Pattern = std::make_shared<const RoutePattern>(path, std::nullopt);
  route->Name = std::move(name);
  return route;
}

TEST(RouteTable, FirstRouteThatAllowsTheMethodAnswers) {
  RouteTable table;
  table.Add(Make({u"GET"}, u"/a"));
  table.Add(Make({u"POST"}, u"/a"));
  table.Add(Make({u"POST"}, u"/b"));
  table.Add(Make({u"GET"}, u"/b/{id?}"));
  // The path is known but no route takes PUT, so there is a match without an Answer. Allowed
  // gathers the methods of both /a routes and adds HEAD because GET is there; PathRoute is the
  // first route whose path fitted.
  auto put = table.Match(u"PUT", u"/a");
  ASSERT_TRUE(put);
  EXPECT_EQ(put->Answer, nullptr);
  EXPECT_EQ(*put->Allowed, (std::vector<std::u16string>{u"GET", u"POST", u"HEAD"}));
  EXPECT_EQ(put->PathRoute, table.Routes()[0].get());
  // HEAD is answered by the GET route.
  EXPECT_EQ(table.Match(u"HEAD", u"/a")->Answer, table.Routes()[0].get());
  // The POST route for /b comes first but doesn't take GET, so the search goes on to /b/{id?},
  // whose optional part may be absent.
  EXPECT_EQ(table.Match(u"GET", u"/b")->Answer, table.Routes()[3].get());
  EXPECT_FALSE(table.Match(u"GET", u"/c"));
  // Request paths aren't tidied the way patterns are: a doubled slash or a backslash means no
  // match.
  EXPECT_FALSE(table.Match(u"GET", u"//a"));
  EXPECT_FALSE(table.Match(u"GET", u"/a\\b"));
}

TEST(RouteTable, NamesAreUnique) {
  RouteTable table;
  table.Add(Make({u"GET"}, u"/people/{id}", u"people.show"));
  // Unnamed routes may repeat a path; only names have to differ.
  table.Add(Make({u"GET"}, u"/x"));
  table.Add(Make({u"GET"}, u"/x"));
  try {
    table.Add(Make({u"GET", u"POST"}, u"/other", u"people.show"));
    ADD_FAILURE();
  } catch (const Core::WendrilException& error) {
    EXPECT_EQ(error.Message(),
              u"Two routes are named people.show: GET /people/{id} and GET|POST /other. Route "
              u"names must be unique.");
  }
  // Three, not four: the refused route wasn't left in the table.
  EXPECT_EQ(table.Routes().size(), 3u);
  try {
    table.Url(u"people.shwo", Core::Value());
    ADD_FAILURE();
  } catch (const Core::WendrilException& error) {
    EXPECT_EQ(error.Message(), u"There is no route named 'people.shwo'. Did you mean people.show?");
  }
}

TEST(SignedUrls, SignAndCheck) {
  std::u16string plain = SignedUrls::Sign(u"/report#top", std::nullopt);
  ASSERT_TRUE(plain.starts_with(u"/report?signature="));
  // The signature is 64 characters long, and the #top fragment was dropped before it was added.
  EXPECT_EQ(plain.size(), std::u16string(u"/report?signature=").size() + 64);
  EXPECT_TRUE(SignedUrls::IsValid(plain, 0));
  // The expiry joins the query ahead of the signature, and the existing parameters keep their
  // order.
  std::u16string spaced = SignedUrls::Sign(u"/a b?x=1&y=2", 2000);
  EXPECT_TRUE(spaced.starts_with(u"/a b?x=1&y=2&expires=2000&signature="));
  EXPECT_TRUE(SignedUrls::IsValid(spaced, 1999.5));
  // Skips the four characters of '/a b' and puts the escaped form in their place; the same
  // signature must still hold, since clients may send the space as %20.
  std::u16string encoded = u"/a%20b" + spaced.substr(4);
  EXPECT_TRUE(SignedUrls::IsValid(encoded, 1999.5));
  // The expiry moment itself is already too late: 1999.5 passes and 2000 doesn't.
  EXPECT_FALSE(SignedUrls::IsValid(spaced, 2000));
  std::u16string reordered = spaced;
  // The seven characters of the query are swapped for the same pairs in another order, which
  // breaks the signature.
  reordered.replace(reordered.find(u"x=1&y=2"), 7, u"y=2&x=1");
  EXPECT_FALSE(SignedUrls::IsValid(reordered, 0));
  EXPECT_FALSE(SignedUrls::IsValid(plain + u"#later", 0));
  EXPECT_FALSE(SignedUrls::IsValid(u"", 0));
  EXPECT_FALSE(SignedUrls::IsValid(u"signature=abc", 0));
  // These links carry a signature made for them, so it is the expiry text that gets them refused.
  // Read loosely, +5 and 1e9 would both be later than the time 0 used here.
  for (const char16_t* expiry : {u"+5", u"1e9", u""}) {
    std::u16string url = SignedUrls::Sign(u"/r?expires=" + std::u16string(expiry), std::nullopt);
    EXPECT_FALSE(SignedUrls::IsValid(url, 0)) << std::string(url.begin(), url.end());
  }
}

TEST(ClientAddress, GroupsAndProxies) {
  // IPv6 addresses are grouped by their first four parts, so this address and the next fall into
  // one group.
  EXPECT_EQ(ClientAddress::Group(u"2001:db8:1:2:aaaa::1"), u"2001:db8:1:2::/64");
  EXPECT_EQ(ClientAddress::Group(u"2001:db8:1:2:bbbb::9"), u"2001:db8:1:2::/64");
  // An IPv4 address written in IPv6 form is grouped as plain IPv4, not by a /64.
  EXPECT_EQ(ClientAddress::Group(u"::ffff:10.0.0.1"), u"10.0.0.1");
  // The zone after % is dropped, and the parts hidden by :: are written out as zeros.
  EXPECT_EQ(ClientAddress::Group(u"fe80::1%eth0"), u"fe80:0:0:0::/64");
  EXPECT_EQ(ClientAddress::Group(u"not an address"), u"not an address");
  auto headers = [](std::u16string_view name) -> std::optional<std::u16string> {
    if (name == u"X-Proxy-Secret") return u"s3cret";
    if (name == u"X-Forwarded-For") return u"1.1.1.1, 2.2.2.2 ,";
    return std::nullopt;
  };
  EXPECT_EQ(ClientAddress::Of(u"9.9.9.9", headers, u"X-Proxy-Secret", u"s3cret"), u"2.2.2.2");
  // When the secret differs, or none is configured as in the next check, the forwarded header is
  // ignored and the connection's own address stands.
  EXPECT_EQ(ClientAddress::Of(u"9.9.9.9", headers, u"X-Proxy-Secret", u"other"), u"9.9.9.9");
  EXPECT_EQ(ClientAddress::Of(u"9.9.9.9", headers, u"X-Proxy-Secret", std::nullopt), u"9.9.9.9");
  // With no connection address either, the answer falls back to the loopback address.
  EXPECT_EQ(ClientAddress::Of(std::nullopt, headers, u"X-Proxy-Secret", std::nullopt),
            u"127.0.0.1");
}

}  // namespace
}  // namespace Wendril::Http
