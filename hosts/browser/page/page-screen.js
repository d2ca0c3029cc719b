// SPDX-License-Identifier: GPL-2.0-or-later
// The page's screen: the canvas placed in its box (4:3 as large as the box allows, or with
// square=1 at the largest whole scale), the frames the module hands over, and what a screen
// reader is told of it: an image named for the program and what it shows, the screen's text,
// and a live region that announces the lines that were not there before.
'use strict';

window.vornakeScreen = ({ state, embed, square, word, programName, module }) => {
  const canvas = document.getElementById('screen');
  const box = document.getElementById('screen-box');
  const context = canvas.getContext('2d', { alpha: false });

  function place() {
    const w = canvas.width, h = canvas.height;
    const outW = box.clientWidth, outH = box.clientHeight;
    if (!outW || !outH) return;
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
    // Embedded and at a whole scale the screen sits top-left, else in the middle of its box.
    canvas.style.left = embed ? '0px' : Math.floor((outW - cw) / 2) + 'px';
    canvas.style.top = embed ? '0px' : Math.floor((outH - ch) / 2) + 'px';
  }
  new ResizeObserver(place).observe(box);
  window.addEventListener('resize', place);
  document.addEventListener('fullscreenchange', place);

  let presenting = true;  // false while the landing's still is made
  // A frame of red, green, blue, alpha bytes.
  function present(rgba, width, height) {
    if (!presenting) return;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      place();
      describe();
    }
    context.putImageData(new ImageData(rgba, width, height), 0, 0);
    if (state.firstFrameMs === null) state.firstFrameMs = performance.now();
    ++state.frames;
  }
  // A frame of 0x00RRGGBB pixels, shown even while other frames are not.
  function draw(pixels, width, height) {
    const rgba = new Uint8ClampedArray(width * height * 4);
    const out = new Uint32Array(rgba.buffer);
    for (let i = 0; i < out.length; ++i) {
      const p = pixels[i];  // the canvas holds R, G, B, A in that byte order
      out[i] = 0xFF000000 | (p & 0xFF) << 16 | (p & 0xFF00) | (p >>> 16) & 0xFF;
    }
    const was = presenting;
    presenting = true;
    present(rgba, width, height);
    presenting = was;
  }

  const screenText = document.getElementById('screen-text');
  const screenNews = document.getElementById('screen-news');
  function describe() {
    if (!state.running && !state.ended) { canvas.setAttribute('aria-label', word('screenLanding')); return; }
    const program = state.running || state.ended.program;
    const m = module();
    const what = m && !m._vornake_screen_graphics() ? word('screenTextMode')
      : word('screenGraphics', { width: canvas.width, height: canvas.height });
    canvas.setAttribute('aria-label', word('screenProgram', { program: programName(program), what }));
  }
  // The text is read again only after new frames, at most every `textEveryMs`.
  const textEveryMs = 400;
  let textFrames = -1;
  function readText() {
    const m = module();
    if (!m || !state.running || state.frames === textFrames) return;
    textFrames = state.frames;
    const text = m.UTF8ToString(m._vornake_screen_text());
    if (text === state.screenText) return;
    const before = state.screenText.split('\n');
    state.screenText = text;
    screenText.textContent = text;
    const news = text.split('\n').filter((line) => line && !before.includes(line)).map((line) => line.trim());
    if (news.length) screenNews.textContent = news.join('\n');
    describe();
  }
  setInterval(readText, textEveryMs);

  return { canvas, box, context, place, present, draw, describe, readText, showFrames: (on) => { presenting = on; } };
};
