// platform/web_system.js -- the JavaScript half of the web backend (platform/web_system.cpp),
// linked in as an Emscripten library: what the game's machine does to the page.
mergeInto(LibraryManager.library, {
  // Puts the RGBA pixels at `pixels` in the module's memory (the 640x480 screen, or the
  // 320x240 page itself when the page shows that) on the canvas that `selector` names, and
  // "PAUSED" over them when `paused`: the presentation's, never part of the game's picture.
  // One ImageData over that memory, made again only when the memory has grown (which
  // replaces its buffer) or the size changes.
  kestrel_show: function (selector, pixels, width, height, paused) {
    let view = Module["kestrelView"];
    if (!view || view.buffer !== HEAPU8.buffer || view.pixels !== pixels || view.image.width !== width ||
        view.image.height !== height) {
      const canvas = document.querySelector(UTF8ToString(selector));
      if (!canvas) return;
      if (canvas.width !== width) canvas.width = width;
      if (canvas.height !== height) canvas.height = height;
      const bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4);
      view = Module["kestrelView"] = {
        buffer: HEAPU8.buffer,
        pixels: pixels,
        context: canvas.getContext("2d", { alpha: false }),
        image: new ImageData(bytes, width, height),
      };
    }
    view.context.putImageData(view.image, 0, 0);
    if (paused) {
      const c = view.context, unit = width / 320;
      c.save();
      c.fillStyle = "rgba(0, 0, 0, 0.55)";
      c.fillRect(0, 0, width, height);
      c.font = "bold " + 24 * unit + "px sans-serif";
      c.textAlign = "center";
      c.textBaseline = "middle";
      c.fillStyle = "#ffffff";
      c.fillText("PAUSED", width / 2, height * 0.42);
      c.font = 9 * unit + "px sans-serif";
      c.fillText("P, Pause, Start or a click resumes \u00b7 Escape ends", width / 2, height * 0.42 + 22 * unit);
      c.restore();
    }
  },

  // Whether the page wants the game's page itself on the canvas (an odd zoom) rather than
  // the doubled screen.
  kestrel_page_view: function () {
    return Module["kestrelPageView"] ? 1 : 0;
  },

  // One game frame of 16-bit stereo samples (`count` values at `samples`) for the page's sound.
  kestrel_sound: function (samples, count) {
    const page = globalThis["kestrelPage"];
    if (page && page.sound) page.sound(HEAP16.subarray(samples >> 1, (samples >> 1) + count));
  },

  // A message to the page's script (globalThis.kestrelPage.receive), or to the console when
  // the page has none.
  kestrel_post: function (kind, text, length) {
    const page = globalThis["kestrelPage"];
    const k = UTF8ToString(kind);
    const t = UTF8ToString(text, length);
    if (page && page.receive) page.receive(k, t);
    else console.log("kestrel " + k + ": " + t);
  },
});
