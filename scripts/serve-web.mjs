// A small static file server for the built page (build/web/page), for `./play --web`, the
// browser tests and the page benchmark. It serves regular files of one folder and
// nothing outside it, links followed, to GET and HEAD only, with the types browsers need (application/wasm for
// streaming compilation). No caching: a rebuilt page is what the next load gets.
//
//   node scripts/serve-web.mjs [--root DIR] [--host ADDR] [--port N]
//
// prints "Serving DIR at http://ADDR:PORT/crownrun.html" and runs until stopped. The
// default address is 127.0.0.1 (this machine only); --host 0.0.0.0 lets a phone on the
// same network in.
import { createServer } from "node:http";
import { createReadStream, promises as fs } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".json": "application/json",
  ".png": "image/png",
  ".css": "text/css; charset=utf-8",
};

/// The file under `root` that a request path names, or null when it leaves the folder
/// or is not a plain path.
export function resolveInside(root, requestPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(requestPath.split("?")[0].split("#")[0]);
  } catch {
    return null;
  }
  if (decoded.includes("\0")) return null;
  const base = path.resolve(root);
  const file = path.resolve(base, "." + path.posix.normalize("/" + decoded));
  if (file !== base && !file.startsWith(base + path.sep)) return null;
  return file;
}

/// The regular file a request path names, after following every link, with its stat;
/// null when it is not one or lies outside `root` once links are followed (a link out of
/// the folder, a FIFO or a device would otherwise be handed out or block the response).
export async function openInside(root, requestPath) {
  let file = resolveInside(root, requestPath);
  if (!file) return null;
  try {
    const base = await fs.realpath(root);
    let real = await fs.realpath(file);
    let stat = await fs.stat(real);
    if (stat.isDirectory()) {
      real = await fs.realpath(path.join(real, "crownrun.html"));
      stat = await fs.stat(real);
    }
    if (real !== base && !real.startsWith(base + path.sep)) return null;
    if (!stat.isFile()) return null;
    return { file: real, stat };
  } catch {
    return null;
  }
}

/// Starts serving `root`; resolves to { server, url } once listening (port 0: any free one).
export function serve({ root, host = "127.0.0.1", port = 8080, quiet = true } = {}) {
  const server = createServer(async (request, response) => {
    const send = (status, text) => {
      response.writeHead(status, { "Content-Type": "text/plain; charset=utf-8" });
      response.end(request.method === "HEAD" ? undefined : text + "\n");
    };
    if (request.method !== "GET" && request.method !== "HEAD") {
      response.setHeader("Allow", "GET, HEAD");
      return send(405, "method not allowed");
    }
    const found = await openInside(root, request.url || "/");
    if (!found) return send(404, "not found");
    const { file, stat } = found;
    try {
      response.writeHead(200, {
        "Content-Type": TYPES[path.extname(file)] || "application/octet-stream",
        "Content-Length": stat.size,
        "Cache-Control": "no-store",
      });
      if (request.method === "HEAD") return response.end();
      createReadStream(file).on("error", () => response.destroy()).pipe(response);
    } catch {
      send(404, "not found");
    }
    if (!quiet) console.log(`${request.method} ${request.url}`);
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, host, () => {
      const { port: bound } = server.address();
      const shown = host.includes(":") ? `[${host}]` : host;
      resolve({ server, url: `http://${shown}:${bound}/crownrun.html` });
    });
  });
}

function parseArguments(argv) {
  const here = path.dirname(fileURLToPath(import.meta.url));
  const options = { root: path.join(here, "..", "build", "web", "page"), host: "127.0.0.1", port: 8080 };
  for (let i = 0; i < argv.length; ++i) {
    const value = () => {
      if (i + 1 >= argv.length) throw new Error(`${argv[i]} needs a value`);
      return argv[++i];
    };
    switch (argv[i]) {
      case "--root": options.root = value(); break;
      case "--host": options.host = value(); break;
      case "--port": {
        const text = value();
        const port = Number(text);
        if (!/^\d+$/.test(text) || port > 65535) throw new Error(`--port needs a number from 0 to 65535, not '${text}'`);
        options.port = port;
        break;
      }
      default: throw new Error(`unknown option '${argv[i]}'`);
    }
  }
  return options;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  let options;
  try {
    options = parseArguments(process.argv.slice(2));
  } catch (error) {
    console.error(`serve-web: ${error.message}`);
    process.exit(2);
  }
  try {
    await fs.access(path.join(options.root, "crownrun.html"));
  } catch {
    console.error(`serve-web: ${options.root}/crownrun.html is not there; build the web preset first`);
    process.exit(3);
  }
  try {
    const { url } = await serve({ ...options, quiet: false });
    console.log(`Serving ${path.resolve(options.root)} at ${url}`);
    console.log("Stop with Ctrl+C.");
  } catch (error) {
    console.error(`serve-web: can't listen on ${options.host}:${options.port}: ${error.message}`);
    process.exit(1);
  }
}
