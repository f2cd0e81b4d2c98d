// A read-only view of the application's routing for scripts: the routes with their labels and
// data (@routes), a test of the current request's route (@route_is), a lookup of a path without
// running it (@route_match), asset addresses (@asset_url) and a sitemap of given paths
// (@sitemap). Route info is also what a routed request carries under "route_info" and what
// `routes --output json` prints.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Http/RouteTable.h"

namespace Wendril::Core {
class CallContext;
class PackageBuilder;
}  // namespace Wendril::Core

namespace Wendril::Http {

class HttpApp;

class RouteCatalog {
 public:
  static void Register(Core::PackageBuilder& builder);
  static Core::Value HttpInfo(const Route& route, bool with_data);
  // Every route of the table (those whose data comes from `data_type`, when one is given).
  static std::vector<Core::Value> Entries(const RouteTable& table, const Core::Value* data_type,
                                          bool with_data);
  static Core::Value Match(const RouteTable& table, HttpApp* app, std::u16string_view path,
                           std::u16string_view method);
  static std::u16string AssetUrl(std::u16string_view path, const Core::Value& base,
                                 const Core::Value& manifest);
  static std::u16string Sitemap(const std::vector<Core::Value>& paths, std::u16string_view origin);
};

}  // namespace Wendril::Http
