// SPDX-License-Identifier: GPL-2.0-or-later
// The web page as a visitor meets it: the landing, every viewport from a phone to a desktop,
// touch, the flashes with reduced motion, what a screen reader finds, offline use, the page
// opened from the disk, and links with hostile parameters.
// Usage: node visitor_test.mjs WEB_DIR   (exit 77: no chromium here)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { findChromium, launch, until } from './browser.mjs';
import { serve } from './serve.mjs';

const [webDir] = process.argv.slice(2);
const chromiumPath = findChromium();
if (!chromiumPath) {
  console.log('skipped: no chromium on PATH (set VORNAKE_CHROMIUM)');
  process.exit(77);
}
let server, browser;
before(async () => {
  server = await serve(webDir);
  browser = await launch(chromiumPath);
});
after(async () => {
  await browser?.close();
  await server?.close();
});

async function open(context, query, base = server.url) {
  const page = await context.newPage();
  page.on('pageerror', (e) => { page.errors = (page.errors || []).concat(e.message); });
  await page.goto(`${base}/index.html${query ? '?' + query : ''}`);
  return page;
}
const ready = (page) => until(page, () => window.vornake && window.vornake.ready, 'the page getting ready');

test('the landing: a heading, the flash notice, the programs with their keys, a still drawn by the module, in English and German', async () => {
  const context = await browser.newContext({ locale: 'de-DE' });
  const page = await open(context, '');
  await ready(page);
  const landing = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let lit = 0;
    for (let i = 0; i < d.length; i += 4) if (d[i] + d[i + 1] + d[i + 2] > 0) ++lit;
    return { h1: document.querySelector('h1').textContent, lang: document.documentElement.lang, lit, still: window.vornake.stillShown,
             text: document.body.innerText, readme: document.getElementById('readme').getAttribute('href') };
  });
  assert.equal(landing.lang, 'de', 'the browser language chooses the words');
  assert.equal(landing.h1, 'VORNAKE-Verteilerdiskette');
  assert.match(landing.text, /blitzen/, 'the notice names the flashing');
  assert.ok(landing.still && landing.lit > 1000, 'the still has lit pixels: ' + landing.lit);
  assert.equal((await page.request.get(server.url + '/' + landing.readme)).status(), 200, 'the README link');
  await page.click('#language');
  const english = await page.evaluate(() => ({ h1: document.querySelector('h1').textContent, lang: document.documentElement.lang, text: document.body.innerText }));
  assert.deepEqual([english.h1, english.lang], ['VORNAKE distribution disk', 'en']);
  assert.match(english.text, /flashes the whole screen/);
  assert.match(english.text, /1 installs/, 'each program says which keys it asks for');
  await page.reload();
  await ready(page);
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'en', 'the choice of language is remembered');
  // The gentle switch is remembered too: the title then starts gentle, without asking.
  assert.equal(await page.getAttribute('#gentle', 'aria-checked'), 'false');
  await page.click('#gentle');
  assert.equal(await page.getAttribute('#gentle', 'aria-checked'), 'true');
  await page.goto(server.url + '/index.html?program=title');
  await until(page, () => window.vornake && window.vornake.waiting, 'the title starting gentle');
  assert.deepEqual(await page.evaluate(() => [window.vornake.gentle, document.getElementById('flash-choice').hidden]), [true, true]);
  await context.close();
});

// Every viewport, with setup and with the title: no scrolling, everything shown inside the
// viewport, the screen the largest 4:3 rectangle its box leaves and at least half the width
// (or the height's 4:3 width, whichever is smaller).
const viewports = [[390, 844, false], [844, 390, false], [768, 1024, false], [1024, 768, false], [1280, 800, false],
                   [1366, 768, false], [1920, 1080, false], [390, 844, true], [844, 390, true]];
test('after a program starts the page fits every viewport without scrolling, the screen as large as the layout leaves', async () => {
  for (const [width, height, touch] of viewports) {
    const context = await browser.newContext({ viewport: { width, height }, hasTouch: touch, isMobile: touch });
    for (const program of ['setup', 'title']) {
      const what = `${program} at ${width}x${height}${touch ? ' (touch)' : ''}`;
      const page = await open(context, `program=${program}&gentle=0`);
      await until(page, () => window.vornake.waiting, what + ' waiting for a key');
      if (touch) await until(page, () => !document.getElementById('key-panel').hidden, what + ': the key panel');
      const layout = await page.evaluate(() => {
        const rect = (e) => { const r = e.getBoundingClientRect(); return { l: r.left, t: r.top, r: r.right, b: r.bottom, w: r.width, h: r.height }; };
        const shown = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden' && e.getBoundingClientRect().width > 1;
        const s = document.scrollingElement;
        return {
          scroll: [s.scrollWidth, s.scrollHeight], view: [innerWidth, innerHeight],
          canvas: rect(document.getElementById('screen')), box: rect(document.getElementById('screen-box')),
          outside: [...document.querySelectorAll('button, #status')].filter(shown).map((e) => ({ id: e.id || e.textContent, ...rect(e) }))
            .filter((r) => r.l < 0 || r.t < 0 || r.r > innerWidth + 0.5 || r.b > innerHeight + 0.5),
          keys: [...document.querySelectorAll('#key-panel button')].filter(shown).map((e) => rect(e)),
        };
      });
      assert.deepEqual(layout.scroll, layout.view, what + ': no scrolling');
      assert.deepEqual(layout.outside, [], what + ': every control and the status line inside the viewport');
      const c = layout.canvas;
      assert.ok(c.l >= 0 && c.t >= 0 && c.r <= width && c.b <= height, what + ': the screen inside the viewport');
      assert.ok(Math.abs(c.w * 3 - c.h * 4) <= 4, what + `: 4:3 (${c.w}x${c.h})`);
      assert.ok(Math.abs(c.w - Math.min(layout.box.w, layout.box.h * 4 / 3)) <= 1.5, what + `: as large as its box allows (${c.w} in ${layout.box.w}x${layout.box.h})`);
      assert.ok(c.w >= Math.min(width / 2, height * 4 / 3) - 1, what + `: at least ${Math.min(width / 2, height * 4 / 3)} wide (${c.w})`);
      for (const k of layout.keys) {
        assert.ok(k.w >= 44 && k.h >= 44, what + ': keys large enough to hit');
        assert.ok(k.r <= c.l || k.l >= c.r || k.b <= c.t || k.t >= c.b, what + ': no key over the screen');
      }
      if (touch && program === 'setup') assert.equal(layout.keys.length, 31, what + ': the keys setup asks for');
      await page.close();
    }
    await context.close();
  }
});

test('on a touch screen setup installs by taps on the keys named 1, A, C, J, and a tap on the screen is a key for the installed title', async () => {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
  const page = await open(context, 'program=setup');
  for (const key of ['1', 'A', 'C', 'J']) {
    await until(page, () => window.vornake.waiting, 'setup asking before ' + key);
    const waits = await page.evaluate(() => window.vornake.waits);
    await page.getByRole('button', { name: key, exact: true }).tap();
    await until(page, (w) => window.vornake.waits > w || window.vornake.ended, 'setup taking ' + key, waits);
  }
  await until(page, () => window.vornake.ended, 'setup ending');
  assert.equal((await page.evaluate(() => window.vornake.ended)).status, 0);
  // The same BIOS codes as the physical keys: 1, A, C, J as typed with Shift.
  assert.deepEqual(await page.evaluate(() => window.vornake.keyLog), [0x0231, 0x1E41, 0x2E43, 0x244A]);
  assert.deepEqual(await page.evaluate(() => window.vornakeModule.FS.readdir('/C/VORNAKE').sort()), ['.', '..', 'LIESMICH.TXT', 'TITEL.DAT']);
  // The installed title: first the visitor chooses how it flashes, then it runs, and a tap on
  // the screen is its key (Space).
  await page.getByRole('button', { name: 'Installed title (C:)' }).tap();
  await page.getByRole('button', { name: 'Start with gentle flashes' }).tap();
  await until(page, () => window.vornake.waiting && window.vornake.running === 'installed', 'the installed title waiting for a key');
  assert.equal(await page.evaluate(() => window.vornake.gentle), true);
  const waits = await page.evaluate(() => window.vornake.waits);
  await page.locator('#screen').tap();
  await until(page, (w) => window.vornake.waits > w, 'the tap taken as a key', waits);
  assert.deepEqual(await page.evaluate(() => window.vornake.keyLog), [0x3920]);
  // The system keyboard: characters typed there go through the same key table.
  await page.getByRole('button', { name: 'Keyboard' }).tap();
  assert.equal(await page.evaluate(() => document.activeElement.id), 'system-keyboard');
  await page.keyboard.insertText('äß');
  await until(page, () => window.vornake.keyLog.length >= 3, 'the typed characters');
  assert.deepEqual(await page.evaluate(() => window.vornake.keyLog.slice(1)), [0x2884, 0x0CE1]);
  // Full screen on a touch screen keeps the keys beside the screen.
  await page.getByRole('button', { name: 'Full screen' }).tap();
  await until(page, () => document.fullscreenElement && document.fullscreenElement.id === 'stage', 'full screen with the keys');
  await until(page, () => document.getElementById('screen').getBoundingClientRect().width > 380, 'the screen filling the width');
  const shown = await page.evaluate(() => {
    const c = document.getElementById('screen').getBoundingClientRect(), k = document.querySelector('#key-panel button').getBoundingClientRect();
    return { inside: k.bottom <= innerHeight && k.right <= innerWidth, apart: k.top >= c.bottom || k.left >= c.right };
  });
  assert.deepEqual(shown, { inside: true, apart: true });
  await context.close();
});

// Mean relative luminance of the canvas at every animation frame for `seconds`.
function sampleLuminance(page, seconds) {
  return page.evaluate((ms) => new Promise((resolve) => {
    const c = document.getElementById('screen');
    const g = c.getContext('2d', { willReadFrequently: true });
    const lin = (v) => { v /= 255; return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; };
    const table = Array.from({ length: 256 }, (_, v) => lin(v));
    const samples = [];
    const start = performance.now();
    const frame = (now) => {
      const d = g.getImageData(0, 0, c.width, c.height).data;
      let sum = 0;
      for (let i = 0; i < d.length; i += 4) sum += 0.2126 * table[d[i]] + 0.7152 * table[d[i + 1]] + 0.0722 * table[d[i + 2]];
      samples.push([now - start, sum / (d.length / 4)]);
      if (now - start < ms) requestAnimationFrame(frame); else resolve(samples);
    };
    requestAnimationFrame(frame);
  }), seconds * 1000);
}
// The most changes of 10 % or more of the mean luminance in any one second.
function mostChangesInASecond(samples) {
  const changes = [];
  let reference = samples[0][1];
  for (const [t, l] of samples) if (Math.abs(l - reference) >= 0.1) { changes.push(t); reference = l; }
  let most = 0;
  for (let i = 0; i < changes.length; ++i) most = Math.max(most, changes.filter((t) => t >= changes[i] && t < changes[i] + 1000).length);
  return most;
}

test('with reduced motion the flashing picture changes its luminance by 10 % at most six times in any second (three flashes); full flashes do more', async () => {
  const rates = {};
  for (const [motion, query] of [['reduce', 'program=title'], ['no-preference', 'program=title&gentle=0']]) {
    const context = await browser.newContext({ reducedMotion: motion });
    const page = await open(context, query);
    await until(page, () => window.vornake.waiting, 'the opening waiting for a key');
    rates[motion] = { gentle: await page.evaluate(() => window.vornake.gentle) };
    await page.focus('#screen');
    await page.keyboard.press('x');
    await until(page, () => document.getElementById('screen').width === 320, 'the picture');
    rates[motion].most = mostChangesInASecond(await sampleLuminance(page, 3));
    await context.close();
  }
  assert.equal(rates.reduce.gentle, true, 'gentle flashes are on when the system asks for reduced motion');
  assert.ok(rates.reduce.most <= 6, `gentle: ${rates.reduce.most} changes in a second`);
  assert.ok(rates['no-preference'].most > 6, `full flashes: ${rates['no-preference'].most} changes in a second (the measure sees them)`);
});

function axNames(nodes) {
  return nodes.flatMap((n) => [n.name && n.name.value, ...(n.properties || []).map((p) => p.value && p.value.value)]).filter((v) => typeof v === 'string');
}

test('a screen reader finds the screen as a named image, setup\'s menu text and the title\'s captions, told as they change; Tab reaches every control', async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  let page = await open(context, 'program=setup');
  await until(page, () => window.vornake.waiting, 'setup waiting');
  await until(page, () => window.vornake.screenText.includes('AUSZUF'), 'the screen text read');
  const cdp = await context.newCDPSession(page);
  let tree = (await cdp.send('Accessibility.getFullAXTree')).nodes;
  assert.ok(axNames(tree).some((n) => n.includes('...1, UM DAS SETUP AUSZUFÜHREN')), 'setup\'s menu in the accessibility tree');
  const image = tree.find((n) => n.role && n.role.value === 'image' && n.name && /setup/.test(n.name.value));
  assert.ok(image, 'the screen is an image named for the program');
  assert.ok(tree.some((n) => n.role && n.role.value === 'switch' && n.name && n.name.value === 'Gentle flashes'), 'the gentle switch by its name');
  assert.doesNotMatch(await page.evaluate(() => window.vornake.screenText), /([^\p{L}\p{N}\s])\1{3}/u, 'no rules of one sign read out');
  const live = await page.evaluate(() => [...document.querySelectorAll('[aria-live]')].map((e) => e.textContent).join('\n'));
  assert.match(live, /UM DAS SETUP AUSZUFÜHREN/, 'the live region holds the text');
  // Only what is new is told: after "1" the question for the floppy drive, not the menu again.
  await page.focus('#screen');
  await page.keyboard.press('1');
  await until(page, () => !document.getElementById('screen-news').textContent.includes('AUSZUF'), 'the next screen told');
  // From the screen, Ctrl+Shift+Enter leads back to the controls; Tab then reaches each.
  await page.keyboard.press('Control+Shift+Enter');
  const reached = [await page.evaluate(() => document.activeElement.id)];
  for (let i = 0; i < 20; ++i) {
    await page.keyboard.press('Tab');
    reached.push(await page.evaluate(() => document.activeElement.id || document.activeElement.tagName));
  }
  const visible = await page.evaluate(() => [...document.querySelectorAll('button, a[href], canvas')].filter((e) => e.getClientRects().length > 0).map((e) => e.id));
  for (const id of visible) assert.ok(reached.includes(id), `Tab reaches ${id}: ${reached.join(' ')}`);
  assert.ok(await page.evaluate(() => document.activeElement.matches(':focus-visible')), 'the focus is shown');
  await page.close();

  page = await open(context, 'program=title&gentle=0');
  await until(page, () => window.vornake.waiting, 'the opening waiting');
  await until(page, () => window.vornake.screenText.includes('DALVORIEN'), 'the captions read');
  tree = (await (await context.newCDPSession(page)).send('Accessibility.getFullAXTree')).nodes;
  assert.ok(axNames(tree).some((n) => n.includes('DALVORIEN - SOFTWARE')), 'the caption in the accessibility tree');
  assert.ok(axNames(tree).some((n) => n.includes('Präsentiert')), 'the second caption');
  assert.doesNotMatch(await page.evaluate(() => window.vornake.screenText), /[\u2580-\u259F\u2500-\u257F]/, 'no block or line glyphs');
  await context.close();
});

test('after one visit the page runs offline; a rebuilt page is served its new files and its own cache', async () => {
  const copy = mkdtempSync(join(tmpdir(), 'vornake-web-'));
  cpSync(webDir, copy, { recursive: true });
  const local = await serve(copy);
  try {
    const context = await browser.newContext();
    const page = await open(context, 'program=title&gentle=0', local.url);
    await until(page, () => window.vornake.waiting, 'the opening online');
    // An installable web app: the manifest parses, and only the test's private profile keeps
    // the browser from offering to install it.
    const cdp = await context.newCDPSession(page);
    assert.deepEqual((await cdp.send('Page.getAppManifest')).errors, []);
    assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors.map((e) => e.errorId), ['in-incognito']);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await until(page, () => navigator.serviceWorker.controller !== null, 'the worker taking the page');
    await context.setOffline(true);
    await page.reload();
    await until(page, () => window.vornake.waiting, 'the opening offline');
    await context.setOffline(false);
    // A new build: a changed file and the worker's new cache name.
    writeFileSync(join(copy, 'page.css'), readFileSync(join(copy, 'page.css'), 'utf8') + '\n/* rebuilt */\n');
    const worker = join(copy, 'service-worker.js');
    writeFileSync(worker, readFileSync(worker, 'utf8').replace(/vornake-[0-9a-f]+/, 'vornake-rebuilt'));
    await page.reload();
    assert.match(await page.evaluate(() => fetch('page.css').then((r) => r.text())), /rebuilt/, 'the new file online');
    await until(page, async () => (await caches.keys()).join() === 'vornake-rebuilt', 'the old cache replaced');
    await context.setOffline(true);
    await page.reload();
    await until(page, () => window.vornake && window.vornake.waiting, 'the rebuilt page offline');
    assert.match(await page.evaluate(() => fetch('page.css').then((r) => r.text())), /rebuilt/, 'the new file offline');
    await context.close();
  } finally {
    await local.close();
    rmSync(copy, { recursive: true, force: true });
  }
});

test('opened from the disk, the page says it must be served over http and how', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto('file://' + join(webDir, 'index.html'));
  await until(page, () => document.getElementById('status').textContent !== '', 'the page saying why');
  const text = await page.evaluate(() => document.body.innerText);
  assert.match(text, /served over http/);
  assert.match(text, /python3 -m http\.server --bind 127\.0\.0\.1 -d build\/browser\/web 8000/);
  assert.doesNotMatch(text, /Failed to fetch/);
  await context.close();
});

test('links with hostile parameters are refused in one line naming the parameter; the module bounds them too', async () => {
  const long = 'x'.repeat(256 * 1024);
  const snaps = (n) => Array.from({ length: n }, (_, i) => `snap:s${i}.png`).join(' ');
  const cases = [
    ['program=setup&keys=' + long, /keys is 262144 characters long; the page takes at most 16384/],
    ['program=setup&env=A=' + long, /an env value is 262146 characters long/],
    ['program=setup&' + Array.from({ length: 40 }, (_, i) => `env=V${i}=1`).join('&'), /env is given 40 times/],
    ['program=title&gentle=0&keys=' + encodeURIComponent(snaps(100)), /keys take 100 differently named snapshots; the page keeps at most 32/],
    ['program=title&gentle=0&keys=' + encodeURIComponent(snaps(3000)), /keys is \d+ characters long; the page takes at most 16384/],
    ['program=setup&machine=' + 'm'.repeat(600), /machine is 600 characters long/],
    ['program=setup&speed=' + '9'.repeat(40), /speed is 40 characters long/],
    ['program=constructor', /program is "constructor"; it takes title, setup, installed/],
    ['program=__proto__', /program is "__proto__"/],
    ['program=toString', /program is "toString"/],
    ['program=title&gentle=yes', /gentle is "yes"; it takes 1, 0/],
    ['program=title&clock=fast', /clock is "fast"/],
    ['lang=fr', /lang is "fr"; it takes en, de/],
  ];
  const context = await browser.newContext();
  for (const [query, message] of cases) {
    const page = await open(context, query);
    await until(page, () => window.vornake.ended, query.slice(0, 60) + ' refused');
    const status = await page.textContent('#status');
    assert.match(status, message, query.slice(0, 60));
    assert.doesNotMatch(status, /native code|function|could not start/, query.slice(0, 60));
    assert.equal(await page.evaluate(() => window.vornake.ended.status), 2);
    assert.deepEqual(page.errors || [], [], 'no page errors');
    await page.close();
  }
  // The module's own bounds, for a caller that does not go through the page's checks.
  const page = await open(context, '');
  await ready(page);
  const refusals = await page.evaluate(async ([longKeys, manySnaps]) => {
    const m = window.vornakeModule;
    const run = async (keys) => {
      const size = m.lengthBytesUTF8(keys) + 1, p = m._malloc(size);
      m.stringToUTF8(keys, p, size);
      const status = await m.ccall('vornake_run', 'number', ['string', 'number', 'string', 'string', 'string', 'number', 'number', 'number'],
                                   ['title', p, 'max', '', '', 1, 0, 0], { async: true });
      m._free(p);
      return [status, m.UTF8ToString(m._vornake_message())];
    };
    return [await run(longKeys), await run(manySnaps), await m.ccall('vornake_run', 'number', ['string', 'string', 'string', 'string', 'string', 'number', 'number', 'number'],
                                                                          ['constructor', '', '1', '', '', 1, 0, 0], { async: true })];
  }, [long, snaps(33)]);
  assert.deepEqual(refusals[0], [2, 'keys is 262144 characters long; the page takes at most 16384']);
  assert.deepEqual(refusals[1], [2, 'keys take 33 differently named snapshots; the page keeps at most 32']);
  assert.equal(refusals[2], 2);
  await context.close();
});
