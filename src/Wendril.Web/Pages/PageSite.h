// A served site folder seen as addressable files: what lies behind a request
// path (a page file, a static file, nothing), the files it never serves, its
// limits and the headers every answer carries. Made once per `serve` by the
// HTTP application; read by every request thread at once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Wendril.Web/Pages/PageResult.h"

namespace Wendril::Web {

enum class PageRouteKind { Page, File, NotFound };

struct PageRoute {
  PageRouteKind Kind = PageRouteKind::NotFound;
  // Relative to the site folder, "/" separators.
  std::u16string File;
  // Parameter names of bracketed file or folder names to the path segments they matched.
  std::map<std::u16string, std::u16string> Params;
};

class PageContext;

class PageSite {
 public:
  // Fails with "Site folder not found: " when the folder is missing.
  explicit PageSite(const std::u16string& folder);

  std::u16string Root;
  // Relative paths ("/" separators), compared ignoring case: kept lower-cased.
  std::set<std::u16string> HiddenFolders;
  std::set<std::u16string> HiddenFiles;
  std::uint64_t UploadLimit = 8388608;
  std::uint64_t BodyLimit = 1048576;
  bool HideErrorDetails = false;
  // Seconds one request may take; none for no limit.
  std::optional<double> Timeout = 30;
  std::vector<std::pair<std::u16string, std::u16string>> Headers;
  // Whether the application's routes answer a path; none without route files.
  std::function<bool(const std::u16string& path)> RouteOwns;
  // Set by the application: readies a file page's context for its request's session, and
  // gives what finishes the page's result (the session's cookies); none without one.
  std::function<std::function<void(PageResult& result)>(PageContext& context)> OpenSession;

  void HideFile(std::u16string_view relative);
  void HideFolder(std::u16string_view relative);

  // The answer for a request path (raw, before decoding), already contained in the site.
  PageRoute Resolve(std::u16string_view raw_path) const;
  bool IsHidden(const std::vector<std::u16string>& segments, const std::u16string& joined) const;
  static bool IsConfigFile(std::u16string_view name);
  static bool IsProjectFile(std::u16string_view name);
  // The pieces between "/" characters, empty ones dropped.
  static std::vector<std::u16string> Segments(std::u16string_view text);
  // Neither a backslash nor "//".
  static bool IsPlainPath(std::u16string_view path);
  // The headers to send with an answer: its own, the site's, then the defaults; empty ones
  // dropped.
  std::vector<std::pair<std::u16string, std::u16string>> HeadersFor(const PageResult& result) const;

 private:
  PageRoute Contained(PageRoute route) const;
  PageRoute MatchPage(const std::u16string& folder, const std::vector<std::u16string>& segments,
                      std::size_t depth,
                      const std::map<std::u16string, std::u16string>& params) const;
  // NotFound when the application's routes answer one of the page's addresses.
  PageRoute CheckPageRoute(PageRoute route, const std::u16string& joined) const;

 public:
  // "[name]" (three characters or more) gives the name.
  static bool IsParam(std::u16string_view name, std::u16string& param);
};

}  // namespace Wendril::Web
