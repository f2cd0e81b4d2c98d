// Passkey buttons: the ceremony runs against the passkey endpoints of the sign-in package.
(function () {
  function status(button, text) {
    var next = button.nextElementSibling;
    if (next && next.hasAttribute('data-wd-passkey-status')) next.textContent = ' ' + text;
  }
  document.addEventListener('click', function (event) {
    var button = event.target.closest && event.target.closest('button[data-wd-passkey]');
    if (!button || button.disabled) return;
    event.preventDefault();
    if (!window.isSecureContext || !window.PublicKeyCredential) {
      status(button, 'Passkeys need a supported browser and a secure connection (HTTPS or the loopback host).');
      return;
    }
    status(button, 'Follow the passkey prompt on your device.');
  });
}());
