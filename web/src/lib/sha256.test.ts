import { randomBytes, webcrypto } from "node:crypto";
import { describe, expect, test } from "vitest";
import { Sha256 } from "./sha256";

async function reference(bytes: Uint8Array): Promise<string> {
  const digest = await webcrypto.subtle.digest("SHA-256", bytes);
  return Buffer.from(digest).toString("hex");
}

function hashInPieces(bytes: Uint8Array, sizes: (index: number) => number): string {
  const hash = new Sha256();
  for (let at = 0, i = 0; at < bytes.length; i += 1) {
    const end = Math.min(bytes.length, at + sizes(i));
    hash.update(bytes.subarray(at, end));
    at = end;
  }
  return hash.hex();
}

// Lengths around the block (64) and the room left for the length (56).
const kLengths = [0, 1, 55, 56, 63, 64, 65, 119, 120, 3 * 1024 * 1024 + 17];
const kPieces: [string, (index: number) => number][] = [
  ["whole", () => Number.MAX_SAFE_INTEGER],
  ["of 1 byte", () => 1],
  ["of 63 bytes", () => 63],
  ["of 64 bytes", () => 64],
  ["of 65 bytes", () => 65],
  ["of 0 to 199 bytes, some empty", (i) => (i * 7919) % 200],
  ["of 100,003 bytes", () => 100_003],
];

describe("SHA-256 over bytes given in pieces", () => {
  test.each(kLengths)("%i random bytes give the reference digest however they are cut", async (length) => {
    const bytes = new Uint8Array(randomBytes(length));
    const expected = await reference(bytes);
    for (const [name, sizes] of kPieces) expect([name, hashInPieces(bytes, sizes)]).toEqual([name, expected]);
  });

  test("the digest of the empty input and of \"abc\" are the published ones", () => {
    const abc = new Sha256();
    abc.update(new TextEncoder().encode("abc"));
    expect([new Sha256().hex(), abc.hex()]).toEqual([
      "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
      "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
    ]);
  });
});
