// What the site folder answers: static files with their validators and 304
// answers, page files (sent as they are until page templates exist), and the
// not-found page.
#include <ctime>
#include <filesystem>

#include <sys/stat.h>

#include "Platform/Http/HttpRequest.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Web/Pages/PageContext.h"
#include "Wendril.Web/Pages/PageRenderer.h"
#include "Wendril.Web/Pages/PageServer.h"

namespace Wendril::Web {
namespace {

// Lower-case digits with no prefix or padding: 255 becomes "ff" and 0 becomes "0".
std::u16string Hex(unsigned long long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%llx", value);
  return Syntax::Utf8::Decode(text);
}

// Always UTC, and with its own English names, since strftime would take them from the locale. Time
// 0 gives "Thu, 01 Jan 1970 00:00:00 GMT".
std::u16string HttpDate(std::time_t when) {
  std::tm utc{};
  gmtime_r(&when, &utc);
  static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[utc.tm_wday],
                utc.tm_mday, kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                utc.tm_sec);
  return Syntax::Utf8::Decode(text);
}

// The RFC 1123 form (and the two older forms HTTP still allows), as UTC seconds.
std::optional<std::time_t> ParseHttpDate(const std::string& text) {
  // Each format starts with zeroed parts, so a half-matched earlier format leaves nothing behind.
  // Text after the match isn't looked at, which is how the closing " GMT" gets through.
  for (const char* format :
       {"%a, %d %b %Y %H:%M:%S", "%A, %d-%b-%y %H:%M:%S", "%a %b %d %H:%M:%S %Y"}) {
    std::tm parts{};
    const char* end = strptime(text.c_str(), format, &parts);
    if (!end) continue;
    // timegm reads the parts as UTC; mktime would shift them by the server's time zone.
    return timegm(&parts);
  }
  return std::nullopt;
}

// Strips spaces and tabs only. The view shrinks first, so just the remaining text is copied;
// all-blank text gives an empty string.
std::u16string Trim(std::u16string_view text) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
  return std::u16string(text);
}

}  // namespace

std::u16string PageServer::ContentTypeFor(std::u16string_view file_name) {
  static const std::pair<std::u16string_view, std::u16string_view> kTypes[] = {
      {u".html", u"text/html"},      {u".htm", u"text/html"},
      {u".css", u"text/css"},        {u".js", u"text/javascript"},
      {u".mjs", u"text/javascript"}, {u".json", u"application/json"},
      {u".txt", u"text/plain"},      {u".md", u"text/markdown"},
      {u".xml", u"text/xml"},        {u".csv", u"text/csv"},
      {u".svg", u"image/svg+xml"},   {u".png", u"image/png"},
      {u".jpg", u"image/jpeg"},      {u".jpeg", u"image/jpeg"},
      {u".gif", u"image/gif"},       {u".webp", u"image/webp"},
      {u".avif", u"image/avif"},     {u".ico", u"image/x-icon"},
      {u".woff", u"font/woff"},      {u".woff2", u"font/woff2"},
      {u".ttf", u"font/ttf"},        {u".otf", u"font/otf"},
      {u".pdf", u"application/pdf"}, {u".zip", u"application/zip"},
      {u".gz", u"application/gzip"}, {u".wasm", u"application/wasm"},
      {u".mp3", u"audio/mpeg"},      {u".mp4", u"video/mp4"},
      {u".webm", u"video/webm"},     {u".map", u"application/json"},
  };
  // The last dot counts, so "app.min.js" is looked up as ".js" and "site.tar.gz" as ".gz". A name
  // without a dot, or with an ending the table lacks, gets the octet-stream type.
  std::size_t dot = file_name.rfind(u'.');
  if (dot != std::u16string_view::npos) {
    std::u16string extension = Syntax::TextCase::ToLowerAscii(file_name.substr(dot));
    for (const auto& [known, type] : kTypes) {
      if (extension == known) return std::u16string(type);
    }
  }
  return u"application/octet-stream";
}

PageResult PageServer::StaticFile(PageRequest& request, const std::u16string& path,
                                  const std::u16string& content_type) {
  struct stat info {};
  PageResult result;
  result.ContentType = content_type;
  result.File = path;
  // When stat fails, the result still names the file and its type but carries no validators, and
  // no 304 is possible.
  if (::stat(Syntax::Utf8::Encode(path).c_str(), &info) != 0) return result;
  std::time_t written = info.st_mtim.tv_sec;
  // The tag is made of size and write time, so the file's content is never read for it. 1024 bytes
  // written at 1700000000 give "400-6553f100", with the quotes as part of the tag.
  std::u16string tag = u"\"" + Hex(static_cast<unsigned long long>(info.st_size)) + u"-" +
                       Hex(static_cast<unsigned long long>(written)) + u"\"";
  result.Set(u"Last-Modified", HttpDate(written));
  result.Set(u"ETag", tag);
  bool unchanged = false;
  std::optional<std::u16string> none_match = request.Header(u"If-None-Match");
  // A filled If-None-Match decides alone: when none of its tags match, If-Modified-Since isn't
  // consulted.
  if (none_match && !none_match->empty()) {
    std::size_t start = 0;
    // The last piece ends at size(), so start becomes size() + 1 and the loop stops. A list ending
    // in a comma gives one more, empty piece, which matches nothing.
    while (start <= none_match->size()) {
      std::size_t end = none_match->find(u',', start);
      if (end == std::u16string::npos) end = none_match->size();
      std::u16string part = Trim(std::u16string_view(*none_match).substr(start, end - start));
      // Steps over the W/ mark of a weak tag, so W/"400-6553f100" matches the tag built above.
      std::size_t skip = 0;
      while (skip < part.size() && (part[skip] == u'W' || part[skip] == u'/')) ++skip;
      if (part == u"*" || part.substr(skip) == tag) unchanged = true;
      start = end + 1;
    }
  } else if (auto since = request.Http.Header("if-modified-since")) {
    // Both sides are whole seconds, so equal times count as unchanged. A date that can't be parsed
    // leaves the full answer in place.
    if (auto when = ParseHttpDate(*since); when && written <= *when) unchanged = true;
  }
  // A 304 has no body, so the file is dropped, while ETag and Last-Modified stay in the headers.
  if (unchanged && (request.Method == u"GET" || request.Method == u"HEAD")) {
    result.Status = 304;
    result.File.reset();
  }
  return result;
}

PageResult PageServer::RenderPage(const PageSite& site, PageRequest& request,
                                  const PageRoute& route) {
  // The body is read under the site's limits before a context exists; a failure here is already
  // the finished answer.
  auto [map, failure] = ReadPageRequest(request, site.UploadLimit, site.BodyLimit);
  if (failure) return std::move(*failure);
  PageContext context(site.Root, std::move(map));
  // The session opens before the page renders, and finish gets the result afterwards, before it is
  // returned. Without an OpenSession hook both steps are skipped.
  auto finish = site.OpenSession ? site.OpenSession(context) : nullptr;
  PageResult result = PageRenderer::RenderFile(context, route.File, &route.Params);
  if (finish) finish(result);
  return result;
}

PageResult PageServer::HandleRequest(const PageSite& site, PageRequest& request) {
  // The live addresses are tested before Resolve, so a file in the site folder can't take their
  // place.
  if (request.Path == u"/_wd/live.js") return LiveRuntime();
  if (request.Path == u"/_wd/live") return LiveEndpoint(site, request);
  PageRoute route = site.Resolve(request.Url);
  if (route.Kind == PageRouteKind::Page) return RenderPage(site, request, route);
  if (route.Kind != PageRouteKind::NotFound) {
    std::u16string full = site.Root + u"/" + route.File;
    std::u16string type = ContentTypeFor(route.File);
    if (type.starts_with(u"text/") || type == u"application/json" || type == u"image/svg+xml") {
      type += u"; charset=utf-8";
    }
    return StaticFile(request, full, type);
  }
  std::u16string not_found = site.Root + u"/_404.html";
  std::error_code error;
  // With the error_code form a missing file is simply false, where the other overload could throw.
  if (std::filesystem::is_regular_file(Syntax::Utf8::Encode(not_found), error)) {
    // StaticFile may have answered 304 and dropped the file when the request's validators match
    // this page. Status, headers and file are therefore set again, so a missing address gets a 404
    // with its body and no validators.
    PageResult result = StaticFile(request, not_found, u"text/html; charset=utf-8");
    result.Status = 404;
    result.Headers.clear();
    result.File = not_found;
    return result;
  }
  PageResult result = PageResult::Bare(404);
  // The path comes from the request, so it is escaped before it goes into the markup.
  result.Body = u"<!doctype html><title>Not found</title><h1>Not found</h1><p>" +
                Core::Values::HtmlEscape(request.Path) + u"</p>";
  return result;
}

}  // namespace Wendril::Web
