// Route patterns: normal forms, matching with captures, URLs back, and every construction error
// with its message.
#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Http/RoutePattern.h"
#include "Wendril.Http/RouteTable.h"

namespace Wendril::Http {
namespace {

using Core::MapObject;
using Core::Value;

// Builds patterns from a path and an optional where text and checks them mostly through tables.
// Captured flattens a match into name=value; pairs, so a failed match, an optional part left out
// and an empty rest of the path all read differently. Faults in a pattern or its rules are thrown
// by the constructor, while a missing value is reported only when Url is called. The static
// helpers are tested directly on text.
std::u16string Captured(const RoutePattern& pattern, std::u16string_view path) {
  RouteParams params;
  if (!pattern.TryMatch(path, params)) return u"no match";
  std::u16string text;
  for (const auto& [name, value] : params) {
    text += name + u"=" + (value ? *value : u"null") + u";";
  }
  return text;
}

TEST(RoutePattern, NormalisesAndJoins) {
  // Outer spaces and the closing slash go, and doubled slashes become one.
  EXPECT_EQ(RoutePattern::Normalise(u"  /a//b/ "), u"/a/b");
  EXPECT_EQ(RoutePattern::Normalise(u""), u"/");
  // A backslash counts as a slash, and a missing leading slash is added.
  EXPECT_EQ(RoutePattern::Normalise(u"a\\b"), u"/a/b");
  EXPECT_EQ(RoutePattern::Join(u"/api", u"/people"), u"/api/people");
  // Joining the root adds nothing, so a group's own page doesn't end in a slash.
  EXPECT_EQ(RoutePattern::Join(u"/admin", u"/"), u"/admin");
  EXPECT_EQ(RoutePattern::Join(u"/", u"x"), u"/x");
}

TEST(RoutePattern, Matches) {
  struct Case {
    const char16_t* Pattern;
    const char16_t* Where;
    const char16_t* Path;
    const char16_t* Result;
  };
  // Fixed parts match in any letter case and a closing slash is ignored, but captured text keeps
  // its case. A rule must cover the whole part, so [A-Z]{3} refuses ABCD, and it is
  // case-sensitive, so it refuses abc. The where text may have outer braces, quoted rules and a
  // trailing comma.
  const Case cases[] = {
      {u"/", nullptr, u"/", u""},
      {u"/", nullptr, u"", u""},
      {u"/people/{id}", nullptr, u"/People/42/", u"id=42;"},
      {u"/people/{id}", nullptr, u"/people/42/edit", u"no match"},
      {u"/people/{id}", u"id: int", u"/people/x", u"no match"},
      {u"/people/{id}", u"{ id: INT }", u"/people/-7", u"id=-7;"},
      {u"/files/{path*}", nullptr, u"/files", u"path=;"},
      {u"/files/{path*}", nullptr, u"/files/a/b", u"path=a/b;"},
      {u"/posts/{year?}/{month?}", nullptr, u"/posts", u"year=null;month=null;"},
      {u"/posts/{year?}/{month?}", nullptr, u"/posts/2024", u"year=2024;month=null;"},
      {u"/c/{code}", u"code: [A-Z]{3}", u"/c/ABCD", u"no match"},
      {u"/c/{code}/{n}", u"code: [A-Z]{3}, n: int", u"/c/ABC/1", u"code=ABC;n=1;"},
      {u"/c/{code}/{n}", u"code: [A-Z]{3}, n: int", u"/c/abc/1", u"no match"},
      {u"/s/{slug}", u"slug: 'slug',", u"/s/a-b", u"slug=a-b;"},
      {u"/Name/{Who}", nullptr, u"/name/Ann", u"Who=Ann;"},
  };
  for (const Case& c : cases) {
    // A null Where means no rules at all; it has to become an empty optional, since a string can't
    // be built from a null pointer.
    std::optional<std::u16string> where;
    if (c.Where) where = c.Where;
    RoutePattern pattern(c.Pattern, where);
    EXPECT_EQ(Captured(pattern, c.Path), c.Result);
  }
}

TEST(RoutePattern, Urls) {
  auto values = MapObject::Make();
  values->Set(u"id", Value::Number(3));
  values->Set(u"page", Value::Number(2));
  // A null value is left out of the URL. id fills its place in the path, and page, which the
  // pattern doesn't name, goes to the query.
  values->Set(u"skip", Value());
  EXPECT_EQ(RoutePattern(u"/people/{id}", std::nullopt).Url(Value::Object(values)),
            u"/people/3?page=2");
  auto path = MapObject::Make();
  // In a rest parameter the slash still separates parts, so only the space is escaped.
  path->Set(u"path", Value::Text(u"a b/c"));
  EXPECT_EQ(RoutePattern(u"/files/{path*}", std::nullopt).Url(Value::Object(path)),
            u"/files/a%20b/c");
  EXPECT_EQ(RoutePattern(u"/", std::nullopt).Url(Value()), u"/");
  try {
    RoutePattern(u"/people/{id}", std::nullopt).Url(Value());
    // Reached only if Url didn't throw; without it the test would pass with no message checked.
    ADD_FAILURE();
  } catch (const Core::WendrilException& error) {
    EXPECT_EQ(error.Type(), u"Argument");
    EXPECT_EQ(error.Message(), u"The route /people/{id} needs a value for id.");
  }
}

TEST(RoutePattern, Errors) {
  struct Case {
    const char16_t* Pattern;
    const char16_t* Where;
    // Null when only the start of the message can be compared.
    const char16_t* Message;
  };
  // An empty piece between two commas is an error, unlike the trailing comma accepted above. The
  // last row names a parameter the route lacks and also gives it a broken pattern; the broken
  // pattern is what must be reported.
  const Case cases[] = {
      {u"/a/{?}", nullptr,
       u"'{?}' in the route /a/{?} isn't a parameter. Write {name}, {name?} or {name*}."},
      {u"/a/{x y}", nullptr,
       u"'{x y}' in the route /a/{x y} isn't a parameter. Write {name}, {name?} or {name*}."},
      {u"/a/{rest*}/b", nullptr,
       u"{rest*} takes the rest of the path, so it must come last in /a/{rest*}/b."},
      {u"/posts/{year?}/archive", nullptr,
       u"Only the last parts of /posts/{year?}/archive can be optional."},
      {u"/a/{x?}/{rest*}", nullptr, u"Only the last parts of /a/{x?}/{rest*} can be optional."},
      {u"/a/{id}/{id}", nullptr, u"{id} is used twice in /a/{id}/{id}."},
      {u"/a/x{id}", nullptr,
       u"'x{id}' in the route /a/x{id}: a parameter is a whole part of the path, such as "
       u"/people/{id}."},
      {u"/a/{}", nullptr,
       u"'{}' in the route /a/{}: a parameter is a whole part of the path, such as /people/{id}."},
      {u"/people/{id}", u"slug: slug", u"where names 'slug', but /people/{id} has no {slug}."},
      {u"/p/{id}", u"id: int, id: alpha", u"where has more than one rule for 'id'."},
      {u"/p/{id}", u"id int",
       u"Invalid route constraint 'id int'. Write name: rule pairs such as where: { id: int }."},
      {u"/p/{id}", u"id: int,, x: int",
       u"Invalid route constraint ''. Write name: rule pairs such as where: { id: int }."},
      {u"/p/{slug}", u"slug: slug, other: (", nullptr},
  };
  for (const Case& c : cases) {
    std::optional<std::u16string> where;
    if (c.Where) where = c.Where;
    try {
      RoutePattern pattern(c.Pattern, where);
      ADD_FAILURE() << "built";
    } catch (const Core::WendrilException& error) {
      EXPECT_EQ(error.Type(), u"Http");
      if (c.Message) {
        EXPECT_EQ(error.Message(), c.Message);
      } else {
        // The text after the bracket is left unchecked, so the test doesn't depend on how the
        // regular expression error is worded.
        EXPECT_TRUE(error.Message().starts_with(u"where: '(' for other isn't a valid pattern ("));
      }
    }
  }
}

TEST(RoutePattern, SplitsTopLevel) {
  // The comma inside the quotes doesn't split. The pieces keep their leading spaces, and the
  // trailing comma adds no empty fourth piece.
  auto pieces = RoutePattern::SplitTopLevel(u"code: [A-Z]{3}, n: int, s: 'a,b',");
  // Stops the test here on a wrong count, because the lines below index the pieces.
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0], u"code: [A-Z]{3}");
  EXPECT_EQ(pieces[1], u" n: int");
  EXPECT_EQ(pieces[2], u" s: 'a,b'");
}

}  // namespace
}  // namespace Wendril::Http
