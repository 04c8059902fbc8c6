// tests/web/web_test.mjs -- the browser build in Debian's Chromium, driven by playwright-core:
// the page loads and plays, its keys reach the game, Escape ends it, a bad data file is named
// on the page, the screen stays sharp when zoomed, and its replays give the headless runner's
// state lines byte for byte. Also times 3,000 frames on the page against the native runner.
//   node --test-reporter=tap tests/web/web_test.mjs -- --site DIR --headless EXE --data DIR
//        --golden DIR --chromium EXE [--report FILE]
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { parseArgs } from "node:util";
import { chromium } from "playwright-core";

import { serve } from "../../tools/web/serve.mjs";
import { decodePng } from "./png.mjs";

const { values: opt } = parseArgs({
  args: process.argv.slice(process.argv.indexOf("--") + 1),
  options: {
    site: { type: "string" }, headless: { type: "string" }, data: { type: "string" },
    golden: { type: "string" }, chromium: { type: "string" }, report: { type: "string" },
  },
});
for (const name of ["site", "headless", "data", "golden", "chromium"])
  if (!opt[name]) throw new Error(`--${name} is needed`);

// Chromium as the test set-up runs it: nothing fetched, nothing started in the background.
const CHROMIUM_FLAGS = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                        "--disable-component-update", "--disable-sync"];
const W = 640, H = 480;

let work, server, base, browser;

before(async () => {
  work = mkdtempSync(path.join(tmpdir(), "kestrel-web-"));
  ({ server, url: base } = await serve({ "/": opt.site, "/replays/": work }, { port: 0 }));
  browser = await chromium.launch({ executablePath: opt.chromium, args: CHROMIUM_FLAGS });
});

after(async () => {
  await browser?.close();
  server?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

// ---- helpers ----------------------------------------------------------------------------------

// A page with the console's errors and the page's uncaught exceptions collected; `init` runs
// in it before its own scripts.
async function openPage(query, context = null, init = null) {
  const page = await (context ?? browser).newPage();
  if (init) await page.addInitScript(init);
  const errors = [];
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(base + query);
  return { page, errors };
}

const waitFor = (page, fn, arg, timeout = 60000) => page.waitForFunction(fn, arg, { timeout, polling: 20 });

// Runs a replay to its end; returns its state lines as one text, and what the page said.
async function replay(query) {
  const { page, errors } = await openPage(query);
  await waitFor(page, () => kestrel.ended || kestrel.failed);
  const result = await page.evaluate(() => ({
    failed: kestrel.failed, ended: kestrel.ended, states: kestrel.states.join("\n") + "\n",
  }));
  await page.close();
  assert.equal(result.failed, null, "the replay could not run");
  assert.deepEqual(errors, [], "console errors during the replay");
  return result;
}

function headless(args) {
  const started = process.hrtime.bigint();
  const r = spawnSync(opt.headless, ["--data", opt.data, ...args], { encoding: "utf8" });
  const ms = Number(process.hrtime.bigint() - started) / 1e6;
  assert.equal(r.status, 0, `kestrel-headless ${args.join(" ")} ended with ${r.status}: ${r.stderr}`);
  return { ms, stderr: r.stderr };
}

function headlessStates(args) {
  const file = path.join(work, "native.jsonl");
  headless([...args, "--state", file]);
  return readFileSync(file, "utf8");
}

// Byte for byte; a difference is named by the one comparer, kestrel-state-diff (beside the
// headless runner), at the first frame and field that show it.
function assertSameStates(page, native, what) {
  if (page === native) return;
  const pageFile = path.join(work, "page.jsonl"), nativeFile = path.join(work, "native-compared.jsonl");
  writeFileSync(pageFile, page);
  writeFileSync(nativeFile, native);
  const diff = spawnSync(path.join(path.dirname(opt.headless), "kestrel-state-diff"), [pageFile, nativeFile],
                         { encoding: "utf8" });
  assert.fail(`${what}: the page's state lines differ from kestrel-headless's (page first): ` +
              `${diff.stdout}${diff.stderr}`.trim());
}

// The canvas as RGB bytes, read back from the page.
async function canvasRgb(page) {
  const b64 = await page.evaluate(() => {
    const data = document.getElementById("screen").getContext("2d").getImageData(0, 0, 640, 480).data;
    let s = "";
    for (let i = 0; i < data.length; i += 4) s += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
    return btoa(s);
  });
  return Buffer.from(b64, "base64");
}

// The number of pixels where two 640x480 RGB images differ, outside the box `skip`
// ({x0, y0, x1, y1}, ends excluded) when one is given.
function differingPixels(a, b, skip = null) {
  assert.equal(a.length, b.length);
  let n = 0;
  for (let i = 0; i < a.length; i += 3) {
    const x = (i / 3) % W, y = Math.floor(i / 3 / W);
    if (skip && x >= skip.x0 && x < skip.x1 && y >= skip.y0 && y < skip.y1) continue;
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) ++n;
  }
  return n;
}

// In live play the frame rate is the browser clock's own measure, which a replay on the
// headless runner's clock does not share: its figure (up to four 8x10 glyphs at page (32, 200),
// doubled, and what Scale2x takes from one pixel around it) is left out of a comparison.
const LIVE_FPS_FIGURE = { x0: 62, y0: 398, x1: 130, y1: 422 };

// `shot` (scale times the canvas) must show every canvas pixel as a scale x scale block of
// exactly its colour: no smoothing, no seams.
function assertBlocks(shot, canvas, scale) {
  assert.equal(shot.width, W * scale);
  assert.equal(shot.height, H * scale);
  let bad = 0, first = null;
  for (let y = 0; y < shot.height; ++y)
    for (let x = 0; x < shot.width; ++x) {
      const s = (y * shot.width + x) * 3, c = (Math.floor(y / scale) * W + Math.floor(x / scale)) * 3;
      if (shot.rgb[s] !== canvas[c] || shot.rgb[s + 1] !== canvas[c + 1] || shot.rgb[s + 2] !== canvas[c + 2]) {
        ++bad;
        first ??= `(${x}, ${y})`;
      }
    }
  assert.equal(bad, 0, `${bad} screen pixels are not their canvas pixel's colour, the first at ${first}`);
}

// A key script of random held keys, changing every 1 to 30 frames (never Escape).
function randomKeyScript(seed, frames) {
  let state = seed >>> 0;
  const next = () => {  // mulberry32
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const lines = [`# random held keys from seed ${seed}`];
  for (let frame = 1; frame <= frames; frame += 1 + Math.floor(next() * 30)) {
    const keys = ["space", "up", "down", "left", "right"].filter(() => next() < 0.5);
    lines.push(`${frame} ${keys.length ? keys.join(" ") : "-"}`);
  }
  return lines.join("\n") + "\n";
}

// ---- the page as a player meets it --------------------------------------------------------------

describe("playing on the page", () => {
  test("loads without console errors, centred, with the keyboard on the game", async () => {
    const { page, errors } = await openPage("?seed=4242");
    await waitFor(page, () => kestrel.frame >= 30 || kestrel.failed);
    assert.equal(await page.evaluate(() => kestrel.failed), null);
    assert.equal(await page.evaluate(() => kestrel.seed), 4242);
    assert.equal(await page.evaluate(() => document.activeElement.id), "screen", "no focus on load");
    const box = await page.locator("#screen").boundingBox();
    const width = page.viewportSize().width;
    assert.equal(box.width, W);
    assert.equal(box.height, H);
    assert.ok(Math.abs(box.x - (width - box.x - box.width)) <= 1, `canvas not centred: ${JSON.stringify(box)}`);
    // Focus leaves with a click elsewhere and comes back with a click on the game.
    await page.mouse.click(5, box.y + box.height + 60);
    assert.notEqual(await page.evaluate(() => document.activeElement.id), "screen");
    await page.locator("#screen").click();
    assert.equal(await page.evaluate(() => document.activeElement.id), "screen", "no focus on click");
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("the sound starts in the page's own worklet at the first key and stops while the tab is hidden", async () => {
    const { page, errors } = await openPage("?seed=4242");
    await waitFor(page, () => kestrel.frame >= 30 || kestrel.failed);
    assert.match(await page.locator("#keys").innerText(), /\bM\b.*music.*\bN\b.*effects/, "the keys line names no sound keys");
    assert.equal(await page.evaluate(() => kestrel.sound), null, "sound before a key or a click");
    // The ship is still flying in by itself: a key here changes nothing in the game.
    await page.keyboard.press("ArrowDown", { delay: 50 });
    await waitFor(page, () => kestrel.sound && kestrel.sound.state === "running" && kestrel.sound.heard > 30, null, 20000);
    const posted = () => page.evaluate(() => kestrel.sound.posted);
    const hide = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, "hidden", { value: h, configurable: true });
      document.dispatchEvent(new Event("visibilitychange"));
    }, hidden);
    await hide(true);
    await waitFor(page, () => kestrel.sound.state === "suspended");
    const frame = await page.evaluate(() => kestrel.frame), before = await posted();
    await waitFor(page, (f) => kestrel.frame >= f + 20, frame);
    assert.equal(await posted(), before, "samples sent while the tab was hidden");
    await hide(false);
    await waitFor(page, (n) => kestrel.sound.state === "running" && kestrel.sound.posted > n + 20, before);
    assert.deepEqual(errors, []);
    await page.close();
  });

  // A game controller in the browser's standard layout, and one in a layout of its own with
  // every button held (Back among them), which the game must leave alone.
  function fakePads() {
    const button = (pressed) => ({ pressed, touched: pressed, value: pressed ? 1 : 0 });
    const standard = { id: "test pad", index: 0, connected: true, mapping: "standard", timestamp: 0,
                       axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => button(false)) };
    const odd = { id: "odd pad", index: 1, connected: true, mapping: "", timestamp: 0,
                  axes: [1, 1], buttons: Array.from({ length: 17 }, () => button(true)) };
    window.testPad = (axes, held) => {
      standard.axes = axes;
      standard.buttons = standard.buttons.map((_, i) => button(held.includes(i)));
      standard.timestamp = performance.now();
    };
    Object.defineProperty(navigator, "getGamepads", { value: () => [standard, odd] });
  }

  const devices = [
    {
      what: "held arrows and space",
      ender: "Escape",
      hold: async (page) => { for (const key of ["ArrowUp", "ArrowRight", "Space"]) await page.keyboard.down(key); },
      // Held until the game has seen it: a tap shorter than a frame may be missed, as on a PC.
      end: (page) => page.keyboard.down("Escape"),
    },
    {
      what: "a controller's stick up and right and its west button",
      ender: "Back",
      init: fakePads,
      hold: (page) => page.evaluate(() => testPad([0.9, -0.9, 0, 0], [2])),
      end: (page) => page.evaluate(() => testPad([0.9, -0.9, 0, 0], [2, 8])),  // and Back
    },
  ];
  for (const device of devices)
    test(`${device.what} steer and fire; ${device.ender} ends; the canvas is the headless frame`, async () => {
      const seed = 777;
      const { page, errors } = await openPage(`?seed=${seed}`, null, device.init ?? null);
      // The ship flies in by itself for its first 180 frames; then the keys steer it.
      await waitFor(page, () => kestrel.frame >= 200 || kestrel.failed || kestrel.ended);
      assert.equal(await page.evaluate(() => kestrel.ended), null, "the game ended by itself");
      const from = await page.evaluate(() => kestrel.frame);
      await device.hold(page);
      await waitFor(page, (f) => kestrel.frame >= f + 50, from);
      await device.end(page);
      await waitFor(page, () => kestrel.ended);

      const ended = await page.evaluate(() => kestrel.ended);
      const endText = await page.locator("#end-text").innerText();
      assert.match(endText, /ended.*Escape/);
      assert.ok(await page.locator("#new-game").isVisible(), "no button for a new game");
      // The key script the page offers for the game just played: a replay with its header.
      const keys = await page.evaluate(() => fetch(document.getElementById("replay").href).then((r) => r.text()));
      assert.match(keys, new RegExp(`^# seed ${seed} frames ${ended.frames}\n`));
      assert.match(keys, /\n\d+ (?=.*\bup\b)(?=.*\bright\b)(?=.*\bspace\b).*\n/, `the page's keys did not reach the game:\n${keys}`);
      assert.match(keys, /\bescape\b/);
      const shown = await canvasRgb(page);

      // The same game from the keys the page recorded: the headless runner's frame is the canvas.
      const script = path.join(work, "played.keys");
      writeFileSync(script, keys);
      const pngs = path.join(work, "png");
      const states = headlessStates(["--keys", script, "--png", pngs, "--png-every", String(ended.frames)])
        .trim().split("\n").map(JSON.parse);
      assert.equal(states.length, ended.frames, "the headless runner did not end at the page's frame");
      // Steered and firing from then on (an enemy may yet bring the ship down before the end).
      const last = states.at(-1), before = states[from - 1], after = states.slice(from);
      assert.ok(after.some((s) => s.ship.x > before.ship.x + 10 && s.ship.y < before.ship.y - 10),
                `the ship did not move up and right from ${JSON.stringify(before.ship)}`);
      assert.ok(after.some((s) => s.shots.length > 0), "no shots fired");
      // The page names the score the screen shows: drawn in the last frame, before it counted.
      assert.match(endText, new RegExp(`score ${last.score - 1}\\.`));
      const frame = decodePng(readFileSync(path.join(pngs, `frame-${String(ended.frames).padStart(6, "0")}.png`)));
      assert.equal(differingPixels(shown, frame.rgb, LIVE_FPS_FIGURE), 0, "the canvas differs from the headless runner's frame");

      // A new game: a new seed, from a fresh start.
      await page.locator("#new-game").click();
      await waitFor(page, (old) => window.kestrel && kestrel.seed !== null && kestrel.seed !== old, seed);
      assert.deepEqual(errors, []);
      await page.close();
    });

  test("the screen stays sharp at 2x, zoomed by the browser or by the page", async () => {
    const frames = 150;
    const query = `?seed=2027&keys=replays/sharp.keys&frames=${frames}&pace=fast`;
    writeFileSync(path.join(work, "sharp.keys"), "1 -\n120 up right space\n");
    const hidpi = await browser.newContext({ deviceScaleFactor: 2 });
    const wide = await browser.newContext({ viewport: { width: 1400, height: 1100 } });
    for (const [context, zoom] of [[hidpi, false], [wide, true]]) {
      const { page, errors } = await openPage(query, context);
      await waitFor(page, () => kestrel.ended || kestrel.failed);
      if (zoom) await page.locator("#zoom").check();
      const canvas = await canvasRgb(page);
      const shot = decodePng(await page.locator("#screen").screenshot({ animations: "disabled" }));
      assertBlocks(shot, canvas, 2);
      assert.deepEqual(errors, []);
      await page.close();
    }
    await hidpi.close();
    await wide.close();
  });
});

describe("what cannot be used is named on the page", () => {
  const site = readFileSync(path.join(opt.site, "kestrel.js"), "utf8");
  const cases = [
    {
      what: "a bitmap that is not one",
      query: "?seed=1",
      expect: /lv01_bas\.bmp/,
      // The package as served, with the base tiles' "BM" mark spoiled.
      prepare: async (page) => {
        const at = Number(site.match(/"filename":"\/data\/lv01_bas\.bmp","start":(\d+)/)[1]);
        await page.route("**/kestrel.data", async (route) => {
          const response = await route.fetch();
          const body = Buffer.from(await response.body());
          body.write("XX", at, "latin1");
          await route.fulfill({ response, body });
        });
      },
    },
    {
      what: "a key script whose frames go back",
      query: "?seed=1&keys=replays/back.keys",
      expect: /back\.keys: line 3: frame 20 does not come after frame 40/,
      prepare: async () => writeFileSync(path.join(work, "back.keys"), "1 -\n40 up\n20 down\n"),
    },
    // The address's numbers by the tools' own rule and words, every byte of it quoted and cut.
    {
      what: "a seed of 5,000 digits",
      query: "?seed=" + "9".repeat(5000),
      expect: /seed: "9{40}"\.\.\. \(5000 bytes\) is above the largest, 4294967295$/,
      prepare: async () => {},
    },
    {
      what: "control bytes and a NUL in the seed",
      query: "?seed=%1b%5b31m%0a%00x",
      expect: /seed: "\\x1b\[31m\\n\\x00x" is not a whole number from 0 to 4294967295$/,
      prepare: async () => {},
    },
    {
      what: "frames past 32 bits",
      query: "?frames=99999999999",
      expect: /frames: 99999999999 is above the largest, 2147483647$/,
      prepare: async () => {},
    },
    {
      what: "a key script that is not there",
      query: "?seed=1&keys=replays/none.keys",
      expect: /none\.keys: cannot be loaded/,
      prepare: async () => {},
    },
  ];
  for (const c of cases)
    test(c.what, async () => {
      const page = await browser.newPage();
      await c.prepare(page);
      await page.goto(base + c.query);
      await waitFor(page, () => window.kestrel && (kestrel.failed || kestrel.frame > 0));
      assert.match(await page.evaluate(() => kestrel.failed ?? "(it ran)"), c.expect);
      assert.match(await page.locator("#status").innerText(), c.expect, "the message is not on the page");
      await page.close();
    });
});

// ---- the same game to the bit, and what a frame costs -----------------------------------------

describe("replays on the page equal kestrel-headless byte for byte", () => {
  // Every reference replay of the suite; its header gives seed and frames to both.
  const golden = readdirSync(opt.golden).filter((f) => f.endsWith(".keys")).sort();
  test("the suite has reference replays", () => assert.ok(golden.length > 0, `no *.keys in ${opt.golden}`));
  for (const name of golden)
    test(`the reference replay ${name}`, async () => {
      writeFileSync(path.join(work, name), readFileSync(path.join(opt.golden, name)));
      const page = await replay(`?keys=replays/${name}&pace=fast`);
      assertSameStates(page.states, headlessStates(["--keys", path.join(opt.golden, name)]), name);
    });

  test("3,000 frames of random keys, and the cost of a frame against the native runner", async () => {
    const frames = 3000, seed = 90210;
    const script = path.join(work, "random.keys");
    writeFileSync(script, randomKeyScript(31337, frames));
    const query = `?seed=${seed}&keys=replays/random.keys&frames=${frames}&pace=fast`;
    const page = await replay(query);
    const args = ["--seed", String(seed), "--keys", script];
    assertSameStates(page.states, headlessStates([...args, "--frames", String(frames)]), "the random-key script");

    // What a frame costs, the best of a few runs of each, as other work on the machine only
    // ever adds. Both sides do the same work, states included: the native loop's time is a
    // whole run less a run of one frame (start-up and loading); the page's is its own
    // measure of the work of its frames.
    const timed = ["--state", path.join(work, "timed.jsonl")];
    const best = (n) => Math.min(...[1, 2, 3].map(() => headless([...args, ...timed, "--frames", String(n)]).ms));
    const native = best(frames) - best(1);
    const browser = Math.min(page.ended.busy_ms, (await replay(query)).ended.busy_ms);
    const ratio = browser / native;
    const line = `frame cost over ${frames} frames: page ${browser.toFixed(1)} ms, ` +
                 `native ${native.toFixed(1)} ms, ratio ${ratio.toFixed(2)}`;
    console.log(line);
    if (opt.report) writeFileSync(opt.report, line + "\n");
  });
});
