// A rectangle in fractions of the shown page (origin top left) in PDF points
// of the page's own, unrotated space.
import type { FractionRect, PageGeom } from "../viewer/workspaceStore";

export interface PdfRect {
  x0: number;
  x1: number;
  y0: number;
  y1: number;
}

// Whole quarter turns only; any other angle draws the page unrotated.
function quarterTurn(rotate: number): 0 | 90 | 180 | 270 {
  const r = ((Math.round(rotate) % 360) + 360) % 360;
  return r === 90 || r === 180 || r === 270 ? r : 0;
}

export function fractionRectToPdfRect(rect: FractionRect, geom: PageGeom): PdfRect {
  const { x, y, w, h } = rect;
  const { wm, hm } = geom;
  const unshifted: Record<0 | 90 | 180 | 270, PdfRect> = {
    0: { x0: x * wm, x1: (x + w) * wm, y0: (1 - (y + h)) * hm, y1: (1 - y) * hm },
    90: { x0: y * wm, x1: (y + h) * wm, y0: x * hm, y1: (x + w) * hm },
    180: { x0: (1 - (x + w)) * wm, x1: (1 - x) * wm, y0: y * hm, y1: (y + h) * hm },
    270: { x0: (1 - (y + h)) * wm, x1: (1 - y) * wm, y0: (1 - (x + w)) * hm, y1: (1 - x) * hm },
  };
  const r = unshifted[quarterTurn(geom.rotate)];
  return { x0: r.x0 + geom.llx, x1: r.x1 + geom.llx, y0: r.y0 + geom.lly, y1: r.y1 + geom.lly };
}

export function pdfRectSize(rect: PdfRect): { widthPt: number; heightPt: number } {
  return { widthPt: Math.abs(rect.x1 - rect.x0), heightPt: Math.abs(rect.y1 - rect.y0) };
}
