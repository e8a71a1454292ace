// The page's file server hands out files of its folder and nothing outside it.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { resolveInside } from "../../scripts/serve-web.mjs";

const root = path.resolve("/srv/page");

test("request paths resolve inside the served folder or not at all", () => {
  const cases = [
    ["/crownrun.html", path.join(root, "crownrun.html")],
    ["/crownrun.html?bot&fresh", path.join(root, "crownrun.html")],
    ["/a/../crownrun.js", path.join(root, "crownrun.js")],
    ["/", root],
    ["/../etc/passwd", path.join(root, "etc/passwd")],  // clamped at the folder, never above it
    ["/%2e%2e/%2e%2e/etc/passwd", path.join(root, "etc/passwd")],
    ["/..%2f..%2fetc%2fpasswd", path.join(root, "etc/passwd")],
    ["/crownrun.html%00.png", null],
    ["/%E0%A4%A", null],  // not decodable
  ];
  for (const [request, expected] of cases) assert.equal(resolveInside(root, request), expected, request);
});

// What the folder holds is served only when it is a regular file inside it once every
// link is followed: a link out of it, or a FIFO (which would hold the response open),
// is not found.
test("links out of the folder and special files are not served", async () => {
  const { mkdtempSync, writeFileSync, symlinkSync, mkdirSync } = await import("node:fs");
  const { execFileSync } = await import("node:child_process");
  const os = await import("node:os");
  const { serve } = await import("../../scripts/serve-web.mjs");
  const outside = mkdtempSync(path.join(os.tmpdir(), "serve-outside-"));
  writeFileSync(path.join(outside, "secret.txt"), "not for the page\n");
  const folder = mkdtempSync(path.join(os.tmpdir(), "serve-root-"));
  writeFileSync(path.join(folder, "crownrun.html"), "<!doctype html>\n");
  mkdirSync(path.join(folder, "sub"));
  writeFileSync(path.join(folder, "sub", "a.js"), "1;\n");
  symlinkSync("/etc/passwd", path.join(folder, "leak.txt"));
  symlinkSync(path.join(outside, "secret.txt"), path.join(folder, "secret.txt"));
  symlinkSync(outside, path.join(folder, "away"));
  symlinkSync(path.join(folder, "sub", "a.js"), path.join(folder, "inside.js"));
  execFileSync("mkfifo", [path.join(folder, "pipe.js")]);
  const { server, url } = await serve({ root: folder, port: 0 });
  const origin = new URL(url).origin;
  try {
    const cases = [
      ["/crownrun.html", 200],
      ["/", 200],
      ["/sub/a.js", 200],
      ["/inside.js", 200],  // a link that stays inside is fine
      ["/leak.txt", 404],
      ["/secret.txt", 404],
      ["/away/secret.txt", 404],
      ["/pipe.js", 404],
      ["/missing.js", 404],
    ];
    for (const [request, status] of cases) {
      const response = await fetch(origin + request, { signal: AbortSignal.timeout(5000) });
      const body = await response.text();
      assert.equal(response.status, status, request);
      assert.ok(!body.includes("root:") && !body.includes("not for the page"), request);
    }
  } finally {
    server.close();
  }
});
