// The page's service worker: it keeps the page's files, so that the page
// installs as an app and a reload without a network plays from what it kept.
// Each file is asked of the network first, so that a new build is seen as soon
// as it is served, and taken from the cache only when the network fails. The
// network is asked past the browser's HTTP cache, which would otherwise hold a
// file with no Cache-Control header fresh for a tenth of its age: the server
// answers "not modified" or the new file, whatever headers the host sends. The
// soundfont, large and the same for every build, comes from the cache once
// kept (the page puts it there after its first fetch).
'use strict';

const CACHE = 'quorvindelle';
const FILES = ['./', 'index.html', 'page.js', 'quorvindelle.js', 'quorvindelle.wasm', 'js-synthesizer.min.js',
  'js-synthesizer.worklet.min.js', 'libfluidsynth-2.4.6.js', 'icon.png', 'icon-192.png', 'icon-512.png',
  'icon-maskable-512.png', 'manifest.webmanifest'];
const SOUNDFONT = 'TimGM6mb.sf2';

self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES.map((f) => new Request(f, { cache: 'no-cache' }))))
    .then(() => self.skipWaiting()));
});
self.addEventListener('activate', (e) => e.waitUntil(self.clients.claim()));

// The page checks its files with the server (through here) before each use:
// else the page's own memory of a script it ran would take a file with an
// old Last-Modified date as fresh, and a reload would run the old one.
function fresh(response) {
  if (!response.ok || response.type !== 'basic') return response;
  const headers = new Headers(response.headers);
  headers.set('Cache-Control', 'no-cache');
  return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
}

async function fromNetwork(request) {
  const cache = await caches.open(CACHE);
  try {
    const response = fresh(await fetch(request, { cache: 'no-cache' }));
    if (response.ok) await cache.put(request, response.clone());
    return response;
  } catch (e) {
    const kept = await cache.match(request, { ignoreSearch: true }) ||
      (request.mode === 'navigate' ? await cache.match('./') || await cache.match('index.html') : undefined);
    if (kept) return kept;
    throw e;
  }
}

async function soundfont(request) {
  const cache = await caches.open(CACHE);
  const kept = await cache.match(SOUNDFONT);
  if (kept) return kept;
  const response = await fetch(request);
  if (response.ok) await cache.put(SOUNDFONT, response.clone());
  return response;
}

self.addEventListener('fetch', (e) => {
  const url = new URL(e.request.url);
  if (e.request.method !== 'GET' || url.origin !== self.location.origin) return;
  e.respondWith(url.pathname.endsWith('/' + SOUNDFONT) ? soundfont(e.request) : fromNetwork(e.request));
});
