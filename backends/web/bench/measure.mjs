// Figures of the page in headless Chromium (printed, never judged):
//   - navigation to the first drawn title frame,
//   - the main thread's task time while the game waits at the main menu,
//   - the compressed size of what the page loads, the soundfont apart.
//
//   node backends/web/bench/measure.mjs DIST [SECONDS]

import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';

const dist = path.resolve(process.argv[2] || 'build-web/dist');
const seconds = Number(process.argv[3] || 10);
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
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
const url = `http://127.0.0.1:${server.address().port}/`;

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
});

// Navigation to the first drawn frame, over a few fresh pages.
const firsts = [];
for (let i = 0; i < 5; i++) {
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForFunction(() => QvPage.metrics.firstFrame !== null, null, { timeout: 20000, polling: 10 });
  firsts.push(await page.evaluate(() => QvPage.metrics.firstFrame));
  await page.close();
}
firsts.sort((a, b) => a - b);
console.log(`first drawn title frame: median ${firsts[2].toFixed(0)} ms after navigation (min ${firsts[0].toFixed(0)}, max ${firsts[4].toFixed(0)})`);

// Waiting at the main menu, with the audio started by a key and the soundfont in.
const page = await browser.newPage();
await page.goto(url);
await page.waitForFunction(() => QvPage.idle, null, { timeout: 20000 });
await page.keyboard.press('ArrowDown');
await page.keyboard.press('ArrowUp');
await page.waitForFunction(() => QvPage.Sound.state.ready, null, { timeout: 20000 });
// Past the moment the quiet audio context is put to sleep.
await page.waitForTimeout(4000);
const cdp = await page.context().newCDPSession(page);
await cdp.send('Performance.enable');
const metric = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
const a = await metric();
await new Promise((r) => setTimeout(r, seconds * 1000));
const b = await metric();
const task = b.TaskDuration - a.TaskDuration, span = b.Timestamp - a.Timestamp;
console.log(`main menu, ${span.toFixed(1)} s: main-thread task time ${(task * 1000).toFixed(1)} ms = ${(100 * task / span).toFixed(3)} % ` +
  `(script ${((b.ScriptDuration - a.ScriptDuration) * 1000).toFixed(1)} ms)`);
await browser.close();
server.close();

// What the page loaded, compressed as a web server would send it.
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
console.log(`transfer without the soundfont: ${(gz / 1048576).toFixed(2)} MiB gzip (${(raw / 1048576).toFixed(2)} MiB raw)` +
  (sf ? `; the soundfont ${(zlib.gzipSync(sf, { level: 9 }).length / 1048576).toFixed(2)} MiB gzip, after the title` : ''));
