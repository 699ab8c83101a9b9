// Navigation bridge. Runs in an isolated script world in every frame from the
// moment a document is created, so the page can neither see nor replace what
// it captures here. Each navigation is reported synchronously through prompt()
// with a per-process token; the native side answers "cancel" or "go".
(function () {
  'use strict';
  const TOKEN = '@VELMORA_BRIDGE_TOKEN@';
  // Once per document, however often the engine runs it.
  const INSTALLED = TOKEN + '-installed';
  if (window[INSTALLED]) return;
  Object.defineProperty(window, INSTALLED, { value: true });
  const ask = window.prompt.bind(window);
  const stringify = JSON.stringify;
  const isTop = window === window.top;
  const nav = window.navigation;

  function report(message) {
    try {
      return ask(TOKEN + '\n' + stringify(message));
    } catch (e) {
      return null;
    }
  }

  report({ k: 'doc', url: String(location.href), top: isTop });

  // The navigate event carries the form's entries but not its encoding, so
  // remember which form (and which submitter) was submitted last.
  let submitted = null;
  window.addEventListener('submit', function (e) {
    submitted = { form: e.target, submitter: e.submitter || null };
  }, true);

  function formSettings(url) {
    let form = null;
    let submitter = null;
    if (submitted && submitted.form && submitted.form.isConnected) {
      form = submitted.form;
      submitter = submitted.submitter;
    } else {
      // form.submit() fires no submit event: find the POST form aimed there.
      for (const f of Array.from(document.forms)) {
        if (String(f.method).toLowerCase() === 'post' && f.action === url) { form = f; break; }
      }
    }
    submitted = null;
    const result = { enctype: 'application/x-www-form-urlencoded', charset: document.characterSet, target: '' };
    if (!form) return result;
    const attr = (el, name) => (el && el.hasAttribute && el.hasAttribute(name)) ? el.getAttribute(name) : null;
    result.enctype = String(attr(submitter, 'formenctype') !== null ? submitter.formEnctype : form.enctype);
    const accept = String(form.acceptCharset || '').trim();
    if (accept) result.charset = accept.split(/[\s,]+/)[0];
    result.target = String(attr(submitter, 'formtarget') !== null ? submitter.formTarget : form.target);
    return result;
  }

  // The top page's window.close(), announced by the close guard in the page's world.
  if (isTop) {
    window.addEventListener('velmora-close-request', function () { report({ k: 'close', top: true }); }, true);
  }

  if (!nav) {
    // An engine without the navigation API decides navigations itself, but
    // cannot tell what a form sends: report each form's entries as they are
    // gathered for sending (also for form.submit()); the client matches them
    // to the form navigation it is asked about next.
    window.addEventListener('formdata', function (e) {
      const form = e.target;
      if (!form || String(form.method).toLowerCase() !== 'post') return;
      const submitter = submitted && submitted.form === form ? submitted.submitter : null;
      const hasAction = submitter && submitter.hasAttribute && submitter.hasAttribute('formaction');
      const url = String(hasAction ? submitter.formAction : form.action);
      const settings = formSettings(url);
      const entries = [];
      for (const [name, value] of e.formData) {
        if (typeof value === 'string') entries.push([String(name), value]);
        else entries.push([String(name), '', String(value.name || ''), String(value.type || '')]);
      }
      report({ k: 'form', url: url, top: isTop, method: 'POST', entries: entries, enctype: settings.enctype,
               charset: settings.charset, target: settings.target });
    }, true);
    return;
  }
  nav.addEventListener('navigate', function (e) {
    const url = String(e.destination.url);
    const message = { k: 'nav', url: url, top: isTop, sameDoc: !!e.destination.sameDocument };
    if (e.formData) {
      const settings = formSettings(url);
      const entries = [];
      for (const [name, value] of e.formData) {
        if (typeof value === 'string') entries.push([String(name), value]);
        else entries.push([String(name), '', String(value.name || ''), String(value.type || '')]);
      }
      message.method = 'POST';
      message.entries = entries;
      message.enctype = settings.enctype;
      message.charset = settings.charset;
      message.target = settings.target;
    }
    const answer = report(message);
    if (answer === 'cancel' && e.cancelable) e.preventDefault();
  });
})();
