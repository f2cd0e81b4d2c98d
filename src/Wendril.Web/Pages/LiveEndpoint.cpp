// The live endpoint of a site served without routes: POST /_wd/live renders
// the page the request names again and answers with its target block alone.
#include "Platform/Http/HttpRequest.h"
#include "Wendril.Core/Runtime/Values/ErrorReport.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Web/Pages/PageContext.h"
#include "Wendril.Web/Pages/PageException.h"
#include "Wendril.Web/Pages/PageLive.h"
#include "Wendril.Web/Pages/PageRenderer.h"
#include "Wendril.Web/Pages/PageServer.h"

namespace Wendril::Web {

namespace {

using Core::Value;

PageResult PlainText(int status, std::u16string body) {
  PageResult result = PageResult::Bare(status);
  result.ContentType = u"text/plain; charset=utf-8";
  result.Body = std::move(body);
  return result;
}

// The path and query of a page address, resolved against the site's own origin.
std::pair<std::u16string, std::u16string> SplitAddress(std::u16string_view page) {
  // Only the path and query count: a scheme and host, when sent, are dropped.
  if (const size_t scheme = page.find(u"://"); scheme != std::u16string_view::npos) {
    const size_t path = page.find(u'/', scheme + 3);
    page = path == std::u16string_view::npos ? std::u16string_view(u"/") : page.substr(path);
  }
  if (const size_t hash = page.find(u'#'); hash != std::u16string_view::npos) {
    page = page.substr(0, hash);
  }
  const size_t question = page.find(u'?');
  std::u16string path(page.substr(0, question));
  std::u16string query = question == std::u16string_view::npos
                             ? std::u16string()
                             : std::u16string(page.substr(question + 1));
  if (path.empty() || path.front() != u'/') path.insert(path.begin(), u'/');
  return {path, query};
}

}  // namespace

bool PageServer::IsLiveRequest(PageRequest& request) {
  return Syntax::TextCase::EqualsIgnoringCase(request.Method, u"POST") &&
         request.Http.Header("x-wendril-live").has_value();
}

PageResult PageServer::LiveRuntime() {
  PageResult result;
  result.ContentType = u"text/javascript; charset=utf-8";
  result.Body = PageLive::Script();
  return result;
}

PageResult PageServer::LiveEndpoint(const PageSite& site, PageRequest& request) {
  if (request.Method != u"POST") return PlainText(405, u"POST only");
  // JSON, or a live upload: the blocks of file pages are bound to their page, so the renderer
  // can check that an upload input is still shown before a handler sees its files.
  auto [map, failure] = ReadPageRequest(request, true, site.UploadLimit, site.BodyLimit);
  if (failure) return std::move(*failure);
  const Value body = map.As<Core::MapObject>()->Get(u"body");
  return HandleLive(site, body.IsText() ? body.TextView() : std::u16string_view(), map);
}

PageResult PageServer::HandleLive(const PageSite& site, std::u16string_view body,
                                  const Value& map) {
  std::pair<std::u16string, LiveEvent> parsed;
  try {
    // Blocks of file pages carry their own proof, so the renderer checks every token.
    parsed = PageLive::ParseRequest(body, true);
  } catch (const LiveExpiredException&) {
    return PlainText(409, std::u16string(LiveExpiredException::kMessage));
  }
  auto [path, query] = SplitAddress(parsed.first);
  auto* request = map.As<Core::MapObject>();
  Value files;
  request->TryGet(u"__wendrilLiveFiles", files);
  request->Remove(u"__wendrilLiveFiles");
  request->Set(u"path", Value::Text(path));
  request->Set(u"url", Value::Text(query.empty() ? path : path + u"?" + query));
  request->Set(u"query", UrlEncodedForm(Syntax::Utf8::Encode(query)));
  const PageRoute route = site.Resolve(query.empty() ? path : path + u"?" + query);
  if (route.Kind != PageRouteKind::Page) return PlainText(404, u"Page not found.");
  PageContext context(site.Root, map);
  context.Live = std::make_shared<LiveEvent>(std::move(parsed.second));
  if (files.IsMap()) context.Live->Files = files;
  auto finish = site.OpenSession ? site.OpenSession(context) : nullptr;
  try {
    PageResult result = PageRenderer::RenderFile(context, route.File, &route.Params);
    if (finish) finish(result);
    return result;
  } catch (const LiveExpiredException&) {
    return PlainText(409, std::u16string(LiveExpiredException::kMessage));
  } catch (const PageException& error) {
    if (site.HideErrorDetails) {
      return PlainText(500, u"Something went wrong on our side. Please try again later.");
    }
    return PlainText(500, Core::ErrorReport::Format(std::current_exception()));
  }
}

}  // namespace Wendril::Web
