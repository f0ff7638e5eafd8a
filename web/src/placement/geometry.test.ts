import { describe, expect, test } from "vitest";
import { clamp01, isLargeEnough, movedRect, rectFromPoints, resizedRect, toFraction, toPixels } from "./geometry";

const box = { left: 100, top: 50, width: 600, height: 800 };

describe("conversions", () => {
  test("a screen point becomes a clamped fraction; a non-number becomes 0", () => {
    expect(toFraction(box, { x: 400, y: 450 })).toEqual({ x: 0.5, y: 0.5 });
    expect(toFraction(box, { x: 0, y: 2000 })).toEqual({ x: 0, y: 1 });
    expect(clamp01(Number.NaN)).toBe(0);
  });

  test.each([
    ["a drag down and right", { x: 160, y: 130 }, { x: 400, y: 450 }],
    ["the reverse drag", { x: 400, y: 450 }, { x: 160, y: 130 }],
  ])("%s gives the same rectangle", (_, a, b) => {
    expect(rectFromPoints(box, a, b)).toEqual({ x: 0.1, y: 0.1, w: 0.4, h: 0.4 });
  });

  test("a drag off the page is cut at its edges", () => {
    const rect = rectFromPoints(box, { x: 580, y: 770 }, { x: 2000, y: 2000 });
    expect(rect.x + rect.w).toBeCloseTo(1, 12);
    expect(rect.y + rect.h).toBeCloseTo(1, 12);
    expect(rect.x + rect.w).toBeLessThanOrEqual(1);
  });

  test.each([
    [6, 8, true],
    [5.9, 8, false],
    [6, 7.9, false],
  ])("a drag of %f × %f pixels on a 600 × 800 page adds a field: %s", (dx, dy, adds) => {
    expect(isLargeEnough(rectFromPoints(box, { x: 300, y: 300 }, { x: 300 + dx, y: 300 + dy }))).toBe(adds);
  });

  test("a fraction becomes pixels of the displayed page", () => {
    expect(toPixels({ x: 0.25, y: 0.5, w: 0.5, h: 0.25 }, 600, 800)).toEqual({ left: 150, top: 400, width: 300, height: 200 });
  });
});

describe("move and resize", () => {
  const field = { x: 0.5, y: 0.5, w: 0.3, h: 0.2 };
  test.each([
    ["stops at the right edge", { x: 2, y: 0.6 }, { x: 0.1, y: 0.1 }, { x: 0.7, y: 0.5 }],
    ["stops at the top left", { x: 0, y: 0 }, { x: 0.1, y: 0.1 }, { x: 0, y: 0 }],
  ])("a move %s", (_, pointer, grab, expected) => {
    const moved = movedRect(field, pointer, grab);
    expect(moved.x).toBeCloseTo(expected.x, 12);
    expect(moved.y).toBeCloseTo(expected.y, 12);
  });

  test("a field as wide as the page cannot move sideways", () => {
    expect(movedRect({ x: 0, y: 0.2, w: 1, h: 0.1 }, { x: 0.9, y: 0.5 }, { x: 0.1, y: 0 }).x).toBe(0);
  });

  test("resizing with the pointer left of and above the field keeps the smallest size", () => {
    expect(resizedRect(field, { x: 0.1, y: 0.1 })).toEqual({ ...field, w: 0.01, h: 0.01 });
    expect(resizedRect(field, { x: 1, y: 0.9 })).toEqual({ ...field, w: 0.5, h: 0.4 });
  });
});
