// Keeps the page for use offline: the page and the files it names, taken
// when the worker is installed and served from the cache first; what the
// cache lacks comes from the network. A new page comes with a new worker
// (its version is a hash of the page), which drops what the old one kept.
'use strict';
const CACHE = 'morventil-@VERSION@';
const FILES = ['./', 'index.html', 'manifest.webmanifest', 'icon-256.png', 'preview.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('morventil-') && n !== CACHE)
      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(request, { ignoreSearch: true })
    .then((kept) => kept || fetch(request))));
});
