// The `page_visit` value of `@visit()`: a page of the current project fetched in process the way
// `wendril serve` answers it (the routes first, then the file pages), with the cookies the
// application set and the headers the test chose. Tests read its path, status, HTML and words
// and drive its live handlers and forms. Made by the web package's `visit` command.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Interpreter/LocalRequests.h"
#include "Wendril.Core/Runtime/Values/HeapObject.h"
#include "Wendril.Core/Runtime/Values/IWObject.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {
class CallContext;
class WendrilHost;
}  // namespace Wendril::Core

namespace Wendril::Web {

class PageSite;

class PageVisit final : public Core::HeapObject, public Core::IWObject {
 public:
  PageVisit() : HeapObject(Core::ValueKind::Object) {}

  std::shared_ptr<PageSite> Site;
  Core::WendrilHost* Host = nullptr;
  std::u16string Directory;
  std::u16string Path;
  std::u16string Html;
  int Status = 0;
  // Names lower-cased.
  std::vector<std::pair<std::u16string, std::u16string>> Headers;
  // In the order the application set them.
  std::vector<std::pair<std::u16string, std::u16string>> Cookies;
  std::vector<std::pair<std::u16string, Core::Value>> BoundValues;
  std::vector<std::pair<std::u16string, std::u16string>> FormValues;

  // `@visit(path, options, bearer)`.
  static Core::Value Open(Core::CallContext& call, std::u16string_view path,
                          const Core::Value& options, const std::optional<std::u16string>& bearer);
  static PageVisit* Of(const Core::Value& value);

  // A request to the project's routes, with the visit's headers and cookies; none when no
  // route answers.
  std::optional<Core::LocalResponse> Routed(
      std::u16string_view method, std::u16string_view path,
      const std::optional<std::u16string>& body,
      const std::vector<std::pair<std::u16string, std::u16string>>& extra);
  // Settles the visit on an answer, following redirects within the site.
  void FollowRedirects(Core::LocalResponse answer);
  // The method's first argument as the text of something on the page.
  static std::u16string Label(Core::CallContext& call);
  Core::Value Classes(Core::CallContext& call, std::u16string_view text) const;
  // "@name()" or "->name()", as messages name the call.
  static std::u16string Display(const Core::CallContext& call);

  std::u16string TypeName() const override { return u"page_visit"; }
  bool TryGetMember(std::u16string_view name, Core::Value& result) override;
  bool TryCallMethod(Core::CallContext& context, std::u16string_view name,
                     Core::Value& result) override;
  std::u16string ToText() const override { return u"page " + Path; }
  IWObject* AsWObject() noexcept override { return this; }
  std::u16string OwnText() const override { return ToText(); }
  std::u16string_view ClassName() const override { return u"page_visit"; }

 private:
  // The file page at the visit's path, rendered as the site serves it.
  void RenderFilePage();
  void SetHeader(std::u16string name, std::u16string value);

  // The live handlers and forms (PageVisitLive.cpp): what a browser with the live runtime does.
  bool TryCallLive(Core::CallContext& call, std::u16string_view name, Core::Value& result);
  void Press(Core::CallContext& call);
  void Submit(Core::CallContext& call);
  void Fill(Core::CallContext& call);
  bool HasHandler(std::u16string_view event, const std::optional<std::u16string>& label) const;
  void Fire(Core::CallContext& call, std::u16string_view event,
            const std::optional<std::u16string>& label, Core::Value event_map);
  // A live request of the block that starts at `block_start`.
  void Run(Core::CallContext& call, std::u16string_view event,
           const std::optional<std::u16string>& label, std::size_t block_start,
           std::u16string_view handler, const std::optional<std::u16string>& token,
           const Core::Value& event_map, int hop);
  bool FireRouted(Core::CallContext& call, std::u16string_view what, const std::u16string& json,
                  const std::u16string& route, std::size_t start, std::size_t end);
  void DeliverEvents(Core::CallContext& call, std::size_t block_start,
                     const std::optional<std::u16string>& source, int hop);
  // The start of the form a plain submission sends, or none.
  std::optional<std::size_t> PlainForm(const std::optional<std::u16string>& label) const;
  std::optional<std::size_t> SubmitButton(std::size_t form,
                                          const std::optional<std::u16string>& label) const;
  void SubmitForm(Core::CallContext& call, std::size_t form,
                  const std::optional<std::u16string>& label);
};

}  // namespace Wendril::Web
