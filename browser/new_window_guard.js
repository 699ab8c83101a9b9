// New-window guard. Runs in the page's own script world in every frame from
// the moment a document is created, before the page's scripts: window.open of
// a javascript: or data: address would run it in the window the engine makes
// before the client can refuse that window. A start-game address, which the
// engine's address parser refuses, is announced to the client's script world
// instead, where the navigation bridge reports it (a page faking the
// announcement gains nothing it could not get by calling window.open). The
// guard cannot be replaced or removed by the page and works only with what it
// captured first.
(function () {
  'use strict';
  const apply = Reflect.apply;
  const define = Object.defineProperty;
  const describe = Object.getOwnPropertyDescriptor;
  const toText = String;
  const Url = URL;
  const protocolOf = describe(Url.prototype, 'protocol').get;
  const baseOf = describe(Node.prototype, 'baseURI').get;
  const lower = String.prototype.toLowerCase;
  const test = RegExp.prototype.test;
  const startGame = new RegExp('^[\\x00-\\x20]*@VELMORA_START_GAME_SCHEME@:', 'i');
  const dispatch = EventTarget.prototype.dispatchEvent;
  const Announcement = CustomEvent;
  const self = window;
  const windowOpen = window.open;
  const documentOpen = Document.prototype.open;
  function runsHere(text) {
    let protocol;
    try {
      protocol = apply(lower, apply(protocolOf, new Url(text, apply(baseOf, document, [])), []), []);
    } catch (e) {
      return false;
    }
    return protocol === 'javascript:' || protocol === 'data:';
  }
  define(window, 'open', { value: function open(url) {
    if (arguments.length > 0) {
      arguments[0] = url === undefined ? '' : toText(url);
      if (runsHere(arguments[0])) return null;
      if (apply(test, startGame, [arguments[0]])) {
        apply(dispatch, self, [new Announcement('velmora-open-request', { detail: arguments[0] })]);
        return null;
      }
    }
    return apply(windowOpen, this, arguments);
  }, writable: false, enumerable: true, configurable: false });
  // document.open with three arguments is window.open.
  define(Document.prototype, 'open', { value: function open(url) {
    if (arguments.length >= 3) {
      arguments[0] = toText(url);
      if (runsHere(arguments[0])) return null;
    }
    return apply(documentOpen, this, arguments);
  }, writable: false, enumerable: false, configurable: false });
})();
