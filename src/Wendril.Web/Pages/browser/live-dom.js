// Morphing: new HTML applied onto the current DOM, keeping nodes (and so focus, selection,
// listeners and scroll) wherever the old and the new node are compatible.
var liveDom = (function () {
  function compatible(a, b) {
    if (a.nodeType !== b.nodeType || a.nodeName !== b.nodeName) return false;
    if (a.nodeType !== 1) return true;
    if (a.namespaceURI !== b.namespaceURI || a.getAttribute('is') !== b.getAttribute('is')) return false;
    return !b.hasAttribute('data-wd-live-replace') && !b.hasAttribute('data-wd-model-form');
  }
  function key(node) {
    if (node.nodeType !== 1) return null;
    return node.getAttribute('data-wd-live-key') || node.id || null;
  }
  function syncAttributes(from, to, held) {
    Array.prototype.slice.call(from.attributes).forEach(function (a) {
      if (!to.hasAttribute(a.name)) {
        if (a.name === 'class' && held && held.size) return;
        from.removeAttribute(a.name);
      }
    });
    Array.prototype.slice.call(to.attributes).forEach(function (a) {
      if (from.getAttribute(a.name) !== a.value) from.setAttribute(a.name, a.value);
    });
    if (held) held.forEach(function (c) { from.classList.add(c); });
  }
  function update(from, to, options) {
    if (from.nodeType !== 1) {
      if (from.nodeValue !== to.nodeValue) from.nodeValue = to.nodeValue;
      return;
    }
    if (from.hasAttribute('data-wd-live-ignore') && to.hasAttribute('data-wd-live-ignore')) return;
    // A nested block keeps its own DOM and state.
    if (options.root !== from && from.hasAttribute('data-wd-live') && to.hasAttribute('data-wd-live') &&
        from.getAttribute('data-wd-live') === to.getAttribute('data-wd-live')) return;
    syncAttributes(from, to, from.__wendrilHeldClasses);
    if (from.nodeName === 'TEMPLATE') {
      children(livePortals.contentOf(from), to.content, options);
    } else {
      children(from, to, options);
    }
    if (from.nodeName === 'SELECT') {
      Array.prototype.forEach.call(from.options, function (o, i) {
        var n = to.options[i];
        if (n) o.selected = n.hasAttribute('selected');
      });
    } else if (from.nodeName === 'INPUT') {
      from.checked = to.hasAttribute('checked');
      if (from.type !== 'file') from.value = to.getAttribute('value') || '';
    } else if (from.nodeName === 'TEXTAREA') {
      from.value = to.textContent;
    }
  }
  function children(from, to, options) {
    var olds = Array.prototype.slice.call(from.childNodes);
    var news = Array.prototype.slice.call(to.childNodes);
    var keyed = new Map();
    var twice = new Set();
    olds.forEach(function (node) {
      var k = key(node);
      if (k === null) return;
      if (keyed.has(k)) twice.add(k); else keyed.set(k, node);
    });
    twice.forEach(function (k) { keyed.delete(k); });
    var used = new Set();
    var unkeyed = olds.filter(function (node) { return key(node) === null; });
    var u = 0;
    var result = [];
    news.forEach(function (node, index) {
      var k = key(node);
      var match = null;
      if (k !== null) {
        var old = keyed.get(k);
        if (old && compatible(old, node) && !used.has(old)) match = old;
      } else {
        while (u < unkeyed.length && used.has(unkeyed[u])) u++;
        var next = unkeyed[u];
        if (next && compatible(next, node)) {
          match = next;
          u++;
        } else if (next) {
          var later = news.slice(index + 1).some(function (n) { return key(n) === null && compatible(next, n); });
          if (!later) {
            for (var j = u + 1; j < unkeyed.length; j++) {
              if (!used.has(unkeyed[j]) && compatible(unkeyed[j], node)) { match = unkeyed[j]; u = j + 1; break; }
            }
          }
        }
      }
      if (match) {
        used.add(match);
        update(match, node, options);
        result.push(match);
      } else {
        result.push(document.importNode(node, true));
      }
    });
    olds.forEach(function (node) { if (!used.has(node)) node.remove(); });
    result.forEach(function (node, index) {
      if (from.childNodes[index] !== node) from.insertBefore(node, from.childNodes[index] || null);
    });
  }
  function morph(current, next) {
    if (!compatible(current, next)) {
      var fresh = document.importNode(next, true);
      current.replaceWith(fresh);
      return fresh;
    }
    update(current, next, { root: current });
    return current;
  }
  return { morph: morph };
}());
