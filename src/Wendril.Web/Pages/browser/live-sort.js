// Sortable lists: items dragged or moved with Alt and the arrow keys; the container's on-sort
// handler gets the proposed order and the server decides.
var liveSort = (function () {
  var TYPE = 'application/x-wendril-sort';
  var dragging = null;
  function container(item) {
    var parent = item && item.parentElement;
    return parent && parent.hasAttribute('data-wd-on-sort') ? parent : null;
  }
  function items(list) {
    return Array.prototype.filter.call(list.children, function (c) { return c.hasAttribute('data-wd-sort-item'); });
  }
  function horizontal(list) { return list.getAttribute('sort-axis') === 'horizontal'; }
  function propose(list, item, index, send, event) {
    var all = items(list);
    var keys = all.map(function (i) { return i.getAttribute('data-wd-sort-item'); });
    var from = all.indexOf(item);
    if (from < 0 || index < 0 || index >= all.length || index === from) return true;
    var key = keys.splice(from, 1)[0];
    keys.splice(index, 0, key);
    send(list, 'sort', event, { type: 'sort', item: key, from: from, index: index, order: keys });
    return true;
  }
  // Whether the event was a sorting event (handled here, whatever came of it).
  function handle(event, send) {
    var item = event.target.closest && event.target.closest('[data-wd-sort-item]');
    var list = container(item);
    if (event.type === 'dragstart' && list) {
      dragging = item;
      event.dataTransfer.setData(TYPE, item.getAttribute('data-wd-sort-item'));
      event.dataTransfer.effectAllowed = 'move';
      return true;
    }
    if ((event.type === 'dragover' || event.type === 'dragenter') && list && dragging && container(dragging) === list) {
      event.preventDefault();
      event.dataTransfer.dropEffect = 'move';
      return true;
    }
    if (event.type === 'drop' && list && dragging && container(dragging) === list) {
      event.preventDefault();
      var moved = dragging;
      dragging = null;
      var rest = items(list).filter(function (i) { return i !== moved; });
      var index = rest.indexOf(item);
      if (item === moved) return true;
      var box = item.getBoundingClientRect();
      var past = horizontal(list) ? event.clientX > box.left + box.width / 2 : event.clientY > box.top + box.height / 2;
      return propose(list, moved, index + (past ? 1 : 0), send, event);
    }
    if (event.type === 'dragend' && dragging) {
      dragging = null;
      return !!list;
    }
    if (event.type === 'keydown' && list && event.altKey && !event.shiftKey && !event.ctrlKey && !event.metaKey) {
      var back = horizontal(list) ? 'ArrowLeft' : 'ArrowUp';
      var forth = horizontal(list) ? 'ArrowRight' : 'ArrowDown';
      if (event.key !== back && event.key !== forth) return false;
      event.preventDefault();
      var at = items(list).indexOf(item);
      return propose(list, item, at + (event.key === back ? -1 : 1), send, event);
    }
    return false;
  }
  return { handle: handle };
}());
