// The script development reload serves at "/_wendril/reload.js": it keeps the event stream open
// and reloads the page once the stream names a revision other than the one it was served with.
// The browser's own event-source reconnection covers dropped connections and server restarts.
#include "Wendril.Web/Pages/BrowserReload.h"

namespace Wendril::Web {

std::u16string_view BrowserReload::Script() {
  static constexpr std::u16string_view kScript =
      uR"js((() => {
  const script = document.currentScript;
  const revision = script ? script.getAttribute("data-revision") : null;
  const source = new EventSource("/_wendril/reload");
  source.onmessage = (event) => {
    if (event.data === revision) return;
    source.close();
    location.reload();
  };
})();
)js";
  return kScript;
}

}  // namespace Wendril::Web
