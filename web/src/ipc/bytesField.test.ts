import { describe, expect, test } from "vitest";
import { readWithBytesField } from "./bytesField";

const encoder = new TextEncoder();

// The body cut into pieces of `size` bytes, as a stream may hand it over.
async function* inPieces(text: string, size: number): AsyncGenerator<Uint8Array> {
  const body = encoder.encode(text);
  for (let at = 0; at < body.length; at += size) yield body.slice(at, at + size);
}

function bytesOf(length: number): Uint8Array {
  return Uint8Array.from({ length }, (_, i) => (i * 37 + 11) & 0xff);
}

function replyText(bytes: Uint8Array): string {
  return JSON.stringify({ path: '/belgeler/"bytes":"ş.pdf', bytes: btoa(String.fromCharCode(...bytes)), pages: [{ wm: 1 }] });
}

describe("a reply's Base64 field read from its streamed body", () => {
  test.each([
    // Lengths 0 to 5 cover each padding; piece sizes cut the key, the text and its end anywhere.
    ...[0, 1, 2, 3, 4, 5, 300].flatMap((length) => [1, 3, 7, 64, 100000].map((piece) => [length, piece] as const)),
  ])("%i bytes in pieces of %i come back whole beside the rest of the reply", async (length, piece) => {
    const bytes = bytesOf(length);
    const reply = await readWithBytesField(inPieces(replyText(bytes), piece), "bytes", 10);
    expect(reply).toEqual({ path: '/belgeler/"bytes":"ş.pdf', bytes, pages: [{ wm: 1 }] });
  });

  test.each([
    ["text that is not Base64", '{"bytes":"AA*A"}'],
    ["text without its padding", '{"bytes":"AAA"}'],
    ["text after the padding", '{"bytes":"AA==AAAA"}'],
    ["too much padding", '{"bytes":"A==="}'],
    ["no such field", '{"other":"AAAA"}'],
    ["a field that does not end", '{"bytes":"AAAA'],
    ["the field inside another value", '{"inner":{"bytes":"AAAA"}}'],
    ["a body that is no JSON object", '["bytes":"AAAA"]'],
  ])("%s is refused", async (_, text) => {
    await expect(readWithBytesField(inPieces(text, 2), "bytes")).rejects.toThrow();
  });
});
