// Portals: a template's content shown elsewhere on the page, still owned by its block.
var livePortals = (function () {
  var mounted = new Map();
  function sync() {
    document.querySelectorAll('template[data-wd-live-portal]').forEach(function (template) {
      if (mounted.has(template)) return;
      var destination = null;
      try { destination = document.querySelector(template.getAttribute('data-wd-live-portal')); } catch (e) { destination = null; }
      if (!destination || destination.closest('[data-wd-live]') || !document.body.contains(destination) && destination !== document.body) return;
      var wrapper = document.createElement('div');
      wrapper.setAttribute('data-wd-portal-container', '');
      wrapper.style.display = 'contents';
      wrapper.appendChild(template.content.cloneNode(true));
      destination.appendChild(wrapper);
      wrapper.__wendrilPortalSource = template;
      mounted.set(template, wrapper);
    });
    mounted.forEach(function (wrapper, template) {
      if (!template.isConnected) {
        wrapper.remove();
        mounted.delete(template);
      }
    });
  }
  function source(node) {
    var wrapper = node.closest && node.closest('[data-wd-portal-container]');
    return wrapper ? wrapper.__wendrilPortalSource : null;
  }
  function clear() {
    mounted.forEach(function (wrapper) { wrapper.remove(); });
    mounted.clear();
  }
  return { sync: sync, source: source, clear: clear };
}());
