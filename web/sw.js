// Installed play and offline play: the game's files are answered from the cache of the build this
// worker belongs to, so no launch waits on the network and a page never gets files of two builds.
// The browser checks this file at each launch; a new build's worker fetches its whole build in the
// background and takes over once it has it, so the new version starts at the next launch.
'use strict';
// This build's version and its files, relative to the worker, written in when the site is
// assembled (web/assemble_site.py).
const BUILD = /*BUILD*/null;
// Caches are shared by every page of the origin: ours carry our scope in their names, and only
// those are ever removed.
const SCOPE = new URL(self.registration.scope);
const PREFIX = 'runway:' + SCOPE.href + ':';
const CACHE = PREFIX + BUILD.version;
const OWN = new Set(BUILD.files);

// The build's file a request is for, or null when the request is not the game's own.
function fileOf(url) {
  if (url.origin !== SCOPE.origin || !url.pathname.startsWith(SCOPE.pathname)) return null;
  const name = url.pathname.slice(SCOPE.pathname.length);
  if (name === '') return 'index.html';
  return OWN.has(name) ? name : null;
}

async function fetchBuild() {
  const cache = await caches.open(CACHE);
  await Promise.all(BUILD.files.map(async (name) => {
    // The page past the HTTP cache: a heuristic copy of an older page must not go into a new
    // build. A versioned file's name says its contents, so the copy the page itself just fetched
    // is the right one and a first visit downloads nothing twice.
    const response = await fetch(name, {cache: name === 'index.html' ? 'no-cache' : 'default'});
    if (!response.ok) throw new Error(name + ': HTTP ' + response.status);
    if (name !== 'index.html') return cache.put(name, response);
    // A host in the middle of an upload may still hand out the older page.
    const text = await response.text();
    if (!text.includes('"version":"' + BUILD.version + '"'))
      throw new Error('index.html is not of build ' + BUILD.version + ' yet');
    return cache.put(name, new Response(text, {headers: response.headers}));
  }));
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    try {
      await fetchBuild();
    } catch (e) {
      // Nothing half-fetched stays; the browser tries again at a later launch.
      await caches.delete(CACHE);
      throw e;
    }
    // The build is whole: take over now. Pages of the older build already running keep their
    // files; they are never answered from this build.
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  const name = fileOf(new URL(event.request.url));
  // Not ours (another page under the same scope, or an older build's file): the network answers
  // as if there were no worker.
  if (!name) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // A miss (the browser dropped the cache) goes to the network and is not kept: that answer
    // may already be of a newer build.
    return (await cache.match(name)) || fetch(event.request);
  })());
});
