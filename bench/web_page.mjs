// The page's weight and start: each file of build/web/page with its raw and gzip size, the
// total against the budget (2 MB gzip at most, what playable-ad networks take for a
// whole game; 900 kB aimed for), and the time from navigation to the first drawn frame
// in headless chromium as a phone (software WebGL 2, so slower than a real phone's GPU).
//
//   node bench/web_page.mjs [--loads N]     (after cmake --build --preset web)
//
// Exits 1 when the page is over the 2 MB budget or never draws.
import { readdirSync, readFileSync, statSync } from "node:fs";
import path from "node:path";
import { gzipSync } from "node:zlib";
import { launch, servePage, pageFolder } from "../tests/browser/phone.mjs";

const LIMIT = 2 * 1000 * 1000;
const AIMED = 900 * 1000;

let loads = 3;
const args = process.argv.slice(2);
for (let i = 0; i < args.length; ++i) {
  if (args[i] === "--loads" && /^\d+$/.test(args[i + 1] || "") && Number(args[i + 1]) > 0) loads = Number(args[++i]);
  else {
    console.error(`web_page: unknown or bad option '${args[i]}' (try --loads N)`);
    process.exit(2);
  }
}

const files = readdirSync(pageFolder)
  .filter((name) => /^crownrun\.(html|js|wasm|data)$/.test(name))
  .sort();
if (!files.includes("crownrun.html")) {
  console.error(`web_page: ${pageFolder}/crownrun.html is not built (cmake --build --preset web)`);
  process.exit(2);
}

const kb = (bytes) => `${(bytes / 1000).toFixed(1)} kB`;
let raw = 0;
let gzip = 0;
console.log("file                 raw         gzip -9");
for (const name of files) {
  const content = readFileSync(path.join(pageFolder, name));
  const packed = gzipSync(content, { level: 9 }).length;
  raw += statSync(path.join(pageFolder, name)).size;
  gzip += packed;
  console.log(`${name.padEnd(18)} ${kb(content.length).padStart(10)} ${kb(packed).padStart(12)}`);
}
console.log(`${"total".padEnd(18)} ${kb(raw).padStart(10)} ${kb(gzip).padStart(12)}`);
console.log(
  `budget: ${kb(gzip)} of ${kb(LIMIT)} gzip (${gzip <= LIMIT ? "within" : "OVER"} the limit; ` +
    `${gzip <= AIMED ? "under" : "over"} the aimed-for ${kb(AIMED)})`,
);

const site = await servePage();
const browser = await launch();
const times = [];
try {
  for (let i = 0; i < loads; ++i) {
    const page = await browser.context.newPage();
    await page.goto(`${site.url}?fresh`, { timeout: 60_000 });
    await page.waitForFunction(() => performance.getEntriesByName("crownrun-first-frame").length > 0, null, {
      timeout: 60_000,
    });
    const ms = await page.evaluate(() => performance.getEntriesByName("crownrun-first-frame")[0].startTime);
    times.push(ms);
    await page.close();
  }
} finally {
  await browser.close();
  await site.close();
}
times.sort((a, b) => a - b);
const median = times[Math.floor(times.length / 2)];
console.log(
  `navigation to first frame: median ${median.toFixed(0)} ms over ${times.length} loads ` +
    `(${times.map((t) => t.toFixed(0)).join(", ")} ms), from 127.0.0.1 in headless chromium`,
);
process.exit(gzip <= LIMIT ? 0 : 1);
