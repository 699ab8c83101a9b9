// Close guard. Runs in the page's own script world from the moment a
// document is created, before the page's scripts. The engine ignores
// window.close() of a page whose history has more than one entry, so the top
// page's call is announced to the client's script world instead, where the
// navigation bridge reports it: the window then asks the player, as its own
// close button does. A page faking the announcement gains nothing it could
// not get by calling window.close().
(function () {
  'use strict';
  if (window !== window.top) return;
  const apply = Reflect.apply;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const PlainEvent = Event;
  const self = window;
  Object.defineProperty(window, 'close', { value: function close() {
    apply(dispatch, self, [new PlainEvent('velmora-close-request')]);
  }, writable: false, enumerable: true, configurable: false });
})();
