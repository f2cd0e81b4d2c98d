// Passkey buttons: the ceremony runs against the passkey endpoints of the sign-in package.
(function () {
  var failed = 'The passkey request failed. Reload the page and try again.';
  function status(button, text) {
    var next = button.nextElementSibling;
    if (next && next.hasAttribute('data-wd-passkey-status')) next.textContent = ' ' + text;
  }
  function bytes(text) {
    var plain = String(text).replace(/-/g, '+').replace(/_/g, '/');
    while (plain.length % 4) plain += '=';
    var raw = atob(plain);
    var out = new Uint8Array(raw.length);
    for (var i = 0; i < raw.length; i++) out[i] = raw.charCodeAt(i);
    return out.buffer;
  }
  function text(buffer) {
    var view = new Uint8Array(buffer);
    var raw = '';
    for (var i = 0; i < view.length; i++) raw += String.fromCharCode(view[i]);
    return btoa(raw).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }
  function withIds(list) {
    return (list || []).map(function (c) { return Object.assign({}, c, { id: bytes(c.id) }); });
  }
  // The server's JSON options as the browser takes them: its own converters when it has them.
  function creation(json) {
    if (window.PublicKeyCredential.parseCreationOptionsFromJSON) return PublicKeyCredential.parseCreationOptionsFromJSON(json);
    return Object.assign({}, json, { challenge: bytes(json.challenge),
      user: Object.assign({}, json.user, { id: bytes(json.user.id) }), excludeCredentials: withIds(json.excludeCredentials) });
  }
  function request(json) {
    if (window.PublicKeyCredential.parseRequestOptionsFromJSON) return PublicKeyCredential.parseRequestOptionsFromJSON(json);
    return Object.assign({}, json, { challenge: bytes(json.challenge), allowCredentials: withIds(json.allowCredentials) });
  }
  function credentialJson(credential) {
    if (typeof credential.toJSON === 'function') {
      try { return credential.toJSON(); } catch (e) { /* written by hand below */ }
    }
    var r = credential.response;
    var out = { id: credential.id, rawId: text(credential.rawId), type: credential.type,
      authenticatorAttachment: credential.authenticatorAttachment || null,
      clientExtensionResults: credential.getClientExtensionResults ? credential.getClientExtensionResults() : {},
      response: { clientDataJSON: text(r.clientDataJSON) } };
    if (r.attestationObject) {
      out.response.attestationObject = text(r.attestationObject);
      if (r.getTransports) out.response.transports = r.getTransports();
    } else {
      out.response.authenticatorData = text(r.authenticatorData);
      out.response.signature = text(r.signature);
      out.response.userHandle = r.userHandle ? text(r.userHandle) : null;
    }
    return out;
  }
  function post(url, body) {
    return fetch(url, { method: 'POST', credentials: 'same-origin', redirect: 'error',
      headers: { 'Content-Type': 'application/json', Accept: 'application/json' }, body: JSON.stringify(body) })
      .then(function (response) {
        return response.json().catch(function () { return null; }).then(function (data) {
          if (!response.ok || !data || typeof data !== 'object') throw new Error(data && data.error ? data.error : failed);
          return data;
        });
      });
  }
  // An address on this page's origin and protocol without credentials, else none.
  function local(address) {
    try {
      var url = new URL(address, location.href);
      if (url.origin !== location.origin || url.protocol !== location.protocol || url.username || url.password) return null;
      return url;
    } catch (e) { return null; }
  }
  function ceremony(button, action) {
    var redirect = null;
    if (button.hasAttribute('data-wd-passkey-redirect')) {
      redirect = local(button.getAttribute('data-wd-passkey-redirect'));
      if (!redirect) { status(button, 'The passkey redirect must be on this site and contain no credentials.'); return; }
    }
    var body = {};
    var form = button.closest('form');
    var field = action === 'signup' && form ? form.elements.namedItem('name') : null;
    if (field && typeof field.value === 'string') body.name = field.value;
    var base = '/_wd/passkeys/' + action;
    button.disabled = true;
    status(button, 'Follow the passkey prompt on your device.');
    post(base + '/options', body).then(function (data) {
      var options = data.publicKey || data;
      var asked = action === 'login'
        ? navigator.credentials.get({ publicKey: request(options) })
        : navigator.credentials.create({ publicKey: creation(options) });
      return asked.then(function (credential) {
        if (!credential) throw new Error('The passkey prompt was cancelled.');
        return post(base + '/verify', credentialJson(credential));
      }, function (error) {
        if (error && (error.name === 'NotAllowedError' || error.name === 'AbortError')) {
          throw new Error('The passkey prompt was cancelled or timed out. You can try again.');
        }
        throw error;
      });
    }).then(function (result) {
      if (result.ok !== true) throw new Error('The server could not verify the passkey.');
      status(button, action === 'register' ? 'Passkey added.' : 'Signed in.');
      // The server's own address is followed only when it stays on this site.
      var next = redirect || (action !== 'register' && result.redirect ? local(result.redirect) : null);
      if (next) location.assign(next.href);
      else if (action !== 'register') location.reload();
    }).catch(function (error) {
      status(button, error && error.message ? error.message : failed);
    }).then(function () { button.disabled = false; });
  }
  document.addEventListener('click', function (event) {
    var button = event.target.closest && event.target.closest('button[data-wd-passkey]');
    if (!button || button.disabled) return;
    var action = button.getAttribute('data-wd-passkey');
    if (action !== 'register' && action !== 'login' && action !== 'signup') return;
    event.preventDefault();
    if (!window.isSecureContext || !window.PublicKeyCredential || !navigator.credentials) {
      status(button, 'Passkeys need a supported browser and a secure connection (HTTPS or the loopback host).');
      return;
    }
    ceremony(button, action);
  });
}());
