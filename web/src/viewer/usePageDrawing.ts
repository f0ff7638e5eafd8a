// Draws the pages that hold a canvas, one at a time and in page order. A
// change of zoom, view mode or document, and in single-page mode of the
// current page, makes every canvas stale; a change of the near band only
// draws the canvases that are new. A newer drawing supersedes a running one.
import { useEffect, useRef } from "react";
import type { LoadedPdf } from "./usePdfDocument";
import type { RenderTask } from "./pdfRenderer";
import { renderScale } from "./scale";

export interface DrawingInput {
  loaded: LoadedPdf | null;
  zoom: number;
  viewMode: string;
  currentPage: number;
  pagesWithCanvas: number[]; // in page order
  canvases: Map<number, HTMLCanvasElement>;
  onError(text: string): void;
}

function isCancellation(reason: unknown): boolean {
  return reason instanceof Error && reason.name === "RenderingCancelledException";
}

export function usePageDrawing(input: DrawingInput): void {
  const { loaded, zoom, viewMode, currentPage, pagesWithCanvas, canvases, onError } = input;
  const epoch = useRef({ key: "", loaded: null as LoadedPdf | null, value: 0 });
  const drawnAt = useRef(new WeakMap<HTMLCanvasElement, number>());
  const canvasKey = pagesWithCanvas.join(",");

  useEffect(() => {
    if (!loaded) return;
    // In the column the current page follows the scroll; it changes no pixels.
    const key = viewMode === "single" ? `${zoom}|single|${currentPage}` : `${zoom}|${viewMode}`;
    if (epoch.current.key !== key || epoch.current.loaded !== loaded) {
      epoch.current = { key, loaded, value: epoch.current.value + 1 };
    }
    const stamp = epoch.current.value;
    let superseded = false;
    let task: RenderTask | null = null;

    (async () => {
      for (const index of canvasKey === "" ? [] : canvasKey.split(",").map(Number)) {
        const canvas = canvases.get(index);
        const page = loaded.pages[index];
        const size = loaded.sizes[index];
        if (!canvas || !page || !size || drawnAt.current.get(canvas) === stamp) continue;
        const s = renderScale(size.width, size.height, zoom * (window.devicePixelRatio || 1));
        canvas.width = Math.round(size.width * s);
        canvas.height = Math.round(size.height * s);
        task = page.render({ canvas, viewport: page.getViewport({ scale: s }) });
        await task.promise;
        task = null;
        if (superseded) return;
        drawnAt.current.set(canvas, stamp);
      }
    })().catch((reason: unknown) => {
      if (!superseded && !isCancellation(reason)) onError(reason instanceof Error ? reason.message : String(reason));
    });

    return () => {
      superseded = true;
      task?.cancel();
    };
  }, [loaded, zoom, viewMode, currentPage, canvasKey, canvases, onError]);
}
