// The page's SHA-256 of a 50 MB document, taken in slices with a task turn
// after each as an opened document is hashed, against Node's own digest of
// the same bytes in one call. Prints the median time of each.
import { randomBytes, webcrypto } from "node:crypto";
import { sha256HexInSlices } from "../../web/src/lib/sha256InSlices";
import { median } from "./peerPage";

const kLength = 50 * 1024 * 1024;
const kRounds = 5;

async function secondsOf(run: () => unknown): Promise<number> {
  const start = performance.now();
  await run();
  return (performance.now() - start) / 1000;
}

test("SHA-256 of 50 MB", async () => {
  const bytes = new Uint8Array(randomBytes(kLength));
  const ours: number[] = [];
  const peer: number[] = [];
  for (let round = 0; round < kRounds; round += 1) {
    ours.push(await secondsOf(() => sha256HexInSlices(bytes)));
    peer.push(await secondsOf(() => webcrypto.subtle.digest("SHA-256", bytes)));
  }
  const line = (name: string, values: number[]) => `${name}: ${median(values).toFixed(3)} s (${Math.min(...values).toFixed(3)}-${Math.max(...values).toFixed(3)})`;
  console.log([line("page's SHA-256, 1 MiB slices", ours), line("Node's digest, one call", peer)].join("\n"));
  console.log(`ratio page / Node: ${(median(ours) / median(peer)).toFixed(2)}`);
});
