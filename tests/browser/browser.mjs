// SPDX-License-Identifier: GPL-2.0-or-later
// The system's own chromium, headless, through playwright-core: nothing downloads a browser.
import { execFileSync } from 'node:child_process';
import { chromium } from 'playwright-core';

export function findChromium() {
  if (process.env.VORNAKE_CHROMIUM) return process.env.VORNAKE_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch { /* not this one */ }
  }
  return null;
}

export function launch(executablePath) {
  return chromium.launch({
    executablePath,
    headless: true,
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
           '--disable-gpu', '--force-color-profile=srgb'],
  });
}

// Waits until `predicate` (evaluated in the page) holds, within a generous bound.
export async function until(page, predicate, what, arg, timeout = 60000) {
  try {
    await page.waitForFunction(predicate, arg, { timeout, polling: 50 });
  } catch (e) {
    const state = await page.evaluate(() => window.vornake && JSON.stringify({ ...window.vornake, snapshots: Object.keys(window.vornake.snapshots) })).catch(() => '?');
    throw new Error(`${what} did not happen within ${timeout / 1000} s; page state ${state}`);
  }
}
