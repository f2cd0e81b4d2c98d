// Model forms save in the background: edits are tracked per field, saved after the autosave
// delay or on submit, and kept across live updates and expired pages.
var modelForms = (function () {
  var states = new WeakMap();
  var FIXED = ['_key', '_token', '_return'];
  function formOf(node) {
    return node && node.closest ? node.closest('form[data-wd-model-form]') : null;
  }
  function state(form) {
    var s = states.get(form);
    if (!s) {
      s = { revision: 0, saved: -1, changes: {}, message: '', busy: null, queued: null, composing: false, lastButton: null };
      states.set(form, s);
    }
    return s;
  }
  function show(form, text) {
    state(form).message = text;
    var status = form.querySelector('[data-wd-save-status]');
    if (status) status.textContent = text;
  }
  function editable(control) {
    return control.name && !control.disabled && !control.readOnly && control.type !== 'hidden' &&
      FIXED.indexOf(control.name) < 0;
  }
  function values(form, name) {
    var out = [];
    Array.prototype.forEach.call(form.elements, function (c) {
      if (c.name !== name) return;
      if (c.type === 'checkbox' || c.type === 'radio') { if (c.checked) out.push(c.value); }
      else if (c.type === 'file') out.push(c.files && c.files.length ? '\u0000file' : '');
      else if (c.tagName === 'SELECT' && c.multiple) {
        Array.prototype.forEach.call(c.options, function (o) { if (o.selected) out.push(o.value); });
      } else out.push(c.value);
    });
    return out;
  }
  function edited(form, control) {
    var s = state(form);
    var value = JSON.stringify(values(form, control.name));
    // An event that leaves the field's value as recorded is no edit (a change after input).
    if (s.changes[control.name] && s.changes[control.name].value === value) return;
    s.revision += 1;
    s.changes[control.name] = { value: value, revision: s.revision };
    show(form, 'Unsaved changes');
    var delay = form.getAttribute('data-wd-autosave');
    if (delay !== null && !s.composing) {
      clearTimeout(s.timer);
      s.timer = setTimeout(function () { save(form, null, false); }, parseInt(delay, 10) || 0);
    }
  }
  function body(form, button, s) {
    var params = new URLSearchParams();
    var sent = 0;
    FIXED.forEach(function (name) {
      var field = form.elements.namedItem(name);
      if (field && field.value !== undefined) params.append(name, field.value);
    });
    if (button && button.name) { params.append(button.name, button.value); sent += 1; }
    var names = [];
    Array.prototype.forEach.call(form.elements, function (c) {
      if (editable(c) && names.indexOf(c.name) < 0) names.push(c.name);
    });
    var anyEdit = Object.keys(s.changes).length > 0;
    names.forEach(function (name) {
      var change = s.changes[name];
      if (anyEdit && (!change || change.revision <= s.saved)) return;
      var control = form.elements.namedItem(name);
      var list = values(form, name);
      if (list.indexOf('\u0000file') >= 0) throw new Error('File uploads need a separate upload form.');
      if (control && control.type === 'checkbox' && list.length === 0) list = ['false'];
      list.forEach(function (v) { params.append(name, v); });
      sent += 1;
    });
    return { params: params, sent: sent };
  }
  function save(form, button, manual) {
    var s = state(form);
    if (s.busy) { s.queued = { button: button, manual: manual }; return s.busy; }
    if (!form.checkValidity()) { form.reportValidity(); return Promise.resolve(); }
    var action = new URL(form.getAttribute('action') || location.href, location.href);
    if (action.origin !== location.origin) { show(form, 'The save address must be on this site.'); return Promise.resolve(); }
    var built;
    try { built = body(form, button, s); } catch (error) { show(form, error.message); return Promise.resolve(); }
    var buttonKey = button && button.name ? button.name + '=' + button.value : null;
    if (built.sent === 0 || (!Object.keys(s.changes).some(function (k) { return s.changes[k].revision > s.saved; }) &&
        s.saved >= 0 && !(buttonKey && buttonKey !== s.lastButton))) {
      show(form, 'There are no editable changes to save.');
      return Promise.resolve();
    }
    var revision = s.revision;
    show(form, 'Saving\u2026');
    s.busy = fetch(action.href, {
      method: 'POST', body: built.params, credentials: 'same-origin', redirect: 'manual',
      headers: { 'X-Wendril-Model-Form': 'save', Accept: 'application/json' },
    }).then(function (response) {
      var newer = s.revision > revision;
      if (response.status === 204) {
        s.saved = revision;
        s.lastButton = buttonKey;
        show(form, newer ? 'Unsaved changes' : 'Saved');
        return;
      }
      var type = (response.headers.get('content-type') || '').toLowerCase();
      return response.text().then(function (text) {
        if (newer) { show(form, 'Unsaved changes'); return; }
        if (response.status === 401 || response.status === 419) show(form, 'Sign in again to save your changes.');
        else if (response.status === 404) show(form, 'This record is no longer editable.');
        else if (response.status === 422 && type.indexOf('text/plain') === 0) show(form, text);
        else show(form, 'Could not save. Try again.');
      });
    }, function () {
      show(form, s.revision > revision ? 'Unsaved changes' : 'Could not save. Try again.');
    }).then(function () {
      s.busy = null;
      var next = s.queued;
      s.queued = null;
      if (next) return save(form, next.button, next.manual);
    });
    return s.busy;
  }
  // Sees the runtime's events first; true when the event is consumed.
  function handle(event) {
    var form = formOf(event.target);
    if (!form) return false;
    var s = state(form);
    if (event.type === 'compositionstart') s.composing = true;
    if (event.type === 'compositionend') s.composing = false;
    if ((event.type === 'input' || event.type === 'change') && event.target.name && editable(event.target)) {
      if (event.type === 'change' || event.target.type !== 'checkbox') edited(form, event.target);
    }
    if (event.type === 'submit') {
      var inBlock = !!form.closest('[data-wd-live]');
      if (inBlock || form.hasAttribute('data-wd-autosave')) {
        event.preventDefault();
        clearTimeout(s.timer);
        save(form, event.submitter || null, true);
        return true;
      }
    }
    return false;
  }
  function unsaved(form) {
    var s = states.get(form);
    return !!s && (s.busy || s.composing || Object.keys(s.changes).some(function (k) { return s.changes[k].revision > s.saved; }));
  }
  // Whether an expired block must stay because a form in it holds a draft (then it says so).
  function keepsDraft(block) {
    var kept = false;
    Array.prototype.forEach.call(block.querySelectorAll('form[data-wd-model-form]'), function (form) {
      if (unsaved(form)) { show(form, 'This page expired. Copy your draft before reloading.'); kept = true; }
    });
    return kept;
  }
  function composing(block) {
    return Array.prototype.some.call(block.querySelectorAll('form[data-wd-model-form]'), function (form) {
      var s = states.get(form);
      return !!s && s.composing;
    });
  }
  // The saved revision of each form of a block as a request leaves: edits saved by then are
  // already in the answer.
  function checkpoint(block) {
    var marks = new Map();
    Array.prototype.forEach.call(block.querySelectorAll('form[data-wd-model-form]'), function (form) {
      var s = states.get(form);
      if (s) marks.set(form, s.saved);
    });
    return marks;
  }
  function identity(form) {
    var field = function (name) {
      var f = form.elements.namedItem(name);
      return f && f.value !== undefined ? f.value : '';
    };
    return JSON.stringify([form.getAttribute('action') || '', form.id || '', field('_key'), field('_token')]);
  }
  function restore(controls, list) {
    var rest = list.slice();
    controls.forEach(function (c) {
      if (c.type === 'checkbox' || c.type === 'radio') c.checked = list.indexOf(c.value) >= 0;
      else if (c.tagName === 'SELECT' && c.multiple) {
        Array.prototype.forEach.call(c.options, function (o) { o.selected = list.indexOf(o.value) >= 0; });
      } else if (c.type !== 'file') c.value = rest.length ? rest.shift() : '';
    });
  }
  // Runs the redraw of a block (which replaces its model forms), then gives each new form the
  // state of the old one with the same action, id, key and token, and the edits not saved when
  // the request left; {result, focused}: whether a form put the focus back itself.
  function carry(block, marks, redraw) {
    var old = [];
    var active = document.activeElement;
    Array.prototype.forEach.call(block.querySelectorAll('form[data-wd-model-form]'), function (form) {
      var s = states.get(form);
      if (!s) return;
      old.push({ form: form, s: s, key: identity(form),
        focused: active && active !== form && form.contains(active) ? active.name : null });
    });
    var result = redraw();
    var focused = false;
    if (!old.length) return { result: result, focused: false };
    var fresh = Array.prototype.slice.call((result || block).querySelectorAll('form[data-wd-model-form]'));
    old.forEach(function (entry) {
      var form = fresh.filter(function (f) { return !states.has(f) && identity(f) === entry.key; })[0];
      if (!form) return;
      var s = entry.s;
      states.set(form, s);
      var since = marks && marks.has(entry.form) ? marks.get(entry.form) : s.saved;
      Object.keys(s.changes).forEach(function (name) {
        var controls = Array.prototype.filter.call(form.elements, function (c) { return c.name === name; });
        if (!controls.length || controls.some(function (c) { return c.disabled || c.readOnly; })) {
          delete s.changes[name];
          return;
        }
        if (s.changes[name].revision > since) restore(controls, JSON.parse(s.changes[name].value));
      });
      show(form, s.message);
      var again = entry.focused ? form.elements.namedItem(entry.focused) : null;
      if (again && again.focus) { again.focus({ preventScroll: true }); focused = true; }
    });
    return { result: result, focused: focused };
  }
  return { handle: handle, keepsDraft: keepsDraft, composing: composing, save: save,
    checkpoint: checkpoint, carry: carry };
}());
