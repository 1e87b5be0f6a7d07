// The page in a real Chromium, headless, through Playwright: the game must
// look and play exactly as the headless runner plays the same events.
//
//   QV_DIST=build-web/dist QV_HEADLESS=build/tools/headless/quorvindelle-headless node --test backends/web/test/
//
// CHROMIUM names the browser (default: chromium on PATH).

import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

const here = path.dirname(new URL(import.meta.url).pathname);
const root = path.resolve(here, '../../..');
const dist = path.resolve(process.env.QV_DIST || path.join(root, 'build-web/dist'));
const runner = path.resolve(process.env.QV_HEADLESS || path.join(root, 'build/tools/headless/quorvindelle-headless'));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-web-'));

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error('no chromium on PATH (set CHROMIUM)');
}

// The headless runner's pictures of the same moments: a script, its shots in work/.
function reference(name, lines) {
  const script = path.join(work, name + '.txt');
  fs.writeFileSync(script, lines.join('\n') + '\n');
  execFileSync(runner, ['--no-midi', script], { cwd: work, stdio: ['ignore', 'ignore', 'inherit'] });
}
const shot = (name) => path.join(work, name);

// A static server for dist/ on a free port.
let server, base, browser;
// down(): every request after it fails as on a lost network, the connection cut.
async function serve() {
  let cut = false;
  const server = http.createServer((req, res) => {
    if (cut) { req.socket.destroy(); return; }
    const file = path.join(dist, decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/\/$/, '/index.html'));
    if (!file.startsWith(dist) || !fs.existsSync(file)) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return { server, base: `http://127.0.0.1:${server.address().port}/`, down: () => { cut = true; } };
}
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.sf2': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png' };
before(async () => {
  assert.ok(fs.existsSync(path.join(dist, 'index.html')), `no page in ${dist}: run ./scripts/web --build`);
  assert.ok(fs.existsSync(runner), `no headless runner at ${runner}: build the desktop build first`);
  ({ server, base } = await serve());
  browser = await chromium.launch({
    executablePath: findChromium(),
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  reference('desktop', [
    'pauseshot 1500 title.png', 'idle', 'shot menu.png',
    'Down', 'idle', 'shot down.png',
    'Up', 'idle', 'Enter', 'idle', 'shot lane.png',
    'move 220 17', 'down left', 'idle', 'up left', 'idle', 'shot placed.png',
    'move 300 302', 'down left', 'idle', 'move 330 302', 'up left', 'idle', 'shot thrown.png',
    'move 220 17', 'down left', 'idle', 'up left', 'idle',
    'move 300 302', 'down left', 'idle', 'move 639 302', 'up left', 'idle', 'shot outside.png',
  ]);
  reference('named', [
    'idle', 'Down', 'idle', 'Down', 'idle', 'Down', 'idle', 'Enter', 'idle', 'text AB', 'idle', 'Enter', 'idle',
    'Up', 'idle', 'Up', 'idle', 'Up', 'idle', 'Enter', 'idle', 'shot lane-ab.png',
  ]);
  reference('best', ['idle', 'Down', 'idle', 'Down', 'idle', 'Enter', 'idle', 'Enter', 'idle', 'shot menu-c.png']);
  reference('name', [
    'idle', 'Down', 'idle', 'Down', 'idle', 'Down', 'idle', 'Enter', 'idle', 'shot entry.png',
    'text AB漢字', 'idle', 'shot name.png',
  ]);
});
after(async () => {
  await browser?.close();
  server?.close();
  if (!process.env.QV_KEEP) fs.rmSync(work, { recursive: true, force: true });
});

async function open(options = {}, prepare = null, at = base) {
  const context = await browser.newContext({ viewport: { width: 900, height: 800 }, ...options });
  await context.addInitScript(() => {
    window.QvTest = { pauses: [], shifts: [] };
    // Each move of something already painted, as the browser counts it for its layout shift.
    new PerformanceObserver((l) => { for (const e of l.getEntries()) QvTest.shifts.push(e.value); })
      .observe({ type: 'layout-shift', buffered: true });
  });
  const page = await context.newPage();
  const faults = [];
  page.on('pageerror', (e) => faults.push(e.message));
  if (prepare) await prepare(context, page);
  await page.goto(at);
  return { context, page, faults };
}

// Until the game waits for input with nothing queued, after `since` such waits.
async function idle(page, since = 0) {
  await page.waitForFunction((n) => QvPage.idle && QvPage.metrics.idleWaits > n, since, { timeout: 20000, polling: 20 });
  return page.evaluate(() => QvPage.metrics.idleWaits);
}
// Presses a key and waits until the game waits for input again.
async function press(page, key, n) {
  await page.keyboard.press(key);
  return idle(page, n);
}
const waits = (page) => page.evaluate(() => QvPage.metrics.idleWaits);

// Compares the canvas (or a kept pause picture) with a PNG of the runner, in the page.
async function differs(page, png, pause = -1) {
  if (process.env.QV_KEEP) {
    const url = await page.evaluate(() => QvPage.pictureURL());
    fs.writeFileSync(png.replace(/\.png$/, '.page.png'), Buffer.from(url.split(',')[1], 'base64'));
  }
  const b64 = fs.readFileSync(png).toString('base64');
  return page.evaluate(async ([b64, pause]) => {
    const blob = await (await fetch('data:image/png;base64,' + b64)).blob();
    const bmp = await createImageBitmap(blob, { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const c = new OffscreenCanvas(640, 702);
    const x = c.getContext('2d');
    x.drawImage(bmp, 0, 0);
    const want = x.getImageData(0, 0, 640, 702).data;
    const got = pause >= 0 ? window.QvTest.pauses[pause].data
      : QvPage.picture().data;
    let n = 0, first = -1;
    for (let i = 0; i < want.length; i += 4) {
      if (want[i] !== got[i] || want[i + 1] !== got[i + 1] || want[i + 2] !== got[i + 2]) {
        if (first < 0) first = i / 4;
        n++;
      }
    }
    return n ? `${n} pixels differ, the first at (${first % 640}, ${Math.floor(first / 640)})` : '';
  }, [b64, pause]);
}

// Picture pixel (col, row) in page coordinates.
async function at(page, col, row) {
  const box = await page.locator('#screen').boundingBox();
  const z = box.width / 640;
  return [box.x + (col + 0.5) * z, box.y + (row + 0.5) * z];
}

// Each test has a page of its own: they run side by side.
describe('the page', { concurrency: true }, () => {
  it('title, menu, keys, a game, a placement and a throw as the headless runner plays them', { timeout: 90000 }, async () => {
    const { context, page, faults } = await open();
    assert.equal(await page.title(), 'Quorvindelle/S');
    let n = await idle(page);
    assert.deepEqual(await page.evaluate(() => QvTest.shifts), [], 'nothing moved while the page loaded');
    assert.equal(await page.evaluate(() => QvPage.Sound.state.ready), false, 'no audio before a gesture');
    assert.equal(await differs(page, shot('title.png'), 0), '', 'the title');
    assert.equal(await differs(page, shot('menu.png')), '', 'the main menu');

    // Without the focus the picture takes no keys, and the page says so; a
    // click on the picture gives it the focus.
    await page.evaluate(() => document.getElementById('field').blur());
    assert.match(await page.textContent('#status'), /Click the picture/);
    await page.keyboard.press('ArrowDown');
    await page.mouse.click(...await at(page, 600, 650));
    n = await idle(page, n);
    assert.equal(await differs(page, shot('menu.png')), '', 'no key reached the game without the focus');
    await page.waitForFunction(() => QvPage.Sound.state.ready || QvPage.Sound.state.error, null, { timeout: 20000 });
    assert.equal(await page.textContent('#status'), 'Playing.');

    // A page longer than the window: the game's keys must not scroll it, nor move the focus.
    await page.evaluate(() => { document.body.style.height = '4000px'; });
    await page.keyboard.press('ArrowDown');
    n = await idle(page, n);
    assert.equal(await differs(page, shot('down.png')), '', 'the highlight moved down');
    for (const k of ['PageDown', 'End', 'Space', 'Tab', 'Backspace']) {
      await page.keyboard.press(k);
    }
    n = await idle(page, n);
    assert.equal(await page.evaluate(() => window.scrollY), 0, 'the page did not scroll');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'field', 'the focus stayed on the picture');
    assert.equal(await differs(page, shot('down.png')), '', 'keys the menu does not take change nothing');

    await page.keyboard.press('ArrowUp');
    n = await idle(page, n);
    await page.keyboard.press('Enter');
    n = await idle(page, n);
    assert.equal(await differs(page, shot('lane.png')), '', 'Enter started a game');

    await page.mouse.click(...await at(page, 220, 17));
    n = await idle(page, n);
    assert.equal(await differs(page, shot('placed.png')), '', 'a click placed the ball');

    // The keys started the audio; the soundfont was fetched after the title.
    await page.waitForFunction(() => QvPage.Sound.state.ready || QvPage.Sound.state.error, null, { timeout: 20000 });
    assert.equal(await page.evaluate(() => QvPage.Sound.state.error), '');
    const [fontAsked, titleDrawn] = await page.evaluate(() =>
      [performance.getEntriesByType('resource').find((r) => r.name.endsWith('.sf2')).startTime, QvPage.metrics.firstFrame]);
    assert.ok(fontAsked >= titleDrawn, `the soundfont was asked for at ${fontAsked} ms, after the title at ${titleDrawn} ms`);
    await page.mouse.move(...await at(page, 300, 302));
    await page.mouse.down();
    n = await idle(page, n);
    await page.mouse.move(...await at(page, 330, 302), { steps: 3 });
    await page.mouse.up();
    await idle(page, n);
    assert.equal(await differs(page, shot('thrown.png')), '', 'the throw ended as it does headless');
    assert.equal(await page.evaluate(() => localStorage.length), 0, 'nothing kept unless asked');

    // A drag released outside the picture still throws, from its nearest edge.
    await page.mouse.click(...await at(page, 220, 17));
    n = await idle(page, n);
    await page.mouse.move(...await at(page, 300, 302));
    await page.mouse.down();
    n = await idle(page, n);
    const [rx, ry] = await at(page, 639, 302);
    await page.mouse.move(rx + 60, ry, { steps: 3 });
    await page.mouse.up();
    n = await idle(page, n);
    assert.equal(await differs(page, shot('outside.png')), '', 'the release outside ended the drag');
    // The throw's hits played notes, and the synth's output was not silent.
    const sound = await page.evaluate(() => QvPage.Sound.state);
    assert.ok(sound.notes > 0, 'notes were played');
    assert.ok(sound.peak > 0.001, `the synth sounded (peak ${sound.peak})`);
    assert.deepEqual(faults, []);
    await context.close();
  });

  it('the name entry takes typed and composed text; G ends the game and it starts again', { timeout: 90000 }, async () => {
    const { context, page, faults } = await open();
    let n = await idle(page);
    // Kept in this browser from now on.
    await page.check('#keepbest');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'field', 'the picture keeps the focus');
    for (const k of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter']) n = await press(page, k, n);
    assert.equal(await differs(page, shot('entry.png')), '', 'the name entry');

    await page.keyboard.type('AB');
    n = await idle(page, n);
    const cdp = await context.newCDPSession(page);
    await cdp.send('Input.imeSetComposition', { text: 'かんじ', selectionStart: 3, selectionEnd: 3 });
    assert.equal(await page.evaluate(() => document.getElementById('field').classList.contains('composing')), true,
      'the preedit shows at the field');
    const [strip, screen] = await page.evaluate(() => ['field', 'screen'].map((id) => document.getElementById(id).getBoundingClientRect().toJSON()));
    assert.ok(strip.width > 0 && strip.width < 4 * strip.height && strip.right <= screen.right,
      `the preedit strip is as wide as its three characters, in the picture (${strip.left}-${strip.right}, height ${strip.height})`);
    if (process.env.QV_SHOTS) await page.screenshot({ path: path.join(process.env.QV_SHOTS, 'composing.png') });
    await cdp.send('Input.insertText', { text: '漢字' });
    n = await idle(page, n);
    assert.equal(await differs(page, shot('name.png')), '', 'typed and composed text entered');

    n = await press(page, 'Enter', n);
    assert.match(await page.evaluate(() => localStorage.getItem('quorvindelle.best')), /^name "AB\\x8A\\xBF\\x8E\\x9A"\ngames 0\nrow 1 /,
      'the name is kept in the local storage');
    for (const k of ['ArrowDown', 'ArrowDown', 'ArrowDown']) n = await press(page, k, n);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => !QvPage.running, null, { timeout: 10000 });
    assert.match(await page.textContent('#status'), /game has ended/);
    assert.equal(await page.isVisible('#restart'), true);

    await page.click('#restart');
    n = await idle(page);
    assert.equal(await differs(page, shot('menu.png')), '', 'started again: the main menu');
    assert.deepEqual(faults, []);

    // A fault in the page: one clear line, and the game can be started again.
    await page.evaluate(() => setTimeout(() => { throw new Error('out of bounds\nat somewhere'); }));
    await page.waitForFunction(() => !QvPage.running, null, { timeout: 10000 });
    assert.equal(await page.textContent('#status'), 'The game stopped: out of bounds');
    await page.click('#restart');
    await idle(page, 0);
    assert.equal(await differs(page, shot('menu.png')), '', 'started again after the fault');
    await context.close();
  });

  it('on a touch screen the on-screen keys move the highlight and a tap places the ball', { timeout: 90000 }, async () => {
    const { context, page, faults } = await open({ hasTouch: true, viewport: { width: 700, height: 900 } });
    let n = await idle(page);
    // The first touch shows the keys under the picture.
    await page.touchscreen.tap(...await at(page, 600, 650));
    n = await idle(page, n);
    assert.equal(await page.isVisible('#touchkeys button[data-key="ArrowDown"]'), true);
    const tapKey = async (k) => {
      const b = await page.locator(`#touchkeys button[data-key="${k}"]`).boundingBox();
      await page.touchscreen.tap(b.x + b.width / 2, b.y + b.height / 2);
      n = await idle(page, n);
    };
    await tapKey('ArrowDown');
    assert.equal(await differs(page, shot('down.png')), '', 'the highlight moved down');
    await tapKey('ArrowUp');
    await tapKey('Enter');
    assert.equal(await differs(page, shot('lane.png')), '', 'Enter started a game');
    await page.touchscreen.tap(...await at(page, 220, 17));
    n = await idle(page, n);
    assert.equal(await differs(page, shot('placed.png')), '', 'a tap placed the ball');
    assert.deepEqual(faults, []);
    await context.close();
  });

  it('two tabs keep both their games, one\'s clearing and the other\'s name, and each shows what the other kept', { timeout: 180000 }, async () => {
    const context = await browser.newContext({ viewport: { width: 900, height: 800 } });
    await context.addInitScript(() => { window.QvTest = { pauses: [] }; });
    const tab = async () => {
      const page = await context.newPage();
      const t = { page, faults: [], n: 0 };
      page.on('pageerror', (e) => t.faults.push(e.message));
      await page.goto(base);
      t.n = await idle(page);
      return t;
    };
    const keys = async (t, ...ks) => { for (const k of ks) t.n = await press(t.page, k, t.n); };
    const typed = async (t, text) => { await t.page.keyboard.type(text); t.n = await idle(t.page, t.n); };
    const kept = () => a.page.evaluate(() => localStorage.getItem('quorvindelle.best'));
    // From the lane, ten strikes, each the defaults' drop from rest, up to "Push any key".
    const playGame = async (t) => {
      for (let f = 0; f < 10; f++) {
        await t.page.mouse.click(...await at(t.page, 290, 16));
        t.n = await idle(t.page, t.n);
        await t.page.mouse.move(...await at(t.page, 300, 300));
        await t.page.mouse.down();
        t.n = await idle(t.page, t.n);
        await t.page.mouse.up();
        t.n = await idle(t.page, t.n);
      }
    };
    const a = await tab();
    await a.page.check('#keepbest');
    const b = await tab();
    assert.equal(await b.page.isChecked('#keepbest'), true, 'the box is ticked in the second tab too');

    // Each tab names the player and starts a game, and both play at the same
    // time. The name is the table's: each game starts with the last one given.
    await keys(a, 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter');
    await typed(a, 'AA');
    await keys(a, 'Enter', 'ArrowUp', 'ArrowUp', 'ArrowUp', 'Enter');
    await keys(b, 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter');
    await typed(b, 'BB');
    await keys(b, 'Enter', 'ArrowUp', 'ArrowUp', 'ArrowUp', 'Enter');
    await Promise.all([playGame(a), playGame(b)]);
    await keys(a, 'Enter');
    await keys(b, 'Enter');
    const rows = (text) => text.split('\n').filter((l) => /^row \d+ (?!9999 )/.test(l));
    const both = await kept();
    assert.match(both, /^name "BB"\ngames 2\n/, 'both games counted, the last name given');
    assert.deepEqual(rows(both), ['row 1 10 4 "AA"', 'row 2 10 4 "BB"'], 'both games kept');

    // The best 20 in each tab: the same table, the other tab's game included.
    await keys(a, 'ArrowDown', 'ArrowDown', 'Enter');
    await keys(b, 'ArrowDown', 'ArrowDown', 'Enter');
    const bestOfB = path.join(work, 'two-tabs-best-b.png');
    fs.writeFileSync(bestOfB, Buffer.from((await b.page.evaluate(() => QvPage.pictureURL())).split(',')[1], 'base64'));
    assert.equal(await differs(a.page, bestOfB), '', 'the first tab shows the second tab\'s game too');
    await keys(a, 'Enter');
    await keys(b, 'Enter');

    // The second tab clears the table; then the first gives a name: the table stays cleared.
    await keys(b, 'ArrowDown', 'ArrowDown', 'Enter');
    assert.match(await kept(), /^name "BB"\ngames 0\n/);
    await keys(a, 'ArrowDown', 'Enter');
    await typed(a, 'C');
    await keys(a, 'Enter');
    const cleared = await kept();
    assert.match(cleared, /^name "[^"]*C"\ngames 0\n/, 'the first tab\'s new name, on the cleared table');
    assert.deepEqual(rows(cleared), [], 'the clearing stays');

    // Unticked in one tab, unticked in the other.
    await b.page.uncheck('#keepbest');
    await a.page.waitForFunction(() => !document.getElementById('keepbest').checked, null, { timeout: 5000 });
    assert.deepEqual([...a.faults, ...b.faults], []);
    await context.close();
  });
});

// ----- the page on every device, and what goes wrong around the game -----

// Where the picture and the controls are, in CSS pixels of the client area.
async function placement(page) {
  return page.evaluate(() => {
    const d = document.documentElement, box = (id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, shown: r.width > 0 };
    };
    return { cw: d.clientWidth, ch: d.clientHeight, scrollW: d.scrollWidth, scrollH: d.scrollHeight,
      dpr: devicePixelRatio, screen: box('screen'), status: box('status'), fold: box('fold'), giveup: box('touchkeys'),
      ...QvPage.layout };
  });
}
const inside = (r, p) => r.left >= -0.01 && r.top >= -0.01 && r.right <= p.cw + 0.01 && r.bottom <= p.ch + 0.01;

// The picture within the visible viewport at the largest scale, and the status line on screen or folded away.
async function fitsTheScreen(page, what) {
  const p = await placement(page);
  assert.ok(inside(p.screen, p), `${what}: the picture ${JSON.stringify(p.screen)} within ${p.cw} x ${p.ch}`);
  assert.ok(p.scrollW <= p.cw && p.scrollH <= p.ch, `${what}: nothing wider or taller than the screen (${p.scrollW} x ${p.scrollH})`);
  const largest = Math.min(p.cw / 640, p.ch / 702);
  assert.ok(p.screen.width >= 640 * largest - 1, `${what}: the picture ${p.screen.width} px wide, at the largest scale (${640 * largest})`);
  if (p.folded) assert.ok(inside(p.fold, p), `${what}: the fold button on screen`);
  else assert.ok(inside(p.status, p), `${what}: the status line ${JSON.stringify(p.status)} on screen`);
  return p;
}

// Device pixels of a screenshot that lie wholly inside one picture pixel,
// against the headless runner's picture: the count that differ, and of all.
async function blockInteriors(page, png) {
  const p = await placement(page);
  const shotB64 = (await page.screenshot()).toString('base64');
  return page.evaluate(async ([shotB64, wantB64, p]) => {
    const decode = async (b64) => {
      const bmp = await createImageBitmap(await (await fetch('data:image/png;base64,' + b64)).blob(),
        { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
      const c = new OffscreenCanvas(bmp.width, bmp.height), x = c.getContext('2d');
      x.drawImage(bmp, 0, 0);
      return { w: bmp.width, data: x.getImageData(0, 0, bmp.width, bmp.height).data };
    };
    const got = await decode(shotB64), want = await decode(wantB64);
    const x0 = Math.round(p.screen.left * p.dpr), y0 = Math.round(p.screen.top * p.dpr);
    const dw = Math.round(p.screen.width * p.dpr), dh = Math.round((p.screen.bottom - p.screen.top) * p.dpr);
    let n = 0, bad = 0, first = '';
    for (let j = 0; j < dh; j++) {
      const v0 = j * 702 / dh, v1 = (j + 1) * 702 / dh - 1e-9;
      if (Math.floor(v0) !== Math.floor(v1)) continue;
      for (let i = 0; i < dw; i++) {
        const u0 = i * 640 / dw, u1 = (i + 1) * 640 / dw - 1e-9;
        if (Math.floor(u0) !== Math.floor(u1)) continue;
        n++;
        const g = ((y0 + j) * got.w + x0 + i) * 4, w = (Math.floor(v0) * 640 + Math.floor(u0)) * 4;
        if (got.data[g] !== want.data[w] || got.data[g + 1] !== want.data[w + 1] || got.data[g + 2] !== want.data[w + 2]) {
          if (!bad) first = `device (${x0 + i}, ${y0 + j}) of picture (${Math.floor(u0)}, ${Math.floor(v0)})`;
          bad++;
        }
      }
    }
    return { n, bad, first, dw, dh };
  }, [shotB64, fs.readFileSync(png).toString('base64'), p]);
}

const keepShot = async (page, name) => {
  if (process.env.QV_SHOTS) await page.screenshot({ path: path.join(process.env.QV_SHOTS, name) });
};
const tapKey = async (page, k) => {
  const b = await page.locator(`#touchkeys button[data-key="${k}"]`).boundingBox();
  await page.touchscreen.tap(b.x + b.width / 2, b.y + b.height / 2);
};
// Pressed at the ball's placement, dragged, then the release is lost; the
// test's mouse lets go elsewhere later.
async function dragAndLose(lose) {
  const { context, page, faults } = await open();
  let n = await idle(page);
  await page.keyboard.press('Enter');
  n = await idle(page, n);
  await page.mouse.click(...await at(page, 220, 17));
  n = await idle(page, n);
  await page.mouse.move(...await at(page, 300, 302));
  await page.mouse.down();
  n = await idle(page, n);
  await page.mouse.move(...await at(page, 330, 302), { steps: 3 });
  n = await idle(page, n);
  await page.evaluate(lose);
  // The release the page never saw is sent where the pointer last was: the
  // throw goes as far as the drag went, and the game waits for the next placement.
  await page.mouse.move(...await at(page, 500, 200), { steps: 2 });
  await page.mouse.up();
  await page.mouse.click(...await at(page, 600, 650));
  await page.waitForTimeout(300);
  await idle(page, 0);
  assert.equal(await differs(page, shot('thrown.png')), '', 'the throw went where the drag was, not toward a later click');
  // The buttons are free again: the next click places the ball.
  n = await waits(page);
  await page.mouse.click(...await at(page, 220, 17));
  await idle(page, n);
  assert.notEqual(await differs(page, shot('thrown.png')), '', 'the next click placed the ball');
  assert.deepEqual(faults, []);
  await context.close();
}
const phone = (width, height) => ({ viewport: { width, height }, isMobile: true, hasTouch: true, deviceScaleFactor: 3 });

describe('the page on every device', { concurrency: true }, () => {
  const cases = [
    ...[[390, 844], [360, 780]].map(([w, h]) => ({
      name: `a ${w} x ${h} phone with touch at ratio 3: the picture fits in the lane and at the best 20; "Give up" gives the game up`,
      run: async () => {
        const { context, page, faults } = await open(phone(w, h));
        let n = await idle(page);
        await fitsTheScreen(page, 'the menu');
        await tapKey(page, 'Enter');
        n = await idle(page, n);
        assert.equal(await differs(page, shot('lane.png')), '', 'a game started');
        await fitsTheScreen(page, 'the lane');
        const keys = await placement(page);
        assert.ok(inside(keys.giveup, keys), 'the on-screen keys on screen');
        await keepShot(page, `phone-${w}x${h}-lane.png`);
        // At the placement the touch key gives up, as the right button does.
        await tapKey(page, 'giveup');
        n = await idle(page, n);
        assert.equal(await differs(page, shot('menu.png')), '', 'given up: the main menu');
        assert.equal(await page.evaluate(() => document.getElementById('field').inputMode), 'none', 'no device keyboard');
        for (const k of ['ArrowDown', 'ArrowDown', 'Enter']) { await tapKey(page, k); n = await idle(page, n); }
        await fitsTheScreen(page, 'the best 20');
        await keepShot(page, `phone-${w}x${h}-best.png`);
        // "Push any key": a tap on the picture goes on.
        await page.touchscreen.tap(...await at(page, 320, 400));
        n = await idle(page, n);
        assert.equal(await differs(page, shot('menu-c.png')), '', 'a tap went on to the main menu');
        assert.deepEqual(faults, []);
        await context.close();
      },
    })),
    ...[1.25, 1.5].map((ratio) => ({
      name: `at ratio ${ratio} each picture pixel is a solid block; pixel-perfect keeps to whole blocks and is remembered`,
      run: async () => {
        const { context, page, faults } = await open({ viewport: { width: 900, height: 800 }, deviceScaleFactor: ratio });
        await idle(page);
        await page.waitForTimeout(100);
        const p = await fitsTheScreen(page, 'the menu');
        await keepShot(page, `ratio-${ratio}.png`);
        const smooth = await blockInteriors(page, shot('menu.png'));
        assert.ok(smooth.n > 0.05 * smooth.dw * smooth.dh, `block interiors found (${smooth.n})`);
        assert.equal(smooth.bad, 0, `${smooth.bad} of ${smooth.n} block interiors differ, the first at ${smooth.first}`);
        assert.equal(p.canvasW, Math.round(p.screen.width * ratio), 'one canvas pixel a device pixel');
        assert.ok(p.screen.width > 640 * Math.floor(p.zoom * ratio) / ratio + 1, 'a scale between whole factors');

        await page.check('#pixelperfect');
        await page.waitForTimeout(100);
        const whole = await blockInteriors(page, shot('menu.png'));
        assert.equal(whole.dw % 640, 0, `pixel-perfect: ${whole.dw} device pixels wide, a whole number a picture pixel`);
        assert.equal(whole.bad, 0, `pixel-perfect: ${whole.bad} of ${whole.n} pixels differ, the first at ${whole.first}`);
        assert.equal(whole.n, whole.dw * whole.dh, 'pixel-perfect: every device pixel inside a block');
        await page.reload();
        await idle(page);
        assert.equal(await page.isChecked('#pixelperfect'), true, 'pixel-perfect remembered');
        assert.deepEqual(faults, []);
        await context.close();
      },
    })),
    {
      name: 'fullscreen, large screens and one with no room to spare: the picture centred at the largest scale, the controls on screen',
      run: async () => {
        for (const [w, h] of [[1280, 720], [2560, 1440], [3840, 2160], [700, 770]]) {
          const { context, page, faults } = await open({ viewport: { width: w, height: h } });
          await idle(page);
          const p = await fitsTheScreen(page, `${w} x ${h}`);
          const cx = (p.screen.left + p.screen.right) / 2, cy = (p.screen.top + p.screen.bottom) / 2;
          assert.ok(Math.abs(cx - w / 2) <= 1 && Math.abs(cy - h / 2) <= 1, `${w} x ${h}: the picture centred (${cx}, ${cy})`);
          if (w === 700) {
            // No room beside or below: the controls fold away, and open over the picture's bottom.
            assert.equal(p.folded, true, 'folded away');
            await page.click('#fold');
            const open = await placement(page);
            assert.ok(inside(open.status, open), 'opened: the status line on screen');
            await keepShot(page, 'folded-open.png');
          }
          if (w === 1280) {
            await page.click('#fullscreen');
            await page.waitForTimeout(300);
            if (await page.evaluate(() => document.fullscreenElement !== null)) {
              const f = await fitsTheScreen(page, 'fullscreen');
              assert.ok(Math.abs((f.screen.left + f.screen.right) / 2 - f.cw / 2) <= 1, 'fullscreen: centred');
            }
            await keepShot(page, 'fullscreen.png');
          }
          assert.deepEqual(faults, []);
          await context.close();
        }
      },
    },
    ...[
      ['the picture loses the focus', () => document.getElementById('field').blur()],
      ['the window loses the focus', () => window.dispatchEvent(new FocusEvent('blur'))],
      ['the pointer capture is lost', () => {
        const c = document.getElementById('screen');
        for (let id = 0; id < 16; id++) if (c.hasPointerCapture(id)) c.releasePointerCapture(id);
      }],
    ].map(([what, lose]) => ({
      name: `${what} mid-drag: the throw ends there, and a click elsewhere throws nothing`,
      run: () => dragAndLose(lose),
    })),
    {
      name: 'ticking "keep the best 20" keeps the table shown; after a reload it is back',
      run: async () => {
        const { context, page, faults } = await open();
        let n = await idle(page);
        for (const k of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter']) n = await press(page, k, n);
        await page.keyboard.type('AB');
        n = await idle(page, n);
        n = await press(page, 'Enter', n);
        assert.equal(await page.evaluate(() => localStorage.getItem('quorvindelle.best')), null, 'nothing kept unticked');
        await page.check('#keepbest');
        assert.match(await page.evaluate(() => localStorage.getItem('quorvindelle.best')), /^name "AB"\n/, 'kept at the tick');
        await page.reload();
        n = await idle(page);
        await press(page, 'Enter', n);
        assert.equal(await differs(page, shot('lane-ab.png')), '', 'the kept name plays again');
        await page.uncheck('#keepbest');
        assert.equal(await page.evaluate(() => localStorage.getItem('quorvindelle.best')), null, 'unticking forgets it');
        assert.deepEqual(faults, []);
        await context.close();
      },
    },
    {
      name: 'a damaged kept table is set aside under a key of its own, never over an earlier one, and the status says so',
      run: async () => {
        const { context, page, faults } = await open({}, async (ctx) => {
          await ctx.addInitScript(() => {
            if (sessionStorage.getItem('seeded')) return;
            sessionStorage.setItem('seeded', '1');
            localStorage.setItem('quorvindelle.keepBest', '1');
            localStorage.setItem('quorvindelle.best', 'row garbage\n');
            localStorage.setItem('quorvindelle.best.damaged-1', 'an earlier one');
          });
        });
        await idle(page);
        assert.match(await page.textContent('#status'), /The best 20 kept in this browser cannot be read \(.+\): they are kept as quorvindelle\.best\.damaged-2 and the table starts empty\.$/);
        assert.deepEqual(await page.evaluate(() => [localStorage.getItem('quorvindelle.best'),
          localStorage.getItem('quorvindelle.best.damaged-1'), localStorage.getItem('quorvindelle.best.damaged-2')]),
        [null, 'an earlier one', 'row garbage\n']);
        assert.equal(await differs(page, shot('menu.png')), '', 'the game starts with an empty table');
        await page.reload();
        await idle(page);
        assert.doesNotMatch(await page.textContent('#status'), /cannot be read/, 'said once');
        assert.deepEqual(faults, []);
        await context.close();
      },
    },
    {
      name: 'a slow soundfont says "Loading sound…", a blocked one "No sound: …", and the audio context sleeps',
      run: async () => {
        let letGo;
        const held = new Promise((r) => { letGo = r; });
        const { context, page, faults } = await open({}, async (ctx) => {
          await ctx.route('**/*.sf2', async (r) => { await held; await r.abort(); });
        });
        let n = await idle(page);
        n = await press(page, 'ArrowDown', n);
        assert.equal(await page.textContent('#status'), 'Loading sound…');
        await page.waitForTimeout(300);
        assert.equal(await page.evaluate(() => QvPage.Sound.audioState), 'suspended', 'asleep while the soundfont loads');
        letGo();
        await page.waitForFunction(() => QvPage.Sound.state.error !== '', null, { timeout: 10000 });
        assert.match(await page.textContent('#status'), /^No sound: the soundfont could not be fetched \(.+\)$/);
        await press(page, 'ArrowUp', n);
        await page.waitForTimeout(300);
        assert.equal(await page.evaluate(() => QvPage.Sound.audioState), 'suspended', 'asleep without a synth');
        assert.deepEqual(faults, []);
        await context.close();
      },
    },
    {
      name: 'an audio context that never starts says "No sound: …" after a while, and a later key tries again',
      run: async () => {
        const { context, page, faults } = await open({}, async (ctx) => {
          await ctx.addInitScript(() => {
            // As a browser with no sound device: the resume neither resolves nor fails, until told to.
            const resume = AudioContext.prototype.resume;
            window.QvNoDevice = true;
            AudioContext.prototype.resume = function () { return window.QvNoDevice ? new Promise(() => {}) : resume.call(this); };
          });
        });
        let n = await idle(page);
        n = await press(page, 'ArrowDown', n);
        await page.waitForFunction(() => QvPage.Sound.state.error !== '', null, { timeout: 15000 });
        assert.match(await page.textContent('#status'), /^No sound: the browser did not start the audio/);
        await page.evaluate(() => { window.QvNoDevice = false; });
        await press(page, 'ArrowUp', n);
        await page.waitForFunction(() => QvPage.Sound.state.ready, null, { timeout: 15000 });
        assert.equal(await page.textContent('#status'), 'Playing.');
        assert.deepEqual(faults, []);
        await context.close();
      },
    },
    {
      name: 'opened from a file the page says in one line to serve it over HTTP',
      run: async () => {
        const context = await browser.newContext();
        const page = await context.newPage();
        await page.goto('file://' + path.join(dist, 'index.html'));
        assert.equal(await page.textContent('#status'),
          'This page must be served over HTTP: serve its folder with any web server (./scripts/web does).');
        assert.equal(await page.isVisible('#restart'), false, 'no "Start again" that cannot help');
        await context.close();
      },
    },
    {
      name: 'after the game has ended Tab reaches "Start again", Fullscreen, the boxes and the picture again',
      run: async () => {
        const { context, page, faults } = await open();
        let n = await idle(page);
        for (let i = 0; i < 6; i++) n = await press(page, 'ArrowDown', n);
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => !QvPage.running, null, { timeout: 10000 });
        const order = [];
        for (let i = 0; i < 6; i++) {
          await page.keyboard.press('Tab');
          order.push(await page.evaluate(() => document.activeElement.id));
        }
        assert.deepEqual(order, ['restart', 'fullscreen', 'keepbest', 'pixelperfect', 'field', 'restart']);
        await page.keyboard.press('Enter');
        await idle(page);
        assert.equal(await differs(page, shot('menu.png')), '', 'started again from the keyboard');
        assert.deepEqual(faults, []);
        await context.close();
      },
    },
  ];
  for (const c of cases) it(c.name, { timeout: 120000 }, c.run);
});

// Alone, after the others: other pages at work beside them would stretch the
// throw's tasks on a busy machine, or make the browser give up waiting for the
// service worker to start and go to the network, which is not what these look for.
describe('a slow machine, and no network', () => {
  const cases = [
    {
      name: 'after one visit a reload offline plays, the title and the sound',
      run: async () => {
        // A server of its own, which then goes away as a network does.
        const own = await serve();
        const { context, page, faults } = await open({}, null, own.base);
        await idle(page);
        await page.keyboard.press('ArrowDown');
        await page.waitForFunction(async () => {
          const c = await caches.open('quorvindelle'), r = await navigator.serviceWorker.getRegistration();
          return navigator.serviceWorker.controller && r && r.active && r.active.state === 'activated' &&
            await c.match('TimGM6mb.sf2') && await c.match('quorvindelle.wasm') && await c.match(location.href);
        }, null, { timeout: 30000, polling: 200 });
        own.down();
        await page.reload();
        await idle(page);
        assert.equal(await differs(page, shot('title.png'), 0), '', 'the title, offline');
        assert.equal(await differs(page, shot('menu.png')), '', 'the main menu, offline');
        await page.keyboard.press('ArrowDown');
        await page.waitForFunction(() => QvPage.Sound.state.ready || QvPage.Sound.state.error, null, { timeout: 20000 });
        assert.equal(await page.evaluate(() => QvPage.Sound.state.error), '', 'the soundfont from the cache');
        assert.deepEqual(faults, []);
        await context.close();
        own.server.closeAllConnections();
        own.server.close();
      },
    },
    {
      // A host that sends no Cache-Control header, and files ten days old:
      // the browser's HTTP cache would take them as fresh for a day.
      name: 'a new build over files ten days old runs at the next reload: page, script, program and wasm',
      run: async () => {
        const site = fs.mkdtempSync(path.join(work, 'site-'));
        for (const f of fs.readdirSync(dist)) fs.copyFileSync(path.join(dist, f), path.join(site, f));
        const old = new Date(Date.now() - 10 * 86400e3);
        for (const f of fs.readdirSync(site)) fs.utimesSync(path.join(site, f), old, old);
        const served = [];
        const own = http.createServer((req, res) => {
          const name = new URL(req.url, 'http://x').pathname.replace(/\/$/, '/index.html');
          const file = path.join(site, name);
          if (!fs.existsSync(file)) { res.writeHead(404); res.end(); return; }
          const modified = new Date(Math.floor(fs.statSync(file).mtimeMs / 1000) * 1000);
          const since = req.headers['if-modified-since'];
          if (since && new Date(since) >= modified) { served.push(name + ' 304'); res.writeHead(304); res.end(); return; }
          served.push(name + ' 200');
          res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
            'Last-Modified': modified.toUTCString() });
          res.end(fs.readFileSync(file));
        });
        await new Promise((r) => own.listen(0, '127.0.0.1', r));
        const { context, page, faults } = await open({}, null, `http://127.0.0.1:${own.address().port}/`);
        let n = await idle(page);
        await page.waitForFunction(async () => {
          const r = await navigator.serviceWorker.getRegistration();
          return navigator.serviceWorker.controller && r && r.active && r.active.state === 'activated';
        }, null, { timeout: 30000, polling: 200 });
        // A reload with nothing new: the page still plays.
        await page.reload();
        n = await idle(page);

        // The new build: each of the page's files changed, the wasm by a custom section at its end.
        const edit = (f, change) => fs.writeFileSync(path.join(site, f), change(fs.readFileSync(path.join(site, f))));
        edit('index.html', (b) => b.toString().replace('</head>', '<meta name="build" content="new">\n</head>'));
        edit('page.js', (b) => b + '\nwindow.QvNewPage = true;\n');
        edit('quorvindelle.js', (b) => b + '\nwindow.QvNewProgram = true;\n');
        edit('quorvindelle.wasm', (b) => Buffer.concat([b, Buffer.from([0, 5, 4, 0x71, 0x76, 0x6e, 0x77])]));
        served.length = 0;
        await page.reload();
        await idle(page);
        assert.deepEqual(await page.evaluate(() => [document.querySelector('meta[name="build"]')?.content,
          window.QvNewPage, window.QvNewProgram]), ['new', true, true], 'the new page, page.js and program ran');
        assert.ok(served.includes('/quorvindelle.wasm 200'), `the new wasm was fetched (served: ${served.join(', ')})`);
        assert.equal(await differs(page, shot('menu.png')), '', 'the new build plays');
        assert.deepEqual(faults, []);
        await context.close();
        own.closeAllConnections();
        own.close();
      },
    },
    {
      // How long the browser waits for its turn is a figure of the bench
      // (bench/measure.mjs: the longest task of a throw at CPU x4); here, that
      // the game, behind its pace, hands the browser turns in the middle of
      // the throw at all, where before it ran the throw through in one task.
      name: 'with the CPU slowed down four times a strike throw hands the browser turns',
      run: async () => {
        const { context, page, faults } = await open({});
        let n = await idle(page);
        n = await press(page, 'Enter', n);
        await page.mouse.click(...await at(page, 290, 16));
        n = await idle(page, n);
        await page.mouse.move(...await at(page, 300, 300));
        await page.mouse.down();
        n = await idle(page, n);
        const cdp = await context.newCDPSession(page);
        await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
        const before = await page.evaluate(() => QvPage.metrics.turns);
        await page.mouse.up();
        await idle(page, n);
        await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
        const turns = await page.evaluate(() => QvPage.metrics.turns) - before;
        assert.ok(turns > 0, `the game gave the browser ${turns} turns during the throw`);
        assert.deepEqual(faults, []);
        await context.close();
      },
    },
  ];
  for (const c of cases) it(c.name, { timeout: 120000 }, c.run);
});
