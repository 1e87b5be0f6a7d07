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
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.sf2': 'application/octet-stream' };
before(async () => {
  assert.ok(fs.existsSync(path.join(dist, 'index.html')), `no page in ${dist}: run ./scripts/web --build`);
  assert.ok(fs.existsSync(runner), `no headless runner at ${runner}: build the desktop build first`);
  server = http.createServer((req, res) => {
    const file = path.join(dist, decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/\/$/, '/index.html'));
    if (!file.startsWith(dist) || !fs.existsSync(file)) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  base = `http://127.0.0.1:${server.address().port}/`;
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

async function open(options = {}) {
  const context = await browser.newContext({ viewport: { width: 900, height: 800 }, ...options });
  await context.addInitScript(() => { window.QvTest = { pauses: [] }; });
  const page = await context.newPage();
  const faults = [];
  page.on('pageerror', (e) => faults.push(e.message));
  await page.goto(base);
  return { context, page, faults };
}

// Until the game waits for input with nothing queued, after `since` such waits.
async function idle(page, since = 0) {
  await page.waitForFunction((n) => QvPage.idle && QvPage.metrics.idleWaits > n, since, { timeout: 20000, polling: 20 });
  return page.evaluate(() => QvPage.metrics.idleWaits);
}
const waits = (page) => page.evaluate(() => QvPage.metrics.idleWaits);

// Compares the canvas (or a kept pause picture) with a PNG of the runner, in the page.
async function differs(page, png, pause = -1) {
  if (process.env.QV_KEEP) {
    const url = await page.evaluate(() => document.getElementById('screen').toDataURL());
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
      : document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 702).data;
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

  // Presses a key and waits until the game waits for input again.
  async function press(page, key, n) {
    await page.keyboard.press(key);
    return idle(page, n);
  }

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
});
