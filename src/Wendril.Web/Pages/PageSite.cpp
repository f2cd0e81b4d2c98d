/*
 * Turns a request path into a file under one site folder, or into NotFound, and puts together the
 * headers of an answer. Resolve decodes and splits the path, turns away hidden ones, then takes
 * the literal file or has MatchPage walk the folders for a page. Either result passes through
 * CheckPageRoute, which gives way to the application's routes, and then Contained, which follows
 * links on disk. The const methods read the hide lists, Headers and RouteOwns without a lock, so
 * these must be filled before request threads start.
 */
#include "Wendril.Web/Pages/PageSite.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "Platform/Http/UrlText.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Web {
namespace {

namespace fs = std::filesystem;
using Syntax::TextCase::EndsWithIgnoringCase;
using Syntax::TextCase::EqualsIgnoringCase;
using Syntax::TextCase::StartsWithIgnoringCase;
using Syntax::TextCase::ToLowerAscii;

// The order is a precedence: for "/about", about.html is tried before about.htm and about.md, and
// index files follow the same order.
constexpr std::u16string_view kPageExtensions[] = {u".html", u".htm", u".md"};

fs::path PathOf(std::u16string_view text) { return fs::path(Syntax::Utf8::Encode(text)); }

bool IsFile(const std::u16string& path) {
  // The error_code overload makes a missing or unreadable path answer false instead of throwing.
  std::error_code error;
  return fs::is_regular_file(PathOf(path), error);
}

bool IsFolder(const std::u16string& path) {
  std::error_code error;
  return fs::is_directory(PathOf(path), error);
}

// Lower-cased and with its dot: "Photo.JPG" gives ".jpg". A name whose last dot comes first, such
// as ".env", has no extension here.
std::u16string Extension(std::u16string_view name) {
  std::size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos || dot == 0) return u"";
  return ToLowerAscii(name.substr(dot));
}

bool IsScriptExtension(std::u16string_view extension) {
  return extension == u".xml" || extension == u".wendril";
}

bool IsPageExtension(std::u16string_view extension) {
  for (auto page : kPageExtensions) {
    if (extension == page) return true;
  }
  return false;
}

std::u16string Join(const std::vector<std::u16string>& segments) {
  std::u16string joined;
  for (const auto& segment : segments) {
    if (!joined.empty()) joined += u'/';
    joined += segment;
  }
  return joined;
}

}  // namespace

PageSite::PageSite(const std::u16string& folder) {
  std::error_code error;
  // Made absolute once, so a later change of working directory does not move the site.
  fs::path full = fs::absolute(PathOf(folder), error).lexically_normal();
  if (error || !fs::is_directory(full, error)) {
    throw Core::WendrilException(u"Site folder not found: " + folder, u"FileNotFound");
  }
  // MatchPage gets relative paths by dropping Root.size() + 1 characters, so Root must not keep a
  // trailing slash: under "/srv/site", "/srv/site/a.html" becomes "a.html".
  std::u16string text = Syntax::Utf8::Decode(full.string());
  while (text.size() > 1 && text.back() == u'/') text.pop_back();
  Root = text;
}

void PageSite::HideFile(std::u16string_view relative) {
  // IsHidden looks up a lower-cased path, so an entry stored in another case would not match.
  HiddenFiles.insert(ToLowerAscii(relative));
}

void PageSite::HideFolder(std::u16string_view relative) {
  HiddenFolders.insert(ToLowerAscii(relative));
}

std::vector<std::u16string> PageSite::Segments(std::u16string_view text) {
  std::vector<std::u16string> pieces;
  std::size_t start = 0;
  // With "<=" an empty text still enters the loop once and yields nothing; start then becomes size
  // + 1, which ends it. "/a/b/" gives "a" and "b".
  while (start <= text.size()) {
    std::size_t end = text.find(u'/', start);
    if (end == std::u16string_view::npos) end = text.size();
    if (end > start) pieces.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

bool PageSite::IsPlainPath(std::u16string_view path) {
  return path.find(u'\\') == std::u16string_view::npos &&
         path.find(u"//") == std::u16string_view::npos;
}

bool PageSite::IsConfigFile(std::u16string_view name) {
  std::u16string extension = Extension(name);
  // These extensions count under any name, while .json needs one of the prefixes below:
  // "config.dev.json" matches, "data.json" does not.
  if (extension == u".yaml" || extension == u".yml" || extension == u".env") return true;
  if (extension != u".json") return false;
  return (name.size() >= 7 && StartsWithIgnoringCase(name, u"config.")) ||
         (name.size() >= 8 && StartsWithIgnoringCase(name, u"wendril."));
}

bool PageSite::IsProjectFile(std::u16string_view name) {
  for (std::u16string_view project :
       {u"Dockerfile", u"Makefile", u"package.json", u"package-lock.json"}) {
    if (EqualsIgnoringCase(name, project)) return true;
  }
  if (name.size() >= 11 && StartsWithIgnoringCase(name, u"Dockerfile.")) return true;
  std::u16string_view rest = name;
  // Database side files are judged by the name they belong to: "site.db-wal" is cut to "site.db",
  // whose extension then matches.
  for (std::u16string_view suffix : {u"-wal", u"-shm", u"-journal"}) {
    if (EndsWithIgnoringCase(rest, suffix)) rest.remove_suffix(suffix.size());
  }
  std::u16string extension = Extension(rest);
  return extension == u".sqlite" || extension == u".sqlite3" || extension == u".db" ||
         extension == u".log";
}

// Both arguments must describe the same path, segments being the pieces of joined. Resolve passes
// the requested path and Contained the real one behind a link.
bool PageSite::IsHidden(const std::vector<std::u16string>& segments,
                        const std::u16string& joined) const {
  for (const auto& segment : segments) {
    // Each segment is tested, so a folder named "_parts" hides everything below it as well.
    if (segment == u".." || segment.starts_with(u'_') || segment.starts_with(u'.')) return true;
  }
  std::u16string lower = ToLowerAscii(joined);
  if (HiddenFiles.count(lower)) return true;
  for (const auto& folder : HiddenFolders) {
    // An entry "." hides the whole site. The added slash keeps an entry "private" from also hiding
    // "private2/a.html".
    if (folder == u"." || folder == lower || lower.starts_with(folder + u"/")) return true;
  }
  // The site root has no segments, and back() below needs at least one.
  if (segments.empty()) return false;
  const std::u16string& last = segments.back();
  if (EqualsIgnoringCase(last, u"wendril.json") || IsConfigFile(last)) return true;
  for (const auto& segment : segments) {
    if (EqualsIgnoringCase(segment, u"node_modules")) return true;
  }
  // These names are hidden at the top of the site alone; "docs/README.md" is not caught here.
  if (segments.size() == 1) {
    for (std::u16string_view name :
         {u"AGENTS", u"AGENTS.md", u"CLAUDE", u"CLAUDE.md", u"README", u"README.md"}) {
      if (EqualsIgnoringCase(last, name)) return true;
    }
  }
  return false;
}

PageRoute PageSite::Resolve(std::u16string_view raw_path) const {
  // The query is cut off before decoding, so an encoded question mark stays part of the path.
  // Without a query, find gives npos and substr keeps everything.
  std::string bytes = Syntax::Utf8::Encode(raw_path.substr(0, raw_path.find(u'?')));
  std::u16string path = Syntax::Utf8::Decode(Platform::Http::UrlText::Decode(bytes, false));
  if (path.empty()) path = u"/";
  // The tests from here on see decoded text, so an encoded ".." or backslash is judged like a
  // plain one.
  if (!IsPlainPath(path)) return {};
  std::vector<std::u16string> segments = Segments(path);
  std::u16string joined = Join(segments);
  if (IsHidden(segments, joined)) return {};
  if (!segments.empty()) {
    const std::u16string& last = segments.back();
    // Compared as suffixes because Extension would see just ".css" in "site.wd.css".
    for (std::u16string_view source : {u".wd.css", u".wd.scss", u".wd.sass"}) {
      if (EndsWithIgnoringCase(last, source)) return {};
    }
    // An existing file wins over page matching. A project file is not served from here but falls
    // through to MatchPage, so "/Makefile" can still be answered by Makefile.html.
    if (IsFile(Root + u"/" + joined) && !IsProjectFile(last)) {
      std::u16string extension = Extension(last);
      if (IsScriptExtension(extension)) return {};
      PageRoute route{
          IsPageExtension(extension) ? PageRouteKind::Page : PageRouteKind::File, joined, {}};
      return Contained(CheckPageRoute(std::move(route), joined));
    }
  }
  return Contained(CheckPageRoute(MatchPage(Root, segments, 0, {}), joined));
}

// "[id]" gives "id", while "[]" is too short. When the answer is false, param keeps its old value.
bool PageSite::IsParam(std::u16string_view name, std::u16string& param) {
  if (name.size() < 3 || name.front() != u'[' || name.back() != u']') return false;
  param = std::u16string(name.substr(1, name.size() - 2));
  return true;
}

PageRoute PageSite::CheckPageRoute(PageRoute route, const std::u16string& joined) const {
  if (route.Kind != PageRouteKind::Page || !RouteOwns) return route;
  // The page's file path is turned into the addresses it could be reached by, and the application
  // owning one of them is enough to drop the page.
  std::u16string address = u"/" + route.File;
  for (const auto& [name, value] : route.Params) {
    const std::u16string mark = u"[" + name + u"]";
    // "/users/[id].html" with id 7 becomes "/users/7.html". The search resumes behind the inserted
    // value, so a value that itself contains the mark is not replaced again.
    for (size_t at = address.find(mark); at != std::u16string::npos;
         at = address.find(mark, at + value.size())) {
      address.replace(at, mark.size(), value);
    }
  }
  const size_t dot = address.rfind(u'.');
  // A dot counts as an extension only after the last slash, so a dot in a folder name such as
  // "/v1.2/about" is left alone.
  const std::u16string bare =
      dot != std::u16string::npos && dot > address.rfind(u'/') ? address.substr(0, dot) : address;
  std::u16string index = bare;
  // Six is the length of "/index": "/docs/index" becomes "/docs", and "/index" becomes empty and
  // then "/".
  if (EndsWithIgnoringCase(index, u"/index")) index.resize(index.size() - 6);
  if (index.empty()) index = u"/";
  for (const std::u16string& candidate : {u"/" + joined, address, bare, index}) {
    if (RouteOwns(candidate)) return {};
  }
  return route;
}

// Matches segments[depth] inside folder and recurses for the rest, trying literal names before
// bracketed ones. A branch that ends in NotFound is given up and the next one tried; params is
// copied for each branch, so a failed one leaves no values behind.
PageRoute PageSite::MatchPage(const std::u16string& folder,
                              const std::vector<std::u16string>& segments, std::size_t depth,
                              const std::map<std::u16string, std::u16string>& params) const {
  auto page = [&](const std::u16string& file) {
    std::u16string relative = file.substr(Root.size() + 1);
    return PageRoute{PageRouteKind::Page, relative, params};
  };
  // All segments are used up, so the path names this folder and its index page answers.
  if (depth == segments.size()) {
    for (auto extension : kPageExtensions) {
      std::u16string candidate = folder + u"/index" + std::u16string(extension);
      if (IsFile(candidate)) return page(candidate);
    }
    return {};
  }
  const std::u16string& segment = segments[depth];
  bool last = depth + 1 == segments.size();
  // For "/about", about.html is tried here before the folder about and its index page.
  if (last) {
    for (auto extension : kPageExtensions) {
      std::u16string candidate = folder + u"/" + segment + std::u16string(extension);
      if (IsFile(candidate)) return page(candidate);
    }
  }
  // A literal folder without a match does not end the search; bracketed names beside it still get
  // their turn.
  if (IsFolder(folder + u"/" + segment)) {
    PageRoute found = MatchPage(folder + u"/" + segment, segments, depth + 1, params);
    if (found.Kind != PageRouteKind::NotFound) return found;
  }
  // Bracketed names: files for the last segment, then folders, each in ordinal path order.
  std::vector<std::u16string> files, folders;
  // A folder that cannot be listed ends the loop instead of throwing.
  std::error_code error;
  for (fs::directory_iterator it(PathOf(folder), error), end; !error && it != end;
       it.increment(error)) {
    const std::u16string name = Syntax::Utf8::Decode(it->path().filename().string());
    std::error_code kind;
    if (it->is_regular_file(kind)) {
      files.push_back(name);
    } else if (it->is_directory(kind)) {
      folders.push_back(name);
    }
  }
  // Directory iteration has no fixed order; sorting settles that "[a].html" wins over "[b].html"
  // on every run.
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  std::u16string param;
  if (last) {
    for (const std::u16string& name : files) {
      const std::u16string extension = Extension(name);
      if (!IsPageExtension(extension)) continue;
      // The extension is cut off first, so "[id].html" is tested as "[id]".
      if (!IsParam(std::u16string_view(name).substr(0, name.size() - extension.size()), param))
        continue;
      std::map<std::u16string, std::u16string> extended = params;
      extended[param] = segment;
      return PageRoute{PageRouteKind::Page, (folder + u"/" + name).substr(Root.size() + 1),
                       extended};
    }
  }
  for (const std::u16string& name : folders) {
    if (!IsParam(name, param)) continue;
    std::map<std::u16string, std::u16string> extended = params;
    // A name used again deeper down overwrites the outer value: for "[id]/[id].html" the last
    // segment remains.
    extended[param] = segment;
    PageRoute found = MatchPage(folder + u"/" + name, segments, depth + 1, extended);
    if (found.Kind != PageRouteKind::NotFound) return found;
  }
  return {};
}

PageRoute PageSite::Contained(PageRoute route) const {
  if (route.Kind == PageRouteKind::NotFound) return route;
  std::error_code error;
  // Both paths have their links resolved before they are compared; otherwise a site folder that is
  // itself reached through a link would look like a different place.
  fs::path base = fs::canonical(PathOf(Root), error);
  if (error) return {};
  fs::path real = fs::canonical(PathOf(Root + u"/" + route.File), error);
  if (error) return {};
  fs::path relative = real.lexically_relative(base);
  std::u16string text = Syntax::Utf8::Decode(relative.generic_string());
  // A relative path that climbs with ".." means the real file lies outside the site folder.
  if (relative.empty() || text == u".." || text.starts_with(u"../") || relative.is_absolute()) {
    return {};
  }
  // Equal text means no link changed the path, so the tests below are not needed.
  if (text == route.File) return route;
  // Reached through a link inside the site: the real file must be servable too.
  std::vector<std::u16string> segments = Segments(text);
  if (IsHidden(segments, text) || IsProjectFile(segments.back()) ||
      IsScriptExtension(Extension(segments.back()))) {
    return {};
  }
  // The route keeps the path inside the site, not the link's target.
  return route;
}

// Names are compared ignoring case, and the sources are added in order of precedence: the result's
// own headers, the site's, then the defaults.
std::vector<std::pair<std::u16string, std::u16string>> PageSite::HeadersFor(
    const PageResult& result) const {
  std::vector<std::pair<std::u16string, std::u16string>> headers;
  auto find = [&](std::u16string_view name) -> std::u16string* {
    for (auto& [key, value] : headers) {
      if (EqualsIgnoringCase(key, name)) return &value;
    }
    return nullptr;
  };
  for (const auto& header : result.Headers) {
    // A name repeated in the result keeps its first position and takes the last value.
    if (std::u16string* existing = find(header.first)) {
      *existing = header.second;
    } else {
      headers.push_back(header);
    }
  }
  for (const auto& header : Headers) {
    if (!find(header.first)) headers.push_back(header);
  }
  const std::u16string* policy = find(u"Content-Security-Policy");
  // Worked out before the defaults are added, because growing headers can invalidate policy.
  bool frames = policy && Syntax::TextCase::FindIgnoringCase(*policy, u"frame-ancestors") !=
                              std::u16string::npos;
  const std::pair<std::u16string_view, std::u16string_view> defaults[] = {
      {u"X-Content-Type-Options", u"nosniff"},
      {u"Referrer-Policy", u"strict-origin-when-cross-origin"},
      {u"X-Frame-Options", u"SAMEORIGIN"}};
  for (const auto& [name, value] : defaults) {
    // A frame-ancestors policy already settles framing, so the default is left out; an
    // X-Frame-Options set explicitly stays.
    if (name == u"X-Frame-Options" && frames) continue;
    if (!find(name)) headers.emplace_back(name, value);
  }
  // Empty values are dropped last so that they can switch off a default: an empty
  // "Referrer-Policy" first blocks the default and then vanishes itself.
  std::erase_if(headers, [](const auto& header) { return header.second.empty(); });
  return headers;
}

}  // namespace Wendril::Web
