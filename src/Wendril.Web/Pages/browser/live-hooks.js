// Hooks and extensions that a page's own scripts register through WendrilLive.
var liveHooks = (function () {
  var hooks = {};
  var directives = {};
  var actions = {};
  function report(error) {
    console.error('Wendril live extension:', error);
  }
  function on(name, callback) {
    if (!name || typeof callback !== 'function') throw new Error('A live hook needs a name and a function.');
    (hooks[name] = hooks[name] || []).push(callback);
    return function () {
      hooks[name] = (hooks[name] || []).filter(function (c) { return c !== callback; });
    };
  }
  function run(name, detail) {
    (hooks[name] || []).slice().forEach(function (callback) {
      try { callback(detail); } catch (error) { report(error); }
    });
  }
  function directive(name, callback) {
    if (!name || typeof callback !== 'function') throw new Error('A live extension needs a name and a function.');
    if (!/^[a-z][a-z0-9-]*$/.test(name)) throw new Error('Use a lowercase name for a live directive.');
    directives[name] = callback;
    if (api.changed) api.changed();
  }
  function action(name, callback) {
    if (!name || typeof callback !== 'function') throw new Error('A live extension needs a name and a function.');
    actions[name] = callback;
  }
  var api = { on: on, run: run, directive: directive, action: action, actions: actions, directives: directives, report: report, changed: null };
  return api;
}());
