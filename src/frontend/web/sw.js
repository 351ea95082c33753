// The page's service worker: keeps the page's files so that, after one visit, the game starts
// and plays without the network.  Its cache is named by a hash of those files (written in at
// build time), so a new version of the page is a new service worker; the browser installs it
// beside the page that runs, it takes over at once and removes the old cache, and the next
// start of the page is the new version.
const VERSION = '@VERSION@';
const CACHE = 'korva-' + VERSION;
const FILES = [
@FILES@];
const PAGE_FILES = new Set(FILES.map((file) => new URL(file, self.registration.scope).href));

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('korva-') && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The page asks for the quiz it plays by address to be kept (a file of this site only).
self.addEventListener('message', (event) => {
  const answer = () => { if (event.ports[0]) event.ports[0].postMessage('kept'); };
  let url = null;
  try { url = new URL(event.data && event.data.keep); } catch (err) { url = null; }
  if (!url || url.origin !== self.location.origin) { answer(); return; }
  event.waitUntil(caches.open(CACHE).then((cache) => cache.add(url.href)).catch(() => {}).then(answer));
});

// The page's own files from the cache (the page whatever its query: ?args=, ?quiz=); any
// other file of the page's site (a quiz by address) from the network, its last copy kept
// for when the network is gone.  Other sites are left to the browser.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  url.search = '';
  url.hash = '';
  if (url.href === self.registration.scope) url.pathname += 'index.html';
  if (PAGE_FILES.has(url.href)) {
    event.respondWith(caches.open(CACHE).then((cache) => cache.match(url.href))
      .then((cached) => cached || fetch(request)));
    return;
  }
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(CACHE).then((cache) => cache.put(request, copy)).catch(() => {});
    }
    return response;
  }, (error) => caches.open(CACHE).then((cache) => cache.match(request))
    .then((cached) => cached || Promise.reject(error))));
});
