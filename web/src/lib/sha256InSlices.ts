// The SHA-256 of a large buffer taken a slice at a time, giving the script
// thread back after each slice, so the page keeps drawing while it hashes.
import { Sha256 } from "./sha256";

const kSliceLength = 1024 * 1024;

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

// Resolves with the digest in lower-case hexadecimal, always after at least
// one task turn. The bytes are read in place, never copied.
export async function sha256HexInSlices(bytes: Uint8Array): Promise<string> {
  const hash = new Sha256();
  let at = 0;
  do {
    hash.update(bytes.subarray(at, at + kSliceLength));
    at += kSliceLength;
    await nextTask();
  } while (at < bytes.length);
  return hash.hex();
}
