#include <string>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Natives/DomainType.h"
#include "Wendril.Core/Runtime/Natives/EmailType.h"
#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Natives/UrlType.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;

std::string Read(std::u16string_view type, std::u16string_view text) {
  Value v;
  std::optional<std::u16string> problem;
  if (!NativeTypeRegistry::Get(type)->Parse(text, v, problem)) {
    return "!" + Encode(problem.value_or(u""));
  }
  return Encode(Values::ToStr(v));
}

Value Make(std::u16string_view type, std::u16string_view text) {
  Value v;
  std::optional<std::u16string> problem;
  EXPECT_TRUE(NativeTypeRegistry::Get(type)->Parse(text, v, problem)) << Encode(text);
  return v;
}

std::string Part(const Value& v, std::u16string_view name) {
  auto* text = dynamic_cast<NativeText*>(v.Object());
  const Value* part = text ? text->Part(name) : nullptr;
  return part ? Encode(Values::ToStr(*part)) : "(none)";
}

template <typename F>
std::string Outcome(F&& f) {
  try {
    return Encode(Values::ToStr(f()));
  } catch (const WendrilException& e) {
    return "!" + Encode(e.Type()) + ": " + Encode(e.Message());
  }
}

TEST(WebTypesTest, Domains) {
  struct Case {
    std::u16string text;
    std::string result;
  } cases[] = {
      {u"  Example.COM.. ", "example.com"},
      {u"api.example.com.", "api.example.com"},
      {u"Bücher.example", "bücher.example"},
      {u"xn--bcher-kva.example", "bücher.example"},
      {u"localhost", "!it needs a dot, as in example.com"},
      {u"example.123", "!its last part can't be a number (that is an IP address)"},
      {u"my_host.example.com", "!'_' can't be used in a domain"},
      {u"a..b", "!it isn't a valid domain name"},
      {u"-a.com", "!it isn't a valid domain name"},
      {u"", "!it isn't a valid domain name"},
      {std::u16string(64, u'a') + u".com", "!it isn't a valid domain name"},
      {std::u16string(63, u'a') + u".com", Encode(std::u16string(63, u'a') + u".com")},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(u"domain", c.text), c.result) << Encode(c.text);
  Value d = Make(u"domain", u"Bücher.example.co.uk");
  EXPECT_EQ(Part(d, u"ascii"), "xn--bcher-kva.example.co.uk");
  EXPECT_EQ(Part(d, u"tld"), "uk");
  EXPECT_EQ(Part(d, u"labels"), "bücher, example, co, uk");
}

TEST(WebTypesTest, Subdomains) {
  Value d = Make(u"domain", u"api.example.com");
  struct Case {
    std::u16string other;
    bool result;
  } cases[] = {
      {u"api.example.com", true}, {u"example.com.", true}, {u"EXAMPLE.com", true},
      {u" com ", true},           {u"ample.com", false},   {u"", false},
      {u"other.com", false},      {u"a..b", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DomainType::IsSubdomainOf(d, Value::Text(c.other)), c.result) << Encode(c.other);
  }
  EXPECT_TRUE(DomainType::IsSubdomainOf(Make(u"domain", u"shop.bücher.de"),
                                        Value::Text(u"xn--bcher-kva.de")));
}

TEST(WebTypesTest, UrlReading) {
  struct Case {
    std::u16string text;
    std::string result;
  } cases[] = {
      {u" HTTPS://EXAMPLE.COM/Path?Q=1 ", "https://example.com/Path?Q=1"},
      {u"http://User:Pw@Example.com:8080/a", "http://User:Pw@example.com:8080/a"},
      {u"https://example.com", "https://example.com"},
      {u"http://[2001:DB8::1]:81/x", "http://[2001:db8::1]:81/x"},
      {u"", "!it is empty"},
      {u"https://exa mple.com", "!it has a space in it (write it as %20)"},
      {u"mailto:ada@example.com", "!it needs a scheme, as in https://mailto:ada@example.com"},
      {u"//example.com/a", "!it needs a scheme, as in https://example.com/a"},
      {u"://example.com", "!it needs a scheme, as in https://://example.com"},
      {u"file:///etc/passwd", "!file: isn't a web scheme (use http, https, ftp, ws, wss)"},
      {u"ftp://", "!it has no host after ftp://"},
      {u"http://:80/", "!it has no host after http://"},
      {u"http://example.com:8x/", "!it has no host after http://"},
      {u"http://[::1/", "!it has no host after http://"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(u"url", c.text), c.result) << Encode(c.text);
}

TEST(WebTypesTest, UrlParts) {
  struct Case {
    std::u16string text, part;
    std::string result;
  } cases[] = {
      {u"https://example.com", u"port", "443"},
      {u"ws://example.com", u"port", "80"},
      {u"ftp://example.com", u"port", "21"},
      {u"https://example.com:8443/docs", u"port", "8443"},
      {u"https://example.com", u"path", "/"},
      {u"https://example.com/a/./b/../c", u"path", "/a/c"},
      {u"https://example.com/?a=1&a=2", u"query", "{\"a\":\"2\"}"},
      {u"https://example.com/?q=a+b%20c", u"query", "{\"q\":\"a b c\"}"},
      {u"https://example.com/?flag", u"query", "{\"flag\":\"\"}"},
      {u"https://example.com/x#Intro", u"fragment", "Intro"},
      {u"https://u:p@Example.com:8443/x", u"origin", "https://example.com:8443"},
      {u"https://Bücher.example/", u"host", "xn--bcher-kva.example"},
      {u"http://[::1]:8080/", u"host", "::1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Part(Make(u"url", c.text), c.part), c.result) << Encode(c.text);
  }
}

TEST(WebTypesTest, UrlRebuilding) {
  Value url = Make(u"url", u"https://example.com:8443/docs?page=2&q=cats#intro");
  auto map = [](std::initializer_list<std::pair<std::u16string, Value>> entries) {
    auto m = MapObject::Make();
    for (const auto& [k, v] : entries) m->Set(k, v);
    return Value::Object(m);
  };
  Value null_value;
  Value page3 = map({{u"page", Value::Number(3)}});
  Value no_page = map({{u"page", null_value}});
  Value yes = Value::Boolean(true);
  Value empty = Value::Text(u"");
  Value docs = Value::Text(u"docs");
  Value top = Value::Text(u"#a b/c");
  Value page_list = Value::Object(MakeRef<ListObject>(std::vector<Value>{Value::Text(u"page")}));
  struct Case {
    std::function<Value()> run;
    std::string result;
  } cases[] = {
      {[&] { return UrlType::With(url, nullptr, &page3, nullptr); },
       "https://example.com:8443/docs?page=3&q=cats#intro"},
      {[&] { return UrlType::With(url, nullptr, &no_page, nullptr); },
       "https://example.com:8443/docs?q=cats#intro"},
      {[&] { return UrlType::With(url, nullptr, nullptr, &empty); },
       "https://example.com:8443/docs?page=2&q=cats"},
      {[&] { return UrlType::With(url, &docs, nullptr, nullptr); },
       "https://example.com:8443/docs?page=2&q=cats#intro"},
      {[&] { return UrlType::With(url, nullptr, nullptr, &top); },
       "https://example.com:8443/docs?page=2&q=cats#a%20b/c"},
      {[&] { return UrlType::Without(url, &yes, &yes); }, "https://example.com:8443/docs"},
      {[&] { return UrlType::Without(url, &page_list, nullptr); },
       "https://example.com:8443/docs?q=cats#intro"},
      {[&] { return UrlType::Join(url, u"../img/a.png"); }, "https://example.com:8443/img/a.png"},
      {[&] { return UrlType::Join(url, u"/about"); }, "https://example.com:8443/about"},
      {[&] { return UrlType::Join(url, u"next?x=1"); }, "https://example.com:8443/next?x=1"},
      {[&] { return UrlType::Join(url, u"//other.org/p"); }, "https://other.org/p"},
      {[&] { return UrlType::Join(url, u"#top"); },
       "https://example.com:8443/docs?page=2&q=cats#top"},
      {[&] { return UrlType::Join(Make(u"url", u"https://Example.com:443/a/b"), u"c"); },
       "https://example.com/a/c"},
      {[&] { return UrlType::Join(url, u"mailto:ada@example.com"); },
       "!Value: 'mailto:ada@example.com' isn't a url: it needs a scheme, as in "
       "https://mailto:ada@example.com."},
  };
  for (const auto& c : cases) EXPECT_EQ(Outcome(c.run), c.result);
}

TEST(WebTypesTest, UrlOptions) {
  const NativeType& type = *NativeTypeRegistry::Get(u"url");
  auto problems = [&](std::u16string_view text, std::u16string_view key, Value option) {
    auto options = MapObject::Make();
    options->Set(key, option);
    std::string joined;
    for (const auto& p : type.OptionProblems(Make(u"url", text), *options)) {
      joined += (joined.empty() ? "" : "|") + Encode(p);
    }
    return joined;
  };
  EXPECT_EQ(problems(u"https://a.example.com", u"schemes", Value::Text(u"https:")), "");
  EXPECT_EQ(problems(u"http://a.example.com", u"schemes",
                     Value::Object(MakeRef<ListObject>(
                         std::vector<Value>{Value::Text(u"HTTPS"), Value::Text(u" wss ")}))),
            "must use https or wss");
  EXPECT_EQ(problems(u"https://a.example.com", u"hosts", Value::Text(u"Example.com")), "");
  EXPECT_EQ(problems(u"https://badexample.com", u"hosts", Value::Text(u"example.com")),
            "must be on example.com");
}

TEST(WebTypesTest, EmailAddresses) {
  const std::string local64(64, 'a');
  struct Case {
    std::u16string text;
    std::string result;
  } cases[] = {
      {u" Ada.Lovelace@Example.COM ", "Ada.Lovelace@example.com"},
      {u"иван@example.com", "иван@example.com"},
      {u"a@b.xn--p1ai", "a@b.xn--p1ai"},
      {std::u16string(64, u'a') + u"@example.com", local64 + "@example.com"},
      {std::u16string(65, u'a') + u"@example.com",
       "!the part before the @ is longer than 64 characters"},
      {u"a@" + std::u16string(63, u'b') + u"." + std::u16string(63, u'c') + u"." +
           std::u16string(63, u'd') + u"." + std::u16string(60, u'e'),
       "a@" + std::string(63, 'b') + "." + std::string(63, 'c') + "." + std::string(63, 'd') + "." +
           std::string(60, 'e')},
      {u"a@" + std::u16string(63, u'b') + u"." + std::u16string(63, u'c') + u"." +
           std::u16string(63, u'd') + u"." + std::u16string(61, u'e'),
       "!it is longer than 254 characters"},
      {u"", "!it is empty"},
      {u"ada", "!it has no @"},
      {u"a@b@c.com", "!it has more than one @"},
      {u"@example.com", "!there's nothing before the @"},
      {u"ada@", "!there's nothing after the @"},
      {u"ada lovelace@example.com", "!' ' can't be used before the @"},
      {u".ada@example.com",
       "!the part before the @ can't start or end with a dot, or have two dots in a row"},
      {u"a..b@example.com",
       "!the part before the @ can't start or end with a dot, or have two dots in a row"},
      {u"ada@localhost", "!the domain needs a dot, as in example.com"},
      {u"ada@example.c", "!'c' isn't a top-level domain"},
      {u"ada@example.c0m", "!'c0m' isn't a top-level domain"},
      {u"ada@my_host.com", "!'my_host.com' isn't a domain"},
      {u"ada@a..com", "!'a..com' isn't a domain"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(u"email", c.text), c.result) << Encode(c.text);
  Value a = Make(u"email", u"Ada@Example.com"), b = Make(u"email", u"Ada@example.COM");
  auto* email = dynamic_cast<EmailAddress*>(a.Object());
  ASSERT_NE(email, nullptr);
  EXPECT_EQ(Encode(email->Local), "Ada");
  EXPECT_EQ(Encode(email->Domain), "example.com");
  EXPECT_TRUE(a.Object()->OwnEquals(*b.Object()));
}

TEST(WebTypesTest, Handles) {
  struct Case {
    std::u16string text;
    std::string result;
  } cases[] = {
      {u"@Mixed.Case", "@mixed.case"},
      {u"@_x", "@_x"},
      {u" @ada ", "@ada"},
      {u"@" + std::u16string(30, u'a'), "@" + std::string(30, 'a')},
      {u"@" + std::u16string(31, u'a'), "!the name is longer than 30 characters"},
      {u"", "!it is empty"},
      {u"@", "!it needs a name after the @"},
      {u"Ada", "!it must start with @, as in @ada"},
      {std::u16string(31, u'a'), "!it must start with @, as in @name"},
      {u"@a b", "!' ' can't be used in a handle (use letters, digits, _, . and -)"},
      {u"@é", "!'é' can't be used in a handle (use letters, digits, _, . and -)"},
      {u"@-x", "!the name must start with a letter, a digit or _"},
      {u"@.x", "!the name must start with a letter, a digit or _"},
      {u"@x.", "!the name can't end with . or -"},
      {u"@x-", "!the name can't end with . or -"},
      {u"@a..b", "!the name can't have two dots in a row"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(u"handle", c.text), c.result) << Encode(c.text);
}

}  // namespace
}  // namespace Wendril::Core
