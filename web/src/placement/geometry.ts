// Conversions between the screen and page fractions (origin at the top left).
import type { FractionRect } from "../viewer/workspaceStore";

export const kMinFieldSize = 0.01;

export interface LayerBox {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface Point {
  x: number;
  y: number;
}

export function clamp01(value: number): number {
  if (Number.isNaN(value)) return 0;
  return Math.min(1, Math.max(0, value));
}

export function toFraction(box: LayerBox, p: Point): Point {
  return { x: clamp01((p.x - box.left) / box.width), y: clamp01((p.y - box.top) / box.height) };
}

// Sizes come from one division of the pixel span, so a drag of exactly one
// hundredth of the page gives exactly 0.01.
export function rectFromPoints(box: LayerBox, a: Point, b: Point): FractionRect {
  const fa = toFraction(box, a);
  const fb = toFraction(box, b);
  const x = Math.min(fa.x, fb.x);
  const y = Math.min(fa.y, fb.y);
  const spanX = Math.abs(fa.x - fb.x) * box.width;
  const spanY = Math.abs(fa.y - fb.y) * box.height;
  return {
    x,
    y,
    w: Math.min(clamp01(Math.round(spanX * 1e6) / 1e6 / box.width), 1 - x),
    h: Math.min(clamp01(Math.round(spanY * 1e6) / 1e6 / box.height), 1 - y),
  };
}

export function toPixels(rect: FractionRect, width: number, height: number): LayerBox {
  return { left: rect.x * width, top: rect.y * height, width: rect.w * width, height: rect.h * height };
}

export function isLargeEnough(rect: FractionRect): boolean {
  return rect.w >= kMinFieldSize && rect.h >= kMinFieldSize;
}

// The field's top-left corner follows the pointer less the grab offset,
// kept on the page.
export function movedRect(rect: FractionRect, pointer: Point, grab: Point): FractionRect {
  const x = Math.min(Math.max(0, 1 - rect.w), Math.max(0, pointer.x - grab.x));
  const y = Math.min(Math.max(0, 1 - rect.h), Math.max(0, pointer.y - grab.y));
  return { ...rect, x, y };
}

// The bottom-right corner follows the pointer, never below the smallest size.
export function resizedRect(rect: FractionRect, pointer: Point): FractionRect {
  return { ...rect, w: Math.max(kMinFieldSize, pointer.x - rect.x), h: Math.max(kMinFieldSize, pointer.y - rect.y) };
}
