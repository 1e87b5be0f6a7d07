// Figures of the page in headless Chromium (printed, never judged):
//   - navigation to the first drawn title frame, cold (a fresh browser
//     context each time, so nothing cached), median of 9, and warm (a reload
//     after a visit, the service worker in charge), median of 5,
//   - the layout shift while the page loads (the browser's layout-shift
//     entries, summed over each cold load),
//   - the main thread's task time while the game waits at the main menu,
//     with the sound asleep, and with the soundfont blocked,
//   - during a strike throw (the defaults' drop from 290, 16), at CPU x1 and
//     x4: the longest task, and the longest gap between two frames the
//     browser drew (none comes while a task holds the main thread),
//   - the compressed size of what the page loads, the soundfont apart.
//
//   node backends/web/bench/measure.mjs SECONDS DIST [DIST...]
//
// Several builds (a page before and after a change) are measured in one run,
// each on a server of its own, their cold and warm loads taken in turn.

import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';

const seconds = Number(process.argv[2] || 10);
const dists = process.argv.slice(3).map((d) => path.resolve(d));
if (!dists.length) dists.push(path.resolve('build-web/dist'));
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json' };
const sites = [];
for (const dist of dists) {
  const loaded = new Map();
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/\/$/, '/index.html');
    const file = path.join(dist, name);
    if (!file.startsWith(dist) || !fs.existsSync(file)) { res.writeHead(404); res.end(); return; }
    const body = fs.readFileSync(file);
    loaded.set(name, body);
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    res.end(body);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  sites.push({ dist, loaded, server, url: `http://127.0.0.1:${server.address().port}/` });
}
let url = sites[0].url;

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
});

// Each update of the shown picture and each frame the browser draws, by the
// page's clock; long tasks as the browser reports them (50 ms and more).
function watchPage() {
  window.QvBench = { updates: [], frames: [], longTasks: [], shift: 0 };
  new PerformanceObserver((l) => { for (const e of l.getEntries()) if (!e.hadRecentInput) QvBench.shift += e.value; })
    .observe({ type: 'layout-shift', buffered: true });
  // A frame the browser could draw: none comes while a task holds the main
  // thread. Looked for only during the throw, as the loop costs time itself.
  const frame = (t) => { QvBench.frames.push(t); requestAnimationFrame(frame); };
  QvBench.watchFrames = () => requestAnimationFrame(frame);
  const shown = (c) => c && c.id === 'screen';
  for (const name of ['putImageData', 'drawImage']) {
    const was = CanvasRenderingContext2D.prototype[name];
    CanvasRenderingContext2D.prototype[name] = function (...a) {
      if (shown(this.canvas)) QvBench.updates.push(performance.now());
      return was.apply(this, a);
    };
  }
  new PerformanceObserver((l) => { for (const e of l.getEntries()) QvBench.longTasks.push([e.startTime, e.duration]); })
    .observe({ type: 'longtask', buffered: true });
}

async function fresh(route) {
  const context = await browser.newContext({ viewport: { width: 900, height: 800 } });
  if (route) await context.route('**/*.sf2', (r) => r.abort());
  await context.addInitScript(watchPage);
  const page = await context.newPage();
  await page.goto(url);
  return { context, page };
}
const idleWaits = (page) => page.evaluate(() => QvPage.metrics.idleWaits);
async function idle(page, since) {
  await page.waitForFunction((n) => QvPage.idle && QvPage.metrics.idleWaits > n, since, { timeout: 60000, polling: 10 });
  return idleWaits(page);
}

// Navigation to the first drawn frame, cold and warm, each build in turn.
const median = (v) => { const w = [...v].sort((a, b) => a - b); return w[w.length >> 1]; };
const range = (v) => `median ${median(v).toFixed(0)} ms (min ${Math.min(...v).toFixed(0)}, max ${Math.max(...v).toFixed(0)})`;
const firstFrame = async (page) => {
  await page.waitForFunction(() => QvPage.metrics.firstFrame !== null, null, { timeout: 20000, polling: 10 });
  return page.evaluate(() => QvPage.metrics.firstFrame);
};
for (const site of sites) Object.assign(site, { cold: [], warm: [], shift: [] });
for (let i = 0; i < 9; i++) {
  for (const site of sites) {
    url = site.url;
    const { context, page } = await fresh(false);
    site.cold.push(await firstFrame(page));
    await page.waitForFunction(() => QvPage.idle, null, { timeout: 20000 });
    await page.waitForTimeout(300);
    site.shift.push(await page.evaluate(() => QvBench.shift));
    await context.close();
  }
}
for (const site of sites) {
  url = site.url;
  const { context, page } = await fresh(false);
  await page.waitForFunction(async () => {
    const r = await navigator.serviceWorker.getRegistration();
    return navigator.serviceWorker.controller && r && r.active && r.active.state === 'activated';
  }, null, { timeout: 30000, polling: 100 });
  site.warmPage = { context, page };
}
for (let i = 0; i < 5; i++) {
  for (const site of sites) {
    const { page } = site.warmPage;
    await page.reload();
    site.warm.push(await firstFrame(page));
  }
}
for (const site of sites) {
  await site.warmPage.context.close();
  console.log(`${site.dist}:`);
  console.log(`  first drawn title frame, cold: ${range(site.cold)} after navigation; warm (a reload, the service worker in charge): ${range(site.warm)}`);
  console.log(`  layout shift while loading: median ${median(site.shift).toFixed(3)}, max ${Math.max(...site.shift).toFixed(3)}`);
}

for (const site of sites) {
url = site.url;
console.log(`${site.dist}:`);
// Waiting at the main menu, with the audio started by a key: the soundfont in
// and the quiet context asleep, or the soundfont blocked.
for (const blocked of [false, true]) {
  const { context, page } = await fresh(blocked);
  await page.waitForFunction(() => QvPage.idle, null, { timeout: 20000 });
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowUp');
  await page.waitForFunction(() => QvPage.Sound.state.ready || QvPage.Sound.state.error, null, { timeout: 20000 });
  await page.waitForTimeout(4000);  // past the moment a quiet audio context is put to sleep
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const metric = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const a = await metric();
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const b = await metric();
  const task = b.TaskDuration - a.TaskDuration, span = b.Timestamp - a.Timestamp;
  const audio = await page.evaluate(() => QvPage.Sound.audioState || '');
  console.log(`main menu${blocked ? ', soundfont blocked' : ', sound asleep'}, ${span.toFixed(1)} s: main-thread task time ` +
    `${(task * 1000).toFixed(1)} ms = ${(100 * task / span).toFixed(3)} % (script ${((b.ScriptDuration - a.ScriptDuration) * 1000).toFixed(1)} ms)` +
    (audio ? `; audio context ${audio}` : ''));
  await context.close();
}

// A strike throw: the defaults' ball placed at 290, 16 and dropped from rest.
for (const rate of [1, 4]) {
  const { context, page } = await fresh(false);
  let n = await idle(page, 0);
  const cdp = await context.newCDPSession(page);
  const box = async (col, row) => {
    const b = await page.locator('#screen').boundingBox();
    return [b.x + (col + 0.5) * b.width / 640, b.y + (row + 0.5) * b.height / 702];
  };
  await page.keyboard.press('Enter');
  n = await idle(page, n);
  await page.mouse.click(...await box(290, 16));
  n = await idle(page, n);
  await page.mouse.move(...await box(300, 300));
  await page.mouse.down();
  n = await idle(page, n);
  await page.evaluate(() => { QvBench.watchFrames(); QvPage.metrics.longestRun = QvPage.metrics.longestDraw = 0; });
  await cdp.send('Emulation.setCPUThrottlingRate', { rate });
  const t0 = await page.evaluate(() => performance.now());
  await page.mouse.up();
  await idle(page, n);
  const r = await page.evaluate((t0) => {
    const t1 = performance.now();
    const u = QvBench.updates.filter((t) => t >= t0 && t <= t1);
    const f = QvBench.frames.filter((t) => t >= t0 && t <= t1);
    let gap = 0;
    for (let i = 1; i < f.length; i++) gap = Math.max(gap, f[i] - f[i - 1]);
    const long = QvBench.longTasks.filter(([s]) => s >= t0 && s <= t1).map(([, d]) => d);
    return { span: t1 - t0, gap, longest: long.length ? Math.max(...long) : 0, longCount: long.length, updates: u.length,
      run: QvPage.metrics.longestRun, draw: QvPage.metrics.longestDraw };
  }, t0);
  console.log(`strike throw at CPU x${rate}: ${(r.span / 1000).toFixed(1)} s, ${r.updates} picture updates; ` +
    `longest task ${r.longest ? r.longest.toFixed(0) + ' ms' : 'under 50 ms'} (${r.longCount} over 50 ms); ` +
    `longest gap between drawn frames ${r.gap.toFixed(0)} ms` +
    (r.run ? `; the game's longest run between waits ${r.run.toFixed(0)} ms, the longest frame drawing ${r.draw.toFixed(0)} ms` : ''));
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  await context.close();
}
}
await browser.close();

// What the page loaded, compressed as a web server would send it.
for (const { dist, loaded, server } of sites) {
server.close();
console.log(`${dist}:`);
let raw = 0, gz = 0;
const rows = [];
for (const [name, body] of loaded) {
  if (name.endsWith('.sf2')) continue;
  const z = zlib.gzipSync(body, { level: 9 }).length;
  raw += body.length;
  gz += z;
  rows.push(`  ${name} ${body.length} -> ${z}`);
}
console.log(rows.sort().join('\n'));
const sf = loaded.get('/TimGM6mb.sf2');
console.log(`transfer without the soundfont: ${(gz / 1048576).toFixed(2)} MiB gzip (${raw} bytes raw, ${gz} gzip)` +
  (sf ? `; the soundfont ${(zlib.gzipSync(sf, { level: 9 }).length / 1048576).toFixed(2)} MiB gzip, after the title` : ''));
}
