// page.js -- the page around the game: reads the address's options, loads the game, keeps the
// keyboard focus on the screen and shows what the game tells it.
//
// Options in the address: seed=N plays with that seed; keys=FILE replays a key script (the
// headless runner's format, fetched from beside the page) with seed=N; frames=N ends after
// frame N; pace=live|replay|fast. A replay's per-frame states, the same JSON lines as
// `kestrel-headless --state`, are in window.kestrel.states for the page's scripts.
"use strict";

(function () {
  const $ = (id) => document.getElementById(id);
  const canvas = $("screen");
  const status = $("status");

  // What the game has told the page, for people and for the page's scripts.
  const kestrel = (window.kestrel = {
    seed: null,
    keys: null,     // the replay's key script, named as the game's messages name it
    frame: 0,
    states: [],
    replay: null,   // the key script of a game played here, once it has ended
    zoom: null,     // the picture's size, a whole multiple of the 320x240 page
    ended: null,    // {frames, score, busy_ms} once the game has ended
    failed: null,   // the one line saying why it could not run
    sound: null,    // once started: {state, posted (frames sent), heard (taken by the worklet), dropped}
  });

  const params = new URLSearchParams(location.search);
  const keysFile = params.get("keys");

  function setStatus(text, failed) {
    status.textContent = text;
    status.classList.toggle("failed", !!failed);
  }

  function fail(line) {
    kestrel.failed = line;
    setStatus("Kestrel cannot run: " + line, true);
    console.error("kestrel: " + line);
  }

  function focusGame() {
    canvas.focus({ preventScroll: true });
  }
  // The game's own calls, once it has loaded.
  const call = (name) => { if (window.Module && Module["_" + name]) Module["_" + name](); };
  canvas.addEventListener("click", () => {
    focusGame();
    call("kestrel_web_resume");
  });
  // A hidden tab pauses a game played here (losing the keyboard does too, in the game).
  document.addEventListener("visibilitychange", () => { if (document.hidden) call("kestrel_web_pause"); });
  canvas.addEventListener("focus", () => {
    if (!kestrel.ended && !kestrel.failed && kestrel.seed !== null) setStatus(playingText());
  });
  canvas.addEventListener("blur", () => {
    if (!kestrel.ended && !kestrel.failed && !keysFile) setStatus("Click the game to give it the keyboard again.");
  });

  // The picture is always a whole multiple k of the 320x240 page, so that every pixel of it
  // is a block of the same size: twice, or with "as large as fits" the largest k for which it
  // fits the window with the page's lines below it. For an even k the canvas holds the
  // Scale2x screen (640x480) enlarged k/2 times, for an odd k the page itself enlarged k times.
  function fit() {
    const main = document.querySelector("main");
    const lines = main.getBoundingClientRect().height - canvas.getBoundingClientRect().height;
    const room = Math.min((document.documentElement.clientWidth - 16) / 320, (window.innerHeight - lines) / 240);
    const most = Math.max(1, Math.floor(room));
    const k = $("zoom").checked ? most : Math.min(2, most);
    if (k === kestrel.zoom) return;
    kestrel.zoom = k;
    canvas.style.width = 320 * k + "px";
    canvas.style.height = 240 * k + "px";
    window.Module = window.Module || {};
    Module.kestrelPageView = k % 2 === 1;
    call("kestrel_web_redraw");
  }
  $("zoom").addEventListener("change", () => {
    fit();
    focusGame();
  });
  // A click on the zoom leaves the keyboard with the game, which would pause on losing it.
  $("view").addEventListener("mousedown", (e) => e.preventDefault());
  window.addEventListener("resize", fit);

  // The end screen takes no key that was already held when the game ended (fire held with the
  // keyboard's auto-repeat while Escape is pressed must not press "New game"), nor any
  // auto-repeat: only a fresh press.
  const down = new Set();
  let heldAtEnd = new Set();
  window.addEventListener("keydown", (e) => {
    if (kestrel.ended && (e.repeat || heldAtEnd.has(e.code))) {
      e.preventDefault();
      e.stopPropagation();
    }
    down.add(e.code);
  }, true);
  window.addEventListener("keyup", (e) => {
    down.delete(e.code);
    if (heldAtEnd.delete(e.code)) {
      e.preventDefault();
      e.stopPropagation();
    }
  }, true);

  $("new-game").addEventListener("click", () => {
    // A fresh page with a fresh seed: the game starts from nothing left over by this one.
    const seed = crypto.getRandomValues(new Uint32Array(1))[0];
    location.search = "?seed=" + seed;
  });

  function playingText() {
    return keysFile
      ? "Replaying " + kestrel.keys + " with seed " + kestrel.seed + "."
      : "Seed " + kestrel.seed + ". Good luck.";
  }

  function ended(info) {
    heldAtEnd = new Set(down);
    kestrel.ended = info;
    setStatus("");
    $("end-text").textContent = keysFile
      ? "The replay has ended after " + info.frames + " frames, with score " + info.score + "."
      : "The game has ended (Escape, or Back on a controller), with score " + info.score + ".";
    if (kestrel.replay) {
      const link = $("replay");
      link.href = URL.createObjectURL(new Blob([kestrel.replay], { type: "text/plain" }));
      link.hidden = false;
    }
    $("end").hidden = false;
    fit();
    $("new-game").focus({ preventScroll: true });
  }

  // The game's sound: the page's own AudioWorklet (audio.js), fed each frame's samples by
  // postMessage. A browser lets a page make sound only after a key or a click on it; it stays
  // silent while the tab is hidden, and what was waiting is dropped rather than heard late.
  const audio = { context: null, node: null };
  async function startSound() {
    if (audio.context || !window.AudioWorkletNode) return;
    try {
      audio.context = new AudioContext({ sampleRate: 48000, latencyHint: "interactive" });
      await audio.context.audioWorklet.addModule("audio.js");
      const node = new AudioWorkletNode(audio.context, "kestrel-sound", { numberOfInputs: 0, outputChannelCount: [2] });
      node.port.onmessage = (e) => Object.assign(kestrel.sound, e.data);
      node.connect(audio.context.destination);
      kestrel.sound = { state: audio.context.state, posted: 0, heard: 0, dropped: 0 };
      audio.node = node;
      audio.context.onstatechange = () => { kestrel.sound.state = audio.context.state; };
      if (document.hidden) audio.context.suspend();
    } catch (e) {
      console.warn("kestrel: no sound: " + e.message);
    }
  }
  window.addEventListener("keydown", startSound, true);
  window.addEventListener("pointerdown", startSound, true);
  document.addEventListener("visibilitychange", () => {
    if (!audio.node) return;
    if (document.hidden) {
      audio.node.port.postMessage("clear");
      audio.context.suspend();
    } else {
      audio.context.resume();
    }
  });

  // The game's messages (see tools/web/main.cpp).
  window.kestrelPage = {
    // One frame's samples (a view into the game's memory, copied here before it is reused).
    sound(samples) {
      if (!audio.node || document.hidden) return;
      const frame = samples.slice();
      audio.node.port.postMessage(frame, [frame.buffer]);
      ++kestrel.sound.posted;
    },
    receive(kind, text) {
      switch (kind) {
        case "started":
          ({ seed: kestrel.seed, keys: kestrel.keys } = JSON.parse(text));
          setStatus(playingText());
          break;
        case "state": kestrel.states.push(text); kestrel.frame = kestrel.states.length; break;
        case "frame": kestrel.frame = Number(text); break;
        case "replay": kestrel.replay = text; break;
        case "message":
          $("message").textContent = text;
          $("message").hidden = false;
          fit();
          break;
        case "ended": ended(JSON.parse(text)); break;
        case "failed": fail(text); break;
      }
    },
  };

  // The game's arguments from the address; a key script is fetched and put into the game's
  // file system before it starts.
  async function start() {
    const args = [];
    for (const name of ["seed", "frames", "pace"]) {
      const value = params.get(name);
      // Escaped, so that every byte reaches the game's checks (a NUL would end the argument).
      if (value !== null) args.push("--" + name, encodeURIComponent(value));
    }
    let script = null;
    let scriptName = null;
    if (keysFile) {
      try {
        const response = await fetch(keysFile);
        if (!response.ok) throw new Error("HTTP " + response.status);
        // As bytes: the game reads the file as kestrel-headless does, and names what is wrong
        // in it the same way, whatever the bytes are.
        script = new Uint8Array(await response.arrayBuffer());
      } catch (e) {
        // Said by the game, in the tools' words and quoting.
        args.push("--keys", encodeURIComponent(keysFile), "--keys-unloaded", encodeURIComponent(e.message));
      }
      if (script !== null) {
        // Put into the game's file system under its own name, so that a message about it names
        // it; a name with an extension cannot be one of the file system's own folders.
        scriptName = keysFile.split(/[?#]/)[0].split("/").pop();
        if (!/^[\w-]+\.[\w.-]+$/.test(scriptName)) scriptName = "replay.keys";
        args.push("--keys", encodeURIComponent(scriptName));
      }
    }
    window.Module = {
      kestrelPageView: window.Module ? window.Module.kestrelPageView : false,
      arguments: args,
      preRun: [() => { if (script !== null) Module.FS.writeFile("/" + scriptName, script); }],
      onAbort: (what) => fail("the game stopped: " + what),
    };
    const game = document.createElement("script");
    game.src = "kestrel.js";
    game.onerror = () => fail("kestrel.js: cannot be loaded");
    document.body.appendChild(game);
  }

  focusGame();
  fit();
  start();
})();
