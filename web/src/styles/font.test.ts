import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { expect, test } from "vitest";
import { mapsCodePoint } from "../../test-support/woff2Cmap";

const files = resolve(import.meta.dirname, "../../node_modules/@fontsource/dejavu-sans/files");

test.each(["400", "700"])("the page's font (weight %s) has glyphs for Turkish and the symbols of the texts", (weight) => {
  const font = new Uint8Array(readFileSync(resolve(files, `dejavu-sans-latin-${weight}-normal.woff2`)));
  const wanted = [..."ÇçĞğİıÖöŞşÜüÂâÎîÛû…✓✕×⌫⋮▸→·₺"];
  expect(wanted.filter((ch) => !mapsCodePoint(font, ch.codePointAt(0)!))).toEqual([]);
  expect(mapsCodePoint(font, 0x4e00)).toBe(false);
});
