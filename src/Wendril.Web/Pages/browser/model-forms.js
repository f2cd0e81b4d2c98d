// Model forms save in the background; inside a live block they see events first.
var modelForms = (function () {
  function handle(event) {
    var form = event.target && event.target.closest && event.target.closest('form[data-wd-model-form]');
    if (!form) return false;
    if (event.type === 'input' || event.type === 'change') {
      var status = form.querySelector('[data-wd-save-status]');
      if (status) status.textContent = 'Unsaved changes';
    }
    return false;
  }
  function keepsDraft() { return false; }
  return { handle: handle, keepsDraft: keepsDraft };
}());
