// SPDX-License-Identifier: GPL-2.0-or-later
// The web page in a real browser: the same screens and the same speaker samples as the native
// headless host, setup's installation onto C: surviving a reload, the key events the program
// gets, and the embedded screen.
// Usage: node page_test.mjs WEB_DIR TITLE_BINARY DISK_DIR   (exit 77: no chromium here)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { findChromium, launch, until } from './browser.mjs';
import { serve } from './serve.mjs';

const [webDir, titleBinary, diskDir] = process.argv.slice(2);
const chromiumPath = findChromium();
if (!chromiumPath) {
  console.log('skipped: no chromium on PATH (set VORNAKE_CHROMIUM)');
  process.exit(77);
}

const work = mkdtempSync(join(tmpdir(), 'vornake-browser-'));
const script = 'snap:opening.png x wait:2000 snap:picture.png q';
let server, browser, native;

// The native headless host's answers to the same key script.
function nativeRun() {
  const keys = script.replace(/snap:(\S+)/g, (_, name) => 'snap:' + join(work, name));
  execFileSync(titleBinary, ['--display=none', '--dos-dir=' + diskDir, '--keys=' + keys,
                             '--record-audio=' + join(work, 'sound.wav')]);
  const read = (name) => readFileSync(join(work, name));
  return { opening: read('opening.png'), picture: read('picture.png'), sound: read('sound.wav') };
}

before(async () => {
  native = nativeRun();
  server = await serve(webDir, {
    '/embedding-site.html': '<!doctype html><body style="margin:20px;background:#888">' +
      '<iframe id="f" src="/index.html?program=title&gentle=0&embed=1&speed=max" width="640" height="350" style="border:0;display:block"></iframe></body>',
  });
  browser = await launch(chromiumPath);
});

after(async () => {
  await browser?.close();
  await server?.close();
  rmSync(work, { recursive: true, force: true });
});

// RGBA pixels of a PNG, decoded by the browser itself.
function decodePng(page, png) {
  return page.evaluate(async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
                                           { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const c = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = c.getContext('2d');
    g.drawImage(bitmap, 0, 0);
    return { width: bitmap.width, height: bitmap.height, rgba: Array.from(g.getImageData(0, 0, bitmap.width, bitmap.height).data) };
  }, png.toString('base64'));
}

// What the page's canvas holds now.
function canvasPixels(page) {
  return page.evaluate(() => {
    const c = document.getElementById('screen');
    return { width: c.width, height: c.height, rgba: Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data) };
  });
}

function samePixels(actual, expected, what) {
  assert.equal(`${actual.width}x${actual.height}`, `${expected.width}x${expected.height}`, what + ': size');
  const a = actual.rgba, e = expected.rgba;
  let first = -1, count = 0;
  for (let i = 0; i < e.length; ++i) if (a[i] !== e[i]) { if (first < 0) first = i; ++count; }
  if (first >= 0) {
    const p = first >> 2;
    assert.fail(`${what}: ${count} bytes differ, the first at pixel (${p % expected.width}, ${Math.floor(p / expected.width)})`);
  }
}

async function open(context, query) {
  const page = await context.newPage();
  page.on('pageerror', (e) => console.log('page error:', e.message));
  await page.goto(`${server.url}/index.html?${query}`);
  await until(page, () => window.vornake && window.vornake.ready, 'the page getting ready');
  return page;
}

// A snapshot the key script took in the page, read back from its canvas.
function pageSnapshot(page, name) {
  return page.evaluate((n) => {
    const s = window.vornake.snapshots[n];
    return s && { width: s.width, height: s.height, rgba: Array.from(s.rgba) };
  }, name);
}

async function endsWell(page, what) {
  await until(page, () => window.vornake.ended, what + ' ending');
  const ended = await page.evaluate(() => window.vornake.ended);
  assert.equal(ended.status, 0, what + ': ' + ended.message);
}

test('the opening at its first key wait and the picture after its first flash equal the native snapshots', async () => {
  const context = await browser.newContext();
  // Nothing typed: the canvas when the program first waits for a key.
  let page = await open(context, 'program=title&gentle=0&speed=max');
  await until(page, () => window.vornake.waiting, 'the opening reaching its key wait');
  samePixels(await canvasPixels(page), await decodePng(page, native.opening), 'the opening on the canvas');
  await page.close();
  // The native key script on the page's clock: the snapshots are taken at the same polls.
  page = await open(context, 'program=title&gentle=0&speed=max&keys=' + encodeURIComponent(script));
  await endsWell(page, 'the scripted title');
  for (const name of ['opening', 'picture'])
    samePixels(await pageSnapshot(page, name + '.png'), await decodePng(page, native[name]), name + ' read back from the canvas');
  await context.close();
});

test('sound starts at the first key, as browsers require, and the speaker plays through the worklet', async () => {
  const context = await browser.newContext();
  const page = await open(context, 'program=title&gentle=0&speed=max');
  await until(page, () => window.vornake.waiting, 'the opening reaching its key wait');
  assert.equal(await page.isVisible('#sound-hint'), true, 'the hint is shown before a key');
  assert.equal(await page.evaluate(() => window.vornake.audio), 'off');
  await page.focus('#screen');
  await page.keyboard.press('x');
  await until(page, () => window.vornake.audio === 'running', 'the sound starting');
  assert.equal(await page.isVisible('#sound-hint'), false, 'the hint is gone');
  // The fanfare: more than a second of samples rendered from the speaker's timeline.
  await until(page, () => window.vornake.samplesPlayed > 48000, 'the fanfare playing');
  // Muted, the page renders no samples while the picture goes on flashing; unmuted, it does again.
  await page.click('#mute');
  assert.equal(await page.getAttribute('#mute', 'aria-pressed'), 'true');
  assert.equal(await page.evaluate(() => window.vornake.audio), 'muted');
  const muted = await page.evaluate(() => ({ samples: window.vornake.samplesPlayed, frames: window.vornake.frames }));
  await until(page, (f) => window.vornake.frames > f + 10, 'the picture flashing while muted', muted.frames);
  assert.equal(await page.evaluate(() => window.vornake.samplesPlayed), muted.samples, 'no samples while muted');
  await page.click('#mute');
  assert.equal(await page.evaluate(() => window.vornake.audio), 'running');
  await until(page, (s) => window.vornake.samplesPlayed > s, 'the sound going on after unmuting', muted.samples);
  await context.close();
});

test('with the modelled clock the key script gives the native snapshots and the native speaker samples', async () => {
  const context = await browser.newContext();
  const page = await open(context, 'program=title&gentle=0&clock=modelled&keys=' + encodeURIComponent(script));
  await endsWell(page, 'the scripted title');
  for (const name of ['opening', 'picture'])
    samePixels(await pageSnapshot(page, name + '.png'), await decodePng(page, native[name]), name + ' read back from the canvas');
  // The page's speaker timeline through the same renderer, as --record-audio writes it.
  const wav = await page.evaluate(() => {
    const m = window.vornakeModule;
    if (m.ccall('vornake_write_recording', 'number', ['string', 'number'], ['/tmp/page.wav', 0]) !== 0) return null;
    return Array.from(m.FS.readFile('/tmp/page.wav'));
  });
  assert.ok(wav, 'the page could not render its recording');
  assert.ok(native.sound.length > 48000 * 2, 'the native recording holds the fanfare');
  assert.equal(wav.length, native.sound.length, 'recording length');
  const differing = wav.findIndex((b, i) => b !== native.sound[i]);
  assert.equal(differing, -1, `the page's samples differ from the native ones from byte ${differing} on`);
  await context.close();
});

test('setup typed key by key installs onto C:, and after a reload the installed title shows the picture (and with its picture file cut short, its error line)', async () => {
  const context = await browser.newContext();
  const page = await open(context, 'program=setup');
  await page.focus('#screen');
  for (const key of ['1', 'a', 'c', 'j']) {
    await until(page, () => window.vornake.waiting, 'setup asking before ' + key);
    const waits = await page.evaluate(() => window.vornake.waits);
    await page.keyboard.press(key);
    await until(page, (w) => window.vornake.waits > w || window.vornake.ended, 'setup taking ' + key, waits);
  }
  await endsWell(page, 'setup');
  const tree = await page.evaluate(() => window.vornakeModule.FS.readdir('/C/VORNAKE').sort());
  assert.deepEqual(tree, ['.', '..', 'LIESMICH.TXT', 'TITEL.DAT']);

  await page.goto(`${server.url}/index.html?program=installed&gentle=0&speed=max&keys=` + encodeURIComponent('x wait:2000 snap:picture.png q'));
  await endsWell(page, 'the installed title');
  samePixels(await pageSnapshot(page, 'picture.png'), await decodePng(page, native.picture), 'the installed title\'s picture');

  // A picture file cut short on C: ends the installed title with its run-time error line.
  await page.evaluate(() => new Promise((resolve, reject) => {
    const fs = window.vornakeModule.FS;
    fs.writeFile('/C/VORNAKE/TITEL.DAT', fs.readFile('/C/VORNAKE/TITEL.DAT').subarray(0, 100));
    fs.syncfs(false, (err) => (err ? reject(err) : resolve()));
  }));
  await page.goto(`${server.url}/index.html?program=installed&gentle=0&speed=max&keys=x`);
  await until(page, () => window.vornake && window.vornake.ended, 'the installed title ending');
  assert.deepEqual(await page.evaluate(() => window.vornake.ended),
                   { program: 'installed', status: 62, message: 'Error 62 at pgm-ctr: 311' });
  assert.match(await page.textContent('#status'), /ended with status 62: Error 62 at pgm-ctr: 311/);

  // "Clear C:" empties the drive for good: the button for the installed title then finds nothing.
  await page.click('#clear-c');
  await until(page, () => document.getElementById('status').textContent === 'C: is empty.', 'C: being cleared');
  await page.click('#run-installed');
  await until(page, () => window.vornake && window.vornake.ended, 'the installed title refusing to start');
  assert.equal(await page.evaluate(() => new URLSearchParams(location.search).get('program')), 'installed');
  assert.deepEqual(await page.evaluate(() => window.vornakeModule.FS.readdir('/C')), ['.', '..'], 'C: after a reload');
  assert.match(await page.textContent('#status'), /Nothing is installed on C:/);
  await context.close();
});

test('a COMSPEC naming a program of the computer is refused, and the page says so', async () => {
  const context = await browser.newContext();
  const page = await open(context, 'program=setup&env=COMSPEC=/bin/sh&keys=' + encodeURIComponent('1 a c j'));
  await until(page, () => window.vornake.ended, 'setup ending');
  const ended = await page.evaluate(() => window.vornake.ended);
  assert.equal(ended.status, 127);
  assert.match(ended.message, /\/bin\/sh.*not available in the browser/);
  assert.match(await page.textContent('#status'), /not available in the browser/);
  assert.deepEqual(await page.evaluate(() => window.vornakeModule.FS.readdir('/C')), ['.', '..'], 'nothing was installed');
  await context.close();
});

test('the page says how a program ended: a refusal at start-up, a bad setting', async () => {
  const cases = [
    ['program=title&gentle=0&machine=memory=100', 1, /Program too big/],
    ['program=title&gentle=0&machine=bogus=1', 2, /no key 'bogus'/],
    ['program=setup&keys=' + encodeURIComponent('wait:x'), 2, /wait/],
  ];
  const context = await browser.newContext();
  for (const [query, status, message] of cases) {
    const page = await open(context, query);
    await until(page, () => window.vornake.ended, query + ' ending');
    const ended = await page.evaluate(() => window.vornake.ended);
    assert.equal(ended.status, status, query);
    assert.match(ended.message, message, query);
    assert.match(await page.textContent('#status'), new RegExp('ended with status ' + status), query);
    await page.close();
  }
  await context.close();
});

test('key events give the program the BIOS codes the window host gives', async () => {
  const context = await browser.newContext();
  const page = await open(context, '');
  await page.focus('#screen');
  await page.evaluate(() => {
    window.prevented = [];
    document.getElementById('screen').addEventListener('keydown', (e) => window.prevented.push(e.defaultPrevented));
  });
  const cdp = await context.newCDPSession(page);
  const alt = 1, ctrl = 2, shift = 8;
  // key, code, modifiers, text typed, expected character | scan << 8
  const cases = [
    ['a', 'KeyA', 0, 'a', 0x1E61], ['J', 'KeyJ', shift, 'J', 0x244A], ['1', 'Digit1', 0, '1', 0x0231],
    ['Enter', 'Enter', 0, '\r', 0x1C0D], ['Escape', 'Escape', 0, '', 0x011B], ['Tab', 'Tab', 0, '', 0x0F09],
    ['Tab', 'Tab', shift, '', 0x0F00], ['Backspace', 'Backspace', 0, '', 0x0E08], [' ', 'Space', 0, ' ', 0x3920],
    ['c', 'KeyC', ctrl, '', 0x2E03], ['x', 'KeyX', alt, '', 0x2D00], ['1', 'Digit1', alt, '', 0x7800],
    ['F1', 'F1', 0, '', 0x3B00], ['F11', 'F11', 0, '', 0x8500], ['F12', 'F12', 0, '', 0x8600],
    ['F12', 'F12', shift, '', 0x8800], ['F11', 'F11', ctrl, '', 0x8900], ['F12', 'F12', alt, '', 0x8C00],
    ['ArrowUp', 'ArrowUp', 0, '', 0x4800], ['ArrowLeft', 'ArrowLeft', ctrl, '', 0x7300], ['Delete', 'Delete', 0, '', 0x5300],
    ['ä', 'Quote', 0, 'ä', 0x2884], ['ö', 'Semicolon', 0, 'ö', 0x2794], ['ü', 'BracketLeft', 0, 'ü', 0x1A81],
    ['Ä', 'Quote', shift, 'Ä', 0x288E], ['Ö', 'Semicolon', shift, 'Ö', 0x2799], ['Ü', 'BracketLeft', shift, 'Ü', 0x1A9A],
    ['ß', 'Minus', 0, 'ß', 0x0CE1], ['!', 'Digit1', shift, '!', 0x0221],
  ];
  const expected = [];
  for (const [key, code, modifiers, text, bios] of cases) {
    await cdp.send('Input.dispatchKeyEvent', { type: text ? 'keyDown' : 'rawKeyDown', key, code, modifiers, text: text || undefined });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code, modifiers });
    expected.push(bios);
  }
  const got = await page.evaluate(() => window.vornake.keyLog);
  const hex = (v) => '0x' + v.toString(16).padStart(4, '0');
  assert.deepEqual(got.map(hex), expected.map(hex), 'BIOS codes, in the order of the events');
  assert.ok((await page.evaluate(() => window.prevented)).every(Boolean), 'the browser kept none of these keys');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen', 'Tab did not take the focus away');
  await context.close();
});

test('full screen shows the screen 4:3 as large as the display allows, and the keys still go to it', async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const page = await open(context, 'program=title&gentle=0&speed=max');
  await until(page, () => window.vornake.waiting, 'the opening reaching its key wait');
  await page.click('#fullscreen');
  await until(page, () => document.fullscreenElement && document.fullscreenElement.id === 'screen-box', 'full screen');
  await until(page, () => document.getElementById('screen').getBoundingClientRect().height === window.innerHeight, 'the screen filling the height');
  const shown = await page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return { width: r.width, height: r.height, view: [window.innerWidth, window.innerHeight], focus: document.activeElement.id };
  });
  assert.equal(shown.width, Math.floor(shown.view[1] * 4 / 3), '4:3 at the height of the display');
  assert.equal(shown.focus, 'screen');
  await page.keyboard.press('x');
  await until(page, () => window.vornake.keyLog.includes(0x2D78), 'the key reaching the program in full screen');
  await context.close();
});

test('embedded in a 640x350 frame the page shows the screen at scale 1 and nothing else, in a larger one at the largest whole scale', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${server.url}/embedding-site.html`);
  const frame = page.frames().find((f) => f.url().includes('embed=1'));
  await until(frame, () => window.vornake && window.vornake.waiting, 'the embedded opening reaching its key wait');
  const layout = await frame.evaluate(() => {
    const c = document.getElementById('screen').getBoundingClientRect();
    const shown = [...document.body.querySelectorAll('*')].filter((e) => e.getClientRects().length > 0 && e.id !== 'screen' &&
      !e.contains(document.getElementById('screen')));
    const s = document.scrollingElement;
    return { rect: [c.left, c.top, c.width, c.height], shown: shown.map((e) => e.tagName + '#' + e.id),
             scroll: [s.scrollWidth, s.scrollHeight] };
  });
  assert.deepEqual(layout.rect, [0, 0, 640, 350]);
  assert.deepEqual(layout.shown, [], 'nothing but the screen is shown');
  assert.deepEqual(layout.scroll, [640, 350], 'no scroll bars');
  const shot = await page.locator('#f').screenshot();
  samePixels(await decodePng(page, shot), await decodePng(page, native.opening), 'the frame as shown');
  // A larger frame: the largest whole scale that fits, still top-left.
  await page.evaluate(() => { const f = document.getElementById('f'); f.width = 1300; f.height = 720; });
  await until(frame, () => document.getElementById('screen').getBoundingClientRect().width === 1280, 'the screen at scale 2');
  assert.deepEqual(await frame.evaluate(() => { const c = document.getElementById('screen').getBoundingClientRect(); return [c.left, c.top, c.width, c.height]; }),
                   [0, 0, 1280, 700]);
  await context.close();
});

test('a run played on the page replays natively to the same sound, and its shared link replays in a fresh context to the same canvas', async () => {
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await open(context, 'program=title&gentle=0');
  await until(page, () => window.vornake.waiting, 'the opening reaching its key wait');
  await page.focus('#screen');
  await page.keyboard.press('x');
  // The picture (320x200) with its fanfare, then the key that ends it.
  await until(page, () => document.getElementById('screen').width === 320, 'the picture');
  await until(page, () => window.vornake.waiting, 'the picture waiting for a key');
  await page.keyboard.press('q');
  await endsWell(page, 'the title played on the page');
  const canvas = await canvasPixels(page);

  // "Save keys": the record replays natively to the page's own WAV, byte for byte.
  const saved = join(work, 'page.keys');
  const [download] = await Promise.all([page.waitForEvent('download'),
                                        page.evaluate(() => document.getElementById('save-keys').click())]);
  await download.saveAs(saved);
  const record = readFileSync(saved, 'utf8');
  assert.match(record, /^clock:paced$/m, 'the record asks for the paced clock');
  assert.equal((record.match(/^at:\d+ /gm) || []).length, 2, 'the record holds the two keys: ' + record);
  const pageWav = await page.evaluate(() => {
    const m = window.vornakeModule;
    if (m.ccall('vornake_write_recording', 'number', ['string', 'number'], ['/tmp/played.wav', 0]) !== 0) return null;
    return Array.from(m.FS.readFile('/tmp/played.wav'));
  });
  assert.ok(pageWav && pageWav.length > 48000, 'the page recorded the fanfare');
  const nativeWav = join(work, 'replayed.wav');
  execFileSync(titleBinary, ['--display=none', '--quiet', '--dos-dir=' + diskDir, '--keys=@' + saved, '--record-audio=' + nativeWav]);
  const replayed = readFileSync(nativeWav);
  assert.equal(replayed.length, pageWav.length, 'the native replay\'s recording length');
  assert.equal(pageWav.findIndex((b, i) => b !== replayed[i]), -1, 'the native replay\'s samples differ from the page\'s');

  // "Share this run": the link replays the run in a browser that has never seen it.
  await page.evaluate(() => document.getElementById('share-run').click());
  await until(page, () => window.vornake.sharedLink, 'the shared link');
  const link = await page.evaluate(() => window.vornake.sharedLink);
  assert.match(link, /[?&]keys=clock%3Apaced/, link);
  await context.close();
  const fresh = await browser.newContext();
  const again = await fresh.newPage();
  again.on('pageerror', (e) => console.log('page error:', e.message));
  await again.goto(link);
  await endsWell(again, 'the shared run');
  samePixels(await canvasPixels(again), canvas, 'the shared run\'s last screen');
  await fresh.close();
});

test('a run recorded natively replays on the page to the same sound', async () => {
  const record = join(work, 'native.keys'), wav = join(work, 'native-run.wav');
  execFileSync(titleBinary, ['--display=none', '--quiet', '--dos-dir=' + diskDir, '--keys=clock:paced x wait:1500 q',
                             '--record-keys=' + record, '--record-audio=' + wav]);
  // The record as "Share this run" puts it in a link: its tokens without the comments.
  const keys = readFileSync(record, 'utf8').split('\n').map((l) => l.replace(/(^|\s)#.*$/, '')).join(' ').trim().split(/\s+/).join(' ');
  const context = await browser.newContext();
  const page = await open(context, 'program=title&gentle=0&speed=max&keys=' + encodeURIComponent(keys));
  await endsWell(page, 'the native record on the page');
  const pageWav = await page.evaluate(() => {
    const m = window.vornakeModule;
    if (m.ccall('vornake_write_recording', 'number', ['string', 'number'], ['/tmp/native.wav', 0]) !== 0) return null;
    return Array.from(m.FS.readFile('/tmp/native.wav'));
  });
  const native = readFileSync(wav);
  assert.ok(pageWav, 'the page could not render its recording');
  assert.equal(pageWav.length, native.length, 'recording length');
  assert.equal(pageWav.findIndex((b, i) => b !== native[i]), -1, 'the page\'s samples differ from the native run\'s');
  await context.close();
});
