// The document viewer: a scrolling column of page boxes, each with its
// exact size from the start. Only pages near the visible area hold a canvas,
// so memory stays bounded by a few pages whatever the document's length.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { flushSync } from "react-dom";
import { PlacementLayer } from "../placement/PlacementLayer";
import type { Hotspot } from "../verification/hotspots";
import { EmptyDocumentPanel, type CanvasMode } from "./EmptyDocumentPanel";
import { pagesNearView, type PageSize } from "./pageBand";
import { anchoredScroll, wheelZoomFactor } from "./scale";
import { SignatureWidgetLayer, useSignatureHotspots } from "./SignatureWidgetLayer";
import type { SignatureWidget } from "./signatureWidgets";
import { usePageDrawing } from "./usePageDrawing";
import { usePageScroll } from "./usePageScroll";
import { usePdfDocument } from "./usePdfDocument";
import { activeWorkspace, clampZoom, useActiveWorkspace, workspaces } from "./workspaceStore";

interface PageBoxProps {
  index: number;
  size: PageSize;
  zoom: number;
  current: boolean;
  withCanvas: boolean;
  editable: boolean;
  canvases: Map<number, HTMLCanvasElement>;
  hotspots: Hotspot[];
  overlay: ReactNode;
}

// What a screen draws over each page whose geometry is known, at the shown size.
export type PageOverlay = (pageIndex: number, width: number, height: number) => ReactNode;

function PageBox({ index, size, zoom, current, withCanvas, editable, canvases, hotspots, overlay }: PageBoxProps) {
  const width = size.width * zoom;
  const height = size.height * zoom;
  const canvasRef = useCallback(
    (canvas: HTMLCanvasElement | null) => {
      if (!canvas) return;
      canvases.set(index, canvas);
      return () => {
        // Give the pixels back at once rather than at the next collection.
        canvas.width = 0;
        canvas.height = 0;
        if (canvases.get(index) === canvas) canvases.delete(index);
      };
    },
    [canvases, index],
  );
  return (
    <div
      className={`doc-canvas__page${current ? " doc-canvas__page--current" : ""}`}
      data-page-index={index}
      data-current={current ? "true" : undefined}
      style={{ width, height }}
    >
      {withCanvas && (
        <canvas ref={canvasRef} className="doc-canvas__surface" aria-label={`Sayfa ${index + 1}`} style={{ width, height }} />
      )}
      {editable && <PlacementLayer pageIndex={index} width={width} height={height} />}
      <SignatureWidgetLayer pageIndex={index} width={width} height={height} hotspots={hotspots} />
      {overlay}
    </div>
  );
}

const kNoWidgets: SignatureWidget[] = [];

function useViewport(region: React.RefObject<HTMLDivElement | null>, active: boolean) {
  const [viewport, setViewport] = useState({ top: 0, height: 0 });
  useLayoutEffect(() => {
    const el = region.current;
    if (!el || !active) return;
    let frame = 0;
    const measure = () => {
      frame = 0;
      setViewport((v) => (v.top === el.scrollTop && v.height === el.clientHeight ? v : { top: el.scrollTop, height: el.clientHeight }));
    };
    const schedule = () => {
      if (frame === 0) frame = requestAnimationFrame(measure);
    };
    measure();
    el.addEventListener("scroll", schedule, { passive: true });
    const observer = new ResizeObserver(schedule);
    observer.observe(el);
    return () => {
      el.removeEventListener("scroll", schedule);
      observer.disconnect();
      if (frame !== 0) cancelAnimationFrame(frame);
    };
  }, [region, active]);
  return viewport;
}

function useWheelZoom(region: React.RefObject<HTMLDivElement | null>, active: boolean) {
  useEffect(() => {
    const el = region.current;
    if (!el || !active) return;
    const onWheel = (e: WheelEvent) => {
      if (e.ctrlKey || e.metaKey) {
        e.preventDefault();
        const z = activeWorkspace().zoom;
        const z2 = clampZoom(z * wheelZoomFactor(e.deltaY));
        const rect = el.getBoundingClientRect();
        const next = anchoredScroll(
          { x: e.clientX - rect.left, y: e.clientY - rect.top },
          { x: el.scrollLeft, y: el.scrollTop },
          z,
          z2,
        );
        flushSync(() => workspaces.setZoom(z2));
        el.scrollLeft = next.x;
        el.scrollTop = next.y;
      } else if (e.shiftKey) {
        e.preventDefault();
        el.scrollLeft += e.deltaY;
      }
    };
    el.addEventListener("wheel", onWheel, { passive: false });
    return () => el.removeEventListener("wheel", onWheel);
  }, [region, active]);
}

export function DocumentCanvas({ mode = "sign", pageOverlay }: { mode?: CanvasMode; pageOverlay?: PageOverlay }) {
  const ws = useActiveWorkspace();
  const region = useRef<HTMLDivElement>(null);
  const canvases = useMemo(() => new Map<number, HTMLCanvasElement>(), []);
  const [renderError, setRenderError] = useState<string | null>(null);
  const [reloadToken, setReloadToken] = useState(0);
  const bytes = ws.pdf?.bytes ?? null;
  useEffect(() => setRenderError(null), [bytes]);
  const loaded = usePdfDocument(bytes, reloadToken, setRenderError);
  const showsStage = bytes !== null && renderError === null;
  // Measured before the pages are known, so the first drawing has its band.
  const viewport = useViewport(region, showsStage);
  useWheelZoom(region, showsStage && loaded !== null);

  const sizes = loaded?.sizes ?? [];
  const hotspots = useSignatureHotspots(loaded?.widgets ?? kNoWidgets, ws.pdf?.path ?? null);
  const single = ws.viewMode === "single";
  const shown = single ? [ws.currentPage].filter((i) => i < sizes.length) : sizes.map((_, i) => i);
  const withCanvas = single ? shown : pagesNearView(sizes, ws.zoom, viewport);
  const withCanvasSet = new Set(withCanvas);

  usePageDrawing({
    loaded,
    zoom: ws.zoom,
    viewMode: ws.viewMode,
    currentPage: ws.currentPage,
    pagesWithCanvas: withCanvas,
    canvases,
    onError: setRenderError,
  });

  const shownPages = { sizes: loaded?.sizes ?? null, currentPage: ws.currentPage, viewMode: ws.viewMode, zoom: ws.zoom };
  usePageScroll(region, shownPages, viewport);

  // A fit request is applied once to the current page and then cleared.
  useLayoutEffect(() => {
    if (ws.fitMode === null || !ws.pdf) return;
    const el = region.current;
    const page = ws.pdf.pages[ws.currentPage];
    const a = ws.fitMode === "width" ? (el?.clientWidth ?? 0) : (el?.clientHeight ?? 0);
    const b = ws.fitMode === "width" ? (page?.baseWidth ?? 0) : (page?.baseHeight ?? 0);
    if (a > 0 && b > 0) workspaces.setZoom((a - 24) / b);
    workspaces.clearFitMode();
  }, [ws.fitMode, ws.currentPage, ws.pdf]);

  if (!ws.pdf) return <EmptyDocumentPanel mode={mode} />;
  if (renderError !== null) {
    return (
      <div className="doc-canvas__error" role="alert">
        <p>Belge bu yakınlaştırma seviyesinde görüntülenemedi.</p>
        <button
          type="button"
          className="button"
          onClick={() => {
            setRenderError(null);
            // A document that never loaded is loaded again; a drawn one only redrawn.
            if (!loaded) setReloadToken((n) => n + 1);
            workspaces.setZoom(1);
          }}
        >
          Yeniden dene
        </button>
      </div>
    );
  }
  const geoms = ws.pdf.pages;
  return (
    <div ref={region} className="doc-canvas" role="region" aria-label="Belge görüntüleyici">
      <div className="doc-canvas__stage">
        {shown.map((index) => (
          <PageBox
            key={index}
            index={index}
            size={sizes[index] ?? { width: 0, height: 0 }}
            zoom={ws.zoom}
            current={index === ws.currentPage}
            withCanvas={withCanvasSet.has(index)}
            editable={mode === "sign" && geoms[index] !== undefined}
            canvases={canvases}
            hotspots={hotspots}
            overlay={geoms[index] !== undefined && pageOverlay?.(index, (sizes[index]?.width ?? 0) * ws.zoom, (sizes[index]?.height ?? 0) * ws.zoom)}
          />
        ))}
      </div>
    </div>
  );
}
