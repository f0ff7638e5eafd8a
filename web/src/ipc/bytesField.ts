// A large reply's Base64 field decoded to bytes while the reply's body
// streams in, so neither the body nor the field's text is ever held whole:
// the rest of the reply (small) is parsed as JSON with that text cut out.

import { decodeBase64 } from "../lib/base64";

const kQuote = 0x22;
const kPad = 0x3d;
const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const kSextet = (() => {
  const table = new Int16Array(256).fill(-1);
  for (let i = 0; i < kAlphabet.length; i += 1) table[kAlphabet.charCodeAt(i)] = i;
  return table;
})();

function notBase64(): never {
  throw new Error("not Base64");
}

// Standard Base64 with its padding, as the native side writes it, taken in
// pieces of any length; nothing may follow the padding.
class Base64Decoder {
  private bytes: Uint8Array;
  private length = 0;
  private group = 0;
  private sextets = 0;
  private padding = 0;

  constructor(expected: number) {
    this.bytes = new Uint8Array(Math.max(expected, 1024));
  }

  // Whole groups of four plain characters take the quick way; a group cut
  // between pieces, the padding and anything that is not Base64 go one
  // character at a time. Quick matters: the body's pieces wait in memory
  // until they are decoded.
  take(text: Uint8Array): void {
    if (this.length + Math.ceil(text.length / 4) * 3 + 3 > this.bytes.length) this.grow(text.length);
    let at = 0;
    while (this.sextets !== 0 && at < text.length) this.takeChar(text[at++]!);
    if (this.padding === 0) at = this.takeGroups(text, at);
    while (at < text.length) this.takeChar(text[at++]!);
  }

  finish(): Uint8Array {
    if (this.sextets !== 0) notBase64();
    return this.bytes.subarray(0, this.length);
  }

  private takeGroups(text: Uint8Array, from: number): number {
    const bytes = this.bytes;
    let out = this.length;
    let at = from;
    for (; at + 4 <= text.length; at += 4) {
      const a = kSextet[text[at]!]!;
      const b = kSextet[text[at + 1]!]!;
      const c = kSextet[text[at + 2]!]!;
      const d = kSextet[text[at + 3]!]!;
      if ((a | b | c | d) < 0) break;
      const group = (a << 18) | (b << 12) | (c << 6) | d;
      bytes[out] = group >> 16;
      bytes[out + 1] = (group >> 8) & 0xff;
      bytes[out + 2] = group & 0xff;
      out += 3;
    }
    this.length = out;
    return at;
  }

  private takeChar(char: number): void {
    if (char === kPad) {
      this.padding += 1;
      this.group <<= 6;
      this.sextets += 1;
    } else {
      const sextet = kSextet[char]!;
      if (sextet < 0 || this.padding > 0) notBase64();
      this.group = (this.group << 6) | sextet;
      this.sextets += 1;
    }
    if (this.sextets === 4) this.flushGroup();
  }

  private flushGroup(): void {
    if (this.padding > 2) notBase64();
    this.bytes[this.length++] = this.group >> 16;
    if (this.padding < 2) this.bytes[this.length++] = (this.group >> 8) & 0xff;
    if (this.padding < 1) this.bytes[this.length++] = this.group & 0xff;
    this.group = 0;
    this.sextets = 0;
  }

  private grow(more: number): void {
    const bigger = new Uint8Array(Math.max(this.bytes.length * 2, this.length + more));
    bigger.set(this.bytes.subarray(0, this.length));
    this.bytes = bigger;
  }
}

function concat(pieces: Uint8Array[]): Uint8Array {
  const whole = new Uint8Array(pieces.reduce((sum, piece) => sum + piece.length, 0));
  let at = 0;
  for (const piece of pieces) {
    whole.set(piece, at);
    at += piece.length;
  }
  return whole;
}

function indexOf(body: Uint8Array, needle: Uint8Array): number {
  const first = needle[0]!;
  for (let at = body.indexOf(first); at !== -1; at = body.indexOf(first, at + 1)) {
    let i = 1;
    while (i < needle.length && body[at + i] === needle[i]) i += 1;
    if (i === needle.length) return at;
  }
  return -1;
}

// The reply (a JSON object) with `field` as bytes; throws when the body is
// not such an object or the field's text is not standard Base64.
// `expectedLength` (the body's length when known) sizes the bytes up front.
export async function readWithBytesField(
  chunks: AsyncIterable<Uint8Array>,
  field: string,
  expectedLength = 0,
): Promise<Record<string, unknown>> {
  const key = new TextEncoder().encode(JSON.stringify(field) + ':"');
  const decoder = new Base64Decoder(Math.ceil((expectedLength * 3) / 4));
  // Everything but the field's text, in order; `carry` holds the end of what
  // was searched, so a key cut between two pieces is still found.
  const rest: Uint8Array[] = [];
  let carry = new Uint8Array(0);
  let state: "before" | "field" | "after" = "before";
  for await (let chunk of chunks) {
    if (state === "before") {
      const searched = concat([carry, chunk]);
      const found = indexOf(searched, key);
      if (found === -1) {
        rest.push(chunk.slice());
        carry = searched.slice(Math.max(0, searched.length - key.length + 1));
        continue;
      }
      const textStart = found + key.length - carry.length;
      rest.push(chunk.slice(0, textStart));
      chunk = chunk.subarray(textStart);
      state = "field";
    }
    if (state === "field") {
      const end = chunk.indexOf(kQuote);
      decoder.take(end === -1 ? chunk : chunk.subarray(0, end));
      if (end === -1) continue;
      chunk = chunk.subarray(end);
      state = "after";
    }
    rest.push(chunk.slice());
  }
  if (state !== "after") throw new Error("no such field");
  const reply: unknown = JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(concat(rest)));
  if (typeof reply !== "object" || reply === null || Array.isArray(reply)) throw new Error("not an object");
  const record = reply as Record<string, unknown>;
  if (record[field] !== "") throw new Error("field not at the top");
  record[field] = decoder.finish();
  return record;
}

// A field read with `bytesField`: bytes already when the reply was fetched,
// its Base64 text when it came inline. Throws when the text is not Base64.
export function fieldBytes(value: string | Uint8Array): Uint8Array {
  return value instanceof Uint8Array ? value : decodeBase64(value);
}
