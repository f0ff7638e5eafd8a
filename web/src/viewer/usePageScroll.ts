// Keeps the continuous column's scroll and the current page in step: a page
// command or a new mode scrolls the current page's top to the top of the
// region, a zoom keeps the current page where it was in the view, and a
// scroll of the user's makes the page that covers most of the view current.
import { useEffect, useLayoutEffect, useRef, type RefObject } from "react";
import { pageMostInView, pageTops, type PageSize } from "./pageBand";
import { workspaces, type DocumentWorkspace } from "./workspaceStore";

interface Shown {
  sizes: PageSize[] | null; // null until the document has loaded
  currentPage: number;
  viewMode: DocumentWorkspace["viewMode"];
  zoom: number;
}

export function usePageScroll(
  region: RefObject<HTMLDivElement | null>,
  shown: Shown,
  viewport: { top: number; height: number },
): void {
  const { sizes, currentPage, viewMode, zoom } = shown;
  const last = useRef<Shown>({ sizes: null, currentPage, viewMode, zoom });
  // The scroll offset this hook set last: a scroll there is its own, not the
  // user's, until the user scrolls elsewhere.
  const ownTop = useRef<number | null>(null);

  useLayoutEffect(() => {
    const el = region.current;
    if (!el || !sizes) return;
    const before = last.current;
    last.current = shown;
    if (viewMode === "single") return;
    const tops = pageTops(sizes, zoom);
    const top = tops[currentPage] ?? 0;
    if (before.sizes !== sizes) {
      if (currentPage > 0) el.scrollTop = top;
    } else if (before.currentPage !== currentPage || before.viewMode !== viewMode) {
      el.scrollTop = top;
    } else if (before.zoom !== zoom) {
      const oldTop = pageTops(sizes, before.zoom)[currentPage] ?? 0;
      el.scrollTop = top + ((el.scrollTop - oldTop) * zoom) / before.zoom;
    } else {
      return;
    }
    ownTop.current = el.scrollTop;
  });

  useEffect(() => {
    const { sizes, currentPage, viewMode, zoom } = last.current;
    if (!sizes || viewMode === "single") return;
    if (ownTop.current !== null && Math.abs(viewport.top - ownTop.current) < 1) return;
    ownTop.current = null;
    const page = pageMostInView(sizes, zoom, viewport);
    if (page < 0 || page === currentPage) return;
    // Made current by the scroll: the effect above must not scroll back.
    last.current = { ...last.current, currentPage: page };
    workspaces.setCurrentPage(page);
  }, [viewport]);
}
