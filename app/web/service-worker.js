// The page's offline copy: this version's files, kept at install in a cache of their own and
// served from it, so that the page opens and plays without a network. A page is served by the
// worker that was active when it opened, from that worker's files alone: a new version waits
// until a page asks for it (page.js does, before any key is played) and then replaces the old
// files whole.
'use strict';

const version = '@VORNA_VERSION@';
const files = [@VORNA_FILES@];
const cacheName = 'vorna-' + version;
// The page's own addresses: its folder and index.html, whatever their query.
const folder = new URL('./', self.location).pathname;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) =>
    cache.addAll(files.map((file) => new Request(file, { cache: 'reload' })))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(
    names.filter((name) => name.startsWith('vorna-') && name !== cacheName)
         .map((name) => caches.delete(name)))));
});

self.addEventListener('message', (event) => {
  if (event.data === 'take-over') {
    self.skipWaiting();
  }
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) {
    return;
  }
  const path = new URL(request.url).pathname;
  const page = request.mode === 'navigate' && (path === folder || path === folder + 'index.html');
  const asked = page ? new Request('./') : request;
  event.respondWith(caches.open(cacheName)
    .then((cache) => cache.match(asked, { ignoreSearch: true }))
    .then((kept) => kept || fetch(request)));
});
