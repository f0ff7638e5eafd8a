// A loopback server for the built page, sending the shell's policy on pages
// with the hashes of the build's scripts, and large IPC replies once each.
import { createHash, randomBytes } from "node:crypto";
import { readdirSync, readFileSync, statSync } from "node:fs";
import { createServer, type Server } from "node:http";
import { extname, join, normalize, resolve } from "node:path";

const kPolicy =
  "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; " +
  "script-src 'self' 'wasm-unsafe-eval'; worker-src 'self' blob:; connect-src 'self'; " +
  "object-src 'none'; base-uri 'none'; form-action 'none'; frame-src 'none'";

const kTypes: Record<string, string> = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".mjs": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".json": "application/json",
  ".woff2": "font/woff2",
  ".wasm": "application/wasm",
};

function filesUnder(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? filesUnder(path) : [path];
  });
}

function policyWithHashes(dist: string): string {
  const hashes = filesUnder(dist)
    .filter((path) => /\.m?js$/.test(path))
    .map((path) => `'sha256-${createHash("sha256").update(readFileSync(path)).digest("base64")}'`);
  return kPolicy.replace("script-src 'self' 'wasm-unsafe-eval'", `script-src 'self' 'wasm-unsafe-eval' ${hashes.join(" ")}`);
}

export interface PageServer {
  origin: string;
  addBlob(body: unknown): string;
  close(): Promise<void>;
}

export async function startPageServer(dist = resolve(import.meta.dirname, "../dist")): Promise<PageServer> {
  const policy = policyWithHashes(dist);
  const blobs = new Map<string, string>();
  const server: Server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname);
    if (path.startsWith("/__ipc/")) {
      const body = blobs.get(path.slice("/__ipc/".length));
      blobs.delete(path.slice("/__ipc/".length));
      res.writeHead(body === undefined ? 404 : 200, { "Content-Type": "application/json" });
      res.end(body ?? "");
      return;
    }
    let file = normalize(join(dist, path));
    if (!file.startsWith(dist) || !statSync(file, { throwIfNoEntry: false })?.isFile()) file = join(dist, "index.html");
    const type = kTypes[extname(file)] ?? "application/octet-stream";
    const headers: Record<string, string> = { "Content-Type": type };
    if (type === "text/html") headers["Content-Security-Policy"] = policy;
    res.writeHead(200, headers);
    res.end(readFileSync(file));
  });
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  const address = server.address();
  const port = typeof address === "object" && address ? address.port : 0;
  return {
    origin: `http://127.0.0.1:${port}`,
    addBlob(body) {
      const token = randomBytes(16).toString("hex");
      blobs.set(token, JSON.stringify(body));
      return token;
    },
    close: () => new Promise((done) => server.close(() => done())),
  };
}
