// What the browser tests and the page benchmark share: Debian's chromium started the
// way its software renderer draws WebGL 2 headless, a phone made of a browser context,
// the built page served on 127.0.0.1, and waits that always end.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { serve } from "../../scripts/serve-web.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
export const repository = path.resolve(here, "..", "..");
export const pageFolder = path.join(repository, "build", "web", "page");

/// A phone in portrait: touch, a mobile viewport, three device pixels to a CSS pixel.
export const PHONE = {
  viewport: { width: 360, height: 640 },
  deviceScaleFactor: 3,
  hasTouch: true,
  isMobile: true,
};

export function chromiumPath() {
  for (const candidate of [process.env.CROWNRUN_CHROMIUM, "/usr/bin/chromium"]) {
    if (candidate && existsSync(candidate)) return candidate;
  }
  try {
    return execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
  } catch {
    return "";
  }
}

/// Starts headless chromium with a user folder of its own; close() removes it.
export async function launch() {
  const executablePath = chromiumPath();
  if (!executablePath) throw new Error("chromium is not installed (scripts/setup.sh lists it)");
  const profile = mkdtempSync(path.join(tmpdir(), "crownrun-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath,
    headless: true,
    timeout: 60_000,
    ...PHONE,
    args: [
      "--use-gl=angle",
      "--use-angle=swiftshader",
      "--enable-unsafe-swiftshader",
      "--ignore-gpu-blocklist",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
      "--disable-quic",
      "--autoplay-policy=user-gesture-required",
    ],
  });
  return {
    context,
    async close() {
      await context.close().catch(() => {});
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/// Serves the built page on 127.0.0.1 (any free port).
export async function servePage() {
  if (!existsSync(path.join(pageFolder, "crownrun.html")))
    throw new Error(`${pageFolder}/crownrun.html is not built (cmake --build --preset web)`);
  const { server, url } = await serve({ root: pageFolder, host: "127.0.0.1", port: 0 });
  return { url, close: () => new Promise((resolve) => server.close(resolve)) };
}

/// The page's state through its hook (null before the program runs).
export function state(page) {
  return page.evaluate(() => (typeof crownrun !== "undefined" ? crownrun.state() : null));
}

/// Polls `test(state)` until it holds; throws with the last state after `timeout` ms.
export async function waitForState(page, test, { timeout = 30_000, what = "the page" } = {}) {
  const end = Date.now() + timeout;
  let last = null;
  while (Date.now() < end) {
    last = await state(page).catch(() => null);
    if (last && test(last)) return last;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`timed out after ${timeout} ms waiting for ${what}; last state: ${JSON.stringify(last)}`);
}
