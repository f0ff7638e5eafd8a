// The read-only look at one document of the list. Every page box takes its
// size at once, but only the pages near the visible part hold a canvas: a
// long document would otherwise hold gigabytes of pixels.
import { useCallback, useEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { callCommand } from "../ipc/bridge";
import { fieldBytes } from "../ipc/bytesField";
import { useDialogFocusTrap } from "../lib/dialogFocusTrap";
import { pagesNearView, type PageSize } from "../viewer/pageBand";
import { useBulkViewShown } from "./BulkModal";
import { loadPdf, type PDFDocumentProxy, type PDFPageProxy, type RenderTask } from "../viewer/pdfRenderer";

const kPreviewWidth = 680;

interface Loaded {
  doc: PDFDocumentProxy;
  pages: PDFPageProxy[];
  sizes: PageSize[];
}

type Phase = { kind: "loading" } | { kind: "ready"; loaded: Loaded } | { kind: "error"; text: string };

const failureText = (reason: unknown) =>
  (typeof reason === "string" && reason) || (reason instanceof Error && reason.message) || "Önizleme açılamadı.";

function usePreviewDocument(path: string): Phase {
  const [phase, setPhase] = useState<Phase>({ kind: "loading" });
  useEffect(() => {
    let closed = false;
    let release: (() => void) | null = null;
    setPhase({ kind: "loading" });
    (async () => {
      const opened = await callCommand<{ bytes_base64: string | Uint8Array } | null>(
        "open_pdf",
        { path },
        { bytesField: "bytes_base64" },
      );
      if (!opened) throw "Belge okunamadı.";
      if (closed) return;
      const task = loadPdf(fieldBytes(opened.bytes_base64));
      release = () => void task.destroy();
      const doc = await task.promise;
      const pages: PDFPageProxy[] = [];
      for (let i = 1; i <= doc.numPages; i += 1) pages.push(await doc.getPage(i));
      const sizes = pages.map((page) => {
        const view = page.getViewport({ scale: 1 });
        return { width: kPreviewWidth, height: (view.height * kPreviewWidth) / view.width };
      });
      if (!closed) setPhase({ kind: "ready", loaded: { doc, pages, sizes } });
    })().catch((reason: unknown) => {
      if (!closed) setPhase({ kind: "error", text: failureText(reason) });
    });
    return () => {
      closed = true;
      release?.();
    };
  }, [path]);
  return phase;
}

// Draws the canvases that are new in the band, one at a time, in page order.
function useBandDrawing(loaded: Loaded | null, band: number[], canvases: Map<number, HTMLCanvasElement>, onError: (text: string) => void) {
  const key = band.join(",");
  useEffect(() => {
    if (!loaded) return;
    let superseded = false;
    let task: RenderTask | null = null;
    (async () => {
      for (const index of key === "" ? [] : key.split(",").map(Number)) {
        const canvas = canvases.get(index);
        const page = loaded.pages[index];
        const size = loaded.sizes[index];
        if (!canvas || !page || !size || canvas.dataset.drawn === "1") continue;
        const ratio = Math.min(2, window.devicePixelRatio || 1);
        canvas.width = Math.floor(size.width * ratio);
        canvas.height = Math.floor(size.height * ratio);
        const scale = kPreviewWidth / page.getViewport({ scale: 1 }).width;
        task = page.render({ canvas, viewport: page.getViewport({ scale }), transform: [ratio, 0, 0, ratio, 0, 0] });
        await task.promise;
        task = null;
        if (superseded) return;
        canvas.dataset.drawn = "1";
      }
    })().catch((reason: unknown) => {
      if (!superseded && !(reason instanceof Error && reason.name === "RenderingCancelledException")) onError(failureText(reason));
    });
    return () => {
      superseded = true;
      task?.cancel();
    };
  }, [loaded, key, canvases, onError]);
}

export function BulkDocPreview(props: { path: string; title: string; onClose(): void }) {
  return useBulkViewShown() ? <PreviewDialog {...props} /> : null;
}

function PreviewDialog({ path, title, onClose }: { path: string; title: string; onClose(): void }) {
  const box = useRef<HTMLDivElement>(null);
  const scroller = useRef<HTMLDivElement>(null);
  useDialogFocusTrap(box, onClose);
  const phase = usePreviewDocument(path);
  const [drawError, setDrawError] = useState<string | null>(null);
  const [view, setView] = useState({ top: 0, height: 600 });
  const canvases = useRef(new Map<number, HTMLCanvasElement>()).current;
  const loaded = phase.kind === "ready" ? phase.loaded : null;
  const band = loaded ? pagesNearView(loaded.sizes, 1, view) : [];
  useBandDrawing(loaded, band, canvases, useCallback((text: string) => setDrawError(text), []));

  useEffect(() => {
    const el = scroller.current;
    if (el) setView({ top: el.scrollTop, height: el.clientHeight });
  }, [loaded]);

  // A canvas leaving the band gives its pixels back at once. One callback per
  // page, so a new drawing of the dialog does not detach the canvases.
  const refs = useRef(new Map<number, (canvas: HTMLCanvasElement | null) => void>()).current;
  const canvasRef = (index: number) => {
    let ref = refs.get(index);
    if (!ref) {
      ref = (canvas) => {
        if (canvas) {
          canvases.set(index, canvas);
          return;
        }
        const old = canvases.get(index);
        if (old) {
          old.width = 0;
          old.height = 0;
        }
        canvases.delete(index);
      };
      refs.set(index, ref);
    }
    return ref;
  };

  const error = phase.kind === "error" ? phase.text : drawError;
  return createPortal(
    <div
      className="dialog__backdrop bulk-preview__backdrop"
      onPointerDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div ref={box} className="bulk-preview" role="dialog" aria-modal="true" aria-label={`Önizleme: ${title}`} tabIndex={-1}>
        <div className="bulk-preview__head">
          <span className="bulk-preview__title">{loaded ? `${title} · ${loaded.pages.length} sayfa` : title}</span>
          <span className="bulk-preview__badge">Salt okunur</span>
          <button type="button" className="button" onClick={onClose}>
            Kapat
          </button>
        </div>
        {phase.kind === "loading" && <p className="bulk-note">Belge açılıyor…</p>}
        {error && (
          <p className="bulk-error" role="alert">
            {error}
          </p>
        )}
        <div ref={scroller} className="bulk-preview__pages" onScroll={(e) => setView({ top: e.currentTarget.scrollTop, height: e.currentTarget.clientHeight })}>
          {loaded?.sizes.map((size, i) => (
            <div key={i} className="bulk-preview__page" style={{ width: Math.floor(size.width), height: Math.floor(size.height) }} aria-label={`Sayfa ${i + 1}`}>
              {band.includes(i) && <canvas ref={canvasRef(i)} style={{ width: Math.floor(size.width), height: Math.floor(size.height) }} />}
            </div>
          ))}
        </div>
      </div>
    </div>,
    document.body,
  );
}
