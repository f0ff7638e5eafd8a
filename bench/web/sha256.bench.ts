// The page's SHA-256 of a 50 MB document, handed over in pieces of 64 KiB as
// a streamed reply gives them, against Node's own digest of the same bytes
// in one call; and the whole streamed reading of its reply (Base64 decoded
// and hashed as it arrives). Prints the median time of each.
import { randomBytes, webcrypto } from "node:crypto";
import { readWithBytesField } from "../../web/src/ipc/bytesField";
import { Sha256 } from "../../web/src/lib/sha256";
import { median } from "./peerPage";

const kLength = 50 * 1024 * 1024;
const kPiece = 64 * 1024;
const kRounds = 5;

function* inPieces(bytes: Uint8Array): Generator<Uint8Array> {
  for (let at = 0; at < bytes.length; at += kPiece) yield bytes.subarray(at, at + kPiece);
}

async function* bodyPieces(body: Uint8Array): AsyncGenerator<Uint8Array> {
  yield* inPieces(body);
}

async function secondsOf(run: () => unknown): Promise<number> {
  const start = performance.now();
  await run();
  return (performance.now() - start) / 1000;
}

test("SHA-256 of 50 MB", async () => {
  const bytes = new Uint8Array(randomBytes(kLength));
  const body = new TextEncoder().encode(JSON.stringify({ path: "/a.pdf", bytes_base64: Buffer.from(bytes).toString("base64"), pages: [] }));
  const ours: number[] = [];
  const peer: number[] = [];
  const reading: number[] = [];
  for (let round = 0; round < kRounds; round += 1) {
    ours.push(
      await secondsOf(() => {
        const hash = new Sha256();
        for (const piece of inPieces(bytes)) hash.update(piece);
        return hash.hex();
      }),
    );
    peer.push(await secondsOf(() => webcrypto.subtle.digest("SHA-256", bytes)));
    reading.push(await secondsOf(() => readWithBytesField(bodyPieces(body), "bytes_base64", body.length)));
  }
  const line = (name: string, values: number[]) => `${name}: ${median(values).toFixed(3)} s (${Math.min(...values).toFixed(3)}-${Math.max(...values).toFixed(3)})`;
  console.log([line("page's SHA-256, 64 KiB pieces", ours), line("Node's digest, one call", peer), line("reply read: decode + hash", reading)].join("\n"));
  console.log(`ratio page / Node: ${(median(ours) / median(peer)).toFixed(2)}`);
});
