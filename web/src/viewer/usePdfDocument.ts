// Loads the workspace's PDF bytes into the renderer once per canvas and
// publishes the page list; a newer load or the canvas going away drops the
// outcome and releases the document.
import { useEffect, useState } from "react";
import type { PageSize } from "./pageBand";
import { loadPdf, type PDFPageProxy } from "./pdfRenderer";
import { collectSignatureWidgets, type SignatureWidget } from "./signatureWidgets";

export interface LoadedPdf {
  pages: PDFPageProxy[];
  sizes: PageSize[];
  widgets: SignatureWidget[];
}

export function usePdfDocument(
  bytes: Uint8Array | null,
  reloadToken: number,
  onError: (text: string) => void,
): LoadedPdf | null {
  const [loaded, setLoaded] = useState<LoadedPdf | null>(null);

  useEffect(() => {
    setLoaded(null);
    if (!bytes) return;
    let current = true;
    const task = loadPdf(bytes);
    (async () => {
      const doc = await task.promise;
      const pages = await Promise.all(Array.from({ length: doc.numPages }, (_, i) => doc.getPage(i + 1)));
      const sizes = pages.map((page) => {
        const viewport = page.getViewport({ scale: 1 });
        return { width: viewport.width, height: viewport.height };
      });
      const widgets = await collectSignatureWidgets(pages);
      if (current) setLoaded({ pages, sizes, widgets });
    })().catch((reason: unknown) => {
      if (current) onError(reason instanceof Error ? reason.message : String(reason));
    });
    return () => {
      current = false;
      void task.destroy();
    };
  }, [bytes, reloadToken, onError]);

  return loaded;
}
