// tools/web/serve.mjs -- serves a folder on this machine only (127.0.0.1) for the browser:
// the built page for ./web, the page and its replays for the tests.
//   node tools/web/serve.mjs FOLDER [--port N]
// Without --port it takes 8000, or the next free port after it.
import { createServer } from "node:http";
import { readFile, stat } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".keys": "text/plain; charset=utf-8",
  ".txt": "text/plain; charset=utf-8",
  ".png": "image/png",
};

// Maps a URL path to a file under one of the folders: `folders` is {"/": dir, "/prefix/": dir}.
async function resolve(folders, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  const prefixes = Object.keys(folders).sort((a, b) => b.length - a.length);
  for (const prefix of prefixes) {
    if (!decoded.startsWith(prefix)) continue;
    const root = path.resolve(folders[prefix]);
    let file = path.resolve(root, "." + path.sep + decoded.slice(prefix.length));
    // Nothing outside the folder, whatever the path says.
    if (file !== root && !file.startsWith(root + path.sep)) return null;
    try {
      if ((await stat(file)).isDirectory()) file = path.join(file, "index.html");
      await stat(file);
      return file;
    } catch {
      return null;
    }
  }
  return null;
}

// Starts serving; resolves to {server, url}. Port 0 takes any free port; a port in use is
// followed by the next ones, up to `tries` of them.
export function serve(folders, { port = 8000, tries = 20 } = {}) {
  if (typeof folders === "string") folders = { "/": folders };
  const server = createServer(async (req, res) => {
    const urlPath = new URL(req.url, "http://127.0.0.1").pathname;
    const file = req.method === "GET" || req.method === "HEAD" ? await resolve(folders, urlPath) : null;
    if (!file) {
      res.writeHead(404, { "Content-Type": "text/plain; charset=utf-8" });
      res.end("not found\n");
      return;
    }
    try {
      const body = await readFile(file);
      res.writeHead(200, {
        "Content-Type": TYPES[path.extname(file)] || "application/octet-stream",
        "Content-Length": body.length,
        // A rebuilt page must be seen at the next reload.
        "Cache-Control": "no-cache",
      });
      res.end(req.method === "HEAD" ? undefined : body);
    } catch {
      res.writeHead(500);
      res.end();
    }
  });
  return new Promise((resolvePromise, reject) => {
    let attempt = 0;
    const listen = (p) => server.listen(p, "127.0.0.1");
    server.on("error", (e) => {
      if (e.code === "EADDRINUSE" && port !== 0 && ++attempt < tries) listen(port + attempt);
      else reject(e);
    });
    server.on("listening", () => {
      resolvePromise({ server, url: `http://127.0.0.1:${server.address().port}/` });
    });
    listen(port);
  });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  let port = 8000;
  const folder = args.find((a, i) => !a.startsWith("--") && args[i - 1] !== "--port");
  const p = args.indexOf("--port");
  if (p >= 0) port = Number(args[p + 1]);
  if (!folder || !Number.isInteger(port) || port < 0 || port > 65535) {
    console.error("usage: node tools/web/serve.mjs FOLDER [--port N]");
    process.exit(2);
  }
  serve(folder, { port }).then(
    ({ url }) => {
      console.log(`Kestrel is served at ${url}`);
      console.log(`Open ${url} in your browser (Ctrl+C here stops it).`);
    },
    (e) => {
      console.error(`serve: ${e.message}`);
      process.exit(1);
    },
  );
}
