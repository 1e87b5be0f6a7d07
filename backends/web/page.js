// The page around the game: the canvas and its zoom, keys, pointer and text
// into the game's event queue, the waits the game blocks on, the synth, the
// end of the program and faults. The game's module calls in through the
// object `qv` of its run (web_host.cpp).
'use strict';

const QvPage = (() => {
  const W = 640, H = 702, CELL_W = 8, CELL_H = 18;  // the picture, one text cell
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen'), field = $('field'), frame = $('frame');
  const statusLine = $('status'), restartButton = $('restart'), touchKeys = $('touchkeys');
  const ctx = canvas.getContext('2d', { alpha: false });

  // Event kinds as web_host.cpp numbers them.
  const KEY = 0, TEXT = 1, MOVE = 2, DOWN = 3, UP = 4, REPAINT = 5;

  // The keys the game takes that the browser would otherwise use to scroll,
  // move the focus or navigate.
  const TAKEN = new Set(['Enter', 'Backspace', 'Tab', 'Escape', 'ArrowRight', 'ArrowLeft', 'ArrowUp', 'ArrowDown',
    'Clear', 'Home', 'End', 'PageUp', 'PageDown', 'Insert', 'Delete', ' ']);

  let run = null;       // the running game: its queue and its waits
  let zoom = 1;
  let caretAt = null;   // [x, y, w, h] of a line entry's caret cell, or null
  let touchMode = false;
  const metrics = { start: performance.now(), firstFrame: null, presents: 0, rowsUploaded: 0, idleWaits: 0 };
  const testHooks = window.QvTest || null;

  // ----- status line -----
  let ended = false, fault = null;
  function showStatus() {
    let text = '', alert = false;
    if (fault) { text = 'The game stopped: ' + fault; alert = true; }
    else if (ended) text = 'The game has ended.';
    else if (!run) text = 'Loading…';
    else if (document.activeElement !== field) { text = 'Click the picture to play.'; alert = true; }
    else text = 'Playing.';
    statusLine.textContent = text;
    statusLine.classList.toggle('alert', alert);
    restartButton.hidden = !(ended || fault);
  }

  // ----- zoom: the largest whole zoom that fits, smaller than 1 only when even 1 does not -----
  function layout() {
    const room = document.fullscreenElement ? 0 : $('bar').offsetHeight + touchKeys.offsetHeight + 8;
    const fit = Math.min(window.innerWidth / W, (window.innerHeight - room) / H);
    zoom = fit >= 1 ? Math.floor(fit) : Math.max(fit, 0.25);
    canvas.style.width = W * zoom + 'px';
    canvas.style.height = H * zoom + 'px';
    placeField();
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
        return new Promise((res) => {
          let timer = 0;
          wake = () => { clearTimeout(timer); res(); };
          if (ms >= 0) timer = setTimeout(() => { wake = null; r.waiting = false; res(); }, ms);
        });
      },
      sleep(ms) {
        // The page's tests keep the picture a long pause shows (the title's last moment).
        if (testHooks && ms >= 1000) testHooks.pauses.push(ctx.getImageData(0, 0, W, H));
        return new Promise((res) => setTimeout(res, ms));
      },
      present(bytes, row0, row1) {
        ctx.putImageData(new ImageData(new Uint8ClampedArray(bytes), W, row1 - row0), 0, row0);
        metrics.presents++;
        metrics.rowsUploaded += row1 - row0;
        // The first frame with something drawn: the title is on screen.
        if (metrics.firstFrame === null && inked(bytes)) {
          metrics.firstFrame = performance.now();
          Sound.afterFirstFrame();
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
      keptSave(text) { Kept.save(text); },
      midi(msg) { Sound.midi(msg); },
      ended(status) {
        if (r !== run) return;
        ended = true;
        run = null;
        showStatus();
        if (status) statusLine.textContent = 'The game has ended (status ' + status + ').';
      },
    };
    return r;
  }

  function start() {
    ended = false;
    fault = null;
    caretAt = null;
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, W, H);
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

  function pixel(e) {
    const rect = canvas.getBoundingClientRect();
    const x = Math.floor((e.clientX - rect.left) * W / rect.width);
    const y = Math.floor((e.clientY - rect.top) * H / rect.height);
    // While a button is held the pointer is captured: outside the picture it
    // stands at the nearest edge, so that a release out there still ends the
    // drag. Otherwise, outside the picture the pointer is not seen.
    if (canvas.hasPointerCapture(e.pointerId)) return [Math.min(Math.max(x, 0), W - 1), Math.min(Math.max(y, 0), H - 1)];
    return (x < 0 || y < 0 || x >= W || y >= H) ? [-1, -1] : [x, y];
  }
  const BUTTON = { 0: 0, 2: 1 };

  canvas.addEventListener('pointerdown', (e) => {
    if (e.pointerType === 'touch') setTouchMode(true);
    Sound.gesture();
    e.preventDefault();
    field.focus({ preventScroll: true });
    const b = BUTTON[e.button];
    if (b === undefined) return;
    canvas.setPointerCapture(e.pointerId);
    const [x, y] = pixel(e);
    push({ kind: MOVE, x, y });
    push({ kind: DOWN, button: b, x, y });
  });
  canvas.addEventListener('pointermove', (e) => {
    if (!hasFocus()) return;
    const [x, y] = pixel(e);
    push({ kind: MOVE, x, y });
  });
  function pointerUp(e) {
    const b = BUTTON[e.button];
    if (b === undefined || !hasFocus()) return;
    const [x, y] = pixel(e);
    if (canvas.hasPointerCapture(e.pointerId)) canvas.releasePointerCapture(e.pointerId);
    push({ kind: MOVE, x, y });
    push({ kind: UP, button: b, x, y });
  }
  canvas.addEventListener('pointerup', pointerUp);
  canvas.addEventListener('pointercancel', pointerUp);
  // The right button reaches the game, not a menu.
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  field.addEventListener('contextmenu', (e) => e.preventDefault());

  field.addEventListener('keydown', (e) => {
    Sound.gesture();
    if (e.isComposing || e.keyCode === 229) return;  // the input method has it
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
  field.addEventListener('compositionstart', () => field.classList.add('composing'));
  field.addEventListener('compositionend', (e) => {
    field.classList.remove('composing');
    field.value = '';
    if (e.data) push({ kind: TEXT, text: e.data });
  });
  field.addEventListener('focus', showStatus);
  field.addEventListener('blur', showStatus);

  // ----- touch: a row of keys under the picture -----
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
    push(k === ' ' ? { kind: TEXT, text: ' ' } : { kind: KEY, text: k });
  });

  // ----- the best 20 in this browser, while the box is ticked -----
  const Kept = (() => {
    const BOX = 'quorvindelle.keepBest', TABLE = 'quorvindelle.best';
    const box = $('keepbest');
    const store = (() => { try { return window.localStorage; } catch (e) { return null; } })();
    const get = (k) => { try { return store ? store.getItem(k) : null; } catch (e) { return null; } };
    const set = (k, v) => { try { if (store) { if (v === null) store.removeItem(k); else store.setItem(k, v); } } catch (e) { /* full or refused: not kept */ } };
    box.checked = get(BOX) === '1';
    box.disabled = !store;
    // Unticking forgets what was kept; ticking keeps from the next change on.
    box.addEventListener('change', () => {
      set(BOX, box.checked ? '1' : null);
      if (!box.checked) set(TABLE, null);
      field.focus({ preventScroll: true });
    });
    return {
      load: () => (box.checked ? get(TABLE) : null),
      save: (text) => { if (box.checked) set(TABLE, text); },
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
  document.addEventListener('fullscreenchange', layout);
  document.addEventListener('visibilitychange', () => { if (!document.hidden) push({ kind: REPAINT }); });

  // ----- sound: FluidSynth on an AudioWorklet with the General MIDI soundfont -----
  // The browser lets audio start only after a gesture, so the synth starts
  // with the first key or click; the soundfont is fetched once the title is on
  // screen. Until the synth is ready a note is dropped, as by a device that
  // is not there.
  const Sound = (() => {
    let audio = null, synth = null, ready = false, starting = false;
    let soundfont = null;   // the fetch of the soundfont's bytes
    let analyser = null, watchUntil = 0, watching = false;
    const state = { ready: false, notes: 0, dropped: 0, peak: 0, error: '' };

    function fetchSoundfont() {
      if (!soundfont) {
        soundfont = fetch('TimGM6mb.sf2').then((r) => {
          if (!r.ok) throw new Error('soundfont: ' + r.status);
          return r.arrayBuffer();
        });
      }
      return soundfont;
    }

    // A running audio context costs the page's main thread time even when
    // silent: it is suspended once the last note has died away, and woken by
    // the next one.
    const QUIET_MS = 3000;
    let quietTimer = 0;
    function wakeAudio() {
      clearTimeout(quietTimer);
      if (audio.state === 'suspended') audio.resume().catch(() => {});
      quietTimer = setTimeout(() => { if (audio.state === 'running') audio.suspend().catch(() => {}); }, QUIET_MS);
    }

    async function startSynth() {
      await audio.audioWorklet.addModule('libfluidsynth-2.4.6.js');
      await audio.audioWorklet.addModule('js-synthesizer.worklet.min.js');
      // eslint-disable-next-line no-undef
      const s = new JSSynth.AudioWorkletNodeSynthesizer();
      s.init(audio.sampleRate);
      const node = s.createAudioNode(audio);
      analyser = audio.createAnalyser();
      analyser.fftSize = 2048;
      node.connect(analyser);
      analyser.connect(audio.destination);
      await s.loadSFont(await fetchSoundfont());
      synth = s;
      ready = state.ready = true;
      wakeAudio();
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
      gesture() {
        if (!audio) {
          try {
            audio = new AudioContext({ latencyHint: 'interactive' });
          } catch (e) {
            state.error = String(e);
            return;
          }
        }
        // Later gestures leave a quiet context asleep: the next note wakes it.
        if (!ready && audio.state === 'suspended') audio.resume().catch(() => {});
        if (!starting && typeof JSSynth !== 'undefined') {
          starting = true;
          startSynth().catch((e) => { state.error = String(e && e.message || e); });
        }
      },
      afterFirstFrame() {
        // After the title is drawn, never before it.
        setTimeout(() => fetchSoundfont().catch((e) => { state.error = String(e.message || e); }), 0);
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

  function boot() {
    const coarse = window.matchMedia && window.matchMedia('(hover: none) and (pointer: coarse)').matches;
    setTouchMode(coarse);
    layout();
    start();
    field.focus({ preventScroll: true });
    showStatus();
  }

  return {
    start: boot, metrics, Sound,
    get running() { return run !== null; },
    // Waiting for input with nothing queued: the moment the headless runner calls idle.
    get idle() { return run !== null && run.waiting; },
  };
})();
