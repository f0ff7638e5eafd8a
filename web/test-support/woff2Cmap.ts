// The code points a WOFF2 font maps to glyphs, read from its cmap table.
import { brotliDecompressSync } from "node:zlib";

const kKnownTags = "cmap head hhea hmtx maxp name OS/2 post cvt  fpgm glyf loca prep CFF VORG EBDT EBLC gasp hdmx kern LTSH PCLT VDMX vhea vmtx BASE GDEF GPOS GSUB EBSC JSTF MATH CBDT CBLC COLR CPAL SVG  sbix acnt avar bdat bloc bsln cvar fdsc feat fmtx fvar gvar hsty just lcar mort morx opbd prop trak Zapf Silf Glat Gloc Feat Sill ".match(/.{5}/g)!.map((t) => t.slice(0, 4));

function readBase128(data: DataView, at: { pos: number }): number {
  let value = 0;
  for (let i = 0; i < 5; i += 1) {
    const byte = data.getUint8(at.pos++);
    value = value * 128 + (byte & 0x7f);
    if ((byte & 0x80) === 0) return value;
  }
  throw new Error("bad UIntBase128");
}

function cmapTable(font: Uint8Array): DataView {
  const view = new DataView(font.buffer, font.byteOffset, font.byteLength);
  const numTables = view.getUint16(12);
  const at = { pos: 48 };
  let offset = 0;
  let cmap: { offset: number; length: number } | null = null;
  for (let i = 0; i < numTables; i += 1) {
    const flags = view.getUint8(at.pos++);
    const known = flags & 0x3f;
    const tag = known === 0x3f ? String.fromCharCode(...font.slice(at.pos, (at.pos += 4))) : kKnownTags[known]!;
    const origLength = readBase128(view, at);
    const version = flags >> 6;
    const transformed = tag === "glyf" || tag === "loca" ? version !== 3 : version !== 0;
    const length = transformed ? readBase128(view, at) : origLength;
    if (tag === "cmap") cmap = { offset, length };
    offset += length;
  }
  const totalCompressed = view.getUint32(20);
  const tables = brotliDecompressSync(font.subarray(at.pos, at.pos + totalCompressed));
  if (!cmap) throw new Error("no cmap");
  return new DataView(tables.buffer, tables.byteOffset + cmap.offset, cmap.length);
}

// Whether the font's Unicode cmap (format 4 or 12) maps the code point.
export function mapsCodePoint(font: Uint8Array, codePoint: number): boolean {
  const cmap = cmapTable(font);
  const count = cmap.getUint16(2);
  for (let i = 0; i < count; i += 1) {
    const sub = cmap.getUint32(4 + i * 8 + 4);
    const format = cmap.getUint16(sub);
    if (format === 12) {
      const groups = cmap.getUint32(sub + 12);
      for (let g = 0; g < groups; g += 1) {
        const start = cmap.getUint32(sub + 16 + g * 12);
        const end = cmap.getUint32(sub + 20 + g * 12);
        if (codePoint >= start && codePoint <= end) return true;
      }
    } else if (format === 4 && codePoint <= 0xffff) {
      const segX2 = cmap.getUint16(sub + 6);
      const ends = sub + 14;
      const starts = ends + segX2 + 2;
      const deltas = starts + segX2;
      const rangeOffsets = deltas + segX2;
      for (let s = 0; s < segX2 / 2; s += 1) {
        const end = cmap.getUint16(ends + s * 2);
        const start = cmap.getUint16(starts + s * 2);
        if (codePoint < start || codePoint > end) continue;
        const rangeOffset = cmap.getUint16(rangeOffsets + s * 2);
        if (rangeOffset === 0) return ((codePoint + cmap.getInt16(deltas + s * 2)) & 0xffff) !== 0;
        const glyphAt = rangeOffsets + s * 2 + rangeOffset + (codePoint - start) * 2;
        return cmap.getUint16(glyphAt) !== 0;
      }
    }
  }
  return false;
}
