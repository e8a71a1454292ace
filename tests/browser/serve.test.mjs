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
