// Navigation bridge. Runs in an isolated script world in every frame from the
// moment a document is created, so the page can neither see nor replace what
// it captures here. Each report goes synchronously through prompt() with a
// per-process token; the native side answers "cancel" or "go".
(function () {
  'use strict';
  const TOKEN = '@VELMORA_BRIDGE_TOKEN@';
  // Once per document, however often the engine runs it.
  const INSTALLED = TOKEN + '-installed';
  if (window[INSTALLED]) return;
  Object.defineProperty(window, INSTALLED, { value: true });
  const ask = window.prompt.bind(window);
  const stringify = JSON.stringify;
  const apply = Reflect.apply;
  const isTop = window === window.top;

  // A form's fields are also its named properties ("action", "method",
  // "submit"...), and a document's named elements shadow its own: everything
  // is read through the accessors of the prototypes, which no name can hide.
  function getter(type, name) {
    const d = type && Object.getOwnPropertyDescriptor(type.prototype, name);
    return d && d.get ? d.get : function () { return ''; };
  }
  const formGet = {};
  for (const name of ['action', 'method', 'enctype', 'target', 'acceptCharset'])
    formGet[name] = getter(HTMLFormElement, name);
  const submitterGet = {};
  for (const type of [HTMLButtonElement, HTMLInputElement]) {
    submitterGet[type.name] = {};
    for (const name of ['formAction', 'formMethod', 'formEnctype', 'formTarget'])
      submitterGet[type.name][name] = getter(type, name);
  }
  const hasAttribute = Element.prototype.hasAttribute;
  const getAttribute = Element.prototype.getAttribute;
  const querySelectorAll = Document.prototype.querySelectorAll;
  const closest = Element.prototype.closest;
  const charsetOf = getter(Document, 'characterSet');
  const targetOf = getter(Event, 'target');
  const submitterOf = getter(SubmitEvent, 'submitter');
  const formDataOf = getter(FormDataEvent, 'formData');
  const entriesOf = FormData.prototype.entries;
  const activeOf = getter(typeof UserActivation === 'function' ? UserActivation : null, 'isActive');
  const activation = navigator.userActivation || null;
  const detailOf = getter(CustomEvent, 'detail');
  const locationHref = () => String(location.href);

  function report(message) {
    try {
      return ask(TOKEN + '\n' + stringify(message));
    } catch (e) {
      return null;
    }
  }

  // A frame of another site than the top page's: its navigations only count
  // right after the player's own click or key in it.
  function crossOrigin() {
    if (isTop) return false;
    try {
      return String(window.top.location.href).length === 0;
    } catch (e) {
      return true;
    }
  }
  function playerActed() {
    try {
      return !!(activation && apply(activeOf, activation, []));
    } catch (e) {
      return false;
    }
  }
  // Who sent it, so the client's own request carries what the page's would have.
  function sender() {
    let policy = '';
    try {
      const metas = apply(querySelectorAll, document, ['meta[name="referrer" i]']);
      for (const meta of metas) policy = String(apply(getAttribute, meta, ['content']) || '');
    } catch (e) {}
    return { page: locationHref(), referrerPolicy: policy, crossOrigin: crossOrigin(), acted: playerActed() };
  }

  report({ k: 'doc', url: locationHref(), top: isTop });

  const attr = (el, name) => !!el && apply(hasAttribute, el, [name]);
  function submitterRead(submitter, name) {
    const type = submitter instanceof HTMLButtonElement ? 'HTMLButtonElement'
               : submitter instanceof HTMLInputElement ? 'HTMLInputElement' : '';
    return type ? String(apply(submitterGet[type][name], submitter, [])) : '';
  }
  // The form as the engine sends it: the submitter's form* attributes win.
  function formSettings(form, submitter) {
    const read = (name) => String(apply(formGet[name], form, []));
    const pick = (attribute, own, name) => attr(submitter, attribute) ? submitterRead(submitter, own) : read(name);
    const result = {
      url: pick('formaction', 'formAction', 'action'),
      method: pick('formmethod', 'formMethod', 'method').toLowerCase(),
      enctype: pick('formenctype', 'formEnctype', 'enctype'),
      target: pick('formtarget', 'formTarget', 'target'),
      charset: String(apply(charsetOf, document, [])),
    };
    const accept = read('acceptCharset').trim();
    if (accept) result.charset = accept.split(/[\s,]+/)[0];
    return result;
  }
  function entriesIn(formData) {
    const entries = [];
    for (const [name, value] of apply(entriesOf, formData, [])) {
      if (typeof value === 'string') entries.push([String(name), value]);
      else entries.push([String(name), '', String(value.name || ''), String(value.type || '')]);
    }
    return entries;
  }

  // The submitter of the submission under way (form.submit() has none and
  // fires no submit event).
  let submitted = null;
  window.addEventListener('submit', function (e) {
    submitted = { form: apply(targetOf, e, []), submitter: apply(submitterOf, e, []) || null };
  }, true);

  // The top page's window.close(), announced by the close guard in the page's world.
  if (isTop) {
    window.addEventListener('velmora-close-request', function () { report({ k: 'close', top: true }); }, true);
  }
  // A start-game address given to window.open, which the engine's address
  // parser refuses, announced by the new-window guard.
  window.addEventListener('velmora-open-request', function (e) {
    const m = sender();
    m.k = 'open';
    m.url = String(apply(detailOf, e, []));
    m.top = isTop;
    report(m);
  }, true);
  // A script's address the engine refused: nothing else tells of it.
  window.addEventListener('error', function (e) {
    if (/Invalid URL/.test(String(e.message))) report({ k: 'refused', url: locationHref(), top: isTop });
  }, true);

  // Another site's frame may start the game only right after the player's
  // click or key in it: its links and refreshes that go without one are told,
  // and the client refuses their navigation.
  if (!isTop) {
    const unasked = function (url) {
      report({ k: 'unasked', url: String(url), top: false, page: locationHref(), crossOrigin: true });
    };
    window.addEventListener('click', function (e) {
      const target = apply(targetOf, e, []);
      const link = target instanceof Element ? apply(closest, target, ['a[href], area[href]']) : null;
      if (link && crossOrigin() && !playerActed()) unasked(apply(getAttribute, link, ['href']));
    }, true);
    document.addEventListener('DOMContentLoaded', function () {
      if (!crossOrigin()) return;
      for (const meta of apply(querySelectorAll, document, ['meta[http-equiv="refresh" i]'])) {
        const found = /url\s*=\s*['"]?([^'"]*)/i.exec(String(apply(getAttribute, meta, ['content']) || ''));
        if (found) unasked(found[1].trim());
      }
    }, true);
  }

  // Each POST form's entries as they are gathered for sending (also for
  // form.submit()); the client matches them to the form navigation the
  // engine asks about next. Reported first as gathered, and again once the
  // page's own formdata listeners have added theirs.
  let gathering = null;
  function reportForm(state) {
    const m = sender();
    m.k = 'form';
    m.url = state.settings.url;
    m.top = isTop;
    m.method = 'POST';
    m.entries = entriesIn(state.formData);
    m.enctype = state.settings.enctype;
    m.charset = state.settings.charset;
    m.target = state.settings.target;
    m.id = state.id;
    report(m);
  }
  let serial = 0;
  window.addEventListener('formdata', function (e) {
    const form = apply(targetOf, e, []);
    if (!(form instanceof HTMLFormElement)) return;
    const submitter = submitted && submitted.form === form ? submitted.submitter : null;
    submitted = null;
    const settings = formSettings(form, submitter);
    if (settings.method !== 'post') return;
    gathering = { event: e, formData: apply(formDataOf, e, []), settings: settings, id: ++serial };
    reportForm(gathering);
  }, true);
  window.addEventListener('formdata', function (e) {
    if (gathering && gathering.event === e) reportForm(gathering);
    gathering = null;
  }, false);
})();
