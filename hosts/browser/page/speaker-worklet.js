// SPDX-License-Identifier: GPL-2.0-or-later
// Plays the speaker's samples as the module hands them over, in order. When none are there
// it plays silence; when too many have piled up (the tab was in the background) the oldest
// are dropped, so the sound never lags far behind the screen.
const most_queued = 48000 / 4;

class SpeakerPlayer extends AudioWorkletProcessor {
  constructor() {
    super();
    this.blocks = [];
    this.offset = 0;
    this.queued = 0;
    this.port.onmessage = (event) => {
      this.blocks.push(event.data);
      this.queued += event.data.length;
      while (this.queued - this.offset > most_queued && this.blocks.length > 1) {
        this.queued -= this.blocks[0].length;
        this.blocks.shift();
        this.offset = 0;
      }
    };
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let at = 0;
    while (at < out.length && this.blocks.length > 0) {
      const block = this.blocks[0];
      const n = Math.min(out.length - at, block.length - this.offset);
      out.set(block.subarray(this.offset, this.offset + n), at);
      at += n;
      this.offset += n;
      if (this.offset >= block.length) {
        this.blocks.shift();
        this.queued -= block.length;
        this.offset = 0;
      }
    }
    out.fill(0, at);
    return true;
  }
}

registerProcessor('vornake-speaker', SpeakerPlayer);
