import { launch, until } from './browser.mjs';
import { serve } from './serve.mjs';
const server = await serve('/work/wt/browser/build/browser/web');
const browser = await launch('/usr/bin/chromium');
const context = await browser.newContext();
const page = await context.newPage();
const cdp = await context.newCDPSession(page);
await cdp.send('Profiler.enable');
await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
await cdp.send('Profiler.start');
await page.goto(server.url + '/index.html?program=title&speed=max&clock=modelled');
await until(page, () => window.vornake && window.vornake.firstWaitMs !== null, 'x');
const { profile } = await cdp.send('Profiler.stop');
const self = new Map();
const dt = profile.timeDeltas; const total = {};
const byId = new Map(profile.nodes.map(n => [n.id, n]));
for (let i = 0; i < profile.samples.length; i++) { const n = byId.get(profile.samples[i]); const k = n.callFrame.functionName + ' ' + n.callFrame.url.split('/').pop(); total[k] = (total[k] || 0) + (dt[i] || 0); }
console.log(Object.entries(total).sort((a, b) => b[1] - a[1]).slice(0, 25).map(([k, v]) => (v / 1000).toFixed(1) + 'ms ' + k).join('\n'));
await browser.close(); await server.close();
