// The OpenAPI writers' edge cases: YAML scalars that must be quoted, empty maps and lists,
// list items that are maps, and the helpers the document builder relies on.
#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Http/OpenApi.h"

namespace Wendril::Http {
namespace {

using Core::ListObject;
using Core::MapObject;
using Core::Value;

// Gives small values to the static OpenApi functions and compares the exact text or schema that
// comes back. Scalar is checked by itself first; then one nested document goes through both ToYaml
// and ToJson, and the last test takes the path, status and rule helpers one by one. The tests
// share no state.
TEST(OpenApi, QuotesYamlScalarsThatWouldReadAsSomethingElse) {
  struct Case {
    std::u16string Text, Written;
  } cases[] = {
      {u"yes", u"\"yes\""},
      {u"No", u"\"No\""},
      {u"~", u"\"~\""},
      {u"-1", u"\"-1\""},
      {u"ends ", u"\"ends \""},
      {u"a: b", u"\"a: b\""},
      {u"", u"\"\""},
      {u"3.1.0", u"\"3.1.0\""},
      {u"/people/{id}", u"/people/{id}"},
      {u"application/json", u"application/json"},
      {u"#/components/schemas/Error", u"\"#/components/schemas/Error\""},
      {u"Say \"hi\"", u"\"Say \\\"hi\\\"\""},
  };
  // Text is quoted when a YAML reader could take it for a boolean, null, number, comment or
  // mapping; braces and slashes inside a path leave it plain.
  for (const auto& c : cases) EXPECT_EQ(OpenApi::Scalar(Value::Text(c.Text)), c.Written);
  // Real booleans and nulls stay bare, which is why text that looks like them needs the quotes.
  EXPECT_EQ(OpenApi::Scalar(Value::Boolean(true)), u"true");
  EXPECT_EQ(OpenApi::Scalar(Value()), u"null");
}

TEST(OpenApi, WritesEmptyMapsAndListItemsThatAreMaps) {
  auto requirement = MapObject::Make();
  // An empty list has no item lines to write, so it must appear inline as []; a bare key would
  // read back as null.
  requirement->Set(u"bearerAuth", Value::Object(ListObject::Make()));
  auto operation = MapObject::Make();
  operation->Set(u"security", Value::Object(ListObject::Make({Value::Object(requirement)})));
  auto responses = MapObject::Make();
  // The status key is text, so YAML output has to quote it or it would read as the number 200.
  responses->Set(u"200", Value::Object(MapObject::Make()));
  operation->Set(u"responses", Value::Object(responses));
  auto document = MapObject::Make();
  // paths goes in before get and must come out first: the writers keep insertion order and don't
  // sort keys.
  document->Set(u"paths", Value::Object(MapObject::Make()));
  document->Set(u"get", Value::Object(operation));
  EXPECT_EQ(OpenApi::ToYaml(Value::Object(document)),
            u"paths: {}\n"
            u"get:\n"
            u"  security:\n"
            u"    - bearerAuth: []\n"
            u"  responses:\n"
            u"    \"200\": {}\n");
  // Sixteen characters reach just past the comma after {}, enough to show an empty map stays on
  // one line in JSON too.
  EXPECT_EQ(OpenApi::ToJson(Value::Object(document)).substr(0, 16), u"{\n  \"paths\": {},");
}

TEST(OpenApi, PathsStatusesAndRuleSchemas) {
  EXPECT_EQ(OpenApi::OpenApiPath(u"/files/{path*}/{id?}"), u"/files/{path}/{id}");
  // Both sources are scanned and merged into one ordered set; spaces around the number or the sign
  // are accepted, and 999 is dropped.
  EXPECT_EQ(OpenApi::StatusesIn({u"@abort( 404) ; status: 201", u"status = 999; status=302"}),
            (std::set<int>{201, 302, 404}));
  EXPECT_EQ(OpenApi::Reason(418), u"Status 418");
  Value type;
  // Rule names are matched without regard to case, so INT gives the integer schema.
  OpenApi::RuleSchema(u"INT")->TryGet(u"type", type);
  EXPECT_EQ(type.TextView(), u"integer");
  Value pattern;
  // Text that isn't a known rule name is taken as a regular expression. The anchors make it cover
  // the whole value, and the group keeps an alternation such as a|b inside both anchors.
  OpenApi::RuleSchema(u"[a-z]+")->TryGet(u"pattern", pattern);
  EXPECT_EQ(pattern.TextView(), u"^(?:[a-z]+)$");
}

}  // namespace
}  // namespace Wendril::Http
