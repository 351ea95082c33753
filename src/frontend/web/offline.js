// Registers the page's service worker (sw.js), which keeps the page's files for play without
// the network.  Only where the browser allows one (https or localhost); the page works
// without it, needing the network then.
(function () {
  'use strict';
  const offline = { ready: null };
  window.korvaOffline = offline;
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
  offline.ready = navigator.serviceWorker.register('sw.js').then(
    () => navigator.serviceWorker.ready,
    (error) => { console.warn('korva: no service worker: ' + error); return null; })
    .then((registration) => {
      // A quiz of the page's own site by address (?quiz=) is kept as well: at the first visit
      // it was fetched before the service worker was there to keep it.
      const address = new URLSearchParams(location.search).get('quiz');
      if (!registration || !registration.active || address === null) return registration;
      let url;
      try { url = new URL(address, location.href); } catch (err) { return registration; }
      if (url.origin !== location.origin) return registration;
      return new Promise((resolve) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve(registration);
        registration.active.postMessage({ keep: url.href }, [channel.port2]);
      });
    });
})();
