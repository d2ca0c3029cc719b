import { launch, until } from './browser.mjs';
import { serve } from './serve.mjs';
const server = await serve('/work/wt/browser/build/browser/web');
const browser = await launch('/usr/bin/chromium');
const context = await browser.newContext();
const total = {};
for (let r = 0; r < 3; r++) {
const page = await context.newPage();
await page.goto(server.url + '/index.html');
await until(page, () => window.vornake && window.vornake.ready, 'x');
await page.waitForTimeout(500);
const cdp = await context.newCDPSession(page);
await cdp.send('Profiler.enable');
await cdp.send('Profiler.setSamplingInterval', { interval: 50 });
await cdp.send('Profiler.start');
await page.evaluate(() => { const m = window.vornakeModule; window.t0 = performance.now(); m.ccall('vornake_run', 'number', ['string','string','string','string','string','number','number'], ['title', 'snap:o.png', 'max', '', '', 1, 0], { async: true }); });
await until(page, () => window.vornake.snapshots['o.png'], 'x');
const { profile } = await cdp.send('Profiler.stop');
const dt = profile.timeDeltas;
const byId = new Map(profile.nodes.map(n => [n.id, n]));
for (let i = 0; i < profile.samples.length; i++) { const n = byId.get(profile.samples[i]); const k = n.callFrame.functionName; total[k] = (total[k] || 0) + (dt[i] || 0); }
await page.close();
}
console.log(Object.entries(total).sort((a, b) => b[1] - a[1]).slice(0, 30).map(([k, v]) => (v / 3000).toFixed(1) + 'ms ' + k.slice(0, 120)).join('\n'));
await browser.close(); await server.close();
