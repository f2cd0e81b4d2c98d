// The state of one page render of one request: the site folder, the request
// map, the nesting depth, the component files looked up, the flags that
// decide caching, and the render's PageRuntime (made on first use). Made by
// the page server and the HTTP application for each render; never shared.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Wendril.Core/Cancellation.h"
#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Web/Pages/PageResult.h"

namespace Wendril::Core {
class WendrilHost;
}

namespace Wendril::Web {

class PageRuntime;
struct LiveEvent;

class PageContext {
 public:
  // Without a folder, the working folder; without a request map, an empty one.
  PageContext(std::optional<std::u16string> site_folder, Core::Value request);
  ~PageContext();
  PageContext(const PageContext&) = delete;
  PageContext& operator=(const PageContext&) = delete;

  const std::u16string& SiteRoot() const { return site_root_; }
  Core::Value Request;
  std::u16string PageFile;
  // (file, tag, line, offset) of a component call to the times it was rendered.
  std::map<std::tuple<std::u16string, std::u16string, std::int32_t, std::int32_t>, std::int32_t>
      ComponentCounts;
  std::int64_t StepLimit = 5000000;
  std::int32_t RenderDepth = 0;
  bool AllowWrites = false;
  bool NoStore = false;
  // What the render's interpreter host gets from the caller (the HTTP application puts its
  // request context and configuration there), and the cancellation its scripts stop on.
  std::function<void(Core::WendrilHost& host)> SetUpHost;
  std::optional<Core::CancellationToken> Cancellation;

  // Live blocks: the live request being answered (none on an ordinary request), the route
  // proof of a routed page, and what a message says when live blocks can't work here.
  std::shared_ptr<LiveEvent> Live;
  std::optional<std::u16string> RouteProof;
  std::function<std::optional<std::u16string>()> LiveProblem;
  // IDs of the blocks rendered around the current point, outermost first.
  std::vector<std::u16string> LiveParents;
  std::int32_t LiveCounter = 0;
  // Effects a live handler records (the web package's live commands fill them).
  std::vector<Core::Value> Events;
  std::optional<std::u16string> Redirect;
  Core::Value Download;
  std::set<std::u16string> StreamTargets;
  bool InHandler = false;
  bool SkipRender = false;

  PageRuntime& Runtime();
  const std::u16string& ComponentsFolder();

  PageResult& Finish(PageResult& result) const;
  // Absolute path of a file of the site folder; PageException outside it.
  std::u16string ResolveSitePath(std::u16string_view path,
                                 std::optional<std::u16string_view> description) const;
  std::u16string ReadSiteFile(std::u16string_view path,
                              std::optional<std::u16string_view> description) const;
  // The component file (site-relative) of a tag name, or none.
  std::optional<std::u16string> ComponentFile(std::u16string_view name);

 private:
  std::u16string site_root_;
  std::unique_ptr<PageRuntime> runtime_;
  std::optional<std::u16string> components_folder_;
  // Lower-cased names to their files, misses included.
  std::map<std::u16string, std::optional<std::u16string>> component_files_;
};

}  // namespace Wendril::Web
