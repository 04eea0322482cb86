// Offline play: every file of the page is answered from the network when there is one (so a new
// build shows at once) and kept in the cache, which answers when there is none.
'use strict';
const CACHE = 'runway-v1';
const FILES = ['./', 'index.html', 'runway.js', 'runway.wasm', 'runway.data',
               'manifest.webmanifest', 'icon-192.png', 'icon-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)));
  self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil(clients.claim());
});

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== location.origin) return;
  event.respondWith(
    fetch(event.request)
      .then((response) => {
        if (response.ok) {
          const copy = response.clone();
          // One entry per file: the query (?seed=...) does not make another copy of the page.
          caches.open(CACHE).then((cache) => cache.put(url.pathname, copy));
        }
        return response;
      })
      .catch(() => caches.match(url.pathname).then((hit) => hit ||
                                                     caches.match('index.html'))));
});
