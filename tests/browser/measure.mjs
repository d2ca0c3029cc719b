// SPDX-License-Identifier: GPL-2.0-or-later
// Size, start and speed of the web page, beside the native title in the same run. Prints the
// figures and the goals; exits 1 when a goal is missed. Not a test: figures depend on the machine.
// Usage: node measure.mjs WEB_DIR TITLE_BINARY DISK_DIR
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { findChromium, launch, until } from './browser.mjs';
import { serve } from './serve.mjs';

const [webDir, titleBinary, diskDir] = process.argv.slice(2);
const rounds = 7;
const results = [];
function report(what, value, unit, goal, ok) {
  results.push(ok);
  console.log(`${ok ? 'ok  ' : 'MISS'} ${what}: ${value}${unit} (goal ${goal})`);
}
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Everything the page loads.
let raw = 0, packed = 0;
for (const name of readdirSync(webDir)) {
  const bytes = readFileSync(join(webDir, name));
  raw += bytes.length;
  packed += gzipSync(bytes, { level: 9 }).length;
}
report('page size', (raw / 1e6).toFixed(3), ' MB', '<= 1.5 MB', raw <= 1.5e6);
report('page size gzip-compressed', (packed / 1e3).toFixed(1), ' KB', '<= 500 KB', packed <= 500e3);

// The native opening, unpaced: the headless host ends the run at the first key wait.
const nativeMs = [];
for (let i = 0; i < rounds; ++i) {
  const start = process.hrtime.bigint();
  try {
    execFileSync(titleBinary, ['--display=none', '--dos-dir=' + diskDir, '--idle-limit=0'], { stdio: 'ignore' });
  } catch { /* ends with the used-up status */ }
  nativeMs.push(Number(process.hrtime.bigint() - start) / 1e6);
}

const server = await serve(webDir);
const browser = await launch(findChromium());
const context = await browser.newContext();
const firstFrame = [], opening = [];
for (let i = 0; i < rounds; ++i) {
  const page = await context.newPage();
  await page.goto(`${server.url}/index.html?program=title&gentle=0&speed=max&clock=modelled`);
  await until(page, () => window.vornake && window.vornake.firstWaitMs !== null, 'the opening');
  const t = await page.evaluate(() => ({ frame: window.vornake.firstFrameMs, start: window.vornake.runStartMs, wait: window.vornake.firstWaitMs }));
  firstFrame.push(t.frame);
  opening.push(t.wait - t.start);
  if (process.env.VORNAKE_MEASURE_VERBOSE) console.log('  opening', (t.wait - t.start).toFixed(0), 'ms, first frame', t.frame.toFixed(0), 'ms');
  await page.close();
}
// The same opening run again in the same page. The browser compiles each function of the
// module when it is first called, with a quick compiler, and compiles the busy ones again
// optimised while they run: the first run pays for that, a second one runs on the result.
const again = [];
for (let i = 0; i < rounds; ++i) {
  const page = await context.newPage();
  await page.goto(`${server.url}/index.html`);
  await until(page, () => window.vornake && window.vornake.ready, 'the page getting ready');
  again.push(await page.evaluate(async () => {
    // The opening to its first key wait, then x and q from the page end the title.
    const m = window.vornakeModule, page = m.vornakePage;
    let start = 0, reached = null, queued = [];
    const { waiting, takeKey } = page;
    page.waiting = (on) => {
      if (on && reached === null) { reached = performance.now(); queued = [0x2D78, 0x1071]; }
      waiting(on);
    };
    page.takeKey = () => (queued.length ? queued.shift() : takeKey());
    const opening = async () => {
      reached = null;
      start = performance.now();
      await m.ccall('vornake_run', 'number', ['string', 'string', 'string', 'string', 'string', 'number', 'number', 'number'],
                    ['title', '', 'max', '', '', 1, 0, 0], { async: true });
      return reached - start;
    };
    await opening();
    return opening();
  }));
  await page.close();
}
report('page load to first frame (median)', median(firstFrame).toFixed(0), ' ms', '< 300 ms', median(firstFrame) < 300);
const ratio = median(opening) / median(nativeMs);
report('unpaced opening in the page / native (medians)', ratio.toFixed(2),
       `x (${median(opening).toFixed(0)} ms / ${median(nativeMs).toFixed(0)} ms, native including process start)`, '<= 2x', ratio <= 2);

const againRatio = median(again) / median(nativeMs);
report('the same run again in the same page / native (medians)', againRatio.toFixed(2),
       `x (${median(again).toFixed(0)} ms / ${median(nativeMs).toFixed(0)} ms)`, '<= 2x', againRatio <= 2);

// A program waiting at a key, in a visible and in a hidden tab: the page's busy time.
async function busyShare(page, seconds) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const metric = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const before = await metric();
  await page.waitForTimeout(seconds * 1000);
  return (await metric() - before) / seconds;
}
for (const program of ['title', 'setup']) {
  const page = await context.newPage();
  await page.goto(`${server.url}/index.html?program=${program}&gentle=0`);
  await until(page, () => window.vornake && window.vornake.waiting, program + ' waiting for a key');
  await page.waitForTimeout(500);
  const visible = await busyShare(page, 5);
  report(`${program} waiting at a key, visible tab`, (visible * 100).toFixed(2), ' % of a core', '< 2 %', visible < 0.02);
  // Headless chromium keeps every tab visible: the page is told it is hidden, as a browser
  // tells a tab in the background.
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { value: true, configurable: true });
    Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  const other = await context.newPage();  // the program's tab goes to the background
  await other.goto(`${server.url}/index.html`);
  await page.waitForTimeout(500);
  const hidden = await busyShare(page, 5);
  report(`${program} waiting at a key, background tab`, (hidden * 100).toFixed(2), ' % of a core', '< 2 %', hidden < 0.02);
  await other.close();
  await page.close();
}

await browser.close();
await server.close();
process.exit(results.every(Boolean) ? 0 : 1);
