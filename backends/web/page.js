// The page around the game: the picture and its scale, keys, pointer and text
// into the game's event queue, the waits the game blocks on, the synth, the
// kept table, offline play, the end of the program and faults. The game's
// module calls in through the object `qv` of its run (web_host.cpp).
'use strict';

const QvPage = (() => {
  const W = 640, H = 702, CELL_W = 8, CELL_H = 18;  // the picture, one text cell
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen'), field = $('field'), frame = $('frame'), panel = $('panel'), foldButton = $('fold');
  const statusLine = $('status'), restartButton = $('restart'), touchKeys = $('touchkeys');
  // The game's picture, one pixel per picture pixel, as the game presents it;
  // the canvas on the page shows it enlarged (see "the picture on the page").
  const picture = document.createElement('canvas');
  picture.width = W;
  picture.height = H;
  const ctx = picture.getContext('2d', { alpha: false });
  const shown = canvas.getContext('2d', { alpha: false });

  // Event kinds as web_host.cpp numbers them.
  const KEY = 0, TEXT = 1, MOVE = 2, DOWN = 3, UP = 4, REPAINT = 5;

  // The keys the game takes that the browser would otherwise use to scroll,
  // move the focus or navigate.
  const TAKEN = new Set(['Enter', 'Backspace', 'Tab', 'Escape', 'ArrowRight', 'ArrowLeft', 'ArrowUp', 'ArrowDown',
    'Clear', 'Home', 'End', 'PageUp', 'PageDown', 'Insert', 'Delete', ' ']);

  let run = null;       // the running game: its queue and its waits
  let zoom = 1;         // CSS pixels per picture pixel
  let caretAt = null;   // [x, y, w, h] of a line entry's caret cell, or null
  let touchMode = false;
  // The bench's figures (backends/web/bench): the longest run of the game's
  // code between two of its waits, and the longest drawing of a frame, in ms.
  const metrics = { start: performance.now(), firstFrame: null, presents: 0, rowsUploaded: 0, idleWaits: 0, turns: 0, sleeps: 0,
    longestRun: 0, longestDraw: 0 };
  let resumed = 0;   // when the game's code last took the main thread
  const paused = (p) => {
    metrics.longestRun = Math.max(metrics.longestRun, performance.now() - resumed);
    return p.then(() => { resumed = performance.now(); });
  };
  const testHooks = window.QvTest || null;
  const onFile = location.protocol === 'file:';

  // The page's own settings and the kept table, in the local storage when the browser allows it.
  const store = (() => { try { return window.localStorage; } catch (e) { return null; } })();
  const getItem = (k) => { try { return store ? store.getItem(k) : null; } catch (e) { return null; } };
  // False when the storage refused (full, or not allowed).
  const setItem = (k, v) => {
    try {
      if (!store) return false;
      if (v === null) store.removeItem(k); else store.setItem(k, v);
      return true;
    } catch (e) { return false; }
  };

  // ----- status line -----
  let ended = false, fault = null, notice = '';
  function showStatus() {
    let text = '', alert = false;
    if (onFile) {
      // The game's files cannot be fetched from file://: nothing here can help but a web server.
      text = 'This page must be served over HTTP: serve its folder with any web server (./scripts/web does).';
      alert = true;
    } else if (fault) { text = 'The game stopped: ' + fault; alert = true; }
    else if (ended) text = 'The game has ended.';
    else if (!run) text = 'Loading…';
    else {
      const parts = [];
      if (document.activeElement !== field) { parts.push('Click the picture to play.'); alert = true; }
      if (Sound.state.error) { parts.push('No sound: ' + Sound.state.error); alert = true; }
      else if (Sound.loading()) parts.push('Loading sound…');
      if (notice) { parts.push(notice); alert = true; }
      text = parts.length ? parts.join(' ') : 'Playing.';
    }
    if (statusLine.textContent !== text) statusLine.textContent = text;
    statusLine.classList.toggle('alert', alert);
    const wasHidden = restartButton.hidden;
    restartButton.hidden = onFile || !(ended || fault);
    // Folded away, the panel opens by itself when it has something to say
    // that needs the player: the end, a fault.
    if (folded && !restartButton.hidden && wasHidden) setFold(false);
  }

  // ----- the picture on the page -----
  // The picture takes the largest scale at which it fits the visible
  // viewport; the panel (on-screen keys, status line, buttons) goes below it
  // or beside it where there is room, and otherwise folds away behind a small
  // button, so that it never makes the picture smaller. The canvas holds one
  // pixel for each device pixel, and the page scales the picture into it
  // itself: first each picture pixel to a k x k block, k the next whole
  // number of device pixels per picture pixel, then that down to the device
  // pixels with plain bilinear filtering. So each picture pixel shows as a
  // solid block of device pixels, blended with its neighbour only along the
  // block's edge, never blurred across, and never some columns one pixel wide
  // and others two. "pixel-perfect" keeps to whole numbers of device pixels
  // per picture pixel, where the block step alone gives the picture.
  const PIXEL_PERFECT = 'quorvindelle.pixelPerfect';
  const perfectBox = $('pixelperfect');
  perfectBox.checked = getItem(PIXEL_PERFECT) === '1';
  perfectBox.addEventListener('change', () => {
    setItem(PIXEL_PERFECT, perfectBox.checked ? '1' : null);
    layout();
  });
  let factor = 0;         // k: the blocks' size, in pixels of the intermediate picture
  let devW = 0, devH = 0; // the picture's size in device pixels, the canvas's too
  let blocks = null, blocksCtx = null;  // the picture in k x k blocks, when devW is not 640 k
  let folded = true, foldable = false;
  let dirty0 = 0, dirty1 = H, drawPending = false;
  // The picture is all black until the game's first present, and so are a
  // canvas just sized and the blocks just made: a black picture scaled onto a
  // black canvas changes nothing, and is not drawn.
  let pictureBlank = true, shownBlank = true;
  const MAX_FACTOR = 4;   // past 4 x 4 blocks the blend along their edges is too thin to see
  const SIDE_WIDTH = 150; // the narrowest panel beside the picture

  function viewport() {
    const d = document.documentElement, vv = window.visualViewport;
    // The layout viewport's client size is what the screen shows; the window's
    // inner size may be wider than the screen while the page is being laid out.
    let w = d.clientWidth, h = d.clientHeight;
    if (vv && vv.scale <= 1.001) { w = Math.min(w, vv.width); h = Math.min(h, vv.height); }
    return [Math.max(w, 1), Math.max(h, 1)];
  }

  function pictureScale(w, h) {
    const dpr = window.devicePixelRatio || 1;
    const fit = Math.min(w / W, h / H);
    if (perfectBox.checked) {
      const n = Math.floor(fit * dpr + 1e-6);
      if (n >= 1) return n / dpr;
    }
    return Math.max(fit, 0.1);
  }

  function setFold(on) {
    folded = on;
    panel.classList.toggle('folded', foldable && on);
    foldButton.setAttribute('aria-expanded', String(!on));
  }
  foldButton.addEventListener('click', () => { setFold(!folded); field.focus({ preventScroll: true }); });

  function layout() {
    const dpr = window.devicePixelRatio || 1;
    const [vw, vh] = viewport();
    const snap = (v) => Math.round(v * dpr) / dpr;
    const s = pictureScale(vw, vh);
    // Whole device pixels for the picture's size and place, so that the
    // browser's scaling starts on a device pixel's edge.
    const dw = Math.max(1, Math.round(W * s * dpr)), dh = Math.max(1, Math.round(H * s * dpr));
    const pw = dw / dpr, ph = dh / dpr;
    zoom = pw / W;

    // The panel below, beside, or folded over the picture.
    panel.classList.remove('folded', 'over');
    panel.style.width = vw + 'px';
    panel.style.maxHeight = '';
    const belowH = panel.offsetHeight;
    let mode = 'folded', px = 0, py = 0;
    if (vh - ph >= belowH) mode = 'below';
    else if (vw - pw >= SIDE_WIDTH) {
      // Half the room beside the picture when that is enough, so that the picture stays centred.
      const room = (vw - pw) / 2 >= SIDE_WIDTH ? (vw - pw) / 2 : vw - pw;
      panel.style.width = Math.floor(Math.min(room, 480)) + 'px';
      if (panel.offsetHeight <= vh) mode = 'side';
    }
    // The picture centred where the panel leaves room for it, and else as close to the centre as the panel allows.
    let x = (vw - pw) / 2, y = (vh - ph) / 2;
    if (mode === 'below') {
      if (belowH > (vh - ph) / 2) y = (vh - ph - belowH) / 2;
      py = y + ph;
      panel.style.width = vw + 'px';
    } else if (mode === 'side') {
      const sw = panel.offsetWidth;
      if (sw > (vw - pw) / 2) x = (vw - pw - sw) / 2;
      px = x + pw;
      py = Math.max(0, (vh - panel.offsetHeight) / 2);
    }
    x = snap(Math.max(0, x));
    y = snap(Math.max(0, y));
    frame.style.left = x + 'px';
    frame.style.top = y + 'px';
    canvas.style.width = pw + 'px';
    canvas.style.height = ph + 'px';
    foldable = mode === 'folded';
    foldButton.hidden = !foldable;
    if (foldable) {
      // Over the bottom of the picture, in the viewport, until folded again.
      panel.classList.add('over');
      panel.style.width = vw + 'px';
      panel.style.maxHeight = vh + 'px';
      px = 0;
      py = Math.max(0, vh - panel.offsetHeight);
    }
    setFold(folded);
    panel.style.left = px + 'px';
    panel.style.top = py + 'px';

    const k = Math.min(MAX_FACTOR, Math.max(1, Math.ceil(dw / W - 1e-6)));
    if (dw !== devW || dh !== devH || k !== factor) {
      devW = dw;
      devH = dh;
      factor = k;
      canvas.width = devW;
      canvas.height = devH;
      if (devW === W * k && devH === H * k) blocks = blocksCtx = null;
      else if (k === 1) { blocks = picture; blocksCtx = null; }
      else {
        blocks = document.createElement('canvas');
        blocks.width = W * k;
        blocks.height = H * k;
        blocksCtx = blocks.getContext('2d', { alpha: false });
        blocksCtx.imageSmoothingEnabled = false;
      }
      shownBlank = true;
      if (!pictureBlank) redraw(0, H);
    }
    placeField();
  }

  // The presented rows to the page's canvas, once a display frame.
  function draw() {
    drawPending = false;
    if (dirty0 >= dirty1) return;
    const t = performance.now();
    paint();
    metrics.longestDraw = Math.max(metrics.longestDraw, performance.now() - t);
  }
  function paint() {
    const k = factor, r0 = dirty0, r1 = dirty1;
    dirty0 = H;
    dirty1 = 0;
    shownBlank = false;
    if (!blocks) {
      shown.imageSmoothingEnabled = false;
      shown.drawImage(picture, 0, r0, W, r1 - r0, 0, r0 * k, W * k, (r1 - r0) * k);
      return;
    }
    if (blocksCtx) blocksCtx.drawImage(picture, 0, r0, W, r1 - r0, 0, r0 * k, W * k, (r1 - r0) * k);
    // The whole picture scaled, clipped to the device rows the presented rows
    // reach (and their filter's reach), so that each row is filtered as in a
    // drawing of the whole picture.
    const d0 = Math.max(0, Math.floor(r0 * devH / H) - 2), d1 = Math.min(devH, Math.ceil(r1 * devH / H) + 2);
    shown.save();
    shown.beginPath();
    shown.rect(0, d0, devW, d1 - d0);
    shown.clip();
    shown.imageSmoothingEnabled = true;
    shown.imageSmoothingQuality = 'low';  // bilinear: no mipmap that would blend whole blocks
    shown.drawImage(blocks, 0, 0, devW, devH);
    shown.restore();
  }
  function redraw(row0, row1) {
    dirty0 = Math.min(dirty0, row0);
    dirty1 = Math.max(dirty1, row1);
    if (!drawPending) {
      drawPending = true;
      requestAnimationFrame(draw);
    }
  }

  function placeField() {
    const [x, y, , h] = caretAt || [0, 0, CELL_W, CELL_H];
    field.style.left = x * zoom + 'px';
    field.style.top = y * zoom + 'px';
    field.style.lineHeight = field.style.height = h * zoom + 'px';
    field.style.fontSize = 16 * zoom + 'px';  // the console's glyphs are 16 rows of the cell's 18
  }

  function inked(bytes) {
    for (let i = 0; i < bytes.length; i += 4) if (bytes[i] | bytes[i + 1] | bytes[i + 2]) return true;
    return false;
  }

  // A turn for the browser: a task of its own, so that the browser draws a
  // frame and handles input between two of the game's. A message comes back
  // without the few milliseconds a chain of timers is held to.
  const turns = (() => {
    const channel = new MessageChannel(), waiting = [];
    channel.port1.onmessage = () => { const r = waiting.shift(); if (r) r(); };
    return () => new Promise((res) => { waiting.push(res); channel.port2.postMessage(0); });
  })();

  // ----- one run of the game -----
  function makeRun() {
    const queue = [];
    let wake = null;
    const r = {
      waiting: false,
      push(e) {
        if (r !== run) return;
        queue.push(e);
        if (wake) { const w = wake; wake = null; r.waiting = false; w(); }
      },
      take() { return queue.shift() || null; },
      // Resolved by the next event: a wait for input schedules nothing.
      // ms < 0: no moment is due, only the next event ends the wait.
      nextEvent(ms) {
        if (queue.length) return Promise.resolve();
        metrics.idleWaits++;
        r.waiting = true;
        return paused(new Promise((res) => {
          let timer = 0;
          wake = () => { clearTimeout(timer); res(); };
          if (ms >= 0) timer = setTimeout(() => { wake = null; r.waiting = false; res(); }, ms);
        }));
      },
      sleep(ms) {
        // The page's tests keep the picture a long pause shows (the title's last moment).
        if (testHooks && ms >= 1000) testHooks.pauses.push(ctx.getImageData(0, 0, W, H));
        metrics.sleeps++;
        return paused(new Promise((res) => setTimeout(res, ms)));
      },
      // The game runs behind its pace: it gives the browser its turn.
      yieldNow() {
        metrics.turns++;
        return paused(turns());
      },
      present(bytes, row0, row1) {
        pictureBlank = false;
        ctx.putImageData(new ImageData(new Uint8ClampedArray(bytes), W, row1 - row0), 0, row0);
        redraw(row0, row1);
        metrics.presents++;
        metrics.rowsUploaded += row1 - row0;
        // The first frame with something drawn: the title is on screen.
        if (metrics.firstFrame === null && inked(bytes)) {
          metrics.firstFrame = performance.now();
          afterFirstFrame();
        }
      },
      // A line entry's caret cell in picture pixels; x < 0: the entry ended.
      textInput(x, y, w, h) {
        caretAt = x >= 0 ? [x, y, w, h] : null;
        // Text input only during a line entry, as on the desktop: elsewhere the
        // field is read-only, so an input method cannot take the game's keys,
        // and a device keyboard does not open for the focus that keys need.
        field.readOnly = !caretAt;
        field.inputMode = caretAt ? 'text' : 'none';
        placeField();
        // The name entry opens the device's own keyboard on a touch screen.
        if (caretAt && touchMode) field.focus({ preventScroll: true });
      },
      beep() { Sound.beep(); },
      keptLoad() { return Kept.load(); },
      keptRead() { return Kept.read(); },
      keptSave(text) { Kept.save(text); },
      keptDamaged(why) { Kept.damaged(why); },
      midi(msg) { Sound.midi(msg); },
      ended(status) {
        if (r !== run) return;
        ended = true;
        run = null;
        held.clear();
        showStatus();
        if (status) statusLine.textContent = 'The game has ended (status ' + status + ').';
      },
    };
    return r;
  }

  function start() {
    ended = false;
    fault = null;
    notice = '';
    caretAt = null;
    held.clear();
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, W, H);
    pictureBlank = true;
    if (!shownBlank) redraw(0, H);
    run = makeRun();
    const mine = run;
    showStatus();
    // eslint-disable-next-line no-undef
    createQuorvindelle({
      qv: mine,
      print: (t) => console.log(t),
      printErr: (t) => console.warn(t),
      onAbort: (what) => stopped(mine, what),
    }).catch((e) => stopped(mine, e));
  }

  function stopped(which, what) {
    if (which && which !== run) return;
    run = null;
    held.clear();
    let line = what instanceof Error ? what.message : String(what);
    if (!line || line === 'undefined') line = 'an internal error';
    fault = line.split('\n')[0];
    showStatus();
  }

  // A trap or an exception anywhere in the page: one clear line, never a frozen picture.
  window.addEventListener('error', (e) => stopped(null, e.error || e.message));
  window.addEventListener('unhandledrejection', (e) => stopped(null, e.reason));

  // ----- input -----
  function push(e) { if (run) run.push(e); }
  const hasFocus = () => document.activeElement === field;

  // The buttons the game was told are down, and where the pointer was last
  // seen: a release the page never gets (the focus went elsewhere, the tab was
  // hidden, the capture was lost) is sent there, as a window system ends a
  // grab, so that the game never waits for a release that cannot come.
  const held = new Set();
  let last = [0, 0];
  // Buttons whose release was sent for them and that may still be down: not
  // pressed again until the browser has seen them up.
  let stale = 0;

  function pixel(e) {
    const rect = canvas.getBoundingClientRect();
    const x = Math.floor((e.clientX - rect.left) * W / rect.width);
    const y = Math.floor((e.clientY - rect.top) * H / rect.height);
    // While a button is held the pointer is captured: outside the picture it
    // stands at the nearest edge, so that a release out there still ends the
    // drag. Otherwise, outside the picture the pointer is not seen.
    if (held.size) return [Math.min(Math.max(x, 0), W - 1), Math.min(Math.max(y, 0), H - 1)];
    return (x < 0 || y < 0 || x >= W || y >= H) ? [-1, -1] : [x, y];
  }

  // The left and the right button as e.buttons has them now (a second button
  // pressed during a drag comes as a move): each change goes to the game.
  function buttons(e) {
    const [x, y] = pixel(e);
    if (x >= 0) last = [x, y];
    push({ kind: MOVE, x, y });
    stale &= e.buttons;
    for (const b of [0, 1]) {
      const bit = b ? 2 : 1, down = (e.buttons & bit) !== 0 && (stale & bit) === 0;
      if (down && !held.has(b)) {
        held.add(b);
        push({ kind: DOWN, button: b, x, y });
      } else if (!down && held.has(b)) {
        held.delete(b);
        push({ kind: UP, button: b, x, y });
      }
    }
    if (!held.size && canvas.hasPointerCapture(e.pointerId)) canvas.releasePointerCapture(e.pointerId);
  }

  function releaseHeld() {
    if (!held.size) return;
    const [x, y] = last;
    push({ kind: MOVE, x, y });
    for (const b of held) {
      push({ kind: UP, button: b, x, y });
      stale |= b ? 2 : 1;
    }
    held.clear();
  }

  // A tap on the picture with a finger is also a press of the space bar,
  // outside a line entry: so "Push any key" goes on at a tap, as it does at a
  // click on the desktop's keys. The menus take no space, and a placement or
  // a throw takes the tap as the pointer it is.
  const TAP_MS = 500, TAP_PX = 10;
  let tapFrom = null;
  canvas.addEventListener('pointerdown', (e) => {
    if (e.pointerType === 'touch') setTouchMode(true);
    tapFrom = e.pointerType === 'touch' && e.isPrimary ? [e.clientX, e.clientY, e.timeStamp] : null;
    Sound.gesture();
    e.preventDefault();
    field.focus({ preventScroll: true });
    // One pointer plays: a second finger on the picture is not a second button.
    if (!e.isPrimary) return;
    if (e.button !== 0 && e.button !== 2) return;
    // A pointer goes down only with no button down before: none is stale any more.
    stale = 0;
    canvas.setPointerCapture(e.pointerId);
    buttons(e);
  });
  canvas.addEventListener('pointermove', (e) => {
    if (!e.isPrimary || (!held.size && !hasFocus())) return;
    buttons(e);
  });
  canvas.addEventListener('pointerup', (e) => {
    if (!e.isPrimary) return;
    if (held.size) buttons(e);
    else stale &= e.buttons;
    const t = tapFrom;
    tapFrom = null;
    if (t && !caretAt && e.timeStamp - t[2] < TAP_MS && Math.hypot(e.clientX - t[0], e.clientY - t[1]) < TAP_PX)
      push({ kind: TEXT, text: ' ' });
  });
  // The browser took the pointer (a touch turned into a scroll, say): the release where it was last.
  canvas.addEventListener('pointercancel', (e) => { if (e.isPrimary) releaseHeld(); });
  canvas.addEventListener('lostpointercapture', (e) => { if (e.isPrimary) releaseHeld(); });
  window.addEventListener('blur', releaseHeld);
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) releaseHeld();
    else push({ kind: REPAINT });
  });
  // The right button reaches the game, not a menu.
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  field.addEventListener('contextmenu', (e) => e.preventDefault());

  field.addEventListener('keydown', (e) => {
    Sound.gesture();
    if (e.isComposing || e.keyCode === 229) return;  // the input method has it
    // With no game running Tab moves the focus, to "Start again" first.
    if (!run && e.key === 'Tab') return;
    const ctrl = e.ctrlKey || e.metaKey;
    if (e.altKey && e.key === 'Enter') {
      // Alt+Enter toggles fullscreen, as on the desktop (F11 is the browser's own).
      e.preventDefault();
      toggleFullscreen();
    } else if (TAKEN.has(e.key) && e.key !== ' ') {
      e.preventDefault();
      push({ kind: KEY, text: e.key, shift: e.shiftKey, ctrl });
    } else if (ctrl && (e.key === 'c' || e.key === 'C')) {
      e.preventDefault();
      push({ kind: KEY, text: e.key, ctrl: true });
    } else if ([...e.key].length === 1 && ((!ctrl && !e.altKey) || e.getModifierState('AltGraph'))) {
      // A character key (AltGr ones too): its text, once, and nothing typed into the field.
      e.preventDefault();
      push({ kind: TEXT, text: e.key });
    }
  });
  // Text that arrives without a key: an input method's result, a paste, a
  // device keyboard's word.
  field.addEventListener('input', (e) => {
    if (e.isComposing) return;
    const text = field.value;
    field.value = '';
    if (text) push({ kind: TEXT, text });
  });
  // The preedit strip as wide as its text, and never past the picture's right edge.
  const measure = document.createElement('canvas').getContext('2d');
  function sizeStrip(text) {
    measure.font = getComputedStyle(field).font;
    const room = (W - (caretAt ? caretAt[0] : 0)) * zoom;
    field.style.width = Math.max(2, Math.min(room, Math.ceil(measure.measureText(text || '').width) + 2)) + 'px';
  }
  field.addEventListener('compositionstart', () => { field.classList.add('composing'); sizeStrip(''); });
  field.addEventListener('compositionupdate', (e) => sizeStrip(e.data));
  field.addEventListener('compositionend', (e) => {
    field.classList.remove('composing');
    field.style.width = '';
    field.value = '';
    if (e.data) push({ kind: TEXT, text: e.data });
  });
  field.addEventListener('focus', showStatus);
  field.addEventListener('blur', () => { releaseHeld(); showStatus(); });

  // A click on a control leaves the focus with the picture, so that the keys
  // go on reaching the game (and the status line does not change under the
  // pointer halfway through the click). The keyboard still reaches them.
  panel.addEventListener('mousedown', (e) => {
    if (hasFocus() && e.target.closest('button, input, label')) e.preventDefault();
  });
  foldButton.addEventListener('mousedown', (e) => { if (hasFocus()) e.preventDefault(); });

  // From the panel's last control Tab goes round to the picture again, and
  // Shift+Tab from its first one back to the picture.
  panel.addEventListener('keydown', (e) => {
    if (e.key !== 'Tab') return;
    const all = [...panel.querySelectorAll('button, input')].filter((c) => c.tabIndex >= 0 && !c.disabled && c.offsetParent);
    if (!all.length) return;
    if ((!e.shiftKey && e.target === all[all.length - 1]) || (e.shiftKey && e.target === all[0])) {
      e.preventDefault();
      field.focus({ preventScroll: true });
    }
  });

  // ----- touch: a row of keys by the picture -----
  function setTouchMode(on) {
    if (touchMode === on) return;
    touchMode = on;
    touchKeys.classList.toggle('shown', on);
    layout();
  }
  touchKeys.addEventListener('pointerdown', (e) => {
    const b = e.target.closest('button');
    if (!b) return;
    e.preventDefault();  // the picture keeps the focus
    Sound.gesture();
    field.focus({ preventScroll: true });
    const k = b.dataset.key;
    if (k === 'giveup') {
      // The right button, pressed and released on the picture: the game takes
      // it at the placement, where it gives the game up, and nowhere else.
      // No move goes with it, so the game's pointer stays where it was.
      if (held.size) return;
      push({ kind: DOWN, button: 1, x: 0, y: 0 });
      push({ kind: UP, button: 1, x: 0, y: 0 });
    } else {
      push(k === ' ' ? { kind: TEXT, text: ' ' } : { kind: KEY, text: k });
    }
  });

  // ----- the best 20 in this browser, while the box is ticked -----
  const Kept = (() => {
    const BOX = 'quorvindelle.keepBest', TABLE = 'quorvindelle.best';
    const box = $('keepbest');
    let current = null;   // the table as the game has it now, kept or not
    let off = false;      // a damaged table could not be set aside: nothing is written over it
    box.checked = getItem(BOX) === '1';
    box.disabled = !store;
    // Ticking keeps the table shown now; unticking forgets what was kept.
    box.addEventListener('change', () => {
      setItem(BOX, box.checked ? '1' : null);
      if (!box.checked) setItem(TABLE, null);
      else if (current !== null && !off) setItem(TABLE, current);
      field.focus({ preventScroll: true });
    });
    // Another tab ticked or unticked the box: so it is here too. The table
    // itself is read afresh at each change and at the main menu
    // (WebScoreStore in web_host.cpp), where the other tab's rows are merged.
    window.addEventListener('storage', (e) => {
      if (e.storageArea === store && (e.key === BOX || e.key === null)) box.checked = getItem(BOX) === '1';
    });
    const read = () => (box.checked && !off ? getItem(TABLE) : null);
    return {
      // The table the game starts with.
      load() {
        current = read();
        return current;
      },
      // The table stored now, which another tab may have changed.
      read,
      // The table as the game merged it with what is stored.
      save(text) {
        current = text;
        if (box.checked && !off) setItem(TABLE, text);
      },
      // The stored table does not read back: it goes to a key of its own, the
      // first free one, and is never written over; the game starts empty.
      damaged(why) {
        const text = getItem(TABLE);
        current = null;
        if (text === null) return;
        for (let n = 1; n < 1000; n++) {
          const aside = TABLE + '.damaged-' + n;
          if (getItem(aside) !== null) continue;
          if (setItem(aside, text) && getItem(aside) === text) {
            setItem(TABLE, null);
            notice = `The best 20 kept in this browser cannot be read (${why}): they are kept as ${aside} and the table starts empty.`;
          } else {
            off = true;
            notice = `The best 20 kept in this browser cannot be read (${why}) nor set aside: the table starts empty and is not kept.`;
          }
          break;
        }
        showStatus();
      },
    };
  })();

  // ----- page controls -----
  restartButton.addEventListener('click', () => { start(); field.focus({ preventScroll: true }); });
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if ($('game').requestFullscreen) $('game').requestFullscreen().catch(() => {});
    field.focus({ preventScroll: true });
  }
  $('fullscreen').addEventListener('click', toggleFullscreen);
  window.addEventListener('resize', layout);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
  // A change of the device pixel ratio (the browser's zoom, another screen) without a resize.
  (function watchRatio() {
    if (!window.matchMedia) return;
    const q = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    q.addEventListener('change', () => { layout(); watchRatio(); }, { once: true });
  })();

  // ----- sound: FluidSynth on an AudioWorklet with the General MIDI soundfont -----
  // The browser lets audio start only after a gesture, so the synth starts
  // with the first key or click; the soundfont is fetched once the title is on
  // screen. Until the synth is ready a note is dropped, as by a device that
  // is not there, and the audio context sleeps: a running one costs the main
  // thread time even when silent.
  const Sound = (() => {
    let audio = null, synth = null, ready = false, starting = false;
    let soundfont = null, fetching = false;   // the fetch of the soundfont's bytes
    let analyser = null, watchUntil = 0, watching = false;
    const state = { ready: false, notes: 0, dropped: 0, peak: 0, error: '' };
    const SOUNDFONT = 'TimGM6mb.sf2';
    // A browser may never settle the audio context's resume (no sound
    // device): after this long the page says so, and the next gesture tries again.
    const RESUME_MS = 3000;
    let again = false;   // the failure was the resume's: a gesture may try again
    let worklet = null, synthScript = null;

    function fail(why, retry = false) {
      if (state.error) return;
      state.error = why;
      again = retry;
      if (audio && audio.state === 'running') audio.suspend().catch(() => {});
      showStatus();
    }

    function fetchSoundfont() {
      if (!soundfont) {
        fetching = true;
        soundfont = fetch(SOUNDFONT).then((r) => {
          if (!r.ok) throw new Error('the soundfont could not be fetched (HTTP ' + r.status + ')');
          return r.arrayBuffer();
        }, (e) => {
          throw new Error('the soundfont could not be fetched (' + (e && e.message || e) + ')');
        }).then((bytes) => { keepForOffline(bytes); return bytes; });
        soundfont.catch((e) => fail(e.message)).finally(() => { fetching = false; showStatus(); });
      }
      return soundfont;
    }

    // A soundfont fetched from the network goes into the offline cache too,
    // so that a later visit without a network still plays (sw.js).
    function keepForOffline(bytes) {
      if (!window.caches || !navigator.serviceWorker) return;
      caches.open(OFFLINE_CACHE).then(async (c) => {
        if (!(await c.match(SOUNDFONT))) await c.put(SOUNDFONT, new Response(bytes.slice(0), { headers: { 'Content-Type': 'application/octet-stream' } }));
      }).catch(() => {});
    }

    // Asleep once the last note has died away, woken by the next one.
    const QUIET_MS = 3000;
    let quietTimer = 0;
    function wakeAudio() {
      clearTimeout(quietTimer);
      if (audio.state === 'suspended') audio.resume().catch(() => {});
      quietTimer = setTimeout(() => { if (audio.state === 'running') audio.suspend().catch(() => {}); }, QUIET_MS);
    }

    // The synth's script, which only sound needs: fetched after the title, or
    // at the first gesture if that comes first, never in the way of the page.
    function loadSynthScript() {
      if (!synthScript) {
        synthScript = new Promise((res, rej) => {
          const tag = document.createElement('script');
          tag.src = 'js-synthesizer.min.js';
          tag.onload = res;
          tag.onerror = () => rej(new Error('the synth did not load'));
          document.head.appendChild(tag);
        });
        synthScript.catch(() => {});
      }
      return synthScript;
    }

    // The synth's parts are made once; a start that failed at the resume
    // takes up again from there.
    let made = null;
    async function startSynth() {
      if (!worklet) {
        worklet = (async () => {
          await loadSynthScript();
          try {
            await audio.audioWorklet.addModule('libfluidsynth-2.4.6.js');
            await audio.audioWorklet.addModule('js-synthesizer.worklet.min.js');
          } catch (e) {
            throw new Error('the synth did not load (' + (e && e.message || e) + ')');
          }
        })();
      }
      await worklet;
      if (!made) {
        // eslint-disable-next-line no-undef
        const s = new JSSynth.AudioWorkletNodeSynthesizer();
        s.init(audio.sampleRate);
        const node = s.createAudioNode(audio);
        analyser = audio.createAnalyser();
        analyser.fftSize = 2048;
        node.connect(analyser);
        analyser.connect(audio.destination);
        made = s;
      }
      const s = made;
      const bytes = await fetchSoundfont();
      // The synth takes the soundfont only while its context runs.
      if (audio.state !== 'running') {
        let timer = 0;
        const late = new Promise((res, rej) => {
          timer = setTimeout(() => rej(Object.assign(new Error('the browser did not start the audio'), { again: true })),
            RESUME_MS);
        });
        try { await Promise.race([audio.resume(), late]); } finally { clearTimeout(timer); }
      }
      await s.loadSFont(bytes);
      synth = s;
      ready = state.ready = true;
      wakeAudio();
      showStatus();
    }

    // The level of what the synth plays, looked at only while a note sounds.
    function watch() {
      if (!analyser || watching) return;
      watching = true;
      const buf = new Float32Array(analyser.fftSize);
      const look = () => {
        analyser.getFloatTimeDomainData(buf);
        for (const v of buf) state.peak = Math.max(state.peak, Math.abs(v));
        if (performance.now() < watchUntil) requestAnimationFrame(look);
        else watching = false;
      };
      requestAnimationFrame(look);
    }

    return {
      state,
      get audioState() { return audio ? audio.state : 'none'; },
      loading: () => !state.error && (fetching || (starting && !ready)),
      gesture() {
        if (state.error && !again) return;
        if (state.error) {
          // The resume did not come before: once more, with this gesture.
          state.error = '';
          again = starting = false;
        }
        if (!audio) {
          try {
            audio = new AudioContext({ latencyHint: 'interactive' });
          } catch (e) {
            fail('the browser gives no audio (' + (e && e.message || e) + ')');
            return;
          }
          // Asleep until the synth can play.
          audio.suspend().catch(() => {});
        }
        if (!starting) {
          starting = true;
          startSynth().catch((e) => fail(String(e && e.message || e), !!(e && e.again)));
          showStatus();
        }
      },
      afterFirstFrame() {
        // After the title is drawn, never before it.
        setTimeout(() => { fetchSoundfont().catch(() => {}); loadSynthScript(); showStatus(); }, 0);
      },
      midi(msg) {
        if (!ready || audio.state === 'closed') { state.dropped++; return; }
        wakeAudio();
        const status = msg & 0xFF, d1 = (msg >> 8) & 0x7F, d2 = (msg >> 16) & 0x7F, ch = status & 0x0F;
        switch (status & 0xF0) {
          case 0x80: synth.midiNoteOff(ch, d1); break;
          case 0x90:
            synth.midiNoteOn(ch, d1, d2);
            if (d2 > 0) {
              state.notes++;
              watchUntil = performance.now() + 400;
              watch();
            }
            break;
          case 0xB0: synth.midiControl(ch, d1, d2); break;
          case 0xC0: synth.midiProgramChange(ch, d1); break;
          case 0xE0: synth.midiPitchBend(ch, d1 | (d2 << 7)); break;
          default: break;
        }
      },
      // The console's beep: a short soft tone, once audio may play.
      beep() {
        if (!ready) return;
        wakeAudio();
        const t = audio.currentTime, osc = audio.createOscillator(), gain = audio.createGain();
        osc.frequency.value = 880;
        gain.gain.setValueAtTime(0, t);
        gain.gain.linearRampToValueAtTime(0.25, t + 0.005);
        gain.gain.setValueAtTime(0.25, t + 0.115);
        gain.gain.linearRampToValueAtTime(0, t + 0.12);
        osc.connect(gain).connect(audio.destination);
        osc.start(t);
        osc.stop(t + 0.13);
      },
    };
  })();

  // ----- offline: the service worker (sw.js) keeps the page's files -----
  const OFFLINE_CACHE = 'quorvindelle';
  function afterFirstFrame() {
    Sound.afterFirstFrame();
    // After the title, so that the service worker's own fetches never delay it.
    if (navigator.serviceWorker && (location.protocol === 'https:' || location.protocol === 'http:'))
      navigator.serviceWorker.register('sw.js').catch(() => {});
  }

  // The page laid out and shown as soon as this script runs, before the
  // game's own script arrives: its parts are painted once, in their places.
  setTouchMode(window.matchMedia && window.matchMedia('(hover: none) and (pointer: coarse)').matches);
  layout();
  $('game').classList.add('ready');

  function boot() {
    if (onFile) { showStatus(); return; }
    start();
    field.focus({ preventScroll: true });
    showStatus();
  }

  return {
    start: boot, metrics, Sound,
    get running() { return run !== null; },
    // Waiting for input with nothing queued: the moment the headless runner calls idle.
    get idle() { return run !== null && run.waiting; },
    // The picture as the game presented it, one pixel per picture pixel.
    picture: () => ctx.getImageData(0, 0, W, H),
    pictureURL: () => picture.toDataURL(),
    get layout() { return { zoom, factor, canvasW: canvas.width, folded: foldable && folded, foldable }; },
  };
})();
