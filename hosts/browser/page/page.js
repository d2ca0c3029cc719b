// SPDX-License-Identifier: GPL-2.0-or-later
// The page around the module: the landing, the control bar, the canvas, keys (physical, the
// on-screen panel, the system keyboard), sound, the flash notice and gentle flashes, the
// screen's text for screen readers, the C: drive in IndexedDB, the service worker, and the URL
// parameters for scripted and embedded use (page-params.js).
// window.vornake tells scripts and tests what the page is doing; window.vornakeControls.add()
// puts another button into the control bar.
'use strict';

(() => {
  const statusLine = document.getElementById('status');
  const soundHint = document.getElementById('sound-hint');
  const helpLine = document.getElementById('help');
  const notice = document.getElementById('flash-notice');
  const panel = document.getElementById('key-panel');
  const keyboardInput = document.getElementById('system-keyboard');
  const allWords = window.vornakeWords;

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
    stillShown: false,  // the landing's still of the title picture is on the canvas
    snapshots: {},      // the key script's snap: results, read back from the canvas
    keyLog: [],         // every key handed to the program: character | scan << 8
    audio: 'off',       // off, running, muted
    samplesPlayed: 0,   // speaker samples handed to the audio worklet
    gentle: false,      // gentle flashes
    touch: false,       // the on-screen keys are shown
    language: 'en',
    screenText: '',     // the screen's readable text as last read
    error: null,
  };
  window.vornake = state;

  // --- words ----------------------------------------------------------------------------
  const stored = (name) => { try { return localStorage.getItem('vornake.' + name); } catch { return null; } };
  const store = (name, value) => { try { localStorage.setItem('vornake.' + name, value); } catch { /* private mode */ } };
  let words = allWords.en;
  function word(name, fill = {}) {
    return (words[name] || allWords.en[name] || name).replace(/\{(\w+)\}/g, (_, k) => (k in fill ? fill[k] : ''));
  }
  const capital = (s) => s.charAt(0).toUpperCase() + s.slice(1);
  const programName = (program) => words.names[program] || program;
  function setLanguage(language) {
    state.language = language;
    words = allWords[language];
    document.documentElement.lang = language;
    document.title = word('pageTitle');
    for (const e of document.querySelectorAll('[data-words]')) e.textContent = word(e.dataset.words);
    for (const e of document.querySelectorAll('[data-words-label]')) e.setAttribute('aria-label', word(e.dataset.wordsLabel));
    describeScreen();
    showHelp();
  }
  function browserLanguage() {
    for (const l of navigator.languages || [navigator.language || 'en']) {
      const base = String(l).slice(0, 2).toLowerCase();
      if (allWords[base]) return base;
    }
    return 'en';
  }

  function say(text, failed) {
    statusLine.textContent = text;
    statusLine.classList.toggle('failed', !!failed);
  }

  // --- the parameters -------------------------------------------------------------------
  const { values: params, error: paramError } = window.vornakeParams.read(location.search);
  const embed = params.embed === '1';
  const square = embed || params.square === '1';
  if (embed) document.body.classList.add('embed');
  const chosenLanguage = params.lang || (allWords[stored('language')] ? stored('language') : null) || browserLanguage();
  const reducedMotion = window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches;
  // Gentle flashes: the link's choice, else the visitor's stored one, else on when the system
  // asks for reduced motion.
  const gentleChoice = params.gentle !== null ? params.gentle : stored('gentle');
  state.gentle = gentleChoice !== null ? gentleChoice === '1' : reducedMotion;

  // --- the screen (page-screen.js) ------------------------------------------------------
  const screen = window.vornakeScreen({ state, embed, square, word, programName: (p) => programName(p), module: () => module });
  const { canvas, box, context, place, present, draw } = screen;
  const describeScreen = () => screen.describe();
  const readScreenText = () => screen.readText();

  // --- sound ----------------------------------------------------------------------------
  let audioContext = null, speaker = null, gain = null, audioStarting = false;
  let muted = params.mute === '1';

  async function startAudio() {
    if (audioContext || audioStarting || !window.AudioContext || presentingStill) return;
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
      soundHint.textContent = word('noSound', { why: e.message });
    }
    audioStarting = false;
  }

  // --- keys -----------------------------------------------------------------------------
  let module = null;
  let cLoaded = Promise.resolve();  // C: read from IndexedDB
  const keys = [];

  // Strings for the module in its own memory (never on its stack, which a long one would
  // overrun), freed after `call`.
  function inModule(s) {
    const size = module.lengthBytesUTF8(s) + 1;
    const p = module._malloc(size);
    module.stringToUTF8(s, p, size);
    return p;
  }
  async function withStrings(strings, call) {
    const pointers = strings.map(inModule);
    try { return await call(...pointers); } finally { pointers.forEach((p) => module._free(p)); }
  }
  function keyFor(code, key, modifiers) {
    const pointers = [code, key].map(inModule);
    try { return module._vornake_key_for_event(pointers[0], pointers[1], modifiers); }
    finally { pointers.forEach((p) => module._free(p)); }
  }
  function keyForEvent(e) {
    const modifiers = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
                      (e.getModifierState && e.getModifierState('AltGraph') ? 8 : 0) |
                      (e.getModifierState && e.getModifierState('NumLock') ? 16 : 0);
    return keyFor(e.code || '', e.key || '', modifiers);
  }
  function deliver(packed) {
    state.keyLog.push(packed);
    if (state.running) {
      keys.push(packed);
      if (sleeper) sleeper();
    }
  }
  // A key from the panel or the system keyboard, as a key event would name it.
  function press(key, code) {
    startAudio();
    if (!module) return;
    const packed = keyFor(code, key, 0);
    if (packed >= 0) deliver(packed);
  }

  // The way back from the screen to the controls: a combination no program can tell from
  // Ctrl+Enter (the BIOS gives Ctrl+Enter and Ctrl+Shift+Enter the same code).
  const leavesScreen = (e) => e.key === 'Enter' && e.ctrlKey && e.shiftKey && !e.altKey;

  canvas.addEventListener('keydown', (e) => {
    startAudio();
    if (leavesScreen(e)) {
      e.preventDefault();
      const first = document.querySelector('#controls button:not([hidden])');
      if (first) first.focus();
      return;
    }
    if (!module) return;
    const packed = keyForEvent(e);
    if (packed < 0) return;  // a modifier alone, a dead key: left to the browser
    // Everything that is a key for the program stays with the program: Tab, F1-F12,
    // Backspace, Ctrl-C, Alt-letters would otherwise move the focus, reload, copy, open menus.
    e.preventDefault();
    e.stopPropagation();
    keyboardSeen = true;
    deliver(packed);
  });
  document.addEventListener('visibilitychange', () => { if (!document.hidden && sleeper) sleeper(); });

  // Touch: a coarse pointer, or a touch before any key, shows the on-screen keys. On the
  // title a tap on the screen is a key (Space).
  let keyboardSeen = false;
  function useTouch() {
    if (state.touch) return;
    state.touch = true;
    document.body.classList.add('touch');
    showPanel();
  }
  if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) state.touch = true;
  canvas.addEventListener('pointerdown', (e) => {
    canvas.focus();
    startAudio();
    if (e.pointerType === 'touch') {
      if (!keyboardSeen) useTouch();
      if (state.running === 'title' || state.running === 'installed') press(' ', 'Space');
    }
  });
  window.addEventListener('touchstart', () => { if (!keyboardSeen) useTouch(); }, { passive: true, capture: true });
  window.vornakeKeys.attachKeyboard(keyboardInput, press);

  function showPanel() {
    const program = state.running;
    const on = state.touch && !embed && !!program && window.vornakeKeys.programs.includes(program);
    if (on && !panel.childElementCount) window.vornakeKeys.build(panel, program, press);
    panel.hidden = !on;
    const keyboardButton = document.getElementById('keyboard');
    if (keyboardButton) keyboardButton.hidden = !on;
    showHelp();
  }
  function showHelp() {
    const program = state.running || params.program;
    const hint = program === 'setup' ? word('hintSetup') : program ? word('hintTitle') : '';
    helpLine.textContent = [hint, state.touch ? word('helpTouch') : word('help')].filter(Boolean).join(' ');
  }

  // --- what the module asks of the page ---------------------------------------------------
  const hiddenSleepMs = 500;
  let sleeper = null;  // wakes the program early
  const channel = new MessageChannel();
  const woken = [];
  channel.port1.onmessage = () => { const w = woken.shift(); if (w) w(); };
  let presentingStill = false;
  let snapshotsDropped = false;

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
      if (presentingStill) { draw(pixels, width, height); state.stillShown = true; return; }
      // The module keeps the count of names within bounds; this is the page's own guard.
      if (!Object.hasOwn(state.snapshots, name) && Object.keys(state.snapshots).length >= window.vornakeParams.limits.snapshots) {
        snapshotsDropped = true;
        return;
      }
      if (pixels) {
        draw(pixels, width, height);
        const data = context.getImageData(0, 0, width, height).data;
        state.snapshots[name] = { width, height, rgba: data };
      } else {
        state.snapshots[name] = { text };
      }
    },
    waiting(on) {
      if (presentingStill) return;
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

  // --- running a program ----------------------------------------------------------------
  // The module's run: (program, keys, speed, machine, environment, modelled clock, speaker
  // filter, gentle flashes).
  // The clock: 0 the page's, 1 modelled, 2 paced (machine time modelled with the window's holds,
  // the page following it, and the run's keys recorded for page-replay.js). A run played by
  // hand is paced unless the link asks otherwise; a scripted one keeps the page's clock.
  const clocks = { real: 0, modelled: 1, paced: 2 };
  function runModule(program, keyScript, speed, machine, environment, clock, gentle) {
    return withStrings([program, keyScript, speed, machine, environment], (...p) =>
      module.ccall('vornake_run', 'number', ['number', 'number', 'number', 'number', 'number', 'number', 'number', 'number'],
                   [...p, clock, 0, gentle ? 1 : 0], { async: true }));
  }
  function clockOfRun() {
    if (params.clock !== null) return clocks[params.clock];
    return params.keys || params.speed === 'max' ? clocks.real : clocks.paced;
  }

  async function run(program) {
    if (program === 'installed' && !installed()) {
      state.ended = { program, status: null, message: 'nothing installed on C:' };
      say(word('nothingInstalled'), true);
      return;
    }
    const comspec = params.env.find((v) => /^COMSPEC=\//i.test(v));
    if (comspec) say(word('comspecNote', { comspec }), true);
    else say(word('running', { program: programName(program) }));
    state.running = program;
    state.runStartMs = performance.now();
    document.body.classList.replace('landing', 'running');
    placeControls();
    showPanel();
    describeScreen();
    canvas.focus();
    const status = await runModule(program, params.keys || '', params.speed || '1', params.machine || '',
                                   params.env.join('\n'), clockOfRun(), state.gentle);
    const message = module.UTF8ToString(module._vornake_message());
    readScreenText();
    state.running = null;
    await cLoaded;
    try { await sync(false); } catch (e) { state.error = 'C: not saved: ' + e; }
    state.ended = { program, status, message };
    window.dispatchEvent(new CustomEvent('vornake-ended'));
    const how = status === 0 ? word('ended', { program: programName(program) })
      : word('endedStatus', { program: programName(program), status });
    say(capital(how) + (message ? ': ' + message : '') + (snapshotsDropped ? ' ' + word('snapshotsDropped', { most: window.vornakeParams.limits.snapshots }) : '') +
        (state.error ? ' (' + state.error + ')' : ''), status !== 0);
    showPanel();
  }

  // The landing's still: the title run with the modelled clock to its picture, which the
  // key script's snapshot puts on the canvas; nothing else of the run is shown or heard.
  async function showStill() {
    presentingStill = true;
    screen.showFrames(false);
    try {
      await runModule('title', 'x wait:1200 snap:still.png q', 'max', '', '', clocks.modelled, false);
    } finally {
      presentingStill = false;
      screen.showFrames(true);
    }
  }

  // A new run starts from a fresh page, as a program starts on a freshly booted PC.
  function restartWith(program, extra = {}) {
    const next = new URLSearchParams(location.search);
    next.set('program', program);
    for (const [k, v] of Object.entries(extra)) next.set(k, v);
    location.search = next.toString();
  }

  // --- the control bar: a table, so another control is one more entry --------------------
  const controlBar = document.getElementById('controls');
  const programList = document.getElementById('programs');
  const programButtons = [];
  const programs = [['title', 'runTitle', 'hintTitle'], ['setup', 'runSetup', 'hintSetup'], ['installed', 'runInstalled', 'hintInstalled']];
  for (const [program, label, hint] of programs) {
    const b = document.createElement('button');
    b.type = 'button';
    b.id = 'run-' + program;
    b.dataset.program = program;
    b.dataset.words = label;
    b.className = 'secondary';
    b.addEventListener('click', () => restartWith(program));
    const item = document.createElement('li');
    const hintText = document.createElement('span');
    hintText.dataset.words = hint;
    hintText.id = 'hint-' + program;
    b.setAttribute('aria-describedby', hintText.id);
    item.append(b, hintText);
    programList.append(item);
    programButtons.push(b);
  }
  // On the landing the program buttons stand in the list with their hints; while a program
  // runs they lead the control bar.
  function placeControls() {
    if (document.body.classList.contains('running')) controlBar.prepend(...programButtons);
  }

  // Each control: id, its word (the button's text; or `text`), and what a press does;
  // `pressed` makes it a toggle (aria-pressed), `role: 'switch'` a switch (aria-checked);
  // `hidden` until shown; `secondary` ones wait behind "More" where the screen leaves little room.
  const controlTable = [
    { id: 'clear-c', words: 'clearC', secondary: true, action: clearC },
    { id: 'fullscreen', words: 'fullscreen', action: goFullscreen },
    { id: 'mute', words: 'mute', pressed: () => muted, action: () => setMuted(!muted) },
    { id: 'gentle', words: 'gentle', role: 'switch', pressed: () => state.gentle, action: toggleGentle },
    { id: 'keyboard', words: 'keyboard', hidden: true, action: () => keyboardInput.focus() },
    { id: 'language', words: 'language', label: 'languageLabel', secondary: true, action: () => switchLanguage() },
    { id: 'more', words: 'more', expanded: () => controlBar.classList.contains('open'), action: toggleMore },
  ];
  function addControl(control) {
    const b = document.createElement('button');
    b.type = 'button';
    b.id = control.id;
    if (control.words) b.dataset.words = control.words;
    else b.textContent = control.text;
    if (control.label) b.dataset.wordsLabel = control.label;
    if (control.hidden) b.hidden = true;
    if (control.secondary) b.className = 'secondary';
    const show = () => {
      if (control.expanded) b.setAttribute('aria-expanded', String(control.expanded()));
      if (!control.pressed) return;
      b.setAttribute(control.role === 'switch' ? 'aria-checked' : 'aria-pressed', String(control.pressed()));
    };
    if (control.role) b.setAttribute('role', control.role);
    b.addEventListener('click', async () => { await control.action(b); show(); });
    show();
    // Later controls (another module's) go before "More", which stays last.
    const more = document.getElementById('more');
    controlBar.insertBefore(b, more);
    if (control.words) b.textContent = word(control.words);
    return b;
  }
  for (const control of controlTable) addControl(control);
  window.vornakeControls = { add: addControl, say, word };

  async function clearC() {
    if (state.running) { say(word('clearWhileRunning'), true); return; }
    await cLoaded;
    removeTree('/C');
    await sync(false);
    say(word('cleared'));
  }
  // Full screen is the screen alone; on a touch screen the screen with its keys.
  function goFullscreen() {
    const target = state.touch && !panel.hidden ? document.getElementById('stage') : box;
    target.requestFullscreen().then(() => canvas.focus()).catch((e) => say(word('noFullscreen', { why: e.message }), true));
  }
  function setMuted(on) {
    muted = on;
    if (gain) gain.gain.value = on ? 0 : 1;
    if (speaker) state.audio = on ? 'muted' : 'running';
  }
  // The switch takes effect at the next run: a running program keeps how it started.
  function toggleGentle() {
    state.gentle = !state.gentle;
    store('gentle', state.gentle ? '1' : '0');
    if (state.running === 'title' || state.running === 'installed') restartWith(state.running, { gentle: state.gentle ? '1' : '0' });
  }
  function toggleMore() {
    controlBar.classList.toggle('open');
    document.body.classList.toggle('menu-open', controlBar.classList.contains('open'));
  }
  function switchLanguage() {
    const next = state.language === 'en' ? 'de' : 'en';
    store('language', next);
    setLanguage(next);
  }
  setMuted(muted);
  setLanguage(allWords[chosenLanguage] ? chosenLanguage : 'en');

  // --- the flash notice -----------------------------------------------------------------
  // Before the title runs with full flashes that nobody chose, the visitor chooses.
  function flashChoiceNeeded(program) {
    return (program === 'title' || program === 'installed') && !state.gentle && gentleChoice === null;
  }
  function awaitFlashChoice() {
    return new Promise((resolve) => {
      const choice = document.getElementById('flash-choice');
      choice.hidden = false;
      const pick = (gentle) => {
        state.gentle = gentle;
        store('gentle', gentle ? '1' : '0');
        document.getElementById('gentle').setAttribute('aria-checked', String(gentle));
        choice.hidden = true;
        resolve();
      };
      document.getElementById('start-gentle').addEventListener('click', () => pick(true), { once: true });
      document.getElementById('start-full').addEventListener('click', () => pick(false), { once: true });
      document.getElementById('start-gentle').focus();
    });
  }

  // --- starting ---------------------------------------------------------------------------
  place();
  if (paramError) {
    state.ended = { program: params.program, status: 2, message: paramError };
    say(word('badParameter', { why: paramError }), true);
    return;
  }
  if (location.protocol === 'file:') {
    state.error = 'served from a file';
    say(word('fileProtocol'), true);
    return;
  }
  // The offline copy is fetched once the page has started, so it never delays the first frame.
  function keepOffline() {
    if (!('serviceWorker' in navigator) || embed) return;
    const register = () => navigator.serviceWorker.register('service-worker.js').catch((e) => { state.offline = 'no offline copy: ' + e.message; });
    if (window.requestIdleCallback) requestIdleCallback(register, { timeout: 2000 }); else setTimeout(register, 500);
  }

  const program = params.program ? window.vornakeParams.program(params.program) : null;
  if (program) {
    document.body.classList.replace('landing', 'running');
    placeControls();
    if (program !== 'title' && program !== 'installed') notice.classList.add('passed');
  }
  createVornake({ vornakePage: page }).then(async (m) => {
    module = m;
    window.vornakeModule = m;
    keepOffline();
    module.FS.mkdir('/C');
    module.FS.mount(module.FS.filesystems.IDBFS, {}, '/C');
    cLoaded = sync(true).catch((e) => { state.error = 'C: not loaded: ' + e; });
    // The title on the disk never looks at C: and starts at once; the rest waits for it.
    if (program !== 'title') await cLoaded;
    if (program) {
      // While the visitor chooses, the screen shows the picture that will flash.
      // (Nothing installed on C: is said at once, with no choice to make first.)
      if (flashChoiceNeeded(program) && (program !== 'installed' || installed())) { await showStill(); await awaitFlashChoice(); }
      notice.classList.toggle('passed', !(program === 'title' || program === 'installed'));
      state.ready = true;
      soundHint.hidden = state.audio !== 'off' || (program === 'installed' && !installed());
      await run(program);
    } else {
      say(installed() ? word('readyInstalled') : word('ready'));
      await showStill();
      state.ready = true;
    }
  }).catch((e) => {
    state.error = String(e);
    say(word('couldNotStart', { why: e }), true);
  });
})();
