// audio.js -- the page's sound: an AudioWorklet processor that plays the game's samples as the
// page posts them, one game frame (800 stereo samples, 16-bit, interleaved) per message. As in
// the window, at most three frames wait: a fourth drops the oldest, so that what is heard
// stays within 50 ms of the picture; when none wait the last sample fades out within 2 ms
// rather than click, and the next frame fades in from where the output stands.
"use strict";

const MAX_FRAMES = 3;
const FADE = 96;

class KestrelSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.frames = [];    // Int16Array frames waiting, oldest first
    this.read = 0;       // values of the oldest already played
    this.mode = "silent";  // silent, in, playing, out
    this.step = 0;
    this.from = [0, 0];
    this.last = [0, 0];
    this.heard = 0;      // frames taken from the page, reported now and then
    this.dropped = 0;
    this.port.onmessage = (e) => {
      if (e.data === "clear") {
        this.frames = [];
        this.read = 0;
        return;
      }
      if (this.frames.length === MAX_FRAMES) {
        this.frames.shift();
        this.read = 0;
        ++this.dropped;
      }
      this.frames.push(e.data);
      if (++this.heard % 30 === 1) this.port.postMessage({ heard: this.heard, dropped: this.dropped });
    };
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const left = out[0], right = out[1] ?? out[0];
    for (let i = 0; i < left.length; ++i) {
      const waiting = this.frames.length > 0;
      if (waiting && (this.mode === "silent" || this.mode === "out")) this.fade("in");
      else if (!waiting && (this.mode === "playing" || this.mode === "in")) this.fade("out");
      const head = this.frames[0];
      for (let c = 0; c < 2; ++c) {
        let v = 0;
        if (this.mode === "playing") v = head[this.read + c];
        else if (this.mode === "in") v = this.from[c] + ((head[this.read + c] - this.from[c]) * (this.step + 1)) / (FADE + 1);
        else if (this.mode === "out") v = (this.from[c] * (FADE - 1 - this.step)) / FADE;
        this.last[c] = v;
      }
      left[i] = this.last[0] / 32768;
      if (right !== left) right[i] = this.last[1] / 32768;
      if (this.mode === "playing") {
        this.read += 2;
        if (this.read === head.length) {
          this.frames.shift();
          this.read = 0;
        }
      } else if (this.mode !== "silent" && ++this.step === FADE) {
        this.mode = this.mode === "in" ? "playing" : "silent";
      }
    }
    return true;
  }

  fade(mode) {
    this.mode = mode;
    this.step = 0;
    this.from = [this.last[0], this.last[1]];
  }
}

registerProcessor("kestrel-sound", KestrelSound);
