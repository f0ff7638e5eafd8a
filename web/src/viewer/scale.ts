// Pixel budgets of drawing surfaces and the zoom steps of the wheel.
const kMaxSide = 8192;
const kMaxPixels = 24 * 1024 * 1024;

// The scale a page of w × h points is drawn at for a wanted scale s: no side
// above 8,192 pixels and no more than 24 Mi pixels in all.
export function renderScale(w: number, h: number, s: number): number {
  if (!(w > 0 && h > 0 && s > 0)) return 1;
  let scale = Math.min(s, kMaxSide / w, kMaxSide / h);
  if (w * h * scale * scale > kMaxPixels) scale = Math.sqrt(kMaxPixels / (w * h));
  return Math.max(scale, 0.01);
}

// Upwards (negative delta) zooms in; large deltas give the limit factor.
export function wheelZoomFactor(delta: number): number {
  if (delta === 0 || !Number.isFinite(delta)) return 1;
  const d = Math.min(40, Math.max(-40, delta));
  return Math.min(1.25, Math.max(0.8, Math.exp(-0.01 * d)));
}

// Scroll offsets that keep the document point under the pointer in place
// when the zoom goes from z to z2.
export function anchoredScroll(
  pointer: { x: number; y: number },
  scroll: { x: number; y: number },
  z: number,
  z2: number,
): { x: number; y: number } {
  return {
    x: ((pointer.x + scroll.x) * z2) / z - pointer.x,
    y: ((pointer.y + scroll.y) * z2) / z - pointer.y,
  };
}
