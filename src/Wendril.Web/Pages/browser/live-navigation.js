// In-page navigation for live-navigate links: the body replaced without a document load.
var liveNavigation = (function () {
  var started = null;
  function sameOrigin(url) {
    return url.origin === location.origin && (url.protocol === 'http:' || url.protocol === 'https:') && !url.username && !url.password;
  }
  function visit(href, options) {
    options = options || {};
    var url = new URL(href, location.href);
    if (!sameOrigin(url)) { location.assign(url.href); return Promise.resolve(); }
    var detail = { url: url.href, previousUrl: location.href, history: !!options.history, replace: !!options.replace };
    if (!document.dispatchEvent(new CustomEvent('wendril:navigating', { detail: detail, cancelable: true }))) return Promise.resolve();
    document.documentElement.setAttribute('data-wd-navigating', '');
    return fetch(url.href, { headers: { Accept: 'text/html' }, credentials: 'same-origin' }).then(function (response) {
      var type = (response.headers.get('content-type') || '').toLowerCase();
      if (!response.ok || type.indexOf('text/html') !== 0 || response.headers.get('content-disposition')) throw new Error('fallback');
      return response.text();
    }).then(function (html) {
      var next = new DOMParser().parseFromString(html, 'text/html');
      if (started) started.stop();
      if (!options.history && !(history.state && history.state.__wendrilNavigation)) {
        // The first in-page visit of a document records the entry it leaves.
        history.scrollRestoration = 'manual';
        history.replaceState({ __wendrilNavigation: { view: location.href } }, '', location.href);
      }
      if (options.replace || options.history) history.replaceState({ __wendrilNavigation: { view: url.href } }, '', url.href);
      else history.pushState({ __wendrilNavigation: { view: url.href } }, '', url.href);
      document.title = next.title;
      document.body.replaceWith(document.adoptNode(next.body));
      document.documentElement.removeAttribute('data-wd-navigating');
      if (started) started.start();
      window.scrollTo(0, 0);
      document.dispatchEvent(new CustomEvent('wendril:navigated', { detail: detail }));
    }).catch(function () {
      document.documentElement.removeAttribute('data-wd-navigating');
      location.assign(url.href);
    });
  }
  function install(runtime) {
    started = runtime;
    document.addEventListener('click', function (event) {
      var link = event.target.closest && event.target.closest('a[live-navigate][href]');
      if (!link || event.defaultPrevented || event.button !== 0 || event.metaKey || event.ctrlKey || event.shiftKey || event.altKey) return;
      if (link.hasAttribute('download') || /\bexternal\b/.test(link.getAttribute('rel') || '')) return;
      var url = new URL(link.href, location.href);
      if (!sameOrigin(url)) return;
      if (url.pathname === location.pathname && url.search === location.search && url.hash) return;
      event.preventDefault();
      visit(url.href);
    });
    window.addEventListener('popstate', function (event) {
      if (event.state && event.state.__wendrilNavigation) visit(location.href, { history: true });
      else location.reload();
    });
  }
  return { visit: visit, install: install };
}());
