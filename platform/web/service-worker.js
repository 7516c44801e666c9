// Keeps the page for use offline. Installing takes every file the build
// writes from the server itself (cache: 'reload'), past any copy a cache on
// the way holds, into a cache named by the page's version. A visit asks the
// network for the page first, past the browser's cache, and falls back to the
// kept copy when the network fails or is slow; the other files come from the
// cache. A new build's worker waits until the page tells it to take over: the
// page does so at once when it is that build's own, and otherwise when the
// visitor asks for the new version, never in the middle of a run.
'use strict';
const VERSION = '@VERSION@';
const CACHE = 'morventil-' + VERSION;
const FILES = ['./', 'index.html', 'manifest.webmanifest', 'icon-192.png', 'icon-512.png', 'icon-maskable-512.png',
  'preview.png'];
// How long a visit waits for the network before it takes the kept page.
const NETWORK_MS = 3000;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' })))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('morventil-') && n !== CACHE)
      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The page asks which version this worker keeps, has it look for a new one
// (whose fetch, failing offline, is then the worker's to report; the look is
// not waited for, which would hold back a new worker's taking over), and
// tells a waiting worker to take over.
self.addEventListener('message', (event) => {
  if (event.data === 'version' && event.ports[0]) {
    event.ports[0].postMessage(VERSION);
    event.ports[0].close();
  }
  else if (event.data === 'look for a new version') self.registration.update().catch(() => {});
  else if (event.data === 'take over') self.skipWaiting();
});

// The page from the network, checked with the server whatever the cache
// headers say; the kept one when that fails or takes longer than NETWORK_MS.
function visit(request) {
  const kept = () => caches.open(CACHE).then((cache) => cache.match(request, { ignoreSearch: true }));
  const network = fetch(new Request(request, { cache: 'no-cache' }));
  const late = new Promise((resolve) => setTimeout(resolve, NETWORK_MS));
  return Promise.race([network.catch(() => null), late.then(() => null)])
    .then((fresh) => fresh || kept().then((page) => page || network));
}

const inflight = new Map();
self.addEventListener('message', (event) => { if (event.data === 'inflight') event.ports[0].postMessage(JSON.stringify([...inflight.entries()])); });
self.addEventListener('fetch', (event) => {
  const request = event.request;
  const id = Math.random();
  inflight.set(id, request.url + ' ' + request.mode);
  const rw = event.respondWith.bind(event);
  event.respondWith = (p) => { rw(p); Promise.resolve(p).finally(() => inflight.delete(id)); };
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') return event.respondWith(visit(request));
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(request, { ignoreSearch: true })
    .then((kept) => kept || fetch(request))));
});
