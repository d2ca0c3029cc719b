// The page around the module: the program choice, the canvas, keys, sound, the C: drive in
// IndexedDB and the URL parameters for scripted and embedded use:
//   program=title|setup|installed  keys=SCRIPT (as --keys)  speed=FACTOR|max  machine=KEY=VALUE,...
//   embed=1 (only the screen, square pixels at a whole scale, top-left)  square=1  mute=1
//   clock=modelled (machine time as on the headless host)  env=NAME=VALUE (repeatable)
// window.vornake tells scripts and tests what the page is doing.
'use strict';

(() => {
  const params = new URLSearchParams(location.search);
  const embed = params.get('embed') === '1';
  const square = embed || params.get('square') === '1';
  const canvas = document.getElementById('screen');
  const box = document.getElementById('screen-box');
  const statusLine = document.getElementById('status');
  const soundHint = document.getElementById('sound-hint');
  const context = canvas.getContext('2d', { alpha: false });
  if (embed) document.body.classList.add('embed');

  const state = {
    loadedAt: performance.now(),
    ready: false,
    running: null,      // the program that runs
    waiting: false,     // it polls an empty keyboard
    waits: 0,           // how often it began to do so
    ended: null,        // {program, status, message} once it has ended
    firstFrameMs: null, // from the start of the page to the first frame drawn
    runStartMs: null,   // when the program was started
    firstWaitMs: null,  // when it first polled an empty keyboard
    frames: 0,
    snapshots: {},      // the key script's snap: results, read back from the canvas
    keyLog: [],         // every key handed to the program: character | scan << 8
    audio: 'off',       // off, running, muted
    samplesPlayed: 0,   // speaker samples handed to the audio worklet
    error: null,
  };
  window.vornake = state;

  let module = null;
  let cLoaded = Promise.resolve();  // C: read from IndexedDB
  const keys = [];

  // --- the screen -----------------------------------------------------------------------
  function place() {
    const w = canvas.width, h = canvas.height;
    let outW, outH;
    if (embed || document.fullscreenElement === box) {
      outW = window.innerWidth;
      outH = window.innerHeight;
    } else {
      outW = Math.max(320, Math.min(box.parentElement.clientWidth, 960));
      outH = Math.round(outW * 3 / 4);
      box.style.height = outH + 'px';
    }
    let cw, ch;
    if (square) {
      const k = Math.min(Math.floor(outW / w), Math.floor(outH / h));
      if (k >= 1) { cw = w * k; ch = h * k; }
      else if (outW * h <= outH * w) { cw = outW; ch = Math.floor(outW * h / w); }
      else { ch = outH; cw = Math.floor(outH * w / h); }
    } else if (outW * 3 <= outH * 4) { cw = outW; ch = Math.floor(outW * 3 / 4); }
    else { ch = outH; cw = Math.floor(outH * 4 / 3); }
    canvas.style.width = cw + 'px';
    canvas.style.height = ch + 'px';
  }
  window.addEventListener('resize', place);
  document.addEventListener('fullscreenchange', place);

  // A frame of red, green, blue, alpha bytes.
  function present(rgba, width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      place();
    }
    context.putImageData(new ImageData(rgba, width, height), 0, 0);
    if (state.firstFrameMs === null) state.firstFrameMs = performance.now();
    ++state.frames;
  }

  // A frame of 0x00RRGGBB pixels.
  function draw(pixels, width, height) {
    const rgba = new Uint8ClampedArray(width * height * 4);
    const out = new Uint32Array(rgba.buffer);
    for (let i = 0; i < out.length; ++i) {
      const p = pixels[i];  // the canvas holds R, G, B, A in that byte order
      out[i] = 0xFF000000 | (p & 0xFF) << 16 | (p & 0xFF00) | (p >>> 16) & 0xFF;
    }
    present(rgba, width, height);
  }

  // --- sound ----------------------------------------------------------------------------
  let audioContext = null, speaker = null, gain = null, audioStarting = false;
  let muted = params.get('mute') === '1';

  async function startAudio() {
    if (audioContext || audioStarting || !window.AudioContext) return;
    audioStarting = true;
    try {
      audioContext = new AudioContext({ sampleRate: 48000 });
      await audioContext.audioWorklet.addModule('speaker-worklet.js');
      speaker = new AudioWorkletNode(audioContext, 'vornake-speaker', { numberOfInputs: 0, outputChannelCount: [1] });
      gain = audioContext.createGain();
      gain.gain.value = muted ? 0 : 1;
      speaker.connect(gain).connect(audioContext.destination);
      await audioContext.resume();
      state.audio = muted ? 'muted' : 'running';
      soundHint.hidden = true;
    } catch (e) {
      state.audio = 'unavailable: ' + e.message;
      soundHint.textContent = 'No sound in this browser: ' + e.message;
    }
    audioStarting = false;
  }

  function setMuted(on) {
    muted = on;
    document.getElementById('mute').setAttribute('aria-pressed', String(on));
    if (gain) gain.gain.value = on ? 0 : 1;
    if (speaker) state.audio = on ? 'muted' : 'running';
  }

  // --- keys -----------------------------------------------------------------------------
  function withStrings(strings, call) {
    const pointers = strings.map((s) => {
      const size = module.lengthBytesUTF8(s) + 1;
      const p = module._malloc(size);
      module.stringToUTF8(s, p, size);
      return p;
    });
    try { return call(...pointers); } finally { pointers.forEach((p) => module._free(p)); }
  }

  function keyForEvent(e) {
    const modifiers = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
                      (e.getModifierState && e.getModifierState('AltGraph') ? 8 : 0) |
                      (e.getModifierState && e.getModifierState('NumLock') ? 16 : 0);
    return withStrings([e.code || '', e.key || ''], (code, key) => module._vornake_key_for_event(code, key, modifiers));
  }

  canvas.addEventListener('keydown', (e) => {
    startAudio();
    if (!module) return;
    const packed = keyForEvent(e);
    if (packed < 0) return;  // a modifier alone, a dead key: left to the browser
    // Everything that is a key for the program stays with the program: Tab, F1-F12,
    // Backspace, Ctrl-C, Alt-letters would otherwise move the focus, reload, copy, open menus.
    e.preventDefault();
    e.stopPropagation();
    state.keyLog.push(packed);
    if (state.running) {
      keys.push(packed);
      if (sleeper) sleeper();
    }
  });
  document.addEventListener('visibilitychange', () => { if (!document.hidden && sleeper) sleeper(); });
  canvas.addEventListener('pointerdown', () => { canvas.focus(); startAudio(); });

  // --- what the module asks of the page ---------------------------------------------------
  const hiddenSleepMs = 500;
  let sleeper = null;  // wakes the program early
  const channel = new MessageChannel();
  const woken = [];
  channel.port1.onmessage = () => { const w = woken.shift(); if (w) w(); };

  const page = {
    present,
    takeKey: () => (keys.length ? keys.shift() : -1),
    audioWanted: () => !!speaker && audioContext.state === 'running' && !muted && !document.hidden,
    audio(samples) {
      if (!page.audioWanted()) return;
      speaker.port.postMessage(samples.slice());
      state.samplesPlayed += samples.length;
    },
    snapshot(name, pixels, width, height, text) {
      if (pixels) {
        draw(pixels, width, height);
        const data = context.getImageData(0, 0, width, height).data;
        state.snapshots[name] = { width, height, rgba: data };
      } else {
        state.snapshots[name] = { text };
      }
    },
    waiting(on) {
      state.waiting = on;
      if (on && ++state.waits === 1) state.firstWaitMs = performance.now();
    },
    // A key wakes a sleeping program at once; in a hidden tab a silent program sleeps
    // longer, whatever the browser does with its timers.
    wakeAfter(ms, wakeUp) {
      if (ms <= 0) {
        woken.push(wakeUp);
        channel.port2.postMessage(0);
        return;
      }
      if (document.hidden && !page.audioWanted()) ms = Math.max(ms, hiddenSleepMs);
      const timer = setTimeout(() => { sleeper = null; wakeUp(); }, ms);
      sleeper = () => { clearTimeout(timer); sleeper = null; wakeUp(); };
    },
  };

  // --- the C: drive ---------------------------------------------------------------------
  function sync(populate) {
    return new Promise((resolve, reject) => module.FS.syncfs(populate, (err) => (err ? reject(err) : resolve())));
  }
  function installed() {
    try { return module.FS.analyzePath('/C/VORNAKE').exists; } catch (e) { return false; }
  }
  function removeTree(path) {
    for (const name of module.FS.readdir(path)) {
      if (name === '.' || name === '..') continue;
      const full = path + '/' + name;
      if (module.FS.isDir(module.FS.stat(full).mode)) { removeTree(full); module.FS.rmdir(full); }
      else module.FS.unlink(full);
    }
  }

  function say(text, failed) {
    statusLine.textContent = text;
    statusLine.classList.toggle('failed', !!failed);
  }

  // --- running a program ----------------------------------------------------------------
  const names = { title: 'title', setup: 'setup', installed: 'the installed title' };

  async function run(program) {
    if (program === 'installed' && !installed()) {
      state.ended = { program, status: null, message: 'nothing installed on C:' };
      say('Nothing is installed on C: yet: run Setup first (answers 1, A, C, J).', true);
      return;
    }
    const environment = params.getAll('env').join('\n');
    const comspec = params.getAll('env').find((v) => /^COMSPEC=\//i.test(v));
    if (comspec) say('Note: ' + comspec + ' names a program of the computer; the browser cannot start one.', true);
    else say('Running ' + names[program] + '.');
    state.running = program;
    state.runStartMs = performance.now();
    canvas.focus();
    const status = await module.ccall('vornake_run', 'number',
      ['string', 'string', 'string', 'string', 'string', 'number', 'number'],
      [program, params.get('keys') || '', params.get('speed') || '1', params.get('machine') || '',
       environment, params.get('clock') === 'modelled' ? 1 : 0, 0], { async: true });
    const message = module.ccall('vornake_message', 'string', [], []);
    state.running = null;
    await cLoaded;
    try { await sync(false); } catch (e) { state.error = 'C: not saved: ' + e; }
    state.ended = { program, status, message };
    const how = status === 0 ? 'ended normally (status 0)' : 'ended with status ' + status;
    say(names[program] + ' ' + how + (message ? ': ' + message : '') + (state.error ? ' (' + state.error + ')' : ''), status !== 0);
  }

  // A new run starts from a fresh page, as a program starts on a freshly booted PC.
  function restartWith(program) {
    const next = new URLSearchParams(params);
    next.set('program', program);
    location.search = next.toString();
  }
  for (const b of document.querySelectorAll('button[data-program]'))
    b.addEventListener('click', () => restartWith(b.dataset.program));
  document.getElementById('clear-c').addEventListener('click', async () => {
    if (state.running) { say('C: can be cleared when no program runs.', true); return; }
    await cLoaded;
    removeTree('/C');
    await sync(false);
    say('C: is empty.');
  });
  document.getElementById('fullscreen').addEventListener('click', () => {
    box.requestFullscreen().then(() => canvas.focus()).catch((e) => say('No full screen: ' + e.message, true));
  });
  document.getElementById('mute').addEventListener('click', () => setMuted(!muted));
  setMuted(muted);
  place();

  createVornake({ vornakePage: page }).then(async (m) => {
    module = m;
    window.vornakeModule = m;
    module.FS.mkdir('/C');
    module.FS.mount(module.FS.filesystems.IDBFS, {}, '/C');
    cLoaded = sync(true).catch((e) => { state.error = 'C: not loaded: ' + e; });
    const program = params.get('program');
    // The title on the disk never looks at C: and starts at once; the rest waits for it.
    if (program !== 'title') await cLoaded;
    state.ready = true;
    if (program) {
      if (!names[program]) { say('Unknown program "' + program + '": title, setup or installed.', true); return; }
      soundHint.hidden = state.audio !== 'off' || (program === 'installed' && !installed());
      await run(program);
    } else {
      say('Ready.' + (installed() ? ' The title is installed on C:.' : ''));
    }
  }).catch((e) => {
    state.error = String(e);
    say('The page could not start: ' + e, true);
  });
})();
