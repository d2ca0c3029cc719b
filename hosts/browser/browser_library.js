// SPDX-License-Identifier: GPL-2.0-or-later
// What the browser host asks of the page: the calls from the module into page.js. The page
// object is Module.vornakePage, set by the page before the module starts.
mergeInto(LibraryManager.library, {
  // Shows a frame of red, green, blue, alpha bytes.
  vornake_page_present: function (pixels, width, height) {
    Module.vornakePage.present(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height);
  },
  // The next key the page has for the program: character | scan << 8, or -1.
  vornake_page_take_key: function () {
    return Module.vornakePage.takeKey();
  },
  // Samples for the speaker, 48 kHz mono.
  vornake_page_audio: function (samples, count) {
    Module.vornakePage.audio(HEAPF32.subarray(samples >> 2, (samples >> 2) + count));
  },
  // 1 while the page plays sound (started, not muted, the tab visible).
  vornake_page_audio_wanted: function () {
    return Module.vornakePage.audioWanted() ? 1 : 0;
  },
  // A snapshot of the key script: the screen as shown (pixels) or the text grid (text).
  vornake_page_snapshot: function (name, pixels, width, height, text) {
    Module.vornakePage.snapshot(UTF8ToString(name), pixels ? HEAPU32.subarray(pixels >> 2, (pixels >> 2) + width * height) : null,
                                width, height, text ? UTF8ToString(text) : null);
  },
  // The program polls an empty keyboard (1) or has gone on (0).
  vornake_page_waiting: function (waiting) {
    Module.vornakePage.waiting(waiting !== 0);
  },
  // Gives the browser its turn: after `ms` milliseconds, or at once (a message, which unlike
  // a zero timeout is not held back by the browser's minimum delay).
  vornake_page_yield__deps: ['$Asyncify'],
  vornake_page_yield: function (ms) {
    Asyncify.handleSleep(function (wakeUp) {
      Module.vornakePage.wakeAfter(ms, wakeUp);
    });
  },
});
