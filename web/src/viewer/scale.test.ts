import { describe, expect, test } from "vitest";
import { pageMostInView, pagesNearView, pageTops } from "./pageBand";
import { anchoredScroll, renderScale, wheelZoomFactor } from "./scale";

describe("renderScale", () => {
  test.each([
    ["a 1,000-point page at zoom 8 and pixel ratio 2 stays within 24 Mi pixels", 1000, 1000, 16, 5017],
    ["a tall page stays within 8,192 pixels a side", 100, 10000, 2, 8192],
    ["an ordinary page draws at the wanted scale", 595, 842, 1.5, 1263],
  ])("%s", (_, w, h, s, side) => {
    const scale = renderScale(w, h, s);
    expect(Math.round(Math.max(w, h) * scale)).toBe(side);
    expect(w * scale * h * scale).toBeLessThanOrEqual(25_165_824 * (1 + 1e-12));
  });

  test.each([
    [0, 100, 1],
    [100, 100, -1],
    [Number.NaN, 100, 2],
  ])("without a size or scale (%f, %f, %f) it is 1", (w, h, s) => {
    expect(renderScale(w, h, s)).toBe(1);
  });

  test("never below 0.01", () => {
    expect(renderScale(1e7, 1e7, 1)).toBe(0.01);
  });
});

describe("wheel zoom", () => {
  test.each([
    [100, 0.8],
    [-5, Math.exp(0.05)],
    [-30, 1.25],
    [0, 1],
    [Number.POSITIVE_INFINITY, 1],
  ])("delta %f gives factor %f", (d, f) => {
    expect(wheelZoomFactor(d)).toBeCloseTo(f, 12);
  });

  test("the document point under the pointer stays put", () => {
    const pointer = { x: 200, y: 150 };
    const scroll = { x: 40, y: 300 };
    const next = anchoredScroll(pointer, scroll, 1, 2);
    // The point was at (240, 450) document pixels at zoom 1, (480, 900) at zoom 2.
    expect(next.x + pointer.x).toBe(480);
    expect(next.y + pointer.y).toBe(900);
  });
});

describe("pages near the view", () => {
  const pages = Array.from({ length: 40 }, () => ({ width: 600, height: 800 }));
  test("boxes stack 16 px apart after 16 px of padding", () => {
    expect(pageTops(pages, 0.5).slice(0, 3)).toEqual([16, 432, 848]);
  });
  test("the viewport and one screen above and below it, whatever the length", () => {
    expect(pagesNearView(pages, 1, { top: 0, height: 700 })).toEqual([0, 1]);
    const far = pagesNearView(pages, 1, { top: 20 * 816, height: 700 });
    expect(far).toEqual([19, 20, 21]);
    expect(pagesNearView(pages, 1, { top: 39 * 816, height: 700 })).toContain(39);
  });
});

describe("the page most in view", () => {
  // Pages 0 to 2 are 800 px high, page 3 is 200 px; tops 16, 832, 1648, 2464.
  const pages = [...Array.from({ length: 3 }, () => ({ width: 600, height: 800 })), { width: 600, height: 200 }];
  test.each([
    ["the page filling the view", 1, 900, 600, 1],
    ["the lower page when it covers more", 1, 1400, 600, 2],
    ["the upper page on a tie", 1, 516, 600, 0],
    ["the page above a short last page when it covers more", 1, 2200, 400, 2],
    ["the boxes at zoom 0.5", 0.5, 600, 500, 2],
  ])("%s", (_, zoom, top, height, page) => {
    expect(pageMostInView(pages, zoom, { top, height })).toBe(page);
  });

  test("nothing without pages", () => {
    expect(pageMostInView([], 1, { top: 0, height: 600 })).toBe(-1);
  });
});
