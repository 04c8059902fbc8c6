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

// The canvas as RGB bytes, read back from the page, and its size (640x480 for the doubled
// screen, 320x240 when it holds the page itself).
async function canvasImage(page) {
  const { b64, width, height } = await page.evaluate(() => {
    const c = document.getElementById("screen");
    const data = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    let s = "";
    for (let i = 0; i < data.length; i += 4) s += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
    return { b64: btoa(s), width: c.width, height: c.height };
  });
  return { rgb: Buffer.from(b64, "base64"), width, height };
}
const canvasRgb = async (page) => (await canvasImage(page)).rgb;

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
  assert.equal(shot.width, canvas.width * scale);
  assert.equal(shot.height, canvas.height * scale);
  let bad = 0, first = null;
  for (let y = 0; y < shot.height; ++y)
    for (let x = 0; x < shot.width; ++x) {
      const s = (y * shot.width + x) * 3, c = (Math.floor(y / scale) * canvas.width + Math.floor(x / scale)) * 3;
      if (shot.rgb[s] !== canvas.rgb[c] || shot.rgb[s + 1] !== canvas.rgb[c + 1] || shot.rgb[s + 2] !== canvas.rgb[c + 2]) {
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
    // A hidden tab pauses the game: no frame runs, so no samples are made or sent.
    const frame = await page.evaluate(() => kestrel.frame), before = await posted();
    await page.waitForTimeout(500);
    assert.equal(await page.evaluate(() => kestrel.frame), frame, "frames ran while the tab was hidden");
    assert.equal(await posted(), before, "samples sent while the tab was hidden");
    await hide(false);
    // The tab shown again does not resume a paused game by itself; a click plays on, and the
    // sound with it.
    await page.locator("#screen").click();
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

  // Whole multiples only: twice by default, and "as large as fits" the largest k of the page
  // that leaves the page's lines in view (3 in 1280x800, the page itself; 4 in 1920x1200, the
  // doubled screen twice). Every pixel a block of one size, whether the browser or the page
  // enlarges it. The replay's end screen offers no key script to save.
  test("the picture is a whole multiple of the page, sharp, with the page's lines in view", async () => {
    const frames = 150;
    const query = `?seed=2027&keys=replays/sharp.keys&frames=${frames}&pace=fast`;
    writeFileSync(path.join(work, "sharp.keys"), "1 -\n120 up right space\n");
    const pngs = path.join(work, "sharp-png");
    headless(["--seed", "2027", "--keys", path.join(work, "sharp.keys"), "--frames", String(frames),
              "--png", pngs, "--png-every", String(frames), "--page-png"]);
    const pagePng = decodePng(readFileSync(path.join(pngs, `page-${String(frames).padStart(6, "0")}.png`)));
    const cases = [
      { viewport: { width: 1280, height: 720 }, dpr: 2, zoom: false, k: 2 },
      { viewport: { width: 1280, height: 800 }, dpr: 1, zoom: true, k: 3 },
      { viewport: { width: 1920, height: 1200 }, dpr: 1, zoom: true, k: 4 },
    ];
    for (const c of cases) {
      const what = `${c.viewport.width}x${c.viewport.height}${c.zoom ? ", as large as fits" : ""}`;
      const context = await browser.newContext({ viewport: c.viewport, deviceScaleFactor: c.dpr });
      const { page, errors } = await openPage(query, context);
      await waitFor(page, () => kestrel.ended || kestrel.failed);
      if (c.zoom) await page.locator("#zoom").check();
      const lines = await page.evaluate(() => document.querySelector("main").getBoundingClientRect().height -
                                              document.getElementById("screen").getBoundingClientRect().height);
      assert.equal(await page.evaluate(() => kestrel.zoom), c.k, `${what}, ${lines} px of lines`);
      assert.equal(await page.locator("#replay").isVisible(), false, "a replay offers a key script with no address");
      const canvas = await canvasImage(page);
      if (c.k % 2) {
        assert.deepEqual([canvas.width, canvas.height], [320, 240], `${what}: not the page itself`);
        assert.ok(canvas.rgb.equals(pagePng.rgb), `${what}: the canvas is not the game's page`);
      }
      const box = await page.locator("#screen").boundingBox();
      assert.deepEqual([box.width, box.height], [320 * c.k, 240 * c.k], what);
      const end = await page.locator("#end").boundingBox();
      assert.ok(box.y >= 0 && end.y + end.height <= c.viewport.height, `${what}: the picture or its lines leave the window`);
      const shot = decodePng(await page.locator("#screen").screenshot({ animations: "disabled" }));
      assertBlocks(shot, canvas, (c.dpr * 320 * c.k) / canvas.width);
      assert.deepEqual(errors, []);
      await context.close();
    }
  });

  // Fire held with the keyboard's auto-repeat while Escape is pressed: the repeats land on the
  // focused "New game" button once the game has ended, and must not press it.
  test("the end screen takes no key that was held as the game ended", async () => {
    const { page, errors } = await openPage("?seed=31");
    await waitFor(page, () => kestrel.frame >= 30 || kestrel.failed);
    const url = page.url();
    await page.keyboard.down("Space");
    for (let i = 0; i < 3; ++i) await page.keyboard.down("Space");  // auto-repeat
    await page.keyboard.down("Escape");
    await waitFor(page, () => kestrel.ended);
    for (let i = 0; i < 5; ++i) await page.keyboard.down("Space");
    await page.keyboard.up("Space");
    await page.keyboard.up("Escape");
    await page.waitForTimeout(300);
    assert.equal(page.url(), url, "the held Space started a new game");
    assert.ok(await page.locator("#end").isVisible(), "the end screen has gone");
    assert.ok(await page.locator("#replay").isVisible(), "the key script's link has gone");
    assert.equal(await page.evaluate(() => document.activeElement.id), "new-game");
    // A fresh press does start one.
    await page.keyboard.press("Space");
    await waitFor(page, () => window.kestrel && kestrel.seed !== null && kestrel.seed !== 31);
    assert.deepEqual(errors, []);
    await page.close();
  });

  // Two frames apart at the least: when nothing may run, a frame or two would show it.
  const standsStill = async (page, what) => {
    const at = await page.evaluate(() => kestrel.frame);
    await page.waitForTimeout(400);
    assert.equal(await page.evaluate(() => kestrel.frame), at, `a frame ran while paused (${what})`);
    return at;
  };

  test("a key pressed and let go between two frames is held in the next one", async () => {
    const { page, errors } = await openPage("?seed=5");
    await waitFor(page, () => kestrel.frame >= 30 || kestrel.failed);
    // Down and up in one task of the page: no animation frame can come between them.
    await page.evaluate(() => {
      const screen = document.getElementById("screen");
      for (const type of ["keydown", "keyup"]) screen.dispatchEvent(new KeyboardEvent(type, { code: "ArrowDown", bubbles: true }));
    });
    await waitFor(page, (f) => kestrel.frame >= f + 5, await page.evaluate(() => kestrel.frame));
    await page.keyboard.down("Escape");
    await waitFor(page, () => kestrel.ended);
    const keys = await page.evaluate(() => kestrel.replay);
    const tap = keys.match(/\n(\d+) down\n(\d+) -\n/);
    assert.ok(tap && Number(tap[2]) === Number(tap[1]) + 1, `the tap is not one frame of down:\n${keys}`);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("pause: P, Start, a lost keyboard or a hidden tab stop the game; P, Start or a click resume; Escape ends it", async () => {
    const { page, errors } = await openPage("?seed=8", null, fakePads);
    await waitFor(page, () => kestrel.frame >= 30 || kestrel.failed);
    // PAUSED over a veiled picture: nothing bright but the words in the middle.
    const brightest = (rgb, rows) => rgb.subarray(0, rows * W * 3).reduce((a, v) => Math.max(a, v), 0);
    assert.ok(brightest(await canvasRgb(page), H) > 160, "a dark picture cannot show the veil");
    await page.keyboard.press("KeyP");
    await standsStill(page, "P");
    const paused = await canvasRgb(page);
    assert.ok(brightest(paused, 150) <= 120, "the paused picture is not veiled");
    assert.ok(paused.subarray(150 * W * 3, 260 * W * 3).filter((v) => v === 255).length > 300, "no PAUSED drawn");
    await page.keyboard.press("KeyP");
    await waitFor(page, (f) => kestrel.frame >= f + 10, await page.evaluate(() => kestrel.frame));
    // The keyboard lost: paused, and the focus coming back alone does not resume.
    await page.evaluate(() => document.getElementById("screen").blur());
    await standsStill(page, "focus lost");
    await page.evaluate(() => document.getElementById("screen").focus());
    await standsStill(page, "focus back");
    await page.locator("#screen").click();
    await waitFor(page, (f) => kestrel.frame >= f + 10, await page.evaluate(() => kestrel.frame));
    // A hidden tab.
    await page.evaluate(() => {
      Object.defineProperty(document, "hidden", { value: true, configurable: true });
      document.dispatchEvent(new Event("visibilitychange"));
    });
    await standsStill(page, "tab hidden");
    await page.keyboard.press("KeyP");
    await waitFor(page, (f) => kestrel.frame >= f + 10, await page.evaluate(() => kestrel.frame));
    // A controller's Start, pressed and let go, pauses; pressed again, resumes.
    await page.evaluate(() => testPad([0, 0, 0, 0], [9]));
    await page.waitForTimeout(100);
    await page.evaluate(() => testPad([0, 0, 0, 0], []));
    await standsStill(page, "Start");
    await page.evaluate(() => testPad([0, 0, 0, 0], [9]));
    await waitFor(page, (f) => kestrel.frame >= f + 10, await page.evaluate(() => kestrel.frame));
    await page.evaluate(() => testPad([0, 0, 0, 0], []));
    // Escape while paused ends at once: the last frame played is the game's last.
    await page.keyboard.press("KeyP");
    const last = await standsStill(page, "P again");
    await page.keyboard.down("Escape");
    await waitFor(page, () => kestrel.ended);
    assert.equal(await page.evaluate(() => kestrel.ended.frames), last, "a frame ran after Escape");
    // The pauses are nowhere in the key script, which replays the game to the same end.
    const keys = await page.evaluate(() => kestrel.replay);
    assert.match(keys, new RegExp(`^# seed 8 frames ${last}\n`));
    assert.doesNotMatch(keys, /\b25\b/, "the pause key reached the game");
    const script = path.join(work, "paused.keys");
    writeFileSync(script, keys);
    assert.equal(headlessStates(["--keys", script]).trim().split("\n").length, last);
    assert.deepEqual(errors, []);
    await page.close();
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
      // Read as the bytes they are, not as text: quoted as kestrel-headless quotes them.
      what: "a key script whose bytes are not text",
      query: "?seed=1&keys=replays/bytes.keys",
      expect: () => {
        const r = spawnSync(opt.headless, ["--data", opt.data, "--keys", path.join(work, "bytes.keys")], { encoding: "latin1" });
        const line = r.stderr.trim().replace(/^kestrel-headless: .*?bytes\.keys/, "bytes.keys");
        assert.match(line, /^bytes\.keys: line 2: .*\\xff\\xfe/, `kestrel-headless said: ${r.stderr}`);
        return new RegExp(line.replace(/[.*+?^${}()|[\]\\]/g, "\\$&"));
      },
      prepare: async () => writeFileSync(path.join(work, "bytes.keys"), Buffer.from("1 -\n40 \xff\xfeup\n", "latin1")),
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
      const expect = typeof c.expect === "function" ? c.expect() : c.expect;
      assert.match(await page.evaluate(() => kestrel.failed ?? "(it ran)"), expect);
      assert.match(await page.locator("#status").innerText(), expect, "the message is not on the page");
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
