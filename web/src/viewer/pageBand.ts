// Where the page boxes of the continuous column lie, and which of them are
// near enough to the visible area to hold drawn pixels.
export const kStagePadding = 16;
export const kPageGap = 16;

export interface PageSize {
  width: number;
  height: number;
}

// Top offset of each page box within the stage at the given zoom.
export function pageTops(pages: PageSize[], zoom: number): number[] {
  const tops: number[] = [];
  let y = kStagePadding;
  for (const page of pages) {
    tops.push(y);
    y += page.height * zoom + kPageGap;
  }
  return tops;
}

// Indexes of the pages that meet the viewport or one viewport height above
// or below it.
export function pagesNearView(
  pages: PageSize[],
  zoom: number,
  viewport: { top: number; height: number },
): number[] {
  const from = viewport.top - viewport.height;
  const to = viewport.top + 2 * viewport.height;
  const tops = pageTops(pages, zoom);
  const near: number[] = [];
  pages.forEach((page, i) => {
    const top = tops[i] ?? 0;
    if (top + page.height * zoom >= from && top <= to) near.push(i);
  });
  return near;
}

// The page that covers most of the viewport's height, the upper one of two
// that cover the same (to half a pixel); -1 without pages.
export function pageMostInView(pages: PageSize[], zoom: number, viewport: { top: number; height: number }): number {
  const tops = pageTops(pages, zoom);
  const bottom = viewport.top + viewport.height;
  let best = -1;
  let bestCover = -Infinity;
  pages.forEach((page, i) => {
    const top = tops[i] ?? 0;
    const cover = Math.min(top + page.height * zoom, bottom) - Math.max(top, viewport.top);
    if (cover > bestCover + 0.5) {
      best = i;
      bestCover = cover;
    }
  });
  return best;
}
