import { describe, expect, test } from "vitest";
import type { AppearancePolicy } from "../viewer/workspaceStore";
import { clampImageRatio } from "./imageRatio";
import { scaledSize } from "./imageToPngBase64";
import { fractionRectToPdfRect } from "./pdfRect";
import { withoutEmailLines } from "./withoutEmailLines";

describe("image ratio", () => {
  test.each([
    [9.4, 10],
    [70.6, 70],
    [55.5, 56],
    [40, 40],
  ])("%s is held at %s", (input, expected) => expect(clampImageRatio(input)).toBe(expected));
});

describe("page fractions to PDF points", () => {
  const rect = { x: 0.1, y: 0.2, w: 0.3, h: 0.1 };
  const geom = (rotate: number, llx = 0, lly = 0) => ({ wm: 600, hm: 800, rotate, llx, lly });
  test.each([
    ["unrotated", 0, { x0: 60, x1: 240, y0: 560, y1: 640 }],
    ["a quarter turn", 90, { x0: 120, x1: 180, y0: 80, y1: 320 }],
    ["a half turn", 180, { x0: 360, x1: 540, y0: 160, y1: 240 }],
    ["three quarters", 270, { x0: 420, x1: 480, y0: 480, y1: 720 }],
    ["−90 counted as 270", -90, { x0: 420, x1: 480, y0: 480, y1: 720 }],
    ["45 counted as 0", 45, { x0: 60, x1: 240, y0: 560, y1: 640 }],
    ["450 counted as 90", 450, { x0: 120, x1: 180, y0: 80, y1: 320 }],
  ])("%s", (_, rotate, expected) => {
    const got = fractionRectToPdfRect(rect, geom(rotate));
    for (const key of ["x0", "x1", "y0", "y1"] as const) expect(got[key]).toBeCloseTo(expected[key], 9);
  });

  test("the page's lower-left corner shifts every edge", () => {
    const got = fractionRectToPdfRect(rect, geom(0, 10, -20));
    expect(got.x0).toBeCloseTo(70, 9);
    expect(got.x1).toBeCloseTo(250, 9);
    expect(got.y0).toBeCloseTo(540, 9);
    expect(got.y1).toBeCloseTo(620, 9);
  });
});

describe("e-mail lines", () => {
  const policy: AppearancePolicy = {
    text_lines: [
      { key: "signer_name", source: "from-cert", enabled: true },
      { key: "Email", source: "from-cert", enabled: true },
      { key: "EMAIL", source: "custom", custom_value: "a@b", enabled: true },
      { key: "e-posta", source: "custom", custom_value: "x", enabled: true },
    ],
    layout: "image-left",
    image_ratio: 40,
    border: true,
  };
  test("any capitalisation of email is dropped, other keys stay, the input is untouched", () => {
    expect(withoutEmailLines(policy).text_lines.map((l) => l.key)).toEqual(["signer_name", "e-posta"]);
    expect(policy.text_lines).toHaveLength(4);
  });
});

describe("stamp image size", () => {
  test.each([
    [1000, 500, 256, 128],
    [100, 40, 100, 40],
    [3000, 1, 256, 1],
    [500, 1000, 128, 256],
  ])("%s × %s becomes %s × %s", (w, h, ew, eh) => expect(scaledSize(w, h, 256)).toEqual({ width: ew, height: eh }));
});
