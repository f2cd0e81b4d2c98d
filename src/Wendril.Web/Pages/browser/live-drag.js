// Dragging: an element with @drag follows the pointer (or a ghost copy goes to a drop target);
// on release its on-dragend (or the target's on-drop) handler hears where it ended.
var liveDrag = (function () {
  var SKIP = 'input, textarea, select, button, a, label, [contenteditable], [data-wd-drag-skip]';
  var active = null;
  function options(element) {
    try { return JSON.parse(element.getAttribute('data-wd-drag') || '{}') || {}; } catch (e) { return {}; }
  }
  function hold(element, name, on) {
    var held = element.__wendrilHeldClasses || (element.__wendrilHeldClasses = new Set());
    if (on) { held.add(name); element.classList.add(name); } else { held.delete(name); element.classList.remove(name); }
  }
  function start(event, block, send) {
    if (event.button !== 0) return false;
    var element = event.target.closest && event.target.closest('[data-wd-drag]');
    if (!element || !block.contains(element)) return false;
    var opts = options(element);
    var skip = event.target.closest(SKIP);
    if (skip && element.contains(skip) && skip !== element) return false;
    if (opts.skip && event.target.closest(opts.skip)) return false;
    event.preventDefault();
    if (document.activeElement && document.activeElement.blur) document.activeElement.blur();
    var z = null;
    if (opts.front && element.parentElement) {
      z = 1;
      Array.prototype.forEach.call(element.parentElement.querySelectorAll('[data-wd-drag]'), function (other) {
        if (other !== element) z = Math.max(z, (parseInt(getComputedStyle(other).zIndex, 10) || 0) + 1);
      });
      element.style.zIndex = String(z);
    }
    var surface = opts.scroll ? document.querySelector(opts.scroll) : scroller(element);
    active = {
      element: element, block: block, opts: opts, send: send, z: z, surface: surface,
      scrollX: surface ? surface.scrollLeft : 0, scrollY: surface ? surface.scrollTop : 0,
      vx: 0, vy: 0, lastX: event.clientX, lastY: event.clientY, lastTime: performance.now(), frame: 0,
      startX: event.clientX, startY: event.clientY,
      left: element.offsetLeft, top: element.offsetTop,
      moved: false, ghost: null, target: null, threshold: typeof opts.threshold === 'number' ? opts.threshold : 4,
    };
    try { element.setPointerCapture(event.pointerId); } catch (e) { /* not capturable */ }
    document.addEventListener('pointermove', move, true);
    return true;
  }
  function move(event) {
    if (!active) return;
    var dx = event.clientX - active.startX;
    var dy = event.clientY - active.startY;
    if (!active.moved && Math.abs(dx) < active.threshold && Math.abs(dy) < active.threshold) return;
    active.moved = true;
    if (active.opts.copy) {
      if (!active.ghost) {
        var ghost = document.createElement('div');
        ghost.className = active.opts.ghost || active.element.className;
        ghost.textContent = active.element.textContent;
        ghost.setAttribute('aria-hidden', 'true');
        ghost.style.cssText = 'position:fixed;pointer-events:none;z-index:2147483647';
        document.body.appendChild(ghost);
        active.ghost = ghost;
      }
      active.ghost.style.left = Math.round(event.clientX - active.ghost.offsetWidth / 2) + 'px';
      active.ghost.style.top = Math.round(event.clientY - 14) + 'px';
      var under = document.elementFromPoint(event.clientX, event.clientY);
      var target = under && under.closest('[data-wd-on-drop]');
      if (target && !target.closest('[data-wd-live]')) target = null;
      if (target !== active.target) {
        classes(active.target, false);
        classes(target, true);
        active.target = target;
      }
      return;
    }
    hold(active.element, 'dragging', true);
    var surface = active.surface;
    if (surface) {
      // Near the surface's edge the surface scrolls along.
      var box = surface.getBoundingClientRect();
      if (event.clientX < box.left + 40) surface.scrollLeft -= 14;
      else if (event.clientX > box.right - 40) surface.scrollLeft += 14;
      if (event.clientY < box.top + 40) surface.scrollTop -= 14;
      else if (event.clientY > box.bottom - 40) surface.scrollTop += 14;
      dx += surface.scrollLeft - active.scrollX;
      dy += surface.scrollTop - active.scrollY;
    }
    active.element.style.left = Math.max(0, Math.round(active.left + dx)) + 'px';
    active.element.style.top = Math.max(0, Math.round(active.top + dy)) + 'px';
    var now = performance.now();
    var elapsed = Math.max(8, now - active.lastTime);
    active.vx = active.vx * 0.7 + ((event.clientX - active.lastX) / elapsed) * 16 * 0.3;
    active.vy = active.vy * 0.7 + ((event.clientY - active.lastY) / elapsed) * 16 * 0.3;
    active.lastX = event.clientX;
    active.lastY = event.clientY;
    active.lastTime = now;
    if (!active.frame) {
      var drag = active;
      drag.frame = requestAnimationFrame(function () {
        drag.frame = 0;
        var style = drag.element.style;
        style.setProperty('--drag-vx', drag.vx.toFixed(2));
        style.setProperty('--drag-vy', drag.vy.toFixed(2));
        style.setProperty('--drag-speed', Math.sqrt(drag.vx * drag.vx + drag.vy * drag.vy).toFixed(2));
      });
    }
  }
  function scroller(element) {
    for (var node = element.parentElement; node && node !== document.body; node = node.parentElement) {
      var style = getComputedStyle(node);
      if (/(auto|scroll)/.test(style.overflow + style.overflowX + style.overflowY)) return node;
    }
    return null;
  }
  function classes(target, on) {
    if (!target) return;
    (target.getAttribute('data-wd-drop-class') || '').split(' ').filter(Boolean).forEach(function (c) {
      target.classList.toggle(c, on);
    });
  }
  // Ends a drag on pointerup or pointercancel; true when one was running.
  function end(event) {
    if (!active) return false;
    var drag = active;
    active = null;
    document.removeEventListener('pointermove', move, true);
    var element = drag.element;
    if (drag.frame) cancelAnimationFrame(drag.frame);
    ['--drag-vx', '--drag-vy', '--drag-speed'].forEach(function (name) { element.style.removeProperty(name); });
    if (drag.moved) {
      hold(element, 'dragging', false);
      hold(element, 'drag-settled', true);
      var settled = function () { hold(element, 'drag-settled', false); };
      element.addEventListener('animationend', settled, { once: true });
      setTimeout(settled, 1500);
      var swallow = function (click) { click.stopPropagation(); click.preventDefault(); };
      document.addEventListener('click', swallow, { capture: true, once: true });
      setTimeout(function () { document.removeEventListener('click', swallow, true); }, 0);
    }
    if (drag.opts.copy) {
      if (drag.ghost) drag.ghost.remove();
      classes(drag.target, false);
      if (event.type !== 'pointercancel' && drag.target) {
        drag.send(drag.target, 'drop', event, { type: 'drop', drag_value: drag.opts.value === undefined ? null : String(drag.opts.value) });
      }
      return true;
    }
    if (element.hasAttribute('data-wd-on-dragend') && (drag.moved || event.type !== 'pointercancel')) {
      if (!drag.moved) return true;
      drag.send(element, 'dragend', event, {
        type: 'dragend', x: Math.max(0, Math.round(element.offsetLeft)), y: Math.max(0, Math.round(element.offsetTop)),
        vx: Math.round(drag.vx * 100) / 100, vy: Math.round(drag.vy * 100) / 100, moved: drag.moved, z: drag.z,
      });
    }
    return true;
  }
  function running() { return !!active; }
  return { start: start, end: end, running: running };
}());
