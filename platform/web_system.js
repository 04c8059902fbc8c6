// platform/web_system.js -- the JavaScript half of the web backend (platform/web_system.cpp),
// linked in as an Emscripten library: what the game's machine does to the page.
mergeInto(LibraryManager.library, {
  // Puts the 640x480 RGBA pixels at `pixels` in the module's memory on the canvas that
  // `selector` names. One ImageData over that memory, made again only when the memory has
  // grown (which replaces its buffer).
  kestrel_show: function (selector, pixels, width, height) {
    let view = Module["kestrelView"];
    if (!view || view.buffer !== HEAPU8.buffer) {
      const canvas = document.querySelector(UTF8ToString(selector));
      if (!canvas) return;
      const bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4);
      view = Module["kestrelView"] = {
        buffer: HEAPU8.buffer,
        context: canvas.getContext("2d", { alpha: false }),
        image: new ImageData(bytes, width, height),
      };
    }
    view.context.putImageData(view.image, 0, 0);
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
