// The built page (build/web/page/crownrun.html) in Debian's chromium as a phone: portrait,
// touch, three device pixels to a CSS pixel, WebGL 2 on the software renderer. Every
// wait has a time limit, so the run always ends.
//
//   node --test tests/browser/        (./test runs it after the web build)
import { test, before, after, afterEach } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, writeFileSync, rmSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { spawnSync } from "node:child_process";
import path from "node:path";
import { launch, servePage, state, waitForState, repository, PHONE, pageFolder } from "./phone.mjs";

const pictures = path.join(repository, "build", "web-test");
mkdirSync(pictures, { recursive: true });

let browser;
let site;

// Every test has a time limit of its own too, so a page that hangs fails it and the run
// goes on (a whole level takes about half a minute of game time).
const LIMIT = { timeout: 120_000 };
const LEVEL_LIMIT = { timeout: 360_000 };

before(async () => {
  site = await servePage();
  browser = await launch();
});

// A test that failed half-way leaves no page drawing behind it.
afterEach(async () => {
  for (const page of browser?.context.pages() ?? []) await page.close().catch(() => {});
});

after(async () => {
  await browser?.close();
  await site?.close();
});

// A page with every console error and uncaught exception collected.
async function openPage(query = "", { beforeLoad, prepare } = {}) {
  const page = await browser.context.newPage();
  if (beforeLoad) await page.addInitScript(beforeLoad);
  if (prepare) await prepare(page);
  const problems = [];
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(`console error: ${message.text()}`);
  });
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("requestfailed", (request) => problems.push(`request failed: ${request.url()}`));
  page.on("response", (response) => {
    if (response.status() >= 400) problems.push(`${response.status()} for ${response.url()}`);
  });
  await page.goto(site.url + query, { timeout: 30_000 });
  return { page, problems };
}

// Saves the screenshot for people to look at and says how many colours it has (the
// browser decodes it, so nothing here reads PNG files).
async function screenshot(page, name) {
  const file = path.join(pictures, `${name}.png`);
  const png = await page.screenshot({ path: file, timeout: 30_000 });
  const colours = await page.evaluate(async (data) => {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const canvas = document.createElement("canvas");
    canvas.width = image.width;
    canvas.height = image.height;
    const g = canvas.getContext("2d");
    g.drawImage(image, 0, 0);
    const pixels = g.getImageData(0, 0, image.width, image.height).data;
    const seen = new Set();
    for (let i = 0; i < pixels.length; i += 4 * 97) seen.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
    return seen.size;
  }, png.toString("base64"));
  return { file, colours, size: png.length };
}

async function centreOf(page, name) {
  const rect = await page.evaluate((n) => crownrun.rect(n), name);
  assert.ok(rect, `${name} is on the screen`);
  return { x: rect.x + rect.width / 2, y: rect.y + rect.height / 2, rect };
}

// A finger put down, moved in small steps and lifted, through the browser's touch input.
async function drag(page, from, to, steps = 12, stepMilliseconds = 25) {
  const session = await page.context().newCDPSession(page);
  const point = (x, y) => [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
  await session.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: point(from.x, from.y) });
  for (let i = 1; i <= steps; ++i) {
    const x = from.x + ((to.x - from.x) * i) / steps;
    const y = from.y + ((to.y - from.y) * i) / steps;
    await session.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: point(x, y) });
    await page.waitForTimeout(stepMilliseconds);
  }
  await session.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await session.detach();
}

async function ready(page) {
  return waitForState(page, (s) => s.loaded && s.gameTime > 2 && s.labels.includes("TAP TO START"), {
    timeout: 45_000,
    what: "the start screen",
  });
}

// The page draws at most two pixels to a CSS pixel, whatever the phone has.
const DRAWN_RATIO = Math.min(PHONE.deviceScaleFactor, 2);

test("the page loads without an error, draws the start screen and fills a phone's pixels", LIMIT, async () => {
  const { page, problems } = await openPage("?fresh");
  const s = await ready(page);
  assert.deepEqual(s.canvas, {
    width: PHONE.viewport.width * DRAWN_RATIO,
    height: PHONE.viewport.height * DRAWN_RATIO,
  });
  assert.ok(s.frames > 10, `frames drawn: ${s.frames}`);
  assert.equal(s.level, "Level_01");
  assert.ok(s.labels.includes("LEVEL 1"), `labels: ${s.labels}`);
  const start = await centreOf(page, "Start");
  assert.ok(start.x > 0 && start.x < PHONE.viewport.width && start.y > 0 && start.y < PHONE.viewport.height);
  const shot = await screenshot(page, "start");
  assert.ok(shot.colours > 20, `the start screen has ${shot.colours} colours`);
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById("canvas")).touchAction), "none");
  assert.equal(await page.evaluate(() => document.scrollingElement.scrollHeight <= innerHeight), true);
  assert.deepEqual(problems, []);
  await page.close();
});

test("a tap on Start starts the run once, sound starts, and a drag steers the runner", LIMIT, async () => {
  const { page, problems } = await openPage("?fresh");
  const before = await ready(page);
  assert.equal(before.playing, false);
  assert.equal(before.presses, 0);
  // As a browser that keeps sound until the user acts (headless chromium lets it start).
  await page.evaluate(() => Module.crownrunAudio.contexts().forEach((c) => c.suspend()));
  await waitForState(page, (s) => s.audio === "suspended", { timeout: 5_000, what: "the sound to wait" });

  // A tap, and the mouse events some browsers make up after it at the same place.
  const start = await centreOf(page, "Start");
  await page.touchscreen.tap(start.x, start.y);
  const mouse = await page.context().newCDPSession(page);
  for (const type of ["mouseMoved", "mousePressed", "mouseReleased"])
    await mouse.send("Input.dispatchMouseEvent", { type, x: start.x, y: start.y, button: "left", clickCount: 1 });
  await mouse.detach();
  const started = await waitForState(page, (s) => s.playing, { timeout: 10_000, what: "the run to start" });
  await page.waitForTimeout(1200);
  const afterTap = await state(page);
  assert.equal(afterTap.presses, 1, "one tap is one press");
  assert.equal(afterTap.audio, "running", "the first touch starts the sound");

  // Right, then left, each along a third of the screen's width.
  const y = PHONE.viewport.height * 0.7;
  const x0 = (await state(page)).runner.x;
  await drag(page, { x: 120, y }, { x: 240, y });
  const right = (await state(page)).runner.x;
  assert.ok(right > x0 + 0.3, `a drag to the right moves the runner right: ${x0} -> ${right}`);
  await drag(page, { x: 240, y }, { x: 120, y });
  const left = (await state(page)).runner.x;
  assert.ok(left < right - 0.3, `a drag to the left moves the runner left: ${right} -> ${left}`);
  assert.equal((await state(page)).presses, 3, "each drag is one press");
  assert.ok(started.gameTime > 0);
  await screenshot(page, "steered");
  assert.deepEqual(problems, []);
  await page.close();
});

test("the first finger steers while a second one is down, and only the first", LIMIT, async () => {
  const { page, problems } = await openPage("?fresh");
  await ready(page);
  const start = await centreOf(page, "Start");
  await page.touchscreen.tap(start.x, start.y);
  await waitForState(page, (s) => s.playing, { timeout: 10_000, what: "the run to start" });
  const cdp = await page.context().newCDPSession(page);
  const y = PHONE.viewport.height * 0.7;
  const fingers = (first, second) =>
    [first && { x: first, y, id: 1 }, second && { x: second, y: y - 100, id: 2 }].filter(Boolean);
  const send = (type, first, second) =>
    cdp.send("Input.dispatchTouchEvent", { type, touchPoints: fingers(first, second) });
  await send("touchStart", 180);
  await send("touchStart", 180, 180);  // a second finger joins
  const x0 = (await state(page)).runner.x;
  for (let i = 1; i <= 10; ++i) {
    await send("touchMove", 180, 180 - i * 8);  // only the second finger moves, to the left
    await page.waitForTimeout(25);
  }
  const x1 = (await state(page)).runner.x;
  assert.ok(Math.abs(x1 - x0) < 0.15, `the second finger does not steer: ${x0} -> ${x1}`);
  for (let i = 1; i <= 10; ++i) {
    await send("touchMove", 180 + i * 8, 100);  // the first finger moves right
    await page.waitForTimeout(25);
  }
  await page.waitForTimeout(200);
  const x2 = (await state(page)).runner.x;
  assert.ok(x2 > x1 + 0.3, `the first finger steers right: ${x1} -> ${x2}`);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await cdp.detach();
  assert.equal((await state(page)).presses, 2, "the Start tap and the first finger; the second is no press");
  assert.deepEqual(problems, []);
  await page.close();
});

test("the mouse works as on the desktop: a click starts the run, a drag steers", LIMIT, async () => {
  const { page, problems } = await openPage("?fresh");
  await ready(page);
  const start = await centreOf(page, "Start");
  await page.mouse.click(start.x, start.y);
  await waitForState(page, (s) => s.playing, { timeout: 10_000, what: "the run to start" });
  assert.equal((await state(page)).presses, 1);
  const y = PHONE.viewport.height * 0.7;
  const x0 = (await state(page)).runner.x;
  await page.mouse.move(240, y);
  await page.mouse.down();
  await page.mouse.move(120, y, { steps: 12 });
  await page.waitForTimeout(300);
  await page.mouse.up();
  const x1 = (await state(page)).runner.x;
  assert.ok(x1 < x0 - 0.3, `a drag to the left moves the runner left: ${x0} -> ${x1}`);
  assert.deepEqual(problems, []);
  await page.close();
});

test("a hidden page holds game time and sound, and goes on when shown", LIMIT, async () => {
  const { page, problems } = await openPage("?fresh");
  await ready(page);
  await page.touchscreen.tap(10, 10);  // any touch unlocks the sound
  await waitForState(page, (s) => s.audio === "running", { timeout: 10_000, what: "the sound to run" });
  const setHidden = (hidden) =>
    page.evaluate((h) => {
      Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (h ? "hidden" : "visible") });
      Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
      document.dispatchEvent(new Event("visibilitychange"));
    }, hidden);

  await setHidden(true);
  const held = await waitForState(page, (s) => s.hidden && s.audio === "suspended", {
    timeout: 10_000,
    what: "the page to hold",
  });
  await page.waitForTimeout(1500);
  const stillHeld = await state(page);
  assert.equal(stillHeld.gameTime, held.gameTime, "no game time passes while hidden");

  await setHidden(false);
  const resumed = await waitForState(page, (s) => !s.hidden && s.gameTime > held.gameTime + 0.5, {
    timeout: 10_000,
    what: "game time to go on",
  });
  assert.ok(resumed.gameTime < held.gameTime + 3, `no hidden time is replayed: ${held.gameTime} -> ${resumed.gameTime}`);
  await waitForState(page, (s) => s.audio === "running", { timeout: 10_000, what: "the sound to go on" });
  assert.deepEqual(problems, []);
  await page.close();
});

test("a stored mute holds on the page, through a reload and the first touch", LIMIT, async () => {
  const { page, problems } = await openPage("?fresh");
  const loud = await ready(page);
  assert.equal(loud.muted, false);
  await page.evaluate(() => localStorage.setItem("crownrun.prefs.Sound", "sTrue"));  // Sound off, as the toggle stores it
  await page.goto(site.url, { timeout: 30_000 });  // the same page without ?fresh
  const muted = await ready(page);
  assert.equal(muted.muted, true);
  const start = await centreOf(page, "Start");
  await page.touchscreen.tap(start.x, start.y);
  const playing = await waitForState(page, (s) => s.playing && s.audio === "running", {
    timeout: 10_000,
    what: "the run to start",
  });
  assert.equal(playing.muted, true);
  assert.deepEqual(problems, []);
  await page.close();
});

// Local storage that holds a player's progress and is full: every write throws as a
// browser over its quota does.
function fullStorage() {
  if (!sessionStorage.getItem("filled")) {
    localStorage.setItem("crownrun.prefs.LevelIndex", "i3");
    localStorage.setItem("crownrun.prefs.GameplayCount", "i3");
    localStorage.setItem("crownrun.prefs.Coins", "i169");
    sessionStorage.setItem("filled", "1");
  }
  Storage.prototype.setItem = function () {
    throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
  };
}

test("a full storage still shows the stored progress, says once on the page it is not saved, and ?fresh clears it", LIMIT, async () => {
  const { page, problems } = await openPage("", { beforeLoad: fullStorage });
  const s = await ready(page);
  assert.equal(s.level, "Level_04");
  assert.ok(s.labels.includes("LEVEL 4"), `labels: ${s.labels}`);
  const start = await centreOf(page, "Start");
  await page.touchscreen.tap(start.x, start.y);
  await waitForState(page, (st) => st.playing, { timeout: 10_000, what: "the run to start" });
  const notice = await page.waitForSelector("#notice.shown", { timeout: 10_000 });
  assert.match(await notice.textContent(), /storage is full/);
  await screenshot(page, "full-storage-notice");
  assert.deepEqual(problems, []);

  await page.goto(site.url + "?fresh", { timeout: 30_000 });
  const fresh = await ready(page);
  assert.equal(fresh.level, "Level_01");
  assert.equal(await page.evaluate(() => localStorage.getItem("crownrun.prefs.LevelIndex")), null);
  await page.close();
});

test("the page's folder holds the page's files and nothing of the build", () => {
  const entries = readdirSync(pageFolder, { withFileTypes: true });
  assert.ok(entries.some((e) => e.name === "crownrun.html"));
  for (const entry of entries) {
    assert.ok(entry.isFile(), `${entry.name} is a plain file`);
    assert.match(entry.name, /^crownrun\.(html|js|wasm|data)$|\.(png|ico|webmanifest)$/, entry.name);
  }
});

test("Sound switched off by touch is kept when the tab closes in the middle of a run", LIMIT, async () => {
  const { page, problems } = await openPage("?fresh");
  assert.equal((await ready(page)).muted, false);
  const gear = await centreOf(page, "SettingsButton");
  await page.touchscreen.tap(gear.x, gear.y);
  await page.waitForTimeout(500);  // the panel opens
  const sound = await centreOf(page, "Sound");
  await page.touchscreen.tap(sound.x, sound.y);
  await page.waitForTimeout(1200);
  assert.equal((await state(page)).muted, true, "one tap switches the sound off, once");
  await screenshot(page, "settings-sound-off");
  const close = await centreOf(page, "Close");
  await page.touchscreen.tap(close.x, close.y);
  await page.waitForTimeout(800);
  const start = await centreOf(page, "Start");
  await page.touchscreen.tap(start.x, start.y);
  await waitForState(page, (st) => st.playing && st.gameTime > 0, { timeout: 10_000, what: "the run to start" });
  await page.waitForTimeout(1500);
  await page.close();  // in the middle of the run, as a player closes a tab

  const again = await openPage("");
  assert.equal((await ready(again.page)).muted, true);
  assert.deepEqual(problems, []);
  assert.deepEqual(again.problems, []);
  await again.page.close();
});

// Game time and the frames' clock (or the page's) read in the same instant.
const clocks = (page) =>
  page.evaluate(() => ({
    game: crownrun.state().gameTime,
    frames: (window.frameClock ?? 0) / 1000,
    wall: performance.now() / 1000,
  }));

test("game time keeps 60 steps a second whether frames come at 30, 60 or 120 Hz", LIMIT, async () => {
  for (const hz of [30, 60, 120]) {
    // Frames stamped as a screen of that rate stamps them (software drawing can't keep up
    // with a real 120 Hz, so the stamps, not the waits between frames, carry the rate).
    const { page, problems } = await openPage("?fresh", {
      beforeLoad: `{
        const next = window.requestAnimationFrame.bind(window);
        window.frameClock = 0;
        window.requestAnimationFrame = (tick) => next(() => tick((window.frameClock += 1000 / ${hz})));
      }`,
    });
    await ready(page);
    const a = await clocks(page);
    await page.waitForTimeout(2000);
    const b = await clocks(page);
    const pace = (b.game - a.game) / (b.frames - a.frames);
    assert.ok(Math.abs(pace - 1) < 0.03, `at ${hz} Hz game time ran ${pace.toFixed(3)} times as fast as the frames' clock`);
    assert.deepEqual(problems, []);
    await page.close();
  }
});

test("a stall is clamped, not replayed", LIMIT, async () => {
  const { page, problems } = await openPage("?fresh");
  await ready(page);
  const before = await clocks(page);
  await page.evaluate(() => {
    const end = performance.now() + 2000;
    while (performance.now() < end);
  });
  await page.waitForTimeout(200);
  const after = await clocks(page);
  assert.ok(after.wall - before.wall > 2);
  assert.ok(after.game - before.game < 0.6, `a 2 s stall moved game time by ${(after.game - before.game).toFixed(2)} s`);
  assert.deepEqual(problems, []);
  await page.close();
});

test("a lost and restored WebGL context leaves a drawing game", LIMIT, async () => {
  const { page, problems } = await openPage("?fresh");
  await ready(page);
  await page.evaluate(() => {
    window.loseContextForTest = document.getElementById("canvas").getContext("webgl2").getExtension("WEBGL_lose_context");
    window.loseContextForTest.loseContext();
  });
  const lost = await waitForState(page, (s) => s.contextLost, { timeout: 10_000, what: "the context to go" });
  await page.waitForTimeout(1000);
  assert.equal((await state(page)).gameTime, lost.gameTime, "the game holds while it can't be seen");

  await page.evaluate(() => window.loseContextForTest.restoreContext());
  const back = await waitForState(page, (s) => !s.contextLost && s.renderersMade === 2, {
    timeout: 10_000,
    what: "the context to come back",
  });
  await waitForState(page, (s) => s.frames > back.frames + 30 && s.gameTime > lost.gameTime + 0.5, {
    timeout: 15_000,
    what: "frames after the restore",
  });
  const shot = await screenshot(page, "context-restored");
  assert.ok(shot.colours > 20, `after the restore the screen has ${shot.colours} colours`);
  // Still playable: Start works after the restore.
  const start = await centreOf(page, "Start");
  await page.touchscreen.tap(start.x, start.y);
  await waitForState(page, (s) => s.playing, { timeout: 10_000, what: "the run to start after the restore" });
  assert.deepEqual(problems, []);
  await page.close();
});

test("at one and two device pixels to a CSS pixel the canvas is as sharp and Start takes a tap", LIMIT, async () => {
  for (const ratio of [1, 2]) {
    const { page, problems } = await openPage("?fresh");
    const screen = await page.context().newCDPSession(page);
    await screen.send("Emulation.setDeviceMetricsOverride", {
      ...PHONE.viewport,
      deviceScaleFactor: ratio,
      mobile: true,
    });
    await ready(page);
    await waitForState(
      page,
      (s) => s.canvas.width === PHONE.viewport.width * ratio && s.canvas.height === PHONE.viewport.height * ratio,
      { timeout: 10_000, what: `a canvas of ${ratio} pixels a CSS pixel` },
    );
    const shot = await screenshot(page, `ratio-${ratio}`);
    assert.ok(shot.colours > 20);
    const start = await centreOf(page, "Start");
    await page.touchscreen.tap(start.x, start.y);
    await waitForState(page, (s) => s.playing, { timeout: 10_000, what: `the run to start at ratio ${ratio}` });
    await screen.detach();
    assert.deepEqual(problems, []);
    await page.close();
  }
});

test("a 19.5:9 phone (390 x 844 at 3) is filled: no bars, the HUD on the screen, FPS as drawn", LIMIT, async () => {
  const { page, problems } = await openPage("?fresh");
  const screen = await page.context().newCDPSession(page);
  const tall = { width: 390, height: 844 };
  await screen.send("Emulation.setDeviceMetricsOverride", { ...tall, deviceScaleFactor: 3, mobile: true });
  await ready(page);
  const s = await waitForState(page, (t) => t.canvas.width === tall.width * 2 && t.canvas.height === tall.height * 2, {
    timeout: 10_000,
    what: "a canvas of two pixels a CSS pixel",
  });
  const css = await page.evaluate(() => {
    const r = document.getElementById("canvas").getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height, innerWidth, innerHeight };
  });
  assert.deepEqual(css, { x: 0, y: 0, width: tall.width, height: tall.height, innerWidth: tall.width, innerHeight: tall.height });
  assert.deepEqual(s.picture, { x: 0, y: 0, width: s.canvas.width, height: s.canvas.height }, "no bars");
  for (const name of ["Start", "SettingsButton", "CoinCounter"]) {
    const { rect } = await centreOf(page, name);
    assert.ok(
      rect.x >= 0 && rect.y >= 0 && rect.x + rect.width <= tall.width && rect.y + rect.height <= tall.height,
      `${name} lies inside the viewport: ${JSON.stringify(rect)}`,
    );
  }
  await screenshot(page, "tall-phone");
  // The label's rate against the frames the page drew over the same wall-clock seconds.
  const fpsOf = (t) => Number((t.labels.find((l) => / FPS$/.test(l)) ?? "").replace(" FPS", ""));
  await page.waitForTimeout(1000);
  const first = await state(page);
  const startedAt = await page.evaluate(() => performance.now());
  const shown = [];
  for (let i = 0; i < 8; ++i) {
    await page.waitForTimeout(250);
    shown.push(fpsOf(await state(page)));
  }
  const last = await state(page);
  const seconds = ((await page.evaluate(() => performance.now())) - startedAt) / 1000;
  const drawn = (last.frames - first.frames) / seconds;
  const label = shown.reduce((a, b) => a + b, 0) / shown.length;
  assert.ok(shown.every((n) => n > 0), `the label shows a rate: ${shown}`);
  assert.ok(Math.abs(label - drawn) <= drawn * 0.1, `the label says ${label.toFixed(1)} FPS, the page drew ${drawn.toFixed(1)}`);
  console.log(`390 x 844 at 3: ${drawn.toFixed(1)} frames drawn a second, the label ${label.toFixed(1)}`);
  // A notch and a home bar: headless chromium reports no safe area, so the page's own
  // measure of it (an element padded by env(safe-area-inset-*)) is padded as a phone's
  // would be, and the page reads it again as after a rotation.
  const notch = { top: 47, right: 0, bottom: 34, left: 0 };
  const atTheTop = ["SettingsButton", "CoinCounter", "LevelLabel", "FPSLabel"];
  const before = {};
  for (const name of atTheTop) before[name] = (await centreOf(page, name)).rect;
  await page.evaluate((n) => {
    document.getElementById("safe").style.padding = `${n.top}px ${n.right}px ${n.bottom}px ${n.left}px`;
    window.dispatchEvent(new Event("resize"));
  }, notch);
  const hud = ["SettingsButton", "CoinCounter", "LevelLabel", "FPSLabel", "Start"];
  await waitForState(page, () => true, { timeout: 5_000, what: "a frame after the new insets" });
  await page.waitForTimeout(300);
  for (const name of hud) {
    const { rect } = await centreOf(page, name);
    assert.ok(
      rect.x >= notch.left &&
        rect.y >= notch.top &&
        rect.x + rect.width <= tall.width - notch.right &&
        rect.y + rect.height <= tall.height - notch.bottom,
      `${name} keeps inside the safe area: ${JSON.stringify(rect)}`,
    );
  }
  for (const name of atTheTop) {
    const { rect } = await centreOf(page, name);
    const moved = rect.y - before[name].y;
    assert.ok(Math.abs(moved - notch.top) <= 3 && Math.abs(rect.x - before[name].x) <= 1,
      `${name} moves down by the notch and no further: by ${moved} CSS px, ${JSON.stringify(rect)}`);
  }
  await screenshot(page, "tall-phone-notch");
  await screen.detach();
  assert.deepEqual(problems, []);
  await page.close();
});

test("after a rotation the picture keeps its shape with bars and Start still takes a tap", LIMIT, async () => {
  const { page, problems } = await openPage("?fresh");
  await ready(page);
  await page.setViewportSize({ width: 640, height: 360 });
  const turned = await waitForState(page, (s) => s.canvas.width === 640 * DRAWN_RATIO && s.canvas.height === 360 * DRAWN_RATIO, {
    timeout: 10_000,
    what: "the canvas to follow the rotation",
  });
  assert.ok(turned.frames > 0);
  await page.waitForTimeout(300);
  const start = await centreOf(page, "Start");
  // The portrait picture sits in the middle, as tall as the screen: 360 * 1080 / 1920 wide.
  const pictureWidth = (360 * 1080) / 1920;
  assert.ok(Math.abs(start.x - 320) < 2, `Start is centred: ${start.x}`);
  assert.ok(start.rect.width < pictureWidth, `Start fits the picture: ${start.rect.width}`);
  const shot = await screenshot(page, "landscape");
  assert.ok(shot.colours > 20);
  await page.touchscreen.tap(start.x, start.y);
  await waitForState(page, (s) => s.playing, { timeout: 10_000, what: "the run to start in landscape" });
  await page.setViewportSize(PHONE.viewport);
  assert.deepEqual(problems, []);
  await page.close();
});

// The autopilot's path down the track as (z, x) pairs, read while it runs.
let autopilotRoute = null;

async function followAutopilot(page) {
  const route = [];
  const end = Date.now() + 150_000;
  let s = null;
  while (Date.now() < end) {
    s = await state(page);
    if (s && s.playing && s.runner && !s.fighting && s.result === "") route.push([s.runner.z, s.runner.x]);
    if (s && s.result !== "") return { route, outcome: s };
    await page.waitForTimeout(50);
  }
  throw new Error(`the autopilot's run did not end in time; last state: ${JSON.stringify(s)}`);
}

// The phone's vibration calls, recorded under the browser's rule: a call before the
// player has touched, clicked or typed on the page is refused with a console error. The
// rule is kept here by the page's own trusted input, since to the browser every evaluate
// of the test counts as a touch.
function recordVibrations() {
  let touched = false;
  for (const type of ["pointerdown", "touchstart", "mousedown", "keydown"])
    addEventListener(type, (e) => { if (e.isTrusted) touched = true; }, true);
  Object.defineProperty(navigator, "userActivation", {
    configurable: true,
    get: () => ({ hasBeenActive: touched, isActive: touched }),
  });
  window.vibrations = [];
  navigator.vibrate = (pattern) => {
    if (!touched) {
      console.error("Blocked call to navigator.vibrate because user hasn't tapped on the frame or any embedded frame yet");
      return false;
    }
    window.vibrations.push(pattern);
    return true;
  };
}

test("?bot&fresh wins Level_01, Continue brings Level_02, and a reload shows LEVEL 2", LEVEL_LIMIT, async () => {
  // Nobody touched the page, so the phone is never asked to vibrate (the browser would
  // refuse and log an error, which `problems` would hold).
  const { page, problems } = await openPage("?bot&fresh", { beforeLoad: recordVibrations });
  const { route, outcome: won } = await followAutopilot(page);
  assert.equal(won.result, "won");
  assert.deepEqual(await page.evaluate(() => window.vibrations), [], "vibrations before any touch");
  assert.equal(won.level, "Level_01");
  assert.ok(won.labels.includes("VICTORY!"), `labels: ${won.labels}`);
  autopilotRoute = route;
  await waitForState(page, (s) => s.level === "Level_02", { timeout: 30_000, what: "Level_02" });
  await page.close();

  const again = await openPage("");
  const s = await ready(again.page);
  assert.equal(s.level, "Level_02");
  assert.ok(s.labels.includes("LEVEL 2"), `labels after the reload: ${s.labels}`);
  const shot = await screenshot(again.page, "level-2-after-reload");
  assert.ok(shot.colours > 20);
  assert.deepEqual(problems, []);
  assert.deepEqual(again.problems, []);
  await again.page.close();
});

test("Level_01 by touch: wrong-way swerves and a loss, Retry, then a win along the autopilot's path; the page's replay plays natively", LEVEL_LIMIT, async () => {
  let route = autopilotRoute;
  if (!route) {
    const bot = await openPage("?bot&fresh");
    route = (await followAutopilot(bot.page)).route;
    await bot.page.close();
  }
  assert.ok(route.length > 100, `the path has ${route.length} points`);
  const xAt = (z) => {
    if (z <= route[0][0]) return route[0][1];
    for (let i = 1; i < route.length; ++i) {
      const [z1, x1] = route[i];
      if (z1 < z) continue;
      const [z0, x0] = route[i - 1];
      return z1 === z0 ? x1 : x0 + ((x1 - x0) * (z - z0)) / (z1 - z0);
    }
    return route[route.length - 1][1];
  };

  const { page, problems } = await openPage("?fresh&dev", { beforeLoad: recordVibrations });
  // One device pixel a CSS pixel: software drawing of fewer pixels keeps the frames (and
  // so this loop's steering) prompt on a slow machine.
  const screen = await page.context().newCDPSession(page);
  await screen.send("Emulation.setDeviceMetricsOverride", { ...PHONE.viewport, deviceScaleFactor: 1, mobile: true });
  await ready(page);

  // A finger held on the pad, moved sideways by as much as the runner is off the path:
  // the pad gives a full steer for 150 of the Screen's 1080 units, 50 CSS pixels here.
  const finger = await page.context().newCDPSession(page);
  const touch = (type, x, y) =>
    finger.send("Input.dispatchTouchEvent", { type, touchPoints: type === "touchEnd" ? [] : [{ x, y, id: 1 }] });
  const down = { x: PHONE.viewport.width / 2, y: PHONE.viewport.height * 0.7 };
  const fullSteer = (150 / 1080) * PHONE.viewport.width;
  const end = Date.now() + 240_000;

  // The first run: a few swerves the wrong way, then back to the middle of the track and
  // held there, where a runner that is never steered loses.
  let start = await centreOf(page, "Start");
  await page.touchscreen.tap(start.x, start.y);
  let s = await waitForState(page, (st) => st.playing, { timeout: 10_000, what: "the first run to start" });
  await touch("touchStart", down.x, down.y);
  for (let swerve = 0; swerve < 3 && s.results === 0; ++swerve) {
    const wrongWay = xAt(s.runner.z + 3) > s.runner.x ? -1 : 1;
    await touch("touchMove", down.x + wrongWay * fullSteer, down.y);
    await page.waitForTimeout(400);
    await touch("touchMove", down.x, down.y);
    await page.waitForTimeout(300);
    s = await state(page);
  }
  while (Date.now() < end && s.results === 0) {
    const steer = s.runner ? Math.max(-1, Math.min(1, -s.runner.x / 0.4)) : 0;
    await touch("touchMove", down.x + steer * fullSteer, down.y);
    s = await state(page);
  }
  await touch("touchEnd");
  assert.equal(s.result, "lost", "the wrong-way run is lost");
  await page.waitForTimeout(1000);
  const retry = await centreOf(page, "Retry");
  await page.touchscreen.tap(retry.x, retry.y);
  await waitForState(page, (st) => st.labels.includes("TAP TO START") && !st.playing && st.runner?.z < 0.1, {
    timeout: 30_000,
    what: "Level_01 again after Retry",
  });
  await page.waitForTimeout(1200);  // the transition overlay takes presses for a second

  // The second run along the autopilot's path.
  start = await centreOf(page, "Start");
  await page.touchscreen.tap(start.x, start.y);
  await waitForState(page, (st) => st.playing, { timeout: 10_000, what: "the second run to start" });
  await touch("touchStart", down.x, down.y);
  s = await state(page);
  while (Date.now() < end && !s.fighting && s.results === 1) {
    const off = xAt(s.runner.z + 0.6) - s.runner.x;  // a little ahead, for the loop's delay
    const steer = Math.max(-1, Math.min(1, off / 0.4));
    await touch("touchMove", down.x + steer * fullSteer, down.y);
    s = await state(page);
  }
  await touch("touchEnd");
  await finger.detach();
  await screenshot(page, "touch-king-fight");
  // The King fight: tap, tap.
  while (Date.now() < end && s.results === 1) {
    await page.touchscreen.tap(down.x, down.y);
    await page.waitForTimeout(100);
    s = await state(page);
  }
  assert.equal(s.results, 2, "the second run was decided");
  assert.equal(s.result, "won", `the run by touch ended ${s.result}`);
  const vibrations = await page.evaluate(() => window.vibrations);
  assert.ok(vibrations.length > 0, "a run by touch vibrates the phone");
  assert.ok(vibrations.every((p) => Array.isArray(p) && p.every((ms) => ms > 0 && ms < 1000)), `${vibrations}`);
  await page.waitForTimeout(1000);
  await screenshot(page, "touch-victory");
  const next = await centreOf(page, "Continue");
  await page.touchscreen.tap(next.x, next.y);
  // Continue may bring the full-screen ad first; a player closes it with its cross.
  s = await waitForState(page, (st) => st.interstitial || (st.level === "Level_02" && st.labels.includes("LEVEL 2")), {
    timeout: 30_000,
    what: "the ad or Level_02 after Continue",
  });
  if (s.interstitial) {
    await screenshot(page, "touch-interstitial");
    const cross = await centreOf(page, "InterstitialClose");
    await page.touchscreen.tap(cross.x, cross.y);
    await waitForState(page, (st) => st.level === "Level_02" && st.labels.includes("LEVEL 2"), {
      timeout: 30_000,
      what: "Level_02 after the ad was closed",
    });
  }
  assert.deepEqual(problems, []);

  // The replay, as a tester takes it: the "save replay" link under the game.
  await page.waitForTimeout(1500);  // past the transition, for the picture
  await screenshot(page, "replay-link");
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#replays .replay-current")]);
  const replay = path.join(pictures, "touch-replay.txt");
  await download.saveAs(replay);
  await page.close();
  const text = readFileSync(replay, "utf8");
  assert.match(text, /^crownrun-replay 1\nmade-by web|^crownrun-replay 1\n/);
  assert.match(text, /\nmade-by web\n/);
  assert.ok((text.match(/ down /g) || []).length >= 3, "the touches are in it");

  // Played natively (g++, glibc), every state hash matches the page's (clang, WebAssembly).
  const native = path.join(repository, "build", "default", "crownrun");
  assert.ok(existsSync(native), `${native} is built (cmake --build --preset default)`);
  const run = spawnSync(native, ["sim", "--content", path.join(repository, "content"), "--input", replay], {
    encoding: "utf8",
    timeout: 120_000,
  });
  const said = `${run.stdout}${run.stderr}`;
  assert.equal(run.status, 0, said);
  assert.match(said, /Level_01 {2}lost/);
  const played = /replay played to its end: (\d+) steps, (\d+) state hashes matched/.exec(said);
  assert.ok(played, said);
  assert.ok(Number(played[2]) >= 30, `half a minute and more of state hashes: ${said}`);
  assert.match(said, /Level_01 {2}won/);
});

test("a replay recorded natively plays on the page with every state hash matching; a changed one stops where it diverges", LIMIT, async () => {
  const native = path.join(repository, "build", "default", "crownrun");
  assert.ok(existsSync(native), `${native} is built (cmake --build --preset default)`);
  const folder = mkdtempSync(path.join(tmpdir(), "crownrun-replay-"));
  const timeline = path.join(folder, "input.txt");
  const replay = path.join(folder, "replay.txt");
  writeFileSync(timeline, "1.5 click Start\n3 axis Horizontal 0.3\n4 axis Horizontal -0.2\n5 axis Horizontal 0\n");
  const made = spawnSync(native, ["sim", "--content", path.join(repository, "content"), "--fresh", "--level", "2",
    "--input", timeline, "--seconds", "8", "--record", replay], { encoding: "utf8", timeout: 60_000 });
  assert.equal(made.status, 1, `${made.stdout}${made.stderr}`);  // out of time after 8 s, as asked
  const text = readFileSync(replay, "utf8");
  rmSync(folder, { recursive: true, force: true });

  const serve = (body) => async (route) => route.fulfill({ status: 200, contentType: "text/plain", body });
  const played = await openPage("?replay=native-replay.txt", {
    beforeLoad: () => localStorage.setItem("crownrun.prefs.LevelIndex", "i5"),
    prepare: (page) => page.route("**/native-replay.txt", serve(text)),
  });
  const message = played.page.locator("#message");
  await message.waitFor({ state: "visible", timeout: 60_000 });
  assert.match(await message.textContent(), /The replay played to its end: 480 steps, 8 state hashes matched\./);
  const s = await state(played.page);
  assert.equal(s.level, "Level_02", "the replay's level, not the one the page had stored");
  assert.equal(await played.page.evaluate(() => localStorage.getItem("crownrun.prefs.LevelIndex")), "i5",
    "the player's own settings are untouched");
  await screenshot(played.page, "replay-played");
  assert.deepEqual(played.problems, []);
  await played.page.close();

  // Start pressed a step later: caught at the next hash, and the page says so.
  const moved = text.replace("@90 click Start\n", "@91 click Start\n");
  assert.notEqual(moved, text);
  const changed = await openPage("?replay=moved-replay.txt", {
    prepare: (page) => page.route("**/moved-replay.txt", serve(moved)),
  });
  const stop = changed.page.locator("#message");
  await stop.waitFor({ state: "visible", timeout: 60_000 });
  assert.match(await stop.textContent(), /^The replay diverged at step 120, 2\.00 s: Player at \(/);
  await changed.page.close();
});

test("a browser without WebGL 2 gets a message on the page", LIMIT, async () => {
  const page = await browser.context.newPage();
  await page.addInitScript(() => {
    const original = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === "webgl2" ? null : original.call(this, kind, ...rest);
    };
  });
  await page.goto(site.url, { timeout: 30_000 });
  const message = page.locator("#message");
  await message.waitFor({ state: "visible", timeout: 10_000 });
  assert.match(await message.textContent(), /needs WebGL 2/);
  await screenshot(page, "no-webgl2");
  await page.close();
});

test("content that does not arrive gets a message on the page", LIMIT, async () => {
  const page = await browser.context.newPage();
  await page.route("**/crownrun.data", (route) => route.fulfill({ status: 404, body: "gone" }));
  await page.goto(site.url, { timeout: 30_000 });
  const message = page.locator("#message");
  await message.waitFor({ state: "visible", timeout: 15_000 });
  assert.match(await message.textContent(), /content did not load/);
  await page.close();
});

test("a crash of the program gets a message on the page", LIMIT, async () => {
  const { page } = await openPage("?fresh", {
    beforeLoad: () => {
      for (const name of ["drawArrays", "drawElements"]) {
        const original = WebGL2RenderingContext.prototype[name];
        WebGL2RenderingContext.prototype[name] = function (...args) {
          if (window.breakDrawing) throw new Error("the drawing broke");
          return original.apply(this, args);
        };
      }
    },
  });
  await ready(page);
  await page.evaluate(() => (window.breakDrawing = true));
  const message = page.locator("#message");
  await message.waitFor({ state: "visible", timeout: 10_000 });
  assert.match(await message.textContent(), /stopped after an error/);
  // It offers what was played up to the crash, to be seen again.
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#message .replay-current")]);
  const saved = path.join(pictures, "crash-replay.txt");
  await download.saveAs(saved);
  const text = readFileSync(saved, "utf8");
  assert.match(text, /^crownrun-replay 1\n/);
  assert.match(text, /\n@\d+ state [0-9a-f]{16} /, "with its state hashes up to the crash");
  assert.equal(await page.evaluate(() => localStorage.getItem("crownrun.replay.current")?.length), text.length,
    "and it is in the page's storage too");
  await screenshot(page, "crash-message");
  await page.close();
});
