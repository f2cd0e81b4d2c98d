// The live runtime: browser events become live requests for their block, and the answers
// are morphed into the page.
var EVENTS = ['click', 'dblclick', 'input', 'change', 'submit', 'keydown', 'keyup', 'focusin', 'focusout',
  'cancel', 'close', 'pointerdown', 'pointerup', 'pointercancel', 'dragstart', 'dragenter', 'dragover',
  'dragleave', 'drop', 'dragend', 'compositionstart', 'compositionend'];
var records = new WeakMap();
var queues = new Map();
var page = location.pathname + location.search;
var composing = false;
var pointerDown = false;
var waiting = [];

function blockOf(node) {
  while (node) {
    if (node.nodeType === 1) {
      if (node.hasAttribute('data-wd-live')) return node;
      var source = livePortals.source(node);
      if (source) { node = source.parentNode; continue; }
    }
    node = node.parentNode;
  }
  return null;
}
function owned(block, node) { return blockOf(node) === block; }
// Owned elements of a block, its mounted portal content included.
function ownedAll(block, selector) {
  var nodes = Array.prototype.slice.call(block.querySelectorAll(selector));
  livePortals.wrappers().forEach(function (w) { nodes = nodes.concat(Array.prototype.slice.call(w.querySelectorAll(selector))); });
  return nodes.filter(function (n) { return owned(block, n); });
}
function record(block) {
  var r = records.get(block);
  if (!r) {
    r = { id: block.getAttribute('data-wd-live'), baseline: {}, input: 0, tick: 0, started: false };
    records.set(block, r);
  }
  return r;
}
function valueOf(control) {
  if (control.type === 'checkbox') return control.checked;
  if (control.tagName === 'SELECT' && control.multiple) {
    return Array.prototype.filter.call(control.options, function (o) { return o.selected; }).map(function (o) { return o.value; });
  }
  return control.value;
}
function boundValues(block, fired) {
  var values = {};
  ownedAll(block, '[data-wd-bind]').forEach(function (control) {
    if (control.disabled || (control.type === 'radio' && !control.checked)) return;
    var key = control.getAttribute('data-wd-bind');
    if (fired && fired !== control && fired.getAttribute('data-wd-bind') === key) return;
    values[key] = valueOf(control);
  });
  return values;
}
function parents(block) {
  var list = [];
  var node = block.parentNode;
  while ((node = blockOf(node))) {
    list.unshift({ id: node.getAttribute('data-wd-live'), state: node.getAttribute('data-wd-state') });
    node = node.parentNode;
  }
  return list.length ? list : undefined;
}
function facts(type, target, handlerElement, event, extra) {
  var box = handlerElement && handlerElement.getBoundingClientRect ? handlerElement.getBoundingClientRect() : null;
  var e = event || {};
  var out = {
    type: type, value: target && 'value' in target ? valueOf(target) : null,
    checked: target && target.type === 'checkbox' ? target.checked : null,
    target_id: target && target.id ? target.id : null,
    key: e.key === undefined ? null : e.key, code: e.code === undefined ? null : e.code,
    alt: !!e.altKey, ctrl: !!e.ctrlKey, meta: !!e.metaKey, shift: !!e.shiftKey, repeat: !!e.repeat,
    client_x: e.clientX === undefined ? null : e.clientX, client_y: e.clientY === undefined ? null : e.clientY,
    page_x: e.pageX === undefined ? null : e.pageX, page_y: e.pageY === undefined ? null : e.pageY,
    button: e.button === undefined ? null : e.button, pointer_id: e.pointerId === undefined ? null : e.pointerId,
    pointer_type: e.pointerType === undefined ? null : e.pointerType, drag_value: null,
    x: box && e.clientX !== undefined ? Math.round(e.clientX - box.left - handlerElement.clientLeft + handlerElement.scrollLeft) : null,
    y: box && e.clientY !== undefined ? Math.round(e.clientY - box.top - handlerElement.clientTop + handlerElement.scrollTop) : null,
  };
  if (extra) Object.keys(extra).forEach(function (k) { out[k] = extra[k]; });
  return out;
}
function feedback(block, busy, error) {
  if (busy) block.setAttribute('aria-busy', 'true'); else block.removeAttribute('aria-busy');
  ownedAll(block, '[data-wd-live-loading]').forEach(function (n) { n.hidden = !busy; });
  ownedAll(block, '[data-wd-live-disable]').forEach(function (n) {
    if (busy && !n.disabled) { n.disabled = true; n.setAttribute('data-wd-disabled-for-request', ''); }
    if (!busy && n.hasAttribute('data-wd-disabled-for-request')) { n.disabled = false; n.removeAttribute('data-wd-disabled-for-request'); }
  });
  ownedAll(block, '[data-wd-live-error]').forEach(function (n) {
    n.textContent = error || '';
    n.hidden = !error;
  });
}
function pending(block, number, on) {
  ownedAll(block, '[data-wd-pending]').forEach(function (n) {
    var only = n.getAttribute('data-wd-pending-for');
    if (only && only.split(' ').indexOf(String(number)) < 0) return;
    n.getAttribute('data-wd-pending').split(' ').filter(Boolean).forEach(function (c) { n.classList.toggle(c, on); });
  });
}
// Shows the dirty markers whose bound value (or any, without a key) differs from the baseline.
function updateDirty(block) {
  var base = record(block).baseline || {};
  var now = boundValues(block);
  var differs = function (key) { return JSON.stringify(now[key]) !== JSON.stringify(base[key]); };
  var any = Object.keys(now).some(differs);
  ownedAll(block, '[data-wd-live-dirty]').forEach(function (n) {
    var key = n.getAttribute('data-wd-live-dirty');
    n.hidden = !(key ? differs(key) : any);
  });
}
function updateOffline() {
  document.querySelectorAll('[data-wd-live-offline]').forEach(function (n) { n.hidden = navigator.onLine !== false; });
}
// Client directive instances: element -> name -> {value, block, callback, controller, cleanup}.
var instances = new Map();
function stopInstance(element, name) {
  var byName = instances.get(element);
  var inst = byName && byName.get(name);
  if (!inst) return;
  byName.delete(name);
  if (!byName.size) instances.delete(element);
  inst.controller.abort();
  if (typeof inst.cleanup === 'function') {
    try { inst.cleanup(); } catch (error) { liveHooks.report(error); }
  }
}
function checkDirectives() {
  instances.forEach(function (byName, element) {
    byName.forEach(function (inst, name) {
      if (!element.isConnected || blockOf(element) !== inst.block ||
          element.getAttribute('live-use-' + name) !== inst.value || liveHooks.directives[name] !== inst.callback) {
        stopInstance(element, name);
      }
    });
  });
  Object.keys(liveHooks.directives).forEach(function (name) {
    document.querySelectorAll('[live-use-' + name + ']').forEach(function (element) {
      var block = blockOf(element);
      if (!block || (instances.get(element) && instances.get(element).has(name))) return;
      var inst = { value: element.getAttribute('live-use-' + name), block: block,
        callback: liveHooks.directives[name], controller: new AbortController(), cleanup: null };
      if (!instances.has(element)) instances.set(element, new Map());
      instances.get(element).set(name, inst);
      try {
        inst.cleanup = inst.callback({ element: element, component: block, value: inst.value, signal: inst.controller.signal });
      } catch (error) { liveHooks.report(error); }
    });
  });
}
liveHooks.changed = function () { if (document.readyState !== 'loading') checkDirectives(); };
function findBlock(id) {
  return Array.prototype.find.call(document.querySelectorAll('[data-wd-live]'), function (b) {
    return b.getAttribute('data-wd-live') === id;
  }) || null;
}

// Queues one live request of a block: handler -1 sends bound values only.
function send(block, handler, argsToken, target, type, event, extra) {
  var id = block.getAttribute('data-wd-live');
  var mounted = record(block);
  var eventFacts = facts(type, target, extra && extra.handlerElement || target, event, extra && extra.facts);
  var previous = queues.get(id) || Promise.resolve();
  var next = previous.then(function () {
    var current = findBlock(id);
    if (!current || records.get(current) !== mounted) return null;
    if (current.hasAttribute('data-wd-expired')) { location.reload(); return null; }
    var binds = boundValues(current, target);
    var marks = modelForms.checkpoint(current);
    var body = { page: page, block: id, handler: handler, state: current.getAttribute('data-wd-state'),
      parents: parents(current), args: argsToken || null, binds: binds, event: eventFacts };
    var headers = {};
    var route = current.getAttribute('data-wd-route');
    if (route) { headers['X-Wendril-Live'] = route; headers['X-Wendril-Stream'] = '1'; }
    var files = uploads(current, type, target);
    var sent = JSON.stringify(body);
    if (files.length) {
      // The files travel beside the live request; the browser writes the multipart type.
      sent = new FormData();
      sent.append('state', JSON.stringify(body));
      files.forEach(function (input) {
        Array.prototype.forEach.call(input.files, function (file) { sent.append(input.name, file); });
      });
    } else {
      headers['Content-Type'] = 'application/json';
    }
    feedback(current, true, '');
    if (handler >= 0) pending(current, handler, true);
    var controller = new AbortController();
    liveHooks.run('request', { component: current, url: route ? location.href : '/_wd/live', event: eventFacts, signal: controller.signal });
    return fetch(route ? location.pathname + location.search : '/_wd/live', {
      method: 'POST', headers: headers, body: sent, credentials: 'same-origin',
      redirect: 'manual', signal: controller.signal,
    }).then(function (response) {
      var typeHeader = (response.headers.get('content-type') || '').split(';')[0].trim().toLowerCase();
      if (typeHeader === 'application/x-ndjson') {
        return liveStream.read(response, function (frame) { streamFrame(current, frame); }).then(function (final) {
          return { status: final.status, fragment: final.fragment, html: final.html, location: final.location, streamed: true };
        });
      }
      return response.text().then(function (html) {
        return { status: response.status, fragment: response.headers.get('X-Wendril-Fragment') === '1', html: html, routed: !!route, type: response.type };
      });
    }).then(function (answer) {
      pending(current, handler, false);
      var now = findBlock(id);
      if (!now || records.get(now) !== mounted) return;
      liveHooks.run('response', { component: now, status: answer.status, streamed: !!answer.streamed, event: eventFacts });
      if (answer.streamed && answer.status >= 300 && answer.status <= 399 && answer.status !== 304 && answer.location) {
        var away = new URL(answer.location, location.href);
        if (away.origin === location.origin) { location.assign(away.href); return; }
      }
      if (answer.status < 200 || answer.status > 299) restorePreviews(now); else forgetPreviews(now);
      if (answer.status === 409 || answer.type === 'opaqueredirect' || (answer.routed && answer.status < 300 && !answer.fragment)) {
        if (modelForms.keepsDraft(now)) { now.setAttribute('data-wd-expired', ''); feedback(now, false, ''); return; }
        location.reload();
        return;
      }
      if (answer.status < 200 || answer.status > 299) {
        console.error('Wendril:', answer.html);
        feedback(now, false, files.length && answer.status === 413 ? 'The upload is too large.' : 'The action failed. Try again.');
        liveHooks.run('error', { component: now, status: answer.status, event: eventFacts });
        schedule(now);
        return;
      }
      var keepTyped = handler < 0 || type === 'input';
      var work = function () { apply(now, answer.html, keepTyped, binds, 0, marks); };
      if (pointerDown || composing || modelForms.composing(now)) waiting.push(work); else work();
    }).catch(function (error) {
      pending(current, handler, false);
      var now = findBlock(id) || current;
      restorePreviews(now);
      console.error('Wendril:', error);
      feedback(now, false, 'Could not reach the server. Try again.');
      liveHooks.run('error', { component: now, error: error, event: eventFacts });
      schedule(now);
    });
  });
  queues.set(id, next);
  return next;
}

// The upload inputs whose files go with an action: a form's on submit, the input itself on change.
function uploads(block, type, target) {
  var selector = 'input[type=file][data-wd-live-upload][name]';
  var inputs = [];
  if (type === 'submit' && target && target.tagName === 'FORM') {
    inputs = Array.prototype.filter.call(target.querySelectorAll(selector), function (n) { return owned(block, n); });
  } else if (type === 'change' && target && target.matches && target.matches(selector)) {
    inputs = [target];
  }
  return inputs.filter(function (n) { return !n.disabled && n.files && n.files.length; });
}

// What stream targets held before an action's first frame, so a failed action can put it back.
var previews = new Map();
function restorePreviews(block) {
  previews.forEach(function (kids, n) {
    if (n.isConnected && !owned(block, n)) return;
    if (n.isConnected) n.replaceChildren.apply(n, kids);
    previews.delete(n);
  });
}
function forgetPreviews(block) {
  previews.forEach(function (kids, n) { if (!n.isConnected || owned(block, n)) previews.delete(n); });
}

function streamFrame(block, frame) {
  ownedAll(block, '[data-wd-live-stream]').forEach(function (n) {
    if (n.getAttribute('data-wd-live-stream') !== frame.target) return;
    if (!previews.has(n)) previews.set(n, Array.prototype.slice.call(n.childNodes));
    if (frame.mode === 'replace') n.textContent = '';
    if (frame.html) n.insertAdjacentHTML('beforeend', frame.text); else n.appendChild(document.createTextNode(frame.text));
    liveHooks.run('stream', { component: block, element: n, frame: frame });
  });
}

function apply(block, html, keepTyped, sent, hop, marks) {
  var focused = document.activeElement;
  var focus = focused && owned(block, focused) ? {
    key: focused.getAttribute('data-wd-bind'), id: focused.id, value: focused.value,
    start: focused.selectionStart, end: focused.selectionEnd,
  } : null;
  var parsed = new DOMParser().parseFromString('<body>' + html + '</body>', 'text/html');
  var root = parsed.body.firstElementChild;
  if (!root) { feedback(block, false, ''); return; }
  var redirect = root.getAttribute('data-wd-redirect');
  if (redirect) {
    var target = new URL(redirect, location.href);
    if (target.origin === location.origin) { location.assign(target.href); return; }
  }
  if (root.hasAttribute('data-wd-live-preserve')) {
    var kept = records.get(block);
    if (kept && sent) Object.keys(sent).forEach(function (k) { kept.baseline[k] = sent[k]; });
    ['data-wd-state', 'data-wd-route', 'data-wd-query', 'data-wd-events', 'data-wd-download'].forEach(function (name) {
      if (root.hasAttribute(name)) block.setAttribute(name, root.getAttribute(name)); else block.removeAttribute(name);
    });
    feedback(block, false, '');
    updateDirty(block);
    syncQuery(block);
    deliver(block, hop);
    download(block);
    schedule(block);
    liveHooks.run('commit', { component: block, renderless: true });
    return;
  }
  feedback(block, false, '');
  var current = boundValues(block);
  var mounted = records.get(block);
  Array.prototype.forEach.call(root.querySelectorAll('[data-wd-bind]'), function (control) {
    var key = control.getAttribute('data-wd-bind');
    if (!(key in current) || !sent || JSON.stringify(current[key]) === JSON.stringify(sent[key])) return;
    if (control.type === 'file') return;
    if (control.type === 'checkbox') { if (current[key]) control.setAttribute('checked', ''); else control.removeAttribute('checked'); }
    else if (control.tagName === 'TEXTAREA') control.textContent = current[key];
    else control.setAttribute('value', current[key]);
  });
  liveHooks.run('morph', { component: block, fragment: root });
  var carried = modelForms.carry(block, marks, function () { return liveDom.morph(block, root); });
  var result = carried.result;
  if (result !== block && mounted) records.set(result, mounted);
  record(result).baseline = boundValues(result);
  updateDirty(result);
  updateOffline();
  checkDirectives();
  livePortals.sync();
  syncQuery(result);
  startBlocks(result);
  schedule(result);
  deliver(result, hop);
  download(result);
  if (focus && !carried.focused) {
    var again = (focus.key && Array.prototype.find.call(result.querySelectorAll('[data-wd-bind]'), function (n) {
      return n.getAttribute('data-wd-bind') === focus.key;
    })) || (focus.id && document.getElementById(focus.id));
    if (again && again !== document.activeElement) again.focus({ preventScroll: true });
    if (again && keepTyped && focus.key && typeof again.value === 'string' && again.type !== 'checkbox') {
      again.value = focus.value;
    }
    if (again && focus.start !== null && focus.start !== undefined && again.setSelectionRange) {
      try { again.setSelectionRange(focus.start, focus.end); } catch (e) { /* not a text control */ }
    }
  }
  applyFocus();
  liveHooks.run('commit', { component: result, renderless: false });
}

function syncQuery(block) {
  var text = block.getAttribute('data-wd-query');
  if (!text) return;
  var values;
  try { values = JSON.parse(text); } catch (e) { return; }
  var url = new URL(location.href);
  Object.keys(values).forEach(function (k) {
    if (values[k] === null) url.searchParams.delete(k); else url.searchParams.set(k, String(values[k]));
  });
  if (url.href !== location.href) {
    history.replaceState(history.state, '', url.href);
    page = url.pathname + url.search;
  }
}

function deliver(block, hop) {
  var text = block.getAttribute('data-wd-events');
  if (!text) return;
  block.removeAttribute('data-wd-events');
  if (hop >= 16) return;
  var events;
  try { events = JSON.parse(text); } catch (e) { return; }
  events.forEach(function (ev) {
    document.querySelectorAll('[data-wd-live]').forEach(function (other) {
      if (ev.target !== null && ev.target !== undefined && other.id !== ev.target) return;
      var listener = ownedAll(other, '[data-wd-on-event]').find(function (n) {
        var name = n.getAttribute('event-name');
        return !name || name === ev.name;
      });
      if (listener) {
        run(other, listener, 'event', null, { type: 'component', name: ev.name, data: ev.data, source: block.getAttribute('data-wd-live') });
      }
    });
  });
}

function download(block) {
  var text = block.getAttribute('data-wd-download');
  if (!text) return;
  block.removeAttribute('data-wd-download');
  try {
    var file = JSON.parse(text);
    var bytes = Uint8Array.from(atob(file.bytes), function (c) { return c.charCodeAt(0); });
    var href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    var link = document.createElement('a');
    link.href = href;
    link.download = file.name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(href); }, 1000);
  } catch (e) { console.error('Wendril:', e); }
}

// Sends the handler an element has for an event type.
function run(block, element, type, event, extraFacts) {
  var number = parseInt(element.getAttribute('data-wd-on-' + type), 10);
  if (isNaN(number)) return null;
  var token = element.getAttribute('data-wd-args-' + number) || element.getAttribute('data-wd-args');
  return send(block, number, token, event && event.target || element, type, event, { handlerElement: element, facts: extraFacts });
}

function schedule(block) {
  var r = record(block);
  clearTimeout(r.tick);
  var ticking = ownedAll(block, '[data-wd-on-tick]')[0];
  if (!ticking) return;
  var every = parseFloat(ticking.getAttribute('data-wd-every')) || 1000;
  r.tick = setTimeout(function () {
    if (ticking.isConnected && block.isConnected) run(block, ticking, 'tick', null);
  }, every);
}

var focusSeen = new Set();
function applyFocus() {
  focusSeen.forEach(function (n) { if (!n.isConnected || !n.hasAttribute('data-wd-focus')) focusSeen.delete(n); });
  var first = Array.prototype.find.call(document.querySelectorAll('[data-wd-focus]'), function (n) { return !focusSeen.has(n); });
  document.querySelectorAll('[data-wd-focus]').forEach(function (n) { focusSeen.add(n); });
  if (first) first.focus({ preventScroll: true });
}

function startBlocks(root) {
  var blocks = root.hasAttribute && root.hasAttribute('data-wd-live') ? [root] : [];
  blocks = blocks.concat(Array.prototype.slice.call((root.querySelectorAll ? root : document).querySelectorAll('[data-wd-live]')));
  blocks.forEach(function (block) {
    var r = record(block);
    if (r.started) return;
    if (!r.mounted) { r.mounted = true; liveHooks.run('mount', { component: block }); }
    var lazy = block.getAttribute('data-wd-live-lazy');
    if (lazy) {
      // Nothing else starts until the mount request (-2) has loaded the block.
      if (r.requested) return;
      r.requested = true;
      var load = function () { send(block, -2, null, block, 'mount', null); };
      if (lazy === 'visible' && window.IntersectionObserver) {
        var seen = new IntersectionObserver(function (entries) {
          if (entries.some(function (e) { return e.isIntersecting; })) { seen.disconnect(); load(); }
        });
        seen.observe(block);
      } else {
        Promise.resolve().then(load);
      }
      return;
    }
    r.started = true;
    r.baseline = boundValues(block);
    updateDirty(block);
    ownedAll(block, '[data-wd-live-cloak]').forEach(function (n) { n.hidden = false; });
    var init = ownedAll(block, '[data-wd-on-init]')[0];
    if (init) Promise.resolve().then(function () { run(block, init, 'init', null); });
    var visible = ownedAll(block, '[data-wd-on-visible]')[0];
    if (visible && window.IntersectionObserver) {
      var observer = new IntersectionObserver(function (entries) {
        if (entries.some(function (e) { return e.isIntersecting; })) { observer.disconnect(); run(block, visible, 'visible', null); }
      });
      observer.observe(visible);
    }
    schedule(block);
  });
}

function modifiersAllow(element, type, event) {
  var text = element.getAttribute('data-wd-mods-' + type);
  var mods = {};
  if (text) { try { mods = JSON.parse(text); } catch (e) { mods = {}; } }
  if (mods.self && event.target !== element) return false;
  if (mods.key) {
    if (String(event.key || '').toLowerCase() !== mods.key) return false;
    var want = mods['with'] || [];
    var down = { ctrl: event.ctrlKey, alt: event.altKey, shift: event.shiftKey, meta: event.metaKey };
    for (var k in down) if (!!down[k] !== (want.indexOf(k) >= 0)) return false;
  }
  if (mods.prevent) event.preventDefault();
  if (mods.once) {
    if (element.hasAttribute('data-wd-ran-' + type)) return false;
    element.setAttribute('data-wd-ran-' + type, '');
  }
  if (mods.confirm && !window.confirm(mods.confirm)) { event.preventDefault(); return false; }
  if (type === 'submit' || type === 'enter' || type === 'drop' || (type === 'click' && element.closest('a'))) event.preventDefault();
  var now = Date.now();
  if (mods.throttle) {
    var last = element['__wendrilLast' + type] || 0;
    if (now - last < mods.throttle) return false;
    element['__wendrilLast' + type] = now;
  }
  return mods;
}

function listen(event) {
  var type = event.type;
  if (type === 'input' && event.target.hasAttribute && event.target.hasAttribute('data-wd-autogrow')) grow(event.target);
  if (modelForms.handle(event)) return;
  if (type === 'compositionstart') { composing = true; return; }
  if (type === 'compositionend') { composing = false; flush(); return; }
  if (composing) return;
  if (type === 'pointerup' || type === 'pointercancel') {
    pointerDown = false;
    liveDrag.end(event);
    flush();
  }
  var block = blockOf(event.target);
  if (!block) return;
  if (type === 'click' && !event.defaultPrevented) {
    var client = event.target.closest('[data-wd-live-client]');
    if (client && owned(block, client) && liveHooks.actions[client.getAttribute('data-wd-live-client')]) {
      event.preventDefault();
      try {
        var done = liveHooks.actions[client.getAttribute('data-wd-live-client')]({ component: block, element: client, event: event,
          call: function (name, data) { return call(block, name, data); } });
        if (done && done.catch) done.catch(function (e) { console.error('Wendril live action:', e); });
      } catch (e) { console.error('Wendril live extension:', e); }
      return;
    }
  }
  if (type === 'input' || type === 'change') updateDirty(block);
  if (type === 'pointerdown') {
    pointerDown = true;
    if (liveDrag.start(event, block, function (element, dragType, e, extra) { run(block, element, dragType, e, extra); })) return;
  }
  if (liveSort.handle(event, function (list, sortType, e, extra) { run(block, list, sortType, e, extra); })) return;
  if (type === 'dragenter' || type === 'dragover' || type === 'dragleave') return;
  var handlerType = type;
  var element = event.target.closest && event.target.closest('[data-wd-on-' + type + ']');
  if (!element && type === 'keydown') {
    if (event.key === 'Enter') { handlerType = 'enter'; element = event.target.closest('[data-wd-on-enter]'); }
    else if (event.key === 'Escape') { handlerType = 'escape'; element = event.target.closest('[data-wd-on-escape]'); }
  }
  if (element && owned(block, element)) {
    var mods = modifiersAllow(element, handlerType, event);
    if (mods === false) return;
    if (mods.debounce) {
      clearTimeout(element.__wendrilDebounce);
      element.__wendrilDebounce = setTimeout(function () { run(block, element, handlerType, event); }, mods.debounce);
      return;
    }
    if (type === 'input') {
      var r = record(block);
      clearTimeout(r.input);
      r.input = setTimeout(function () { run(block, element, handlerType, event); }, 120);
      return;
    }
    run(block, element, handlerType, event);
    return;
  }
  var control = event.target;
  if (type === 'submit') event.preventDefault();
  if (!control.hasAttribute || !control.hasAttribute('data-wd-bind') || control.disabled) return;
  if (control.type === 'radio' && !control.checked) return;
  var mode = control.getAttribute('data-wd-bind-on') ||
    (control.tagName === 'SELECT' || control.type === 'checkbox' || control.type === 'radio' ? 'change' : 'input');
  if (mode === 'blur' ? type !== 'focusout' : mode !== type) return;
  var wait = control.hasAttribute('data-wd-bind-debounce') ? parseInt(control.getAttribute('data-wd-bind-debounce'), 10) : (type === 'input' ? 120 : 0);
  var rec = record(block);
  clearTimeout(rec.input);
  rec.input = setTimeout(function () { send(block, -1, null, control, type, event); }, wait);
}

function flush() {
  var work = waiting;
  waiting = [];
  work.forEach(function (w) { w(); });
}

function grow(textarea) {
  if (window.CSS && CSS.supports && CSS.supports('field-sizing', 'content')) { textarea.style.fieldSizing = 'content'; return; }
  textarea.style.height = 'auto';
  textarea.style.height = textarea.scrollHeight + 'px';
}

function call(component, name, data) {
  var block = typeof component === 'string' ? findBlock(component) : blockOf(component);
  if (!block) return Promise.reject(new Error('The live component is not mounted.'));
  var element = ownedAll(block, '[data-wd-on-action][data-wd-live-action]').find(function (n) {
    return n.getAttribute('data-wd-live-action') === name;
  });
  if (!element) return Promise.reject(new Error('The component has no rendered action named ' + name + '.'));
  return run(block, element, 'action', null, { type: 'action', name: name, data: data === undefined ? null : data });
}

var runtime = {
  start: function () {
    // The page's own address, which in-page navigation changes.
    page = location.pathname + location.search;
    livePortals.sync();
    startBlocks(document.body);
    checkDirectives();
    updateOffline();
    document.querySelectorAll('textarea[data-wd-autogrow]').forEach(grow);
    applyFocus();
  },
  stop: function () {
    document.querySelectorAll('[data-wd-live]').forEach(function (block) {
      var r = records.get(block);
      if (r) clearTimeout(r.tick);
      liveHooks.run('unmount', { component: block });
    });
    queues.clear();
    instances.forEach(function (byName, element) {
      Array.from(byName.keys()).forEach(function (name) { stopInstance(element, name); });
    });
    livePortals.clear();
  },
};

EVENTS.forEach(function (name) { document.addEventListener(name, listen, true); });
window.addEventListener('online', updateOffline);
window.addEventListener('offline', updateOffline);
liveNavigation.install(runtime);
window.WendrilLive = Object.freeze({
  on: liveHooks.on, directive: liveHooks.directive, action: liveHooks.action, call: call,
  navigate: function (url) { return liveNavigation.visit(url); },
});
function boot() {
  runtime.start();
  document.dispatchEvent(new CustomEvent('wendril:init'));
}
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', boot); else boot();
