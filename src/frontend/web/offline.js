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
    (error) => { console.warn('korva: no service worker: ' + error); return null; });
})();
