// Portals: a template's content shown elsewhere on the page, still owned by its block.
var livePortals = (function () {
  var mounted = new Map();
  function mountable(template) {
    var destination = null;
    try { destination = document.querySelector(template.getAttribute('data-wd-live-portal')); } catch (e) { destination = null; }
    if (!destination || (destination !== document.body && !document.body.contains(destination))) return null;
    if (destination.closest('[data-wd-live]') || destination.closest('[data-wd-portal-container]')) return null;
    return destination;
  }
  function sync() {
    mounted.forEach(function (wrapper, template) {
      if (!template.isConnected) {
        wrapper.remove();
        mounted.delete(template);
      } else if (!wrapper.isConnected) {
        // Only the destination went: the content goes home until one shows up again.
        while (wrapper.firstChild) template.content.appendChild(wrapper.firstChild);
        mounted.delete(template);
      }
    });
    // Templates inside a portal's content mount once that portal has.
    for (var more = true; more;) {
      more = false;
      document.querySelectorAll('template[data-wd-live-portal]').forEach(function (template) {
        if (mounted.has(template)) return;
        var destination = mountable(template);
        if (!destination) return;
        var wrapper = document.createElement('div');
        wrapper.setAttribute('data-wd-portal-container', '');
        wrapper.style.display = 'contents';
        wrapper.appendChild(template.content);
        destination.appendChild(wrapper);
        wrapper.__wendrilPortalSource = template;
        mounted.set(template, wrapper);
        more = true;
      });
    }
  }
  function source(node) {
    var wrapper = node.closest && node.closest('[data-wd-portal-container]');
    return wrapper ? wrapper.__wendrilPortalSource : null;
  }
  // Where a template's content is now: its portal's wrapper while mounted.
  function contentOf(template) { return mounted.get(template) || template.content; }
  function wrappers() { return Array.from(mounted.values()); }
  function clear() {
    mounted.forEach(function (wrapper) { wrapper.remove(); });
    mounted.clear();
  }
  return { sync: sync, source: source, contentOf: contentOf, wrappers: wrappers, clear: clear };
}());
