// The OpenAPI 3.1 document of an application's routes, built from the route table of one run
// of the route files: paths and methods from the routes, parameters and bodies from the
// controllers' typed parameters and the `where` rules, descriptions from doc comments, error
// answers from the middleware and the status codes in the controllers' source. Written out as
// JSON or YAML (OpenApiWriter.cpp).
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Http/RouteTable.h"

namespace Wendril::Core {
class Interpreter;
}

namespace Wendril::Http {

class HttpApp;

class OpenApi {
 public:
  // `interpreter` is the one that ran the route files and made the table.
  static Core::Ref<Core::MapObject> Document(const HttpApp& app, const RouteTable& table,
                                             Core::Interpreter& interpreter);
  // "all" gives every route, "api" the API routes, anything else the API routes when there
  // are any, else every route.
  static std::vector<const Route*> Included(const RouteTable& table, std::u16string_view routes);
  // {id?} and {path*} become {id} and {path}.
  static std::u16string OpenApiPath(std::u16string_view pattern);
  static std::u16string Reason(int status);
  // The three-digit statuses of @abort(...) and status: / status = in source texts.
  static std::set<int> StatusesIn(const std::vector<std::u16string>& sources);
  static Core::Ref<Core::MapObject> RuleSchema(const std::optional<std::u16string>& rule);

  // Indented JSON followed by one line break.
  static std::u16string ToJson(const Core::Value& document);
  static std::u16string ToYaml(const Core::Value& document);
  static std::u16string Scalar(const Core::Value& value);
};

// The page served at /_api: reads /_openapi.json in the browser and lists every operation with
// a form to try it.
class OpenApiViewer {
 public:
  static std::u16string Page(const std::optional<std::u16string>& title);
};

}  // namespace Wendril::Http
